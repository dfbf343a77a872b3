/*
 * Shows live origin sensor readings of one unit by letting a timer and a background read take
 * turns. The single-shot timer starts a read, and the end of the read updates the labels and
 * starts the timer again, so two reads of this window do not overlap. poll_ marks a read in
 * progress, and closing_ breaks the cycle once the window is being closed. The chosen unit is
 * loaded on showing and stored on closing.
 */
#include "VMKMasterCOriginMoni.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorPoll.h"
#include "SystemData.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

QPointer<TCOriginMoni> COriginMoni;

namespace {
const QString kSection = QStringLiteral("COriginMoni");
// Milliseconds from the end of one read to the start of the next. The full period also includes
// the read: one that takes 150 ms gives about 750 ms between updates.
constexpr int kInterval = 600;

// Carries a result by value from the read to the end handler. Until a transfer succeeds, ok stays
// false.
struct TOriginRead {
    bool ok = false;
    int32_t values[3] = {};
};
}

TCOriginMoni::TCOriginMoni(QWidget *owner) : TVmkForm(owner, QStringLiteral("COriginMoni"))
{
    setWindowTitle(QStringLiteral("Origin sensor monitor"));
    auto *l1 = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."));
    l1->setGeometry(8, 10, 160, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    Sp_->setGeometry(170, 8, 60, 22);
    // Rows read 01 to 32 and carry the unit number as data, so row 0 stands for unit 1.
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QString::asprintf("%2.2d", u), u);
    struct Row {
        const char *label, *labelName, *panel, *unitName, *unit;
        // Address of the member that receives the panel, so one loop can fill Val1_ to Val3_.
        QLabel **target;
    };
    const Row rows[] = {
        {"Distance of origin sensor:", "Label2", "Val1", "Label4", "deg", &Val1_},
        {"Present position:", "Label3", "Val2", "Label5", "deg", &Val2_},
        {"Origin sensor:", "Label6", "Val3", nullptr, nullptr, &Val3_},
    };
    int y = 38;
    for (const Row &r : rows) {
        auto *label = MakeControl<QLabel>(this, r.labelName, "TLabel", QLatin1String(r.label));
        label->setGeometry(8, y + 2, 160, 20);
        auto *panel = MakeControl<QLabel>(this, r.panel, "TPanel");
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        panel->setGeometry(170, y, 90, 22);
        *r.target = panel;
        // The sensor row has null here because it shows a state and not an angle.
        if (r.unitName) {
            auto *unit = MakeControl<QLabel>(this, r.unitName, "TLabel", QLatin1String(r.unit));
            unit->setGeometry(266, y + 2, 40, 20);
        }
        y += 28;
    }
    // After three rows y is 38 + 3 * 28 = 122, which puts the button at 126 and makes the window
    // 162 high.
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    BitBtn1_->setGeometry(216, y + 4, 90, 26);
    connect(BitBtn1_, &QPushButton::clicked, this, &QWidget::close);
    setFixedSize(314, y + 40);
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setSingleShot(true);
    Timer_->setInterval(kInterval);
    connect(Timer_, &QTimer::timeout, this, &TCOriginMoni::TimerTimer);
    // A fixed window: minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    COriginMoni = this;
    FormCreated();
}

TCOriginMoni::~TCOriginMoni()
{
    if (COriginMoni == this)
        COriginMoni = nullptr;
}

int TCOriginMoni::Unit() const
{
    return TSystemData::SelectedUnit(Sp_);
}

// Direction 0 loads the list row and any other value stores it. The limits 0 to 31 match the 32
// rows of the list.
void TCOriginMoni::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0)
        Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
    else
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
}

void TCOriginMoni::FormShow()
{
    // The unit must be in place before the timer runs, since each tick reads it from the list. The
    // first values come after one full interval.
    ReadWriteSettings(0);
    Timer_->start();
}

bool TCOriginMoni::FormCloseQuery()
{
    // Set before anything else, so a read that ends during or after closing neither touches the
    // labels nor starts the timer again.
    closing_ = true;
    Timer_->stop();
    ReadWriteSettings(1);
    return true;
}

void TCOriginMoni::TimerTimer()
{
    Timer_->stop();
    if (poll_ || closing_)
        return;
    // Taken here, so the read works with a plain number and touches no control.
    const int unit = Unit();
    QPointer<TCOriginMoni> self(this);
    poll_ = StartMonitorRead<TOriginRead>(
        this,
        [unit](TWinComms &c) {
            TOriginRead r;
            r.ok = c.TransferOriginSensor(unit, r.values, 0);
            return r;
        },
        [self, unit](const TOriginRead &r, bool cancelled) {
            // The window may have been destroyed while the read ran.
            if (!self)
                return;
            self->poll_ = nullptr;
            if (cancelled || self->closing_)
                return;
            // The user may have picked another unit meanwhile. If a read for unit 3 ends when unit
            // 5 is chosen, its values are dropped and the next tick reads unit 5. A failed read
            // still goes through, because FormatOrigin is told about it by ok.
            if (unit == self->Unit()) {
                const SensorMonitors::TOriginTexts t = SensorMonitors::FormatOrigin(r.ok, r.values);
                self->Val1_->setText(t.distance);
                self->Val2_->setText(t.position);
                self->Val3_->setText(t.sensor);
            }
            // Started again after a failed read or a change of unit too, so polling goes on.
            self->Timer_->start();
        });
}

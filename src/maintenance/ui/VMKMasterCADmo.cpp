/*
 * Polls one unit's motion monitor and shows the readings as text. A single-shot timer starts a
 * read, and its result handler shows the values and starts the timer again, so reads don't
 * overlap. Choosing a unit starts a separate read that fetches the stroke offset used in
 * formatting. Both handlers hold the window through a QPointer, as it may be gone when they run,
 * and closing_ ends the polling.
 */
#include "VMKMasterCADmo.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorPoll.h"
#include "MonitorSeams.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitStateRecords.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

QPointer<TCADmo> CADmo;

namespace {
const QString kSection = QStringLiteral("CADmo");
// Milliseconds between the end of one read and the start of the next, unless the ini file gives
// another value.
constexpr int kDefaultInterval = 300;

// Carries the success flag along with the record, so that a failed read also reaches FormatAd and
// the display can follow it.
struct TAdRead {
    bool ok = false;
    STMOTIONMONITOR m{};
};
}

TCADmo::TCADmo(QWidget *owner) : TVmkForm(owner, QStringLiteral("CADmo"))
{
    setWindowTitle(QStringLiteral("A/D monitor"));
    auto *l5 = MakeControl<QLabel>(this, "Label5", "TLabel", QStringLiteral("SP No.:"));
    l5->setGeometry(8, 10, 110, 20);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->setGeometry(120, 8, 60, 22);
    // The unit number is kept as item data because it differs from the index: index 0 is unit 1
    // and index 31 is unit 32.
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u), u);
    SNo_->setMaxVisibleItems(12);
    // One entry for each line of the window. target is the address of the member that receives the
    // value panel, so the loop both creates the labels and sets Loa_ to The_.
    struct Row {
        const char *label, *labelName, *panel, *unitName, *unit;
        QLabel **target;
    };
    const Row rows[] = {
        {"Load:", "Label3", "Loa", "Label6", "kN", &Loa_},
        {"Speed:", "Label4", "Spd", "Label7", "mm/s", &Spd_},
        {"Stroke:", "Label2", "Str", "Label11", "mm", &Str_},
        {"Current:", "Label1", "Cur", "Label10", "A", &Cur_},
        {"Voltage:", "Label8", "Vol", "Label9", "V", &Vol_},
        {"Temp:", "Label12", "Ten", "Label13", "deg C", &Ten_},
        {"Thermal counter:", "Label14", "The", "Label15", "%", &The_},
    };
    int y = 38;
    for (const Row &r : rows) {
        auto *label = MakeControl<QLabel>(this, r.labelName, "TLabel", QLatin1String(r.label));
        label->setGeometry(8, y + 2, 110, 20);
        auto *panel = MakeControl<QLabel>(this, r.panel, "TPanel");
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        panel->setGeometry(120, y, 100, 22);
        *r.target = panel;
        auto *unit = MakeControl<QLabel>(this, r.unitName, "TLabel", QLatin1String(r.unit));
        unit->setGeometry(226, y + 2, 50, 20);
        // The load line's unit label is kept because "kN" is only a default, replaced below when
        // SystemData exists.
        if (r.target == &Loa_)
            Label6_ = unit;
        y += 28;
    }
    if (SystemData)
        Label6_->setText(SystemData->LoadUnit(1));
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Standard position"));
    BitBtn1_->setProperty("Tag", 1);
    BitBtn1_->setGeometry(8, y + 4, 130, 26);
    // The dialog writes the unit's standard position; without it the button stays greyed.
    if (MonitorSeams::StandardPositionDialog())
        MarkUnitChanging(BitBtn1_);
    else
        BitBtn1_->setEnabled(false);
    BitBtn9_ = MakeControl<QPushButton>(this, "BitBtn9", "TBitBtn", QStringLiteral("Close"));
    BitBtn9_->setProperty("Tag", 2);
    BitBtn9_->setGeometry(186, y + 4, 90, 26);
    for (QPushButton *b : {BitBtn1_, BitBtn9_}) {
        // The tag is copied into the lambda, so both buttons share BitBtnClick: 1 opens the
        // standard position dialog and 2 closes the window.
        const int tag = b->property("Tag").toInt();
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }
    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);
    StatusPanel0_ = new QLabel(StatusBar_);
    StatusPanel0_->setAlignment(Qt::AlignCenter);
    StatusPanel0_->setMinimumWidth(70);
    StatusBar_->addWidget(StatusPanel0_);
    StatusBar_->addWidget(new QLabel(StatusBar_));
    StatusBar_->setGeometry(0, y + 38, 284, 22);
    // y is 38 + 7 * 28 = 234 after the loop, which puts the buttons at 238 and the status bar at
    // 272, and makes the window 294 high.
    setFixedSize(284, y + 60);
    connect(SNo_, qOverload<int>(&QComboBox::activated), this, [this](int) { ComboBoxClick(); });
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    // Single shot, because the result handler in TimerTimer starts the timer again; a repeating
    // timer would fire during a slow read.
    Timer_->setSingleShot(true);
    Timer_->setInterval(kDefaultInterval);
    connect(Timer_, &QTimer::timeout, this, &TCADmo::TimerTimer);
    // A fixed window: minimise and close only.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CADmo = this;
    FormCreated();
}

TCADmo::~TCADmo()
{
    if (CADmo == this)
        CADmo = nullptr;
}

// Gives 0 when nothing is selected, which ComboBoxClick takes as no unit.
int TCADmo::Unit() const
{
    return SNo_->currentIndex() >= 0 ? SNo_->currentData().toInt() : 0;
}

QString TCADmo::StateText() const
{
    return StatusPanel0_->text();
}

// Direction 0 loads the settings and any other value saves them. The interval is kept to at least
// 1, since a timer of 0 ms would fire on each pass of the event loop. The index range 0 to 31
// matches the 32 units in the list.
void TCADmo::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        Timer_->setInterval(std::max(1, ini.ReadInteger(kSection, QStringLiteral("TimerInterval"), kDefaultInterval)));
        SNo_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
    } else {
        ini.WriteInteger(kSection, QStringLiteral("TimerInterval"), Timer_->interval());
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), SNo_->currentIndex());
    }
}

void TCADmo::FormShow()
{
    ReadWriteSettings(0);
    // Called by hand because setCurrentIndex doesn't emit activated, and the stroke offset is
    // needed for the restored unit too.
    ComboBoxClick();
    Timer_->start();
}

bool TCADmo::FormCloseQuery()
{
    // Stopping the timer isn't enough: a read still running would start it again from its handler,
    // which closing_ prevents.
    closing_ = true;
    Timer_->stop();
    ReadWriteSettings(1);
    return true;
}

void TCADmo::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TVmkForm::keyPressEvent(e);
}

void TCADmo::BitBtnClick(int tag)
{
    if (tag == 2) {
        close();
        return;
    }
    // The dialog gets the addresses of offset_ and selection_, so a change it makes there is used
    // by the next reading that is shown.
    if (tag == 1 && MonitorSeams::StandardPositionDialog())
        MonitorSeams::StandardPositionDialog()(this, Unit(), &offset_, &selection_);
}

void TCADmo::ComboBoxClick()
{
    const int unit = Unit();
    if (unit < 1)
        return;
    // Each choice takes a new number. If unit 3 is chosen as number 1 and unit 5 as number 2
    // before the first answer arrives, that answer finds choice_ at 2 and is dropped, so the
    // offset of unit 3 isn't applied to unit 5.
    const int choice = ++choice_;
    // The unit's standard-position selection is changed only under "All operations": below it
    // the unit list cannot be hidden, so its choice writes nothing.
    const bool write = IsAllOperationsMode();
    struct TChoice {
        bool ok = false;
        float offset = 0;
        int32_t selection = 0;
    };
    QPointer<TCADmo> self(this);
    StartMonitorRead<TChoice>(
        this,
        [unit, write](TWinComms &c) {
            TChoice r;
            r.ok = SensorMonitors::ChooseSystemHome(c, unit, &r.offset, &r.selection, write);
            return r;
        },
        [self, choice](const TChoice &r, bool cancelled) {
            // A failed read or write keeps what the window had; a later choice wins.
            if (!self || cancelled || !r.ok || choice != self->choice_)
                return;
            self->offset_ = r.offset;
            self->selection_ = r.selection;
        });
}

// Starts one read of the selected unit, unless one is still running or the window is closing. A
// cancelled read doesn't start the timer again, so polling ends with it.
void TCADmo::TimerTimer()
{
    Timer_->stop();
    if (poll_ || closing_)
        return;
    const int unit = Unit();
    QPointer<TCADmo> self(this);
    poll_ = StartMonitorRead<TAdRead>(
        this,
        [unit](TWinComms &c) {
            TAdRead r;
            r.ok = c.ReadMotionMonitor(unit, &r.m, false);
            return r;
        },
        [self, unit](const TAdRead &r, bool cancelled) {
            if (!self)
                return;
            // Cleared before anything else, because TimerTimer refuses to start while poll_ is
            // set.
            self->poll_ = nullptr;
            if (cancelled || self->closing_)
                return;
            // The unit may have been changed during the read; the old unit's values are then not
            // shown, but polling goes on with the new one.
            if (unit == self->Unit()) {
                SensorMonitors::TAdFormats f;
                if (SystemData)
                    f = {SystemData->LoadFormat_, SystemData->SpeedFormat_, SystemData->StrokeFormat_};
                self->Show(SensorMonitors::FormatAd(r.ok, r.m, self->offset_, f));
            }
            // The interval counts from here: with 300 ms and a read of 50 ms, a new read begins
            // about every 350 ms. A failed read gets here too, so polling continues after it.
            self->Timer_->start();
        });
}

void TCADmo::Show(const SensorMonitors::TAdTexts &t)
{
    Loa_->setText(t.load);
    Spd_->setText(t.speed);
    Str_->setText(t.stroke);
    Cur_->setText(t.current);
    Vol_->setText(t.voltage);
    Ten_->setText(t.temperature);
    The_->setText(t.thermal);
    StatusPanel0_->setText(t.state);
}

/*
 * Shows two rows of six clock panels, one refreshed from the PC each second and one filled by
 * reading the chosen unit. Choosing a unit or pressing Receive starts a read on the transfer
 * worker, and its result returns to the panels on the GUI thread. Transmit sends the PC's time
 * and, on success, reads the unit back. Transfers share their date with the worker through a
 * shared pointer, and guarded pointers cover the window, which deletes itself on close.
 */
#include "VMKMasterADate.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingForms.h"
#include "UnitSettingUi.h"
#include "WinComms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

QPointer<TADate> ADate;

namespace {
// Item data of "ALL". Transmit passes it on as the unit number, while Receive starts no read for
// it.
constexpr int kAll = 255;
const char *const kUnitPanels[6] = {"Myy", "Mmm", "Mdd", "Mhh", "Mnn", "Mss"};
const char *const kPcPanels[6] = {"Pyy", "Pmm", "Pdd", "Phh", "Pnn", "Pss"};
} // namespace

TPcClock &DateSettingClockSeam()
{
    static TPcClock seam = [] { return QDateTime::currentDateTime(); };
    return seam;
}

TADate *TADate::Create(QWidget *owner)
{
    ADate = new TADate(owner);
    return ADate;
}

TADate::TADate(QWidget *owner) : TVmkForm(owner, QStringLiteral("ADate"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Date setting"));
    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."));
    label->setGeometry(10, 12, 50, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    // Must stay the first item, because FormShow selects index 0 to open on "ALL".
    Sp_->addItem(QStringLiteral("ALL"), kAll);
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(64, 10, 70, 24);
    // activated fires on a user's choice only, so the setCurrentIndex in FormShow starts no read
    // by itself.
    connect(Sp_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxClick(); });

    const char *const groups[2] = {"GroupBox1", "GroupBox2"};
    const char *const captions[2] = {"VMK", "PC"};
    for (int g = 0; g < 2; ++g) {
        auto *box = MakeControl<QGroupBox>(this, groups[g], "TGroupBox", QString::fromLatin1(captions[g]));
        box->setGeometry(10, 44 + g * 64, 330, 56);
        for (int i = 0; i < 6; ++i) {
            auto *panel = MakeControl<QLabel>(box, g == 0 ? kUnitPanels[i] : kPcPanels[i], "TPanel");
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setAlignment(Qt::AlignCenter);
            panel->setGeometry(10 + i * 52, 22, 48, 24);
            (g == 0 ? Unit_ : Pc_)[i] = panel;
        }
    }
    static const char *const buttonCaptions[3] = {"Receive", "Transmit", "Close"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(buttonCaptions[tag]));
        // The tag is the case number in BitBtnClick, so the order of the captions and that switch
        // must agree.
        b->setProperty("Tag", tag);
        b->setGeometry(10 + tag * 112, 182, 104, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Sets units' clocks.
    MarkUnitChanging(buttons_[1]);
    auto *hidden = MakeControl<QLabel>(this, "SNo_", "TPanel");
    hidden->hide();

    Timer_ = new QTimer(this);
    Timer_->setInterval(1000);
    connect(Timer_, &QTimer::timeout, this, &TADate::TimerTimer);
    Timer_->start();

    // Keeps the window type bits and replaces the hints with a set that has no maximise button, in
    // keeping with the fixed size below.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(350, 220);
    FormCreated();
}

TADate::~TADate()
{
    // Create points ADate at the newest window, so an older one that closes later must not clear
    // it.
    if (ADate == this)
        ADate = nullptr;
}

void TADate::FormShow()
{
    // Always opens on "ALL": a unit is chosen on purpose before its clock is set.
    Sp_->setCurrentIndex(0);
    buttons_[1]->setFocus();
    // With "ALL" just selected this only blanks the unit panels; no transfer starts.
    Receive();
    // Fills the PC panels at once instead of leaving them empty until the timer's first tick a
    // second later.
    TimerTimer();
}

bool TADate::FormCloseQuery()
{
    return true;
}

int TADate::SelectedUnit() const
{
    return TSystemData::SelectedUnit(Sp_);
}

void TADate::TimerTimer()
{
    const std::array<QString, 6> texts = UnitSetting::ClockPanelTexts(DateSettingClockSeam()());
    for (int i = 0; i < 6; ++i)
        Pc_[i]->setText(texts[size_t(i)]);
}

void TADate::ComboBoxClick()
{
    Receive();
}

TTransferJob *TADate::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: return Receive();
    case 1: return Transmit();
    case 2: close(); return nullptr;
    default: return nullptr;
    }
}

void TADate::ShowUnitClock(const QDateTime *clock)
{
    // Null stands for no clock to show and blanks all six panels, so an earlier unit's time does
    // not stay on screen.
    if (!clock) {
        for (QLabel *p : Unit_)
            p->clear();
        return;
    }
    const std::array<QString, 6> texts = UnitSetting::ClockPanelTexts(*clock);
    for (int i = 0; i < 6; ++i)
        Unit_[i]->setText(texts[size_t(i)]);
}

TTransferJob *TADate::Receive()
{
    const int unit = SelectedUnit();
    // Unit 0 stops here with warning 25, before any job is started.
    if (unit == 0) {
        if (Msge)
            Msge->Warning(25);
        return nullptr;
    }
    if (unit == kAll) {
        ShowUnitClock(nullptr);
        return nullptr;
    }
    // Both lambdas own the date, so the worker can still write to it after the window has closed.
    auto got = std::make_shared<QDateTime>();
    QPointer<TADate> self(this);
    // A failed read only blanks the panels.
    return UnitSettingUi::StartReceive(
        this, this,
        [unit, got](TTransferContext &cx) {
            return cx.Comms().TransferClock(unit, got.get(), 0) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        },
        [self, got](bool ok) { self->ShowUnitClock(ok ? got.get() : nullptr); }, false);
}

TTransferJob *TADate::Transmit()
{
    const int unit = SelectedUnit();
    if (unit == 0) {
        if (Msge)
            Msge->Warning(25);
        return nullptr;
    }
    // The second of the click, whole.
    QDateTime now = DateSettingClockSeam()();
    // Drops the milliseconds: 10:20:30.750 is sent as 10:20:30.000.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    auto sent = std::make_shared<QDateTime>(now);
    QPointer<TADate> self(this);
    UnitSettingUi::TTransmitOptions options;
    // No question is asked first; the click itself starts the transmission, subject to the
    // operation level.
    options.ask = false;
    options.doneMessage = 10;
    return UnitSettingUi::StartTransmit(
        this, this, unit,
        [unit, sent](TTransferContext &cx) {
            return cx.Comms().TransferClock(unit, sent.get(), 1) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        },
        options,
        [self](bool ok) {
            // Receive looks up the selection anew, so it reads whichever unit is chosen by then;
            // on "ALL" it just blanks the panels.
            if (ok)
                self->Receive();
        });
}

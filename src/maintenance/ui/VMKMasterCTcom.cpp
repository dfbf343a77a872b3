/*
 * Runs a serial loop test on a unit and shows its loop and error counts while it runs. Start
 * records the unit and direction, queues the start command and arms a timer; each timeout starts
 * one background read, whose completion fills the labels and arms the timer again. running_ links
 * these steps: clearing it ends the polling and decides whether closing or destroying the window
 * must still send a stop. Start and stop go through command_, while reset is a separate detached
 * write.
 */
#include "VMKMasterCTcom.h"

#include "DebugTests.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "VMKMasterCOFmt.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

QPointer<TCTcom> CTcom;

namespace {
const QString kSection = QStringLiteral("CTcom");
// One poll's result, handed by value from the read to its completion: words[0] is the loop count,
// words[1] the error count. ok stays false unless the transfer succeeds.
struct TCounters {
    bool ok = false;
    uint16_t words[2] = {};
};
QLabel *Panel(QWidget *parent, const char *name, int x, int y)
{
    auto *p = MakeControl<QLabel>(parent, name, "TPanel");
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p->setGeometry(x, y, 90, 22);
    return p;
}
} // namespace

TCTcom::TCTcom(QWidget *owner)
    : TVmkForm(owner, kSection), command_([](TWinComms &comms, int unit, int32_t command) {
          // The command word itself: direction + 1 starts, direction + 21 stops.
          uint16_t word[2] = {static_cast<uint16_t>(command > 20 ? command - 21 : command - 1), 0};
          // Command 3 sends word 2 with operation 0, a start in direction 2; command 23 sends the
          // same word with operation 1, its stop. The same argument is 2 for the counter read and
          // 3 for the reset.
          comms.TransferSerialTest(unit, word, command > 20 ? 1 : 0);
      })
{
    setWindowTitle(QStringLiteral("Communication test"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    Sp_ = ManualUnitForms::UnitList(this);
    Sp_->setGeometry(70, 8, 60, 22);
    Start_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Start"));
    Stop_ = MakeControl<QPushButton>(this, "SpeedButton2", "TSpeedButton", QStringLiteral("Stop"));
    for (QPushButton *b : {Start_, Stop_})
        b->setCheckable(true);
    Start_->setGeometry(150, 8, 70, 24);
    Stop_->setGeometry(224, 8, 70, 24);
    // Matches running_ being false at the start. The exclusive group below then keeps exactly one
    // of the two buttons down, so they act as one switch.
    Stop_->setChecked(true);
    auto *exclusive = new QButtonGroup(this);
    exclusive->addButton(Start_);
    exclusive->addButton(Stop_);
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Loop number of times:"))->setGeometry(8, 42, 150, 20);
    LCnt_ = Panel(this, "LCnt", 160, 40);
    MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("Error number of times:"))->setGeometry(8, 70, 150, 20);
    ECnt_ = Panel(this, "ECnt", 160, 68);
    Reset_ = MakeControl<QPushButton>(this, "Button1", "TButton", QStringLiteral("Reset"));
    Reset_->setGeometry(256, 54, 60, 24);
    auto *group = MakeControl<QGroupBox>(this, "Rg1", "TRadioGroup", QStringLiteral("Communication direction"));
    group->setGeometry(8, 98, 308, 120);
    Rg1_ = new QButtonGroup(this);
    const char *items[4] = {"RS-232C CH1 --> RS-232C CH2", "RS-232C CH2 --> RS-232C CH1", "RS-485 Slave", "RS-485 Master"};
    for (int i = 0; i < 4; ++i) {
        auto *r = new QRadioButton(QString::fromLatin1(items[i]), group);
        r->setGeometry(10, 20 + i * 24, 280, 22);
        // The id is the direction number that SerialCommand gets, so the order of the items
        // matters.
        Rg1_->addButton(r, i);
    }
    Rg1_->button(0)->setChecked(true);
    Setting_ = MakeControl<QPushButton>(this, "Button2", "TButton", QStringLiteral("Setting"));
    Setting_->setGeometry(140, 226, 84, 26);
    Close_ = MakeControl<QPushButton>(this, "Button3", "TButton", QStringLiteral("Close"));
    Close_->setGeometry(232, 226, 84, 26);
    connect(Start_, &QPushButton::clicked, this, &TCTcom::StartClick);
    connect(Stop_, &QPushButton::clicked, this, &TCTcom::StopClick);
    connect(Reset_, &QPushButton::clicked, this, &TCTcom::ResetClick);
    connect(Setting_, &QPushButton::clicked, this, &TCTcom::SettingClick);
    connect(Close_, &QPushButton::clicked, this, &QWidget::close);
    MarkUnitChanging(Start_);
    MarkUnitChanging(Stop_);
    MarkUnitChanging(Reset_);
    Timer_ = new QTimer(this);
    // Single shot, because the completed read arms the next timeout. A slow read therefore delays
    // the next one instead of letting reads pile up.
    Timer_->setSingleShot(true);
    Timer_->setInterval(500);
    connect(Timer_, &QTimer::timeout, this, &TCTcom::TimerTimer);
    setFixedSize(324, 260);
    ManualUnitForms::FixedFrame(this);
    CTcom = this;
    FormCreated();
}

TCTcom::~TCTcom()
{
    // Destroyed without its close (All close): the unit's loop test must not go on running.
    if (running_)
        command_.Set(runningUnit_, DebugTests::SerialCommand(runningDirection_, true));
    if (CTcom == this)
        CTcom = nullptr;
}

int TCTcom::Unit() const { return TSystemData::SelectedUnit(Sp_); }
// With no button checked, checkedId() is -1, which counts as direction 0.
int TCTcom::Direction() const { return Rg1_->checkedId() < 0 ? 0 : Rg1_->checkedId(); }

void TCTcom::FormShow()
{
    TIniFile ini(FormsIni::Path());
    Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
}

bool TCTcom::FormCloseQuery()
{
    // The timer stops first so that no new poll begins during the close. An idle window sends no
    // stop.
    Timer_->stop();
    if (running_)
        StopClick();
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

void TCTcom::StartClick()
{
    Start_->setChecked(true);
    // A second click must not overwrite the recorded unit and direction, which the later stop
    // depends on.
    if (running_)
        return;
    running_ = true;
    // The unit list and direction buttons stay usable during the test, so their values are
    // recorded here for the stop.
    runningUnit_ = Unit();
    runningDirection_ = Direction();
    Setting_->setEnabled(false);
    command_.Set(runningUnit_, DebugTests::SerialCommand(runningDirection_, false));
    Timer_->start();
}

void TCTcom::StopClick()
{
    Stop_->setChecked(true);
    Timer_->stop();
    Setting_->setEnabled(true);
    // Stop goes to the unit and direction the test was started with.
    const int unit = running_ ? runningUnit_ : Unit();
    const int direction = running_ ? runningDirection_ : Direction();
    // Cleared only after the recorded values have been chosen above; clearing it earlier would
    // send the stop to the current selection.
    running_ = false;
    command_.Set(unit, DebugTests::SerialCommand(direction, true));
}

void TCTcom::ResetClick()
{
    const int unit = Unit();
    StartDetachedWrite([unit](TWinComms &comms) {
        uint16_t none[2] = {};
        comms.TransferSerialTest(unit, none, 3);
    });
    // The labels go to 0 at once, without waiting for the detached write.
    LCnt_->setText(QStringLiteral("0"));
    ECnt_->setText(QStringLiteral("0"));
}

void TCTcom::SettingClick()
{
    // An existing setting window is restored and raised instead of a second one being created.
    if (COFmt) {
        COFmt->showNormal();
        COFmt->raise();
        return;
    }
    TCOFmt *w = TCOFmt::Create(parentWidget());
    if (w)
        w->show();
}

void TCTcom::TimerTimer()
{
    Timer_->stop();
    // A non-null poll_ means a read is still under way, so at most one runs at a time.
    if (poll_ || !running_)
        return;
    const int unit = Unit();
    QPointer<TCTcom> self(this);
    poll_ = StartMonitorRead<TCounters>(
        this,
        [unit](TWinComms &c) {
            TCounters r;
            r.ok = c.TransferSerialTest(unit, r.words, 2);
            return r;
        },
        [self](const TCounters &r, bool cancelled) {
            if (!self)
                return;
            // Cleared before the timer is armed again; otherwise the next timeout would take this
            // finished read for one still under way.
            self->poll_ = nullptr;
            if (cancelled)
                return;
            // A failed read blanks both counters, so old numbers do not pass for current ones, and
            // polling goes on.
            self->LCnt_->setText(r.ok ? DebugTests::CounterText(r.words[0]) : QString());
            self->ECnt_->setText(r.ok ? DebugTests::CounterText(r.words[1]) : QString());
            // If Stop was clicked during the read, running_ is false and the chain of polls ends
            // here.
            if (self->running_)
                self->Timer_->start();
        });
    // No read could be started, so no completion will arm the timer; try again after another 500
    // ms.
    if (!poll_)
        Timer_->start();
}

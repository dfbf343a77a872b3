/*
 * Runs a sequence of up to eight programs on one unit, with an interval for each and a cycle count
 * for the whole. The window holds the inputs and engine_ holds the state. Start hands the grid to
 * the engine and polls at once; each poll reads the unit's run state in a job, and the engine
 * answers with a step that Handle carries out. Handle then starts a program, arms the timer for
 * the next poll or returns the window to idle. busy_ is set while a poll or start job is under
 * way, so two do not overlap. Two small dialogs edit the reaction to an NG result and play the
 * alarm sound.
 */
#include "VMKMasterCMope.h"

#include "Clock.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Language.h"
#include "MonitorPoll.h"
#include "MonitorSeams.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Sound.h"
#include "UnitStateRecords.h"
#include "WinComms.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// Set in the constructor and null again once the window is destroyed.
QPointer<TCMope> CMope;

namespace {
const QString kSection = QStringLiteral("CMope");
// The timer is single-shot, so this is the gap between handling one answer and sending the next
// request, not a fixed period. A slow answer makes the whole cycle longer.
constexpr int kPollMs = 100;

// Enter on a grid cell opens its keypad as a click does.
class TEnterFilter : public QObject {
public:
    explicit TEnterFilter(std::function<void()> enter, QObject *parent) : QObject(parent), enter_(std::move(enter)) {}
    // Handles Return and the numeric pad's Enter and swallows the key, so the grid does not act on
    // it as well. Other events pass through.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                enter_();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> enter_;
};
}

namespace ExecuteSeams {
// exec blocks, so Handle goes on only after the dialog is closed. The function can be replaced or
// emptied; Handle checks for an empty one.
std::function<void(QWidget *, const QString &)> &SoundDialog()
{
    static std::function<void(QWidget *, const QString &)> d = [](QWidget *owner, const QString &file) {
        TCMopeA::CreateWithSound(file, owner)->exec();
    };
    return d;
}
// An empty answer means that no file was chosen, and BrowseClick then keeps the old path.
std::function<QString(QWidget *, const QString &)> &WaveFileDialog()
{
    static std::function<QString(QWidget *, const QString &)> d = [](QWidget *owner, const QString &path) {
        return QFileDialog::getOpenFileName(owner, QString(), path, QStringLiteral("wave file (*.wav)"));
    };
    return d;
}
}

// Returns a reference to the pointer, so the clock can be exchanged. It supplies both the time
// given to the engine and the wait after a program start.
IClock *&TCMope::Clock()
{
    static IClock *clock = &SystemClock();
    return clock;
}

// Places the controls at fixed coordinates, since the window has a fixed size, and connects them.
// Loading the saved values is left to FormShow.
TCMope::TCMope(QWidget *owner) : TVmkForm(owner, QStringLiteral("CMope"))
{
    setWindowTitle(QStringLiteral("Execute"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->setGeometry(70, 8, 60, 22);
    // The item text has two digits, such as "07", while the item data holds the plain number that
    // Unit returns.
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u), u);
    // Starts with no selection, so Unit gives 0 and Start refuses until a unit is chosen.
    SNo_->setCurrentIndex(-1);

    // Row 0 and column 0 are captions. Programs are in row 1 and intervals in row 2, with step n
    // in column n for 1 to 8.
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", 3, 9);
    StringGrid_->setGeometry(8, 38, 620, 78);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->setColumnWidth(0, 120);
    for (int c = 1; c < 9; ++c)
        StringGrid_->setColumnWidth(c, 62);
    for (int r = 0; r < 3; ++r)
        StringGrid_->setRowHeight(r, 24);
    // Cells cannot be typed into; a new value comes from the keypad in CellClick, which sets the
    // limits.
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QStringList header = {"Sequencial step", "01", "02", "03", "04", "05", "06", "07", "08"};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            // Caption cells are only enabled, which leaves them neither selectable nor editable.
            if (r == 0 || c == 0) {
                item->setBackground(palette().button());
                item->setFlags(Qt::ItemIsEnabled);
            }
            StringGrid_->setItem(r, c, item);
        }
    for (int c = 0; c < 9; ++c)
        StringGrid_->item(0, c)->setText(header[c]);
    StringGrid_->item(1, 0)->setText(QStringLiteral("Program number"));
    StringGrid_->item(2, 0)->setText(QStringLiteral("Interval(sec)"));
    connect(StringGrid_, &QTableWidget::cellClicked, this, &TCMope::CellClick);
    // Gives the keyboard the same path as a click. The current cell may be a caption or absent,
    // and CellClick turns both away.
    StringGrid_->installEventFilter(new TEnterFilter(
        [this] { CellClick(StringGrid_->currentRow(), StringGrid_->currentColumn()); }, this));

    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Cycle count:"))->setGeometry(8, 128, 120, 20);
    Acn_ = MakeControl<QLineEdit>(this, "Acn", "TEdit", QStringLiteral("10"));
    Acn_->setReadOnly(true);
    Acn_->setAlignment(Qt::AlignRight);
    Acn_->setGeometry(130, 126, 80, 22);
    // The count box is watched by the window's own eventFilter, which opens its keypad and
    // corrects its value when focus leaves.
    Acn_->installEventFilter(this);
    const char *captions[3] = {"Executing Program No.:", "Executing step No.:", "Executed cycle No.:"};
    const char *names[3] = {"PNo", "Stp", "Cnt"};
    // Pointers to the members, so the loop can both create each panel and store it. Rows are 28
    // pixels apart: the panels stand at 126, 154 and 182.
    QLabel **panels[3] = {&PNo_, &Stp_, &Cnt_};
    for (int i = 0; i < 3; ++i) {
        MakeControl<QLabel>(this, QByteArray("Label").append(QByteArray::number(3 + i)).constData(), "TLabel",
                            QString::fromLatin1(captions[i]))
            ->setGeometry(230, 128 + 28 * i, 170, 20);
        *panels[i] = MakeControl<QLabel>(this, names[i], "TPanel");
        (*panels[i])->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        (*panels[i])->setAlignment(Qt::AlignCenter);
        (*panels[i])->setGeometry(400, 126 + 28 * i, 70, 22);
    }
    const char *buttons[5] = {"Start", "Stop", "Emergency stop", "Setting", "Close"};
    // Object names count from 1 but tags from 0, so BitBtn3 has tag 2, the emergency stop. Pause
    // is a separate checkable button and has no tag.
    for (int tag = 0; tag < 5; ++tag) {
        BitBtn_[tag] = MakeControl<QPushButton>(this, QByteArray("BitBtn").append(QByteArray::number(tag + 1)).constData(),
                                                "TBitBtn", QString::fromLatin1(buttons[tag]));
        BitBtn_[tag]->setProperty("Tag", tag);
        connect(BitBtn_[tag], &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }
    // Button order on the form: Start, Pause, Stop, Emergency stop | Setting, Close.
    BitBtn_[0]->setGeometry(8, 216, 100, 30);
    SpeedButton1_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Pause"));
    SpeedButton1_->setCheckable(true);
    SpeedButton1_->setGeometry(114, 216, 100, 30);
    // clicked is emitted after the check state has changed, so the handler reads the new state.
    connect(SpeedButton1_, &QPushButton::clicked, this, &TCMope::SpeedButton1Click);
    BitBtn_[1]->setGeometry(220, 216, 100, 30);
    BitBtn_[2]->setGeometry(326, 216, 120, 30);
    BitBtn_[3]->setGeometry(452, 216, 96, 30);
    BitBtn_[4]->setGeometry(554, 216, 96, 30);
    // Start, Pause (its release starts the next program) and Emergency stop write to the unit.
    for (QWidget *w : {static_cast<QWidget *>(BitBtn_[0]), static_cast<QWidget *>(SpeedButton1_),
                       static_cast<QWidget *>(BitBtn_[2])})
        MarkUnitChanging(w);

    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        Status_[i] = new QLabel(StatusBar_);
        Status_[i]->setMinimumWidth(i == 0 ? 200 : 300);
        if (i == 0)
            Status_[i]->setAlignment(Qt::AlignCenter);
        StatusBar_->addWidget(Status_[i]);
    }
    StatusBar_->setGeometry(0, 256, 658, 22);
    setFixedSize(658, 278);

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // Single-shot, because the next poll may be armed only after Handle has dealt with the last
    // answer.
    Timer1_->setSingleShot(true);
    Timer1_->setInterval(kPollMs);
    connect(Timer1_, &QTimer::timeout, this, &TCMope::Timer1Timer);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CMope = this;
    FormCreated();
    // Fills nine texts whose position is the status number, so the order must not change. Number 0
    // always takes the built-in default; 1 to 8 come from the language data when it is loaded.
    for (int n = 0; n <= 8; ++n)
        texts_ << (n && Language ? Language->GetText(kSection, QStringLiteral("StatusMessage%1").arg(n), SequenceStatusDefault(n))
                                 : SequenceStatusDefault(n));
}

TCMope::~TCMope()
{
    if (CMope == this)
        CMope = nullptr;
}

// Gives 0 when nothing is selected, and callers treat values below 1 as no unit.
int TCMope::Unit() const
{
    return SNo_->currentIndex() >= 0 ? SNo_->currentData().toInt() : 0;
}

QString TCMope::StatusText() const
{
    return Status_[0]->text();
}

// Direction 0 loads the grid, the count and the engine options; any other value saves them. The
// keys must match in both halves.
void TCMope::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        for (int c = 1; c <= 8; ++c) {
            StringGrid_->item(1, c)->setText(ini.ReadString(kSection, QStringLiteral("StringGridProg%1").arg(c), QString()));
            StringGrid_->item(2, c)->setText(ini.ReadString(kSection, QStringLiteral("StringGridVal%1").arg(c), QStringLiteral("0")));
        }
        Acn_->setText(ini.ReadString(kSection, QStringLiteral("ActionCount"), QStringLiteral("10")));
        engine_.NGProcessing = ini.ReadIntegerIn(kSection, QStringLiteral("NGProcessing"), 0, 0, 2);
        engine_.SoundFile = ini.ReadString(kSection, QStringLiteral("SoundFile"), QString());
        // This wait, the retry count and the start error flag have no control in the Setting
        // dialog. They are read here and written back on close.
        engine_.WaitAfterStart = ini.ReadIntegerIn(kSection, QStringLiteral("WaitAfterStart"), 0, 0, 60000);
        engine_.ComErrorRetryCount = ini.ReadIntegerIn(kSection, QStringLiteral("ComErrorRetryCount"), 3, 0, 1000);
        engine_.StartErrorMessage = ini.ReadBool(kSection, QStringLiteral("StartErrorMessage"), true);
    } else {
        for (int c = 1; c <= 8; ++c) {
            // A program whose number is 0 is saved as an empty text, so its cell is blank after
            // the next load. "12" is saved as it stands.
            const QString program = StringGrid_->item(1, c)->text();
            ini.WriteString(kSection, QStringLiteral("StringGridProg%1").arg(c),
                            RunTextInt(program) != 0 ? program : QString());
            ini.WriteString(kSection, QStringLiteral("StringGridVal%1").arg(c), StringGrid_->item(2, c)->text());
        }
        ini.WriteInteger(kSection, QStringLiteral("SpindleNo"), SNo_->currentIndex());
        ini.WriteString(kSection, QStringLiteral("ActionCount"), Acn_->text());
        ini.WriteInteger(kSection, QStringLiteral("NGProcessing"), engine_.NGProcessing);
        ini.WriteString(kSection, QStringLiteral("SoundFile"), engine_.SoundFile);
        ini.WriteInteger(kSection, QStringLiteral("WaitAfterStart"), engine_.WaitAfterStart);
        ini.WriteInteger(kSection, QStringLiteral("ComErrorRetryCount"), engine_.ComErrorRetryCount);
        ini.WriteBool(kSection, QStringLiteral("StartErrorMessage"), engine_.StartErrorMessage);
    }
}

void TCMope::FormShow()
{
    ReadWriteSettings(0);
    Status_[0]->clear();
}

// Ends the engine before the window goes, saves the settings and always allows the close. Unlike
// the emergency stop button, it makes no stop request.
bool TCMope::FormCloseQuery()
{
    // A running sequence simply ends; nothing is sent to the unit.
    Timer1_->stop();
    engine_.Emergency();
    ReadWriteSettings(1);
    return true;
}

// Copies the engine's state to the four displays. Nothing else keeps them current, so it has to
// follow an engine call that may change them.
void TCMope::ShowState()
{
    Status_[0]->setText(engine_.StatusText(texts_));
    PNo_->setText(engine_.ProgramText());
    Stp_->setText(engine_.StepText());
    Cnt_->setText(engine_.CycleText());
}

// Puts the window back to idle. It is used for Stop and Emergency stop and when Handle finds that
// the engine no longer polls.
void TCMope::StoppedUi()
{
    Timer1_->stop();
    BitBtn_[0]->setEnabled(true);
    // Pause is released from code here, so its signals are held back and the release is not taken
    // for a user's action.
    const QSignalBlocker block(SpeedButton1_);
    SpeedButton1_->setChecked(false);
    ShowState();
}

// Carries out one step from the engine in a fixed order: sound, displays, error message, and then
// the next action. Both dialogs come before the timer is armed, so no new poll is armed while the
// user answers them.
void TCMope::Handle(const TSequenceStep &step)
{
    if (step.sound && ExecuteSeams::SoundDialog())
        ExecuteSeams::SoundDialog()(this, engine_.SoundFile);
    ShowState();
    if (step.startErrorDetail >= 0)
        MessageBoxSeam::Current().Show(QStringLiteral("確認"),
                                       QStringLiteral("実行スタートに失敗しました (%1)").arg(step.startErrorDetail),
                                       MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
    // A negative number means that there is nothing to start; 0 counts as a program number.
    if (step.startProgram >= 0) {
        const int unit = Unit();
        const int program = step.startProgram;
        const int wait = engine_.WaitAfterStart;
        struct TStart {
            // Starts as a failure, so a job that ends without filling in a result is reported to
            // the engine as a failed start.
            int result = START_FAILED, detail = 0;
        };
        auto r = std::make_shared<TStart>();
        // Holds off Timer1Timer until the start is finished; otherwise a poll could read the state
        // of a program that is still being started.
        busy_ = true;
        QPointer<TCMope> self(this);
        StartMonitorJob(
            this,
            [r, unit, program, wait](TTransferContext &cx) {
                r->result = cx.Comms().StartProgram(unit, program, &r->detail);
                // The wait is part of the job, so the result and the release of busy_ come only
                // after it. With WaitAfterStart at 500, the engine hears of the start at least
                // half a second later. A failed start does not wait.
                if (r->result == START_STARTED && wait > 0)
                    Clock()->SleepMs(wait);
                return 0;
            },
            [self, r](int) {
                // The window may have been destroyed while the job ran, so members are reached
                // only through the guarded pointer.
                if (!self)
                    return;
                self->busy_ = false;
                // The engine's reply to the start result is a new step and goes through Handle
                // again. That call arms the timer, which is why this path returns without doing
                // so.
                self->Handle(self->engine_.OnStartResult(r->result, r->detail));
            });
        return;
    }
    // If the step asks for no further poll but the engine still counts as polling, nothing is
    // armed and the window stays as it is until a button acts.
    if (step.keepPolling)
        Timer1_->start();
    else if (!engine_.Polling())
        StoppedUi();
}

// Sends one run state request. Besides the timer, Start and the Pause button call it directly to
// poll without the 100 ms delay. When it returns early it does not arm the timer; the job under
// way does that through Handle.
void TCMope::Timer1Timer()
{
    if (busy_ || !engine_.Polling())
        return;
    const int unit = Unit();
    struct TPoll {
        // Starts as no answer, so a job that gets nothing from the unit does not look like a valid
        // state.
        int state = UNIT_CODE_NO_ANSWER;
        int32_t word = 0;
    };
    auto r = std::make_shared<TPoll>();
    busy_ = true;
    QPointer<TCMope> self(this);
    StartMonitorJob(
        this, [r, unit](TTransferContext &cx) { r->state = cx.Comms().ReadRunState(unit, &r->word); return 0; },
        [self, r](int code) {
            if (!self)
                return;
            self->busy_ = false;
            // A cancelled poll says nothing about the unit, so the engine is not told and no
            // further poll is armed.
            if (code == TWorkerJob::CancelledCode)
                return;
            // The time is taken when the answer is handled, not when the request was sent.
            self->Handle(self->engine_.OnRunState(r->state, r->word, Clock()->NowMs()));
        });
}

// The tag chooses the action: 0 Start, 1 Stop, 2 Emergency stop, 3 Setting, 4 Close.
void TCMope::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: {
        if (Unit() < 1) {
            if (Msge)
                Msge->Warning(25);
            return;
        }
        // Blank steps are passed on too, so both lists always have eight entries and list index 0
        // is grid column 1.
        QStringList programs, intervals;
        for (int c = 1; c <= 8; ++c) {
            programs << StringGrid_->item(1, c)->text();
            intervals << StringGrid_->item(2, c)->text();
        }
        // When the engine refuses the input, the displays stay as they were and no poll is sent.
        if (engine_.Start(programs, intervals, Acn_->text())) {
            {
                const QSignalBlocker block(SpeedButton1_);
                SpeedButton1_->setChecked(false);
            }
            ShowState();
            Timer1Timer();
        }
        // Moves the focus to the emergency stop, whether or not the sequence has started, so that
        // the space bar presses it.
        BitBtn_[2]->setFocus();
        return;
    }
    case 1:
        // True means that the sequence is over now. Otherwise polling goes on, and Handle resets
        // the window once the engine has stopped.
        if (engine_.Stop())
            StoppedUi();
        return;
    case 2: {
        // The engine is ended first, so the sequence is already over on this side before the stop
        // request goes out.
        engine_.Emergency();
        StoppedUi();
        const int unit = Unit();
        // The stop must reach the unit, also when the window closes at once.
        if (unit > 0)
            StartDetachedWrite([unit](TWinComms &c) { c.SendStopRequest(unit); });
        return;
    }
    case 3: {
        // The dialog works on copies. They reach the engine only after OK, so Cancel changes
        // nothing.
        int ng = engine_.NGProcessing;
        QString sound = engine_.SoundFile;
        if (TCMopeS::CreateWithSettings(&ng, this, &sound)->exec() == QDialog::Accepted) {
            engine_.NGProcessing = ng;
            engine_.SoundFile = sound;
        }
        return;
    }
    case 4:
        close();
        return;
    default:
        return;
    }
}

void TCMope::SpeedButton1Click()
{
    // A true result asks for a poll at once, which sets the sequence going again without waiting
    // for a timer.
    if (engine_.SetPause(SpeedButton1_->isChecked()))
        Timer1Timer();
}

// Opens the keypad for a data cell, with limits of 0 to 31 for a program and 0 to 999 for an
// interval. Captions, a missing current cell (row or column -1) and an absent keypad are ignored.
void TCMope::CellClick(int row, int column)
{
    if (row < 1 || row > 2 || column < 1 || column > 8 || !MonitorSeams::KeypadDialog())
        return;
    QTableWidgetItem *item = StringGrid_->item(row, column);
    const STKEYRANGE range = row == 1 ? MakeKeyRange(0, 31, 0, QStringLiteral("Program number"), QString())
                                      : MakeKeyRange(0, 999, 0, QStringLiteral("Interval"), QString());
    const QString answer = MonitorSeams::KeypadDialog()(this, range, item->text());
    // An empty answer keeps the old value, so a cell cannot be blanked from here.
    if (!answer.isEmpty())
        item->setText(answer);
}

void TCMope::AcnClick()
{
    if (!MonitorSeams::KeypadDialog())
        return;
    const QString answer = MonitorSeams::KeypadDialog()(this, MakeKeyRange(1, 99999, 0, QString(), QString()), Acn_->text());
    if (answer.isEmpty())
        return;
    // An answer of 0 is shown as blank until the focus leaves the box and AcnExit puts a valid
    // count there.
    Acn_->setText(RunTextInt(answer) == 0 ? QString() : answer);
}

// Brings the count into 1 to 99999 when the focus leaves: 0 becomes 1 and 150000 becomes 99999.
void TCMope::AcnExit()
{
    Acn_->setText(QString::number(std::clamp(RunTextInt(Acn_->text()), 1, 99999)));
}

// ---------------------------------------------------------------- Setting

TCMopeS *TCMopeS::CreateWithSettings(int *ngProcessing, QWidget *owner, QString *soundFile)
{
    // The dialog keeps both pointers and writes through them on OK, so the variables must outlive
    // it. The caller's locals do, because exec blocks.
    auto *d = new TCMopeS(ngProcessing, owner, soundFile);
    d->setAttribute(Qt::WA_DeleteOnClose);
    return d;
}

TCMopeS::TCMopeS(int *ngProcessing, QWidget *owner, QString *soundFile)
    : TVmkDialog(owner, QStringLiteral("CMopeS")), ng_(ngProcessing), sound_(soundFile)
{
    setWindowTitle(QStringLiteral("Setting"));
    auto *group = MakeControl<QGroupBox>(this, "RadioGroup1", "TRadioGroup", QStringLiteral("NG processing"));
    auto *row = new QHBoxLayout(group);
    const char *items[3] = {"Disregard", "Stop", "Stop(Sound)"};
    for (int i = 0; i < 3; ++i) {
        Items_[i] = new QRadioButton(QString::fromLatin1(items[i]), group);
        row->addWidget(Items_[i]);
    }
    // The clamp keeps the index inside the three buttons; a stored 7, for example, selects the
    // last one.
    Items_[std::clamp(*ngProcessing, 0, 2)]->setChecked(true);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Sound file:")));
    Edit1_ = MakeControl<QLineEdit>(this, "Edit1", "TEdit", *soundFile);
    Edit1_->setReadOnly(true);
    fileRow->addWidget(Edit1_, 1);
    auto *browse = MakeControl<QPushButton>(this, "Button1", "TButton", QStringLiteral("..."));
    connect(browse, &QPushButton::clicked, this, &TCMopeS::BrowseClick);
    fileRow->addWidget(browse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TCMopeS::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(fileRow);
    layout->addWidget(buttons);
    FormCreated();
}

void TCMopeS::BrowseClick()
{
    // Opens at the file shown now. Without a dialog function the result is empty, the same as a
    // cancel.
    const QString file = ExecuteSeams::WaveFileDialog() ? ExecuteSeams::WaveFileDialog()(this, Edit1_->text()) : QString();
    if (!file.isEmpty())
        Edit1_->setText(file);
}

// The only place that writes to the caller's variables. The button index is the NG value, 0 to 2,
// and accept comes last so that both values are set when exec returns.
void TCMopeS::OkClick()
{
    for (int i = 0; i < 3; ++i)
        if (Items_[i]->isChecked())
            *ng_ = i;
    *sound_ = Edit1_->text();
    accept();
}

// ---------------------------------------------------------------- sound

TCMopeA *TCMopeA::CreateWithSound(const QString &soundFile, QWidget *owner)
{
    auto *d = new TCMopeA(soundFile, owner);
    // The dialog is deleted when it is closed, and its destructor is what ends the sound.
    d->setAttribute(Qt::WA_DeleteOnClose);
    return d;
}

// Starts the looped sound while the dialog is being built, so it already plays when the dialog
// appears. There is no window frame, so the Stop button is the visible way out.
TCMopeA::TCMopeA(const QString &soundFile, QWidget *owner) : TVmkDialog(owner, QStringLiteral("CMopeA"))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("The sound stops by the stop button. ")));
    auto *stop = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Stop"));
    connect(stop, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(stop);
    FormCreated();
    // A missing file or no audio device: the dialog still opens and closes.
    if (SoundSeam::Current())
        SoundSeam::Current()->PlayLoop(soundFile);
}

// Stopping here and not in the button's handler covers each way the dialog can end, Escape
// included.
TCMopeA::~TCMopeA()
{
    if (SoundSeam::Current())
        SoundSeam::Current()->StopLoop();
}

bool TCMope::eventFilter(QObject *watched, QEvent *e)
{
    // A click or Enter on the count opens the keypad.
    if (watched == Acn_
        && (e->type() == QEvent::MouseButtonRelease
            || (e->type() == QEvent::KeyPress
                && (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent *>(e)->key() == Qt::Key_Enter)))) {
        AcnClick();
        // Swallows the event once the keypad has been handled, so the line edit does not process
        // it as well.
        return true;
    }
    // The value is corrected, but the event is still passed on, because the line edit needs its
    // own focus handling.
    if (watched == Acn_ && e->type() == QEvent::FocusOut)
        AcnExit();
    return TVmkForm::eventFilter(watched, e);
}

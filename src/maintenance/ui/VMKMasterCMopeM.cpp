/*
 * Runs two sets of programs by turns on the units ticked in a grid. Start hands the grid to
 * engine_, which decides each further step: Timer1Timer broadcasts a set, Timer2Timer polls the
 * units until it has ended and then arms Timer1 for the next. Both work through monitor jobs,
 * whose callbacks test that the window still exists and the run still goes on. Cell values live in
 * the Qt::UserRole data of the grid items, and Paint derives text and colour from them. Settings
 * are read when the form shows and written when it closes.
 */
#include "VMKMasterCMopeM.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorPoll.h"
#include "MonitorSeams.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "UnitStateRecords.h"
#include "WinComms.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TCMopeM> CMopeM;

namespace {
const QString kSection = QStringLiteral("CMopeM");
// The wait before each look at the run states. Timer2 is single-shot, so the wait begins again
// only after the previous poll has answered.
constexpr int kEndPollMs = 200;
// The decimal value is 0xFFC1C3 with blue in the high byte, while QColor takes red first, so the
// bytes stand in reverse order here.
const QColor kTicked(0xC3, 0xC1, 0xFF);   // 16761283, the light blue a ticked unit has always had
}

// Builds the controls in code. Paint comes last because it reads an item from each cell below the
// header row.
TCMopeM::TCMopeM(QWidget *owner) : TVmkForm(owner, QStringLiteral("CMopeM"))
{
    setWindowTitle(QStringLiteral("Program execute - multi"));
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", 17, 6);
    StringGrid_->setGeometry(8, 8, 392, 17 * 18 + 4);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < 6; ++c)
        StringGrid_->setColumnWidth(c, 64);
    const QStringList header = {"SP No.", "Prg No.1", "Prg No.2", "SP No.", "Prg No.1", "Prg No.2"};
    for (int r = 0; r < 17; ++r) {
        StringGrid_->setRowHeight(r, 18);
        for (int c = 0; c < 6; ++c) {
            // Each cell needs an item, even where no unit belongs: Cell, SetCell and Paint use
            // item() without a null test.
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            if (r == 0) {
                item->setText(header[c]);
                item->setBackground(palette().button());
            }
            StringGrid_->setItem(r, c, item);
        }
    }
    connect(StringGrid_, &QTableWidget::cellClicked, this, &TCMopeM::CellClick);

    auto *l1 = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Execution frequency"));
    l1->setGeometry(410, 10, 140, 20);
    EfCnt_ = MakeControl<QLineEdit>(this, "EfCnt", "TEdit", QStringLiteral("1"));
    // Typing is blocked so that the user changes the count through the keypad, which is given the
    // range 1 to 99999; the event filter opens it.
    EfCnt_->setReadOnly(true);
    EfCnt_->setAlignment(Qt::AlignRight);
    EfCnt_->setGeometry(556, 8, 70, 22);
    EfCnt_->installEventFilter(this);
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Execution result"))->setGeometry(410, 38, 140, 20);
    ErCnt_ = MakeControl<QLabel>(this, "ErCnt", "TPanel");
    ErCnt_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ErCnt_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ErCnt_->setGeometry(556, 36, 70, 22);
    // Both interval boxes share this list, and the ini file keeps the index, not the text: index
    // 11 is the entry 12. An entry inserted in the middle would change what saved settings mean.
    const QStringList seconds = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                 "12", "14", "16", "18", "20", "25", "30", "40", "50", "100"};
    MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("Program interval"))->setGeometry(410, 66, 140, 20);
    PiVal_ = MakeControl<QComboBox>(this, "PiVal", "TComboBox");
    PiVal_->addItems(seconds);
    PiVal_->setGeometry(556, 64, 70, 22);
    MakeControl<QLabel>(this, "Label4", "TLabel", QStringLiteral("Sequence interval"))->setGeometry(410, 94, 140, 20);
    SiVal_ = MakeControl<QComboBox>(this, "SiVal", "TComboBox");
    SiVal_->addItems(seconds);
    SiVal_->setGeometry(556, 92, 70, 22);

    SpeedButton1_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Start"));
    SpeedButton2_ = MakeControl<QPushButton>(this, "SpeedButton2", "TSpeedButton", QStringLiteral("Stop"));
    // The group is exclusive, so a click on Start or Stop moves the check at once, before it is
    // known whether the run starts or ends. SpeedButtonClick puts it back where needed.
    auto *runGroup = new QButtonGroup(this);
    for (QPushButton *b : {SpeedButton1_, SpeedButton2_}) {
        b->setCheckable(true);
        runGroup->addButton(b);
    }
    SpeedButton2_->setChecked(true);
    SpeedButton1_->setGeometry(410, 126, 106, 30);
    SpeedButton2_->setGeometry(520, 126, 106, 30);
    connect(SpeedButton1_, &QPushButton::clicked, this, [this] { SpeedButtonClick(1); });
    connect(SpeedButton2_, &QPushButton::clicked, this, [this] { SpeedButtonClick(2); });
    const char *captions[7] = {"ALL ON", "ALL OFF", "Prg1 ALL clear", "Prg2 ALL clear", "Emergency", "Setting", "Close"};
    for (int tag = 0; tag < 7; ++tag) {
        BitBtn_[tag] = MakeControl<QPushButton>(this, QByteArray("BitBtn").append(QByteArray::number(tag + 1)).constData(),
                                                "TBitBtn", QString::fromLatin1(captions[tag]));
        BitBtn_[tag]->setProperty("Tag", tag);
        // Two columns, filled row by row: tag 5 lands in the right column of the third row, at x
        // 520 and y 234.
        BitBtn_[tag]->setGeometry(410 + (tag % 2) * 110, 166 + (tag / 2) * 34, 106, 28);
        connect(BitBtn_[tag], &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
    }
    // Start and Emergency write to every unit.
    MarkUnitChanging(SpeedButton1_);
    MarkUnitChanging(BitBtn_[4]);
    setFixedSize(636, 17 * 18 + 16);

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // Both timers fire once and are armed by the step before them, so a start and a poll of the
    // same run do not overlap.
    Timer1_->setSingleShot(true);
    connect(Timer1_, &QTimer::timeout, this, &TCMopeM::Timer1Timer);
    Timer2_ = new QTimer(this);
    Timer2_->setObjectName(QStringLiteral("Timer2"));
    Timer2_->setSingleShot(true);
    Timer2_->setInterval(kEndPollMs);
    connect(Timer2_, &QTimer::timeout, this, &TCMopeM::Timer2Timer);
    // CustomizeWindowHint drops the default title bar buttons, so the listed hints decide:
    // minimize and close, but no maximize.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CMopeM = this;
    FormCreated();
    Paint();
}

TCMopeM::~TCMopeM()
{
    // A form created later may have taken the pointer over, so it is cleared only while it still
    // points here.
    if (CMopeM == this)
        CMopeM = nullptr;
}

// Columns 0 to 2 hold units 1 to 16, columns 3 to 5 the units from 17 on: row 3, column 4 gives
// unit 19 and set 1. When the result is 0, *set is left untouched, so callers test the unit before
// using it. A null set is allowed.
int TCMopeM::UnitOfCell(int row, int column, int *set)
{
    if (row < 1 || row > 16 || column < 0 || column > 5)
        return 0;
    const int unit = column < 3 ? row : 16 + row;
    if (unit > kSetUnits)
        return 0;      // row 16 of the right-hand block belongs to no unit
    if (set)
        *set = column % 3;
    return unit;
}

// The reverse of UnitOfCell: unit 19, set 1 goes to row 3, column 4. A unit or set out of range is
// ignored. The value itself is stored unchecked, so callers bring it into range first.
void TCMopeM::SetCell(int unit, int set, int value)
{
    if (unit < 1 || unit > kSetUnits || set < 0 || set > 2)
        return;
    const int row = unit <= 16 ? unit : unit - 16;
    const int column = (unit <= 16 ? 0 : 3) + set;
    StringGrid_->item(row, column)->setData(Qt::UserRole, value);
    Paint();
}

// Reads the stored value, not the shown text. A unit or set out of range gives 0, the same as an
// empty cell.
int TCMopeM::Cell(int unit, int set) const
{
    if (unit < 1 || unit > kSetUnits || set < 0 || set > 2)
        return 0;
    const int row = unit <= 16 ? unit : unit - 16;
    return StringGrid_->item(row, (unit <= 16 ? 0 : 3) + set)->data(Qt::UserRole).toInt();
}

// Redraws all cells below the header from their stored values, so a change of data needs a call to
// this to become visible.
void TCMopeM::Paint()
{
    for (int r = 1; r < 17; ++r)
        for (int c = 0; c < 6; ++c) {
            QTableWidgetItem *item = StringGrid_->item(r, c);
            int set = 0;
            const int unit = UnitOfCell(r, c, &set);
            const int value = item->data(Qt::UserRole).toInt();
            if (unit == 0) {
                item->setText(QString());
            } else if (set == 0) {
                item->setText(QString::asprintf("%2.2d", unit));
                item->setBackground(value ? QBrush(kTicked) : palette().base());
            } else {
                // Program number 0 stands for no program and is shown as an empty cell.
                item->setText(value ? QString::number(value) : QString());
            }
        }
}

// Direction 0 loads from the ini file, any other value saves. The NG/Alarm choice has no control
// on this form and passes straight between the file and engine_.
void TCMopeM::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        for (int r = 1; r <= 16; ++r) {
            const QStringList cells = ini.ReadString(kSection, QStringLiteral("GridRows%1").arg(r), QString())
                                          .split(QLatin1Char(','));
            // A short line leaves its remaining columns at 0: with three entries, columns 3 to 5
            // become 0. Numbers are held within 0 to 31, so 40 loads as 31.
            for (int c = 0; c < 6; ++c)
                StringGrid_->item(r, c)->setData(Qt::UserRole, c < cells.size() ? std::clamp(RunTextInt(cells[c]), 0, 31) : 0);
        }
        EfCnt_->setText(ini.ReadString(kSection, QStringLiteral("ExecutionFrequency"), QStringLiteral("1")));
        // The limits are the index range of the box, so a changed list moves them along.
        PiVal_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("ProgramInterval"), 1, 0, PiVal_->count() - 1));
        SiVal_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SequenceInterval"), 1, 0, SiVal_->count() - 1));
        engine_.NGAlarmFlg = ini.ReadIntegerIn(kSection, QStringLiteral("NGAlarmFlg"), 0, 0, 2);
        Paint();
    } else {
        for (int r = 1; r <= 16; ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << QString::number(StringGrid_->item(r, c)->data(Qt::UserRole).toInt());
            ini.WriteString(kSection, QStringLiteral("GridRows%1").arg(r), cells.join(QLatin1Char(',')));
        }
        // A count that reads as 0 is saved as 1, so the next session does not begin with a count
        // of zero.
        const int frequency = RunTextInt(EfCnt_->text());
        ini.WriteInteger(kSection, QStringLiteral("ExecutionFrequency"), frequency ? frequency : 1);
        ini.WriteInteger(kSection, QStringLiteral("ProgramInterval"), PiVal_->currentIndex());
        ini.WriteInteger(kSection, QStringLiteral("SequenceInterval"), SiVal_->currentIndex());
        ini.WriteInteger(kSection, QStringLiteral("NGAlarmFlg"), engine_.NGAlarmFlg);
    }
}

void TCMopeM::FormShow()
{
    ReadWriteSettings(0);
    ErCnt_->clear();
}

// The timers stop before the run is ended, so no further step is armed. A job still out finds the
// engine not running, or the window gone, and does nothing more.
bool TCMopeM::FormCloseQuery()
{
    Timer1_->stop();
    Timer2_->stop();
    engine_.Emergency();   // the run ends here; nothing is sent
    ReadWriteSettings(1);
    return true;
}

// Locks what must not change during a run. Start, Stop and Emergency are left out on purpose: they
// have to stay usable while the rest is locked.
void TCMopeM::EnableTable(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *> {StringGrid_, BitBtn_[0], BitBtn_[1], BitBtn_[2], BitBtn_[3],
                                                        BitBtn_[5], BitBtn_[6], EfCnt_, PiVal_, SiVal_})
        w->setEnabled(on);
}

// The common end of a run for Stop, Emergency, a failed start and the engine's own end. It touches
// timers and controls only; the engine must have been ended before.
void TCMopeM::StoppedUi()
{
    Timer1_->stop();
    Timer2_->stop();
    EnableTable(true);
    SpeedButton2_->setChecked(true);
}

void TCMopeM::SpeedButtonClick(int tag)
{
    if (tag == 2) {
        // The run ends after the next completed set 2.
        engine_.Stop();
        // Stop is a request, so while the run goes on the check moves back to Start. Timer2Timer
        // calls StoppedUi when the engine reports the end.
        if (!engine_.Running())
            StoppedUi();
        else
            SpeedButton1_->setChecked(true);
        return;
    }
    if (engine_.Running())
        return;
    // The engine's arrays count from 0 and the grid's units from 1, so unit 1 goes into element 0.
    int32_t ticked[kSetUnits] = {}, s1[kSetUnits] = {}, s2[kSetUnits] = {};
    for (int u = 1; u <= kSetUnits; ++u) {
        ticked[u - 1] = Cell(u, 0);
        s1[u - 1] = Cell(u, 1);
        s2[u - 1] = Cell(u, 2);
    }
    // The engine decides whether ticks, programs and count make a run. On refusal nothing has been
    // locked yet, so moving the check back to Stop is enough.
    if (!engine_.Start(ticked, s1, s2, EfCnt_->text())) {
        if (Msge)
            Msge->Warning(136);
        SpeedButton2_->setChecked(true);
        return;
    }
    ErCnt_->clear();
    EnableTable(false);
    // Called directly, so the first set goes out without waiting for an interval.
    Timer1Timer();
}

// Starts the next set. It runs from the timer and directly from Start.
void TCMopeM::Timer1Timer()
{
    Timer1_->stop();
    if (!engine_.Running())
        return;
    const TSetStart s = engine_.SetStart(PiVal_->currentText(), SiVal_->currentText());
    // The engine names the wait that follows this set when the set starts; it is kept until
    // Timer2Timer finds the set ended.
    nextIntervalMs_ = s.nextIntervalMs;
    ErCnt_->setText(QString::number(engine_.StartedCycles()));
    // With nothing to broadcast the poll still follows, because OnRunStates is what moves the run
    // on.
    if (!s.broadcast) {
        Timer2_->start();
        return;
    }
    busy_ = true;
    // The job runs after this function has returned, so the lambda shares ownership of the numbers
    // instead of pointing to a local.
    auto programs = std::make_shared<std::array<int32_t, 32>>(s.programs);
    QPointer<TCMopeM> self(this);
    StartMonitorJob(
        this, [programs](TTransferContext &cx) { return cx.Comms().StartProgramsMulti(programs->data(), false) ? 0 : 1; },
        [self](int code) {
            if (!self)
                return;
            // Cleared before the test for a running engine, so that it does not stay set when
            // Emergency came while the job was out.
            self->busy_ = false;
            if (!self->engine_.Running())
                return;
            if (code != 0) {
                // The start did not leave the PC: the run stops, as Emergency does without its broadcast.
                self->engine_.Emergency();
                self->StoppedUi();
                return;
            }
            self->Timer2_->start();
        });
}

void TCMopeM::Timer2Timer()
{
    Timer2_->stop();
    if (!engine_.Running())
        return;
    // The three lists run in parallel: states[i] and words[i] belong to units[i]. Shared ownership
    // keeps them alive from the job to its callback.
    auto units = std::make_shared<std::vector<int>>(engine_.UnitsToPoll());
    auto states = std::make_shared<std::vector<int>>();
    auto words = std::make_shared<std::vector<int32_t>>();
    busy_ = true;
    QPointer<TCMopeM> self(this);
    StartMonitorJob(
        this,
        [units, states, words](TTransferContext &cx) {
            for (int u : *units) {
                // Set to 0 anew for each unit, so a read that fills nothing does not pass on the
                // word of the unit before. A failed read does not end the loop; its state goes to
                // the engine like the others.
                int32_t w = 0;
                states->push_back(cx.Comms().ReadRunState(u, &w));
                words->push_back(w);
            }
            return 0;
        },
        [self, units, states, words](int code) {
            if (!self)
                return;
            self->busy_ = false;
            if (code == TWorkerJob::CancelledCode || !self->engine_.Running())
                return;
            // The engine's verdict picks the next step: poll again after 200 ms, unlock the form,
            // or wait the stored interval and start the next set.
            const TSetCheck c = self->engine_.OnRunStates(*units, *states, *words);
            if (c.running)
                self->Timer2_->start();
            else if (c.stopped)
                self->StoppedUi();
            else if (c.startNext)
                self->Timer1_->start(self->nextIntervalMs_);
        });
}

void TCMopeM::BitBtnClick(int tag)
{
    switch (tag) {
    case 0:
    case 1:
        for (int u = 1; u <= kSetUnits; ++u)
            SetCell(u, 0, tag == 0 ? 1 : 0);
        return;
    case 2:
    case 3:
        // Tag 2 clears set 1 and tag 3 clears set 2, hence tag - 1.
        for (int u = 1; u <= kSetUnits; ++u)
            SetCell(u, tag - 1, 0);
        return;
    case 4: {
        // Read first, because Emergency() ends the run.
        const bool wasRunning = engine_.Running();
        const std::array<int32_t, 32> chosen = engine_.Emergency();
        StoppedUi();
        // The stop is also broadcast with no run going, provided a unit is chosen. The write takes
        // its own copy of the array and does not refer to this window.
        if (wasRunning || std::any_of(chosen.begin(), chosen.end(), [](int32_t v) { return v != 0; }))
            StartDetachedWrite([chosen](TWinComms &c) { c.StopProgramsMulti(chosen.data()); });
        return;
    }
    case 5: {
        // The dialog writes into this local through a pointer, so it has to live until exec()
        // returns; the engine takes the value only after OK.
        int flag = engine_.NGAlarmFlg;
        if (TCMopeMs::CreateWithSetting(&flag, this)->exec() == QDialog::Accepted)
            engine_.NGAlarmFlg = flag;
        return;
    }
    case 6:
        close();
        return;
    default:
        return;
    }
}

void TCMopeM::CellClick(int row, int column)
{
    // Tested here as well because the method is public: the cells stay as they are during a run
    // whoever calls it.
    if (!StringGrid_->isEnabled())
        return;
    int set = 0;
    const int unit = UnitOfCell(row, column, &set);
    if (unit == 0)
        return;
    if (set == 0) {
        SetCell(unit, 0, Cell(unit, 0) ? 0 : 1);
        return;
    }
    if (!MonitorSeams::KeypadDialog())
        return;
    const int value = Cell(unit, set);
    // An empty answer keeps the old number; a program is removed by entering 0.
    const QString answer = MonitorSeams::KeypadDialog()(this, MakeKeyRange(0, 31, 0, QStringLiteral("Program number"), QString()),
                                                        value ? QString::number(value) : QString());
    if (!answer.isEmpty())
        SetCell(unit, set, std::clamp(RunTextInt(answer), 0, 31));
}

void TCMopeM::EfCntClick()
{
    if (!EfCnt_->isEnabled() || !MonitorSeams::KeypadDialog())
        return;
    const QString answer = MonitorSeams::KeypadDialog()(this, MakeKeyRange(1, 99999, 0, QStringLiteral("Execution frequency"), QString()),
                                                        EfCnt_->text());
    if (!answer.isEmpty())
        EfCnt_->setText(answer);
}

// ---------------------------------------------------------------- NG/Alarm setting

TCMopeMs *TCMopeMs::CreateWithSetting(int *ngAlarmFlg, QWidget *owner)
{
    // The dialog deletes itself on close, so the caller neither deletes nor keeps it. The int must
    // stay valid until then.
    auto *d = new TCMopeMs(ngAlarmFlg, owner);
    d->setAttribute(Qt::WA_DeleteOnClose);
    return d;
}

TCMopeMs::TCMopeMs(int *ngAlarmFlg, QWidget *owner) : TVmkDialog(owner, QStringLiteral("CMopeMs")), flag_(ngAlarmFlg)
{
    setWindowTitle(QStringLiteral("NG/Alarm setting"));
    auto *group = MakeControl<QGroupBox>(this, "RadioGroup1", "TRadioGroup", QStringLiteral("NG/Alarm setting"));
    auto *box = new QVBoxLayout(group);
    const char *items[3] = {"Continuation", "Spindle stop", "ALL stop"};
    for (int i = 0; i < 3; ++i) {
        Items_[i] = new QRadioButton(QString::fromLatin1(items[i]), group);
        box->addWidget(Items_[i]);
    }
    // Clamped because it is used as an index: a value of 5 checks the last button instead of
    // reading past the array.
    Items_[std::clamp(*ngAlarmFlg, 0, 2)]->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtn2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TCMopeMs::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    FormCreated();
}

// The caller's value changes here alone; Cancel goes to reject and leaves it as it was.
void TCMopeMs::OkClick()
{
    for (int i = 0; i < 3; ++i)
        if (Items_[i]->isChecked())
            *flag_ = i;
    accept();
}

bool TCMopeM::eventFilter(QObject *watched, QEvent *e)
{
    // A click or Enter on the count opens the keypad.
    if (watched == EfCnt_
        && (e->type() == QEvent::MouseButtonRelease
            || (e->type() == QEvent::KeyPress
                && (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent *>(e)->key() == Qt::Key_Enter)))) {
        EfCntClick();
        // The event ends here, so the edit itself does not handle the click or key that opened the
        // keypad.
        return true;
    }
    return TVmkForm::eventFilter(watched, e);
}

// The monitor windows offscreen against emulated units (in-process, on a loopback network of
// their own): forcing the outputs and the release of the forcing however the window goes, the
// interlock's refusal, the forcing controls under both user levels, and the status monitor's
// texts across a change of unit.
#include "IniFile.h"
#include "LayoutChecks.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferRig.h"
#include "MonitorSeams.h"
#include "VMKMasterCADmo.h"
#include "VMKMasterCCSmo.h"
#include "VMKMasterCIOmo.h"
#include "VMKMasterCInde.h"
#include "VMKMasterCOriginMoni.h"
#include "VMKMasterCSemo.h"
#include "VMKMasterCSTmo.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {
// Answers message boxes without putting a dialog on screen, which would stop the test. The rig's
// message table titles entry n as "mN", so the number is read back from the title: "m82" is
// recorded as 82, and a title that does not start with "m" as -1. The numbers stay in the order
// shown, so a test can compare the whole list and also catch a box it did not expect.
class TMonitorBoxes : public IMessageBox {
public:
    int Show(const QString &title, const QString &, int flags) override
    {
        numbers.push_back(title.startsWith(QLatin1Char('m')) ? title.mid(1).toInt() : -1);
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> numbers;
};

// Fixture that gives the windows the globals they use (SystemData, Msge, WinComms) and a temporary
// program folder. A test calls Start before opening a window that has to talk to a unit; the
// layout and label tests open theirs without a rig. Tests may leave windows open, because TearDown
// deletes them.
class MonitorWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table must exist before TMsge is created below. It has 200 entries, so message
        // numbers 0 to 199 can be traced from a box's title.
        QFile f(folder_.File(QStringLiteral("Message.dls")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = 0; n < 200; ++n)
            f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/ErrorCode.dls"),
                                folder_.File(QStringLiteral("ErrorCode.dls"))));
        // Every bit in a group of its own, so each lamp toggles.
        QFile list(folder_.File(QStringLiteral("IOlist.dls")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        for (const char *section : {"Input", "Output"}) {
            list.write(QByteArray("[") + section + "]\n");
            // Line n describes bit n-1: n=1 writes "01=1,Bit0" and n=32 writes "32=32,Bit31". The
            // number after the equals sign is the group, different on every line.
            for (int n = 1; n <= 32; ++n)
                list.write(QStringLiteral("%1=%2,Bit%3\n").arg(n, 2, 10, QLatin1Char('0')).arg(n).arg(n - 1).toLatin1());
        }
        list.close();
        TIniFile ini(folder_.File(QStringLiteral("Forms.din")));
        // Written before a window is created, so that these two poll at a short interval and the
        // waits in the tests stay brief.
        for (const char *section : {"CIOmo", "CSTmo"})
            ini.WriteInteger(QLatin1String(section), QStringLiteral("TimerInterval"), 30);
        SystemData = new TSystemData;
        SystemData->UserLevel_ = LEVEL_ALL_OPERATIONS;
        Msge = new TMsge(&boxes_);
        MessageBoxSeam::Set(&boxes_);
        InstallOperationAuthority();
        // Stands in for the modal keypad: it notes what the keypad was opened with and returns
        // keypadAnswer_ at once. An empty answer counts as Cancel. The range is checked on every
        // opening, so a caller that passes other limits than 1 to 65535 fails here.
        MonitorSeams::KeypadDialog() = [this](QWidget *, const STKEYRANGE &r, const QString &text) {
            keypadTitles_.push_back(QString::fromLatin1(r.title));
            keypadTexts_.push_back(text);
            EXPECT_EQ(r.Min, 1);
            EXPECT_EQ(r.Max, 65535);
            return keypadAnswer_;
        };
    }
    // The order matters. Windows go first, while the link, the settings and the messages they may
    // use on destruction still exist; deleting one that is already gone is harmless, as its
    // pointer is then null. Deferred deletions and detached jobs are finished next. The rig goes
    // last, after WinComms, which points into it, has been cleared.
    void TearDown() override
    {
        delete CIOmo.data();
        delete CSTmo.data();
        delete CCSmo.data();
        delete CADmo.data();
        delete COriginMoni.data();
        delete CInde.data();
        delete CSemo.data();
        MonitorSeams::KeypadDialog() = nullptr;
        MonitorSeams::PickUnits() = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EndDetachedJobs();
        MessageBoxSeam::Set(nullptr);
        delete Msge;
        Msge = nullptr;
        delete SystemData;
        SystemData = nullptr;
        WinComms = nullptr;
        rig_.reset();
    }
    // Gives the rig the listed emulated units; any other unit number is one that does not answer.
    // An ASSERT failing in here leaves only this function, not the test that called it.
    void Start(const std::vector<int> &units, bool quick = false,
               std::function<void(unitemu::EmulatorConfig &)> emulator = nullptr)
    {
        // Quick: units that do not answer cost little (the scan waits for each of them).
        TRigOptions o = quick ? TRigOptions().RetryCount(1).TimeoutMs(150).Units(units) : TRigOptions().Patient().Units(units);
        // Has to come before the rig is constructed, since the configuration is handed over with
        // the options.
        if (emulator)
            o.Emulator(std::move(emulator));
        rig_ = std::make_unique<CollectionRig>(o);
        ASSERT_TRUE(rig_->started);
        WinComms = rig_->comms.get();
    }
    // Looks straight into the emulated unit's memory, so a test sees what arrived at the unit and
    // not what a window believes it sent.
    uint16_t Word(int unit, char device, uint32_t address) { return rig_->emu.Unit(unit).ReadWord(device, address); }
    // The window of the mode on the unit, shown, after its first poll.
    TCIOmo *OpenIo(int mode, int unit)
    {
        // The stored index counts from 0, so unit 2 is saved as 1. It has to be in the file before
        // the window is created, which then opens on that unit.
        TIniFile(folder_.File(QStringLiteral("Forms.din")))
            .WriteInteger(QStringLiteral("CIOmo"), QStringLiteral("SpindleIndex"), unit - 1);
        TCIOmo *w = TCIOmo::CreateWithMode(nullptr, mode);
        w->show();
        // The mode stays ModeNone until a poll has told the window how the unit stands. A timeout
        // is reported as a failure, but the window is still returned, so the caller goes on with
        // it.
        EXPECT_TRUE(PumpUntil([w] { return w->Lamps().Mode() != IoMonitor::ModeNone; }));
        return w;
    }
    // Setting the index from code is followed by a direct call of the handler, to act as a user's
    // choice. The rows of the list are in the order of the mode numbers, so the mode serves as the
    // index.
    void ChooseMode(TCIOmo *w, int mode)
    {
        w->Cm_->setCurrentIndex(mode);
        w->CmChange();
    }

    // A file that does not exist yet gives an empty list, which the tests read as "nothing
    // logged". Empty parts are skipped so that the newline at the end does not count as an entry.
    QStringList HistoryLines() const
    {
        QFile f(folder_.File(QStringLiteral("OperationHistory.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TempProgramFolder folder_;
    TMonitorBoxes boxes_;
    QStringList keypadTitles_, keypadTexts_;
    QString keypadAnswer_;
    std::unique_ptr<CollectionRig> rig_;
};
}

TEST_F(MonitorWindows, OutputForcingSetsTheUnitsOutputsAndIsReleasedWhenTheWindowIsDestroyed)
{
    Start({2});
    TCIOmo *w = OpenIo(1, 2);
    EXPECT_EQ(w->Cm_->currentText(), QStringLiteral("No"));
    ChooseMode(w, IoMonitor::ModeOutput);
    // D0 holds the forcing state in the unit: 0 for none, 1 for the inputs, 2 for the outputs. The
    // lamps may be clicked only after the window has seen the 2 come back and enabled the output
    // group.
    ASSERT_TRUE(PumpUntil([&] { return Word(2, 'D', 0) == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return w->GroupBox_[1]->isEnabled(); }));
    EXPECT_FALSE(w->GroupBox_[0]->isEnabled());
    w->Lamp(1, 0)->click();
    w->Lamp(1, 17)->click();
    // The 32 outputs lie in two words with the low half at the higher address. Lamp 0 is bit 0 of
    // C167; lamp 17 is bit 17-16=1 of C166, hence the mask 0x2.
    ASSERT_TRUE(PumpUntil([&] { return (Word(2, 'C', 167) & 0x1) && (Word(2, 'C', 166) & 0x2); }));
    EXPECT_TRUE(w->Lamp(1, 0)->isChecked());
    EXPECT_TRUE(w->Lamp(1, 0)->font().bold());

    // Destroyed without its close query (All close deletes windows it does not ask).
    delete w;
    // The destructor's release travels over the link like any other command, so the test has to
    // keep pumping until the unit shows it.
    EXPECT_TRUE(PumpUntil([&] { return Word(2, 'D', 0) == 0; }));
}

TEST_F(MonitorWindows, AllCloseAndAChangeOfUnitReleaseTheForcingInBothModes)
{
    Start({1, 2});
    for (int mode : {0, 1}) {
        // The forcing is put straight into the units because the monitor window (mode 0) offers no
        // way to start it. Different values, inputs on unit 1 and outputs on unit 2, show which
        // unit the window is reading.
        rig_->emu.Unit(1).WriteWords('D', 0, {1});
        rig_->emu.Unit(2).WriteWords('D', 0, {2});
        TCIOmo *w = OpenIo(mode, 1);
        EXPECT_EQ(w->Lamps().Mode(), IoMonitor::ModeInput);
        w->Sp_->setCurrentIndex(1);
        // Leaving unit 1 has to clear its D0, while unit 2 must keep its 2: the window then takes
        // over ModeOutput from it instead of carrying ModeInput along.
        w->SpChange();
        EXPECT_TRUE(PumpUntil([&] { return Word(1, 'D', 0) == 0; })) << mode;
        EXPECT_TRUE(PumpUntil([&] { return w->Lamps().Mode() == IoMonitor::ModeOutput; })) << mode;
        // All close's path: the close query at program end, then the window goes; the release
        // has reached the unit by the time the call returns.
        w->CloseAtProgramEnd();
        // Checked without pumping, unlike the releases above: at program end no event loop is left
        // to deliver a command that is still waiting.
        EXPECT_EQ(Word(2, 'D', 0), 0) << mode;
        delete w;
    }
}

TEST_F(MonitorWindows, InterlockRefusesWithMessage82AndWritesNothing)
{
    Start({3});
    // The inputs have the same word order as the outputs: C118 is the high half and C119 the low
    // one, so the 1 in the second word is input bit 0.
    rig_->emu.Unit(3).WriteWords('C', 118, {0, 0x1});        // input bit 0: stop
    TCIOmo *w = OpenIo(1, 3);
    ChooseMode(w, IoMonitor::ModeOutput);
    // Waiting for input lamp 0 makes sure the window knows of the stop before the click. Without
    // it the click could come before the poll that brings the input.
    ASSERT_TRUE(PumpUntil([&] { return w->GroupBox_[1]->isEnabled() && w->Lamp(0, 0)->isChecked(); }));
    rig_->emu.ClearFrameLog();
    w->Lamp(1, 3)->click();                                  // Tag 8
    EXPECT_EQ(boxes_.numbers, std::vector<int>{82});
    EXPECT_FALSE(w->Lamp(1, 3)->isChecked());
    // Let a poll pass: still nothing written to the outputs.
    const int polls = int(SentFrames(rig_->emu, 3).size());
    // At least three more frames have to go out, so a write queued by the click would have had its
    // turn before the log is searched.
    ASSERT_TRUE(PumpUntil([&] { return int(SentFrames(rig_->emu, 3).size()) > polls + 2; }));
    for (const TSentFrame &f : SentFrames(rig_->emu, 3))
        EXPECT_NE(f.text.rfind("W C000166", 0), 0u) << f.text;
    // The log check above matches writes that start at C166; this one also covers a write to C167
    // alone. Lamp 3 is bit 3, mask 0x8.
    EXPECT_EQ(Word(3, 'C', 167) & 0x8, 0);
}

// Runs the four combinations of user level and window mode. listShown also serves as the expected
// state of the output groups, since the list and the clickable lamps have to appear under the same
// condition.
TEST_F(MonitorWindows, ForcingControlsFollowTheUserLevelAndTheWindowsMode)
{
    Start({1});
    struct Case {
        int level, mode;
        bool listShown;
    };
    const Case cases[] = {{LEVEL_ALL_OPERATIONS, 1, true}, {LEVEL_ALL_OPERATIONS, 0, false},
                          {LEVEL_MONITOR_ONLY, 1, false}, {LEVEL_MONITOR_ONLY, 0, false}};
    for (const Case &c : cases) {
        SystemData->UserLevel_ = c.level;
        // Set anew for each case, because closing the window at the end of the previous one
        // releases the forcing. Three of the four cases have no list to choose the mode from.
        rig_->emu.Unit(1).WriteWords('D', 0, {2});     // the outputs forced
        TCIOmo *w = OpenIo(c.mode, 1);
        EXPECT_EQ(w->Cm_->isVisible(), c.listShown) << c.level << c.mode;
        EXPECT_EQ(w->windowTitle(), c.mode == 1 ? QStringLiteral("I/O operation") : QStringLiteral("I/O monitor"));
        EXPECT_EQ(w->Lamps().Mode(), IoMonitor::ModeOutput);
        // Only the operation window under "All operations" takes clicks, on the forced side.
        EXPECT_EQ(w->GroupBox_[1]->isEnabled(), c.listShown) << c.level << c.mode;
        EXPECT_EQ(w->GroupBox_[3]->isEnabled(), c.listShown) << c.level << c.mode;
        EXPECT_FALSE(w->GroupBox_[0]->isEnabled());
        w->CloseAtProgramEnd();
        delete w;
    }
}

// Both units raise alarm 14 but at different steps, 3 and 7. A window that fetched the text only
// when the code changes would still show step 3 after the switch to unit 2.
TEST_F(MonitorWindows, StatusMonitorFetchesTheTextOfEachUnitAndEmptiesOnNoAnswer)
{
    Start({1, 2});
    rig_->emu.Unit(1).SetAlarm(14, 0, 3);
    rig_->emu.Unit(2).SetAlarm(14, 0, 7);
    auto *w = new TCSTmo(nullptr);
    w->show();
    ASSERT_TRUE(PumpUntil([w] { return w->Panel1_->text() == QStringLiteral("Alarm(014)"); }));
    EXPECT_EQ(w->Panel2_->text(), QStringLiteral("Step error (Step:3)"));
    // Another unit with the same code shows its own step, not the one shown before.
    w->Sp_->setCurrentIndex(1);
    w->SpChange();
    ASSERT_TRUE(PumpUntil([w] { return w->Panel2_->text() == QStringLiteral("Step error (Step:7)"); }));
    // A driver alarm replaces the text once the code changes.
    rig_->emu.Unit(2).SetAlarm(16, 21);
    ASSERT_TRUE(PumpUntil([w] { return w->Panel1_->text() == QStringLiteral("Alarm(016)"); }));
    EXPECT_EQ(w->Panel2_->text(), QStringLiteral("Servo driver error"));
    // Nobody at unit 3.
    w->Sp_->setCurrentIndex(2);
    w->SpChange();
    ASSERT_TRUE(PumpUntil([w] { return w->Panel1_->text() == QStringLiteral("Error"); }));
    EXPECT_TRUE(w->Panel2_->text().isEmpty());
    w->close();
    // Index 2 is unit 3. The choice is saved on closing even though that unit never answered.
    EXPECT_EQ(TIniFile(folder_.File(QStringLiteral("Forms.din"))).ReadInteger(QStringLiteral("CSTmo"), QStringLiteral("SpindleIndex"), -1), 2);
}

// The table puts two blocks of four columns side by side: units 1 to 16 in columns 0 to 3 and the
// rest in columns 4 to 7. Unit 31 is therefore in row 31-16=15, with its number in column 4 and
// its state in column 7. Unit 4 runs an older profile, so it must give result 2 and a red cell
// where unit 1 gives result 1.
TEST_F(MonitorWindows, ScanListsEachUnitWithItsVersionAndNeverUnit32)
{
    Start({1, 2, 3, 4}, true, [](unitemu::EmulatorConfig &c) { c.unitProfiles[4] = unitemu::Profile::V101; });
    auto *w = new TCCSmo(nullptr);
    w->show();
    w->SpeedButton1_->click();
    EXPECT_TRUE(w->Scanning());
    // Closing is refused while the scan runs.
    w->close();
    EXPECT_TRUE(w->isVisible());
    // The long limit is needed because units 5 to 31 do not answer and the scan waits for each of
    // them in turn.
    ASSERT_TRUE(PumpUntil([w] { return !w->Scanning(); }, 120000));
    EXPECT_FALSE(w->SpeedButton1_->isChecked());
    EXPECT_EQ(w->Cell(1, 0), QStringLiteral("01"));
    EXPECT_EQ(w->Cell(1, 2), QStringLiteral("1.02.60"));
    EXPECT_EQ(w->Cell(1, 3), QStringLiteral("OK"));
    EXPECT_EQ(w->Result(1), 1);
    EXPECT_EQ(w->Cell(4, 2), QStringLiteral("1.01.05"));
    EXPECT_EQ(w->Result(4), 2);
    EXPECT_EQ(w->StringGrid_->item(4, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_NE(w->StringGrid_->item(1, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(w->Cell(5, 3), QStringLiteral("ERROR"));
    EXPECT_TRUE(w->Cell(5, 2).isEmpty());
    EXPECT_EQ(w->Cell(15, 4), QStringLiteral("31"));
    EXPECT_EQ(w->Cell(15, 7), QStringLiteral("ERROR"));
    EXPECT_TRUE(w->Cell(16, 4).isEmpty());      // unit 32
    EXPECT_TRUE(w->Cell(16, 7).isEmpty());
    // After the scan no row may keep the green background in its first cell.
    for (int r = 1; r <= 16; ++r)
        EXPECT_NE(w->StringGrid_->item(r, 0)->background().color(), QColor(0, 128, 0));
    w->close();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MonitorWindows, ASecondClickStopsTheScanAfterTheUnitBeingRead)
{
    Start({1}, true);
    auto *w = new TCCSmo(nullptr);
    w->show();
    w->SpeedButton1_->click();
    // Waiting for unit 3 ensures that unit 1 has its result, which must survive the stop. No
    // events are pumped between reading the current unit and the click, so stoppedAt is the unit
    // being read at that moment.
    ASSERT_TRUE(PumpUntil([w] { return w->CurrentUnit() >= 3; }));
    const int stoppedAt = w->CurrentUnit();
    w->SpeedButton1_->click();
    ASSERT_TRUE(PumpUntil([w] { return !w->Scanning(); }));
    EXPECT_EQ(w->CurrentUnit(), 0);
    EXPECT_EQ(w->Cell(1, 3), QStringLiteral("OK"));
    // At most the unit being read when the click came finished; the rows after it stay empty.
    for (int unit = stoppedAt + 1; unit <= 31; ++unit)
        EXPECT_TRUE(w->Cell(StatusMonitor::ScanRow(unit), StatusMonitor::ScanFirstColumn(unit) + 3).isEmpty()) << unit;
}

TEST_F(MonitorWindows, AdMonitorSelectsTheSystemHomePositionPollsAtItsDefaultIntervalAndEmptiesOnNoAnswer)
{
    Start({1});
    // Starts at 2 so that the window's own write of 1 can be told from the initial value.
    ASSERT_TRUE(rig_->emu.Unit(1).WriteWords('D', 8567, {2}));
    auto *w = new TCADmo(nullptr);
    w->show();
    // SetUp stores no interval for this window, so the built-in default applies.
    EXPECT_EQ(w->Timer_->interval(), 300);
    EXPECT_TRUE(PumpUntil([&] { return Word(1, 'D', 8567) == 1; }));
    ASSERT_TRUE(PumpUntil([w] { return !w->StateText().isEmpty() && w->StateText() != QStringLiteral("Error"); }));
    EXPECT_FALSE(w->Loa_->text().isEmpty());
    EXPECT_FALSE(w->Cur_->text().isEmpty());
    EXPECT_TRUE(w->BitBtn1_->isEnabled() && !w->BitBtn1_->isHidden());    // the standard-position dialog
    // Index 4 is unit 5, which is not on the rig. All seven panels must empty, or values of unit 1
    // would stand under the number of unit 5.
    w->SNo_->setCurrentIndex(4);
    w->ComboBoxClick();
    ASSERT_TRUE(PumpUntil([w] { return w->StateText() == QStringLiteral("Error"); }));
    for (QLabel *panel : {w->Loa_, w->Spd_, w->Str_, w->Cur_, w->Vol_, w->Ten_, w->The_})
        EXPECT_TRUE(panel->text().isEmpty());
}

// Below "All operations" the unit list's choice writes nothing: the unit stays on its table.
TEST_F(MonitorWindows, AdMonitorBelowAllOperationsLeavesTheUnitsStandardPosition)
{
    Start({1});
    ASSERT_TRUE(rig_->emu.Unit(1).WriteWords('D', 8567, {2}));
    SystemData->UserLevel_ = LEVEL_MONITOR_ONLY;
    // Cleared before the window exists, so that the log holds everything it sends from opening on.
    rig_->emu.ClearFrameLog();
    auto *w = new TCADmo(nullptr);
    w->show();
    // Compares the whole frame text, not a prefix, so the address and the value both have to
    // match.
    const auto sent = [this](const char *text) {
        for (const TSentFrame &f : SentFrames(rig_->emu, 1))
            if (f.text == text)
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return sent("R R047100 2"); }));     // the choice's read is done
    // One poll result is awaited as well, so the checks below cover the opening and the polling
    // and not just the first read.
    ASSERT_TRUE(PumpUntil([w] { return !w->StateText().isEmpty(); }));
    EXPECT_EQ(Word(1, 'D', 8567), 2);
    EXPECT_FALSE(sent("W D008567 1"));
    EXPECT_FALSE(w->BitBtn1_->isVisible());
}

// The load panel's unit label says the main settings' load unit.
TEST_F(MonitorWindows, AdMonitorLabelsTheLoadWithTheLoadUnitOfTheMainSettings)
{
    // "kN" has to come first: it is checked against fresh settings, and the "N" set in the second
    // pass stays in SystemData.
    for (const char *unit : {"kN", "N"}) {
        if (QLatin1String(unit) != QLatin1String("kN"))
            SystemData->LoadUnit(1, QLatin1String(unit));
        auto *w = new TCADmo(nullptr);
        EXPECT_EQ(w->Label6_->text(), QLatin1String(unit));
        delete w;
    }
}

// The spindle list shows its 17 rows (headings and units 1..16 beside 17..32) without scrolling,
// every heading and unit number whole, inside its fixed window.
TEST_F(MonitorWindows, SpindleListShowsEveryRowAndHeadingWhole)
{
    auto *w = new TCCSmo(nullptr);
    w->show();
    // Lets the layout settle; the positions measured below mean nothing before that.
    QApplication::processEvents();
    EXPECT_EQ(LayoutChecks::RowsOutOfSight(w->StringGrid_), std::vector<int> {});
    EXPECT_EQ(LayoutChecks::CutCells(w->StringGrid_), std::vector<std::string> {});
    const int lastColumn = w->StringGrid_->columnCount() - 1;
    // The right edge of the last column must lie within the visible area, which rules out sideways
    // scrolling.
    EXPECT_LE(w->StringGrid_->columnViewportPosition(lastColumn) + w->StringGrid_->columnWidth(lastColumn),
              w->StringGrid_->viewport()->width());
    for (QWidget *c : {static_cast<QWidget *>(w->StringGrid_), static_cast<QWidget *>(w->SpeedButton1_)})
        EXPECT_TRUE(LayoutChecks::InsideWindow(c)) << c->objectName().toStdString();
}

TEST_F(MonitorWindows, OriginSensorMonitorShowsTheUnitOrNothing)
{
    Start({1});
    auto *w = new TCOriginMoni(nullptr);
    w->show();
    ASSERT_TRUE(PumpUntil([w] { return !w->Val3_->text().isEmpty(); }));
    EXPECT_TRUE(w->Val3_->text() == QStringLiteral("ON") || w->Val3_->text() == QStringLiteral("OFF"));
    EXPECT_FALSE(w->Val1_->text().isEmpty());
    // Index 5 is unit 6, which nobody answers for. No handler is called here, so the change of
    // index alone has to lead to the empty panels.
    w->Sp_->setCurrentIndex(5);
    ASSERT_TRUE(PumpUntil([w] { return w->Val3_->text().isEmpty(); }));
    EXPECT_TRUE(w->Val1_->text().isEmpty());
    EXPECT_TRUE(w->Val2_->text().isEmpty());
}

TEST_F(MonitorWindows, IndexShowsSelectedUnitsAndEditsOnlyANumberUnderAllOperations)
{
    Start({1});
    // 65535 is the top of the keypad's range and would show as -1 if the word were taken as
    // signed.
    ASSERT_TRUE(rig_->emu.Unit(1).WriteWords('D', 220, {65535}));
    auto *w = new TCInde(nullptr);
    w->show();
    // Flags count from 0, so these select units 1 and 32. Unit 32 is not on the rig; it stands in
    // row 15 with its number in column 2 and its value in column 3. Unlike in the scan table, row
    // 0 already holds a unit.
    w->Flags()[0] = 1;
    w->Flags()[31] = 1;
    ASSERT_TRUE(PumpUntil([w] { return w->Cell(15, 3) == QStringLiteral("Error"); }, 60000));
    ASSERT_TRUE(PumpUntil([w] { return w->Cell(0, 1) == QStringLiteral("65535"); }));
    EXPECT_TRUE(w->Cell(1, 1).isEmpty());          // unit 2 not selected
    EXPECT_EQ(w->Cell(15, 2), QStringLiteral("32"));

    // "Error" and an empty cell open nothing.
    w->EditCell(15, 3);
    w->EditCell(1, 1);
    EXPECT_TRUE(keypadTitles_.isEmpty());
    // Cancel: nothing written, nothing logged.
    rig_->emu.ClearFrameLog();
    keypadAnswer_.clear();
    w->EditCell(0, 1);
    ASSERT_EQ(keypadTitles_, QStringList{QStringLiteral("SP No.01")});
    EXPECT_EQ(keypadTexts_, QStringList{QStringLiteral("65535")});
    EXPECT_TRUE(HistoryLines().isEmpty());
    // Monitor only: the keypad does not open.
    SystemData->UserLevel_ = LEVEL_MONITOR_ONLY;
    // The count of openings must stay at 1, the one from the cancelled edit.
    w->EditCell(0, 1);
    EXPECT_EQ(keypadTitles_.size(), 1);
    SystemData->UserLevel_ = LEVEL_ALL_OPERATIONS;
    keypadAnswer_ = QStringLiteral("1234");
    w->EditCell(0, 1);
    ASSERT_TRUE(PumpUntil([&] { return Word(1, 'D', 220) == 1234; }));
    for (const TSentFrame &f : SentFrames(rig_->emu, 1))
        if (f.text.rfind("W D000220", 0) == 0) {
            EXPECT_EQ(f.words, std::vector<uint16_t>{1234});
        }
    const QStringList history = HistoryLines();
    // Exactly one entry: neither the cancelled edit nor the refused one may leave a line.
    ASSERT_EQ(history.size(), 1);
    EXPECT_TRUE(history[0].contains(QStringLiteral("Index")));
    ASSERT_TRUE(PumpUntil([w] { return w->Cell(0, 1) == QStringLiteral("1234"); }));
}

// Follows bytes from the unit's buffers to the coloured lines. A frame runs from a header code to
// a terminal code, so of 41 02 41 42 0A 43 just the middle 02 41 42 0A is kept. In text form the
// control bytes show as a raised dot, giving the dots around "AB".
TEST_F(MonitorWindows, SerialMonitorShowsInjectedFramesRedrawsInTheOtherFormAndSendsNoStopOnClose)
{
    Start({2});
    auto &unit = rig_->emu.Unit(2);
    // The emulator's own traffic would add frames and upset the line counts, so the test injects
    // all of them.
    unit.SetSerialTraffic(unitemu::EmulatedUnit::SerialTraffic::Off);
    TIniFile ini(folder_.File(QStringLiteral("Forms.din")));
    ini.WriteInteger(QStringLiteral("CSemo"), QStringLiteral("SpindleIndex"), 1);
    ini.WriteInteger(QStringLiteral("CSemo"), QStringLiteral("ObjectChannel"), 1);
    ini.WriteBool(QStringLiteral("CSemo"), QStringLiteral("ReferenceINBuffer"), true);
    ini.WriteBool(QStringLiteral("CSemo"), QStringLiteral("ReferenceOUTBuffer"), true);
    auto *w = new TCSemo(nullptr);
    w->show();
    w->SpeedButton1_->click();
    ASSERT_TRUE(PumpUntil([w] { return w->Monitoring(); }));
    EXPECT_EQ(Word(2, 'C', 1000), 2);          // RS485
    EXPECT_FALSE(w->Sp_->isEnabled());
    unit.AppendSerial(0, {0x41, 0x02, 0x41, 0x42, 0x0A, 0x43});
    // The IN line must be shown before the OUT bytes are added; otherwise one poll could find both
    // and the order of the lines would not be fixed.
    ASSERT_TRUE(PumpUntil([w] { return w->Lines().size() == 1; }));
    unit.AppendSerial(1, {0x06, 0x5A, 0x0A});
    ASSERT_TRUE(PumpUntil([w] { return w->Lines().size() == 2; }));
    const QString dot(QChar(0xB7));
    EXPECT_EQ(w->Lines(), (QStringList{QStringLiteral("IN:") + dot + QStringLiteral("AB") + dot,
                                       QStringLiteral("OUT:") + dot + QStringLiteral("Z") + dot}));
    // The prefix bold and blue for IN, green for OUT; the bytes plain.
    QTextBlock first = w->RichEdit_->document()->firstBlock();
    QTextCursor c(first);
    c.movePosition(QTextCursor::Right);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
    // A cursor reports the format of the character before it. "IN:" takes positions 0 to 2, so
    // position 5 tests the "A" behind the first dot.
    c.setPosition(first.position() + 5);
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
    QTextCursor second(first.next());
    second.movePosition(QTextCursor::Right);
    EXPECT_EQ(second.charFormat().foreground().color(), QColor(0, 128, 0));

    // The lines already shown are drawn again from the stored frames, which is why the second form
    // can show the bytes 02 and 0A that were dots before.
    w->Df_[1]->click();
    EXPECT_EQ(w->Lines(), (QStringList{QStringLiteral("IN:02 41 42 0A "), QStringLiteral("OUT:06 5A 0A ")}));

    // No header byte in a poll: an entry of length 0 and a line of the prefix only.
    unit.AppendSerial(0, {0x41, 0x42});
    ASSERT_TRUE(PumpUntil([w] { return w->Lines().size() == 3; }));
    EXPECT_EQ(w->Lines().last(), QStringLiteral("IN:"));
    EXPECT_EQ(w->History().Frame(2).bytes.size(), 0);

    rig_->emu.ClearFrameLog();
    w->close();
    ASSERT_TRUE(PumpUntil([] { return CSemo.isNull() || !CSemo->isVisible(); }));
    // Closing must not write C1000, so the unit goes on with its channel setting, checked again
    // below as 2.
    for (const TSentFrame &f : SentFrames(rig_->emu, 2))
        EXPECT_NE(f.text.rfind("W C001000", 0), 0u) << f.text;
    EXPECT_EQ(Word(2, 'C', 1000), 2);
    EXPECT_EQ(TIniFile(folder_.File(QStringLiteral("Forms.din"))).ReadString(QStringLiteral("CSemo"), QStringLiteral("HTCode_Hed3"), QString()),
              QStringLiteral("0x15"));
}

// The window keeps the last 100 frames: the 101st takes the first line off the view.
TEST_F(MonitorWindows, SerialMonitorsHundredAndFirstFrameRemovesTheFirstLine)
{
    Start({2});
    auto &unit = rig_->emu.Unit(2);
    unit.SetSerialTraffic(unitemu::EmulatedUnit::SerialTraffic::Off);
    TIniFile ini(folder_.File(QStringLiteral("Forms.din")));
    ini.WriteInteger(QStringLiteral("CSemo"), QStringLiteral("SpindleIndex"), 1);
    ini.WriteBool(QStringLiteral("CSemo"), QStringLiteral("ReferenceINBuffer"), true);
    ini.WriteBool(QStringLiteral("CSemo"), QStringLiteral("ReferenceOUTBuffer"), false);
    auto *w = new TCSemo(nullptr);
    w->show();
    w->Df_[1]->click();                          // hexadecimal: every frame's bytes readable
    w->SpeedButton1_->click();
    ASSERT_TRUE(PumpUntil([w] { return w->Monitoring(); }));
    // Gives every frame its own text by counting in base 26: i=27 is 31 42 and i=100 is 33 57. The
    // bytes stay within 30 to 33 and 41 to 5A, so none can be taken for a header or terminal code.
    // toUpper also turns "in:" into the prefix shown.
    const auto frameText = [](int i) {
        return QStringLiteral("in:02 %1 %2 0a ").arg(0x30 + i / 26, 2, 16).arg(0x41 + i % 26, 2, 16).toUpper();
    };
    // A poll takes one frame: the next is appended once the last is shown, polls 5 ms apart.
    w->Timer_->setInterval(5);
    for (int i = 0; i < 101; ++i) {
        unit.AppendSerial(0, {0x02, uint8_t(0x30 + i / 26), uint8_t(0x41 + i % 26), 0x0A});
        ASSERT_TRUE(PumpUntil([&] { return !w->Lines().isEmpty() && w->Lines().last() == frameText(i); }))
            << i << " " << w->Lines().join('|').toStdString();
    }
    const QStringList lines = w->Lines();
    ASSERT_EQ(lines.size(), 100);
    // With 101 frames sent, number 0 has gone and numbers 1 to 100 remain.
    EXPECT_EQ(lines.first(), frameText(1));
    EXPECT_EQ(lines.last(), frameText(100));
    // The view followed the newest line; scrolled up by the user, it stays where it was.
    QScrollBar *bar = w->RichEdit_->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    // The second byte 30 occurs in none of the earlier frames, where it starts at 41, so the wait
    // cannot be met by an old line. This frame also pushes out the first line, and the view must
    // still not move.
    unit.AppendSerial(0, {0x02, 0x30, 0x30, 0x0A});
    ASSERT_TRUE(PumpUntil([&] { return w->Lines().last() == QStringLiteral("IN:02 30 30 0A "); }))
        << w->Lines().last().toStdString();
    EXPECT_EQ(bar->value(), 0);
}

// The top row's groups hold their titles and buttons whole and lie inside the window, which
// cannot be made narrower than them.
TEST_F(MonitorWindows, SerialMonitorsGroupsAreWholeInsideTheWindow)
{
    auto *w = new TCSemo(nullptr);
    w->show();
    QApplication::processEvents();
    for (const char *name : {"Ch", "Df", "Rb"}) {
        auto *group = w->findChild<QGroupBox *>(QLatin1String(name));
        ASSERT_NE(group, nullptr) << name;
        EXPECT_TRUE(LayoutChecks::TitleFits(group)) << name;
        EXPECT_TRUE(LayoutChecks::InsideWindow(group)) << name;
        for (QAbstractButton *b : group->findChildren<QAbstractButton *>()) {
            // A button narrower than its size hint would cut its caption.
            EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
            EXPECT_LE(b->geometry().right(), group->width()) << b->text().toStdString();
        }
    }
    // Asks for far less than the groups need; the window's minimum width has to hold, so the group
    // still lies inside.
    w->resize(100, 300);
    QApplication::processEvents();
    EXPECT_TRUE(LayoutChecks::InsideWindow(w->findChild<QGroupBox *>(QStringLiteral("Rb"))));
}

TEST_F(MonitorWindows, SerialMonitorStartRefusedShowsMessage6AndTheCodeDialogEditsTheCodes)
{
    Start({2});
    auto *w = new TCSemo(nullptr);
    w->show();
    w->Sp_->setCurrentIndex(6);                // nobody at unit 7
    w->SpeedButton1_->click();
    // The button is enabled again once the failed start is over, which makes it the sign that the
    // message has been shown and the state below is final.
    ASSERT_TRUE(PumpUntil([w] { return w->SpeedButton1_->isEnabled(); }));
    EXPECT_FALSE(w->SpeedButton1_->isChecked());
    EXPECT_FALSE(w->Monitoring());
    EXPECT_EQ(boxes_.numbers, std::vector<int>{6});
    EXPECT_TRUE(w->Sp_->isEnabled());

    TCSemoS *d = TCSemoS::CreateWithCodes(w->Codes(), w);
    EXPECT_EQ(d->Hed_->text(), QStringLiteral("02,06,15"));
    EXPECT_EQ(d->Ter_->text(), QStringLiteral("0A"));
    d->Hed_->setText(QString());
    d->Ter_->setText(QStringLiteral("0d,0A"));
    // Confirms the dialog, which puts the codes back into the window; they are read after the
    // dialog is deleted. An empty field gives a count of 0, and "0d" in lower case is read as
    // hexadecimal too.
    d->BitBtnClick(0);
    delete d;
    EXPECT_EQ(w->Codes().HeaderCount, 0);
    EXPECT_EQ(w->Codes().TerminalCount, 2);
    EXPECT_EQ(w->Codes().Terminal[0], 0x0D);
}

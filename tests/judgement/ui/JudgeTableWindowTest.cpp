// The judge-table window, its NG-bit dialog and the post-judge view offscreen, against units
// emulated in-process: transmission to one unit and to ticked units, receive, check, files,
// editing, settings, the backup view, operation authority and the print-out.
#include "JudgementWindows.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ResultRecordViews.h"
#include "ResultWindowHooks.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterCJudg.h"
#include "VMKMasterCJudgB.h"
#include "VMKMasterCNumePJ.h"
#include "WindowRegistry.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Word number in the units' R memory where judge table 1 begins. Both the expected write addresses
// and the refused range in these tests are derived from it through TableWord.
constexpr uint32_t kTableBase = 34492;
// Maps a table, item and word to an R address. Tables count from 1 and items from 0; a table takes
// 96 words, 6 for each of its 16 items, with the lower limit at word 2 and the upper at word 4.
// Table 5, item 1, word 2 is 34492 + 384 + 6 + 2 = 34884. A table number of 0 would land 96 words
// before table 1.
uint32_t TableWord(int n, int item, int word) { return kTableBase + 96 * uint32_t(n - 1) + 6 * uint32_t(item) + uint32_t(word); }

// The message numbers, the settings object and the link of a rig, over a program folder of the
// messages' own.
struct JudgeWindowRig {
    // Declared first, so it exists before the constructor body runs and outlives everything the
    // destructor body takes down.
    TNumberedMessages messages;
    std::unique_ptr<TSystemData> sd;
    // Stays null when the rig is built without units; a test that passes an empty list must not
    // reach through it.
    std::unique_ptr<CollectionRig> rig;

    // Builds the surroundings a window needs before it is created: program folder, settings
    // object, operation level and, with units given, an emulated link. An empty unit list leaves
    // WinComms alone, which suits tests that transfer nothing.
    explicit JudgeWindowRig(std::vector<int> units, int level = LEVEL_ALL_OPERATIONS)
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/JudgeTableCheck.dls"),
                    ProgramFolder::File(QStringLiteral("JudgeTableCheck.dls")));
        // SystemData is a plain global pointer to an object this rig owns. The destructor
        // therefore has to null the global before it frees the object.
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        if (!units.empty()) {
            rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)));
            WinComms = rig->comms.get();
        }
        // The seams are process-wide slots, and the lambdas put there by a test capture that
        // test's locals by reference. The destructor leaves these four alone, so each new rig has
        // to empty them before a window can call into a finished test.
        JudgeKeypadSeam() = nullptr;
        JudgeBitDialogSeam() = nullptr;
        JudgeFileDialogSeam() = nullptr;
        JudgeUnitPickerSeam() = nullptr;
    }
    // Tears down in dependency order: windows, then objects waiting for deletion, then the link,
    // then the settings. A window deleted after the link or the settings would find the globals it
    // may use already null.
    ~JudgeWindowRig()
    {
        if (CCollationList)
            delete CCollationList.data();
        if (CJudg)
            delete CJudg.data();
        // A deleteLater() normally waits for an event loop. Sending the deferred deletes by hand
        // makes them happen here, while WinComms and SystemData still point to live objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        PrintDialogSeam() = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    // Table 0 stands for "no number passed", and the window then falls back to the stored DefTNo;
    // another number overrides it. The caller does not own the window: the rig's destructor
    // deletes whatever CJudg still points to.
    TCJudg *Open(int table = 0)
    {
        TCJudg *w = TCJudg::CreateWithTable(nullptr, table);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Runs a button's transfer to its end.
    static void Run(TCJudg *w, int tag)
    {
        // BitBtnClick hands back the running job, or null when nothing was started. The QPointer
        // turns null when the job object is destroyed, and that is the sign of the end awaited
        // here, for at most 30 s. A failed ASSERT leaves this helper but not the calling test.
        QPointer<TTransferJob> job = w->BitBtnClick(tag);
        ASSERT_TRUE(job) << "button " << tag << " started no transfer";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
        QApplication::processEvents();
    }
    // Sets the index and then calls the change handler directly. In the normal window index 0 is
    // "Select" and index n is unit n, so 3 addresses unit 3.
    static void ChooseUnit(TCJudg *w, int index)
    {
        w->Sp_->setCurrentIndex(index);
        w->ComboBoxChange(w->Sp_);
    }
};

// A grid row of an item.
int Row(int item) { return kJudgeGridHeaderRows + item; }

} // namespace

// Follows one window through a whole session: stored default, keypad edits, transmission, receive,
// a silent unit and the close. The steps build on each other, since the receive expects the limits
// sent before and the history count at the end includes the first transmission.
TEST(JudgeTableWindow, TransmitReceiveOneUnitAndTheSettingsOfTheWindow)
{
    JudgeWindowRig r({3});
    ASSERT_TRUE(r.rig->started);
    {
        // Written before the window is created, because the window takes its default table from
        // the ini file. The inner scope also ends the ini object before that happens.
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CJudg"), QStringLiteral("DefTNo"), 5);
    }
    TCJudg *w = r.Open();
    EXPECT_EQ(w->Tn_->currentText(), QStringLiteral("5")) << "DefTNo when the menu passes 0";
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Judge table"));
    JudgeWindowRig::ChooseUnit(w, 3);
    EXPECT_TRUE(w->Button(3)->isEnabled());

    // The limits through the keypad, with the item's range.
    STKEYRANGE asked {};
    // Two answers for two limit edits, taken in order: lower 3.00, then upper 12.50. The Use edit
    // must take none, as takeFirst on an empty list is an error.
    QStringList answers {QStringLiteral("3.00"), QStringLiteral("12.50")};
    JudgeKeypadSeam() = [&](QWidget *, const STKEYRANGE &range, const QString &) {
        asked = range;
        return answers.takeFirst();
    };
    w->StringGridEdit(Row(1), JudgeColumn::Lower);
    w->StringGridEdit(Row(1), JudgeColumn::Upper);
    w->StringGridEdit(Row(1), JudgeColumn::Use);
    // The captured range is that of the last keypad call, the upper limit's. The Use edit in
    // between did not replace it because it toggles the cell without a keypad.
    EXPECT_STREQ(asked.title, "P_LOAD");
    EXPECT_DOUBLE_EQ(asked.Max, 2200.0);
    EXPECT_DOUBLE_EQ(asked.Min, -2000.0);
    EXPECT_EQ(w->ShownCell(Row(1), JudgeColumn::Use), QStringLiteral("Yes"));

    JudgeWindowRig::Run(w, 2);
    // Number 2 comes before the transfer and 8 after its success. The receive further down shows 8
    // alone, so 2 belongs to transmitting.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    // Limits travel as whole hundredths: 3.00 becomes 300 and 12.50 becomes 1250. The comparison
    // of single words below also fixes the word order, high word first, which is why each small
    // value has a 0 in front of it.
    EXPECT_EQ(r.rig->emu.Unit(3).ReadLong('R', TableWord(5, 1, 2)), 300);
    EXPECT_EQ(r.rig->emu.Unit(3).ReadLong('R', TableWord(5, 1, 4)), 1250);
    EXPECT_EQ(r.rig->emu.Unit(3).ReadWords('R', TableWord(5, 1, 2), 4),
              (std::vector<uint16_t> {0, 300, 0, 1250}));
    QFile history(ProgramFolder::File(QStringLiteral("OperationHistory.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_TRUE(history.readAll().contains("Judge table")) << "the history names the window";

    // Receive gives the unit's table back into a changed grid. While it runs, no second transfer
    // starts (the wait dialog does not hold the window).
    w->SetCell(Row(1), JudgeColumn::Upper, QStringLiteral("99.00"));
    // Both cells are made to differ from what was sent, so their old values can come back only
    // from the unit. Cell gives the stored text "0" or "1", while ShownCell gives the drawn "Yes".
    w->SetCell(Row(1), JudgeColumn::Use, QStringLiteral("0"));
    r.messages.Clear();
    // Started without Run, so that the busy state can be looked at. No events are processed
    // between the start and the checks below, so the job object is still there for all of them.
    QPointer<TTransferJob> receiving = w->BitBtnClick(3);
    ASSERT_TRUE(receiving);
    EXPECT_TRUE(w->Busy());
    EXPECT_FALSE(w->Button(5)->isEnabled());
    EXPECT_FALSE(w->Button(2)->isEnabled());
    EXPECT_TRUE(w->Button(2)->isVisible());
    EXPECT_EQ(w->BitBtnClick(5), nullptr);
    EXPECT_EQ(w->BitBtnClick(2), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !receiving; }, 30000));
    QApplication::processEvents();
    EXPECT_FALSE(w->Busy());
    EXPECT_TRUE(w->Button(5)->isEnabled());
    EXPECT_TRUE(w->Button(3)->isEnabled());
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(w->Cell(Row(1), JudgeColumn::Lower), QStringLiteral("3.00"));
    EXPECT_EQ(w->Cell(Row(1), JudgeColumn::Upper), QStringLiteral("12.50"));
    EXPECT_EQ(w->Cell(Row(1), JudgeColumn::Use), QStringLiteral("1"));
    // Counts messages raised outside the GUI thread. Zero shows that the end of a transfer is
    // reported from the GUI thread.
    EXPECT_EQ(r.messages.OffGuiThread(), 0);

    // A unit that does not answer: warning 6 for a receive and a transmission; the history
    // still gets the attempt.
    JudgeWindowRig::ChooseUnit(w, 9);
    r.messages.Clear();
    JudgeWindowRig::Run(w, 3);
    JudgeWindowRig::Run(w, 2);
    // The receive adds the first 6; the transmission adds its usual 2 and then 6. The emulator was
    // set up with unit 3 alone, so unit 9 stays silent.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6, 2, 6}));
    // Closed and opened again to read from the start, as the first readAll left the position at
    // the end. The two entries are the good and the failed transmission; the receives added none.
    history.close();
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_EQ(history.readAll().count("Judge table"), 2);

    // The close writes the four keys.
    w->Tn_->setCurrentIndex(11);
    w->close();
    QApplication::processEvents();
    TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CJudg"), QStringLiteral("SpindleIndex"), -1), 9);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CJudg"), QStringLiteral("DefTNo"), -1), 12);
    EXPECT_NE(ini.ReadString(QStringLiteral("CJudg"), QStringLiteral("FormTop"), QString()), QString());
    EXPECT_NE(ini.ReadString(QStringLiteral("CJudg"), QStringLiteral("FormLeft"), QString()), QString());
}

// Covers "Select", where one transmission goes to several units. It must reach units 3 and 20
// although unit 7, between them, refuses, and the failure is reported once at the end.
TEST(JudgeTableWindow, TickedUnitsGetTheTableAndAFailedOneGivesWarning83)
{
    JudgeWindowRig r({3, 7, 20});
    ASSERT_TRUE(r.rig->started);
    // Unit 7 refuses every write to table 4.
    r.rig->emu.Unit(7).EditFaults([](unitemu::UnitFaults &f) {
        // The refused range spans the whole of table 4, from 34780 (item 0, word 0) to 34875 (item
        // 15, word 5), both ends included.
        f.nakRanges.push_back({'R', TableWord(4, 0, 0), TableWord(4, 15, 5)});
    });
    TCJudg *w = r.Open(4);
    EXPECT_EQ(w->Tn_->currentText(), QStringLiteral("4"));
    // Starting from a single unit makes the later move to index 0 a real change, with the picker
    // opening and Receive going off as its effects.
    JudgeWindowRig::ChooseUnit(w, 3);
    int picked = 0;
    JudgeUnitPickerSeam() = [&](QWidget *, int32_t flags[JUDGE_TABLE_COUNT]) {
        ++picked;
        // The flags are indexed from 0 while units count from 1, so unit 20 is flags[19].
        flags[3 - 1] = flags[7 - 1] = flags[20 - 1] = 1;
    };
    JudgeWindowRig::ChooseUnit(w, 0);
    EXPECT_EQ(picked, 1) << "Select opens the unit picker";
    EXPECT_FALSE(w->Button(3)->isEnabled()) << "Select disables Receive";

    w->SetCell(Row(4), JudgeColumn::Lower, QStringLiteral("-1.50"));
    w->SetCell(Row(4), JudgeColumn::Upper, QStringLiteral("7.25"));
    w->SetCell(Row(4), JudgeColumn::Use, QStringLiteral("1"));
    // Empties the log so that the frames found below belong to this transmission.
    r.rig->emu.ClearFrameLog();
    JudgeWindowRig::Run(w, 2);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 83})) << "no 8 and no 6 on this path";
    for (int unit : {3, 20}) {
        // The values are signed: -1.50 is stored as -150 and read back through the same two words.
        EXPECT_EQ(r.rig->emu.Unit(unit).ReadLong('R', TableWord(4, 4, 2)), -150) << unit;
        EXPECT_EQ(r.rig->emu.Unit(unit).ReadLong('R', TableWord(4, 4, 4)), 725) << unit;
        bool wrote = false;
        // rfind with position 0 can match only at the start of the text, which makes it a "begins
        // with" test. A write frame for each good unit shows that the value arrived over the link.
        for (const TSentFrame &f : SentFrames(r.rig->emu, unit))
            wrote |= f.text.rfind("W R", 0) == 0;
        EXPECT_TRUE(wrote) << unit;
    }
    EXPECT_EQ(r.rig->emu.Unit(7).ReadLong('R', TableWord(4, 4, 4)), 0);
    QFile history(ProgramFolder::File(QStringLiteral("OperationHistory.txt")));
    EXPECT_FALSE(history.exists() && history.size() > 0) << "no history line on this path";
    // "Select" names no unit to check against.
    r.messages.Clear();
    // A check needs one unit to compare with. Under "Select" the click starts no job and gives
    // message 6 at once.
    EXPECT_EQ(w->BitBtnClick(5), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
}

// Cancel must stop the plan between units. The test therefore has to catch the moment when the
// first unit is being served and the later ones have not been touched.
TEST(JudgeTableWindow, CancelInTheWaitDialogLeavesTheLaterUnitsUntouched)
{
    JudgeWindowRig r({3, 7, 20});
    ASSERT_TRUE(r.rig->started);
    // Unit 3 answers late, so Cancel is pressed while its table is on the way.
    r.rig->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 300; });
    TCJudg *w = r.Open(2);
    JudgeUnitPickerSeam() = [](QWidget *, int32_t flags[JUDGE_TABLE_COUNT]) {
        flags[3 - 1] = flags[7 - 1] = flags[20 - 1] = 1;
    };
    JudgeWindowRig::ChooseUnit(w, 0);
    w->SetCell(Row(1), JudgeColumn::Upper, QStringLiteral("33.00"));
    r.rig->emu.ClearFrameLog();
    QPointer<TTransferJob> job = w->BitBtnClick(2);
    ASSERT_TRUE(job);
    ASSERT_TRUE(AWait) << "the wait dialog shows the plan";
    EXPECT_TRUE(AWait->BitBtn1_->isVisibleTo(AWait)) << "with its Cancel";
    // Waits for a frame to unit 3 before cancelling. A Cancel pressed sooner could stop the job
    // before it sent anything, and the test would then say nothing about a table on its way.
    ASSERT_TRUE(PumpUntil([&] { return !SentFrames(r.rig->emu, 3).empty(); }));
    AWait->BitBtnClick();
    ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
    QApplication::processEvents();
    // Neither a frame nor a value may have reached the later units. Nothing is asserted about unit
    // 3, whose table may be partly written when the Cancel comes.
    for (int unit : {7, 20}) {
        EXPECT_TRUE(SentFrames(r.rig->emu, unit).empty()) << unit;
        EXPECT_EQ(r.rig->emu.Unit(unit).ReadLong('R', TableWord(2, 1, 4)), 0) << unit;
    }
    EXPECT_FALSE(w->Busy());
}

TEST(JudgeTableWindow, CheckAgreesThenNamesTheChangedItem)
{
    JudgeWindowRig r({3});
    ASSERT_TRUE(r.rig->started);
    TCJudg *w = r.Open(1);
    JudgeWindowRig::ChooseUnit(w, 3);
    // The receive makes the grid equal to the unit, so the first check has to agree.
    JudgeWindowRig::Run(w, 3);      // the unit's table 1 as it starts
    r.messages.Clear();
    JudgeWindowRig::Run(w, 5);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {92}));
    EXPECT_FALSE(CCollationList) << (CCollationList ? CCollationList->Lines().join(QLatin1Char('|')).toStdString() : "");

    // The unit's P_LOAD upper limit changes behind the window.
    r.rig->emu.Unit(3).WithMemory([](unitemu::UnitMemory &m) { m.SetLong('R', TableWord(1, 1, 4), 2100); });
    r.messages.Clear();
    JudgeWindowRig::Run(w, 5);
    // A difference is reported in the list window and without a message; agreement is the reverse,
    // message 92 and no list.
    EXPECT_TRUE(r.messages.Shown().empty());
    ASSERT_TRUE(CCollationList);
    ASSERT_EQ(CCollationList->Lines().size(), 1) << CCollationList->Lines().join(QLatin1Char('|')).toStdString();
    const QString line = CCollationList->Lines().first();
    EXPECT_TRUE(line.contains(QStringLiteral("P_LOAD Upper"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("20.00"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("21.00"))) << line.toStdString();
    EXPECT_EQ(w->CollationResults_.size(), 1);
}

TEST(JudgeTableWindow, TransmitIsShownOnlyUnderAllOperations)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        // No units are needed, since visibility depends on the level alone. The window has to be
        // shown, because isVisible is false for a child of a hidden window.
        JudgeWindowRig r({}, level);
        TCJudg *w = r.Open();
        EXPECT_EQ(w->Button(2)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        for (int tag : {0, 1, 3, 4, 5, 6})
            EXPECT_TRUE(w->Button(tag)->isVisible()) << level << " button " << tag;
        if (level == LEVEL_MONITOR_ONLY) {
            // Not even a direct call writes under "Monitor only".
            EXPECT_EQ(w->BitBtnClick(2), nullptr);
            // Even the message that normally precedes a transmission stays away, so the level is
            // tested before anything is shown.
            EXPECT_TRUE(r.messages.Shown().empty());
        }
    }
}

TEST(JudgeTableWindow, EditingCellsByKeyAndMouse)
{
    JudgeWindowRig r({});
    TCJudg *w = r.Open();
    int keypadCalls = 0;
    JudgeKeypadSeam() = [&](QWidget *, const STKEYRANGE &, const QString &initial) {
        ++keypadCalls;
        // A null string is how the keypad reports a cancel. The cell's own text decides here, so a
        // test can ask for a cancel by first putting "cancel" in the cell.
        return initial == QStringLiteral("cancel") ? QString() : QStringLiteral("4.50");
    };
    int bitAsked = -1;
    // The bit goes in as the cell's present value and comes back as the choice; returning true
    // stands for an accepted dialog.
    JudgeBitDialogSeam() = [&](QWidget *, int &bit) {
        bitAsked = bit;
        bit = 3;
        return true;
    };

    // ZONE_JUD: use toggles, its limit cells do nothing and stay empty.
    QTableWidget *g = w->StringGrid_;
    g->setCurrentCell(Row(0), JudgeColumn::Use);
    // sendEvent delivers at once and does not take the event over, so the same object can be sent
    // twice. The two presses toggle the use from empty to 1 and then to 0.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(g, &enter);
    EXPECT_EQ(w->Cell(Row(0), JudgeColumn::Use), QStringLiteral("1"));
    QApplication::sendEvent(g, &enter);
    EXPECT_EQ(w->Cell(Row(0), JudgeColumn::Use), QStringLiteral("0"));
    w->StringGridEdit(Row(0), JudgeColumn::Lower);
    w->StringGridEdit(Row(0), JudgeColumn::Upper);
    EXPECT_EQ(keypadCalls, 0);
    EXPECT_EQ(w->Cell(Row(0), JudgeColumn::Lower), QString());

    // A left-button release over a limit cell opens the keypad; over a name cell nothing.
    auto release = [&](int row, int column) {
        // visualRect is in viewport coordinates, and item views get their mouse events through the
        // viewport, hence the event goes there and not to the grid itself.
        const QPoint p = g->visualRect(g->model()->index(row, column)).center();
        QMouseEvent e(QEvent::MouseButtonRelease, p, g->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &e);
    };
    release(Row(4), JudgeColumn::Upper);
    EXPECT_EQ(keypadCalls, 1);
    EXPECT_EQ(w->Cell(Row(4), JudgeColumn::Upper), QStringLiteral("4.50"));
    release(Row(4), JudgeColumn::Name);
    // Row 0 belongs to the header. A release there must neither toggle nor overwrite the caption
    // "Use".
    release(0, JudgeColumn::Use);
    EXPECT_EQ(keypadCalls, 1);
    EXPECT_EQ(w->Cell(0, JudgeColumn::Use), QStringLiteral("Use"));
    // A cancelled keypad keeps the text.
    w->SetCell(Row(5), JudgeColumn::Lower, QStringLiteral("cancel"));
    w->StringGridEdit(Row(5), JudgeColumn::Lower);
    EXPECT_EQ(w->Cell(Row(5), JudgeColumn::Lower), QStringLiteral("cancel"));

    // The NG-bit dialog gets the cell's bit and its choice is drawn as USER2.
    w->SetCell(Row(2), JudgeColumn::UpperBit, QStringLiteral("9"));
    // 9 is drawn as a plain number, while 3 is drawn as USER2. The table built from the grid keeps
    // the number, not the name.
    EXPECT_EQ(w->ShownCell(Row(2), JudgeColumn::UpperBit), QStringLiteral("9"));
    release(Row(2), JudgeColumn::UpperBit);
    EXPECT_EQ(bitAsked, 9);
    EXPECT_EQ(w->ShownCell(Row(2), JudgeColumn::UpperBit), QStringLiteral("USER2"));
    EXPECT_EQ(w->GridTable().Item[2].UpperNgBit, 3);
}

TEST(JudgeTableWindow, OpenAndSaveFiles)
{
    JudgeWindowRig r({});
    TCJudg *w = r.Open();
    EXPECT_TRUE(QDir(ProgramFolder::File(QStringLiteral("JudgeTable"))).exists()) << "the default folder";
    QString chosen;
    // Captures the path by reference, so each later assignment to it changes what the next Open or
    // Save is answered with.
    JudgeFileDialogSeam() = [&](QWidget *, bool, const QString &) { return chosen; };

    STJUDGETABLE t;
    // Gives every byte of the table a known value, padding included, because the tables are
    // compared with memcmp later.
    std::memset(&t, 0, sizeof t);
    t.Item[3] = {2, 1, 0, 5, -3.5f, 44.25f};
    chosen = ProgramFolder::File(QStringLiteral("JudgeTable/a.djt"));
    ASSERT_TRUE(WriteJudgeTableFile(chosen, t));
    w->BitBtnClick(0);
    EXPECT_EQ(w->Cell(Row(3), JudgeColumn::Upper), QStringLiteral("44.25"));
    EXPECT_EQ(w->ShownCell(Row(3), JudgeColumn::LowerBit), QStringLiteral("USER1"));

    chosen = ProgramFolder::File(QStringLiteral("JudgeTable/b.djt"));
    // Saves what the grid holds, so the values have gone through cell text. -3.5 and 44.25 are
    // exact both in two decimals and in binary; a limit such as 0.005 would not come back bit for
    // bit.
    w->BitBtnClick(1);
    STJUDGETABLE back;
    ASSERT_TRUE(ReadJudgeTableFile(chosen, back));
    EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);
    EXPECT_TRUE(r.messages.Shown().empty());

    // Too short, and a folder that cannot be written: message 9 each.
    QFile shortFile(ProgramFolder::File(QStringLiteral("short.djt")));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // The fill is non-zero, so a short file taken by mistake would show up as changed cells.
    shortFile.write(QByteArray(191, '\1'));
    shortFile.close();
    chosen = shortFile.fileName();
    w->BitBtnClick(0);
    EXPECT_EQ(w->Cell(Row(3), JudgeColumn::Upper), QStringLiteral("44.25")) << "the grid keeps its table";
    chosen = ProgramFolder::File(QStringLiteral("no/such/c.djt"));
    w->BitBtnClick(1);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {9, 9}));
}

TEST(JudgeTableWindow, TheTableNumberPassedWinsAndTheBackupViewShowsItsTables)
{
    JudgeWindowRig r({});
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CJudg"), QStringLiteral("DefTNo"), 5);
        ini.WriteInteger(QStringLiteral("CJudg"), QStringLiteral("SpindleIndex"), 4);
    }
    // The passed 7 beats the stored 5 for the table alone. The unit still comes from the stored
    // index 4.
    TCJudg *w = r.Open(7);
    EXPECT_EQ(w->Tn_->currentText(), QStringLiteral("7"));
    EXPECT_EQ(w->Sp_->currentText(), QStringLiteral("04"));
    delete w;

    std::vector<STJUDGETABLE> tables(JUDGE_TABLE_COUNT);
    std::memset(tables.data(), 0, tables.size() * sizeof(STJUDGETABLE));
    // Each table carries its own number times ten as upper limit of item 1, so the cell tells
    // which table is shown: 50.00 for table 5, 120.00 for table 12.
    for (int n = 0; n < JUDGE_TABLE_COUNT; ++n)
        tables[size_t(n)].Item[1].Upper = float(n + 1) * 10.0f;
    TCJudg *b = TCJudg::CreateBackupView(tables.data(), nullptr);
    EXPECT_EQ(CJudg, b);
    b->show();
    QApplication::processEvents();
    EXPECT_EQ(b->Tag(), 1000);
    EXPECT_EQ(b->property("Tag").toInt(), 1000);
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Judge table (Backup view)"));
    // The backup view has no "Select" entry, so its index 0 is unit 01. The stored index 4
    // therefore has to be shifted to index 3 to mean unit 04 in both windows.
    EXPECT_EQ(b->Sp_->count(), 32);
    EXPECT_EQ(b->Sp_->itemText(0), QStringLiteral("01"));
    EXPECT_EQ(b->Sp_->currentText(), QStringLiteral("04")) << "the same unit as the normal window";
    EXPECT_TRUE(b->Button(3)->isEnabled());
    EXPECT_EQ(b->Cell(Row(1), JudgeColumn::Upper), QStringLiteral("50.00")) << "DefTNo 5";
    b->Tn_->setCurrentIndex(11);
    b->ComboBoxChange(b->Tn_);
    EXPECT_EQ(b->Cell(Row(1), JudgeColumn::Upper), QStringLiteral("120.00"));
}

TEST(JudgeTableWindow, PrintsOnePageWithEveryRow)
{
    JudgeWindowRig r({});
    TCJudg *w = r.Open();
    const QString pdf = ProgramFolder::File(QStringLiteral("judge.pdf"));
    // Stands in for the print dialog: it points the printer at a PDF file and reports acceptance,
    // so the print-out can be read back.
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    // Item 15 is the last of the table, so the value sits in the bottom row of the page.
    w->SetCell(Row(15), JudgeColumn::Upper, QStringLiteral("123.45"));
    w->BitBtnClick(4);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after "/Page" is part of each pattern, because the page tree node is written
    // as "/Type /Pages" and would be counted too.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1)
        << "one page";
    // Kept for a look by eye when the build asks for it.
    const QByteArray out = qgetenv("VAROMEK_SHOT_DIR");
    if (!out.isEmpty()) {
        // QFile::copy refuses to overwrite, so the picture of an earlier run has to go first.
        QFile::remove(QString::fromLocal8Bit(out) + QStringLiteral("/judge-table.pdf"));
        QFile::copy(pdf, QString::fromLocal8Bit(out) + QStringLiteral("/judge-table.pdf"));
    }
}

TEST(JudgeBitDialog, AClickTakesTheEntryEscapeKeepsTheBit)
{
    JudgeWindowRig r({});
    int bit = 2;
    TCJudgB *d = TCJudgB::CreateForBit(nullptr, &bit);
    QPointer<TCJudgB> guard(d);
    // exec blocks, so the click is queued beforehand and runs once the dialog's own event loop
    // turns.
    QTimer::singleShot(0, d, [d] { d->Entry(5)->click(); });
    EXPECT_EQ(d->exec(), QDialog::Accepted);
    EXPECT_EQ(bit, 5);
    // The dialog deletes itself through a deferred delete; sending it here lets the guard prove
    // that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);

    // Bit 5 chosen above is carried into both rounds. Escape and the button must each reject and
    // leave the caller's variable alone.
    for (bool escape : {true, false}) {
        TCJudgB *e = TCJudgB::CreateForBit(nullptr, &bit);
        QTimer::singleShot(0, e, [e, escape] {
            EXPECT_TRUE(e->Entry(5)->isChecked()) << "shows the bit it was given";
            if (escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(e, &key);
            } else {
                e->BitBtn1_->click();
            }
        });
        EXPECT_EQ(e->exec(), QDialog::Rejected);
        EXPECT_EQ(bit, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(PostJudgeResultView, StatesAndTheSeamsOfTheResultWindows)
{
    JudgeWindowRig r({});
    struct Case { int16_t number, result; const char *rows; };
    // Result 0x0011 has two bits set and gives two NG rows, 1 and 7. The negative results fill
    // just the last two rows, with opposite outcomes for -1 and -2. Number 0 blanks all rows
    // although its result has bits set, so the number is decisive.
    const Case cases[] = {
        {2, 0x0011, "NG,OK,OK,OK,OK,OK,NG,OK,OK"},
        {2, -1, "--,--,--,--,--,--,--,OK,NG"},
        {2, -2, "--,--,--,--,--,--,--,NG,OK"},
        {0, 0x0011, "--,--,--,--,--,--,--,--,--"},
    };
    for (const Case &c : cases) {
        VMKNUME n {};
        n.PJ_No = c.number;
        n.PJ_Result = c.result;
        TCNumePJ *v = TCNumePJ::CreateForRecord(nullptr, n);
        QStringList shown;
        for (int row = 1; row < kPostJudgeViewRows; ++row)
            shown << v->StateText(row);
        EXPECT_EQ(shown.join(QLatin1Char(',')), QString::fromLatin1(c.rows)) << c.number << " " << c.result;
        EXPECT_EQ(v->windowTitle(), QStringLiteral("PostJudge"));
        EXPECT_EQ(v->StringGrid_->item(7, 0)->text(), QStringLiteral("Loadrate"));
        delete v;
    }

    // Both seams open the view modally over the result's record; Esc closes it.
    WindowRegistry().Clear();
    // Cleared first, so that finding them set afterwards proves that the registration did it.
    ResultWindowHooks().postJudgeView = nullptr;
    ResultRecordViews().PostJudgeResult = nullptr;
    RegisterJudgementWindows(WindowRegistry());
    EXPECT_TRUE(WindowRegistry().Has(3040));
    ASSERT_TRUE(ResultWindowHooks().postJudgeView);
    ASSERT_TRUE(ResultRecordViews().PostJudgeResult);
    VMKNUME n {};
    n.PJ_No = 1;
    n.PJ_Result = 0x0011;
    for (int seam = 0; seam < 2; ++seam) {
        QString seen;
        // Queued before the blocking call and run inside the view's event loop. Its Escape is what
        // lets the call return, and the state has to be read before that.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(CNumePJ);
            EXPECT_TRUE(CNumePJ->isModal());
            seen = CNumePJ->StateText(1);
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(CNumePJ, &key);
        });
        if (seam == 0)
            ResultWindowHooks().postJudgeView(n, nullptr);
        else
            ResultRecordViews().PostJudgeResult(nullptr, n);
        EXPECT_EQ(seen, QStringLiteral("NG")) << seam;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(CNumePJ);
    }
    // The registry and both hooks are global and not handled by the rig, so the test resets them
    // for those that follow.
    WindowRegistry().Clear();
    ResultWindowHooks().postJudgeView = nullptr;
    ResultRecordViews().PostJudgeResult = nullptr;
}

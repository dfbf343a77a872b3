// The program table window offscreen, against units emulated in-process: one unit and ticked
// units with Cancel, receive, check, files, the keypad, the backup view under the main menu,
// operation authority and the print-out.
#include "FakeClock.h"
#include "FakeMainHost.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "MainMenuModel.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "ProgramsWindows.h"
#include "ShellWindows.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterCTabl.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Word address of entry n of a list in the unit (two words each, high word first).
uint32_t ListWord(int list, int entry)
{
    // Block starts in the order Position, Speed, Load, Home. In the unit Load's block comes before
    // Speed's, so the addresses do not rise with the index. Blocks lie 70 words apart and a list
    // of 32 entries fills 64 of them.
    static const uint32_t blocks[4] = {46420, 46560, 46490, 46630};
    // Entries count from 1. Home's last entry gives 46630 + 2 * 31 = 46692.
    return blocks[list] + 2 * uint32_t(entry - 1);
}

// Counts a write to any R address as a table write, not just one into the four lists. It suits
// checks that a unit was left alone, provided the frame log holds nothing older that matches.
bool WroteTable(const unitemu::UnitEmulator &emu, int unit)
{
    for (const TSentFrame &f : SentFrames(emu, unit))
        if (f.text.rfind("W R", 0) == 0)
            return true;
    return false;
}

// Points the program's globals and dialog hooks at objects it owns for the length of one test. The
// hooks capture this, so the rig must stay where it was built. The members are released by hand in
// the destructor because the windows use them until they are gone.
struct TableWindowRig {
    TNumberedMessages messages;
    std::unique_ptr<TSystemData> sd;
    // Stays null when the test asks for no units, so such a test must not reach through it.
    std::unique_ptr<CollectionRig> rig;
    // One range for each time the keypad was asked for, in order, whether or not an answer was
    // waiting.
    std::vector<STKEYRANGE> keypadRanges;
    // Taken from the front, one for each keypad. An empty list answers with a null string, which
    // stands for a cancelled keypad.
    QStringList keypadAnswers;
    QStringList fileAnswers;

    explicit TableWindowRig(std::vector<int> units, int level = LEVEL_ALL_OPERATIONS)
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        // QFile::copy does not overwrite, so a TableCheck.dls already in the folder stays as it
        // is.
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/TableCheck.dls"),
                    ProgramFolder::File(QStringLiteral("TableCheck.dls")));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        // The level has to be set before a window is opened, since the tests expect the buttons to
        // match it as soon as the window shows.
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        if (!units.empty()) {
            rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)));
            WinComms = rig->comms.get();
        }
        TableKeypadSeam() = [this](QWidget *, const STKEYRANGE &range, const QString &) {
            keypadRanges.push_back(range);
            return keypadAnswers.isEmpty() ? QString() : keypadAnswers.takeFirst();
        };
        TableFileDialogSeam() = [this](QWidget *, bool, const QString &) {
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        };
        // The destructor leaves this hook alone, so a picker set by an earlier test, which may
        // refer to that test's local variables, is dropped here.
        TableUnitPickerSeam() = nullptr;
    }
    // Windows go first, while SystemData and WinComms still point to live objects. Each global is
    // then cleared before the object behind it is destroyed, so nothing can reach a dead one
    // through it.
    ~TableWindowRig()
    {
        if (CCollationList)
            delete CCollationList.data();
        if (CTabl)
            delete CTabl.data();
        // Windows closed with deleteLater wait for this event. processEvents does not deliver it
        // outside a running event loop, so it is sent explicitly while the objects the windows use
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        PrintDialogSeam() = nullptr;
        TableKeypadSeam() = nullptr;
        TableFileDialogSeam() = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    // The window has no parent, so no other widget frees it. A test either deletes it or leaves it
    // to the destructor, which deletes the one CTabl points to.
    TCTabl *Open()
    {
        auto *w = new TCTabl(nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Presses a button that must start a transfer and waits until the transfer is over. The
    // ASSERTs leave only this function: after a failure here the calling test goes on with its
    // next line.
    static void Run(TCTabl *w, int tag)
    {
        // The job is deleted when it ends, which turns the QPointer null; that is the sign the
        // wait below looks for. A plain pointer would never show it.
        QPointer<TTransferJob> job = w->BitBtnClick(tag);
        ASSERT_TRUE(job) << "button " << tag << " started no transfer";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
        QApplication::processEvents();
    }
    // Index 0 is "Select" and index n is unit n. The handler is called by hand because setting the
    // index does not open the picker: the test that counts picker calls expects exactly one from
    // this pair.
    static void ChooseUnit(TCTabl *w, int index)
    {
        w->Sp_->setCurrentIndex(index);
        w->ComboBoxChange();
    }
    // The point is in the coordinates of the receiving widget. For a table that must be the
    // viewport, which gets the mouse events and to which visualRect refers.
    static void Click(QWidget *on, const QPoint &at)
    {
        const QPointF p(at);
        QMouseEvent press(QEvent::MouseButtonPress, p, on->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(on, &press);
        // The last button argument is the state after the event, so the release reports no button
        // held, unlike the press.
        QMouseEvent release(QEvent::MouseButtonRelease, p, on->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(on, &release);
    }
    static void Key(QWidget *on, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(on, &press);
    }
    // A missing file reads as empty, which lets a test check that no operation was logged even
    // when nothing has created the file.
    static QByteArray History()
    {
        QFile f(ProgramFolder::File(QStringLiteral("OperationHistory.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST(ProgramTableWindow, OneUnitTransmitsAndReceivesInTheUnitsHundredths)
{
    TableWindowRig r({3});
    ASSERT_TRUE(r.rig->started);
    TCTabl *w = r.Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Table setting"));
    EXPECT_EQ(w->Sp_->currentIndex(), 1) << "SpindleIndex defaults to 1";
    // The grid has 8 rows and four pairs of columns, labels in the even ones and values in the odd
    // ones. Entry = column / 2 * 8 + row + 1, so row 0, column 4 is the label 16 + 0 + 1 = 17.
    EXPECT_EQ(w->Cell(ProgramTableList::Load, 0, 4), QStringLiteral("17"));
    EXPECT_TRUE(w->ValueCell(ProgramTableList::Load, 17).isEmpty()) << "values start empty";
    TableWindowRig::ChooseUnit(w, 3);
    EXPECT_TRUE(w->Button(3)->isEnabled());

    // In double arithmetic 0.29 * 100 falls just short of 29, so cutting off the fraction would
    // send 28. The negative value below checks the same for the other sign.
    w->SetValueCell(ProgramTableList::Position, 1, QStringLiteral("0.29"));
    w->SetValueCell(ProgramTableList::Load, 6, QStringLiteral("-0.29"));
    w->SetValueCell(ProgramTableList::Speed, 5, QStringLiteral("abc"));
    w->SetValueCell(ProgramTableList::Home, 32, QStringLiteral("12.34"));
    // Fills the word that belongs to the "abc" cell. Without it the 0 read back later could simply
    // mean the entry was never written.
    r.rig->emu.Unit(3).WithMemory([](unitemu::UnitMemory &m) { m.SetLong('R', ListWord(1, 5), 4200); });
    TableWindowRig::Run(w, 2);
    // 2 comes up for Transmit and not for Receive; 8 follows a transfer that succeeded, in either
    // direction.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    auto &unit = r.rig->emu.Unit(3);
    EXPECT_EQ(unit.ReadLong('R', ListWord(0, 1)), 29);
    EXPECT_EQ(unit.ReadLong('R', ListWord(2, 6)), -29);
    EXPECT_EQ(unit.ReadLong('R', ListWord(1, 5)), 0) << "a cell that is no number goes out as 0";
    EXPECT_EQ(unit.ReadLong('R', ListWord(3, 32)), 1234);
    EXPECT_TRUE(TableWindowRig::History().contains("Table setting")) << TableWindowRig::History().toStdString();

    // The unit's table changes behind the window; Receive shows it.
    unit.WithMemory([](unitemu::UnitMemory &m) { m.SetLong('R', ListWord(1, 3), 7777); });
    r.messages.Clear();
    TableWindowRig::Run(w, 3);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(w->ValueCell(ProgramTableList::Speed, 3), QStringLiteral("77.77"));
    EXPECT_EQ(w->ValueCell(ProgramTableList::Speed, 5), QStringLiteral("0.00"));
    EXPECT_EQ(w->ValueCell(ProgramTableList::Load, 6), QStringLiteral("-0.29"));

    // A unit that does not answer: 6, the grids as they were, and the history holds the attempt.
    r.rig->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    // The unit still holds 7777 here. A failed Receive that touched the grid would replace 1.00,
    // so the value shows whether the cells were left alone.
    w->SetValueCell(ProgramTableList::Speed, 3, QStringLiteral("1.00"));
    r.messages.Clear();
    TableWindowRig::Run(w, 3);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
    EXPECT_EQ(w->ValueCell(ProgramTableList::Speed, 3), QStringLiteral("1.00"));
    r.messages.Clear();
    TableWindowRig::Run(w, 2);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 6}));
    // Two lines for two transmits, the good one and the failed one. The receives in between add
    // none.
    EXPECT_EQ(TableWindowRig::History().count("Table setting"), 2);
    // Transfers run beside the window, but message boxes belong to the GUI thread, so none may be
    // raised elsewhere.
    EXPECT_EQ(r.messages.OffGuiThread(), 0);

    w->close();
    QApplication::processEvents();
    TIniFile ini(FormsIni::Path());
    // The default of -1 is no valid index, so a missing key cannot pass for the stored unit.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CTabl"), QStringLiteral("SpindleIndex"), -1), 3);
}

TEST(ProgramTableWindow, SelectWithNoUnitTickedDoesNothingAtAll)
{
    TableWindowRig r({3});
    ASSERT_TRUE(r.rig->started);
    TCTabl *w = r.Open();
    int picked = 0;
    // Counts the call and leaves the flags as they are, which is how a picker closed with nothing
    // ticked looks to the window.
    TableUnitPickerSeam() = [&](QWidget *, int32_t *) { ++picked; };
    TableWindowRig::ChooseUnit(w, 0);
    EXPECT_EQ(picked, 1) << "Select opens the unit picker";
    EXPECT_FALSE(w->Button(3)->isEnabled()) << "Select disables Receive";
    // Drops frames sent while the rig and window came up, so the log is empty unless the buttons
    // below send something.
    r.rig->emu.ClearFrameLog();
    EXPECT_EQ(w->BitBtnClick(2), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(r.messages.Shown().empty());
    EXPECT_TRUE(SentFrames(r.rig->emu).empty());
    EXPECT_TRUE(TableWindowRig::History().isEmpty());
    // Check with "Select": 6 and not a frame.
    EXPECT_EQ(w->BitBtnClick(5), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
    EXPECT_TRUE(SentFrames(r.rig->emu).empty());
}

TEST(ProgramTableWindow, TickedUnitsAndCancelAfterTheThirdOfFive)
{
    TableWindowRig r({1, 2, 3, 4, 5});
    ASSERT_TRUE(r.rig->started);
    // Unit 3 answers late, so Cancel is pressed while its table is on the way.
    r.rig->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 150; });
    TCTabl *w = r.Open();
    TableUnitPickerSeam() = [](QWidget *, int32_t flags[PROGRAM_TABLE_ENTRIES]) {
        for (int u = 1; u <= 5; ++u)
            flags[u - 1] = 1;
    };
    TableWindowRig::ChooseUnit(w, 0);
    // One value in the first list and one in the last, so reading both back shows that a unit got
    // the table from end to end.
    w->SetValueCell(ProgramTableList::Position, 2, QStringLiteral("11.11"));
    w->SetValueCell(ProgramTableList::Home, 31, QStringLiteral("3.33"));
    // The wait below ends at the first frame to unit 3. An older frame left in the log would end
    // it at once and press Cancel too early.
    r.rig->emu.ClearFrameLog();
    QPointer<TTransferJob> job = w->BitBtnClick(2);
    ASSERT_TRUE(job);
    ASSERT_TRUE(AWait) << "the wait dialog shows the plan";
    EXPECT_TRUE(AWait->BitBtn1_->isVisibleTo(AWait)) << "with its Cancel";
    // Cancel must fall inside unit 3's transfer: earlier and unit 3 might be skipped, later and
    // unit 4 might have begun. The late answer keeps that gap open.
    ASSERT_TRUE(PumpUntil([&] { return !SentFrames(r.rig->emu, 3).empty(); }));
    AWait->BitBtnClick();
    ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
    QApplication::processEvents();
    for (int unit : {1, 2, 3}) {
        // Unit 3's write had begun: all four lists reached it, the last one too.
        EXPECT_EQ(r.rig->emu.Unit(unit).ReadLong('R', ListWord(0, 2)), 1111) << unit;
        EXPECT_EQ(r.rig->emu.Unit(unit).ReadLong('R', ListWord(3, 31)), 333) << unit;
    }
    for (int unit : {4, 5}) {
        EXPECT_FALSE(WroteTable(r.rig->emu, unit)) << unit;
        EXPECT_EQ(r.rig->emu.Unit(unit).ReadLong('R', ListWord(0, 2)), 0) << unit;
    }
    // Only the opening 2: a cancelled transfer ends with neither 8 nor 83.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2}));
    const QByteArray history = TableWindowRig::History();
    // One line for each unit whose write had begun; units 4 and 5 leave no trace in the history.
    EXPECT_EQ(history.count("Table setting"), 3) << history.toStdString();
    EXPECT_FALSE(w->Busy());
}

TEST(ProgramTableWindow, AFailedTickedUnitGivesWarning83AndTheOthersTheTable)
{
    TableWindowRig r({3, 7});
    ASSERT_TRUE(r.rig->started);
    // The refused range covers all four lists, whose words run from 46420 to 46693, so nothing of
    // the table can reach unit 7. Unit 3 has no fault.
    r.rig->emu.Unit(7).EditFaults([](unitemu::UnitFaults &f) { f.nakRanges.push_back({'R', 46420, 46700}); });
    TCTabl *w = r.Open();
    // Flags count from 0, so 2 and 6 are units 3 and 7.
    TableUnitPickerSeam() = [](QWidget *, int32_t flags[PROGRAM_TABLE_ENTRIES]) { flags[2] = flags[6] = 1; };
    TableWindowRig::ChooseUnit(w, 0);
    w->SetValueCell(ProgramTableList::Speed, 9, QStringLiteral("9.50"));
    TableWindowRig::Run(w, 2);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 83}));
    EXPECT_EQ(r.rig->emu.Unit(3).ReadLong('R', ListWord(1, 9)), 950);
    EXPECT_EQ(TableWindowRig::History().count("Table setting"), 2) << "a line for the failed unit too";
}

TEST(ProgramTableWindow, CheckAgreesThenNamesTheChangedEntry)
{
    TableWindowRig r({3});
    ASSERT_TRUE(r.rig->started);
    TCTabl *w = r.Open();
    TableWindowRig::ChooseUnit(w, 3);
    w->SetValueCell(ProgramTableList::Speed, 3, QStringLiteral("12.00"));
    w->SetValueCell(ProgramTableList::Position, 4, QStringLiteral("xyz"));
    TableWindowRig::Run(w, 2);
    r.messages.Clear();
    TableWindowRig::Run(w, 5);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {92})) << "\"xyz\" is compared as the 0 it was sent as";
    EXPECT_FALSE(CCollationList);

    r.rig->emu.Unit(3).WithMemory([](unitemu::UnitMemory &m) { m.SetLong('R', ListWord(1, 3), 7777); });
    r.messages.Clear();
    TableWindowRig::Run(w, 5);
    // A difference is reported by the collation window alone, without a message number.
    EXPECT_TRUE(r.messages.Shown().empty());
    ASSERT_TRUE(CCollationList);
    // Entries that agree are not listed, so one changed word gives one line.
    ASSERT_EQ(w->CollationLines_.size(), 1) << w->CollationLines_.join(QLatin1Char('|')).toStdString();
    const QString line = w->CollationLines_.first();
    EXPECT_TRUE(line.contains(QStringLiteral("\"Speed 3\""))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("77.77"))) << line.toStdString();
}

TEST(ProgramTableWindow, FilesOf512BytesOpenAndOthersAreRefused)
{
    TableWindowRig r({});
    TCTabl *w = r.Open();
    EXPECT_TRUE(QFileInfo(ProgramFolder::File(QStringLiteral("ProgramTable"))).isDir()) << "made at creation";
    STPROGTABLE t;
    std::memset(&t, 0, sizeof t);
    // Array index 16 is entry 17. Both 5.5 and -2.25 are exact in binary, so the texts compared
    // below carry no rounding.
    t.Position[16] = 5.5f;
    t.Load[0] = -2.25f;
    QByteArray bytes(reinterpret_cast<const char *>(&t), sizeof t);
    const QString goodFile = ProgramFolder::File(QStringLiteral("ProgramTable/good.dpt"));
    const QString longFile = ProgramFolder::File(QStringLiteral("ProgramTable/long.dpt"));
    const QString shortFile = ProgramFolder::File(QStringLiteral("ProgramTable/short.dpt"));
    {
        // The files are closed, and so flushed, when this block ends. The window would otherwise
        // open them before their bytes had arrived.
        QFile g(goodFile);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(bytes);
        QFile f(longFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes + QByteArray(88, '\x55'));
        QFile s(shortFile);
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(QByteArray(511, '\x01'));
    }
    // Each press of button 0 takes the next name, so the order here is the order of the checks
    // below.
    r.fileAnswers = {goodFile, longFile, shortFile};
    w->BitBtnClick(0);
    EXPECT_EQ(w->ValueCell(ProgramTableList::Position, 17), QStringLiteral("5.50"));
    EXPECT_EQ(w->Cell(ProgramTableList::Position, 0, 5), QStringLiteral("5.50")) << "entry 17: row 0, column 5";
    EXPECT_EQ(w->ValueCell(ProgramTableList::Load, 1), QStringLiteral("-2.25"));
    w->BitBtnClick(0);
    w->BitBtnClick(0);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {9, 9})) << "a longer file and a shorter one";
    EXPECT_EQ(w->ValueCell(ProgramTableList::Position, 17), QStringLiteral("5.50")) << "grids unchanged";

    // Saved: the record whole, a letter cell as 0; a folder in the file's place gives 9.
    w->SetValueCell(ProgramTableList::Load, 1, QStringLiteral("abc"));
    const QString saved = ProgramFolder::File(QStringLiteral("ProgramTable/saved.dpt"));
    r.fileAnswers = {saved, ProgramFolder::File(QStringLiteral("ProgramTable"))};
    w->BitBtnClick(1);
    STPROGTABLE back;
    ASSERT_TRUE(ReadProgramTableFile(saved, back));
    // Four lists of 32 four-byte floats make 4 * 32 * 4 = 512 bytes.
    EXPECT_EQ(QFileInfo(saved).size(), 512);
    EXPECT_EQ(back.Load[0], 0.0f);
    EXPECT_FLOAT_EQ(back.Position[16], 5.5f);
    r.messages.Clear();
    w->BitBtnClick(1);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {9}));
}

TEST(ProgramTableWindow, TheKeypadByClickAndEnterWithTheLimitsOfInputDin)
{
    TableWindowRig r({});
    {
        QFile f(ProgramFolder::File(QStringLiteral("Input.DIN")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // LOAD and STRK get different limits, so a grid that took the wrong section would show it.
        // There is no section for Home.
        f.write("[LOAD]\nmin=-40\nmax=40\n[STRK]\nmin=-5\nmax=300\n");
    }
    SystemData->LoadUnit(1, QStringLiteral("N"));
    TCTabl *w = r.Open();
    QTableWidget *load = w->StringGrid(ProgramTableList::Load);
    QTableWidget *home = w->StringGrid(ProgramTableList::Home);
    // A click on a label does nothing; on a value cell it opens the keypad.
    const QRect label = load->visualRect(load->model()->index(2, 2));
    TableWindowRig::Click(load->viewport(), label.center());
    EXPECT_TRUE(r.keypadRanges.empty());
    r.keypadAnswers = {QStringLiteral("12.50")};
    const QRect value = load->visualRect(load->model()->index(2, 3));
    TableWindowRig::Click(load->viewport(), value.center());
    ASSERT_EQ(r.keypadRanges.size(), 1u);
    EXPECT_STREQ(r.keypadRanges[0].unit, "N");
    EXPECT_DOUBLE_EQ(r.keypadRanges[0].Max, 40.0);
    EXPECT_EQ(w->ValueCell(ProgramTableList::Load, 11), QStringLiteral("12.50"));

    // The load unit is fetched afresh at every keypad.
    SystemData->LoadUnit(1, QStringLiteral("kN"));
    // Row 7, column 7 is entry 3 * 8 + 7 + 1 = 32. The single keypad answer was used up above, so
    // this keypad counts as cancelled.
    home->setCurrentCell(7, 7);
    TableWindowRig::Key(home, Qt::Key_Return);
    ASSERT_EQ(r.keypadRanges.size(), 2u);
    EXPECT_STREQ(r.keypadRanges[1].title, "Home");
    EXPECT_DOUBLE_EQ(r.keypadRanges[1].Min, -5.0) << "Home takes Position's limits";
    EXPECT_DOUBLE_EQ(r.keypadRanges[1].Max, 300.0);
    EXPECT_EQ(w->ValueCell(ProgramTableList::Home, 32), QString()) << "a cancelled keypad changes nothing";
    load->setCurrentCell(0, 1);
    // Qt reports the Enter of the number pad as a key of its own, so both have to open the keypad.
    TableWindowRig::Key(load, Qt::Key_Enter);
    ASSERT_EQ(r.keypadRanges.size(), 3u);
    EXPECT_STREQ(r.keypadRanges[2].unit, "kN");
}

TEST(ProgramTableWindow, TransmitIsShownOnlyUnderAllOperations)
{
    // The level goes into the rig's constructor, so each level gets a new rig and new windows.
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        TableWindowRig r({}, level);
        TCTabl *w = r.Open();
        EXPECT_EQ(w->Button(2)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        for (int tag : {0, 1, 3, 4, 5, 6})
            EXPECT_TRUE(w->Button(tag)->isVisible()) << level << " button " << tag;
        STPROGTABLE t {};
        TCTabl *b = TCTabl::CreateBackupView(t, nullptr);
        b->show();
        QApplication::processEvents();
        EXPECT_EQ(b->Button(2)->isVisible(), level == LEVEL_ALL_OPERATIONS) << "backup view, level " << level;
        // Two windows exist at once here and CTabl can point to only one, so both are deleted by
        // hand before the rig goes.
        delete b;
        delete w;
    }
}

TEST(ProgramTableWindow, TheBackupViewTransmitsAndTheMenuClosesItFirst)
{
    TableWindowRig r({4});
    ASSERT_TRUE(r.rig->started);
    STPROGTABLE image;
    std::memset(&image, 0, sizeof image);
    image.Speed[6] = 3.25f;
    FakeMainHost host;
    FakeClock clock;
    WindowRegistry().Clear();
    RegisterShellWindows(WindowRegistry());
    RegisterProgramsWindows(WindowRegistry());
    {
        // The inner block destroys the main window before the registry is cleared and before the
        // host and clock it was given.
        TMain main(host, clock);
        main.show();
        // The QPointer turns null when the menu deletes the view, which is how the test sees it
        // go.
        QPointer<TCTabl> view = TCTabl::CreateBackupView(image, nullptr);
        view->show();
        QApplication::processEvents();
        EXPECT_TRUE(view->windowTitle().endsWith(QStringLiteral(" (Backup view)"))) << view->windowTitle().toStdString();
        EXPECT_EQ(view->property("Tag").toInt(), 1000);
        EXPECT_EQ(CTabl.data(), view.data()) << "the dispatcher finds the view through the global pointer";
        EXPECT_EQ(view->ValueCell(ProgramTableList::Speed, 7), QStringLiteral("3.25"));
        TableWindowRig::ChooseUnit(view, 4);
        TableWindowRig::Run(view, 2);
        EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
        EXPECT_EQ(r.rig->emu.Unit(4).ReadLong('R', ListWord(1, 7)), 325);

        main.MenuItemClick(3030);
        QApplication::processEvents();
        EXPECT_FALSE(view) << "the menu closed the backup view";
        ASSERT_TRUE(CTabl);
        EXPECT_EQ(CTabl->windowTitle(), QStringLiteral("Table setting"));
        EXPECT_NE(CTabl->property("Tag").toInt(), 1000);
        // Deleted while the main window that opened it is alive; left to the rig, it would outlive
        // that window.
        delete CTabl.data();
    }
    WindowRegistry().Clear();
}

TEST(ProgramTableWindow, PrintsThirtyTwoEntryLinesUnderTheHeader)
{
    TableWindowRig r({});
    TCTabl *w = r.Open();
    const QString pdf = ProgramFolder::File(QStringLiteral("table.pdf"));
    // Stands in for the print dialog: it sends the page to a PDF file, and true means the dialog
    // was accepted.
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    w->SetValueCell(ProgramTableList::Home, 32, QStringLiteral("98.76"));
    w->BitBtnClick(4);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The checks above have run by now; without the tool only the reading of the page's text is
    // skipped.
    if (tool.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed: the page's lines are checked on a test page elsewhere";
    QProcess p;
    // -layout keeps the columns of a row on one text line, which the line count relies on, and "-"
    // writes to standard output.
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    int header = -1;
    for (int i = 0; i < lines.size() && header < 0; ++i)
        if (lines[i].contains(QStringLiteral("Number")) && lines[i].contains(QStringLiteral("Home")))
            header = i;
    ASSERT_GE(header, 0) << lines.join(QLatin1Char('\n')).toStdString();
    QStringList entries;
    // Every line with text after the header counts as an entry, so a footer would break the count
    // of 32. The form feed pdftotext puts after a page is white space and drops out in the
    // trimming.
    for (int i = header + 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            entries << lines[i].simplified();
    ASSERT_EQ(entries.size(), 32) << entries.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(entries.first().startsWith(QStringLiteral("01"))) << entries.first().toStdString();
    EXPECT_TRUE(entries.last().startsWith(QStringLiteral("32"))) << entries.last().toStdString();
    EXPECT_TRUE(entries.last().endsWith(QStringLiteral("98.76"))) << entries.last().toStdString();
}

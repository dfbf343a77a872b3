// The debug windows offscreen against units emulated in-process: memory control (Receive, the
// single-word write, Fill, Search, CSV, the history and views files, the registry), and the
// controls that write to a unit under both operation levels.
#include "FormsIni.h"
#include "IniFile.h"
#include "MaintenanceWindows.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "ServiceListUi.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "EepromMap.h"
#include "VMKMasterAMemory.h"
#include "VMKMasterCDebu2.h"
#include "VMKMasterCDebu4.h"
#include "VMKMasterCDebu5.h"
#include "VMKMasterCDebu6.h"
#include "VMKMasterCDebu7.h"
#include "VMKMasterCTcom.h"
#include "VMKMasterCProgClear.h"
#include "VMKMasterCStopControl.h"
#include "VMKMasterSGAmpTest.h"
#include "VMKMasterCOFmt.h"
#include "SgAmpTest.h"
#include <QLineEdit>
#include "MonitorPoll.h"
#include "ToolRecords.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QButtonGroup>
#include <QAbstractButton>
#include <QTimer>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Message boxes by number; questions answered No when told so.
class TAnsweredMessages : public TNumberedMessages {
public:
    // While set, each box gets the answer No, whatever its flags ask for. Set it back to false
    // before a step that needs the question confirmed.
    bool answerNo = false;
    int Show(const QString &title, const QString &text, int flags) override
    {
        // The base class is called even when its answer is thrown away, so a refused question goes
        // through the same handling there as an accepted one.
        const int answer = TNumberedMessages::Show(title, text, flags);
        return answerNo ? MessageBoxResult::No : answer;
    }
};

// Sets up the globals the windows read (SystemData, WinComms) and takes them down again. Declare
// it first in a test: the files it writes, the windows and the emulated units all depend on it.
// The messages member comes first, so the program folder outlives the system data and the rig.
struct DebugRig {
    TAnsweredMessages messages;   // also the program folder of the test
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;

    // SystemData must point to the new object and the level must be set before the authority is
    // installed, and WinComms can be set only once the rig has created its comms. The default rig
    // has unit 2 alone, which is why the tests address that unit.
    explicit DebugRig(int level = LEVEL_ALL_OPERATIONS, std::vector<int> units = {2}, std::vector<int> lines = {})
    {
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)).Lines(std::move(lines)));
        WinComms = rig->comms.get();
    }
    // The order matters. Windows go first, because destroying one may still send a write, as the
    // LED window does. Those writes and the detached jobs are then waited for while the comms
    // object lives. Only after that are WinComms and the rig dropped, and the system data last.
    ~DebugRig()
    {
        delete AMemory.data();
        delete CDebu2.data();
        delete COFmt.data();
        // Deleting null does nothing, so windows a test did not open, or has already destroyed,
        // are skipped as long as their global pointer reads null by then. The list copies raw
        // pointers before the first delete, so no window on it may destroy another one on it.
        for (QWidget *w : {static_cast<QWidget *>(CTcom.data()), static_cast<QWidget *>(CDebu4.data()),
                           static_cast<QWidget *>(CDebu5.data()), static_cast<QWidget *>(CDebu6.data()),
                           static_cast<QWidget *>(CDebu7.data()), static_cast<QWidget *>(CProgClear.data()),
                           static_cast<QWidget *>(CStopControl.data()), static_cast<QWidget *>(SGAmpTest.data())})
            delete w;
        WaitForDetachedWrites(30000);
        EndDetachedJobs();
        // Qt does not run deferred deletes in a plain processEvents call made outside an event
        // loop, so they are sent by hand while the comms object still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        MemoryValueDialogSeam() = nullptr;
        ServiceListUi::CsvSaveDialogSeam() = nullptr;
    }
    // Takes a name inside the program folder. The ASSERT needs a void function and leaves only
    // this helper, so on a failed open the test goes on after recording the failure. The file is
    // closed when f goes out of scope, before any window reads it.
    static void WriteFile(const QString &name, const QByteArray &text)
    {
        QFile f(ProgramFolder::File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Takes a full path, unlike WriteFile. A file that cannot be opened gives an empty array,
    // which then fails the caller's comparison.
    static QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Waits for a job that a click handler returned. A null job means the handler refused to start
// one, and that fails here, so tests that expect a refusal compare the handler's result with
// nullptr instead of calling this.
void RunJob(TTransferJob *started)
{
    // The job may be deleted while events are pumped. The QPointer turns null then, and the wait
    // below takes that as finished instead of touching freed memory.
    QPointer<TTransferJob> job = started;
    ASSERT_TRUE(job) << "no transfer started";
    ASSERT_TRUE(PumpUntil([&] { return !job || job->Done(); }));
    // Lets queued handlers run after the job is done, so the caller sees the window's texts and
    // messages in their final state.
    QApplication::processEvents();
}

// Opens a window that has a unit combo named Sp_. The tag must belong to W, since the cast is not
// checked. With the default index 1 the combo stands on unit 2. The ini entry goes into the CDebu6
// section whichever W is opened, and it is written first so that it is there when the window is
// created.
template <class W>
W *Open(int tag, int unitIndex = 1)
{
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CDebu6"), QStringLiteral("SpindleIndex"), unitIndex);
    auto *w = static_cast<W *>(WindowRegistry().Obtain(tag, nullptr));
    w->Sp_->setCurrentIndex(unitIndex);
    w->show();
    QApplication::processEvents();
    // Set once more after the events of showing have run, so the index holds even if one of them
    // changed the combo. If it is still the same, Qt sends no change signal.
    w->Sp_->setCurrentIndex(unitIndex);
    return w;
}

// The words of every "W <address> 1" the unit got, in order.
std::vector<uint16_t> WordsWritten(const unitemu::UnitEmulator &emu, const std::string &request)
{
    // Only the exact request text counts, so "W C000483 1" finds single-word writes to that
    // address and not a longer write that covers it. Frames without data are skipped before the
    // first word is read.
    std::vector<uint16_t> out;
    for (const TSentFrame &f : SentFrames(emu, 2))
        if (f.text == request && !f.words.empty())
            out.push_back(f.words[0]);
    return out;
}

// This window has its unit combo in SNo_, where the index is the unit number itself: index 2 is
// unit 2. The windows opened with Open use index 1 for the same unit.
TAMemory *OpenMemory()
{
    auto *w = static_cast<TAMemory *>(WindowRegistry().Obtain(8010, nullptr));
    w->show();
    QApplication::processEvents();
    return w;
}

// Returns when the window is idle again, whether the read worked or was refused, so callers check
// the status text for the outcome.
void Receive(TAMemory *w)
{
    w->ReceiveClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
}

QString RowHeader(TAMemory *w, int row)
{
    return w->StringGrid_->model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
}
// Reads what the view displays, after formatting. A position outside the model gives an empty
// string.
QString Cell(TAMemory *w, int row, int column)
{
    return w->StringGrid_->model()->index(row, column).data().toString();
}
} // namespace

// The range is 10 columns by 5 rows from D1000, so it ends at D1049. The seeded words sit at its
// edges: 7 and 0xFFFF in the first two cells, and 0x1234 in row 4, column 9 (1000 + 4 * 10 + 9).
TEST(MemoryControlWindow, ReceivesEditsFillsAndSearchesUnit2)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    rig.rig->emu.Unit(2).WriteWords('D', 1000, {7, 0xFFFF});
    rig.rig->emu.Unit(2).WriteWords('D', 1049, {0x1234});
    TAMemory *w = OpenMemory();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Memory control"));
    w->SNo_->setCurrentIndex(2);
    w->Adr_->setEditText(QStringLiteral("d1000"));
    w->Col_->setText(QStringLiteral("10"));
    w->Row_->setText(QStringLiteral("5"));
    EXPECT_FALSE(w->FillAndSearchEnabled());   // nothing received yet
    Receive(w);
    EXPECT_EQ(w->Adr_->currentText(), QStringLiteral("D1000"));
    EXPECT_EQ(w->StatusText(0), QStringLiteral("D001000 - D001049"));
    // The count is one more than the rows of data: 5 rows give 6, and a failed receive leaves 1.
    EXPECT_EQ(w->GridRowCount(), 6);
    EXPECT_EQ(RowHeader(w, 0), QStringLiteral("D001000"));
    EXPECT_EQ(RowHeader(w, 4), QStringLiteral("D001040"));
    // The decimal view treats words as signed 16-bit numbers, so 0xFFFF reads -1.
    EXPECT_EQ(Cell(w, 0, 1), QStringLiteral("-1"));
    EXPECT_EQ(Cell(w, 4, 9), QString::number(0x1234));
    EXPECT_EQ(w->BitBtn1_->text(), QStringLiteral("Receive"));
    EXPECT_NE(w->Adr_->findText(QStringLiteral("D1000")), -1);   // into the history
    // Changing the number base reformats the words already held. No Receive is needed, and the new
    // text is there at once.
    w->Dec_->setCurrentIndex(1);
    EXPECT_EQ(Cell(w, 4, 9), QStringLiteral("1234"));

    // One word written and read back; the dialog gets the cell's address and word.
    QString askedCaption;
    // Stands in for the modal dialog, which would block the test. Returning true accepts the
    // value, and -2 travels as the word 0xFFFE.
    MemoryValueDialogSeam() = [&](QWidget *, const QString &caption, bool hex, int16_t *value) {
        askedCaption = caption;
        EXPECT_TRUE(hex);
        *value = -2;
        return true;
    };
    // Row 2, column 3 of a grid 10 wide is offset 23, so the dialog must name D001023 and the
    // write must land there.
    w->EditCell(2, 3);
    ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
    EXPECT_EQ(askedCaption, QStringLiteral("D001023"));
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWords('D', 1023, 1), std::vector<uint16_t>{0xFFFE});
    EXPECT_EQ(Cell(w, 2, 3), QStringLiteral("FFFE"));
    EXPECT_EQ(w->StatusText(2), QString());

    // Search FFFF in HEX marks both -1 words red; the next Receive clears the marks.
    MemoryValueDialogSeam() = [](QWidget *, const QString &, bool hex, int16_t *value) {
        *value = MemoryControl::ParseWordValue(QStringLiteral("FFFF"), hex);
        return true;
    };
    w->SearchClick();
    // The search works on the received words without a transfer, so the marks are checked without
    // waiting. Of the words this test put in, D1001 alone equals FFFF: D1000 holds 7 and D1023 now
    // holds FFFE.
    EXPECT_TRUE(w->Image().Marked(0, 1));
    EXPECT_FALSE(w->Image().Marked(0, 0));
    EXPECT_EQ(w->StringGrid_->model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    // Fill writes every row of the range, then shows it.
    MemoryValueDialogSeam() = [](QWidget *, const QString &, bool, int16_t *value) {
        *value = 0x55;
        return true;
    };
    w->FillClick();
    // An idle window is not enough here, because the fill is followed by a receive. Five rows and
    // no active search show that a fresh image has replaced the searched one. The second wait then
    // covers the end of that receive.
    ASSERT_TRUE(PumpUntil([w] { return !w->Busy() && w->Image().rows == 5 && !w->Image().searchActive; }));
    ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWords('D', 1000, 50), std::vector<uint16_t>(50, 0x55));
    // D1050 is the first word after the range and must keep its 0, so a fill that runs one word
    // too far is caught.
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWords('D', 1050, 1), std::vector<uint16_t>{0});
    EXPECT_FALSE(w->Image().Marked(0, 1));
    EXPECT_EQ(Cell(w, 3, 3), QStringLiteral("0055"));
}

// A refused Receive ends with the text Error and a grid count of 1, and leaves the frame log
// empty. The log is cleared before each try, so the check covers that try alone.
TEST(MemoryControlWindow, UnitsTheLinkDoesNotServeShowErrorWithoutAFrame)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    TAMemory *w = OpenMemory();
    for (int unit : {0, 99}) {
        rig.rig->emu.ClearFrameLog();
        w->SNo_->setCurrentIndex(unit);
        Receive(w);
        EXPECT_EQ(w->StatusText(0), QStringLiteral("Error")) << unit;
        EXPECT_EQ(w->GridRowCount(), 1) << unit;
        EXPECT_TRUE(rig.rig->Requests().empty()) << unit;
    }
    w->SNo_->setCurrentIndex(2);
    // Here the unit is served but the range is not possible: 20 words from D999990 would end at
    // D1000009, which no longer fits the six digits of an address. It has to be refused before a
    // frame goes out.
    w->Adr_->setEditText(QStringLiteral("D999990"));
    w->Col_->setText(QStringLiteral("20"));
    w->Row_->setText(QStringLiteral("1"));
    rig.rig->emu.ClearFrameLog();
    Receive(w);
    EXPECT_EQ(w->StatusText(0), QStringLiteral("Error"));
    EXPECT_TRUE(rig.rig->Requests().empty());
}

// Both files have to be in the program folder before the window opens, since their entries are
// expected in the combos right after that.
TEST(MemoryControlWindow, FilesSettingsAndCsv)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    // Twelve lines D000001 to D000012, two more than the file keeps on closing, so that the
    // trimming can be seen.
    QByteArray history;
    for (int i = 1; i <= 12; ++i)
        history += QStringLiteral("D%1\r\n").arg(i, 6, 10, QLatin1Char('0')).toLatin1();
    DebugRig::WriteFile(QStringLiteral("MemoryControlAddress.dls"), history);
    // The fields are name, address, columns, rows and the number base (1 is HEX). The second entry
    // has just a name and an address, so choosing it must leave the other settings alone. Quotes
    // around a name are not part of it.
    DebugRig::WriteFile(QStringLiteral("MemoryControlItems.dls"),
                        "\"Tool record\",R000200,10,3,1\nSerial,C001000\n");
    rig.rig->emu.Unit(2).WriteWords('R', 200, {0xFFFF, 42});
    TAMemory *w = OpenMemory();
    EXPECT_EQ(w->Adr_->count(), 12);
    ASSERT_EQ(w->Nam_->count(), 2);
    EXPECT_EQ(w->Nam_->itemText(0), QStringLiteral("Tool record"));
    w->NameChange(0);
    EXPECT_EQ(w->Adr_->currentText(), QStringLiteral("R000200"));
    EXPECT_EQ(w->Col_->text(), QStringLiteral("10"));
    EXPECT_EQ(w->Row_->text(), QStringLiteral("3"));
    EXPECT_EQ(w->Dec_->currentIndex(), 1);
    w->NameChange(1);   // only the address changes
    EXPECT_EQ(w->Adr_->currentText(), QStringLiteral("C001000"));
    EXPECT_EQ(w->Col_->text(), QStringLiteral("10"));
    EXPECT_EQ(w->Dec_->currentIndex(), 1);
    w->NameChange(0);

    // Counts are limited when the edit is finished, to the maximum passed in: 250 columns become
    // 100 and 5000 rows become 2000.
    w->Col_->setText(QStringLiteral("250"));
    w->CountEditDone(w->Col_, 100);
    EXPECT_EQ(w->Col_->text(), QStringLiteral("100"));
    w->Col_->setText(QStringLiteral("2"));
    w->Row_->setText(QStringLiteral("5000"));
    w->CountEditDone(w->Row_, 2000);
    EXPECT_EQ(w->Row_->text(), QStringLiteral("2000"));
    w->Row_->setText(QStringLiteral("1"));
    w->SNo_->setCurrentIndex(2);
    Receive(w);
    const QString csv = ProgramFolder::File(QStringLiteral("grid.csv"));
    ServiceListUi::CsvSaveDialogSeam() = [csv](QWidget *) { return csv; };
    w->SaveClick();
    // The file follows the view: HEX is on, so 42 is saved as 002A. Each field after the first is
    // padded on the left to six characters, headings included.
    EXPECT_EQ(DebugRig::ReadFile(csv), QByteArray("Address,    00,    01\nR000200,  FFFF,  002A\n"));

    // The files are read only after both the close and the destruction have run, so it does not
    // matter which of the two saves them.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QByteArray> kept = DebugRig::ReadFile(ProgramFolder::File(QStringLiteral("MemoryControlAddress.dls")))
                                       .split('\n');
    // 12 old + R000200 received: the newest 10 stay.
    ASSERT_EQ(kept.size(), 11);   // ten lines and the empty rest after the last break
    // Thirteen addresses less the oldest three: D000001 to D000003 go, D000004 becomes the first
    // line and R000200 the tenth. C001000 was chosen but not received, so it is not among them.
    EXPECT_EQ(kept.first(), QByteArray("D000004"));
    EXPECT_EQ(kept.at(9), QByteArray("R000200"));
    TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("AMemory"), QStringLiteral("SpindleNo"), -1), 2);
    EXPECT_EQ(ini.ReadString(QStringLiteral("AMemory"), QStringLiteral("Adr"), QString()), QStringLiteral("R000200"));
}

// Each pass builds its own rig, so the window is created under the level being tested. Receive
// must work under both levels, because it changes nothing in the unit.
TEST(MemoryControlWindow, FillAndTheWordEditAreUnitChanges)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        DebugRig rig(level);
        RegisterMaintenanceWindows(WindowRegistry());
        TAMemory *w = OpenMemory();
        // findChild finds the action only if the menu is its parent. An action merely added to the
        // menu can belong to another object, so the menu's own list is searched as well.
        QAction *fill = w->PopupMenu_->findChild<QAction *>(QStringLiteral("FillMemory"));
        if (!fill)
            for (QAction *a : w->PopupMenu_->actions())
                if (a->objectName() == QLatin1String("FillMemory"))
                    fill = a;
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        // A cell's edit writes the word: it opens only under "All operations".
        w->SNo_->setCurrentIndex(2);
        Receive(w);
        bool asked = false;
        // Returning false cancels the dialog, so no word is written. What counts is whether the
        // dialog was asked for at all.
        MemoryValueDialogSeam() = [&asked](QWidget *, const QString &, bool, int16_t *) {
            asked = true;
            return false;
        };
        w->EditCell(0, 0);
        EXPECT_EQ(asked, level == LEVEL_ALL_OPERATIONS) << level;
        delete w;
    }
}

// A page is 16 bytes, so page 2 covers the addresses 32 to 47. The byte view has 16 rows and the
// word view 8, with addresses two apart. The low byte of a word has the lower address: 0x3412
// gives 0x12 (18) at 32 and 0x34 (52) at 33.
TEST(EepromMapWindow, PagesInBothViewsEditsWritesAndClears)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    const uint16_t page[8] = {0x3412, 0x7856, 0, 0, 0, 0, 0, 0};
    // Written before the window exists, because the window reads its page when it is shown.
    ASSERT_TRUE(EepromMap::WritePage(*rig.rig->comms, 2, 2, page));
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CDebu2"), QStringLiteral("SpindleNo"), 1);
        ini.WriteInteger(QStringLiteral("CDebu2"), QStringLiteral("Page"), 2);
    }
    rig.rig->emu.ClearFrameLog();
    auto *w = static_cast<TCDebu2 *>(WindowRegistry().Obtain(8020, nullptr));
    w->show();
    ASSERT_TRUE(PumpUntil([w] { return w->CellText(1, 2) == QLatin1String("52"); }));   // read at show
    EXPECT_EQ(w->windowTitle(), QStringLiteral("EEPROM map"));
    EXPECT_EQ(w->CellText(0, 1), QStringLiteral("32"));
    EXPECT_EQ(w->CellText(15, 1), QStringLiteral("47"));
    EXPECT_EQ(w->CellText(0, 2), QStringLiteral("18"));   // 0x12
    EXPECT_EQ(w->StringGrid_->rowCount(), 16);

    // TypeChange is called by hand after the index is set, so that RunJob gets the job it returns.
    w->Typ_->setCurrentIndex(1);
    RunJob(w->TypeChange());
    w->SetHex(true);
    EXPECT_EQ(w->StringGrid_->rowCount(), 8);
    // The word view puts the bytes in address order, so the word 0x3412 appears as 1234 in the
    // grid.
    EXPECT_EQ(w->CellText(0, 2), QStringLiteral("1234"));
    EXPECT_EQ(w->CellText(1, 2), QStringLiteral("5678"));
    EXPECT_EQ(w->CellText(1, 1), QStringLiteral("34"));
    EXPECT_EQ(w->CellText(7, 1), QStringLiteral("46"));
    EXPECT_EQ(w->EditorText(0), QStringLiteral("3412"));   // the editor shows the word as it travels

    // Back to bytes: the page is read again.
    rig.rig->emu.ClearFrameLog();
    w->Typ_->setCurrentIndex(0);
    RunJob(w->TypeChange());
    EXPECT_FALSE(rig.rig->Requests().empty());
    EXPECT_EQ(w->StringGrid_->rowCount(), 16);
    w->SetHex(false);
    // The typed number is kept whole in Values, but a cell holds one byte: 300 - 256 = 44, which
    // is 0x2C. The write joins it with the untouched 0x34 at the next address, giving 0x342C
    // below.
    w->EditDone(0, QStringLiteral("300"));
    EXPECT_EQ(w->Values()[0], 300);
    EXPECT_EQ(w->CellText(0, 2), QStringLiteral("44"));
    rig.messages.Clear();
    RunJob(w->WriteClick());
    EXPECT_EQ(rig.messages.Shown(), (std::vector<int>{2, 8}));
    EXPECT_EQ(rig.rig->emu.Unit(2).MailboxItem(2)[0], 0x342C);

    // Another unit reads nothing until asked.
    rig.rig->emu.ClearFrameLog();
    w->SNo_->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_TRUE(rig.rig->Requests().empty());
    // Back to the unit that holds the page, or the clear below would go to a unit the rig does not
    // have.
    w->SNo_->setCurrentIndex(1);

    rig.messages.Clear();
    RunJob(w->ClearClick());
    EXPECT_EQ(rig.messages.Shown(), (std::vector<int>{1, 8}));
    EXPECT_EQ(rig.rig->emu.Unit(2).MailboxItem(2)[0], 0);
    EXPECT_EQ(rig.rig->emu.Unit(2).MailboxItem(32)[0], 0);
}

// Qt reports a child widget as visible only when its window is shown, so show() must come before
// these checks. BitBtn2 must stay available under both levels.
TEST(EepromMapWindow, WriteAndClearAreUnitChanges)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        DebugRig rig(level);
        RegisterMaintenanceWindows(WindowRegistry());
        TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CDebu2"), QStringLiteral("SpindleNo"), 1);
        auto *w = static_cast<TCDebu2 *>(WindowRegistry().Obtain(8020, nullptr));
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->BitBtn1_->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        EXPECT_EQ(w->BitBtn3_->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        EXPECT_TRUE(w->BitBtn2_->isVisible());
        delete w;
    }
}

TEST(DebugTestWindows, CommunicationTestStartStopAndCounters)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    auto *w = Open<TCTcom>(8040);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Communication test"));
    // The command is the button's number plus one, and a stop adds 20 to it: button 3 starts with
    // 4 and stops with 24.
    w->Rg1_->button(3)->setChecked(true);
    rig.rig->emu.ClearFrameLog();
    w->StartClick();
    EXPECT_FALSE(w->Setting_->isEnabled());
    WaitForDetachedWrites(30000);
    // C484 and C485 feed the two counter labels. They are set once the start write is through. The
    // counters are unsigned, so 0xFFFF must read 65535 and not -1.
    rig.rig->emu.Unit(2).WriteWords('C', 484, {0xFFFF, 3});
    ASSERT_TRUE(PumpUntil([w] { return w->LCnt_->text() == QLatin1String("65535"); }));
    EXPECT_EQ(w->ECnt_->text(), QStringLiteral("3"));
    w->StopClick();
    EXPECT_TRUE(w->Setting_->isEnabled());
    WaitForDetachedWrites(30000);
    EXPECT_EQ(WordsWritten(rig.rig->emu, "W C000483 1"), (std::vector<uint16_t>{4, 24}));

    // Closed while running: the stop goes first.
    w->StartClick();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WaitForDetachedWrites(30000);
    // A start and a stop still on their way both send what is current when they go: the stop.
    const std::vector<uint16_t> commands = WordsWritten(rig.rig->emu, "W C000483 1");
    // The log has not been cleared since the first start, so it holds two writes from each run.
    // The third may carry either command, which is why only the last one is compared.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands.back(), 24);
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWord('C', 483), 24);
}

TEST(DebugTestWindows, RotarySwitchesAndSw1Bits)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    // Bits 0 and 7 are set, so the first and the last cell read ON. In C19 the upper digit of 0x5A
    // belongs to Sw1_ (5) and the lower one to Sw2_ (10, shown in decimal).
    rig.rig->emu.Unit(2).SetSwitch(0x0081);
    rig.rig->emu.Unit(2).WriteWords('C', 19, {0x005A});
    auto *w = Open<TCDebu4>(8050);
    ASSERT_TRUE(PumpUntil([w] { return w->Sw1_->text() == QLatin1String("5"); }));
    EXPECT_EQ(w->Sw2_->text(), QStringLiteral("10"));
    QStringList cells;
    for (int c = 0; c < 8; ++c)
        cells << w->Sw1Cell(c);
    EXPECT_EQ(cells, (QStringList{"ON", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "ON"}));
}

TEST(DebugTestWindows, AngleLedWordAndAllCloseLeavesTheLedsOff)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    auto *w = Open<TCDebu5>(8060);
    // LED 1 Green, LED 2 Orange, LED 3 Red, LED 4 Orange.
    const int choice[4] = {1, 1, 2, 3};
    for (int g = 0; g < 4; ++g)
        w->Led_[g]->button(choice[g])->click();
    // The first two LEDs take one bit each and the other two take two bits each: 1 + 1 * 2 + 2 * 4
    // + 3 * 16 = 59, which is 0x3B. By the same rule choice 2 on the last LED alone gives 0x20
    // further down.
    EXPECT_EQ(w->LedWord(), 0x3B);
    WaitForDetachedWrites(30000);
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWord('D', 8578), 0x3B);

    // All close destroys the window without asking it; a pattern still on its way must not
    // land after the 0.
    w->Led_[2]->button(1)->click();
    delete w;
    WaitForDetachedWrites(30000);
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWord('D', 8578), 0);
    const std::vector<uint16_t> led = WordsWritten(rig.rig->emu, "W D008578 1");
    // How many patterns were sent before the end is left open, because quick clicks may overtake
    // each other. The last write has to be the 0.
    ASSERT_FALSE(led.empty());
    EXPECT_EQ(led.back(), 0);

    // Its own close does the same.
    w = Open<TCDebu5>(8060);
    w->Led_[3]->button(2)->click();
    WaitForDetachedWrites(30000);
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWord('D', 8578), 0x20);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WaitForDetachedWrites(30000);
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWord('D', 8578), 0);
}

TEST(DebugTestWindows, StrokeMonitorScaleAndTheRecordThatCannotPlaceAnything)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    STTOOLDATA tool {};
    // The record is read first and then written back with a few fields changed, so its other
    // fields keep the unit's values. The fourth argument is 0 to read and 1 to write, and a result
    // of 0 means success.
    ASSERT_EQ(rig.rig->comms->TransferToolParameters(2, 1, 0, &tool), 0);
    tool.Gear_rate = 1.0f;
    tool.Lead = 1000;
    tool.enc_base_reso = 10000;   // the pulses the unit keeps: reso x magnify
    tool.enc_magnify = 1;
    tool.Maxmum_stroke = 2500.0f;
    ASSERT_EQ(rig.rig->comms->TransferToolParameters(2, 1, 1, &tool), 0);
    auto *w = Open<TCDebu6>(8070);
    ASSERT_TRUE(PumpUntil([w] { return !w->Blank(); }));
    EXPECT_TRUE(w->MStr_->text().startsWith(QStringLiteral("2500")));
    EXPECT_TRUE(w->SHom2_->text().startsWith(QStringLiteral("System home ( "))) << w->SHom2_->text().toStdString();
    EXPECT_NE(w->SHom2_->text(), QStringLiteral("System home ( Error )"));
    EXPECT_GT(w->Scale().bevel3Height, 0);
    // This text is filled by polling and not by the tool record, so it shows that the timer is
    // running.
    ASSERT_TRUE(PumpUntil([w] { return !w->Spd_->text().isEmpty(); }));   // polled

    // With a stroke of 0 there is no scale to place anything on. The window was showing good
    // values just before, so this also checks that the old texts and the bar are cleared and that
    // polling stops.
    tool.Maxmum_stroke = 0.0f;
    ASSERT_EQ(rig.rig->comms->TransferToolParameters(2, 1, 1, &tool), 0);
    w->UnitChange();
    // Makes sure a new read has really begun. Without it the next wait could end at once on the
    // state left by the earlier read.
    ASSERT_TRUE(w->ToolReading());
    ASSERT_TRUE(PumpUntil([w] { return !w->ToolReading(); }));   // the record was read
    QApplication::processEvents();
    EXPECT_TRUE(w->Blank());
    EXPECT_FALSE(w->Polling());
    EXPECT_FALSE(w->Timer_->isActive());
    EXPECT_EQ(w->SHom2_->text(), QStringLiteral("System home ( Error )"));
    EXPECT_EQ(w->MStr_->text(), QString());
    EXPECT_EQ(w->BarHeight(), 0);
}

TEST(DebugTestWindows, TransmissionRateFieldsAndRun)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    auto *w = Open<TCDebu7>(8080);
    EXPECT_EQ(w->Adr_->text(), QString());   // first open: no keys yet
    EXPECT_EQ(w->Suu_->text(), QString());
    EXPECT_EQ(w->Cnt_->text(), QString());
    w->Syu_->setCurrentIndex(2);
    w->Adr_->setText(QStringLiteral("0"));
    // Above the limit on purpose: StartClick must cut it to 10000 and show that in the field. The
    // count of 0 below still gives one access.
    w->Suu_->setText(QStringLiteral("20000"));
    w->Cnt_->setText(QStringLiteral("0"));
    rig.rig->emu.ClearFrameLog();
    // The handler is called directly, so the button is put into the pressed state by hand. The
    // window has to release it when the run ends.
    w->Start_->setChecked(true);
    w->StartClick(true);
    EXPECT_EQ(w->Suu_->text(), QStringLiteral("10000"));
    ASSERT_TRUE(PumpUntil([w] { return !w->Running(); }));
    EXPECT_EQ(w->Result().accesses, 1);
    EXPECT_EQ(w->Ncn_->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->Mtm_->text().isEmpty());
    EXPECT_FALSE(w->Start_->isChecked());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CDebu7"), QStringLiteral("Suu"), QString()),
              QStringLiteral("10000"));
}

namespace {
constexpr uint32_t kSlotWords = 1056;
// Slots count from 1: slot 1 starts at R700, slot 2 at R1756 and slot 12 at R12316. Slot 31 ends
// at R33435, well below the 31 words at R47068. A slot of 0 would wrap around, as the arithmetic
// is unsigned.
uint32_t SlotAddress(int slot) { return 700 + kSlotWords * uint32_t(slot - 1); }
} // namespace

TEST(ProgramClearWindow, NoSendsNothingAndAFailedSlotStopsTheClear)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    auto &unit = rig.rig->emu.Unit(2);
    ASSERT_TRUE(unit.WriteWords('R', 47068, std::vector<uint16_t>(31, 1)));
    // Each slot is filled with its own number, so whatever is left after the clear shows which
    // slot it belongs to.
    for (int slot = 1; slot <= 31; ++slot)
        ASSERT_TRUE(unit.WriteWords('R', SlotAddress(slot), std::vector<uint16_t>(kSlotWords, uint16_t(slot))));
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CProgClear"), QStringLiteral("SpindleIndex"), 1);
    auto *w = static_cast<TCProgClear *>(WindowRegistry().Obtain(8140, nullptr));
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Program clear"));
    EXPECT_EQ(w->Sp_->currentText(), QStringLiteral("02"));

    rig.messages.answerNo = true;
    rig.rig->emu.ClearFrameLog();
    // A null result means that no job was started. The empty log confirms that the question comes
    // before the first frame.
    EXPECT_EQ(w->ClearClick(), nullptr);
    EXPECT_TRUE(rig.rig->Requests().empty());
    rig.messages.answerNo = false;

    // The unit refuses writes anywhere in slot 12 and nowhere else, so the clear fails part way
    // through with slots still to go.
    unit.EditFaults([](auto &f) { f.nakRanges.push_back({'R', SlotAddress(12), SlotAddress(12) + kSlotWords - 1}); });
    rig.messages.Clear();
    RunJob(w->ClearClick());
    EXPECT_EQ(rig.messages.Shown(), (std::vector<int>{1, 6}));
    EXPECT_EQ(unit.ReadWords('R', 47068, 31), std::vector<uint16_t>(31, 0));
    // Slots 1 to 11 are zero and slots 12 to 31 keep their numbers. The 31 words at R47068 are
    // zero as well, although the clear did not finish.
    for (int slot = 1; slot <= 31; ++slot)
        EXPECT_EQ(unit.ReadWords('R', SlotAddress(slot), kSlotWords),
                  std::vector<uint16_t>(kSlotWords, slot < 12 ? 0 : uint16_t(slot)))
            << slot;
}

TEST(StopControlWindow, ReceiveChoosesAndTransmitWritesRefusedWithoutAChoice)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CStopControl"), QStringLiteral("SpindleIndex"), 1);
    auto *w = static_cast<TCStopControl *>(WindowRegistry().Obtain(8150, nullptr));
    w->show();
    QApplication::processEvents();
    // Nothing is chosen until a receive or the user does so. The -1 keeps that apart from choice
    // 0, which is a valid value to send.
    EXPECT_EQ(w->Choice(), -1);
    rig.rig->emu.ClearFrameLog();
    rig.messages.Clear();
    EXPECT_EQ(w->TransmitClick(), nullptr);
    EXPECT_EQ(rig.messages.Shown(), std::vector<int>{185});
    EXPECT_TRUE(rig.rig->Requests().empty());

    rig.rig->emu.Unit(2).WriteWords('R', 693, {1});
    rig.messages.Clear();
    RunJob(w->ReceiveClick());
    EXPECT_EQ(w->Choice(), 1);
    EXPECT_EQ(rig.messages.Shown(), std::vector<int>{8});
    // The unit's word is put back to 0 after the receive, so the 1 found after transmitting can
    // only have come from the window.
    rig.rig->emu.Unit(2).WriteWords('R', 693, {0});
    RunJob(w->TransmitClick());
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWord('R', 693), 1);

    w->RadioGroup_->button(0)->setChecked(true);
    RunJob(w->TransmitClick());
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWord('R', 693), 0);
}

TEST(SgAmpTestWindow, HiddenItemOpensThroughTheRegistryAndAnswers)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        DebugRig rig(level);
        RegisterMaintenanceWindows(WindowRegistry());
        ASSERT_TRUE(WindowRegistry().Has(8160));
        TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("SGAmpTest"), QStringLiteral("ComboBox_SNo_ItemIndex"), 1);
        auto *w = static_cast<TSGAmpTest *>(WindowRegistry().Obtain(8160, nullptr));
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("SG amp test"));
        EXPECT_EQ(w->BitBtn1_->isVisible(), level == LEVEL_ALL_OPERATIONS);
        // Without the transmit button there is nothing more to try. The window is left open here,
        // and the rig's destructor removes it before the next level starts.
        if (level == LEVEL_MONITOR_ONLY)
            continue;
        w->ComboBox_Cmd_->setCurrentIndex(SgAmp::kVersionCommand);
        EXPECT_FALSE(w->Edit_Value_->isEnabled());   // a read takes no value
        RunJob(w->TransmitClick());
        EXPECT_EQ(w->Edit_Anser_->text(), QStringLiteral("V1.02"));

        w->ComboBox_Cmd_->setCurrentIndex(2);
        EXPECT_TRUE(w->Edit_Value_->isEnabled());
        // Not a number, although this command takes one. The answer must be ERROR with a reason
        // shown, and the log must hold two single-word writes to C425 and nothing else.
        w->Edit_Value_->setText(QStringLiteral("abc"));
        rig.rig->emu.ClearFrameLog();
        RunJob(w->TransmitClick());
        EXPECT_EQ(w->Edit_Anser_->text(), QStringLiteral("ERROR"));
        EXPECT_FALSE(w->Label_Reason_->text().isEmpty());
        EXPECT_EQ(rig.rig->Requests(), (std::vector<std::string>{"W C000425 1", "W C000425 1"}));
    }
}

TEST(MemoryControlWindow, AutoReceiveRepeatsAndStops)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    TAMemory *w = OpenMemory();
    w->SNo_->setCurrentIndex(2);
    w->Adr_->setEditText(QStringLiteral("D000100"));
    w->Col_->setText(QStringLiteral("4"));
    w->Row_->setText(QStringLiteral("2"));
    rig.rig->emu.ClearFrameLog();
    w->AutoReceive(200);
    // Counts the reads of the first row (4 words from D100), so one pass over the range counts
    // once. Two of them prove that the receive was repeated. The range is 4 by 2 words and so ends
    // at D107.
    const auto reads = [&rig] {
        int n = 0;
        for (const std::string &r : rig.rig->Requests())
            n += r == "R D000100 4" ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return reads() >= 2; }));
    EXPECT_EQ(w->StatusText(0), QStringLiteral("D000100 - D000107"));
    // An interval of 0 ends the repetition.
    w->AutoReceive(0);
    EXPECT_FALSE(w->Timer_->isActive());
}

TEST(DebugTestWindows, CommunicationTestSettingOpensThePortSetting)
{
    DebugRig rig;
    RegisterMaintenanceWindows(WindowRegistry());
    // Set before the click, because the port setting window is created by it.
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("COFmt"), QStringLiteral("SpindleNo"), 1);
    auto *w = Open<TCTcom>(8040);
    EXPECT_TRUE(w->Setting_->isEnabled());
    w->SettingClick();
    QApplication::processEvents();
    ASSERT_TRUE(COFmt);
    EXPECT_TRUE(COFmt->isVisible());
    // Kept to compare after the second click: if that click made a new window, the global would
    // point to a different object.
    TCOFmt *first = COFmt;
    w->SettingClick();   // shown again, not a second one
    EXPECT_EQ(COFmt.data(), first);
}

TEST(DebugTestWindows, ALoopTestStoppedOnOneUnitStaysStoppedWhenAnotherStarts)
{
    // Each unit on a line of its own: the two writes go at the same time, and on the rig's fake
    // clock a second access waiting for a busy line would give up at once.
    DebugRig rig(LEVEL_ALL_OPERATIONS, {2, 3}, {0, 1});
    RegisterMaintenanceWindows(WindowRegistry());
    auto *w = Open<TCTcom>(8040);
    w->StartClick();
    WaitForDetachedWrites(30000);
    ASSERT_EQ(rig.rig->emu.Unit(2).ReadWord('C', 483), 1);
    // Stop on unit 2 and start on unit 3 at once: the stop must still reach unit 2.
    w->StopClick();
    // Index 2 is unit 3. The combo moves on without waiting for the stop, so that write has to
    // remember the unit it was meant for and not look at the combo when it goes out.
    w->Sp_->setCurrentIndex(2);
    w->StartClick();
    WaitForDetachedWrites(30000);
    // The first button is in use, so a start is 1 and a stop is 1 + 20 = 21. Unit 2 must end
    // stopped while unit 3 runs.
    EXPECT_EQ(rig.rig->emu.Unit(2).ReadWord('C', 483), 21);
    EXPECT_EQ(rig.rig->emu.Unit(3).ReadWord('C', 483), 1);
    // Now the combo stands on unit 3, so this stop must go there.
    w->StopClick();
    WaitForDetachedWrites(30000);
    EXPECT_EQ(rig.rig->emu.Unit(3).ReadWord('C', 483), 21);
}

// The fieldbus and servo-amplifier windows offscreen, against units emulated in-process on a
// loopback network of their own: static items placed, filed, printed, sent and read back; the
// fieldbus monitor's log; the amplifier's I/O forcing, torque monitor and free message, and what
// each leaves in the unit when the window goes.
#include "FormsIni.h"
#include "IniFile.h"
#include "MaintenanceWindows.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "VMKMasterCAnybusMoni.h"
#include "VMKMasterCAnybusMonitorInterval.h"
#include "VMKMasterCAnybusMonitorSetting.h"
#include "VMKMasterCM3jaDebug.h"
#include "VMKMasterCM3jaI.h"
#include "VMKMasterCM3jaPr.h"
#include "VMKMasterCM3jaT.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers every message box at once, so a modal box cannot hold up a test, and records what was
// shown. Tests compare the whole list in numbers, which checks the order of the messages and that
// no others appeared; they clear it between steps to look at one step alone.
class TBoxes : public IMessageBox {
public:
    int Show(const QString &title, const QString &text, int flags) override
    {
        // The title carries the message number because SetUp writes a Message.dls whose titles are
        // "m" plus the number: "m164" is recorded as 164. A title that does not begin with "m" is
        // recorded as -1, so a box from outside that table still shows up in the list.
        numbers.push_back(title.startsWith(QLatin1Char('m')) ? title.mid(1).toInt() : -1);
        texts.push_back(text);
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> numbers;
    QStringList texts;
};

// Three groups, which become the three entries of the input side's group list. Key 150 carries
// "%s" and is the item placed with a judge table; key 12 is a plain item; key 300 is there to be
// left out of the list.
const QByteArray kInputList = "[Load]\r\n1=0,\"Peak load\",load\r\n2=0,Rate(%s),loadrate\r\n"
                              "[Stroke]\r\n12=0,Stroke\r\n300=0,Never\r\n"
                              "[Judge]\r\n150=0,Judge(%s),load\r\n151=0,\"Judge count\"\r\n";
const QByteArray kOutputList = "[Control]\r\n20=0,\"Start request\"\r\n21=0,\"Stop request\"\r\n";

// Gives each test its own program folder, message table, item lists and user level. The emulated
// units are not started here: a test calls Start with the units and the profile it needs, and one
// that only edits or prints tables goes without.
class FieldbusAmpWindows : public ::testing::Test {
protected:
    // The files and globals must be in place before a test creates a window. Tests that need a
    // lower user level or INI entries set them after this and before they create the window.
    void SetUp() override
    {
        // The lambda is called on the spot and builds messages 0 to 199, one line each, such as
        // "m6","text 6". A message number of 200 or more would have no entry here.
        WriteFile(QStringLiteral("Message.dls"), [] {
            QByteArray b;
            for (int n = 0; n < 200; ++n)
                b += QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1();
            return b;
        }());
        WriteFile(QStringLiteral("AnybusMonitorList_Inp.din"), kInputList);
        WriteFile(QStringLiteral("AnybusMonitorList_Out.din"), kOutputList);
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        SystemData = new TSystemData;
        SystemData->UserLevel_ = LEVEL_ALL_OPERATIONS;
        Msge = new TMsge(&boxes_);
        MessageBoxSeam::Set(&boxes_);
        InstallOperationAuthority();
    }
    // The order matters. Windows go first, while the message object, the system data and the
    // communication they may use still exist; then deferred deletions and detached jobs are
    // finished; only then are the globals cleared and the rig destroyed. Destroying the rig
    // earlier would leave WinComms pointing at a dead object during a window's closing writes.
    void TearDown() override
    {
        // The windows are reached through guarded pointers that are null once a window has gone,
        // and deleting null does nothing. A test may therefore close or delete its window itself
        // or leave it to these lines.
        delete CAnybusMonitorSetting.data();
        delete CAnybusMoni.data();
        delete CAnybusMonitorInterval.data();
        delete CM3jaI.data();
        delete CM3jaT.data();
        delete CM3jaPr.data();
        delete CM3jaDebug.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EndDetachedJobs();
        AnybusItemFileDialogSeam() = nullptr;
        PrintDialogSeam() = nullptr;
        MessageBoxSeam::Set(nullptr);
        delete Msge;
        Msge = nullptr;
        delete SystemData;
        SystemData = nullptr;
        WinComms = nullptr;
        rig_.reset();
        ProgramFolder::SetProgramBaseName(QString());
    }
    // Replaces a file of that name if there is one. The ASSERT leaves only this helper, not the
    // calling test, so after a failed open the test goes on without the file.
    void WriteFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(folder_.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Brings up the emulated units and makes their communication object the one the windows use.
    // Call it before a window starts a transfer. The rig keeps ownership; WinComms is a plain
    // pointer that TearDown clears before the rig goes. If the rig fails to start, the ASSERT
    // returns from here with WinComms unset.
    void Start(std::vector<int> units, unitemu::Profile profile = unitemu::Profile::V102)
    {
        rig_ = std::make_unique<CollectionRig>(
            TRigOptions().Patient().Units(std::move(units)).Profile(profile).FrameLog(1 << 16));
        ASSERT_TRUE(rig_->started);
        WinComms = rig_->comms.get();
    }
    unitemu::EmulatedUnit &Unit(int n) { return rig_->emu.Unit(n); }
    // Returns the pointer with its own type, so that a window can be created and shown in one
    // expression. The events are processed here so that visibility and layout are settled before
    // the first check.
    template <class W>
    static W *Show(W *w)
    {
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Waits for a transfer by watching its job object disappear: the guarded pointer turns null
    // when the job is deleted. A null argument means that the click was refused, and fails at
    // once. The events processed at the end let the window take in what the finished job posted.
    static void Run(TTransferJob *started)
    {
        QPointer<TTransferJob> job = started;
        ASSERT_TRUE(job) << "no transfer started";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
        QApplication::processEvents();
    }
    // Imitates a user's choice. Qt emits activated only for user interaction, so setCurrentIndex
    // alone would change the box without running the handlers connected to that signal.
    static void Choose(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    TempProgramFolder folder_;
    TBoxes boxes_;
    std::unique_ptr<CollectionRig> rig_;
};

// Counts the recorded frames whose text is exactly the one given. Tests take the count before a
// step and compare it afterwards, which shows whether anything was sent even when the value in the
// unit would look the same.
int Frames(const unitemu::UnitEmulator &emu, const std::string &text)
{
    int n = 0;
    for (const TSentFrame &f : SentFrames(emu))
        n += f.text == text;
    return n;
}

// The words of the last write of that request, empty when there was none.
std::vector<uint16_t> LastWrite(const unitemu::UnitEmulator &emu, const std::string &text)
{
    // Each match overwrites the one before, so the words of the newest frame remain.
    std::vector<uint16_t> words;
    for (const TSentFrame &f : SentFrames(emu))
        if (f.text == text)
            words = f.words;
    return words;
}

} // namespace

TEST_F(FieldbusAmpWindows, RegisteredUnderTheirMenuTags)
{
    // A registry of the test's own, so that the tags found can only come from the call below.
    TWindowRegistry registry;
    RegisterMaintenanceWindows(registry);
    for (int tag : {6110, 2120, 8170, 2110, 5080, 8130, 8120})
        EXPECT_TRUE(registry.Has(tag)) << tag;
}

TEST_F(FieldbusAmpWindows, StaticItemsLayOutPlaceAndFile)
{
    TCAnybusMonitorSetting *w = Show(TCAnybusMonitorSetting::Create(nullptr));
    EXPECT_EQ(w->ItemGroup_[0]->count(), 3);
    EXPECT_EQ(w->PageControl_->currentIndex(), 0);
    EXPECT_TRUE(QDir(folder_.File(QStringLiteral("AnybusItems"))).exists());
    EXPECT_TRUE(w->Button(13)->isVisible());
    EXPECT_FALSE(w->Button(16)->isVisible()) << "Clear stays hidden";

    // Layouts: CC-Link, Static normal: 8 banks of 2 rows; Profibus DP, Static quadruple: the 14
    // rows of the chosen bank with "Bank:" shown.
    Choose(w->DeviceType_, 1);
    EXPECT_EQ(w->RowCount(), 16);
    EXPECT_FALSE(w->BankLabel_->isVisible());
    // Row 0 is the heading and each bank takes two rows here: rows 1 and 2 are bank 0, so row 3 is
    // the first row of bank 1 and its data number starts again at 0.
    EXPECT_EQ(w->Cell(0, 3, 0), QStringLiteral("1"));
    EXPECT_EQ(w->Cell(0, 3, 1), QStringLiteral("Data 0"));
    Choose(w->DeviceType_, 3);
    Choose(w->Extension_, 1);
    Choose(w->Bank_, 6);
    EXPECT_EQ(w->RowCount(), 14);
    EXPECT_TRUE(w->BankLabel_->isVisible());
    EXPECT_EQ(w->Cell(0, 14, 0), QStringLiteral("6"));
    EXPECT_EQ(w->Cell(1, 0, 3), QStringLiteral("Contents"));

    // A per-judge-table item placed with judge table 5.
    EXPECT_FALSE(w->JudgeTable_[0]->isVisibleTo(w));
    Choose(w->ItemGroup_[0], 2);
    EXPECT_TRUE(w->JudgeTable_[0]->isVisibleTo(w));
    // Index 4 is judge table 5, since the list starts at 1. The item's text gets the table number
    // in front and the load unit in place of "%s".
    Choose(w->JudgeTable_[0], 4);
    EXPECT_EQ(w->ItemCell(0, 1, 1), QStringLiteral("[05] Judge(kN)"));
    w->ItemList_[0]->setCurrentCell(1, 0);
    w->SetList_[0]->setCurrentCell(2, 0);
    w->AddClick(0);
    // The slot holds the judge table in the high byte and the item key in the low byte: table 5
    // and key 150 (0x96) give 0x0596. Grid row 2 of bank 6 is slot 1, because the grid has a
    // heading row and slots count from 0.
    EXPECT_EQ(w->Items().Slot(0, 6, 1), 0x0596);
    EXPECT_EQ(w->Cell(0, 2, 2), QStringLiteral("0596"));
    EXPECT_EQ(w->Cell(0, 2, 3), QStringLiteral("[05] Judge(kN)"));
    EXPECT_EQ(w->SetList_[0]->currentRow(), 3) << "the selection moves on";
    // Add on the last row stores there and stays there; Delete empties the slot.
    Choose(w->ItemGroup_[0], 1);
    EXPECT_FALSE(w->JudgeTable_[0]->isVisibleTo(w));
    // The group has keys 12 and 300 in the file; the two rows are the heading and key 12.
    EXPECT_EQ(w->ItemList_[0]->rowCount(), 2) << "key 300 is no item";
    w->ItemList_[0]->setCurrentCell(1, 0);
    w->SetList_[0]->setCurrentCell(14, 0);
    w->AddClick(0);
    // A plain item is stored as its key alone, with a high byte of 0. Row 14 is slot 13.
    EXPECT_EQ(w->Items().Slot(0, 6, 13), 12);
    EXPECT_EQ(w->Cell(0, 14, 3), QStringLiteral("Stroke"));
    EXPECT_EQ(w->SetList_[0]->currentRow(), 14);
    w->DeleteClick(0);
    EXPECT_EQ(w->Items().Slot(0, 6, 13), kAnybusEmptySlot);
    EXPECT_EQ(w->Cell(0, 14, 2), QString());

    // Save and Open give back every slot, those beyond the shown rows too.
    w->Items().SetSlot(1, 7, 15, 0x1234);
    const QString file = folder_.File(QStringLiteral("AnybusItems/demo.dai"));
    std::vector<bool> saves;
    // Stands in for the file dialog and notes whether it was asked to save or to open. It holds
    // references to this test's locals, so it must not be called after the test body ends;
    // TearDown removes it.
    AnybusItemFileDialogSeam() = [&](QWidget *, bool save, const QString &start) {
        EXPECT_EQ(start, folder_.File(QStringLiteral("AnybusItems")));
        saves.push_back(save);
        return file;
    };
    w->BitBtnClick(12);
    // Slots, device type and extension are all changed before Open. Left as they were, they would
    // make the checks below pass even if Open restored nothing.
    w->Items().ClearSlots();
    Choose(w->DeviceType_, 0);
    Choose(w->Extension_, 0);
    w->BitBtnClick(11);
    EXPECT_EQ(saves, (std::vector<bool> {true, false}));
    EXPECT_EQ(w->DeviceType_->currentIndex(), 3);
    EXPECT_EQ(w->Extension_->currentIndex(), 1);
    EXPECT_EQ(w->Items().Slot(0, 6, 1), 0x0596);
    EXPECT_EQ(w->Items().Slot(1, 7, 15), 0x1234);
    EXPECT_EQ(w->RowCount(), 14);
}

TEST_F(FieldbusAmpWindows, StaticItemsPrintBothDirectionsOnTheirOwnPages)
{
    TCAnybusMonitorSetting *w = Show(TCAnybusMonitorSetting::Create(nullptr));
    const QString pdf = folder_.File(QStringLiteral("items.pdf"));
    // Accepts the print dialog without showing it and sends the output to a PDF file, whose pages
    // can then be counted.
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    Choose(w->DeviceType_, 3);
    Choose(w->Extension_, 1);   // 14 rows a bank: four bank pairs of 14 lines fit one page
    w->Items().SetSlot(0, 0, 0, 0x0596);   // input items only: the output page has every slot empty
    w->Items().SetSlot(0, 4, 13, 12);
    w->BitBtnClick(15);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A PDF also has a "/Type /Pages" object for its page tree. Requiring a line end or a space
    // after "Page" keeps that object out of the count, which must be 2: one page for input and one
    // for output.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2)
        << "Output starts a page of its own although every slot is empty";
    const QByteArray out = qgetenv("VAROMEK_SHOT_DIR");
    if (!out.isEmpty()) {
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(QString::fromLocal8Bit(out) + QStringLiteral("/anybus-items.pdf"));
        QFile::copy(pdf, QString::fromLocal8Bit(out) + QStringLiteral("/anybus-items.pdf"));
    }
    // A cancelled print dialog prints nothing.
    QFile::remove(pdf);
    PrintDialogSeam() = [](QPrinter &, QWidget *) { return false; };
    w->BitBtnClick(15);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(FieldbusAmpWindows, StaticItemsTransmitReceiveAndTheVersionGate)
{
    Start({2});
    TCAnybusMonitorSetting *w = Show(TCAnybusMonitorSetting::Create(nullptr));
    // The unit list starts at unit 1, so index 1 is unit 2.
    w->Sp_->setCurrentIndex(1);
    w->Items().SetSlot(0, 0, 0, 0x0596);
    w->Items().SetSlot(1, 7, 15, 0xFFFF);
    Run(w->BitBtnClick(13));
    // A send shows message 2 first and goes on with the default answer; message 8 follows when it
    // has gone through. An older controller gives 164 in place of 8.
    EXPECT_EQ(boxes_.numbers, (std::vector<int> {2, 8}));
    EXPECT_EQ(Unit(2).ReadWord('R', 400), 0x0596);
    // Input slots start at R400 and output slots at R530, with 16 words a bank whatever the layout
    // shows. Output bank 7, word 15 is therefore 530 + 112 + 15 = R657.
    EXPECT_EQ(Unit(2).ReadWord('R', 530 + 16 * 7 + 15), 0xFFFF);

    // Read back into a window whose tables were cleared; the unit in Quadruple (mode 1): the
    // extension stays unchosen and the tables are laid out as quadruple with "Bank:".
    Unit(2).WriteWords('R', 13, {5});
    Unit(2).WriteWords('R', 22, {1});
    // Cleared so that the values checked below can only have come from the unit.
    w->Items().ClearSlots();
    boxes_.numbers.clear();
    Run(w->BitBtnClick(14));
    EXPECT_TRUE(boxes_.numbers.empty()) << "a Receive says nothing";
    EXPECT_EQ(w->Items().Slot(0, 0, 0), 0x0596);
    EXPECT_EQ(w->Items().Slot(1, 7, 15), 0xFFFF);
    EXPECT_EQ(w->DeviceType_->currentIndex(), 5);
    EXPECT_EQ(w->Extension_->currentIndex(), -1);
    EXPECT_TRUE(w->BankLabel_->isVisible());
    EXPECT_EQ(w->RowCount(), 14);

    // A unit that does not answer: 6, the window keeps what it shows.
    w->Sp_->setCurrentIndex(0);
    boxes_.numbers.clear();
    Run(w->BitBtnClick(14));
    EXPECT_EQ(boxes_.numbers, std::vector<int> {6});
    EXPECT_EQ(w->Items().Slot(0, 0, 0), 0x0596);
    EXPECT_EQ(w->DeviceType_->currentIndex(), 5);
}

TEST_F(FieldbusAmpWindows, StaticItemsRefusedByAnOlderController)
{
    Start({3}, unitemu::Profile::V102Old);
    TCAnybusMonitorSetting *w = Show(TCAnybusMonitorSetting::Create(nullptr));
    w->Sp_->setCurrentIndex(2);
    // The first input bank as it was before the attempt. Comparing it afterwards shows that the
    // refusal comes before any word of that bank is written, not after a part of it.
    const auto before = Unit(3).ReadWords('R', 400, 16);
    w->Items().SetSlot(0, 0, 0, 1);
    Run(w->BitBtnClick(13));
    EXPECT_EQ(boxes_.numbers, (std::vector<int> {2, 164}));
    EXPECT_EQ(Unit(3).ReadWords('R', 400, 16), before);
    boxes_.numbers.clear();
    Run(w->BitBtnClick(14));
    EXPECT_EQ(boxes_.numbers, std::vector<int> {164});
}

TEST_F(FieldbusAmpWindows, StaticItemsTransmitHiddenBelowAllOperations)
{
    // The level is lowered before the window is created, so that the window comes up with its
    // Transmit button already hidden.
    SystemData->UserLevel_ = LEVEL_MONITOR_ONLY;
    TCAnybusMonitorSetting *w = Show(TCAnybusMonitorSetting::Create(nullptr));
    EXPECT_FALSE(w->Button(13)->isVisible());
    EXPECT_TRUE(w->Button(14)->isVisible());
    // The direct call goes round the hidden button: the handler has to check the level itself. It
    // returns no job and does not even ask its question.
    EXPECT_EQ(w->BitBtnClick(13), nullptr);
    EXPECT_TRUE(boxes_.numbers.empty());
}

TEST_F(FieldbusAmpWindows, MonitorLogsChangesOfTheWatchedWordsOnly)
{
    Start({2});
    TCAnybusMoni *w = Show(new TCAnybusMoni(nullptr));
    w->SNo_->setCurrentIndex(1);
    EXPECT_EQ(w->Cell(0, 0, 1, 0), QStringLiteral("WORD"));
    w->SpeedButton1Click(true);
    EXPECT_FALSE(w->SNo_->isEnabled());
    // The first poll causes one redraw and gives the log something to compare with. The change
    // below must come after it, or it would be part of that first picture and never be logged.
    ASSERT_TRUE(PumpUntil([&] { return w->Redraws() == 1; }));
    EXPECT_EQ(w->GridRows(0, 0), 4);
    EXPECT_FALSE(w->GridShown(0, 3));
    EXPECT_EQ(w->Log().Logged(0), 0) << "an unchanged first poll is shown, not logged";

    // The line controller writes "AB" into input word 4: mode 0 exchanges the pair (4, 5).
    Unit(2).SetFieldbusWord(0, 4, 0x4142);
    ASSERT_TRUE(PumpUntil([&] { return w->Log().Logged(0) == 1; }));
    EXPECT_EQ(w->Log().Logged(1), 0);
    w->SetValueType(0, AnybusMonitor::Ascii);
    EXPECT_EQ(w->Cell(0, 2, 4, 2), QStringLiteral("AB")) << "word 5, the data part's second word";
    EXPECT_EQ(w->Cell(0, 2, 4, 3), QStringLiteral("B"));
    EXPECT_TRUE(w->Highlighted(0, 2, 4, 2));
    EXPECT_EQ(w->Cell(0, 0, 2, 2), QStringLiteral("0")) << "outside the data part: hexadecimal";
    EXPECT_FALSE(w->Highlighted(0, 0, 2, 2));

    // Polls without a change, and a change of the I/O information words only: no redraw.
    const int redraws = w->Redraws();
    Unit(2).SetFieldbusWord(0, 0, 0x7777);
    const int polls = Frames(rig_->emu, "R C000026 32");
    ASSERT_TRUE(PumpUntil([&] { return Frames(rig_->emu, "R C000026 32") >= polls + 3; }));
    QApplication::processEvents();
    EXPECT_EQ(w->Redraws(), redraws);
    EXPECT_EQ(w->Log().Logged(0), 1);

    // Quadruple: the large layout, words 18..19 shown in hexadecimal and not highlighted.
    Unit(2).WriteWords('R', 22, {1});
    Unit(2).SetFieldbusWord(1, 8, 0x3132);
    ASSERT_TRUE(PumpUntil([&] { return w->Log().Logged(1) == 1; }));
    // This grid now holds words 8 to 19: 12 words of two rows each make 24 rows. Its data part
    // ends at word 17, so the highlight checks below take one word on each side of that border.
    EXPECT_EQ(w->GridRows(0, 2), 24);
    EXPECT_FALSE(w->GridShown(0, 3));
    w->SetValueType(1, AnybusMonitor::Ascii);
    EXPECT_EQ(w->Cell(1, 2, 2 + 2 * (9 - 8), 2), QStringLiteral("12")) << "word 8 moved to 9";
    EXPECT_TRUE(w->Highlighted(1, 2, 2 + 2 * (17 - 8), 2));
    EXPECT_FALSE(w->Highlighted(1, 2, 2 + 2 * (18 - 8), 2));
    // Static quadruple: the fourth grid shows words 20..31 in hexadecimal only.
    // (The words first: a poll between the mode and the words would log the mode alone.)
    Unit(2).SetFieldbusWord(0, 20, 0x4142);
    Unit(2).SetFieldbusWord(0, 10, 1);
    Unit(2).WriteWords('R', 22, {3});
    ASSERT_TRUE(PumpUntil([&] { return w->Log().Mode() == 3; }));
    EXPECT_TRUE(w->GridShown(0, 3));
    // The pair exchange applies here as well: 0x4142 was written to word 20 and is shown at word
    // 21.
    EXPECT_EQ(w->Cell(0, 3, 2 + 2 * (21 - 20), 2), QStringLiteral("4142"));
    EXPECT_FALSE(w->Highlighted(0, 3, 2, 2));

    // Paging back to the older record, shown in today's layout.
    w->PageClick(3);
    EXPECT_EQ(w->PanelLogging_->text(), QStringLiteral("1 Page"));
    for (int word = 4; word <= 7; ++word)
        EXPECT_EQ(w->Cell(0, 1, 2 + 2 * (word - 4), 2),
                  AnybusMonitor::WordText(w->Log().LogPage(0, 1), word, false, AnybusMonitor::Hex)) << word;
    w->PageClick(2);
    w->PageClick(2);
    EXPECT_EQ(w->PanelLogging_->text(), QStringLiteral("Monitor"));

    // Released: polling stops and the unit list is usable again; a close meanwhile is safe.
    w->SpeedButton1Click(false);
    EXPECT_TRUE(w->SNo_->isEnabled());
    w->close();
    // Closing leaves the deletion to a posted event. Without an event loop of its own the test
    // must have such events delivered explicitly before the window is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CAnybusMoni.isNull());
}

TEST_F(FieldbusAmpWindows, IntervalWindowReadsAndSetsOnlyKnownIntervals)
{
    Start({2});
    TCAnybusMonitorInterval *w = Show(new TCAnybusMonitorInterval(nullptr));
    w->Sp_->setCurrentIndex(1);
    EXPECT_EQ(w->Chosen(), -1);
    // Transmit without a choice: refused with a message, nothing written.
    EXPECT_EQ(w->BitBtnClick(1), nullptr);
    EXPECT_EQ(boxes_.numbers, std::vector<int> {185});
    EXPECT_EQ(Frames(rig_->emu, "W R047127 1"), 0);

    // Of the values used here, 16 belongs to the third choice and 4 to the first. 12 lies between
    // them and belongs to no choice, so reading it ends in message 6 and leaves the earlier
    // selection alone.
    Unit(2).WriteWords('R', 47127, {16});
    boxes_.numbers.clear();
    Run(w->BitBtnClick(2));
    EXPECT_EQ(w->Chosen(), 2) << "16 is 8 ms";
    EXPECT_EQ(boxes_.numbers, std::vector<int> {8});
    Unit(2).WriteWords('R', 47127, {12});
    boxes_.numbers.clear();
    Run(w->BitBtnClick(2));
    EXPECT_EQ(w->Chosen(), 2) << "the selection stays";
    EXPECT_EQ(boxes_.numbers, std::vector<int> {6});

    // Moves off the choice that the Receive left, so that the 4 found in the unit comes from this
    // selection.
    w->Choose(0);
    boxes_.numbers.clear();
    Run(w->BitBtnClick(1));
    EXPECT_EQ(Unit(2).ReadWord('R', 47127), 4);
    EXPECT_EQ(boxes_.numbers, std::vector<int> {8});

    delete w;   // the window exists at most once
    SystemData->UserLevel_ = LEVEL_MONITOR_ONLY;
    TCAnybusMonitorInterval *low = Show(new TCAnybusMonitorInterval(nullptr));
    EXPECT_FALSE(low->Button(1)->isVisible());
    EXPECT_TRUE(low->Button(2)->isVisible());
    delete low;
}

TEST_F(FieldbusAmpWindows, AmpIoForcesFromClicksAndReleasesHoweverTheWindowGoes)
{
    Start({2, 3});
    // Bits 0..6 each in a group of their own; bit 7 of the inputs shares group 1 with bit 0.
    QByteArray list = "[Input]\n";
    // Keys count from 1 and bits from 0, so key 08 is bit 7. It gets group 1, the group of key 01,
    // which makes bits 0 and 7 exclude each other; keys 02 to 07 each have a group to themselves.
    // "%1" stands twice in the pattern and both places take the key.
    for (int n = 1; n <= 8; ++n)
        list += QStringLiteral("%1=%2,In%1\n").arg(n, 2, 10, QLatin1Char('0')).arg(n == 8 ? 1 : n).toLatin1();
    list += "[Output]\n05=5,\"Alarm reset\"\n";
    WriteFile(QStringLiteral("M3jaIOlist.dls"), list);
    // The INI entries are written before the window is created: forcing has to be offered, the
    // polling made short, and the unit list start at index 1, which is unit 2.
    TIniFile(FormsIni::Path()).WriteBool(QStringLiteral("CM3jaI"), QStringLiteral("I/OoperationShow"), true);
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CM3jaI"), QStringLiteral("TimerInterval"), 20);
    TIniFile(FormsIni::Path()).WriteString(QStringLiteral("CM3jaI"), QStringLiteral("SpindleIndex"), QStringLiteral("1"));
    Unit(2).SetAmpOwnIo(nullptr, nullptr);
    // Bits 0 and 2 are set. The window must show exactly those as down while it forces nothing,
    // with bit 1 between them up.
    const uint16_t own = 0x0005;
    Unit(2).SetAmpOwnIo(&own, nullptr);

    TCM3jaI *w = Show(new TCM3jaI(nullptr));
    EXPECT_EQ(w->Bits_[1][4]->text(), QStringLiteral("Alarm reset"));
    EXPECT_EQ(w->Bits_[1][0]->text(), QStringLiteral("00")) << "a missing key: group 0, its number";
    EXPECT_EQ(w->Bit(1, 0).Group, 0);
    // The amplifier's own bits while nothing is forced.
    ASSERT_TRUE(PumpUntil([&] { return w->Mode() == 0 && w->Down(0, 0) && w->Down(0, 2); }));
    EXPECT_FALSE(w->Down(0, 1));
    EXPECT_FALSE(w->GroupBox_[0]->isEnabled());

    // Input forcing: a click sets the unit's input word.
    w->RadioGroupClick(1);
    EXPECT_TRUE(w->GroupBox_[0]->isEnabled());
    EXPECT_FALSE(w->GroupBox_[1]->isEnabled());
    // C754 holds the forcing mode: 0 for none, 1 for inputs, 2 for outputs. C755 holds the forced
    // input bits.
    ASSERT_TRUE(PumpUntil([&] { return Unit(2).ReadWord('C', 754) == 1; }));
    // (A click reaches a button only while its group box is enabled: a read that failed on a
    // busy machine disables it until the next poll.)
    const auto click = [&](int n) {
        ASSERT_TRUE(PumpUntil([&] { return w->GroupBox_[0]->isEnabled() && !w->Busy(); }));
        w->Bits_[0][n]->click();
    };
    // Raises whatever is still down, such as the amplifier's own bits 0 and 2, so that the final
    // word depends only on the clicks below: bit 3 gives 0x08, bit 0 makes it 0x09, and bit 7
    // takes bit 0's place, leaving 0x88.
    for (int n = 0; n < 8; ++n)
        if (w->Down(0, n))
            click(n);
    click(3);
    click(0);
    click(7);   // the same group as bit 0: bit 0 goes up
    EXPECT_FALSE(w->Down(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return Unit(2).ReadWord('C', 755) == 0x88; }));

    // A change of unit releases the forced unit first.
    w->Sp_->setCurrentIndex(2);
    w->ComboBoxChange();
    ASSERT_TRUE(PumpUntil([&] { return Unit(2).ReadWord('C', 754) == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return w->Mode() == 0 && !w->Busy(); }));
    // While "No" a change of unit writes nothing.
    const int modeWrites = Frames(rig_->emu, "W C000754 1");
    w->Sp_->setCurrentIndex(1);
    w->ComboBoxChange();
    QApplication::processEvents();
    EXPECT_EQ(Frames(rig_->emu, "W C000754 1"), modeWrites);

    // Output forcing, then the window destroyed without its close query (All close).
    w->RadioGroupClick(2);
    ASSERT_TRUE(PumpUntil([&] { return Unit(2).ReadWord('C', 754) == 2; }));
    delete w;
    // The window is already gone, so the release runs on as a detached write. Reading C754 without
    // this wait could still find the 2.
    WaitForDetachedWrites(30000);
    EXPECT_EQ(Unit(2).ReadWord('C', 754), 0);
    EXPECT_EQ(LastWrite(rig_->emu, "W C000754 1"), std::vector<uint16_t> {0});
}

TEST_F(FieldbusAmpWindows, AmpIoWithoutItsListAndBelowAllOperations)
{
    Start({2});
    SystemData->UserLevel_ = LEVEL_MONITOR_ONLY;
    TIniFile(FormsIni::Path()).WriteBool(QStringLiteral("CM3jaI"), QStringLiteral("I/OoperationShow"), true);
    TIniFile(FormsIni::Path()).WriteString(QStringLiteral("CM3jaI"), QStringLiteral("SpindleIndex"), QStringLiteral("1"));
    TCM3jaI *w = Show(new TCM3jaI(nullptr));
    for (int side = 0; side < 2; ++side)
        for (int n = 0; n < 8; ++n) {
            // Without a list file each button shows its own bit number in two digits, "00" to
            // "07", and is in group 0.
            EXPECT_EQ(w->Bits_[side][n]->text(), QString::asprintf("%2.2d", n));
            EXPECT_EQ(w->Bit(side, n).Group, 0);
        }
    EXPECT_FALSE(w->RadioGroup_->isVisible()) << "forcing is hidden in Monitor only";
    ASSERT_TRUE(PumpUntil([&] { return w->Mode() == 0; }));
    EXPECT_FALSE(w->Down(0, 0)) << "group 0 buttons never show a bit (the unit's own input is 5)";
    // A click on a group 0 button must neither hold it down nor send a word; the count below
    // covers both the mode and the input word.
    w->Bits_[0][0]->click();
    EXPECT_FALSE(w->Down(0, 0));
    EXPECT_EQ(Frames(rig_->emu, "W C000754 1") + Frames(rig_->emu, "W C000755 1"), 0);
}

TEST_F(FieldbusAmpWindows, TorqueMonitorDacAndRestore)
{
    Start({2});
    // The amplifier's stored setting, gain 700 and offset 100. The window shows it in the second
    // and third spin boxes and has to put it back when monitoring ends without a Transmit.
    Unit(2).WriteWords('D', 8617, {700, 100});
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CM3jaT"), QStringLiteral("SpindleIndex"), 1);
    TCM3jaT *w = Show(TCM3jaT::CreateWithDebug(nullptr, true));
    EXPECT_TRUE(w->BitBtn1_->isVisible());
    EXPECT_FALSE(w->CSpinEdit2_->isEnabled());
    w->SpeedButton1Click(true);
    ASSERT_TRUE(PumpUntil([&] { return w->Monitoring() && !w->VolM_->text().isEmpty(); }));
    EXPECT_FALSE(w->Sp_->isEnabled());
    EXPECT_TRUE(w->CSpinEdit1_->isEnabled());
    EXPECT_EQ(w->CSpinEdit2_->value(), 700);
    EXPECT_EQ(w->CSpinEdit3_->value(), 100);
    EXPECT_EQ(Unit(2).ReadWord('C', 772), 2) << "the pass-through is open";
    // The start's spin values sent 100 + 700 x 0.1 x 10 = 800; the voltage read after it.
    ASSERT_TRUE(PumpUntil([&] { return Unit(2).ReadWord('D', 8619) == 800 && !w->Busy(); }));
    EXPECT_EQ(w->VolM_->text(), AmpScreens::VoltageText(Unit(2).AmpVoltage()));

    struct Case {
        int target, gain, offset;
        const char *shown;
        bool red;
    };
    // The value shown is offset + gain x 0.1 x target. 500 + 80 x 10 = 1300 is above 1023 and
    // -1024 + 80 x 5 = -624 is below 0, so both are red; 77.7 x 3 = 233.1 becomes 233 and may be
    // sent.
    const Case cases[] = {{10, 800, 500, "1300", true}, {5, 800, -1024, "-624", true}, {3, 777, 0, "233", false}};
    for (const Case &c : cases) {
        w->CSpinEdit1_->setValue(c.target);
        w->CSpinEdit2_->setValue(c.gain);
        // The three boxes change one after another, so values in between can be valid and may be
        // sent: going to the second case, target 5 with offset 500 still gives 900. That is why
        // the checks after the loop look at the limit of each frame as well as at the final value.
        w->CSpinEdit3_->setValue(c.offset);
        EXPECT_EQ(w->DacM_->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(w->DacRed(), c.red) << c.shown;
    }
    ASSERT_TRUE(PumpUntil([&] { return !w->Busy(); }));
    EXPECT_EQ(Unit(2).ReadWord('D', 8619), 233) << "red values were never sent";
    for (const TSentFrame &f : SentFrames(rig_->emu)) {
        if (f.text == "W D008619 1") {
            // The words are unsigned, so a negative value would arrive as a large one (-624 as
            // 64912) and fail this limit too.
            EXPECT_LE(f.words[0], 1023);
        }
    }

    // Released after a spin change: the setting read at the start is written back, then the
    // pass-through is closed.
    w->SpeedButton1Click(false);
    WaitForDetachedWrites(30000);
    EXPECT_EQ(LastWrite(rig_->emu, "W D008617 2"), (std::vector<uint16_t> {700, 100}));
    EXPECT_EQ(Unit(2).ReadWord('C', 772), 0);
    EXPECT_TRUE(w->Sp_->isEnabled());

    // After a Transmit nothing is written back on release.
    w->SpeedButton1Click(true);
    ASSERT_TRUE(PumpUntil([&] { return w->Monitoring() && !w->Busy(); }));
    w->CSpinEdit2_->setValue(600);
    w->BitBtnClick(0);
    // Transmit makes the new setting the unit's own: from then on there is nothing to restore.
    // Only the gain was changed, so the offset is still the 100 put back before.
    ASSERT_TRUE(PumpUntil([&] { return !w->Busy() && w->Session().RestoreAtEnd() == false; }));
    EXPECT_EQ(Unit(2).ReadWords('D', 8617, 2), (std::vector<uint16_t> {600, 100}));
    // Counted after the Transmit, so that any further write of the setting can only come from the
    // release below.
    const int restores = Frames(rig_->emu, "W D008617 2");
    w->SpeedButton1Click(false);
    WaitForDetachedWrites(30000);
    EXPECT_EQ(Frames(rig_->emu, "W D008617 2"), restores);
    EXPECT_EQ(Unit(2).ReadWord('C', 772), 0);

    // All close while monitoring with a trial DAC: the window goes without its close query and
    // still restores the setting and closes the pass-through.
    w->SpeedButton1Click(true);
    ASSERT_TRUE(PumpUntil([&] { return w->Monitoring() && !w->Busy(); }));
    // A trial value is enough to make the restore necessary, although gain and offset are
    // unchanged: 100 + 60 x 1 = 160 goes out as the DAC value.
    w->CSpinEdit1_->setValue(1);
    ASSERT_TRUE(PumpUntil([&] { return !w->Busy(); }));
    const int before = Frames(rig_->emu, "W D008617 2");
    delete w;
    WaitForDetachedWrites(30000);
    // Exactly one more write: the setting is put back once, neither skipped nor repeated by the
    // destroyed window.
    EXPECT_EQ(Frames(rig_->emu, "W D008617 2"), before + 1);
    EXPECT_EQ(LastWrite(rig_->emu, "W D008617 2"), (std::vector<uint16_t> {600, 100}));
    EXPECT_EQ(Unit(2).ReadWord('C', 772), 0);
    EXPECT_EQ(LastWrite(rig_->emu, "W C000772 1"), std::vector<uint16_t> {0});
}

TEST_F(FieldbusAmpWindows, TorqueEarlyInterfaceAndAFailedStart)
{
    Start({2}, unitemu::Profile::V101);
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CM3jaT"), QStringLiteral("SpindleIndex"), 1);
    TCM3jaT *w = Show(TCM3jaT::CreateWithDebug(nullptr, false));
    EXPECT_FALSE(w->BitBtn1_->isVisible()) << "Transmit needs the debug menu";
    w->SpeedButton1Click(true);
    ASSERT_TRUE(PumpUntil([&] { return w->Monitoring() && !w->Busy(); }));
    // With this interface the second spin box alone is used, and its value is the DAC value itself
    // without gain or offset. The limit is the same: 1024 is red, 900 is sent, and the unit holds
    // it as a long at D8542.
    EXPECT_TRUE(w->Session().Early());
    EXPECT_TRUE(w->CSpinEdit2_->isEnabled());
    EXPECT_FALSE(w->CSpinEdit1_->isEnabled());
    EXPECT_FALSE(w->CSpinEdit3_->isEnabled());
    w->CSpinEdit2_->setValue(1024);
    EXPECT_EQ(w->DacM_->text(), QStringLiteral("1024"));
    EXPECT_TRUE(w->DacRed());
    w->CSpinEdit2_->setValue(900);
    EXPECT_EQ(w->DacM_->text(), QStringLiteral("900"));
    ASSERT_TRUE(PumpUntil([&] { return !w->Busy(); }));
    EXPECT_EQ(Unit(2).ReadLong('D', 8542), 900);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WaitForDetachedWrites(30000);
    EXPECT_EQ(Unit(2).ReadWord('C', 772), 0);

    // A unit that does not answer: message 6 and the button up again.
    TCM3jaT *again = Show(TCM3jaT::CreateWithDebug(nullptr, false));
    // Index 4 is unit 5, which is not on the network. The wait below has a longer limit than the
    // others because the start has to run out of its attempts first.
    again->Sp_->setCurrentIndex(4);
    boxes_.numbers.clear();
    again->SpeedButton1Click(true);
    ASSERT_TRUE(PumpUntil([&] { return !again->Busy(); }, 180000));
    EXPECT_EQ(boxes_.numbers, std::vector<int> {6});
    EXPECT_FALSE(again->SpeedButton1_->isChecked());
    EXPECT_FALSE(again->Monitoring());
}

TEST_F(FieldbusAmpWindows, PulseResetAndFreeMessages)
{
    Start({2});
    TCM3jaPr *pr = Show(new TCM3jaPr(nullptr));
    pr->Sp_->setCurrentIndex(1);
    Run(pr->BitBtnClick(0));
    // The reset leaves nothing to see in the window, so the frame that was sent is the proof.
    EXPECT_EQ(LastWrite(rig_->emu, "W C000324 1"), std::vector<uint16_t> {20});
    EXPECT_TRUE(boxes_.numbers.empty()) << "success shows nothing";

    TCM3jaDebug *d = Show(new TCM3jaDebug(nullptr));
    d->SNo_->setText(QStringLiteral("2"));
    d->ENo_->setText(QStringLiteral("0"));
    d->Cmd_->setText(QStringLiteral("01"));
    d->DNo_->setText(QStringLiteral("86"));
    Run(d->BitBtn1Click());
    EXPECT_EQ(d->Memo_->toPlainText(), QStringLiteral("0000000012C0"));
    // A reply without text: the text sent, or "No data OK" when none was sent.
    d->Cmd_->setText(QStringLiteral("82"));
    d->DNo_->setText(QStringLiteral("20"));
    d->Dat_->setText(QStringLiteral("1EA5"));
    Run(d->BitBtn1Click());
    d->Dat_->clear();
    Run(d->BitBtn1Click());
    // Each reply is added as a new line, so the memo holds all three in the order they were sent.
    EXPECT_EQ(d->Memo_->toPlainText().split(QLatin1Char('\n')),
              (QStringList {"0000000012C0", "1EA5", "No data OK"}));
    // A data text the mailbox cannot hold is refused unsent.
    const int messages = Frames(rig_->emu, "W C000773 1");
    d->Dat_->setText(QString(18, QLatin1Char('A')));
    EXPECT_EQ(d->BitBtn1Click(), nullptr);
    EXPECT_EQ(boxes_.numbers, std::vector<int> {186});
    EXPECT_EQ(Frames(rig_->emu, "W C000773 1"), messages);
    // A unit that does not answer: 6.
    d->Dat_->clear();
    // A unit number that is no number still starts a job and ends like a silent unit, with one
    // message.
    d->SNo_->setText(QStringLiteral("x"));
    boxes_.numbers.clear();
    Run(d->BitBtn1Click());
    EXPECT_EQ(boxes_.numbers, std::vector<int> {6});
}

TEST_F(FieldbusAmpWindows, AmpWindowsWriteNothingBelowAllOperations)
{
    Start({2});
    SystemData->UserLevel_ = LEVEL_MONITOR_ONLY;
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CM3jaT"), QStringLiteral("SpindleIndex"), 1);
    TCM3jaT *t = Show(TCM3jaT::CreateWithDebug(nullptr, true));
    EXPECT_FALSE(t->BitBtn1_->isVisible()) << "Transmit needs All operations besides the debug menu";
    t->SpeedButton1Click(true);
    // Monitoring itself stays open to this level; what the level takes away is the sending of DAC
    // values and the Transmit.
    ASSERT_TRUE(PumpUntil([&] { return t->Monitoring() && !t->Busy(); }));
    EXPECT_FALSE(t->CSpinEdit2_->isEnabled()) << "the spins send DAC values";
    // A disabled spin box still takes a value from code and reports the change. The window must
    // therefore hold the value back itself and not rely on the box being disabled.
    t->CSpinEdit2_->setValue(600);
    ASSERT_TRUE(PumpUntil([&] { return !t->Busy(); }));
    EXPECT_EQ(Frames(rig_->emu, "W D008619 1"), 0);

    TCM3jaPr *pr = Show(new TCM3jaPr(nullptr));
    EXPECT_FALSE(pr->BitBtn1_->isVisible());
    EXPECT_EQ(pr->BitBtnClick(0), nullptr);
    TCM3jaDebug *d = Show(new TCM3jaDebug(nullptr));
    EXPECT_FALSE(d->BitBtn1_->isVisible());
    EXPECT_EQ(d->BitBtn1Click(), nullptr);

    SystemData->UserLevel_ = LEVEL_ALL_OPERATIONS;
    // The windows already open take up the new level through this call, without being created
    // again.
    ApplyOperationAuthorityEverywhere();
    EXPECT_TRUE(t->BitBtn1_->isVisible());
    EXPECT_TRUE(t->CSpinEdit2_->isEnabled());
    EXPECT_TRUE(pr->BitBtn1_->isVisible());
    EXPECT_TRUE(d->BitBtn1_->isVisible());
}

TEST_F(FieldbusAmpWindows, TorqueReleasedOrDestroyedWhileStartingLeavesThePassThroughShut)
{
    Start({2});
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CM3jaT"), QStringLiteral("SpindleIndex"), 1);
    TCM3jaT *w = Show(TCM3jaT::CreateWithDebug(nullptr, true));
    w->SpeedButton1Click(true);
    // No events are processed between the two calls, so the result of the start cannot have
    // reached the window yet. The release has to be remembered and carried out when the start
    // comes back, or the pass-through would stay open with the button up.
    w->SpeedButton1Click(false);   // before the start has come back
    ASSERT_TRUE(PumpUntil([&] { return !w->Busy(); }));
    WaitForDetachedWrites(30000);
    EXPECT_FALSE(w->Monitoring());
    EXPECT_TRUE(w->Sp_->isEnabled()) << "the unit list stays usable";
    EXPECT_EQ(Unit(2).ReadWord('C', 772), 0);
    EXPECT_TRUE(boxes_.numbers.empty());

    w->SpeedButton1Click(true);
    // The same race with the window gone: nobody is left to receive the start's result, so the
    // closing write must not depend on the window.
    delete w;
    WaitForDetachedWrites(30000);
    // The start that was under way comes back after the window went; its close follows it.
    EXPECT_TRUE(PumpUntil([&] { return LastWrite(rig_->emu, "W C000772 1") == std::vector<uint16_t> {0}; }));
    EXPECT_EQ(Unit(2).ReadWord('C', 772), 0);
}

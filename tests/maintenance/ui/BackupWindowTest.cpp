// The Backup window offscreen against units emulated in-process: receive (with progress and
// Cancel), save and open, the transmit targets and what a restore keeps in each unit, the check
// and its disagreement list, the views the window owns, and the others view's texts.
#include "BackupViews.h"
#include "IniFile.h"
#include "MaintenanceWindows.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferHost.h"
#include "TransferJob.h"
#include "ToolBackupView.h"
#include "VMKMasterCTabl.h"
#include "ToolsWindows.h"
#include "TransferRig.h"
#include "UnitEmulatorConsole.h"
#include "VMKMasterCBack.h"
#include "VMKMasterCBackL.h"
#include "VMKMasterCBackV.h"
#include "VMKMasterCJudg.h"
#include "VMKMasterCZone.h"
#include "VMKMasterCProg.h"
#include "VMKMasterCProgR.h"
#include "VMKMasterCTool.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Button tags as the window's BitBtnClick and Button take them: 0 to 4 work on the image, 6 to 11
// open views. They must match the window's own tags, as the tests press buttons by number and not
// by caption.
constexpr int kCheck = 0, kOpen = 1, kSave = 2, kTransmit = 3, kReceive = 4;
constexpr int kTool = 6, kProgram = 7, kTable = 8, kJudge = 9, kZone = 10, kOthers = 11;

// The word that seeding leaves in register r of a unit, cut to 16 bits. Unit 5 holds 300 * 7 + 5 *
// 257 + 1 = 3386 in R300 and unit 3 holds 2872, so a register's value tells which unit it came
// from. That is how the transmit test tells kept words from restored ones.
uint16_t SeedWord(int unit, uint32_t r)
{
    return uint16_t(r * 7u + uint32_t(unit) * 257u + 1u);
}

// Builds the emulated units, the globals the windows read and the replaced dialogs, and takes them
// down again in its destructor. Members are destroyed in reverse order, so messages, which holds
// the program folder, goes last, and host outlives the rig that points at it.
struct BackupRig {
    TNumberedMessages messages;         // first: the program folder the test works in
    std::unique_ptr<TSystemData> sd;
    TTransferHostValues host;
    std::unique_ptr<CollectionRig> rig;
    QString proposed;                   // what the save dialog was offered
    QString answer;                     // the path the file dialogs answer
    std::vector<int32_t> pickerSaw;     // the flags the picker opened with
    std::vector<int> pick;              // units the picker presses (replacing all)

    // The level is in place before any window opens, as Transmit's visibility depends on it. The
    // two definition files are copied into the test's own program folder, so a test may delete its
    // copy without touching the source data.
    explicit BackupRig(std::vector<int> units, int level = LEVEL_ALL_OPERATIONS)
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        for (const char *name : {"BackupCheck.dls", "BackupException.dls"})
            QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name),
                        ProgramFolder::File(QLatin1String(name)));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        const QString exceptions = ProgramFolder::File(QStringLiteral("BackupException.dls"));
        // The exception list's path is captured by value, so the link settings do not depend on
        // the local variable. Without this list a restore would have no file telling it which
        // words each unit keeps.
        rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(units).Link(
            [exceptions](TLinkSettings &s) { s.BackupExceptionFile = exceptions; }));
        WinComms = rig->comms.get();
        rig->comms->SetTransferHost(&host);
        bool quit = false;
        EXPECT_EQ(unitemu::ExecuteConsoleLine(rig->emu, "seed all pattern", quit), "seeded\n");
        // Stands in for the file dialogs. The offered name is recorded before the answer is
        // returned, so a test can check the proposal even with an empty answer. Opening leaves the
        // recorded name alone.
        BackupWindowSeams::FileDialogSeam() = [this](QWidget *, bool save, const QString &, const QString &offered) {
            if (save)
                proposed = offered;
            return answer;
        };
        // Stands in for the unit picker. The incoming flags are copied before they are
        // overwritten, so a test can see what the window preselected. Unit u sits at index u - 1:
        // a pick of 3 and 7 sets flags 2 and 6. There is no range check, so pick must hold 1 to
        // 32.
        BackupWindowSeams::UnitPickerSeam() = [this](QWidget *, int32_t flags[32]) {
            pickerSaw.assign(flags, flags + 32);
            std::fill(flags, flags + 32, 0);
            for (int u : pick)
                flags[u - 1] = 1;
        };
        // A fixed date makes the proposed file name predictable.
        BackupWindowSeams::TodaySeam() = [] { return QDate(2026, 12, 17); };
        RegisterBackupViews();
    }
    // Windows go first, while WinComms and SystemData still point at live objects; the link and
    // the system data follow, each after its global is cleared. The file, picker and print seams
    // are reset because their lambdas belong to a finished test, and two of them capture this rig.
    ~BackupRig()
    {
        for (QWidget *w : {static_cast<QWidget *>(CBack.data()), static_cast<QWidget *>(CBackL.data()),
                           static_cast<QWidget *>(CBackV.data()), static_cast<QWidget *>(CJudg.data()),
                           static_cast<QWidget *>(CZone.data())})
            delete w;
        // Objects given to deleteLater wait for a deferred-delete event. Sending those events here
        // destroys them before the link and the system data go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig->comms->SetTransferHost(nullptr);
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        BackupWindowSeams::FileDialogSeam() = nullptr;
        BackupWindowSeams::UnitPickerSeam() = nullptr;
        PrintDialogSeam() = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    // The window has no parent and is shown at once, because isVisible and the layout mean nothing
    // before that. It goes either by the test's own delete or close, or through CBack in the
    // destructor.
    TCBack *Open()
    {
        TCBack *w = TCBack::Create(nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Runs a started transfer to its end.
    static void Run(TTransferJob *started)
    {
        // The job may delete itself when it ends, so it is watched through a QPointer and a
        // vanished job counts as finished. A null argument fails the first assertion. These
        // assertions leave only Run, not the calling test. The last processEvents lets handlers
        // queued by the job's end update the window.
        QPointer<TTransferJob> job = started;
        ASSERT_TRUE(job) << "no transfer started";
        ASSERT_TRUE(PumpUntil([&] { return !job || job->Done(); }, 60000));
        QApplication::processEvents();
    }
    void Receive(TCBack *w, int unit)
    {
        // Row 0 of the receive list is unit 1, so unit 5 is row 4.
        w->RSNo_->setCurrentIndex(unit - 1);
        Run(w->BitBtnClick(kReceive));
    }
    // Reads the emulated unit's memory directly, past the window and its image, so it shows what a
    // transmit really wrote.
    uint16_t Word(int unit, uint32_t r) { return rig->emu.Unit(unit).ReadWord('R', r); }
};

// A tag without a button counts as disabled.
bool Enabled(TCBack *w, int tag)
{
    return w->Button(tag) && w->Button(tag)->isEnabled();
}

} // namespace

TEST(BackupWindow, RegisteredUnderItsMenuTag)
{
    TWindowRegistry registry;
    RegisterMaintenanceWindows(registry);
    EXPECT_TRUE(registry.Has(5030));
}

TEST(BackupWindow, ReceiveSaveAndOpen)
{
    BackupRig r({5});
    ASSERT_TRUE(r.rig->started);
    TCBack *w = r.Open();
    // Only Receive, Open, Close and the views of windows that exist to begin with.
    EXPECT_FALSE(Enabled(w, kSave));
    EXPECT_FALSE(Enabled(w, kTransmit));
    EXPECT_FALSE(Enabled(w, kCheck));
    EXPECT_FALSE(Enabled(w, kTool)) << "no tool window built in here";
    EXPECT_TRUE(Enabled(w, kJudge));
    EXPECT_TRUE(Enabled(w, kZone));
    EXPECT_TRUE(Enabled(w, kTable));
    EXPECT_TRUE(Enabled(w, kOthers));
    // The folder must exist by now: the steps below create files in it, and QFile does not create
    // missing folders.
    EXPECT_TRUE(QDir(ProgramFolder::File(QStringLiteral("Backup"))).exists());

    w->RSNo_->setCurrentIndex(4);
    QPointer<TTransferJob> job = w->BitBtnClick(kReceive);
    ASSERT_TRUE(job);
    EXPECT_FALSE(Enabled(w, kOpen)) << "the other buttons wait for the transfer";
    w->close();
    EXPECT_TRUE(CBack) << "no close under a running receive";
    // The job's progress as the wait dialog takes it, at the job's end.
    TProgressState state;
    // The state is copied inside the Finished handler because the job may be gone by the time Run
    // returns.
    QObject::connect(job.data(), &TWorkerJob::Finished, [&] { state = job->State(); });
    BackupRig::Run(job);
    const int maximum = state.mainMaximum, position = state.mainPosition;
    EXPECT_EQ(maximum, 131);
    EXPECT_EQ(position, 131);
    EXPECT_TRUE(r.messages.Shown().empty());
    EXPECT_TRUE(Enabled(w, kSave) && Enabled(w, kTransmit) && Enabled(w, kCheck) && Enabled(w, kOpen));
    const STBACKUPIMAGE &image = w->Image();
    // Registers up to R47999 sit in the image at their own number, while R503000 is found at index
    // 48000. The list takes both ends of the low range and two neighbours inside it.
    for (uint32_t reg : {0u, 299u, 300u, 47999u})
        EXPECT_EQ(image.Words[reg], r.Word(5, reg)) << reg;
    EXPECT_EQ(image.Words[48000], r.Word(5, 503000));
    // The seed put 47210 * 7 + 1286 = 331756, cut to 4076, into this register of unit 5, so a zero
    // here comes from the receive and not from the unit.
    EXPECT_EQ(image.Words[47210], 0) << "ring pointers cleared";

    // Save proposes the receive unit and today's date; the file reads back the same.
    r.answer = ProgramFolder::File(QStringLiteral("Backup/a.dbk"));
    w->BitBtnClick(kSave);
    EXPECT_EQ(r.proposed, QStringLiteral("VMK_05_config_2026_12_17"));
    EXPECT_TRUE(w->Nam_->text().isEmpty()) << "a save does not name the window's file";
    // Image() hands out a reference, so a real copy is needed as the yardstick once the window's
    // image has been replaced. It also serves for the refused file further down.
    auto saved = std::make_unique<STBACKUPIMAGE>(image);

    // The image is blanked first, so a match after opening can come from the file alone.
    STBACKUPIMAGE zero {};
    w->SetImage(zero);
    ASSERT_TRUE(w->OpenBackupFile());
    EXPECT_EQ(std::memcmp(&w->Image(), saved.get(), sizeof(STBACKUPIMAGE)), 0);
    EXPECT_EQ(w->Nam_->text(), QStringLiteral("a.dbk"));
    EXPECT_EQ(w->FileOpenFolder(), ProgramFolder::File(QStringLiteral("Backup")));
    // Save after Open names the receive unit, not the opened file; no unit chosen names 00.
    r.answer.clear();
    w->BitBtnClick(kSave);
    EXPECT_EQ(r.proposed, QStringLiteral("VMK_05_config_2026_12_17"));
    w->RSNo_->setCurrentIndex(-1);
    w->BitBtnClick(kSave);
    EXPECT_EQ(r.proposed, QStringLiteral("VMK_00_config_2026_12_17"));
    // Back to unit 5, as the last check expects row 4 to be stored when the window closes.
    w->RSNo_->setCurrentIndex(4);

    // A refused file: warning 150, the image as it was.
    QFile bad(ProgramFolder::File(QStringLiteral("Backup/bad.dbk")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(129181, '\0'));
    // Closing flushes the buffered bytes, so the window reads the whole file.
    bad.close();
    r.answer = bad.fileName();
    r.messages.Clear();
    EXPECT_FALSE(w->OpenBackupFile());
    EXPECT_EQ(r.messages.Shown(), std::vector<int> {150});
    EXPECT_EQ(w->Nam_->text(), QStringLiteral("a.dbk"));
    EXPECT_EQ(std::memcmp(&w->Image(), saved.get(), sizeof(STBACKUPIMAGE)), 0);

    // The section keeps the unit and the folder.
    w->close();
    QApplication::processEvents();
    TIniFile ini(ProgramFolder::File(QStringLiteral("Forms.din")));
    // The default of -9 tells a missing entry from -1, which would mean that no unit was chosen.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CBack"), QStringLiteral("ReceiveSpindleIndex"), -9), 4);
}

TEST(BackupWindow, CancelledReceiveDisablesSaveAndTransmit)
{
    BackupRig r({5});
    TCBack *w = r.Open();
    // A complete receive comes first, so Save and Transmit are known to be enabled and the image
    // is full before the cancelled one takes them away.
    r.Receive(w, 5);
    ASSERT_TRUE(Enabled(w, kSave));
    r.messages.Clear();
    // A slow unit, so the Cancel surely comes part-way through.
    bool quit = false;
    unitemu::ExecuteConsoleLine(r.rig->emu, "fault 5 delay=10", quit);
    QPointer<TTransferJob> job = w->BitBtnClick(kReceive);
    ASSERT_TRUE(job);
    // Waiting for the first step of progress makes sure the receive is under way when Cancel
    // comes; the delay set above keeps it from finishing in between.
    ASSERT_TRUE(PumpUntil([&] { return !job || job->State().mainPosition >= 1; }, 60000));
    ASSERT_TRUE(job);
    job->Cancel();                      // what the wait dialog's Cancel does
    int code = 99;
    // The handler is connected after Cancel, so the test relies on Finished being emitted later,
    // while Run pumps events. The start value 99 would remain if the signal were missed.
    QObject::connect(job.data(), &TWorkerJob::Finished, [&code](int c) { code = c; });
    BackupRig::Run(job);
    EXPECT_EQ(code, TWorkerJob::CancelledCode);
    EXPECT_EQ(r.messages.Shown(), std::vector<int> {14});
    EXPECT_FALSE(Enabled(w, kSave));
    EXPECT_FALSE(Enabled(w, kTransmit));
    EXPECT_TRUE(Enabled(w, kCheck)) << "Check keeps its state";
    // The first receive left 48878 here, the seed of R503000 in unit 5. Zero therefore also shows
    // that a new receive does not leave the old image's words standing.
    EXPECT_EQ(w->Image().Words[48000], 0) << "the window holds what came: the zone tables never did";
    unitemu::ExecuteConsoleLine(r.rig->emu, "fault 5 clear", quit);

    // An offline unit: warning 6.
    r.messages.Clear();
    // The rig was built with unit 5 alone, so nothing answers for unit 9. The timeout is set
    // before the receive that has to run into it.
    r.rig->SetLineTimeout(0, 200);
    r.Receive(w, 9);
    EXPECT_EQ(r.messages.Shown(), std::vector<int> {6});
}

TEST(BackupWindow, TransmitTargetsAndWhatEachUnitKeeps)
{
    BackupRig r({3, 5, 7});
    TCBack *w = r.Open();
    r.Receive(w, 5);

    // "Select" with nothing pressed: warning 25 and nothing written.
    r.pick = {};
    // Row 0 of the target list is "Select", whose ComboBoxChange opens the picker; row n is unit n
    // itself. That is why unit 7 is row 7 here, while the receive list above counts from row 0.
    w->TSNo_->setCurrentIndex(0);
    w->ComboBoxChange();
    r.messages.Clear();
    // The receive has already filled the frame log. Clearing it means that any request found
    // afterwards would come from the refused transmit.
    r.rig->emu.ClearFrameLog();
    EXPECT_EQ(w->BitBtnClick(kTransmit), nullptr);
    EXPECT_EQ(r.messages.Shown(), std::vector<int> {25});
    EXPECT_TRUE(r.rig->Requests().empty());

    // 07 after a pick of 2 and 3: unit 7 only.
    r.pick = {2, 3};
    // The picker opens while "Select" is still the current row and takes units 2 and 3. Choosing
    // row 7 afterwards must replace that pick and not add to it.
    w->ComboBoxChange();
    w->TSNo_->setCurrentIndex(7);
    w->ComboBoxChange();
    r.messages.Clear();
    const uint16_t unit3Before = r.Word(3, 300);
    BackupRig::Run(w->BitBtnClick(kTransmit));
    EXPECT_EQ(r.messages.Shown(), std::vector<int> {86});
    EXPECT_EQ(r.Word(7, 300), SeedWord(5, 300));
    EXPECT_EQ(r.Word(3, 300), unit3Before);
    ASSERT_EQ(r.host.Logged().size(), 1u);
    EXPECT_EQ(r.host.Logged()[0].Unit, 7);
    // Opening the picker again shows what the window remembers: flag 6 alone, for unit 7, with
    // nothing left of 2 and 3. The new pick applies after those flags have been recorded.
    r.pick = {3, 7};
    w->TSNo_->setCurrentIndex(0);
    w->ComboBoxChange();
    std::vector<int32_t> only7(32, 0);
    only7[6] = 1;
    EXPECT_EQ(r.pickerSaw, only7);

    // 3 and 7 picked: each keeps its own exception words and gets a history line.
    BackupRig::Run(w->BitBtnClick(kTransmit));
    // The host's log keeps growing: entry 0 is the earlier transmit to unit 7, and entries 1 and 2
    // are this one's, in unit order.
    const auto logged = r.host.Logged();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[1].Unit, 3);
    EXPECT_EQ(logged[2].Unit, 7);
    EXPECT_EQ(logged[1].Caption, QStringLiteral("Backup"));
    for (int u : {3, 7}) {
        // The kept and taken registers mark range edges: 16 and 21 stay while 15 and 22 are
        // restored, and 47236 and 47249 stay between 47235 and 47250. For R16, unit 3 must still
        // hold 112 + 771 + 1 = 884 and not unit 5's 1398. A change to the exception file has to be
        // followed here.
        for (uint32_t kept : {16u, 21u, 30u, 37u, 132u, 135u, 47236u, 47249u})
            EXPECT_EQ(r.Word(u, kept), SeedWord(u, kept)) << "unit " << u << " R" << kept;
        for (uint32_t taken : {15u, 22u, 38u, 300u, 47235u, 47250u})
            EXPECT_EQ(r.Word(u, taken), SeedWord(5, taken)) << "unit " << u << " R" << taken;
        EXPECT_EQ(r.rig->emu.Unit(u).ReadWord('R', 503000), SeedWord(5, 503000));
    }
}

TEST(BackupWindow, TransmitIsHiddenBelowAllOperations)
{
    for (int level : {LEVEL_ALL_OPERATIONS, LEVEL_MONITOR_ONLY}) {
        BackupRig r({5}, level);
        TCBack *w = r.Open();
        EXPECT_EQ(w->Button(kTransmit)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        // Receive is the control: it shows that the window is really on screen, so a hidden
        // Transmit comes from the level alone.
        EXPECT_TRUE(w->Button(kReceive)->isVisible());
        delete w;
    }
}

TEST(BackupWindow, CheckListsTheRangesThatDiffer)
{
    BackupRig r({5});
    TCBack *w = r.Open();
    r.Receive(w, 5);

    // Nothing changed: information 92 and no list.
    r.messages.Clear();
    // The image holds 0 in R47210 where the unit was seeded with 4076, yet the check must report
    // no difference: the cleared ring pointers do not count as a disagreement.
    BackupRig::Run(w->BitBtnClick(kCheck));
    EXPECT_EQ(r.messages.Shown(), std::vector<int> {92});
    EXPECT_FALSE(CBackL);

    bool quit = false;
    unitemu::ExecuteConsoleLine(r.rig->emu, "write 5 R000300 1234", quit);
    // The seed here was 4258, so this word does differ. The list must leave it out, but the
    // address file still names it.
    unitemu::ExecuteConsoleLine(r.rig->emu, "write 5 R047236 9", quit);   // an ignored counter
    r.messages.Clear();
    BackupRig::Run(w->BitBtnClick(kCheck));
    EXPECT_TRUE(r.messages.Shown().empty());
    ASSERT_TRUE(CBackL);
    ASSERT_EQ(CBackL->ListView1_->topLevelItemCount(), 1);
    EXPECT_EQ(CBackL->ListView1_->topLevelItem(0)->text(0), QStringLiteral("Tool record"));
    EXPECT_EQ(CBackL->ListView1_->topLevelItem(0)->text(1), QStringLiteral("1"));
    QFile address(ProgramFolder::File(QStringLiteral("BackupErrorAddress.txt")));
    ASSERT_TRUE(address.open(QIODevice::ReadOnly));
    const QByteArray lines = address.readAll();
    EXPECT_TRUE(lines.startsWith("ADDRESS,FILE,FROM\r\n"));
    // Each line gives the register, the image's word and the unit's word in four hex digits. R300
    // was seeded with 3386 and then overwritten with 1234, so the line reads R000300,0D3A,04D2.
    EXPECT_TRUE(lines.contains(QStringLiteral("R000300,%1,04D2\r\n").arg(SeedWord(5, 300), 4, 16, QLatin1Char('0')).toUpper().toLatin1()));
    EXPECT_TRUE(lines.contains("R047236,"));

    // A later check refills the open list; without the definition file every word counts.
    QPointer<TCBackL> list = CBackL;
    // The definition file is removed between two checks, so this also shows that it is read again
    // for each check. Both changed words, R300 and R47236, now count, which gives one row with 2.
    QFile::remove(ProgramFolder::File(QStringLiteral("BackupCheck.dls")));
    BackupRig::Run(w->BitBtnClick(kCheck));
    EXPECT_EQ(CBackL, list);
    ASSERT_EQ(list->ListView1_->topLevelItemCount(), 1);
    EXPECT_EQ(list->ListView1_->topLevelItem(0)->text(0), QStringLiteral("BackupCheck.dls could not be read"));
    EXPECT_EQ(list->ListView1_->topLevelItem(0)->text(1), QStringLiteral("2"));
}

TEST(BackupWindow, ViewsBelongToTheWindow)
{
    BackupRig r({5});
    TCBack *w = r.Open();
    w->BitBtnClick(kOthers);
    // Each view is held in a QPointer because the global moves on to the newest view; the QPointer
    // turns null when the old one is destroyed.
    QPointer<TCBackV> first = CBackV;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("Tag").toInt(), 1000);
    w->BitBtnClick(kOthers);
    QApplication::processEvents();
    EXPECT_FALSE(first) << "a second view of a kind closes the first";
    ASSERT_TRUE(CBackV);
    QPointer<TCBackV> second = CBackV;

    // The image's program table, as the unit holds it in its hundredths.
    w->BitBtnClick(kTable);
    QPointer<TCTabl> table = CTabl;
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->BackupView());
    EXPECT_TRUE(table->windowTitle().endsWith(QStringLiteral(" (Backup view)")));
    const STPROGTABLE part = Backup::ProgramTablePart(w->Image());
    // ValueCell takes the program number from 1 while the Speed array starts at 0, so program 3 is
    // Speed[2].
    EXPECT_EQ(table->ValueCell(ProgramTableList::Speed, 3), QString::asprintf("%1.2f", double(part.Speed[2])));

    w->BitBtnClick(kJudge);
    QPointer<TCJudg> judge = CJudg;
    ASSERT_TRUE(judge);
    EXPECT_TRUE(judge->BackupView());
    w->BitBtnClick(kJudge);
    QApplication::processEvents();
    EXPECT_FALSE(judge);
    judge = CJudg;
    ASSERT_TRUE(judge);

    // The image's zone tables in the zone editor; a second one closes the first.
    w->BitBtnClick(kZone);
    QPointer<TCZone> zone = CZone;
    ASSERT_TRUE(zone);
    EXPECT_TRUE(zone->BackupView());
    EXPECT_EQ(zone->property("Tag").toInt(), 1000);
    EXPECT_TRUE(zone->windowTitle().endsWith(QStringLiteral(" (Backup view)")));
    w->BitBtnClick(kZone);
    QApplication::processEvents();
    EXPECT_FALSE(zone);
    zone = CZone;
    ASSERT_TRUE(zone);

    bool quit = false;
    unitemu::ExecuteConsoleLine(r.rig->emu, "write 5 R000000 1", quit);
    w->RSNo_->setCurrentIndex(4);
    // The handler is called directly, so the check runs although no receive came first in this
    // test. It is there to open the disagreement list, the last window that has to go with the
    // backup window.
    BackupRig::Run(w->BitBtnClick(kCheck));
    QPointer<TCBackL> list = CBackL;
    ASSERT_TRUE(list);

    w->close();
    // Closing only queues the deletions; the deferred-delete events have to be sent before the
    // QPointers can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(CBack);
    EXPECT_FALSE(second);
    EXPECT_FALSE(table);
    EXPECT_FALSE(judge);
    EXPECT_FALSE(zone);
    EXPECT_FALSE(list);
}

// With the tool windows built in, Tool opens the tool window as a backup view on the received
// image's tool record; it reads no unit and goes with the backup window.
TEST(BackupWindow, ToolViewShowsTheImagesToolRecord)
{
    BackupRig r({5});
    TWindowRegistry registry;
    RegisterToolsWindows(registry);
    // The rig has already registered the views, but before the tool windows were there. The call
    // is repeated after RegisterToolsWindows and before the window opens, and Tool then comes up
    // enabled.
    RegisterBackupViews();
    TCBack *w = r.Open();
    EXPECT_TRUE(Enabled(w, kTool));
    r.Receive(w, 5);
    w->BitBtnClick(kTool);
    QApplication::processEvents();
    QPointer<TCTool> tool = CTool;
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->Tag(), 1000);
    const STTOOLDATA want = ToolBackupView::ToolRecordOf(w->Image());
    EXPECT_EQ(std::memcmp(&tool->Record(), &want, sizeof want), 0);
    ASSERT_TRUE(ToolBackupView::Image());
    EXPECT_EQ(std::memcmp(ToolBackupView::Image().get(), &w->Image(), sizeof(STBACKUPIMAGE)), 0);

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(tool) << "the view goes with the backup window";
    // These openers are global and would outlive the test. Left in place they could make Tool
    // enabled in the receive test, which expects it disabled.
    BackupViewOpener(kTool) = nullptr;
    ToolBackupView::OpenerSeam() = nullptr;
}

// Program asks which of the image's programs to show (the directory over the image, modal); the
// chosen one opens in an editor as a backup view; Cancel opens nothing. Both go with the window.
TEST(BackupWindow, ProgramViewShowsTheChosenProgramOfTheImage)
{
    BackupRig r({5});
    RegisterBackupViews();
    TCBack *w = r.Open();
    EXPECT_TRUE(Enabled(w, kProgram));
    r.Receive(w, 5);
    // Answers the modal directory once it lists the image's programs: the first row, OK (or Cancel).
    auto answer = [](bool ok, int *chosen) {
        // The modal directory blocks the click that opens it, so the answer has to be armed
        // beforehand; the timer then fires inside the dialog's own event loop. It deletes itself
        // once it has answered.
        auto *timer = new QTimer;
        timer->setInterval(10);
        // The counter is shared with the timer's lambda, as it must outlive this call. At 10 ms a
        // tick, 6000 ticks make the minute.
        auto ticks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, ok, chosen, ticks] {
            if (!CProgR || !CProgR->isVisible() || CProgR->ListView_->topLevelItemCount() == 0) {
                if (++*ticks > 6000 && CProgR) {   // a minute without a list: end the dialog, fail below
                    CProgR->BitBtnClick(3);
                    timer->deleteLater();
                }
                return;
            }
            QTreeWidgetItem *first = CProgR->ListView_->topLevelItem(0);
            // The row is made both current and selected, and its program number is read before the
            // click, since the dialog may be gone afterwards. Button 2 is OK and 3 is Cancel.
            CProgR->ListView_->setCurrentItem(first);
            first->setSelected(true);
            *chosen = first->data(0, Qt::UserRole).toInt();
            CProgR->BitBtnClick(ok ? 2 : 3);
            timer->deleteLater();
        });
        timer->start();
    };
    int chosen = 0;
    answer(false, &chosen);
    w->BitBtnClick(kProgram);
    // The number is stored under Cancel too, so this proves that the directory had rows and was
    // not closed by the time limit.
    EXPECT_GT(chosen, 0) << "the directory lists the image's programs";
    EXPECT_FALSE(CProg) << "Cancel opens nothing";

    answer(true, &chosen);
    w->BitBtnClick(kProgram);
    QApplication::processEvents();
    QPointer<TCProg> editor = CProg;
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->BackupView());
    EXPECT_EQ(editor->property("Tag").toInt(), 1000);

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(editor) << "the view goes with the backup window";
}

// A zero image does not show as blanks: each choice list turns 0 into a text of its own, so some
// read Yes and others No or None. The expected texts pin that mapping component by component.
TEST(BackupWindow, OthersViewShowsAZeroImage)
{
    BackupRig r({5});
    STBACKUPIMAGE zero {};
    TCBackV *v = TCBackV::CreateWithImage(zero, nullptr);
    v->show();
    QApplication::processEvents();
    for (const char *c : {"PS_Dev1", "PS_Dev2", "PS_Dev3"})
        EXPECT_EQ(v->Shown(QLatin1String(c)), QStringLiteral("PC App")) << c;
    for (const char *c : {"PS_Bau1", "PS_Bau2", "PS_Bau3", "Edit_IP1", "Edit_SM4", "Edit_GW2"})
        EXPECT_EQ(v->Shown(QLatin1String(c)), QStringLiteral("0")) << c;
    EXPECT_EQ(v->Shown(QStringLiteral("AB_Mon")), QStringLiteral("None"));
    EXPECT_EQ(v->Shown(QStringLiteral("AB_ComCheck")), QStringLiteral("Yes"));
    EXPECT_EQ(v->Shown(QStringLiteral("OT_Zeca")), QStringLiteral("Yes"));
    for (const char *c : {"OT_OperateHistory", "PC_Nume", "PC_Wave"})
        EXPECT_EQ(v->Shown(QLatin1String(c)), QStringLiteral("No")) << c;
    EXPECT_EQ(v->Shown(QStringLiteral("OT_JudgingMethod")), QStringLiteral("Default"));
    EXPECT_EQ(v->Shown(QStringLiteral("AB_Use")), QStringLiteral("Wire"));
    EXPECT_EQ(v->Shown(QStringLiteral("PS_Pot")), QString()) << "item -1: nothing chosen";
    EXPECT_EQ(v->Shown(QStringLiteral("HP_Pn")), QStringLiteral("01"));
    EXPECT_FALSE(v->Component(QStringLiteral("AB_Sig"))->isVisibleTo(v));
    EXPECT_FALSE(v->Component(QStringLiteral("OT_Filt"))->isVisibleTo(v));
    EXPECT_EQ(v->PageControl_->currentIndex(), 0);
    QTableWidget *g = v->StringGrid_AnybusStatic_;
    // One header row and 112 code rows. Bank 0 takes rows 1 to 14, so row 15 is bank 1, Data 0.
    ASSERT_EQ(g->rowCount(), 113);
    EXPECT_EQ(g->item(0, 3)->text(), QStringLiteral("Contents"));
    for (int row = 1; row <= 112; ++row)
        ASSERT_EQ(g->item(row, 2)->text(), QStringLiteral("0000")) << row;
    EXPECT_EQ(g->item(15, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(g->item(15, 1)->text(), QStringLiteral("Data 0"));
    delete v;
}

// A bank's cell in the static grid is one block also when the view shows only its first rows:
// no grid line crosses it (joined rows drew a line and the bank number in every middle row).
TEST(BackupWindow, OthersViewBankCellStaysOneBlockWhenCutByTheView)
{
    BackupRig r({5});
    STBACKUPIMAGE zero {};
    TCBackV *v = TCBackV::CreateWithImage(zero, nullptr);
    v->show();
    // The grid's page is brought to the front so that the grid is laid out and painted before it
    // is measured.
    v->PageControl_->setCurrentWidget(v->StringGrid_AnybusStatic_->parentWidget());
    QApplication::processEvents();
    QTableWidget *g = v->StringGrid_AnybusStatic_;
    g->scrollToTop();
    QApplication::processEvents();
    // The two assertions below check the set-up itself: at least rows 15 and 16 must be fully in
    // view and row 28 must lie beneath it, or the block would not be cut at all.
    const int viewHeight = g->viewport()->height();
    // Bank 1 is rows 15..28; the view ends inside it.
    ASSERT_LT(g->visualRect(g->model()->index(16, 0)).bottom(), viewHeight - 1);
    ASSERT_GT(g->visualRect(g->model()->index(28, 0)).top(), viewHeight) << "the bank is to be cut";
    const QImage picture = g->viewport()->grab().toImage();
    const QRgb line = g->palette().color(QPalette::Mid).rgb();
    int inside = 0;
    // Row 28 is left out because the line under it is the block's proper end. The y position is
    // scaled since the grabbed picture may have more pixels than the widget has units: at a ratio
    // of 2, y 100 is picture row 200.
    for (int row = 15; row < 28; ++row) {
        const int y = g->visualRect(g->model()->index(row, 0)).bottom();
        if (y >= viewHeight - 1)
            break;
        ++inside;
        EXPECT_NE(picture.pixel(4, y * picture.height() / viewHeight), line) << "a line under row " << row;
    }
    // Guards against a loop that looked at no row and so passed without testing anything.
    EXPECT_GE(inside, 1);
    // The block ends with its line under its last row, and so does bank 0 on screen.
    const int bank0 = g->visualRect(g->model()->index(14, 0)).bottom();
    // The line under bank 0 must be found with the same column and colour, which shows that the
    // samples above would have caught a line.
    EXPECT_EQ(picture.pixel(4, bank0 * picture.height() / viewHeight), line);
    delete v;
}

TEST(BackupWindow, OthersViewUserHomeAndStaticDirectionFollowTheirChoice)
{
    BackupRig r({5});
    STBACKUPIMAGE image {};
    // Each home takes two words, so home 5, index 4, has 46638 and 46639. The second holds 1234,
    // shown in hundredths.
    image.Words[46630 + 2 * 4 + 1] = 1234;      // user home 5: 12.34
    // Bank 1 starts 16 words after bank 0 in the image although the grid gives a bank 14 rows.
    // Offsets 16 and 17 are therefore grid rows 15 and 16. The value 254 must leave both the code
    // and the contents cell empty.
    image.Words[530 + 16] = 254;                // output bank 1 data 0: not set
    image.Words[530 + 17] = 0x0102;
    // The item names come from the list files beside the program.
    QFile list(ProgramFolder::File(QStringLiteral("AnybusMonitorList_Out.din")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Out]\r\n2=1,\"Output two\"\r\n");
    // The list file must be complete on disk before the view that reads its names is created.
    list.close();
    TCBackV *v = TCBackV::CreateWithImage(image, nullptr);
    v->show();
    QApplication::processEvents();
    v->HP_Pn_->setCurrentIndex(4);
    v->ComboBoxChange();
    EXPECT_EQ(v->Shown(QStringLiteral("HP_Usr")), QStringLiteral("12.34"));
    // Tab 1 is Output; changing the tab alone must refill the grid with the output codes.
    v->TabControl_AnybusStatic_->setCurrentIndex(1);
    QTableWidget *g = v->StringGrid_AnybusStatic_;
    EXPECT_EQ(g->item(15, 2)->text(), QString());
    EXPECT_EQ(g->item(15, 3)->text(), QString());
    EXPECT_EQ(g->item(16, 2)->text(), QStringLiteral("0102"));
    EXPECT_EQ(g->item(16, 3)->text(), QStringLiteral("Output two"));
    EXPECT_EQ(v->GetStaticCode(1, 16), 0x0102);

    // The print-out to PDF: the settings, then the Input and the Output codes on pages of their own.
    const QString pdf = ProgramFolder::File(QStringLiteral("others.pdf"));
    // Replaces the print dialog: it directs the printer to a PDF file and returns true, as if the
    // user had accepted. The rig's destructor removes it.
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    EXPECT_TRUE(v->PrintOthers());
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counts page objects by the character after the word Page, so that the page tree's /Type
    // /Pages is not counted as a page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page/")
                  + bytes.count("/Type /Page "),
              3);
    // With the variable set, the print-out is copied to that path for a look by eye. QFile::copy
    // does not overwrite, so an earlier copy stays as it is.
    if (const char *keep = std::getenv("VAROMEK_KEEP_PRINT"))
        QFile::copy(pdf, QString::fromLocal8Bit(keep));
    delete v;
}

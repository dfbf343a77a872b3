// The service record windows offscreen against units emulated in-process: maintenance
// information (both pages, the debug flag, the controller check, the tool relay), the alarm
// histories with Clear and CSV, and the operation history.
#include "FormsIni.h"
#include "IniFile.h"
#include "MaintenanceWindows.h"
#include "OperationAuthorityUi.h"
#include "OperationHistory.h"
#include "ProgramFolder.h"
#include "ServiceListUi.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "UnitSettingUi.h"
#include "CollectionDayFiles.h"
#include "VMKMasterCAlar.h"
#include "VMKMasterCFMana.h"
#include "VMKMasterCM3ja.h"
#include "VMKMasterCMainI.h"
#include "VMKMasterCOLog.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Message boxes by number; questions answered No when told so.
class TAnsweredMessages : public TNumberedMessages {
public:
    // Changes the returned answer alone. The box is still recorded, so a test can show that the
    // question was put even though it was answered No.
    bool answerNo = false;
    int Show(const QString &title, const QString &text, int flags) override
    {
        // The base class goes first so that the number is on record whatever is returned
        // afterwards. While answerNo is set, the No applies to whichever box comes up, not just to
        // questions.
        const int answer = TNumberedMessages::Show(title, text, flags);
        return answerNo ? MessageBoxResult::No : answer;
    }
};

// Sets up the process-wide state the windows work with (SystemData, WinComms, the seams) and takes
// it down again. Because that state is global, a test holds one rig at a time and creates it
// before its first window.
struct ServiceRig {
    TAnsweredMessages messages;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;

    // The default level is the one under which Transmit and Clear are offered; tests of the
    // restricted view pass LEVEL_MONITOR_ONLY instead.
    explicit ServiceRig(std::vector<int> units, int level = LEVEL_ALL_OPERATIONS,
                        unitemu::Profile profile = unitemu::Profile::V102)
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        UnitSettingUi::SettingKeypadSeam() = nullptr;
        rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)).Profile(profile));
        // WinComms is borrowed: the rig owns the link, so the destructor clears this pointer
        // before it resets the rig.
        WinComms = rig->comms.get();
    }
    // The order matters: windows first, while the link and the system data they may still use
    // exist, then the link, then the system data. The seams are process-wide and would otherwise
    // carry over into the next test.
    ~ServiceRig()
    {
        // These pointers go null when their window is destroyed, and deleting null does nothing,
        // so a test need not say which of the five windows it opened or closed.
        for (QWidget *w : {static_cast<QWidget *>(CMainI.data()), static_cast<QWidget *>(CAlar.data()),
                           static_cast<QWidget *>(CM3ja.data()), static_cast<QWidget *>(COLog.data()),
                           static_cast<QWidget *>(CFMana.data())})
            delete w;
        // A window closed by a test may still be waiting for its deferred deletion. It is
        // delivered here, before the globals below are cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        UnitSettingUi::SettingKeypadSeam() = nullptr;
        ServiceListUi::CsvSaveDialogSeam() = nullptr;
        // Unlike the two seams above, this one goes back to a working factory and not to null,
        // since a later test may transmit without installing its own.
        MaintenanceInfoSeams::ToolMcuFactorySeam() = [](TWinComms &c) { return ServiceRecords::MakeToolMcuCounters(c); };
        ProgramFolder::SetProgramBaseName(QString());
    }
    // Counts the lines holding the text anywhere in them, reading the history afresh on each call.
    // A count, not a yes or no, lets a test prove that one action was logged exactly once.
    int HistoryLines(const QString &text) const
    {
        int n = 0;
        for (const QString &line : OperationHistory::ReadLines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    template <class W>
    static W *Show(W *w)
    {
        // Handling the pending events here lets the showing take effect before a test asks about
        // visibility or column widths.
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Waits for the job a button click returned. The ASSERTs leave this function and not the
    // calling test: a job that did not start is reported as a failure, and the test goes on with
    // its next line.
    static void Run(TTransferJob *started)
    {
        // The job's end is seen by its deletion: QPointer turns null when the object is destroyed,
        // so nothing here touches the job after it has finished.
        QPointer<TTransferJob> job = started;
        ASSERT_TRUE(job) << "no transfer started";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
        QApplication::processEvents();
    }
};

// Takes the rows in the order shown, so one comparison checks both the contents and the sorting.
// Children of a row are left out.
QStringList Column(QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Records the relay calls; the real tool link is tested with the tool subsystem.
struct FakeMcu : ServiceRecords::IToolMcuCounters {
    // Shared, because the fake itself is handed over to the code under test: the test keeps its
    // own reference and can read the log after the fake is gone.
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    void SetUnitNo(int unit) override { calls->push_back("unit" + std::to_string(unit)); }
    bool TransferOperationCount(int32_t *v, int) override
    {
        calls->push_back("count" + std::to_string(*v));
        return true;
    }
    bool TransferRunningDistance(float *m, int) override
    {
        // Adding a half before the cut to int rounds to the nearest thousandth, so a float product
        // just below a whole number does not lose one: 123.456 is logged as distance123456.
        calls->push_back("distance" + std::to_string(int(*m * 1000 + 0.5f)));
        return true;
    }
    bool Commit() override
    {
        calls->push_back("commit");
        return true;
    }
};

} // namespace

TEST(ServiceWindows, RegisteredUnderTheirMenuTags)
{
    // A local registry is enough here: the tags are looked up without opening a window, so no
    // ServiceRig is needed.
    TWindowRegistry registry;
    RegisterMaintenanceWindows(registry);
    for (int tag : {1010, 5010, 5040, 5050, 5070})
        EXPECT_TRUE(registry.Has(tag)) << tag;
}

TEST(MaintenanceInfoWindow, ReceiveAndTransmitTheGeneralPage)
{
    // The steps below build on each other: a refused Transmit, a Receive, a Transmit with relay, a
    // Receive over altered fields, and a Transmit without relay. Each relies on what the unit and
    // the window hold after the one before.
    ServiceRig r({2});
    ASSERT_TRUE(r.rig->started);
    auto calls = std::make_shared<std::vector<std::string>>();
    MaintenanceInfoSeams::ToolMcuFactorySeam() = [calls](TWinComms &) {
        auto fake = std::make_unique<FakeMcu>();
        // Replaces the fake's own log with the test's, so fakes made by several calls of the
        // factory all write to the same list in order.
        fake->calls = calls;
        return std::unique_ptr<ServiceRecords::IToolMcuCounters>(std::move(fake));
    };
    TCMainI *w = ServiceRig::Show(TCMainI::CreateWithDebug(nullptr, true));
    // The list starts at unit 1 and its index at 0, so index 1 is unit 2, the one unit this rig
    // emulates.
    w->Sp_->setCurrentIndex(1);
    EXPECT_TRUE(w->Button(0)->isVisible());
    EXPECT_TRUE(w->ProhibitionPanel_->isEnabled());

    // Before any Receive the number fields are empty: warning 79, nothing sent.
    r.rig->emu.ClearFrameLog();
    // BitBtnClick returns the transfer it started, or null when it started none; the refused cases
    // in these tests are checked by that null.
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), std::vector<int>{79});
    EXPECT_TRUE(SentFrames(r.rig->emu).empty());

    r.messages.Clear();
    ServiceRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), std::vector<int>{8});
    EXPECT_FALSE(w->HVer1_->text().isEmpty());
    EXPECT_FALSE(w->SVer_->text().isEmpty());

    // Transmit with the tool's own microcontroller (kind 0) and a blank production date, which
    // goes as its zero bytes.
    r.rig->emu.Unit(2).WriteWords('R', 249, {0});
    // Starting from the received fields means that whatever is not set below goes back as the unit
    // sent it.
    ServiceRecords::TMaintenanceFields f = w->Fields();
    f.HVer1 = QStringLiteral("3");
    f.HVer2 = QStringLiteral("4");
    f.Seri1 = QStringLiteral("SN-0042");
    f.Tuub1 = QStringLiteral("1200");
    f.Rfan1 = QStringLiteral("800");
    f.Ruub1 = QStringLiteral("99999");
    f.Mstr = QStringLiteral("123.456");
    // One hour: the unit's long at R132 is expected to hold 60 afterwards, and the next Receive
    // must turn it back into 1.
    f.Clok1 = QStringLiteral("1");
    // A default QDate is invalid, which is how a blank date is expressed in the fields.
    f.SDat = QDate();
    f.KDat = QDate(2017, 12, 31);
    // A leap day exists in leap years alone, so a year lost on the way to the unit and back would
    // show as an invalid date.
    f.BDat = QDate(2024, 2, 29);
    w->ShowFields(f);
    EXPECT_TRUE(w->SDat_->text().trimmed().isEmpty()) << "a blank picker shows no date";
    r.messages.Clear();
    ServiceRig::Run(w->BitBtnClick(0));
    // Transmit puts up question 2 before it starts and 8 when it has succeeded; the Receive above
    // showed 8 alone.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{2, 8}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Maintenance information")), 1);
    // The order is part of the check: the unit is chosen before any value is written, and the
    // commit follows both values.
    EXPECT_EQ(*calls, (std::vector<std::string>{"unit2", "count99999", "distance123456", "commit"}));
    // The backup time goes in minutes, the distance x 1,000, the correction date as BCD.
    EXPECT_EQ(r.rig->emu.Unit(2).ReadLong('R', 132), 60);
    EXPECT_EQ(r.rig->emu.Unit(2).ReadLong('R', 47248), 123456);
    // Words 0 and 1 of this item hold the production date, words 4 and 5 the correction date.
    const auto item1 = r.rig->emu.Unit(2).MailboxItem(1);
    EXPECT_EQ(item1[0], 0) << "production date: zero bytes";
    EXPECT_EQ(item1[1], 0);
    // 31 December 2017 in BCD: the month 12 is the high byte, the year's last two digits 17 the
    // low byte, and the day 31 is in the next word.
    EXPECT_EQ(item1[4], 0x1217);
    EXPECT_EQ(item1[5], 0x0031);

    // The fault: a date that forms no date used to end the Receive there, leaving the fields
    // after it with what the window showed before (another unit's serial number and counters).
    w->HVer1_->setText(QStringLiteral("77"));
    w->Seri1_->setText(QStringLiteral("OTHER"));
    w->Ruub1_->setText(QStringLiteral("5"));
    w->Mstr_->clear();
    // A real date is put in the picker so that the blank found afterwards must come from the zero
    // bytes received, not from a picker that was left alone.
    w->SDat_->setDate(QDate(2020, 1, 1));
    ServiceRig::Run(w->BitBtnClick(1));
    const ServiceRecords::TMaintenanceFields back = w->Fields();
    EXPECT_FALSE(back.SDat.isValid());
    EXPECT_TRUE(w->SDat_->text().trimmed().isEmpty());
    EXPECT_EQ(back.HVer1, "3");
    EXPECT_EQ(back.Seri1, "SN-0042");
    // The unit holds the distance as 123456; dividing by 1,000 must give back the text with its
    // three decimals.
    EXPECT_EQ(back.Mstr, "123.456");
    EXPECT_EQ(back.KDat, QDate(2017, 12, 31));
    EXPECT_EQ(back.BDat, QDate(2024, 2, 29));
    EXPECT_EQ(back.Clok1, "1");
    EXPECT_EQ(back.Ruub1, "99999");
    EXPECT_EQ(back.Tuub1, "1200");
    EXPECT_EQ(back.Rfan1, "800");
    EXPECT_EQ(back.HVer2, "4");

    // A tool without its own microcontroller: no relay writes.
    calls->clear();
    // The word at R249 tells the tool's kind: with 0 the same Transmit gave four relay calls, with
    // 1 it must give none. The log was emptied first because it still held those four.
    r.rig->emu.Unit(2).WriteWords('R', 249, {1});
    ServiceRig::Run(w->BitBtnClick(0));
    EXPECT_TRUE(calls->empty());
}

TEST(MaintenanceInfoWindow, MemoPageGoesWithoutTheGeneralFields)
{
    ServiceRig r({3});
    ASSERT_TRUE(r.rig->started);
    TCMainI *w = ServiceRig::Show(TCMainI::CreateWithDebug(nullptr, false));
    w->Sp_->setCurrentIndex(2);
    // Without the debug flag the factory fields and counters are closed, the rest open.
    EXPECT_FALSE(w->ProhibitionPanel_->isEnabled());
    EXPECT_FALSE(w->GroupBox2_->isEnabled());
    EXPECT_TRUE(w->GroupBox5_->isEnabled());
    EXPECT_TRUE(w->DFmt_->isEnabled());
    EXPECT_TRUE(w->Memo_->isEnabled());

    // The page in front decides what is transferred. On this page the empty General fields, which
    // would bring warning 79 on the other, are not looked at.
    w->PageControl_->setCurrentIndex(1);
    w->Memo_->setPlainText(QStringLiteral("battery changed\nfan cleaned"));
    ServiceRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{2, 8})) << "no 79: the General fields are empty";
    // Button 4 empties the memo in the window without touching the unit, so the text found after
    // the Receive must have come from the unit.
    w->BitBtnClick(4);
    EXPECT_TRUE(w->Memo_->toPlainText().isEmpty());
    ServiceRig::Run(w->BitBtnClick(1));
    // The received text ends in a line break that was not typed: each line comes back closed, the
    // last one included.
    EXPECT_EQ(w->Memo_->toPlainText(), "battery changed\nfan cleaned\n");

    // Typing stops at 288 characters.
    w->Memo_->setPlainText(QString(300, 'x'));
    // The limit also holds for text set by the program and not just typed: of the 300 characters
    // the first 288 stay.
    EXPECT_EQ(w->Memo_->toPlainText().size(), 288);

    // A character the unit cannot keep: refused with a message naming it, then warning 6.
    r.messages.Clear();
    w->Memo_->setPlainText(QStringLiteral("ok \u20AC"));
    ServiceRig::Run(w->BitBtnClick(0));
    // Question 2 still comes first: the character is refused within the started transfer, not by a
    // check before it.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{2, UnitSettingUi::kValueRefusedMessage, 6}));
}

TEST(MaintenanceInfoWindow, ControllerWithoutTheRecordSaysSoBeforeTheWindowsWarning)
{
    // The older profile lacks the maintenance record, unlike the V102 that the other tests get by
    // default.
    ServiceRig r({1}, LEVEL_ALL_OPERATIONS, unitemu::Profile::V101);
    ASSERT_TRUE(r.rig->started);
    MaintenanceInfoSeams::ToolMcuFactorySeam() = nullptr;
    TCMainI *w = ServiceRig::Show(TCMainI::CreateWithDebug(nullptr, true));
    ServiceRecords::TMaintenanceFields f;
    // Fills the number fields so that warning 79 does not stop the Transmit before it reaches the
    // unit. The distance and the dates stay blank, which does not bring 79.
    f.HVer1 = f.HVer2 = f.Seri1 = f.Clok1 = f.Tuub1 = f.Ruub1 = f.Rfan1 = QStringLiteral("1");
    w->ShowFields(f);
    ServiceRig::Run(w->BitBtnClick(0));
    // Run returns when the job is gone, but the last box may still be on its way, so the test
    // waits for all three before comparing them.
    EXPECT_TRUE(PumpUntil([&] { return r.messages.Shown().size() >= 3; }));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{2, 137, 6}));
    // Qt widgets may be used from the GUI thread alone, so a message raised during the transfer
    // has to be brought over to that thread before it is shown.
    EXPECT_EQ(r.messages.OffGuiThread(), 0);
}

TEST(MaintenanceInfoWindow, TransmitOnlyForAllOperations)
{
    ServiceRig r({1}, LEVEL_MONITOR_ONLY);
    TCMainI *w = ServiceRig::Show(TCMainI::CreateWithDebug(nullptr, true));
    EXPECT_FALSE(w->Button(0)->isVisible());
    // Hiding the button is not the whole protection: the handler, called directly, must refuse as
    // well.
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
}

TEST(AlarmHistoryWindow, ReceiveClearAndCsv)
{
    ServiceRig r({2});
    ASSERT_TRUE(r.rig->started);
    // An empty ring, then two alarms.
    r.rig->emu.Unit(2).WriteWords('R', 500000, std::vector<uint16_t>(600, 0));
    r.rig->emu.Unit(2).WriteWords('R', 47233, {0});
    r.rig->emu.Unit(2).SetAlarm(14, 0, 3);
    r.rig->emu.Unit(2).SetAlarm(38, 0x1F, 0);
    TCAlar *w = ServiceRig::Show(new TCAlar(nullptr));
    EXPECT_TRUE(w->Button(2)->isVisible());
    w->Sp_->setCurrentIndex(1);
    ServiceRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), std::vector<int>{8});
    // Newest first: alarm 38 was raised second and heads the list. Application codes are shown as
    // three decimal digits.
    EXPECT_EQ(Column(w->ListView_, 1), (QStringList{"038", "014"}));
    // Driver codes are shown in hexadecimal, and a code of 0 as an empty cell: 0x1F gives 1F,
    // while alarm 14 has none.
    EXPECT_EQ(Column(w->ListView_, 3), (QStringList{"1F", ""}));
    EXPECT_FALSE(w->ListView_->topLevelItem(0)->text(0).isEmpty());
    // The date and time are shown whole, whatever the font makes of the design's 112 pixels.
    const QString date = w->ListView_->topLevelItem(0)->text(0);
    EXPECT_GT(w->ListView_->columnWidth(0), w->ListView_->fontMetrics().horizontalAdvance(date)) << qPrintable(date);

    // CSV: captions, then the rows, all quoted.
    QTemporaryDir tmp;
    const QString csv = tmp.filePath(QStringLiteral("a.csv"));
    // The path is captured by value because the seam stays installed until the rig's destructor,
    // which runs after csv itself has gone out of scope.
    ServiceListUi::CsvSaveDialogSeam() = [csv](QWidget *) { return csv; };
    w->BitBtnClick(0);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Header, two rows, and the empty piece split() leaves after the final line break. Splitting
    // at the line feed alone keeps the carriage return at the end of each line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "\"Date\",\"Code\",\"Application alarm message\",\"Code\",\"Driver alarm message\"\r");
    EXPECT_TRUE(lines[1].contains(",\"038\",") && lines[1].contains(",\"1F\","));

    // No: nothing cleared, nothing logged.
    r.messages.Clear();
    r.messages.answerNo = true;
    // A No starts no transfer, so null comes back. Its question stays on record, which is why the
    // list below begins with two 1s: the refused one and the accepted one.
    EXPECT_EQ(w->BitBtnClick(2), nullptr);
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Alarm history")), 0);
    r.messages.answerNo = false;
    ServiceRig::Run(w->BitBtnClick(2));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{1, 1, 8}));
    EXPECT_EQ(w->ListView_->topLevelItemCount(), 0);
    EXPECT_EQ(r.rig->emu.Unit(2).ReadWord('R', 500000), 0);
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Alarm history")), 1);

    // A unit that does not answer: warning 6, and the attempt is still history.
    w->Sp_->setCurrentIndex(6);
    // Index 6 is unit 7, which this rig does not emulate, so the Clear runs into no answer.
    r.messages.Clear();
    ServiceRig::Run(w->BitBtnClick(2));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{1, 6}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Alarm history")), 2);

    // An empty list's CSV is its header line.
    w->BitBtnClick(0);
    // The file was rewritten by the window while f was still open on it; it is closed and opened
    // again so that the new contents are read from the start.
    ASSERT_TRUE(f.seek(0));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\"Date\",\"Code\",\"Application alarm message\",\"Code\",\"Driver alarm message\"\r\n");
}

TEST(AlarmHistoryWindow, AmplifierHistoryWithoutTheEmptyEntries)
{
    ServiceRig r({1});
    ASSERT_TRUE(r.rig->started);
    // 0xFF marks an empty entry. Of these six, just the 0x32 may reach the list, shown in
    // hexadecimal as 32.
    r.rig->emu.Unit(1).SetAmpAlarms({0xFF, 0x32, 0xFF, 0xFF, 0xFF, 0xFF});
    TCM3ja *w = ServiceRig::Show(new TCM3ja(nullptr));
    EXPECT_FALSE(w->Button(0)->isVisible());
    ServiceRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), std::vector<int>{8});
    EXPECT_EQ(Column(w->ListView_, 0), QStringList{"32"});
    r.rig->emu.Unit(1).SetAmpAlarms({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    ServiceRig::Run(w->BitBtnClick(1));
    // A history of empty entries alone is a successful Receive of nothing: the row from before
    // must go, and message 8 still comes.
    EXPECT_EQ(w->ListView_->topLevelItemCount(), 0);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{8, 8}));

    ServiceRig::Run(w->BitBtnClick(2));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{8, 8, 1, 8}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("MR-J3A")), 0) << "the amplifier's clear is not history";
}

TEST(AlarmHistoryWindow, ClearHiddenBelowAllOperations)
{
    ServiceRig r({1}, LEVEL_MONITOR_ONLY);
    TCAlar *w = ServiceRig::Show(new TCAlar(nullptr));
    EXPECT_FALSE(w->Button(2)->isVisible());
    EXPECT_EQ(w->BitBtnClick(2), nullptr);
    // The refusal comes before the question, so the user is not asked about a Clear that would not
    // be carried out.
    EXPECT_TRUE(r.messages.Shown().empty());
}

TEST(OperationHistoryWindow, NewestFirstAndAMissingFileQuietly)
{
    ServiceRig r({1});
    TCOLog *w = ServiceRig::Show(new TCOLog(nullptr));
    // The history file does not exist yet; the window must open with an empty list and without a
    // warning.
    EXPECT_EQ(w->ListView_->topLevelItemCount(), 0);
    EXPECT_TRUE(r.messages.Shown().empty());
    // The first window goes before the file is written, so the rows checked below are those a new
    // window loads when it opens.
    delete w;

    QFile f(OperationHistory::FilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written oldest first, as lines added over time would be. The comma inside "Tool, setting"
    // checks that quoted fields are not split there.
    f.write("\"2024/01/01 10:00:00\",\"Program\",\"01\",\"Transmit\"\r\n"
            "\"2024/01/02 10:00:00\",\"Tool, setting\",\"--\",\"Clear\"\r\n"
            "\"2024/01/03 10:00:00\",\"Backup\",\"03\",\"Transmit\"\r\n");
    f.close();
    w = ServiceRig::Show(new TCOLog(nullptr));
    EXPECT_EQ(Column(w->ListView_, 0), (QStringList{"2024/01/03 10:00:00", "2024/01/02 10:00:00", "2024/01/01 10:00:00"}));
    EXPECT_EQ(w->ListView_->topLevelItem(1)->text(1), "Tool, setting");
    EXPECT_EQ(w->ListView_->topLevelItem(1)->text(2), "--");
}

namespace {
// Creates missing folders on the way, and replaces a file that exists. The size matters to the
// tests that sort by it.
void MakeFile(const QString &path, int size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
}
// Stands in for the running collection: it names the day files that are being written, as full
// paths.
struct DayFileInUse : ICollectionDayFiles {
    QStringList files;
    QStringList CollectionDayFiles() override { return files; }
};
} // namespace

TEST(FileManagerWindow, ProgramsHiddenRenamedSortedAndTheCollectionsFileLeftAlone)
{
    ServiceRig r({1});
    const QString program = ProgramFolder::File(QStringLiteral("Program/"));
    // Each program has a .dpc beside its .dpg: the list shows the .dpg, while hiding and renaming
    // must take both. The sizes 30 and 10 give the sorting by size a clear order.
    MakeFile(program + "P1.dpg", 30);
    MakeFile(program + "P1.dpc", 1);
    MakeFile(program + "P2.dpg", 10);
    MakeFile(program + "P2.dpc", 1);
    MakeFile(program + "ToolA/T.dpg", 5);
    QString answer;
    FileManagerSeams::InputSeam() = [&answer](QWidget *, const QString &, QString *result) {
        *result = answer;
        return true;
    };

    TCFMana *w = ServiceRig::Show(new TCFMana(nullptr));
    EXPECT_EQ(w->KindIndex(), -1);
    EXPECT_FALSE(w->Sub_->isEnabled());
    w->Syu_->setCurrentIndex(1);
    w->ComboBoxChange();
    EXPECT_TRUE(w->Sub_->isEnabled());
    EXPECT_EQ(Column(w->ListView_, 0), (QStringList{"P1.dpg", "P2.dpg"}));
    // The panel counts the rows shown: the two .dpg files, without their .dpc companions and
    // without the program in the subfolder.
    EXPECT_EQ(w->Panel0_->text(), "2");
    w->Sub_->setCurrentIndex(w->Sub_->findText(QStringLiteral("ToolA")));
    w->RefreshList();
    EXPECT_EQ(Column(w->ListView_, 0), QStringList{"T.dpg"});
    w->Sub_->setCurrentIndex(0);
    w->RefreshList();

    // Memo, then hide: the row turns red and keeps its memo.
    w->ListView_->topLevelItem(0)->setSelected(true);
    answer = QStringLiteral("main press");
    w->BitBtnClick(4);
    w->ListView_->topLevelItem(0)->setSelected(true);
    w->BitBtnClick(2);
    // Hiding appends an underscore to both names of the pair. The memo is kept by file name, so it
    // has to follow the file to its new one.
    EXPECT_EQ(Column(w->ListView_, 0), (QStringList{"P1.dpg_", "P2.dpg"}));
    EXPECT_EQ(w->ListView_->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(w->ListView_->topLevelItem(0)->text(3), "main press");
    EXPECT_TRUE(QFileInfo::exists(program + "P1.dpc_"));

    // A typed name that would leave the folder is refused with a message; the file stays.
    for (const char *bad : {"../x", "a/b"}) {
        r.messages.Clear();
        w->ListView_->topLevelItem(1)->setSelected(true);
        answer = QLatin1String(bad);
        w->BitBtnClick(0);
        EXPECT_EQ(r.messages.Shown(), std::vector<int>{99}) << bad;
        EXPECT_TRUE(QFileInfo::exists(program + "P2.dpg")) << bad;
    }
    // Had "../x" been accepted, the program would have landed one folder up under this name.
    EXPECT_FALSE(QFileInfo::exists(ProgramFolder::File(QStringLiteral("x.dpg"))));
    w->ListView_->topLevelItem(1)->setSelected(true);
    // The name is typed without an extension: P3 must give both P3.dpg and P3.dpc.
    answer = QStringLiteral("P3");
    w->BitBtnClick(0);
    EXPECT_EQ(Column(w->ListView_, 0), (QStringList{"P1.dpg_", "P3.dpg"}));
    EXPECT_TRUE(QFileInfo::exists(program + "P3.dpc"));

    // Sizes: the largest first, then the smallest; the direction outlives the window.
    FileManager::SortDirections() = {};
    w->ListViewColumnClick(1);
    EXPECT_EQ(Column(w->ListView_, 0), (QStringList{"P1.dpg_", "P3.dpg"}));
    w->close();
    // Closing leaves the deletion to the event queue. It is delivered here so that the old window
    // is gone before its list is read and a new one opens; w is not valid from here until it is
    // set again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The memo went to its list when the window closed.
    QFile list(ProgramFolder::File(QStringLiteral("FileManage/dpg.dls")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("P1.dpg_\",\"main press\""));
    w = ServiceRig::Show(new TCFMana(nullptr));
    w->Syu_->setCurrentIndex(1);
    w->ComboBoxChange();
    w->ListViewColumnClick(1);
    // The same click in a new window gives the other direction, so the direction is kept outside
    // the window. That is also why it is reset before and after these clicks.
    EXPECT_EQ(Column(w->ListView_, 0), (QStringList{"P3.dpg", "P1.dpg_"}));
    FileManager::SortDirections() = {};

    // The day file the collection writes: neither hidden nor deleted.
    const QString day = ProgramFolder::File(QStringLiteral("Data/2024-01-01-SP.db"));
    MakeFile(day, 100);
    // The -wal file is SQLite's write-ahead log; it belongs to the database and must stay or go
    // together with it.
    MakeFile(day + "-wal", 10);
    DayFileInUse inUse;
    inUse.files = {day};
    // Handed over by address, so it must be taken back before inUse goes out of scope;
    // Set(nullptr) further down does that.
    CollectionDayFiles::Set(&inUse);
    w->Syu_->setCurrentIndex(0);
    w->ComboBoxChange();
    // The log does not appear as a row of its own.
    ASSERT_EQ(Column(w->ListView_, 0), QStringList{"2024-01-01-SP.db"});
    r.messages.Clear();
    w->ListView_->topLevelItem(0)->setSelected(true);
    w->BitBtnClick(2);
    w->ListView_->topLevelItem(0)->setSelected(true);
    w->BitBtnClick(3);
    // The messages were cleared before the hide, so these three boxes come from both attempts
    // together.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int>{99, 5, 9}));
    EXPECT_TRUE(QFileInfo::exists(day) && QFileInfo::exists(day + "-wal"));
    // Once collection has moved on, delete takes its log too.
    CollectionDayFiles::Set(nullptr);
    w->ListView_->topLevelItem(0)->setSelected(true);
    w->BitBtnClick(3);
    EXPECT_FALSE(QFileInfo::exists(day) || QFileInfo::exists(day + "-wal"));
    EXPECT_EQ(w->ListView_->topLevelItemCount(), 0);
    // The test's seam holds a reference to the local answer, and ServiceRig does not reset this
    // seam, so the input window is put back before the test ends.
    FileManagerSeams::InputSeam() = [](QWidget *owner, const QString &text, QString *result) {
        return TCFManaI::CreateWithText(text, owner, result);
    };
}

TEST(MaintenanceInfoWindow, KeypadRangesByFieldTitledByTheirLabels)
{
    ServiceRig r({1});
    TCMainI *w = ServiceRig::Show(TCMainI::CreateWithDebug(nullptr, true));
    // The title is copied into a QString because the range is passed by reference for the length
    // of the call, while the checks come later.
    struct Asked { double max; int decimals; QString title, initial; };
    std::vector<Asked> asked;
    UnitSettingUi::SettingKeypadSeam() = [&asked](QWidget *, const STKEYRANGE &range, const QString &initial) {
        asked.push_back({range.Max, range.decimals, QString::fromUtf8(range.title), initial});
        // The entry is added first, so the size is 1 during the first call: that one answers 12.5,
        // and the later ones return an empty string, which means cancelled.
        return asked.size() == 1 ? QStringLiteral("12.5") : QString();
    };
    w->Mstr_->setText(QStringLiteral("1.000"));
    w->OpenKeypad(w->Mstr_);
    // The keypad's answer is taken as it is, without padding it to the field's three decimals.
    EXPECT_EQ(w->Mstr_->text(), "12.5");
    w->Clok1_->setText(QStringLiteral("4"));
    w->OpenKeypad(w->Clok1_);                  // cancelled: the text stays
    w->OpenKeypad(w->Ruub1_);
    w->OpenKeypad(w->HVer2_);
    // An ASSERT, because the lines below index the list and would read past its end if a keypad
    // had not been opened.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].max, 999999);
    EXPECT_EQ(asked[0].decimals, 3);
    EXPECT_EQ(asked[0].title, "Moved distance total");
    EXPECT_EQ(asked[0].initial, "1.000");
    EXPECT_EQ(asked[1].max, 99999);
    EXPECT_EQ(asked[1].title, "Backup time");
    EXPECT_EQ(asked[2].max, 9999999);
    EXPECT_EQ(asked[3].max, 99);
    EXPECT_EQ(asked[3].title, "Hardware version");
    EXPECT_EQ(w->Clok1_->text(), "4");
}

TEST(FileManagerWindow, AutoDeleteAndOptimizationDialogs)
{
    ServiceRig r({1});
    r.sd->Maintenance_.SpecifiedDays = 30;
    r.sd->Maintenance_.OptimizationFileType = FILETYPE_BACKUP;
    TCFMana *w = ServiceRig::Show(new TCFMana(nullptr));
    {
        // The dialog lives in this block, so it is gone before its parent window is deleted;
        // otherwise the parent would delete an object on the stack.
        TCFManaM m(w);
        EXPECT_EQ(m.Edit1_->text(), "30");
        m.CheckBox2_->setChecked(true);
        m.Reg_->setChecked(true);
        m.Edit2_->setText(QStringLiteral("2500"));
        m.Store();
    }
    EXPECT_EQ(r.sd->Maintenance_.Flg2, 1);
    EXPECT_EQ(r.sd->Maintenance_.RegularTime, 1);
    EXPECT_EQ(r.sd->Maintenance_.TotalFileSize, 2500);
    // A setting that was shown but not edited goes back unchanged.
    EXPECT_EQ(r.sd->Maintenance_.SpecifiedDays, 30);

    // Optimization of programs: lines of missing files and empty memos go, the memo of an
    // existing file stays, in memory too.
    const QString program = ProgramFolder::File(QStringLiteral("Program/"));
    MakeFile(program + "Kept.dpg", 1);
    const int kind = FileManager::KindIndex(FILETYPE_PROGRAM);
    // Operation 3 stores the given memo for the file, and operation 2, used further down, reads it
    // into the pointer passed. Gone.dpg gets a memo but no file.
    w->Manager().MemoListOp(3, kind, program + "Kept.dpg", nullptr, QStringLiteral("kept"));
    w->Manager().MemoListOp(3, kind, program + "Gone.dpg", nullptr, QStringLiteral("gone"));
    {
        TCFManaO o(w, w);
        // The dialog opens on the file type kept in the system data, translated from type to list
        // index.
        EXPECT_EQ(o.Syu_->currentIndex(), FileManager::KindIndex(FILETYPE_BACKUP));
        o.Syu_->setCurrentIndex(kind);
        r.messages.Clear();
        o.Start();
        EXPECT_EQ(r.messages.Shown(), (std::vector<int>{98, 8}));
        o.Ows_->setChecked(true);
        // Closing writes the choices back to the system data: the start option and the file type,
        // now programs in place of backup.
        o.CloseDialog();
    }
    // Two memos went in; the one whose file does not exist must have been dropped from the list
    // held in memory.
    EXPECT_EQ(w->Manager().MemoList(kind).Count(), 1);
    QString memo;
    w->Manager().MemoListOp(2, kind, program + "Kept.dpg", &memo);
    EXPECT_EQ(memo, "kept");
    EXPECT_EQ(r.sd->Maintenance_.OptimizationStarting, 1);
    EXPECT_EQ(r.sd->Maintenance_.OptimizationFileType, FILETYPE_PROGRAM);
}

TEST(AlarmHistoryWindow, UnitAndColumnWidthsKeptInTheirSection)
{
    ServiceRig r({1});
    TCAlar *w = ServiceRig::Show(new TCAlar(nullptr));
    w->Sp_->setCurrentIndex(4);
    w->ListView_->setColumnWidth(2, 301);
    // Read before the close, to be compared with what the second window restores.
    const int dateWidth = w->ListView_->columnWidth(0);
    EXPECT_GE(dateWidth, 112);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The settings are read after the window is really gone, so that whatever it writes on its way
    // out is in the file.
    ASSERT_TRUE(CAlar.isNull());
    const TIniFile ini(FormsIni::Path());
    // The default of -1 tells a missing entry from a stored one.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CAlar"), QStringLiteral("SpindleIndex"), -1), 4);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CAlar"), QStringLiteral("ListViewColumnWidth2"), -1), 301);
    w = ServiceRig::Show(new TCAlar(nullptr));
    EXPECT_EQ(w->Sp_->currentIndex(), 4);
    EXPECT_EQ(w->ListView_->columnWidth(2), 301);
    EXPECT_EQ(w->ListView_->columnWidth(0), dateWidth);
}

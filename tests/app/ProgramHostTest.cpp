// The program host on a test folder, without units: what it keeps and what it writes back.
#include "DemoFolder.h"
#include "FakeClock.h"
#include "FolderSetting.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ReceiveThread.h"
#include "SystemData.h"
#include "CollectionTick.h"
#include "DBModule.h"
#include "ResultHistory.h"
#include "TempFolder.h"

#include "IniFile.h"
#include "OperationHistory.h"
#include "TransferHost.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <thread>

namespace {
struct HostFixture : ::testing::Test {
    LoopbackNet net;
    TempProgramFolder folder;
    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        TDemoFolderOptions o;
        o.net = QString::fromStdString(net.Net());
        ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    }
    void TearDown() override { ProgramFolder::SetProgramBaseName(QString()); }
};
}

TEST_F(HostFixture, FallbackDataFolderIsNotWrittenBack)
{
    {
        TProgramHost host;
        host.CreateGlobalObjects();
        const QString configured = host.DataFolder();
        EXPECT_EQ(configured, folder.File("Data/"));
        host.UseDataFolderForThisRun(folder.File("Elsewhere/"));
        EXPECT_EQ(host.DataFolder(), folder.File("Elsewhere/"));
        host.DestroyGlobalObjects();
    }
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    EXPECT_EQ(f.DataSave, folder.File("Data/"));
}

// The user chose a new data folder during a run that started on the fallback: that choice stays.
TEST_F(HostFixture, DataFolderChosenAfterTheFallbackIsKept)
{
    {
        TProgramHost host;
        host.CreateGlobalObjects();
        host.UseDataFolderForThisRun(folder.File("Elsewhere/"));
        SystemData->Folder_.DataSave = folder.File("Chosen/");      // as the folder window does
        host.DestroyGlobalObjects();
    }
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    EXPECT_EQ(f.DataSave, folder.File("Chosen/"));
}

TEST_F(HostFixture, ProductionDateChoosesTheDayFile)
{
    // Day change at 06:00: a result collected at 05:59 belongs to the day before.
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    f.FileUpdateCheck = 1;
    f.FileUpdateTime = 6;
    ReadWriteFolderFile(f, 1);
    TProgramHost host;
    host.CreateGlobalObjects();
    VMKNUME nume {};
    nume.Spindle = 1;
    EXPECT_EQ(host.DayDatabaseName(QDateTime(QDate(2026, 12, 18), QTime(5, 59)), nume),
              folder.File("Data/2026-12-17-SP.db"));
    EXPECT_EQ(host.DayDatabaseName(QDateTime(QDate(2026, 12, 18), QTime(7, 0)), nume),
              folder.File("Data/2026-12-18-SP.db"));
    EXPECT_TRUE(host.UnitEnabled(3));
    EXPECT_FALSE(host.UnitEnabled(9));
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(host.ReadLanAddress(&a, &b, &c, &d));
    EXPECT_EQ(QString("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d), QString::fromStdString(net.Unit(999)));
}

// A result's row and its CSV files fall on one production day: the day is worked out once, at
// the store, and kept for the CSV writers that run after it (here past the day change). The wave
// file names its extra channels by the link's channel list.
TEST_F(HostFixture, ResultAndItsCsvFilesShareOneProductionDay)
{
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    f.FileUpdateCheck = 1;
    f.FileUpdateTime = 6;
    ReadWriteFolderFile(f, 1);
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/WaveSelect_s.dls"),
                            folder.File("WaveSelect_s.dls")));
    TProgramHost host;
    host.CreateGlobalObjects();
    SystemData->CsvSetting_.Numerical = SystemData->CsvSetting_.Wave = 1;
    auto wave = std::make_unique<VMKWAVE>();
    std::memset(static_cast<void *>(wave.get()), 0, sizeof(VMKWAVE));
    wave->Nume.Spindle = 1;
    wave->Nume.Index = 5;
    wave->Nume.Date = 46373.2;
    wave->SampleCount = 3;
    wave->SamplingInterval = 1;
    wave->ExpChannel = 0x0102;
    host.LoadWorkRecord(*wave, STZONEPAIR{});
    ASSERT_EQ(host.StoreResult(QDateTime(QDate(2026, 12, 18), QTime(5, 59))), TStoreOutcome::Stored);
    const QDateTime later(QDate(2026, 12, 18), QTime(6, 10));
    EXPECT_TRUE(host.WriteNumericalCsv(later, nullptr));
    EXPECT_TRUE(host.WriteWaveCsv(later, nullptr));
    EXPECT_TRUE(QFile::exists(folder.File("Data/2026-12-17-SP.db")));
    EXPECT_TRUE(QFile::exists(folder.File("Data/NUM_2026-12-17.csv")));
    EXPECT_FALSE(QFile::exists(folder.File("Data/NUM_2026-12-18.csv")));
    QFile file(folder.File("Data/2026-12-17/WAV_2026-12-17_01_00005.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[2], QByteArray("Time,Load,Stroke,Speed,Current\r"));

    // The next result is worked out anew.
    wave->Nume.Index = 6;
    host.LoadWorkRecord(*wave, STZONEPAIR{});
    ASSERT_EQ(host.StoreResult(later), TStoreOutcome::Stored);
    EXPECT_TRUE(host.WriteNumericalCsv(later, nullptr));
    EXPECT_TRUE(QFile::exists(folder.File("Data/NUM_2026-12-18.csv")));
    host.DestroyGlobalObjects();
}

// The folder window's area goes to the settings and to every receive thread, which polls it
// from its next pass on; an area outside the four is area 0.
TEST_F(HostFixture, AreaNumberReachesTheSettingsAndTheThreads)
{
    {
        TProgramHost host;
        host.CreateGlobalObjects();
        for (const int area : {2, 7}) {
            host.SetAreaNumber(area);
            const int expected = area == 7 ? 0 : area;
            EXPECT_EQ(SystemData->Folder_.AreaNumber, expected);
            for (int line = 0; line < 4; ++line)
                EXPECT_EQ(host.Thread(line)->AreaNumber(), expected) << line;
        }
        host.SetAreaNumber(3);
        host.DestroyGlobalObjects();
    }
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    EXPECT_EQ(f.AreaNumber, 3);
}

// The unit transfers take the receive records and the area from the program host; a history line
// a transfer writes on a job's worker reaches OperationHistory.txt through the GUI thread.
TEST_F(HostFixture, TransfersTakeTheProgramsRecordsAreaAndHistory)
{
    TProgramHost host;
    host.CreateGlobalObjects();
    ITransferHost &t = host.Comms()->Host();
    EXPECT_TRUE(IsReceiveEnabled(t.ReceiveRecord(3)));
    EXPECT_FALSE(IsReceiveEnabled(t.ReceiveRecord(9)));
    EXPECT_FALSE(IsReceiveEnabled(t.ReceiveRecord(33)));
    host.SetAreaNumber(2);
    EXPECT_EQ(t.AreaNumber(), 2);
    EXPECT_FALSE(t.Collecting());
    std::thread worker([&t] { t.LogOperation(QStringLiteral("Backup - Restore"), 7, QStringLiteral("WOH_TRANSMIT")); });
    worker.join();
    QElapsedTimer wait;
    wait.start();
    while (OperationHistory::ReadLines().isEmpty() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QStringList lines = OperationHistory::ReadLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\"Backup - Restore\",\"07\""))) << lines[0].toStdString();
    host.DestroyGlobalObjects();
}

#include "../shell/FakeMainHost.h"
#include "Program.h"
#include "VMKMasterMain.h"
#include "MainMenuModel.h"
#include "WindowRegistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

TEST(ProgramEntry, FailedStartUpGivesExitCode1)
{
    TempProgramFolder folder;
    FakeMainHost host;
    host.throwOnCreate = true;
    QStringList shown;
    auto old = TMain::ShowException;
    TMain::ShowException = [&shown](const QString &t) { shown << t; };
    std::unique_ptr<TMain> main;
    EXPECT_EQ(CreateMainWindow(host, main), 1);
    EXPECT_EQ(main, nullptr);
    EXPECT_EQ(shown, QStringList{"settings file unreadable"});
    EXPECT_EQ(host.calls.last(), QStringLiteral("destroy"));   // what was made is freed

    FakeMainHost good;
    EXPECT_EQ(CreateMainWindow(good, main), 0);
    EXPECT_NE(main, nullptr);
    main.reset();
    TMain::ShowException = old;
}

// A window whose menu item never shows: the menu item cannot be clicked, but the dispatcher (a
// tool-bar button) and the screenshot tool's --open open it by its tag; an unregistered hidden
// tag opens nothing.
TEST(ProgramEntry, ToolOpensARegisteredWindowWhoseItemIsHidden)
{
    TempProgramFolder folder;
    FakeMainHost host;
    std::unique_ptr<TMain> main;
    ASSERT_EQ(CreateMainWindow(host, main), 0);
    main->show();
    const int hidden = 3090;
    ASSERT_FALSE(main->MenuAction(hidden)->isVisible());
    QPointer<QWidget> opened;
    WindowRegistry().Unregister(hidden);
    WindowRegistry().Register(hidden, [&opened](QWidget *) {
        opened = new QWidget;
        opened->setObjectName(QStringLiteral("CHiddenTest"));
        return opened.data();
    });

    EXPECT_FALSE(main->ClickMenuItem(hidden));
    EXPECT_TRUE(opened.isNull());
    main->MenuItemClick(hidden, nullptr);
    ASSERT_FALSE(opened.isNull());
    EXPECT_FALSE(main->MenuAction(hidden)->isVisible()) << "the menu item stays hidden";

    EXPECT_TRUE(OpenForTool(*main, hidden));
    ASSERT_FALSE(opened.isNull());
    EXPECT_TRUE(opened->isVisible());
    bool inArea = false;
    for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
        inArea = inArea || sub->widget() == opened;
    EXPECT_TRUE(inArea);

    WindowRegistry().Unregister(hidden);
    EXPECT_FALSE(OpenForTool(*main, hidden));
    main.reset();
    WindowRegistry().Clear();
}

TEST(ProgramEntry, AnExceptionFromAHandlerIsShownAndTheLoopGoesOn)
{
    QStringList shown;
    auto old = TMain::ShowException;
    TMain::ShowException = [&shown](const QString &t) { shown << t; };
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("grid index out of range"); }));
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw 42; }));
    EXPECT_TRUE(DeliverGuarded([] { return true; }));
    EXPECT_EQ(shown, (QStringList{"grid index out of range", "Unknown error."}));
    TMain::ShowException = old;
}

// Written at every end; zeros where the file was missing or of another size at start.
TEST_F(HostFixture, ReceiveSettingsAreWrittenAtEveryShutdown)
{
    const QString path = folder.File("ReceiveSetting.ddt");
    struct Case { const char *name; int startSize; };
    for (const Case &c : {Case {"missing", -1}, Case {"short", 100}, Case {"long", 9217}}) {
        QFile::remove(path);
        if (c.startSize >= 0) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(c.startSize, '\x07'));
        }
        {
            TProgramHost host;
            host.CreateGlobalObjects();
            EXPECT_FALSE(host.UnitEnabled(1)) << c.name;
            host.DestroyGlobalObjects();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(f.readAll(), QByteArray(9216, '\0')) << c.name;
    }
    // Something there that cannot be read is left alone.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkdir(path));
    {
        TProgramHost host;
        host.CreateGlobalObjects();
        host.DestroyGlobalObjects();
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// The main settings file is named after the program file: a copy of the program named "press2"
// reads and writes press2.din beside it.
TEST(ProgramFile, SettingsFileTakesTheProgramFilesName)
{
    LoopbackNet net;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("press2"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_PROGRAM), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    {
        QFile ini(dir.filePath(QStringLiteral("press2.din")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Communication]\nLocalAddress=%1\nLAN_IPAddress=%2\n")
                      .arg(net.LocalAddress(), net.LanAddress())
                      .toUtf8());
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The link writes its own section back while the program starts.
    QElapsedTimer t;
    t.start();
    bool written = false;
    while (!written && t.elapsed() < 20000) {
        QThread::msleep(50);
        written = TIniFile(dir.filePath(QStringLiteral("press2.din"))).SectionExists(QStringLiteral("TWinComms"));
    }
    p.kill();
    p.waitForFinished(10000);
    EXPECT_TRUE(written);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("varomek.din"))));
}

// The data-file tools refuse the files the collection writes: the one it stored into last and,
// while Collect is on, the day file of now (and of the day before until the day-change hour).
TEST_F(HostFixture, TellsTheToolsTheCollectionsDayFiles)
{
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    f.FileUpdateCheck = 1;
    f.FileUpdateTime = 6;
    ReadWriteFolderFile(f, 1);
    ASSERT_TRUE(TReceiveSettingTable().Save(TReceiveSettingTable::FileName()));     // no unit to ask
    TProgramOptions options;
    QDateTime now(QDate(2026, 12, 18), QTime(5, 30));
    options.now = [&now] { return now; };
    {
        TProgramHost host(options);
        host.CreateGlobalObjects();
        EXPECT_TRUE(host.CanConvertDataFiles());
        ASSERT_EQ(CollectionDayFiles::Source(), &host);
        EXPECT_TRUE(host.CollectionDayFiles().isEmpty());

        auto wave = std::make_unique<VMKWAVE>();
        std::memset(static_cast<void *>(wave.get()), 0, sizeof(VMKWAVE));
        wave->Nume.Spindle = 1;
        wave->Nume.Date = 46373.2;
        host.LoadWorkRecord(*wave, STZONEPAIR {});
        ASSERT_EQ(host.StoreResult(QDateTime(QDate(2026, 12, 16), QTime(12, 0))), TStoreOutcome::Stored);
        const QString stored = folder.File("Data/2026-12-16-SP.db");
        EXPECT_EQ(host.CollectionDayFiles(), QStringList {stored});

        host.StartCollection();
        EXPECT_EQ(host.CollectionDayFiles(), (QStringList {stored, folder.File("Data/2026-12-18-SP.db"),
                                                           folder.File("Data/2026-12-17-SP.db")}));
        EXPECT_TRUE(CollectionDayFiles::Contains(folder.File("Data/../Data/2026-12-17-SP.db")));
        now = QDateTime(QDate(2026, 12, 18), QTime(7, 0));
        EXPECT_EQ(host.CollectionDayFiles(), (QStringList {stored, folder.File("Data/2026-12-18-SP.db")}));
        host.StopCollection();
        EXPECT_EQ(host.CollectionDayFiles(), QStringList {stored});
        host.DestroyGlobalObjects();
        EXPECT_EQ(CollectionDayFiles::Source(), nullptr);
    }
}

namespace {
// Feeds given results to the collection in place of the ring; the rest is the program's.
struct FedSteps : ICollectionSteps {
    TProgramHost &host;
    std::deque<std::unique_ptr<VMKWAVE>> queue;
    explicit FedSteps(TProgramHost &h) : host(h) {}
    int PendingCount() override { return int(queue.size()); }
    int64_t DroppedCount() override { return 0; }
    bool Take() override
    {
        host.LoadWorkRecord(*queue.front(), STZONEPAIR {});
        queue.pop_front();
        return true;
    }
    TResultKey WorkKey() override { return host.WorkKey(); }
    int WorkSampleCount() override { return host.WorkSampleCount(); }
    TStoreOutcome StoreResult(const QDateTime &t) override { return host.StoreResult(t); }
    void PushResultHistory() override {}
    bool WriteNumericalCsv(const QDateTime &t, QString *f) override { return host.WriteNumericalCsv(t, f); }
    void UpdateNumericalView() override {}
    void UpdateWorkMonitor() override {}
    void PushWaveHistory() override {}
    bool WriteWaveCsv(const QDateTime &t, QString *f) override { return host.WriteWaveCsv(t, f); }
    bool WriteSampleCsv(QString *f) override { return host.WriteSampleCsv(f); }
    TCsvOwed WorkCsvOwed(bool wave) override { return host.WorkCsvOwed(wave); }
    TCsvCatchUp WriteOwedCsv(const TCsvOwed &o, bool wave, QString *f) override { return host.WriteOwedCsv(o, wave, f); }
    void UpdateWaveMonitor(int) override {}
    void UpdateMultiWave(int) override {}
    bool NumericalCsvOn() override { return host.NumericalCsvOn(); }
    bool WaveCsvOn() override { return host.WaveCsvOn(); }
    bool SampleCsvOn() override { return host.SampleCsvOn(); }
    bool DiskCheckOn() override { return false; }
    int StopSizeMB() override { return 0; }
    bool FreeSpaceMB(int64_t *) override { return false; }
    QDateTime Now() override { return QDateTime(QDate(2026, 12, 17), QTime(12, 0)); }
};

std::unique_ptr<VMKWAVE> Pressing(int index, int samples)
{
    auto w = std::make_unique<VMKWAVE>();
    std::memset(static_cast<void *>(w.get()), 0, sizeof(VMKWAVE));
    w->Nume.Spindle = 2;
    w->Nume.Index = index;
    w->Nume.Date = 46373.5 + index / 86400.0;
    w->SampleCount = int16_t(samples);
    w->SamplingInterval = 1;
    for (int i = 0; i < samples; ++i)
        w->Load[i] = float(i);
    return w;
}
}

// Every pressing gives one row, one numerical CSV line and one wave file, however often it
// arrives; a wave arriving for a row stored without one is added to the row and written to its
// wave file, and the histories see each result once.
TEST_F(HostFixture, EveryPressingIsStoredAndWrittenOnce)
{
    TProgramHost host;
    host.CreateGlobalObjects();
    SystemData->CsvSetting_.Numerical = SystemData->CsvSetting_.Wave = 1;
    FedSteps steps(host);
    steps.queue.push_back(Pressing(1, 100));
    steps.queue.push_back(Pressing(1, 100));      // sent again
    steps.queue.push_back(Pressing(2, 0));        // its wave lost
    steps.queue.push_back(Pressing(3, 100));
    steps.queue.push_back(Pressing(2, 0));        // sent again, still without
    steps.queue.push_back(Pressing(2, 100));      // the wave arrives
    steps.queue.push_back(Pressing(2, 100));
    TCollectionTick tick(SystemClock());
    const TCollectionTick::Outcome out = tick.Tick(steps, false);
    EXPECT_EQ(out.stored, 4);
    EXPECT_EQ(out.skipped, 3);
    EXPECT_FALSE(tick.CsvFailing()) << qPrintable(tick.CsvFailedFile());
    host.ShowStored();

    const QString data = folder.File("Data/");
    const QString day = QStringLiteral("2026-12-17");
    QFile num(data + QStringLiteral("NUM_") + day + QStringLiteral(".csv"));
    ASSERT_TRUE(num.open(QIODevice::ReadOnly));
    EXPECT_EQ(num.readAll().count('\n'), 1 + 3);  // header and one line per pressing
    const QStringList waves = QDir(data + day).entryList(QDir::Files);
    EXPECT_EQ(waves, (QStringList {"WAV_2026-12-17_02_00001.csv", "WAV_2026-12-17_02_00002.csv",
                                   "WAV_2026-12-17_02_00003.csv"}));
    for (const QString &f : waves) {
        QFile w(data + day + QLatin1Char('/') + f);
        ASSERT_TRUE(w.open(QIODevice::ReadOnly));
        EXPECT_EQ(w.readAll().count('\n'), 2 + 1 + 100) << qPrintable(f);   // written once
    }
    TDBModule db;
    const QString dayFile = data + day + QStringLiteral("-SP.db");
    EXPECT_EQ(db.CountRecords(dayFile, TSqlStatement()), 3);
    EXPECT_EQ(db.CountRecords(dayFile, TSqlStatement(QStringLiteral("where WaveCnt = 100"))), 3);
    // The histories: three results, newest first; three waves, the added one the newest.
    const TResultHistory &h = *host.History();
    EXPECT_EQ(h.ResultHistory[0].Index, 3);
    EXPECT_EQ(h.ResultHistory[1].Index, 2);
    EXPECT_EQ(h.ResultHistory[2].Index, 1);
    EXPECT_EQ(h.ResultHistory[3].Index, 0);
    EXPECT_EQ(h.WaveHistory[1][0].Nume.Index, 2);
    EXPECT_EQ(h.WaveHistory[1][1].Nume.Index, 3);
    EXPECT_EQ(h.WaveHistory[1][2].Nume.Index, 1);
    EXPECT_EQ(h.WaveHistory[1][3].Nume.Index, 0);
    host.DestroyGlobalObjects();
}

namespace {
// Every file under a folder (relative name -> bytes).
std::map<QString, QByteArray> FilesUnder(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".csv"))) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                files[QDir(folder).relativeFilePath(path)] = f.readAll();
        }
    }
    return files;
}
}

// While the CSV files cannot be written (here their paths are taken by a folder and a file)
// results are stored all the same; once writing works, the numerical lines and wave files they
// missed are written from the day file, in order and once each: the files end up byte for byte
// as if writing had never failed.
TEST_F(HostFixture, CsvMissedWhileWritingFailedIsWrittenOnceItWorks)
{
    TProgramHost host;
    host.CreateGlobalObjects();
    SystemData->CsvSetting_.Numerical = SystemData->CsvSetting_.Wave = 1;
    FedSteps steps(host);
    const auto feed = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            steps.queue.push_back(Pressing(i, i == 3 ? 0 : 100 + i));    // 3 without its wave
    };
    // As written without a failure.
    const QString plain = folder.File("Plain/");
    ASSERT_TRUE(QDir().mkpath(plain));
    SystemData->Folder_.DataSave = plain;
    FakeClock clock;
    {
        TCollectionTick tick(clock);
        feed(1, 6);
        tick.Tick(steps, false);
        ASSERT_FALSE(tick.CsvFailing()) << qPrintable(tick.CsvFailedFile());
    }
    const QString data = folder.File("Data/");
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("NUM_2026-12-17.csv")));
    QFile blocker(data + QStringLiteral("2026-12-17"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SystemData->Folder_.DataSave = data;
    TCollectionTick tick(clock);
    feed(1, 4);
    EXPECT_EQ(tick.Tick(steps, false).stored, 4);
    EXPECT_TRUE(tick.CsvFailing());
    EXPECT_EQ(tick.OwedCsvLines(), 4u);
    EXPECT_EQ(tick.OwedWaveFiles(), 3u);
    // The disk works again; the next results wait behind the owed ones.
    ASSERT_TRUE(QDir(data + QStringLiteral("NUM_2026-12-17.csv")).removeRecursively());
    ASSERT_TRUE(QFile::remove(data + QStringLiteral("2026-12-17")));
    clock.Advance(TCollectionTick::kCsvRetryMs);
    feed(5, 6);
    tick.Tick(steps, false);
    tick.Tick(steps, false);
    EXPECT_EQ(tick.OwedCsvLines() + tick.OwedWaveFiles(), 0u);
    const auto expected = FilesUnder(plain);
    EXPECT_EQ(expected.size(), 1u + 5u);
    EXPECT_EQ(FilesUnder(data), expected);
    host.DestroyGlobalObjects();
}

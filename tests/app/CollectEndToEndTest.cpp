// The program collecting from 32 emulated units: every pressing reaches the day database once,
// with its wave and zone lines.
#include "DataManager.h"
#include "DemoFolder.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "SettingsRecords.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ReceivePasses.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

namespace {
// Runs the event loop for ms of real time (the units press at their own pace meanwhile).
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct DayFile {
    int rows = 0, distinctKeys = 0, withWave = 0, withZone = 0;
    std::map<int, int> perUnit;
};

DayFile ReadDayFile(const QString &dataFolder)
{
    DayFile d;
    const QStringList files = QDir(dataFolder).entryList({QStringLiteral("*-SP.db")}, QDir::Files);
    for (const QString &f : files) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(qPrintable(dataFolder + f), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            continue;
        }
        sqlite3_stmt *st = nullptr;
        const char *sql = "select count(*), count(distinct SpNo || '/' || Indx || '/' || Dttm),"
                          " sum(WaveCnt > 1 and length(Wave) > 0), sum(ZoneData is not null) from Data";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            d.rows += sqlite3_column_int(st, 0);
            d.distinctKeys += sqlite3_column_int(st, 1);
            d.withWave += sqlite3_column_int(st, 2);
            d.withZone += sqlite3_column_int(st, 3);
        }
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "select SpNo, count(*) from Data group by SpNo", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                d.perUnit[sqlite3_column_int(st, 0)] += sqlite3_column_int(st, 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    return d;
}
}

TEST(CollectEndToEnd, EveryPressingOf32UnitsIsStoredOnce)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());   // the PC at 127.<t>.0.1 of it
    o.units.clear();
    for (int u = 1; u <= 32; ++u)
        o.units << u;
    o.spindleWaitingInterval = 1;
    o.caption = QStringLiteral("E2E");
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));

    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    for (int u = 1; u <= 32; ++u)
        cfg.units.push_back(u);
    cfg.units.erase(cfg.units.begin());     // the list starts as {1}
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    WindowRegistry().Clear();
    TProgramHost host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(main.IsChecked(6011));
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Varomek  Ver1.02.87 E2E"));

        // Ten rounds at a 300 ms period: every unit presses once per round.
        unitemu::PressSpec press;
        press.zoneTable = 1;
        press.samples = 300;
        for (int round = 0; round < 10; ++round) {
            for (int u = 1; u <= 32; ++u)
                emu.Unit(u).Press(press);
            Pump(300);
        }
        uint64_t pressed = 0;
        for (int u = 1; u <= 32; ++u)
            pressed += emu.Unit(u).Stats().pressings;
        ASSERT_EQ(pressed, 320u);

        // Until every pressing is stored (or a generous limit, which only a fault reaches).
        QElapsedTimer limit;
        limit.start();
        while (ReadDayFile(folder.File("Data/")).rows < int(pressed) && limit.elapsed() < 30000)
            Pump(200);
        Pump(1000);     // a resend or a late duplicate would show up here
        EXPECT_EQ(host.DroppedCount(), 0);
        EXPECT_TRUE(main.PanelText(6).isEmpty()) << qPrintable(main.PanelText(6));
        EXPECT_FALSE(main.PanelText(2).isEmpty());      // a unit's number is shown
        main.close();
    }
    emu.Stop();

    const DayFile d = ReadDayFile(folder.File("Data/"));
    EXPECT_EQ(d.rows, 320);
    EXPECT_EQ(d.distinctKeys, d.rows);
    EXPECT_EQ(d.withWave, d.rows);
    EXPECT_EQ(d.withZone, d.rows);
    for (int u = 1; u <= 32; ++u)
        EXPECT_EQ(d.perUnit.count(u) ? d.perUnit.at(u) : 0, 10) << "unit " << u;
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

// Frames lost on the way to the units: an acknowledgement that never arrives makes a unit send
// the same result again; it is stored once all the same.
TEST(CollectEndToEnd, ResentResultsAreStoredOnce)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());   // the PC at 127.<t>.0.1 of it
    o.units = {1, 2, 3, 4};
    o.spindleWaitingInterval = 1;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    {
        TIniFile ini(MainSettingsFile());
        ini.WriteInteger(QStringLiteral("TWinComms"), QStringLiteral("RetryCount"), 0);
        ini.WriteInteger(QStringLiteral("ReceiveThread"), QStringLiteral("ErrorPacketClearTime"), 0);
        ini.WriteInteger(QStringLiteral("ReceiveThread"), QStringLiteral("ReceiveErrorInterval"), 0);
    }
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4};
    cfg.seed = 7;
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    WindowRegistry().Clear();
    TProgramHost host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(main.IsChecked(6011));
        for (int u = 1; u <= 4; ++u)
            emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.dropRequest.probability = 0.15; });
        unitemu::PressSpec press;
        press.samples = 20;
        for (int round = 0; round < 10; ++round) {
            for (int u = 1; u <= 4; ++u)
                emu.Unit(u).Press(press);
            Pump(300);
        }
        for (int u = 1; u <= 4; ++u)
            emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.dropRequest.probability = 0; });
        QElapsedTimer limit;
        limit.start();
        while (ReadDayFile(folder.File("Data/")).rows < 40 && limit.elapsed() < 30000)
            Pump(200);
        Pump(1000);
        // Results entered the ring more often than there were pressings: the units sent again.
        EXPECT_GT(DataManager->EnteredCount(), 40u);
        main.close();
    }
    emu.Stop();
    const DayFile d = ReadDayFile(folder.File("Data/"));
    EXPECT_EQ(d.rows, 40);
    EXPECT_EQ(d.distinctKeys, d.rows);
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

namespace {
QList<QByteArray> FileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

int Fields(const QByteArray &line) { return int(line.count(',')) + 1; }
}

// Every CSV switch on, serial numbers holding "/": one 60-field line per stored result in the day
// file, one wave file per result inside the day folder, and the sample file holds the newest wave.
TEST(CollectEndToEnd, EveryCsvFileOfEveryResult)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1, 2, 3, 4};
    o.spindleWaitingInterval = 1;
    o.csv = true;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    TIniFile(MainSettingsFile()).WriteString(QStringLiteral("CSV save"), QStringLiteral("WaveCSVFileName"),
                                             QStringLiteral("WAV_[SPNO]_[IDX]_[SENO].csv"));
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    const QString data = folder.File("Data/");
    auto numFile = [&] {
        const QStringList files = QDir(data).entryList({QStringLiteral("NUM_*.csv")}, QDir::Files);
        return files.size() == 1 ? data + files.first() : QString();
    };
    WindowRegistry().Clear();
    TProgramHost host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(main.IsChecked(6011));
        unitemu::PressSpec press;
        for (int round = 0; round < 5; ++round) {
            press.samples = 50 + round;
            for (int u = 1; u <= 4; ++u) {
                press.serialNo = "S/" + std::to_string(u) + "/../" + std::to_string(round);
                emu.Unit(u).Press(press);
            }
            Pump(300);
        }
        QElapsedTimer limit;
        limit.start();
        while (FileLines(numFile()).size() < 21 && limit.elapsed() < 30000)
            Pump(200);
        Pump(500);
        EXPECT_TRUE(main.PanelText(6).isEmpty()) << qPrintable(main.PanelText(6));
        main.close();
    }
    emu.Stop();

    const QList<QByteArray> num = FileLines(numFile());
    ASSERT_EQ(num.size(), 21);
    for (const QByteArray &line : num)
        EXPECT_EQ(Fields(line), 60) << line.constData();
    // The serial number as the unit sent it (filled with blanks to its 16 characters).
    EXPECT_TRUE(num[1].startsWith("MODEL-A         ,S/")) << num[1].constData();

    // One day folder, and nothing the serial numbers could have made outside it.
    const QStringList days = QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), 2);   // NUM and sample
    const QDir day(data + days.first());
    EXPECT_TRUE(day.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    const QStringList waves = day.entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(waves.size(), 20);
    for (int u = 1; u <= 4; ++u)
        for (int round = 0; round < 5; ++round) {
            const QString name = QStringLiteral("WAV_%1_%2_S_%3_.._%4        .csv")
                                     .arg(u, 2, 10, QLatin1Char('0')).arg(round + 1, 5, 10, QLatin1Char('0'))
                                     .arg(u).arg(round);
            const QList<QByteArray> lines = FileLines(day.filePath(name));
            ASSERT_EQ(lines.size(), 3 + 50 + round) << qPrintable(name);
            EXPECT_EQ(Fields(lines[0]), 60);
            EXPECT_EQ(Fields(lines[1]), 60);
            EXPECT_TRUE(lines[2].startsWith("Time,Load,Stroke,")) << lines[2].constData();
            EXPECT_EQ(Fields(lines[3]), 5);
        }
    // The newest wave: a result of the last round, 54 samples.
    const QList<QByteArray> sample = FileLines(data + QStringLiteral("sample.csv"));
    ASSERT_EQ(sample.size(), 1 + 54);
    EXPECT_EQ(sample[0], QByteArray("Load,Stroke"));
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

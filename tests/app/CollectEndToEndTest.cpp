// The program collecting from 32 emulated units: every pressing reaches the day database once,
// with its wave and zone lines.
#include "DataManager.h"
#include "DemoFolder.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "SettingsRecords.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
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

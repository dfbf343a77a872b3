// The program with units that run ahead of it, units that do not answer, and a run that ended
// with acknowledged results still in memory.
#include "DataManager.h"
#include "DemoFolder.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "PumpUntil.h"
#include "ReceivePasses.h"
#include "SettingsRecords.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Rows of every day file: per unit, each index how often, and which have a wave.
struct Rows {
    int total = 0;
    std::map<int, std::map<int, int>> count;
    std::map<int, int> waves;
    bool Exactly(int unit, const QList<int> &indexes) const
    {
        if (!count.count(unit) || int(count.at(unit).size()) != indexes.size())
            return false;
        for (int i : indexes)
            if (!count.at(unit).count(i) || count.at(unit).at(i) != 1)
                return false;
        return true;
    }
};

Rows ReadRows(const QString &dataFolder)
{
    Rows r;
    for (const QString &f : QDir(dataFolder).entryList({QStringLiteral("*-SP.db")}, QDir::Files)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(qPrintable(dataFolder + f), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "select SpNo, Indx, WaveCnt > 1 and length(Wave) > 0 from Data", -1, &st,
                                   nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW) {
                    const int unit = sqlite3_column_int(st, 0);
                    ++r.count[unit][sqlite3_column_int(st, 1)];
                    r.waves[unit] += sqlite3_column_int(st, 2);
                    ++r.total;
                }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    return r;
}

int LineCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(f.readAll().count('\n'));
}

QList<int> Range(int first, int last)
{
    QList<int> v;
    for (int i = first; i <= last; ++i)
        v << i;
    return v;
}

// Quick failures: no retries, no pauses after a failed poll.
void QuickLink()
{
    TIniFile ini(MainSettingsFile());
    ini.WriteInteger(QStringLiteral("TWinComms"), QStringLiteral("RetryCount"), 0);
    ini.WriteInteger(QStringLiteral("ReceiveThread"), QStringLiteral("ErrorPacketClearTime"), 0);
    ini.WriteInteger(QStringLiteral("ReceiveThread"), QStringLiteral("ReceiveErrorInterval"), 0);
}

struct Restore {
    ~Restore()
    {
        WindowRegistry().Clear();
        ProgramFolder::SetProgramBaseName(QString());
    }
};

} // namespace

// A unit 40 results ahead (its wave ring holds 25): 40 rows, the 25 waves the unit still held,
// 40 numerical CSV lines, and "Lost 0 / waves 15": no result was lost, 15 waves were.
TEST(CollectBacklogEndToEnd, FortyResultsAheadAreStoredOnceWithTheWavesStillHeld)
{
    Restore restore;
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1};
    o.spindleWaitingInterval = 1;
    o.csv = true;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    QuickLink();
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    auto &unit = emu.Unit(1);
    unit.SetState(unitemu::EmulatedUnit::State::Standby);

    const QString data = folder.File("Data/");
    TProgramHost host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        // The link falls; the unit presses on.
        unit.EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
        unitemu::PressSpec press;
        press.samples = 30;
        unit.PressMany(press, 40);
        unit.EditFaults([](unitemu::UnitFaults &f) { f.offline = false; });
        ASSERT_TRUE(PumpUntil([&] { return ReadRows(data).total >= 40; }));
        Pump(1000);     // a result read twice would show up here
        EXPECT_EQ(main.PanelText(6), QStringLiteral("Lost 0 / waves 15"));
        EXPECT_TRUE(host.LostDetail().contains(QStringLiteral("Unit 1: 0 results, 15 waves")));
        EXPECT_EQ(DataManager->LostWaves(1), 15u);
        main.close();
    }
    emu.Stop();
    Rows rows = ReadRows(data);
    EXPECT_EQ(rows.total, 40);
    EXPECT_TRUE(rows.Exactly(1, Range(1, 40)));
    EXPECT_EQ(rows.waves[1], 25);
    const QStringList csv = QDir(data).entryList({QStringLiteral("NUM_*.csv")}, QDir::Files);
    ASSERT_EQ(csv.size(), 1);
    EXPECT_EQ(LineCount(data + csv.first()), 1 + 40);     // heading and one line per result
}

// The program ends (killed, power lost) with acknowledged results in memory, and the units press
// on while it is down: the next start fetches all of it from the units' rings and stores each
// result once; nothing is skipped, since nobody switched collection off.
TEST(CollectBacklogEndToEnd, ResultsHeldWhenTheProgramEndedAreStoredAtTheNextStart)
{
    Restore restore;
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1, 2};
    o.spindleWaitingInterval = 1;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    unitemu::PressSpec press;
    press.samples = 20;
    for (int u : {1, 2})
        emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    const QString data = folder.File("Data/");
    {
        // A run that ends as it should: five of each unit stored.
        TProgramHost host;
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        for (int u : {1, 2})
            emu.Unit(u).PressMany(press, 5);
        ASSERT_TRUE(PumpUntil([&] { return ReadRows(data).total >= 10; }));
        main.close();
    }
    {
        // A run that ends between acknowledging and storing: its ring is lost with it.
        TProgramHost host;
        host.CreateGlobalObjects();
        ASSERT_TRUE(host.OpenSockets());
        host.StartCollection();
        ASSERT_TRUE(WaitForUnitStarts(host));
        for (int u : {1, 2})
            emu.Unit(u).PressMany(press, 5);
        ASSERT_TRUE(PumpUntil([&] { return host.PendingCount() == 10; }));
        host.DestroyGlobalObjects();
    }
    for (int u : {1, 2})
        emu.Unit(u).PressMany(press, 2);     // never acknowledged: both are collected
    {
        TProgramHost host;
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(PumpUntil([&] { return ReadRows(data).total >= 24; }));
        Pump(1000);
        EXPECT_TRUE(main.PanelText(6).isEmpty()) << qPrintable(main.PanelText(6));
        for (int u : {1, 2})
            EXPECT_EQ(DataManager->SkippedResults(u), 0u) << "unit " << u;
        main.close();
    }
    emu.Stop();
    Rows rows = ReadRows(data);
    EXPECT_EQ(rows.total, 24);
    for (int u : {1, 2}) {
        EXPECT_TRUE(rows.Exactly(u, Range(1, 12))) << "unit " << u;
        EXPECT_EQ(rows.waves[u], 12) << "unit " << u;
    }
}

// "Store NG" (another writer holds the day file) while the unit presses on, so its results wait
// in it; then Collect off, or the program is closed. While collection is off the unit presses
// twice more. After the day file is free again and collection is back on, what the unit held
// is stored; of the two pressed while it was off only the newest is collected, the other is
// counted as skipped and named in the panel's tooltip.
TEST(CollectBacklogEndToEnd, ResultsHeldDuringStoreNgAreStoredAfterCollectOffOrExit)
{
    for (const bool exit : {false, true}) {
        const char *name = exit ? "exit" : "Collect off";
        Restore restore;
        LoopbackNet net;
        TempProgramFolder folder;
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        TDemoFolderOptions o;
        o.net = QString::fromStdString(net.Net());
        o.units = {1};
        o.spindleWaitingInterval = 1;
        ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
        QuickLink();
        unitemu::EmulatorConfig cfg;
        cfg.net = net.Net();
        unitemu::UnitEmulator emu;
        std::string error;
        ASSERT_TRUE(emu.Start(cfg, &error)) << error;
        auto &unit = emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        unitemu::PressSpec press;
        press.samples = 20;
        const QString data = folder.File("Data/");
        auto host = std::make_unique<TProgramHost>();
        auto main = std::make_unique<TMain>(*host);
        main->show();
        main->FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(*host));
        unit.PressMany(press, 3);
        ASSERT_TRUE(PumpUntil([&] { return ReadRows(data).total >= 3; })) << name;
        const QStringList files = QDir(data).entryList({QStringLiteral("*-SP.db")}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << name;
        // Another writer takes the day file: the next store fails, and the unit keeps the rest.
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open(qPrintable(data + files.first()), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 60000);     // behind a store still running
        ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        unit.PressMany(press, 1);
        ASSERT_TRUE(PumpUntil([&] { return DataManager->StoreFailing(); }, 60000)) << name;
        EXPECT_TRUE(PumpUntil([&] { return main->PanelText(6).startsWith(QStringLiteral("Store NG")); }, 60000))
            << name;
        unit.PressMany(press, 5);
        ASSERT_TRUE(WaitForPasses(*host, 4)) << name;
        if (exit) {
            main->close();
            main.reset();
            host.reset();
        } else {
            ASSERT_TRUE(main->ClickMenuItem(6011));
            ASSERT_FALSE(main->IsChecked(6011));
        }
        sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        unit.PressMany(press, 2);       // 10 and 11 while collection is off
        if (exit) {
            host = std::make_unique<TProgramHost>();
            main = std::make_unique<TMain>(*host);
            main->show();
            main->FormIdle();
        } else {
            ASSERT_TRUE(main->ClickMenuItem(6011));
        }
        ASSERT_TRUE(main->IsChecked(6011)) << name;
        ASSERT_TRUE(PumpUntil([&] { return ReadRows(data).total >= 10; }, 60000)) << name;
        Pump(1000);     // a result stored twice, or one more, would show up here
        EXPECT_EQ(DataManager->SkippedResults(1), 1u) << name;
        EXPECT_TRUE(main->PanelText(6).isEmpty()) << name << ": " << qPrintable(main->PanelText(6));
        EXPECT_TRUE(host->LostDetail().contains(QStringLiteral("Unit 1: 1 results"))) << name;
        main->close();
        main.reset();
        host.reset();
        emu.Stop();
        Rows rows = ReadRows(data);
        QList<int> expected = Range(1, 9);
        expected << 11;
        EXPECT_TRUE(rows.Exactly(1, expected)) << name;
        EXPECT_EQ(rows.total, 10) << name;
    }
}

// Eight enabled units that do not answer: Collect on at start returns at once and the window's
// event loop keeps serving a timer; no unit read ever waits on the window's thread (one read
// that got no answer takes at least 4 x 500 ms here).
TEST(CollectBacklogEndToEnd, SilentUnitsNeverHoldUpTheWindow)
{
    Restore restore;
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    {
        TIniFile ini(MainSettingsFile());
        ini.WriteInteger(QStringLiteral("TWinComms"), QStringLiteral("RetryCount"), 3);
        ini.WriteInteger(QStringLiteral("TWinComms"), QStringLiteral("Timeout"), 500);
    }
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    for (int u = 1; u <= 8; ++u)
        emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    const qint64 oneUnansweredRead = 4 * 500;

    TProgramHost host;
    {
        TMain main(host);
        main.show();
        QElapsedTimer start;
        start.start();
        main.FormIdle();
        const qint64 startMs = start.elapsed();
        EXPECT_TRUE(main.IsChecked(6011));
        EXPECT_LT(startMs, oneUnansweredRead) << "Collect on waited for a unit";
        // The longest gap between the ticks of a 20 ms timer while the threads try the units.
        QTimer timer;
        QElapsedTimer since;
        qint64 longest = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longest = std::max(longest, since.restart());
        });
        since.start();
        timer.start(20);
        Pump(3 * int(oneUnansweredRead) / 2);
        timer.stop();
        std::printf("Collect on: %lld ms; longest gap of a 20 ms timer: %lld ms\n", (long long)startMs,
                    (long long)longest);
        EXPECT_LT(longest, oneUnansweredRead);
        for (int u = 1; u <= 8; ++u)
            EXPECT_TRUE(host.UnitStartPending(u)) << "unit " << u;
        // They answer again: their starts are done at the next visits.
        for (int u = 1; u <= 8; ++u)
            emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.offline = false; });
        EXPECT_TRUE(WaitForUnitStarts(host, 60000));
        main.close();
    }
    emu.Stop();
}

// As above, with 10,000 rows of another unit stored after the unit's last row: its acknowledged
// results are still fetched again at the next start, found however far back its last row lies.
TEST(CollectBacklogEndToEnd, ResultsHeldAreFetchedAgainBehindManyRowsOfOtherUnits)
{
    Restore restore;
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1};
    o.spindleWaitingInterval = 1;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    unitemu::PressSpec press;
    press.samples = 20;
    emu.Unit(1).SetState(unitemu::EmulatedUnit::State::Standby);
    const QString data = folder.File("Data/");
    {
        TProgramHost host;
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        emu.Unit(1).PressMany(press, 5);
        ASSERT_TRUE(PumpUntil([&] { return ReadRows(data).total >= 5; }));
        main.close();
    }
    // Another unit's rows after unit 1's last one, more than any window of recent rows.
    const QStringList files = QDir(data).entryList({QStringLiteral("*-SP.db")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(qPrintable(data + files.first()), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
                               "insert into Data (SpNo, Indx, Dttm) select 9, i, '2000-01-01 00:00:00' from n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        // Ends between acknowledging and storing.
        TProgramHost host;
        host.CreateGlobalObjects();
        ASSERT_TRUE(host.OpenSockets());
        host.StartCollection();
        ASSERT_TRUE(WaitForUnitStarts(host));
        emu.Unit(1).PressMany(press, 5);
        ASSERT_TRUE(PumpUntil([&] { return host.PendingCount() == 5; }));
        host.DestroyGlobalObjects();
    }
    {
        TProgramHost host;
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(PumpUntil([&] { return ReadRows(data).count[1].size() >= 10; }));
        Pump(1000);
        main.close();
    }
    emu.Stop();
    const Rows rows = ReadRows(data);
    EXPECT_TRUE(rows.Exactly(1, Range(1, 10)));
    EXPECT_EQ(rows.total, 10 + 10000);
}

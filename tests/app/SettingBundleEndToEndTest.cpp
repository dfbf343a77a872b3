// The display-setting bundle carried from one program folder to another: the names as the first
// run held them, and receive settings that a program collecting at the time takes up at once.
#include "DemoFolder.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ReceivePasses.h"
#include "ReceiveThread.h"
#include "SettingsRecords.h"
#include "SystemData.h"
#include "UnitEmulator.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

namespace {
// Keeps the GUI thread's events going for at least ms milliseconds, so timers and queued calls run
// while the test waits. Each turn handles events for up to 20 ms, so the wait can overrun a
// little.
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Sums over the day files of one folder. distinctKeys falls below rows as soon as a unit has the
// same key twice within a file.
struct Stored {
    int rows = 0, distinctKeys = 0;
    std::map<int, int> perUnit;
};

// Opens the files read-only, so it can be called again and again while the program is storing. A
// file that cannot be opened or queried adds nothing, and the caller's next poll tries it again.
// dataFolder must end in a slash, because the file name is appended directly.
Stored ReadStored(const QString &dataFolder)
{
    Stored s;
    for (const QString &f : QDir(dataFolder).entryList({QStringLiteral("*-SP.db")}, QDir::Files)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(qPrintable(dataFolder + f), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            // The slash keeps pairs apart that would otherwise join to the same text: 1 and 23
            // against 12 and 3.
            const char *sql = "select SpNo, count(*), count(distinct Indx || '/' || Dttm) from Data group by SpNo";
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // Added, not assigned: a unit has one group in each day file it appears in.
                    s.perUnit[sqlite3_column_int(st, 0)] += sqlite3_column_int(st, 1);
                    s.rows += sqlite3_column_int(st, 1);
                    s.distinctKeys += sqlite3_column_int(st, 2);
                }
            sqlite3_finalize(st);
        }
        // Outside the if, because SQLite normally hands out a handle even when opening fails.
        sqlite3_close(db);
    }
    return s;
}
}

TEST(SettingBundleEndToEnd, ImportedReceiveSettingsAreCollectedAtOnce)
{
    // Declared first, so it is destroyed last, after the host and the folders, and also when an
    // ASSERT leaves the test early.
    struct Restore {
        ~Restore()
        {
            ProgramFolder::SetPath(QString());
            ProgramFolder::SetProgramBaseName(QString());
            WindowRegistry().Clear();
        }
    } restore;
    LoopbackNet net;
    QTemporaryDir first, second, carried;
    const QString bundle = carried.filePath(QStringLiteral("line.dss"));
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.spindleWaitingInterval = 1;
    o.collectAtStart = false;
    ASSERT_TRUE(WriteDemoFolder(first.path(), o));     // units 1 to 8 enabled

    // The first PC: a name renamed in this run, which its settings file does not hold yet.
    ProgramFolder::SetPath(first.path());
    {
        TIniFile ini(MainSettingsFile());
        ini.WriteString(QStringLiteral("WorkPositionName"), QStringLiteral("No01"), QStringLiteral("Old name"));
    }
    {
        TProgramHost host;
        host.CreateGlobalObjects();
        ASSERT_EQ(FieldText(SystemData->WorkPositionName_[0]), QStringLiteral("Old name"));
        // Changes the record in memory only. The file still says "Old name", so "Press A" in the
        // bundle can only come from the running program.
        SetFieldText(SystemData->WorkPositionName_[0], QStringLiteral("Press A"));
        ASSERT_TRUE(host.ReadWriteSettingBundle(bundle, 1));
        host.DestroyGlobalObjects();
    }
    QFile file(bundle);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The name opens the bundle in a field of 16 bytes: 7 characters and 9 zeros. The length is
    // given because the literal would otherwise end at its first zero.
    EXPECT_EQ(file.read(16), QByteArray("Press A\0\0\0\0\0\0\0\0\0", 16));
    file.close();

    // The second PC collects from unit 1 only.
    o.units = {1};
    o.collectAtStart = true;
    ASSERT_TRUE(WriteDemoFolder(second.path(), o));
    ProgramFolder::SetPath(second.path());
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    // All eight units answer from the start, though this folder enables only unit 1; the other
    // seven are there when the import enables them.
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    WindowRegistry().Clear();
    TProgramHost host;
    {
        // This scope destroys the main window before the host it refers to.
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(main.IsChecked(6011));
        ASSERT_TRUE(host.Thread(0)->IsActive());
        for (int line = 1; line < 4; ++line)
            EXPECT_FALSE(host.Thread(line)->IsActive()) << line;
        unitemu::PressSpec press;
        press.samples = 20;
        emu.Unit(1).Press(press);
        QElapsedTimer limit;
        limit.start();
        // A timeout does not fail here; the missing row shows up in the final count.
        while (ReadStored(second.filePath(QStringLiteral("Data/"))).rows < 1 && limit.elapsed() < 30000)
            Pump(100);

        // The records can only be replaced while no thread polls: true says they were stopped.
        ASSERT_TRUE(main.ReadWriteSettingBundle(bundle, 0));
        for (int u = 1; u <= 8; ++u)
            EXPECT_TRUE(host.UnitEnabled(u)) << u;
        // Unit 9 is off in the bundle as well: the import takes over its set of units and does not
        // simply enable everything.
        EXPECT_FALSE(host.UnitEnabled(9));
        for (int line = 0; line < 4; ++line)
            EXPECT_TRUE(host.Thread(line)->IsActive()) << line;
        EXPECT_EQ(FieldText(SystemData->WorkPositionName_[0]), QStringLiteral("Press A"));

        // No wait for the units' starts here: the first round comes straight after the import,
        // which is the point of the test.
        for (int round = 0; round < 5; ++round) {
            for (int u = 1; u <= 8; ++u)
                emu.Unit(u).Press(press);
            Pump(300);
        }
        limit.restart();
        // 41 is the one pressing before the import plus 5 rounds of 8 units.
        while (ReadStored(second.filePath(QStringLiteral("Data/"))).rows < 41 && limit.elapsed() < 30000)
            Pump(200);
        Pump(1000);     // a result stored twice would show up here
        EXPECT_EQ(host.DroppedCount(), 0);
        main.close();
    }
    emu.Stop();
    const Stored s = ReadStored(second.filePath(QStringLiteral("Data/")));
    EXPECT_EQ(s.rows, 41);
    // Catches a loss hidden by a double: 41 rows with one stored twice hold only 40 keys.
    EXPECT_EQ(s.distinctKeys, s.rows);
    // Unit 1 went on through the import: its pressing before it and the five after it.
    for (int u = 1; u <= 8; ++u)
        EXPECT_EQ(s.perUnit.count(u) ? s.perUnit.at(u) : 0, u == 1 ? 6 : 5) << "unit " << u;
}

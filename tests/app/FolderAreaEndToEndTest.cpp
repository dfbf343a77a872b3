// The folder window's management area reaching the running receive threads: after OK the next
// polls read and acknowledge the new area's status block, and no result is stored twice.
#include "DemoFolder.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "PumpUntil.h"
#include "ReceivePasses.h"
#include "ReceiveThread.h"
#include "ShellWindows.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCFold.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace {
// Presses two emulated units before and after a switch of area and checks the outcome from two
// sides: the ring pointers in the units' memory and the rows in the result databases. Pump and
// PumpUntil keep the Qt event loop running on the test's thread while results arrive. The first
// presses must be stored before the switch, and a full pass must follow it, or the pointer values
// expected at the end would not be certain.
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Rows {
    int rows = 0, distinct = 0;
};

// Sums over the day files, with distinct counted within each file. The folder needs its trailing
// slash because entryList gives bare names. A file that cannot be opened or queried adds nothing,
// so a caller that polls simply tries again.
Rows ReadRows(const QString &dataFolder)
{
    Rows r;
    for (const QString &f : QDir(dataFolder).entryList({QStringLiteral("*-SP.db")}, QDir::Files)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(qPrintable(dataFolder + f), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            // A result stored twice raises the first count only: 5 rows with one repeat give 5 and
            // 4. A null in any of the three columns makes the joined key null, which the distinct
            // count leaves out.
            if (sqlite3_prepare_v2(db, "select count(*), count(distinct SpNo || '/' || Indx || '/' || Dttm) from Data",
                                   -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW) {
                r.rows += sqlite3_column_int(st, 0);
                r.distinct += sqlite3_column_int(st, 1);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    return r;
}
}

TEST(FolderAreaEndToEnd, NewAreaIsPolledAndAcknowledgedFromTheNextPoll)
{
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

    // Read and write pointers of the numerical ring in an area's block (D000130, D009250, ...).
    auto readPointer = [&emu](int unit, uint32_t block) { return emu.Unit(unit).ReadWord('D', block + 0); };
    auto writePointer = [&emu](int unit, uint32_t block) { return emu.Unit(unit).ReadWord('D', block + 3); };
    const QString data = folder.File("Data/");

    WindowRegistry().Clear();
    RegisterShellWindows(WindowRegistry());
    TProgramHost host;
    {
        // The inner scope destroys the window before the host it refers to.
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(main.IsChecked(6011));
        unitemu::PressSpec press;
        press.samples = 20;
        for (int round = 0; round < 2; ++round) {
            for (int u = 1; u <= 2; ++u)
                emu.Unit(u).Press(press);
            Pump(200);
        }
        ASSERT_TRUE(PumpUntil([&] { return ReadRows(data).rows >= 4; }));
        for (int u = 1; u <= 2; ++u)
            EXPECT_EQ(readPointer(u, 130), writePointer(u, 130)) << u;     // area "1" acknowledged

        // Area "3" through the folder window.
        ASSERT_TRUE(main.ClickMenuItem(6014));
        ASSERT_FALSE(CFold.isNull());
        // The index counts from zero, so 2 selects area "3".
        CFold->AreaNumber_->setCurrentIndex(2);
        CFold->BitBtnClick(1);
        EXPECT_EQ(SystemData->Folder_.AreaNumber, 2);
        for (int line = 0; line < 4; ++line)
            EXPECT_EQ(host.Thread(line)->AreaNumber(), 2) << line;
        // A poll that began before the switch may still acknowledge through the old area.
        ASSERT_TRUE(WaitForPasses(host, 2));

        for (int round = 0; round < 3; ++round) {
            for (int u = 1; u <= 2; ++u)
                emu.Unit(u).Press(press);
            Pump(200);
        }
        // Equal pointers show the acknowledgement, the row count shows the storing; the wait needs
        // both. Two rounds and then three on two units give 4 + 6 = 10 rows.
        ASSERT_TRUE(PumpUntil([&] {
            return readPointer(1, 9264) == writePointer(1, 9264) && readPointer(2, 9264) == writePointer(2, 9264)
                   && ReadRows(data).rows >= 10;
        }));
        Pump(1000);     // a result read a second time would show up here
        for (int u = 1; u <= 2; ++u) {
            // The write pointer counts all five presses of a unit, including the two made while
            // area "1" was in use. The read pointer must reach 5 as well, yet those two results
            // may not be stored again: the total stays 10, not 14.
            EXPECT_EQ(writePointer(u, 9264), 5) << u;
            EXPECT_EQ(readPointer(u, 9264), 5) << u;                        // area "3" acknowledged
            EXPECT_EQ(readPointer(u, 130), 2) << u;                         // area "1" no longer read
        }
        main.close();
    }
    emu.Stop();
    const Rows r = ReadRows(data);
    EXPECT_EQ(r.rows, 10);
    EXPECT_EQ(r.distinct, r.rows);
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

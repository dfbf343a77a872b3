// The program's communication and thread debug windows on emulated units: a unit moved to
// another line by the communication window's OK is collected on it while Collect stays on, and
// the thread debug window counts what the program's own threads do.
#include "DemoFolder.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "PumpUntil.h"
#include "ReceivePasses.h"
#include "ReceiveThread.h"
#include "SettingsRecords.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCComm.h"
#include "VMKMasterCDebugThread.h"
#include "VMKMasterMain.h"
#include "WinComms.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

TEST(CommEndToEnd, UnitMovedToAnotherLineIsCollectedThereAndTheThreadsAreCounted)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1, 2};                           // unit 1 on line 0, unit 2 on line 1
    o.spindleWaitingInterval = 1;
    o.debugMenu = true;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    WindowRegistry().Clear();
    RegisterWindows(WindowRegistry());
    TProgramHost host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(main.IsChecked(6011));      // collecting
        ASSERT_TRUE(host.Thread(1)->IsActive());

        // Unit 2 to line 3 (port 5007).
        ASSERT_TRUE(main.ClickMenuItem(6012));
        ASSERT_FALSE(CComm.isNull());
        CComm->StringGrid_->item(1, 1)->setText(QStringLiteral("3"));
        CComm->BitBtn3_->click();
        EXPECT_TRUE(TIniFile(MainSettingsFile())
                        .ReadString(QStringLiteral("Communication"), QStringLiteral("02"), QString())
                        .startsWith(QLatin1String("3,")));
        EXPECT_EQ(host.Comms()->LineOfUnit(2), 3);
        EXPECT_TRUE(host.Comms()->IsLineOpen(3));
        EXPECT_FALSE(host.Thread(1)->IsActive());
        EXPECT_TRUE(host.Thread(3)->IsActive());
        EXPECT_TRUE(host.Thread(0)->IsActive());

        // Its next pressing comes in through line 3.
        const int before = host.Thread(3)->Figures().Numerical;
        emu.Unit(2).Press({});
        EXPECT_TRUE(PumpUntil([&] { return host.Thread(3)->Figures().Numerical > before; }));

        // The thread debug window shows the program's threads at its next tick.
        ASSERT_TRUE(main.ClickMenuItem(8110));
        ASSERT_FALSE(CDebugThread.isNull());
        QTableWidget *grid = CDebugThread->StringGrid1_;
        EXPECT_TRUE(PumpUntil([grid] { return grid->item(3, 4)->text().toInt() > 0; }));   // Numerical, line 3
        EXPECT_EQ(grid->item(3, 2)->text(), QStringLiteral("0"));                           // line 1
    }
    WindowRegistry().Clear();
    ProgramFolder::SetProgramBaseName(QString());
}

// The waveform monitor opened at start while the program collects from 32 emulated units pressing
// every 300 ms: after every collection tick it shows what the wave history holds, it redraws once
// per tick whatever the tick carried, and no result is lost.
#include "Chart.h"
#include "CollectionSinks.h"
#include "DemoFolder.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "LiveViewHooks.h"
#include "LoopbackNet.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ReceivePasses.h"
#include "ResultHistory.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCWave.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>

namespace {
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Passes the views on to the program's hooks and checks the monitor right after each tick's
// redraw: a check posted behind the monitor's own refill runs once that refill is done.
struct CheckingViews : TLiveViewHooks {
    TProgramHost *host = nullptr;
    int ticks = 0;              // ticks that carried at least one wave
    int reports = 0;
    int lastUnit = 0;
    int drawsAtTickStart = -1;
    int checks = 0;
    int mismatches = 0;
    int redrawsOff = 0;         // ticks after which the monitor did not redraw exactly once
    bool inTick = false;

    void UpdateNumericalView() override { LiveViewHooks().UpdateNumericalView(); }
    void UpdateWorkMonitor(const VMKWAVE &w) override { LiveViewHooks().UpdateWorkMonitor(w); }
    void UpdateMultiWave(int unit) override { LiveViewHooks().UpdateMultiWave(unit); }
    void UpdateWaveMonitor(int unit) override
    {
        ++reports;
        lastUnit = unit;
        LiveViewHooks().UpdateWaveMonitor(unit);
        if (inTick || !CWave[0])
            return;
        inTick = true;
        ++ticks;
        drawsAtTickStart = CWave[0]->DrawCount();
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { Check(); });
    }
    void Check()
    {
        inTick = false;
        if (!CWave[0])
            return;
        ++checks;
        TCWave &m = *CWave[0];
        if (m.DrawCount() != drawsAtTickStart + 1)
            ++redrawsOff;
        const TResultHistory &h = *host->History();
        // "Select" with every unit ticked: slot i holds unit i + 1's newest wave.
        for (int i = 0; i < 30; ++i)
            if (std::memcmp(&m.Slots().Slot[i], &h.WaveHistory[i][0], sizeof(VMKWAVE)) != 0)
                ++mismatches;
        if (m.Slots().CurrentUnit != lastUnit)
            ++mismatches;
    }
};
}

TEST(WaveMonitorEndToEnd, FollowsThirtyTwoUnitsOneRedrawPerTick)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units.clear();
    for (int u = 1; u <= 32; ++u)
        o.units << u;
    o.spindleWaitingInterval = 1;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    TStartDisplaySettings start;
    start.Read();
    start.Wave = true;
    start.Write();
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("SpindleIndex"), 0);
        for (int u = 1; u <= 32; ++u)
            ini.WriteInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("SelectSpindle%1").arg(u), 1);
    }

    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units.clear();
    for (int u = 1; u <= 32; ++u)
        cfg.units.push_back(u);
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    WindowRegistry().Clear();
    RegisterWindows(WindowRegistry());
    CheckingViews views;
    TProgramOptions options;
    options.views = &views;
    TProgramHost host(options);
    views.host = &host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(main.IsChecked(6011));
        ASSERT_TRUE(CWave[0]) << "the start display opens the monitor";
        EXPECT_EQ(CWave[0]->Slots().Setting.Line[0].Shown, 1);

        unitemu::PressSpec press;
        press.zoneTable = 1;
        press.samples = 300;
        press.hasBox = true;
        press.box[0] = 1;
        press.box[1] = 15;
        press.box[2] = 2;
        press.box[3] = 50;
        for (int round = 0; round < 10; ++round) {
            for (int u = 1; u <= 32; ++u)
                emu.Unit(u).Press(press);
            Pump(300);
        }
        QElapsedTimer limit;
        limit.start();
        while (main.Store().StoredCount() < 320 && limit.elapsed() < 30000)
            Pump(200);
        Pump(1000);
        EXPECT_EQ(main.Store().StoredCount(), 320);
        // Each unit once per tick that stored waves of it.
        EXPECT_GE(views.reports, 32);
        EXPECT_LE(views.reports, 320);
        EXPECT_EQ(host.DroppedCount(), 0);
        EXPECT_TRUE(main.PanelText(6).isEmpty()) << qPrintable(main.PanelText(6));
        EXPECT_GT(views.ticks, 5);
        EXPECT_LT(views.ticks, views.reports);      // ticks carried several results each
        EXPECT_EQ(views.checks, views.ticks);
        EXPECT_EQ(views.redrawsOff, 0);
        EXPECT_EQ(views.mismatches, 0);
        // The last tick's unit is current, with the judge box its wave carried; the box is drawn
        // when that unit's wave is among the 30 shown.
        ASSERT_TRUE(CWave[0]);
        EXPECT_FLOAT_EQ(CWave[0]->Slots().JudgeBox[3], 50.0f);
        EXPECT_EQ(CWave[0]->JudgeShape()->Active(), views.lastUnit <= 30);
        main.close();
    }
    EXPECT_FALSE(CWave[0]);
    emu.Stop();
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

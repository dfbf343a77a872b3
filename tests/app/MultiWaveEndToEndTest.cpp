// The multi-wave monitor opened at start (the --multi-wave demo folder) while the program collects
// from 8 emulated units pressing every 300 ms: after every tick each bound slot holds its unit's
// newest wave, the slots are drawn in one pass per tick, the numerical view follows the last slot
// that took a result, nothing is lost, a new serial number clears the slots before the new
// workpiece fills them, and a double-click opens the viewer with the post-judge figures.
#include "Chart.h"
#include "DemoFolder.h"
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
#include "VMKMasterCWaveO.h"
#include "VMKMasterCWaveOn.h"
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
// draw: a check posted behind the monitor's own draw runs once that draw is done.
struct CheckingViews : TLiveViewHooks {
    TProgramHost *host = nullptr;
    int ticks = 0, checks = 0, reports = 0;
    int lastUnit = 0;
    long long flushesAtTickStart = 0;
    int mismatches = 0, drawsOff = 0, numericalOff = 0, notCleared = 0;
    QByteArray newSerial;       // results of another serial: every slot holds it or nothing

    // Units send their text fields filled with blanks.
    static QByteArray Serial(const VMKWAVE &w) { return QByteArray(w.Nume.Serial_No, 16).trimmed(); }
    bool inTick = false;

    void UpdateNumericalView() override { LiveViewHooks().UpdateNumericalView(); }
    void UpdateWorkMonitor(const VMKWAVE &w) override { LiveViewHooks().UpdateWorkMonitor(w); }
    void UpdateWaveMonitor(int unit) override { LiveViewHooks().UpdateWaveMonitor(unit); }
    void UpdateMultiWave(int unit) override
    {
        ++reports;
        lastUnit = unit;
        if (!inTick && CWaveO) {
            inTick = true;
            ++ticks;
            flushesAtTickStart = CWaveO->Flushes();
        }
        LiveViewHooks().UpdateMultiWave(unit);
        if (inTick && !checkPosted_) {
            checkPosted_ = true;
            QTimer::singleShot(0, QCoreApplication::instance(), [this] { Check(); });
        }
    }
    void Check()
    {
        inTick = false;
        checkPosted_ = false;
        if (!CWaveO)
            return;
        ++checks;
        TCWaveO &m = *CWaveO;
        if (m.Flushes() != flushesAtTickStart + 1)
            ++drawsOff;
        const TResultHistory &h = *host->History();
        for (int u = 1; u <= 8; ++u) {
            const VMKWAVE &slot = m.Slots().Slot(1, u - 1).Wave;
            const VMKWAVE &newest = h.WaveHistory[u - 1][0];
            if (!newSerial.isEmpty()) {
                // After the new workpiece began: a slot is empty until its unit's new result.
                const bool fresh = Serial(newest) == newSerial;
                if (slot.Nume.Spindle != 0 && Serial(slot) != newSerial)
                    ++notCleared;
                if (fresh && std::memcmp(&slot, &newest, sizeof newest) != 0)
                    ++mismatches;
                continue;
            }
            if (std::memcmp(&slot, &newest, sizeof newest) != 0)
                ++mismatches;
            // The drawn curve is the slot's.
            if (m.Curve(1, u - 1)->Count() != newest.SampleCount)
                ++mismatches;
        }
        if (CWaveOn && CWaveOn->Record().Spindle != lastUnit)
            ++numericalOff;
    }

private:
    bool checkPosted_ = false;
};
}

TEST(MultiWaveEndToEnd, EightUnitsFillTheirSlotsOneDrawPassPerTick)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.spindleWaitingInterval = 1;
    o.postJudge = 7;
    o.multiWave = true;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));

    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8};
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
        ASSERT_TRUE(CWaveO) << "the start display opens the monitor";
        ASSERT_EQ(CWaveO->ShownLayout(), 1);
        EXPECT_EQ(CWaveO->Slots().Setting.Binding[1][7].Unit, 8);
        EXPECT_EQ(CWaveO->Slots().Setting.DisplayRefreshing, 1);
        CWaveO->StringGridDblClick(1, 0);       // the numerical view follows from now on
        ASSERT_TRUE(CWaveOn);

        const auto pressAll = [&emu](const char *serial, int rounds) {
            for (int round = 0; round < rounds; ++round) {
                for (int u = 1; u <= 8; ++u) {
                    unitemu::PressSpec press;
                    press.samples = 200 + 10 * u + round;
                    press.serialNo = serial;
                    press.postJudge = u == 3 ? 7 : 0;
                    emu.Unit(u).Press(press);
                }
                Pump(300);
            }
        };
        const auto waitStored = [&main](int count) {
            QElapsedTimer limit;
            limit.start();
            while (main.Store().StoredCount() < count && limit.elapsed() < 30000)
                Pump(200);
            Pump(500);
        };
        pressAll("W0001", 8);
        waitStored(64);
        EXPECT_EQ(main.Store().StoredCount(), 64);
        EXPECT_EQ(host.DroppedCount(), 0);
        EXPECT_GT(views.ticks, 3);
        EXPECT_EQ(views.checks, views.ticks);
        EXPECT_EQ(views.drawsOff, 0);
        EXPECT_EQ(views.mismatches, 0);
        EXPECT_EQ(views.numericalOff, 0);
        EXPECT_EQ(CWaveOn->Record().Spindle, views.lastUnit);

        // A new workpiece on every unit: the first of its results clears all slots.
        views.newSerial = "W0002";
        pressAll("W0002", 1);
        waitStored(72);
        EXPECT_EQ(views.notCleared, 0);
        EXPECT_EQ(views.mismatches, 0);
        for (int u = 1; u <= 8; ++u)
            EXPECT_EQ(CheckingViews::Serial(CWaveO->Slots().Slot(1, u - 1).Wave), "W0002") << u;
        EXPECT_TRUE(TMultiWaveSlots::IsEmpty(CWaveO->Slots().Slot(1, 8)));

        // Unit 3's slot shows the frames of the post-judge file; the viewer opens with them.
        EXPECT_EQ(CWaveO->Slots().Slot(1, 2).Wave.Nume.PJ_No, 7);
        bool anyFrame = false;
        for (int k = 0; k < 4; ++k)
            anyFrame = anyFrame || CWaveO->FrameShape(1, 2, k)->Active();
        EXPECT_TRUE(anyFrame);
        auto *viewer = qobject_cast<TCWave *>(CWaveO->ChartDblClick(1, 2));
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->Slots().LoadedPostJudge, 7);
        EXPECT_EQ(viewer->Slots().Setting.PostJudgeDisplay, 1);
        EXPECT_TRUE(viewer->LastPlan().PostJudgeDrawn);
        main.close();
    }
    EXPECT_FALSE(CWaveO);
    emu.Stop();
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

// The work monitor opened at start (the --work-layout demo folder) while the program collects
// from 8 emulated units: every marker holds its unit's newest result in its judge colour, a
// pressing with NG and alarm together turns its marker fuchsia, a new serial number with
// refreshing on whitens the others first, and nothing is lost.
#include "DemoFolder.h"
#include "LoopbackNet.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ReceivePasses.h"
#include "ResultHistory.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCWork.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
}

TEST(WorkMonitorEndToEnd, MarkersFollowTheUnitsResults)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.spindleWaitingInterval = 1;
    o.workLayout = true;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));

    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    WindowRegistry().Clear();
    RegisterWindows(WindowRegistry());
    TProgramOptions options;
    TProgramHost host(options);
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(CWork) << "the start display opens the work monitor";
        TCWork &w = *CWork;
        EXPECT_EQ(w.Panel_FileName_->text(), QStringLiteral("Spindles"));
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(w.Marker(i)->isVisible()) << i;
            EXPECT_EQ(w.Marker(i)->SNo, i + 1);
            EXPECT_EQ(w.Marker(i)->State(), WORK_STATE_NONE);
        }
        EXPECT_FALSE(w.Marker(8)->isVisible());

        int pressed = 0;
        const auto press = [&](int unit, int flags, const char *serial) {
            unitemu::PressSpec spec;
            spec.samples = 100;
            spec.judgeFlags = uint8_t(flags);
            spec.serialNo = serial;
            emu.Unit(unit).Press(spec);
            ++pressed;
        };
        const auto waitStored = [&] {
            QElapsedTimer limit;
            limit.start();
            while (main.Store().StoredCount() < pressed && limit.elapsed() < 30000)
                Pump(100);
            Pump(300);
            ASSERT_EQ(main.Store().StoredCount(), pressed);
        };
        // The markers follow a stored result on the monitor's next display tick, which a busy
        // machine may give late.
        const auto shows = [&](const std::function<bool()> &done) {
            QElapsedTimer limit;
            limit.start();
            while (!done() && limit.elapsed() < 30000)
                Pump(50);
        };
        for (int round = 0; round < 3; ++round) {
            for (int u = 1; u <= 8; ++u)
                press(u, u == 5 ? JUDGE_FLAG_NG : JUDGE_FLAG_OK, "W0001");
            Pump(300);
        }
        waitStored();
        const TResultHistory &h = *host.History();
        shows([&] {
            for (int i = 0; i < 8; ++i)
                if (w.Marker(i)->LastResult.Index != h.WaveHistory[i][0].Nume.Index)
                    return false;
            return true;
        });
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(w.Marker(i)->LastResult.Index, h.WaveHistory[i][0].Nume.Index) << i;
            EXPECT_EQ(w.Marker(i)->State(), i == 4 ? WORK_STATE_NG : WORK_STATE_OK) << i;
        }

        // NG with alarm: fuchsia, as the screen shows it.
        press(3, JUDGE_FLAG_NG | JUDGE_FLAG_ALARM, "W0001");
        waitStored();
        shows([&] { return w.Marker(2)->LastResult.Judge == 9; });
        EXPECT_EQ(w.Marker(2)->State(), WORK_STATE_ALARM);
        EXPECT_EQ(w.Marker(2)->LastResult.Judge, 9);
        const QImage shot = w.grab().toImage();
        const QPoint at = w.Marker(2)->mapTo(&w, QPoint(5, 20));
        EXPECT_EQ(QColor(shot.pixel(at)), QColor(255, 0, 255));

        // A new workpiece with refreshing on: the others go white before unit 1's result shows.
        w.CheckBox_Refreshing_->setChecked(true);
        press(1, JUDGE_FLAG_OK, "W0002");
        waitStored();
        shows([&] { return w.Marker(0)->LastResult.Index == h.WaveHistory[0][0].Nume.Index; });
        EXPECT_EQ(w.Marker(0)->State(), WORK_STATE_OK);
        for (int i = 1; i < 8; ++i)
            EXPECT_EQ(w.Marker(i)->State(), WORK_STATE_NONE) << i;
        press(2, JUDGE_FLAG_NG, "W0002");
        waitStored();
        shows([&] { return w.Marker(1)->State() == WORK_STATE_NG; });
        EXPECT_EQ(w.Marker(0)->State(), WORK_STATE_OK);
        EXPECT_EQ(w.Marker(1)->State(), WORK_STATE_NG);

        EXPECT_EQ(host.DroppedCount(), 0);
        main.close();
    }
    EXPECT_FALSE(CWork);
    emu.Stop();
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

// The fieldbus monitor's poll and the torque monitor's tick on a line whose receive thread
// collects 8 units pressing every 300 ms; the watched unit shares the line. Prints:
//   - one monitor poll (65 words read, compared, logged): median and p99 of the whole poll, of a
//     plain read of the same words, and the cost beyond the line (target < 2 ms);
//   - redraws asked by polls without a change (0) and with a change every poll (all of them);
//   - one torque monitor tick (one amplifier exchange): median and p99 (target p99 < 40 ms);
//   - pressings and results lost meanwhile (0).
#include "AnybusMonitor.h"
#include "CollectingLine.h"
#include "SendPolicy.h"
#include "UnitAddressMap.h"
#include "UnitEmulator.h"
#include "UnitSettingRecords.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {
struct Figures {
    std::vector<double> ms;
    int failed = 0;
    double At(double q)
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
};

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    TBenchLine bench({1, 2, 3, 4, 5, 6, 7, 8, 9});
    if (!bench.Started())
        return 1;
    unitemu::UnitEmulator &emu = bench.emu;
    TWinComms *comms = bench.comms.get();
    TCollectingLine collecting(emu, *comms);

    constexpr int kUnit = 9;
    constexpr int kPolls = 200;
    // A plain read of the poll's words: the line's share.
    Figures plain, poll;
    for (int i = 0; i < kPolls; ++i) {
        uint16_t a[kFieldbusMonitorWords], b[kFieldbusMonitorWords], mode = 0;
        QElapsedTimer t;
        t.start();
        const bool ok = comms->ReadWords(kUnit, 1, kFieldbusMonitorWords, kFieldbusMonitorA, a) &&
                        comms->ReadWords(kUnit, 1, kFieldbusMonitorWords, kFieldbusMonitorB, b) &&
                        comms->ReadWords(kUnit, 1, 1, kFieldbusExtension, &mode);
        plain.ms.push_back(Ms(t));
        plain.failed += ok ? 0 : 1;
    }
    // Polls without a change (after the first), then with a change before every poll.
    AnybusMonitor::TMonitorLog log;
    int redrawsQuiet = 0, redrawsChanging = 0;
    Figures logStep;
    for (int i = 0; i < 2 * kPolls; ++i) {
        const bool changing = i >= kPolls;
        if (changing)
            emu.Unit(kUnit).SetFieldbusWord(0, 2 + i % 4, uint16_t(i));
        STANYBUSMONITOR record {};
        QElapsedTimer t;
        t.start();
        const bool ok = comms->ReadAnybusMonitor(kUnit, &record);
        QElapsedTimer step;
        step.start();
        const AnybusMonitor::TPollOutcome o = log.Poll(ok, record);
        logStep.ms.push_back(Ms(step));
        poll.ms.push_back(Ms(t));
        poll.failed += ok ? 0 : 1;
        if (i > 0 && o.Redraw)
            ++(changing ? redrawsChanging : redrawsQuiet);
    }

    // Torque monitor ticks through the open pass-through.
    Figures tick;
    int32_t saved = 0;
    comms->TransferAmpTorque(kUnit, &saved, 0);
    for (int i = 0; i < 300; ++i) {
        int32_t volt = 0;
        QElapsedTimer t;
        t.start();
        const bool ok = comms->TransferAmpTorque(kUnit, &volt, 1);
        tick.ms.push_back(Ms(t));
        tick.failed += ok ? 0 : 1;
    }
    int32_t none = 0;
    comms->TransferAmpTorque(kUnit, &saved, 8);
    comms->TransferAmpTorque(kUnit, &none, 2);

    collecting.Stop();

    const double pollMedian = poll.At(0.5), plainMedian = plain.At(0.5);
    std::printf("on a line collecting 8 units (pressing every 300 ms):\n");
    std::printf("  monitor poll, 65 words + compare + log (%zu)  median %6.3f ms  p99 %6.3f ms  failed %d\n",
                poll.ms.size(), pollMedian, poll.At(0.99), poll.failed);
    std::printf("  plain read of the same words (%zu)            median %6.3f ms  p99 %6.3f ms  failed %d\n",
                plain.ms.size(), plainMedian, plain.At(0.99), plain.failed);
    std::printf("  beyond the line: median %6.3f ms (ratio %.2f); compare and log alone p99 %.4f ms"
                "  (target < 2 ms)\n",
                std::max(0.0, pollMedian - plainMedian), plainMedian > 0 ? pollMedian / plainMedian : 0.0,
                logStep.At(0.99));
    std::printf("  redraws: %d of %d polls without a change (target 0), %d of %d with one\n", redrawsQuiet,
                kPolls - 1, redrawsChanging, kPolls);
    std::printf("  torque monitor tick, one amplifier exchange (%zu)  median %6.2f ms  p99 %6.2f ms  failed %d"
                "  (target p99 < 40)\n",
                tick.ms.size(), tick.At(0.5), tick.At(0.99), tick.failed);
    collecting.PrintTally();
    return 0;
}

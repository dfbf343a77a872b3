// The maintenance information read and one amplifier message round trip on a line whose receive
// thread collects 8 units pressing every 300 ms, as time beyond the fixed waits (the command's
// 200 ms and the mailbox's 30 ms per item are the unit's; what is left is the link's). Prints:
//   - maintenance information read: median and worst time beyond its fixed waits (target < 10 ms);
//   - one amplifier message round trip: median and worst (target < 10 ms);
//   - pressings and results lost meanwhile (0).
#include "AmplifierRecords.h"
#include "CollectingLine.h"
#include "MaintenanceRecords.h"
#include "SendPolicy.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
// The real clock, noting how long the measuring thread spends in fixed waits (every sleep of
// 2 ms or more; the 1 ms steps of the line hand-off are the link's own time).
class TWaitTimingClock : public IClock {
public:
    int64_t NowMs() override { return SystemClock().NowMs(); }
    void SleepMs(int64_t ms) override
    {
        if (ms < 2 || std::this_thread::get_id() != measured_) {
            SystemClock().SleepMs(ms);
            return;
        }
        QElapsedTimer t;
        t.start();
        SystemClock().SleepMs(ms);
        waitedNs_ += t.nsecsElapsed();
    }
    void Measure() { measured_ = std::this_thread::get_id(); }
    int64_t WaitedNs() const { return waitedNs_.load(); }

private:
    std::thread::id measured_;
    std::atomic<int64_t> waitedNs_{0};
};

struct Figures {
    std::vector<double> ms;
    int failed = 0;
    double Median()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[ms.size() / 2];
    }
    double Worst() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }
};

template <typename F>
void Measure(TWaitTimingClock &clock, Figures &f, F &&transfer)
{
    const int64_t waitedBefore = clock.WaitedNs();
    QElapsedTimer t;
    t.start();
    const bool ok = transfer();
    const int64_t total = t.nsecsElapsed();
    if (!ok)
        ++f.failed;
    f.ms.push_back((total - (clock.WaitedNs() - waitedBefore)) / 1e6);
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    TWaitTimingClock clock;
    clock.Measure();
    TBenchLine bench({1, 2, 3, 4, 5, 6, 7, 8, 9}, nullptr, &clock);
    if (!bench.Started())
        return 1;
    unitemu::UnitEmulator &emu = bench.emu;
    TWinComms *comms = bench.comms.get();
    TCollectingLine collecting(emu, *comms);

    Figures maintenance, message;
    for (int i = 0; i < 20; ++i) {
        Measure(clock, maintenance, [&] {
            STMAINTENANCEINFO m{};
            return comms->TransferMaintenanceInfo(9, &m, 0);
        });
    }
    comms->SetAmpPassThrough(9, true);
    for (int i = 0; i < 300; ++i) {
        Measure(clock, message, [&] {
            QByteArray text;
            return comms->ExchangeAmpMessage(9, 0, &text, 0x10, 0x33);
        });
    }
    comms->SetAmpPassThrough(9, false);

    collecting.Stop();

    std::printf("on a line collecting 8 units (pressing every 300 ms), time beyond the fixed waits:\n");
    std::printf("  maintenance information read (%zu)   median %6.2f ms  worst %6.2f ms  failed %d  (target < 10)\n",
                maintenance.ms.size(), maintenance.Median(), maintenance.Worst(), maintenance.failed);
    std::printf("  amplifier message round trip (%zu)  median %6.2f ms  worst %6.2f ms  failed %d  (target < 10)\n",
                message.ms.size(), message.Median(), message.Worst(), message.failed);
    collecting.PrintTally();
    return 0;
}

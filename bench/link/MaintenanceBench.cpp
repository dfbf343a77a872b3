// The maintenance information read and one amplifier message round trip on a line whose receive
// thread collects 8 units pressing every 300 ms, as time beyond the fixed waits (the command's
// 200 ms and the mailbox's 30 ms per item are the unit's; what is left is the link's). Prints:
//   - maintenance information read: median and worst time beyond its fixed waits (target < 10 ms);
//   - one amplifier message round trip: median and worst (target < 10 ms);
//   - pressings and results lost meanwhile (0).
#include "AmplifierRecords.h"
#include "DataManager.h"
#include "LoopbackNet.h"
#include "MaintenanceRecords.h"
#include "ReceiveThread.h"
#include "SendPolicy.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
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

    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    cfg.frameLogCapacity = 0;
    unitemu::UnitEmulator emu;
    std::string error;
    if (!emu.Start(cfg, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    TWaitTimingClock clock;
    clock.Measure();
    TLinkSettings s;
    s.RetryCount = 3;
    s.Timeout = 50;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    auto comms = std::make_unique<TWinComms>(s, clock);
    if (!comms->OpenSockets()) {
        std::fprintf(stderr, "cannot open the line sockets\n");
        return 1;
    }
    TReceiveSettingTable receive;
    for (int u = 1; u <= 8; ++u) {
        STRECEIVESETTING &r = receive.Records[u - 1];
        r.NumeReceive = 1;
        r.ReceiveSum = 1;
        r.Version = RESULT_LAYOUT_80;
        emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    }
    TDataManager ring(receive, std::vector<TWaveChannelScale> {});
    TCollectionSetup setup;
    setup.Comms = comms.get();
    setup.Ring = &ring;
    setup.Receive = &receive;
    TReceiveThreadGroup group(*comms);
    TReceiveThread thread(setup, 0, &group, true);
    thread.Start(true);
    std::atomic<bool> pressing{true};
    std::atomic<int> pressed{0};
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                emu.Unit(u).Press({});
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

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

    pressing.store(false);
    presser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();
    int taken = 0;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    while (ring.Take(*wave, pair))
        ++taken;

    std::printf("on a line collecting 8 units (pressing every 300 ms), time beyond the fixed waits:\n");
    std::printf("  maintenance information read (%zu)   median %6.2f ms  worst %6.2f ms  failed %d  (target < 10)\n",
                maintenance.ms.size(), maintenance.Median(), maintenance.Worst(), maintenance.failed);
    std::printf("  amplifier message round trip (%zu)  median %6.2f ms  worst %6.2f ms  failed %d  (target < 10)\n",
                message.ms.size(), message.Median(), message.Worst(), message.failed);
    std::printf("  pressed %d, collected %d, lost %d\n", pressed.load(), taken, pressed.load() - taken);
    return 0;
}

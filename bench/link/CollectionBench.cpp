// Collection from 32 emulated units (8 per line, four-channel 1,000-sample waves): results per
// second, press-to-ring latency, results lost at a press period, with and without packet loss.
// Counters: results_per_s, p50_ms / p99_ms (pressing to taken from the ring), collected,
// pressed, unit_overruns (results a unit overwrote before the PC read them) and ring_dropped.
#include "DataManager.h"
#include "LoopbackNet.h"
#include "ReceiveThread.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// periodMs: press period of every unit; lossPermille: each request and answer lost with it.
void RunCollection(benchmark::State &state, int periodMs, int lossPermille, int seconds)
{
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    for (int u = 1; u <= 32; ++u)
        cfg.units.push_back(u);
    cfg.profile = unitemu::Profile::V102;
    cfg.frameLogCapacity = 0;
    unitemu::UnitEmulator emu;
    std::string error;
    if (!emu.Start(cfg, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).EditFaults([&](unitemu::UnitFaults &f) {
            f.dropRequest.probability = lossPermille / 1000.0;
            f.dropAnswer.probability = lossPermille / 1000.0;
        });

    TLinkSettings link;
    link.RetryCount = 3;
    link.Timeout = 5;      // loopback answers take well under 1 ms
    link.LanAddress = net.LanAddress();
    link.LocalAddress = net.LocalAddress();
    for (int u = 1; u <= 32; ++u)
        link.Communication.Unit[u - 1].Line = (u - 1) / 8;
    TWinComms comms(link);
    if (!comms.OpenSockets()) {
        state.SkipWithError("line sockets");
        return;
    }
    TReceiveSettingTable receive;
    for (auto &r : receive.Records) {
        r.NumeReceive = 1;
        r.WaveReceive = 2;
        r.ReceiveSum = 3;
    }
    TDataManager ring(receive, {});
    TCollectionSetup setup;
    setup.Comms = &comms;
    setup.Ring = &ring;
    setup.Receive = &receive;
    setup.Settings.ReceiveErrorInterval = 0;
    setup.Settings.ErrorPacketClearTime = 200;
    TReceiveThreadGroup group(comms);
    std::vector<std::unique_ptr<TReceiveThread>> threads;
    for (int k = 0; k < 4; ++k) {
        threads.push_back(std::make_unique<TReceiveThread>(setup, k, &group));
        threads.back()->Start(true);
    }

    std::mutex mutex;
    std::map<int, Clock::time_point> pressedAt;     // unit << 16 | index
    std::atomic<bool> pressing {true};
    unitemu::PressSpec press;
    press.samples = 1000;
    emu.ResetStats();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::thread presser([&] {
            // Unit u presses at start + k * period + u * period / 32.
            for (int k = 0; Clock::now() < start + std::chrono::seconds(seconds); ++k) {
                for (int u = 1; u <= 32; ++u) {
                    std::this_thread::sleep_until(start + std::chrono::microseconds(
                        int64_t(k) * periodMs * 1000 + int64_t(u) * periodMs * 1000 / 32));
                    const int index = emu.Unit(u).Press(press);
                    std::lock_guard<std::mutex> lock(mutex);
                    pressedAt[(u << 16) | index] = Clock::now();
                }
            }
            pressing = false;
        });
        std::vector<double> latencies;
        std::set<int> taken;
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR zone;
        Clock::time_point settle {};
        for (;;) {
            while (ring.Take(*wave, zone)) {
                const auto now = Clock::now();
                std::lock_guard<std::mutex> lock(mutex);
                // Each pressing counts once: a unit that overran may hand one over twice.
                auto it = pressedAt.find((wave->Nume.Spindle << 16) | wave->Nume.Index);
                if (it != pressedAt.end() && taken.insert(it->first).second)
                    latencies.push_back(Ms(now - it->second));
            }
            if (!pressing) {
                if (settle == Clock::time_point {})
                    settle = Clock::now() + std::chrono::seconds(10);
                std::lock_guard<std::mutex> lock(mutex);
                if (latencies.size() >= pressedAt.size() || Clock::now() > settle)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        presser.join();
        const double elapsed = Ms(Clock::now() - start) / 1000.0;
        state.SetIterationTime(elapsed);
        std::sort(latencies.begin(), latencies.end());
        auto pct = [&](double p) {
            return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, size_t(p * latencies.size()))];
        };
        const unitemu::UnitStats s = emu.TotalStats();
        state.counters["results_per_s"] = double(latencies.size()) / double(seconds);
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["collected"] = double(latencies.size());
        state.counters["pressed"] = double(pressedAt.size());
        state.counters["unit_overruns"] = double(s.lostNumerical[0] + s.lostWaves[0]);
        state.counters["ring_dropped"] = double(ring.DroppedCount());
    }
    for (auto &t : threads)
        t->Stop();
    threads.clear();
    emu.Stop();
}

// Every pressing of 32 units at 300 ms, clean and with 5% loss per packet.
void BM_Collect32Units(benchmark::State &state)
{
    RunCollection(state, int(state.range(0)), int(state.range(1)), 8);
}
BENCHMARK(BM_Collect32Units)->Args({300, 0})->Args({300, 50})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The press period per unit at which units begin to overrun: the shortest period whose
// unit_overruns stays 0 is the highest press rate collected without loss.
void BM_PressPeriodSweep(benchmark::State &state)
{
    RunCollection(state, int(state.range(0)), 0, 4);
}
BENCHMARK(BM_PressPeriodSweep)->Arg(200)->Arg(150)->Arg(100)->Arg(75)->Arg(50)->Arg(30)->Arg(20)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

// A unit transfer on the worker thread against the same word reads made directly, and what it
// costs the collection meanwhile. Prints its figures:
//   - 2,000 single-word reads in a job and directly, and their ratio (direct / job; aim >= 0.95);
//   - the same job while the line's receive thread collects 8 units pressing every 300 ms: the
//     longest gap between two polls of a collected unit (target < 1 s) and results lost (0).
#include "DataManager.h"
#include "LoopbackNet.h"
#include "ReceiveThread.h"
#include "SendPolicy.h"
#include "TransferJob.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

namespace {
constexpr int kReads = 2000;

struct Rig {
    explicit Rig(std::vector<int> units)
    {
        cfg.net = net.Net();
        cfg.units = units;
        cfg.frameLogCapacity = 400000;
        std::string error;
        if (!emu.Start(cfg, &error))
            std::fprintf(stderr, "emulator: %s\n", error.c_str());
        TLinkSettings s;
        s.RetryCount = 3;
        s.Timeout = 50;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        comms = std::make_unique<TWinComms>(s);
        comms->OpenSockets();
        for (int u : units) {
            STRECEIVESETTING &r = receive.Records[u - 1];
            r.NumeReceive = 1;
            r.ReceiveSum = 1;
            r.Version = RESULT_LAYOUT_80;
            emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
        }
        ring = std::make_unique<TDataManager>(receive, std::vector<TWaveChannelScale> {});
    }
    ~Rig()
    {
        comms.reset();
        emu.Stop();
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    std::unique_ptr<TWinComms> comms;
    TReceiveSettingTable receive;
    std::unique_ptr<TDataManager> ring;
};

int ReadAll(TWinComms &comms, int unit)
{
    for (int i = 0; i < kReads; ++i) {
        uint16_t w = 0;
        if (!comms.ReadWords(unit, 1 + i % 100, 1, "R000200", &w))
            return 1;
    }
    return 0;
}

// Milliseconds of one job of kReads reads, the GUI thread pumping its events meanwhile.
double JobMs(TWinComms &comms, int unit)
{
    TTransferJob job(comms);
    QEventLoop idle;        // the GUI thread idles in its loop, as the program does
    QObject::connect(&job, &TWorkerJob::Finished, &idle, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    job.Start([unit](TTransferContext &cx) { return ReadAll(cx.Comms(), unit); });
    idle.exec();
    return t.nsecsElapsed() / 1e6;
}

double DirectMs(TWinComms &comms, int unit)
{
    QElapsedTimer t;
    t.start();
    ReadAll(comms, unit);
    return t.nsecsElapsed() / 1e6;
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    {
        Rig rig({1});
        double job = 1e18, direct = 1e18;
        for (int round = 0; round < 5; ++round) {       // best of five each, interleaved
            direct = std::min(direct, DirectMs(*rig.comms, 1));
            job = std::min(job, JobMs(*rig.comms, 1));
        }
        std::printf("2000 reads directly      %8.1f ms\n", direct);
        std::printf("2000 reads in a job      %8.1f ms\n", job);
        std::printf("ratio direct/job         %8.3f  (aim >= 0.95)\n", direct / job);
    }

    Rig rig({1, 2, 3, 4, 5, 6, 7, 8, 9});
    TCollectionSetup setup;
    setup.Comms = rig.comms.get();
    setup.Ring = rig.ring.get();
    setup.Receive = &rig.receive;
    TReceiveThreadGroup group(*rig.comms);
    TReceiveThread thread(setup, 0, &group, true);
    // Unit 9 is the transfer's; units 1..8 are collected.
    rig.receive.Records[8].ReceiveSum = 0;
    thread.Start(true);
    std::atomic<bool> pressing{true};
    std::atomic<int> pressed{0};
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                rig.emu.Unit(u).Press({});
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    rig.emu.ClearFrameLog();
    double jobsMs = 0;
    int jobs = 0;
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < 5000) {     // several jobs back to back for five seconds
        jobsMs += JobMs(*rig.comms, 9);
        ++jobs;
    }
    const auto log = rig.emu.FrameLog();
    pressing.store(false);
    presser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();

    std::map<int, int64_t> last, longest;
    for (const auto &e : log) {
        if (e.outgoing || e.unit < 1 || e.unit > 8)
            continue;
        if (last.count(e.unit))
            longest[e.unit] = std::max(longest[e.unit], e.timeMs - last[e.unit]);
        last[e.unit] = e.timeMs;
    }
    int64_t worst = 0;
    for (auto &l : longest)
        worst = std::max(worst, l.second);
    std::map<int, std::set<int>> got;
    int taken = 0;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    while (rig.ring->Take(*wave, pair)) {
        got[wave->Nume.Spindle].insert(wave->Nume.Index);
        ++taken;
    }
    std::printf("with 8 units collected (pressing every 300 ms), %d jobs back to back:\n", jobs);
    std::printf("  one job                %8.1f ms\n", jobsMs / jobs);
    std::printf("  longest gap between two polls of a collected unit  %lld ms  (target < 1000)\n",
                static_cast<long long>(worst));
    std::printf("  pressed %d, collected %d, lost %d, ring dropped %lld\n", pressed.load(), taken,
                pressed.load() - taken, static_cast<long long>(rig.ring->DroppedCount()));
    return 0;
}

// A judge table sent to 32 emulated units as one transfer job (the editor's multi-unit
// transmission) against 32 plain table writes in a row, and what the job costs the collection
// meanwhile. Prints its figures:
//   - one table to 32 units directly and in a job, and their ratio (direct / job; aim >= 0.9);
//   - the same job back to back while the line's receive thread collects units 1..8 pressing
//     every 300 ms: the longest gap between two polls of a collected unit (target < 1 s) and
//     results lost (0).
#include "DataManager.h"
#include "JudgeTables.h"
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
#include <thread>

namespace {
constexpr int kTable = 5;

struct Rig {
    Rig()
    {
        cfg.net = net.Net();
        for (int u = 1; u <= JUDGE_TABLE_COUNT; ++u)
            cfg.units.push_back(u);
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
        for (int u = 1; u <= 8; ++u) {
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

STJUDGETABLE Table()
{
    STJUDGETABLE t {};
    for (int i = 1; i < JUDGE_ITEM_COUNT; ++i)
        t.Item[i] = {uint8_t(i % 8), 1, 0, uint8_t(7 - i % 8), -1.5f * float(i), 10.25f + float(i)};
    return t;
}

double DirectMs(TWinComms &comms, int *failed)
{
    QElapsedTimer t;
    t.start();
    for (int u = 1; u <= JUDGE_TABLE_COUNT; ++u) {
        STJUDGETABLE table = Table();
        if (!comms.TransferJudgeTable(u, kTable, 1, &table))
            ++*failed;
    }
    return t.nsecsElapsed() / 1e6;
}

// Milliseconds of one job over all 32 units ticked, the GUI thread idling in its loop meanwhile.
double JobMs(TWinComms &comms, int *failed)
{
    int32_t ticked[JUDGE_TABLE_COUNT];
    std::fill(ticked, ticked + JUDGE_TABLE_COUNT, 1);
    const STJUDGETABLE table = Table();
    TJudgeSendOutcome out;
    TTransferJob job(comms);
    QEventLoop idle;
    QObject::connect(&job, &TWorkerJob::Finished, &idle, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    job.Start([&](TTransferContext &cx) {
        TWinComms &link = cx.Comms();
        out = SendJudgeTableToUnits(
            ticked, table, [&link](int unit, STJUDGETABLE &t) { return link.TransferJudgeTable(unit, kTable, 1, &t); },
            cx);
        return 0;
    });
    idle.exec();
    *failed += int(out.failed.size());
    return t.nsecsElapsed() / 1e6;
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    Rig rig;
    int failed = 0;
    // The emulator answers at once, so the job's fixed start cost shows fully; a unit on a line
    // answers after its scan, here 1 ms.
    for (int answerMs : {0, 1}) {
        for (int u = 1; u <= JUDGE_TABLE_COUNT; ++u)
            rig.emu.Unit(u).EditFaults([answerMs](unitemu::UnitFaults &f) { f.delayMs = answerMs; });
        double job = 1e18, direct = 1e18;
        for (int round = 0; round < 5; ++round) {       // best of five each, interleaved
            direct = std::min(direct, DirectMs(*rig.comms, &failed));
            job = std::min(job, JobMs(*rig.comms, &failed));
        }
        std::printf("units answering after %d ms:\n", answerMs);
        std::printf("  one table to 32 units directly   %8.1f ms\n", direct);
        std::printf("  one table to 32 units in a job   %8.1f ms\n", job);
        std::printf("  ratio direct/job                 %8.3f  (aim >= 0.9)\n", direct / job);
    }
    std::printf("failed writes                      %8d\n", failed);
    for (int u = 1; u <= JUDGE_TABLE_COUNT; ++u)
        rig.emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 0; });

    TCollectionSetup setup;
    setup.Comms = rig.comms.get();
    setup.Ring = rig.ring.get();
    setup.Receive = &rig.receive;
    TReceiveThreadGroup group(*rig.comms);
    TReceiveThread thread(setup, 0, &group, true);
    thread.Start(true);
    std::atomic<bool> pressing {true};
    std::atomic<int> pressed {0};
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
    failed = 0;
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < 5000) {
        jobsMs += JobMs(*rig.comms, &failed);
        ++jobs;
    }
    const auto log = rig.emu.FrameLog();
    pressing.store(false);
    presser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();

    // Gaps between two polls (reads) of each collected unit; the table writes are not polls.
    std::map<int, int64_t> last, longest;
    for (const auto &e : log) {
        if (e.outgoing || e.unit < 1 || e.unit > 8)
            continue;
        unitemu::Request r;
        if (unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) != unitemu::FrameStatus::Ok || r.write)
            continue;
        if (last.count(e.unit))
            longest[e.unit] = std::max(longest[e.unit], e.timeMs - last[e.unit]);
        last[e.unit] = e.timeMs;
    }
    int64_t worst = 0;
    for (auto &l : longest)
        worst = std::max(worst, l.second);
    int taken = 0;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    while (rig.ring->Take(*wave, pair))
        ++taken;
    std::printf("with units 1..8 collected (pressing every 300 ms), %d transmissions back to back:\n", jobs);
    std::printf("  one transmission to 32 units  %8.1f ms, failed writes %d\n", jobsMs / jobs, failed);
    std::printf("  longest gap between two polls of a collected unit  %lld ms  (target < 1000)\n",
                static_cast<long long>(worst));
    std::printf("  pressed %d, collected %d, lost %d, ring dropped %lld\n", pressed.load(), taken,
                pressed.load() - taken, static_cast<long long>(rig.ring->DroppedCount()));
    return 0;
}

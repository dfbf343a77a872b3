// The long unit transfers as jobs against the same word reads made plainly, alone on the line and
// beside 8 collected units. Prints its figures:
//   - a full numerical upload (2,700 entries), a 25-wave receive and one backup read, each as a job
//     and as the same ReadWords made directly, and their ratio (direct / job; aim >= 0.9);
//   - the same while the line's receive thread collects 8 units pressing every 300 ms: the longest
//     wait of a collected unit for its next poll (target < 1 s) and the results lost (0).
#include "BackupImage.h"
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
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

namespace {
// Must stay outside 1 to 8, the units that are pressed and collected, so that a transfer's own
// frames are left out of the poll gaps.
constexpr int kTransferUnit = 9;

// The emulated units, the link to them and the collection's tables, used by both comparisons. The
// ring is built from the receive table and declared after it, so it is also destroyed before it.
struct Rig {
    Rig()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4, 5, 6, 7, 8, kTransferUnit};
        // The gaps between polls are worked out from this log after the second comparison, so it
        // needs room for the frames of that whole run.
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
            // Records count from 0 and units from 1, so unit 8 is Records[7]. The transfers' unit
            // gets no settings here.
            STRECEIVESETTING &r = receive.Records[u - 1];
            r.NumeReceive = 1;
            r.ReceiveSum = 1;
            r.Version = RESULT_LAYOUT_80;
            emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
        }
        // The transfers' unit: its rings full and wrapped.
        emu.Unit(kTransferUnit).PressMany(unitemu::PressSpec {}, 2705);
        ring = std::make_unique<TDataManager>(receive, std::vector<TWaveChannelScale> {});
    }
    ~Rig()
    {
        // The link goes first, while the units it talks to are still running.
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

// One transfer in two forms that return 0 on success. The typed form runs both on the calling
// thread and in a job; the plain form is the baseline.
struct Transfer {
    const char *name;
    std::function<int(TWinComms &, IProgress &)> job;   // the typed transfer
    std::function<int(TWinComms &)> plain;              // the same reads, directly
};

std::vector<Transfer> Transfers()
{
    // The static buffers in these lambdas are set up at the first call and reused, so the best of
    // nine runs leaves that cost out. The direct run and the job share them, so two runs of one
    // transfer must never overlap.
    std::vector<Transfer> t;
    t.push_back({"numerical upload, 2,700 entries",
                 [](TWinComms &c, IProgress &p) {
                     static std::vector<VMKNUME> records(kNumeRingSize80);
                     // The upload returns the number of entries it read; anything short of the
                     // full ring counts as a failure.
                     return c.UploadNumericHistory(p, kTransferUnit, records.data(), kNumeRingSize80, 0) == kNumeRingSize80 ? 0 : 1;
                 },
                 [](TWinComms &c) {
                     uint16_t w[kNumeWords80];
                     // The ring pointers come first, then the entries one by one, numbered from 1.
                     // Each read overwrites w, as only the line time matters here.
                     if (!c.ReadWords(kTransferUnit, 1, 3, kNumeRingPointers, w))
                         return 1;
                     for (int e = 0; e < kNumeRingSize80; ++e)
                         if (!c.ReadWords(kTransferUnit, e + 1, kNumeWords80, kNumeRing, w))
                             return 1;
                     return 0;
                 }});
    t.push_back({"25-wave receive",
                 [](TWinComms &c, IProgress &p) {
                     static auto records = std::make_unique<VMKWAVE[]>(kWaveRingSize);
                     // One byte for each ring entry, all set to 1, to match the plain form, which
                     // reads every entry.
                     const std::vector<uint8_t> all(kWaveRingSize, 1);
                     return c.ReceiveWaves(p, kTransferUnit, records.get(), kWaveRingSize, &all, 0) ? 0 : 1;
                 },
                 [](TWinComms &c) {
                     static std::vector<uint16_t> w(kWaveEntryWords80);
                     if (!c.ReadWords(kTransferUnit, 1, 3, kWaveRingPointers, w.data()))
                         return 1;
                     for (int e = 0; e < kWaveRingSize; ++e)
                         if (!c.ReadWords(kTransferUnit, e + 1, kWaveEntryWords80, kWaveRing, w.data()))
                             return 1;
                     return 0;
                 }});
    t.push_back({"backup read",
                 [](TWinComms &c, IProgress &p) {
                     static auto image = std::make_unique<STBACKUPIMAGE>();
                     const int32_t none[kUnitCount] = {};
                     // The call's result is passed on as the code, so any value but 0 shows as
                     // FAILED.
                     return c.TransferBackupImage(p, kTransferUnit, none, "Backup", 0, *image);
                 },
                 [](TWinComms &c) {
                     static auto image = std::make_unique<STBACKUPIMAGE>();
                     // Each block is read by its own index and word count and lands at its own
                     // offset in the image.
                     for (const TBackupBlock &b : BackupBlocks())
                         if (!c.ReadWords(kTransferUnit, b.Index, b.Words, TWordAddress('R', b.Number), image->Words + b.ImageWord))
                             return 1;
                     return 0;
                 }});
    return t;
}

// Milliseconds of one transfer as a job, the GUI thread idling in its loop meanwhile.
double JobMs(TWinComms &comms, const Transfer &t, int *code)
{
    TTransferJob job(comms);
    QEventLoop idle;
    // Connected before the start, so the end of even a very short job reaches the loop. The
    // measured time therefore includes starting the job and delivering this signal.
    QObject::connect(&job, &TWorkerJob::Finished, &idle, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    // The context supplies the link and also serves as the progress. Holding t by reference works
    // because this function does not return before the job has finished.
    job.Start([&t](TTransferContext &cx) { return t.job(cx.Comms(), cx); });
    idle.exec();
    *code = job.Code();
    return timer.nsecsElapsed() / 1e6;
}

double PlainMs(TWinComms &comms, const Transfer &t, int *code)
{
    QElapsedTimer timer;
    timer.start();
    *code = t.plain(comms);
    return timer.nsecsElapsed() / 1e6;
}

// The typed transfer on the calling thread, with a progress that counts as a display's does.
double DirectMs(TWinComms &comms, const Transfer &t, int *code)
{
    TProgressCounter progress;
    QElapsedTimer timer;
    timer.start();
    *code = t.job(comms, progress);
    return timer.nsecsElapsed() / 1e6;
}

void Compare(Rig &rig, const char *when, bool collected)
{
    std::printf("%s (best of 9; ratio = plain / transfer)\n", when);
    // The fixed seed gives the same series of pauses in every run of the program.
    std::mt19937 random(7);
    // Beside the collection each run starts at a random moment, so none of them keeps meeting
    // the pressings' results at the same point.
    auto pause = [&] {
        // Up to 300 ms covers one whole pressing period. The pause lies outside the timed calls,
        // and alone on the line there is none.
        if (collected)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
    };
    for (const Transfer &t : Transfers()) {
        // Larger than any real time, so the first round always replaces it.
        double job = 1e18, direct = 1e18, plain = 1e18;
        int jobCode = 0, directCode = 0, plainCode = 0;
        for (int round = 0; round < 9; ++round) {     // interleaved, so load falls on all alike
            pause();
            direct = std::min(direct, DirectMs(*rig.comms, t, &directCode));
            pause();
            plain = std::min(plain, PlainMs(*rig.comms, t, &plainCode));
            pause();
            job = std::min(job, JobMs(*rig.comms, t, &jobCode));
        }
        // The ratios divide best times, not means: 90 ms plain and 100 ms for the transfer give
        // 0.900, just on the aim.
        std::printf("  %-32s plain %7.1f ms | transfer %7.1f ms, ratio %.3f | as a job %7.1f ms, ratio %.3f"
                    "  (aim >= 0.9)%s\n",
                    t.name, plain, direct, plain / direct, job, plain / job,
                    jobCode || plainCode || directCode ? "  FAILED" : "");
    }
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    Rig rig;
    // Runs before the receive thread exists, so nothing else uses the line.
    Compare(rig, "alone on the line", false);

    TCollectionSetup setup;
    // The setup holds plain pointers into rig. rig is declared before the thread and so outlives
    // it.
    setup.Comms = rig.comms.get();
    setup.Ring = rig.ring.get();
    setup.Receive = &rig.receive;
    TReceiveThreadGroup group(*rig.comms);
    TReceiveThread thread(setup, 0, &group, true);
    thread.Start(true);
    std::atomic<bool> pressing {true};
    std::atomic<int> pressed {0};
    // Presses all eight units at once and then waits, so the results arrive in bursts of eight
    // every 300 ms or so.
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                rig.emu.Unit(u).Press({});
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // The collection timer's part: the ring's one consumer, every 50 ms.
    std::atomic<int> taken {0};
    std::atomic<bool> taking {true};
    std::thread taker([&] {
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR pair;
        // Empties the ring at each pass. The second loop, after taking is cleared, picks up what
        // arrived during the last 50 ms sleep.
        while (taking.load()) {
            while (rig.ring->Take(*wave, pair))
                taken.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        while (rig.ring->Take(*wave, pair))
            taken.fetch_add(1);
    });
    // Lets the collection get going; clearing the log afterwards keeps its start out of the gaps.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    rig.emu.ClearFrameLog();
    Compare(rig, "with 8 units collected on the line (pressing every 300 ms)", true);
    // Taken before the pressing stops, so the gaps cover only the time of the comparison.
    const auto log = rig.emu.FrameLog();
    pressing.store(false);
    presser.join();
    // The order matters for the lost count: no more presses, time to collect the last results,
    // then the thread stops. The taker is stopped only after that, so its final pass finds
    // everything the thread left in the ring.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();

    std::map<int, int64_t> last, longest;
    for (const auto &e : log) {
        // Incoming frames to units 1 to 8 count as polls. Frames at 100, 160 and 400 ms give gaps
        // of 60 and 240, so that unit's longest is 240; a unit with a single frame adds no gap.
        if (e.outgoing || e.unit < 1 || e.unit > 8)
            continue;
        if (last.count(e.unit))
            longest[e.unit] = std::max(longest[e.unit], e.timeMs - last[e.unit]);
        last[e.unit] = e.timeMs;
    }
    int64_t worst = 0;
    for (auto &l : longest)
        worst = std::max(worst, l.second);
    taking.store(false);
    taker.join();
    std::printf("  longest wait of a collected unit for its next poll  %lld ms  (target < 1000)\n",
                static_cast<long long>(worst));
    // Both counters are final here, as the threads that raise them have been joined.
    std::printf("  pressed %d, collected %d, lost %d, ring dropped %lld\n", pressed.load(), taken.load(),
                pressed.load() - taken.load(), static_cast<long long>(rig.ring->DroppedCount()));
    return 0;
}

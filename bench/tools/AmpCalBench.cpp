// The amplifier calibration's unit traffic on a line whose receive thread collects 8 units
// pressing every 300 ms, the amplifier of a ninth unit adjusted. Prints:
//   - one write-through step (the 25-word write with its channel) as a transfer job, from start
//     to Finished on the GUI thread: median, p99, worst (target p99 < 20 ms), beside the same
//     write as a plain call, and their ratio;
//   - 30 steps a second for 10 s through the window's rule (a step asked while one runs joins
//     the next): sends made, steps joined, the most waiting at once, and the lag from the last
//     step to the amplifier holding its value (no backlog: the lag stays one step);
//   - a monitor tick (mode 0): the time beyond its fixed 10 ms wait (target < 10 ms), the link's
//     tick (the line held from the switch to its reset) beside the same three accesses each
//     taking the line on its own (the baseline): back to back, at the window's pace (1 s),
//     every 100 ms, and every 100 ms with units answering after 1 ms;
//   - what the ticks cost collection: each pressing's time from the press to the ring, with no
//     tick, and during each kind of tick (results are delayed, never lost);
//   - pressings and results lost meanwhile (0).
#include "AmpCalibration.h"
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
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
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

constexpr int kUnit = 9;

// One live send of channel k as a job; the time until Finished reaches this thread.
bool JobStep(TWinComms &comms, const STAMPCALDATA &d, int k, double *ms)
{
    QElapsedTimer t;
    t.start();
    TTransferJob job(comms);
    QEventLoop loop;
    int code = -1;
    QObject::connect(&job, &TWorkerJob::Finished, &loop, [&](int c) {
        code = c;
        loop.quit();
    });
    if (!job.Start([d, k](TTransferContext &cx) {
            STAMPCALDATA copy = d;
            return cx.Comms().TransferAmpCalibration(kUnit, &copy, 2, k) ? 0 : 1;
        }))
        return false;
    loop.exec();
    *ms = t.nsecsElapsed() / 1e6;
    return code == 0;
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
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8, kUnit};
    cfg.frameLogCapacity = 0;
    unitemu::UnitEmulator emu;
    std::string error;
    if (!emu.Start(cfg, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    TLinkSettings s;
    s.RetryCount = 3;
    s.Timeout = 50;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    auto comms = std::make_unique<TWinComms>(s);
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
    // Each pressing's time from the press to the ring, filed under the phase it was pressed in.
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::map<int, std::pair<Clock::time_point, int>> pressedAt;   // (unit << 16 | index) -> time, phase
    std::atomic<int> phase{0};
    std::vector<Figures> delay(10);
    std::atomic<bool> pressing{true}, collecting{true};
    std::atomic<int> pressed{0}, taken{0};
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u) {
                const int index = emu.Unit(u).Press({});
                std::lock_guard<std::mutex> lock(mutex);
                pressedAt[(u << 16) | index] = {Clock::now(), phase.load()};
            }
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::thread collector([&] {
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR pair;
        while (collecting.load()) {
            while (ring.Take(*wave, pair)) {
                const auto now = Clock::now();
                std::lock_guard<std::mutex> lock(mutex);
                auto it = pressedAt.find((wave->Nume.Spindle << 16) | wave->Nume.Index);
                if (it == pressedAt.end())
                    continue;
                delay[size_t(it->second.second)].ms.push_back(
                    std::chrono::duration<double, std::milli>(now - it->second.first).count());
                pressedAt.erase(it);
                taken.fetch_add(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    TAmpPositions p = AmpDesignPositions();
    Figures job, plain;
    for (int i = 0; i < 600; ++i) {
        p.p[AMP_DC_CURRENT][AMP_GAIN] = 100 + i % 100;
        const STAMPCALDATA d = AmpDataOfPositions(p);
        double ms = 0;
        if (!JobStep(*comms, d, 3, &ms))
            ++job.failed;
        job.ms.push_back(ms);
        QElapsedTimer t;
        t.start();
        STAMPCALDATA copy = d;
        if (!comms->TransferAmpCalibration(kUnit, &copy, 2, 3))
            ++plain.failed;
        plain.ms.push_back(t.nsecsElapsed() / 1e6);
    }

    // 30 steps a second for 10 s, as a held arrow key: a step asked while a send runs joins the
    // one waiting; a send takes the newest position when it starts.
    int sends = 0, joined = 0, mostWaiting = 0, steps = 0, newest = 0;
    bool waiting = false;
    TTransferJob *running = nullptr;
    std::function<void()> startSend = [&] {
        waiting = false;
        p.p[AMP_DC_CURRENT][AMP_GAIN] = newest;
        const STAMPCALDATA d = AmpDataOfPositions(p);
        running = new TTransferJob(*comms);
        QObject::connect(running, &TWorkerJob::Finished, [&](int) {
            running->deleteLater();
            running = nullptr;
            if (waiting)
                startSend();
        });
        running->Start([d](TTransferContext &cx) {
            STAMPCALDATA copy = d;
            return cx.Comms().TransferAmpCalibration(kUnit, &copy, 2, 3) ? 0 : 1;
        });
        ++sends;
    };
    QEventLoop loop;
    QTimer stepper;
    stepper.setInterval(33);
    QElapsedTimer lastStep;
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        newest = 10 + steps % 200;
        ++steps;
        lastStep.start();
        if (running) {
            joined += waiting ? 1 : 0;
            waiting = true;
            mostWaiting = std::max(mostWaiting, 1);
        } else {
            startSend();
        }
        if (steps >= 300) {
            stepper.stop();
            loop.quit();
        }
    });
    stepper.start();
    loop.exec();
    while (running || waiting)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double lag = lastStep.nsecsElapsed() / 1e6;
    const bool holds = (emu.Unit(kUnit).AppliedCalibration(AMP_DC_CURRENT)[3] >> 8) == newest;

    // Phase 1: collection alone. Phases 2-7: ticks. Each phase lasts 6 s (20 pressings a unit).
    auto runPhase = [&](int n, const std::function<void()> &work) {
        phase.store(n);
        const auto end = Clock::now() + std::chrono::seconds(6);
        while (Clock::now() < end)
            work();
    };
    enum { kAlone = 1, kPlainBack, kHeldBack, kPlainPaced, kHeldPaced, kPlainOften, kHeldOften, kPlainSlow, kHeldSlow, kPhases };
    // The same three accesses, each taking the line on its own: a poll may come in during the wait.
    auto plainTick = [&]() {
        const uint16_t on = 1, off = 0;
        uint16_t block[38];
        return comms->WriteWords(kUnit, 1, 1, "C000365", &on) && comms->Wait(10) &&
               comms->ReadWords(kUnit, 1, 38, "C000366", block) && comms->WriteWords(kUnit, 1, 1, "C000365", &off);
    };
    auto heldTick = [&]() {
        STAMPCALDATA m{};
        return comms->TransferAmpCalibration(kUnit, &m, 0, 0);
    };
    std::vector<Figures> ticks(kPhases);
    auto timed = [&](int n, const std::function<bool()> &tick, int pauseMs) {
        QElapsedTimer t;
        t.start();
        if (!tick())
            ++ticks[size_t(n)].failed;
        ticks[size_t(n)].ms.push_back(t.nsecsElapsed() / 1e6 - 10.0);
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    };
    runPhase(kAlone, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    runPhase(kPlainBack, [&] { timed(kPlainBack, plainTick, 0); });
    runPhase(kHeldBack, [&] { timed(kHeldBack, heldTick, 0); });
    // The window's pace (the next tick 1000 ms after the last one ended), and every 100 ms for
    // more ticks met by the receive thread in its own rhythm.
    for (int round = 0; round < 3; ++round) {
        runPhase(kPlainPaced, [&] { timed(kPlainPaced, plainTick, 1000); });
        runPhase(kHeldPaced, [&] { timed(kHeldPaced, heldTick, 1000); });
    }
    for (int round = 0; round < 2; ++round) {
        runPhase(kPlainOften, [&] { timed(kPlainOften, plainTick, 100); });
        runPhase(kHeldOften, [&] { timed(kHeldOften, heldTick, 100); });
    }
    // Units answering after 1 ms, as over a real network: a visit with a result and its wave
    // then takes several ms.
    for (int u = 1; u <= kUnit; ++u)
        emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 1; });
    for (int round = 0; round < 2; ++round) {
        runPhase(kPlainSlow, [&] { timed(kPlainSlow, plainTick, 100); });
        runPhase(kHeldSlow, [&] { timed(kHeldSlow, heldTick, 100); });
    }
    for (int u = 1; u <= kUnit; ++u)
        emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 0; });
    phase.store(0);

    pressing.store(false);
    presser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    collecting.store(false);
    collector.join();

    std::printf("I/V amplifier calibration on a line collecting 8 units (pressing every 300 ms):\n");
    std::printf("  write-through step as a job (%zu) median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  failed %d  (target p99 < 20)\n",
                job.ms.size(), job.At(0.5), job.At(0.99), job.At(1.0), job.failed);
    std::printf("  the same write as a plain call   median %6.2f ms  p99 %6.2f ms  failed %d  ratio job / plain (median) %.2f\n",
                plain.At(0.5), plain.At(0.99), plain.failed, plain.At(0.5) > 0 ? job.At(0.5) / plain.At(0.5) : 0.0);
    std::printf("  30 steps/s for 10 s: %d steps, %d sends, %d joined into a waiting send, at most %d waiting, "
                "lag after the last step %.2f ms, amplifier holds the last value: %s\n",
                steps, sends, joined, mostWaiting, lag, holds ? "yes" : "NO");
    std::printf("  monitor tick beyond its 10 ms wait (target < 10):\n");
    auto tickLine = [](const char *what, Figures &f) {
        std::printf("    %-44s (%4zu) median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  failed %d\n", what, f.ms.size(),
                    f.At(0.5), f.At(0.99), f.At(1.0), f.failed);
    };
    const char *names[kPhases] = {"", "no tick (baseline)", "baseline ticks back to back", "held ticks back to back",
                                  "baseline ticks every 1 s", "held ticks every 1 s", "baseline ticks every 100 ms",
                                  "held ticks every 100 ms", "baseline every 100 ms, 1 ms answers",
                                  "held every 100 ms, 1 ms answers"};
    for (int n = kPlainBack; n < kPhases; ++n)
        tickLine(names[n], ticks[size_t(n)]);
    auto ratio = [&](int held, int plain) {
        return ticks[size_t(plain)].At(0.99) > 0 ? ticks[size_t(held)].At(0.99) / ticks[size_t(plain)].At(0.99) : 0.0;
    };
    std::printf("    ratio held / baseline p99: back to back %.2f, every 1 s %.2f, every 100 ms %.2f, "
                "with 1 ms answers %.2f\n",
                ratio(kHeldBack, kPlainBack), ratio(kHeldPaced, kPlainPaced), ratio(kHeldOften, kPlainOften),
                ratio(kHeldSlow, kPlainSlow));
    std::printf("  press to ring of each pressing (what the ticks cost collection):\n");
    for (int n = kAlone; n < kPhases; ++n)
        std::printf("    %-44s (%4zu) median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  p99 - baseline p99 %+6.2f ms\n",
                    names[n], delay[size_t(n)].ms.size(), delay[size_t(n)].At(0.5), delay[size_t(n)].At(0.99),
                    delay[size_t(n)].At(1.0), delay[size_t(n)].At(0.99) - delay[1].At(0.99));
    std::printf("  pressed %d, collected %d, lost %d\n", pressed.load(), taken.load(), pressed.load() - taken.load());
    return 0;
}

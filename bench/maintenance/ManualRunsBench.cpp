// The motor window's figures, printed, on an idle line and on a line whose receive thread
// collects 8 units pressing every 300 ms (the motor's unit a ninth on the same line):
//   - its poll (A/D monitor and unit state, through the window's transfer job line) beside plain
//     reads of the same words on the same line (ratio: plain / poll, aim >= 0.9; p99 < 50 ms),
//     and where a poll's time goes: from the push to the body's start on a worker (job made,
//     thread woken), the body's reads, from the body's end to done on the GUI thread;
//   - a JOG press and its release sent while a poll is in flight (the command cuts the poll
//     short at its next access): from the press (or release)
//     to the unit's acknowledgement of the motor block (an upper bound of press-to-frame; target
//     p99 < 20 ms);
//   - pressings collected meanwhile (none lost).
// The GUI thread waits in its event loop between the steps, as the program's does.
#include "LoopbackNet.h"
#include "MonitorPoll.h"
#include "DataManager.h"
#include "MotorOperation.h"
#include "ReceiveThread.h"
#include "SendPolicy.h"
#include "TransferHost.h"
#include "UnitCommandQueue.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {
struct Rig {
    Rig()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        cfg.frameLogCapacity = 0;
        started = emu.Start(cfg, &error);
        TLinkSettings s;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        comms = std::make_unique<TWinComms>(s);
        comms->SetTransferHost(&host);
        opened = comms->OpenSockets();
    }
    ~Rig()
    {
        EndDetachedJobs();
        WinComms = nullptr;
        comms.reset();
        emu.Stop();
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    TTransferHostValues host;
    std::unique_ptr<TWinComms> comms;
    std::string error;
    bool started = false, opened = false;
};

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}
double Mean(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0.0 : s / double(v.size());
}
// Lets the GUI thread sleep in its event loop until done() holds.
void Pump(const std::function<bool()> &done)
{
    QEventLoop loop;
    while (!done())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

using SteadyClock = std::chrono::steady_clock;
double Ms(SteadyClock::time_point a, SteadyClock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

constexpr int kUnit = 9;

// The motor window's poll body.
int PollBody(TTransferContext &cx)
{
    STADMONITOR m {};
    int program = 0;
    cx.Comms().ReadAdMonitor(kUnit, &m);
    cx.Comms().ReadUnitState(kUnit, &program);
    return 0;
}

// At least 300 rounds of each, and on a collecting line at least minSeconds of each, so the
// polls meet the pressings' result reads.
void RunPasses(const char *title, TWinComms &c, QObject &app, int minSeconds)
{
    constexpr int kRounds = 300;
    QElapsedTimer section;
    auto more = [&](int i) { return i < kRounds || section.elapsed() < minSeconds * 1000; };
    // ---- the poll through the window's line, beside plain reads
    auto *queue = new TUnitCommandQueue;
    std::vector<double> poll, plain, made, toBody, body, toDone;
    QElapsedTimer t;
    section.start();
    for (int i = 0; more(i); ++i) {
        bool done = false;
        SteadyClock::time_point pushed, started, ended, finished;
        pushed = SteadyClock::now();
        t.restart();
        queue->PushPoll(
            [&](TTransferContext &cx) {
                started = SteadyClock::now();
                const int code = PollBody(cx);
                ended = SteadyClock::now();
                return code;
            },
            &app, [&](int) {
                finished = SteadyClock::now();
                done = true;
            });
        made.push_back(Ms(pushed, SteadyClock::now()));
        Pump([&] { return done; });
        poll.push_back(Ms(t));
        toBody.push_back(Ms(pushed, started));
        body.push_back(Ms(started, ended));
        toDone.push_back(Ms(ended, finished));
        uint16_t ad[26], state[12];
        t.restart();
        c.ReadWords(kUnit, 1, 26, "C000326", ad);
        c.ReadWords(kUnit, 1, 12, "D000001", state);
        plain.push_back(Ms(t));
    }
    std::printf("%s\n", title);
    std::printf("  motor poll (A/D monitor + state):  mean %.3f ms, p99 %.3f ms (target < 50 ms; %zu polls)\n",
                Mean(poll), Percentile(poll, 0.99), poll.size());
    std::printf("    plain reads of the same words:   mean %.3f ms (ratio plain/poll %.2f, aim >= 0.9)\n", Mean(plain),
                Mean(plain) / Mean(poll));
    std::printf("    where the poll's time goes (mean / p99): job made and started %.3f / %.3f ms, push to body "
                "%.3f / %.3f ms, body %.3f / %.3f ms, body end to done %.3f / %.3f ms\n",
                Mean(made), Percentile(made, 0.99), Mean(toBody), Percentile(toBody, 0.99), Mean(body), Percentile(body, 0.99), Mean(toDone),
                Percentile(toDone, 0.99));

    // ---- JOG press and release with a poll in flight
    TMotorModel model;
    model.Bars[MOTOR_BAR_RSPD].Value = 100;
    model.Bars[MOTOR_BAR_SSPD].Value = 60;
    STMOTOROPERATION press {}, release {};
    model.BuildCommand(MOTOR_OP_JOG_CW, &press);
    model.BuildCommand(MOTOR_OP_SERVO_OFF, &release);
    std::vector<double> pressMs, releaseMs, jogToBody, jogWrite;
    section.start();
    for (int i = 0; more(i); ++i) {
        const bool isPress = i % 2 == 0;
        bool polled = false, sent = false;
        queue->PushPoll(PollBody, &app, [&](int) { polled = true; });
        const STMOTOROPERATION op = isPress ? press : release;
        SteadyClock::time_point pushed = SteadyClock::now(), started, written;
        t.restart();
        queue->Push(
            [&, op](TTransferContext &cx) {
                started = SteadyClock::now();
                const bool ok = cx.Comms().WriteMotorOperation(kUnit, op);
                written = SteadyClock::now();
                return ok ? 0 : 1;
            },
            &app, [&](int) { sent = true; }, !isPress);
        Pump([&] { return sent; });
        (isPress ? pressMs : releaseMs).push_back(Ms(t));
        jogToBody.push_back(Ms(pushed, started));
        jogWrite.push_back(Ms(started, written));
        Pump([&] { return polled; });
    }
    std::printf("  JOG press to the unit's answer:    mean %.3f ms, p99 %.3f ms (target < 20 ms; %zu presses)\n",
                Mean(pressMs), Percentile(pressMs, 0.99), pressMs.size());
    std::printf("  JOG release to the unit's answer:  mean %.3f ms, p99 %.3f ms (target < 20 ms)\n", Mean(releaseMs),
                Percentile(releaseMs, 0.99));
    std::printf("    where a JOG's time goes (mean / p99): push to its body (the poll in flight ends) %.3f / %.3f ms, "
                "the write with its wait for the line %.3f / %.3f ms\n",
                Mean(jogToBody), Percentile(jogToBody, 0.99), Mean(jogWrite), Percentile(jogWrite, 0.99));
    queue->Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Rig rig;
    if (!rig.started || !rig.opened) {
        std::fprintf(stderr, "the emulated units or the link did not start: %s\n", rig.error.c_str());
        return 1;
    }
    WinComms = rig.comms.get();
    TWinComms &c = *rig.comms;

    RunPasses("Idle line:", c, app, 0);

    // ---- the same on a line collecting units 1-8
    TReceiveSettingTable receive;
    for (int u = 1; u <= 8; ++u) {
        STRECEIVESETTING &r = receive.Records[u - 1];
        r.NumeReceive = 1;
        r.ReceiveSum = 1;
        r.Version = RESULT_LAYOUT_80;
        rig.emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    }
    TDataManager ring(receive, std::vector<TWaveChannelScale> {});
    TCollectionSetup setup;
    setup.Comms = &c;
    setup.Ring = &ring;
    setup.Receive = &receive;
    TReceiveThreadGroup group(c);
    TReceiveThread thread(setup, 0, &group, true);
    thread.Start(true);
    std::atomic<bool> pressing {true}, collecting {true};
    std::atomic<int> pressed {0}, taken {0};
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                rig.emu.Unit(u).Press({});
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::thread collector([&] {
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR pair;
        while (collecting.load()) {
            while (ring.Take(*wave, pair))
                taken.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    RunPasses("Line collecting 8 units (pressing every 300 ms):", c, app, 5);
    // Units that answer after 1 ms, as over a real network: the line's time outweighs the job's.
    for (int u = 1; u <= 9; ++u)
        rig.emu.Unit(u).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 1; });
    RunPasses("Line collecting 8 units, every unit answering after 1 ms:", c, app, 5);
    pressing.store(false);
    presser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    collecting.store(false);
    collector.join();
    std::printf("  pressed %d, collected %d, lost %d\n", pressed.load(), taken.load(), pressed.load() - taken.load());
    return 0;
}

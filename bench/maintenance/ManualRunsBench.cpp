// The motor window's figures, printed:
//   - its poll (A/D monitor and unit state, through the window's transfer job line) beside plain
//     reads of the same words on the same line (ratio: plain / poll, aim >= 0.9; p99 < 50 ms);
//   - a JOG press and its release sent while a poll is in flight: from the press (or release)
//     to the unit's acknowledgement of the motor block (an upper bound of press-to-frame; target
//     p99 < 20 ms).
// Eight emulated units answer on a loopback network of the benchmark's own.
#include "LoopbackNet.h"
#include "MonitorPoll.h"
#include "MotorOperation.h"
#include "SendPolicy.h"
#include "TransferHost.h"
#include "UnitCommandQueue.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {
struct Rig {
    Rig()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4, 5, 6, 7, 8};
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
void Pump(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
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
    constexpr int kRounds = 300;
    constexpr int kUnit = 2;

    // ---- the poll through the window's line, beside plain reads
    auto *queue = new TUnitCommandQueue;
    std::vector<double> poll, plain;
    QElapsedTimer t;
    for (int i = 0; i < kRounds; ++i) {
        bool done = false;
        t.restart();
        queue->Push(
            [](TTransferContext &cx) {
                STADMONITOR m {};
                int program = 0;
                cx.Comms().ReadAdMonitor(kUnit, &m);
                cx.Comms().ReadUnitState(kUnit, &program);
                return 0;
            },
            &app, [&](int) { done = true; }, false);
        Pump([&] { return done; });
        poll.push_back(Ms(t));
        uint16_t ad[26], state[12];
        t.restart();
        c.ReadWords(kUnit, 1, 26, "C000326", ad);
        c.ReadWords(kUnit, 1, 12, "D000001", state);
        plain.push_back(Ms(t));
    }
    std::printf("motor poll (A/D monitor + state):  mean %.3f ms, p99 %.3f ms (target < 50 ms)\n", Mean(poll),
                Percentile(poll, 0.99));
    std::printf("  plain reads of the same words:   mean %.3f ms (ratio plain/poll %.2f, aim >= 0.9)\n", Mean(plain),
                Mean(plain) / Mean(poll));

    // ---- JOG press and release with a poll in flight
    TMotorModel model;
    model.Bars[MOTOR_BAR_RSPD].Value = 100;
    model.Bars[MOTOR_BAR_SSPD].Value = 60;
    STMOTOROPERATION press {}, release {};
    model.BuildCommand(MOTOR_OP_JOG_CW, &press);
    model.BuildCommand(MOTOR_OP_SERVO_OFF, &release);
    std::vector<double> pressMs, releaseMs;
    for (int i = 0; i < kRounds; ++i) {
        const bool isPress = i % 2 == 0;
        bool polled = false, sent = false;
        queue->Push(
            [](TTransferContext &cx) {
                STADMONITOR m {};
                int program = 0;
                cx.Comms().ReadAdMonitor(kUnit, &m);
                cx.Comms().ReadUnitState(kUnit, &program);
                return 0;
            },
            &app, [&](int) { polled = true; }, false);
        const STMOTOROPERATION op = isPress ? press : release;
        t.restart();
        queue->Push([op](TTransferContext &cx) { return cx.Comms().WriteMotorOperation(kUnit, op) ? 0 : 1; }, &app,
                    [&](int) { sent = true; }, !isPress);
        Pump([&] { return sent; });
        (isPress ? pressMs : releaseMs).push_back(Ms(t));
        Pump([&] { return polled; });
    }
    std::printf("JOG press to the unit's answer:    mean %.3f ms, p99 %.3f ms (target < 20 ms)\n", Mean(pressMs),
                Percentile(pressMs, 0.99));
    std::printf("JOG release to the unit's answer:  mean %.3f ms, p99 %.3f ms (target < 20 ms)\n", Mean(releaseMs),
                Percentile(releaseMs, 0.99));
    queue->Release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// A remote start up to "started" and one motion-monitor read on a line collecting 8 units,
// beside the same word accesses made plainly: the transfers' conversions and bookkeeping must
// cost nothing next to the line. Prints the median of both and their ratio (plain / transfer;
// aim >= 0.9).
#include "DataManager.h"
#include "LoopbackNet.h"
#include "ReceiveThread.h"
#include "SendPolicy.h"
#include "UnitAddressMap.h"
#include "UnitEmulator.h"
#include "UnitStateRecords.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {
constexpr int kRounds = 100;
constexpr int kUnit = 9;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double TimeMs(const std::function<bool()> &f, int *failed)
{
    QElapsedTimer t;
    t.start();
    if (!f())
        ++*failed;
    return t.nsecsElapsed() / 1e6;
}

void Report(const char *what, const std::vector<double> &plain, const std::vector<double> &transfer, int failed)
{
    const double p = Median(plain), t = Median(transfer);
    std::printf("  %-30s plain %7.3f ms  transfer %7.3f ms  ratio %.3f  failed %d  (aim >= 0.9)\n", what, p, t,
                t > 0 ? p / t : 0.0, failed);
}

// The start's accesses made plainly: inputs read, enable, inputs, 10 ms, enable off, outputs
// read until "started".
bool PlainStart(TWinComms &c, int program)
{
    uint16_t in[2], on = 1, off = 0;
    const uint16_t start[2] = {0, uint16_t(program * 256 + 8)};
    if (!c.ReadWords(kUnit, 1, 2, kRemoteInputs, in) || (in[1] & 0x80) || !c.WriteWords(kUnit, 1, 1, kRemoteEnable, &on)
        || !c.WriteWords(kUnit, 1, 2, kRemoteInputs, start))
        return false;
    QThread::msleep(10);
    if (!c.WriteWords(kUnit, 1, 1, kRemoteEnable, &off))
        return false;
    for (int i = 0; i < 100; ++i) {
        uint16_t outputs[2];
        if (c.ReadWords(kUnit, 1, 2, kRemoteOutputs, outputs) && (outputs[1] & 0x10))
            return true;
    }
    return false;
}

bool PlainMotion(TWinComms &c)
{
    uint16_t status[kStatusWords60], ad[kAdMonitorWords], tool[82], voltage[2], thermal[2];
    return c.ReadWords(kUnit, 1, kStatusWords60, kStatusBlock60, status)
           && c.ReadWords(kUnit, 1, kAdMonitorWords, kAdMonitor, ad) && c.ReadWords(kUnit, 1, 82, kToolBlock, tool)
           && c.ReadWords(kUnit, 1, 2, kVoltageMonitor, voltage) && c.ReadWords(kUnit, 1, 2, kThermalCounter, thermal);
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
    cfg.behaviour.runMs = 600000;     // a run lasts until its stop ...
    cfg.behaviour.startHoldMs = 0;    // ... and "started" goes off with it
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
    emu.Unit(kUnit).SetState(unitemu::EmulatedUnit::State::Standby);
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
    // The program takes the results off the ring as they come.
    std::atomic<int> taken{0};
    std::atomic<bool> taking{true};
    std::thread taker([&] {
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR pair;
        for (bool more = true; more;) {
            more = taking.load();
            while (ring.Take(*wave, pair))
                taken.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<double> plainStart, transferStart, plainMotion, transferMotion;
    int failedStart = 0, failedMotion = 0;
    for (int r = 0; r < kRounds; ++r) {
        const int program = 1 + r % 31;
        plainStart.push_back(TimeMs([&] { return PlainStart(*comms, program); }, &failedStart));
        comms->SendStopRequest(kUnit);
        transferStart.push_back(TimeMs([&] { return comms->StartProgram(kUnit, program, nullptr) == START_STARTED; },
                                       &failedStart));
        comms->SendStopRequest(kUnit);
        plainMotion.push_back(TimeMs([&] { return PlainMotion(*comms); }, &failedMotion));
        transferMotion.push_back(TimeMs([&] {
            STMOTIONMONITOR m {};
            return comms->ReadMotionMonitor(kUnit, &m, false);
        }, &failedMotion));
    }

    pressing.store(false);
    presser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();
    taking.store(false);
    taker.join();

    std::printf("unit %d on a line collecting 8 units (pressing every 300 ms), %d rounds:\n", kUnit, kRounds);
    Report("start up to \"started\"", plainStart, transferStart, failedStart);
    Report("motion monitor read", plainMotion, transferMotion, failedMotion);
    std::printf("  pressed %d, collected %d, lost %d\n", pressed.load(), taken.load(), pressed.load() - taken.load());
    emu.Stop();
    return failedStart + failedMotion == 0 ? 0 : 1;
}

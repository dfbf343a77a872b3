// A remote start up to "started" and one motion-monitor read on a line collecting 8 units,
// beside the same word accesses made plainly: the transfers' conversions and bookkeeping must
// cost nothing next to the line. Prints the median of both and their ratio (plain / transfer;
// aim >= 0.9).
#include "CollectingLine.h"
#include "SendPolicy.h"
#include "UnitAddressMap.h"
#include "UnitEmulator.h"
#include "UnitStateRecords.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Each round adds one sample to each of the four series, so the medians rest on 100 samples each.
constexpr int kRounds = 100;
constexpr int kUnit = 9;

// Takes the samples by value, so sorting leaves the caller's series in order. With an even count
// it picks the upper of the two middle samples: for 100 rounds that is index 50, the 51st
// smallest. An empty series gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A failed run still returns its time, so it enters the median as well as the count; a figure is
// only worth reading when its failed count is 0.
double TimeMs(const std::function<bool()> &f, int *failed)
{
    QElapsedTimer t;
    t.start();
    if (!f())
        ++*failed;
    return t.nsecsElapsed() / 1e6;
}

// The ratio is plain over transfer, so slower transfers push it down: 9 ms plain beside 10 ms
// through the transfer gives 0.900, just at the aim. A transfer median of 0 prints 0 instead of
// dividing.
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
    // The second word carries the program number in its high byte and 8 in its low byte: program 3
    // gives 3 * 256 + 8 = 776, or 0x0308.
    const uint16_t start[2] = {0, uint16_t(program * 256 + 8)};
    // The chain stops at the first access that fails, and also when bit 0x80 of the second input
    // word is set, so in that case nothing has been written yet. Enable goes on before the start
    // word is sent.
    if (!c.ReadWords(kUnit, 1, 2, kRemoteInputs, in) || (in[1] & 0x80) || !c.WriteWords(kUnit, 1, 1, kRemoteEnable, &on)
        || !c.WriteWords(kUnit, 1, 2, kRemoteInputs, start))
        return false;
    QThread::msleep(10);
    if (!c.WriteWords(kUnit, 1, 1, kRemoteEnable, &off))
        return false;
    // At most 100 reads, with no pause between them, so the line itself sets the pace. A failed
    // read uses up one try, and the && keeps its unfilled outputs from being tested.
    for (int i = 0; i < 100; ++i) {
        uint16_t outputs[2];
        if (c.ReadWords(kUnit, 1, 2, kRemoteOutputs, outputs) && (outputs[1] & 0x10))
            return true;
    }
    return false;
}

// Makes five block reads and drops the words; only the time on the line matters here. The first
// failure skips the remaining reads, which would make that sample too short, so it is reported as
// failed.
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
    // Must follow the application object, because on Unix Qt's constructor applies the user's
    // locale; set earlier, the figures could be printed with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");

    TBenchLine bench({1, 2, 3, 4, 5, 6, 7, 8, kUnit}, [](unitemu::EmulatorConfig &cfg) {
        cfg.behaviour.runMs = 600000;     // a run lasts until its stop ...
        cfg.behaviour.startHoldMs = 0;    // ... and "started" goes off with it
    });
    if (!bench.Started())
        return 1;
    unitemu::UnitEmulator &emu = bench.emu;
    TWinComms *comms = bench.comms.get();
    emu.Unit(kUnit).SetState(unitemu::EmulatedUnit::State::Standby);
    TCollectingLine collecting(emu, *comms);

    std::vector<double> plainStart, transferStart, plainMotion, transferMotion;
    int failedStart = 0, failedMotion = 0;
    for (int r = 0; r < kRounds; ++r) {
        // Runs through programs 1 to 31 and begins again: round 0 starts program 1, round 30
        // program 31, round 31 program 1. Both starts of a round use the same program.
        const int program = 1 + r % 31;
        plainStart.push_back(TimeMs([&] { return PlainStart(*comms, program); }, &failedStart));
        // A run lasts until its stop, so without this the next start would meet a unit that is
        // still running. It stands outside the timed calls and adds nothing to either figure.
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

    collecting.Stop();

    std::printf("unit %d on a line collecting 8 units (pressing every 300 ms), %d rounds:\n", kUnit, kRounds);
    Report("start up to \"started\"", plainStart, transferStart, failedStart);
    Report("motion monitor read", plainMotion, transferMotion, failedMotion);
    collecting.PrintTally();
    // Only failed accesses make the exit code non-zero; a ratio below the aim is printed but does
    // not fail the run.
    return failedStart + failedMotion == 0 ? 0 : 1;
}

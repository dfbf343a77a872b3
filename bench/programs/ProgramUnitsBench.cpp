// Programs to units on 32 emulated units, first alone on the line, then while the line collects
// units 1..8 pressing every 300 ms: a "Select" transmit of one program to all of them beside the
// plain word accesses it makes (tool record read, slot words, stamp, used flag; aim ratio >= 0.9),
// the directory read of a unit with 31 used slots, and the step monitor's poll (median and p99;
// aim p99 < 50 ms).
#include "CollectingLine.h"
#include "ProgramRecords.h"
#include "ProgramTransmit.h"
#include "Progress.h"
#include "SendPolicy.h"
#include "TransferHost.h"
#include "UnitAddressMap.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Takes the vector by value, so sorting leaves the caller's rounds in the order they ran. The
// index is p times the size, cut to a whole number: 45 values at 0.5 give index 22, the middle
// one, and 50 values give 25, the upper of the two middle ones. The clamp to the last index
// matters for p = 1, which would otherwise read one past the end. An empty vector gives 0.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The order answered as the command line answers it, with nothing to show.
struct TQuiet : ITransmitPrompter {
    // Unconverted image that main fills in before the first run. Measure only reads it, so both
    // runs transmit the same program.
    STPROGRAM program {};
    int messages = 0;
    bool Confirm(const QString &, const QString &, bool) override { return true; }
    int Assemble(STPROGRAM &image) override
    {
        std::memcpy(&image, &program, sizeof image);
        return 0;
    }
    bool ConfirmWarnings(const STPROGRAM &) override { return true; }
    void Message(int, int) override { ++messages; }
    bool SaveComments(const QString &) override { return true; }
};

// Times are in milliseconds, medians except for pollP99. The failed count is shared by all phases
// of a run, and main turns the sum of both runs into the exit code.
struct TRun {
    double plain = 0, transmit = 0, directory = 0, pollMedian = 0, pollP99 = 0;
    int failed = 0;
};

// The phases depend on their order: the transmit rounds write changing slots of all units, then
// slots 1..31 of unit 1 are filled for the directory reads, and the polls come last. The words
// must already be in converted form and hold at least kProgramWords words, because the plain
// writes send them as they are.
TRun Measure(TWinComms &comms, TQuiet &quiet, const uint16_t *words)
{
    TRun run;
    constexpr int kRounds = 45;
    std::vector<double> plain, transmit;
    for (int r = 0; r < kRounds; ++r) {
        // Rounds 0..28 use slots 3..31, then round 29 starts again at 3 and round 44 ends at slot
        // 18. Slots 1 and 2 are not written by these rounds.
        const int n = 3 + r % 29;
        QElapsedTimer t;
        t.start();
        for (int u = 1; u <= 32; ++u) {
            uint16_t valid = 0, tool[140], motor[20], date[2] = {1, 2}, flag = 1;
            // The chain stops at the first access that fails, so a unit adds at most one failure
            // per round, and its remaining accesses are missing from the plain time. Read the
            // ratio only when the failed count is 0.
            if (!(comms.ReadWords(u, 1, 1, kToolValid, &valid) && comms.ReadWords(u, 1, 140, kToolBlock, tool)
                  && comms.ReadWords(u, 1, 20, kToolMotorBlock, motor)
                  && comms.WriteWords(u, n, kProgramWords, kPrograms, words)
                  && comms.WriteWords(u, n, 2, kProgramDates, date) && comms.WriteWords(u, n, 1, kProgramUsedFlags, &flag)))
                ++run.failed;
        }
        plain.push_back(t.nsecsElapsed() / 1e6);
        TTransmitOrder order;
        order.toolTypeName = QStringLiteral("TOOL-A");
        order.unitIndex = 0;
        // The same slot as the plain writes of this round, so both sides of the ratio write to the
        // same place.
        order.programNumber = n;
        std::fill(std::begin(order.unitFlags), std::end(order.unitFlags), 1);
        TProgramTransmit tx(order, quiet);
        TNoProgress none;
        // Restarted after the order and the transmit object are built, so only Prepare and the
        // transmit itself are timed.
        t.restart();
        if (tx.Prepare())
            RunTransmit(tx, comms, none);
        transmit.push_back(t.nsecsElapsed() / 1e6);
        // Adds the shortfall: a round that reports 30 units written adds 2 failures.
        run.failed += 32 - tx.Written();
    }
    run.plain = Percentile(plain, 0.5);
    run.transmit = Percentile(transmit, 0.5);

    // A copy, because TransferProgram takes a non-const pointer and the second run needs
    // quiet.program unchanged.
    STPROGRAM any = quiet.program;
    for (int n = 1; n <= 31; ++n)
        if (comms.TransferProgram(1, n, 1, &any) != 0)
            ++run.failed;
    std::vector<double> directory;
    for (int r = 0; r < 50; ++r) {
        STPROGDIRECTORY d {};
        QElapsedTimer t;
        t.start();
        // The count must be exactly 31, which relies on the loop above having filled slots 1..31.
        // A wrong count is a failure, but its time still enters the median.
        if (!comms.ReadProgramDirectory(1, &d) || d.Count != 31)
            ++run.failed;
        directory.push_back(t.nsecsElapsed() / 1e6);
    }
    run.directory = Percentile(directory, 0.5);

    std::vector<double> polls;
    for (int r = 0; r < 2000; ++r) {
        QElapsedTimer t;
        // Polls go round the units in turn, so 2000 of them make 62 full rounds of 32 and end with
        // units 1..16. Each poll is timed alone, which the p99 needs.
        t.start();
        if (comms.ReadExecutionPosition(1 + r % 32, false) < 0)
            ++run.failed;
        polls.push_back(t.nsecsElapsed() / 1e6);
    }
    run.pollMedian = Percentile(polls, 0.5);
    run.pollP99 = Percentile(polls, 0.99);
    return run;
}

void Print(const char *heading, const TRun &run)
{
    std::printf("32 emulated units, %s:\n", heading);
    // The ratio is plain over transmit, so 90 ms beside 100 ms prints 0.900 and a slower transmit
    // lowers it. A transmit time of 0 prints 0 instead of dividing by it.
    std::printf("  Select transmit to 32 units   plain %7.2f ms  transmit %7.2f ms  ratio %.3f  (aim >= 0.9)\n",
                run.plain, run.transmit, run.transmit > 0 ? run.plain / run.transmit : 0.0);
    std::printf("  directory of 31 used slots    median %7.2f ms\n", run.directory);
    std::printf("  monitor poll                  median %7.3f ms  p99 %7.3f ms  (aim p99 < 50 ms)\n",
                run.pollMedian, run.pollP99);
    std::printf("  failed %d\n", run.failed);
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    // Has to follow the application object, because on Unix Qt's constructor takes over the locale
    // of the environment, which could print decimal commas.
    std::setlocale(LC_NUMERIC, "C");
    TBenchLine line(TBenchLine::Range(1, 32));
    if (!line.Started())
        return 1;
    TTransferHostValues host;
    line.comms->SetTransferHost(&host);
    TQuiet quiet;
    for (int k = 0; k < PROGRAM_STEP_COUNT; ++k) {
        quiet.program.Steps[k].Opcode = uint16_t(0x0100 | (k % 9));
        quiet.program.Steps[k].Operand1Type = 0x20;
        quiet.program.Steps[k].Operand1.Value = 0.25f * float(k);
    }
    // Copies the six letters without a terminator; the zeros after them come from the
    // value-initialised program.
    std::memcpy(quiet.program.ToolTypeName, "TOOL-A", 6);
    // Two images are needed: the converted copy for the plain word writes, and the original that
    // TQuiet hands to the transmit. The words pointer below looks into this local, so it must
    // outlive both runs.
    STPROGRAM unitImage = quiet.program;
    TWinComms::ConvertProgramImage(&unitImage, 1);
    const auto *words = reinterpret_cast<const uint16_t *>(&unitImage);

    const TRun alone = Measure(*line.comms, quiet, words);
    Print("alone on the line", alone);
    TRun beside;
    {
        // Built only after the run alone has finished, so that run is measured on a quiet line.
        // Stop comes before the tally is printed, and the result is declared outside the block
        // because the exit code reads it.
        TCollectingLine collecting(line.emu, *line.comms);
        beside = Measure(*line.comms, quiet, words);
        collecting.Stop();
        Print("on a line collecting units 1..8 (pressing every 300 ms)", beside);
        collecting.PrintTally();
    }
    // Only failures decide the exit code; a missed aim shows in the printed figures alone.
    return alone.failed + beside.failed == 0 ? 0 : 1;
}

// A program written and read back, and the clearing of every program, beside the plain word
// writes and reads of the same words to an emulated unit: the conversions and bookkeeping must
// cost nothing next to the line. Prints for each the median time of both and their ratio
// (plain / transfer; aim >= 0.95).
#include "LoopbackNet.h"
#include "ProgramRecords.h"
#include "SendPolicy.h"
#include "UnitAddressMap.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {
// Clearing runs only in every fourth round, so 200 rounds give 200 samples of the write and read
// back but 50 of the clearing.
constexpr int kRounds = 200;

// Sorts its own copy, so the caller's samples keep their order. An even count takes the upper of
// the two middle values: 200 samples give v[100], the 101st smallest. No samples give 0.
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

STPROGRAM SampleProgram()
{
    STPROGRAM p{};
    // Every third step carries an integer operand and the others a float, so the image holds both
    // forms. k = 3 gets type 0 and Code 3 * 65537 = 196611 (0x00030003); k = 4 gets type 0x20 and
    // Value 1.0.
    for (int k = 0; k < PROGRAM_STEP_COUNT; ++k) {
        STPROGSTEP &s = p.Steps[k];
        s.Tag = uint16_t(k + 1);
        s.Opcode = uint16_t(0x0100 | (k % 9));
        s.Operand1Type = k % 3 == 0 ? 0 : 0x20;
        s.Operand2Type = 0x40;
        if (s.Operand1Type == 0)
            s.Operand1.Code = k * 65537;
        else
            s.Operand1.Value = 0.25f * float(k);
        s.Operand2.Value = float(k);
    }
    std::memcpy(p.ToolTypeName, "BENCH", 5);
    return p;
}

void Report(const char *what, const std::vector<double> &plain, const std::vector<double> &transfer, int failed)
{
    // Medians of 19 ms plain and 20 ms transfer give 0.950, just on the aim; a larger ratio means
    // a faster transfer. A zero transfer median prints 0 instead of dividing by it.
    const double p = Median(plain), t = Median(transfer);
    std::printf("  %-34s plain %7.2f ms  transfer %7.2f ms  ratio %.3f  failed %d  (aim >= 0.95)\n", what, p, t,
                t > 0 ? p / t : 0.0, failed);
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    // On Unix the Qt application object takes the locale from the environment, so this must come
    // after it; printf then writes a decimal point whatever the user's language.
    std::setlocale(LC_NUMERIC, "C");

    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1};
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
    TWinComms comms(s);
    if (!comms.OpenSockets()) {
        std::fprintf(stderr, "cannot open the line sockets\n");
        return 1;
    }

    const STPROGRAM program = SampleProgram();
    // Converted once, outside the timing, so the plain writes send ready words. program itself
    // stays unconverted, because the read-back is compared with it.
    STPROGRAM unitImage = program;
    TWinComms::ConvertProgramImage(&unitImage, 1);
    const auto *words = reinterpret_cast<const uint16_t *>(&unitImage);
    // Serves both clearing writes, one program's words and the kProgramSlots used flags, so
    // kProgramSlots must not exceed kProgramWords.
    static const uint16_t zeros[kProgramWords] = {};

    // The same accesses as the transfers: write the words, the date, the flag; read the flag and
    // the words. Rounds alternate, so both meet the same machine.
    std::vector<double> plainRound, transferRound, plainClear, transferClear;
    int failedRound = 0, failedClear = 0;
    for (int r = 0; r < kRounds; ++r) {
        // Slots count from 1: round 0 uses slot 1, and round kProgramSlots comes back to it.
        const int n = 1 + r % kProgramSlots;
        plainRound.push_back(TimeMs([&] {
            uint16_t date[2] = {1, 2}, flag = 1, back[kProgramWords];
            return comms.WriteWords(1, n, kProgramWords, kPrograms, words) &&
                   comms.WriteWords(1, n, 2, kProgramDates, date) &&
                   comms.WriteWords(1, n, 1, kProgramUsedFlags, &flag) &&
                   comms.ReadWords(1, n, 1, kProgramUsedFlags, &flag) &&
                   comms.ReadWords(1, n, kProgramWords, kPrograms, back);
        }, &failedRound));
        // Direction 1 writes, 0 reads, and a result of 0 is success. The copy of the program and
        // the comparison lie inside the timed call, so they count against the transfer.
        transferRound.push_back(TimeMs([&] {
            STPROGRAM p = program;
            STPROGRAM back;
            return comms.TransferProgram(1, n, 1, &p) == 0 && comms.TransferProgram(1, n, 0, &back) == 0 &&
                   std::memcmp(&back, &program, sizeof back) == 0;
        }, &failedRound));
        if (r % 4 == 0) {
            plainClear.push_back(TimeMs([&] {
                bool ok = comms.WriteWords(1, 1, kProgramSlots, kProgramUsedFlags, zeros);
                for (int k = 1; ok && k <= kProgramSlots; ++k)
                    ok = comms.WriteWords(1, k, kProgramWords, kPrograms, zeros);
                return ok;
            }, &failedClear));
            transferClear.push_back(TimeMs([&] { return comms.ClearPrograms(1); }, &failedClear));
        }
    }
    std::printf("one emulated unit on loopback, %d rounds:\n", kRounds);
    Report("program written and read back", plainRound, transferRound, failedRound);
    Report("every program cleared", plainClear, transferClear, failedClear);
    emu.Stop();
    // Only failed calls set the exit code; a ratio below the aim is printed and still ends with 0.
    return failedRound + failedClear == 0 ? 0 : 1;
}

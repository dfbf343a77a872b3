// A program table sent to 32 emulated units as one transfer job, as the table window's "Select"
// does (each unit written whole), beside the same four blocks written with plain WriteWords in a
// row; and one wizard generation offscreen (template read, placeholders filled, editor shown).
// Prints:
//   - one table to 32 units plainly and in a job, and their ratio (plain / job; aim >= 0.9);
//   - the median milliseconds of a generation (target < 200 ms).
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramTables.h"
#include "ProgramsWindows.h"
#include "SendPolicy.h"
#include "TempFolder.h"
#include "TransferJob.h"
#include "UnitEmulator.h"
#include "UnitWordAddress.h"
#include "VMKMasterCAPrg.h"
#include "VMKMasterCProg.h"
#include "WinComms.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {
// Start addresses in the order in which PlainMs cuts up its words: block b takes words 64 * b to
// 64 * b + 63. The order is not ascending, and sorting it would send values to the wrong block.
constexpr uint32_t kBlocks[4] = {46420, 46560, 46490, 46630};

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Takes a copy, so the caller's order survives the sort. With an even count it gives the upper of
// the two middle values: for 30 timings, index 15. An empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Each entry differs, and Load goes below zero, so the signed conversion is used too: entry 2
// holds 12.0, 4.5, -4.5 and 0.02.
STPROGTABLE Table()
{
    STPROGTABLE t;
    for (int n = 0; n < PROGRAM_TABLE_ENTRIES; ++n) {
        t.Position[n] = 10.0f + float(n);
        t.Speed[n] = 1.5f * float(n + 1);
        t.Load[n] = -2.25f * float(n);
        t.Home[n] = 0.01f * float(n);
    }
    return t;
}

// The words the table's conversion gives, written plainly block by block.
double PlainMs(TWinComms &comms, int *failed)
{
    // 128 values of two words each, which is four blocks of 64 words.
    std::vector<uint16_t> words(256);
    const STPROGTABLE t = Table();
    const float *values = &t.Position[0];
    for (int i = 0; i < 128; ++i) {
        const int32_t v = int32_t(ProgramTableUnitValue(values[i]));
        // High word first. The cast to unsigned keeps the bit pattern of negative values: -225 is
        // 0xFFFFFF1F and goes out as 0xFFFF, 0xFF1F.
        words[size_t(2 * i)] = uint16_t(uint32_t(v) >> 16);
        words[size_t(2 * i + 1)] = uint16_t(uint32_t(v) & 0xFFFF);
    }
    // Started after the conversion, so the plain figure holds the writes alone.
    QElapsedTimer timer;
    timer.start();
    // A failed block is counted and the round goes on, so one silent unit can add up to four
    // failures here.
    for (int u = 1; u <= PROGRAM_TABLE_ENTRIES; ++u)
        for (int b = 0; b < 4; ++b)
            if (!comms.WriteWords(u, 1, 64, TWordAddress('R', kBlocks[b]), words.data() + 64 * b))
                ++*failed;
    return Ms(timer);
}

double JobMs(TWinComms &comms, int *failed)
{
    int32_t ticked[PROGRAM_TABLE_ENTRIES];
    std::fill(ticked, ticked + PROGRAM_TABLE_ENTRIES, 1);
    const STPROGTABLE table = Table();
    TProgramTableSendOutcome out;
    TTransferJob job(comms);
    QEventLoop idle;
    // Connected before Start, so that the end of the job cannot go by unnoticed and leave exec()
    // waiting.
    QObject::connect(&job, &TWorkerJob::Finished, &idle, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    // The body uses ticked, table and out by reference. They stay valid because this function
    // waits in idle.exec() until Finished, and out is read only after that.
    job.Start([&](TTransferContext &cx) {
        TWinComms &link = cx.Comms();
        out = SendProgramTableToUnits(
            ticked, table,
            [&link](int unit, STPROGTABLE &t) {
                // Must stay a named local: it then lasts until the transfer on the next line has
                // returned, whereas an unnamed temporary would be gone before it began. Each unit
                // gets its own.
                TCancelShield whole;
                return link.TransferProgramTables(unit, &t, 1);
            },
            cx);
        // The code is 0 even when units failed; those are counted from out.failed, one per entry
        // and not per block.
        return 0;
    });
    idle.exec();
    *failed += int(out.failed.size());
    return Ms(timer);
}
} // namespace

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after QApplication, whose constructor may take over the system's locale; the printed
    // figures then keep a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    {
        LoopbackNet net;
        unitemu::EmulatorConfig cfg;
        cfg.net = net.Net();
        for (int u = 1; u <= PROGRAM_TABLE_ENTRIES; ++u)
            cfg.units.push_back(u);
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
        comms.OpenSockets();
        int failed = 0;
        // With no delay the job's own cost shows most. At 1 ms the 32 * 4 = 128 plain writes wait
        // some 128 ms in all, and that cost weighs less.
        for (int answerMs : {0, 1}) {
            for (int u = 1; u <= PROGRAM_TABLE_ENTRIES; ++u)
                emu.Unit(u).EditFaults([answerMs](unitemu::UnitFaults &f) { f.delayMs = answerMs; });
            // Larger than a real timing, so the first round replaces both. The minimum drops
            // rounds slowed by other work on the machine, and the two minima may come from
            // different rounds.
            double plain = 1e18, job = 1e18;
            for (int round = 0; round < 5; ++round) {   // best of five each, interleaved
                plain = std::min(plain, PlainMs(comms, &failed));
                job = std::min(job, JobMs(comms, &failed));
            }
            std::printf("units answering after %d ms:\n", answerMs);
            std::printf("  program table to 32 units, plain WriteWords %8.1f ms\n", plain);
            std::printf("  program table to 32 units in a job          %8.1f ms\n", job);
            std::printf("  ratio plain/job                             %8.3f  (aim >= 0.9)\n", plain / job);
        }
        // Summed over both delays and all rounds, mixing blocks from the plain writes with units
        // from the jobs. It is only printed and does not change the exit code.
        std::printf("failed writes                                 %8d\n", failed);
        emu.Stop();
    }

    // One generation: page 7 with its values, a new editor from the template, shown.
    TempProgramFolder folder;
    for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "input.din", "ToolTable/TOOL-A.tlst",
                             "ToolTable/M3000.mot", "Template/General_LoadTarget.dpg"}) {
        // QFile::copy does not create folders, so ToolTable and Template have to exist before
        // their files are copied.
        QDir().mkpath(QFileInfo(folder.File(QLatin1String(name))).absolutePath());
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name), folder.File(QLatin1String(name)));
    }
    RegisterProgramsWindows(WindowRegistry());
    TCAPrg wizard(nullptr);
    wizard.ShowPage(7);
    for (const char *edit : {"GeneralLoad_ApproachSpeed", "GeneralLoad_InitialLoadSpeed", "GeneralLoad_FinalPressSpeed",
                             "GeneralLoad_TargetLoad", "GeneralLoad_StrokeLimit"})
        wizard.Edit(QLatin1String(edit))->setText(QStringLiteral("10.00"));
    std::vector<double> generate;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        // The grab that follows renders the editor into a picture, so the time includes its
        // drawing; deleting the editor falls outside it.
        TCProg *editor = wizard.GenerateProgram(QStringLiteral("General_LoadTarget"));
        (void)editor->grab();
        generate.push_back(Ms(t));
        delete editor;
        // This loop never returns to the event loop, so objects left to deleteLater are destroyed
        // here instead of piling up over the 30 rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("one generation (template read, placeholders, editor shown), median of 30: %8.3f ms (target < 200)\n",
                Median(generate));
    return 0;
}

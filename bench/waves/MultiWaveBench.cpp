// The multi-wave monitor, offscreen, on a demo folder with the demo post-judge file registered.
// 1. Per result: UpdateSlots and the redraw of the 8 visible slots ("8 spindles", "Load/Stroke",
//    1,000 samples, each slot's draw reading the registration list and the post-judge file from
//    disk), painted at once; beside the same with the post-judge overlays off; and the worst case,
//    all 64 slots bound to the unit (target: under 15 ms a result).
// 2. Collection from 32 emulated units pressing every 300 ms, tick every 400 ms, with the monitor
//    closed and then open with all 64 slots bound (each unit in both layouts): the tick's cost,
//    the draw passes after the ticks, results stored and lost, resident memory after warm-up and at
//    the end; then the monitor alone fed 32 results a tick (target: nothing lost, the tick's cost
//    with the monitor open close to closed, the monitor's memory flat).
//   bench_waves_multi [--seconds N (60)] [--closed-seconds N (30)] [--rounds N (60)]
#include "Chart.h"
#include "DemoFolder.h"
#include "PostJudgeDemo.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "LiveViewHooks.h"
#include "LoopbackNet.h"
#include "ResultHistory.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCWaveO.h"
#include "WaveSources.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// The second field of statm is the resident set in pages, so it is multiplied by the page size:
// 25,600 pages of 4,096 bytes are 100 MB. Returns 0 where the file cannot be opened or has fewer
// than two fields.
double ResidentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Sorts its own copy, so the caller's samples keep their order. An even count gives the upper of
// the two middle values (index 2 of 4), and an empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// With oneUnit every slot of both layouts is bound to unit 1. Otherwise slot s takes unit s + 1,
// except that layout 1 gets unit 0 from slot 8 on: slot 7 shows unit 8, slot 8 none of the units
// PerResult feeds.
void BindAll(TCWaveO &m, bool oneUnit)
{
    for (int L = 0; L < MULTI_LAYOUTS; ++L)
        for (int s = 0; s < MULTI_SLOTS; ++s)
            m.Slots().Setting.Binding[L][s] = {oneUnit ? 1 : (L == 1 && s >= 8 ? 0 : s + 1), 0, -1, 0};
}

// Median ms per result of UpdateSlots and the redraw of the visible tab, painted.
double PerResult(TCWaveO &m, TResultHistory &h, VMKWAVE &wave, int rounds, bool oneUnit)
{
    std::vector<double> ms;
    QElapsedTimer t;
    // The first three rounds, 24 results, only warm up and are not recorded, which leaves rounds *
    // 8 samples.
    for (int r = 0; r < rounds + 3; ++r) {
        for (int u = 1; u <= 8; ++u) {
            // With oneUnit a round still has eight results, all of them for unit 1, so both cases
            // give the same number of samples.
            const int unit = oneUnit ? 1 : u;
            wave.Nume.Spindle = unit;
            // Gives each result of a call its own index: round 2, unit 5 is 21.
            wave.Nume.Index = r * 8 + u;
            h.PushWaveHistory(wave, STZONEPAIR {});
            // Started after the push, so storing the result in the history is not part of the
            // figure.
            t.start();
            m.UpdateSlots(unit);
            m.PageControlChange();
            // An immediate refresh repaints the widget within the call. A queued one would be
            // painted later, in processEvents, outside the measured time.
            for (int p = 0; p < 8; ++p)
                m.Chart(1, p)->replot(QCustomPlot::rpImmediateRefresh);
            if (r >= 3)
                ms.push_back(t.nsecsElapsed() / 1e6);
            // Events left over from this result are handled here, untimed, so that they don't
            // burden the next sample.
            QApplication::processEvents();
        }
    }
    return Median(ms);
}

// Holds sums and maxima; Print makes the averages. The draw times belong to event passes in which
// the monitor flushed at least once, while draws counts the flushes themselves, which may be
// several in a pass.
struct Stretch {
    int ticks = 0, stored = 0, draws = 0;
    double tickMs = 0, tickMaxMs = 0, drawMs = 0, drawMaxMs = 0;
};

// Plays the GUI thread's part for ms milliseconds: a collection tick when one is due, then a short
// event pass in which the monitor can draw. Ticks and draws are timed apart, so drawing doesn't
// hide in the tick's cost.
Stretch Run(TProgramHost &host, TCollectionTick &tick, int ms, double *rssWarm)
{
    Stretch s;
    QElapsedTimer t;
    t.start();
    int64_t next = 400;
    // The warm-up ends after a tenth of the stretch, at most 60 s: 6 s for a 60 s stretch, 60 s
    // for anything of 10 minutes or more.
    const int64_t warm = std::min<int64_t>(60000, ms / 10);
    bool warmTaken = false;
    while (t.elapsed() < ms) {
        if (t.elapsed() >= next) {
            QElapsedTimer one;
            one.start();
            s.stored += tick.Tick(host, true).stored;
            host.ShowStored();
            const double elapsed = one.nsecsElapsed() / 1e6;
            s.tickMs += elapsed;
            s.tickMaxMs = std::max(s.tickMaxMs, elapsed);
            ++s.ticks;
            // Moves on from the due time, not from now, so a late tick doesn't shift the later
            // ones. After a long delay the missed ticks follow on successive passes until the
            // schedule is caught up.
            next += 400;
        }
        // CWaveO is null while no monitor is open; the stretch then records no draws.
        const long long before = CWaveO ? CWaveO->Flushes() : 0;
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The flush count tells whether this pass drew. Its whole time is then taken, including
        // any other events handled in it.
        if (CWaveO && CWaveO->Flushes() != before) {
            const double elapsed = pass.nsecsElapsed() / 1e6;
            s.drawMs += elapsed;
            s.drawMaxMs = std::max(s.drawMaxMs, elapsed);
            s.draws += int(CWaveO->Flushes() - before);
        }
        // Taken once, at the first pass after the warm-up, and only if the caller wants it.
        if (rssWarm && !warmTaken && t.elapsed() >= warm) {
            *rssWarm = ResidentMB();
            warmTaken = true;
        }
        // Yields the processor between passes; the loop would otherwise spin and compete with the
        // emulated units.
        QThread::msleep(1);
    }
    return s;
}

// Stretches without ticks or results print 0 instead of dividing by it, and the draw part is left
// out when nothing was drawn. The cost per result spreads all tick time over the results: 2 ms for
// 32 results is 62.5 us.
void Print(const char *name, const Stretch &s)
{
    std::printf("  %-14s ticks %5d, stored %6d, tick %6.2f ms avg (%6.2f max), %6.1f us per result", name, s.ticks,
                s.stored, s.ticks ? s.tickMs / s.ticks : 0.0, s.tickMaxMs, s.stored ? s.tickMs * 1000.0 / s.stored : 0.0);
    if (s.draws)
        std::printf("; draw passes %d, %6.2f ms avg (%6.2f max)", s.draws, s.drawMs / s.draws, s.drawMaxMs);
    std::printf("\n");
}
}

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Must come after the QApplication, which applies the user's locale on Unix; printf could
    // otherwise write decimal commas.
    std::setlocale(LC_NUMERIC, "C");
    int seconds = 60, closedSeconds = 30, rounds = 60;
    // Options are read as name and value pairs. An unknown pair is skipped, and a last name
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--closed-seconds"))
            closedSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }

    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units.clear();
    for (int u = 1; u <= 32; ++u)
        o.units << u;
    o.spindleWaitingInterval = 1;
    o.postJudge = 7;
    o.multiWave = true;
    WriteDemoFolder(folder.Path(), o);
    WindowRegistry().Clear();
    RegisterWindows(WindowRegistry());
    TProgramHost host;
    host.CreateGlobalObjects();
    TResultHistory &history = *WaveSources::Get().History;

    // 1. Per result.
    {
        auto *m = new TCWaveO(nullptr);
        m->resize(1400, 1000);
        m->show();
        QApplication::processEvents();
        // Shows tab 1, the layout whose eight charts PerResult redraws.
        m->PageControl_->setCurrentIndex(1);
        auto wave = std::make_unique<VMKWAVE>();
        MakeDemoPressing(*wave, DEMO_PEAK_LOAD, WAVE_SAMPLE_MAX);
        // Matches the post-judge number given to the demo folder, so the overlays have a file to
        // draw from.
        wave->Nume.PJ_No = 7;
        STWAVEMULTISETTING &s = m->Slots().Setting;
        BindAll(*m, false);
        s.PJ_JudgeFrameDisp = s.PJ_ZoneLineDisp = s.PJ_BlockingPointDisp = 1;
        const double on = PerResult(*m, history, *wave, rounds, false);
        // Asked while the overlays are still on. If no frame is active, the printed line says so,
        // since the overlay time would then mean little.
        const bool drawn = m->FrameShape(1, 0, 0)->Active();
        s.PJ_JudgeFrameDisp = s.PJ_ZoneLineDisp = s.PJ_BlockingPointDisp = 0;
        const double off = PerResult(*m, history, *wave, rounds, false);
        // The worst case: overlays on again, and each result of unit 1 now concerns all the slots
        // of both layouts.
        s.PJ_JudgeFrameDisp = s.PJ_ZoneLineDisp = s.PJ_BlockingPointDisp = 1;
        BindAll(*m, true);
        const double worst = PerResult(*m, history, *wave, rounds, true);
        const QSize size = m->Chart(1, 0)->size();
        std::printf("multi-wave monitor, per result: UpdateSlots + redraw of 8 visible slots (%dx%d, 1,000 samples), "
                    "median of %d rounds\n", size.width(), size.height(), rounds * 8);
        std::printf("  post-judge overlays on (file read per slot draw%s): %6.2f ms\n",
                    drawn ? ", frames drawn" : ", NO FRAME DRAWN", on);
        std::printf("  post-judge overlays off:                        %6.2f ms, ratio on/off %.2f\n", off, on / off);
        std::printf("  all 64 slots bound to one unit, overlays on:    %6.2f ms (target < 15)\n", worst);
        // Deleted before part 2, so that the closed stretch runs without this monitor.
        delete m;
        QApplication::processEvents();
    }

    // 2. Collection, monitor closed and open.
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units.clear();
    for (int u = 1; u <= 32; ++u)
        cfg.units.push_back(u);
    unitemu::UnitEmulator emu;
    if (!emu.Start(cfg)) {
        std::fprintf(stderr, "emulator did not start\n");
        return 1;
    }
    host.OpenSockets();
    TCollectionTick tick(SystemClock());
    host.StartCollection();
    // Unit 3 alone asks for post-judge 7, the registered file; the others pass 0.
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).AutoPress(300, 0, unitemu::JudgeMix {}, u == 3 ? 7 : 0);
    std::printf("collection of 32 units pressing every 300 ms (unit 3 asking post-judge 7), tick every 400 ms\n");
    double rssClosedWarm = 0;
    // The closed stretch comes first and is the baseline for the tick's cost with the monitor
    // open.
    const Stretch closed = Run(host, tick, closedSeconds * 1000, &rssClosedWarm);
    const double rssClosedEnd = ResidentMB();
    auto *m = new TCWaveO(nullptr);
    m->resize(1400, 1000);
    m->show();
    QApplication::processEvents();
    // Unlike BindAll, this fills both layouts to the last slot, so each unit's result falls on two
    // slots.
    for (int L = 0; L < MULTI_LAYOUTS; ++L)
        for (int s = 0; s < MULTI_SLOTS; ++s)
            m->Slots().Setting.Binding[L][s] = {s + 1, 0, -1, 0};
    double rssWarm = 0;
    const Stretch open = Run(host, tick, seconds * 1000, &rssWarm);
    const double rssEnd = ResidentMB();
    // Pressing must stop before the totals are read, or the count would still be rising while the
    // rest is collected.
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).StopAutoPress();
    uint64_t pressed = 0;
    for (int u = 1; u <= 32; ++u)
        pressed += emu.Unit(u).Stats().pressings;
    int stored = closed.stored + open.stored;
    QElapsedTimer drain;
    drain.start();
    // Results still on their way are collected here, outside both stretches, so they don't touch
    // the tick figures. After 10 s without the full count the loop gives up, and the difference is
    // printed as lost.
    while (uint64_t(stored) < pressed && drain.elapsed() < 10000) {
        stored += tick.Tick(host, true).stored;
        host.ShowStored();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    host.StopCollection();
    // The monitor alone, fed as the collection feeds it: the collection's own memory settles
    // slowly, so the monitor's is measured apart.
    double rssAloneWarm = 0, rssAloneEnd = 0;
    {
        // Copies a stored result as the pattern for the feed; only unit and index change from push
        // to push.
        auto wave = std::make_unique<VMKWAVE>(history.WaveHistory[0][0]);
        // As many ticks as the open stretch had, but at least 200: the default 60 s at 400 ms
        // makes about 150, so 200 are run.
        const int ticks = std::max(200, open.ticks);
        for (int t = 0; t < ticks; ++t) {
            for (int u = 1; u <= 32; ++u) {
                wave->Nume.Spindle = u;
                wave->Nume.Index = t;
                history.PushWaveHistory(*wave, STZONEPAIR {});
                LiveViewHooks().UpdateMultiWave(u);
            }
            QCoreApplication::processEvents();
            // The warm reading comes after a tenth of the ticks, at t = 20 of 200, and growth is
            // counted from there.
            if (t == ticks / 10)
                rssAloneWarm = ResidentMB();
        }
        rssAloneEnd = ResidentMB();
    }
    Print("monitor closed", closed);
    Print("monitor open", open);
    std::printf("  tick cost open/closed: %.2f\n",
                closed.ticks && open.ticks && closed.tickMs > 0 ? (open.tickMs / open.ticks) / (closed.tickMs / closed.ticks) : 0.0);
    // The pressed count is made signed before the subtraction, so a surplus of stored results
    // would print as a negative loss, not as a huge number.
    std::printf("  pressed %llu, stored %d, lost %lld, ring dropped %lld\n", (unsigned long long)pressed, stored,
                (long long)pressed - stored, (long long)host.DroppedCount());
    std::printf("  resident memory, monitor closed: %.1f MB after warm-up, %.1f MB at the end, growth %.2f MB\n",
                rssClosedWarm, rssClosedEnd, rssClosedEnd - rssClosedWarm);
    std::printf("  resident memory, monitor open:   %.1f MB after warm-up, %.1f MB at the end, growth %.2f MB\n",
                rssWarm, rssEnd, rssEnd - rssWarm);
    std::printf("  resident memory, monitor alone:  %.1f MB after warm-up, %.1f MB at the end, growth %.2f MB"
                " (target < 1)\n", rssAloneWarm, rssAloneEnd, rssAloneEnd - rssAloneWarm);
    // The monitor goes first, while the host's global objects still exist; the host's objects go
    // next, and the emulator stops after them.
    delete m;
    host.DestroyGlobalObjects();
    emu.Stop();
    WindowRegistry().Clear();
    ProgramFolder::SetProgramBaseName(QString());
    return 0;
}

// Collection from 32 emulated units pressing every 300 ms with the waveform monitor open on its
// "4 CH" page ("Select" with every unit ticked, every line shown), after a stretch with it closed.
// The tick runs every 400 ms as the collection timer does. Prints for both stretches the results
// stored and lost and the tick's cost, for the open monitor its refill and redraw after each tick,
// and the resident memory after warm-up and at the end. The collection's own memory (day database,
// threads) settles slowly, so the monitor is also run alone afterwards: 32 waves pushed into the
// history and reported per tick, as the collection does, for as many ticks as the open stretch had
// (target: nothing lost, the monitor's memory flat, under 1 MB growth).
//   bench_waves_collection [--seconds N (600)] [--closed-seconds N (60)]
#include "DataManager.h"
#include "DemoFolder.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "LiveViewHooks.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ResultHistory.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCWave.h"
#include "WaveSetting.h"
#include "WaveSources.h"
#include "WavesWindows.h"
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

namespace {
double ResidentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

struct Stretch {
    int ticks = 0;
    int stored = 0;
    double tickMs = 0, tickMaxMs = 0;
    int redraws = 0;
    double redrawMs = 0, redrawMaxMs = 0;
};

uint64_t Pressed(unitemu::UnitEmulator &emu)
{
    uint64_t n = 0;
    for (int u = 1; u <= 32; ++u)
        n += emu.Unit(u).Stats().pressings;
    return n;
}

// Runs the collection for ms; rssWarm (when given) takes the resident memory after warm-up (a
// tenth of the stretch, at most 60 s).
Stretch Run(TProgramHost &host, TCollectionTick &tick, int ms, double *rssWarm)
{
    Stretch s;
    QElapsedTimer t;
    t.start();
    int64_t next = 400;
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
            next += 400;
        }
        const int before = CWave[0] ? CWave[0]->DrawCount() : 0;
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (CWave[0] && CWave[0]->DrawCount() != before) {
            const double elapsed = pass.nsecsElapsed() / 1e6;
            s.redrawMs += elapsed;
            s.redrawMaxMs = std::max(s.redrawMaxMs, elapsed);
            s.redraws += CWave[0]->DrawCount() - before;
        }
        if (rssWarm && !warmTaken && t.elapsed() >= warm) {
            *rssWarm = ResidentMB();
            warmTaken = true;
        }
        QThread::msleep(1);
    }
    return s;
}

void Print(const char *name, const Stretch &s)
{
    std::printf("  %-14s ticks %5d, stored %6d, tick %6.2f ms avg (%6.2f max), %6.1f us per result",
                name, s.ticks, s.stored, s.ticks ? s.tickMs / s.ticks : 0.0, s.tickMaxMs,
                s.stored ? s.tickMs * 1000.0 / s.stored : 0.0);
    if (s.redraws)
        std::printf("; refill+redraw %d, %6.2f ms avg (%6.2f max)", s.redraws, s.redrawMs / s.redraws, s.redrawMaxMs);
    std::printf("\n");
}
}

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int seconds = 600, closedSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--closed-seconds"))
            closedSeconds = std::atoi(argv[i + 1]);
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
    WriteDemoFolder(folder.Path(), o);
    {
        TIniFile ini(FormsIni::Path());
        const QString section = QStringLiteral("Wave_Monitor");
        ini.WriteInteger(section, QStringLiteral("SpindleIndex"), 0);
        ini.WriteInteger(section, QStringLiteral("PageControlPageIndex"), 2);
        for (int u = 1; u <= 32; ++u)
            ini.WriteInteger(section, QStringLiteral("SelectSpindle%1").arg(u), 1);
        for (int c = 4; c <= 7; ++c)
            ini.WriteInteger(section, QStringLiteral("CH%1_Gra").arg(c), c - 4);
    }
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
    RegisterWavesWindows(WindowRegistry());
    TProgramHost host;
    host.CreateGlobalObjects();
    host.OpenSockets();
    TCollectionTick tick(SystemClock());
    host.StartCollection();
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).AutoPress(300);

    std::printf("collection of 32 units pressing every 300 ms, tick every 400 ms\n");
    double rssClosedWarm = 0;
    const Stretch closed = Run(host, tick, closedSeconds * 1000, &rssClosedWarm);
    const double rssClosedEnd = ResidentMB();
    TCWave *monitor = TCWave::CreateWithMode(nullptr, 0);
    monitor->resize(1200, 900);
    monitor->show();
    QApplication::processEvents();
    double rssWarm = 0;
    const Stretch open = Run(host, tick, seconds * 1000, &rssWarm);
    const double rssEnd = ResidentMB();
    const int page = monitor->PageControl1_->currentIndex();
    const int curves = int(monitor->LastPlan().Curves.size());

    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).StopAutoPress();
    const uint64_t pressed = Pressed(emu);
    int stored = closed.stored + open.stored;
    QElapsedTimer drain;
    drain.start();
    while (uint64_t(stored) < pressed && drain.elapsed() < 10000) {
        stored += tick.Tick(host, true).stored;
        host.ShowStored();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    host.StopCollection();
    // The monitor alone, fed as the collection feeds it.
    double rssAloneWarm = 0, rssAloneEnd = 0;
    {
        TResultHistory *history = WaveSources::Get().History;
        auto wave = std::make_unique<VMKWAVE>(history->WaveHistory[0][0]);
        const int ticks = std::max(200, open.ticks);
        const int warm = ticks / 10;
        for (int t = 0; t < ticks; ++t) {
            for (int u = 1; u <= 32; ++u) {
                wave->Nume.Spindle = u;
                wave->Nume.Index = t;
                history->PushWaveHistory(*wave, STZONEPAIR{});
                LiveViewHooks().UpdateWaveMonitor(u);
            }
            QCoreApplication::processEvents();
            if (t == warm)
                rssAloneWarm = ResidentMB();
        }
        rssAloneEnd = ResidentMB();
    }
    Print("monitor closed", closed);
    Print("monitor open", open);
    std::printf("  monitor page %d, %d curves in its last redraw\n", page, curves);
    std::printf("  pressed %llu, stored %d, lost %lld, ring dropped %lld\n", (unsigned long long)pressed, stored,
                (long long)pressed - stored, (long long)host.DroppedCount());
    std::printf("  resident memory, monitor closed: %.1f MB after warm-up, %.1f MB at the end, growth %.2f MB\n",
                rssClosedWarm, rssClosedEnd, rssClosedEnd - rssClosedWarm);
    std::printf("  resident memory, monitor open:   %.1f MB after warm-up, %.1f MB at the end, growth %.2f MB"
                "\n", rssWarm, rssEnd, rssEnd - rssWarm);
    std::printf("  resident memory, monitor alone:  %.1f MB after warm-up, %.1f MB at the end, growth %.2f MB"
                " (target < 1)\n", rssAloneWarm, rssAloneEnd, rssAloneEnd - rssAloneWarm);
    delete monitor;
    host.DestroyGlobalObjects();
    emu.Stop();
    ProgramFolder::SetProgramBaseName(QString());
    return 0;
}

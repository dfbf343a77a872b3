// The program's collection from 32 emulated units, as it runs: the receive threads, the store
// worker writing the day file and every CSV file, the GUI tick showing the live numerical view
// and the waveform monitor. Prints:
//  1. processor time per stored result of the store (worker) and the GUI thread, with the CSV
//     files off and the views closed (the plain baseline), then with every CSV file on and both
//     views open; the ratio of the two (target: at most 1.30);
//  2. results per second stored with 32 units pressing every 50 ms (640 pressings/s), and the
//     shortest press period tried (50, 75, 100, 150, 200, 300, 400 ms) that loses nothing
//     (target: 50 ms with 0 lost).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Argument: seconds per run (default 8).
#include "DemoFolder.h"
#include "LoopbackNet.h"
#include "MainMenuModel.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
int64_t ThreadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The event loop for ms, asleep while nothing is due (the GUI thread's time is its work only).
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run {
    int periodMs = 0;
    uint64_t pressed = 0;
    int64_t stored = 0;
    double seconds = 0;
    double storeUsPerResult = 0;    // the worker's processor time
    double guiUsPerResult = 0;      // the GUI thread's (ticks, views, repaint)
    int64_t lost() const { return int64_t(pressed) - stored; }
};

// All units press every periodMs for the given time; then what they pressed is collected.
Run Collect(TMain &main, unitemu::UnitEmulator &emu, int periodMs, int seconds)
{
    Run r;
    r.periodMs = periodMs;
    emu.ResetStats();
    const int64_t storedBefore = main.Store().StoredCount();
    const int64_t cpuBefore = main.Store().CpuNs();
    const int64_t guiBefore = ThreadCpuNs();
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).AutoPress(periodMs);
    QElapsedTimer t;
    t.start();
    Pump(seconds * 1000);
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).StopAutoPress();
    r.seconds = t.elapsed() / 1000.0;
    r.pressed = emu.TotalStats().pressings;
    const int64_t storedAtEnd = main.Store().StoredCount() - storedBefore;
    // What was pressed and not yet stored has 15 s to arrive.
    QElapsedTimer drain;
    drain.start();
    while (uint64_t(main.Store().StoredCount() - storedBefore) < r.pressed && drain.elapsed() < 15000)
        Pump(50);
    Pump(500);      // the last GUI tick shows what was stored
    r.stored = main.Store().StoredCount() - storedBefore;
    const double n = double(std::max<int64_t>(r.stored, 1));
    r.storeUsPerResult = (main.Store().CpuNs() - cpuBefore) / 1000.0 / n;
    r.guiUsPerResult = (ThreadCpuNs() - guiBefore) / 1000.0 / n;
    std::printf("  %3d ms: pressed %6llu, stored %6lld (%.0f/s during the run), lost %lld;"
                " per result: store %.0f us, GUI %.0f us\n",
                periodMs, static_cast<unsigned long long>(r.pressed), static_cast<long long>(r.stored),
                storedAtEnd / r.seconds, static_cast<long long>(r.lost()), r.storeUsPerResult,
                r.guiUsPerResult);
    return r;
}

// The store takes the switches at its next GUI tick.
void SetCsv(bool on)
{
    SystemData->CsvSetting_.Numerical = SystemData->CsvSetting_.Wave = on ? 1 : 0;
    SystemData->CsvSetting_.SampleCSV_Use = on ? 1 : 0;
    Pump(1000);
}

void OpenViews(TMain &main, bool open)
{
    if (open) {
        main.ClickMenuItem(MainMenuModel::TAG_NUMERICAL);
        main.ClickMenuItem(MainMenuModel::TAG_WAVE);
        for (QMdiSubWindow *sub : main.MdiArea()->subWindowList())
            sub->resize(900, 600);
    } else {
        main.ClickMenuItem(MainMenuModel::TAG_ALL_CLOSE);
    }
    Pump(200);
}
}

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;

    LoopbackNet net;
    TempProgramFolder folder;
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units.clear();
    for (int u = 1; u <= 32; ++u)
        o.units << u;
    o.spindleWaitingInterval = 1;
    o.csv = true;
    o.collectAtStart = true;
    if (!WriteDemoFolder(folder.Path(), o)) {
        std::fprintf(stderr, "could not write the demo folder\n");
        return 1;
    }
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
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
    RegisterWindows(WindowRegistry());
    TProgramHost host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        if (!main.IsChecked(MainMenuModel::TAG_COLLECT)) {
            std::fprintf(stderr, "collection did not start\n");
            return 1;
        }
        Pump(500);

        std::printf("processor time per stored result, 32 units every 100 ms\n");
        SetCsv(false);
        OpenViews(main, false);
        std::printf(" CSV off, views closed (baseline):\n");
        const Run base = Collect(main, emu, 100, seconds);
        SetCsv(true);
        OpenViews(main, true);
        std::printf(" every CSV file on, live view and monitor open:\n");
        const Run full = Collect(main, emu, 100, seconds);
        const double baseUs = base.storeUsPerResult + base.guiUsPerResult;
        const double fullUs = full.storeUsPerResult + full.guiUsPerResult;
        std::printf(" ratio to the baseline: %.2f (store and GUI threads together; target <= 1.30)\n",
                    baseUs > 0 ? fullUs / baseUs : 0.0);

        std::printf("press periods, every CSV file on, views open (target: 50 ms with 0 lost)\n");
        int lossless = 0;
        double ratePer50 = 0;
        for (int period : {50, 75, 100, 150, 200, 300, 400}) {
            const Run r = Collect(main, emu, period, seconds);
            if (period == 50)
                ratePer50 = r.stored / r.seconds;
            if (r.lost() == 0) {
                lossless = period;
                break;
            }
        }
        std::printf("stored at 32 x 50 ms: %.0f results/s of 640\n", ratePer50);
        if (lossless)
            std::printf("shortest period with 0 lost: %d ms\n", lossless);
        else
            std::printf("no period tried lost nothing\n");
        std::printf("ring dropped: %lld\n", static_cast<long long>(host.DroppedCount()));
    }
    emu.Stop();
    ProgramFolder::SetProgramBaseName(QString());
    return 0;
}

// The work monitor, offscreen, on the --work-layout demo folder.
// 1. Per result: UpdateMarkers with all 32 markers on the result's unit and every one changing
//    colour, then the paint pass (target < 1 ms); beside UpdateMarkers alone.
// 2. Opening a layout with a 673 x 361 BMP (target < 50 ms); beside loading the picture alone.
// 3. Collection from 32 emulated units pressing every 300 ms, tick every 400 ms, with the monitor
//    closed and then open on a layout of 32 markers (one per unit): the tick's cost, the paint
//    passes, results stored and lost.
//   bench_waves_work [--seconds N (30)] [--rounds N (2000)]
#include "DemoFolder.h"
#include "LiveViewHooks.h"
#include "LoopbackNet.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCWork.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QPixmap>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Writes a layout file with the markers in rows of eight, 80 apart, and returns its path. Marker
// 13 lands in column 5, row 1, at X 410, Y 90. With allOnUnit1 one result concerns every marker,
// otherwise marker i belongs to unit i + 1.
QString Layout(const QString &name, bool allOnUnit1)
{
    STWORKSETTING ws {};
    SetWorkBitmapPath(ws, ProgramFolder::File(QStringLiteral("Workpiece.bmp")));
    for (int i = 0; i < WORK_MARKERS; ++i) {
        ws.Entry[i].SNo = allOnUnit1 ? 1 : i + 1;
        ws.Entry[i].X = (i % 8) * 80 + 10;
        ws.Entry[i].Y = (i / 8) * 80 + 10;
        ws.Entry[i].Used = 1;
    }
    const QString path = WorkLayoutFolder() + QLatin1Char('/') + name;
    SaveWorkSetting(path, ws);
    return path;
}

// tickMs is the sum over the stretch, and Print turns it into an average.
struct Stretch {
    int ticks = 0, stored = 0;
    double tickMs = 0, tickMaxMs = 0;
};

// Runs collection for ms milliseconds and times only the tick, the showing of stored results and
// the events handled right after. A stretch of 30,000 ms has at most 74 ticks, at 400 up to
// 29,600.
Stretch Run(TProgramHost &host, TCollectionTick &tick, int ms)
{
    Stretch s;
    QElapsedTimer t;
    t.start();
    int64_t next = 400;
    while (t.elapsed() < ms) {
        if (t.elapsed() >= next) {
            QElapsedTimer one;
            one.start();
            s.stored += tick.Tick(host, true).stored;
            host.ShowStored();
            QCoreApplication::processEvents();     // the paint pass the tick asked for
            const double elapsed = one.nsecsElapsed() / 1e6;
            s.tickMs += elapsed;
            s.tickMaxMs = std::max(s.tickMaxMs, elapsed);
            ++s.ticks;
            // The next due time is counted from the plan and not from now, so a late tick does not
            // push back the ones after it.
            next += 400;
        }
        // Events between ticks are handled outside the measured part, and the short sleep keeps
        // the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return s;
}

void Print(const char *name, const Stretch &s)
{
    std::printf("  %-14s ticks %5d, stored %6d, tick with paint %6.2f ms avg (%6.2f max)\n", name, s.ticks, s.stored,
                s.ticks ? s.tickMs / s.ticks : 0.0, s.tickMaxMs);
}
}

int main(int argc, char **argv)
{
    // A platform already set in the environment wins, so the bench can also be run on a real
    // display.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int seconds = 30, rounds = 2000;
    // Options are read as name and value pairs. A last name without a value is ignored, and an
    // unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }

    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    // The demo folder and the emulator further down get the same net and the same units 1 to 32,
    // so the host looks for units that really answer.
    o.net = QString::fromStdString(net.Net());
    o.units.clear();
    for (int u = 1; u <= 32; ++u)
        o.units << u;
    o.spindleWaitingInterval = 1;
    o.workLayout = true;
    WriteDemoFolder(folder.Path(), o);
    WindowRegistry().Clear();
    RegisterWindows(WindowRegistry());
    TProgramHost host;
    host.CreateGlobalObjects();
    // The layouts refer to a picture in the program folder, so they are made after the demo folder
    // is written.
    const QString oneUnit = Layout(QStringLiteral("OneUnit.dws"), true);
    const QString perUnit = Layout(QStringLiteral("PerUnit.dws"), false);

    // 1 and 2.
    {
        auto *w = new TCWork(nullptr);
        w->show();
        QApplication::processEvents();
        STWORKSETTING ws {};
        std::vector<double> open, picture;
        for (int r = 0; r < 50; ++r) {
            QElapsedTimer t;
            t.start();
            if (w->LoadWorkSettingFile(oneUnit, ws, w->Panel_FileName_))
                w->ApplyWorkSetting(ws);
            // The paint pass belongs to the opening time, as the layout is not visible before it.
            QApplication::processEvents();
            open.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            // ws still holds the layout just loaded, so this decodes the same picture without the
            // markers and the window.
            QPixmap p(WorkBitmapPath(ws));
            picture.push_back(t.nsecsElapsed() / 1e6);
        }
        VMKNUME r {};
        // Unit 1 is the unit of every marker in the OneUnit layout, so each call below concerns
        // all 32.
        r.Spindle = 1;
        r.Program = 1;
        std::vector<double> withPaint, alone;
        for (int i = 0; i < rounds; ++i) {
            r.Judge = i % 2 ? JUDGE_FLAG_NG : JUDGE_FLAG_OK;     // every marker changes colour
            QElapsedTimer t;
            t.start();
            w->UpdateMarkers(r);
            // One clock gives both figures: the first reading stops after the update, the second
            // also includes the painting.
            const double update = t.nsecsElapsed() / 1e6;
            QApplication::processEvents();     // the paint pass: the markers' dirty regions only
            withPaint.push_back(t.nsecsElapsed() / 1e6);
            alone.push_back(update);
        }
        std::printf("work monitor, per result with all 32 markers changing colour, median of %d\n", rounds);
        std::printf("  UpdateMarkers + paint: %7.3f ms (target < 1)\n", Median(withPaint));
        std::vector<double> whole;
        // Repainting everything is only a comparison figure, so it is held to 200 rounds however
        // many were asked for.
        for (int i = 0; i < std::min(rounds, 200); ++i) {
            r.Judge = i % 2 ? JUDGE_FLAG_NG : JUDGE_FLAG_OK;
            QElapsedTimer t;
            t.start();
            w->UpdateMarkers(r);
            w->repaint();
            whole.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("  with the whole window repainted: %7.3f ms\n", Median(whole));
        std::printf("  UpdateMarkers alone:   %7.3f ms, ratio %.1f\n", Median(alone), Median(withPaint) / Median(alone));
        std::printf("opening a layout with a 673 x 361 BMP and 32 markers, median of 50\n");
        std::printf("  load + apply + paint:  %7.3f ms (target < 50)\n", Median(open));
        std::printf("  the picture alone:     %7.3f ms, ratio %.1f\n", Median(picture), Median(open) / Median(picture));
        // This monitor must be gone before part 3, or the closed stretch would be measured with
        // one open.
        delete w;
        QApplication::processEvents();
    }

    // 3. Collection, monitor closed and open.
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
    // At one press per 300 ms, 32 units give about 43 results for each 400 ms tick.
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).AutoPress(300, 0, unitemu::JudgeMix {}, 0);
    std::printf("collection of 32 units pressing every 300 ms, tick every 400 ms (after 5 s of warm-up)\n");
    const Stretch warm = Run(host, tick, 5000);     // the units' first visits, not the monitor's cost
    const Stretch closed = Run(host, tick, seconds * 1000);
    // The monitor opens between two stretches of equal length in the same process, under the same
    // load, so their difference shows its cost.
    auto *w = new TCWork(nullptr);
    w->show();
    STWORKSETTING ws {};
    if (w->LoadWorkSettingFile(perUnit, ws, w->Panel_FileName_))
        w->ApplyWorkSetting(ws);
    QApplication::processEvents();
    const Stretch open = Run(host, tick, seconds * 1000);
    // All units stop pressing before the totals are added up, so the drain below has a fixed
    // number to reach.
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).StopAutoPress();
    uint64_t pressed = 0;
    for (int u = 1; u <= 32; ++u)
        pressed += emu.Unit(u).Stats().pressings;
    // The warm-up's results count here although its times are not printed, since the units'
    // pressing totals include that period.
    int stored = warm.stored + closed.stored + open.stored;
    QElapsedTimer drain;
    drain.start();
    // Results still waiting are fetched until the totals match. The 10 s limit ends the loop when
    // some were lost and will not arrive.
    while (uint64_t(stored) < pressed && drain.elapsed() < 10000) {
        stored += tick.Tick(host, true).stored;
        host.ShowStored();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    host.StopCollection();
    // Each marker has its own unit in this layout, so a count of 32 means that results of every
    // unit reached the monitor.
    int coloured = 0;
    for (int i = 0; i < WORK_MARKERS; ++i)
        coloured += w->Marker(i)->State() != WORK_STATE_NONE;
    Print("monitor closed", closed);
    Print("monitor open", open);
    // The ratio prints as 0.00 when either stretch had no tick, as with --seconds 0, instead of
    // dividing by zero.
    std::printf("  tick cost open/closed: %.2f; markers coloured %d of 32\n",
                closed.ticks && open.ticks && closed.tickMs > 0 ? (open.tickMs / open.ticks) / (closed.tickMs / closed.ticks) : 0.0,
                coloured);
    // The subtraction is signed, so 3200 pressed and 3198 stored give 2, and more stored than
    // pressed would show as a negative number.
    std::printf("  pressed %llu, stored %d, lost %lld, ring dropped %lld\n", (unsigned long long)pressed, stored,
                (long long)pressed - stored, (long long)host.DroppedCount());
    // The window goes before the host's global objects, and the emulator stops last of the three.
    delete w;
    host.DestroyGlobalObjects();
    emu.Stop();
    WindowRegistry().Clear();
    ProgramFolder::SetProgramBaseName(QString());
    return 0;
}

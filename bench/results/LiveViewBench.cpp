// The live numerical view's cost. Prints its figures:
//  1. one rebuild (UpdateResults) plus the repaint it causes (the event loop's paint of what the
//     rebuild marked as changed), for a full history of 100 results in "Newly arrived" (34
//     columns x 100 rows), in the design-size window and in one large enough to show every cell
//     (target: under 2 ms), there also with every value differing from row to row (every column
//     moves), beside a repaint of the whole grid as the plain baseline;
//  2. the collection tick's time per stored result from 32 emulated units pressing every 300 ms,
//     with the view closed and then open, and the results lost in each run (target: 0 lost).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Argument: seconds per collection run
// (default 10; 0 skips part 2).
#include "CollectionTick.h"
#include "DemoFolder.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ResultHistory.h"
#include "ResultTableView.h"
#include "ResultsHost.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCNume.h"

#include <QApplication>
#include <QElapsedTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// A full history: every unit, every tenth result NG on its peak load.
struct FullHistory : IResultsHost, IReceiveSettingSteps {
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();
    int next = 1;
    // Every value of a result differs from its neighbours' (no column repeats from row to row).
    bool varied = false;
    explicit FullHistory(bool allDiffer = false) : varied(allDiffer)
    {
        for (int i = 0; i < RESULT_HISTORY_COUNT; ++i)
            Push();
        SetResultsHost(this);
    }
    ~FullHistory() override { SetResultsHost(nullptr); }
    void Push()
    {
        VMKNUME n {};
        n.Spindle = next % 32 + 1;
        n.Program = next % 31 + 1;
        n.Index = next;
        n.Judge = next % 10 == 0 ? JUDGE_FLAG_NG : JUDGE_FLAG_OK;
        n.JudgeCode = next % 10 == 0 ? 0x00000002 : 0;
        n.ItemEnable = 0x3FFF;
        n.P_Load = 10.0f + float(next % 50) / 10.0f;
        n.P_Stroke = 45.67f;
        n.Cycle_time = 1.234f;
        n.Date = 46373.5 + next / 86400.0;
        std::strcpy(n.Model_Type, "MODEL-A");
        std::snprintf(n.Serial_No, sizeof n.Serial_No, "SN%d", next);
        std::snprintf(n.Work_Pos, sizeof n.Work_Pos, "POS%d", n.Spindle);
        if (varied) {
            float *values[] = {&n.P_Load, &n.P_Stroke, &n.P_Loadrate, &n.F_Load, &n.F_Stroke, &n.F_Loadrate,
                               &n.B_Load, &n.Cycle_time, &n.R1_Speed, &n.R1_Stroke, &n.R1_Load, &n.R1_Loadrate,
                               &n.UserHome, &n.SysHome, &n.Z_NGLoad, &n.Z_NGStroke, &n.R2_Stroke, &n.R2_Load,
                               &n.R1_Timer, &n.ZeroValue};
            for (size_t k = 0; k < sizeof values / sizeof values[0]; ++k)
                *values[k] = float(k + 1) + float(next % 97) / 100.0f;
            n.R1_PIO = uint32_t(next);
            n.Utility1 = next % 9;
            n.JudgeTableNo = 1 + next % 32;
            n.ZoneTableNo = 1 + next % 31;
            n.PJ_No = int16_t(1 + next % 5);
            n.PJ_Result = int16_t(next % 3);
            std::snprintf(n.Model_Type, sizeof n.Model_Type, "MODEL-%d", next % 7);
        }
        history->PushResultHistory(n);
        ++next;
    }
    const TResultHistory &ResultHistory() override { return *history; }
    TReceiveSettingTable ReceiveSettings() override { return TReceiveSettingTable(); }
    IReceiveSettingSteps &ReceiveSettingSteps() override { return *this; }
    bool Collecting() override { return false; }
    void StopThreads() override {}
    bool ReplaceRecords(const TReceiveSettingTable &) override { return false; }
    bool SaveRecords() override { return false; }
    bool SkipPendingResults() override { return false; }
    void StartThreads() override {}
};

// Microseconds per rebuild plus repaint in a window of that size.
double RebuildAndRepaintUs(FullHistory &source, int width, int height, int rounds)
{
    auto *w = new TCNume(nullptr);
    w->show();
    w->resize(width, height);
    QApplication::processEvents();
    for (int i = 0; i < 10; ++i)        // warm the caches and the backing store
        w->StringGrid_->viewport()->repaint();
    QElapsedTimer t;
    qint64 rebuildNs = 0, paintNs = 0;
    for (int i = 0; i < rounds; ++i) {
        source.Push();
        t.restart();
        w->UpdateResults();
        rebuildNs += t.nsecsElapsed();
        // The paint the event loop makes of what the rebuild marked as changed.
        t.restart();
        QApplication::processEvents();
        paintNs += t.nsecsElapsed();
    }
    const double us = (rebuildNs + paintNs) / 1000.0 / rounds;
    // The baseline: the whole grid drawn again.
    t.restart();
    for (int i = 0; i < rounds; ++i)
        w->StringGrid_->viewport()->repaint();
    const double fullMs = t.nsecsElapsed() / 1e6 / rounds;
    const int rows = w->StringGrid_->model()->rowCount();
    const QRect shown = w->StringGrid_->viewport()->rect();
    const int cells = (w->StringGrid_->rowAt(shown.bottom()) < 0 ? rows : w->StringGrid_->rowAt(shown.bottom()) + 1)
                      * (w->StringGrid_->columnAt(shown.right()) < 0 ? 34 : w->StringGrid_->columnAt(shown.right()) + 1);
    delete w;
    std::printf("  %4d x %4d window, %d rows (%4d cells shown)%s: %7.3f ms per result "
                "(rebuild %6.3f, repaint %6.3f); whole grid drawn %7.3f ms, ratio %.2f\n",
                width, height, rows, cells, source.varied ? ", every value differs" : "", us / 1000.0, rebuildNs / 1e6 / rounds, paintNs / 1e6 / rounds, fullMs,
                us / 1000.0 / fullMs);
    return us;
}

struct RunFigures {
    double pressed = 0, stored = 0, tickMs = 0;
};

// 32 units press every 300 ms for the given time; the tick runs every 400 ms as the collection
// timer does. What was pressed is collected before the count.
RunFigures Collect(TProgramHost &host, unitemu::UnitEmulator &emu, int seconds)
{
    RunFigures f;
    TCollectionTick tick(SystemClock());
    QElapsedTimer inTick;
    qint64 tickNs = 0;
    auto runTick = [&] {
        inTick.restart();
        const int n = tick.Tick(host, true).stored;
        host.ShowStored();
        tickNs += inTick.nsecsElapsed();
        return n;
    };
    host.StartCollection();
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).AutoPress(300);
    QElapsedTimer t;
    t.start();
    int64_t nextTick = 400;
    int stored = 0;
    while (t.elapsed() < seconds * 1000) {
        if (t.elapsed() >= nextTick) {
            stored += runTick();
            nextTick += 400;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).StopAutoPress();
    uint64_t made = 0;
    for (int u = 1; u <= 32; ++u)
        made += emu.Unit(u).Stats().pressings;
    QElapsedTimer drain;
    drain.start();
    while (uint64_t(stored) < made && drain.elapsed() < 10000) {
        stored += runTick();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    host.StopCollection();
    for (int u = 1; u <= 32; ++u)
        emu.Unit(u).ResetStats();
    f.pressed = double(made);
    f.stored = stored;
    f.tickMs = tickNs / 1e6;
    return f;
}
}

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int seconds = argc > 1 ? std::max(0, std::atoi(argv[1])) : 10;

    {
        TempProgramFolder folder;
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        SystemData = new TSystemData;
        std::printf("live numerical view: UpdateResults plus repaint per collected result (target < 2 ms)\n");
        {
            FullHistory source;
            RebuildAndRepaintUs(source, 775, 306, 500);
            RebuildAndRepaintUs(source, 2700, 1700, 200);
        }
        {
            // The most a result can cost: no column repeats from one row to the next, so every
            // column's pixels move.
            FullHistory source(true);
            RebuildAndRepaintUs(source, 2700, 1700, 200);
        }
        delete SystemData;
        SystemData = nullptr;
    }
    if (seconds == 0)
        return 0;

    LoopbackNet net;
    TempProgramFolder folder;
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units.clear();
    for (int u = 1; u <= 32; ++u)
        o.units << u;
    o.spindleWaitingInterval = 1;
    o.collectAtStart = false;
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
    std::string error;
    if (!emu.Start(cfg, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    TProgramHost host;
    host.CreateGlobalObjects();
    host.OpenSockets();
    std::printf("collection tick, 32 units pressing every 300 ms for %d s\n", seconds);
    for (bool open : {false, true}) {
        if (open) {
            auto *w = new TCNume(nullptr);
            w->show();
            w->resize(775, 306);
        }
        const RunFigures f = Collect(host, emu, seconds);
        std::printf("  view %-6s: %6.0f pressed, %6.0f stored, %4.0f lost, %7.3f ms in the tick per result\n",
                    open ? "open" : "closed", f.pressed, f.stored, f.pressed - f.stored,
                    f.stored > 0 ? f.tickMs / f.stored : 0.0);
    }
    delete CNume.data();
    std::printf("  ring dropped: %lld\n", static_cast<long long>(host.DroppedCount()));
    host.DestroyGlobalObjects();
    emu.Stop();
    ProgramFolder::SetProgramBaseName(QString());
    return 0;
}

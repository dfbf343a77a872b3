// The collection tick's cost per stored result (day database, histories, and the numerical, wave
// and sample CSV files off or all on), and the results per second the program sustains from 32
// emulated units pressing every 300 ms with every CSV file on.
#include "DataManager.h"
#include "DemoFolder.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "TempFolder.h"
#include "UnitEmulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>

namespace {
// Both benchmarks write their demo folder from these options. The emulator settings in
// BM_EndToEnd32Units name the same network and units 1 to 32, so a change here must be made there
// too.
TDemoFolderOptions Options(const LoopbackNet &net)
{
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());   // the PC at 127.<t>.0.1
    o.units.clear();
    for (int u = 1; u <= 32; ++u)
        o.units << u;
    o.spindleWaitingInterval = 1;
    o.csv = true;           // numerical with judge limits, wave and sample files
    return o;
}

// Feeds made-up results to the tick in place of the ring; everything else is the program's.
struct FedSteps : ICollectionSteps {
    TProgramHost &host;
    // The oldest result is at the front, and each entry owns its wave until Take drops it.
    std::deque<std::pair<std::unique_ptr<VMKWAVE>, STZONEPAIR>> queue;
    bool csv = true;
    explicit FedSteps(TProgramHost &h) : host(h) {}
    int PendingCount() override { return int(queue.size()); }
    int64_t DroppedCount() override { return 0; }
    // LoadWorkRecord gets references into the front entry, so the entry is popped only after that
    // call returns. The queue must not be empty, because front() of an empty deque is undefined.
    bool Take() override
    {
        host.LoadWorkRecord(*queue.front().first, queue.front().second);
        queue.pop_front();
        return true;
    }
    TResultKey WorkKey() override { return host.WorkKey(); }
    int WorkSampleCount() override { return host.WorkSampleCount(); }
    TStoreOutcome StoreResult(const QDateTime &t) override { return host.StoreResult(t); }
    void PushResultHistory() override { host.PushResultHistory(); }
    bool WriteNumericalCsv(const QDateTime &t, QString *f) override { return host.WriteNumericalCsv(t, f); }
    void UpdateNumericalView() override { host.UpdateNumericalView(); }
    void UpdateWorkMonitor() override { host.UpdateWorkMonitor(); }
    void PushWaveHistory() override { host.PushWaveHistory(); }
    bool WriteWaveCsv(const QDateTime &t, QString *f) override { return host.WriteWaveCsv(t, f); }
    bool WriteSampleCsv(QString *f) override { return host.WriteSampleCsv(f); }
    void UpdateWaveMonitor(int u) override { host.UpdateWaveMonitor(u); }
    void UpdateMultiWave(int u) override { host.UpdateMultiWave(u); }
    // One flag answers for all three kinds of CSV file. The demo folder is written with CSV on in
    // every run, so the runs without files get their "off" from here.
    bool NumericalCsvOn() override { return csv; }
    bool WaveCsvOn() override { return csv; }
    bool SampleCsvOn() override { return csv; }
    bool DiskCheckOn() override { return true; }
    int StopSizeMB() override { return host.StopSizeMB(); }
    bool FreeSpaceMB(int64_t *f) override { return host.FreeSpaceMB(f); }
    QDateTime Now() override { return host.Now(); }
};
}

static void BM_CollectionTickPerResult(benchmark::State &state)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    WriteDemoFolder(folder.Path(), Options(net));
    TProgramHost host;
    host.CreateGlobalObjects();
    FedSteps steps(host);
    steps.csv = state.range(1) != 0;
    TCollectionTick tick(SystemClock(), 1000000);
    const int perTick = int(state.range(0));
    // Runs on across iterations, so no two results share an index or a time.
    int index = 0;
    int64_t stored = 0;
    for (auto _ : state) {
        // Building the waves stays outside the measured time; only the tick and ShowStored are
        // timed.
        state.PauseTiming();
        for (int i = 0; i < perTick; ++i) {
            auto w = std::make_unique<VMKWAVE>();
            std::memset(static_cast<void *>(w.get()), 0, sizeof(VMKWAVE));
            // Spindles go round from 1 to 32: index 31 gives 32 and index 32 gives 1 again.
            w->Nume.Spindle = index % 32 + 1;
            w->Nume.Index = index;
            // Dates count in days, so each result is one second after the one before. Starting at
            // .5, the whole day number changes at index 43200.
            w->Nume.Date = 46373.5 + index / 86400.0;
            w->SampleCount = 500;
            for (int k = 0; k < 500; ++k) {
                w->Load[k] = float(k);
                w->Stroke[k] = float(k) / 10.0f;
            }
            ++index;
            steps.queue.emplace_back(std::move(w), STZONEPAIR{});
        }
        state.ResumeTiming();
        // Adds what the tick reports as stored, not perTick, so the cost per result rests on
        // results that were really stored.
        stored += tick.Tick(steps, true).stored;
        host.ShowStored();
    }
    state.counters["results"] = double(stored);
    state.counters["csv_failing"] = tick.CsvFailing() ? 1 : 0;
    // Rate and invert together give elapsed time divided by results, in seconds: 1,000 results in
    // 0.2 s give 0.0002, which is 200 microseconds.
    state.counters["per_result_us"] =
        benchmark::Counter(double(stored), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    host.DestroyGlobalObjects();
    ProgramFolder::SetProgramBaseName(QString());
}
// Args: results per tick, CSV files off (0) or all on (1).
BENCHMARK(BM_CollectionTickPerResult)->Args({1, 0})->Args({1, 1})->Args({43, 0})->Args({43, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// 32 units press every 300 ms for 10 s; the tick runs every 400 ms as the collection timer does.
static void BM_EndToEnd32Units(benchmark::State &state)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    WriteDemoFolder(folder.Path(), Options(net));
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units.clear();
    for (int u = 1; u <= 32; ++u)
        cfg.units.push_back(u);
    unitemu::UnitEmulator emu;
    if (!emu.Start(cfg)) {
        state.SkipWithError("emulator did not start");
        return;
    }
    TProgramHost host;
    host.CreateGlobalObjects();
    host.OpenSockets();
    TCollectionTick tick(SystemClock());
    const int seconds = int(state.range(0));
    // The three totals add up over iterations, while perSecond keeps the last iteration's value.
    double perSecond = 0, lost = 0, pressed = 0, stored = 0;
    for (auto _ : state) {
        host.StartCollection();
        for (int u = 1; u <= 32; ++u)
            emu.Unit(u).AutoPress(300);
        QElapsedTimer t;
        t.start();
        // The due time moves on by 400 from the last due time, not from the clock, so a tick run
        // at 415 ms is still followed by one due at 800. After a tick longer than 400 ms the
        // overdue ones follow with one event pass between them.
        int64_t nextTick = 400;
        int storedNow = 0;
        while (t.elapsed() < seconds * 1000) {
            if (t.elapsed() >= nextTick) {
                storedNow += tick.Tick(host, true).stored;
                host.ShowStored();
                nextTick += 400;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (int u = 1; u <= 32; ++u)
            emu.Unit(u).StopAutoPress();
        // What was pressed by now and not yet polled is collected before the count.
        QElapsedTimer drain;
        drain.start();
        // Read after every unit has stopped pressing, as it is the count the drain loop waits for.
        uint64_t madeNow = 0;
        for (int u = 1; u <= 32; ++u)
            madeNow += emu.Unit(u).Stats().pressings;
        // Here ticks run without the 400 ms spacing. The 10 s limit ends the wait when results
        // never arrive, and those then count as lost.
        while (uint64_t(storedNow) < madeNow && drain.elapsed() < 10000) {
            storedNow += tick.Tick(host, true).stored;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        host.StopCollection();
        pressed += double(madeNow);
        stored += storedNow;
        // The timer is still running, so the drain counts as well: 1,060 results over 10 s of
        // pressing and 0.6 s of draining give 100 per second, not 106.
        perSecond = storedNow / (t.elapsed() / 1000.0);
        // Subtracted as doubles, because madeNow is unsigned and would wrap if more were stored
        // than pressed.
        lost += double(madeNow) - storedNow;
        for (int u = 1; u <= 32; ++u)
            emu.Unit(u).ResetStats();
    }
    state.counters["pressed"] = pressed;
    state.counters["stored"] = stored;
    state.counters["lost"] = lost;
    state.counters["results_per_s"] = perSecond;
    state.counters["ring_dropped"] = double(host.DroppedCount());
    state.counters["csv_failing"] = tick.CsvFailing() ? 1 : 0;
    host.DestroyGlobalObjects();
    emu.Stop();
    ProgramFolder::SetProgramBaseName(QString());
}
// The argument is the seconds of pressing. One iteration is fixed, since the library would
// otherwise choose the number of these long runs itself.
BENCHMARK(BM_EndToEnd32Units)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

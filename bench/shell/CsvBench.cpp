// Result texts and CSV files: formatter cells per second (a live table draws 34 x 100 cells),
// numerical CSV lines per second with the file opened, appended and closed for every line while
// it grows to 100,000 lines, and wave CSV files per second at 1,000 samples.
#include "DateText.h"
#include "ProgramFolder.h"
#include "ResultColumns.h"
#include "SystemData.h"
#include "TempFolder.h"

#include <QDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {
struct CsvRig {
    TempProgramFolder folder;
    std::unique_ptr<TSystemData> sd;
    CsvRig()
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        sd->Folder_.DataSave = folder.File(QStringLiteral("Data/"));
        QDir().mkpath(sd->Folder_.DataSave);
        sd->CsvSetting_.JudgeTable = 1;
        sd->FindWaveChannel_ = [](int code, QString *name) {
            *name = QStringLiteral("Channel %1").arg(code);
            return true;
        };
    }
    ~CsvRig()
    {
        sd.reset();
        ProgramFolder::SetProgramBaseName(QString());
    }
};

std::unique_ptr<VMKWAVE> Wave(int index, int samples)
{
    auto w = std::make_unique<VMKWAVE>();
    std::memset(static_cast<void *>(w.get()), 0, sizeof(VMKWAVE));
    VMKNUME &n = w->Nume;
    n.Spindle = index % 32 + 1;
    n.Program = 3;
    n.Index = index;
    n.P_Load = 12.345f + float(index % 100);
    n.P_Stroke = 45.67f;
    n.Cycle_time = 1.234f;
    n.Judge = JUDGE_FLAG_NG;
    n.ItemEnable = 0xFFFF;
    n.JudgeCode = 0x00020004;
    n.R1_PIO = 0x1A2B;
    n.PJ_No = 3;
    n.PJ_Result = 0x14;
    std::strcpy(n.Model_Type, "MODEL-A");
    std::strcpy(n.Serial_No, "SN0001234");
    std::strcpy(n.Work_Pos, "POS1");
    n.Date = DateText::Encode(QDate(2026, 12, 17), QTime(10, 0)) + index / 86400.0;
    w->SampleCount = int16_t(samples);
    w->SamplingInterval = 1;
    w->ExpChannel = 0x0102;
    for (int i = 0; i < samples; ++i) {
        w->Load[i] = float(i) * 0.0123f;
        w->Stroke[i] = float(i) * 0.01f;
        w->Exp1[i] = float(i) * 0.5f;
        w->Exp2[i] = -float(i) * 0.25f;
    }
    return w;
}
}

// One live table: 34 columns of 100 results, one cell at a time as the grid draws them.
static void BM_FormatResultCells(benchmark::State &state)
{
    CsvRig rig;
    std::vector<std::unique_ptr<VMKWAVE>> rows;
    for (int i = 0; i < 100; ++i)
        rows.push_back(Wave(i, 0));
    int64_t cells = 0;
    for (auto _ : state) {
        for (const auto &row : rows)
            for (int c = 0; c < kResultColumnCount; ++c)
                benchmark::DoNotOptimize(rig.sd->FormatResultText(row->Nume, ResultColumnMask(c)));
        cells += 100 * kResultColumnCount;
    }
    state.counters["cells_per_s"] = benchmark::Counter(double(cells), benchmark::Counter::kIsRate);
    state.counters["tables_per_s"] =
        benchmark::Counter(double(cells) / (100 * kResultColumnCount), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormatResultCells)->Unit(benchmark::kMillisecond)->UseRealTime();

// The day file opened, appended to and closed for every line, up to 100,000 lines (60 fields).
static void BM_NumericalCsvLines(benchmark::State &state)
{
    CsvRig rig;
    auto w = Wave(1, 0);
    const double day = DateText::Encode(QDate(2026, 12, 17));
    int64_t lines = 0, failed = 0;
    for (auto _ : state) {
        w->Nume.Index = int32_t(lines);
        if (!rig.sd->WriteNumericalCsv(QString(), *w, w->Nume, day))
            ++failed;
        ++lines;
    }
    state.counters["lines_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["failed"] = double(failed);
}
BENCHMARK(BM_NumericalCsvLines)->Iterations(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A wave file of 1,000 samples per result, each a new file in the day folder.
static void BM_WaveCsvFiles(benchmark::State &state)
{
    CsvRig rig;
    auto w = Wave(1, 1000);
    const double day = DateText::Encode(QDate(2026, 12, 17));
    int64_t files = 0, failed = 0;
    for (auto _ : state) {
        w->Nume.Index = int32_t(files);
        if (!rig.sd->WriteWaveCsv(*w, day))
            ++failed;
        ++files;
    }
    state.counters["files_per_s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    state.counters["failed"] = double(failed);
}
BENCHMARK(BM_WaveCsvFiles)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The sample file of 1,000 samples, replaced whole for every result.
static void BM_SampleCsvFile(benchmark::State &state)
{
    CsvRig rig;
    SetFieldText(rig.sd->CsvSetting_.SampleCSV_FileName, rig.folder.File(QStringLiteral("sample.csv")));
    auto w = Wave(1, 1000);
    int64_t files = 0, failed = 0;
    for (auto _ : state) {
        if (!rig.sd->WriteSampleCsv(*w))
            ++failed;
        ++files;
    }
    state.counters["files_per_s"] = benchmark::Counter(double(files), benchmark::Counter::kIsRate);
    state.counters["failed"] = double(failed);
}
BENCHMARK(BM_SampleCsvFile)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Post-judge figures: one Judge of a 1,000-sample wave with every item in use (target < 100 us);
// LoadRegistered + Judge as a receive thread answers a request, beside plain reads of the same two
// files (target < 5 ms); judging 10,000 results stored in a day file, beside reading them alone
// (target: at most twice the read, and under 2 s).
#include "Compress.h"
#include "DBModule.h"
#include "DateText.h"
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiles.h"
#include "ProgramFolder.h"
#include "StoredWaves.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStoredRows = 10000;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The demo file: four frames in modes Peak, Pass, Non-Pass and 3, bottom, load rate and a zone
// of 64 points on both lines.
std::unique_ptr<STPOSTJUDGEFILE> DemoRecord()
{
    auto r = std::make_unique<STPOSTJUDGEFILE>();
    MakeDemoPostJudgeFile(*r);
    return r;
}

// A program folder with the demo file registered under 7, and a day file of 10,000 stored
// results with 1,000-sample waves (default and 20 kN pressings in turn), made once per run.
struct Files {
    // Deletes the folder with the day file in it when this object is destroyed, which for the one
    // in Shared() is at program exit.
    QTemporaryDir dir {QDir::tempPath() + QStringLiteral("/varomek-bench-XXXXXX")};
    QString dpj, day;
    Files()
    {
        // Set before the calls below that are given no path of their own.
        ProgramFolder::SetPath(dir.path());
        TPostJudgeFiles::CreateFolder();
        dpj = TPostJudgeFiles::Folder() + QStringLiteral("/demo.dpj");
        TPostJudgeFiles::WriteFile(dpj, *DemoRecord());
        const TPostJudge engine;
        auto list = std::make_unique<STPOSTJUDGEREGIST>();
        // Clears the whole list, so that slot 7 is the only one given a path before it is saved.
        std::memset(static_cast<void *>(list.get()), 0, sizeof(STPOSTJUDGEREGIST));
        TPostJudge::SetRegisteredPath(*list, 7, dpj);
        // Puts the list on disk, where LoadRegistered(7) and the plain reads of the request
        // benchmark look for it.
        engine.LoadSaveRegistration(*list, 1);

        const auto started = Clock::now();
        day = dir.filePath(QStringLiteral("2024-05-01-SP.db"));
        TDBModule db;
        // TDBModule makes the file with its Data table, then lets go of its connection before the
        // rows are written through a separate one.
        db.OpenOrCreate(day);
        db.ReleaseKeptConnection();
        sqlite3 *sql = nullptr;
        sqlite3_open(QFile::encodeName(day).constData(), &sql);
        // One transaction for all the rows; otherwise each insert would be committed by itself,
        // 10,000 times.
        sqlite3_exec(sql, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(sql, "insert into Data (SpNo, PrNo, Indx, TJud, Dttm, WaveCnt, Numerical, Wave) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
        auto wave = std::make_unique<VMKWAVE>();
        TCompress zip;
        std::vector<uint8_t> blob(WAVE_BLOB_SIZE), packed(DB_WORK_BUFFER_SIZE);
        uint8_t numerical[NUMERICAL_BLOB_SIZE];
        QByteArray waves[2];
        // The two waves are converted and compressed once here and shared by the rows, which keeps
        // the set-up short.
        for (int k = 0; k < 2; ++k) {
            MakeDemoPressing(*wave, k ? 20.0 : DEMO_PEAK_LOAD, WAVE_SAMPLE_MAX);
            db.ConvertWaveBlob(*wave, blob.data(), true);
            const int n = zip.Compress(blob.data(), WAVE_BLOB_SIZE, int(packed.size()), packed.data());
            waves[k] = QByteArray(reinterpret_cast<const char *>(packed.data()), n);
        }
        const double start = DateText::Encode(QDate(2024, 5, 1), QTime(6, 0));
        for (int i = 0; i < kStoredRows; ++i) {
            // Made with 0 samples because the stored wave comes from waves[], so WaveCnt is set by
            // hand below. Odd rows use 20.0 here and waves[1] there, which keeps the numbers and
            // the wave of a row in step.
            MakeDemoPressing(*wave, i % 2 ? 20.0 : DEMO_PEAK_LOAD, 0);
            VMKNUME &n = wave->Nume;
            // Goes round 1 to 32: row 0 gets 1, row 31 gets 32, row 32 gets 1 again.
            n.Spindle = 1 + i % 32;
            n.Program = 1;
            n.Index = i;
            n.Judge = JUDGE_FLAG_OK;
            n.WaveCnt = WAVE_SAMPLE_MAX;
            // A day has 864,000 tenths of a second, so rows lie 0.1 s apart. The last, row 9,999,
            // falls 999.9 s after 06:00, still on the day in the file's name.
            n.Date = start + i / 864000.0;
            db.ConvertNumericalBlob(n, numerical, true, NUMERICAL_BLOB_SIZE);
            const QByteArray stamp = TDBModule::TimestampText(n.Date).toUtf8();
            const QByteArray &w = waves[i % 2];
            sqlite3_bind_int(st, 1, n.Spindle);
            sqlite3_bind_int(st, 2, n.Program);
            sqlite3_bind_int(st, 3, n.Index);
            // The cast keeps a flag value with its top bit set from being stored as a negative
            // number.
            sqlite3_bind_int(st, 4, uint16_t(n.Judge));
            sqlite3_bind_text(st, 5, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 6, WAVE_SAMPLE_MAX);
            sqlite3_bind_blob(st, 7, numerical, NUMERICAL_BLOB_SIZE, SQLITE_TRANSIENT);
            // SQLite need not copy the wave, since waves[] outlives the statement. The time stamp
            // above is gone after each pass, hence SQLITE_TRANSIENT there.
            sqlite3_bind_blob(st, 8, w.constData(), int(w.size()), SQLITE_STATIC);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
        }
        // Finalized before the close, because sqlite3_close refuses while a statement is still
        // open.
        sqlite3_finalize(st);
        sqlite3_exec(sql, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(sql);
        std::printf("# %d-row day file made in %.1f s\n", kStoredRows, Seconds(started, Clock::now()));
    }
};

Files &Shared()
{
    // Built on the first call, so a run filtered to the plain Judge benchmark does not pay for the
    // day file.
    static Files files;
    return files;
}

void BM_JudgeThousandSamplesEveryItem(benchmark::State &state)
{
    const auto record = DemoRecord();
    auto wave = std::make_unique<VMKWAVE>();
    MakeDemoPressing(*wave, DEMO_PEAK_LOAD, WAVE_SAMPLE_MAX);
    const TPostJudge engine;
    int16_t ng = 0;
    for (auto _ : state) {
        float bottom = 0, rate = 0;
        ng = engine.Judge(*record, *wave, &bottom, &rate);
        // Keeps the compiler from dropping work whose results nothing else reads.
        benchmark::DoNotOptimize(bottom);
        benchmark::DoNotOptimize(rate);
    }
    // The outcome of the last pass, shown so that a change in speed can be told from a change in
    // verdict.
    state.counters["ng_bits"] = ng;
    state.counters["target_us"] = 100;
}
BENCHMARK(BM_JudgeThousandSamplesEveryItem)->Unit(benchmark::kMicrosecond);

// A request as a receive thread answers it (the adapter: clear, LoadRegistered, Judge), and plain
// whole-file reads of the registration list and the .dpj into buffers.
void BM_RequestBesidePlainReads(benchmark::State &state)
{
    // Fetched before the timed loop, so making the files is not counted.
    Files &files = Shared();
    auto record = std::make_unique<STPOSTJUDGEFILE>();
    auto wave = std::make_unique<VMKWAVE>();
    MakeDemoPressing(*wave, 20.0, WAVE_SAMPLE_MAX);
    const TPostJudge engine;
    std::vector<char> list(sizeof(STPOSTJUDGEREGIST)), dpj(sizeof(STPOSTJUDGEFILE));
    const QByteArray listPath = QFile::encodeName(TPostJudge::RegistrationPath());
    const QByteArray dpjPath = QFile::encodeName(files.dpj);
    double ours = 0, plain = 0;
    int wrong = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::memset(static_cast<void *>(record.get()), 0, sizeof(STPOSTJUDGEFILE));
        // A failed load gives -1, which the check below counts as wrong.
        const int16_t ng = engine.LoadRegistered(7, *record) ? engine.Judge(*record, *wave) : int16_t(-1);
        const auto t1 = Clock::now();
        size_t got = 0;
        for (const auto &[path, buffer] : {std::pair(listPath, &list), std::pair(dpjPath, &dpj)}) {
            if (FILE *f = std::fopen(path.constData(), "rb")) {
                // Reads at most one record's size, and a file that does not open adds nothing. The
                // total therefore matches the two buffer sizes only when both files gave a full
                // record.
                got += std::fread(buffer->data(), 1, buffer->size(), f);
                std::fclose(f);
            }
        }
        const auto t2 = Clock::now();
        // Checks the outcome outside both timed spans: the 20.0 pressing must fail on frame 1 and
        // both plain reads must be complete, or the timings compare different work.
        if (ng != PJ_NG_FRAME1 || got != list.size() + dpj.size())
            ++wrong;
        ours += Seconds(t0, t1);
        plain += Seconds(t1, t2);
    }
    const double n = double(state.iterations());
    state.counters["request_ms"] = 1e3 * ours / n;
    state.counters["plain_reads_ms"] = 1e3 * plain / n;
    // The iteration count cancels out here, so the sums are divided directly.
    state.counters["ratio_to_plain"] = ours / plain;
    state.counters["target_ms"] = 5;
    state.counters["wrong"] = wrong;
}
BENCHMARK(BM_RequestBesidePlainReads)->Unit(benchmark::kMicrosecond);

// Each iteration reads the 10,000 stored results once alone and once judging every one.
void BM_JudgeTenThousandStoredResults(benchmark::State &state)
{
    Files &files = Shared();
    const auto record = DemoRecord();
    const TPostJudge engine;
    double read = 0, judged = 0;
    int rows = 0, ngRows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int readRows = 0;
        // The callback does next to nothing, so this pass times the walk through the file; the
        // second pass makes the same walk and adds Judge.
        ForEachStoredWave(files.day, 0, [&](const VMKWAVE &w) { readRows += ClampedSampleCount(w) > 0; });
        const auto t1 = Clock::now();
        // Set back for each iteration, so the counter reports one pass over the file and not the
        // sum of three.
        ngRows = 0;
        const TStoredWaveWalk walk = ForEachStoredWave(files.day, 0, [&](const VMKWAVE &w) {
            ngRows += engine.Judge(*record, w) != 0;
        });
        const auto t2 = Clock::now();
        rows = walk.Rows;
        read += Seconds(t0, t1);
        judged += Seconds(t1, t2);
        benchmark::DoNotOptimize(readRows);
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["ng_rows"] = ngRows;
    state.counters["read_s"] = read / n;
    state.counters["read_and_judge_s"] = judged / n;
    // Includes the read on both sides: 0.6 s alone and 0.9 s with judging give 1.5, meaning
    // judging added half the read time.
    state.counters["ratio_to_read"] = judged / read;
    state.counters["target_ratio"] = 2;
    state.counters["target_s"] = 2;
}
// Fixed at three iterations, since each one walks the 10,000 rows twice.
BENCHMARK(BM_JudgeTenThousandStoredResults)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Day database figures, each beside plain SQLite statements doing the same work on the same
// file: storing results with 1,000-sample 4-channel waves and zones into an empty file and
// into one of 100,000 rows, counting with a condition, reading and decoding every row.
#include "Compress.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Also the base for the row numbers used later: the fixture takes 0 to 99,999, and the store into
// the full file starts above that.
constexpr int kFullRows = 100000;

double DayStart()
{
    return DateText::Encode(QDate(2024, 5, 1), QTime(6, 0));
}

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The plain side: one connection with prepared statements, the same blob codecs and zlib.
class PlainStore {
public:
    // Expects a file that already holds the Data table. The statements are compiled here, and
    // SQLite can't prepare one against a table that does not exist, so callers run OpenOrCreate on
    // the path first.
    explicit PlainStore(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        // StoreInto keeps a TDBModule and this connection writing to the same file. A lock held by
        // the other side is waited for up to 5 seconds instead of failing the step at once.
        sqlite3_busy_timeout(db_, 5000);
        // This setting belongs to the connection and is not kept in the file, so it has to be
        // given again on each open.
        sqlite3_exec(db_, "pragma synchronous = normal", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "select RecNo from Data where SpNo = ? and Indx = ? and Dttm = ?",
                           -1, &exists_, nullptr);
        sqlite3_prepare_v2(db_, "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, "
                                "StationNo, WorkPosName, Dttm, WaveCnt, Numerical, Wave) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert_, nullptr);
        sqlite3_prepare_v2(db_, "update Data set ZoneData = ? where SpNo = ? and Indx = ? and Dttm = ?",
                           -1, &zone_, nullptr);
    }
    // Statements go before the connection: sqlite3_close refuses to close while any are left.
    // Finalizing a null statement does nothing, so one that failed to prepare is no problem here.
    ~PlainStore()
    {
        sqlite3_finalize(exists_);
        sqlite3_finalize(insert_);
        sqlite3_finalize(zone_);
        sqlite3_close(db_);
    }
    sqlite3 *Db() const { return db_; }

    // Looks the key up, inserts the row only if it is absent, then writes ZoneData by the same
    // key. A key already present keeps its other columns. Without a surrounding transaction the
    // insert and the update each commit on their own, so a new result costs two commits.
    bool Store(TDBModule &codec, VMKWAVE &wave, const STZONEPAIR &zone)
    {
        const QByteArray stamp = TDBModule::TimestampText(wave.Nume.Date).toUtf8();
        BindKey(exists_, 1, wave.Nume, stamp);
        const bool there = sqlite3_step(exists_) == SQLITE_ROW;
        // A statement left standing on a row keeps its read open. The reset ends it before the
        // writes and readies the statement for the next call.
        sqlite3_reset(exists_);
        if (!there) {
            uint8_t numerical[NUMERICAL_BLOB_SIZE];
            codec.ConvertNumericalBlob(wave.Nume, numerical, true, NUMERICAL_BLOB_SIZE);
            codec.ConvertWaveBlob(wave, blob_, true);
            // Goes in as the room in packed_ and comes back as the compressed size, which is the
            // length bound to the Wave column below.
            uLongf packed = sizeof packed_;
            compress2(packed_, &packed, blob_, WAVE_BLOB_SIZE, COMPRESS_LEVEL);
            sqlite3_bind_int(insert_, 1, wave.Nume.Spindle);
            sqlite3_bind_int(insert_, 2, wave.Nume.Program);
            sqlite3_bind_int(insert_, 3, wave.Nume.Index);
            // The cast keeps the stored number within 0 to 65535: a 16-bit value of 0x8000 goes in
            // as 32768, not as -32768.
            sqlite3_bind_int(insert_, 4, uint16_t(wave.Nume.Judge));
            // SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so wave, stamp,
            // numerical and packed_ must stay unchanged until the step is done. The -1 takes the
            // text up to its terminating zero.
            sqlite3_bind_text(insert_, 5, wave.Nume.Model_Type, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert_, 6, wave.Nume.Serial_No, -1, SQLITE_STATIC);
            sqlite3_bind_int(insert_, 7, wave.Nume.Utility1);
            sqlite3_bind_text(insert_, 8, wave.Nume.Work_Pos, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert_, 9, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
            sqlite3_bind_int(insert_, 10, wave.SampleCount);
            sqlite3_bind_blob(insert_, 11, numerical, NUMERICAL_BLOB_SIZE, SQLITE_STATIC);
            sqlite3_bind_blob(insert_, 12, packed_, int(packed), SQLITE_STATIC);
            const int rc = sqlite3_step(insert_);
            // A reset does not clear the bindings, and the one for numerical points into this
            // block's stack. The next insert therefore has to bind all twelve parameters again
            // before it steps.
            sqlite3_reset(insert_);
            if (rc != SQLITE_DONE)
                return false;
        }
        // packed_ is used a second time. This must stay after the insert's step, since until then
        // the Wave parameter points at the same bytes.
        uLongf packed = sizeof packed_;
        compress2(packed_, &packed, reinterpret_cast<const Bytef *>(&zone), ZONE_BLOCK_SIZE,
                  COMPRESS_LEVEL);
        sqlite3_bind_blob(zone_, 1, packed_, int(packed), SQLITE_STATIC);
        // Parameter 1 is the zone blob, so the key takes 2, 3 and 4.
        BindKey(zone_, 2, wave.Nume, stamp);
        const int rc = sqlite3_step(zone_);
        sqlite3_reset(zone_);
        return rc == SQLITE_DONE;
    }

private:
    // Binds SpNo, Indx and Dttm to three parameters in a row starting at first. Both statements
    // that use it must name the columns in that order. The stamp is not copied and has to outlive
    // the step.
    static void BindKey(sqlite3_stmt *st, int first, const VMKNUME &n, const QByteArray &stamp)
    {
        sqlite3_bind_int(st, first, n.Spindle);
        sqlite3_bind_int(st, first + 1, n.Index);
        sqlite3_bind_text(st, first + 2, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
    }

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *exists_ = nullptr;
    sqlite3_stmt *insert_ = nullptr;
    sqlite3_stmt *zone_ = nullptr;
    // Scratch space for one Store call: blob_ takes the wave before compression, packed_ the
    // compressed bytes. Calls on one object must not overlap.
    uint8_t blob_[WAVE_BLOB_SIZE];
    uint8_t packed_[DB_WORK_BUFFER_SIZE];
};

// The shared fixture: a temporary folder with a day file of 100,000 rows, made once per run
// with one bulk transaction (50 distinct waves repeat; every row has its own key).
struct Files {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/varomek-bench-XXXXXX")};
    QString full;
    Files()
    {
        full = dir.filePath(QStringLiteral("full.db"));
        TDBModule db;
        // Makes the file and its table, which PlainStore needs before it can prepare its
        // statements.
        db.OpenOrCreate(full);
        db.ReleaseKeptConnection();
        const auto started = Clock::now();
        PlainStore plain(full);
        // Without this, each of the 100,000 inserts would be a transaction with its own commit.
        sqlite3_exec(plain.Db(), "begin", nullptr, nullptr, nullptr);
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR zone;
        std::vector<QByteArray> waves;
        TCompress zip;
        std::vector<uint8_t> blob(WAVE_BLOB_SIZE);
        std::vector<uint8_t> packed(DB_WORK_BUFFER_SIZE);
        // The waves are converted and compressed once here, and row i later takes number i % 50,
        // so row 123 gets wave 23.
        for (int i = 0; i < 50; ++i) {
            MakeDemoResult(i, DayStart(), WAVE_SAMPLE_MAX, wave.get(), &zone);
            db.ConvertWaveBlob(*wave, blob.data(), true);
            const int n = zip.Compress(blob.data(), WAVE_BLOB_SIZE, int(packed.size()), packed.data());
            waves.emplace_back(reinterpret_cast<const char *>(packed.data()), n);
        }
        // zone still holds what the last pass, i = 49, left in it. This one blob goes into every
        // row.
        const int zoneLength = zip.Compress(&zone, ZONE_BLOCK_SIZE, int(packed.size()), packed.data());
        const QByteArray zoneBlob(reinterpret_cast<const char *>(packed.data()), zoneLength);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(plain.Db(), "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, "
                                       "StationNo, WorkPosName, Dttm, WaveCnt, Numerical, Wave, ZoneData) "
                                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
        uint8_t numerical[NUMERICAL_BLOB_SIZE];
        for (int i = 0; i < kFullRows; ++i) {
            // Asks for no samples, because only the numerical part is used from here; the wave
            // comes from the prepared blobs.
            MakeDemoResult(i, DayStart(), 0, wave.get(), &zone);
            db.ConvertNumericalBlob(wave->Nume, numerical, true, NUMERICAL_BLOB_SIZE);
            const QByteArray stamp = TDBModule::TimestampText(wave->Nume.Date).toUtf8();
            const QByteArray &w = waves[size_t(i % 50)];
            sqlite3_bind_int(st, 1, wave->Nume.Spindle);
            sqlite3_bind_int(st, 2, wave->Nume.Program);
            sqlite3_bind_int(st, 3, wave->Nume.Index);
            sqlite3_bind_int(st, 4, uint16_t(wave->Nume.Judge));
            sqlite3_bind_text(st, 5, wave->Nume.Model_Type, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 6, wave->Nume.Serial_No, -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 7, wave->Nume.Utility1);
            sqlite3_bind_text(st, 8, wave->Nume.Work_Pos, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 9, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
            // Bound from the constant and not from wave, which was made with 0 samples, so that
            // the count matches the prepared blob.
            sqlite3_bind_int(st, 10, WAVE_SAMPLE_MAX);
            sqlite3_bind_blob(st, 11, numerical, NUMERICAL_BLOB_SIZE, SQLITE_STATIC);
            sqlite3_bind_blob(st, 12, w.constData(), int(w.size()), SQLITE_STATIC);
            sqlite3_bind_blob(st, 13, zoneBlob.constData(), int(zoneBlob.size()), SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(plain.Db(), "commit", nullptr, nullptr, nullptr);
        std::printf("# %d-row day file made in %.1f s (%.0f MB)\n", kFullRows,
                    Seconds(started, Clock::now()), QFileInfo(full).size() / 1e6);
    }
};

// The file is built on the first call, so a run that needs only the empty file never pays for it.
// The benchmarks call this ahead of their timed loops.
Files &Shared()
{
    static Files files;
    return files;
}

// StoreResult + StoreZoneData of one result per iteration; the plain side stores a result of
// another index into the same file.
void StoreInto(benchmark::State &state, const QString &path, int firstIndex)
{
    TDBModule db;
    PlainStore plain(path);
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    // Time is summed by hand for each side. The framework's own figure covers both sides and the
    // making of the demo results, so the counters are the ones to compare.
    double ours = 0;
    double base = 0;
    int i = firstIndex;
    int failed = 0;
    for (auto _ : state) {
        MakeDemoResult(i, DayStart(), WAVE_SAMPLE_MAX, wave.get(), &zone);
        auto t0 = Clock::now();
        // If StoreResult fails, StoreZoneData is not tried and the result counts as one failure.
        if (!db.StoreResult(path, *wave) || !db.StoreZoneData(path, *wave, zone))
            ++failed;
        auto t1 = Clock::now();
        // The offset keeps the two sides' results apart: from 0, ours takes 0, 1, 2 and the plain
        // side 5000000, 5000001, 5000002. On a shared key the plain side would find the row and
        // skip its insert.
        MakeDemoResult(i + 5000000, DayStart(), WAVE_SAMPLE_MAX, wave.get(), &zone);
        auto t2 = Clock::now();
        if (!plain.Store(db, *wave, zone))
            ++failed;
        auto t3 = Clock::now();
        ours += Seconds(t0, t1);
        base += Seconds(t2, t3);
        ++i;
    }
    const double n = double(i - firstIndex);
    state.counters["ours_results_per_s"] = n / ours;
    state.counters["plain_results_per_s"] = n / base;
    // A ratio of times, so below 1 means ours was faster, while for the two rates above higher is
    // better.
    state.counters["ratio_ours_to_plain_time"] = ours / base;
    state.counters["failed"] = failed;
}

void BM_StoreIntoEmptyFile(benchmark::State &state)
{
    // Declared before db, so it is destroyed after it and the folder is removed once db is gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.db"));
    TDBModule db;
    db.OpenOrCreate(path);
    StoreInto(state, path, 0);
}
BENCHMARK(BM_StoreIntoEmptyFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StoreInto100kFile(benchmark::State &state)
{
    // Starts at 1,100,000, clear of the fixture's rows. What is stored stays in the shared file,
    // so benchmarks that run later see more than 100,000 rows.
    StoreInto(state, Shared().full, kFullRows + 1000000);
}
BENCHMARK(BM_StoreInto100kFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The condition must hold exactly one question mark, since both sides bind value as its single
// parameter.
void Count(benchmark::State &state, const char *where, int value)
{
    const QString path = Shared().full;
    TDBModule db;
    sqlite3 *raw = nullptr;
    // Without the create flag a missing file is an error, not a new empty database.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QByteArray("select count(*) from Data ") + where;
    // Compiled once outside the loop, so the plain time covers only bind, step, read and reset.
    sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr);
    double ours = 0;
    double base = 0;
    int64_t n = 0;
    int mismatches = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const int a = db.CountRecords(path, TSqlStatement(QString::fromLatin1(where), {TSqlValue::Int(value)}));
        auto t1 = Clock::now();
        sqlite3_bind_int(st, 1, value);
        sqlite3_step(st);
        const int b = sqlite3_column_int(st, 0);
        // Needed before the next pass, as SQLite rejects a bind on a statement that has been
        // stepped and not reset.
        sqlite3_reset(st);
        auto t2 = Clock::now();
        // Adds 1 when the counts differ or when ours is not positive. Two sides agreeing on 0
        // would prove nothing, so that counts as wrong too.
        mismatches += a != b || a <= 0;
        ours += Seconds(t0, t1);
        base += Seconds(t1, t2);
        ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    state.counters["ours_ms"] = 1000 * ours / double(n);
    state.counters["plain_ms"] = 1000 * base / double(n);
    state.counters["ratio_ours_to_plain_time"] = ours / base;
    state.counters["wrong_counts"] = mismatches;
}

void BM_CountUnitOf100k(benchmark::State &state)
{
    Count(state, "where SpNo = ?", 7);
}
BENCHMARK(BM_CountUnitOf100k)->Unit(benchmark::kMillisecond);

void BM_CountJudgeOf100k(benchmark::State &state)
{
    Count(state, "where TJud = ?", 8);   // not a leading key column: the whole covering index is read
}
BENCHMARK(BM_CountJudgeOf100k)->Unit(benchmark::kMillisecond);

void BM_ReadAndDecode100k(benchmark::State &state)
{
    const QString path = Shared().full;
    TDBModule db;
    auto wave = std::make_unique<VMKWAVE>();
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE);
    double ours = 0;
    double base = 0;
    int rowsOurs = 0;
    int rowsPlain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Set back on each pass, so the rows counter shows the last pass and not the sum of both.
        rowsOurs = 0;
        for (bool row = db.OpenQuery(path, TSqlStatement()); row; row = db.NextRecord())
            rowsOurs += db.ReadNumericalAndWave(*wave) ? 1 : 0;
        db.CloseQuery();
        auto t1 = Clock::now();
        // Opening and preparing are inside the timed part here because OpenQuery is inside it on
        // our side.
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *st = nullptr;
        // With a star the column numbers follow the table's own order: the reads below rely on
        // Numerical being 11 and Wave 12.
        sqlite3_prepare_v2(raw, "select * from Data", -1, &st, nullptr);
        rowsPlain = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The codec works both ways through one non-const pointer; false makes it read the
            // blob into the struct. SQLite's pointer holds only until the next step, so the row is
            // decoded before moving on.
            db.ConvertNumericalBlob(wave->Nume, const_cast<uint8_t *>(static_cast<const uint8_t *>(
                                        sqlite3_column_blob(st, 11))), false, sqlite3_column_bytes(st, 11));
            // uncompress overwrites this with the size it produced, so the full room is given
            // again for each row.
            uLongf length = WAVE_BLOB_SIZE;
            if (uncompress(blob.data(), &length, static_cast<const Bytef *>(sqlite3_column_blob(st, 12)),
                           uLong(sqlite3_column_bytes(st, 12))) == Z_OK
                && db.ConvertWaveBlob(*wave, blob.data(), false) > 0)
                ++rowsPlain;
        }
        sqlite3_finalize(st);
        sqlite3_close(raw);
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        base += Seconds(t1, t2);
    }
    const double n = double(state.iterations());
    state.counters["rows"] = rowsOurs;
    state.counters["rows_plain"] = rowsPlain;
    state.counters["ours_s"] = ours / n;
    state.counters["plain_s"] = base / n;
    state.counters["ratio_ours_to_plain_time"] = ours / base;
}
// A fixed count, since each pass reads and decodes the whole file twice, once per side.
BENCHMARK(BM_ReadAndDecode100k)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

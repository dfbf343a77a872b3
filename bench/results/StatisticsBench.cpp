// Statistics of one item over 99,999 values of a 100,000-row day file (with waves and zones, as
// the collection stores them), end to end: the rows in time order, their numerical part decoded,
// the values accumulated. Beside it, in the same run, a plain select of the same column in the
// same order with the same decoding and nothing else; prints both and their ratio.
#include "Compress.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "Statistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The day file, written in one transaction; the waves are 50 compressed demo waves in turn.
bool MakeDayFile(const QString &path)
{
    TDBModule db;
    db.OpenOrCreate(path);
    db.ReleaseKeptConnection();
    sqlite3 *raw = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &raw) != SQLITE_OK)
        return false;
    sqlite3_exec(raw, "begin", nullptr, nullptr, nullptr);
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    TCompress zip;
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE), packed(DB_WORK_BUFFER_SIZE);
    std::vector<QByteArray> waves;
    const double day = DateText::Encode(QDate(2024, 5, 1), QTime(6, 0));
    for (int i = 0; i < 50; ++i) {
        MakeDemoResult(i, day, WAVE_SAMPLE_MAX, wave.get(), &zone);
        db.ConvertWaveBlob(*wave, blob.data(), true);
        const int n = zip.Compress(blob.data(), WAVE_BLOB_SIZE, int(packed.size()), packed.data());
        waves.emplace_back(reinterpret_cast<const char *>(packed.data()), n);
    }
    const int zoneLength = zip.Compress(&zone, ZONE_BLOCK_SIZE, int(packed.size()), packed.data());
    const QByteArray zoneBlob(reinterpret_cast<const char *>(packed.data()), zoneLength);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, "
                            "Dttm, WaveCnt, Numerical, Wave, ZoneData) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    uint8_t numerical[NUMERICAL_BLOB_SIZE];
    for (int i = 0; i < kRows; ++i) {
        // Stored out of time order, as a day with re-collected results is.
        const int k = (i * 7919) % kRows;
        MakeDemoResult(k, day, 0, wave.get(), &zone);
        db.ConvertNumericalBlob(wave->Nume, numerical, true, NUMERICAL_BLOB_SIZE);
        const QByteArray stamp = TDBModule::TimestampText(wave->Nume.Date).toUtf8();
        const QByteArray &w = waves[size_t(k % 50)];
        sqlite3_bind_int(st, 1, wave->Nume.Spindle);
        sqlite3_bind_int(st, 2, wave->Nume.Program);
        sqlite3_bind_int(st, 3, wave->Nume.Index);
        sqlite3_bind_int(st, 4, uint16_t(wave->Nume.Judge));
        sqlite3_bind_text(st, 5, wave->Nume.Model_Type, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, wave->Nume.Serial_No, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 7, wave->Nume.Utility1);
        sqlite3_bind_text(st, 8, wave->Nume.Work_Pos, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 9, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 10, WAVE_SAMPLE_MAX);
        sqlite3_bind_blob(st, 11, numerical, NUMERICAL_BLOB_SIZE, SQLITE_STATIC);
        sqlite3_bind_blob(st, 12, w.constData(), int(w.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 13, zoneBlob.constData(), int(zoneBlob.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const bool ok = sqlite3_exec(raw, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return ok;
}

// The plain side: the same column in the same order, decoded, the value taken; no statistics.
double PlainSelect(const QString &path, TDBModule &codec, int target, int *rows, double *sum)
{
    const auto t0 = Clock::now();
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, "select RecNo, Numerical from Data order by Dttm", -1, &st, nullptr);
    VMKNUME n;
    *rows = 0;
    *sum = 0;
    while (*rows < target && sqlite3_step(st) == SQLITE_ROW) {
        uint8_t blob[NUMERICAL_BLOB_SIZE] = {};
        const int length = std::min(sqlite3_column_bytes(st, 1), NUMERICAL_BLOB_SIZE);
        std::copy_n(static_cast<const uint8_t *>(sqlite3_column_blob(st, 1)), length, blob);
        if (codec.ConvertNumericalBlob(n, blob, false, length) > 0) {
            *sum += n.P_Load;
            ++*rows;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return Seconds(t0, Clock::now());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varomek-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("day.db"));
    auto made = Clock::now();
    if (!MakeDayFile(path)) {
        std::fprintf(stderr, "the day file could not be made\n");
        return 1;
    }
    std::printf("# %d-row day file made in %.1f s (%.0f MB)\n", kRows, Seconds(made, Clock::now()),
                QFileInfo(path).size() / 1e6);

    TStatisticsInputs in;
    in.item = 0;
    in.refMin = 4000;
    in.refMax = 6000;
    in.target = STATISTICS_TARGET_ALL;
    in.width = 0.5f;
    TDBModule db;
    double ours = 1e9, plain = 1e9;
    int rows = 0;
    double plainSum = 0;
    STSTATISTICS record {};
    // Best of three each, alternating, so the page cache serves both alike.
    for (int run = 0; run < 3; ++run) {
        const auto t0 = Clock::now();
        TStatisticsCalculation calc(db);
        calc.Open(path, TSqlStatement(), in);
        calc.Run();
        calc.Finish();
        ours = std::min(ours, Seconds(t0, Clock::now()));
        record = calc.Record();
        plain = std::min(plain, PlainSelect(path, db, in.target, &rows, &plainSum));
    }
    std::printf("statistics of %d values: %.3f s (mean %.2f, sigma %.3f, %d subgroups)\n", record.Count, ours,
                double(record.Mean), double(record.Sigma), record.Subgroups);
    std::printf("plain select and decode of %d values: %.3f s (mean %.2f)\n", rows, plain, plainSum / std::max(rows, 1));
    std::printf("ratio statistics / plain: %.2f (target: statistics under 2 s)\n", ours / plain);
    return record.Count == STATISTICS_TARGET_ALL ? 0 : 1;
}

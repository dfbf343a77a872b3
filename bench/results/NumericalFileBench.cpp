// The numerical file window's work on a day file of 100,000 rows with waves, each figure beside a
// plain select and decode of the same list columns in the same run (the baseline):
//   - the load: time to the first screen (target < 0.5 s) and to the whole list (target < 3 s);
//   - the count of a search with LIKE, a time window and an SP one-of (target < 1 s);
//   - sorting the 100,000 listed results by text and by date;
//   - the load of a day file whose rows are not in time order (target < 3 s and <= 2 x the same
//     order read on one kept connection);
//   - Save of the list into a new day file beside ATTACH + INSERT ... SELECT of the same rows
//     (target <= 2 x);
//   - the CSV export of the list.
// An optional first argument gives a smaller row count for a quick run.
#include "Compress.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "Progress.h"
#include "ProgramFolder.h"
#include "ResultList.h"
#include "ResultListLoad.h"
#include "ResultListOutputs.h"
#include "ResultSearch.h"
#include "SystemData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
int kRows = 100000;
constexpr int kFirstScreen = 20;        // the rows a 306-pixel window shows

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// 100,000 rows in one bulk transaction (50 distinct waves repeat; every row has its own key).
// shuffled: the rows go in out of time order (as re-collected or joined files hold them).
void MakeFile(const QString &path, bool shuffled = false)
{
    TDBModule db;
    db.OpenOrCreate(path);
    db.ReleaseKeptConnection();
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_exec(raw, "begin", nullptr, nullptr, nullptr);
    const double dayStart = DateText::Encode(QDate(2024, 5, 1), QTime(6, 0));
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    std::vector<QByteArray> waves;
    TCompress zip;
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE);
    std::vector<uint8_t> packed(DB_WORK_BUFFER_SIZE);
    for (int i = 0; i < 50; ++i) {
        MakeDemoResult(i, dayStart, WAVE_SAMPLE_MAX, wave.get(), &zone);
        db.ConvertWaveBlob(*wave, blob.data(), true);
        const int n = zip.Compress(blob.data(), WAVE_BLOB_SIZE, int(packed.size()), packed.data());
        waves.emplace_back(reinterpret_cast<const char *>(packed.data()), n);
    }
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, "
                            "WorkPosName, Dttm, WaveCnt, Numerical, Wave) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    uint8_t numerical[NUMERICAL_BLOB_SIZE];
    std::vector<int> order(static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i)
        order[size_t(i)] = i;
    if (shuffled) {
        uint32_t seed = 12345;
        for (int i = kRows - 1; i > 0; --i) {
            seed = seed * 1664525u + 1013904223u;
            std::swap(order[size_t(i)], order[size_t(seed % uint32_t(i + 1))]);
        }
    }
    for (int k = 0; k < kRows; ++k) {
        const int i = order[size_t(k)];
        MakeDemoResult(i, dayStart, 0, wave.get(), &zone);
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
        sqlite3_bind_int(st, 10, WAVE_SAMPLE_MAX);
        sqlite3_bind_blob(st, 11, numerical, NUMERICAL_BLOB_SIZE, SQLITE_STATIC);
        sqlite3_bind_blob(st, 12, w.constData(), int(w.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(raw, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

// The baseline: one plain statement over the list columns in date-time order, each row's
// numerical blob decoded.
double PlainSelectAndDecode(const QString &path, int &rows)
{
    TDBModule codec;
    const auto t0 = Clock::now();
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, "select RecNo, SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, "
                            "Dttm, WaveCnt, Numerical from Data order by Dttm, RecNo", -1, &st, nullptr);
    std::vector<VMKNUME> list;
    list.reserve(kRows);
    VMKNUME n {};
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        codec.ConvertNumericalBlob(n, const_cast<uint8_t *>(static_cast<const uint8_t *>(sqlite3_column_blob(st, 11))),
                                   false, sqlite3_column_bytes(st, 11));
        n.RecNo = sqlite3_column_int(st, 0);
        list.push_back(n);
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return Seconds(t0, Clock::now());
}

// The window's load of a whole file: seconds to the whole list, rows listed into *list.
double WindowLoad(const QString &path, TResultList &list, double *firstScreen)
{
    list.Clear();
    list.Reserve(kRows);
    const auto l0 = Clock::now();
    TResultListReader reader;
    reader.Open(path, SearchCondition());
    VMKNUME n;
    for (TResultListReader::TStep s; (s = reader.Next(n)) != TResultListReader::End;) {
        if (s == TResultListReader::Failed)
            break;
        if (s == TResultListReader::Row)
            list.Append(n);
        if (firstScreen && list.Size() == kFirstScreen)
            *firstScreen = Seconds(l0, Clock::now());
    }
    return Seconds(l0, Clock::now());
}

// ATTACH + INSERT ... SELECT of every row but the zone lines into a new day file made as ours.
double PlainCopy(const QString &source, const QString &target)
{
    TDBModule maker;
    maker.OpenOrCreate(target);
    maker.ReleaseKeptConnection();
    const auto t0 = Clock::now();
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(target).constData(), &raw);
    sqlite3_exec(raw, "pragma synchronous = normal", nullptr, nullptr, nullptr);
    const QByteArray attach = "attach '" + QFile::encodeName(source) + "' as src";
    sqlite3_exec(raw, attach.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, WorkPosName, Dttm, "
                      "WaveCnt, Numerical, Wave) select SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, "
                      "WorkPosName, Dttm, WaveCnt, Numerical, Wave from src.Data order by Dttm, RecNo",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "detach src", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    return Seconds(t0, Clock::now());
}

void Line(const char *what, double seconds, double baseline, const char *extra = "")
{
    std::printf("%-44s %9.3f s   ratio to plain %6.2f%s\n", what, seconds, seconds / baseline, extra);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc > 1 && std::atoi(argv[1]) > 0)
        kRows = std::atoi(argv[1]);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varomek-bench-XXXXXX"));
    ProgramFolder::SetPath(dir.path());
    const QString path = dir.filePath(QStringLiteral("full.db"));
    auto made = Clock::now();
    MakeFile(path);
    std::printf("# %d-row day file with waves made in %.1f s\n", kRows, Seconds(made, Clock::now()));
    const QString unordered = dir.filePath(QStringLiteral("unordered.db"));
    MakeFile(unordered, true);

    int plainRows = 0;
    PlainSelectAndDecode(path, plainRows);      // warms the page cache for both sides
    const double baseline = PlainSelectAndDecode(path, plainRows);
    std::printf("%-44s %9.3f s   (%d rows)\n", "plain select and decode (baseline)", baseline, plainRows);

    // The load as the window walks it: the count and row numbers, then batches of rows.
    TResultList list;
    double firstScreen = 0;
    const double whole = WindowLoad(path, list, &firstScreen);
    Line("load: first screen (target < 0.5 s)", firstScreen, baseline);
    char rowsText[96];
    std::snprintf(rowsText, sizeof rowsText, "   (%d rows)", list.Size());
    Line("load: whole list (target < 3 s)", whole, baseline, rowsText);

    // A file whose rows are not in time order: the same read on one connection is its baseline.
    {
        int rows = 0;
        PlainSelectAndDecode(unordered, rows);
        const double plainUnordered = PlainSelectAndDecode(unordered, rows);
        std::printf("%-44s %9.3f s   (%d rows)\n", "unordered: plain select and decode", plainUnordered, rows);
        TResultList other;
        const double loadUnordered = WindowLoad(unordered, other, nullptr);
        std::snprintf(rowsText, sizeof rowsText, "   (%d rows; target < 3 s and ratio <= 2)", other.Size());
        Line("load: unordered file, whole list", loadUnordered, plainUnordered, rowsText);
    }

    // A search with LIKE, a time window and an SP one-of.
    TSearchCriteria c;
    c.modelType = true;
    c.modelTypeText = QStringLiteral("MODEL-1*");
    c.startTime = c.endTime = true;
    c.startHour = 6;
    c.endHour = 7;
    c.endMinute = 30;
    c.unit = true;
    for (int u : {3, 7, 17, 21})
        c.unitFlags[u - 1] = 1;
    TDBModule db;
    const auto c0 = Clock::now();
    const int found = db.CountRecords(path, BuildSearchCondition(c).WhereClause());
    const double countTime = Seconds(c0, Clock::now());
    std::snprintf(rowsText, sizeof rowsText, "   (%d rows)", found);
    Line("search count (target < 1 s)", countTime, baseline, rowsText);

    // Sorts of the whole list.
    const auto s0 = Clock::now();
    list.SortByColumn(0, true);
    const auto s1 = Clock::now();
    list.SortByColumn(7, false);
    const auto s2 = Clock::now();
    Line("sort by Model_Type", Seconds(s0, s1), baseline);
    Line("sort by Date", Seconds(s1, s2), baseline);

    // Save of the list (in date order) into a new day file, as the window's worker saves it,
    // beside one ATTACH + INSERT ... SELECT of the same rows.
    list.SortByColumn(7, true);
    {
        const QString plainTarget = dir.filePath(QStringLiteral("plain-saved.db"));
        const double plainSave = PlainCopy(path, plainTarget);
        TMdb::DeleteDatabaseFile(plainTarget);
        std::printf("%-44s %9.3f s\n", "ATTACH + INSERT ... SELECT (save baseline)", plainSave);
        const QString target = dir.filePath(QStringLiteral("saved.db"));
        TResultSaver saver(target, path);
        TNoProgress none;
        const auto v0 = Clock::now();
        bool saved = saver.Begin() && saver.Save(list, none);
        saver.End();
        const double saveTime = Seconds(v0, Clock::now());
        std::snprintf(rowsText, sizeof rowsText, "   (%d saved, %.0f results/s%s; target ratio <= 2)",
                      saver.Inserted(), saver.Inserted() / saveTime, saved ? "" : ", FAILED");
        Line("save", saveTime, plainSave, rowsText);
    }

    // The CSV export.
    {
        TSystemData data;
        const auto e0 = Clock::now();
        QByteArray bytes = ResultCsvTitleLine(data);
        for (int i = 0; i < list.Size(); ++i)
            bytes += ResultCsvLine(data, list.Result(i));
        const bool written = WriteResultCsvFile(dir.filePath(QStringLiteral("list.csv")), bytes);
        std::snprintf(rowsText, sizeof rowsText, "   (%.1f MB%s)", bytes.size() / 1e6, written ? "" : ", FAILED");
        Line("CSV export", Seconds(e0, Clock::now()), baseline, rowsText);
    }
    ProgramFolder::SetPath(QString());
    return 0;
}

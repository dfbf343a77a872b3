// The numerical file window's work on a day file of 100,000 rows with waves, each figure beside a
// plain select and decode of the same list columns in the same run (the baseline):
//   - the load: time to the first screen (target < 0.5 s) and to the whole list (target < 3 s);
//   - the count of a search with LIKE, a time window and an SP one-of (target < 1 s);
//   - sorting the 100,000 listed results by text and by date;
//   - Save of the list into a new day file (results per second, a transaction per batch);
//   - the CSV export of the list.
#include "Compress.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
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

#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;
constexpr int kFirstScreen = 20;        // the rows a 306-pixel window shows

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// 100,000 rows in one bulk transaction (50 distinct waves repeat; every row has its own key).
void MakeFile(const QString &path)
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
    for (int i = 0; i < kRows; ++i) {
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

void Line(const char *what, double seconds, double baseline, const char *extra = "")
{
    std::printf("%-44s %9.3f s   ratio to plain %6.2f%s\n", what, seconds, seconds / baseline, extra);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/varomek-bench-XXXXXX"));
    ProgramFolder::SetPath(dir.path());
    const QString path = dir.filePath(QStringLiteral("full.db"));
    auto made = Clock::now();
    MakeFile(path);
    std::printf("# %d-row day file with waves made in %.1f s\n", kRows, Seconds(made, Clock::now()));

    int plainRows = 0;
    PlainSelectAndDecode(path, plainRows);      // warms the page cache for both sides
    const double baseline = PlainSelectAndDecode(path, plainRows);
    std::printf("%-44s %9.3f s   (%d rows)\n", "plain select and decode (baseline)", baseline, plainRows);

    // The load as the window walks it: the count and row numbers, then batches of rows.
    TResultList list;
    list.Reserve(kRows);
    const auto l0 = Clock::now();
    TResultListReader reader;
    const int count = reader.Open(path, SearchCondition());
    double firstScreen = 0;
    VMKNUME n;
    for (TResultListReader::TStep s; (s = reader.Next(n)) != TResultListReader::End;) {
        if (s == TResultListReader::Row)
            list.Append(n);
        if (list.Size() == kFirstScreen)
            firstScreen = Seconds(l0, Clock::now());
    }
    const double whole = Seconds(l0, Clock::now());
    Line("load: first screen (target < 0.5 s)", firstScreen, baseline);
    char rowsText[64];
    std::snprintf(rowsText, sizeof rowsText, "   (%d of %d rows)", list.Size(), count);
    Line("load: whole list (target < 3 s)", whole, baseline, rowsText);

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

    // Save into a new day file, a batch per transaction as the window saves between pumps.
    const QString target = dir.filePath(QStringLiteral("saved.db"));
    TResultSaver saver(target, path);
    const auto v0 = Clock::now();
    bool saved = saver.Begin();
    for (int first = 0; saved && first < list.Size(); first += TResultSaver::kBatchRows)
        saved = saver.SaveBatch(list, first, TResultSaver::kBatchRows);
    saver.End();
    const double saveTime = Seconds(v0, Clock::now());
    std::snprintf(rowsText, sizeof rowsText, "   (%d saved, %.0f results/s%s)", saver.Inserted(),
                  saver.Inserted() / saveTime, saved ? "" : ", FAILED");
    Line("save", saveTime, baseline, rowsText);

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

// Stored waves into the viewer, timed on a day file of 100,000 rows with waves:
//   - the data-select listing (count, then the rows in slices from the event loop into the dialog's
//     list model and view) beside the same row reader walked without a list (targets: under 5 s,
//     ratio at most 1.3, longest gap between two event passes under 100 ms);
//   - OK with 30 selected waves (target < 50 ms);
//   - the CSV export of 100 waves (target < 1 s);
//   - one Skip step with the viewer's redraw (target < 30 ms).
// An optional first argument gives a smaller row count for a quick run.
#include "Compress.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "ProgramFolder.h"
#include "ResultListLoad.h"
#include "SystemData.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveS.h"
#include "WaveListing.h"
#include "WaveRowModel.h"
#include "WaveSelect.h"
#include "WaveSources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
int kRows = 100000;

// kRows rows in one transaction; 50 distinct waves repeat, every row has its own key.
void MakeFile(const QString &path)
{
    // The module creates the day file and lets go of its kept connection before a second, raw
    // connection opens the same path for the bulk insert.
    TDBModule db;
    db.OpenOrCreate(path);
    db.ReleaseKeptConnection();
    sqlite3 *raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    // Without one enclosing transaction SQLite would commit after each insert, and building the
    // file would take far longer than the timings themselves.
    sqlite3_exec(raw, "begin", nullptr, nullptr, nullptr);
    const double dayStart = DateText::Encode(QDate(2026, 12, 17), QTime(6, 0));
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    std::vector<QByteArray> waves;
    TCompress zip;
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE), packed(DB_WORK_BUFFER_SIZE);
    // Making and compressing a full wave is the slow part, so it happens 50 times rather than once
    // per row. Row 57, for example, later takes waves[7].
    for (int i = 0; i < 50; ++i) {
        MakeDemoResult(i, dayStart, WAVE_SAMPLE_MAX, wave.get(), &zone);
        db.ConvertWaveBlob(*wave, blob.data(), true);
        const int n = zip.Compress(blob.data(), WAVE_BLOB_SIZE, int(packed.size()), packed.data());
        // The QByteArray copies the n compressed bytes, so the next round can overwrite the packed
        // buffer.
        waves.emplace_back(reinterpret_cast<const char *>(packed.data()), n);
    }
    sqlite3_stmt *st = nullptr;
    // One prepared statement serves all rows. Bind positions count from 1 and follow the column
    // list, so a change in the column order must be repeated in the binds below.
    sqlite3_prepare_v2(raw, "insert into Data (SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, "
                            "WorkPosName, Dttm, WaveCnt, Numerical, Wave) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    uint8_t numerical[NUMERICAL_BLOB_SIZE];
    for (int i = 0; i < kRows; ++i) {
        // A sample count of 0 is asked for here because only the numerical part is used. The wave
        // blob comes from the prepared set.
        MakeDemoResult(i, dayStart, 0, wave.get(), &zone);
        db.ConvertNumericalBlob(wave->Nume, numerical, true, NUMERICAL_BLOB_SIZE);
        const QByteArray stamp = TDBModule::TimestampText(wave->Nume.Date).toUtf8();
        const QByteArray &w = waves[size_t(i % 50)];
        sqlite3_bind_int(st, 1, wave->Nume.Spindle);
        sqlite3_bind_int(st, 2, wave->Nume.Program);
        sqlite3_bind_int(st, 3, wave->Nume.Index);
        // The cast stores the judge bits as a number from 0 to 65535, so a set top bit cannot turn
        // the column negative.
        sqlite3_bind_int(st, 4, uint16_t(wave->Nume.Judge));
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so wave, stamp,
        // numerical and w must stay alive and unchanged until sqlite3_step has run.
        sqlite3_bind_text(st, 5, wave->Nume.Model_Type, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, wave->Nume.Serial_No, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 7, wave->Nume.Utility1);
        sqlite3_bind_text(st, 8, wave->Nume.Work_Pos, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 9, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 10, WAVE_SAMPLE_MAX);
        sqlite3_bind_blob(st, 11, numerical, NUMERICAL_BLOB_SIZE, SQLITE_STATIC);
        sqlite3_bind_blob(st, 12, w.constData(), int(w.size()), SQLITE_STATIC);
        sqlite3_step(st);
        // A statement that has been stepped refuses new binds until it is reset.
        sqlite3_reset(st);
    }
    // The statement has to go before the connection, since sqlite3_close refuses to close while
    // one is still open.
    sqlite3_finalize(st);
    sqlite3_exec(raw, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
}

// Works from nanoseconds because QElapsedTimer::elapsed() gives whole milliseconds, too coarse for
// the short steps timed here.
double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The baseline: the row reader over the same condition, every row decoded, no list.
double PlainWalk(const QString &path, int &rows)
{
    // The clock starts before Open, so the count query is part of the baseline just as it is part
    // of the dialog's listing.
    QElapsedTimer t;
    t.start();
    TResultListReader reader;
    const int count = reader.Open(path, WaveSelectCondition({}));
    rows = 0;
    VMKNUME r;
    // The walk stops at End or Failed, and a step that is neither of these nor Row goes on without
    // being counted. A failed read therefore shows up as a smaller printed row count.
    for (TResultListReader::TStep s; (s = reader.Next(r)) != TResultListReader::End && s != TResultListReader::Failed;)
        rows += s == TResultListReader::Row;
    (void)count;
    return Ms(t);
}

// The gap is seen from the event loop and includes painting and model work, while the slice is the
// listing's own figure.
struct TListingRun {
    double ms = 0;
    int rows = 0;
    double longestGapMs = 0;
    double longestSliceMs = 0;
};

// The dialog's listing into its model and a shown view, with a 1 ms ticker measuring the longest
// time between two event passes.
TListingRun DialogListing(const QString &path)
{
    TListingRun run;
    TWaveListing listing;
    TWaveRowModel::TSource source;
    // The source lambdas hold listing by reference. It is declared before the model and the view,
    // so it is destroyed after both.
    source.rows = [&listing] { return int(listing.Rows().size()); };
    source.text = [&listing](int row, int column) {
        return WaveSelectCellText(*SystemData, listing.Rows()[size_t(row)], column);
    };
    source.ng = [&listing](int row, int column) { return WaveSelectCellIsNg(listing.Rows()[size_t(row)], column); };
    QStringList titles;
    for (const char *t : kWaveSelectTitles)
        titles << QLatin1String(t);
    TWaveRowModel model(titles, source, false);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(18);
    view.resize(860, 400);
    view.show();
    QObject::connect(&listing, &TWaveListing::RowsAdded, &model, [&model] { model.GrowWhileListing(); });
    bool done = false;
    // Connected before Start, so the wait loop below ends even if the signal comes early.
    QObject::connect(&listing, &TWaveListing::Finished, [&done] { done = true; });
    QElapsedTimer gap, t;
    QTimer ticker;
    ticker.setInterval(1);
    // The ticker can only fire when control is back in the event loop, so a slice that blocks for
    // 40 ms shows as a gap of at least 40 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestGapMs = std::max(run.longestGapMs, Ms(gap));
        gap.restart();
    });
    t.start();
    gap.start();
    ticker.start();
    listing.Start(path, WaveSelectCondition({}));
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // This last growth is inside the measured time, so the result covers a complete model and not
    // just the reading.
    model.Grow();
    run.ms = Ms(t);
    ticker.stop();
    run.rows = int(listing.Rows().size());
    run.longestSliceMs = double(listing.LongestSliceNs()) / 1e6;
    return run;
}

// Takes a copy, so the caller's samples keep their order. Eleven samples give the one at index 5,
// an even count gives the upper of the middle two, and no samples give 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes the locale from the environment on Unix, so the numeric part is put back
    // to a decimal point after it.
    std::setlocale(LC_NUMERIC, "C");
    // Text that is not a number gives 0 and ends up as 1000 rows, which still leaves 100 different
    // keys for the CSV step.
    if (argc > 1)
        kRows = std::max(1000, std::atoi(argv[1]));
    QTemporaryDir dir;
    ProgramFolder::SetPath(dir.path());
    SystemData = new TSystemData;
    SystemData->DecimalSeparator_ = QLatin1Char('.');
    const QString path = dir.filePath(QStringLiteral("2026-12-17-SP.db"));
    MakeFile(path);
    std::printf("day file: %d rows with waves\n", kRows);

    // Listing: three runs of each, medians.
    std::vector<double> plain, dialog, gaps, slices;
    int plainRows = 0, dialogRows = 0;
    // Baseline and dialog take turns, so a drift in machine load or file caching touches both
    // sides of the ratio.
    for (int k = 0; k < 3; ++k) {
        plain.push_back(PlainWalk(path, plainRows));
        const TListingRun run = DialogListing(path);
        dialog.push_back(run.ms);
        gaps.push_back(run.longestGapMs);
        slices.push_back(run.longestSliceMs);
        dialogRows = run.rows;
    }
    const double ratio = Median(dialog) / std::max(Median(plain), 1e-9);
    std::printf("listing: %d rows in %.0f ms, row reader alone %d rows in %.0f ms, ratio %.2f (target < 5000 ms, <= 1.3)\n",
                dialogRows, Median(dialog), plainRows, Median(plain), ratio);
    // These are the worst values of all three runs, not medians, because a single long stall is
    // what the target forbids.
    std::printf("listing: longest gap between event passes %.1f ms, longest slice %.1f ms (target < 100 ms)\n",
                *std::max_element(gaps.begin(), gaps.end()), *std::max_element(slices.begin(), slices.end()));

    // OK with 30 waves spread over the file.
    TDBModule db;
    std::vector<int32_t> thirty;
    // With 100,000 rows the step is 3333, giving the keys 1, 3334 and so on up to 96658.
    for (int i = 0; i < 30; ++i)
        thirty.push_back(1 + i * (kRows / 30));
    auto waves = std::make_unique<VMKWAVE[]>(WAVE_SELECT_MAX);
    STZONEPAIR zone {};
    std::vector<double> ok;
    for (int k = 0; k < 11; ++k) {
        QElapsedTimer t;
        t.start();
        const TWaveTake take = LoadSelectedWaves(db, path, thirty, waves.get(), zone);
        ok.push_back(Ms(t));
        if (take.taken != 30)
            std::printf("OK read %d waves only\n", take.taken);
    }
    std::printf("OK with 30 waves: %.1f ms (target < 50 ms)\n", Median(ok));

    // CSV export of 100 waves.
    std::vector<int32_t> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(1 + i * (kRows / 100));
    std::vector<double> csv;
    for (int k = 0; k < 5; ++k) {
        // Each round writes into a new folder, made before the clock starts, so no round
        // overwrites the files of an earlier one.
        const QString out = dir.filePath(QStringLiteral("csv%1").arg(k));
        QDir().mkpath(out);
        QElapsedTimer t;
        t.start();
        const TCsvExport e = SaveCsvFiles(db, *SystemData, path, hundred, out);
        csv.push_back(Ms(t));
        if (e.written != 100)
            std::printf("CSV wrote %d files only\n", e.written);
    }
    std::printf("CSV export of 100 waves: %.0f ms (target < 1000 ms)\n", Median(csv));

    // One Skip step with the viewer's redraw.
    WaveSources::Set(TWaveSources {nullptr, [](int, QString *) { return false; }});
    TCWave *viewer = TCWave::CreateWithMode(nullptr, 1);
    viewer->resize(900, 640);
    viewer->show();
    // With 100,000 rows this is key 50001, in the middle of the file, which leaves rows on both
    // sides for the steps.
    viewer->SetSourceFile(path, 1 + kRows / 2);
    viewer->BitBtnClick(4);
    QApplication::processEvents();
    std::vector<double> steps;
    // If CWaveS is null no step is timed, and the median prints as 0.0.
    for (int k = 0; k < 21 && CWaveS; ++k) {
        QElapsedTimer t;
        t.start();
        CWaveS->BitBtnClick(k % 2 ? 1 : 2);
        // repaint() draws at once, whereas update() would only queue the drawing and leave it
        // outside the measured time.
        viewer->repaint();
        steps.push_back(Ms(t));
    }
    std::printf("Skip step with redraw: %.1f ms (target < 30 ms)\n", Median(steps));
    // Both windows go before the sources and SystemData are taken away.
    delete CWaveS.data();
    delete viewer;
    WaveSources::Clear();
    delete SystemData;
    SystemData = nullptr;
    ProgramFolder::SetPath(QString());
    return 0;
}

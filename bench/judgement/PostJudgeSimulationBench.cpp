// The post-judge simulation's listing: 10,000 matching rows of a 100,000-row day file (unit 1 is
// every tenth result) listed into the window (count, walk, list rows), beside a plain SQLite
// count and walk of the same rows reading the same columns, in the same run. Prints both in
// seconds and their ratio (target: under 2 s).
#include "Compress.h"
#include "DBModule.h"
#include "DateText.h"
#include "PostJudgeDemo.h"
#include "ProgramFolder.h"
#include "TempFolder.h"
#include "VMKMasterCPostJudge.h"
#include "VMKMasterCPostJudgeSl.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>

#include <sqlite3.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int kRows = 100000;

// Lets TDBModule create the file, so the tables are the program's own, then fills it over a raw
// SQLite connection with one prepared insert. Every row shares one compressed wave; only the
// numerical columns and their blob change.
QString MakeDayFile(const QString &folder)
{
    const QString day = folder + QStringLiteral("/2026-01-05-SP.db");
    TDBModule db;
    db.OpenOrCreate(day);
    // Lets go of the module's connection before a second one opens the same file for writing.
    db.ReleaseKeptConnection();
    sqlite3 *sql = nullptr;
    sqlite3_open(QFile::encodeName(day).constData(), &sql);
    // One transaction for all rows; otherwise each insert would be committed by itself, and
    // 100,000 commits would dominate the preparation.
    sqlite3_exec(sql, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(sql, "insert into Data (SpNo, PrNo, Indx, TJud, Dttm, WaveCnt, Numerical, Wave) "
                            "values (?, ?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
    auto wave = std::make_unique<VMKWAVE>();
    TCompress zip;
    std::vector<uint8_t> blob(WAVE_BLOB_SIZE), packed(DB_WORK_BUFFER_SIZE);
    uint8_t numerical[NUMERICAL_BLOB_SIZE];
    MakeDemoPressing(*wave, DEMO_PEAK_LOAD, DEMO_SAMPLES);
    db.ConvertWaveBlob(*wave, blob.data(), true);
    // Compressed once outside the loop; n is the packed length and becomes the blob size of every
    // row.
    const int n = zip.Compress(blob.data(), WAVE_BLOB_SIZE, int(packed.size()), packed.data());
    const double start = DateText::Encode(QDate(2026, 1, 5), QTime(6, 0));
    for (int i = 0; i < kRows; ++i) {
        VMKNUME &r = wave->Nume;
        // Multiples of ten go to unit 1, the rest to units 2 to 32, so unit 1 gets exactly 10,000
        // rows: i = 30 gives 1, i = 31 gives 2 and i = 61 gives 32.
        r.Spindle = i % 10 == 0 ? 1 : 2 + i % 31;
        r.Program = 1;
        r.Index = i;
        r.Judge = JUDGE_FLAG_OK;
        r.WaveCnt = DEMO_SAMPLES;
        // With dates counted in days, one step is a tenth of a second. The 100,000 rows span
        // 10,000 s, under three hours from six in the morning, so they stay within the day and
        // have rising times.
        r.Date = start + i / 864000.0;
        db.ConvertNumericalBlob(r, numerical, true, NUMERICAL_BLOB_SIZE);
        const QByteArray stamp = TDBModule::TimestampText(r.Date).toUtf8();
        sqlite3_bind_int(st, 1, r.Spindle);
        sqlite3_bind_int(st, 2, r.Program);
        sqlite3_bind_int(st, 3, r.Index);
        // The cast to unsigned keeps a judgement with its top bit set from being stored as a
        // negative number.
        sqlite3_bind_int(st, 4, uint16_t(r.Judge));
        // SQLite copies the text, whose buffer lasts only for this turn of the loop. The packed
        // wave below is bound without a copy, since it stays unchanged until the statement is
        // finalized.
        sqlite3_bind_text(st, 5, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, DEMO_SAMPLES);
        sqlite3_bind_blob(st, 7, numerical, NUMERICAL_BLOB_SIZE, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 8, packed.data(), n, SQLITE_STATIC);
        sqlite3_step(st);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(st);
    }
    // Finalized before the close, which SQLite refuses while a statement is still open.
    sqlite3_finalize(st);
    sqlite3_exec(sql, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(sql);
    return day;
}

// Count, then every matching row in date order with its numerical columns read.
double PlainWalk(const QString &day, int *rows)
{
    // The time covers opening and closing the file as well as both queries.
    QElapsedTimer t;
    t.start();
    sqlite3 *sql = nullptr;
    sqlite3_open_v2(QFile::encodeName(day).constData(), &sql, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(sql, "select count(*) from Data where WaveCnt > ? and SpNo = ?", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, 0);
    sqlite3_bind_int(st, 2, 1);
    sqlite3_step(st);
    const int count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(sql, "select RecNo, SpNo, PrNo, Indx, TJud, Dttm, Numerical from Data "
                            "where WaveCnt > ? and SpNo = ? order by Dttm", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, 0);
    sqlite3_bind_int(st, 2, 1);
    // Uses every value read and feeds the check at the end: a walk that disagrees with the count
    // returns -1 rows, which then shows in the printed line. It is 64 bits wide because the
    // indexes of unit 1 alone add up to 499,950,000.
    long long sum = 0;
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 5; ++c)
            sum += sqlite3_column_int(st, c);
        sum += sqlite3_column_bytes(st, 5) + sqlite3_column_bytes(st, 6);
        ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(sql);
    *rows = n == count && sum > 0 ? n : -1;
    return double(t.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TempProgramFolder folder;
    QElapsedTimer made;
    made.start();
    const QString day = MakeDayFile(folder.Path());
    std::printf("day file of %d rows made in %.1f s\n", kRows, double(made.elapsed()) / 1000);

    TCPostJudge *w = TCPostJudge::Create(nullptr);
    w->show();
    // An empty path means that no file is chosen, so the click opens the simulation without a
    // listing, and the timed loop starts each one itself.
    PostJudgeSimFileDialogSeam() = [](QWidget *, const QString &) { return QString(); };
    w->BitBtnClick(7);
    TCPostJudgeSl *sl = CPostJudgeSl;
    sl->show();
    QApplication::processEvents();
    // Picks unit 1 before the first listing, to match the SpNo = 1 that PlainWalk binds.
    sl->SNo_->setCurrentIndex(1);

    std::vector<double> ours, plain;
    int listed = 0, walked = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        // The listing may still be running when this returns, so events are processed until it
        // ends and the time includes the filling of the list.
        sl->ListRecords(day);
        while (sl->IsListing())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        listed = sl->ListView_->topLevelItemCount();
        plain.push_back(PlainWalk(day, &walked));
    }
    // After sorting, element 1 of the three rounds is the median, so a single slow round, such as
    // a first one with cold caches, does not set the figure.
    std::sort(ours.begin(), ours.end());
    std::sort(plain.begin(), plain.end());
    std::printf("simulation listing, %d of %d rows (count, walk, list rows): %.3f s (target < 2 s)\n", listed, kRows,
                ours[1]);
    std::printf("plain SQLite count and walk of the same %d rows:          %.3f s\n", walked, plain[1]);
    std::printf("ratio: %.2f\n", plain[1] > 0 ? ours[1] / plain[1] : 0.0);
    sl->close();
    delete w;
    return 0;
}

// The stored-wave dialogs' rules over day files made like store-demo's: the filter, the listing
// in slices (Cancel, a second listing, rows stored meanwhile), the hand-back of selected waves,
// zone files as pseudo results, the CSV export's names, the record navigator and the picker's
// chosen rows.
#include "WaveListing.h"
#include "WaveSelect.h"
#include "WaveTestSupport.h"

#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "ZoneFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr int kSamples = 12;

double Day(int hour, int minute)
{
    return DateText::Encode(QDate(2026, 12, 17), QTime(hour, minute));
}

// Demo result i, optionally changed before it is stored.
void StoreDemo(TDBModule &db, const QString &path, int i, const std::function<void(VMKWAVE &)> &change = {})
{
    // A failed ASSERT in this helper returns from the helper alone; the calling test goes on with
    // the failure recorded. The zone pair is made before change runs, and change is given just the
    // wave, so a changed date or unit leaves the zone points as they were.
    auto w = std::make_unique<VMKWAVE>();
    STZONEPAIR zone {};
    MakeDemoResult(i, Day(6, 0), kSamples, w.get(), &zone);
    zone.Lower.Count = 5;
    zone.Lower.Point[0].Load = float(i);        // tells the pairs apart
    if (change)
        change(*w);
    ASSERT_TRUE(db.StoreResult(path, *w)) << db.LastError().toStdString();
    ASSERT_TRUE(db.StoreZoneData(path, *w, zone));
}

void StoreDemoRows(TDBModule &db, const QString &path, int n)
{
    // Rows go in from result 0 upwards, so in a new file result i gets record number i + 1.
    // Several tests below count on this.
    for (int i = 0; i < n; ++i)
        StoreDemo(db, path, i);
}

// Runs the event loop until the listing has finished; its outcome, -1 on a time-out.
int RunToEnd(TWaveListing &listing)
{
    // The negative start value means "still running", so the loop relies on the listing's outcomes
    // being zero or more.
    int outcome = -1;
    // The connection hangs on guard, which is destroyed before outcome when the function returns.
    // A listing that is started again later therefore cannot write into a variable that no longer
    // exists.
    QObject guard;
    // The connection is made after the caller's Start has returned, so Finished must come out of
    // the event loop. Had it been emitted within Start, this function would wait until the
    // deadline.
    QObject::connect(&listing, &TWaveListing::Finished, &guard, [&outcome](int o) { outcome = o; });
    const QDeadlineTimer deadline(60000);
    while (outcome < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return outcome;
}

std::vector<int32_t> RecNosOf(const std::vector<VMKNUME> &rows)
{
    std::vector<int32_t> out;
    for (const VMKNUME &r : rows)
        out.push_back(r.RecNo);
    return out;
}

struct WaveSelectFiles : ::testing::Test {
    // Members are destroyed in reverse order, so db goes before the folder that holds its files.
    TempProgramFolder folder;
    TDBModule db;
    QString Day1() const { return folder.File(QStringLiteral("2026-12-17.db")); }
};

} // namespace

TEST(WaveListStepTest, OnePerCentWithinOneToTen)
{
    // The step is count / 100 in whole numbers, held between 1 and 10: 199 gives 1, 200 gives 2,
    // and 5000 would give 50 but stays at 10. An empty listing still gets 1.
    const struct { int count, step; } cases[] = {{0, 1}, {99, 1}, {199, 1}, {200, 2}, {500, 5}, {1000, 10}, {5000, 10}};
    for (const auto &c : cases)
        EXPECT_EQ(WaveListStep(c.count), c.step) << c.count;
}

TEST_F(WaveSelectFiles, FilterTable)
{
    // Demo rows 0..63 (units 1..32, programs 1..31, 10 a second from 06:00), one row without a
    // wave, and rows whose texts and times the cases test.
    StoreDemoRows(db, Day1(), 64);
    // This row is in the file but must not turn up in any case: with no condition set, 69 of the
    // 70 rows are expected.
    StoreDemo(db, Day1(), 100, [](VMKWAVE &w) { w.Nume.WaveCnt = 0; w.SampleCount = 0; });
    const struct { int i; const char *model; int hour; } extra[] = {
        {200, "AB12", 23, }, {201, "A12", 23}, {202, "A1", 0}, {203, "AB1", 0}, {204, "", 12},
    };
    for (const auto &e : extra)
        StoreDemo(db, Day1(), e.i, [&e](VMKWAVE &w) {
            // Clearing the field first and copying at most its size less one leaves a terminating
            // zero whatever the length. The empty text turns into a field of zeros, which the
            // "empty model" case finds.
            std::memset(w.Nume.Model_Type, 0, sizeof w.Nume.Model_Type);
            std::strncpy(w.Nume.Model_Type, e.model, sizeof w.Nume.Model_Type - 1);
            // The changed rows all go to unit 5, so the cases for units 1, 2 and 3 count demo rows
            // alone: 64 results over 32 units make two for each unit.
            w.Nume.Spindle = 5;
            // Half past the hour keeps the rows clear of the limits tested: 23:30 lies after
            // 23:00, and 00:30 lies before 01:00.
            w.Nume.Date = Day(e.hour, 30);
        });

    struct Case {
        const char *name;
        std::function<void(TSearchCriteria &)> set;
        int rows;
    } cases[] = {
        {"everything with a wave", [](TSearchCriteria &) {}, 64 + 5},
        {"unit 3", [](TSearchCriteria &c) { c.unit = true; c.unitNumber = 3; }, 2},
        {"Select with no unit ticked", [](TSearchCriteria &c) { c.unit = true; c.unitNumber = 0; }, 0},
        {"Select with units 1 and 2",
         [](TSearchCriteria &c) { c.unit = true; c.unitNumber = 0; c.unitFlags[0] = c.unitFlags[1] = 1; }, 4},
        {"empty model", [](TSearchCriteria &c) { c.modelType = true; c.modelTypeText = QString(); }, 1},
        {"A*1?", [](TSearchCriteria &c) { c.modelType = true; c.modelTypeText = QStringLiteral("A*1?"); }, 2},
        {"23:00 to 01:00", [](TSearchCriteria &c) {
             // The range does not wrap around midnight. A row would have to be both after 23:00
             // and before 01:00 on the clock, so none is found, although each limit alone finds
             // two rows.
             c.startTime = c.endTime = true;
             c.startHour = 23, c.startMinute = 0, c.endHour = 1, c.endMinute = 0;
         }, 0},
        {"from 23:00", [](TSearchCriteria &c) { c.startTime = true; c.startHour = 23; }, 2},
        {"to 01:00", [](TSearchCriteria &c) { c.endTime = true; c.endHour = 1; c.endMinute = 0; }, 2},
        {"NG", [](TSearchCriteria &c) { c.judge = true; c.judgeValue = 8; }, -1},
    };
    for (const Case &c : cases) {
        // Each case starts from fresh criteria, so no condition carries over from the case before.
        TSearchCriteria criteria;
        c.set(criteria);
        TWaveListing listing;
        ASSERT_TRUE(listing.Start(Day1(), WaveSelectCondition(criteria)));
        ASSERT_EQ(RunToEnd(listing), TWaveListing::Done) << c.name;
        EXPECT_EQ(listing.Count(), int(listing.Rows().size())) << c.name;
        for (const VMKNUME &r : listing.Rows())
            EXPECT_GT(r.WaveCnt, 0) << c.name;
        // A negative count marks the case whose number of rows is not written in the table but
        // worked out from the demo results.
        if (c.rows >= 0) {
            EXPECT_EQ(int(listing.Rows().size()), c.rows) << c.name;
        } else {
            // Judged rows: exactly the NG ones, which the demo makes now and then.
            int ng = 0;
            for (int i = 0; i < 64; ++i) {
                auto w = std::make_unique<VMKWAVE>();
                STZONEPAIR zone;
                // The demo results are made again with the same arguments as when they were
                // stored, so the judgements must come out the same. The five changed rows are not
                // counted here, so the comparison also needs none of them to be judged 8.
                MakeDemoResult(i, Day(6, 0), kSamples, w.get(), &zone);
                ng += w->Nume.Judge == 8;
            }
            // Without this check a demo free of NG results would pass by comparing 0 with 0.
            EXPECT_GT(ng, 0);
            EXPECT_EQ(int(listing.Rows().size()), ng) << c.name;
            for (const VMKNUME &r : listing.Rows())
                EXPECT_EQ(r.Judge, 8);
        }
        if (QLatin1String(c.name) == QLatin1String("A*1?")) {
            QStringList models;
            for (const VMKNUME &r : listing.Rows())
                models << QString::fromLatin1(r.Model_Type);
            // Both rows carry the same time, 23:30, so the date order does not settle which comes
            // first. Sorting the names makes the comparison independent of it.
            models.sort();
            EXPECT_EQ(models, (QStringList {QStringLiteral("A12"), QStringLiteral("AB12")}));
        }
    }
}

TEST_F(WaveSelectFiles, ListingInDateOrderAndAFileThatCannotBeRead)
{
    // Storing order, result number and time all differ: results 1, 2 and 3 go in at 9:00, 7:00 and
    // 8:00, so the listing by date must give 2, 3, 1.
    StoreDemo(db, Day1(), 1, [](VMKWAVE &w) { w.Nume.Date = Day(9, 0); });
    StoreDemo(db, Day1(), 2, [](VMKWAVE &w) { w.Nume.Date = Day(7, 0); });
    StoreDemo(db, Day1(), 3, [](VMKWAVE &w) { w.Nume.Date = Day(8, 0); });
    TWaveListing listing;
    ASSERT_TRUE(listing.Start(Day1(), WaveSelectCondition({})));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Done);
    ASSERT_EQ(listing.Rows().size(), 3u);
    EXPECT_EQ(listing.Rows()[0].Index, 2);
    EXPECT_EQ(listing.Rows()[1].Index, 3);
    EXPECT_EQ(listing.Rows()[2].Index, 1);

    const QString notADayFile = folder.File(QStringLiteral("junk.db"));
    QFile junk(notADayFile);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(3000, 'x'));
    // Closing writes the buffered bytes out, so the listing meets the whole 3000-byte file.
    junk.close();
    for (const QString &path : {notADayFile, folder.File(QStringLiteral("missing.db"))}) {
        ASSERT_TRUE(listing.Start(path, WaveSelectCondition({})));
        // A file that is no database and a file that does not exist both end as Done with no rows,
        // so the outcome alone does not tell them from an empty day. The same object is used
        // again, so the three rows of the earlier listing must be gone too.
        EXPECT_EQ(RunToEnd(listing), TWaveListing::Done);
        EXPECT_EQ(listing.Count(), 0);
        EXPECT_TRUE(listing.Rows().empty());
    }
}

TEST_F(WaveSelectFiles, CancelKeepsTheRowsReadAndTheCount)
{
    StoreDemoRows(db, Day1(), 500);
    TWaveListing listing;
    // With no time allowed, a slice ends at the first progress step it meets, so the row counts
    // seen by the handler do not depend on the machine's speed.
    listing.SetSliceBudgetMs(0);
    int stoppedAt = -1;
    QObject::connect(&listing, &TWaveListing::RowsAdded, &listing, [&] {
        // The sign check lets the handler stop the listing once and keep the size of that moment,
        // even if another RowsAdded were to follow.
        if (stoppedAt < 0 && listing.Rows().size() >= 120) {
            stoppedAt = int(listing.Rows().size());
            listing.Stop();
        }
    });
    ASSERT_TRUE(listing.Start(Day1(), WaveSelectCondition({})));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Stopped);
    EXPECT_EQ(listing.Step(), 5);
    // A slice ends at a progress step: 1 row, then 5 at a time.
    EXPECT_EQ(stoppedAt, 121);
    // No row may be added once Stop has been called from the handler, while Count still gives the
    // number found at the start.
    EXPECT_EQ(int(listing.Rows().size()), stoppedAt);
    EXPECT_EQ(listing.Count(), 500);
    for (int i = 0; i < stoppedAt; ++i)
        ASSERT_EQ(listing.Rows()[size_t(i)].Index, i);
    // "Lower side" on row 110 of the 121 rows, "Upper side" on row 110 and on row 5.
    EXPECT_EQ(SideSelectMaximum(false, 110, stoppedAt), 11);
    EXPECT_EQ(SideSelectMaximum(true, 110, stoppedAt), 30);
    EXPECT_EQ(SideSelectMaximum(true, 5, stoppedAt), 6);
    EXPECT_EQ(SideSelectMaximum(false, 0, 0), 0);
    int first = 0, count = 0;
    // Both sides include the chosen row. Four rows upwards from 110 are 107 to 110, so first is
    // 110 - 4 + 1; downwards the range begins at 110 itself.
    SideSelectRows(true, 110, 4, first, count);
    EXPECT_EQ(first, 107);
    EXPECT_EQ(count, 4);
    SideSelectRows(false, 110, 4, first, count);
    EXPECT_EQ(first, 110);
}

TEST_F(WaveSelectFiles, ASecondListingWaitsForTheFirstAndRowsStoredMeanwhileAreHandled)
{
    StoreDemoRows(db, Day1(), 300);
    TWaveListing listing;
    listing.SetSliceBudgetMs(0);
    // The counter runs on across all listings of this test, so the ten rows are stored once, at
    // the third RowsAdded overall. The second listing expects 300 rows, so that moment must not
    // come before it has counted.
    int slices = 0;
    QObject::connect(&listing, &TWaveListing::RowsAdded, &listing, [&] {
        // The collection stores into the file between two slices of the listing.
        if (++slices == 3)
            for (int i = 300; i < 310; ++i)
                StoreDemo(db, Day1(), i);
    });
    ASSERT_TRUE(listing.Start(Day1(), WaveSelectCondition({})));
    EXPECT_FALSE(listing.Start(Day1(), WaveSelectCondition({})));   // one at a time
    // Stop is a request: the listing stays busy until the event loop has delivered Finished. Until
    // then Start returns false, and a caller has to wait for the end before listing again.
    listing.Stop();
    EXPECT_FALSE(listing.Start(Day1(), WaveSelectCondition({})));   // until the stopped one has ended
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Stopped);

    ASSERT_TRUE(listing.Start(Day1(), WaveSelectCondition({})));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Done);
    // The rows counted when the listing began, whole and in order; the ten stored meanwhile come
    // with the next listing.
    ASSERT_EQ(listing.Count(), 300);
    ASSERT_EQ(listing.Rows().size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(listing.Rows()[size_t(i)].Index, i);
    ASSERT_TRUE(listing.Start(Day1(), WaveSelectCondition({})));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Done);
    EXPECT_EQ(listing.Rows().size(), 310u);
}

TEST_F(WaveSelectFiles, OkTakesTheFirstThirtySelectedAndCountsTheUnreadable)
{
    StoreDemoRows(db, Day1(), 45);
    TWaveListing listing;
    ASSERT_TRUE(listing.Start(Day1(), WaveSelectCondition({})));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Done);
    // LoadSelectedWaves works from record numbers, in the order given, and not from positions in
    // the list.
    std::vector<int32_t> selected = RecNosOf(listing.Rows());
    selected.erase(selected.begin(), selected.begin() + 3);         // rows 3..44: 42 selected
    // The array needs room for WAVE_SELECT_MAX waves, as slots beyond those taken are written too.
    auto waves = std::make_unique<VMKWAVE[]>(WAVE_SELECT_MAX);
    STZONEPAIR zone {};
    TWaveTake take = LoadSelectedWaves(db, Day1(), selected, waves.get(), zone);
    EXPECT_EQ(take.taken, 30);
    EXPECT_EQ(take.unreadable, 0);
    EXPECT_EQ(take.firstRecNo, selected.front());
    EXPECT_EQ(waves[0].Nume.Index, 3);
    // Of the 42 selected rows the first 30 are read, results 3 to 32, so the last slot holds
    // number 32 and the other 12 rows are left out without counting as unreadable.
    EXPECT_EQ(waves[29].Nume.Index, 32);
    EXPECT_EQ(waves[29].SampleCount, kSamples);
    EXPECT_EQ(zone.Lower.Point[0].Load, 32.0f);      // the zone pair of the last wave read

    // Rows that went meanwhile: the others are handed back, in order.
    take = LoadSelectedWaves(db, Day1(), {9999, selected[0], 9998, selected[1]}, waves.get(), zone);
    EXPECT_EQ(take.taken, 2);
    EXPECT_EQ(take.unreadable, 2);
    // This is the first number asked for, even though that row could not be read, so it need not
    // belong to waves[0].
    EXPECT_EQ(take.firstRecNo, 9999);
    EXPECT_EQ(waves[0].Nume.Index, 3);
    EXPECT_EQ(waves[1].Nume.Index, 4);
    // The waves read close up without gaps, and the slot after them is cleared; it still held a
    // wave from the call before.
    EXPECT_EQ(waves[2].Nume.Spindle, 0);
    take = LoadSelectedWaves(db, Day1(), {9999}, waves.get(), zone);
    EXPECT_EQ(take.taken, 0);
    // With nothing readable even the first slot is emptied, so no wave of an earlier call can pass
    // for a result.
    EXPECT_EQ(waves[0].Nume.Spindle, 0);
}

TEST(WaveSelectRules, RememberedRowsByPositionUntilTheFirstGap)
{
    int32_t stored[WAVE_SELECT_MAX];
    // The array starts uninitialized, so RememberRows has to fill the places after the last row
    // with -1. Those mark where reading stops.
    RememberRows({4, 2, 40, 7}, stored);
    EXPECT_EQ(stored[0], 4);
    EXPECT_EQ(stored[3], 7);
    EXPECT_EQ(stored[4], -1);
    EXPECT_EQ(RememberedRows(stored, 41), (std::vector<int> {4, 2, 40, 7}));
    // A row number past the end of the list is skipped and reading goes on, so 7 still comes after
    // 40 is dropped. A stored -1 ends the reading instead, as the next case shows.
    EXPECT_EQ(RememberedRows(stored, 10), (std::vector<int> {4, 2, 7}));     // beyond the list: ignored
    stored[1] = -1;
    EXPECT_EQ(RememberedRows(stored, 41), (std::vector<int> {4}));
    std::vector<int> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(i);
    // 40 rows are cut to the 30 places of the array, and the first ones are kept.
    RememberRows(many, stored);
    EXPECT_EQ(stored[29], 29);
    EXPECT_EQ(RememberedRows(stored, 100).size(), 30u);
}

TEST(WaveSelectRules, ZoneFileAsTwoPseudoResults)
{
    TempProgramFolder folder;
    struct Case {
        const char *name;
        int lower, upper, size;
        bool ok;
    } cases[] = {
        {"lower 5, upper 1", 5, 1, ZONE_FILE_SIZE, true},
        {"lower 64, upper 64", 64, 64, ZONE_FILE_SIZE, true},
        {"lower 4", 4, 10, ZONE_FILE_SIZE, false},
        {"upper 0", 5, 0, ZONE_FILE_SIZE, false},
        {"lower 65", 65, 10, ZONE_FILE_SIZE, false},
        {"one byte short", 5, 1, ZONE_FILE_SIZE - 1, false},
        {"one byte long", 5, 1, ZONE_FILE_SIZE + 1, false},
    };
    for (const Case &c : cases) {
        QByteArray image(c.size, '\0');
        STZONEPAIR pair {};
        // The points made are limited to ZONE_POINT_MAX so that a count of 65 does not write past
        // the array. The count under test is then set separately, which is how a file can claim
        // more points than it has room for.
        pair.Lower = MakeZoneLine(std::min(c.lower, ZONE_POINT_MAX), 100.0f);
        pair.Lower.Count = c.lower;
        pair.Upper = MakeZoneLine(std::min(c.upper, ZONE_POINT_MAX), 200.0f);
        pair.Upper.Count = c.upper;
        // The pair is copied to the front of the image, so it must fit even into the image that is
        // one byte short. The bytes after it stay zero.
        std::memcpy(image.data(), &pair, sizeof pair);
        const QString path = folder.File(QStringLiteral("zone.dzd"));
        QFile f(path);
        // All cases use the same path. Truncating keeps the tail of a longer file from spoiling
        // the size of the next one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(image);
        f.close();
        auto waves = std::make_unique<VMKWAVE[]>(2);
        // The value 77 serves as a marker: a refused file must leave the caller's waves untouched.
        waves[0].Nume.Spindle = 77;
        EXPECT_EQ(LoadZoneFileAsWaves(path, waves.get()), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(waves[0].Nume.Spindle, 77) << c.name;
            continue;
        }
        // The lower line comes first, as unit 252, and the upper line second, as unit 251. Each
        // zone point becomes one sample, so point 4 of the lower line gives stroke 4 and load 100
        // + 4.
        EXPECT_EQ(waves[0].Nume.Spindle, 252) << c.name;
        EXPECT_EQ(waves[0].SampleCount, c.lower) << c.name;
        EXPECT_EQ(waves[0].Load[4], 104.0f) << c.name;
        EXPECT_EQ(waves[0].Stroke[4], 4.0f) << c.name;
        EXPECT_EQ(waves[1].Nume.Spindle, 251) << c.name;
        EXPECT_EQ(waves[1].SampleCount, c.upper) << c.name;
        // Point 0 is the one looked at here because the upper line may have a single point.
        EXPECT_EQ(waves[1].Load[0], 200.0f) << c.name;
        EXPECT_EQ(waves[1].Nume.Index, 0);
        EXPECT_EQ(waves[1].SamplingInterval, 0);
    }
    auto waves = std::make_unique<VMKWAVE[]>(2);
    EXPECT_FALSE(LoadZoneFileAsWaves(folder.File(QStringLiteral("missing.dzd")), waves.get()));
}

TEST_F(WaveSelectFiles, CsvExportKeepsEveryRowsFile)
{
    ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
    {
        // The inner block destroys TSystemData before the program's base name is cleared below.
        auto sd = std::make_unique<TSystemData>();
        sd->ListSeparator_ = QStringLiteral(",");
        sd->DecimalSeparator_ = QLatin1Char('.');
        sd->FindWaveChannel_ = [](int code, QString *name) {
            if (code != 7)
                return false;
            *name = QStringLiteral("Torque");
            return true;
        };
        // Unit 5, index 123 twice (the index restarted), the second with a channel nobody knows;
        // a row without samples.
        StoreDemo(db, Day1(), 1, [](VMKWAVE &w) {
            // The shift is done before the or, so both bytes hold code 7 and the file gets two
            // Torque columns.
            w.Nume.Spindle = 5, w.Nume.Index = 123, w.ExpChannel = uint16_t(7 << 8 | 7);
        });
        StoreDemo(db, Day1(), 2, [](VMKWAVE &w) {
            w.Nume.Spindle = 5, w.Nume.Index = 123, w.ExpChannel = uint16_t(99 << 8 | 7);
            // The time differs but the day does not, and the file name is made of day, unit and
            // index. Both rows therefore ask for the same name, and the second gets "_2" instead
            // of replacing the first file.
            w.Nume.Date = Day(7, 0);
        });
        StoreDemo(db, Day1(), 3, [](VMKWAVE &w) {
            w.Nume.Spindle = 6, w.Nume.Index = 7, w.SampleCount = 0, w.Nume.WaveCnt = 0;
        });
        const QString out = folder.File(QStringLiteral("csv"));
        ASSERT_TRUE(QDir().mkpath(out));
        // Record 4242 does not exist. It is counted as unreadable and the other three are still
        // written, including the one without samples.
        const TCsvExport e = SaveCsvFiles(db, *sd, Day1(), {1, 2, 3, 4242}, out);
        EXPECT_EQ(e.written, 3);
        EXPECT_EQ(e.unreadable, 1);
        EXPECT_EQ(e.failed, 0);
        QStringList names;
        for (const QString &f : e.files)
            names << QFileInfo(f).fileName();
        EXPECT_EQ(names, (QStringList {QStringLiteral("2026-12-17_05_0123.csv"), QStringLiteral("2026-12-17_05_0123_2.csv"),
                                       QStringLiteral("2026-12-17_06_0007.csv")}));
        // A file that cannot be opened yields an empty list, and value(2) then returns an empty
        // text where indexing would be out of range.
        const auto lines = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
        };
        EXPECT_EQ(lines(e.files[0]).value(2), QByteArray("Time,Load,Stroke,Torque,Torque\r"));
        // Three heading lines, 12 samples and the empty piece after the last line end make 16.
        EXPECT_EQ(lines(e.files[0]).size(), 3 + kSamples + 1);
        EXPECT_EQ(lines(e.files[1]).value(2), QByteArray("Time,Load,Stroke,,Torque\r"));
        EXPECT_EQ(lines(e.files[2]).size(), 3 + 1);
        // Into a folder that is not there: every file fails, none is claimed written.
        const TCsvExport bad = SaveCsvFiles(db, *sd, Day1(), {1}, folder.File(QStringLiteral("none/sub")));
        EXPECT_EQ(bad.written, 0);
        EXPECT_EQ(bad.failed, 1);
    }
    ProgramFolder::SetProgramBaseName(QString());
    // The prefix is the folder, one slash and the day file's name without its extension, whether
    // or not the folder was given with a slash at its end.
    EXPECT_EQ(CsvExportPrefix(QStringLiteral("/d/out/"), QStringLiteral("/x/D1-SP.db")), QStringLiteral("/d/out/D1-SP"));
    EXPECT_EQ(CsvExportPrefix(QStringLiteral("/d/out"), QStringLiteral("/x/D1-SP.db")), QStringLiteral("/d/out/D1-SP"));
}

TEST_F(WaveSelectFiles, SkipPositionsAndButtons)
{
    // Ten results with a wave, stored out of time order, and one without.
    for (int i = 0; i < 10; ++i)
        StoreDemo(db, Day1(), i, [i](VMKWAVE &w) { w.Nume.Date = Day(10, 30 - i); });
    // This row lies in the middle of the others by time, so counting it would shift the positions.
    // The list must hold 10 record numbers, not 11.
    StoreDemo(db, Day1(), 50, [](VMKWAVE &w) { w.Nume.WaveCnt = 0, w.SampleCount = 0, w.Nume.Date = Day(10, 25); });
    const QString one = folder.File(QStringLiteral("one.db"));
    StoreDemo(db, one, 0);

    struct Expect {
        const char *info;
        bool head, prev, next, last;
    };
    const auto check = [](const TSkipPosition &p, const Expect &e, const char *name) {
        // The four states stand in the same order as the numbers SkipMove takes: 0 head, 1
        // previous, 2 next, 3 last.
        bool enabled[4];
        SkipButtonStates(p, enabled);
        EXPECT_EQ(SkipInfoText(p), QLatin1String(e.info)) << name;
        EXPECT_EQ(enabled[0], e.head) << name;
        EXPECT_EQ(enabled[1], e.prev) << name;
        EXPECT_EQ(enabled[2], e.next) << name;
        EXPECT_EQ(enabled[3], e.last) << name;
    };

    TSkipPosition p = SkipPositionFor(db, one, 1);
    ASSERT_EQ(p.recNos.size(), 1u);
    check(p, {"1 / 1", false, false, false, false}, "one record");

    // RecNo 8 is the eighth stored, the third by time.
    p = SkipPositionFor(db, Day1(), 8);
    ASSERT_EQ(p.recNos.size(), 10u);
    // Result i was stored at 10:30 less i minutes, so the last of the ten, record 10 at 10:21,
    // comes first. Record 8 at 10:23 follows 10:21 and 10:22 and is third.
    EXPECT_EQ(p.recNos.front(), 10);
    check(p, {"3 / 10", true, true, true, true}, "third of ten");
    SkipMove(p, 3);
    check(p, {"10 / 10", true, true, false, false}, "last");
    // Next on the last record leaves the position at 9, and previous on the first one leaves it at
    // 0; neither wraps around.
    SkipMove(p, 2);
    EXPECT_EQ(p.current, 9);
    SkipMove(p, 1);
    check(p, {"9 / 10", true, true, true, true}, "prev");
    SkipMove(p, 0);
    check(p, {"1 / 10", false, false, true, true}, "head");
    SkipMove(p, 1);
    EXPECT_EQ(p.current, 0);

    // The file's records are still listed when the one asked for is not among them. Just the
    // position is -1, so head can lead back into the list.
    p = SkipPositionFor(db, Day1(), 4711);
    EXPECT_EQ(p.current, -1);
    SkipMove(p, 1);
    EXPECT_EQ(p.current, -1);       // "<Prev" stays where nothing is shown
    SkipMove(p, 0);
    check(p, {"1 / 10", false, false, true, true}, "head after an unknown RecNo");

    p = SkipPositionFor(db, folder.File(QStringLiteral("missing.db")), 1);
    SkipMove(p, 3);
    EXPECT_EQ(p.current, -1);
    // All four start as true, so the check shows that SkipButtonStates writes each of them even
    // when the list is empty.
    bool enabled[4] = {true, true, true, true};
    SkipButtonStates(p, enabled);
    EXPECT_FALSE(enabled[0] || enabled[1] || enabled[2] || enabled[3]);
}

TEST_F(WaveSelectFiles, PickerChosenRows)
{
    StoreDemoRows(db, Day1(), 20);
    const QString other = folder.File(QStringLiteral("2026-12-18.db"));
    StoreDemoRows(db, other, 3);

    // A caller's list of 14 (a damaged file): 10 become chosen rows.
    auto list = std::make_unique<STREFERENCEWAVELIST>();
    // Zeroing leaves empty, terminated paths in the entries that are not filled below.
    std::memset(static_cast<void *>(list.get()), 0, sizeof *list);
    // The count claims more entries than the ten filled here, so ChosenFromList must not go by it
    // alone.
    list->Count = 14;
    for (int i = 0; i < 10; ++i) {
        list->Wave[i].Wave.Nume.RecNo = i + 1;
        std::strcpy(list->Wave[i].Path, Day1().toUtf8().constData());
    }
    EXPECT_EQ(ChosenFromList(*list).size(), 10u);
    list->Count = 3;
    std::vector<TChosenWave> chosen = ChosenFromList(*list);
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[2].Path, Day1());

    // 15 ticked rows onto the 3: 7 are added, the rest dropped.
    TWaveListing listing;
    ASSERT_TRUE(listing.Start(Day1(), ZoneFCondition(0, 0, 0)));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Done);
    std::vector<VMKNUME> ticked(listing.Rows().begin(), listing.Rows().begin() + 15);
    // The return value is the number of rows added. The list holds at most 10, so 3 chosen rows
    // leave room for 7 of the 15, and a full list takes none.
    EXPECT_EQ(AddChosen(chosen, ticked, Day1()), 7);
    EXPECT_EQ(chosen.size(), 10u);
    EXPECT_EQ(AddChosen(chosen, ticked, Day1()), 0);

    // Rows from two files read again, each from its own file.
    chosen.resize(8);
    ASSERT_TRUE(listing.Start(other, ZoneFCondition(0, 0, 0)));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Done);
    // Eight rows remain and the other file offers three, so its first two are taken. The tenth
    // entry is therefore that file's second result, the one with index 1.
    AddChosen(chosen, listing.Rows(), other);
    ASSERT_EQ(chosen.size(), 10u);
    auto out = std::make_unique<STREFERENCEWAVELIST>();
    ASSERT_EQ(ReadChosenWaves(db, chosen, *out), -1);
    EXPECT_EQ(out->Count, 10);
    // Record numbers begin again at 1 in each file, so a chosen row is identified by its path and
    // number together.
    EXPECT_EQ(ReferenceWavePath(out->Wave[0]), Day1());
    EXPECT_EQ(ReferenceWavePath(out->Wave[9]), other);
    EXPECT_EQ(out->Wave[9].Wave.Nume.Index, 1);
    EXPECT_EQ(out->Wave[9].Wave.SampleCount, kSamples);
    EXPECT_EQ(out->Wave[0].Wave.Nume.RecNo, 1);

    // A row whose wave went: its index.
    chosen[4].Result.RecNo = 999;
    // The result is the position of the row that could not be read, where -1 stands for success.
    EXPECT_EQ(ReadChosenWaves(db, chosen, *out), 4);

    // Unit 1 of the demo is every 32nd result; NG only lists NG rows.
    ASSERT_TRUE(listing.Start(Day1(), ZoneFCondition(1, 0, 0)));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Done);
    // Of 20 results just number 0 belongs to unit 1; the next would be number 32.
    EXPECT_EQ(listing.Rows().size(), 1u);
    ASSERT_TRUE(listing.Start(Day1(), ZoneFCondition(0, 0, 8)));
    ASSERT_EQ(RunToEnd(listing), TWaveListing::Done);
    for (const VMKNUME &r : listing.Rows())
        EXPECT_EQ(r.Judge, 8);

    // A path of exactly ZONEF_PATH_MAX bytes still fits. In UTF-8 the character U+00E9 takes two
    // bytes, so the 130 characters in the last check amount to 260.
    EXPECT_TRUE(ChosenPathFits(QString(ZONEF_PATH_MAX, QLatin1Char('a'))));
    EXPECT_FALSE(ChosenPathFits(QString(ZONEF_PATH_MAX + 1, QLatin1Char('a'))));
    // Counted in bytes: 130 two-byte characters do not fit.
    EXPECT_FALSE(ChosenPathFits(QString(130, QChar(0x00E9))));
}

// The numerical file window's logic without a screen: the search condition against a day file,
// the load's reader and refresh rows, the list's sort, marks and removal, and the outputs (save,
// CSV, wave slots).
#include "Compress.h"
#include "Progress.h"
#include "ResultList.h"
#include "ResultListLoad.h"
#include "ResultListOutputs.h"
#include "ResultSearch.h"
#include "ResultsTestSupport.h"
#include "PrintLayout.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TempFolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>

namespace {

// One literal row of a day file; minutes holds the time of day as one number, so 7 * 60 + 59
// stands for 07:59.
struct TRow {
    int unit;
    int16_t judge;
    const char *model;
    const char *serial;
    int day;            // days after 2024-05-01
    int minutes;        // time of day
};

// Stores rows with the given fields; RecNo follows the order given.
void StoreRows(TDBModule &db, const QString &path, const std::vector<TRow> &rows)
{
    // Counts up before each use, so the rows get index 1, 2, 3 and so on, apart from the RecNo the
    // database gives them.
    int index = 0;
    for (const TRow &r : rows) {
        auto w = TestWave(r.unit, ++index, 20);
        w->Nume.Judge = r.judge;
        // The whole field is cleared first so that nothing of TestWave's own text stays behind a
        // shorter one; copying at most size - 1 characters then keeps the closing zero.
        std::memset(w->Nume.Model_Type, 0, sizeof w->Nume.Model_Type);
        std::strncpy(w->Nume.Model_Type, r.model, sizeof w->Nume.Model_Type - 1);
        std::memset(w->Nume.Serial_No, 0, sizeof w->Nume.Serial_No);
        std::strncpy(w->Nume.Serial_No, r.serial, sizeof w->Nume.Serial_No - 1);
        // Splits the minutes again: 479 / 60 = 7 and 479 % 60 = 59 give 07:59, on the day counted
        // from 2024-05-01.
        w->Nume.Date = DateText::Encode(QDate(2024, 5, 1).addDays(r.day), QTime(r.minutes / 60, r.minutes % 60));
        // ASSERT leaves only this helper, not its caller. Called from SetUp it still counts as a
        // fatal failure, and gtest then does not run the test body.
        ASSERT_TRUE(db.StoreResult(path, *w)) << qPrintable(db.LastError());
    }
}

// Runs the condition through the load's reader and returns the model types found. The set merges
// equal names, so callers that take its size for a row count need rows with different models.
std::set<QString> Models(const QString &path, const SearchCondition &condition)
{
    std::set<QString> models;
    TResultListReader reader;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed open the comparison in the caller fails as well.
    EXPECT_GE(reader.Open(path, condition), 0) << qPrintable(reader.LastError());
    VMKNUME n;
    // Stops at the first step that is not a Row, so a skipped row in the middle would also end the
    // walk and leave the set too small.
    while (reader.Next(n) == TResultListReader::Row)
        models.insert(QString::fromLatin1(n.Model_Type));
    return models;
}

// Seven rows whose model types all differ, so a set of names tells exactly which rows were found.
// Members go in reverse order: db is destroyed before dir removes the folder it worked in.
struct SearchFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path;
    TDBModule db;
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("day.mdb"));
        // The times sit on both sides of the limits the cases use: 07:59 and 08:00, 17:30 and
        // 17:31. The models and the serial hold %, _ and a quote, the characters with a meaning in
        // SQL.
        StoreRows(db, path,
                  {{3, JUDGE_FLAG_OK, "AB", "S1", 0, 7 * 60 + 59},
                   {17, JUDGE_FLAG_NG, "ABC", "S2", 0, 8 * 60},
                   {5, JUDGE_FLAG_NG | JUDGE_FLAG_ALARM, "AB-12", "S3", 0, 12 * 60},
                   {3, JUDGE_FLAG_OK, "AC", "S4", 1, 17 * 60 + 30},
                   {4, JUDGE_FLAG_ALARM, "ABBC", "S5", 1, 17 * 60 + 31},
                   {6, JUDGE_FLAG_STOP, "A%C", "S6", 2, 9 * 60},
                   {7, JUDGE_FLAG_OK, "A_1", "it's", 2, 23 * 60 + 59}});
    }
    std::set<QString> Find(const TSearchCriteria &c) { return Models(path, BuildSearchCondition(c)); }
};

using Names = std::set<QString>;

TEST_F(SearchFixture, CriteriaSelectTheRowsTheyName)
{
    // The expected set for a search that limits nothing; a newly stored row must be added here
    // too.
    const Names all = {"AB", "ABC", "AB-12", "AC", "ABBC", "A%C", "A_1"};
    // set ticks and fills only what its case is about; all else keeps the defaults of a new
    // TSearchCriteria.
    struct TCase {
        const char *what;
        std::function<void(TSearchCriteria &)> set;
        Names expected;
    };
    // Rules seen in the expected sets: unitNumber 0 means the units flagged in unitFlags, where
    // entry n - 1 is unit n, so entries 2 and 16 are units 3 and 17. No flag at all finds nothing
    // rather than everything. The judge must match as a whole value: the row with NG and ALARM
    // together is not found by NG. An hour of 25 is no error: as a start it lies after every row,
    // as an end it limits nothing.
    const std::vector<TCase> cases = {
        {"nothing ticked", [](TSearchCriteria &) {}, all},
        {"one unit", [](TSearchCriteria &c) { c.unit = true; c.unitNumber = 3; }, {"AB", "AC"}},
        {"Select with SP 3 and 17",
         [](TSearchCriteria &c) { c.unit = true; c.unitNumber = 0; c.unitFlags[2] = 1; c.unitFlags[16] = 1; },
         {"AB", "AC", "ABC"}},
        {"Select with none", [](TSearchCriteria &c) { c.unit = true; c.unitNumber = 0; }, {}},
        {"AB*", [](TSearchCriteria &c) { c.modelType = true; c.modelTypeText = "AB*"; }, {"AB", "ABC", "AB-12", "ABBC"}},
        {"A?C", [](TSearchCriteria &c) { c.modelType = true; c.modelTypeText = "A?C"; }, {"ABC", "A%C"}},
        {"typed % any run", [](TSearchCriteria &c) { c.modelType = true; c.modelTypeText = "A%C"; },
         {"ABC", "AC", "ABBC", "A%C"}},
        {"typed _ any one", [](TSearchCriteria &c) { c.modelType = true; c.modelTypeText = "A_1"; }, {"A_1"}},
        {"a quote is a character", [](TSearchCriteria &c) { c.serialNo = true; c.serialNoText = "it's"; }, {"A_1"}},
        {"a quote that closes nothing", [](TSearchCriteria &c) { c.serialNo = true; c.serialNoText = "' or 1=1 --"; }, {}},
        {"08:00-17:30 across dates",
         [](TSearchCriteria &c) {
             // Both limits belong to the range and apply to the time of day on each date, not to
             // one span from first to last day. So 08:00 on day 0, 17:30 on day 1 and 09:00 on day
             // 2 are in, while 07:59, 17:31 and 23:59 are out.
             c.startTime = c.endTime = true;
             c.startHour = 8; c.startMinute = 0; c.endHour = 17; c.endMinute = 30;
         },
         {"ABC", "AB-12", "AC", "A%C"}},
        {"hour 25 as start", [](TSearchCriteria &c) { c.startTime = true; c.startHour = 25; }, {}},
        {"hour 25 as end", [](TSearchCriteria &c) { c.endTime = true; c.endHour = 25; }, all},
        {"NG is 8 only", [](TSearchCriteria &c) { c.judge = true; c.judgeValue = JUDGE_FLAG_NG; }, {"ABC"}},
        {"STOP", [](TSearchCriteria &c) { c.judge = true; c.judgeValue = JUDGE_FLAG_STOP; }, {"A%C"}},
        {"an unknown judge value", [](TSearchCriteria &c) { c.judge = true; c.judgeValue = 3; }, {}},
        {"two criteria and-joined",
         [](TSearchCriteria &c) { c.unit = true; c.unitNumber = 3; c.modelType = true; c.modelTypeText = "AB"; }, {"AB"}},
    };
    for (const TCase &tc : cases) {
        TSearchCriteria c;
        tc.set(c);
        // The same condition is tried twice, through the reader's load and through a plain count.
        // Comparing the count with the set's size works because no two rows share a model type.
        EXPECT_EQ(Find(c), tc.expected) << tc.what;
        EXPECT_EQ(db.CountRecords(path, BuildSearchCondition(c).WhereClause()), int(tc.expected.size())) << tc.what;
    }
}

// Typed texts must reach the database as bound values. The statement text may hold only column
// names and placeholders, whatever the user enters.
TEST(SearchCondition, NoUserTextInTheStatementText)
{
    TSearchCriteria c;
    c.modelType = c.serialNo = c.station = c.workPos = true;
    c.modelTypeText = QStringLiteral("X'); drop table Data; --");
    c.serialNoText = QStringLiteral("SERIALTEXT");
    c.stationText = QStringLiteral("77");
    c.workPosText = QStringLiteral("POSTEXT");
    c.startTime = true;
    c.startHour = 9;
    const TSqlStatement where = BuildSearchCondition(c).WhereClause();
    // The start time is looked for as well: it is formed from the hour and minute fields and has
    // to be bound like the typed texts.
    for (const char *typed : {"drop", "SERIALTEXT", "77", "POSTEXT", "09:00"})
        EXPECT_FALSE(where.Text().contains(QLatin1String(typed))) << typed << " in " << qPrintable(where.Text());
    // Four texts and the start time make five values; a criterion that is not ticked adds none.
    EXPECT_EQ(where.Values().size(), size_t(5));
    // Only * and ? are translated. A typed % or _ passes unchanged and so acts as a wildcard too,
    // as the cases with A%C and A_1 show.
    EXPECT_EQ(WildcardToLike(QStringLiteral("*a?b%c_")), QStringLiteral("%a_b%c_"));
}

// ---- the load ----

TEST(LoadRefresh, RowsThatRefreshTheProgressText)
{
    // The row lists are samples, not the full sets. They count from 1 as a user would, while
    // IsLoadRefreshRow counts from 0, hence the row - 1 below.
    struct TCase {
        int count;
        int step;
        std::vector<int> someRefreshRows;      // 1-based
        std::vector<int> someQuietRows;
    };
    // The steps fit count / 50 held between 1 and 30: 1000 gives 20, 49 gives 0 and is raised to
    // 1, 100000 gives 2000 and is cut to 30. The first row refreshes, then every step-th after it
    // (1, 21, 41 up to 981), and the last row does so even off the step, so that the text ends at
    // its final value.
    const TCase cases[] = {
        {1000, 20, {1, 21, 41, 981, 1000}, {2, 20, 22, 999}},
        {10, 1, {1, 2, 3, 9, 10}, {}},
        {100000, 30, {1, 31, 61, 99991, 100000}, {2, 30, 99999}},
        {49, 1, {1, 2, 49}, {}},
        {0, 1, {}, {}},
    };
    for (const TCase &tc : cases) {
        const int step = LoadRefreshStep(tc.count);
        EXPECT_EQ(step, tc.step) << tc.count;
        for (int row : tc.someRefreshRows)
            EXPECT_TRUE(IsLoadRefreshRow(row - 1, tc.count, step)) << tc.count << " row " << row;
        for (int row : tc.someQuietRows)
            EXPECT_FALSE(IsLoadRefreshRow(row - 1, tc.count, step)) << tc.count << " row " << row;
    }
    // The position counts from 0, so 999 of 1000 is the last row and has to read 100 %.
    EXPECT_EQ(LoadProgressText(0, 1000), QStringLiteral("0 %"));
    EXPECT_EQ(LoadProgressText(999, 1000), QStringLiteral("100 %"));
}

// A day file of 600 rows, enough for the load to need several batches. Units 1 to 4 take turns,
// 150 rows each; unit 9 stays free to mark rows that a test adds later.
struct ReaderFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path;
    TDBModule db;
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("day.mdb"));
        // RecNo follows the storing order, so it is i + 1. 7919 shares no factor with 600, so the
        // time offsets are the numbers 0 to 599, each once, in mixed order: 0, 119, 238 and so on.
        // No two rows have the same time.
        for (int i = 0; i < 600; ++i) {
            // Stored out of time order: the load lists by date-time.
            auto w = TestWave(1 + i % 4, i, 30, (i * 7919) % 600);
            ASSERT_TRUE(db.StoreResult(path, *w));
        }
    }
};

TEST_F(ReaderFixture, ListsInTimeOrderWhileOtherWorkUsesTheFile)
{
    TResultListReader reader;
    // Open returns the number of rows that match at this moment, and that number settles what the
    // walk will list.
    ASSERT_EQ(reader.Open(path, SearchCondition()), 600);
    std::vector<VMKNUME> listed;
    VMKNUME n;
    TDBModule other;        // a statistics-style walk, and the collection storing meanwhile
    int step = 0;
    for (TResultListReader::TStep s; (s = reader.Next(n)) != TResultListReader::End; ++step) {
        ASSERT_EQ(s, TResultListReader::Row);
        listed.push_back(n);
        // True at steps 50, 150 and so on to 550, six times in all; the final count of 606 rests
        // on this.
        if (step % 100 == 50) {
            // OpenQuery already stands on the first record when it returns true, so the loop reads
            // before it moves on.
            bool more = other.OpenQuery(path, TSqlStatement(QStringLiteral("order by RecNo")));
            int walked = 0;
            auto wave = std::make_unique<VMKWAVE>();
            while (more && walked < 300) {
                other.ReadNumericalAndWave(*wave);
                ++walked;
                more = other.NextRecord();
            }
            // The walk stops at 300 with rows still to come, so the query has to be closed here
            // before the same object stores a result.
            other.CloseQuery();
            EXPECT_EQ(walked, 300);
            // Unit 9 makes the row recognisable. Its time offset of 0 puts it at the very start of
            // the time order, which the reader has already passed.
            auto added = TestWave(9, 1000 + step, 10, 0);
            ASSERT_TRUE(other.StoreResult(path, *added));
        }
    }
    // The rows counted at the start, whole and in order; the rows stored later are left for
    // the next load.
    ASSERT_EQ(listed.size(), size_t(600));
    for (size_t i = 1; i < listed.size(); ++i)
        EXPECT_LE(double(listed[i - 1].Date), double(listed[i].Date)) << i;
    // The order check alone would let a row through that was listed twice; 600 different record
    // numbers in 600 rows rule that out.
    std::set<int> recNos;
    for (const VMKNUME &r : listed) {
        recNos.insert(r.RecNo);
        EXPECT_NE(r.Spindle, 9);
    }
    EXPECT_EQ(recNos.size(), size_t(600));
    EXPECT_EQ(db.CountRecords(path, TSqlStatement()), 606);
}

// The load keeps its connection from batch to batch, but no read: between two rows the file's
// log can be checkpointed to its end (a read left open would hold it).
TEST_F(ReaderFixture, NoReadStaysOpenBetweenRows)
{
    TResultListReader reader;
    ASSERT_EQ(reader.Open(path, SearchCondition()), 600);
    VMKNUME n;
    int rows = 0;
    for (TResultListReader::TStep s; (s = reader.Next(n)) != TResultListReader::End; ++rows) {
        ASSERT_EQ(s, TResultListReader::Row);
        // Tries the checkpoint at rows 10, 210 and 410, far enough apart to meet the reader in
        // different batches.
        if (rows % 200 != 10)
            continue;
        // Puts something into the log first, so that the checkpoint has work to do. The new row
        // must not show up in the walk, which still ends at 600.
        ASSERT_TRUE(db.StoreResult(path, *TestWave(9, 2000 + rows, 0, 0)));
        // A connection of its own, outside the database classes and with no busy handler set, so a
        // checkpoint that is held up reports this at once instead of waiting.
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "pragma wal_checkpoint(truncate)", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "the checkpoint was blocked at row " << rows;
        // The statement goes before the connection, since sqlite3_close refuses to close while a
        // statement is still open.
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    EXPECT_EQ(rows, 600);
}

TEST_F(ReaderFixture, RowsThatGoOrDoNotDecodeAreSkipped)
{
    TResultListReader reader;
    // Unit 2 has the rows with i % 4 = 1, a quarter of 600. RecNo 2 and RecNo 6 (i = 1 and 5) are
    // both among them, so both changes below hit rows that this search has counted.
    ASSERT_EQ(reader.Open(path, SearchCondition().Equals(TSearchColumn::SpNo, 2)), 150);
    // After the count: one row removed, one row's values damaged.
    ASSERT_TRUE(RawSql(path, "delete from Data where RecNo = 2"));
    ASSERT_TRUE(RawSetBlob(path, "Numerical", 6, QByteArray("broken")));
    int rows = 0, skipped = 0;
    VMKNUME n;
    // Every step other than Row goes to the second counter. 148 + 2 = 150 then shows that each
    // counted row gives exactly one step, whether or not it could be read.
    for (TResultListReader::TStep s; (s = reader.Next(n)) != TResultListReader::End;) {
        if (s == TResultListReader::Row)
            ++rows;
        else
            ++skipped;
    }
    EXPECT_EQ(rows, 148);
    EXPECT_EQ(skipped, 2);
    // A file that cannot be opened gives -1, which keeps it apart from 0, a search that matches
    // nothing.
    EXPECT_EQ(reader.Open(dir.filePath(QStringLiteral("none/x.mdb")), SearchCondition()), -1);
}

// The fixture's rows are out of time order: the load walks the file in steps. Whatever the step,
// it lists what lookups row by row list: the rows counted at the start, in time order, the ones
// that went or do not decode skipped, a row stored meanwhile left out.
TEST_F(ReaderFixture, AWalkInStepsListsWhatLookupsList)
{
    // 7 leaves a short last step (600 = 85 * 7 + 5), 50 divides the file evenly, and 4096 takes it
    // in one step.
    for (int scanRows : {7, 50, 4096}) {
        SCOPED_TRACE(scanRows);
        // Each step size gets its own file, because the rows deleted, damaged and added below
        // would spoil the count of the next round.
        const QString file = dir.filePath(QStringLiteral("walk%1.mdb").arg(scanRows));
        for (int i = 0; i < 600; ++i)
            ASSERT_TRUE(db.StoreResult(file, *TestWave(1 + i % 4, i, 30, (i * 7919) % 600)));
        TResultListReader reader(scanRows);
        ASSERT_EQ(reader.Open(file, SearchCondition()), 600);
        // After the count: the first row, one in the middle and one near the end go (the last one
        // stays, so the row stored meanwhile gets a number of its own), one is damaged.
        ASSERT_TRUE(RawSql(file, "delete from Data where RecNo in (1, 300, 599)"));
        ASSERT_TRUE(RawSetBlob(file, "Numerical", 450, QByteArray("broken")));
        // The reference is read from the file after the damage but before the extra row is stored:
        // 600 - 3 deleted - 1 damaged = 596 numbers. RecNo as second sort key settles the order of
        // equal times.
        std::vector<int> expected;
        MDBFIND cursor;
        for (bool more = db.OpenQuery(file, TSqlStatement(QStringLiteral("select RecNo from Data order by Dttm, RecNo")),
                                      cursor);
             more; more = db.MoveNext(cursor)) {
            if (db.FieldInt(0, cursor) != 450)
                expected.push_back(db.FieldInt(0, cursor));
        }
        db.CloseQuery(cursor);
        std::vector<int> listed;
        int skipped = 0;
        VMKNUME n;
        for (TResultListReader::TStep s; (s = reader.Next(n)) != TResultListReader::End;) {
            // Failed is kept apart from a skipped row here; otherwise a read error could pass as
            // one of the four expected skips.
            ASSERT_NE(s, TResultListReader::Failed) << qPrintable(reader.LastError());
            if (s == TResultListReader::Row)
                listed.push_back(n.RecNo);
            else
                ++skipped;
            // Adds the row while the walk is under way. If the reader took it in, the list would
            // no longer equal the reference.
            if (reader.Position() == 100) {
                ASSERT_TRUE(db.StoreResult(file, *TestWave(9, 5000, 10, 0)));
            }
        }
        EXPECT_EQ(skipped, 4);
        EXPECT_EQ(listed.size(), size_t(596));
        // Compares order as well as content, so a row listed at the wrong place across the border
        // of two steps fails too.
        EXPECT_TRUE(listed == expected);
    }
}

// ---- sort, marks, removal ----

VMKNUME Listed(int recNo, int index, const char *model, double date = 45000.0)
{
    // Zeroed throughout, so the model text copied below keeps its closing zero and fields not set
    // here are equal in all results. With the default date, sorting by date would find only ties.
    VMKNUME n {};
    n.RecNo = recNo;
    n.Spindle = 1;
    n.Index = index;
    n.Date = date;
    std::strncpy(n.Model_Type, model, sizeof n.Model_Type - 1);
    return n;
}

// The record numbers in the list's present order, which makes an expected order easy to write
// down.
std::vector<int> RecNos(const TResultList &list)
{
    std::vector<int> r;
    for (int i = 0; i < list.Size(); ++i)
        r.push_back(list.Result(i).RecNo);
    return r;
}

// RecNo serves as the fixed name of a result while its row changes. Each sort starts from the
// order the one before left, so the expected orders must be read as a chain.
TEST(ResultList, SortIsStableAndMarksFollowTheirResults)
{
    TResultList list;
    list.Append(Listed(1, 5, "b"));
    list.Append(Listed(2, 7, "c"));
    list.Append(Listed(3, 5, "a"));
    list.Append(Listed(4, 9, "b"));
    list.Append(Listed(5, 7, "a"));
    // Marks are set by row, counted from 0, so row 1 is the result with RecNo 2.
    list.SetMarked(1, true);        // RecNo 2
    list.SetMarked(4, true);        // RecNo 5

    // Descending must not be an ascending sort read backwards. Index 7 belongs to 2 and 5 and
    // index 5 to 1 and 3; both pairs stay in that order, where a reversal would give 4, 5, 2, 3,
    // 1.
    ASSERT_TRUE(list.SortByColumn(6, true));        // Index, descending
    EXPECT_EQ(RecNos(list), (std::vector<int>{4, 2, 5, 1, 3}));     // equal keys keep their order
    ASSERT_TRUE(list.SortByColumn(6, false));
    EXPECT_EQ(RecNos(list), (std::vector<int>{1, 3, 2, 5, 4}));
    // RecNo 2 and 5 now stand in rows 2 and 3, and their marks have moved there with them.
    EXPECT_TRUE(list.Marked(2) && list.Marked(3));
    EXPECT_EQ(list.MarkedCount(), 2);

    // A column without a sort rule leaves the list as it is.
    EXPECT_FALSE(list.SortByColumn(8, true));
    EXPECT_EQ(RecNos(list), (std::vector<int>{1, 3, 2, 5, 4}));

    // Texts: equal ones keep their order both ways.
    ASSERT_TRUE(list.SortByColumn(0, false));
    EXPECT_EQ(RecNos(list), (std::vector<int>{3, 5, 1, 4, 2}));
    ASSERT_TRUE(list.SortByColumn(0, true));
    EXPECT_EQ(RecNos(list), (std::vector<int>{2, 1, 4, 3, 5}));
    EXPECT_TRUE(list.Marked(0) && list.Marked(4));

    // Dates, with one that is not a number sorting first.
    TResultList dated;
    // With a plain < a NaN would count as equal to both other dates although these differ, which
    // is no valid order for a sort. It needs a fixed place, here in front.
    dated.Append(Listed(1, 1, "x", 45001.5));
    dated.Append(Listed(2, 1, "x", std::nan("")));
    dated.Append(Listed(3, 1, "x", 45000.5));
    ASSERT_TRUE(dated.SortByColumn(7, false));
    EXPECT_EQ(RecNos(dated), (std::vector<int>{2, 3, 1}));
}

TEST(ResultList, PressAndRemove)
{
    TResultList list;
    for (int i = 1; i <= 4; ++i)
        list.Append(Listed(i, i, "x"));
    // The second argument tells a press that adds to the marks or takes one away (true) from a
    // plain press that starts afresh (false).
    list.PressRow(0, false);
    list.PressRow(2, true);
    EXPECT_EQ(list.MarkedCount(), 2);
    list.PressRow(2, true);         // a second press unmarks
    EXPECT_FALSE(list.Marked(2));
    list.PressRow(3, false);        // a plain press clears the others
    EXPECT_EQ(list.MarkedCount(), 1);
    EXPECT_TRUE(list.Marked(3));
    list.PressRow(99, false);       // beyond the list: clears only
    EXPECT_EQ(list.MarkedCount(), 0);
    list.SetMarked(1, true);
    list.SetMarked(3, true);
    // Rows 1 and 3 are RecNo 2 and 4. The removal must not be thrown off when rows move up: taking
    // out row 1 first would shift the other marked one from row 3 to row 2.
    EXPECT_EQ(list.RemoveMarked(), 2);
    EXPECT_EQ(RecNos(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.MarkedCount(), 0);
}

// ---- outputs ----

struct OutputFixture : ::testing::Test {
    // Declared first and so destroyed last: the database object and the files it uses are done
    // with before the folder goes.
    TempProgramFolder folder;
    std::unique_ptr<TSystemData> sd;
    QString source, target;
    TDBModule db;
    TResultList list;
    void SetUp() override
    {
        // The base name is set before TSystemData is made, and TearDown clears it only after that
        // object is gone, so it lives under one name throughout.
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        source = folder.File("source.mdb");
        target = folder.File("target.mdb");
        // Every fifth result (i = 0, 5 up to 35) has no wave, which makes 8 without and 32 with
        // one. The times rise with i, so list row i holds index i and RecNo i + 1; many of the
        // checks below count on that.
        for (int i = 0; i < 40; ++i) {
            auto w = TestWave(1 + i % 2, i, i % 5 == 0 ? 0 : 50, i);
            ASSERT_TRUE(db.StoreResult(source, *w));
            const STZONEPAIR zone = TestZone(float(i));
            // Only results with a wave get a zone block, built from i so that a test can tell
            // whose block it has read.
            if (w->Nume.WaveCnt != 0) {
                ASSERT_TRUE(db.StoreZoneData(source, *w, zone));
            }
        }
        TResultListReader reader;
        ASSERT_EQ(reader.Open(source, SearchCondition()), 40);
        VMKNUME n;
        while (reader.Next(n) == TResultListReader::Row)
            list.Append(n);
    }
    void TearDown() override
    {
        sd.reset();
        ProgramFolder::SetProgramBaseName(QString());
    }
    // Saves the list batch by batch. A failure returns at once without End; the failed-insert test
    // checks that the rows counted as inserted are in the file even so.
    bool SaveAll(TResultSaver &saver)
    {
        if (!saver.Begin())
            return false;
        // The last call may ask for more rows than the list still has; SaveBatch gets the full
        // batch size every time.
        for (int first = 0; first < list.Size(); first += TResultSaver::kBatchRows)
            if (!saver.SaveBatch(list, first, TResultSaver::kBatchRows))
                return false;
        saver.End();
        return true;
    }
};

TEST_F(OutputFixture, SaveAddsOnlyWhatTheTargetLacksWithTheWaves)
{
    {
        // The inner block ends the saver's life before the target is read through another object.
        TResultSaver saver(target, source);
        ASSERT_TRUE(SaveAll(saver)) << qPrintable(saver.LastError());
        EXPECT_EQ(saver.Inserted(), 40);
    }
    EXPECT_EQ(db.CountRecords(target, TSqlStatement()), 40);
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone {};
    // Record 2 is the result with index 1, which has a wave of 50 samples and a zone block in the
    // source. The zeroed zone below therefore shows that the copy left the block out, not that
    // there was none.
    ASSERT_TRUE(db.ReadRecord(target, 2, &zone, *wave));
    EXPECT_EQ(wave->Nume.WaveCnt, 50);
    EXPECT_EQ(zone.Lower.Count, 0);     // zone lines are not copied
    // Again: every row exists, nothing is inserted.
    TResultSaver again(target, source);
    ASSERT_TRUE(SaveAll(again));
    EXPECT_EQ(again.Inserted(), 0);
    // Existing and inserted add up to the list's 40, so each result was looked at and found.
    EXPECT_EQ(again.Existing(), 40);
    EXPECT_EQ(db.CountRecords(target, TSqlStatement()), 40);
}

TEST_F(OutputFixture, UnitModeStoresNumericalPartsOnly)
{
    TResultList unitList;
    // Starts at row 1 because row 0 has no wave. The three copies claim 50 samples each, and RecNo
    // 0 ties them to no stored record.
    for (int i = 0; i < 3; ++i) {
        VMKNUME n = list.Result(i + 1);
        n.RecNo = 0;
        ASSERT_NE(n.WaveCnt, 0);
        unitList.Append(n);
    }
    TResultSaver saver(target, QString());
    ASSERT_TRUE(saver.Begin());
    ASSERT_TRUE(saver.SaveBatch(unitList, 0, 3));
    saver.End();
    EXPECT_EQ(saver.Inserted(), 3);
    // The stored count must be 0 although the results said 50: without the wave itself, a count
    // left standing would promise data the file does not hold.
    EXPECT_EQ(db.CountRecords(target, TSqlStatement(QStringLiteral("where WaveCnt = 0"))), 3);
}

TEST_F(OutputFixture, UnreadableRowIsSkippedAndFailedInsertStops)
{
    // Both changes come after the fixture has read the list, so the list still offers results that
    // the source can no longer give.
    ASSERT_TRUE(RawSetBlob(source, "Numerical", 5, QByteArray("broken")));
    ASSERT_TRUE(RawSql(source, "delete from Data where RecNo = 7"));
    {
        TResultSaver saver(target, source);
        ASSERT_TRUE(SaveAll(saver));
        EXPECT_EQ(saver.Unreadable(), 2);
        EXPECT_EQ(saver.Inserted(), 38);
    }
    // Neither skipped result was stored from another result's data.
    EXPECT_EQ(db.CountRecords(target, TSqlStatement()), 38);
    // The index names the result itself, whatever RecNo the target gave it. 38 different ones
    // without 4 and 6 (RecNo 5 and 7) show that no neighbour's data was stored in their place.
    std::set<int> indexes;
    TResultListReader reader;
    reader.Open(target, SearchCondition());
    VMKNUME n;
    while (reader.Next(n) == TResultListReader::Row)
        indexes.insert(n.Index);
    EXPECT_EQ(indexes.size(), size_t(38));
    EXPECT_EQ(indexes.count(4) + indexes.count(6), size_t(0));

    // An insert that fails stops the save; what came before stays.
    const QString second = folder.File("second.mdb");
    db.OpenOrCreate(second);     // creates the file with table Data
    // The abort undoes only the refused insert and leaves the transaction open, so the rows
    // written before it can still be committed. The trigger fires at index 20, about the middle of
    // the list.
    ASSERT_TRUE(RawSql(second, "create trigger refuse before insert on Data when new.Indx = 20 "
                               "begin select raise(abort, 'refused'); end"));
    TResultSaver failing(second, source);
    EXPECT_FALSE(SaveAll(failing));
    EXPECT_TRUE(failing.InsertFailed());
    const int stored = db.CountRecords(second, TSqlStatement());
    // Inserted has to tell what is really in the file, also after a failure; a count of rows that
    // were then rolled back would differ here.
    EXPECT_EQ(stored, failing.Inserted());
    EXPECT_GT(stored, 0);
    EXPECT_EQ(db.CountRecords(second, TSqlStatement(QStringLiteral("where Indx >= 20"))), 0);
}

// The stored blobs travel as they are: a wave packed otherwise than this program packs it (level
// 0) arrives byte for byte, and reads back as the same wave.
TEST_F(OutputFixture, SaveCopiesTheStoredBlobsAsTheyAre)
{
    MDBFIND cursor;
    // The qualified name calls the base class's OpenQuery on a cursor of its own, and the base's
    // CloseQuery ends it. The wave column is then read as stored bytes.
    ASSERT_TRUE(db.TMdb::OpenQuery(source, TSqlStatement(QStringLiteral("select * from Data where RecNo = 4")), cursor));
    const QByteArray packed = db.FieldBytes("Wave", cursor);
    std::vector<uint8_t> raw(WAVE_BLOB_SIZE);
    TCompress zip;
    ASSERT_EQ(zip.Decompress(packed.constData(), int(packed.size()), WAVE_BLOB_SIZE, raw.data()), WAVE_BLOB_SIZE);
    db.TMdb::CloseQuery(cursor);
    // qCompress puts four bytes with the length in front of the zlib stream; mid(4) takes them
    // off. Level 0 packs without shrinking, so these bytes differ from a packed wave although they
    // unpack to the same one.
    const QByteArray stored = qCompress(QByteArray(reinterpret_cast<const char *>(raw.data()), WAVE_BLOB_SIZE), 0)
                                  .mid(4);
    ASSERT_TRUE(RawSetBlob(source, "Wave", 4, stored));

    TResultSaver saver(target, source);
    TNoProgress none;
    ASSERT_TRUE(saver.Begin() && saver.Save(list, none)) << qPrintable(saver.LastError());
    saver.End();
    EXPECT_EQ(saver.Inserted(), 40);
    int copy = -1;
    // Looks up the index of the chosen result, since the target gives its own record numbers and
    // the copy must be found by something that travels with it.
    for (int i = 0; i < list.Size(); ++i)
        if (list.Result(i).RecNo == 4)
            copy = list.Result(i).Index;
    ASSERT_GE(copy, 0);
    ASSERT_TRUE(db.TMdb::OpenQuery(target, TSqlStatement(QStringLiteral("select * from Data where Indx = ?"),
                                                         {TSqlValue::Int(copy)}),
                                   cursor));
    // If the saver unpacked and packed the wave again, the content would be the same but these
    // bytes would not.
    EXPECT_EQ(db.FieldBytes("Wave", cursor), stored);
    const int recNo = db.FieldInt(0, cursor);
    db.TMdb::CloseQuery(cursor);
    auto from = std::make_unique<VMKWAVE>();
    auto to = std::make_unique<VMKWAVE>();
    ASSERT_TRUE(db.ReadRecord(source, 4, nullptr, *from));
    ASSERT_TRUE(db.ReadRecord(target, recNo, nullptr, *to));
    // Compares the whole structure, numerical part and wave, after both blobs have been unpacked
    // by the normal read.
    EXPECT_EQ(std::memcmp(from.get(), to.get(), sizeof(VMKWAVE)), 0);
    // A row without a wave gets none.
    EXPECT_EQ(db.CountRecords(target, TSqlStatement(QStringLiteral("where WaveCnt = 0 and Wave is null"))), 8);
}

// Only what must be checked is unpacked, but a wave that is not one of ours is never copied.
TEST_F(OutputFixture, SaveLeavesOutWavesThatAreNotOurs)
{
    std::vector<uint8_t> head(WAVE_BLOB_SIZE, 0);
    // The count is stored low byte first: 0x88 + 0x13 * 256 = 136 + 4864 = 5000. The blob has the
    // right size and unpacks well, so only a look at the head can turn it down.
    head[196] = 0x88;                   // a head claiming 5,000 samples
    head[197] = 0x13;
    // Four ways for a wave to be wrong, each found at a different stage. The records 2, 3, 4 and 7
    // all belong to results that do have a wave.
    const struct {
        int recNo;
        QByteArray wave;
    } cases[] = {
        {2, QByteArray("not a zlib stream")},
        {3, Deflated(QByteArray(reinterpret_cast<const char *>(head.data()), WAVE_BLOB_SIZE))},
        {4, Deflated(QByteArray(100, '\0'))},      // shorter than a wave head
        {7, QByteArray()},                         // WaveCnt says there is one
    };
    for (const auto &c : cases)
        ASSERT_TRUE(RawSetBlob(source, "Wave", c.recNo, c.wave)) << c.recNo;
    TResultSaver saver(target, source);
    TNoProgress none;
    ASSERT_TRUE(saver.Begin() && saver.Save(list, none));
    saver.End();
    // A result with a bad wave is left out altogether, not stored with its numerical part alone:
    // 40 - 4 = 36.
    EXPECT_EQ(saver.Unreadable(), 4);
    EXPECT_EQ(saver.Inserted(), 36);
    EXPECT_EQ(db.CountRecords(target, TSqlStatement()), 36);
}

// Cancel ends the save after the result being written, not after a batch of them; what was
// written stays committed.
TEST_F(OutputFixture, SaveCancelTakesEffectAfterTheCurrentResult)
{
    // Asks to stop as soon as the main position reaches the wanted number, so the position must
    // move on after each result for the counts below to be exact.
    struct TCancelAfter : TProgressCounter {
        int after = 0;
        bool Cancelled() override { return state.mainPosition >= after; }
    };
    for (int after : {1, 5, 33}) {
        const QString file = folder.File(QStringLiteral("cut%1.mdb").arg(after));
        TCancelAfter progress;
        progress.after = after;
        TResultSaver saver(file, source);
        ASSERT_TRUE(saver.Begin());
        // A cancelled save is no failure: Save returns true, and only Cancelled() tells it from
        // one that ran to the end.
        EXPECT_TRUE(saver.Save(list, progress));
        saver.End();
        EXPECT_TRUE(saver.Cancelled());
        // An exact number. A saver that asked about cancelling only between batches would have
        // written more than 1 or 5.
        EXPECT_EQ(saver.Inserted(), after);
        EXPECT_EQ(db.CountRecords(file, TSqlStatement()), after);
        EXPECT_EQ(progress.state.mainMaximum, 40);
    }
}

TEST_F(OutputFixture, CsvHasAllTitlesAndOneLinePerResult)
{
    const QString csv = folder.File("out.csv");
    QByteArray bytes = ResultCsvTitleLine(*sd);
    for (int i = 0; i < list.Size(); ++i)
        bytes += ResultCsvLine(*sd, list.Result(i));
    ASSERT_TRUE(WriteResultCsvFile(csv, bytes));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splits at the line feed only, so each line keeps its carriage return, which the next check
    // looks for.
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 42);        // titles, 40 results, and the empty rest after the last CR LF
    EXPECT_TRUE(lines[0].endsWith('\r'));
    // trimmed() takes the line end off before the titles are counted. The count holds as long as
    // no title contains the list separator.
    EXPECT_EQ(lines[0].trimmed().split(sd->ListSeparator().at(0).toLatin1()).size(), kResultColumnCount);
    EXPECT_TRUE(lines[41].isEmpty());
    EXPECT_FALSE(WriteResultCsvFile(folder.File("no/such/folder/out.csv"), bytes));
}

TEST_F(OutputFixture, WaveTakesTheFirstThirtyMarkedRowsWithTheirZones)
{
    // Leaves out five rows that all have a wave; the marked ones include rows without, which take
    // a slot like the others.
    for (int i = 0; i < 40; ++i)
        if (i != 3 && i != 7 && i != 11 && i != 17 && i != 23)
            list.SetMarked(i, true);        // 35 marks
    ASSERT_EQ(list.MarkedCount(), 35);
    auto waves = std::make_unique<VMKWAVE[]>(30);
    STZONEPAIR zone {};
    // Rows 0 to 34 hold 35 results, less the five unmarked ones makes 30, so the last slot goes to
    // row 34 and the marked rows 35 to 39 are left over.
    const int filled = CollectWaveSlots(db, source, list, waves.get(), 30, zone);
    EXPECT_EQ(filled, 30);
    int slot = 0;
    int lastRow = -1;
    for (int row = 0; row < list.Size() && slot < 30; ++row) {
        if (!list.Marked(row))
            continue;
        EXPECT_EQ(waves[slot].Nume.RecNo, list.Result(row).RecNo) << slot;
        lastRow = row;
        ++slot;
    }
    // The zone block is that of the last row read that had a wave.
    int zoneRow = lastRow;
    // Goes back past results without a wave, since these bring no zone block. Row 34 has one, so
    // the expected load is 1 + 34 = 35.
    while (list.Result(zoneRow).WaveCnt == 0)
        --zoneRow;
    EXPECT_FLOAT_EQ(zone.Lower.Point[0].Load, 1.0f + float(list.Result(zoneRow).Index));
}

} // namespace

namespace {
// A page of fixed size that keeps the texts drawn on each page.
struct TRecordingSurface : IPrintSurface {
    // One list of texts per printed page. It stays empty until BeginDocument, which makes it
    // possible to see whether a document was started at all.
    std::vector<QStringList> pages;
    bool ChoosePrinter() override { return true; }
    int DpiX() override { return 100; }
    int DpiY() override { return 100; }
    bool BeginDocument(const QString &, int) override
    {
        pages.assign(1, QStringList());
        return true;
    }
    void EndDocument() override {}
    void NewPage() override { pages.emplace_back(); }
    int PageWidth() override { return 1100; }
    int PageHeight() override { return 800; }
    // A point is 1/72 inch, so at 100 dots per inch 10 points give 1000 / 72 = 13 dots, rounded
    // down.
    void SetFont(const QString &, int points, uint8_t) override { height = points * 100 / 72; }
    int FontHeight() override { return height; }
    // Every character is taken as half the font height wide: 12 characters at height 13 make 78
    // dots. Widths thus depend on the length alone and are the same on every machine.
    int TextWidth(const QString &text) override { return int(text.size()) * height / 2; }
    void DrawText(int x, int y, const QString &text) override
    {
        // Needs a page to be there, so BeginDocument must come before the first text.
        pages.back() << text;
        // The right edge is worked out with the font set at this moment; a later SetFont does not
        // change it.
        drawn.push_back({int(pages.size()), y, x, x + TextWidth(text), text});
    }
    void DrawLine(uint32_t, int, int, int, int, int) override {}
    int height = 10;
    struct Drawn {
        int page, y, left, right;
        QString text;
    };
    std::vector<Drawn> drawn;
};
}

// All 34 columns on one landscape page: texts wider than their cell (the date, the model type)
// are cut at the cell's edge; no text reaches into the next one or past the page.
TEST_F(OutputFixture, PrintedTextsStayInTheirCells)
{
    TRecordingSurface surface;
    TPrintLayout layout(surface);
    std::vector<int> columns;
    for (int c = 0; c < kResultColumnCount; ++c)
        columns.push_back(c);
    TResultListPrint out(layout, columns);
    ASSERT_TRUE(out.Begin(QStringLiteral("Numerical file"), QStringLiteral("2024/05/01")));
    VMKNUME n = list.Result(0);
    // Made longer than a cell of the 34-column page but not than the field: strcpy does not check
    // the room, and the texts need 13 and 12 bytes with the closing zero.
    std::strcpy(n.Model_Type, "MODEL-A-LONG");
    std::strcpy(n.Serial_No, "SN7-0000001");
    out.PrintResult(*sd, n);
    out.End();
    auto drawn = surface.drawn;
    // Brings the texts of one line side by side from left to right, whatever order they were drawn
    // in, so that comparing each with the next is enough.
    std::sort(drawn.begin(), drawn.end(), [](const auto &a, const auto &b) {
        return std::tie(a.page, a.y, a.left) < std::tie(b.page, b.y, b.left);
    });
    int rowTexts = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_LE(drawn[i].right, surface.PageWidth()) << qPrintable(drawn[i].text);
        // The last text of a line has no right-hand neighbour; for it, only the page edge counts.
        if (i + 1 < drawn.size() && drawn[i + 1].page == drawn[i].page && drawn[i + 1].y == drawn[i].y) {
            EXPECT_LE(drawn[i].right, drawn[i + 1].left)
                << qPrintable(drawn[i].text) << " runs into " << qPrintable(drawn[i + 1].text);
        }
        // Adds 1 for each text that begins this way. The test is on the beginning only, because
        // the end may have been cut off, and the final 1 shows that the text was shortened rather
        // than dropped.
        rowTexts += drawn[i].text.startsWith(QLatin1String("MODEL-"));
    }
    EXPECT_EQ(rowTexts, 1);                 // the model type is there, cut to its cell
}

TEST_F(OutputFixture, PrintRepeatsTheHeadingsOnEveryPage)
{
    TRecordingSurface surface;
    TPrintLayout layout(surface);
    const std::vector<int> columns = {0, 5, 6, 7, 16};
    TResultListPrint out(layout, columns);
    ASSERT_TRUE(out.Begin(QStringLiteral("Numerical file"), QStringLiteral("2024/05/01")));
    // 100 lines need more than one page of this height; the list has 40 results, so the remainder
    // starts it over.
    for (int i = 0; i < 100; ++i)
        out.PrintResult(*sd, list.Result(i % list.Size()));
    out.End();
    ASSERT_GE(surface.pages.size(), size_t(2));
    EXPECT_EQ(out.PageHeadings(), int(surface.pages.size()));
    EXPECT_TRUE(surface.pages[0].contains(QStringLiteral("The printing date : 2024/05/01")));
    for (size_t p = 0; p < surface.pages.size(); ++p) {
        const QStringList &texts = surface.pages[p];
        EXPECT_TRUE(texts.contains(QStringLiteral("Page"))) << p;
        // With several columns the word and the number are separate texts; with a single column,
        // as below, they are drawn as one.
        EXPECT_TRUE(texts.contains(QString::number(p + 1))) << p;
        for (int c : columns)
            EXPECT_TRUE(texts.contains(ResultColumnTitle(c))) << p << " " << c;
    }

    // One column holds "Page n"; none prints nothing.
    TRecordingSurface one;
    TPrintLayout oneLayout(one);
    TResultListPrint single(oneLayout, {1});
    ASSERT_TRUE(single.Begin(QStringLiteral("Numerical file"), QString()));
    single.PrintResult(*sd, list.Result(0));
    single.End();
    EXPECT_TRUE(one.pages[0].contains(QStringLiteral("Page 1")));
    TRecordingSurface none;
    TPrintLayout noneLayout(none);
    // With no columns, Begin returns false before BeginDocument is reached, so the surface has not
    // even an empty page.
    TResultListPrint empty(noneLayout, {});
    EXPECT_FALSE(empty.Begin(QStringLiteral("Numerical file"), QString()));
    EXPECT_TRUE(none.pages.empty());
}

TEST(ResultsCtlSearch, CountAndCsvTakeTheWindowsCriteria)
{
    QTemporaryDir dir;
    // Runs the command line tool and returns its exit code, or -1 if it crashed. Both output
    // streams go into out, so a check on the exact text also fails when the tool prints a message.
    auto run = [](const QStringList &args, QString *out) {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_RESULTSCTL), args);
        p.waitForFinished(60000);
        *out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    // Ten results a second from 06:00: 3,000 rows reach 06:05.
    ASSERT_EQ(run({"store-demo", "--rows", "3000", "--dir", dir.path()}, &out), 0) << qPrintable(out);
    // The first line printed is the path of the file just made; the later calls need it.
    const QString file = out.section(QLatin1Char('\n'), 0, 0);
    TSearchCriteria c;
    c.judge = true;
    c.judgeValue = JUDGE_FLAG_NG;
    c.startTime = c.endTime = true;
    c.startHour = c.endHour = 6;
    c.startMinute = 1;
    c.endMinute = 3;
    c.unit = true;
    // Entries 2, 16 and 7 are the units 3, 17 and 8 given to the tool below; flags have no order,
    // so neither has the list.
    c.unitFlags[2] = c.unitFlags[16] = c.unitFlags[7] = 1;
    TDBModule db;
    const int expected = db.CountRecords(file, BuildSearchCondition(c).WhereClause());
    // Neither nothing nor everything may match; otherwise a tool that ignored its criteria could
    // still give the right count.
    ASSERT_GT(expected, 0);
    ASSERT_LT(expected, 3000);
    const QStringList criteria = {"--judge", "NG", "--from", "06:01", "--to", "06:03", "--units", "3,17,8"};
    EXPECT_EQ(run(QStringList{"count", file} + criteria, &out), 0) << qPrintable(out);
    EXPECT_EQ(out, QString::number(expected));
    const QString csv = dir.filePath("out.csv");
    EXPECT_EQ(run(QStringList{"csv", file, "--out", csv} + criteria, &out), 0) << qPrintable(out);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.size(), expected + 2);      // titles, the results, the empty rest
    EXPECT_TRUE(lines[0].startsWith("Model_Type"));
    // The judge must stand between commas, so a longer text that only contains NG does not pass.
    for (int i = 1; i <= expected; ++i)
        EXPECT_TRUE(lines[i].contains(",NG,")) << i;
    // Bad criteria are usage errors; a file that is not there fails.
    EXPECT_EQ(run({"count", file, "--judge", "MAYBE"}, &out), 2);
    // A time needs hour and minute, so a bare 6 is refused with code 2, as is csv without --out.
    // Code 1 is for a well-formed call that fails in the work.
    EXPECT_EQ(run({"count", file, "--from", "6"}, &out), 2);
    EXPECT_EQ(run({"csv", file}, &out), 2);
    EXPECT_EQ(run({"count", dir.filePath("none/x.db")}, &out), 1);
}

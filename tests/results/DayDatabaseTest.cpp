// The day database on temporary folders: storing, finding, reading and refusing.
#include "Compress.h"
#include "ResultsTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the day database through a TDBModule on real files in a temporary folder. A typical test
// stores results made by TestWave, reads them back through ReadRecord or a cursor, and compares
// them with what went in. RawSql and RawSetBlob change files past the module, to set up the
// damaged and foreign files it has to cope with. gtest builds a new fixture for each test, so
// neither files nor the connection kept by db_ carry over. Two tests at the end need no fixture:
// one drives TMdb directly, the other runs the command line tool as a separate process.
class DayDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test works on a
        // folder that could not be made.
        ASSERT_TRUE(dir_.isValid());
        // The folder is passed with its closing slash. The pattern supplies the date part of a day
        // file name, so a result of 1 May 2024 belongs to 2024-05-01-SP.db here.
        db_.SetDayFiles(dir_.path() + QStringLiteral("/"), QStringLiteral("yyyy-mm-dd"));
        // This name differs from the one the pattern gives. Rows stored under path_ are therefore
        // not where FindRecord looks, which one of the tests relies on.
        path_ = dir_.filePath(QStringLiteral("day.db"));
    }
    // The empty statement sets no condition, so the whole table is counted. An unreadable file
    // gives -1, which fails a comparison with an expected count instead of passing as an empty
    // day.
    int Count(const QString &path) { return db_.CountRecords(path, TSqlStatement()); }

    // Declared before db_ and so destroyed after it: the module lets go of its files before the
    // folder is removed.
    QTemporaryDir dir_;
    TDBModule db_;
    QString path_;
};

TEST_F(DayDatabase, StoresReadsAndShowsTheSchema)
{
    auto wave = TestWave(5, 77, 1000);
    const STZONEPAIR zone = TestZone(0.5f);
    ASSERT_TRUE(db_.StoreResult(path_, *wave));
    // The zone goes into the row that carries the wave's key, so the result has to be stored
    // first; the count of 1 below shows that no second row was made.
    ASSERT_TRUE(db_.StoreZoneData(path_, *wave, zone));
    EXPECT_EQ(Count(path_), 1);

    auto back = std::make_unique<VMKWAVE>();
    STZONEPAIR zoneBack;
    ASSERT_TRUE(db_.ReadRecord(path_, 1, &zoneBack, *back));
    EXPECT_EQ(back->Nume.RecNo, 1);
    EXPECT_EQ(back->Nume.Spindle, 5);
    EXPECT_EQ(back->Nume.Index, 77);
    EXPECT_EQ(back->Nume.WaveCnt, 1000);
    EXPECT_EQ(back->Nume.P_Load, wave->Nume.P_Load);
    // The comparison covers the whole array bit for bit, not just a few samples, so a loss of
    // precision or a shifted sample on the way through the file would show.
    EXPECT_EQ(std::memcmp(back->Load, wave->Load, sizeof wave->Load), 0);
    EXPECT_EQ(std::memcmp(back->Exp2, wave->Exp2, sizeof wave->Exp2), 0);
    EXPECT_EQ(std::memcmp(&zoneBack, &zone, sizeof zone), 0);

    QStringList report;
    EXPECT_TRUE(db_.CheckFile(path_, &report)) << report.join(QLatin1Char('\n')).toStdString();
    MDBFIND cursor;
    // The qualified name picks the base class call, which works on a cursor owned by the caller.
    // The module's own OpenQuery takes just a path and a statement and is stepped with NextRecord.
    ASSERT_TRUE(db_.TMdb::OpenQuery(path_, TSqlStatement(QStringLiteral(
        "select name from sqlite_master where type = 'index' and tbl_name = 'Data'")), cursor));
    // OpenQuery already stands on the first row, so a field can be read without a move before it.
    EXPECT_EQ(db_.FieldText(0, cursor), QStringLiteral("DataKey"));
    db_.TMdb::CloseQuery(cursor);
}

TEST_F(DayDatabase, DuplicateKeyStoresNothingButZoneIsStillReplaced)
{
    auto wave = TestWave(2, 10, 100);
    ASSERT_TRUE(db_.StoreResult(path_, *wave));
    EXPECT_FALSE(db_.StoreZoneData(dir_.filePath(QStringLiteral("new.db")), *wave, TestZone(0)))
        << "a file created just now holds no row to update";
    ASSERT_TRUE(db_.StoreZoneData(path_, *wave, TestZone(1)));

    auto again = TestWave(2, 10, 100);
    // The key stays the same and just the load differs, so an overwrite by either store call below
    // would show up in P_Load.
    again->Nume.P_Load = 999.0f;
    // A result that is already there counts as success, not as an error: the caller gets true
    // while the row stays as it was.
    EXPECT_TRUE(db_.StoreResult(path_, *again));
    EXPECT_TRUE(db_.StoreNumerical(path_, again->Nume));
    EXPECT_EQ(Count(path_), 1);
    ASSERT_TRUE(db_.StoreZoneData(path_, *again, TestZone(2)));

    // Zeroed first, so the load checked below can only have come from the file.
    STZONEPAIR zone {};
    auto back = std::make_unique<VMKWAVE>();
    ASSERT_TRUE(db_.ReadRecord(path_, 1, &zone, *back));
    EXPECT_EQ(back->Nume.P_Load, wave->Nume.P_Load) << "the first store stays";
    EXPECT_EQ(zone.Lower.Point[0].Load, 3.0f) << "the newest zone replaced the stored one";

    STZONEPAIR thin = TestZone(3);
    // With one point left in its upper half the zone is refused, although the row exists and took
    // TestZone(2) a moment ago.
    thin.Upper.Count = 1;
    EXPECT_FALSE(db_.StoreZoneData(path_, *again, thin));
}

TEST_F(DayDatabase, ReadsOnAMissingPathCreateNothing)
{
    // The folder sub does not exist either, so a call that creates folders on its way to opening a
    // file would be caught as well.
    const QString missing = dir_.filePath(QStringLiteral("sub/none.db"));
    auto wave = TestWave(1, 1, 10);
    int32_t numbers[4];
    STZONEPAIR zone;
    EXPECT_EQ(db_.CountRecords(missing, TSqlStatement()), -1);
    EXPECT_EQ(db_.LastErrorCode(), TMdbError::Missing);
    EXPECT_FALSE(db_.ReadRecord(missing, 1, &zone, *wave));
    EXPECT_FALSE(db_.RecordExists(missing, wave->Nume));
    EXPECT_EQ(db_.ListRecNos(missing, TSqlStatement(), 4, numbers), -1) << "a failure, not an empty day";
    EXPECT_FALSE(db_.OpenQuery(missing, TSqlStatement()));
    db_.CloseQuery();
    // No path is given here: the file is derived from the date in the key. It lies in the same
    // temporary folder, so the listing at the end covers it too.
    EXPECT_FALSE(db_.FindRecord(wave->Nume, *wave));
    EXPECT_FALSE(db_.CheckFile(missing, nullptr));
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("sub"))));
    // The listing takes in files and folders alike, so a stray day file or sidecar left by one of
    // the reads would fail here.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_F(DayDatabase, EveryWritingOpenEndsWithATable)
{
    // An empty file left by a crash right after creation.
    QFile empty(path_);
    // Opening for writing is enough to create the file with zero bytes, which SQLite accepts as an
    // empty database.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    auto wave = TestWave(1, 1, 10);
    ASSERT_TRUE(db_.StoreResult(path_, *wave));
    EXPECT_EQ(Count(path_), 1);
    EXPECT_TRUE(db_.CheckFile(path_, nullptr));

    // A file whose first commits were lost (a power cut before the WAL reached the disk):
    // switched to WAL, so one page long, but neither marked nor holding anything.
    const QString unmarked = dir_.filePath(QStringLiteral("unmarked.db"));
    // The page size has to come first, since SQLite takes no new page size once a database is in
    // WAL mode.
    ASSERT_TRUE(RawSql(unmarked, "pragma page_size = 16384; pragma journal_mode = wal"));
    // Makes sure the file is not empty; otherwise this case would just repeat the one above.
    ASSERT_GT(QFileInfo(unmarked).size(), 0);
    ASSERT_TRUE(db_.StoreResult(unmarked, *wave)) << db_.LastError().toStdString();
    EXPECT_EQ(Count(unmarked), 1);
    EXPECT_TRUE(db_.CheckFile(unmarked, nullptr));

    // A file of ours whose table went missing, with and without the kept connection.
    const QString other = dir_.filePath(QStringLiteral("other.db"));
    ASSERT_TRUE(db_.StoreResult(other, *wave));
    // db_ still holds its connection from the store above, so the next store meets a table that
    // vanished while the connection was open.
    ASSERT_TRUE(RawSql(other, "drop table Data"));
    // A new index gives a new key. The count of 1 afterwards shows a fresh table holding this row
    // alone.
    EXPECT_TRUE(db_.StoreResult(other, *TestWave(1, 2, 10)));
    EXPECT_EQ(Count(other), 1);
    // Without the kept connection the next store has to open the file anew, which takes it through
    // the opening checks instead of the path of a connection already in use.
    db_.ReleaseKeptConnection();
    ASSERT_TRUE(RawSql(other, "drop table Data"));
    EXPECT_TRUE(db_.StoreResult(other, *TestWave(1, 3, 10)));
    EXPECT_EQ(Count(other), 1);
}

TEST_F(DayDatabase, ForeignAndNonDatabaseFilesAreRefusedAndLeftAlone)
{
    const QString foreign = dir_.filePath(QStringLiteral("foreign.db"));
    // The table has the same name as ours on purpose: a table called Data must not be enough for a
    // file to pass as a day database.
    ASSERT_TRUE(RawSql(foreign, "create table Data (x); insert into Data values (1)"));
    const QString text = dir_.filePath(QStringLiteral("text.db"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
    f.close();

    struct Case { QString path; TMdbError error; };
    // Both files go through the same calls, but the error code differs: the first is a sound
    // SQLite database of someone else, the second has no SQLite header at all.
    for (const Case &c : {Case{foreign, TMdbError::NotOurs}, Case{text, TMdbError::NotDatabase}}) {
        QFile before(c.path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        // The content is taken before the first database call, so a change made by the count, the
        // store or the check would be noticed.
        const QByteArray bytes = before.readAll();
        before.close();
        // Counting comes first because the error code and text checked next belong to this call;
        // the store and the check that follow may set their own.
        EXPECT_EQ(db_.CountRecords(c.path, TSqlStatement()), -1);
        EXPECT_EQ(db_.LastErrorCode(), c.error) << c.path.toStdString();
        EXPECT_FALSE(db_.LastError().isEmpty());
        EXPECT_FALSE(db_.StoreResult(c.path, *TestWave(1, 1, 10)));
        EXPECT_FALSE(db_.CheckFile(c.path, nullptr));
        QFile after(c.path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes) << "a file that is not ours is never written";
    }
}

TEST_F(DayDatabase, FindsCountsAndListsWithBoundConditions)
{
    for (int i = 0; i < 6; ++i) {
        // The spindles alternate 1, 2, 1, 2, 1, 2 and the indices run from 100 to 105, so RecNo 1,
        // 3 and 5 belong to spindle 1. The row with i = 3 has no wave but counts like the others.
        auto wave = TestWave(1 + i % 2, 100 + i, i == 3 ? 0 : 20, i);
        ASSERT_TRUE(db_.StoreResult(path_, *wave));
    }
    const QString dayFile = db_.DayFileName(TestWave(1, 1, 0)->Nume);
    EXPECT_EQ(dayFile, dir_.path() + QStringLiteral("/2024-05-01-SP.db"));

    EXPECT_EQ(db_.CountRecords(path_, TSqlStatement(QStringLiteral("where SpNo = ?"), {TSqlValue::Int(2)})), 3);
    // A value is a value, never SQL.
    EXPECT_EQ(db_.CountRecords(path_, TSqlStatement(QStringLiteral("where SerialNo = ?"),
                                                    {TSqlValue::String(QStringLiteral("x' or '1'='1"))})), 0);
    EXPECT_EQ(db_.CountRecords(path_, TSqlStatement(QStringLiteral("where SerialNo = ?"),
                                                    {TSqlValue::String(QStringLiteral("SN00000102"))})), 1);
    // The first statement alone would count 3. The -1 shows that the text is refused as a whole,
    // and the listings below find the table still there.
    EXPECT_EQ(db_.CountRecords(path_, TSqlStatement(QStringLiteral("where SpNo = 1; drop table Data"))), -1)
        << "one statement only";
    // The third argument is a table name, which cannot be bound like a value, so anything beyond a
    // plain name has to be refused.
    EXPECT_EQ(db_.CountRecords(path_, TSqlStatement(), QStringLiteral("Data where 1")), -1);

    int32_t numbers[10] = {};
    // Spindle 1 has the records 1, 3 and 5, which come back as 5, 3, 1. The return value is the
    // number of entries written to the array.
    EXPECT_EQ(db_.ListRecNos(path_, TSqlStatement(QStringLiteral("where SpNo = ? order by RecNo desc"),
                                                  {TSqlValue::Int(1)}), 10, numbers), 3);
    EXPECT_EQ(numbers[0], 5);
    EXPECT_EQ(numbers[2], 1);
    // Six rows match but there is room for two, so the result is 2, not 6. No room at all gives 0,
    // which stays distinct from the -1 of a failure.
    EXPECT_EQ(db_.ListRecNos(path_, TSqlStatement(), 2, numbers), 2);
    EXPECT_EQ(db_.ListRecNos(path_, TSqlStatement(), 0, numbers), 0);

    // Built with 0 samples while the stored row has 20: the number of samples is not part of the
    // key.
    auto key = TestWave(2, 101, 0, 1);
    EXPECT_TRUE(db_.RecordExists(path_, key->Nume));
    // Date counts in days, so 1/86400 is one second. That is enough to make a different key.
    key->Nume.Date += 1.0 / 86400;   // one second later: another pressing
    EXPECT_FALSE(db_.RecordExists(path_, key->Nume));

    // FindRecord looks in the key's own day file.
    auto found = std::make_unique<VMKWAVE>();
    // The row is in day.db, while the key leads to 2024-05-01-SP.db, which does not exist yet.
    EXPECT_FALSE(db_.FindRecord(TestWave(2, 101, 0, 1)->Nume, *found));
    // With an empty path StoreResult picks the day file from the result itself, the same file that
    // FindRecord then searches.
    ASSERT_TRUE(db_.StoreResult(QString(), *TestWave(2, 101, 20, 1)));
    ASSERT_TRUE(db_.FindRecord(TestWave(2, 101, 0, 1)->Nume, *found));
    EXPECT_EQ(found->Nume.Index, 101);
    EXPECT_EQ(found->SampleCount, 20);
}

TEST_F(DayDatabase, ARowWithoutAWaveClearsTheWavePart)
{
    ASSERT_TRUE(db_.StoreResult(path_, *TestWave(1, 1, 1000)));
    ASSERT_TRUE(db_.StoreNumerical(path_, TestWave(1, 2, 0)->Nume));
    auto wave = std::make_unique<VMKWAVE>();
    // The order matters: the row with a wave has to come first, so that the shared buffer is full
    // when the row without one is read into it.
    ASSERT_TRUE(db_.OpenQuery(path_, TSqlStatement(QStringLiteral("order by RecNo"))));
    ASSERT_TRUE(db_.ReadNumericalAndWave(*wave));
    EXPECT_EQ(wave->SampleCount, 1000);
    // Shows that sample 500 is not zero to begin with; without this, the zero expected further
    // down would prove nothing.
    EXPECT_NE(wave->Load[500], 0.0f);
    ASSERT_TRUE(db_.NextRecord());
    ASSERT_TRUE(db_.ReadNumericalAndWave(*wave));
    EXPECT_EQ(wave->Nume.Index, 2);
    EXPECT_EQ(wave->SampleCount, 0);
    EXPECT_EQ(wave->Load[500], 0.0f) << "the previous row's wave must not show here";
    EXPECT_FALSE(db_.NextRecord());
    // Running past the last row does not close the query, so the close still finds something to do
    // and just the second one returns false.
    EXPECT_TRUE(db_.CloseQuery());
    EXPECT_FALSE(db_.CloseQuery()) << "nothing left to close";
}

TEST_F(DayDatabase, DamagedRowsAreUnreadableNotOverrun)
{
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(db_.StoreResult(path_, *TestWave(1, i, 1000)));
    // Row 6 needs a valid zone to begin with, because its ZoneData is the one damaged below.
    ASSERT_TRUE(db_.StoreZoneData(path_, *TestWave(1, 6, 1000), TestZone(0)));
    // The kept connection is closed before the file is changed from outside, so the reads below
    // open it afresh.
    db_.ReleaseKeptConnection();

    QByteArray headTooLong(WAVE_BLOB_SIZE, '\0');
    const int16_t bad = 1001;
    // The blob keeps its proper size and just this 16-bit value, one above the 1000 samples used
    // here, is wrong. A check of the size alone would let it through.
    std::memcpy(headTooLong.data() + 196, &bad, 2);
    ASSERT_TRUE(RawSetBlob(path_, "Numerical", 1, QByteArray(183, '\1')));
    // One byte more than the work buffer holds, the smallest size that must be turned away because
    // it no longer fits.
    ASSERT_TRUE(RawSetBlob(path_, "Numerical", 2, QByteArray(DB_WORK_BUFFER_SIZE + 1, '\1')));
    // The zeros compress to very little, so the stored blob looks small. Its excess of 100 bytes
    // shows only when it is inflated, which is where the limit has to hold.
    ASSERT_TRUE(RawSetBlob(path_, "Wave", 3, Deflated(QByteArray(WAVE_BLOB_SIZE + 100, '\0'))));
    ASSERT_TRUE(RawSetBlob(path_, "Wave", 4, Deflated(headTooLong)));
    // Here the blob is left intact and the column is wrong, so the column needs a check of its
    // own.
    ASSERT_TRUE(RawSql(path_, "update Data set WaveCnt = 1001 where RecNo = 5"));
    ASSERT_TRUE(RawSetBlob(path_, "ZoneData", 6, Deflated(QByteArray(2000, '\0'))));

    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    for (int recNo = 1; recNo <= 6; ++recNo)
        EXPECT_FALSE(db_.ReadRecord(path_, recNo, &zone, *wave)) << recNo;
    // With a null zone pointer ZoneData is not looked at. Row 6 then reads, so its failure in the
    // loop came from the zone alone.
    EXPECT_TRUE(db_.ReadRecord(path_, 6, nullptr, *wave)) << "the row itself is sound";
}

TEST_F(DayDatabase, TextsAreCutToTheirColumns)
{
    auto wave = TestWave(1, 1, 0);
    // Copies 15 letters and the closing zero, 16 bytes in all. The column takes 10 characters, so
    // the text is stored as ABCDEFGHIJ.
    std::memcpy(wave->Nume.Work_Pos, "ABCDEFGHIJKLMNO", 16);
    ASSERT_TRUE(db_.StoreResult(path_, *wave));
    MDBFIND cursor;
    ASSERT_TRUE(db_.TMdb::OpenQuery(path_, TSqlStatement(QStringLiteral("select * from Data")), cursor));
    // The numbers are positions in the table, as select * returns them; a column added in front
    // would shift them.
    EXPECT_EQ(db_.FieldText(8, cursor), QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(db_.FieldText(9, cursor), QStringLiteral("2024/05/01 08:00:00"));
    EXPECT_EQ(db_.FieldInt(10, cursor), 0);
    db_.TMdb::CloseQuery(cursor);
}

TEST_F(DayDatabase, CopiesRowsByteForByteIntoAnotherFile)
{
    // The three rows cover the cases of a copy: a wave without a zone, no wave at all, and a wave
    // with a zone.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(db_.StoreResult(path_, *TestWave(1, i, i == 2 ? 0 : 1000)));
    ASSERT_TRUE(db_.StoreZoneData(path_, *TestWave(1, 3, 0), TestZone(4)));
    const QString target = dir_.filePath(QStringLiteral("joined.db"));
    // For a file made just now OpenOrCreate returns a value that tests false, the reverse of the
    // store calls, hence the ASSERT_FALSE.
    ASSERT_FALSE(db_.OpenOrCreate(target));
    // This row takes RecNo 1 in the target, so the copies get 2, 3 and 4 and source row 3 is found
    // as row 4.
    ASSERT_TRUE(db_.StoreResult(target, *TestWave(9, 9, 0)));

    MDBFIND source;
    MDBFIND table;
    ASSERT_TRUE(db_.OpenTable(target, table)) << db_.LastError().toStdString();
    ASSERT_TRUE(db_.TMdb::OpenQuery(path_, TSqlStatement(QStringLiteral("select * from Data order by RecNo")), source));
    int copied = 0;
    // The open query already stands on row 1, so the copy comes before the move; moving first
    // would skip that row.
    do {
        copied += db_.CopyRow(source, table) ? 1 : 0;
    } while (db_.MoveNext(source));
    EXPECT_TRUE(db_.CloseQuery(source));
    EXPECT_TRUE(db_.CloseTable(table));
    EXPECT_EQ(copied, 3);

    auto a = std::make_unique<VMKWAVE>();
    auto b = std::make_unique<VMKWAVE>();
    STZONEPAIR za {};
    STZONEPAIR zb {};
    ASSERT_TRUE(db_.ReadRecord(path_, 3, &za, *a));
    ASSERT_TRUE(db_.ReadRecord(target, 4, &zb, *b)) << "the copy gets a new RecNo";
    EXPECT_EQ(std::memcmp(a->Load, b->Load, sizeof a->Load), 0);
    EXPECT_EQ(std::memcmp(&za, &zb, sizeof za), 0);
    // Filled beforehand so that clearing can be told from leaving alone. Row 2 of the target has a
    // wave but no zone and must zero the block; row 3 has no wave and must not touch it.
    STZONEPAIR cleared = TestZone(7);
    ASSERT_TRUE(db_.ReadRecord(target, 2, &cleared, *b));
    EXPECT_EQ(cleared.Lower.Count, 0) << "an empty ZoneData beside a wave reads as zeros";
    STZONEPAIR untouched = TestZone(7);
    ASSERT_TRUE(db_.ReadRecord(target, 3, &untouched, *b));
    EXPECT_EQ(b->SampleCount, 0);
    EXPECT_EQ(untouched.Lower.Count, 2) << "a row without a wave leaves the zone block alone";
}

TEST_F(DayDatabase, ADayFileDeletedUnderTheKeptConnectionLosesNothing)
{
    TDBModule other;
    ASSERT_TRUE(db_.StoreResult(path_, *TestWave(1, 1, 10)));   // db_ keeps its connection
    ASSERT_TRUE(TMdb::DeleteDatabaseFile(path_));
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(other.StoreResult(path_, *TestWave(2, i, 10)));  // a new file, rows in its WAL
    // A connection to the deleted file could go on writing to something that is no longer in the
    // folder. The module has to notice this and open the new file, or the row would be lost
    // without an error.
    ASSERT_TRUE(db_.StoreResult(path_, *TestWave(3, 1, 10)));   // finds its old file gone
    TDBModule reader;
    // A third module counts, so the result comes from the file at this path: five rows from other
    // and one from db_. The very first row went with the deleted file.
    EXPECT_EQ(reader.CountRecords(path_, TSqlStatement()), 6);
    // Closing is the critical moment, as SQLite then merges and removes the WAL. The second count
    // shows that neither module took rows of the other along.
    other.ReleaseKeptConnection();
    db_.ReleaseKeptConnection();
    EXPECT_EQ(reader.CountRecords(path_, TSqlStatement()), 6);
    EXPECT_TRUE(reader.CheckFile(path_, nullptr));
}

TEST_F(DayDatabase, StoreWaveAddsTheWaveToAStoredOrNewRow)
{
    // A numerical part first, its wave later; and a result whose row is not there yet.
    auto first = TestWave(4, 1, 500);
    ASSERT_TRUE(db_.StoreNumerical(path_, first->Nume));
    // The key leads to the row stored just before, so the wave joins it. The count of 3 further
    // down shows that no extra row was made for it.
    ASSERT_TRUE(db_.StoreWave(path_, *first));
    ASSERT_TRUE(db_.StoreWave(path_, *TestWave(4, 2, 1000)));
    auto none = TestWave(4, 3, 0);
    // A result without samples still gets its row, with WaveCnt 0, instead of being skipped or
    // reported as a failure.
    ASSERT_TRUE(db_.StoreWave(path_, *none));
    EXPECT_EQ(Count(path_), 3);

    auto back = std::make_unique<VMKWAVE>();
    ASSERT_TRUE(db_.ReadRecord(path_, 1, nullptr, *back));
    EXPECT_EQ(back->Nume.WaveCnt, 500);
    EXPECT_EQ(std::memcmp(back->Stroke, first->Stroke, sizeof first->Stroke), 0);
    ASSERT_TRUE(db_.ReadRecord(path_, 2, nullptr, *back));
    EXPECT_EQ(back->SampleCount, 1000);
    ASSERT_TRUE(db_.ReadRecord(path_, 3, nullptr, *back));
    EXPECT_EQ(back->Nume.WaveCnt, 0);
    EXPECT_EQ(back->SampleCount, 0);
}

// The collection's store tells a new row from one the file holds, and adds a wave to a row
// stored without one; nothing else is written to a row that is there.
TEST_F(DayDatabase, CollectedResultsAreStoredOnceAndAWaveIsAddedToARowWithout)
{
    struct Step { int index; int samples; float pLoad; TStoreOutcome expect; };
    const Step steps[] = {
        {1, 500, 1.0f, TStoreOutcome::Stored},
        {1, 500, 2.0f, TStoreOutcome::AlreadyStored},   // sent again
        {1, 0, 3.0f, TStoreOutcome::AlreadyStored},     // again, without its wave
        {2, 0, 4.0f, TStoreOutcome::Stored},            // its wave was lost
        {2, 1, 5.0f, TStoreOutcome::AlreadyStored},     // one sample is no wave
        {2, 800, 6.0f, TStoreOutcome::WaveAdded},       // the wave arrives
        {2, 800, 7.0f, TStoreOutcome::AlreadyStored},
    };
    // The steps build on each other, so their order matters: each one meets the rows left by those
    // before it. The load differs in each step, so the value read back tells which step wrote the
    // numerical part.
    for (const Step &st : steps) {
        auto wave = TestWave(6, st.index, st.samples);
        wave->Nume.P_Load = st.pLoad;
        EXPECT_EQ(db_.StoreCollected(path_, *wave), st.expect) << st.index << " " << st.pLoad;
    }
    // Seven steps but two different keys, hence two rows.
    EXPECT_EQ(Count(path_), 2);
    auto back = std::make_unique<VMKWAVE>();
    ASSERT_TRUE(db_.ReadRecord(path_, 1, nullptr, *back));
    EXPECT_EQ(back->Nume.P_Load, 1.0f);
    EXPECT_EQ(back->Nume.WaveCnt, 500);
    ASSERT_TRUE(db_.ReadRecord(path_, 2, nullptr, *back));
    EXPECT_EQ(back->Nume.P_Load, 4.0f) << "the numerical part stays as first stored";
    EXPECT_EQ(back->Nume.WaveCnt, 800);
    EXPECT_EQ(std::memcmp(back->Load, TestWave(6, 2, 800)->Load, sizeof back->Load), 0);

    // A file that cannot be written: nothing stored, and said so.
    const QString blocked = dir_.filePath(QStringLiteral("blocked"));
    // Creates a folder with the name of the database file, which SQLite cannot open as a file.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x.db")));
    EXPECT_EQ(db_.StoreCollected(blocked + QStringLiteral("/x.db"), *TestWave(6, 3, 10)), TStoreOutcome::Failed);
}

TEST_F(DayDatabase, InsertStatementRunsOnATableCursor)
{
    ASSERT_FALSE(db_.OpenOrCreate(path_));
    auto wave = TestWave(6, 60, 1000);
    const TSqlStatement insert = db_.BuildInsertSql(*wave);
    ASSERT_FALSE(insert.IsEmpty());
    // Builds another statement and drops it. If the first one merely pointed into the module's
    // buffers, the row inserted below would carry spindle 7 instead of 6.
    db_.BuildInsertSql(*TestWave(7, 70, 10));   // the statement owns its values

    MDBFIND table;
    ASSERT_TRUE(db_.OpenTable(path_, table));
    const TSqlStatement exists = TSqlStatement(QStringLiteral("select RecNo from Data"))
                                     .Append(db_.KeyClause(wave->Nume));
    // The same query runs before and after the insert on the same cursor, so the change from false
    // to true is due to the insert.
    EXPECT_FALSE(db_.RowExists(exists, table));
    EXPECT_TRUE(db_.ExecuteOn(table, insert));
    EXPECT_TRUE(db_.RowExists(exists, table));
    EXPECT_FALSE(db_.ExecuteOn(table, TSqlStatement()));
    EXPECT_TRUE(db_.CloseTable(table));
    EXPECT_FALSE(db_.RowExists(exists, table)) << "a closed cursor finds nothing";

    auto back = std::make_unique<VMKWAVE>();
    ASSERT_TRUE(db_.ReadRecord(path_, 1, nullptr, *back));
    EXPECT_EQ(back->Nume.Spindle, 6);
    EXPECT_EQ(back->Nume.Index, 60);
    EXPECT_EQ(std::memcmp(back->Load, wave->Load, sizeof wave->Load), 0);
}

TEST_F(DayDatabase, ASecondModuleLeavesTheFirstWorking)
{
    {
        // The inner block ends the helper's life before the checks. Compress is a global pointer,
        // so clearing it along with the helper would leave db_ without a compressor.
        TDBModule helper;   // e.g. a tool window's own reader
        ASSERT_TRUE(helper.StoreResult(path_, *TestWave(1, 1, 100)));
    }
    EXPECT_NE(Compress, nullptr) << "the first module's compressor outlives a second module";
    ASSERT_TRUE(db_.StoreResult(path_, *TestWave(1, 2, 100)));
    auto back = std::make_unique<VMKWAVE>();
    ASSERT_TRUE(db_.ReadRecord(path_, 2, nullptr, *back));
    EXPECT_EQ(back->SampleCount, 100);
}

TEST_F(DayDatabase, DeletingADayFileTakesItsSidecars)
{
    ASSERT_TRUE(db_.StoreResult(path_, *TestWave(1, 1, 10)));
    MDBFIND cursor;   // an open reader keeps the WAL and shared-memory files in place
    ASSERT_TRUE(db_.TMdb::OpenQuery(path_, TSqlStatement(QStringLiteral("select * from Data")), cursor));
    ASSERT_TRUE(QFileInfo::exists(path_ + QStringLiteral("-wal")));
    ASSERT_TRUE(QFileInfo::exists(path_ + QStringLiteral("-shm")));
    db_.TMdb::CloseQuery(cursor);
    db_.ReleaseKeptConnection();
    // Append mode creates the missing file, and the temporary QFile closes it again at once. By
    // now both connections are closed, so the sidecars come from these lines and not from SQLite.
    QFile(path_ + QStringLiteral("-wal")).open(QIODevice::Append);   // left by a crash
    QFile(path_ + QStringLiteral("-shm")).open(QIODevice::Append);
    EXPECT_TRUE(TMdb::DeleteDatabaseFile(path_));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList());
}

} // namespace

namespace {

TEST(Mdb, CreateDatabaseMakesFoldersAndLeavesAnExistingFileAlone)
{
    QTemporaryDir dir;
    TMdb mdb;
    const QString path = dir.filePath(QStringLiteral("a/b/c.db"));
    // The result 0 stands for a file made now, 1 for one that was there before. The folders a and
    // b are created on the way.
    EXPECT_EQ(mdb.CreateDatabase(path), 0);
    EXPECT_TRUE(QFileInfo(path).isFile());
    const QString text = dir.filePath(QStringLiteral("x.db"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not ours");
    f.close();
    EXPECT_EQ(mdb.CreateDatabase(text), 1);
    // The text has 8 characters, so an unchanged size shows that nothing was added or cut off.
    EXPECT_EQ(QFileInfo(text).size(), 8);
    // A cursor that was not opened can be passed to CloseQuery; it returns false.
    MDBFIND never;
    EXPECT_FALSE(mdb.CloseQuery(never));
}

TEST(ResultsCtl, StoresCountsChecksAndRefuses)
{
    QTemporaryDir dir;
    // Runs the tool and returns its exit code, or -1 if it crashed, so that a crash cannot pass
    // for the exit code 1 of a refusal. The text is standard output followed by standard error,
    // trimmed at both ends.
    auto run = [](const QStringList &args, QString *out) {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_RESULTSCTL), args);
        p.waitForFinished(60000);
        *out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    ASSERT_EQ(run({QStringLiteral("store-demo"), QStringLiteral("--rows"), QStringLiteral("200"),
                   QStringLiteral("--dir"), dir.path()}, &out), 0) << out.toStdString();
    // The first line printed by store-demo is the path of the file it filled; the calls below work
    // on that file.
    const QString file = out.section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(file.endsWith(QStringLiteral("-SP.db"))) << out.toStdString();
    EXPECT_EQ(run({QStringLiteral("count"), file}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("200"));
    EXPECT_EQ(run({QStringLiteral("count"), file, QStringLiteral("--unit"), QStringLiteral("32")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("6"));
    EXPECT_EQ(run({QStringLiteral("check"), file}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("ok: 200 rows"));
    EXPECT_EQ(run({QStringLiteral("dump"), file, QStringLiteral("--limit"), QStringLiteral("2")}, &out), 0);
    // The closing line break has been trimmed, so three lines contain two breaks.
    EXPECT_EQ(out.count(QLatin1Char('\n')), 2) << "a head line and two rows";

    const QString foreign = dir.filePath(QStringLiteral("foreign.db"));
    ASSERT_TRUE(RawSql(foreign, "create table t (x)"));
    EXPECT_EQ(run({QStringLiteral("count"), foreign}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("not a day database"))) << out.toStdString();
    EXPECT_EQ(run({QStringLiteral("check"), foreign}, &out), 1);
}

} // namespace

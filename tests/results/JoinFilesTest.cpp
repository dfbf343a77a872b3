// Joining day databases: rows and blobs carried whole, the list's order, files that cannot be
// read, Cancel, and no write transaction open while window messages run.
#include "CollectionDayFiles.h"
#include "JoinFiles.h"
#include "Progress.h"
#include "ResultsTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

class JoinFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const char *name) const { return dir_.filePath(QLatin1String(name)); }

    // A day file with rows results of unit `unit`, every third without a wave and with zone lines.
    QString MakeFile(const char *name, int unit, int rows)
    {
        const QString path = Path(name);
        for (int i = 0; i < rows; ++i) {
            auto wave = TestWave(unit, i, i % 3 == 0 ? 0 : 300, i);
            EXPECT_TRUE(db_.StoreResult(path, *wave));
            if (i % 3 != 0) {
                EXPECT_TRUE(db_.StoreZoneData(path, *wave, TestZone(float(i))));
            }
        }
        return path;
    }
    std::vector<TJoinSource> Sources(const QStringList &paths)
    {
        std::vector<TJoinSource> out;
        for (const QString &p : paths)
            out.push_back(TJoinSource {p, db_.CountRecords(p, TSqlStatement())});
        return out;
    }
    // Every row's columns but RecNo, in RecNo order, as one text per row (blobs in hex).
    QStringList Rows(const QString &path)
    {
        QStringList rows;
        sqlite3 *db = nullptr;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "select * from Data order by RecNo", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList cols;
                for (int c = 1; c < sqlite3_column_count(st); ++c) {
                    const auto *b = static_cast<const char *>(sqlite3_column_blob(st, c));
                    cols << QString::number(sqlite3_column_type(st, c))
                                + QByteArray(b, sqlite3_column_bytes(st, c)).toHex();
                }
                rows << cols.join(QLatin1Char('|'));
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }

    QTemporaryDir dir_;
    TDBModule db_;
    TJoinFiles join_;
    TNoProgress none_;
};

// Two files give the sum of their rows in list order, every column and blob byte for byte, with
// new RecNos; a file listed twice gives its rows twice. Batches of three rows commit between
// pumps, and no pump sees the target locked for writing.
TEST_F(JoinFiles, AppendsEveryRowInListOrder)
{
    const QString a = MakeFile("a.db", 1, 7);
    const QString b = MakeFile("b.db", 2, 5);
    const QString target = Path("joined.db");
    join_.BatchRows = 3;
    join_.BatchMs = 1000000;
    int pumps = 0;
    int lockedInPump = 0;
    const TJoinSummary s = join_.Join(target, Sources({a, b, a}), none_, [&] {
        ++pumps;
        sqlite3 *other = nullptr;
        sqlite3_open(QFile::encodeName(target).constData(), &other);
        if (sqlite3_exec(other, "begin immediate; rollback", nullptr, nullptr, nullptr) != SQLITE_OK)
            ++lockedInPump;
        sqlite3_close(other);
    });
    EXPECT_TRUE(s.TargetOpened);
    EXPECT_TRUE(s.AllDone());
    EXPECT_EQ(s.RowsCopied, 19);
    EXPECT_EQ(s.RowsFailed, 0);
    EXPECT_GE(pumps, 6);
    EXPECT_EQ(lockedInPump, 0);

    const QStringList rowsA = Rows(a), rowsB = Rows(b);
    ASSERT_EQ(rowsA.size(), 7);
    EXPECT_EQ(Rows(target), rowsA + rowsB + rowsA);
    auto back = std::make_unique<VMKWAVE>();
    STZONEPAIR zone {};
    ASSERT_TRUE(db_.ReadRecord(target, 18, &zone, *back));
    EXPECT_EQ(back->Nume.RecNo, 18);
    EXPECT_EQ(back->Nume.Spindle, 1);
    EXPECT_EQ(back->Nume.Index, 5);
    EXPECT_EQ(zone.Upper.Count, 3);

    const TJoinItem item = join_.ListFile(target);
    EXPECT_EQ(item.Name, QStringLiteral("joined"));
    EXPECT_EQ(item.Rows, 19);
    EXPECT_EQ(item.Waves, 11);
    EXPECT_EQ(item.Size, QFileInfo(target).size());
    EXPECT_TRUE(item.Time.isValid());
}

// An empty list makes the empty file with its table; a listed file deleted since, or one that is
// not a day database, adds nothing and is counted; a listed file that is the target is skipped.
TEST_F(JoinFiles, FilesThatCannotBeReadAreCounted)
{
    const QString target = Path("empty.db");
    TJoinSummary s = join_.Join(target, {}, none_);
    EXPECT_TRUE(s.TargetOpened);
    EXPECT_EQ(db_.CountRecords(target, TSqlStatement()), 0);

    const QString a = MakeFile("a.db", 1, 4);
    const QString gone = MakeFile("gone.db", 2, 3);
    const QString foreign = Path("foreign.db");
    ASSERT_TRUE(RawSql(foreign, "create table Data (x integer); insert into Data values (1)"));
    const auto sources = Sources({a, gone, foreign, a});
    const TJoinItem listed = join_.ListFile(gone);
    EXPECT_EQ(listed.Rows, 3);
    ASSERT_TRUE(TMdb::DeleteDatabaseFile(gone));
    EXPECT_EQ(join_.ListFile(gone).Rows, -1) << "a failed count shows -1";
    EXPECT_EQ(join_.ListFile(foreign).Waves, -1);

    const QString target2 = Path("two.db");
    s = join_.Join(target2, sources, none_);
    EXPECT_EQ(s.RowsCopied, 8);
    EXPECT_EQ(s.FilesNotOpened, 2);
    EXPECT_FALSE(s.AllDone());
    EXPECT_EQ(db_.CountRecords(target2, TSqlStatement()), 8);

    // The target itself among the sources: its rows were deleted with it, and the rows already
    // joined are not read back a second time.
    s = join_.Join(Path("self.db"), Sources({a, Path("self.db"), a}), none_);
    EXPECT_EQ(s.FilesSkipped, 1);
    EXPECT_EQ(s.RowsCopied, 8);
    EXPECT_EQ(db_.CountRecords(Path("self.db"), TSqlStatement()), 8);

    // A target that is not a day database of ours is not written.
    s = join_.Join(foreign, Sources({a}), none_);
    EXPECT_FALSE(s.TargetOpened);
    EXPECT_EQ(s.RowsCopied, 0);
}

// Cancel (seen after a pump) ends the join; the rows copied so far stay committed.
TEST_F(JoinFiles, CancelKeepsTheRowsCopiedSoFar)
{
    const QString a = MakeFile("a.db", 1, 10);
    const QString target = Path("cut.db");
    join_.BatchRows = 4;
    join_.BatchMs = 1000000;
    TProgressCounter progress;
    int pumps = 0;
    const TJoinSummary s = join_.Join(target, Sources({a, a}), progress, [&] {
        if (++pumps == 2)
            progress.cancelled = true;
    });
    EXPECT_TRUE(s.Cancelled);
    EXPECT_EQ(s.RowsCopied, 8);
    EXPECT_EQ(db_.CountRecords(target, TSqlStatement()), 8);
    EXPECT_EQ(progress.state.mainMaximum, 2);
    EXPECT_EQ(progress.state.subMaximum, 10);
    EXPECT_EQ(progress.state.subPosition, 8);
}

// Rows the target refuses are counted as failed, never as copied: a refusal that leaves the
// batch open loses that row only; one that rolls the batch back loses the batch's rows too, and
// the join goes on in a new batch. Every row read is counted once, and the target holds exactly
// the rows counted as copied.
TEST_F(JoinFiles, RowsTheTargetRefusesAreCountedAsFailed)
{
    const QString a = MakeFile("a.db", 1, 7);
    const struct {
        const char *name;
        const char *raise;
        int copied, failed;
    } kCases[] = {
        {"abort.db", "abort", 6, 1},        // batch 0 1 2 committed; 4 refused; 3 5 6 committed
        {"rollback.db", "rollback", 5, 2},  // batch 0 1 2 committed; 3 rolled back with 4; 5 6 committed
    };
    for (const auto &c : kCases) {
        const QString target = Path(c.name);
        // An empty day file of ours, with the trigger added.
        ASSERT_TRUE(db_.StoreResult(target, *TestWave(9, 999, 0))) << c.name;
        ASSERT_TRUE(RawSql(target, "delete from Data")) << c.name;
        const QByteArray trigger = QByteArray("create trigger refuse before insert on Data when new.Indx = 4 "
                                              "begin select raise(") + c.raise + ", 'refused'); end";
        ASSERT_TRUE(RawSql(target, trigger.constData())) << c.name;
        join_.BatchRows = 3;
        join_.BatchMs = 1000000;
        const TJoinSummary s = join_.Join(target, Sources({a}), none_);
        EXPECT_TRUE(s.TargetOpened) << c.name;
        EXPECT_EQ(s.RowsCopied, c.copied) << c.name;
        EXPECT_EQ(s.RowsFailed, c.failed) << c.name;
        EXPECT_FALSE(s.AllDone()) << c.name;
        EXPECT_EQ(db_.CountRecords(target, TSqlStatement()), c.copied) << c.name;
        EXPECT_EQ(db_.CountRecords(target, TSqlStatement(QStringLiteral("where Indx = 4"))), 0) << c.name;
    }
}

// The collection's files are recognised by the file they name, whatever the path's spelling.
TEST(CollectionDayFilesTest, NamesTheSameFile)
{
    QTemporaryDir dir;
    struct TSource : ICollectionDayFiles {
        QStringList files;
        QStringList CollectionDayFiles() override { return files; }
    } source;
    const QString day = dir.filePath(QStringLiteral("2024-05-01-SP.db"));
    source.files = {day, dir.filePath(QStringLiteral("later-SP.db"))};
    EXPECT_FALSE(CollectionDayFiles::Contains(day)) << "no source set";
    CollectionDayFiles::Set(&source);
    ASSERT_TRUE(RawSql(day, "create table t (x)"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(day, dir.filePath(QStringLiteral("link.db"))));
    EXPECT_TRUE(CollectionDayFiles::Contains(day));
    EXPECT_TRUE(CollectionDayFiles::Contains(dir.filePath(QStringLiteral("sub/../2024-05-01-SP.db"))));
    EXPECT_TRUE(CollectionDayFiles::Contains(dir.filePath(QStringLiteral("link.db"))));
    EXPECT_TRUE(CollectionDayFiles::Contains(dir.filePath(QStringLiteral("later-SP.db")))) << "not made yet";
    EXPECT_FALSE(CollectionDayFiles::Contains(dir.filePath(QStringLiteral("2024-05-02-SP.db"))));
    EXPECT_FALSE(CollectionDayFiles::Contains(QString()));
    CollectionDayFiles::Set(nullptr);
}

} // namespace

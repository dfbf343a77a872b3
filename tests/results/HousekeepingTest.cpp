// Housekeeping of the data folder, memo lists, file types and file services.
#include "DataFiles.h"
#include "Mdb.h"
#include "ProductionDate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the clean-up of old day files on a made-up data folder. DayFile and Sidecar create files
// that have just the header, size and time the rules look at, with no real database inside. A test
// sets the rules, calls DeleteOldDataFiles with the fixed time now_, and compares the number of
// deleted files and the names left over. Since the current time is passed in, the results do not
// depend on the clock. The tests after the fixture cover the table of file types and the file
// services on their own.
class Housekeeping : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        data_ = dir_.path() + QStringLiteral("/Data/");
        memo_ = MemoListFolder(dir_.path());
        ASSERT_TRUE(QDir().mkpath(data_));
        ASSERT_TRUE(QDir().mkpath(memo_));
    }
    // A day file of ours of `bytes` bytes (sparse), last written at `time`.
    // A foreign file carries another application id; an unmarked one no id and no schema in
    // the main file (all of it still in the WAL of a writer that was killed).
    enum Kind { Ours, Foreign, ForeignUnmarked, Unmarked };
    // Writes a bare 100-byte SQLite header, marks it according to kind, stretches the file to the
    // wanted size and sets its time last, because writing and resizing would change the time
    // again.
    QString DayFile(const QString &name, qint64 bytes, const QDateTime &time, Kind kind = Ours)
    {
        const QString path = data_ + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray header(100, '\0');
        // The signature has 15 characters and its closing zero belongs to it, which makes 16
        // bytes.
        std::memcpy(header.data(), "SQLite format 3", 16);
        const uint32_t id = kind == Ours ? uint32_t(MDB_APPLICATION_ID)
                                         : kind == Foreign ? 0x12345678U : 0U;
        // SQLite keeps the application id at offset 68 with the highest byte first: 0x12345678 is
        // written as 12 34 56 78.
        for (int i = 0; i < 4; ++i)
            header[68 + i] = char(id >> (24 - 8 * i));
        if (kind == ForeignUnmarked)
            header[43] = 3;   // schema cookie: the main file holds tables
        f.write(header);
        // The header stays whole, so a request for 1 or 10 bytes gives a file of 100.
        f.resize(std::max<qint64>(bytes, 100));
        f.setFileTime(time, QFileDevice::FileModificationTime);
        f.close();
        return path;
    }
    // Opening for writing empties the file, so a second call for the same path replaces the old
    // size instead of adding to it.
    void Sidecar(const QString &path, qint64 bytes)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(bytes);
    }
    // Sorted by name, so the lists can be compared directly.
    QStringList Left() const { return QDir(data_).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir_;
    QString data_;
    QString memo_;
    const QDateTime now_ = QDateTime(QDate(2024, 6, 1), QTime(12, 0));
};

TEST_F(Housekeeping, AgeRuleDeletesPastTheLimitOnly)
{
    // One second past 100 days, while b.db is exactly 100 days old and stays: the age has to be
    // above the limit, not equal to it.
    DayFile(QStringLiteral("a.db"), 1000, now_.addDays(-100).addSecs(-1));
    DayFile(QStringLiteral("b.db"), 1000, now_.addDays(-100));
    const QString active = DayFile(QStringLiteral("c.db"), 1000, now_.addDays(-300));
    DayFile(QStringLiteral("foreign.db"), 1000, now_.addDays(-300), Foreign);
    DayFile(QStringLiteral("foreign2.db"), 1000, now_.addDays(-300), ForeignUnmarked);
    // Without an id and without a schema cookie this may be one of our own files whose content is
    // still in the WAL, so it counts as ours and goes.
    DayFile(QStringLiteral("killed.db"), 16384, now_.addDays(-300), Unmarked);
    Sidecar(data_ + QStringLiteral("killed.db-wal"), 50000);
    Sidecar(data_ + QStringLiteral("a.db-wal"), 10);
    Sidecar(data_ + QStringLiteral("a.db-shm"), 10);
    THousekeeping rules;
    rules.Flg1 = true;
    // The 2 stands for a.db and killed.db. Their three sidecars are removed with them but not
    // counted.
    EXPECT_EQ(DeleteOldDataFiles(data_, rules, now_, active, memo_), 2);
    EXPECT_EQ(Left(), (QStringList{QStringLiteral("b.db"), QStringLiteral("c.db"),
                                   QStringLiteral("foreign.db"), QStringLiteral("foreign2.db")}))
        << "the file being collected and files that are not ours stay";
}

TEST_F(Housekeeping, SizeRuleDeletesTheOldestOnePerRunCountingSidecars)
{
    THousekeeping rules;
    rules.Flg2 = true;
    // The limit is in whole megabytes of 1,000,000 bytes. The total is rounded down before the
    // comparison, so deleting starts at 2,000,000 bytes.
    rules.TotalFileSize = 1;
    // 1,999,999 bytes are 1 MB, not above the limit.
    DayFile(QStringLiteral("old.db"), 900000, now_.addDays(-3));
    DayFile(QStringLiteral("mid.db"), 900000, now_.addDays(-2));
    Sidecar(data_ + QStringLiteral("mid.db-wal"), 199999);
    // 900,000 + 900,000 + 199,999 gives 1,999,999 bytes, which rounds down to 1 and is not above
    // 1.
    EXPECT_EQ(DeleteOldDataFiles(data_, rules, now_, QString(), memo_), 0);
    // One byte more in a sidecar makes 2 MB: the oldest goes, one file per run.
    DayFile(QStringLiteral("new.db"), 1, now_.addDays(-1));
    EXPECT_EQ(DeleteOldDataFiles(data_, rules, now_, QString(), memo_), 1);
    EXPECT_EQ(Left(), (QStringList{QStringLiteral("mid.db"), QStringLiteral("mid.db-wal"),
                                   QStringLiteral("new.db")}));
    // Still above with mid.db the oldest, but it is the file being collected.
    Sidecar(data_ + QStringLiteral("mid.db-wal"), 2000000);
    // The total is about 2.9 MB. The oldest file, mid.db, is passed as the active one, so the next
    // oldest, new.db, is deleted in its place.
    EXPECT_EQ(DeleteOldDataFiles(data_, rules, now_, data_ + QStringLiteral("mid.db"), memo_), 1);
    EXPECT_EQ(Left(), (QStringList{QStringLiteral("mid.db"), QStringLiteral("mid.db-wal")}));
    // A single file larger than the limit stays.
    EXPECT_EQ(DeleteOldDataFiles(data_, rules, now_, QString(), memo_), 0);
}

TEST_F(Housekeeping, MemoListLosesLinesOfMissingFilesAndEmptyMemos)
{
    const QString kept = DayFile(QStringLiteral("kept.db"), 10, now_);
    const QString gone = DayFile(QStringLiteral("gone.db"), 10, now_.addDays(-200));
    QFile list(memo_ + QStringLiteral("db.dls"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Three lines: a memo for the file that stays, one for the file about to be deleted, and an
    // empty memo for the file that stays. Just the first may survive.
    list.write(QStringLiteral("\"%1\",\"line one\"\r\n\"%2\",\"old\"\r\n\"%1\",\"\"\r\n")
                   .arg(kept, gone).toUtf8());
    list.close();
    THousekeeping rules;
    rules.Flg1 = true;
    EXPECT_EQ(DeleteOldDataFiles(data_, rules, now_, QString(), memo_), 1);
    // Opened again only after the clean-up, so that the rewritten list is read.
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(list.readAll()), QStringLiteral("\"%1\",\"line one\"\r\n").arg(kept));
}

TEST(FileTypes, TableOfFoldersAndExtensions)
{
    TFileTypes types;
    // Selector 0 stores the two folders and returns nothing. It has to come first, as the calls
    // below build their paths from them.
    EXPECT_EQ(types.GetFileTypeInfo(0, 0, QStringLiteral("/d/data"), QStringLiteral("/p")), QString());
    // Selector 1 returns the folder, with a closing slash added; selector 2 returns the extension
    // without its dot.
    EXPECT_EQ(types.GetFileTypeInfo(1, FILETYPE_DATA), QStringLiteral("/d/data/"));
    EXPECT_EQ(types.GetFileTypeInfo(2, FILETYPE_DATA), DayFileExtension());
    EXPECT_EQ(types.GetFileTypeInfo(1, FILETYPE_PROGRAM), QStringLiteral("/p/Program/"));
    EXPECT_EQ(types.GetFileTypeInfo(2, FILETYPE_TOOLPROOF2), QStringLiteral("dti"));
    EXPECT_EQ(types.GetFileTypeInfo(1, FILETYPE_TOOLPROOF1), QStringLiteral("/p/Tool/"));
    // Values that match no single file type give an empty text instead of the entry of some other
    // type.
    for (int flag : {0, 3, 512, -1})
        EXPECT_EQ(types.GetFileTypeInfo(2, flag), QString()) << flag;
    EXPECT_EQ(DayFileExtension(), QStringLiteral("db"));
}

TEST(FileServices, FileInfoAndDiskSpace)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("x.db")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    f.close();
    TFileSearchRecord record;
    // The name may be a pattern. The folder holds one file, so there is no doubt which one is
    // found.
    ASSERT_TRUE(GetFileInfo(dir.filePath(QStringLiteral("*.db")), &record));
    EXPECT_EQ(record.Name, QStringLiteral("x.db"));
    EXPECT_EQ(record.Size, 5);
    EXPECT_FALSE(GetFileInfo(dir.filePath(QStringLiteral("*.dpg")), &record));

    int64_t total = -1;
    int64_t free = -1;
    // The path does not exist yet, but the disk it would lie on can still be measured. Starting
    // from -1 shows that both values were really filled in.
    ASSERT_TRUE(GetDiskSpaceMB(dir.filePath(QStringLiteral("not/yet/there")), &total, &free));
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);
    EXPECT_LE(free, total);
    // Either result can be left out by passing null.
    EXPECT_TRUE(GetDiskSpaceMB(dir.path(), nullptr, nullptr));
}

} // namespace

// A process killed with SIGKILL while storing leaves a sound day file that holds every row
// whose store had returned true.
#include "ResultsTestSupport.h"
#include "DataFiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

TEST(DayDatabaseCrash, KilledWriterLosesNoReportedRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.db"));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never outlives the test: a parent stopped by a time-out takes the writer with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(3);
        close(fds[0]);
        TDBModule db;
        int failures = 0;
        for (int i = 0;; ++i) {
            auto wave = TestWave(1 + i % 32, i, 1000);
            if (db.StoreResult(path, *wave) && db.StoreZoneData(path, *wave, TestZone(float(i)))) {
                if (write(fds[1], &i, sizeof i) != sizeof i)
                    _exit(1);
            } else if (++failures > 100) {
                _exit(2);   // a writer that cannot store ends, so the test fails instead of hanging
            }
        }
    }
    close(fds[1]);
    std::vector<int> stored;
    int i = 0;
    // Kill it somewhere in the middle of its stores.
    while (stored.size() < 150 && read(fds[0], &i, sizeof i) == sizeof i)
        stored.push_back(i);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(fds[0], &i, sizeof i) == sizeof i)
        stored.push_back(i);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);
    ASSERT_GE(stored.size(), 150u);

    TDBModule db;
    QStringList report;
    EXPECT_TRUE(db.CheckFile(path, &report)) << report.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(db.CountRecords(path, TSqlStatement()), int(stored.size()));
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    int missing = 0;
    for (int n : stored) {
        auto key = TestWave(1 + n % 32, n, 0);
        if (!db.RecordExists(path, key->Nume))
            ++missing;
    }
    EXPECT_EQ(missing, 0);
    // The last reported row reads back whole, zone included.
    const auto last = TestWave(1 + stored.back() % 32, stored.back(), 0);
    int32_t recNo = 0;
    ASSERT_EQ(db.ListRecNos(path, db.KeyClause(last->Nume), 1, &recNo), 1);
    ASSERT_TRUE(db.ReadRecord(path, recNo, &zone, *wave));
    EXPECT_EQ(zone.Lower.Point[0].Load, 1.0f + float(stored.back()));
    EXPECT_EQ(wave->SampleCount, 1000);
}

} // namespace

namespace {
// Every reported row of a writer killed with SIGKILL is in the file.
int MissingRows(const QString &path, const std::vector<int> &stored)
{
    TDBModule db;
    int missing = 0;
    for (int n : stored)
        if (!db.RecordExists(path, TestWave(1 + n % 32, n, 0)->Nume))
            ++missing;
    return missing;
}

// Another program opens the file read-write and closes it again (as the sqlite3 shell does):
// were it the last to have the file open, it would merge the WAL and remove it with the
// shared-memory file.
bool OutsideClientOpensAndCloses(const QString &path)
{
    const pid_t child = fork();
    if (child == 0) {
        sqlite3 *db = nullptr;
        int rows = -1;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "select count(*) from Data", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                rows = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        _exit(rows > 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

// The live day file opened meanwhile by the process that writes it, through every way the
// result windows open day files (the file list's check, a count, a walk of rows, a row with
// its wave), then by another program: the WAL and shared memory stay, and a kill loses nothing.
TEST(DayDatabaseCrash, FileOpenedByWindowsAndAnotherProgramKeepsEveryRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2024-05-01-SP.db"));
    int rows[2], go[2];
    ASSERT_EQ(pipe(rows), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(3);
        close(rows[0]);
        close(go[1]);
        TDBModule db;       // the collector's store: keeps its connection to the day file
        int failures = 0;
        for (int i = 0;; ++i) {
            if (i == 40) {
                TDBModule window;
                bool ok = IsOurDayFile(path) && window.CountRecords(path, TSqlStatement()) == 40;
                MDBFIND cursor;
                int walked = 0;
                if (window.OpenQuery(path, TSqlStatement(QStringLiteral("select * from Data")), cursor)) {
                    do
                        ++walked;
                    while (window.MoveNext(cursor));
                }
                window.CloseQuery(cursor);
                auto wave = std::make_unique<VMKWAVE>();
                STZONEPAIR zone;
                ok = ok && walked == 40 && window.ReadRecord(path, 1, &zone, *wave) && wave->SampleCount == 1000;
                const int ready = ok ? -1 : -2;
                char byte = 0;
                if (write(rows[1], &ready, sizeof ready) != sizeof ready || read(go[0], &byte, 1) != 1)
                    _exit(1);
            }
            auto wave = TestWave(1 + i % 32, i, 1000);
            if (db.StoreResult(path, *wave)) {
                if (write(rows[1], &i, sizeof i) != sizeof i)
                    _exit(1);
            } else if (++failures > 100) {
                _exit(2);
            }
        }
    }
    close(rows[1]);
    close(go[0]);
    std::vector<int> stored;
    int i = 0;
    while (read(rows[0], &i, sizeof i) == sizeof i && i >= 0)
        stored.push_back(i);
    EXPECT_EQ(i, -1) << "the windows' reads failed in the writer";
    EXPECT_EQ(stored.size(), 40u);
    EXPECT_TRUE(OutsideClientOpensAndCloses(path));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));
    const char byte = 1;
    EXPECT_EQ(write(go[1], &byte, 1), 1);
    while (stored.size() < 120 && read(rows[0], &i, sizeof i) == sizeof i)
        stored.push_back(i);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    while (read(rows[0], &i, sizeof i) == sizeof i)
        stored.push_back(i);
    close(rows[0]);
    close(go[1]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);
    ASSERT_GE(stored.size(), 120u);
    EXPECT_EQ(MissingRows(path, stored), 0);
    EXPECT_GE(TDBModule().CountRecords(path, TSqlStatement()), int(stored.size()));
}

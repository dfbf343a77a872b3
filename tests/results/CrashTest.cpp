// A process killed with SIGKILL while storing leaves a sound day file that holds every row
// whose store had returned true.
#include "ResultsTestSupport.h"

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

#include "CollectionTick.h"
#include "FakeClock.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>

namespace {
struct FakeResult {
    TResultKey key;
    int samples = 500;
};

// Records every call in order, so a test reads what one tick did.
struct FakeSteps : ICollectionSteps {
    std::deque<FakeResult> ring;
    FakeResult work;
    QStringList log;
    QList<QDateTime> dbTimes, csvTimes;
    int failStores = 0;             // the next n stores fail
    bool numCsv = true, waveCsv = true, sampleCsv = true;
    bool failNumCsv = false, failWaveCsv = false;      // the disk is full for that writer
    bool diskCheck = false;
    int stopSize = 100;
    int64_t freeMB = 1000;
    int64_t dropped = 0;
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0));
    FakeClock *clock = nullptr;
    int costMs = 0;                 // clock advance per store

    int64_t DroppedCount() override { return dropped; }
    int phantom = 0;                // pending results the ring no longer has when taken
    int PendingCount() override { return int(ring.size()) + phantom; }
    bool Take() override
    {
        log << "take";
        if (ring.empty())
            return false;
        work = ring.front();
        ring.pop_front();
        return true;
    }
    TResultKey WorkKey() override { return work.key; }
    int WorkSampleCount() override { return work.samples; }
    bool StoreResult(const QDateTime &t) override
    {
        dbTimes << t;
        if (clock)
            clock->Advance(costMs);
        if (failStores > 0) {
            --failStores;
            log << "store-failed";
            return false;
        }
        log << QStringLiteral("store %1/%2").arg(work.key.unit).arg(work.key.index);
        return true;
    }
    void PushResultHistory() override { log << "history"; }
    bool WriteNumericalCsv(const QDateTime &t) override { log << "numcsv"; csvTimes << t; return !failNumCsv; }
    void UpdateNumericalView() override { log << "nume"; }
    void UpdateWorkMonitor() override { log << "work"; }
    void PushWaveHistory() override { log << "wavehistory"; }
    bool WriteWaveCsv(const QDateTime &t) override { log << "wavecsv"; csvTimes << t; return !failWaveCsv; }
    bool WriteSampleCsv() override { log << "samplecsv"; return true; }
    void UpdateWaveMonitor(int u) override { log << QStringLiteral("wave %1").arg(u); }
    void UpdateMultiWave(int u) override { log << QStringLiteral("multi %1").arg(u); }
    bool NumericalCsvOn() override { return numCsv; }
    bool WaveCsvOn() override { return waveCsv; }
    bool SampleCsvOn() override { return sampleCsv; }
    bool DiskCheckOn() override { log << "disk"; return diskCheck; }
    int StopSizeMB() override { return stopSize; }
    bool FreeSpaceMB(int64_t *f) override { *f = freeMB; return true; }
    QDateTime Now() override { return now; }
};

FakeResult R(int unit, int index, int samples = 500, double date = 46000.5)
{
    return FakeResult{TResultKey{unit, index, date + index}, samples};
}
}

TEST(CollectionTick, SampleCountDecidesTheWaveSteps)
{
    struct Case { int samples; QStringList expect; };
    const QStringList numeric = {"take", "store 4/1", "history", "numcsv", "nume", "work"};
    const Case cases[] = {
        {0, numeric + QStringList{"disk"}},
        {1, numeric + QStringList{"disk"}},
        {2, numeric + QStringList{"wavehistory", "wavecsv", "samplecsv", "wave 4", "multi 4", "disk"}},
    };
    for (const Case &c : cases) {
        FakeClock clock;
        FakeSteps steps;
        steps.ring.push_back(R(4, 1, c.samples));
        TCollectionTick tick(clock);
        const auto out = tick.Tick(steps, true);
        EXPECT_EQ(steps.log, c.expect) << c.samples;
        EXPECT_EQ(out.stored, 1);
    }
}

TEST(CollectionTick, SwitchesOffSkipTheirCsvFiles)
{
    FakeClock clock;
    FakeSteps steps;
    steps.numCsv = steps.waveCsv = steps.sampleCsv = false;
    steps.ring.push_back(R(1, 1));
    TCollectionTick(clock).Tick(steps, true);
    EXPECT_FALSE(steps.log.contains("numcsv"));
    EXPECT_FALSE(steps.log.contains("wavecsv"));
    EXPECT_FALSE(steps.log.contains("samplecsv"));
    EXPECT_TRUE(steps.log.contains("wavehistory"));
}

TEST(CollectionTick, EveryPendingResultOldestFirstWithinTheBudget)
{
    FakeClock clock;
    FakeSteps steps;
    steps.clock = &clock;
    steps.costMs = 30;
    for (int i = 1; i <= 20; ++i)
        steps.ring.push_back(R(i % 32 + 1, i));
    TCollectionTick tick(clock, 200);
    auto out = tick.Tick(steps, true);
    EXPECT_EQ(out.stored, 7);                       // 7 × 30 ms reaches the 200 ms budget
    EXPECT_EQ(steps.log.filter("store").first(), QStringLiteral("store 2/1"));
    out = tick.Tick(steps, true);
    EXPECT_EQ(out.stored, 7);
    out = tick.Tick(steps, true);
    EXPECT_EQ(out.stored, 6);
    EXPECT_TRUE(steps.ring.empty());
    const QStringList stores = steps.log.filter("store");
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(stores[i - 1], QStringLiteral("store %1/%2").arg(i % 32 + 1).arg(i));
}

TEST(CollectionTick, EmptyRingRunsOnlyTheDiskCheck)
{
    FakeClock clock;
    FakeSteps steps;
    TCollectionTick tick(clock);
    const auto out = tick.Tick(steps, true);
    EXPECT_EQ(steps.log, QStringList{"disk"});
    EXPECT_EQ(out.stored, 0);
    EXPECT_FALSE(out.stopCollection);
}

TEST(CollectionTick, DiskSpaceStop)
{
    struct Case { bool check; int64_t freeMB; bool collect; bool stop; };
    const Case cases[] = {
        {true, 100, true, false},     // equal to the stop size: goes on
        {true, 99, true, true},       // one megabyte less: stops
        {false, 0, true, false},      // check off
        {true, 99, false, false},     // Collect not ticked: nothing to switch off
    };
    for (const Case &c : cases) {
        FakeClock clock;
        FakeSteps steps;
        steps.diskCheck = c.check;
        steps.freeMB = c.freeMB;
        TCollectionTick tick(clock);
        EXPECT_EQ(tick.Tick(steps, c.collect).stopCollection, c.stop) << c.freeMB << " " << c.check;
    }
}

TEST(CollectionTick, FailedStoreIsKeptAndRetried)
{
    FakeClock clock;
    FakeSteps steps;
    steps.ring.push_back(R(3, 10));
    steps.ring.push_back(R(3, 11));
    steps.failStores = 2;
    steps.dropped = 4;
    TCollectionTick tick(clock);
    auto out = tick.Tick(steps, true);
    EXPECT_TRUE(out.storeFailing);
    EXPECT_EQ(out.stored, 0);
    EXPECT_TRUE(tick.HoldingResult());
    EXPECT_EQ(steps.ring.size(), 1u);               // the next one stays in the ring
    EXPECT_FALSE(steps.log.contains("history"));    // nothing reaches the views before it is stored
    EXPECT_EQ(tick.StatusText(steps.dropped), QStringLiteral("Store NG Lost 4"));
    out = tick.Tick(steps, true);
    EXPECT_TRUE(out.storeFailing);
    steps.log.clear();
    out = tick.Tick(steps, true);
    EXPECT_FALSE(out.storeFailing);
    EXPECT_EQ(out.stored, 2);
    EXPECT_EQ(steps.log.filter("store"), (QStringList{"store 3/10", "store 3/11"}));
    EXPECT_EQ(steps.log.count("take"), 1);          // the held result was not taken again
    EXPECT_EQ(tick.StatusText(0), QString());
}

TEST(CollectionTick, ResendOfTheLastStoredResultIsStoredOnce)
{
    FakeClock clock;
    FakeSteps steps;
    steps.ring.push_back(R(5, 7));
    steps.ring.push_back(R(6, 7));
    steps.ring.push_back(R(5, 7));      // unit 5 again: its acknowledgement got no answer
    steps.ring.push_back(R(5, 8));
    TCollectionTick tick(clock);
    const auto out = tick.Tick(steps, true);
    EXPECT_EQ(out.stored, 3);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(steps.log.filter("store"), (QStringList{"store 5/7", "store 6/7", "store 5/8"}));
    EXPECT_EQ(steps.log.count("numcsv"), 3);
    EXPECT_EQ(steps.log.count("wave 5"), 2);
}

TEST(CollectionTick, DatabaseAndCsvGetTheCollectionTime)
{
    FakeClock clock;
    FakeSteps steps;
    steps.now = QDateTime(QDate(2026, 12, 18), QTime(0, 30, 0));
    steps.ring.push_back(R(1, 1));
    TCollectionTick(clock).Tick(steps, true);
    ASSERT_EQ(steps.dbTimes.size(), 1);
    EXPECT_EQ(steps.dbTimes[0], steps.now);
    ASSERT_EQ(steps.csvTimes.size(), 2);
    EXPECT_EQ(steps.csvTimes[0], steps.now);
    EXPECT_EQ(steps.csvTimes[1], steps.now);
}

// The ring said a result was pending but had none when taken: nothing is stored, and the tick
// does not spin on the count.
TEST(CollectionTick, FailedTakeStoresNothing)
{
    FakeClock clock;
    FakeSteps steps;
    steps.ring.push_back(R(2, 1));
    steps.phantom = 1;
    TCollectionTick tick(clock);
    const auto out = tick.Tick(steps, true);
    EXPECT_EQ(out.stored, 1);
    EXPECT_EQ(steps.log.filter("store"), QStringList{"store 2/1"});
    EXPECT_EQ(steps.log.count("take"), 2);
    EXPECT_FALSE(tick.HoldingResult());
    EXPECT_EQ(steps.log.last(), QStringLiteral("disk"));
}

// A CSV file that cannot be written is shown beside the storing state until the writer succeeds
// again; the result is stored all the same and collection goes on.
TEST(CollectionTick, FailedCsvWriteShowsCsvNgUntilItSucceeds)
{
    FakeClock clock;
    FakeSteps steps;
    TCollectionTick tick(clock);
    steps.failNumCsv = true;
    steps.dropped = 2;
    steps.ring.push_back(R(1, 1));
    auto out = tick.Tick(steps, true);
    EXPECT_EQ(out.stored, 1);
    EXPECT_TRUE(tick.CsvFailing());
    EXPECT_EQ(tick.StatusText(steps.dropped), QStringLiteral("CSV NG Lost 2"));
    EXPECT_TRUE(steps.log.contains("wavecsv"));     // the other files are still written

    // The wave file fails too; the numerical file works again: still NG for the wave file.
    steps.failNumCsv = false;
    steps.failWaveCsv = true;
    steps.ring.push_back(R(1, 2));
    tick.Tick(steps, true);
    EXPECT_EQ(tick.StatusText(0), QStringLiteral("CSV NG"));

    // A result without a wave leaves the wave file's state as it was.
    steps.failWaveCsv = false;
    steps.ring.push_back(R(1, 3, 0));
    tick.Tick(steps, true);
    EXPECT_EQ(tick.StatusText(0), QStringLiteral("CSV NG"));

    steps.ring.push_back(R(1, 4));
    tick.Tick(steps, true);
    EXPECT_FALSE(tick.CsvFailing());
    EXPECT_EQ(tick.StatusText(0), QString());

    // A failing writer that the user switches off is no longer shown.
    steps.failWaveCsv = true;
    steps.ring.push_back(R(1, 5));
    tick.Tick(steps, true);
    EXPECT_TRUE(tick.CsvFailing());
    steps.waveCsv = false;
    steps.ring.push_back(R(1, 6, 0));
    tick.Tick(steps, true);
    EXPECT_FALSE(tick.CsvFailing());

    // With the store failing as well, both show.
    steps.waveCsv = true;
    steps.ring.push_back(R(1, 7));
    tick.Tick(steps, true);
    steps.failStores = 1;
    steps.ring.push_back(R(1, 8));
    tick.Tick(steps, true);
    EXPECT_EQ(tick.StatusText(0), QStringLiteral("Store NG CSV NG"));
}

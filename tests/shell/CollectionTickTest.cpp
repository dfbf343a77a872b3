#include "CollectionTick.h"
#include "StoreWorker.h"
#include "FakeClock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

#include <QRegularExpression>
#include <QStringList>
#include <deque>
#include <map>
#include <tuple>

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
    bool failNumCsv = false, failWaveCsv = false, failSampleCsv = false;   // the disk is full there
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
    // The day file: key -> whether its row holds a wave.
    std::map<std::tuple<int, int, double>, bool> rows;
    TStoreOutcome StoreResult(const QDateTime &t) override
    {
        dbTimes << t;
        if (clock)
            clock->Advance(costMs);
        if (failStores > 0) {
            --failStores;
            log << "store-failed";
            return TStoreOutcome::Failed;
        }
        const auto key = std::make_tuple(work.key.unit, work.key.index, work.key.date);
        const QString id = QStringLiteral("%1/%2").arg(work.key.unit).arg(work.key.index);
        const bool wave = work.samples > 1;
        auto row = rows.find(key);
        if (row == rows.end()) {
            rows[key] = wave;
            log << QStringLiteral("store ") + id;
            return TStoreOutcome::Stored;
        }
        if (!row->second && wave) {
            row->second = true;
            log << QStringLiteral("wave-added ") + id;
            return TStoreOutcome::WaveAdded;
        }
        log << QStringLiteral("already ") + id;
        return TStoreOutcome::AlreadyStored;
    }
    void PushResultHistory() override { log << "history"; }
    QStringList written[2];         // numerical lines, wave files: unit/index in the order written
    QString Id(const TResultKey &key) const { return QStringLiteral("%1/%2").arg(key.unit).arg(key.index); }
    bool WriteNumericalCsv(const QDateTime &t, QString *file) override
    {
        log << "numcsv";
        csvTimes << t;
        *file = QStringLiteral("/data/NUM_%1.csv").arg(work.key.index);
        if (!failNumCsv)
            written[0] << Id(work.key);
        return !failNumCsv;
    }
    // Owed lines and files are written from the row the day file holds.
    TCsvOwed WorkCsvOwed(bool wave) override
    {
        const QString file = wave ? QStringLiteral("/data/day/WAV_%1.csv") : QStringLiteral("/data/NUM_%1.csv");
        return TCsvOwed{QStringLiteral("/data/day.db"), work.key, 0, file.arg(work.key.index)};
    }
    TCsvCatchUp WriteOwedCsv(const TCsvOwed &owed, bool wave, QString *file) override
    {
        log << (wave ? QStringLiteral("owed-wavecsv ") : QStringLiteral("owed-numcsv ")) + Id(owed.key);
        if (!rows.count(std::make_tuple(owed.key.unit, owed.key.index, owed.key.date)))
            return TCsvCatchUp::Gone;
        *file = wave ? QStringLiteral("/data/day/WAV_%1.csv").arg(owed.key.index)
                     : QStringLiteral("/data/NUM_%1.csv").arg(owed.key.index);
        if (wave ? failWaveCsv : failNumCsv)
            return TCsvCatchUp::Failed;
        written[wave ? 1 : 0] << Id(owed.key);
        return TCsvCatchUp::Written;
    }
    void UpdateNumericalView() override { log << "nume"; }
    void UpdateWorkMonitor() override { log << "work"; }
    void PushWaveHistory() override { log << "wavehistory"; }
    bool WriteWaveCsv(const QDateTime &t, QString *file) override
    {
        log << "wavecsv";
        csvTimes << t;
        *file = QStringLiteral("/data/day/WAV_%1.csv").arg(work.key.index);
        if (!failWaveCsv)
            written[1] << Id(work.key);
        return !failWaveCsv;
    }
    bool WriteSampleCsv(QString *file) override
    {
        log << "samplecsv";
        *file = QStringLiteral("/tmp/sample.csv");
        return !failSampleCsv;
    }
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
        {2, numeric + QStringList{"wavehistory", "wavecsv", "wave 4", "multi 4", "samplecsv", "disk"}},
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

// "Lost" keeps results and waves apart: an outage that cost only waves shows no lost result.
TEST(CollectionTick, LostResultsAndWavesAreShownApart)
{
    struct Case { bool storeNg; int64_t results, waves; const char *text; };
    static const Case kCases[] = {
        {false, 0, 0, ""},
        {false, 0, 32832, "Lost 0 / waves 32832"},
        {false, 5, 0, "Lost 5"},
        {false, 5, 3, "Lost 5 / waves 3"},
        {true, 0, 2, "Store NG Lost 0 / waves 2"},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(TCollectionTick::StatusText(c.storeNg, QString(), c.results, c.waves), QString::fromLatin1(c.text))
            << c.text;
}

// A result the day file holds already is neither stored nor written again; a wave arriving for
// a row stored without one (its wave was lost to a ring overrun, then fetched again) is added to
// the row and written to the wave files only.
TEST(CollectionTick, EveryResultIsStoredAndWrittenOnce)
{
    FakeClock clock;
    FakeSteps steps;
    steps.ring.push_back(R(5, 7));
    steps.ring.push_back(R(6, 7));
    steps.ring.push_back(R(5, 7));      // unit 5 again: its acknowledgement got no answer
    steps.ring.push_back(R(5, 8, 0));   // stored without its wave
    steps.ring.push_back(R(5, 8, 0));   // and sent again
    steps.ring.push_back(R(5, 8));      // its wave arrives
    steps.ring.push_back(R(5, 8));      // and once more
    steps.ring.push_back(R(6, 7));      // an older resend, not the unit's last
    TCollectionTick tick(clock);
    const auto out = tick.Tick(steps, true);
    EXPECT_EQ(out.stored, 4);
    EXPECT_EQ(out.skipped, 4);
    EXPECT_EQ(steps.log.filter(QRegularExpression("^(store|wave-added) ")),
              (QStringList{"store 5/7", "store 6/7", "store 5/8", "wave-added 5/8"}));
    EXPECT_EQ(steps.log.count("numcsv"), 3);        // one line per pressing
    EXPECT_EQ(steps.log.count("history"), 3);
    EXPECT_EQ(steps.log.count("wavecsv"), 3);       // 5/7, 6/7 and the added wave of 5/8
    EXPECT_EQ(steps.log.count("wavehistory"), 3);
    EXPECT_EQ(steps.log.count("wave 5"), 2);
    EXPECT_EQ(steps.log.count("samplecsv"), 1);     // once for the pass
}

TEST(CollectionTick, SampleFileOnceAPassWithTheNewestWave)
{
    FakeClock clock;
    FakeSteps steps;
    for (int i = 1; i <= 5; ++i)
        steps.ring.push_back(R(1, i, i == 5 ? 0 : 500));
    TCollectionTick tick(clock);
    tick.Tick(steps, true);
    EXPECT_EQ(steps.log.count("samplecsv"), 1);
    EXPECT_EQ(steps.log.indexOf("samplecsv"), steps.log.size() - 2);   // after the last result
    // A pass without a wave leaves the sample file alone.
    steps.log.clear();
    steps.ring.push_back(R(1, 6, 0));
    tick.Tick(steps, true);
    EXPECT_EQ(steps.log.count("samplecsv"), 0);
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

// A CSV file that cannot be written is shown by name until the user has seen it, also when a
// later write succeeds; the result is stored all the same and collection goes on.
TEST(CollectionTick, FailedCsvWriteShowsCsvNgUntilSeen)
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
    EXPECT_EQ(tick.CsvFailedFile(), QStringLiteral("NUM_1.csv"));
    EXPECT_TRUE(steps.log.contains("wavecsv"));     // the other files are still written

    // Good writes do not hide it; the newest failure is named.
    steps.failNumCsv = false;
    clock.Advance(TCollectionTick::kCsvRetryMs);
    steps.ring.push_back(R(1, 2));
    tick.Tick(steps, true);
    EXPECT_EQ(tick.StatusText(0), QStringLiteral("CSV NG"));
    EXPECT_EQ(tick.CsvFailedFile(), QStringLiteral("NUM_1.csv"));
    steps.failSampleCsv = true;
    steps.ring.push_back(R(1, 3));
    tick.Tick(steps, true);
    EXPECT_EQ(tick.StatusText(0), QStringLiteral("CSV NG"));
    EXPECT_EQ(tick.CsvFailedFile(), QStringLiteral("sample.csv"));

    tick.AcknowledgeCsvNg();
    EXPECT_FALSE(tick.CsvFailing());
    steps.failSampleCsv = false;
    steps.ring.push_back(R(1, 4));
    tick.Tick(steps, true);
    EXPECT_EQ(tick.StatusText(0), QString());

    // With the store failing as well, both show.
    steps.failWaveCsv = true;
    steps.ring.push_back(R(1, 5));
    tick.Tick(steps, true);
    steps.failStores = 1;
    steps.ring.push_back(R(1, 6));
    tick.Tick(steps, true);
    EXPECT_EQ(tick.StatusText(0), QStringLiteral("Store NG CSV NG"));
    EXPECT_EQ(tick.CsvFailedFile(), QStringLiteral("WAV_5.csv"));
    EXPECT_EQ(TCollectionTick::StatusToolTip(tick.CsvFailedFile(), QStringLiteral("Unit 1: 2 results")),
              QStringLiteral("CSV NG: WAV_5.csv\nUnit 1: 2 results"));
}

// Results stored while their CSV files could not be written get their lines and wave files
// once writing works again: in the order they were stored, each once, before any newer
// result's. Writing is tried again a pause after a failure, not at every result.
TEST(CollectionTick, CsvOwedWhileWritingFailedIsWrittenInOrderOnce)
{
    FakeClock clock;
    FakeSteps steps;
    TCollectionTick tick(clock);
    steps.failNumCsv = steps.failWaveCsv = true;
    for (int i = 1; i <= 3; ++i)
        steps.ring.push_back(R(1, i));
    steps.ring.push_back(R(2, 1, 0));       // no wave: owes a line only
    EXPECT_EQ(tick.Tick(steps, true).stored, 4);
    EXPECT_EQ(tick.OwedCsvLines(), 4u);
    EXPECT_EQ(tick.OwedWaveFiles(), 3u);
    EXPECT_EQ(steps.log.count("numcsv"), 1);   // the first failure; the rest wait for the pause
    EXPECT_EQ(steps.log.count("wavecsv"), 1);

    // Writing works again: a newer result waits behind the owed ones until the pause is over.
    steps.failNumCsv = steps.failWaveCsv = false;
    steps.ring.push_back(R(1, 4));
    tick.Tick(steps, true);
    EXPECT_TRUE(steps.written[0].isEmpty());
    EXPECT_EQ(tick.OwedCsvLines(), 5u);

    // Half of them written, then the disk is full again.
    clock.Advance(TCollectionTick::kCsvRetryMs);
    steps.failWaveCsv = true;
    tick.Tick(steps, true);
    EXPECT_EQ(steps.written[0], (QStringList {"1/1", "1/2", "1/3", "2/1", "1/4"}));
    EXPECT_TRUE(steps.written[1].isEmpty());
    EXPECT_EQ(tick.OwedWaveFiles(), 4u);
    EXPECT_EQ(tick.CsvFailedFile(), QStringLiteral("WAV_1.csv"));

    clock.Advance(TCollectionTick::kCsvRetryMs);
    steps.failWaveCsv = false;
    steps.ring.push_back(R(1, 5));
    tick.Tick(steps, true);
    tick.Tick(steps, true);
    EXPECT_EQ(steps.written[0], (QStringList {"1/1", "1/2", "1/3", "2/1", "1/4", "1/5"}));
    EXPECT_EQ(steps.written[1], (QStringList {"1/1", "1/2", "1/3", "1/4", "1/5"}));
    EXPECT_EQ(tick.OwedCsvLines() + tick.OwedWaveFiles(), 0u);

    // Owed ones whose switch went off meanwhile, or whose row is gone, are dropped.
    steps.failNumCsv = steps.failWaveCsv = true;
    steps.ring.push_back(R(1, 6));
    steps.ring.push_back(R(1, 7));
    tick.Tick(steps, true);
    steps.rows.erase(std::make_tuple(1, 7, 46000.5 + 7));
    steps.waveCsv = false;
    steps.failNumCsv = steps.failWaveCsv = false;
    clock.Advance(TCollectionTick::kCsvRetryMs);
    tick.Tick(steps, true);
    EXPECT_EQ(steps.written[0].mid(6), QStringList {"1/6"});
    EXPECT_EQ(steps.written[1].size(), 5);
    EXPECT_EQ(tick.OwedCsvLines() + tick.OwedWaveFiles(), 0u);
}

namespace {
// A ring filled by another thread while the store drains it.
struct ThreadedSteps : FakeSteps {
    std::mutex m;
    QList<int> storedIndexes;
    std::atomic<int> failing {0};       // the next n stores fail
    std::atomic<bool> storeFailingFlag {false};
    void Put(const FakeResult &r)
    {
        std::lock_guard<std::mutex> lock(m);
        ring.push_back(r);
    }
    int PendingCount() override
    {
        std::lock_guard<std::mutex> lock(m);
        return int(ring.size());
    }
    bool Take() override
    {
        std::lock_guard<std::mutex> lock(m);
        if (ring.empty())
            return false;
        work = ring.front();
        ring.pop_front();
        return true;
    }
    TStoreOutcome StoreResult(const QDateTime &) override
    {
        if (failing > 0) {
            --failing;
            return TStoreOutcome::Failed;
        }
        std::lock_guard<std::mutex> lock(m);
        storedIndexes << work.key.index;
        return TStoreOutcome::Stored;
    }
    void PushResultHistory() override {}
    bool WriteNumericalCsv(const QDateTime &, QString *) override { return true; }
    void UpdateNumericalView() override {}
    void UpdateWorkMonitor() override {}
    void PushWaveHistory() override {}
    bool WriteWaveCsv(const QDateTime &, QString *) override { return true; }
    bool WriteSampleCsv(QString *) override { return true; }
    void UpdateWaveMonitor(int) override {}
    void UpdateMultiWave(int) override {}
    bool DiskCheckOn() override { return false; }
    void SetStoreFailing(bool f) override { storeFailingFlag = f; }
    QList<int> Stored()
    {
        std::lock_guard<std::mutex> lock(m);
        return storedIndexes;
    }
};
}

// The worker drains what a producer puts in, each result once and in the order it arrived, and
// Stop returns only when the ring is empty.
TEST(StoreWorker, DrainsInArrivalOrderWhileTheRingFills)
{
    ThreadedSteps steps;
    TStoreWorker worker(steps, SystemClock());
    worker.Start();
    std::thread producer([&] {
        for (int i = 1; i <= 3000; ++i) {
            steps.Put(R(i % 32 + 1, i, i % 3 == 0 ? 0 : 500));
            if (i % 100 == 0)
                std::this_thread::yield();
        }
    });
    producer.join();
    EXPECT_TRUE(worker.Stop(20000));
    EXPECT_FALSE(worker.Running());
    const QList<int> stored = steps.Stored();
    ASSERT_EQ(stored.size(), 3000);
    for (int i = 0; i < stored.size(); ++i)
        ASSERT_EQ(stored[i], i + 1);
    EXPECT_EQ(worker.StoredCount(), 3000);
}

// While the store fails nothing leaves the ring but the result held for the retry, and the flag
// that holds results back in the units is up; the first store that works clears it.
TEST(StoreWorker, FailingStoreKeepsTheRingAndRaisesTheFlag)
{
    ThreadedSteps steps;
    steps.failing = 1000000;
    TStoreWorker worker(steps, SystemClock(), 5);
    for (int i = 1; i <= 10; ++i)
        steps.Put(R(1, i));
    worker.Start();
    QElapsedTimer t;
    t.start();
    while (!worker.StoreFailing() && t.elapsed() < 20000)
        QThread::msleep(1);
    ASSERT_TRUE(worker.StoreFailing());
    EXPECT_TRUE(steps.storeFailingFlag);
    EXPECT_FALSE(worker.Flush(50));                 // it cannot finish while failing
    EXPECT_EQ(steps.PendingCount(), 9);             // one held, nine in the ring
    EXPECT_TRUE(steps.Stored().isEmpty());
    EXPECT_EQ(worker.StatusText(0), QStringLiteral("Store NG"));
    steps.failing = 0;
    EXPECT_TRUE(worker.Flush(20000));
    EXPECT_FALSE(steps.storeFailingFlag);
    EXPECT_EQ(steps.Stored(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(worker.Stop(20000));
}

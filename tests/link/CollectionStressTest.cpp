// The two hand-offs of collection under load: four producers and the consumer on the result
// ring, and status records written by threads while the main thread reads them. Built also
// with ThreadSanitizer (VAROMEK_TSAN).
#include "DataManager.h"
#include "UnitStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Builds a zeroed packet that comes out of the ring as unit and index. The index is written both
// to the header and to the load word of each sample, so the consumer can compare two distant parts
// of one slot: with index 300, Load[19] must read 3.00.
std::unique_ptr<STRAWRESULT> Raw(int unit, int index, int samples)
{
    auto raw = std::make_unique<STRAWRESULT>();
    std::memset(raw.get(), 0, sizeof(STRAWRESULT));
    raw->Words[0] = uint16_t((unit << 8) | 1);
    raw->Words[1] = uint16_t(index);
    raw->Words[5] = 1;
    raw->Words[50] = 4;
    raw->Words[STRAWRESULT::kWaveHeader + 2] = uint16_t(samples);
    for (int i = 0; i < samples; ++i)
        raw->Words[STRAWRESULT::kLoad + 2 * i + 1] = uint16_t(index);
    return raw;
}

} // namespace

TEST(CollectionStress, FourProducersAndTheConsumerOnTheRing)
{
    TReceiveSettingTable receive;
    for (auto &r : receive.Records) {
        r.NumeReceive = 1;
        r.WaveReceive = 2;
        r.ReceiveSum = 3;
    }
    TDataManager ring(receive, {});
    constexpr int kPerProducer = 4000;
    std::atomic<int> running {4};
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            // Indexes start at 1, above the zeros in last, so the first packet of each unit passes
            // the order check.
            STZONETABLEPC zone {};
            for (int i = 1; i <= kPerProducer; ++i)
                ring.Put(*Raw(p + 1, i, 20), zone);
            running.fetch_sub(1);
        });
    }
    int last[5] = {};
    int taken = 0;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    for (;;) {
        // Read before the ring is drained: once it is 0, no Put can follow, so an empty ring after
        // the drain is final. Read afterwards, a packet put in between could be left behind.
        const bool done = running.load() == 0;
        while (ring.PendingCount() > 0 && ring.Take(*wave, pair)) {
            const int unit = wave->Nume.Spindle;
            ASSERT_GE(unit, 1);
            ASSERT_LE(unit, 4);
            // Oldest first per producer, and a slot is never copied half-written.
            EXPECT_GT(wave->Nume.Index, last[unit]);
            // Dropped packets leave gaps, so indexes need only rise, not follow one another.
            EXPECT_FLOAT_EQ(wave->Load[19], wave->Nume.Index * 0.01f);
            last[unit] = wave->Nume.Index;
            ++taken;
        }
        if (done && ring.PendingCount() == 0)
            break;
        std::this_thread::yield();
    }
    for (auto &t : producers)
        t.join();
    // Each of the 16000 packets ends up either taken or counted as dropped.
    EXPECT_EQ(uint64_t(taken) + ring.DroppedCount(), uint64_t(4 * kPerProducer));
    EXPECT_EQ(ring.EnteredCount(), uint64_t(4 * kPerProducer));
}

TEST(CollectionStress, StatusRecordsAreAlwaysReadWhole)
{
    TUnitStatusBoard board;
    std::atomic<bool> stop {false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            for (int v = 1; !stop.load(); ++v) {
                const STUNITSTATUS s {v, v, v, v, v, v};
                // Writer w owns units 8w to 8w+7, so the four cover units 0 to 31 without sharing
                // any.
                for (int u = w * 8; u < w * 8 + 8; ++u)
                    board.Publish(u, s);
            }
        });
    }
    int torn = 0;
    for (int round = 0; round < 20000; ++round) {
        const STUNITSTATUS s = board.Read(round % 32);
        // All six fields of a published record hold the same v, so unequal fields mean a mix of
        // two records. A unit read before its first Publish must show equal fields too.
        if (!(s.Valid == s.State && s.State == s.Error && s.Error == s.SubCode
              && s.SubCode == s.Program && s.Program == s.Step))
            ++torn;
    }
    stop = true;
    for (auto &t : writers)
        t.join();
    EXPECT_EQ(torn, 0);
}

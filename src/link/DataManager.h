#pragma once
// The result ring between the four receive threads (producers) and the collection timer
// (consumer): 400 slots reserved once, at most 399 unread; when full the oldest unread result is
// dropped and counted. Put, PendingCount and Take exclude each other.
#include "ReceiveSetting.h"
#include "ResultDecode.h"
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TDataManager {
public:
    static constexpr int kSlots = 400;

    // receive: the 32 receive records, read on every Put (the owner replaces them only while the
    // threads are stopped). channels: the wave-channel list, read once.
    TDataManager(const TReceiveSettingTable &receive, const std::vector<TWaveChannelScale> &channels);

    // Decodes, classifies and enters one raw result. Returns true when it entered the ring.
    bool Put(const STRAWRESULT &raw, const STZONETABLEPC &zone);
    int PendingCount() const;
    // Backpressure: a receive thread reads a unit's next result only while the ring has room for
    // it and the store is not failing, so a backlog waits in the unit instead of being dropped.
    // Room for one result from each of the four lines at once, so threads that look at the same
    // moment never overrun it between them.
    static constexpr int kProducers = 4;
    int FreeSlots() const { return kSlots - 1 - PendingCount(); }
    bool AcceptsResults() const { return !storeFailing_.load() && FreeSlots() >= kProducers; }
    void SetStoreFailing(bool failing) { storeFailing_.store(failing); }
    bool StoreFailing() const { return storeFailing_.load(); }
    // Copies out the oldest unread result; false (nothing copied) when none is pending.
    bool Take(VMKWAVE &wave, STZONEPAIR &zone);

    // Decoding steps, for tests and the stored-result uploads.
    int DecodeNumeric(const STRAWRESULT &raw, VMKNUME &nume) const;
    int DecodeWave(const STRAWRESULT &raw, VMKWAVE &wave) const;
    int Classify(const VMKNUME &nume) const;

    // Figures for the status bar and the thread debug window.
    uint64_t DroppedCount() const { return dropped_.load(); }     // lost to a full ring
    // Losses in the units, counted by the receive threads per unit 1..32: results a unit
    // overwrote before they could be read (gaps in its result indexes) and waves its wave ring
    // overwrote before they were read (their results were stored without them).
    void CountLost(int unit, uint64_t results, uint64_t waves);
    uint64_t LostResults(int unit) const;
    uint64_t LostWaves(int unit) const;
    // Every unit's lost results and waves, plus the full ring's drops (which backpressure keeps
    // at 0; counted all the same, so no loss is ever silent).
    uint64_t LostCount() const;
    // The two halves of "Lost r / waves w": results (the ring's drops included) and waves.
    uint64_t LostResultCount() const;
    uint64_t LostWaveCount() const;
    // Results a collection start passed over on purpose: pressed while collection was switched
    // off, or older than what a unit without stored history is collected from.
    void CountSkipped(int unit, uint64_t results);
    uint64_t SkippedResults(int unit) const;
    uint64_t RefusedCount() const { return refused_.load(); }     // bad values from a unit
    uint64_t EnteredCount() const { return entered_.load(); }
    void ResetCounters();

private:
    const TReceiveSettingTable &receive_;
    TScaleTable scales_;
    std::unique_ptr<VMKWAVE[]> records_;
    std::unique_ptr<STZONEPAIR[]> zones_;
    mutable std::mutex mutex_;
    int write_ = 0;
    int read_ = 0;
    std::atomic<uint64_t> dropped_ {0};
    std::atomic<uint64_t> refused_ {0};
    std::atomic<uint64_t> entered_ {0};
    std::atomic<bool> storeFailing_ {false};
    std::atomic<uint64_t> lostResults_[33] {};
    std::atomic<uint64_t> lostWaves_[33] {};
    std::atomic<uint64_t> skipped_[33] {};
};

// The collection panel's tooltip: per unit, the results and waves lost and the results a
// collection start skipped; empty when there is nothing to tell.
QString LostDetailText(const TDataManager &ring);

extern TDataManager *DataManager;

/*
 * Holds decoded results in a ring of reused slots until a consumer takes them, and tallies what
 * was lost, refused or skipped. Put decodes a raw block straight into the slot at write_,
 * classifies it and moves write_ on; Take copies out the slot at read_ and moves read_ on. Equal
 * indexes mean an empty ring, so one slot stays unused. The mutex guards the slots and both
 * indexes, while the counters are atomics read without it.
 */
#include "DataManager.h"

#include "WaveUtil.h"

#include <QStringList>

#include <cstring>

TDataManager *DataManager = nullptr;

TDataManager::TDataManager(const TReceiveSettingTable &receive,
                           const std::vector<TWaveChannelScale> &channels)
    : receive_(receive), records_(new VMKWAVE[kSlots]), zones_(new STZONEPAIR[kSlots])
{
    scales_.Build(channels);
}

int TDataManager::DecodeNumeric(const STRAWRESULT &raw, VMKNUME &nume) const
{
    return DecodeRawNumeric(raw, nume);
}

int TDataManager::DecodeWave(const STRAWRESULT &raw, VMKWAVE &wave) const
{
    return DecodeRawWave(raw, scales_, wave);
}

int TDataManager::Classify(const VMKNUME &nume) const
{
    const STRECEIVESETTING *record = receive_.OfUnit(nume.Spindle);
    // A unit without a setting record gets class 0, which Put does not enter.
    if (!record)
        return 0;
    return ClassifyByReceiveSetting(*record, nume.Program, JudgeClassOf(nume));
}

bool TDataManager::Put(const STRAWRESULT &raw, const STZONETABLEPC &zone)
{
    static const TWaveUtil kWaveUtil;
    std::lock_guard<std::mutex> lock(mutex_);
    // The write slot never holds an unread result, so a block turned away may leave it half
    // filled: write_ stays put and the next Put decodes over it.
    VMKWAVE &slot = records_[write_];
    STZONEPAIR &lines = zones_[write_];
    const int rc = DecodeWave(raw, slot);
    if (rc != DECODE_OK) {
        // An empty block is turned away without counting as refused.
        if (rc != DECODE_EMPTY)
            refused_.fetch_add(1);
        return false;
    }
    const int c = Classify(slot.Nume);
    if (c == 0)
        return false;
    if (c == 1) {
        // Without its wave: no samples (a record's samples beyond its count are 0), no zone.
        // WaveCnt keeps the unit's count.
        slot.SampleCount = 0;
        // Cleared by the size of Load, since sizeof(channel) would give only the size of a
        // pointer.
        for (float *channel : {slot.Load, slot.Stroke, slot.Exp1, slot.Exp2})
            std::memset(channel, 0, sizeof(slot.Load));
        std::memset(&lines, 0, sizeof(lines));
    } else {
        kWaveUtil.ZoneTableToLines(zone, lines);
    }
    write_ = (write_ + 1) % kSlots;
    // With read_ at 0, filling slot 399 brings write_ back to 0. Equal indexes would read as
    // empty, so read_ moves to 1, which gives up the oldest result and leaves 399 unread.
    if (write_ == read_) {
        read_ = (read_ + 1) % kSlots;
        dropped_.fetch_add(1);
    }
    entered_.fetch_add(1);
    return true;
}

int TDataManager::PendingCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding kSlots keeps the difference from going negative once write_ has wrapped: write_ 2 and
    // read_ 398 give 4.
    return (write_ - read_ + kSlots) % kSlots;
}

bool TDataManager::Take(VMKWAVE &wave, STZONEPAIR &zone)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (read_ == write_)
        return false;
    std::memcpy(&wave, &records_[read_], sizeof(VMKWAVE));
    std::memcpy(&zone, &zones_[read_], sizeof(STZONEPAIR));
    read_ = (read_ + 1) % kSlots;
    return true;
}

void TDataManager::ResetCounters()
{
    // Only the tallies restart; unread results and the store-failing flag stay.
    dropped_ = 0;
    refused_ = 0;
    entered_ = 0;
    // The arrays are indexed by the unit number itself, so entry 0 belongs to no unit.
    for (int u = 0; u <= 32; ++u) {
        lostResults_[u] = 0;
        lostWaves_[u] = 0;
        skipped_[u] = 0;
    }
}

void TDataManager::CountLost(int unit, uint64_t results, uint64_t waves)
{
    if (unit < 1 || unit > 32)
        return;
    lostResults_[unit].fetch_add(results);
    lostWaves_[unit].fetch_add(waves);
}

uint64_t TDataManager::LostResults(int unit) const
{
    return unit >= 1 && unit <= 32 ? lostResults_[unit].load() : 0;
}

uint64_t TDataManager::LostWaves(int unit) const
{
    return unit >= 1 && unit <= 32 ? lostWaves_[unit].load() : 0;
}

uint64_t TDataManager::LostResultCount() const
{
    // Ring drops are kept without a unit, so they are added once here.
    uint64_t n = dropped_.load();
    for (int u = 1; u <= 32; ++u)
        n += lostResults_[u].load();
    return n;
}

uint64_t TDataManager::LostWaveCount() const
{
    uint64_t n = 0;
    for (int u = 1; u <= 32; ++u)
        n += lostWaves_[u].load();
    return n;
}

void TDataManager::CountSkipped(int unit, uint64_t results)
{
    if (unit >= 1 && unit <= 32)
        skipped_[unit].fetch_add(results);
}

uint64_t TDataManager::SkippedResults(int unit) const
{
    return unit >= 1 && unit <= 32 ? skipped_[unit].load() : 0;
}

uint64_t TDataManager::LostCount() const
{
    uint64_t n = dropped_.load();
    for (int u = 1; u <= 32; ++u)
        n += lostResults_[u].load() + lostWaves_[u].load();
    return n;
}

QString LostDetailText(const TDataManager &ring)
{
    QStringList lines;
    if (ring.LostCount()) {
        lines << QStringLiteral("Lost: results a unit overwrote before they could be read, and waves "
                                "a unit's wave ring overwrote (their results were stored without them).");
        for (int u = 1; u <= 32; ++u) {
            const uint64_t results = ring.LostResults(u), waves = ring.LostWaves(u);
            if (results || waves)
                lines << QStringLiteral("Unit %1: %2 results, %3 waves").arg(u).arg(results).arg(waves);
        }
        // The per-unit lines above do not include these drops.
        if (ring.DroppedCount())
            lines << QStringLiteral("Dropped by the full result ring: %1").arg(ring.DroppedCount());
    }
    QStringList skipped;
    for (int u = 1; u <= 32; ++u)
        if (const uint64_t n = ring.SkippedResults(u))
            skipped << QStringLiteral("Unit %1: %2 results").arg(u).arg(n);
    if (!skipped.isEmpty()) {
        lines << QStringLiteral("Skipped at Collect on: results pressed while collection was off "
                                "(of a unit with nothing stored yet, all but its newest).");
        lines << skipped;
    }
    return lines.join(QLatin1Char('\n'));
}

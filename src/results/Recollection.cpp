/*
 * Finds recent results that the units still hold but the store lacks, then stores them. CheckUnits
 * asks each enabled unit for its latest records, keeps those its settings want and the store does
 * not have, and notes which parts are wanted. StoreMissing later works through that list without
 * asking the units again. Units and store are reached through interfaces, for which the link and
 * day file classes here pass the calls on.
 */
#include "Recollection.h"

#include "DBModule.h"
#include "Progress.h"
#include "TransferHost.h"
#include "WinComms.h"

#include <algorithm>
#include <cstring>
#include <memory>

STRECEIVESETTING TLinkRecentResults::ReceiveRecord(int unit)
{
    return comms_.Host().ReceiveRecord(unit);
}

int TLinkRecentResults::ReceiveRecent(IProgress &progress, int unit, VMKWAVE *records, int n)
{
    // The unit's ring holds WaveRingSize results and is read modulo its size: asking for more
    // would hand the same results round again.
    n = std::min(n, comms_.WaveRingSize());
    return comms_.ReceiveRecentWaves(progress, unit, records, n, n);
}

bool TDayFileStore::RecordExists(const VMKNUME &result)
{
    return db_.RecordExists(QString(), result);
}

bool TDayFileStore::StoreNumerical(const VMKNUME &result)
{
    return db_.StoreNumerical(QString(), result);
}

bool TDayFileStore::StoreWave(const VMKWAVE &wave)
{
    return db_.StoreWave(QString(), wave);
}

namespace {
// Condition 0 "ALL", 1 "OK", 2 "NG" on the judge flags; any other value passes nothing.
bool ConditionPasses(int32_t condition, int16_t judge)
{
    // The flags are tested as bits, so other bits in the judge value do not matter. A result with
    // neither flag passes only condition 0.
    switch (condition) {
    case 0: return true;
    case 1: return (judge & JUDGE_FLAG_OK) != 0;
    case 2: return (judge & JUDGE_FLAG_NG) != 0;
    default: return false;
    }
}
}

// The two parts are decided independently. With numerical receive on for "ALL" and wave receive on
// for "NG", an OK result gives the numerical part alone and an NG result gives both.
int TRecollection::WantedParts(const STRECEIVESETTING &receive, const VMKNUME &record)
{
    int parts = 0;
    if (receive.NumeReceive != 0 && ConditionPasses(receive.NumeJudge, record.Judge))
        parts |= RECOLLECT_NUMERICAL;
    if (receive.WaveReceive != 0 && ConditionPasses(receive.WaveJudge, record.Judge))
        parts |= RECOLLECT_WAVE;
    return parts;
}

TRecollectCheck TRecollection::CheckUnits(IRecentResults &units, IRecollectStore &store, IProgress &progress,
                                          int n, const std::function<bool()> &stop)
{
    TRecollectCheck check;
    // Limits the buffer to MaxCorrections records. With n at 0 or below no buffer is made and no
    // unit is read, though enabled units still count as asked.
    n = std::clamp(n, 0, MaxCorrections);
    std::unique_ptr<VMKWAVE[]> room(n > 0 ? new VMKWAVE[size_t(n)] : nullptr);
    progress.StartProgress(kReceiveUnitCount);
    for (int unit = 1; unit <= kReceiveUnitCount; ++unit) {
        // Looked at once before each unit; what earlier units gave stays in the result, marked as
        // cancelled.
        if ((stop && stop()) || progress.Cancelled()) {
            check.Cancelled = true;
            break;
        }
        if (IsReceiveEnabled(units.ReceiveRecord(unit))) {
            ++check.UnitsAsked;
            int received = 0;
            if (n > 0) {
                // The buffer is shared by all units. Clearing it is what makes unit number 0 mean
                // "not filled"; otherwise records of the unit before would be counted again.
                std::memset(static_cast<void *>(room.get()), 0, sizeof(VMKWAVE) * size_t(n));
                const int got = units.ReceiveRecent(progress, unit, room.get(), n);
                // A read that failed part way still leaves the records before it filled; the ones
                // it never reached keep unit number 0.
                for (int i = 0; i < n; ++i) {
                    const VMKWAVE &record = room[size_t(i)];
                    if (record.Nume.Spindle == 0)
                        continue;
                    ++received;
                    // The receive record of the record's own unit decides; a number outside 1..32
                    // wants nothing.
                    const int parts = WantedParts(units.ReceiveRecord(record.Nume.Spindle), record.Nume);
                    // The store is asked only about wanted records, which saves a lookup for the
                    // others.
                    if (parts == 0 || store.RecordExists(record.Nume))
                        continue;
                    // Records and Parts grow together: entry i of one belongs to entry i of the
                    // other.
                    check.Records.push_back(record);
                    check.Parts.push_back(parts);
                }
                // A unit counts as failed only when the read reported an error and left nothing
                // usable; a partial read is not a failure.
                if (got < 0 && received == 0)
                    ++check.UnitsFailed;
            }
        }
        progress.StepProgress();
    }
    return check;
}

bool TRecollection::StoreOne(IRecollectStore &store, const VMKWAVE &record, int parts)
{
    // The wave comes first because its record includes the numerical one. With both parts wanted
    // only the wave call is made. No part wanted counts as success.
    if (parts & RECOLLECT_WAVE)
        return store.StoreWave(record);
    if (parts & RECOLLECT_NUMERICAL)
        return store.StoreNumerical(record.Nume);
    return true;
}

TRecollectStored TRecollection::StoreMissing(IRecollectStore &store, const TRecollectCheck &check,
                                             IProgress &progress, const std::function<void()> &pump)
{
    TRecollectStored result;
    // Taking the shorter list keeps the index inside both.
    const int count = int(std::min(check.Records.size(), check.Parts.size()));
    progress.StartProgress(count);
    for (int i = 0; i < count; ++i) {
        if (progress.Cancelled()) {
            // Counts the current record too, as it has not been tried: cancelled before index 4 of
            // 10, 6 are left. Stored, Failed and Left thus add up to count.
            result.Left = count - i;
            break;
        }
        if (StoreOne(store, check.Records[size_t(i)], check.Parts[size_t(i)]))
            ++result.Stored;
        else
            ++result.Failed;
        // Runs after every record, failed ones included, so the caller gets a turn between two
        // stores.
        if (pump)
            pump();
        progress.StepProgress();
    }
    return result;
}

#pragma once
// Re-collection of missing results: the units keep their newest results with their waves; those
// that no day database holds yet are listed and stored into the day database of their own date.
// The steps are written over the upload and the database, so tests give fakes of both.
#include "ReceiveSetting.h"
#include "VmkRecords.h"

#include <functional>
#include <vector>

class IProgress;
class TDBModule;
class TWinComms;

// What re-collection reads from the units.
class IRecentResults {
public:
    virtual ~IRecentResults() = default;
    // The receive record of unit 1..32 (a zero record otherwise).
    virtual STRECEIVESETTING ReceiveRecord(int unit) = 0;
    // Up to n of the unit's newest stored results with their waves into records, newest first,
    // on the progress's second bar; records it does not fill stay as they were. Result: the
    // number received, 0 when the unit stored none, -1 on a failed read or a rejected entry.
    virtual int ReceiveRecent(IProgress &progress, int unit, VMKWAVE *records, int n) = 0;
};

// The day databases of the results' own dates.
class IRecollectStore {
public:
    virtual ~IRecollectStore() = default;
    virtual bool RecordExists(const VMKNUME &result) = 0;
    virtual bool StoreNumerical(const VMKNUME &result) = 0;
    virtual bool StoreWave(const VMKWAVE &wave) = 0;
};

// The upload through the controller access object (TWinComms::ReceiveRecentWaves) and the
// receive records it holds for the transfers.
class TLinkRecentResults : public IRecentResults {
public:
    explicit TLinkRecentResults(TWinComms &comms) : comms_(comms) {}
    STRECEIVESETTING ReceiveRecord(int unit) override;
    int ReceiveRecent(IProgress &progress, int unit, VMKWAVE *records, int n) override;

private:
    TWinComms &comms_;
};

// The day database of each result's own time-stamp date (TDBModule with an empty path). The
// module must be one of the calling thread's.
class TDayFileStore : public IRecollectStore {
public:
    explicit TDayFileStore(TDBModule &db) : db_(db) {}
    bool RecordExists(const VMKNUME &result) override;
    bool StoreNumerical(const VMKNUME &result) override;
    bool StoreWave(const VMKWAVE &wave) override;

private:
    TDBModule &db_;
};

// What a check found: the kept records in list order with their wanted parts.
struct TRecollectCheck {
    std::vector<VMKWAVE> Records;
    std::vector<int> Parts;             // RECOLLECT_* bits of each kept record
    int UnitsAsked = 0;                 // enabled units read
    int UnitsFailed = 0;                // of them, those that gave nothing and failed
    bool Cancelled = false;             // ended after a unit before the last
};

// What a store of the kept records did.
struct TRecollectStored {
    int Stored = 0;
    int Failed = 0;
    int Left = 0;                       // not tried: the store was cancelled
    bool AllStored() const { return Failed == 0 && Left == 0; }
};

constexpr int RECOLLECT_NUMERICAL = 1;
constexpr int RECOLLECT_WAVE = 2;

class TRecollection {
public:
    // More newest results per unit than any unit keeps; the room of a check stays bounded.
    static constexpr int MaxCorrections = 1000;

    // RECOLLECT_NUMERICAL when numerical receive is on and its condition passes, RECOLLECT_WAVE
    // when wave receive is on and its condition passes; a condition is 0 "ALL", 1 "OK" (judge
    // flag 4) or 2 "NG" (judge flag 8). The program filter plays no part.
    static int WantedParts(const STRECEIVESETTING &receive, const VMKNUME &record);

    // Reads the n newest results of every enabled unit 1..32 and keeps those that are wanted and
    // missing from the day database of their date. The main bar counts the 32 units; stop (and
    // the progress's Cancel) is asked before each unit, so a unit being read is read to its end.
    static TRecollectCheck CheckUnits(IRecentResults &units, IRecollectStore &store, IProgress &progress,
                                      int n, const std::function<bool()> &stop = {});

    // Stores one kept record by its wanted parts: 1 the numerical part (a row without wave unless
    // the row is there), 2 or 3 the row and its wave; 0 nothing (true). The zone lines are not
    // stored.
    static bool StoreOne(IRecollectStore &store, const VMKWAVE &record, int parts);
    // Every kept record in list order; the progress's main bar counts them, and its Cancel stops
    // before the next record. pump (optional) runs after each record.
    static TRecollectStored StoreMissing(IRecollectStore &store, const TRecollectCheck &check,
                                         IProgress &progress, const std::function<void()> &pump = {});
};

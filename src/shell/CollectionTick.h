#pragma once
// The collection timer's decisions: every pending result of the ring, oldest first, is carried
// to the day database, the histories, the CSV files and the open views within a time budget;
// a result whose store fails is kept and retried; a resend of the result last stored for its
// unit is dropped; a CSV file that cannot be written is shown, and collection goes on; low disk
// space switches collection off.
#include "Clock.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

// Identity of a result: a unit that sends a result again because its acknowledgement was lost
// sends the same unit, index and time stamp.
struct TResultKey {
    int unit = 0;
    int index = 0;
    double date = 0;
    bool operator==(const TResultKey &o) const { return unit == o.unit && index == o.index && date == o.date; }
};

// Where a collected result goes. The main window implements it over the ring, the day
// database, TSystemData's histories, the CSV writers and the live windows.
class ICollectionSteps {
public:
    virtual ~ICollectionSteps() = default;
    virtual int PendingCount() = 0;
    // "Lost n": results units overwrote before they were read and waves lost to a unit's wave
    // ring overrun, since start (plus any the full ring dropped, which backpressure prevents).
    virtual int64_t DroppedCount() = 0;
    // Which units lost what, one line each, for the panel's tooltip; empty when nothing was lost.
    virtual QString LostDetail() { return QString(); }
    // Oldest unread into the work record; false when the ring had nothing after all.
    virtual bool Take() = 0;
    virtual TResultKey WorkKey() = 0;
    virtual int WorkSampleCount() = 0;
    // Day database of the production date; result with wave, then its zone lines.
    virtual bool StoreResult(const QDateTime &collectionTime) = 0;
    virtual void PushResultHistory() = 0;
    // The CSV writers: false when a line or file was not written.
    virtual bool WriteNumericalCsv(const QDateTime &collectionTime) = 0;
    virtual void UpdateNumericalView() = 0;            // each only when its window is open
    virtual void UpdateWorkMonitor() = 0;
    virtual void PushWaveHistory() = 0;
    virtual bool WriteWaveCsv(const QDateTime &collectionTime) = 0;
    virtual bool WriteSampleCsv() = 0;
    virtual void UpdateWaveMonitor(int unit) = 0;
    virtual void UpdateMultiWave(int unit) = 0;
    // Switches and the disk.
    virtual bool NumericalCsvOn() = 0;
    virtual bool WaveCsvOn() = 0;
    virtual bool SampleCsvOn() = 0;
    virtual bool DiskCheckOn() = 0;                    // WriteStepCheck
    virtual int StopSizeMB() = 0;                      // WriteStopRemainderSize
    virtual bool FreeSpaceMB(int64_t *freeMB) = 0;     // of the data folder's drive; false: unknown
    virtual QDateTime Now() = 0;
};

class TCollectionTick {
public:
    explicit TCollectionTick(IClock &clock, int budgetMs = 200) : clock_(clock), budgetMs_(budgetMs) {}

    struct Outcome {
        int stored = 0;          // results carried through this tick
        int skipped = 0;         // resends of the result last stored for the unit
        bool storeFailing = false;
        bool stopCollection = false;   // free space below the stop size
    };
    // One tick; collectChecked decides whether the disk-space stop switches anything off.
    Outcome Tick(ICollectionSteps &steps, bool collectChecked);

    bool HoldingResult() const { return holding_; }   // a failed result waits for its retry
    // A CSV writer's last write failed; the next result tries again.
    bool CsvFailing() const;
    // Panel 6: empty while all is well; "Store NG", "CSV NG" and "Lost n" side by side.
    QString StatusText(int64_t dropped) const;
    void Reset();
    void SetBudgetMs(int ms) { budgetMs_ = ms; }

private:
    IClock &clock_;
    int budgetMs_;
    bool holding_ = false;
    bool failing_ = false;
    enum { NumericalCsv, WaveCsv, SampleCsv, CsvKinds };
    bool csvFailing_[CsvKinds] = {};   // by writer, so one that works does not hide one that fails
    TResultKey lastStored_[33];
};

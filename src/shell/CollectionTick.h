#pragma once
// The collection's decisions: every pending result of the ring, oldest first, is carried to the
// day database and the enabled CSV files within a time budget, then handed to the views; a
// result whose store fails is kept and retried; a result the day file already holds is neither
// stored nor written again, and a wave arriving for a row stored without one is added to it; a
// CSV file that cannot be written is shown (by name) until the user has seen it; low disk space
// switches collection off.
#include "Clock.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>

// Identity of a result: a unit that sends a result again because its acknowledgement was lost
// sends the same unit, index and time stamp.
struct TResultKey {
    int unit = 0;
    int index = 0;
    double date = 0;
    bool operator==(const TResultKey &o) const { return unit == o.unit && index == o.index && date == o.date; }
};

// What storing one result into its day file did.
enum class TStoreOutcome {
    Failed,          // nothing stored; the result is kept for a retry
    Stored,          // a new row
    AlreadyStored,   // the file holds the row already (with its wave, or this result has none)
    WaveAdded,       // the row was stored without a wave; this result's wave was added to it
};

// A stored result whose numerical CSV line or wave file could not be written (the CSV disk was
// full): where its row is, so the line or file is written from the day file once writing works.
struct TCsvOwed {
    QString dayFile;
    TResultKey key;
    double productionDate = 0;
    QString file;            // the CSV file it goes into, for "CSV NG"
};

// What writing an owed line or file did.
enum class TCsvCatchUp {
    Written,
    Failed,          // still cannot be written: tried again later
    Gone,            // its row is no longer there to write it from
};

// Where a collected result goes. The program implements it over the ring, the day database,
// the CSV writers and the histories and live windows.
// Threads: PendingCount .. WriteSampleCsv and the Push/Update calls run on the store's thread
// (the store worker, or the caller of TCollectionTick::Tick); ShowStored and TakeSettings on the
// GUI thread.
class ICollectionSteps {
public:
    virtual ~ICollectionSteps() = default;
    virtual int PendingCount() = 0;
    // "Lost r": results units overwrote before they were read, since start (plus any the full
    // ring dropped, which backpressure prevents).
    virtual int64_t DroppedCount() = 0;
    // "/ waves w": waves lost to a unit's wave ring overrun (their results were stored).
    virtual int64_t LostWaveCount() { return 0; }
    // Which units lost what, one line each, for the panel's tooltip; empty when nothing was lost.
    virtual QString LostDetail() { return QString(); }
    // Oldest unread into the work record; false when the ring had nothing after all.
    virtual bool Take() = 0;
    virtual TResultKey WorkKey() = 0;
    virtual int WorkSampleCount() = 0;
    // Day database of the production date; result with wave, then its zone lines.
    virtual TStoreOutcome StoreResult(const QDateTime &collectionTime) = 0;
    virtual void PushResultHistory() = 0;
    // The CSV writers: false when a line or file was not written; *file then names it.
    virtual bool WriteNumericalCsv(const QDateTime &collectionTime, QString *file) = 0;
    virtual void UpdateNumericalView() = 0;            // each only when its window is open
    virtual void UpdateWorkMonitor() = 0;
    virtual void PushWaveHistory() = 0;
    virtual bool WriteWaveCsv(const QDateTime &collectionTime, QString *file) = 0;
    // The sample file: the newest wave stored, once per pass (it holds one wave only).
    virtual bool WriteSampleCsv(QString *file) = 0;
    // The work result, just stored, as its owed line (wave false) or wave file will find it again.
    virtual TCsvOwed WorkCsvOwed(bool /*wave*/) { return TCsvOwed{}; }
    // Writes an owed numerical line (wave false) or wave file from the day file; *file names
    // it when it fails.
    virtual TCsvCatchUp WriteOwedCsv(const TCsvOwed & /*owed*/, bool /*wave*/, QString * /*file*/)
    {
        return TCsvCatchUp::Gone;
    }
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
    // The receive threads leave results in the units while the store fails.
    virtual void SetStoreFailing(bool /*failing*/) {}
    // GUI thread: the histories and open views get what was stored since the last call.
    virtual void ShowStored() {}
    // GUI thread: the store takes the settings as they are now (a window may have changed them).
    virtual void TakeSettings() {}
};

class TCollectionTick {
public:
    explicit TCollectionTick(IClock &clock, int budgetMs = 200) : clock_(clock), budgetMs_(budgetMs) {}

    struct Outcome {
        int stored = 0;          // results carried through this pass (new rows and added waves)
        int skipped = 0;         // results the day file already held
        bool storeFailing = false;
        bool stopCollection = false;   // free space below the stop size
    };
    // One pass of the store; collectChecked decides whether the disk-space stop switches
    // anything off (the store worker passes no disk check: the GUI tick makes it).
    Outcome Tick(ICollectionSteps &steps, bool collectChecked, bool diskCheck = true);
    // Free space below the stop size while Collect is checked.
    static bool DiskSpaceLow(ICollectionSteps &steps, bool collectChecked);

    bool HoldingResult() const { return holding_; }   // a failed result waits for its retry
    bool StoreFailing() const { return failing_; }
    // A CSV writer failed since the user last saw it; CsvFailedFile names the file (last one).
    bool CsvFailing() const { return !csvFailedFile_.isEmpty(); }
    QString CsvFailedFile() const { return csvFailedFile_; }
    // The user has seen "CSV NG" (Collect off/on, a click on the panel).
    void AcknowledgeCsvNg() { csvFailedFile_.clear(); }
    // Panel 6: empty while all is well; "Store NG", "CSV NG" and "Lost r" side by side, the lost
    // waves apart as "Lost r / waves w" (a wave lost is not a result lost).
    QString StatusText(int64_t dropped, int64_t lostWaves = 0) const;
    static QString StatusText(bool storeFailing, const QString &csvFailedFile, int64_t dropped,
                              int64_t lostWaves = 0);
    // Panel 6's tooltip: the CSV file that failed, then what was lost (one line per unit).
    static QString StatusToolTip(const QString &csvFailedFile, const QString &lostDetail);
    // Numerical lines and wave files still owed: written, in the order their results were
    // stored, once writing works again.
    size_t OwedCsvLines() const { return owed_[0].size(); }
    size_t OwedWaveFiles() const { return owed_[1].size(); }
    void Reset();
    void SetBudgetMs(int ms) { budgetMs_ = ms; }

    // After a failed CSV write, writing is tried again this much later (each try opens a file
    // on a disk that is likely still full).
    static constexpr int kCsvRetryMs = 1000;

private:
    void CsvFailed(const QString &file);
    // Writes the owed lines (wave false) or files of one kind, oldest first; true when none is
    // left, so a new result's own may follow. Stops at a failure and at the pass's budget.
    bool CatchUpCsv(ICollectionSteps &steps, bool wave);
    // A new result's line (wave false) or wave file: written now when nothing of its kind is
    // owed, else owed behind the others.
    void WriteCsv(ICollectionSteps &steps, bool wave, const QDateTime &collectionTime);

    IClock &clock_;
    int budgetMs_;
    bool holding_ = false;
    bool failing_ = false;
    QString csvFailedFile_;
    TResultKey lastStored_[33];
    std::deque<TCsvOwed> owed_[2];          // numerical lines, wave files
    int64_t csvRetryAtMs_[2] = {0, 0};
    int64_t passStartMs_ = 0;
};

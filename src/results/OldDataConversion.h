#pragma once
// Conversion of an old set (numerical file, wave index and wave data, OldDataFiles.h) into a day
// database: every numerical record stored, then every wave stored into the row of its key (a
// row of its own when no record had that key). One record or wave per step, so a window runs it
// under its wait dialog and a tool in a plain loop.
// Where wave i carries record i (the usual set), the record's row is written once, with its
// wave, and the wave's own step only counts it; a Cancel takes those waves out again that the
// wave pass had not reached, so what is left is what storing records, then waves, leaves.
#include "OldDataFiles.h"

#include <QString>

#include <functional>
#include <memory>

class IProgress;
class TDBModule;
class TWavesAhead;

struct TConversionSummary {
    int Records = 0;            // whole records of the numerical file
    int Waves = 0;              // records of the wave index
    int RecordsStored = 0;      // stored, or found there already
    int RecordsFailed = 0;      // not read or not stored
    int WavesStored = 0;
    int WavesFailed = 0;        // not read (no wave data) or not stored
    int WavesSkipped = 0;       // more than 1,000 samples per channel
    bool Cancelled = false;
    bool AllDone() const { return RecordsFailed == 0 && WavesFailed == 0 && WavesSkipped == 0; }
};

class TOldDataConversion {
public:
    // oldPath: any of the set's files (its extension is replaced); target: the day database,
    // created with its table by the first store. db: a module of the calling thread.
    TOldDataConversion(TDBModule &db, const QString &oldPath, const QString &target);
    ~TOldDataConversion();
    TOldDataConversion(const TOldDataConversion &) = delete;
    TOldDataConversion &operator=(const TOldDataConversion &) = delete;

    // Records + waves: the most steps there can be.
    int Steps() const { return summary_.Records + summary_.Waves; }
    // The next record, or once they are done the next wave; false when nothing is left.
    bool Step();
    // Ends the conversion where it is: the records and waves not reached are neither stored nor
    // counted as failed.
    void Cancel();
    // Stores go into the target in shared transactions: BeginBatch opens one, CommitBatch ends
    // it; what a failed commit took back counts as failed.
    void BeginBatch();
    void CommitBatch();
    const TConversionSummary &Summary() const { return summary_; }

private:
    struct TPairing;
    void EndNumericalPass();
    void OpenBatch();
    void StoreRecord(int position);
    // Takes the waves stored with their records out of their rows again from wave `first` on,
    // after the commit of the open batch: the number of waves still in their rows.
    int DropPairedFrom(int first);

    enum class Phase { Numerical, Waves, Done };
    TDBModule &db_;
    QString oldPath_;
    QString target_;
    TOldDataFiles files_;
    std::unique_ptr<VMKWAVE> wave_;
    Phase phase_ = Phase::Numerical;
    int recordsRead_ = 0;
    int nextWave_ = 0;
    // Reads and packs the waves on other threads from the start, while the records are stored.
    std::unique_ptr<TWavesAhead> ahead_;
    // Waves taken in the numerical pass, stored with their records or held for the wave pass.
    std::unique_ptr<TPairing> pairing_;
    bool batchWanted_ = false;
    bool batchOpen_ = false;
    int batchRecords_ = 0;      // stored in the open batch
    int batchWaves_ = 0;
    TConversionSummary summary_;
};

// The whole conversion in a loop: the main bar counts the steps, Cancel stops before the next
// step (after the numerical pass's Cancel the waves are not converted). The stores are committed
// in batches of at most batchRows steps or batchMs; pump (optional) runs after each batch, when
// no write transaction is open.
TConversionSummary ConvertOldDataSet(TDBModule &db, const QString &oldPath, const QString &target,
                                     IProgress &progress, const std::function<void()> &pump = {},
                                     int batchRows = 2000, int batchMs = 40);

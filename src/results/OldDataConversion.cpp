#include "OldDataConversion.h"

#include "DBModule.h"
#include "Progress.h"
#include "SystemData.h"

#include <QElapsedTimer>
#include <QFileInfo>

TOldDataConversion::TOldDataConversion(TDBModule &db, const QString &oldPath, const QString &target)
    : db_(db), oldPath_(oldPath), target_(target), wave_(std::make_unique<VMKWAVE>())
{
    const QString numerical = TOldDataFiles::SiblingPath(oldPath, QStringLiteral("dnd"));
    summary_.Records = int(TSystemData::FileSizeOf(numerical) / OLD_NUMERICAL_SIZE);
    summary_.Waves = int(TSystemData::FileSizeOf(TOldDataFiles::SiblingPath(oldPath, QStringLiteral("dgi")))
                         / OLD_INDEX_SIZE);
    VMKNUME unused {};
    files_.ReadOldNumerical(numerical, RECORD_OPEN, unused);
}

TOldDataConversion::~TOldDataConversion()
{
    CommitBatch();
    VMKNUME unused {};
    files_.ReadOldNumerical(QString(), RECORD_CLOSE, unused);
}

void TOldDataConversion::EndNumericalPass()
{
    VMKNUME unused {};
    files_.ReadOldNumerical(QString(), RECORD_CLOSE, unused);
    // Whole records the file held but the reader did not get (an error, or a file cut meanwhile).
    if (recordsRead_ < summary_.Records)
        summary_.RecordsFailed += summary_.Records - recordsRead_;
    phase_ = Phase::Waves;
}

bool TOldDataConversion::Step()
{
    if (phase_ == Phase::Numerical) {
        if (recordsRead_ < summary_.Records && files_.ReadOldNumerical(QString(), RECORD_NEXT, wave_->Nume)) {
            ++recordsRead_;
            // A record no pressing can have (unit, program, date) is refused, not stored.
            if (!files_.LastRecordValid()) {
                ++summary_.RecordsFailed;
                return true;
            }
            OpenBatch();
            if (db_.StoreNumerical(target_, wave_->Nume)) {
                ++summary_.RecordsStored;
                ++batchRecords_;
            }
            else
                ++summary_.RecordsFailed;
            return true;
        }
        EndNumericalPass();
    }
    while (phase_ == Phase::Waves && nextWave_ < summary_.Waves) {
        TOldWaveRead why = OLDWAVE_READ;
        const int i = nextWave_++;
        if (files_.ReadOldWave(oldPath_, i, *wave_, &why)) {
            OpenBatch();
            if (db_.StoreWave(target_, *wave_)) {
                ++summary_.WavesStored;
                ++batchWaves_;
            }
            else
                ++summary_.WavesFailed;
            return true;
        }
        if (why == OLDWAVE_INVALID) {
            ++summary_.WavesFailed;
            return true;
        }
        if (why == OLDWAVE_REFUSED) {
            // Skipped and counted; the pass goes on with the next wave.
            ++summary_.WavesSkipped;
            return true;
        }
        // No index record or no wave data: none of the rest can be read either.
        summary_.WavesFailed += summary_.Waves - i;
        nextWave_ = summary_.Waves;
    }
    phase_ = Phase::Done;
    return false;
}

void TOldDataConversion::Cancel()
{
    summary_.Cancelled = true;
    if (phase_ == Phase::Numerical) {
        VMKNUME unused {};
        files_.ReadOldNumerical(QString(), RECORD_CLOSE, unused);
    }
    phase_ = Phase::Done;
}

void TOldDataConversion::BeginBatch()
{
    batchWanted_ = true;
}

void TOldDataConversion::OpenBatch()
{
    // The first store makes the target (an old set without a record makes none); the batch
    // begins once it is there. Without a batch (a target that cannot be written) every store
    // goes alone and fails alone.
    if (!batchWanted_ || batchOpen_ || !QFileInfo::exists(target_))
        return;
    batchOpen_ = db_.BeginBatch(target_);
    batchRecords_ = 0;
    batchWaves_ = 0;
}

void TOldDataConversion::CommitBatch()
{
    if (batchOpen_ && !db_.CommitBatch()) {
        summary_.RecordsStored -= batchRecords_;
        summary_.RecordsFailed += batchRecords_;
        summary_.WavesStored -= batchWaves_;
        summary_.WavesFailed += batchWaves_;
    }
    batchOpen_ = false;
    batchWanted_ = false;
    batchRecords_ = 0;
    batchWaves_ = 0;
}

TConversionSummary ConvertOldDataSet(TDBModule &db, const QString &oldPath, const QString &target,
                                     IProgress &progress, const std::function<void()> &pump, int batchRows,
                                     int batchMs)
{
    TOldDataConversion conversion(db, oldPath, target);
    progress.StartProgress(conversion.Steps());
    conversion.BeginBatch();
    QElapsedTimer batch;
    batch.start();
    int inBatch = 0;
    for (;;) {
        if (progress.Cancelled()) {
            conversion.Cancel();
            break;
        }
        if (!conversion.Step())
            break;
        progress.StepProgress();
        if (++inBatch >= batchRows || batch.elapsed() >= batchMs) {
            conversion.CommitBatch();
            if (pump)
                pump();
            conversion.BeginBatch();
            inBatch = 0;
            batch.restart();
        }
    }
    conversion.CommitBatch();
    return conversion.Summary();
}

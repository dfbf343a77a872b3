#include "OldDataConversion.h"

#include "DBModule.h"
#include "Progress.h"
#include "SystemData.h"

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
            if (!files_.LastRecordValid())
                ++summary_.RecordsFailed;
            else if (db_.StoreNumerical(target_, wave_->Nume))
                ++summary_.RecordsStored;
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
            if (db_.StoreWave(target_, *wave_))
                ++summary_.WavesStored;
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

TConversionSummary ConvertOldDataSet(TDBModule &db, const QString &oldPath, const QString &target,
                                     IProgress &progress, const std::function<void()> &pump)
{
    TOldDataConversion conversion(db, oldPath, target);
    progress.StartProgress(conversion.Steps());
    for (;;) {
        if (progress.Cancelled()) {
            conversion.Cancel();
            break;
        }
        if (!conversion.Step())
            break;
        progress.StepProgress();
        if (pump)
            pump();
    }
    return conversion.Summary();
}

#include "CollectionTick.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

TCollectionTick::Outcome TCollectionTick::Tick(ICollectionSteps &steps, bool collectChecked, bool diskCheck)
{
    Outcome out;
    const int64_t start = clock_.NowMs();
    bool sampleDue = false;
    while (holding_ || steps.PendingCount() > 0) {
        const QDateTime collectionTime = steps.Now();
        if (!holding_) {
            // A work record left empty by a failed take is never stored as a result.
            if (!steps.Take())
                break;
            holding_ = true;
        }
        const TResultKey key = steps.WorkKey();
        const bool unitOk = key.unit >= 1 && key.unit <= 32;
        if (unitOk && lastStored_[key.unit] == key && steps.WorkSampleCount() <= 1) {
            holding_ = false;           // the unit sent it again: it is stored already
            ++out.skipped;
            continue;
        }
        const TStoreOutcome stored = steps.StoreResult(collectionTime);
        if (stored == TStoreOutcome::Failed) {
            // Kept for the next pass; the views and CSV files get it once it is stored.
            failing_ = true;
            out.storeFailing = true;
            break;
        }
        failing_ = false;
        holding_ = false;
        if (unitOk)
            lastStored_[key.unit] = key;
        if (stored == TStoreOutcome::AlreadyStored) {
            // Its lines and files were written when it was stored.
            ++out.skipped;
            continue;
        }
        ++out.stored;
        QString file;
        // The row's numerical line was written with the row; an added wave brings its wave only.
        if (stored == TStoreOutcome::Stored) {
            steps.PushResultHistory();
            if (steps.NumericalCsvOn() && !steps.WriteNumericalCsv(collectionTime, &file))
                CsvFailed(file);
            steps.UpdateNumericalView();
            steps.UpdateWorkMonitor();
        }
        if (steps.WorkSampleCount() > 1) {
            steps.PushWaveHistory();
            if (steps.WaveCsvOn() && !steps.WriteWaveCsv(collectionTime, &file))
                CsvFailed(file);
            sampleDue = steps.SampleCsvOn();
            steps.UpdateWaveMonitor(key.unit);
            steps.UpdateMultiWave(key.unit);
        }
        if (clock_.NowMs() - start >= budgetMs_)
            break;
    }
    // The sample file holds the newest wave only: written once for the pass.
    QString file;
    if (sampleDue && steps.SampleCsvOn() && !steps.WriteSampleCsv(&file))
        CsvFailed(file);
    if (diskCheck)
        out.stopCollection = DiskSpaceLow(steps, collectChecked);
    return out;
}

bool TCollectionTick::DiskSpaceLow(ICollectionSteps &steps, bool collectChecked)
{
    if (!steps.DiskCheckOn())
        return false;
    int64_t freeMB = 0;
    return steps.FreeSpaceMB(&freeMB) && steps.StopSizeMB() > freeMB && collectChecked;
}

void TCollectionTick::CsvFailed(const QString &file)
{
    // Shown by its name; a path-less failure (no data folder) still shows.
    const QString name = QFileInfo(file).fileName();
    csvFailedFile_ = name.isEmpty() ? QStringLiteral("?") : name;
}

QString TCollectionTick::StatusText(int64_t dropped, int64_t lostWaves) const
{
    return StatusText(failing_, csvFailedFile_, dropped, lostWaves);
}

QString TCollectionTick::StatusText(bool storeFailing, const QString &csvFailedFile, int64_t dropped,
                                    int64_t lostWaves)
{
    QStringList parts;
    if (storeFailing)
        parts << QStringLiteral("Store NG");
    if (!csvFailedFile.isEmpty())
        parts << QStringLiteral("CSV NG %1").arg(csvFailedFile);
    if (lostWaves > 0)
        parts << QStringLiteral("Lost %1 / waves %2").arg(std::max<int64_t>(dropped, 0)).arg(lostWaves);
    else if (dropped > 0)
        parts << QStringLiteral("Lost %1").arg(dropped);
    return parts.join(QLatin1Char(' '));
}

void TCollectionTick::Reset()
{
    holding_ = false;
    failing_ = false;
    csvFailedFile_.clear();
}

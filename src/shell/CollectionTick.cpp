#include "CollectionTick.h"

#include <QStringList>

TCollectionTick::Outcome TCollectionTick::Tick(ICollectionSteps &steps, bool collectChecked)
{
    Outcome out;
    const int64_t start = clock_.NowMs();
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
        if (unitOk && lastStored_[key.unit] == key) {
            holding_ = false;           // the unit sent it again: it is stored already
            ++out.skipped;
            continue;
        }
        if (!steps.StoreResult(collectionTime)) {
            // Kept for the next tick; the views and CSV files get it once it is stored.
            failing_ = true;
            out.storeFailing = true;
            break;
        }
        failing_ = false;
        holding_ = false;
        if (unitOk)
            lastStored_[key.unit] = key;
        ++out.stored;
        steps.PushResultHistory();
        // A writer switched off no longer counts as failing.
        csvFailing_[NumericalCsv] = steps.NumericalCsvOn() && !steps.WriteNumericalCsv(collectionTime);
        steps.UpdateNumericalView();
        steps.UpdateWorkMonitor();
        if (steps.WorkSampleCount() > 1) {
            steps.PushWaveHistory();
            csvFailing_[WaveCsv] = steps.WaveCsvOn() && !steps.WriteWaveCsv(collectionTime);
            csvFailing_[SampleCsv] = steps.SampleCsvOn() && !steps.WriteSampleCsv();
            steps.UpdateWaveMonitor(key.unit);
            steps.UpdateMultiWave(key.unit);
        } else {
            csvFailing_[WaveCsv] = csvFailing_[WaveCsv] && steps.WaveCsvOn();
            csvFailing_[SampleCsv] = csvFailing_[SampleCsv] && steps.SampleCsvOn();
        }
        if (clock_.NowMs() - start >= budgetMs_)
            break;
    }
    if (steps.DiskCheckOn()) {
        int64_t freeMB = 0;
        if (steps.FreeSpaceMB(&freeMB) && steps.StopSizeMB() > freeMB && collectChecked)
            out.stopCollection = true;
    }
    return out;
}

bool TCollectionTick::CsvFailing() const
{
    return csvFailing_[NumericalCsv] || csvFailing_[WaveCsv] || csvFailing_[SampleCsv];
}

QString TCollectionTick::StatusText(int64_t dropped) const
{
    QStringList parts;
    if (failing_)
        parts << QStringLiteral("Store NG");
    if (CsvFailing())
        parts << QStringLiteral("CSV NG");
    if (dropped > 0)
        parts << QStringLiteral("Lost %1").arg(dropped);
    return parts.join(QLatin1Char(' '));
}

void TCollectionTick::Reset()
{
    holding_ = false;
    failing_ = false;
    for (bool &f : csvFailing_)
        f = false;
}

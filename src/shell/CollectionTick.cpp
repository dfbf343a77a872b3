#include "CollectionTick.h"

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
        if (steps.NumericalCsvOn())
            steps.WriteNumericalCsv(collectionTime);
        steps.UpdateNumericalView();
        steps.UpdateWorkMonitor();
        if (steps.WorkSampleCount() > 1) {
            steps.PushWaveHistory();
            if (steps.WaveCsvOn())
                steps.WriteWaveCsv(collectionTime);
            if (steps.SampleCsvOn())
                steps.WriteSampleCsv();
            steps.UpdateWaveMonitor(key.unit);
            steps.UpdateMultiWave(key.unit);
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

QString TCollectionTick::StatusText(int64_t dropped) const
{
    QString text;
    if (failing_)
        text = QStringLiteral("Store NG");
    if (dropped > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("Lost %1").arg(dropped);
    return text;
}

#include "CollectionTick.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

TCollectionTick::Outcome TCollectionTick::Tick(ICollectionSteps &steps, bool collectChecked, bool diskCheck)
{
    Outcome out;
    const int64_t start = clock_.NowMs();
    passStartMs_ = start;
    bool sampleDue = false;
    // What is owed from earlier passes goes first, also when nothing new came.
    CatchUpCsv(steps, false);
    CatchUpCsv(steps, true);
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
        // The row's numerical line was written with the row; an added wave brings its wave only.
        if (stored == TStoreOutcome::Stored) {
            steps.PushResultHistory();
            if (steps.NumericalCsvOn())
                WriteCsv(steps, false, collectionTime);
            steps.UpdateNumericalView();
            steps.UpdateWorkMonitor();
        }
        if (steps.WorkSampleCount() > 1) {
            steps.PushWaveHistory();
            if (steps.WaveCsvOn())
                WriteCsv(steps, true, collectionTime);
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

void TCollectionTick::WriteCsv(ICollectionSteps &steps, bool wave, const QDateTime &collectionTime)
{
    QString file;
    if (CatchUpCsv(steps, wave)) {
        if (wave ? steps.WriteWaveCsv(collectionTime, &file) : steps.WriteNumericalCsv(collectionTime, &file))
            return;
        csvRetryAtMs_[wave ? 1 : 0] = clock_.NowMs() + kCsvRetryMs;
    }
    // Owed behind the others of its kind, so the lines stay in the order of their results; not
    // written now, so "CSV NG" shows again should the user have seen it meanwhile.
    TCsvOwed owed = steps.WorkCsvOwed(wave);
    CsvFailed(file.isEmpty() ? owed.file : file);
    owed_[wave ? 1 : 0].push_back(std::move(owed));
}

bool TCollectionTick::CatchUpCsv(ICollectionSteps &steps, bool wave)
{
    const int kind = wave ? 1 : 0;
    std::deque<TCsvOwed> &owed = owed_[kind];
    if (owed.empty())
        return true;
    if (!(wave ? steps.WaveCsvOn() : steps.NumericalCsvOn())) {
        owed.clear();       // switched off since: no such file is wanted now
        return true;
    }
    if (clock_.NowMs() < csvRetryAtMs_[kind])
        return false;
    while (!owed.empty()) {
        if (clock_.NowMs() - passStartMs_ >= budgetMs_)
            return false;   // the rest in the next pass
        QString file;
        if (steps.WriteOwedCsv(owed.front(), wave, &file) == TCsvCatchUp::Failed) {
            CsvFailed(file);
            csvRetryAtMs_[kind] = clock_.NowMs() + kCsvRetryMs;
            return false;
        }
        owed.pop_front();   // written, or its row is gone and nothing can write it any more
    }
    return true;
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
    // The file goes to the tooltip: a name in the narrow panel hid "CSV NG" itself.
    if (!csvFailedFile.isEmpty())
        parts << QStringLiteral("CSV NG");
    if (lostWaves > 0)
        parts << QStringLiteral("Lost %1 / waves %2").arg(std::max<int64_t>(dropped, 0)).arg(lostWaves);
    else if (dropped > 0)
        parts << QStringLiteral("Lost %1").arg(dropped);
    return parts.join(QLatin1Char(' '));
}

QString TCollectionTick::StatusToolTip(const QString &csvFailedFile, const QString &lostDetail)
{
    QStringList lines;
    if (!csvFailedFile.isEmpty())
        lines << QStringLiteral("CSV NG: %1").arg(csvFailedFile);
    if (!lostDetail.isEmpty())
        lines << lostDetail;
    return lines.join(QLatin1Char('\n'));
}

void TCollectionTick::Reset()
{
    holding_ = false;
    failing_ = false;
    csvFailedFile_.clear();
}

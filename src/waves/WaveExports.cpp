/*
 * Builds and stores what can be saved of the waves, and clears the held ones. The envelope is
 * computed in memory from an interpolation function the caller passes in, then saved as two
 * records of one new database; plain waves and CSV text go out through the database module and the
 * atomic file writer. The registered interpolation is the only state kept here, and it must be set
 * before its getter yields anything usable.
 */
#include "WaveExports.h"

#include "AtomicFile.h"
#include "CollectionDayFiles.h"
#include "DBModule.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "WaveSlots.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// The static is created on the first call, so registering during program start-up does not depend
// on the order in which source files are initialised.
TLoadAtStroke &LoadAtStrokeFn()
{
    static TLoadAtStroke fn;
    return fn;
}

void Zero(VMKWAVE &w)
{
    std::memset(static_cast<void *>(&w), 0, sizeof w);
}
}

void WaveExports::SetLoadAtStroke(TLoadAtStroke fn)
{
    LoadAtStrokeFn() = std::move(fn);
}

const TLoadAtStroke &WaveExports::LoadAtStroke()
{
    return LoadAtStrokeFn();
}

// Neither output may be one of the input waves: both are zeroed before loadAt reads the inputs.
bool WaveExports::BuildEnvelope(const VMKWAVE *const *waves, int count, const TLoadAtStroke &loadAt,
                                VMKWAVE &upper, VMKWAVE &lower)
{
    if (!loadAt)
        return false;
    float smin = 999999.0f;
    float smax = -999999.0f;
    for (int k = 0; k < count; ++k) {
        const VMKWAVE &w = *waves[k];
        const int n = ClampedSampleCount(w);
        for (int i = 0; i < n; ++i) {
            smin = std::min(smin, w.Stroke[i]);
            smax = std::max(smax, w.Stroke[i]);
        }
    }
    // With no samples at all the start values leave smin above smax, so this also catches an empty
    // list, besides waves that stay at a single stroke.
    if (!(smin < smax))
        return false;
    // The first multiple of 0.01, summed in single precision, at which the points cover the range.
    float step = 0.01f;
    // A stroke range of 4.5 would need 450 steps of 0.01, more than the 300 points, so the step
    // grows to 0.02, which needs 225.
    while ((smax - smin) / step > float(WAVE_ENVELOPE_POINTS))
        step += 0.01f;

    Zero(upper);
    Zero(lower);
    upper.Nume.Spindle = WAVE_ENVELOPE_UPPER_UNIT;
    lower.Nume.Spindle = WAVE_ENVELOPE_LOWER_UNIT;
    int covered = WAVE_ENVELOPE_POINTS;
    for (int i = 0; i < WAVE_ENVELOPE_POINTS; ++i) {
        const float x = float(i) * step + smin;
        upper.Stroke[i] = x;
        lower.Stroke[i] = x;
        float hi = -99999.0f;
        float lo = WAVE_NO_LOAD;
        for (int k = 0; k < count; ++k) {
            const float v = loadAt(*waves[k], x);
            if (v == WAVE_NO_LOAD)
                continue;
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
        upper.Load[i] = hi;
        lower.Load[i] = lo;
        // Points after the first one no wave reaches are dropped, covered or not.
        if (lo == WAVE_NO_LOAD) {
            // If points 0 to 149 are reached and 150 is not, the count becomes 150, which leaves
            // out the placeholder loads just written at index 150.
            covered = i;
            break;
        }
    }
    upper.SampleCount = int16_t(covered);
    lower.SampleCount = int16_t(covered);
    upper.Nume.WaveCnt = int16_t(covered);
    lower.Nume.WaveCnt = int16_t(covered);
    return true;
}

WaveExports::TEnvelopeSave WaveExports::SaveEnvelopeFile(TDBModule &db, const QString &path,
                                                         const VMKWAVE *const *waves, int count,
                                                         const TLoadAtStroke &loadAt)
{
    auto upper = std::make_unique<VMKWAVE>();
    auto lower = std::make_unique<VMKWAVE>();
    // Building comes first, so that an envelope that cannot be made leaves an existing file alone.
    // The refusal must likewise precede the deletion.
    if (!BuildEnvelope(waves, count, loadAt, *upper, *lower))
        return TEnvelopeSave::Nothing;
    if (CollectionDayFiles::Contains(path))
        return TEnvelopeSave::Refused;
    db.ReleaseKeptConnection();     // no connection of ours outlives the file it names
    if (!TMdb::DeleteDatabaseFile(path))
        return TEnvelopeSave::DeleteFailed;
    if (!db.StoreWave(path, *upper) || !db.StoreWave(path, *lower))
        return TEnvelopeSave::StoreFailed;
    return TEnvelopeSave::Saved;
}

int WaveExports::SaveWaveFile(TDBModule &db, const QString &path, const VMKWAVE *const *waves, int count)
{
    for (int k = 0; k < count; ++k)
        if (!db.StoreWave(path, *waves[k]))
            return k;
    return -1;
}

QByteArray WaveExports::WaveCsvText(const TSystemData &system, const VMKWAVE &wave)
{
    QByteArray text = system.NumericalCsvHeader(false).toUtf8();
    text += "\r\n";
    text += system.NumericalCsvLine(wave, wave.Nume, false);
    text += system.WaveCsvBlock(wave);
    return text;
}

bool WaveExports::SaveCsvFile(const TSystemData &system, const QString &path, const VMKWAVE &wave)
{
    return WriteFileAtomically(path, WaveCsvText(system, wave));
}

QString WaveExports::CsvFileName(const QString &chosen)
{
    // A name with any suffix is kept, so "run.v2" stays as it is while "run" becomes "run.csv". An
    // empty name stays empty rather than turning into ".csv".
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + QStringLiteral(".csv");
}

void WaveExports::ClearWaves(TWaveSlots &held, TResultHistory *history)
{
    if (history)
        for (auto &unit : history->WaveHistory)
            for (VMKWAVE &w : unit)
                Zero(w);
    // A zeroed slot has a sample count of 0, so the next plan draws no curve for it. held.Received
    // is not cleared here.
    for (VMKWAVE &w : held.Slot)
        Zero(w);
    held.Drawn = STZONEPAIR {};
}

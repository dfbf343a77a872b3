#pragma once
// What the waveform window writes of its shown waves: the waves themselves into a day database,
// their envelope as two pseudo results (units 251 "Upper" and 252 "Lower"), one wave as a CSV
// file, and the clearing of every held wave. Rules on plain records, so tests and the command-line
// tool run them without a window.
#include "VmkRecords.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TDBModule;
class TResultHistory;
class TSystemData;
class TWaveSlots;

constexpr int WAVE_ENVELOPE_POINTS = 300;
constexpr int WAVE_ENVELOPE_UPPER_UNIT = 251;
constexpr int WAVE_ENVELOPE_LOWER_UNIT = 252;
// What an interpolation gives for a stroke the wave does not reach.
constexpr float WAVE_NO_LOAD = 99999.0f;

// Load of a wave at a stroke, WAVE_NO_LOAD where no pair of samples brackets it.
using TLoadAtStroke = std::function<float(const VMKWAVE &wave, float stroke)>;

namespace WaveExports {
// The judgement subsystem sets the post-judge engine's interpolation when it registers; without it
// no envelope can be made.
void SetLoadAtStroke(TLoadAtStroke fn);
const TLoadAtStroke &LoadAtStroke();

// The envelope of the waves at waves[k] for k with shown(k): upper and lower get cleared and then
// units 251/252, the stroke points and the extreme loads, cut at the first point no wave covers.
// False (records untouched) when the waves span no stroke range.
bool BuildEnvelope(const VMKWAVE *const *waves, int count, const TLoadAtStroke &loadAt, VMKWAVE &upper,
                   VMKWAVE &lower);

enum class TEnvelopeSave { Saved, Nothing, Refused, DeleteFailed, StoreFailed };
// Builds the envelope and stores it as a new day database at path: a file the collection writes is
// refused (it would lose the day's results), another is removed with its sidecars first.
TEnvelopeSave SaveEnvelopeFile(TDBModule &db, const QString &path, const VMKWAVE *const *waves, int count,
                               const TLoadAtStroke &loadAt);

// Stores the waves in order into the day database at path; the index of the first wave that was
// not stored, or -1 when all were.
int SaveWaveFile(TDBModule &db, const QString &path, const VMKWAVE *const *waves, int count);

// The CSV text of one wave: the numerical header and line (without judge limits), the channel line
// and one line per sample, as the collection's wave CSV file of the result.
QByteArray WaveCsvText(const TSystemData &system, const VMKWAVE &wave);
// Writes it whole at path (a reader never meets half a file); false when it could not.
bool SaveCsvFile(const TSystemData &system, const QString &path, const VMKWAVE &wave);
// A CSV name the user typed without an extension gets ".csv".
QString CsvFileName(const QString &chosen);

// Zeroes the waves of the collected-wave history (their zone pairs stay), every slot and the drawn
// zone pair.
void ClearWaves(TWaveSlots &held, TResultHistory *history);
}

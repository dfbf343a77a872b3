#pragma once
// What the I/V amplifier calibration windows decide without a screen: the up-down positions of
// the channel values and their texts, the positions a stored set loads into, the record the
// panels send, the presets of the four motor capacities, and the unit's release after
// calibrating.
#include "AmplifierRecords.h"

#include <QString>

class TIniFile;
class TWinComms;

// The value kinds of a channel, by panel tag.
enum TAmpValue { AMP_RANGE = 0, AMP_HARD_OFFSET = 1, AMP_SOFT_OFFSET = 2, AMP_GAIN = 3 };
constexpr int kAmpValues = 4;

struct TAmpValueKind {
    int minPosition, maxPosition;   // the up-down's range
    int decimals;                   // the panel's and the keypad's
    double keyMin, keyMax;          // the keypad's range
    const char *title;              // the keypad's title
};
// Null for a tag outside 0..3.
const TAmpValueKind *AmpValueKind(int tag);
double AmpValueOfPosition(int tag, int position);
QString AmpValueText(int tag, int position);
// A keypad answer into a position: trunc(value x 10^decimals), less 30000 for a range, held to
// the up-down's range. False for an empty answer or no number.
bool AmpPositionOfAnswer(int tag, const QString &answer, int *position);

// The positions of the sixteen up-downs: [channel][tag].
struct TAmpPositions {
    int p[kAmpChannels][kAmpValues] {};
};
// The positions a stored set loads into. A range is taken in whole units; *belowMinimum tells
// that channel 1's whole range is below the unit's minimum range.
TAmpPositions AmpPositionsOf(const STAMPCALDATA &data, double minimumRange, bool *belowMinimum);
// The design values the panels show before anything was loaded.
TAmpPositions AmpDesignPositions();
// The record the panels' texts give ([channel][tag]): decimal numbers for range and soft offset,
// integers for hard offset and gain, 0 for a text that is no number.
STAMPCALDATA AmpDataOfTexts(const QString texts[kAmpChannels][kAmpValues]);
STAMPCALDATA AmpDataOfPositions(const TAmpPositions &positions);

// Preset values of the four capacities as the preset dialog's edits hold them.
struct TAmpPresets {
    QString Ran[kAmpCapacities][2], Har[kAmpCapacities][2], Gai[kAmpCapacities][2];   // [c][U/W, DC current]
    QString Ran5, Har5, Gai5;                                                           // DC voltage
};
// Section CMainC2: keys Ran<c><n>, Har<c><n>, Gai<c><n> (c 1..4, n 1..2), Ran51, Har51, Gai51.
TAmpPresets ReadAmpPresets(const TIniFile &ini);
void WriteAmpPresets(TIniFile &ini, const TAmpPresets &presets);
// The set stored for capacity 0..3: U and W take the phase-current presets, all soft offsets 0.
STAMPCALDATA AmpPresetData(const TAmpPresets &presets, int capacity);

// Whether the calibration window may write the set it shows to unit: only under "All
// operations", and only to the unit that set was loaded from (after a failed load of another
// unit the panels still hold the old unit's set).
bool AmpSetSendable(bool allOperations, int unit, int loadedUnit);

// Command 14 to C000324, then the word read back after 50 ms on the line's clock; written again
// while it is not 0, three writes at most. True when it read 0 or after the third write. *writes
// counts the writes made.
bool ReleaseAmpUnit(TWinComms &comms, int unit, int *writes = nullptr);
// R000024: the unit's minimum range, 16.16.
bool ReadAmpMinimumRange(TWinComms &comms, int unit, double *range);

// Storing all four capacities of the presets: the failed capacities (bit c), the loop going on.
int StoreAmpPresets(TWinComms &comms, int unit, const TAmpPresets &presets);

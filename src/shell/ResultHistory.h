#pragma once
// The newest results kept in memory for the live views: the last 100 numerical results of all
// units, and per unit its last 30 waves with their zone lines. Fixed arrays shifted in place,
// so collecting allocates nothing; the object is large (about 16.8 MB) and lives on the heap.
#include "VmkRecords.h"
#include "ZoneRecords.h"

constexpr int RESULT_HISTORY_COUNT = 100;
constexpr int WAVE_HISTORY_UNITS = 32;
constexpr int WAVE_HISTORY_SLOTS = 30;

class TResultHistory {
public:
    TResultHistory() { Clear(); }

    void Clear();
    // The newest result enters entry 0; the oldest (entry 99) is lost.
    void PushResultHistory(const VMKNUME &result);
    // The newest wave of its unit enters slot 0 with its zone lines; a unit outside 1..32
    // leaves the history alone. The caller decides which results carry a wave (two or more
    // samples).
    void PushWaveHistory(const VMKWAVE &wave, const STZONEPAIR &zone);

    // Entry 0 the newest, for every unit together.
    VMKNUME ResultHistory[RESULT_HISTORY_COUNT];
    // Unit n at index n - 1, slot 0 the newest; zone block i belongs to slot i.
    VMKWAVE WaveHistory[WAVE_HISTORY_UNITS][WAVE_HISTORY_SLOTS];
    STZONEPAIR ZoneHistory[WAVE_HISTORY_UNITS][WAVE_HISTORY_SLOTS];

private:
    VMKWAVE scratch_;   // the incoming wave while the slots move
};

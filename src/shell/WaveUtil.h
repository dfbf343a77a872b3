#pragma once
// Waveform utility: turns a unit's zone table (PC form) into the two zone lines that travel with a
// result, and reads one sample of a waveform as an X or Y value of a chosen channel.
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <cstddef>
#include <cstdint>

// A unit's 518-word zone table after conversion to PC values (every 32-bit value x 0.01).
// The first half is the upper line, the second half the lower line; each point {stroke, load}.
#pragma pack(push, 1)
struct STZONETABLEPC {
    struct Point {
        float Stroke;
        float Load;
    };
    Point Half[2][ZONE_POINT_MAX];  // [0] upper line, [1] lower line
    int16_t Count[2];               // point count of half 0 and of half 1
    float RangeStart;               // stroke range
    float RangeEnd;
};
#pragma pack(pop)
static_assert(sizeof(STZONETABLEPC) == 1036);
static_assert(offsetof(STZONETABLEPC, Count) == 1024);
static_assert(offsetof(STZONETABLEPC, RangeStart) == 1028);

// Channels of a waveform for GetXValue / GetYValue.
enum { WAVE_CH_LOAD = 0, WAVE_CH_STROKE = 1, WAVE_CH_TIME = 2, WAVE_CH_EXP1 = 3, WAVE_CH_EXP2 = 4 };

// The system's "no value" for a channel that has no Y value.
constexpr float WAVE_NO_VALUE = 99999.0f;

class TWaveUtil {
public:
    // Count i goes with half i (half 0 = upper line, half 1 = lower line). Either count 0 gives an
    // all-zero pair and false; a count outside 0..64 is clamped, never copied past the table.
    bool ZoneTableToLines(const STZONETABLEPC &table, STZONEPAIR &pair) const;
    float GetXValue(int i, const VMKWAVE &wave, int channel) const;
    float GetYValue(int i, const VMKWAVE &wave, int channel) const;
};

extern TWaveUtil *WaveUtil;

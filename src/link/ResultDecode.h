#pragma once
// The unit's raw words of one poll and their decoding into a VMKWAVE with zone lines. Every count
// and number that comes from the unit is checked here before it addresses anything.
#include "UnitAddressMap.h"
#include "VmkRecords.h"
#include "WaveUtil.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Raw result in the 80-word order, each word in PC byte order; a 32-bit value is two words,
// high word first.
struct STRAWRESULT {
    static constexpr int kWords = kWaveEntryWords80;
    static constexpr int kNumeric = 0;        // 80 words
    static constexpr int kJudgeTable = 80;    // 96 words: 16 items x 6
    static constexpr int kWaveHeader = 176;   // 12 words
    static constexpr int kJudgeBox = 188;     // 8 words
    static constexpr int kLoad = 196;         // 2,000 words each channel
    static constexpr int kStroke = 2196;
    static constexpr int kExp1 = 4196;
    static constexpr int kExp2 = 6196;
    uint16_t Words[kWords];
};
static_assert(sizeof(STRAWRESULT) == 16392);

// The 60-word layout's poll buffer (words as the unit sends them).
constexpr int kPollBufferWords = kWaveEntryWords60;

// Maps the 60-word poll buffer into the raw result; the wave part only when the poll buffer's
// sample count (word 158) is not 0.
void CopyPollBufferToRaw(const uint16_t poll[kPollBufferWords], STRAWRESULT &raw);

// Scale index of each extra-channel code 0..127, from the wave-channel list.
struct TWaveChannelScale {
    int Code = 0;
    int Scale = 0;      // 0 = 16.16 fixed point; 1..4 = divide by 1, 10, 100, 1,000
};
class TScaleTable {
public:
    // Codes above 127 and scale indices outside 0..4 take no part: their channels stay 16.16.
    // A later entry for the same code wins.
    void Build(const std::vector<TWaveChannelScale> &channels);
    int ScaleOf(int code) const { return scale_[code & 127]; }

private:
    int32_t scale_[128] {};
};

// Why a raw result was refused (counted by the ring).
enum {
    DECODE_OK = 0,
    DECODE_EMPTY = 1,           // unit 0: an acknowledgement-only poll
    DECODE_BAD_NUMBER = 2,      // unit, program or last step out of range
    DECODE_BAD_SAMPLES = 3,     // wave header sample count above 1,000
};

// Post-judge files are registered under the numbers 1..255; a unit may ask for any 16-bit value.
constexpr int kPostJudgeNumberMax = 255;

int32_t RawLong(const uint16_t *words);                 // high word first
// Converts the unit's three BCD words; false (and 1 Jan 2000) for an invalid date or time.
bool DecodeBcdDate(const uint16_t words[3], double *date);

int DecodeRawNumeric(const STRAWRESULT &raw, VMKNUME &nume);
int DecodeRawWave(const STRAWRESULT &raw, const TScaleTable &scales, VMKWAVE &wave);
// One extra-channel sample by its scale index.
float DecodeExpSample(int32_t value, int scale);

// A unit's zone-table words in PC form. Counts are clamped to 0..64.
void ZoneTableFromWords(const uint16_t words[kZoneTableWords], STZONETABLEPC &table);

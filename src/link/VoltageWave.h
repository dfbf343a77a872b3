#pragma once
// A unit's voltage wave as the PC keeps it: the unit's 8 header words, then the samples. The
// unit's block at R536000 is the same with 16.16 samples of two words; the upload reads it into
// this record and converts the samples in place.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct STVOLTAGEWAVE {
    static constexpr int kSampleMax = 4000;
    uint16_t Head[8];       // 0: header word (never 0), 1: sample count, 2..4: BCD date-time, 5..7
    float Samples[kSampleMax];   // samples beyond the count are 0
};
#pragma pack(pop)
static_assert(sizeof(STVOLTAGEWAVE) == 16016);
static_assert(offsetof(STVOLTAGEWAVE, Samples) == 16);

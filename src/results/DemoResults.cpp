/*
 * Builds a synthetic pressing and its zone lines purely from the result number, day start and
 * sample count, with no random source or clock, so equal arguments give equal records. A hash of
 * the number varies the peak, stroke and judgement, and a hash per sample adds the noise.
 */
#include "DemoResults.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Small deterministic noise, so the waves compress like measured ones and not like a ruler.
uint32_t Mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float OnGrid(double v)
{
    // Rounding -0.001 gives -0, and adding +0 turns that into +0, so equal values also have equal
    // bytes.
    return float(std::round(v * 100.0) / 100.0) + 0.0f;   // never -0
}

} // namespace

void MakeDemoResult(int i, double dayStart, int samples, VMKWAVE *wave, STZONEPAIR *zone)
{
    std::memset(static_cast<void *>(wave), 0, sizeof *wave);
    VMKNUME &n = wave->Nume;
    n.Spindle = 1 + i % 32;
    n.Program = 1 + i % 31;
    n.Index = i;
    n.LastStep = 12;
    const uint32_t r = Mix(uint32_t(i) * 2654435761U);
    const double peak = 4000.0 + (r % 2000);
    n.P_Load = OnGrid(peak);
    n.P_Stroke = OnGrid(48.0 + (r % 300) / 100.0);
    n.F_Load = OnGrid(peak * 0.9);
    n.F_Stroke = OnGrid(49.5);
    n.Cycle_time = 1.234f;
    n.Judge = (r % 50) == 0 ? 8 : 4;
    n.ItemEnable = 0x0003;
    n.JudgeTableNo = 1;
    std::snprintf(n.Model_Type, sizeof n.Model_Type, "MODEL-%02d", n.Program);
    std::snprintf(n.Serial_No, sizeof n.Serial_No, "SN%08d", i);
    n.Utility1 = 1 + i % 4;
    std::snprintf(n.Work_Pos, sizeof n.Work_Pos, "POS%d", i % 8);
    // The integer division puts ten results on the same second: numbers 20 to 29 all get dayStart
    // plus 2 seconds.
    n.Date = dayStart + (i / 10) / 86400.0;
    n.WaveCnt = int16_t(samples);
    wave->SamplingInterval = 2;
    wave->SampleCount = int16_t(samples);
    wave->ExpChannel = 0x0102;
    for (int s = 0; s < samples && s < WAVE_SAMPLE_MAX; ++s) {
        // x is scaled by the full wave length, so fewer samples give the front part of the same
        // curve, not a compressed one.
        const double x = double(s) / WAVE_SAMPLE_MAX;
        const double noise = int(Mix(uint32_t(i) * 7919U + uint32_t(s)) % 200) - 100;
        wave->Load[s] = OnGrid(peak * x * x + noise / 10.0);
        wave->Stroke[s] = OnGrid(50.0 * x);
        wave->Exp1[s] = OnGrid(10.0 * std::sin(6.0 * x) + noise / 100.0);
        wave->Exp2[s] = OnGrid(-5.0 * x);
    }
    std::memset(static_cast<void *>(zone), 0, sizeof *zone);
    zone->Lower.Count = 2;
    zone->Upper.Count = 3;
    zone->Lower.Point[0] = {0.0f, 10.0f};
    zone->Lower.Point[1] = {100.0f, 20.0f};
    zone->Upper.Point[0] = {200.0f, 10.0f};
    zone->Upper.Point[1] = {300.0f, 20.0f};
    zone->Upper.Point[2] = {400.0f, 30.0f};
}

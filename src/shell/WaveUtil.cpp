/*
 * Splits a zone table into its lower and upper lines and reads single waveform samples by channel.
 * Counts and sample indexes are bounded before an array is touched, and the methods keep nothing
 * between calls.
 */
#include "WaveUtil.h"

#include <cstring>

TWaveUtil *WaveUtil = nullptr;

static int ClampCount(int n)
{
    return n < 0 ? 0 : (n > ZONE_POINT_MAX ? ZONE_POINT_MAX : n);
}

static void CopyHalf(const STZONETABLEPC::Point *points, int count, STZONELINE &line)
{
    for (int p = 0; p < count; ++p) {
        line.Point[p].Load = points[p].Load;
        line.Point[p].Stroke = points[p].Stroke;
    }
    line.Count = count;
}

bool TWaveUtil::ZoneTableToLines(const STZONETABLEPC &table, STZONEPAIR &pair) const
{
    std::memset(&pair, 0, sizeof(pair));
    const int upper = ClampCount(table.Count[0]);
    const int lower = ClampCount(table.Count[1]);
    if (upper == 0 || lower == 0)
        return false;
    // The table stores the upper line first, so half 1 goes to Lower and half 0 to Upper.
    CopyHalf(table.Half[1], lower, pair.Lower);
    CopyHalf(table.Half[0], upper, pair.Upper);
    return true;
}

float TWaveUtil::GetXValue(int i, const VMKWAVE &wave, int channel) const
{
    if (i < 0 || i >= ClampedSampleCount(wave))
        return 0.0f;
    switch (channel) {
    // Sample 3 at an interval of 20 ms gives 60. The product is formed in int, where even 999 *
    // 65535 fits.
    case WAVE_CH_TIME: return float(i * int(wave.SamplingInterval));
    case WAVE_CH_STROKE: return wave.Stroke[i];
    default: return 0.0f;
    }
}

float TWaveUtil::GetYValue(int i, const VMKWAVE &wave, int channel) const
{
    if (i < 0 || i >= ClampedSampleCount(wave))
        return 0.0f;
    switch (channel) {
    case WAVE_CH_LOAD: return wave.Load[i];
    case WAVE_CH_STROKE: return wave.Stroke[i];
    case WAVE_CH_EXP1: return wave.Exp1[i];
    case WAVE_CH_EXP2: return wave.Exp2[i];
    default: return WAVE_NO_VALUE;
    }
}

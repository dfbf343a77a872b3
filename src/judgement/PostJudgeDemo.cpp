#include "PostJudgeDemo.h"

#include "PostJudgeFiles.h"

#include <cmath>
#include <cstring>

namespace {
// A pressing's load at stroke s: it rises with the square of the stroke to its peak.
double LoadAt(double peakLoad, double s)
{
    const double t = s / DEMO_PEAK_STROKE;
    return peakLoad * t * t;
}

float Grid(double v)
{
    return float(std::lround(v * 100.0) * 0.01);
}

void SetFrame(STJUDGEFRAME &f, float loadLower, float loadUpper, float strokeLower, float strokeUpper)
{
    std::memset(&f, 0, sizeof f);
    f.Defined = 1;
    f.LoadLower = loadLower;
    f.LoadUpper = loadUpper;
    f.StrokeLower = strokeLower;
    f.StrokeUpper = strokeUpper;
}
}

void MakeDemoPressing(VMKWAVE &wave, double peakLoad, int samples)
{
    std::memset(static_cast<void *>(&wave), 0, sizeof wave);
    const int n = samples < 0 ? 0 : (samples > WAVE_SAMPLE_MAX ? WAVE_SAMPLE_MAX : samples);
    wave.SampleCount = int16_t(n);
    wave.SamplingInterval = 1;
    wave.Nume.WaveCnt = int16_t(n);
    wave.Nume.P_Load = Grid(peakLoad);
    wave.Nume.P_Stroke = Grid(DEMO_PEAK_STROKE);
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? double(i) / double(n - 1) : 1.0;
        wave.Load[i] = Grid(peakLoad * t * t);
        wave.Stroke[i] = Grid(DEMO_PEAK_STROKE * t);
    }
}

void MakeDemoPostJudgeFile(STPOSTJUDGEFILE &record)
{
    TPostJudgeFiles::SetDefaults(record);

    SetFrame(record.Frame[0], 11.0f, 14.0f, 44.0f, 47.0f);     // the peak (12.34 kN at 45.67 mm)
    SetFrame(record.Frame[1], 1.0f, 10.0f, 20.0f, 30.0f);      // passed through on the way down
    SetFrame(record.Frame[2], 8.0f, 12.0f, 5.0f, 15.0f);       // far above the early load
    SetFrame(record.Frame[3], 10.0f, 25.0f, 44.0f, 47.0f);     // any peak of 10..25 kN
    STPOSTJUDGEUSE &use = record.Use;
    const int modes[PJ_FRAME_COUNT] = {PJ_FRAME_PEAK, PJ_FRAME_PASS, PJ_FRAME_NON_PASS, 3};
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        use.FrameUse[k] = 1;
        use.FrameMode[k] = modes[k];
    }

    STBLOCKINGPOINT &b = record.BlockingPoint;
    b.SampleCount = 8;
    b.PeakStroke = float(DEMO_PEAK_STROKE);
    b.BottomRange = 1.0f;           // the lowest load of the last millimetre before the peak
    b.BottomLower = 5.0f;
    b.BottomUpper = 25.0f;
    b.AnalysisPoint = 10.0f;        // 0.42 kN/mm there for the default pressing, 0.68 at 20 kN
    b.LoadRateLower = 0.1f;
    b.LoadRateUpper = 1.5f;
    use.BottomRange = 1;
    use.LoadRatio = 1;

    // A zone between the default pressing less 1 kN and a 20 kN pressing plus 1 kN.
    STPOSTJUDGEZONE &z = record.Zone;
    const int dots = ZONE_POINT_MAX;
    z.Dots = dots;
    z.LowerMargin = 1.0f;
    z.UpperMargin = 1.0f;
    z.StrokeLower = 0.0f;
    z.StrokeUpper = 45.0f;
    for (int i = 0; i < dots; ++i) {
        const double s = z.StrokeLower + (z.StrokeUpper - z.StrokeLower) * i / (dots - 1);
        z.Lower.Point[i] = {float(LoadAt(DEMO_PEAK_LOAD, s) - z.LowerMargin), float(s)};
        z.Upper.Point[i] = {float(LoadAt(20.0, s) + z.UpperMargin), float(s)};
    }
    z.Lower.Count = dots;
    z.Upper.Count = dots;
    use.Zone = 1;
}

/*
 * Builds waves and post-judge records in memory from all-zero bytes, so a test sets only the
 * fields it needs. WaveOf and Ramp each return a new wave that the caller owns. EmptyRecord gives
 * a blank record, to which UseFrame then adds one frame per call.
 */
#pragma once
// Small waves and post-judge records for the engine's tests and benchmarks.
#include "PostJudgeRecords.h"

#include <cstring>
#include <initializer_list>
#include <memory>

struct TSample {
    float stroke;
    float load;
};

inline std::unique_ptr<VMKWAVE> WaveOf(std::initializer_list<TSample> samples)
{
    auto w = std::make_unique<VMKWAVE>();
    std::memset(static_cast<void *>(w.get()), 0, sizeof(VMKWAVE));
    int i = 0;
    for (const TSample &s : samples) {
        w->Stroke[i] = s.stroke;
        w->Load[i] = s.load;
        ++i;
    }
    w->SampleCount = int16_t(i);
    return w;
}

// n samples: stroke i * strokeStep, load = loadPerStroke * stroke.
inline std::unique_ptr<VMKWAVE> Ramp(int n, float strokeStep = 1.0f, float loadPerStroke = 10.0f)
{
    auto w = WaveOf({});
    for (int i = 0; i < n; ++i) {
        w->Stroke[i] = float(i) * strokeStep;
        w->Load[i] = loadPerStroke * w->Stroke[i];
    }
    w->SampleCount = int16_t(n);
    // The last sample's stroke, so Ramp(5) stores 4; the test on n keeps an empty ramp from
    // reading index -1. WaveOf leaves this field 0.
    w->Nume.P_Stroke = n > 0 ? w->Stroke[n - 1] : 0.0f;
    return w;
}

inline std::unique_ptr<STPOSTJUDGEFILE> EmptyRecord()
{
    auto r = std::make_unique<STPOSTJUDGEFILE>();
    std::memset(static_cast<void *>(r.get()), 0, sizeof(STPOSTJUDGEFILE));
    return r;
}

// Frame k (0..3) defined, in use, in the given mode.
inline void UseFrame(STPOSTJUDGEFILE &r, int k, int mode, float loadLower, float loadUpper, float strokeLower,
                     float strokeUpper)
{
    STJUDGEFRAME &f = r.Frame[k];
    // Drops what an earlier call left in this frame; the other frames keep theirs.
    std::memset(&f, 0, sizeof f);
    f.Defined = 1;
    f.LoadLower = loadLower;
    f.LoadUpper = loadUpper;
    f.StrokeLower = strokeLower;
    f.StrokeUpper = strokeUpper;
    r.Use.FrameUse[k] = 1;
    r.Use.FrameMode[k] = mode;
}

inline void SetLine(STZONELINE &line, std::initializer_list<STZONEPOINT> points)
{
    // Clears first, so a shorter list leaves no old points past the new count.
    std::memset(&line, 0, sizeof line);
    int i = 0;
    for (const STZONEPOINT &p : points)
        line.Point[i++] = p;
    line.Count = i;
}

#pragma once
// Made-up pressings and a post-judge overlay whose figures a test sets, for the waveform tests.
#include "PostJudgeOverlay.h"
#include "ResultHistory.h"
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <cstring>
#include <memory>

// A pressing of unit with n samples: stroke rises linearly to peakStroke, load with its square.
inline void MakeWave(VMKWAVE &w, int unit, int n, float peakLoad = 12.0f, float peakStroke = 40.0f, int pj = 0)
{
    std::memset(static_cast<void *>(&w), 0, sizeof w);
    w.Nume.Spindle = unit;
    w.Nume.PJ_No = int16_t(pj);
    w.Nume.P_Stroke = peakStroke;
    w.Nume.Judge = JUDGE_FLAG_OK;
    w.SampleCount = int16_t(n);
    w.Nume.WaveCnt = int16_t(n);
    w.SamplingInterval = 2;
    for (int i = 0; i < n; ++i) {
        const float t = n > 1 ? float(i) / float(n - 1) : 1.0f;
        w.Stroke[i] = peakStroke * t;
        w.Load[i] = peakLoad * t * t;
        w.Exp1[i] = 1.0f + t;
        w.Exp2[i] = -t;
    }
}

inline std::unique_ptr<VMKWAVE> NewWave(int unit, int n, float peakLoad = 12.0f, float peakStroke = 40.0f, int pj = 0)
{
    auto w = std::make_unique<VMKWAVE>();
    MakeWave(*w, unit, n, peakLoad, peakStroke, pj);
    return w;
}

// A line of count points, strokes 0, 1, 2, ... and loads base + stroke.
inline STZONELINE MakeZoneLine(int count, float base)
{
    STZONELINE line{};
    line.Count = count;
    for (int i = 0; i < ZONE_POINT_MAX && i < count; ++i) {
        line.Point[i].Stroke = float(i);
        line.Point[i].Load = base + float(i);
    }
    return line;
}

struct FakeOverlay : IPostJudgeOverlay {
    TPostJudgeFigures figures;
    bool loads = true;
    float offset = 0;
    bool offsetByPeak = false;      // offset: the wave's peak stroke less 40 mm
    int lastNumber = 0;
    int loadCount = 0;
    bool LoadRegistered(int number) override
    {
        lastNumber = number;
        ++loadCount;
        return loads;
    }
    const TPostJudgeFigures &Figures() const override { return figures; }
    float StrokeOffset(const VMKWAVE &w) const override { return offsetByPeak ? w.Nume.P_Stroke - 40.0f : offset; }
};

/*
 * Loads a registered post-judge record through the engine and reduces it to the figures a waveform
 * window draws. The record stays in memory because the stroke offset of a wave is worked out from
 * it later. Until a load succeeds, and again after one fails, the figures are default ones and the
 * offset is 0.
 */
#include "PostJudgeFiguresLoader.h"

#include "PostJudge.h"
#include "WaveExports.h"

#include <cstring>

TPostJudgeFiguresLoader::TPostJudgeFiguresLoader() : record_(std::make_unique<STPOSTJUDGEFILE>())
{
    std::memset(static_cast<void *>(record_.get()), 0, sizeof(STPOSTJUDGEFILE));
}

bool TPostJudgeFiguresLoader::LoadRegistered(int number)
{
    loaded_ = engine_.LoadRegistered(number, *record_);
    // A failed load replaces the figures too, so the limits of the number loaded before are not
    // left on show.
    figures_ = loaded_ ? FiguresOf(*record_) : TPostJudgeFigures();
    return loaded_;
}

float TPostJudgeFiguresLoader::StrokeOffset(const VMKWAVE &wave) const
{
    return loaded_ ? engine_.StrokeOffset(*record_, wave) : 0.0f;
}

TPostJudgeFigures TPostJudgeFiguresLoader::FiguresOf(const STPOSTJUDGEFILE &r)
{
    TPostJudgeFigures f;
    // Use flags count as set for whatever non-zero value the file holds, not just 1.
    f.ZoneJudged = r.Use.Zone != 0;
    f.ZoneDots = r.Zone.Dots;
    f.ZoneLower = r.Zone.Lower;
    f.ZoneUpper = r.Zone.Upper;
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        f.Frames[k].Used = r.Use.FrameUse[k] != 0;
        f.Frames[k].LoadLower = r.Frame[k].LoadLower;
        f.Frames[k].LoadUpper = r.Frame[k].LoadUpper;
        f.Frames[k].StrokeLower = r.Frame[k].StrokeLower;
        f.Frames[k].StrokeUpper = r.Frame[k].StrokeUpper;
    }
    const STBLOCKINGPOINT &b = r.BlockingPoint;
    f.PeakStroke = b.PeakStroke;
    f.BottomRange = b.BottomRange;
    f.BottomUpper = b.BottomUpper;
    f.BottomLower = b.BottomLower;
    f.AnalysisPoint = b.AnalysisPoint;
    f.BottomUsed = r.Use.BottomRange != 0;
    f.LoadRateUsed = r.Use.LoadRatio != 0;
    return f;
}

void TPostJudgeFiguresLoader::Install()
{
    // The factory builds a new loader per call, so no two share an engine or a record.
    PostJudgeOverlays::SetFactory([] { return std::make_unique<TPostJudgeFiguresLoader>(); });
    // The waveform window's envelope interpolates as the post-judge does.
    WaveExports::SetLoadAtStroke([](const VMKWAVE &wave, float x) { return TPostJudge().LoadAtStroke(wave, x); });
}

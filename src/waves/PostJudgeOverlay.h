#pragma once
// What the waveform windows draw of a post-judge file over chart 1: its zone, frames and blocking
// points, and the stroke offset of a wave. The post-judge engine belongs to the judgement
// subsystem, which comes after this one, so it provides the loader through this interface when it
// registers its windows; without it no post-judge figure is drawn.
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <functional>
#include <memory>

// The figures of one loaded post-judge file, as plain values.
struct TPostJudgeFigures {
    bool ZoneJudged = false;
    int ZoneDots = 0;           // points of each zone line to draw
    STZONELINE ZoneLower {};
    STZONELINE ZoneUpper {};
    struct Frame {
        bool Used = false;
        float LoadLower = 0, LoadUpper = 0, StrokeLower = 0, StrokeUpper = 0;
    };
    Frame Frames[4];
    float PeakStroke = 0;
    float BottomRange = 0;
    float BottomUpper = 0;
    float BottomLower = 0;
    float AnalysisPoint = 0;
    bool BottomUsed = false;
    bool LoadRateUsed = false;
};

// One window's post-judge engine and file buffer.
class IPostJudgeOverlay {
public:
    virtual ~IPostJudgeOverlay() = default;
    // Loads the file registered under number (1..255); false when it cannot be loaded (the
    // figures are then empty).
    virtual bool LoadRegistered(int number) = 0;
    virtual const TPostJudgeFigures &Figures() const = 0;
    // The stroke by which the loaded file's frames and zone move for this wave.
    virtual float StrokeOffset(const VMKWAVE &wave) const = 0;
};

using TPostJudgeOverlayFactory = std::function<std::unique_ptr<IPostJudgeOverlay>()>;

namespace PostJudgeOverlays {
// Set by the judgement subsystem's registration; empty: no post-judge figures.
void SetFactory(TPostJudgeOverlayFactory factory);
// A new overlay, or null while no factory is set.
std::unique_ptr<IPostJudgeOverlay> Make();
}

#pragma once
// The post-judge figures of the waveform windows over the engine: one window's engine and file
// buffer behind the waves subsystem's overlay interface.
#include "PostJudge.h"
#include "PostJudgeOverlay.h"

#include <memory>

class TPostJudgeFiguresLoader : public IPostJudgeOverlay {
public:
    TPostJudgeFiguresLoader();
    bool LoadRegistered(int number) override;
    const TPostJudgeFigures &Figures() const override { return figures_; }
    float StrokeOffset(const VMKWAVE &wave) const override;

    // The figures of a record as the windows draw them.
    static TPostJudgeFigures FiguresOf(const STPOSTJUDGEFILE &record);
    // Makes the waveform windows use this loader.
    static void Install();

private:
    TPostJudge engine_;
    std::unique_ptr<STPOSTJUDGEFILE> record_;   // 168,504 bytes, kept with the window
    TPostJudgeFigures figures_;
    bool loaded_ = false;
};

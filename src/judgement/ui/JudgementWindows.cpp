#include "JudgementWindows.h"

#include "PostJudgeFiguresLoader.h"
#include "WindowRegistry.h"

void RegisterJudgementWindows(TWindowRegistry &registry)
{
    (void)registry;     // no window of this subsystem is built yet: its menu items stay disabled
    // The waveform windows draw the post-judge figures of the files registered here.
    TPostJudgeFiguresLoader::Install();
}

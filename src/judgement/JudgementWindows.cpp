#include "JudgementWindows.h"

#include "WindowRegistry.h"

void RegisterJudgementWindows(TWindowRegistry &registry)
{
    // No window of this subsystem is built yet: its menu items stay disabled.
    (void)registry;
}

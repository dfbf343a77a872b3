#include "ResultsWindows.h"

#include "WindowRegistry.h"

void RegisterResultsWindows(TWindowRegistry &registry)
{
    // No window of this subsystem is built yet: its menu items stay disabled.
    (void)registry;
}

#include "WavesWindows.h"

#include "WindowRegistry.h"

void RegisterWavesWindows(TWindowRegistry &registry)
{
    // No window of this subsystem is built yet: its menu items stay disabled.
    (void)registry;
}

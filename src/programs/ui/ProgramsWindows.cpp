#include "ProgramsWindows.h"

#include "WindowRegistry.h"

void RegisterProgramsWindows(TWindowRegistry &registry)
{
    // No window of this subsystem is built yet: its menu items stay disabled.
    (void)registry;
}

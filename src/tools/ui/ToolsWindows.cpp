#include "ToolsWindows.h"

#include "WindowRegistry.h"

void RegisterToolsWindows(TWindowRegistry &registry)
{
    // No window of this subsystem is built yet: its menu items stay disabled.
    (void)registry;
}

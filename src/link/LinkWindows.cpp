#include "LinkWindows.h"

#include "WindowRegistry.h"

void RegisterLinkWindows(TWindowRegistry &registry)
{
    // No window of this subsystem is built yet: its menu items stay disabled.
    (void)registry;
}

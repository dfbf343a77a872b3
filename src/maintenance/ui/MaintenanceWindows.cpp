#include "MaintenanceWindows.h"

#include "WindowRegistry.h"

void RegisterMaintenanceWindows(TWindowRegistry &registry)
{
    // No window of this subsystem is built yet: its menu items stay disabled.
    (void)registry;
}

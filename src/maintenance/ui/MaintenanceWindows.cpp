#include "MaintenanceWindows.h"

#include "WindowRegistry.h"

// Unit monitors.
#include "VMKMasterCCSmo.h"
#include "VMKMasterCIOmo.h"
#include "VMKMasterCSTmo.h"

namespace {
void RegisterMonitorWindows(TWindowRegistry &registry)
{
    // Monitor > I/O and Manual > I/O operation share the one window, in the mode of its creation.
    const auto ioWindow = [] { return static_cast<QWidget *>(CIOmo.data()); };
    registry.Register(2040, [](QWidget *owner) -> QWidget * { return TCIOmo::CreateWithMode(owner, 0); }, ioWindow);
    registry.Register(4010, [](QWidget *owner) -> QWidget * { return TCIOmo::CreateWithMode(owner, 1); }, ioWindow);
    registry.Register(
        2080, [](QWidget *owner) -> QWidget * { return new TCSTmo(owner); },
        [] { return static_cast<QWidget *>(CSTmo.data()); });
    registry.Register(
        2070, [](QWidget *owner) -> QWidget * { return new TCCSmo(owner); },
        [] { return static_cast<QWidget *>(CCSmo.data()); });
}
}

void RegisterMaintenanceWindows(TWindowRegistry &registry)
{
    RegisterMonitorWindows(registry);
}

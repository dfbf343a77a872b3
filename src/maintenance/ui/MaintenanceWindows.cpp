#include "MaintenanceWindows.h"

#include "WindowRegistry.h"

// Unit monitors.
#include "VMKMasterCCSmo.h"
#include "VMKMasterCADmo.h"
#include "VMKMasterCIOmo.h"
#include "VMKMasterCInde.h"
#include "VMKMasterCOriginMoni.h"
#include "VMKMasterCSemo.h"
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
    registry.Register(
        2030, [](QWidget *owner) -> QWidget * { return new TCADmo(owner); },
        [] { return static_cast<QWidget *>(CADmo.data()); });
    registry.Register(
        5060, [](QWidget *owner) -> QWidget * { return new TCOriginMoni(owner); },
        [] { return static_cast<QWidget *>(COriginMoni.data()); });
    registry.Register(
        2050, [](QWidget *owner) -> QWidget * { return new TCInde(owner); },
        [] { return static_cast<QWidget *>(CInde.data()); });
    registry.Register(
        2060, [](QWidget *owner) -> QWidget * { return new TCSemo(owner); },
        [] { return static_cast<QWidget *>(CSemo.data()); });
}
}

void RegisterMaintenanceWindows(TWindowRegistry &registry)
{
    RegisterMonitorWindows(registry);
}

#include "MaintenanceWindows.h"

#include "WindowRegistry.h"

// Unit setting windows.
#include "VMKMasterADate.h"
#include "VMKMasterCAnyb.h"
#include "VMKMasterCCofo.h"
#include "VMKMasterCDFmt.h"
#include "VMKMasterCHome.h"
#include "VMKMasterCJogs.h"
#include "VMKMasterCOFmt.h"
#include "VMKMasterCOthe.h"
#include "VMKMasterCSRng.h"

// Unit monitors.
#include "VMKMasterCCSmo.h"
#include "VMKMasterCADmo.h"
#include "VMKMasterCIOmo.h"
#include "VMKMasterCInde.h"
#include "VMKMasterCOriginMoni.h"
#include "VMKMasterCSemo.h"
#include "VMKMasterCSTmo.h"

namespace {

void RegisterUnitSettingWindows(TWindowRegistry &registry)
{
    // Setting > Date, Format(VMK), Port.
    registry.Register(
        6021, [](QWidget *owner) { return static_cast<QWidget *>(TADate::Create(owner)); },
        [] { return static_cast<QWidget *>(ADate.data()); });
    registry.Register(
        6022, [](QWidget *owner) { return static_cast<QWidget *>(TCDFmt::Create(owner)); },
        [] { return static_cast<QWidget *>(CDFmt.data()); });
    registry.Register(
        6030, [](QWidget *owner) { return static_cast<QWidget *>(TCOFmt::Create(owner)); },
        [] { return static_cast<QWidget *>(COFmt.data()); });
    // Setting > JOG speed.
    registry.Register(
        6060, [](QWidget *owner) { return static_cast<QWidget *>(TCJogs::Create(owner)); },
        [] { return static_cast<QWidget *>(CJogs.data()); });
    // Setting > Home, Stroke range.
    registry.Register(
        6080, [](QWidget *owner) { return static_cast<QWidget *>(TCHome::Create(owner)); },
        [] { return static_cast<QWidget *>(CHome.data()); });
    registry.Register(
        6090, [](QWidget *owner) { return static_cast<QWidget *>(TCSRng::Create(owner)); },
        [] { return static_cast<QWidget *>(CSRng.data()); });
    // Setting > Others.
    registry.Register(
        6100, [](QWidget *owner) { return static_cast<QWidget *>(TCOthe::Create(owner)); },
        [] { return static_cast<QWidget *>(COthe.data()); });
    // Setting > Data collect > Forgetting.
    registry.Register(
        6015, [](QWidget *owner) { return static_cast<QWidget *>(TCCofo::Create(owner)); },
        [] { return static_cast<QWidget *>(CCofo.data()); });
    // Setting > AnyBus.
    registry.Register(
        6070, [](QWidget *owner) { return static_cast<QWidget *>(TCAnyb::Create(owner)); },
        [] { return static_cast<QWidget *>(CAnyb.data()); });
}

} // namespace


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

// Manual runs.
#include "VMKMasterCBatRst.h"
#include "VMKMasterCBrak.h"
#include "VMKMasterCDebu3.h"
#include "VMKMasterCMope.h"
#include "VMKMasterCMopeM.h"
#include "VMKMasterCMoto.h"
namespace {
void RegisterManualRunWindows(TWindowRegistry &registry)
{
    // Manual > Motor.
    registry.Register(
        4020, [](QWidget *owner) -> QWidget * { return new TCMoto(owner); },
        [] { return static_cast<QWidget *>(CMoto.data()); });
    // Program > Execute.
    registry.Register(
        3020, [](QWidget *owner) -> QWidget * { return new TCMope(owner); },
        [] { return static_cast<QWidget *>(CMope.data()); });
    // Program > Execute multi.
    registry.Register(
        3070, [](QWidget *owner) -> QWidget * { return new TCMopeM(owner); },
        [] { return static_cast<QWidget *>(CMopeM.data()); });
    // Manual > Battery reset, Brake; Debug > Simple execute.
    registry.Register(
        4040, [](QWidget *owner) -> QWidget * { return new TCBatRst(owner); },
        [] { return static_cast<QWidget *>(CBatRst.data()); });
    registry.Register(
        4050, [](QWidget *owner) -> QWidget * { return new TCBrak(owner); },
        [] { return static_cast<QWidget *>(CBrak.data()); });
    registry.Register(
        8030, [](QWidget *owner) -> QWidget * { return new TCDebu3(owner); },
        [] { return static_cast<QWidget *>(CDebu3.data()); });
}
}

// Backup.
#include "BackupViews.h"
#include "VMKMasterCBack.h"

namespace {
void RegisterBackupWindows(TWindowRegistry &registry)
{
    // Maintenance > Backup.
    registry.Register(
        5030, [](QWidget *owner) -> QWidget * { return TCBack::Create(owner); },
        [] { return static_cast<QWidget *>(CBack.data()); });
    RegisterBackupViews();
}
} // namespace

void RegisterMaintenanceWindows(TWindowRegistry &registry)
{
    RegisterUnitSettingWindows(registry);
    RegisterMonitorWindows(registry);
    RegisterManualRunWindows(registry);
    RegisterBackupWindows(registry);
}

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

void RegisterMaintenanceWindows(TWindowRegistry &registry)
{
    RegisterUnitSettingWindows(registry);
}

/*
 * Ties the numeric tags of the menu commands to the windows they open. For each tag the registry
 * gets two functions: one creates the window for an owner, the other returns the window that
 * exists now, or null, from the class's global pointer. Registering creates no window; that
 * happens when the first function is called. The creating functions do not store their result, so
 * a window class has to set its global pointer itself, or the second function will not find it.
 * RegisterMaintenanceWindows runs all the groups, and the backup group also installs the views of
 * the backup window.
 */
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

// The groups follow the kind of window, not the tag range: the setting tag 6110, for example, is
// registered with the fieldbus windows. Look through the whole file before giving out a new tag.
// The lambdas capture nothing, so they depend on no local of this function and can be kept after
// it returns.
void RegisterUnitSettingWindows(TWindowRegistry &registry)
{
    // Setting > Date, Format(VMK), Port.
    registry.Register(
        6021, [](QWidget *owner) { return static_cast<QWidget *>(TADate::Create(owner)); },
        [] { return static_cast<QWidget *>(ADate.data()); });
    // The cast fixes the return type of each lambda as QWidget *. It needs the full class
    // definition, so the window's header must be included above; a forward declaration would not
    // compile.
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
// Apart from the I/O window, which needs a mode, these windows are made with a plain new. The
// trailing return type does the work of the cast used for the setting windows: it turns the
// derived pointer into QWidget *.
void RegisterMonitorWindows(TWindowRegistry &registry)
{
    // Monitor > I/O and Manual > I/O operation share the one window, in the mode of its creation.
    const auto ioWindow = [] { return static_cast<QWidget *>(CIOmo.data()); };
    // Both I/O tags look up the same pointer. If 2040 opened the window, it was created with mode
    // 0, and the lookup for 4010 then returns that same window; the 1 below counts only when 4010
    // creates it.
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

// Fieldbus static items and monitor, servo-amplifier screens.
#include "VMKMasterCAnybusMoni.h"
#include "VMKMasterCAnybusMonitorInterval.h"
#include "VMKMasterCAnybusMonitorSetting.h"
#include "VMKMasterCM3jaDebug.h"
#include "VMKMasterCM3jaI.h"
#include "VMKMasterCM3jaPr.h"
#include "VMKMasterCM3jaT.h"
#include "VMKMasterMain.h"

namespace {
// Nothing here asks whether a menu item is visible; each tag is registered unconditionally.
void RegisterFieldbusAndAmpWindows(TWindowRegistry &registry)
{
    // Setting > Anybus item setting.
    registry.Register(
        6110, [](QWidget *owner) -> QWidget * { return TCAnybusMonitorSetting::Create(owner); },
        [] { return static_cast<QWidget *>(CAnybusMonitorSetting.data()); });
    // Monitor > Anybus; Debug > Anybus Monitor Interval.
    registry.Register(
        2120, [](QWidget *owner) -> QWidget * { return new TCAnybusMoni(owner); },
        [] { return static_cast<QWidget *>(CAnybusMoni.data()); });
    registry.Register(
        8170, [](QWidget *owner) -> QWidget * { return new TCAnybusMonitorInterval(owner); },
        [] { return static_cast<QWidget *>(CAnybusMonitorInterval.data()); });
    // The servo-amplifier windows: their menu items stay hidden, the tags still open them.
    registry.Register(
        2110, [](QWidget *owner) -> QWidget * { return new TCM3jaI(owner); },
        [] { return static_cast<QWidget *>(CM3jaI.data()); });
    // The Debug menu's state is read when the window is created, not when it is registered. A null
    // Main counts as a hidden menu and gives false. Showing the menu later does not change the
    // value already passed in.
    registry.Register(
        5080,
        [](QWidget *owner) -> QWidget * { return TCM3jaT::CreateWithDebug(owner, Main && Main->DebugMenuVisible()); },
        [] { return static_cast<QWidget *>(CM3jaT.data()); });
    registry.Register(
        8130, [](QWidget *owner) -> QWidget * { return new TCM3jaPr(owner); },
        [] { return static_cast<QWidget *>(CM3jaPr.data()); });
    registry.Register(
        8120, [](QWidget *owner) -> QWidget * { return new TCM3jaDebug(owner); },
        [] { return static_cast<QWidget *>(CM3jaDebug.data()); });
}
} // namespace

// Manual runs.
#include "VMKMasterCBatRst.h"
#include "VMKMasterCBrak.h"
#include "VMKMasterCDebu3.h"
#include "VMKMasterCMope.h"
#include "VMKMasterCMopeM.h"
#include "VMKMasterCMoto.h"
namespace {
// Simple execute has a Debug tag, 8030, but is registered here with the other runs, so a search
// for the debug tags must include this function.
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
// The backup window gets its registry entry like any other; the views it opens on an image do not.
// A registry creator receives only an owner, while a view also needs the image, so the views have
// openers of their own.
void RegisterBackupWindows(TWindowRegistry &registry)
{
    // Maintenance > Backup.
    registry.Register(
        5030, [](QWidget *owner) -> QWidget * { return TCBack::Create(owner); },
        [] { return static_cast<QWidget *>(CBack.data()); });
    // Takes no registry because it fills the view openers instead. It asks at this moment whether
    // the tool view is available, so whatever makes it available has to be set up before
    // RegisterMaintenanceWindows is called; otherwise the tool opener is not set.
    RegisterBackupViews();
}
} // namespace

// Service records.
#include "VMKMasterCAlar.h"
#include "VMKMasterCM3ja.h"
#include "VMKMasterCOLog.h"
#include "VMKMasterCMainI.h"
#include "VMKMasterCFMana.h"
#include "VMKMasterMain.h"

namespace {
// Maintenance information takes the Debug menu's state at creation, as the servo-amplifier window
// 5080 does: a null Main or a hidden menu gives false. The other windows here receive only their
// owner.
void RegisterServiceRecordWindows(TWindowRegistry &registry)
{
    // File > File manager.
    registry.Register(
        1010, [](QWidget *owner) -> QWidget * { return new TCFMana(owner); },
        [] { return static_cast<QWidget *>(CFMana.data()); });
    // Maintenance > Maintenance information: the factory fields are open while the Debug menu is.
    registry.Register(
        5010,
        [](QWidget *owner) -> QWidget * { return TCMainI::CreateWithDebug(owner, Main && Main->DebugMenuVisible()); },
        [] { return static_cast<QWidget *>(CMainI.data()); });
    // Maintenance > Alarm history, MR-J3A alarm history (its menu item is hidden; the window is
    // reached through the registry all the same), Operation history.
    registry.Register(
        5040, [](QWidget *owner) -> QWidget * { return new TCAlar(owner); },
        [] { return static_cast<QWidget *>(CAlar.data()); });
    registry.Register(
        5070, [](QWidget *owner) -> QWidget * { return new TCM3ja(owner); },
        [] { return static_cast<QWidget *>(CM3ja.data()); });
    registry.Register(
        5050, [](QWidget *owner) -> QWidget * { return new TCOLog(owner); },
        [] { return static_cast<QWidget *>(COLog.data()); });
}
} // namespace

// Debug windows.
#include "VMKMasterAMemory.h"
#include "VMKMasterCDebu2.h"
#include "VMKMasterCDebu4.h"
#include "VMKMasterCDebu5.h"
#include "VMKMasterCDebu6.h"
#include "VMKMasterCDebu7.h"
#include "VMKMasterCTcom.h"
#include "VMKMasterCProgClear.h"
#include "VMKMasterCStopControl.h"
#include "VMKMasterSGAmpTest.h"

namespace {
// The tags 8030, 8120, 8130 and 8170 do not appear here because other groups register them: 8030
// with the manual runs, the rest with the fieldbus and amplifier windows. These four are taken,
// not free.
void RegisterDebugWindows(TWindowRegistry &registry)
{
    // Debug > Memory control.
    registry.Register(
        8010, [](QWidget *owner) -> QWidget * { return new TAMemory(owner); },
        [] { return static_cast<QWidget *>(AMemory.data()); });
    // Debug > EEPROM map.
    registry.Register(
        8020, [](QWidget *owner) -> QWidget * { return new TCDebu2(owner); },
        [] { return static_cast<QWidget *>(CDebu2.data()); });
    // Debug > Communication test, Rotary switch test, Angle/LED, Stroke monitor, Transmission rate.
    registry.Register(
        8040, [](QWidget *owner) -> QWidget * { return new TCTcom(owner); },
        [] { return static_cast<QWidget *>(CTcom.data()); });
    registry.Register(
        8050, [](QWidget *owner) -> QWidget * { return new TCDebu4(owner); },
        [] { return static_cast<QWidget *>(CDebu4.data()); });
    registry.Register(
        8060, [](QWidget *owner) -> QWidget * { return new TCDebu5(owner); },
        [] { return static_cast<QWidget *>(CDebu5.data()); });
    registry.Register(
        8070, [](QWidget *owner) -> QWidget * { return new TCDebu6(owner); },
        [] { return static_cast<QWidget *>(CDebu6.data()); });
    registry.Register(
        8080, [](QWidget *owner) -> QWidget * { return new TCDebu7(owner); },
        [] { return static_cast<QWidget *>(CDebu7.data()); });
    // Debug > Program clear, Stop control.
    registry.Register(
        8140, [](QWidget *owner) -> QWidget * { return new TCProgClear(owner); },
        [] { return static_cast<QWidget *>(CProgClear.data()); });
    registry.Register(
        8150, [](QWidget *owner) -> QWidget * { return new TCStopControl(owner); },
        [] { return static_cast<QWidget *>(CStopControl.data()); });
    // Debug > SG amp test: its menu item stays hidden and the menu ignores it, but the window is
    // registered all the same (tests and the screenshot tool open it here).
    registry.Register(
        8160, [](QWidget *owner) -> QWidget * { return new TSGAmpTest(owner); },
        [] { return static_cast<QWidget *>(SGAmpTest.data()); });
}
} // namespace

// The anonymous namespace blocks above all form one namespace of this source, so their functions
// can be called here. The includes between them must stay outside the braces, or their
// declarations would land in that namespace.
void RegisterMaintenanceWindows(TWindowRegistry &registry)
{
    // The tags of the seven groups are all different, so no two entries made here compete for one
    // tag. A new group needs a call in this list, or its windows stay unknown to the registry.
    RegisterDebugWindows(registry);
    RegisterServiceRecordWindows(registry);
    RegisterUnitSettingWindows(registry);
    RegisterMonitorWindows(registry);
    RegisterFieldbusAndAmpWindows(registry);
    RegisterManualRunWindows(registry);
    RegisterBackupWindows(registry);
}

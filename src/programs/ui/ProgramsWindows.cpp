#include "ProgramsWindows.h"

#include "VMKMasterCProg.h"
#include "VMKMasterCAPrg.h"
#include "VMKMasterCSimulate.h"
#include "VMKMasterCTabl.h"
#include "WindowRegistry.h"

void RegisterProgramsWindows(TWindowRegistry &registry)
{
    // Program > Editor > New: a new editor with the number the main window gives.
    registry.RegisterEditor([](QWidget *owner, int number) { return TCProg::CreateEditor(owner, number); });

    // Program > Table (a backup view of it is closed by the menu before this opens).
    registry.Register(
        3030, [](QWidget *owner) { return new TCTabl(owner); }, [] { return static_cast<QWidget *>(CTabl.data()); });
    // Program > Wizard: at most one.
    registry.Register(
        3060, [](QWidget *owner) { return new TCAPrg(owner); }, [] { return static_cast<QWidget *>(CAPrg.data()); });
    // The simulation: its menu item never shows and the menu ignores the tag, yet the window is
    // registered so that tools and tests open it by its tag.
    registry.Register(
        3090, [](QWidget *owner) { return new TCSimulate(owner); },
        [] { return static_cast<QWidget *>(CSimulate.data()); });
}

#include "ProgramsWindows.h"

#include "VMKMasterCProg.h"
#include "WindowRegistry.h"

void RegisterProgramsWindows(TWindowRegistry &registry)
{
    // Program > Editor > New: a new editor with the number the main window gives.
    registry.RegisterEditor([](QWidget *owner, int number) { return TCProg::CreateEditor(owner, number); });
}

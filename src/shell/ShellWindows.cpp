/*
 * Registers the start display under its menu tag, with one callable that creates it for an owner
 * and one that returns the current instance.
 */
#include "ShellWindows.h"

#include "MainMenuModel.h"
#include "VMKMasterCStartDisp.h"
#include "WindowRegistry.h"

void RegisterShellWindows(TWindowRegistry &registry)
{
    registry.Register(
        MainMenuModel::TAG_START_DISPLAY, [](QWidget *owner) { return new TCStartDisp(owner); },
        [] { return static_cast<QWidget *>(CStartDisp.data()); });
}

/*
 * Registers four windows by tag, each with two functions: one creates the window for an owner, the
 * other returns the instance its global pointer holds at that moment.
 */
#include "ShellWindows.h"

#include "MainMenuModel.h"
#include "SystemData.h"
#include "VMKMasterCCust.h"
#include "VMKMasterCFold.h"
#include "VMKMasterCPass.h"
#include "VMKMasterCStartDisp.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QMenuBar>

void RegisterShellWindows(TWindowRegistry &registry)
{
    registry.Register(
        MainMenuModel::TAG_START_DISPLAY, [](QWidget *owner) { return new TCStartDisp(owner); },
        [] { return static_cast<QWidget *>(CStartDisp.data()); });
    // The folder window edits the settings object's own record.
    registry.Register(
        6014,
        [](QWidget *owner) -> QWidget * {
            // Without a settings object there is no record to edit, so the creator returns null
            // and its caller must expect that.
            return SystemData ? TCFold::CreateWithFolder(SystemData->Folder_, owner) : nullptr;
        },
        [] { return static_cast<QWidget *>(CFold.data()); });
    registry.Register(
        6040, [](QWidget *owner) { return new TCPass(owner); }, [] { return static_cast<QWidget *>(CPass.data()); });
    // The editor starts from the tool bar as it stands.
    registry.Register(
        7010,
        [](QWidget *owner) {
            // Zeroed first, so an owner that is not the main window gives the editor blank entries
            // and a null menu bar.
            STTOOLBAR entries {};
            auto *main = qobject_cast<TMain *>(owner);
            if (main)
                main->GetToolBarEntries(entries);
            return TCCust::CreateWithMenu(main ? main->menuBar() : nullptr, owner, entries);
        },
        [] { return static_cast<QWidget *>(CCust.data()); });
}

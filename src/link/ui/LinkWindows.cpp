/*
 * Registers two windows by number, each with one function that creates it for an owner and one
 * that returns the existing window, or null without one.
 */
#include "LinkWindows.h"

#include "VMKMasterCComm.h"
#include "VMKMasterCDebugThread.h"
#include "WindowRegistry.h"

void RegisterLinkWindows(TWindowRegistry &registry)
{
    // Setting > Data collect > Communication.
    registry.Register(
        6012, [](QWidget *owner) { return new TCComm(owner); },
        [] { return static_cast<QWidget *>(CComm.data()); });
    // Debug > Thread Debug.
    registry.Register(
        8110, [](QWidget *owner) { return new TCDebugThread(owner); },
        [] { return static_cast<QWidget *>(CDebugThread.data()); });
}

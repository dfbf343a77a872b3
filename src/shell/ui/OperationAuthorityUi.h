#pragma once
// Operation authority on the windows: controls that change a unit (Transmit, Write, Register,
// Clear ...) are usable only while the level is "All operations".
//
// The pattern for every window that can change a unit (any subsystem):
//   In the constructor, once per such control (a widget or a menu action):
//       MarkUnitChanging(BitBtn_Transmit_);                         // hidden in "Monitor only"
//       MarkUnitChanging(Action_Write_, TUnitChanging::Disable);    // or greyed instead
//   Nothing else: every time a window of the form base is shown, its shown hook (installed by
//   the main window at start-up) hides or disables the marked controls while the level is
//   "Monitor only" and shows or enables them again in "All operations". A change of level
//   reaches the windows already open at once (ApplyOperationAuthorityEverywhere).
//   A window that itself hides, shows, enables or disables such a control later (a mode of its
//   own, a running transfer) calls SetUnitChangingWanted(control, on) instead of setVisible or
//   setEnabled, so the level still holds. Code that decides without a control asks
//   IsAllOperationsMode() (OperationAuthority.h).
#include "OperationAuthority.h"

class QObject;
class QWidget;

enum class TUnitChanging { Hide, Disable };

void MarkUnitChanging(QObject *control, TUnitChanging how = TUnitChanging::Hide);
// What the window wants for the control apart from the level (true unless said otherwise).
void SetUnitChangingWanted(QObject *control, bool on);
// Applies the current level to every marked control of the window: the shown hook's work.
void ApplyOperationAuthority(QWidget *form);
// Applies the current level to every open window at once: called when the level changes.
void ApplyOperationAuthorityEverywhere();
// Installs ApplyOperationAuthority as the shown hook of MDI windows and dialogs.
void InstallOperationAuthority();

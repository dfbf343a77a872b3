#pragma once
// Where the shared dialogs appear: centred over the main window (over the screen without one).
class QWidget;

// left = main window's left + (its width - the dialog's width) / 2; top likewise.
void CentreOverMainWindow(QWidget *dialog);

// A window of its own (a dialog, not an MDI child) at its stored place, or centred over the main
// window when it has none; either way moved wholly onto the screen it would open on, as far as
// its size allows (its top-left corner stays visible).
void PlaceOnScreen(QWidget *window, bool stored, int left, int top);

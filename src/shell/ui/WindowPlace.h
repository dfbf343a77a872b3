#pragma once
// Where the shared dialogs appear: centred over the main window (over the screen without one).
class QWidget;

// left = main window's left + (its width - the dialog's width) / 2; top likewise.
void CentreOverMainWindow(QWidget *dialog);

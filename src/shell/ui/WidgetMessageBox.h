#pragma once
// The message table's box on screen: a modal QMessageBox with the buttons, icon and default
// button the flags ask for. Installed with MessageBoxSeam::Set at start-up.
#include "Msge.h"

class QMessageBox;

class TWidgetMessageBox : public IMessageBox {
public:
    int Show(const QString &title, const QString &text, int flags) override;
    // The box as Show builds it, before it runs (for the main window's own boxes and tests).
    static QMessageBox *Build(const QString &title, const QString &text, int flags);
};

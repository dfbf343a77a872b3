#pragma once
// What the proofreading windows share: their file dialogs (a seam tests answer), ON/OFF button
// pairs, small control makers, a unit transfer without a wait dialog, and the error box of a
// value that stops an action.
#include "TransferJob.h"

#include <QString>

#include <functional>

class IVmkForm;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ProofreadSeams {
// Open and save dialogs: start folder, filter, default extension in; chosen path out (empty:
// cancelled). The save dialog asks before overwriting.
using FileDialog = std::function<QString(QWidget *owner, const QString &folder, const QString &filter,
                                         const QString &extension)>;
FileDialog &OpenDialog();
FileDialog &SaveDialog();
}

// Two exclusive toggle buttons: ON and OFF, exactly one down.
struct TOnOff {
    QPushButton *on = nullptr;
    QPushButton *off = nullptr;
    bool IsOn() const;
    void Set(bool on);
};
TOnOff MakeOnOff(QWidget *parent, const char *onName, const char *offName, int x, int y);

QLabel *ProofPanel(QWidget *parent, const char *name, int x, int y, int w);
QLabel *ProofCaption(QWidget *parent, const char *name, const QString &text, int x, int y, int w = 110);
// A read-only field that opens the keypad.
QLineEdit *ProofEdit(QWidget *parent, const char *name, int tag, int x, int y, int w = 80);
QPushButton *ProofButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w = 76);

// A unit transfer of the window without a wait dialog (a monitor tick, a switch): kept as the
// window's work, done(code) on the GUI thread while the window exists. Null when no link.
TTransferJob *StartQuietJob(IVmkForm *owner, TTransferJob::TransferBody body, std::function<void(int)> done);

// A field that stops Regist, Transmit or Save: an error box that names it.
void FieldErrorBox(const QString &caption, const QString &field);
// The unit's copy of the operation count or distance could not be written.
void UnitCopyErrorBox(const QString &caption);

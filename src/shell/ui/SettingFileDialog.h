#pragma once
// The open and save dialogs of display-setting bundles (File > Setting files): extension "dss",
// starting in the program's folder; open takes existing files only, save asks before overwriting.
#include <QString>

class QFileDialog;
class QWidget;

QFileDialog *MakeSettingFileDialog(QWidget *owner, bool save, const QString &folder);

// An open or save dialog of one kind of file, as every window's file choice is made: open takes
// existing files only; save adds the extension to a name typed without one before it asks
// whether an existing file may be replaced, so the question is asked of the file written.
QFileDialog *MakeKindFileDialog(QWidget *owner, bool save, const QString &folder, const QString &filter,
                                const QString &extension);
// Shows such a dialog modally: the chosen file, empty when the user cancelled.
QString ChooseKindFile(QWidget *owner, bool save, const QString &folder, const QString &filter,
                       const QString &extension);
// Shows the dialog modally: the chosen file, empty when the user cancelled.
QString ChooseSettingBundleFile(QWidget *owner, bool save, const QString &folder);

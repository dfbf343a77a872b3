#pragma once
// The open and save dialogs of display-setting bundles (File > Setting files): extension "dss",
// starting in the program's folder; open takes existing files only, save asks before overwriting.
#include <QString>

class QFileDialog;
class QWidget;

QFileDialog *MakeSettingFileDialog(QWidget *owner, bool save, const QString &folder);
// Shows the dialog modally: the chosen file, empty when the user cancelled.
QString ChooseSettingBundleFile(QWidget *owner, bool save, const QString &folder);

#pragma once
// The file dialogs of the data-file tools and their report boxes, behind seams that tests answer.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What a data-file tool asks of its file dialog.
struct TDataFileDialog {
    bool Save = false;          // a save dialog (asks before overwriting); else an open dialog
    bool Multiple = false;      // several existing files at once (open only)
    QString Filter;             // the filter as shown: "VMK Data file(*.db)"
    QStringList Patterns;       // what it lets through: {"*.db"}
    QString DefaultSuffix;      // added to a typed name without extension
    QString Folder;             // the folder it opens in
    QString FileName;           // the proposed name (save)
};

// The chosen files (one for a single choice), or none when cancelled.
using TDataFileDialogRunner = std::function<QStringList(QWidget *owner, const TDataFileDialog &dialog)>;
// The dialogs the tools use; tests set their own, empty = the Qt file dialog.
TDataFileDialogRunner &DataFileDialogSeam();
QStringList RunDataFileDialog(QWidget *owner, const TDataFileDialog &dialog);

// "VMK Data file(*.db)" and its pattern: the day databases.
TDataFileDialog DayFileDialog(bool save, const QString &folder);

// A text of the window's language section (key), else the English default; "%1", "%2", ...
// are filled with the values in order. The values are numbers, so the text's own characters
// are never read as a format.
QString ToolText(const QString &section, const QString &key, const QString &english, const QList<int> &values = {});
// A warning box titled with the window's caption.
void ToolWarning(QWidget *window, const QString &text);

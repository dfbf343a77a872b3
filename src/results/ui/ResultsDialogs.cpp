/*
 * Gives the result windows two replaceable dialog calls, a keypad and a CSV save dialog; each
 * accessor returns a reference to a static function object, so assigning to it changes what later
 * callers run.
 */
#include "ResultsDialogs.h"

#include "VMKMasterAKeyN.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
// The numeric keypad: whole digits only, no unit text.
QString Keypad(QWidget *owner, const CsvGrid::DigitRange &range, const QString &text)
{
    return TAKeyN::Ask(owner, MakeKeyRange(range.min, range.max, 0, range.title, QString()), text);
}

QString PlainSaveDialog(QWidget *owner, const QString &startPath)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilter(QStringLiteral("CSV File (*.csv)"));
    dialog.setDirectory(QFileInfo(startPath).absolutePath());
    // Cancelling and accepting without a file both end as an empty text.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
}

TKeypadDialog &ResultsKeypad()
{
    static TKeypadDialog dialog = Keypad;
    return dialog;
}

TSaveDialog &CsvSaveDialog()
{
    static TSaveDialog dialog = PlainSaveDialog;
    return dialog;
}

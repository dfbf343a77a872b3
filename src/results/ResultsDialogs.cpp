/*
 * Gives the result windows a number entry and a CSV save prompt that can be swapped at run time.
 * Each accessor returns a reference to a static function object that starts as the plain Qt
 * dialog, so an assignment through it holds for every later call.
 */
#include "ResultsDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace {
// Until the shell's keypad exists: a plain number box with the same range and answer.
QString PlainKeypad(QWidget *owner, const CsvGrid::DigitRange &range, const QString &text)
{
    bool ok = false;
    const int value = QInputDialog::getInt(owner, range.title,
                                           QStringLiteral("%1 - %2").arg(range.min).arg(range.max),
                                           CsvGrid::Number(text), range.min, range.max, 1, &ok);
    // Cancel gives an empty text, so it stays distinct from an entered 0.
    return ok ? QString::number(value) : QString();
}

QString PlainSaveDialog(QWidget *owner, const QString &startPath)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilter(QStringLiteral("CSV File (*.csv)"));
    // Only the folder of startPath is used.
    dialog.setDirectory(QFileInfo(startPath).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
}

TKeypadDialog &ResultsKeypad()
{
    static TKeypadDialog dialog = PlainKeypad;
    return dialog;
}

TSaveDialog &CsvSaveDialog()
{
    static TSaveDialog dialog = PlainSaveDialog;
    return dialog;
}

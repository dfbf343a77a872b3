/*
 * Asks the user for a file and for what to write there, and completes the path to suit that kind.
 * A function set in the seam answers in place of the dialog, and its choice is returned unaltered.
 */
#include "WaveSaveDialog.h"

#include "ProductionDate.h"
#include "WaveExports.h"

#include <QFileDialog>
#include <QFileInfo>

TWaveSaveDialog &WaveSaveDialogSeam()
{
    static TWaveSaveDialog seam;
    return seam;
}

TWaveSaveChoice RunWaveSaveDialog(QWidget *owner, const QString &folder)
{
    if (WaveSaveDialogSeam())
        return WaveSaveDialogSeam()(owner, folder);
    const QString db = DayFileExtension();
    const QStringList filters = {
        QStringLiteral("Wave file(*.%1)").arg(db),
        QStringLiteral("Envelope wave file(*.%1)").arg(db),
        QStringLiteral("CSV file(*.csv)"),
    };
    QFileDialog dialog(owner);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    TWaveSaveChoice choice;
    // The filters must stay in WAVE_SAVE_* order: CSV at index 2 gives 3. A filter not found gives
    // -1 + 1 = 0, which the next check turns into WAVE_SAVE_WAVES.
    choice.Kind = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.Kind < WAVE_SAVE_WAVES)
        choice.Kind = WAVE_SAVE_WAVES;
    choice.Path = dialog.selectedFiles().first();
    if (choice.Kind == WAVE_SAVE_CSV)
        choice.Path = WaveExports::CsvFileName(choice.Path);
    else if (QFileInfo(choice.Path).suffix().isEmpty())
        choice.Path += QLatin1Char('.') + db;
    return choice;
}

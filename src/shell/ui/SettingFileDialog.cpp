/*
 * Builds and runs the file dialogs for opening and saving. The Make functions only configure a
 * dialog and leave it to the caller or its owner to free; the Choose functions run one modally and
 * return the path. The setting-file pair reuses the general maker with its own extension, filter
 * and object names.
 */
#include "SettingFileDialog.h"

#include <QFileDialog>

#include <memory>

QFileDialog *MakeKindFileDialog(QWidget *owner, bool save, const QString &folder, const QString &filter,
                                const QString &extension)
{
    auto *dialog = new QFileDialog(owner);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open: an existing file only. Save: any name, and the dialog asks before one is overwritten.
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    // The suffix is given without a dot: "panel" typed in a save dialog with extension "dss"
    // becomes "panel.dss".
    dialog->setDefaultSuffix(extension);
    dialog->setNameFilter(filter);
    dialog->setDirectory(folder);
    return dialog;
}

QString ChooseKindFile(QWidget *owner, bool save, const QString &folder, const QString &filter,
                       const QString &extension)
{
    // Freed on return; otherwise each choice would leave a dialog behind until its owner goes.
    std::unique_ptr<QFileDialog> dialog(MakeKindFileDialog(owner, save, folder, filter, extension));
    // Acceptance without a selected file counts as a cancel, which also keeps constFirst off an
    // empty list.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

QFileDialog *MakeSettingFileDialog(QWidget *owner, bool save, const QString &folder)
{
    const QString extension = QStringLiteral("dss");
    QFileDialog *dialog = MakeKindFileDialog(owner, save, folder,
                                             QStringLiteral("Form configuration file(*.%1)").arg(extension), extension);
    dialog->setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    return dialog;
}

QString ChooseSettingBundleFile(QWidget *owner, bool save, const QString &folder)
{
    std::unique_ptr<QFileDialog> dialog(MakeSettingFileDialog(owner, save, folder));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

#include "SettingFileDialog.h"

#include <QFileDialog>

#include <memory>

QFileDialog *MakeSettingFileDialog(QWidget *owner, bool save, const QString &folder)
{
    const QString extension = QStringLiteral("dss");
    auto *dialog = new QFileDialog(owner);
    dialog->setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open: an existing file only. Save: any name, and the dialog asks before one is overwritten.
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->setDefaultSuffix(extension);
    dialog->setNameFilter(QStringLiteral("Form configuration file(*.%1)").arg(extension));
    dialog->setDirectory(folder);
    return dialog;
}

QString ChooseSettingBundleFile(QWidget *owner, bool save, const QString &folder)
{
    std::unique_ptr<QFileDialog> dialog(MakeSettingFileDialog(owner, save, folder));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

/*
 * Shows the file dialogs and warning boxes of the data-file tools and prepares their texts. A tool
 * describes its dialog in a TDataFileDialog, and RunDataFileDialog hands that to the installed
 * seam or, without one, to a Qt dialog. An empty list means cancelled in both cases.
 */
#include "DataFileDialogs.h"

#include "Language.h"
#include "Msge.h"
#include "ProductionDate.h"

#include <QFileDialog>
#include <QWidget>

namespace {
QStringList QtFileDialog(QWidget *owner, const TDataFileDialog &d)
{
    QFileDialog dialog(owner);
    // The shown filter keeps its own words; the patterns in the last parentheses do the filtering.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    // Gives, for example, "Old data file(*.dnd, *.dgi) (*.dnd *.dgi)": Qt takes the patterns from
    // the last parentheses, separated by spaces.
    dialog.setNameFilter(d.Filter + QStringLiteral(" (") + d.Patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    dialog.setDirectory(d.Folder);
    if (!d.DefaultSuffix.isEmpty())
        dialog.setDefaultSuffix(d.DefaultSuffix);
    if (d.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(d.Multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // Comes after setDirectory, as a bare name is looked up in the dialog's current folder.
    if (!d.FileName.isEmpty())
        dialog.selectFile(d.FileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
}

TDataFileDialogRunner &DataFileDialogSeam()
{
    static TDataFileDialogRunner runner;
    return runner;
}

QStringList RunDataFileDialog(QWidget *owner, const TDataFileDialog &dialog)
{
    QStringList chosen = DataFileDialogSeam() ? DataFileDialogSeam()(owner, dialog) : QtFileDialog(owner, dialog);
    // A seam may answer with more files than asked for; cutting the list lets a single-choice
    // caller rely on one file at most.
    if (!dialog.Multiple && chosen.size() > 1)
        chosen = chosen.mid(0, 1);
    return chosen;
}

TDataFileDialog DayFileDialog(bool save, const QString &folder)
{
    TDataFileDialog d;
    d.Save = save;
    // Several files make sense for opening alone; a save has one target.
    d.Multiple = !save;
    d.Filter = QStringLiteral("VMK Data file(*.%1)").arg(DayFileExtension());
    d.Patterns = {QStringLiteral("*.") + DayFileExtension()};
    d.DefaultSuffix = DayFileExtension();
    d.Folder = folder;
    return d;
}

QString ToolText(const QString &section, const QString &key, const QString &english, const QList<int> &values)
{
    const QString text = Language ? Language->GetText(section, key, english) : english;
    // Fills %1..%9 by hand: a translated text with a stray "%" stays as it is.
    QString out;
    out.reserve(text.size() + 16);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1')
            && text[i + 1] <= QLatin1Char('9')) {
            // "%1" is index 0. Just one digit is read, so "%12" is value 1 followed by "2", and a
            // placeholder without a value, such as "%3" with two values, stays in the text.
            const int k = text[i + 1].digitValue() - 1;
            if (k < values.size()) {
                out += QString::number(values[k]);
                ++i;
                continue;
            }
        }
        out += c;
    }
    // Texts carry their line breaks as a backslash and an "n", in the English defaults as well,
    // and become real breaks here.
    out.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return out;
}

void ToolWarning(QWidget *window, const QString &text)
{
    MessageBoxSeam::Current().Show(window ? window->windowTitle() : QString(), text,
                                   MessageBoxFlags::IconExclamation | MessageBoxFlags::SetForeground);
}

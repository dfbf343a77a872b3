#include "ToolsWindows.h"

#include "ToolBackupView.h"
#include "ToolTable.h"
#include "VMKMasterCMainC.h"
#include "VMKMasterCQuad.h"
#include "VMKMasterCTool.h"
#include "VMKMasterCToolC.h"
#include "VMKMasterCToolI.h"
#include "VMKMasterCToolN.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QFileDialog>

#include <memory>

QWidget *ProofreadWindowFor(int toolKind, int unit, QWidget *owner, int tag)
{
    switch (toolKind) {
    case 0:
    case 3:
    case 4: return TCToolC::CreateForUnit(unit, owner, tag, toolKind);
    case 1: return TCToolI::CreateForUnit(unit, owner, tag);
    case 2:
    case 5:
    case 6: return TCToolN::CreateForUnit(unit, owner);
    default: return nullptr;
    }
}

QFileDialog *MakeToolTableDialog(QWidget *owner, const QString &startFolder)
{
    auto *dialog = new QFileDialog(owner, QString(), startFolder, QStringLiteral("Tool table file (*.tlst)"));
    dialog->setObjectName(QStringLiteral("OpenDialog_ToolTable"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("tlst"));
    return dialog;
}

QString ChooseToolTableFile(const QString &startFolder)
{
    std::unique_ptr<QFileDialog> dialog(MakeToolTableDialog(QApplication::activeWindow(), startFolder));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().constFirst();
}

void RegisterToolsWindows(TWindowRegistry &registry)
{
    // Every tool table pick (program editor, wizard, simulation, tool windows) opens this dialog;
    // tests answer the seam themselves.
    ToolTableDialogSeam() = [](const QString &startFolder) { return ChooseToolTableFile(startFolder); };
    registry.Register(
        6050, [](QWidget *owner) -> QWidget * { return new TCTool(owner); },
        [] { return static_cast<QWidget *>(CTool.data()); });
    // The amplifier calibration: created anew each time, shown modally by the menu.
    registry.Register(
        5020, [](QWidget *owner) -> QWidget * { return new TCMainC(owner); },
        [] { return static_cast<QWidget *>(CMainC.data()); });
    registry.Register(
        8100, [](QWidget *owner) -> QWidget * { return new TCQuad(owner); },
        [] { return static_cast<QWidget *>(CQuad.data()); });
    // The tool window's Proofread: the window that fits the tool kind, modal over the tool window.
    ToolWindowSeams::ProofreadFactory() = [](int kind, int unit, QWidget *owner, int tag) -> QWidget * {
        return ProofreadWindowFor(kind, unit, owner, tag);
    };
    // The backup window's Tool view: one backup view at a time, like the menu's rule for 6050.
    ToolBackupView::OpenerSeam() = [](QWidget *owner, const STBACKUPIMAGE &image) -> QWidget * {
        if (CTool && CTool->Tag() == 1000)
            CTool->close();
        TCTool *w = TCTool::CreateBackupView(ToolBackupView::ToolRecordOf(image), owner);
        if (Main)
            Main->ShowChild(w);
        else
            w->show();
        return w;
    };
}

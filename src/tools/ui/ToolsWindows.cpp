#include "ToolsWindows.h"

#include "ToolBackupView.h"
#include "VMKMasterCTool.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

void RegisterToolsWindows(TWindowRegistry &registry)
{
    registry.Register(
        6050, [](QWidget *owner) -> QWidget * { return new TCTool(owner); },
        [] { return static_cast<QWidget *>(CTool.data()); });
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

#include "ToolsWindows.h"

#include "VMKMasterCTool.h"
#include "WindowRegistry.h"

void RegisterToolsWindows(TWindowRegistry &registry)
{
    registry.Register(
        6050, [](QWidget *owner) -> QWidget * { return new TCTool(owner); },
        [] { return static_cast<QWidget *>(CTool.data()); });
}

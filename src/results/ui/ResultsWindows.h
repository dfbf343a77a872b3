#pragma once
// The windows of this subsystem, registered with the main window's tag-to-window registry.
class TWindowRegistry;

void RegisterResultsWindows(TWindowRegistry &registry);

#pragma once
// The shell's own windows, registered with the main window's tag-to-window registry.
class TWindowRegistry;

void RegisterShellWindows(TWindowRegistry &registry);

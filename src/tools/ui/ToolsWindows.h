#pragma once
// The windows of this subsystem, registered with the main window's tag-to-window registry.
class QWidget;
class TWindowRegistry;

void RegisterToolsWindows(TWindowRegistry &registry);
// The proofread window of a tool kind (TDKind): 0, 3, 4 with the tool's own microcontroller, 1
// without, 2, 5, 6 the current tool; null for another kind. tag 1000: a backup view.
QWidget *ProofreadWindowFor(int toolKind, int unit, QWidget *owner, int tag);

class QFileDialog;
class QString;
// The tool table pick's file dialog (open, an existing "tlst" file, starting in the given
// folder); ChooseToolTableFile shows it modally: the chosen path, empty when cancelled. The
// registration makes it the dialog of every tool table pick.
QFileDialog *MakeToolTableDialog(QWidget *owner, const QString &startFolder);
QString ChooseToolTableFile(const QString &startFolder);

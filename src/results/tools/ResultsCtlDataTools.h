#pragma once
// The data-file tools' commands of varomek-resultsctl.
#include <QStringList>

// Runs the command when it is one of these: the tool's exit code (0 done, 1 something failed,
// 2 bad use, 130 cancelled); -1 when the command is not one of them.
int RunDataToolCommand(const QStringList &args);
// Their lines of the usage text.
const char *DataToolUsage();

#pragma once
// The service record verbs of varomek-maintctl: a unit's alarm history as the window explains
// it (and its CSV file), and the operation history.
#include "WinComms.h"

#include <QStringList>

#include <functional>

// command: the verb; args: its arguments. The tool's exit code (0 done, 1 failed, 2 bad use),
// or -1 when the verb is not one of these.
int RunServiceVerb(TWinComms &comms, const std::function<bool()> &openLink, const QString &command,
                   const QStringList &args);
const char *ServiceVerbsUsage();

#pragma once
// The debug verbs of varomek-maintctl: the windows' views of a unit's EEPROM pages, its clear
// command, the transmission-rate run and the strain-gauge amplifier commands.
#include "WinComms.h"

#include <QStringList>

#include <functional>

// The tool's exit code (0 done, 1 failed, 2 bad use), or -1 when the verb is not one of these.
int RunDebugVerb(TWinComms &comms, const std::function<bool()> &openLink, const QString &command,
                 const QStringList &args);
const char *DebugVerbsUsage();

#pragma once
// varomek-maintctl's manual-run verbs: execute (a program sequence on one unit) and
// execute-multi (program sets on many units by broadcast).
#include <QStringList>

class TWinComms;

const char *RunVerbsUsage();
// -1: not a run verb. Else the exit code (0 done, 1 failed, 2 bad use).
int RunVerb(TWinComms &comms, const QString &command, QStringList args);

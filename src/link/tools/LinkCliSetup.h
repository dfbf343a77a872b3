#pragma once
// varomek-linkcli's verbs for a unit's setup: programs, program tables, judge and zone tables,
// the tool record, the tool proofread words and the tool relay (LinkCliSetup.cpp).
#include <QStringList>

class TWinComms;

// The verbs' lines of the usage text.
const char *SetupVerbsUsage();
// Runs args[0] when it is one of these verbs (args[1] is the unit, already checked to be 1..32):
// *handled = true and the exit code (0 done, 1 the transfer failed, 2 bad arguments).
int RunSetupVerb(TWinComms &comms, const QStringList &args, bool *handled);

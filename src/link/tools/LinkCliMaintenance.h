#pragma once
// varomek-linkcli's maintenance, diagnostic and amplifier verbs (LinkCliMaintenance.cpp).
#include <QStringList>

class TWinComms;

// The verbs' lines of the usage text.
const char *MaintenanceVerbsUsage();
// Runs args[0] when it is one of these verbs (args[1] is the unit, already checked to be 1..32):
// *handled = true and the exit code (0 done, 1 the transfer failed, 2 bad arguments).
int RunMaintenanceVerb(TWinComms &comms, const QStringList &args, bool *handled);

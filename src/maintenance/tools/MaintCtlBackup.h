#pragma once
// The backup verbs of varomek-maintctl.
#include "TransferHost.h"
#include "WinComms.h"

#include <QStringList>

// args: the verb and its arguments after "backup". The tool's exit code: 0 done, 1 failed,
// 2 bad use, 3 a check found counted differences, 130 cancelled.
int RunBackupVerb(TWinComms &comms, TTransferHostValues &host, const QStringList &args);
const char *BackupVerbsUsage();

#pragma once
// Starting a unit transfer from a window: the job runs on its worker, the window keeps it as its
// running work (a close cancels it and waits), and a progress display with Cancel watches it.
#include "TransferJob.h"

class IProgressView;
class IVmkForm;

// view: the display of the job's progress; null = a new wait dialog (message, bar, Cancel).
// comms: null = the program's controller access object. Null when the job could not start.
TTransferJob *StartTransferJob(IVmkForm *owner, IProgressView *view, TTransferJob::TransferBody body,
                               TWinComms *comms = nullptr);

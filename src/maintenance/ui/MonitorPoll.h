#pragma once
// A monitor's poll as a transfer job: the reads run on the job's worker, the result comes back to
// the window on the GUI thread. No wait dialog: a poll is short and repeats; the window keeps the
// job as its running work, so a close cancels it and waits for its end.
#include "TransferJob.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class IVmkForm;

// Starts body on a worker for the window; done(job) follows on the GUI thread (also after a
// cancel) while the window exists. Null when no link or the job could not start.
// detached: the job is not the window's work, so a close never waits for it (a monitor's poll
// reads only); the program waits for such jobs before the link goes (WaitForDetachedWrites).
TTransferJob *StartMonitorJob(IVmkForm *owner, TTransferJob::TransferBody body, std::function<void(int code)> done,
                              bool detached = false);

template <class R>
TTransferJob *StartMonitorRead(IVmkForm *owner, std::function<R(TWinComms &)> read,
                               std::function<void(const R &, bool cancelled)> done, bool detached = true)
{
    auto result = std::make_shared<R>();
    return StartMonitorJob(
        owner,
        [result, read](TTransferContext &cx) {
            *result = read(cx.Comms());
            return 0;
        },
        [result, done](int code) { done(*result, code == TWorkerJob::CancelledCode); }, detached);
}

// One write that must reach the unit even when the window that asks for it is going: the job
// belongs to no window and ignores cancels. WaitForDetachedWrites bounds the wait at program end,
// before the link goes.
void StartDetachedWrite(std::function<void(TWinComms &)> write);
// Waits (bounded) for every detached job, e.g. for the releases of a window's forced inputs.
void WaitForDetachedWrites(int limitMs);
// Before the link goes (program end, tests): cancels the detached reads and waits until every
// detached job has ended; a job left running would use the link after it is gone.
void EndDetachedJobs();

// A job of no window's, kept with the detached jobs so the link outlives it. read: cancelled when
// the link goes (a write runs to its end). Null when no link or it could not start.
TTransferJob *StartDetachedJob(TTransferJob::TransferBody body, bool read);

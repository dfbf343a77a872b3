/*
 * Runs queued items one at a time: Push and the end of each job both call Next, which does nothing
 * while a job is held.
 */
#include "OrderedJobs.h"

#include "MonitorPoll.h"

void TOrderedJobs::Push(TTransferJob::TransferBody body, std::function<void(int code)> done)
{
    queue_.push_back({std::move(body), std::move(done)});
    Next();
}

void TOrderedJobs::Next()
{
    if (job_ || queue_.empty())
        return;
    TItem item = std::move(queue_.front());
    queue_.pop_front();
    auto done = std::move(item.done);
    job_ = StartMonitorJob(owner_, std::move(item.body), [this, done](int code) {
        // Cleared before done, so a Push made inside done can start its job at once.
        job_ = nullptr;
        if (done)
            done(code);
        Next();
    });
    if (!job_) {
        if (done)
            done(TWorkerJob::CancelledCode);
        Next();
    }
}

void TOrderedJobs::Drop(int waitMs)
{
    queue_.clear();
    if (job_)
        job_->WaitForEnd(waitMs);
}

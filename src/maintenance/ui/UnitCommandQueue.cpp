/*
 * Keeps one line of commands and polls and runs its front item as a detached job. The end of each
 * job starts the next one, and a released line deletes itself once nothing runs or waits.
 */
#include "UnitCommandQueue.h"

#include "MonitorPoll.h"
#include "TransferCleanup.h"

TUnitCommandQueue::~TUnitCommandQueue() = default;

void TUnitCommandQueue::Push(TTransferJob::TransferBody body, QObject *context, std::function<void(int)> done,
                             bool mustReach)
{
    if (released_ && !mustReach)
        return;
    int at = items_.size();
    // Steps back over the polls at the tail: with a command and two polls waiting, the new item
    // goes to index 1, behind the earlier command.
    while (at > 0 && items_.at(at - 1).poll)
        --at;
    items_.insert(at, Item {std::move(body), context, std::move(done), mustReach, false});
    if (running_ && runningPoll_)
        running_->Cancel();
    if (!running_)
        Next();
}

void TUnitCommandQueue::PushPoll(TTransferJob::TransferBody body, QObject *context, std::function<void(int)> done)
{
    if (released_)
        return;
    items_.append(Item {std::move(body), context, std::move(done), false, true});
    if (!running_)
        Next();
}

void TUnitCommandQueue::DropOptional()
{
    // Only waiting items go, without a call to their done; a running job is left alone.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const Item &i) { return !i.mustReach; }),
                 items_.end());
}

void TUnitCommandQueue::Release()
{
    released_ = true;
    DropOptional();
    if (Idle())
        deleteLater();
}

void TUnitCommandQueue::Next()
{
    while (!items_.isEmpty() && !running_) {
        Item item = items_.takeFirst();
        TTransferJob::TransferBody body = item.body;
        if (item.mustReach)
            body = [inner = std::move(item.body)](TTransferContext &cx) {
                TTransferCleanup cleanup;
                return inner(cx);
            };
        TTransferJob *job = StartDetachedJob(std::move(body), !item.mustReach);
        if (!job) {
            // A job that could not start reports -1, and the loop goes on so the line does not
            // stall.
            if (item.context && item.done)
                item.done(-1);
            continue;
        }
        running_ = job;
        runningPoll_ = item.poll;
        connect(job, &TWorkerJob::Finished, this, [this, context = item.context, done = item.done](int code) {
            // Cleared before done, so a Push from done may start a job; Next then finds it running
            // and returns.
            running_ = nullptr;
            runningPoll_ = false;
            if (context && done)
                done(code);
            Next();
            if (released_ && Idle())
                deleteLater();
        });
    }
}

#pragma once
// A window's unit operations in the order they were asked for: one transfer job at a time, the
// next started when the last has ended (a forcing mode before the bits it lets through, a DAC
// before the restore that follows it).
#include "TransferJob.h"

#include <QPointer>

#include <deque>
#include <functional>

class IVmkForm;

class TOrderedJobs {
public:
    explicit TOrderedJobs(IVmkForm *owner) : owner_(owner) {}
    // body runs on the worker; done (optional) on the GUI thread with body's result, or with
    // TWorkerJob::CancelledCode.
    void Push(TTransferJob::TransferBody body, std::function<void(int code)> done = {});
    bool Busy() const { return job_ || !queue_.empty(); }
    // Waits (bounded) for the running job; the queued ones are dropped.
    void Drop(int waitMs);

private:
    void Next();
    struct TItem {
        TTransferJob::TransferBody body;
        std::function<void(int)> done;
    };
    IVmkForm *owner_;
    std::deque<TItem> queue_;
    QPointer<TTransferJob> job_;
};

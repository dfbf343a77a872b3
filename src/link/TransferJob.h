#pragma once
// A unit transfer (any sequence of TWinComms calls) on a worker thread, so the GUI thread and the
// collection timer never wait on a line. Each word access still takes the line on its own, so
// the receive threads poll between two accesses; a cancel is seen before the next access and
// ends fixed waits early; the unit handshakes the transfer takes are held in the job's name.
#include "WinComms.h"
#include "WorkerJob.h"

#include <functional>

class TTransferJob;

// A new owner number for the handshakes of one transfer (a job's, or a tool's own scope).
uint64_t NewTransferOwner();

// What a transfer body gets: the link, the job's progress and its cancel.
class TTransferContext : public IProgress, public ITransferScope {
public:
    TTransferContext(TWinComms &comms, TTransferJob &job, IProgress &progress);
    ~TTransferContext() override;
    TTransferContext(const TTransferContext &) = delete;
    TTransferContext &operator=(const TTransferContext &) = delete;

    TWinComms &Comms() { return comms_; }
    // Short text for the window to show beside the result code.
    void SetText(const QString &text);

    // IProgress
    void StartProgress(int maximum) override { progress_.StartProgress(maximum); }
    void StepProgress() override { progress_.StepProgress(); }
    void StartSubProgress(int maximum) override { progress_.StartSubProgress(maximum); }
    void StepSubProgress() override { progress_.StepSubProgress(); }
    void SetMessage(const QString &text) override { progress_.SetMessage(text); }
    bool Cancelled() override { return progress_.Cancelled(); }

    // ITransferScope
    bool CancelRequested() override { return progress_.Cancelled(); }
    uint64_t Owner() const override { return owner_; }

private:
    TWinComms &comms_;
    TTransferJob &job_;
    IProgress &progress_;
    uint64_t owner_;
    ITransferScope *outer_;
};

class TTransferJob : public TWorkerJob {
    Q_OBJECT
public:
    using TransferBody = std::function<int(TTransferContext &cx)>;

    explicit TTransferJob(TWinComms &comms, QObject *parent = nullptr);
    // The body runs on the worker with the context set for every TWinComms call it makes.
    bool Start(TransferBody body);
    TWinComms &Comms() { return comms_; }

private:
    TWinComms &comms_;
};

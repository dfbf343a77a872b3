#include "MonitorPoll.h"

#include "TransferCleanup.h"
#include "VmkForm.h"

#include <QElapsedTimer>
#include <QList>

namespace {
QList<QPointer<TTransferJob>> &DetachedJobs()
{
    static QList<QPointer<TTransferJob>> jobs;
    return jobs;
}
}

TTransferJob *StartMonitorJob(IVmkForm *owner, TTransferJob::TransferBody body, std::function<void(int code)> done,
                              bool detached)
{
    if (!owner || !WinComms || !body)
        return nullptr;
    auto *job = new TTransferJob(*WinComms, detached ? nullptr : owner->FormWidget());
    // The window's context: a window gone meanwhile hears nothing.
    QObject::connect(job, &TWorkerJob::Finished, owner->FormWidget(), [done](int code) {
        if (done)
            done(code);
    });
    QObject::connect(job, &TWorkerJob::Finished, job, &QObject::deleteLater);
    if (detached) {
        // A detached read may be cancelled when the link goes; a detached write never is.
        job->setProperty("vmkDetachedRead", true);
        DetachedJobs().removeAll(QPointer<TTransferJob>());
        DetachedJobs().append(job);
    } else {
        owner->GuardJob(job, nullptr);
    }
    if (!job->Start(std::move(body))) {
        delete job;
        return nullptr;
    }
    return job;
}

void StartDetachedWrite(std::function<void(TWinComms &)> write)
{
    if (!WinComms || !write)
        return;
    auto *job = new TTransferJob(*WinComms);
    QObject::connect(job, &TWorkerJob::Finished, job, &QObject::deleteLater);
    DetachedJobs().removeAll(QPointer<TTransferJob>());
    DetachedJobs().append(job);
    job->Start([write](TTransferContext &cx) {
        TTransferCleanup cleanup;
        write(cx.Comms());
        return 0;
    });
}

void WaitForDetachedWrites(int limitMs)
{
    QElapsedTimer t;
    t.start();
    for (const QPointer<TTransferJob> &job : DetachedJobs())
        if (job)
            job->WaitForEnd(std::max<int>(0, limitMs - int(t.elapsed())));
    DetachedJobs().removeAll(QPointer<TTransferJob>());
}

void EndDetachedJobs()
{
    // Reads stop at their next access once cancelled; writes run to their end. Each access is
    // bounded by the line's time-out and retries, so the wait ends; the link must not go before.
    for (const QPointer<TTransferJob> &job : DetachedJobs())
        if (job && job->property("vmkDetachedRead").toBool())
            job->Cancel();
    for (const QPointer<TTransferJob> &job : DetachedJobs())
        if (job)
            job->WaitForEnd(-1);
    DetachedJobs().removeAll(QPointer<TTransferJob>());
}

TTransferJob *StartDetachedJob(TTransferJob::TransferBody body, bool read)
{
    if (!WinComms || !body)
        return nullptr;
    auto *job = new TTransferJob(*WinComms);
    QObject::connect(job, &TWorkerJob::Finished, job, &QObject::deleteLater);
    if (read)
        job->setProperty("vmkDetachedRead", true);
    DetachedJobs().removeAll(QPointer<TTransferJob>());
    DetachedJobs().append(job);
    if (!job->Start(std::move(body))) {
        DetachedJobs().removeAll(QPointer<TTransferJob>(job));
        delete job;
        return nullptr;
    }
    return job;
}

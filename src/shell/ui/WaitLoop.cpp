/*
 * Both runners put up a wait dialog, name it in AWait and register the work with the window, so
 * that a close of the window turns into a cancel. RunWaitLoop calls the steps itself and pumps
 * events between them; RunWorkerWait hands the body to a job and sits in a local event loop until
 * it finishes. A shared guard undoes the set-up on return or throw.
 */
#include "WaitLoop.h"

#include "VMKMasterAWait.h"
#include "WindowWork.h"
#include "WorkerJob.h"

#include <QEventLoop>

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace {
struct TLoopGuard {
    QPointer<QWidget> window;
    QPointer<TAWait> wait;
    std::unique_ptr<TWindowWork> work;
    // The body runs before the members are destroyed, so the dialog is closed first and the work
    // entry is released after it.
    ~TLoopGuard()
    {
        if (wait)
            wait->CloseWait();
    }
};
}

TWaitLoopResult RunWaitLoop(QWidget *window, uint8_t mask, int steps, const TWaitStep &step)
{
    TWaitLoopResult result;
    TLoopGuard guard;
    guard.window = window;
    guard.wait = new TAWait(mask, window);
    AWait = guard.wait;
    guard.wait->StartProgress(steps);
    QPointer<TAWait> wait = guard.wait;
    guard.work = std::make_unique<TWindowWork>(window, [wait] {
        if (wait)
            wait->SetCancelFlag();
    });
    for (int i = 0; i < steps; ++i) {
        // The raw pointer only tells whether a window was given; the QPointer tells whether it
        // still lives. Tested before the dialog, so a lost window is not reported as a cancel.
        if (window && !guard.window) {
            result.windowGone = true;
            break;
        }
        if (!guard.wait || guard.wait->Cancelled()) {
            result.cancelled = true;
            break;
        }
        if (!step(i, *guard.wait)) {
            result.failed = true;
            break;
        }
        // Counted before events run: a Cancel during the pass after index 1 gives done 2.
        ++result.done;
        QCoreApplication::processEvents();
        if (window && !guard.window) {
            result.windowGone = true;
            break;
        }
        if (guard.wait)
            guard.wait->StepProgress();
    }
    return result;
}

TWaitLoopResult RunWorkerWait(QWidget *window, uint8_t mask, const TWorkerWaitBody &body)
{
    TWaitLoopResult result;
    // Not the window's child: the body ends before the job goes, whatever happens to the window.
    TWorkerJob job;
    TLoopGuard guard;
    guard.window = window;
    guard.wait = new TAWait(mask, window);
    AWait = guard.wait;
    guard.wait->StartProgress(0);
    job.Watch(guard.wait);
    // The window's work entry ends only at the next event pass, after this frame has gone: a
    // close in between must find the job gone, not call into it.
    QPointer<TWorkerJob> cancelJob(&job);
    guard.work = std::make_unique<TWindowWork>(window, [cancelJob] {
        if (cancelJob)
            cancelJob->Cancel();
    });
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&job, &TWorkerJob::Finished, &loop, &QEventLoop::quit);
    if (!job.Start([&body, &ok](IProgress &progress) {
            ok = body(progress);
            return ok ? 0 : -1;
        }))
        return result;
    // A quit sent before exec has no effect, so entering the loop for a finished job could wait
    // for ever.
    if (!job.Done())
        loop.exec();
    result.done = ok ? 1 : 0;
    // A cancelled body that returns false sets both failed and cancelled.
    result.failed = !ok;
    result.cancelled = job.Code() == TWorkerJob::CancelledCode;
    result.windowGone = window && !guard.window;
    return result;
}

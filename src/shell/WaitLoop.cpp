#include "WaitLoop.h"

#include "VMKMasterAWait.h"
#include "VmkForm.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// Ends the window's work once control is back in the event loop that ran the handler: a deferred
// delete is carried out only there (not in a message box's loop the caller opens next), so a
// close that waited for the work cannot free the window under the caller.
void EndWorkLater(const QPointer<QWidget> &window, int id)
{
    auto *token = new QObject;
    QObject::connect(token, &QObject::destroyed, [window, id] {
        if (window)
            if (IVmkForm *form = IVmkForm::Of(window.data()))
                form->EndWork(id);
    });
    token->deleteLater();
}

struct TLoopGuard {
    QPointer<QWidget> window;
    QPointer<TAWait> wait;
    int work = 0;
    ~TLoopGuard()
    {
        if (wait)
            wait->CloseWait();
        if (work)
            EndWorkLater(window, work);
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
    if (IVmkForm *form = IVmkForm::Of(window)) {
        QPointer<TAWait> wait = guard.wait;
        guard.work = form->BeginWork([wait] {
            if (wait)
                wait->SetCancelFlag();
        });
    }
    for (int i = 0; i < steps; ++i) {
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

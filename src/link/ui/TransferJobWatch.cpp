#include "TransferJobWatch.h"

#include "VMKMasterAWait.h"
#include "VmkForm.h"

TTransferJob *StartTransferJob(IVmkForm *owner, IProgressView *view, TTransferJob::TransferBody body,
                               TWinComms *comms)
{
    TWinComms *link = comms ? comms : WinComms;
    if (!owner || !link || !body)
        return nullptr;
    QWidget *window = owner->FormWidget();
    auto *job = new TTransferJob(*link, window);
    // The job goes with its notification; the window's guard holds it until then.
    QObject::connect(job, &TWorkerJob::Finished, job, &QObject::deleteLater);
    if (!view) {
        // Message, main bar and Cancel, as uploads and transfers show them.
        auto *wait = new TAWait(WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel, window);
        AWait = wait;
        view = wait;
    }
    owner->GuardJob(job, view);
    job->Start(std::move(body));
    return job;
}

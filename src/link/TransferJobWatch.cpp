#include "TransferJobWatch.h"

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
    owner->GuardJob(job, view ? view : MakePlainProgressView(window, QStringLiteral("During processing...")));
    job->Start(std::move(body));
    return job;
}

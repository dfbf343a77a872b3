/*
 * Reads or writes a unit's network item as a transfer job behind a wait dialog. The body runs on
 * the job's worker and returns a code, which the Finished handler turns into the show call or a
 * message. The handler is tied to the context object, so nothing is shown once that object is
 * destroyed.
 */
#include "UnitNetItemJobs.h"

#include "Msge.h"
#include "TransferJobWatch.h"
#include "UnitNetItem.h"
#include "WorkerJob.h"

#include <array>
#include <memory>

void ReceiveUnitNetItem(IVmkForm *window, QObject *context, int unit,
                        std::function<void(const uint16_t *words)> show)
{
    // The body and the handler share this buffer, so it outlives this function and lasts until
    // both are gone.
    auto words = std::make_shared<std::array<uint16_t, 8>>();
    TTransferJob *job = StartTransferJob(window, nullptr, [unit, words](TTransferContext &cx) {
        return TUnitNetItem::Receive(cx.Comms(), unit, words->data());
    });
    if (!job)
        return;
    QObject::connect(job, &TWorkerJob::Finished, context, [words, show = std::move(show)](int code) {
        if (code == TWorkerJob::CancelledCode)
            return;
        if (code != TUnitNetItem::Done) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        show(words->data());
    });
}

void TransmitUnitNetItem(IVmkForm *window, QObject *context, int unit,
                         std::function<int(TWinComms &comms)> transmit)
{
    TTransferJob *job = StartTransferJob(window, nullptr, [transmit = std::move(transmit)](TTransferContext &cx) {
        return transmit(cx.Comms());
    });
    if (!job)
        return;
    QObject::connect(job, &TWorkerJob::Finished, context, [unit](int code) {
        if (code == TWorkerJob::CancelledCode || !Msge)
            return;
        if (code == TUnitNetItem::Done)
            Msge->WarningFormat(138, unit);
        else
            Msge->Warning(6);
    });
}

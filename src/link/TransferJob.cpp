/*
 * Runs a transfer body on the job's worker, with a context that is the current link scope from its
 * construction until its destruction, when the previous scope returns.
 */
#include "TransferJob.h"

#include <atomic>

namespace {
// Job owners are even numbers; threads outside a job own their handshakes by odd ones.
std::atomic<uint64_t> gNextOwner{2};
}

// Steps of two from 2 keep the numbers even: 2, 4, 6.
uint64_t NewTransferOwner() { return gNextOwner.fetch_add(2); }

TTransferContext::TTransferContext(TWinComms &comms, TTransferJob &job, IProgress &progress)
    : comms_(comms), job_(job), progress_(progress), owner_(NewTransferOwner()),
      outer_(TWinComms::CurrentScope())
{
    TWinComms::SetCurrentScope(this);
}

TTransferContext::~TTransferContext()
{
    TWinComms::SetCurrentScope(outer_);
}

void TTransferContext::SetText(const QString &text)
{
    job_.SetText(text);
}

TTransferJob::TTransferJob(TWinComms &comms, QObject *parent) : TWorkerJob(parent), comms_(comms) {}

bool TTransferJob::Start(TransferBody body)
{
    if (!body)
        return false;
    return TWorkerJob::Start([this, body = std::move(body)](IProgress &progress) {
        // Built inside the lambda, so the scope lasts exactly as long as the body runs.
        TTransferContext cx(comms_, *this, progress);
        return body(cx);
    });
}

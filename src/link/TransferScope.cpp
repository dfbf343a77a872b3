/*
 * Makes a scope the thread's current one and restores the previous one at its end, so scopes must
 * nest.
 */
#include "TransferScope.h"

#include "TransferJob.h"

TTransferScope::TTransferScope(std::function<bool()> cancelled)
    : cancelled_(std::move(cancelled)), owner_(NewTransferOwner()), outer_(TWinComms::CurrentScope())
{
    TWinComms::SetCurrentScope(this);
}

TTransferScope::~TTransferScope() { TWinComms::SetCurrentScope(outer_); }

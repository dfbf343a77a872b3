#pragma once
// The closing step of a transfer that opened something in the unit (the maintenance access, the
// amplifier pass-through) must reach the unit also after a cancel: between two of the transfer's
// accesses a cancel refuses everything further, and the unit would be left open. Inside this
// scope the calling job's accesses and waits do not look at its cancel; its handshakes stay its own.
#include "WinComms.h"

class TTransferCleanup : public ITransferScope {
public:
    TTransferCleanup() : outer_(TWinComms::CurrentScope())
    {
        if (outer_)
            TWinComms::SetCurrentScope(this);
    }
    ~TTransferCleanup() override
    {
        if (outer_)
            TWinComms::SetCurrentScope(outer_);
    }
    TTransferCleanup(const TTransferCleanup &) = delete;
    TTransferCleanup &operator=(const TTransferCleanup &) = delete;

    bool CancelRequested() override { return false; }
    uint64_t Owner() const override { return outer_->Owner(); }

private:
    ITransferScope *outer_;
};

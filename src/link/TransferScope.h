#pragma once
// A transfer run on the calling thread, outside a job, with a cancel of its own (a tool's Ctrl-C):
// while the scope lives, the thread's word accesses and fixed waits look at that cancel and its
// unit handshakes are held in the scope's name, as inside a transfer job.
#include "WinComms.h"

#include <functional>

class TTransferScope : public ITransferScope {
public:
    explicit TTransferScope(std::function<bool()> cancelled);
    ~TTransferScope() override;
    TTransferScope(const TTransferScope &) = delete;
    TTransferScope &operator=(const TTransferScope &) = delete;

    bool CancelRequested() override { return cancelled_ && cancelled_(); }
    uint64_t Owner() const override { return owner_; }

private:
    std::function<bool()> cancelled_;
    uint64_t owner_;
    ITransferScope *outer_;
};

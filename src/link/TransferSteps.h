#pragma once
// What the typed transfers of one family share between their source files (link only).
#include "WinComms.h"

namespace TransferSteps {

// The last access on this thread was refused for the transfer's Cancel (nothing was sent): the
// transfer ends as cancelled, not as failed.
inline bool RefusedForCancel() { return TWinComms::LastCode() == LINK_CANCELLED; }

// A unit's ring pointer block: the entry written next, (a read pointer), the wrapped flag.
struct TRingPointers {
    int Next = 0;
    bool Wrapped = false;
    // Entries holding results: the whole ring once it has wrapped.
    int Stored(int ringSize) const { return Wrapped ? ringSize : Next; }
};

// Keeps a unit passed over by its line's receive thread for the object's life.
class TUnitHold {
public:
    TUnitHold(TWinComms &comms, int unit) : comms_(comms), unit_(unit) { comms_.HoldUnit(unit_); }
    ~TUnitHold() { comms_.ReleaseUnit(unit_); }
    TUnitHold(const TUnitHold &) = delete;
    TUnitHold &operator=(const TUnitHold &) = delete;

private:
    TWinComms &comms_;
    int unit_;
};

} // namespace TransferSteps

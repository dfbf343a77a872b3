/*
 * Keeps the send mode and the refusal count in two process-wide atomics; Allows only gives the
 * answer, and the count moves only through CountRefusal.
 */
#include "SendPolicy.h"

namespace {
std::atomic<int> gMode{0};
std::atomic<uint64_t> gRefused{0};
}

void SendPolicy::SetMode(Mode mode) { gMode.store(static_cast<int>(mode)); }

SendPolicy::Mode SendPolicy::CurrentMode() { return static_cast<Mode>(gMode.load()); }

bool SendPolicy::Allows(uint32_t addressHostOrder)
{
    if (CurrentMode() == Mode::Open)
        return true;
    return (addressHostOrder >> 24) == 127;
}

uint64_t SendPolicy::RefusedCount() { return gRefused.load(); }

void SendPolicy::CountRefusal() { gRefused.fetch_add(1); }

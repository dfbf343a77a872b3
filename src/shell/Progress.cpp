/*
 * Keeps the counts of a main and a second bar: a start clamps its maximum to zero or more, and
 * steps beyond that maximum change nothing.
 */
#include "Progress.h"

#include <algorithm>

void TProgressCounter::StartProgress(int maximum)
{
    state.started = true;
    state.mainMaximum = std::max(maximum, 0);
    state.mainPosition = 0;
}

void TProgressCounter::StepProgress()
{
    state.mainPosition = std::min(state.mainPosition + 1, state.mainMaximum);
}

void TProgressCounter::StartSubProgress(int maximum)
{
    state.subMaximum = std::max(maximum, 0);
    state.subPosition = 0;
}

void TProgressCounter::StepSubProgress()
{
    state.subPosition = std::min(state.subPosition + 1, state.subMaximum);
}

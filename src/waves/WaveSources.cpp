/*
 * Keeps one process-wide set of wave sources, built on first use and replaced or reset whole.
 */
#include "WaveSources.h"

namespace {
TWaveSources &Current()
{
    static TWaveSources sources;
    return sources;
}
}

void WaveSources::Set(const TWaveSources &sources)
{
    Current() = sources;
}

const TWaveSources &WaveSources::Get()
{
    return Current();
}

void WaveSources::Clear()
{
    Current() = TWaveSources();
}

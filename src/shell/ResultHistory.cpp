#include "ResultHistory.h"

#include <cstring>

void TResultHistory::Clear()
{
    std::memset(static_cast<void *>(ResultHistory), 0, sizeof ResultHistory);
    std::memset(static_cast<void *>(WaveHistory), 0, sizeof WaveHistory);
    std::memset(static_cast<void *>(ZoneHistory), 0, sizeof ZoneHistory);
}

void TResultHistory::PushResultHistory(const VMKNUME &result)
{
    const VMKNUME copy = result;   // the caller may hand in an entry of this history
    std::memmove(static_cast<void *>(&ResultHistory[1]), &ResultHistory[0],
                 sizeof(VMKNUME) * (RESULT_HISTORY_COUNT - 1));
    ResultHistory[0] = copy;
}

void TResultHistory::PushWaveHistory(const VMKWAVE &wave, const STZONEPAIR &zone)
{
    const int u = wave.Nume.Spindle - 1;
    if (u < 0 || u >= WAVE_HISTORY_UNITS)
        return;
    // Copies first: the caller may hand in a slot of this very history.
    const STZONEPAIR zoneCopy = zone;
    scratch_ = wave;
    std::memmove(static_cast<void *>(&WaveHistory[u][1]), &WaveHistory[u][0],
                 sizeof(VMKWAVE) * (WAVE_HISTORY_SLOTS - 1));
    std::memmove(static_cast<void *>(&ZoneHistory[u][1]), &ZoneHistory[u][0],
                 sizeof(STZONEPAIR) * (WAVE_HISTORY_SLOTS - 1));
    WaveHistory[u][0] = scratch_;
    ZoneHistory[u][0] = zoneCopy;
}

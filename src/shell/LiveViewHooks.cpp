/*
 * Forwards each live-view update to its hook, testing the hook first because calling an empty
 * std::function throws; one static object, built on first use, holds them.
 */
#include "LiveViewHooks.h"

void TLiveViewHooks::UpdateNumericalView()
{
    if (NumericalView)
        NumericalView();
}

void TLiveViewHooks::UpdateWorkMonitor(const VMKWAVE &wave)
{
    if (WorkMonitor)
        WorkMonitor(wave);
}

void TLiveViewHooks::UpdateWaveMonitor(int unit)
{
    if (WaveMonitor)
        WaveMonitor(unit);
}

void TLiveViewHooks::UpdateMultiWave(int unit)
{
    if (MultiWave)
        MultiWave(unit);
}

TLiveViewHooks &LiveViewHooks()
{
    static TLiveViewHooks hooks;
    return hooks;
}

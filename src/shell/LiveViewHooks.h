#pragma once
// The live windows as the program reaches them: each subsystem sets the hook of its window when it
// registers its windows, so the program host needs no window's header. An unset hook does nothing.
#include "CollectionSinks.h"

#include <functional>

class TLiveViewHooks : public ILiveViews {
public:
    std::function<void()> NumericalView;
    std::function<void(const VMKWAVE &)> WorkMonitor;
    std::function<void(int unit)> WaveMonitor;
    std::function<void(int unit)> MultiWave;

    void UpdateNumericalView() override;
    void UpdateWorkMonitor(const VMKWAVE &wave) override;
    void UpdateWaveMonitor(int unit) override;
    void UpdateMultiWave(int unit) override;
};

// The program's one set of hooks.
TLiveViewHooks &LiveViewHooks();

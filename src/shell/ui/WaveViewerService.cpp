/*
 * Holds the registered viewer pointer without owning it; null until Set.
 */
#include "WaveViewerService.h"

namespace {
IWaveViewerService *service = nullptr;
}

IWaveViewerService *WaveViewerService::Get()
{
    return service;
}

void WaveViewerService::Set(IWaveViewerService *s)
{
    service = s;
}

/*
 * Keeps the registered viewer service in one unowned pointer, null until set.
 */
#include "WaveViewerService.h"

namespace {
IWaveViewerService *gService = nullptr;
}

IWaveViewerService *WaveViewerService()
{
    return gService;
}

void SetWaveViewerService(IWaveViewerService *service)
{
    gService = service;
}

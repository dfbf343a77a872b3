#include "ResultsHost.h"

namespace {
IResultsHost *host = nullptr;
}

IResultsHost *ResultsHost()
{
    return host;
}

void SetResultsHost(IResultsHost *h)
{
    host = h;
}

bool ApplyReceiveSettings(IReceiveSettingSteps &steps, const TReceiveSettingTable &records)
{
    if (!steps.Collecting()) {
        if (!steps.ReplaceRecords(records))
            return false;
        steps.SaveRecords();
        return true;
    }
    // No thread may see a record half replaced: all four stand still from here to the start.
    steps.StopThreads();
    const bool replaced = steps.ReplaceRecords(records);
    if (replaced) {
        steps.SaveRecords();
        steps.SkipPendingResults();
    }
    steps.StartThreads();
    return replaced;
}

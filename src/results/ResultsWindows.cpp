#include "ResultsWindows.h"

#include "VMKMasterCCsvs.h"
#include "WindowRegistry.h"

void RegisterResultsWindows(TWindowRegistry &registry)
{
    // Setting > Data collect > CSV save.
    registry.Register(
        6016, [](QWidget *owner) { return new TCCsvs(owner); },
        [] { return static_cast<QWidget *>(CCsvs.data()); });
}

#include "ResultsWindows.h"

#include "VMKMasterCCsvs.h"
#include "VMKMasterCJoin.h"
#include "VMKMasterCRevi.h"
#include "WindowRegistry.h"

void RegisterResultsWindows(TWindowRegistry &registry)
{
    // File > Join file.
    registry.Register(
        1020, [](QWidget *owner) { return new TCJoin(owner); },
        [] { return static_cast<QWidget *>(CJoin.data()); });
    // File > Revival data.
    registry.Register(
        1030, [](QWidget *owner) { return new TCRevi(owner); },
        [] { return static_cast<QWidget *>(CRevi.data()); });
    // Setting > Data collect > CSV save.
    registry.Register(
        6016, [](QWidget *owner) { return new TCCsvs(owner); },
        [] { return static_cast<QWidget *>(CCsvs.data()); });
}

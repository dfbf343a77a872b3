/*
 * Tells the registry, for four window numbers, how to make the window and how to find the instance
 * its global holds. It also fills the hook through which other code shows a file's numerical
 * results for one unit.
 */
#include "ResultsWindows.h"

#include "VMKMasterCCsvs.h"
#include "VMKMasterCNume.h"
#include "VMKMasterCNumeF.h"
#include "VMKMasterCRese.h"
#include "ResultWindowHooks.h"
#include "WindowRegistry.h"

void RegisterResultsWindows(TWindowRegistry &registry)
{
    // Monitor > Numerical.
    registry.Register(
        2010, [](QWidget *owner) { return new TCNume(owner); },
        [] { return static_cast<QWidget *>(CNume.data()); });
    // Setting > Data collect > Filter.
    registry.Register(
        6013, [](QWidget *owner) { return new TCRese(owner); },
        [] { return static_cast<QWidget *>(CRese.data()); });
    // Setting > Data collect > CSV save.
    registry.Register(
        6016, [](QWidget *owner) { return new TCCsvs(owner); },
        [] { return static_cast<QWidget *>(CCsvs.data()); });
    // Viewer > Numerical, and the live view's Receive.
    registry.Register(
        10010, [](QWidget *owner) { return TCNumeF::CreateForUnit(owner, 0, 0); },
        [] { return static_cast<QWidget *>(CNumeF.data()); });
    // Number 10010 opens with unit 0 and count 0; this path passes the caller's unit and count on.
    ResultWindowHooks().numericalFileForUnit = [](QWidget *owner, int unit, int receiveCount) {
        TCNumeF::ReplaceForUnit(owner, unit, receiveCount);
    };
}

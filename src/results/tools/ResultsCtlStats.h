#pragma once
// varomek-resultsctl stats: the statistics of one item over a day file, as the statistics window
// calculates them.
#include <QStringList>

// args[0] is "stats"; the exit code (2 for a usage error).
int ResultsCtlStats(const QStringList &args);
extern const char *const kResultsCtlStatsUsage;

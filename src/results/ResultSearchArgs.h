#pragma once
// The search criteria as command-line options, the same for every tool that lists rows of a day
// file (varomek-resultsctl count/csv, varomek-wavectl select).
#include "ResultSearch.h"

#include <QStringList>

// The options from args[first] on into c; false (with the reason on stderr) for an unknown or bad
// option. outOption (e.g. "--out"), when out is given, is taken as a value of its own.
bool ParseSearchCriteriaArgs(const QStringList &args, int first, TSearchCriteria &c, QString *out,
                             const QString &outOption = QStringLiteral("--out"));
// The criteria options for a usage text.
const char *SearchCriteriaArgsUsage();

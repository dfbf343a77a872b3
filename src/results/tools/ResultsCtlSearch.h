#pragma once
// varomek-resultsctl's search verbs: count and csv take the numerical file window's search
// criteria and build their condition with the same builder.
#include <QStringList>

// count FILE [criteria]: prints the number of rows; 2 for a usage error, 1 when the file failed.
int CtlCountSearch(const QStringList &args);
// csv FILE --out OUT.csv [criteria]: the window's CSV export of the listed rows.
int CtlCsvExport(const QStringList &args);

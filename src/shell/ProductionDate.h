#pragma once
// Which day's files a result goes into: the day database and CSV files are named by the
// production date, which lets a working day run past midnight up to the day-change hour.
#include "VmkRecords.h"

#include <QString>

// Day databases are SQLite files: every rule that names them (collection, file names,
// housekeeping, the file type table, file dialogs) uses this one extension.
inline const QString &DayFileExtension()
{
    static const QString extension = QStringLiteral("db");
    return extension;
}

// data folder + date text + "-SP." + extension. The folder is used as given (it ends with
// "/"); fileDateFormat is the short date format in lower case with "-" for "/".
QString DayFilePath(const QString &dataFolder, const QString &fileDateFormat, double date);

// The day-change rule. Its state (switched flag, previous serial number) is shared by every
// caller of one run, so the collection timer, the CSV writers and the day file agree.
class TProductionDate {
public:
    // The production date-time of a result collected at dateTime (days since 1899-12-30).
    // fileUpdateCheck and fileUpdateTime are FileUpdateCheck and FileUpdateTime of the folder
    // settings.
    double GetProductionDate(double dateTime, const VMKNUME &result, bool fileUpdateCheck,
                             int fileUpdateTime);
    void Reset();
    bool Switched() const { return switched_; }

private:
    bool switched_ = false;
    char previousSerial_[24] = {};   // at most 23 characters
};

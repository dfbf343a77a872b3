// The program host's part of the data-file tools: the conversion of old data files and the day
// files the tools must not replace while collection writes them.
#include "ProgramHost.h"

#include "DataConversion.h"
#include "DateText.h"
#include "ProductionDate.h"
#include "SystemData.h"

void TProgramHost::ConvertDataFiles(QWidget *owner)
{
    ::ConvertDataFiles(owner);
}

QStringList TProgramHost::CollectionDayFiles()
{
    QStringList files;
    const QString active = ActiveDayFile();
    if (!active.isEmpty())
        files << active;
    if (!collecting_ || !SystemData)
        return files;
    const FFOLDER &f = SystemData->Folder_;
    const QDateTime now = Now();
    const double today = DateText::Encode(now);
    files << DayFilePath(f.DataSave, SystemData->FileDateFormat(), today);
    // Up to the day-change hour (and in its first minutes) results still go to the day before.
    if (f.FileUpdateCheck != 0 && now.time().hour() <= f.FileUpdateTime)
        files << DayFilePath(f.DataSave, SystemData->FileDateFormat(), today - 1);
    return files;
}

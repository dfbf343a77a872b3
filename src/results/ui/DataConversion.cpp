#include "DataConversion.h"

#include "CollectionDayFiles.h"
#include "DBModule.h"
#include "DataFileDialogs.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Mdb.h"
#include "ProductionDate.h"
#include "SystemData.h"
#include "VMKMasterAWait.h"
#include "WaitLoop.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {
const QString kSection = QStringLiteral("Main");
const QString kOpenKey = QStringLiteral("ConversionOpenFolder");
const QString kSaveKey = QStringLiteral("ConversionSaveFolder");

QString FolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}
}

TDataConversionRun ConvertDataFiles(QWidget *owner)
{
    TDataConversionRun run;
    const QString dataFolder = SystemData ? SystemData->Folder_.DataSave : QString();
    TIniFile forms(FormsIni::Path());
    QString openFolder = forms.ReadString(kSection, kOpenKey, dataFolder);
    QString saveFolder = forms.ReadString(kSection, kSaveKey, dataFolder);

    TDataFileDialog open;
    open.Filter = QStringLiteral("Old data file(*.dnd, *.dgi)");
    open.Patterns = {QStringLiteral("*.dnd"), QStringLiteral("*.dgi")};
    open.DefaultSuffix = QStringLiteral("dnd");
    open.Folder = openFolder;
    const QStringList source = RunDataFileDialog(owner, open);
    if (source.isEmpty())
        return run;
    run.Source = source.first();
    openFolder = FolderOf(run.Source);

    TDataFileDialog save;
    save.Save = true;
    save.Filter = QStringLiteral("New data file(*.%1)").arg(DayFileExtension());
    save.Patterns = {QStringLiteral("*.") + DayFileExtension()};
    save.DefaultSuffix = DayFileExtension();
    save.Folder = saveFolder;
    save.FileName = QFileInfo(run.Source).completeBaseName() + QStringLiteral("-SP") + QStringLiteral("V1");
    const QStringList target = RunDataFileDialog(owner, save);
    if (target.isEmpty())
        return run;
    run.Target = target.first();

    if (CollectionDayFiles::Contains(run.Target)) {
        ToolWarning(owner, ToolText(kSection, QStringLiteral("CollectionTarget"),
                                    QStringLiteral("This file is the day database that the data collection is "
                                                   "writing.\\nChoose another file as the target.")));
        return run;
    }
    // The save dialog asked before overwriting: the old file goes, as the conversion makes a new one.
    if (QFileInfo::exists(run.Target) && !TMdb::DeleteDatabaseFile(run.Target)) {
        ToolWarning(owner, ToolText(kSection, QStringLiteral("TargetNotReplaced"),
                                    QStringLiteral("The existing file could not be replaced.")));
        return run;
    }
    saveFolder = FolderOf(run.Target);

    QPointer<QWidget> window(owner);
    // The program's module (this thread's); a module of its own where there is none.
    std::unique_ptr<TDBModule> own;
    if (!DBModule)
        own = std::make_unique<TDBModule>();
    TDBModule &db = DBModule ? *DBModule : *own;
    TOldDataConversion conversion(db, run.Source, run.Target);
    const TWaitLoopResult loop = RunWaitLoop(owner, WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel,
                                             conversion.Steps(),
                                             [&conversion](int, IProgress &) { return conversion.Step(); });
    if (loop.cancelled)
        conversion.Cancel();
    run.Converted = true;
    run.Summary = conversion.Summary();

    forms.WriteString(kSection, kOpenKey, openFolder);
    forms.WriteString(kSection, kSaveKey, saveFolder);
    if (loop.windowGone || (owner && !window))
        return run;
    const TConversionSummary &s = run.Summary;
    if (!s.AllDone()) {
        ToolWarning(owner, ToolText(kSection, QStringLiteral("ConversionFailed"),
                                    QStringLiteral("Not everything was converted.\\nRecords stored: %1\\nRecords not "
                                                   "stored: %2\\nWaves stored: %3\\nWaves not stored: %4\\nWaves "
                                                   "skipped (more than 1,000 samples): %5"),
                                    {s.RecordsStored, s.RecordsFailed, s.WavesStored, s.WavesFailed,
                                     s.WavesSkipped}));
    }
    return run;
}

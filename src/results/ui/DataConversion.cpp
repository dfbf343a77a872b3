/*
 * Leads the user from an old data set to a new day database: two file dialogs, checks on the
 * target, the conversion on a worker thread and a warning if something was left out. The run
 * record is filled on the way, so an early return hands back what was chosen so far with Converted
 * still false. The target must be accepted and any old file removed before the worker starts. The
 * folders are written back after the conversion, so a cancelled dialog changes no setting.
 */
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
// Names the section both in the forms file and in the language texts fetched through ToolText.
const QString kSection = QStringLiteral("Main");
const QString kOpenKey = QStringLiteral("ConversionOpenFolder");
const QString kSaveKey = QStringLiteral("ConversionSaveFolder");

// absolutePath leaves out the file name and the closing slash, so "/data/old/a.dnd" becomes
// "/data/old/".
QString FolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}
}

std::function<void(IProgress &progress)> &ConversionStepSeam()
{
    // Built on the first call and returned by reference, so assigning to the result of the call
    // installs a seam.
    static std::function<void(IProgress &progress)> seam;
    return seam;
}

namespace {
// The job's progress with the step seam after every step.
class TSeamProgress : public IProgress {
public:
    explicit TSeamProgress(IProgress &inner) : inner_(inner) {}
    void StartProgress(int maximum) override { inner_.StartProgress(maximum); }
    void StepProgress() override
    {
        // The inner step comes first, so the seam sees a progress that already counts it. The seam
        // is given the inner object, and a step it takes there does not call the seam again.
        inner_.StepProgress();
        if (ConversionStepSeam())
            ConversionStepSeam()(inner_);
    }
    void StartSubProgress(int maximum) override { inner_.StartSubProgress(maximum); }
    void StepSubProgress() override { inner_.StepSubProgress(); }
    void SetMessage(const QString &text) override { inner_.SetMessage(text); }
    // Passed through unchanged, so a cancel in the wait dialog reaches the conversion in spite of
    // the wrapper.
    bool Cancelled() override { return inner_.Cancelled(); }

private:
    // Not owned: the wrapper lives inside the worker's body, within the lifetime of the progress
    // it was given.
    IProgress &inner_;
};
}

TDataConversionRun ConvertDataFiles(QWidget *owner)
{
    TDataConversionRun run;
    // Without system data the default folder is empty; it matters just when the forms file has no
    // folder yet.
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
    // completeBaseName cuts the last extension alone: "a.b.dnd" proposes "a.b-SPV1", and the
    // dialog's default suffix supplies the new extension.
    save.FileName = QFileInfo(run.Source).completeBaseName() + QStringLiteral("-SP") + QStringLiteral("V1");
    const QStringList target = RunDataFileDialog(owner, save);
    if (target.isEmpty())
        return run;
    run.Target = target.first();

    // Has to come before the deletion below, which would otherwise remove the database that the
    // collection is writing.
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

    // Turns null if the owner is destroyed while the wait runs; the plain pointer could not tell.
    QPointer<QWidget> window(owner);
    // The conversion runs on a worker through a module of its own (made here, used there only
    // until the body has ended); its stores go in batched transactions.
    auto db = std::make_unique<TDBModule>();
    TConversionSummary summary;
    const QString oldSet = run.Source;
    const QString targetPath = run.Target;
    // The body holds references to locals of this function, so it relies on the wait returning
    // only after the body has ended. For the same reason the summary can be read afterwards
    // without a lock.
    const TWaitLoopResult loop = RunWorkerWait(owner, WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel,
                                               [&db, &summary, &oldSet, &targetPath](IProgress &progress) {
                                                   TSeamProgress watched(progress);
                                                   summary = ConvertOldDataSet(*db, oldSet, targetPath, watched);
                                                   // Does not mean that everything was stored: the
                                                   // outcome travels in the summary.
                                                   return true;
                                               });
    db.reset();
    // Set for a partial conversion too; AllDone of the summary tells the difference.
    run.Converted = true;
    run.Summary = summary;

    forms.WriteString(kSection, kOpenKey, openFolder);
    forms.WriteString(kSection, kSaveKey, saveFolder);
    // The result is still returned when the window has gone, but no box is shown on it. Testing
    // owner first keeps a call without an owner from looking like a destroyed window.
    if (loop.windowGone || (owner && !window))
        return run;
    const TConversionSummary &s = run.Summary;
    // The values must stay in the order of %1 to %5. The doubled backslashes put a literal "\n"
    // into the text, which ToolText turns into a line break.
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

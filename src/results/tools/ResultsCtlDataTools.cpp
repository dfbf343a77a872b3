// varomek-resultsctl's data-file tools:
//   join TARGET SRC...                  every row of the sources into a new TARGET
//   make-old-files --dir D --records N --waves M   a synthetic old set D/old.dnd, .dgi, .dgd
//   convert OLD.dnd TARGET              an old set into a new day database
//   recollect --folder DIR [--corrections N] [--check]   missing results back from the units
#include "ResultsCtlDataTools.h"

#include "DBModule.h"
#include "DateText.h"
#include "FolderSetting.h"
#include "IniFile.h"
#include "JoinFiles.h"
#include "OldDataConversion.h"
#include "ProgramFolder.h"
#include "Progress.h"
#include "ReceiveSetting.h"
#include "Recollection.h"
#include "SettingsRecords.h"
#include "TransferHost.h"
#include "WinComms.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Set by the signal handler and polled through TQuietProgress. Nothing here clears it, so once
// set, every later poll in the same run also reports a cancel.
std::atomic<bool> gInterrupted{false};

// Runs in signal context, where printing or allocating is not allowed, so it stores the flag and
// leaves the reporting to the command.
extern "C" void OnInterrupt(int)
{
    gInterrupted.store(true);
}

// Ctrl-C asks the work to stop; a second one ends the tool at once.
void CatchInterrupt()
{
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets interrupted system calls resume where the system supports it, rather than
    // fail with EINTR. SA_RESETHAND puts the default action back after the first signal, which is
    // what lets the second one end the process.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
}

// Nothing shown; Cancelled is Ctrl-C.
class TQuietProgress : public TNoProgress {
public:
    // The engines get this object as their progress and learn of Ctrl-C only when they ask it.
    bool Cancelled() override { return gInterrupted.load(); }
};

void Print(const QString &text, FILE *to = stdout)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// An absent option and one that is the last argument both give def, so a caller that must tell
// them apart has to look at args again, as IntOption does.
QString Option(const QStringList &args, const QString &name, const QString &def = QString())
{
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
}

// A whole number of an option within min..max; false when present and not one.
bool IntOption(const QStringList &args, const QString &name, int min, int max, int *value)
{
    const QString text = Option(args, name);
    // An absent option succeeds and leaves *value alone, so the caller's default stands. An option
    // named without a value fails.
    if (text.isEmpty())
        return !args.contains(name);
    bool ok = false;
    const int v = text.toInt(&ok);
    // *value is written only after this check, so a rejected number never reaches the caller's
    // variable.
    if (!ok || v < min || v > max)
        return false;
    *value = v;
    return true;
}

// The tools make new files: an existing target is refused, never deleted.
bool RefuseExisting(const QString &target)
{
    if (!QFileInfo::exists(target))
        return false;
    Print(QStringLiteral("%1 exists: give a new file name (the tools never replace a file)").arg(target), stderr);
    return true;
}

int Join(const QStringList &args)
{
    // args[0] is the command name, so two entries mean a target without sources, which is
    // accepted. Returning 2 makes main print the usage text.
    if (args.size() < 2)
        return 2;
    const QString target = args[1];
    if (RefuseExisting(target))
        return 1;
    TJoinFiles engine;
    std::vector<TJoinSource> sources;
    for (int i = 2; i < args.size(); ++i) {
        const int rows = engine.CountRecords(args[i], TSqlStatement(), QStringLiteral("Data"));
        // A source whose count is zero or negative stays in the list with 0 rows, so the engine
        // still gets to try it and report on it.
        sources.push_back(TJoinSource {args[i], rows > 0 ? rows : 0});
    }
    TQuietProgress progress;
    const TJoinSummary s = engine.Join(target, sources, progress);
    // Checked before the counts are printed, since without a target there is no join to report.
    if (!s.TargetOpened) {
        Print(QStringLiteral("%1: cannot be created (%2)").arg(target, engine.LastError()), stderr);
        return 1;
    }
    Print(QStringLiteral("rows copied: %1").arg(s.RowsCopied));
    Print(QStringLiteral("rows failed: %1").arg(s.RowsFailed));
    Print(QStringLiteral("files not opened: %1").arg(s.FilesNotOpened));
    if (s.FilesCutShort)
        Print(QStringLiteral("files not read to their end: %1").arg(s.FilesCutShort));
    if (s.FilesSkipped)
        Print(QStringLiteral("files skipped (the target itself): %1").arg(s.FilesSkipped));
    // Tested after the counts, so a cancelled join still tells how far it got. 130 is the shell
    // convention for an end by SIGINT, 128 + 2.
    if (s.Cancelled) {
        Print(QStringLiteral("cancelled"));
        return 130;
    }
    return s.AllDone() ? 0 : 1;
}

int MakeOldFiles(const QStringList &args)
{
    const QString dir = Option(args, QStringLiteral("--dir"));
    TOldSetSpec spec;
    const QString name = Option(args, QStringLiteral("--name"), QStringLiteral("old"));
    // The slash test keeps the files directly inside dir. Each IntOption writes straight into
    // spec, so an omitted option keeps the default of TOldSetSpec.
    if (dir.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/'))
        || !IntOption(args, QStringLiteral("--records"), 0, 10000000, &spec.Records)
        || !IntOption(args, QStringLiteral("--waves"), 0, 1000000, &spec.Waves)
        || !IntOption(args, QStringLiteral("--samples"), 0, WAVE_SAMPLE_MAX, &spec.Samples)
        || !IntOption(args, QStringLiteral("--tail"), 0, OLD_NUMERICAL_SIZE - 1, &spec.TailBytes)
        || !IntOption(args, QStringLiteral("--oversize"), -1, 1000000, &spec.OversizeWave))
        return 2;
    // A bare switch: its presence alone counts and no value is read after it.
    spec.WaveData = !args.contains(QStringLiteral("--no-wave-data"));
    const QString path = QDir(dir).absoluteFilePath(name + QStringLiteral(".dnd"));
    QString error;
    if (!WriteOldDataSet(path, spec, &error)) {
        Print(error, stderr);
        return 1;
    }
    Print(path);
    Print(QStringLiteral("%1 records and a short tail of %2 bytes, %3 waves of %4 samples (odd ones two "
                         "channels)%5")
              .arg(spec.Records).arg(spec.TailBytes).arg(spec.Waves).arg(spec.Samples)
              .arg(spec.WaveData ? QString() : QStringLiteral(", no wave data file")));
    return 0;
}

int Convert(const QStringList &args)
{
    // Exactly the command name, the old file and the target; an extra argument is a usage error,
    // unlike in Join.
    if (args.size() != 3)
        return 2;
    const QString target = args[2];
    if (RefuseExisting(target))
        return 1;
    TDBModule db;
    TQuietProgress progress;
    const TConversionSummary s = ConvertOldDataSet(db, args[1], target, progress);
    Print(QStringLiteral("records: %1 stored, %2 failed (of %3)").arg(s.RecordsStored).arg(s.RecordsFailed).arg(s.Records));
    Print(QStringLiteral("waves: %1 stored, %2 failed, %3 skipped over 1,000 samples (of %4)")
              .arg(s.WavesStored).arg(s.WavesFailed).arg(s.WavesSkipped).arg(s.Waves));
    // As in Join, the counts come first, so the records and waves stored before Ctrl-C are still
    // shown.
    if (s.Cancelled) {
        Print(QStringLiteral("cancelled"));
        return 130;
    }
    return s.AllDone() ? 0 : 1;
}

int Recollect(const QStringList &args)
{
    const QString folder = Option(args, QStringLiteral("--folder"));
    // Stays 5 when --corrections is absent, because IntOption then leaves it alone.
    int corrections = 5;
    if (folder.isEmpty() || !IntOption(args, QStringLiteral("--corrections"), 0, TRecollection::MaxCorrections,
                                       &corrections))
        return 2;
    const bool checkOnly = args.contains(QStringLiteral("--check"));
    // The settings calls below take no folder argument, so the program folder is set before the
    // first of them.
    ProgramFolder::SetPath(QDir(folder).absolutePath());
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));

    // The program's network, receive and folder settings.
    TWinComms comms(ReadLinkSettings());
    TTransferHostValues host;
    // A failed load only warns: the run goes on and the summary still appears.
    if (!host.Receive.Load(TReceiveSettingTable::FileName()))
        Print(QStringLiteral("%1: no receive settings, no unit is enabled").arg(TReceiveSettingTable::FileName()), stderr);
    comms.SetTransferHost(&host);
    FFOLDER folders;
    ReadWriteFolderFile(folders, 0);
    // The day files' date format is derived from this setting, so the store looks for files under
    // the names that the configured format gives.
    const QString shortDate = TIniFile(MainSettingsFile()).ReadString(QStringLiteral("System"),
                                                                      QStringLiteral("ShortDateFormat"),
                                                                      QStringLiteral("yyyy/mm/dd"));
    TDBModule db;
    db.SetDayFiles(folders.DataSave, DateText::FileDateFormatOf(shortDate));
    // Must succeed before CheckUnits, which reaches the units through comms.
    if (!comms.OpenSockets()) {
        Print(QStringLiteral("cannot open the line sockets (ports in use, or LocalAddress not on this machine)"), stderr);
        return 1;
    }

    // IntOption checked the fixed maximum; the ring size is known only once comms exists. If the
    // ring held 8, a request for 20 would be lowered to 8.
    if (corrections > comms.WaveRingSize()) {
        Print(QStringLiteral("--corrections %1: the units keep %2 results; %2 are read")
                  .arg(corrections).arg(comms.WaveRingSize()), stderr);
        corrections = comms.WaveRingSize();
    }
    TLinkRecentResults units(comms);
    TDayFileStore store(db);
    TQuietProgress progress;
    // First of two phases: compares the units with the store and collects what is missing. Storing
    // is left to StoreMissing, so --check can stop in between.
    const TRecollectCheck check = TRecollection::CheckUnits(units, store, progress, corrections);
    // Records and Parts run in parallel: entry i of Parts holds the flag bits for record i.
    for (size_t i = 0; i < check.Records.size(); ++i) {
        const VMKNUME &n = check.Records[i].Nume;
        const int parts = check.Parts[i];
        // The spindle is padded to two digits, so 7 prints as SP07. The cast shows a negative
        // judge value as its unsigned 16-bit pattern.
        Print(QStringLiteral("missing SP%1 program %2 index %3 %4 judge %5 %6")
                  .arg(n.Spindle, 2, 10, QLatin1Char('0')).arg(n.Program).arg(n.Index)
                  .arg(TDBModule::TimestampText(n.Date)).arg(uint16_t(n.Judge))
                  .arg((parts & RECOLLECT_WAVE) ? QStringLiteral("with wave") : QStringLiteral("numerical")));
    }
    Print(QStringLiteral("units read: %1, not answering: %2, results missing: %3")
              .arg(check.UnitsAsked).arg(check.UnitsFailed).arg(check.Records.size()));
    // Returning here means a cancelled check stores nothing, even though its findings were listed.
    if (check.Cancelled) {
        Print(QStringLiteral("cancelled"));
        return 130;
    }
    // Missing results do not change the exit code of --check; only a unit that failed gives 1.
    if (checkOnly)
        return check.UnitsFailed == 0 ? 0 : 1;
    const TRecollectStored stored = TRecollection::StoreMissing(store, check, progress);
    Print(QStringLiteral("stored: %1").arg(stored.Stored));
    Print(QStringLiteral("failed: %1").arg(stored.Failed));
    // Results left over mean that storing was cancelled, so this gives 130 even if some also
    // failed.
    if (stored.Left > 0) {
        Print(QStringLiteral("cancelled, not stored: %1").arg(stored.Left));
        return 130;
    }
    // Success needs both counts at zero: a silent unit may hold results nobody could compare, so
    // it gives 1 even when everything found was stored.
    return stored.Failed == 0 && check.UnitsFailed == 0 ? 0 : 1;
}

} // namespace

// Usage prints this through %s after its own lines, so the indentation matches theirs and each
// line ends in a newline.
const char *DataToolUsage()
{
    return "       varomek-resultsctl join TARGET SRC...\n"
           "       varomek-resultsctl make-old-files --dir D --records N --waves M [--samples S] [--tail B]\n"
           "                          [--oversize K] [--no-wave-data] [--name NAME]\n"
           "       varomek-resultsctl convert OLD.dnd TARGET\n"
           "       varomek-resultsctl recollect --folder DIR [--corrections N] [--check]\n";
}

// Returns -1 when the command is not one of these tools, so main can tell that from an exit code.
// A result of 2 asks main for the usage text.
int RunDataToolCommand(const QStringList &args)
{
    if (args.isEmpty())
        return -1;
    const QString command = args[0];
    int (*run)(const QStringList &) = nullptr;
    if (command == QLatin1String("join"))
        run = Join;
    else if (command == QLatin1String("make-old-files"))
        run = MakeOldFiles;
    else if (command == QLatin1String("convert"))
        run = Convert;
    else if (command == QLatin1String("recollect"))
        run = Recollect;
    if (!run)
        return -1;
    // Installed only once a command has matched, so the other commands keep the default Ctrl-C,
    // and before run, so an early Ctrl-C is already caught.
    CatchInterrupt();
    return run(args);
}

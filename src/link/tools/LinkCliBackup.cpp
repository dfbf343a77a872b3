// varomek-linkcli: backup images of a unit's setting memory (raw files of 129,152 bytes).
#include "LinkCliVerbs.h"

#include "BackupImage.h"
#include "SafeOpen.h"
#include "SystemData.h"
#include "TransferScope.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

// The caption given to both image transfers.
const QString kCaption = QStringLiteral("varomek-linkcli");

// backup UNIT FILE
int Backup(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() != 3 || !CliParseUnit(args[1], &unit))
        return 2;
    if (!CliOpen(link) || !CliReadLayout(link, unit))
        return 1;
    // The image of 129,152 bytes lives on the heap rather than on the stack, and starts zeroed.
    auto image = std::make_unique<STBACKUPIMAGE>();
    // A backup names its unit by number and leaves the flags at zero. Restore does the reverse,
    // with unit 0 and one flag for each target.
    const int32_t none[kUnitCount] = {};
    int rc = 0;
    {
        // The scope polls CliInterrupted, which is how Ctrl-C reaches the transfer. The block ends
        // before the result is reported, so the progress line gets its final state and line break
        // first and the message starts on a line of its own.
        TTransferScope scope(CliInterrupted);
        TCliProgress progress(QStringLiteral("backup"));
        rc = link.Comms.TransferBackupImage(progress, unit, none, kCaption, 0, *image);
    }
    // The transfer gives 0 when complete, 1 when cancelled and another value when a word access
    // failed.
    if (rc == 1) {
        std::fprintf(stderr, "backup cancelled: nothing written\n");
        return kCliCancelled;
    }
    if (rc != 0) {
        std::fprintf(stderr, "backup failed: a word access to the unit failed\n");
        return 1;
    }
    // Written only after a complete transfer, so a cancelled or failed backup leaves an existing
    // file of that name as it was.
    if (!TSystemData::WriteWholeFile(args[2], image.get(), int(sizeof(STBACKUPIMAGE)))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    std::printf("unit %d: %d bytes to %s\n", unit, int(sizeof(STBACKUPIMAGE)), qPrintable(args[2]));
    return 0;
}

// restore FILE UNITS [--force]
int Restore(TCliLink &link, QStringList args)
{
    // Works on its own copy of the arguments. The option may stand anywhere after the verb, and
    // the count below is taken without it.
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    std::vector<int> units;
    if (args.size() != 3 || !CliParseUnits(args[2], &units))
        return 2;
    auto image = std::make_unique<STBACKUPIMAGE>();
    // Only a whole image: a longer or shorter file is not one.
    const QString file = ReadableFileProblem(args[1], qint64(sizeof(STBACKUPIMAGE)));
    if (!file.isEmpty()) {
        std::fprintf(stderr, "%s: %s; a backup image is %d bytes\n", qPrintable(args[1]), qPrintable(file),
                     int(sizeof(STBACKUPIMAGE)));
        return 1;
    }
    if (QFileInfo(args[1]).size() != qint64(sizeof(STBACKUPIMAGE))
        || !TSystemData::ReadWholeFile(args[1], image.get(), int(sizeof(STBACKUPIMAGE)))) {
        std::fprintf(stderr, "%s is not a backup image of %d bytes\n", qPrintable(args[1]), int(sizeof(STBACKUPIMAGE)));
        return 1;
    }
    // The whole setting memory of every unit named is replaced: the file must look like one.
    const QString problem = BackupImageProblem(*image);
    // The option overrides only this look at the contents; a file of the wrong size has been
    // refused above in either case.
    if (!problem.isEmpty() && !force) {
        std::fprintf(stderr, "%s does not look like a unit's setting image: %s; nothing sent (--force sends it)\n",
                     qPrintable(args[1]), qPrintable(problem));
        return 1;
    }
    // The file has passed its checks by now, so a bad one causes no traffic on the line.
    if (!CliOpen(link))
        return 1;
    int32_t flags[kUnitCount] = {};
    // Each named unit must answer before the first one is written. With 3,7 a silent unit 7 ends
    // the tool while unit 3 is still unchanged; otherwise flags[2] and flags[6] are set.
    for (int u : units) {
        if (!CliReadLayout(link, u))
            return 1;
        flags[u - 1] = 1;
    }
    // Set for restore only; Backup leaves the log hook alone.
    link.Host.OnLog = CliLogOperation;
    int rc = 0;
    {
        TTransferScope scope(CliInterrupted);
        TCliProgress progress(QStringLiteral("restore"));
        rc = link.Comms.TransferBackupImage(progress, 0, flags, kCaption, 1, *image);
    }
    // Units are written one after another, so a cancel leaves the current one with a mix of old
    // and new words.
    if (rc == 1) {
        std::fprintf(stderr, "restore cancelled: the unit being written holds part of the image\n");
        return kCliCancelled;
    }
    if (rc != 0) {
        std::fprintf(stderr, "restore failed: a word access to a unit failed; the units after it were not written\n");
        return 1;
    }
    std::printf("restored to %d unit(s)\n", int(units.size()));
    return 0;
}

} // namespace

// The verb decides alone: once it matches, a wrong argument count comes back as 2 and makes main
// print the usage, while -1 passes the call on to the next family.
int RunBackupVerbs(TCliLink &link, const QStringList &args)
{
    const QString verb = args.value(0);
    if (verb == QLatin1String("backup"))
        return Backup(link, args);
    if (verb == QLatin1String("restore"))
        return Restore(link, args);
    return -1;
}

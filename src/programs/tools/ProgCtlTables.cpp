// table get/put/check/show: a unit's program table to and from .dpt files.
#include "ProgCtlVerbs.h"
#include "ProgramTables.h"
#include "Progress.h"

#include <QFileInfo>

#include <cstdio>

// Show, Put and Check read their file through this function. It prints the reason for a failure
// itself, so they just return kFailed without adding a message.
bool ProgCtl::ReadTable(const QString &path, STPROGTABLE &table)
{
    QString problem;
    // The existence test below runs only after a failed read and merely picks the message.
    if (ReadProgramTableFile(path, table, &problem))
        return true;
    // A name mistyped is told as such, not as a file of the wrong kind.
    if (!QFileInfo::exists(path))
        std::fprintf(stderr, "%s: no such file\n", qUtf8Printable(path));
    else
        std::fprintf(stderr, "%s: not a program table: %s\n", qUtf8Printable(path), qUtf8Printable(problem));
    return false;
}

namespace {

int Show(const QString &path)
{
    STPROGTABLE t;
    if (!ProgCtl::ReadTable(path, t))
        return ProgCtl::kFailed;
    std::printf("No.   Position      Speed       Load       Home\n");
    // Entries are numbered from 1 and the arrays from 0, so row 1 prints index 0.
    for (int n = 1; n <= PROGRAM_TABLE_ENTRIES; ++n)
        std::printf("%2.2d %10.2f %10.2f %10.2f %10.2f\n", n, double(t.Position[n - 1]), double(t.Speed[n - 1]),
                    double(t.Load[n - 1]), double(t.Home[n - 1]));
    return ProgCtl::kDone;
}

// The file is written after the transfer has succeeded, so a failed read from the unit leaves an
// existing file at path as it was.
int Get(TCliLink &link, int unit, const QString &path)
{
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    STPROGTABLE t;
    if (!link.Comms.TransferProgramTables(unit, &t, 0))
        return CliFailed("program table read");
    if (!WriteProgramTableFile(path, t)) {
        std::fprintf(stderr, "%s: cannot be written\n", qUtf8Printable(path));
        return ProgCtl::kFailed;
    }
    std::printf("%s\n", qUtf8Printable(path));
    return ProgCtl::kDone;
}

// The file is read before the link is opened, so a missing or malformed file ends the verb before
// anything is sent.
int Put(TCliLink &link, const std::vector<int> &units, const QString &path)
{
    STPROGTABLE t;
    if (!ProgCtl::ReadTable(path, t))
        return ProgCtl::kFailed;
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    int32_t ticked[PROGRAM_TABLE_ENTRIES] = {};
    // Unit u is flagged at index u - 1: units 1 and 3 set ticked[0] and ticked[2]. A unit named
    // twice is flagged once.
    for (int u : units)
        ticked[u - 1] = 1;
    TCliProgress progress(QStringLiteral("program table"));
    // The lambda passes 1 as the last argument to write a table into the unit; Get and Check pass
    // 0 to read one.
    const TProgramTableSendOutcome out = SendProgramTableToUnits(
        ticked, t, [&link](int unit, STPROGTABLE &table) { return link.Comms.TransferProgramTables(unit, &table, 1); },
        progress);
    for (int u : out.written) {
        CliLogOperation(QStringLiteral("Table setting"), u, QStringLiteral("WOH_TRANSMIT"));
        std::printf("program table of unit %d written\n", u);
    }
    // A failed write gets the same log entry as a successful one; stderr and the exit code tell
    // them apart.
    for (int u : out.failed) {
        CliLogOperation(QStringLiteral("Table setting"), u, QStringLiteral("WOH_TRANSMIT"));
        std::fprintf(stderr, "program table of unit %d not written\n", u);
    }
    // Tested before the failures, so a cancelled run returns 130 even if some units had failed.
    // Both lists have been reported by then.
    if (out.cancelled)
        return 130;
    return out.failed.empty() ? ProgCtl::kDone : ProgCtl::kFailed;
}

// A difference returns kProgramError, while a file or unit that cannot be read returns kFailed, so
// a script can tell "differs" from "could not compare".
int Check(TCliLink &link, int unit, const QString &path)
{
    STPROGTABLE file;
    if (!ProgCtl::ReadTable(path, file))
        return ProgCtl::kFailed;
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    STPROGTABLE held;
    if (!link.Comms.TransferProgramTables(unit, &held, 0))
        return CliFailed("program table read");
    const QStringList differ = ProgramTableDifferences(file, held);
    if (differ.isEmpty()) {
        std::printf("the program table of unit %d agrees with %s\n", unit, qUtf8Printable(path));
        return ProgCtl::kDone;
    }
    for (const QString &name : differ) {
        // The name is split at its last space into list and entry number: "Speed 12" gives space
        // 5, list 1 and n 12, which reads index 11 of both tables.
        const int space = int(name.lastIndexOf(QLatin1Char(' ')));
        // The order of these names has to match the list numbers ProgramTableValues takes;
        // otherwise values of another column would be printed.
        const int list = QStringList {QStringLiteral("Position"), QStringLiteral("Speed"), QStringLiteral("Load"),
                                      QStringLiteral("Home")}
                             .indexOf(name.left(space));
        const int n = name.mid(space + 1).toInt();
        std::printf("%s: file %.2f, unit %.2f\n", qUtf8Printable(name), double(ProgramTableValues(file, list)[n - 1]),
                    double(ProgramTableValues(held, list)[n - 1]));
    }
    return ProgCtl::kProgramError;
}

} // namespace

// The result -1 means the verb does not belong here, so the caller can try another family. value()
// gives an empty string for a missing argument, so short lists are no problem.
int RunTableFileVerbs(const QStringList &args)
{
    if (args.value(0) != QLatin1String("table") || args.value(1) != QLatin1String("show"))
        return -1;
    return args.size() == 3 ? Show(args[2]) : ProgCtl::kBadUse;
}

// RunTableFileVerbs has to be asked first: "table show FILE" has three arguments and would end
// here as kBadUse.
int RunTableUnitVerbs(TCliLink &link, const QStringList &args)
{
    if (args.value(0) != QLatin1String("table"))
        return -1;
    if (args.size() != 4)
        return ProgCtl::kBadUse;
    const QString &verb = args[1];
    // Only put takes a list of units; get and check take a single one, parsed below.
    if (verb == QLatin1String("put")) {
        std::vector<int> units;
        if (!CliParseUnits(args[2], &units) || units.empty())
            return ProgCtl::kBadUse;
        return Put(link, units, args[3]);
    }
    int unit = 0;
    if (!CliParseUnit(args[2], &unit))
        return ProgCtl::kBadUse;
    if (verb == QLatin1String("get"))
        return Get(link, unit, args[3]);
    if (verb == QLatin1String("check"))
        return Check(link, unit, args[3]);
    return ProgCtl::kBadUse;
}

// put, get: programs into and out of a unit's program slots.
#include "ProgCtlVerbs.h"

#include <cstdio>

namespace {
// *n is usable only after a true result; text that is no number leaves 0 in it.
bool ParseProgramNumber(const QString &text, int *n)
{
    bool ok = false;
    *n = text.toInt(&ok, 10);
    return ok && *n >= 1 && *n <= PROGRAM_SLOT_COUNT;
}

// Reading, translating and the warning check come before the link is opened, so a refused program
// leaves the unit's slot untouched.
int Put(TCliLink &link, int unit, int n, const QString &path, bool yes)
{
    TProgramRows rows;
    TProgramFileHeader header;
    if (!ProgCtl::ReadProgram(path, rows, header))
        return ProgCtl::kFailed;
    STPROGRAM image {};
    if (ProgCtl::Translate(rows, header, image) != 0)
        return ProgCtl::kProgramError;
    TProgCode code(&rows);
    const int warning = code.FindWarning(image);
    if (warning != 0) {
        // The text is found 100 above the warning's number, so warning 3 shows message 103.
        std::fprintf(stderr, "warning %d: %s\n", warning, qUtf8Printable(ProgCtl::MessageText(warning + 100)));
        if (!yes) {
            std::fprintf(stderr, "not sent: give --yes to send a program with a warning\n");
            return ProgCtl::kProgramError;
        }
    }
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    const int r = link.Comms.TransferProgram(unit, n, 1, &image);
    // Logged before the result is tested, so a failed attempt is in the log too.
    CliLogOperation(QStringLiteral("Program"), unit, QStringLiteral("WOH_TRANSMIT"));
    if (r != 0)
        return CliFailed("program write");
    std::printf("program %d of unit %d written (%s)\n", n, unit, qUtf8Printable(header.toolTypeName));
    return ProgCtl::kDone;
}

int Get(TCliLink &link, int unit, int n, const QString &path)
{
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    STPROGRAM image {};
    const int r = link.Comms.TransferProgram(unit, n, 0, &image);
    // Result 1 is an unused slot, not a failed transfer, so it gets its own message; other
    // non-zero results go to CliFailed.
    if (r == 1) {
        std::fprintf(stderr, "program %d of unit %d is not used\n", n, unit);
        return ProgCtl::kFailed;
    }
    if (r != 0)
        return CliFailed("program read");
    TProgramFileHeader header;
    header.unitIndex = unit;
    // The header counts programs from 0, so slot 7 is stored as 6. The unit number is stored
    // unchanged.
    header.programIndex = n - 1;
    header.toolTypeName = ProgramToolName(image);
    if (!ProgCtl::WriteProgram(path, image, header))
        return ProgCtl::kFailed;
    std::printf("%s\n", qUtf8Printable(path));
    return ProgCtl::kDone;
}
}

int RunProgramUnitVerbs(TCliLink &link, const QStringList &args)
{
    // The caller must pass at least one argument, since args[0] is read without a check.
    const QString &verb = args[0];
    const bool put = verb == QLatin1String("put");
    if (!put && verb != QLatin1String("get"))
        return -1;
    // --yes counts only for put and only as the fifth argument; a get with five arguments fails
    // the count below.
    const bool yes = put && args.size() == 5 && args[4] == QLatin1String("--yes");
    int unit = 0, n = 0;
    if ((args.size() != 4 && !yes) || !CliParseUnit(args[1], &unit) || !ParseProgramNumber(args[2], &n))
        return ProgCtl::kBadUse;
    return put ? Put(link, unit, n, args[3], yes) : Get(link, unit, n, args[3]);
}

// fit and coef-send: the load-correction fit of a correction coefficient file, and its
// coefficients written into a unit's tool with the unit's correction switched on.
#include "LoadCorrectionFit.h"
#include "ToolCtlVerbs.h"

#include <cstdio>

namespace {
// Exit codes of the verbs: a wrong argument list gives 2, which is kept apart from a run that
// started and failed (1).
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;
}

// Runs in three stages, each of which ends the verb with its own message on stderr: read the file
// into s, calculate the fit inside the same s, print s. The results therefore come out of the
// sheet that was read, and stdout stays empty unless both earlier stages succeeded.
int RunFitVerb(const QStringList &rest)
{
    // One argument is the file alone; a second one is accepted only as exactly --c, so the size
    // check at useC is enough to know that it was given.
    if (rest.isEmpty() || rest.size() > 2 || (rest.size() == 2 && rest[1] != QLatin1String("--c")))
        return kBadUse;
    const bool useC = rest.size() == 2;
    TFitSheet s;
    int missing = 0;
    QString why;
    // A reason in why goes first because it is more exact than the general message; missing is
    // printed only for a short file.
    switch (ReadCoefficientFile(rest[0], s, &missing, &why)) {
    case FIT_FILE_NOT_OURS:
        if (!why.isEmpty())
            std::fprintf(stderr, "%s\n", qUtf8Printable(why));
        else
            std::fprintf(stderr, "%s: not a correction coefficient file\n", qUtf8Printable(rest[0]));
        return kFailed;
    case FIT_FILE_SHORT:
        std::fprintf(stderr, "%s: line %d is missing\n", qUtf8Printable(rest[0]), missing);
        return kFailed;
    default: break;
    }
    int error = 0;
    switch (CalculateFit(s, useC, &error)) {
    case FIT_TOO_FEW_ROWS:
        std::fprintf(stderr, "fewer than four rows with both loads\n");
        return kFailed;
    case FIT_NO_MAX_LOAD:
        std::fprintf(stderr, "the tool max load is 0\n");
        return kFailed;
    case FIT_FAILED:
        std::fprintf(stderr, "the fit failed (%d)\n", error);
        return kFailed;
    default: break;
    }
    std::printf("%4s %10s %10s %6s %10s %12s %12s\n", "row", "Measure", "L/C", "A/D", "Calcu", "Measure-L/C",
                "Calcu-L/C");
    // The table ends at the first row whose A/D cell (column 2) is empty, or after kFitRows. With
    // rows 1 to 5 filled and row 6 empty, five lines are printed, and a filled row 7 would not
    // appear.
    for (int i = 0; i < kFitRows && !s.Cell[i][2].isEmpty(); ++i)
        std::printf("%4d %10s %10s %6s %10s %12s %12s\n", i + 1, qUtf8Printable(s.Cell[i][0]),
                    qUtf8Printable(s.Cell[i][1]), qUtf8Printable(s.Cell[i][2]), qUtf8Printable(s.Cell[i][3]),
                    qUtf8Printable(s.Cell[i][4]), qUtf8Printable(s.Cell[i][5]));
    std::printf("a %s\nb %s\nc %s\n", qUtf8Printable(s.CoeA), qUtf8Printable(s.CoeB), qUtf8Printable(s.CoeC));
    return kDone;
}

int RunCoefSendVerb(TWinComms &comms, int unit, const QStringList &rest)
{
    if (rest.size() != 3)
        return kBadUse;
    // Names the refused coefficient. It is printed only for COEF_REFUSED, so the zero it starts
    // with does not reach the message.
    char bad = 0;
    const TCoefSendOutcome r = SendCoefficients(comms, unit, rest[0], rest[1], rest[2], &bad);
    switch (r) {
    case COEF_SENT:
        std::printf("SP No.%02d: coefficients written, load correction on\n", unit);
        return kDone;
    case COEF_REFUSED:
        std::fprintf(stderr, "coefficient %c: outside what the tool takes; nothing was sent\n", bad);
        return kFailed;
    case COEF_MCU_FAILED:
        std::fprintf(stderr, "SP No.%02d: the tool did not take the coefficients\n", unit);
        return kFailed;
    case COEF_TOOL_READ_FAILED:
        std::fprintf(stderr, "SP No.%02d: the tool record could not be read\n", unit);
        return kFailed;
    default:
        std::fprintf(stderr, "SP No.%02d: the load correction could not be switched on\n", unit);
        return kFailed;
    }
}

// varomek-toolctl: tool files, tool tables and the tool record of units from the command line,
// through the same link, settings and ToolTable folder as the program.
#include "ProgramFolder.h"
#include "SafeOpen.h"
#include "ToolCtlVerbs.h"
#include "ToolFields.h"
#include "ToolFile.h"
#include "ToolTable.h"
#include "ToolTransfer.h"
#include "TransferHost.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <vector>

namespace {
// These are the exit codes promised in the usage text. Results of the Run...Verb functions are
// returned as exit codes too and compared with kBadUse, so those functions must use the same
// numbers.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;
constexpr int kDiffers = 3;

// Writes to stderr, which leaves stdout to results, and returns kBadUse so that a caller can write
// "return Usage()".
int Usage()
{
    std::fprintf(stderr,
                 "usage: varomek-toolctl [--folder DIR] COMMAND\n"
                 "  dtl-show FILE.dtl              print the tool record a tool file holds\n"
                 "  table NAME                     find the tool table of tool type NAME under ToolTable,\n"
                 "                                 print its name and the record it gives\n"
                 "  get UNIT OUT.dtl               receive a unit's tool record into a tool file\n"
                 "  check UNIT FILE.dtl            compare a tool file with a unit's record; exit 3 and\n"
                 "                                 one line per differing item when they differ\n"
                 "  send UNITS FILE.dtl|--table NAME\n"
                 "                                 transmit to units such as 3,7 or 1-4: one line per unit\n"
                 "                                 with the result 0..4 and whether stroke or ACC changed\n"
                 "  mcu UNIT read [OUT.dtm]        the twelve items of the tool's own microcontroller and\n"
                 "                                 the relay counters; OUT.dtm gets the 140-byte record\n"
                 "  mcu UNIT write FILE.dtm [--commit]\n"
                 "                                 write the items of a .dtm file into the tool; committed\n"
                 "                                 only with --commit and only when every item got through\n"
                 "  mcu UNIT monitor [--seconds N] the tool's A/D count twice a second (default 5 s)\n"
                 "  proof UNIT read FILE.dti       the proofread values of a tool without microcontroller\n"
                 "  proof UNIT write FILE.dti [--keep-calibration]\n"
                 "                                 write them; with --keep-calibration the unit keeps its\n"
                 "                                 full scale, full-scale output and CAL voltage\n"
                 "  fit FILE.csv [--c]             the load-correction fit of a correction coefficient\n"
                 "                                 file: A/D counts, fitted loads, deviations, a, b, c\n"
                 "  coef-send UNIT A B C           write the coefficients into the unit's tool and switch\n"
                 "                                 the unit's load correction on\n"
                 "Exit codes: 0 done, 1 failed, 2 bad use, 3 differences.\n"
                 "Settings come from varomek.din in DIR (default: the folder of this program).\n");
    return kBadUse;
}

void PrintRecord(const STTOOLDATA &t)
{
    // No heading has been printed yet. A heading appears whenever the group changes, so each
    // section stays in one piece only while the field table keeps the fields of a group together.
    int group = -1;
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f) {
        if (f->group != group) {
            group = f->group;
            std::printf("[%s]\n", qPrintable(ToolGroupSection(group)));
        }
        std::printf("%-20s %s\n", f->name, qUtf8Printable(ToolFileText(t, *f)));
    }
}

// Wording for the transfer results 0..4 and for kToolSendRefused. The send command counts both 0
// and 4 as success; get and check accept only 0.
const char *ResultText(int result)
{
    switch (result) {
    case 0: return "sent";
    case 1: return "the unit holds no tool data";
    case 2: return "no answer, or a transfer failed";
    case 3: return "the unit refused a command";
    case 4: return "sent; the unit held another tool type";
    case kToolSendRefused: return "refused: the record names no tool type; nothing sent";
    default: return "?";
    }
}

// The number is stored even when it is refused: "33" sets *unit to 33 and returns false, and text
// that is no number sets 0. Use it only after true.
bool ParseUnit(const QString &text, int *unit)
{
    bool ok = false;
    *unit = text.toInt(&ok);
    return ok && *unit >= 1 && *unit <= 32;
}

// The record of a table, named on stdout; false (and a message) when it cannot be had.
bool TableRecord(const QString &typeName, STTOOLDATA &t, bool quiet)
{
    QString name;
    if (!FindToolTableFile(ToolTables::Folder(), typeName, name)) {
        std::fprintf(stderr, "no tool table for tool type %s under %s\n", qUtf8Printable(typeName),
                     qUtf8Printable(ToolTables::Folder()));
        return false;
    }
    QStringList bad;
    QString problem;
    // Cleared just before the read, so a fault text found below belongs to this table and not to
    // an earlier file.
    ClearLastFileFault();
    const bool read = ReadToolTableFile(ToolTables::Folder() + QLatin1Char('/') + name, t, &bad, &problem);
    // Printed whether or not the read succeeded, so the user sees which file was picked. quiet
    // silences only this line; the messages on stderr still appear.
    if (!quiet)
        std::printf("Tool table: %s\n", qUtf8Printable(name));
    // These are warnings only: they do not change the result, and the record remains usable with
    // those values.
    for (const QString &key : bad)
        std::fprintf(stderr, "%s: the value does not fit and was read as 0\n", qUtf8Printable(key));
    // At most one reason is printed, the most exact one available: the reader's own problem text,
    // then the recorded file fault, then a general sentence.
    if (!read && !problem.isEmpty())
        std::fprintf(stderr, "%s\n", qUtf8Printable(problem));
    else if (!read && !LastFileFaultText().isEmpty())
        std::fprintf(stderr, "%s\n", qUtf8Printable(LastFileFaultText()));      // too large, not a regular file
    else if (!read)
        std::fprintf(stderr, "the tool table or its motor type file could not be read\n");
    return read;
}

// A tool file that may go to a unit (or be compared with one); false with the reason on stderr.
bool ToolFileOk(const QString &path, bool sending)
{
    // The test is the same for sending and comparing; the flag only adds "; nothing sent" to the
    // message.
    const QString problem = ToolFileProblem(path);
    if (problem.isEmpty())
        return true;
    std::fprintf(stderr, "%s: %s%s\n", qUtf8Printable(path), qUtf8Printable(problem), sending ? "; nothing sent" : "");
    return false;
}

// Returns false with the message already printed, so callers only have to leave with kFailed.
bool OpenLink(TWinComms &comms)
{
    if (comms.OpenSockets())
        return true;
    std::fprintf(stderr, "cannot open the line sockets (ports in use, or LocalAddress not on this machine)\n");
    return false;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must come after the QCoreApplication constructor, which on Unix takes over the locale of the
    // environment. Without it a locale with a decimal comma would change how printf and strtod
    // treat numbers.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments().mid(1);
    // Recognised only as the first argument. It is handled before any command because the settings
    // and the ToolTable folder are looked up through ProgramFolder.
    if (args.size() >= 2 && args[0] == QLatin1String("--folder")) {
        ProgramFolder::SetPath(args[1]);
        args = args.mid(2);
    }
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    // Every command takes at least one argument, so args[0] and args[1] exist from here on.
    if (args.size() < 2)
        return Usage();
    const QString command = args[0];

    if (command == QLatin1String("dtl-show") && args.size() == 2) {
        // Checked before reading, so an unreadable file gives its reason instead of a printed
        // record.
        const QString file = ReadableFileProblem(args[1], kToolFileMaxBytes);
        if (!file.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(args[1]), qUtf8Printable(file));
            return kFailed;
        }
        STTOOLDATA t;
        QStringList bad;
        ReadToolFile(args[1], t, &bad);
        for (const QString &key : bad)
            std::fprintf(stderr, "%s: the value does not fit and was read as 0\n", qUtf8Printable(key));
        PrintRecord(t);
        // Shown as read, but a file that could not be sent is not called good.
        const QString problem = ToolFileProblem(args[1]);
        // The record has already been printed by now; the exit code still says failed, so a script
        // does not take the file as fit to send.
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(args[1]), qUtf8Printable(problem));
            return kFailed;
        }
        return kDone;
    }
    if (command == QLatin1String("table") && args.size() == 2) {
        STTOOLDATA t;
        // A table whose motor type file fails also gives false, so its half-filled record is not
        // printed.
        const bool read = TableRecord(args[1], t, false);
        if (read)
            PrintRecord(t);
        return read ? kDone : kFailed;
    }

    // Handled before the link is set up, as the fit needs only its file. The verb checks its own
    // arguments.
    if (command == QLatin1String("fit")) {
        const int r = RunFitVerb(args.mid(1));
        // A verb reports wrong arguments as kBadUse without knowing the usage text; Usage prints
        // it and returns the same code. The other verbs below follow this pattern.
        return r == kBadUse ? Usage() : r;
    }

    TWinComms comms(ReadLinkSettings());
    TTransferHostValues host;
    // comms is given the address of host, so host has to stay in scope for all the transfers
    // below.
    comms.SetTransferHost(&host);
    int unit = 0;
    if ((command == QLatin1String("get") || command == QLatin1String("check")) && args.size() == 3) {
        if (!ParseUnit(args[1], &unit))
            return Usage();
        STTOOLDATA file{};
        // The file is checked and read before the link is opened, so a bad file is reported
        // without any traffic to the unit. get leaves this record zero and does not use it.
        if (command == QLatin1String("check")) {
            if (!ToolFileOk(args[2], false))
                return kFailed;
            ReadToolFile(args[2], file);
        }
        if (!OpenLink(comms))
            return kFailed;
        STTOOLDATA held{};
        // The last number is the direction: 0 fills held from the unit, while 1, as in
        // SendToolToUnit, writes to it.
        const int r = comms.TransferToolParameters(unit, 1, 0, &held);
        if (r != 0) {
            std::fprintf(stderr, "SP No.%02d: result %d (%s)\n", unit, r, ResultText(r));
            return kFailed;
        }
        // The output file is written only after a complete receive, so a failed transfer leaves an
        // existing file as it was.
        if (command == QLatin1String("get")) {
            if (!WriteToolFile(args[2], held)) {
                std::fprintf(stderr, "%s: could not be written\n", qUtf8Printable(args[2]));
                return kFailed;
            }
            std::printf("SP No.%02d: tool %s written to %s\n", unit, qUtf8Printable(ToolName(held.Tool_type_name)),
                        qUtf8Printable(args[2]));
            return kDone;
        }
        // The argument order fixes the wording: each line gives the file's value first and the
        // unit's second.
        const QStringList lines = ToolDifferences(file, held, QStringLiteral("file"), QStringLiteral("unit"));
        if (lines.isEmpty()) {
            std::printf("All items agree.\n");
            return kDone;
        }
        for (const QString &line : lines)
            std::printf("%s\n", qUtf8Printable(line));
        // A code of its own lets a script tell a real difference from a failed comparison, which
        // gives 1.
        return kDiffers;
    }
    if ((command == QLatin1String("mcu") || command == QLatin1String("proof")) && args.size() >= 3) {
        if (!ParseUnit(args[1], &unit))
            return Usage();
        // Opened before the verb sees its arguments, so a wrong verb argument is reported only
        // once the sockets are open.
        if (!OpenLink(comms))
            return kFailed;
        const int r = command == QLatin1String("mcu") ? RunMcuVerb(comms, unit, args.mid(2))
                                                      : RunProofVerb(comms, unit, args.mid(2));
        return r == kBadUse ? Usage() : r;
    }
    if (command == QLatin1String("coef-send") && args.size() == 5) {
        if (!ParseUnit(args[1], &unit))
            return Usage();
        if (!OpenLink(comms))
            return kFailed;
        const int r = RunCoefSendVerb(comms, unit, args.mid(2));
        return r == kBadUse ? Usage() : r;
    }
    // Three arguments mean a tool file, four mean --table with a name. Each branch checks its
    // exact count again, because "send 3 --table" and "send 3 A.dtl B" both pass this test.
    if (command == QLatin1String("send") && (args.size() == 3 || args.size() == 4)) {
        std::vector<int> units;
        if (!ParseUnitList(args[1], units))
            return Usage();
        STTOOLDATA t{};
        if (args[2] == QLatin1String("--table")) {
            if (args.size() != 4)
                return Usage();
            // This fails for a missing motor type file too, so a table without its motor data is
            // not sent.
            if (!TableRecord(args[3], t, false))
                return kFailed;
        } else {
            if (args.size() != 3)
                return Usage();
            // Rejects an unusable file before the link is opened. Values that do not fit are a
            // lesser matter: they are listed below and the send goes on.
            if (!ToolFileOk(args[2], true))
                return kFailed;
            QStringList bad;
            ReadToolFile(args[2], t, &bad);
            for (const QString &key : bad)
                std::fprintf(stderr, "%s: the value does not fit and was read as 0\n", qUtf8Printable(key));
        }
        if (!OpenLink(comms))
            return kFailed;
        bool failed = false;
        // A failed unit does not stop the loop, so every listed unit gets its attempt and its
        // line.
        for (int u : units) {
            const TToolSendResult r = SendToolToUnit(comms, u, t);
            std::printf("SP No.%02d: result %d (%s), stroke or ACC changed: %s\n", u, r.result, ResultText(r.result),
                        r.changed ? "yes" : "no");
            // Once set, failed stays set. Results 0, 2 and 4 for three units print three lines and
            // end with exit code 1, because of the 2 alone.
            failed = failed || (r.result != 0 && r.result != 4);
        }
        return failed ? kFailed : kDone;
    }
    // Unknown commands and known ones with a wrong number of arguments both end here.
    return Usage();
}

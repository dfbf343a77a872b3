// varomek-progctl: checks, translates and moves press programs from the command line, with the
// vocabulary files, tool tables and link settings of the program folder.
#include "ProgCtlVerbs.h"
#include "ProgramFolder.h"
#include "WinComms.h"

#include <QCoreApplication>

#include <clocale>
#include <cstdio>

namespace {
// Printing the help and returning the bad-use code in one step lets main write "return Usage()".
// The text goes to stderr, so a redirected stdout holds only a command's results.
int Usage()
{
    std::fprintf(stderr,
                 "usage: varomek-progctl [--folder DIR] COMMAND\n"
                 "  check FILE.dpg                 translate the program: the error as\n"
                 "                                 \"row R, column C: N text\" (exit 3), else a warning's\n"
                 "                                 number and text, else the text of a correct program\n"
                 "  encode FILE.dpg [--out IMAGE]  the program's 2,112-byte image (default FILE.img)\n"
                 "  decode IMAGE [--out FILE.dpg]  an image back into a program and comment file\n"
                 "  put UNIT N FILE.dpg [--yes]    translate and write into program N (1..31) of a unit;\n"
                 "                                 a program with a warning is sent only with --yes\n"
                 "  get UNIT N OUT.dpg             read program N of a unit into a program file\n"
                 "  table get UNIT FILE.dpt        read a unit's program table into a file\n"
                 "  table put UNITS FILE.dpt       write the file's table to units (\"3\", \"3,7\", \"1-4\")\n"
                 "  table check UNIT FILE.dpt      compare: exit 0, or 3 listing the differing entries\n"
                 "  table show FILE.dpt            list a table file's 32 entries\n"
                 "  generate PAGE [NAME=VALUE...] --out FILE.dpg\n"
                 "                                 the wizard's program of page 5..16 with its values\n"
                 "                                 (check boxes 1 or 0); exit 3 when a check fails\n"
                 "  transmit UNIT[,UNIT...] N FILE.dpg [--yes]\n"
                 "                                 as the editor's Transmit: the unit's tool type checked,\n"
                 "                                 Program/UU-NN.dpc and a history line (one unit)\n"
                 "  collate UNIT N FILE.dpg        the items differing from program N of the unit, or\n"
                 "                                 \"All items agree.\" (exit 3 when they differ)\n"
                 "  monitor UNIT N [--every MS] [--save FILE.dtc]\n"
                 "                                 each step the unit runs, then the recording\n"
                 "  tagtrace UNIT N [--save FILE.dtg]  the unit's tag trace\n"
                 "  simulate FILE.dpg TABLE.dpt TOOL CURVE.dsd [--csv OUT]\n"
                 "  simulate --unit UNIT --program N CURVE.dsd [--csv OUT]\n"
                 "                                 run the program on the simulation against the curve\n"
                 "                                 (TOOL: a tool type or a .tlst file): how it ended, the\n"
                 "                                 sample count, peaks and judgement; exit 3 unless it\n"
                 "                                 reached its end step. --csv: the samples\n"
                 "Exit codes: 0 done, 1 failed, 2 bad use, 3 program error, 130 cancelled.\n"
                 "Vocabulary, tool tables and settings come from DIR (default: the folder of this program).\n");
    return ProgCtl::kBadUse;
}
}

// The Run...Verbs functions form a chain. Each returns -1 when the verb is not its own, and the
// first result of 0 or more ends the search and becomes the exit code. A new group of verbs has to
// keep that convention, because a 0 returned for a foreign verb would stop the chain and report
// success.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // This has to come after the QCoreApplication, which on Unix takes over the user's locale.
    // With a decimal comma, "%.2f" would print 1,50 and split one CSV field into two.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments().mid(1);
    // The option counts only as the first argument. Cutting it off together with its value puts
    // the verb back at args[0], where the verb functions look for it.
    if (args.size() >= 2 && args[0] == QLatin1String("--folder")) {
        ProgramFolder::SetPath(args[1]);
        args = args.mid(2);
    }
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    // The verb functions below read args[0] without a size check, so an empty list must not reach
    // them.
    if (args.isEmpty())
        return Usage();
    int rc = RunFileVerbs(args);
    if (rc < 0)
        rc = RunTableFileVerbs(args);
    if (rc < 0)
        rc = RunWizardVerbs(args);
    if (rc < 0)
        rc = RunSimulateFileVerbs(args);
    // Link settings are read and the link objects built only when no file verb took the command,
    // so check or encode runs without them. An unknown verb also passes through here before it
    // ends in the usage text.
    if (rc < 0) {
        TWinComms comms(ReadLinkSettings());
        TTransferHostValues host;
        // The host values are handed over by address, so they must stay in scope for as long as
        // the verbs below use comms.
        comms.SetTransferHost(&host);
        TCliLink link {comms, host};
        CliCatchInterrupt();
        rc = RunProgramUnitVerbs(link, args);
        if (rc < 0)
            rc = RunTableUnitVerbs(link, args);
        if (rc < 0)
            rc = RunTransmitVerbs(link, args);
        if (rc < 0)
            rc = RunSimulateUnitVerbs(link, args);
    }
    // A verb function may print its own message and return kBadUse, and the usage text then
    // follows it. A result still at -1 means that no function knew the verb.
    return rc < 0 || rc == ProgCtl::kBadUse ? Usage() : rc;
}

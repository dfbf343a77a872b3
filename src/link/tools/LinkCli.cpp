// varomek-linkcli: word reads and writes, commands and mailbox items of one unit from the command
// line, through the same link and the same settings as the program; the typed transfers' verbs
// come from their families (LinkCli*.cpp).
#include "LinkCliImage.h"
#include "LinkCliMaintenance.h"
#include "LinkCliSetup.h"
#include "LinkCliVerbs.h"
#include "ProgramFolder.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <vector>

namespace {
// The wrong-call exit of the tool: it prints the verbs on stderr, so stdout stays empty for a
// script that reads results, and gives 2 so that callers can write return Usage().
int Usage()
{
    // The three %s near the end take the texts of the maintenance, setup and unit families in that
    // order. They go in as arguments, so a percent sign inside them is printed as it stands, while
    // one added to this literal must be doubled.
    std::fprintf(stderr,
                 "usage: varomek-linkcli [--folder DIR] COMMAND\n"
                 "  read UNIT ADDRESS COUNT      print COUNT words from ADDRESS (e.g. R047210)\n"
                 "  write UNIT ADDRESS WORD...   write the words (decimal or 0x hex); UNIT 255 = all\n"
                 "  command UNIT CODE            run a command through the command register\n"
                 "  mailbox UNIT ITEM [WORDS]    read a mailbox item, or write up to 8 words to it\n"
                 "  save UNIT ADDRESS COUNT FILE save COUNT words from ADDRESS to FILE (little-endian)\n"
                 "  collate UNIT ADDRESS COUNT DEFFILE FILE\n"
                 "                               compare FILE (Display) with the unit's words (SRAM) item\n"
                 "                               by item as DEFFILE describes them; exit 3 when some differ\n"
                 "  upload UNIT [N]              the newest N stored results (all without N), oldest first\n"
                 "  waves UNIT normal|ng [--receive all|LIST]   list a wave ring, or receive entries\n"
                 "  recent UNIT N                the newest N waves, newest first\n"
                 "  voltage UNIT [--request] [--save FILE.dvd]\n"
                 "                               read the voltage wave (record it first with --request);\n"
                 "                               --save writes the whole record as a .dvd file\n"
                 "  wave-settings UNIT [exp=A,B] [detail=W,W,W,W] [judge=A,B] [voltage=N]\n"
                 "                               write the given settings, then show them all\n"
                 "  backup UNIT FILE             the unit's setting image into FILE (129,152 bytes)\n"
                 "  restore FILE UNITS [--force] FILE into units such as 3,7 or 1-4, keeping their\n"
                 "                               BackupException.dls words; an image that does not look\n"
                 "                               like a unit's settings is refused unless --force\n"
                 "The transfers show their progress on stderr; Ctrl-C cancels them.\n"
                 "%s%s%s"
                 "Settings come from varomek.din in DIR (default: the folder of this program).\n",
                 MaintenanceVerbsUsage(), SetupVerbsUsage(), UnitVerbsUsage());
    return 2;
}

bool ToInt(const QString &text, long long min, long long max, long long *out)
{
    bool ok = false;
    // The 0x prefix is cut off before the base 16 parse, so 0x1F is read as 1F and gives 31. Text
    // without the prefix is decimal, and 1F alone is refused.
    const long long v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                   : text.toLongLong(&ok, 10);
    // On a refusal *out keeps its earlier value; callers rely on the result, not on *out.
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// To be called straight after the failed transfer, because CliFailed reports the last code of the
// link. It gives 1, the exit code for a failed transfer.
int Failed(const char *what) { return CliFailed(what); }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // QCoreApplication takes the user's locale on Unix, so this has to come after it. With a
    // decimal comma in force the printed distances and voltages would change their form from
    // machine to machine.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments().mid(1);
    // The option is recognised only in front of the verb. It is cut off here so that args[0] is
    // the verb and args[1] its first argument in the code below.
    if (args.size() >= 2 && args[0] == QLatin1String("--folder")) {
        ProgramFolder::SetPath(args[1]);
        args = args.mid(2);
    }
    // The program's settings, whatever this tool is called.
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    // Each verb takes at least one argument, and the code below reads args[1] without a further
    // size check.
    if (args.size() < 2)
        return Usage();

    // The folder and the base name must be set before this call, as the settings are looked up
    // with them.
    TWinComms comms(ReadLinkSettings());
    TTransferHostValues host;
    comms.SetTransferHost(&host);
    TCliLink link {comms, host};
    // Set up before a family runs, so that Ctrl-C during a long transfer raises the flag that
    // transfer scopes poll.
    CliCatchInterrupt();
    // The families come before the unit check because their second argument need not be a unit: in
    // restore FILE UNITS it is a file. A family gives -1 for a verb that is not its own, 2 for a
    // wrong call, and otherwise the exit code of the finished work. They get the link unopened and
    // open it themselves once their arguments hold.
    for (TCliFamily family : {RunUploadVerbs, RunBackupVerbs, RunUnitVerbs}) {
        const int rc = family(link, args);
        if (rc == 2)
            return Usage();
        if (rc >= 0)
            return rc;
    }

    const QString command = args[0];
    long long unit = 0;
    const bool write = command == QLatin1String("write");
    // 255 addresses all units and passes for write alone: write 255 goes on, while read 255 and
    // write 40 stop here with exit code 2.
    if (!ToInt(args[1], 1, 255, &unit) || (unit > 32 && !(write && unit == 255))) {
        std::fprintf(stderr, "unit must be 1..32%s\n", write ? " or 255" : "");
        return 2;
    }

    // The image verbs check their files before the line is opened.
    TImageVerb image;
    // Above 0 the call was wrong and the reason is already on stderr. 0 means image is filled and
    // ready to run, and -1 lets the verbs below have their turn.
    const int imageVerb = ParseImageVerb(args, &image);
    if (imageVerb > 0)
        return imageVerb;

    // One opening serves the image, maintenance and setup verbs as well as the four plain ones
    // below.
    if (!CliOpen(link))
        return 1;
    if (imageVerb == 0)
        return RunImageVerb(comms, image);

    // The exit code of a verb family counts only when handled is true. Each call sets the flag
    // anew, so the same variable serves both.
    bool handled = false;
    const int verbResult = RunMaintenanceVerb(comms, args, &handled);
    if (handled)
        return verbResult;
    const int setupResult = RunSetupVerb(comms, args, &handled);
    if (handled)
        return setupResult;

    if (command == QLatin1String("read") && args.size() == 4) {
        const QByteArray address = args[2].toUpper().toLatin1();
        long long count = 0;
        // The count is limited before it sizes the vector, so a mistyped number cannot ask for a
        // huge block.
        if (!ToInt(args[3], 1, 100000, &count))
            return Usage();
        std::vector<uint16_t> words(static_cast<size_t>(count));
        if (!comms.ReadWords(int(unit), 1, int(count), address.constData(), words.data()))
            return Failed("read");
        char letter = 0;
        uint32_t start = 0;
        // The address is split again only to label the output. R047210 with COUNT 2 gives R and
        // 47210, and the lines start with R047210 and R047211.
        TWinSocket::ParseWordAddress(address.constData(), &letter, &start);
        for (long long i = 0; i < count; ++i)
            std::printf("%c%06u %6u 0x%04X\n", letter, unsigned(start + i), words[size_t(i)], words[size_t(i)]);
        return 0;
    }
    if (write && args.size() >= 4) {
        const QByteArray address = args[2].toUpper().toLatin1();
        std::vector<uint16_t> words;
        // All words are parsed before the transfer starts, so one bad word in the middle of the
        // list leaves the unit unchanged.
        for (int i = 3; i < args.size(); ++i) {
            long long v = 0;
            // The range joins the signed and the unsigned reading of 16 bits: -1 and 65535 both
            // become 0xFFFF.
            if (!ToInt(args[i], -32768, 65535, &v)) {
                std::fprintf(stderr, "not a word: %s\n", qPrintable(args[i]));
                return 2;
            }
            words.push_back(static_cast<uint16_t>(v));
        }
        if (!comms.WriteWords(int(unit), 1, int(words.size()), address.constData(), words.data()))
            return Failed("write");
        std::printf("written %zu word(s)\n", words.size());
        return 0;
    }
    if (command == QLatin1String("command") && args.size() == 3) {
        long long code = 0;
        // Codes are signed here, so 0x8000 (32768) is refused; the same bits have to be given as
        // -32768.
        if (!ToInt(args[2], -32768, 32767, &code))
            return Usage();
        const int result = comms.RunCommand(int(unit), static_cast<int16_t>(code));
        // Indexed by the result of RunCommand, so the order of the texts is fixed: 0 done, 1 no
        // answer, 2 refused. Only 0 ends the tool with exit code 0.
        static const char *const texts[] = {"done", "no answer or still busy", "refused (the unit showed another code)"};
        std::printf("command %lld: %d %s\n", code, result, texts[result]);
        return result == 0 ? 0 : 1;
    }
    // At most 11 arguments: verb, unit, item and 8 words, which is just what words[8] can take.
    if (command == QLatin1String("mailbox") && args.size() >= 3 && args.size() <= 11) {
        long long item = 0;
        if (!ToInt(args[2], 0, 65535, &item))
            return Usage();
        // Starts at zero so that a short write has defined contents: mailbox 3 5 7 passes 7
        // followed by seven zeros.
        uint16_t words[8] = {};
        // A single word after the item turns the call from a read into a write.
        const bool writing = args.size() > 3;
        for (int i = 3; i < args.size(); ++i) {
            long long v = 0;
            if (!ToInt(args[i], -32768, 65535, &v))
                return Usage();
            words[i - 3] = static_cast<uint16_t>(v);
        }
        if (!comms.TransferMailboxItem(int(unit), int(item), writing ? 1 : 0, words)) {
            std::fprintf(stderr, "mailbox item %lld failed (no answer, or the unit did not finish in 30 ms)\n", item);
            return 1;
        }
        if (writing) {
            std::printf("mailbox item %lld written\n", item);
        } else {
            std::printf("mailbox item %lld:", item);
            for (uint16_t w : words)
                std::printf(" 0x%04X", w);
            std::printf("\n");
        }
        return 0;
    }
    // Reached by an unknown verb and also by a known one with the wrong number of arguments, such
    // as write without words.
    return Usage();
}

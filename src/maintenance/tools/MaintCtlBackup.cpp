// varomek-maintctl backup: a unit's setting image into a .dbk file, the file's summary and parts,
// the check of a file against a unit and the transmit of a file to units, as the Backup window
// does them (the same file checks, check ranges, address file and exception words).
#include "MaintCtlBackup.h"

#include "AnybusStaticItems.h"
#include "BackupCheck.h"
#include "BackupFile.h"
#include "BackupImage.h"
#include "BackupOthers.h"
#include "LinkCliVerbs.h"
#include "ProgramFolder.h"
#include "SafeOpen.h"
#include "ToolFields.h"
#include "TransferScope.h"
#include "VmkRecords.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {
// The exit codes of the verbs. kDiffer comes from the check alone, and a cancelled transfer or
// check returns kCliCancelled instead of one of these.
constexpr int kDone = 0, kFailed = 1, kBadUse = 2, kDiffer = 3;
const QString kCaption = QStringLiteral("Backup");

// Reads the file into image and names the reason on stderr when that fails. The verbs use the
// image only after a true return. Those that also need a unit call this before CliOpen, so a bad
// file ends the verb with the line still closed.
bool ReadBackup(const QString &path, STBACKUPIMAGE &image)
{
    const Backup::TFileResult r = Backup::ReadFile(path, image);
    if (r == Backup::FileOk)
        return true;
    // The last text stands for every result that is neither a refusal nor a success, so a new
    // result code of ReadFile would be reported as unreadable until it gets its own case.
    const char *why = r == Backup::FileRefused         ? "is not a backup file (size or signature)"
                      : r == Backup::FileVersionRefused ? "is a backup file of another version"
                                                        : "cannot be read";
    std::fprintf(stderr, "%s %s\n", qPrintable(path), why);
    return false;
}

// 0 done, 1 cancelled, 2 failed: the transfer's own codes.
int Transfer(TCliLink &link, const char *what, int unit, const int32_t flags[kUnitCount], int mode,
             STBACKUPIMAGE &image)
{
    // The scope lives until the return, so CliInterrupted stays attached for the whole transfer
    // and is released with it, also on a failure.
    TTransferScope scope(CliInterrupted);
    TCliProgress progress {QString::fromLatin1(what)};
    return link.Comms.TransferBackupImage(progress, unit, flags, kCaption, mode, image);
}

// Turns a transfer code into an exit code and prints the reason. Any code other than 0 and 1
// counts as a failure, so an unknown code can't pass for success.
int Outcome(int code, const char *what)
{
    if (code == 1) {
        std::fprintf(stderr, "%s cancelled\n", what);
        return kCliCancelled;
    }
    if (code != 0) {
        std::fprintf(stderr, "%s failed: a word access to a unit failed\n", what);
        return kFailed;
    }
    return kDone;
}

// Mode 0 reads one unit, named by its number, so the flags stay zero. The file is written only
// after the transfer has returned 0, and a failed transfer leaves FILE.dbk untouched.
int Receive(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() != 2 || !CliParseUnit(args[0], &unit))
        return kBadUse;
    if (!CliOpen(link))
        return kFailed;
    // The image holds more than 47,068 words of two bytes, over 94 KB, so each verb keeps it on
    // the heap instead of the stack.
    auto image = std::make_unique<STBACKUPIMAGE>();
    const int32_t none[kUnitCount] = {};
    const int rc = Outcome(Transfer(link, "receive", unit, none, 0, *image), "receive");
    // An incomplete image is not saved: the window disables Save after such a receive too.
    if (rc != kDone)
        return rc;
    if (Backup::WriteFile(args[1], *image) != Backup::FileOk) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return kFailed;
    }
    std::printf("unit %d: %lld bytes to %s\n", unit, static_cast<long long>(Backup::kFileSize), qPrintable(args[1]));
    return kDone;
}

// Works on the file alone and needs no link. The signature, version and size printed below are the
// program's constants; they describe the file because ReadBackup has already refused one that
// doesn't match.
int Info(const QStringList &args)
{
    auto image = std::make_unique<STBACKUPIMAGE>();
    if (args.size() != 1)
        return kBadUse;
    if (!ReadBackup(args[0], *image))
        return kFailed;
    const STTOOLDATA tool = Backup::ToolPart(*image);
    QStringList used;
    // One word per program slot, starting at 47068, tells whether the slot is used: program 1 is
    // word 47068, program 3 is word 47070. Zero means not used. Show tests the same word for its
    // "slot not used" remark, so both places must change together.
    for (int n = 1; n <= PROGRAM_SLOT_COUNT; ++n)
        if (image->Words[47068 + n - 1] != 0)
            used << QString::number(n);
    int nonZero = 0;
    for (uint16_t w : image->Words)
        nonZero += w != 0;
    std::printf("file: %s\n", qPrintable(QFileInfo(args[0]).fileName()));
    std::printf("signature: %s, version %d, %lld bytes\n", Backup::kSignature, Backup::kVersion,
                static_cast<long long>(Backup::kFileSize));
    std::printf("tool type: %s\n", qPrintable(ToolName(tool.Tool_type_name)));
    std::printf("programs used: %s\n", used.isEmpty() ? "none" : qPrintable(used.join(QLatin1Char(','))));
    std::printf("words not zero: %d of %d\n", nonZero, STBACKUPIMAGE::kWords);
    return kDone;
}

// Compares a file with a fresh read of the unit. Arguments come first, then the file, then the
// link, so bad use or a bad file costs no access to the unit. args is a copy because --def and its
// value are taken out of it.
int Check(TCliLink &link, QStringList args)
{
    QString definition = ProgramFolder::File(QStringLiteral("BackupCheck.dls"));
    const int def = args.indexOf(QStringLiteral("--def"));
    // The option may stand anywhere. It is removed with its value before the count, so that
    // exactly FILE.dbk and UNIT remain; --def as the last word has no value and is bad use.
    if (def >= 0) {
        if (def + 1 >= args.size())
            return kBadUse;
        definition = args[def + 1];
        args.remove(def, 2);
    }
    int unit = 0;
    if (args.size() != 2 || !CliParseUnit(args[1], &unit))
        return kBadUse;
    auto image = std::make_unique<STBACKUPIMAGE>();
    if (!ReadBackup(args[0], *image))
        return kFailed;
    if (!CliOpen(link))
        return kFailed;
    auto unitImage = std::make_unique<STBACKUPIMAGE>();
    const int32_t none[kUnitCount] = {};
    // An incomplete read ends the verb here, since comparing a partly filled image would report
    // differences the unit doesn't have.
    const int rc = Outcome(Transfer(link, "read", unit, none, 0, *unitImage), "read");
    if (rc != kDone)
        return rc;
    // Declared outside the block so that the outcome outlives the progress object, which is gone
    // before the first result line is printed.
    Backup::TCheckOutcome out;
    {
        TCliProgress progress(QStringLiteral("check"));
        // The unit's image goes first and the file's second. Both have the same type, so the
        // compiler wouldn't notice an exchange.
        out = Backup::CompareImages(progress, definition, *unitImage, *image,
                                    ProgramFolder::File(QStringLiteral("BackupErrorAddress.txt")));
    }
    if (out.cancelled) {
        // Words not compared may differ: a cancelled check never says the unit agrees.
        std::fprintf(stderr, "check cancelled after %d words: the list covers those\n", out.compared);
        for (const QString &line : out.results)
            std::printf("%s\t%d\n", qPrintable(Backup::ResultName(line)), Backup::ResultCount(line));
        return kCliCancelled;
    }
    // The exit code follows out.agree and not the list: a list with lines still gives 0 when agree
    // is set, and an empty list without agree gives 3.
    if (out.agree && out.results.isEmpty()) {
        std::printf("All items agree.\n");
        return kDone;
    }
    for (const QString &line : out.results)
        std::printf("%s\t%d\n", qPrintable(Backup::ResultName(line)), Backup::ResultCount(line));
    // Counted only under the catch-all line, or only in ignored ranges: agreement as the window says.
    if (out.agree)
        std::printf("All items agree.\n");
    return out.agree ? kDone : kDiffer;
}

// Sends one file to several units. The order is arguments, file, exception list, link, so whatever
// can be found wrong on this side stops the verb before the link is opened.
int TransmitFile(TCliLink &link, const QStringList &args)
{
    std::vector<int> units;
    if (args.size() != 2 || !CliParseUnits(args[1], &units))
        return kBadUse;
    auto image = std::make_unique<STBACKUPIMAGE>();
    if (!ReadBackup(args[0], *image))
        return kFailed;
    // The exception words are read for every unit on the worker: a list that cannot be read (too
    // large, not a regular file) is named here, before any unit is touched.
    {
        std::vector<TBackupException> exceptions;
        // Clears the fault left by earlier file accesses, so that the text fetched below belongs
        // to this load. The loaded list itself is dropped at the end of the block; only the
        // success of the load matters here.
        ClearLastFileFault();
        if (!LoadBackupExceptions(ProgramFolder::File(QStringLiteral("BackupException.dls")), &exceptions)) {
            const QString why = LastFileFaultText();
            std::fprintf(stderr, "%s\n", why.isEmpty() ? "BackupException.dls cannot be read" : qUtf8Printable(why));
            return kFailed;
        }
    }
    if (!CliOpen(link))
        return kFailed;
    // One flag per unit, indexed from zero: units 3,7 set flags[2] and flags[6]. Mode 1 takes its
    // targets from these flags, and the single unit number is passed as 0.
    int32_t flags[kUnitCount] = {};
    for (int u : units)
        flags[u - 1] = 1;
    // Set only for the transmit, before the transfer starts; the verbs that just read a unit leave
    // the log hook as it was.
    link.Host.OnLog = CliLogOperation;
    const int rc = Outcome(Transfer(link, "transmit", 0, flags, 1, *image), "transmit");
    if (rc == kDone)
        std::printf("transmitted to %d unit(s)\n", int(units.size()));
    return rc;
}

QString Number(float v)
{
    return QString::asprintf("%.2f", double(v));
}

// Prints one part of the file without a link. The arguments are checked in full for the numbered
// parts before the file is read, and the branches below rely on n lying in 1..last when they index
// with n - 1.
int Show(const QStringList &args)
{
    if (args.size() < 2)
        return kBadUse;
    auto image = std::make_unique<STBACKUPIMAGE>();
    const QString part = args[1];
    const bool numbered = part == QLatin1String("judge") || part == QLatin1String("zone") || part == QLatin1String("program");
    // judge, zone and program need a number and the other parts must not have one: "judge 2" has
    // three arguments with the file, "tool" has two.
    if (args.size() != (numbered ? 3 : 2))
        return kBadUse;
    bool ok = true;
    const int n = numbered ? args[2].toInt(&ok) : 0;
    const int last = part == QLatin1String("judge") ? JUDGE_TABLE_COUNT : (part == QLatin1String("zone") ? Backup::kZoneTables : PROGRAM_SLOT_COUNT);
    if (numbered && (!ok || n < 1 || n > last))
        return kBadUse;
    if (!ReadBackup(args[0], *image))
        return kFailed;

    if (part == QLatin1String("others")) {
        TAnybusStaticItems items;
        // The item lists must be loaded before the lambda is called. It holds items by reference,
        // so it may not outlive this branch; a code without a text gives an empty string.
        items.LoadItemLists();
        const auto text = [&items](int d, int code) {
            QString t;
            return items.GetItemText(d, code, 0, &t) ? t : QString();
        };
        for (const QString &line : Backup::OthersLines(Backup::OthersValues(*image), *image, text))
            std::printf("%s\n", qPrintable(line));
        return kDone;
    }
    if (part == QLatin1String("tool")) {
        const STTOOLDATA tool = Backup::ToolPart(*image);
        // Fields without a print caption are left out, and the null test also keeps a null pointer
        // away from %s.
        for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f)
            if (f->printCaption)
                std::printf("%s: %s\n", f->printCaption,
                            qPrintable(ToolFieldShown(tool, *f, QStringLiteral("%1.2f"), QStringLiteral("%1.2f"))));
        return kDone;
    }
    if (part == QLatin1String("table")) {
        const STPROGTABLE t = Backup::ProgramTablePart(*image);
        std::printf("No.\tPosition\tSpeed\tLoad\tHome\n");
        for (int i = 0; i < PROGRAM_TABLE_ENTRIES; ++i)
            std::printf("%02d\t%s\t%s\t%s\t%s\n", i + 1, qPrintable(Number(t.Position[i])), qPrintable(Number(t.Speed[i])),
                        qPrintable(Number(t.Load[i])), qPrintable(Number(t.Home[i])));
        return kDone;
    }
    if (part == QLatin1String("judge")) {
        // The callee gets a bare pointer without a length, so the buffer has room for every table
        // although only table n is shown. The zone branch does the same.
        std::vector<STJUDGETABLE> tables(JUDGE_TABLE_COUNT);
        Backup::JudgeTablesPart(*image, tables.data());
        std::printf("Item\tUse\tLower\tLower NG\tUpper\tUpper NG\n");
        for (int i = 0; i < JUDGE_ITEM_COUNT; ++i) {
            const STJUDGEITEM &it = tables[n - 1].Item[i];
            std::printf("%s\t%d\t%s\t%d\t%s\t%d\n", JudgeItemName(i), it.Use, qPrintable(Number(it.Lower)), it.LowerNgBit,
                        qPrintable(Number(it.Upper)), it.UpperNgBit);
        }
        return kDone;
    }
    if (part == QLatin1String("zone")) {
        std::vector<STZONETABLEPC> zones(Backup::kZoneTables);
        Backup::ZoneTablesPart(*image, zones.data());
        const STZONETABLEPC &z = zones[n - 1];
        std::printf("range: %s .. %s\n", qPrintable(Number(z.RangeStart)), qPrintable(Number(z.RangeEnd)));
        for (int h = 0; h < 2; ++h) {
            std::printf("line %d: %d points\n", h + 1, z.Count[h]);
            for (int p = 0; p < z.Count[h]; ++p)
                std::printf("  %s\t%s\n", qPrintable(Number(z.Half[h][p].Stroke)), qPrintable(Number(z.Half[h][p].Load)));
        }
        return kDone;
    }
    if (part == QLatin1String("program")) {
        STPROGRAM p;
        Backup::ProgramPart(*image, n, &p);
        // The length is limited by strnlen because a name that fills the whole array has no
        // terminating zero.
        std::printf("program %d%s, tool type %s\n", n, image->Words[47068 + n - 1] ? "" : " (slot not used)",
                    qPrintable(QString::fromLatin1(p.ToolTypeName, int(strnlen(p.ToolTypeName, PROGRAM_TOOL_NAME_SIZE)))));
        std::printf("Step\tTag\tOpcode\tOperand1\tType1\tOperand2\tType2\tJump\n");
        // Steps with neither opcode nor tag are skipped but still counted, so a gap in the printed
        // numbers shows where the empty steps are.
        for (int s = 0; s < PROGRAM_STEP_COUNT; ++s) {
            const STPROGSTEP &st = p.Steps[s];
            if (st.Opcode == 0 && st.Tag == 0)
                continue;
            // The type byte chooses the member to print: zero prints Code as an integer, anything
            // else prints Value with two decimals.
            const auto operand = [](const STPROGOPERAND &o, uint8_t type) {
                return type ? Number(o.Value) : QString::number(o.Code);
            };
            // The top bit of the tag is masked off for display, so 0x8005 prints as 5. The skip
            // test above looks at the unmasked tag, and a step with only that bit set is still
            // listed.
            std::printf("%d\t%d\t%04X\t%s\t%02X\t%s\t%02X\t%d\n", s + 1, st.Tag & 0x7FFF, st.Opcode,
                        qPrintable(operand(st.Operand1, st.Operand1Type)), st.Operand1Type,
                        qPrintable(operand(st.Operand2, st.Operand2Type)), st.Operand2Type, st.JumpTag);
        }
        return kDone;
    }
    // A part name that matches no branch ends here, after the file has been read; an unreadable
    // file is therefore reported first.
    return kBadUse;
}
} // namespace

const char *BackupVerbsUsage()
{
    return "  backup receive UNIT FILE.dbk      a unit's whole setting image into a backup file\n"
           "  backup info FILE.dbk              the file's signature, tool type and used programs\n"
           "  backup check FILE.dbk UNIT [--def FILE]\n"
           "                                    the file against the unit: the ranges of BackupCheck.dls\n"
           "                                    that differ (BackupErrorAddress.txt beside the program\n"
           "                                    lists every word); exit 3 when a counted range differs\n"
           "  backup transmit FILE.dbk UNITS    the file into units such as 3,7, each keeping the words\n"
           "                                    of BackupException.dls\n"
           "  backup show FILE.dbk others|tool|table|judge N|zone N|program N\n"
           "                                    a part of the file as the views show it\n";
}

// Sends the verb to its function with the remaining arguments. value(0) and mid(1) accept an empty
// list, so a call without a verb ends as bad use. info and show don't receive the link and work
// offline.
int RunBackupVerb(TWinComms &comms, TTransferHostValues &host, const QStringList &args)
{
    TCliLink link {comms, host};
    CliCatchInterrupt();
    const QString verb = args.value(0);
    const QStringList rest = args.mid(1);
    if (verb == QLatin1String("receive"))
        return Receive(link, rest);
    if (verb == QLatin1String("info"))
        return Info(rest);
    if (verb == QLatin1String("check"))
        return Check(link, rest);
    if (verb == QLatin1String("transmit"))
        return TransmitFile(link, rest);
    if (verb == QLatin1String("show"))
        return Show(rest);
    return kBadUse;
}

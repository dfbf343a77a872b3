// transmit, collate, monitor, tagtrace: a program to units through the editor's own order, the
// comparison with a unit's slot, and following a unit's run.
#include "ProgCtlVerbs.h"
#include "Msge.h"
#include "ProgramTrace.h"
#include "ProgramTransmit.h"
#include "TransferScope.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {
// What the editor asks through boxes, on the terminal: the command line is the confirmation, a
// warning needs --yes, refusals are printed with their texts.
class TCliPrompter : public ITransmitPrompter {
public:
    // Rows and header are held by reference, so both must outlive the prompter, and later changes
    // to them are seen here.
    TCliPrompter(TProgramRows &rows, const TProgramFileHeader &header, bool yes)
        : rows_(rows), header_(header), yes_(yes), messages_(nullptr)
    {
    }
    bool Confirm(const QString &, const QString &, bool) override { return true; }
    // Translate prints the error itself and returns its number, with 0 for success.
    int Assemble(STPROGRAM &image) override { return ProgCtl::Translate(rows_, header_, image); }
    bool ConfirmWarnings(const STPROGRAM &image) override
    {
        TProgCode code(&rows_);
        const int warning = code.FindWarning(image);
        if (warning == 0)
            return true;
        // Warning texts sit 100 above the warning's number: warning 5 shows message 105. The
        // warning is printed with --yes too; the option just lets the sending go on.
        std::fprintf(stderr, "warning %d: %s\n", warning, qUtf8Printable(ProgCtl::MessageText(warning + 100)));
        if (!yes_)
            std::fprintf(stderr, "not sent: give --yes to send a program with a warning\n");
        refused_ = !yes_;
        return yes_;
    }
    void Message(int n, int unit) override
    {
        // A unit number above 0 is formatted into the text; otherwise the text is used as it is.
        // Line breaks then become spaces, which keeps a message on one terminal line.
        const QString text = unit > 0 ? TMsge::FormatText(messages_.Text(n), unit) : messages_.Text(n);
        std::fprintf(stderr, "message %d: %s\n", n, qUtf8Printable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        ++shown_;
    }
    bool SaveComments(const QString &path) override
    {
        // The result of mkpath is not looked at: a folder that cannot be made shows up as a failed
        // save.
        QDir().mkpath(QFileInfo(path).absolutePath());
        const bool ok = SaveProgramFile(path, rows_, header_);
        if (ok)
            std::printf("%s\n", qUtf8Printable(path));
        return ok;
    }
    bool Refused() const { return refused_; }

private:
    TProgramRows &rows_;
    const TProgramFileHeader &header_;
    bool yes_;
    bool refused_ = false;
    int shown_ = 0;
    TMsge messages_;
};

// Accepts decimal numbers from 1 to PROGRAM_SLOT_COUNT. *n is overwritten even when the text is
// refused, so it counts only after a true result.
bool ParseProgram(const QString &text, int *n)
{
    bool ok = false;
    *n = text.toInt(&ok, 10);
    return ok && *n >= 1 && *n <= PROGRAM_SLOT_COUNT;
}

// Reading the file and Prepare both come before the link is opened, so a program refused there
// ends the verb without contacting a unit.
int Transmit(TCliLink &link, const std::vector<int> &units, int n, const QString &path, bool yes)
{
    TProgramRows rows;
    TProgramFileHeader header;
    if (!ProgCtl::ReadProgram(path, rows, header))
        return ProgCtl::kFailed;
    TTransmitOrder order;
    order.toolTypeName = header.toolTypeName;
    order.programNumber = n;
    order.caption = QStringLiteral("Program");
    // A single unit goes into unitIndex by its number. Several units leave unitIndex at 0 and are
    // flagged one below their number: units 2 and 5 set unitFlags[1] and unitFlags[4].
    if (units.size() == 1) {
        order.unitIndex = units[0];
    } else {
        order.unitIndex = 0;
        for (int u : units)
            order.unitFlags[u - 1] = 1;
    }
    // The prompter saves this header with the comments, so it must carry the order's unit and the
    // zero-based program index before Prepare runs: program 12 becomes index 11.
    header.unitIndex = order.unitIndex;
    header.programIndex = n - 1;
    TCliPrompter prompter(rows, header, yes);
    TProgramTransmit transmit(order, prompter);
    if (!transmit.Prepare())
        return ProgCtl::kProgramError;
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    // Set before RunTransmit, so that operations logged during the run reach the command line's
    // log.
    link.Host.OnLog = CliLogOperation;
    TCliProgress progress(QStringLiteral("transmit"));
    RunTransmit(transmit, link.Comms, progress);
    const int written = transmit.Written();
    std::printf("program %d written to %d of %d unit(s)\n", n, written, int(units.size()));
    // Ctrl-C counts as cancelled only if units are still missing; when it comes after the last
    // write, the result is kDone.
    if (CliInterrupted() && written < int(units.size()))
        return kCliCancelled;
    return written == int(units.size()) ? ProgCtl::kDone : ProgCtl::kFailed;
}

// The file is translated first and the images are compared, not the texts. kProgramError stands
// for a translation error as well as for differences; the output tells which.
int Collate(TCliLink &link, int unit, int n, const QString &path)
{
    TProgramRows rows;
    TProgramFileHeader header;
    if (!ProgCtl::ReadProgram(path, rows, header))
        return ProgCtl::kFailed;
    STPROGRAM pc {};
    if (ProgCtl::Translate(rows, header, pc) != 0)
        return ProgCtl::kProgramError;
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    STPROGRAM inUnit {};
    // The transfer result is turned into a message number, where 0 means the slot was read and can
    // be compared.
    const int message = CheckReadMessage(link.Comms.TransferProgram(unit, n, 0, &inUnit));
    if (message != 0) {
        TMsge texts(nullptr);
        std::fprintf(stderr, "message %d: %s\n", message, qUtf8Printable(texts.Text(message)));
        return ProgCtl::kFailed;
    }
    QStringList lines;
    // True means the images agree; otherwise lines holds the differences to print.
    if (CollateProgram(pc, inUnit, lines)) {
        std::printf("All items agree.\n");
        return ProgCtl::kDone;
    }
    for (const QString &l : lines)
        std::printf("%s\n", qUtf8Printable(l));
    return ProgCtl::kProgramError;
}

// Polls until a cycle was seen and ended, another program runs, or Ctrl-C.
int Monitor(TCliLink &link, int unit, int n, int everyMs, const QString &save)
{
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    TTraceBuffers b;
    StartMonitor(b);
    link.Comms.ReadExecutionPosition(unit, true);
    bool seenCycle = false;
    int last = -1;
    while (!CliInterrupted()) {
        const int r = link.Comms.ReadExecutionPosition(unit, false);
        // The tick also fills b, whose recording is printed and saved after the loop.
        const TMonitorTick tick = MonitorTick(b, r, n);
        if (tick.otherProgram) {
            TMsge texts(nullptr);
            std::fprintf(stderr, "message 140: %s\n", qUtf8Printable(texts.Text(140)));
            return ProgCtl::kProgramError;
        }
        // A step is printed when it changes. Step 0 is skipped and does not reset last, so polls
        // giving 3, 0, 3 print "step 3" once.
        if (tick.executingStep != 0 && tick.executingStep != last)
            std::printf("step %d\n", tick.executingStep);
        if (tick.executingStep != 0)
            last = tick.executingStep;
        // Bits 8 to 15 of the result are non-zero during a cycle: 0x0105 gives 1 and sets
        // seenCycle, and a later 0x0005 gives 0 and ends the loop. A negative result neither
        // starts nor ends a cycle, so a failed poll is simply repeated.
        if (r >= 0 && (r >> 8 & 0xFF) != 0)
            seenCycle = true;
        else if (r >= 0 && seenCycle)
            break;
        // Without the flush, steps would stay in the buffer when the output goes to a pipe or
        // file.
        std::fflush(stdout);
        QThread::msleep(static_cast<unsigned long>(everyMs));
    }
    QStringList steps;
    for (uint8_t s : b.recording)
        steps << QString::number(s);
    std::printf("recording (%d): %s\n", int(b.recording.size()), qUtf8Printable(steps.join(QLatin1Char(' '))));
    if (!save.isEmpty() && !WriteTraceFile(save, 0, unit, n, b.recording)) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(save));
        return ProgCtl::kFailed;
    }
    // Ctrl-C after a cycle was seen still returns kDone, since the recording then holds part of a
    // run. The recording is printed and saved in either case.
    return CliInterrupted() && !seenCycle ? kCliCancelled : ProgCtl::kDone;
}

// Unlike Monitor, this reads once and does not stop for another program: it prints message 140 and
// then the trace under the number the unit reported.
int TagTrace(TCliLink &link, int unit, int n, const QString &save)
{
    if (!CliOpen(link))
        return ProgCtl::kFailed;
    char text[128] = {};
    const int r = link.Comms.ReadTraceText(unit, text);
    if (r < 0)
        return CliFailed("tag trace read");
    // The upper 16 bits hold the program and the lower 16 go to TagTraceSteps: 0x00050010 is
    // program 5 with 16. Negative results have been sorted out above, and program 0 is accepted
    // without a message.
    const int program = r >> 16;
    if (program != 0 && program != n) {
        TMsge texts(nullptr);
        std::fprintf(stderr, "message 140: %s\n", qUtf8Printable(texts.Text(140)));
    }
    const std::vector<uint8_t> steps = TagTraceSteps(text, r & 0xFFFF);
    QStringList list;
    for (uint8_t s : steps)
        list << QString::number(s);
    std::printf("tag trace of program %d (%d): %s\n", program, int(steps.size()), qUtf8Printable(list.join(QLatin1Char(' '))));
    if (!save.isEmpty() && !WriteTraceFile(save, 1, unit, n, steps)) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(save));
        return ProgCtl::kFailed;
    }
    return ProgCtl::kDone;
}

// "--name VALUE" out of args; false when the name is there without a value.
bool TakeOption(QStringList &args, const QString &name, QString *value)
{
    // An absent option leaves *value alone, so the caller's default stands.
    const int i = args.indexOf(name);
    if (i < 0)
        return true;
    if (i + 1 >= args.size())
        return false;
    *value = args[i + 1];
    // Name and value are both removed, so the caller can count what is left: "monitor 3 12 --every
    // 500" shrinks to three arguments.
    args.remove(i, 2);
    return true;
}
}

int RunTransmitVerbs(TCliLink &link, const QStringList &given)
{
    // A copy, because the options are taken out of it while given keeps the full list for a later
    // test.
    QStringList args = given;
    const QString verb = args.value(0);
    int unit = 0, n = 0;
    if (verb == QLatin1String("transmit")) {
        // The option may stand anywhere and is removed before the arguments are counted.
        const bool yes = args.removeAll(QStringLiteral("--yes")) > 0;
        std::vector<int> units;
        if (args.size() != 4 || !CliParseUnits(args[1], &units) || units.empty() || !ParseProgram(args[2], &n))
            return ProgCtl::kBadUse;
        return Transmit(link, units, n, args[3], yes);
    }
    if (verb == QLatin1String("collate")) {
        if (args.size() != 4 || !CliParseUnit(args[1], &unit) || !ParseProgram(args[2], &n))
            return ProgCtl::kBadUse;
        return Collate(link, unit, n, args[3]);
    }
    if (verb == QLatin1String("monitor") || verb == QLatin1String("tagtrace")) {
        QString every = QStringLiteral("200"), save;
        if (!TakeOption(args, QStringLiteral("--every"), &every) || !TakeOption(args, QStringLiteral("--save"), &save))
            return ProgCtl::kBadUse;
        bool ok = false;
        const int ms = every.toInt(&ok);
        // The interval must lie from 1 to 60000 ms. tagtrace does not poll and refuses --every;
        // this is looked up in given because TakeOption has already removed it from args.
        if (args.size() != 3 || !CliParseUnit(args[1], &unit) || !ParseProgram(args[2], &n) || !ok || ms < 1
            || ms > 60000 || (verb == QLatin1String("tagtrace") && given.contains(QStringLiteral("--every"))))
            return ProgCtl::kBadUse;
        return verb == QLatin1String("monitor") ? Monitor(link, unit, n, ms, save) : TagTrace(link, unit, n, save);
    }
    return -1;
}

// The judge-table verbs of varomek-judgectl: a .djt file as the editor's grid shows it, a table
// sent to several units in one go, read from a unit into a file, and checked against a unit item
// by item, through the same link, settings and collation file as the program.
#include "JudgeCtl.h"

#include "CommaText.h"
#include "IniFile.h"
#include "JudgeTables.h"
#include "ProgramFolder.h"
#include "Progress.h"
#include "SettingsRecords.h"
#include "SystemData.h"
#include "TransferHost.h"
#include "WinComms.h"

#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// Set by the signal handler and read through TInterruptProgress. Nothing in this tool's table
// verbs sets it back to false, so one interrupt holds for the rest of the run.
std::atomic<bool> gInterrupted {false};

// Stores the flag and does nothing else, because a signal can arrive in the middle of any call,
// where printing or allocating is not allowed.
extern "C" void OnInterrupt(int)
{
    gInterrupted.store(true);
}

// Ctrl-C ends the plan between two units; a second one ends the tool.
void CatchInterrupt()
{
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND puts the default action back on the first signal, which is what lets the second
    // Ctrl-C end the process. SA_RESTART has the system resume the calls it can restart, so the
    // first one does not make those fail with EINTR.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
}

// Gives SendJudgeTableToUnits its cancel question only. The progress steps are dropped because the
// callback in Send already prints a line for each unit it tries.
class TInterruptProgress : public IProgress {
public:
    void StartProgress(int) override {}
    void StepProgress() override {}
    void StartSubProgress(int) override {}
    void StepSubProgress() override {}
    void SetMessage(const QString &) override {}
    bool Cancelled() override { return gInterrupted.load(); }
};

void Error(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

// Takes a decimal number within min..max. *out is written only on success, so a refused text
// leaves the caller's value as it was.
bool ParseNumber(const QString &text, int min, int max, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

bool ParseUnit(const QString &text, int *unit)
{
    if (ParseNumber(text, 1, JUDGE_TABLE_COUNT, unit))
        return true;
    Error(QStringLiteral("unit must be 1..32: %1").arg(text));
    return false;
}

bool ParseTable(const QString &text, int *n)
{
    if (ParseNumber(text, 1, JUDGE_TABLE_COUNT, n))
        return true;
    Error(QStringLiteral("table must be 1..32: %1").arg(text));
    return false;
}

// "3,7,20", "1-4" or both mixed ("1-4,9").
bool ParseUnits(const QString &text, int32_t ticked[JUDGE_TABLE_COUNT])
{
    std::fill(ticked, ticked + JUDGE_TABLE_COUNT, 0);
    for (const QString &part : text.split(QLatin1Char(','))) {
        // A part without a dash gives a list of one, so first() and last() are the same text and
        // "7" becomes the range 7..7. "1-2-3" gives three ends and is refused, and the empty part
        // in "3,,7" fails as a number.
        const QStringList ends = part.split(QLatin1Char('-'));
        int first = 0, last = 0;
        if (ends.size() > 2 || !ParseNumber(ends.first(), 1, JUDGE_TABLE_COUNT, &first)
            || !ParseNumber(ends.last(), 1, JUDGE_TABLE_COUNT, &last) || last < first) {
            Error(QStringLiteral("units must be like 3,7,20 or 1-4 (1..32): %1").arg(text));
            return false;
        }
        // Unit u has its flag at index u - 1: "1-4,9" sets indexes 0..3 and 8. An overlap such as
        // "1-4,3" just sets a flag twice, so the unit still gets the table once.
        for (int u = first; u <= last; ++u)
            ticked[u - 1] = 1;
    }
    return true;
}

bool ReadTableFile(const QString &path, STJUDGETABLE &table)
{
    QString problem;
    if (ReadJudgeTableFile(path, table, &problem))
        return true;
    // The reader tells a missing file apart only by this exact text. If its wording changes there,
    // a missing file is reported here as one that is not a judge table.
    if (problem == QLatin1String("no such file"))
        Error(QStringLiteral("no such file: %1").arg(path));
    else
        Error(QStringLiteral("%1 is not a judge table file (%2)").arg(path, problem));
    return false;
}

// The display formats of the program's settings, as the editor shows limits.
TJudgeFormats SettingFormats()
{
    const TIniFile ini(MainSettingsFile());
    const QString forms = QStringLiteral("Forms");
    TJudgeFormats f;
    // Each key passes the struct's own value as the default, so a format missing from the settings
    // keeps the one TJudgeFormats starts with.
    f.load = ini.ReadString(forms, QStringLiteral("LoadFormat"), f.load);
    f.stroke = ini.ReadString(forms, QStringLiteral("StrokeFormat"), f.stroke);
    f.speed = ini.ReadString(forms, QStringLiteral("SpeedFormat"), f.speed);
    f.loadrate = ini.ReadString(forms, QStringLiteral("LoadrateFormat"), f.loadrate);
    return f;
}

// The link on the program folder's settings.
struct TLink {
    // The host is attached in the constructor body because it is declared after comms and does not
    // exist yet while comms is being built.
    TLink() : comms(ReadLinkSettings()) { comms.SetTransferHost(&host); }
    bool Open()
    {
        if (comms.OpenSockets())
            return true;
        Error(QStringLiteral("cannot open the line sockets (ports in use, or LocalAddress not on this machine)"));
        return false;
    }
    TWinComms comms;
    TTransferHostValues host;
};

int Show(const QStringList &args)
{
    if (args.size() != 2)
        return JudgeCtlUsage();
    STJUDGETABLE t;
    if (!ReadTableFile(args[1], t))
        return 1;
    TJudgeGridCells grid = EmptyJudgeGrid();
    JudgeTableToGrid(t, grid, SettingFormats());
    std::printf("%-10s %-4s %12s %-10s %12s %-10s\n", "Name", "Use", "Lower", "NG out bit", "Upper", "NG out bit");
    // The grid's own header rows are skipped, as the heading line printed above stands in for
    // them.
    for (int r = kJudgeGridHeaderRows; r < kJudgeGridRows; ++r) {
        QByteArray cells[kJudgeGridColumns];
        // The UTF-8 bytes are kept in an array because printf receives pointers into them; a
        // temporary would be gone before the row is printed.
        for (int c = 0; c < kJudgeGridColumns; ++c)
            cells[c] = JudgeCellDisplayText(r, c, grid[size_t(r)][size_t(c)]).toUtf8();
        std::printf("%-10s %-4s %12s %-10s %12s %-10s\n", cells[0].constData(), cells[1].constData(),
                    cells[2].constData(), cells[3].constData(), cells[4].constData(), cells[5].constData());
    }
    return 0;
}

int Send(const QStringList &args)
{
    if (args.size() != 4)
        return JudgeCtlUsage();
    int32_t ticked[JUDGE_TABLE_COUNT];
    int n = 0;
    STJUDGETABLE t;
    // Arguments and file are checked before the link opens, so a mistake in either ends the verb
    // without any traffic to a unit. Bad arguments give exit 2, a bad file exit 1.
    if (!ParseUnits(args[1], ticked) || !ParseTable(args[2], &n))
        return 2;
    if (!ReadTableFile(args[3], t))
        return 1;
    TLink link;
    if (!link.Open())
        return 1;
    // Installed only after the sockets are open. Until then Ctrl-C ends the tool at once, as there
    // is no plan to stop between units.
    CatchInterrupt();
    TInterruptProgress progress;
    const TJudgeSendOutcome out = SendJudgeTableToUnits(
        ticked, t, [&link, n](int unit, STJUDGETABLE &table) {
            // The third argument is the direction: 1 writes the table to the unit, 0 in Get and
            // Check reads it.
            const bool ok = link.comms.TransferJudgeTable(unit, n, 1, &table);
            // The table converted before the line opened: a failure is the line's or the unit's.
            std::printf("%02d %s\n", unit, ok ? "OK" : "failed: no answer, or the unit refused the write");
            // Without the flush, output to a pipe or file would be held back and the units already
            // done would not show while the next one is being tried.
            std::fflush(stdout);
            return ok;
        },
        progress);
    // Tested before the failures, so an interrupted run reports the cancel code even when an
    // earlier unit had failed.
    if (out.cancelled) {
        Error(QStringLiteral("cancelled: the units after the last line were not written"));
        return kJudgeCtlCancelled;
    }
    return out.failed.empty() ? 0 : 1;
}

int Get(const QStringList &args)
{
    if (args.size() != 4)
        return JudgeCtlUsage();
    int unit = 0, n = 0;
    if (!ParseUnit(args[1], &unit) || !ParseTable(args[2], &n))
        return 2;
    TLink link;
    if (!link.Open())
        return 1;
    STJUDGETABLE t;
    if (!link.comms.TransferJudgeTable(unit, n, 0, &t)) {
        Error(QStringLiteral("judge table %1 of unit %2 could not be read").arg(n).arg(unit));
        return 1;
    }
    // The file is written only after the whole table has been read, so a failed transfer leaves an
    // existing OUT file as it was.
    if (!WriteJudgeTableFile(args[3], t)) {
        Error(QStringLiteral("cannot write %1").arg(args[3]));
        return 1;
    }
    std::printf("judge table %d of unit %02d written to %s\n", n, unit, qPrintable(args[3]));
    return 0;
}

int Check(const QStringList &args)
{
    if (args.size() != 4)
        return JudgeCtlUsage();
    int unit = 0, n = 0;
    if (!ParseUnit(args[1], &unit) || !ParseTable(args[2], &n))
        return 2;
    STJUDGETABLE file;
    if (!ReadTableFile(args[3], file))
        return 1;
    const QString definition = ProgramFolder::File(QStringLiteral("JudgeTableCheck.dls"));
    // Checked before the link opens, so a missing definition is reported by name and costs no
    // transfer.
    if (!QFileInfo(definition).isFile()) {
        Error(QStringLiteral("no collation definition %1").arg(definition));
        return 1;
    }
    TLink link;
    if (!link.Open())
        return 1;
    STJUDGETABLE unitTable;
    if (!link.comms.TransferJudgeTable(unit, n, 0, &unitTable)) {
        Error(QStringLiteral("judge table %1 of unit %2 could not be read").arg(n).arg(unit));
        return 1;
    }
    QStringList lines;
    // The file's image goes in first and the unit's second, which fixes the order of the two texts
    // in each result line. A true result means no item differs.
    if (TSystemData::CollateImages(definition, &file, lines, &unitTable, int(sizeof file))) {
        std::printf("All items agree.\n");
        return 0;
    }
    for (const QString &line : lines) {
        // "name",file text,unit text
        const QStringList f = CommaTextSplit(line);
        // value() gives an empty text for a field that is not there, so a short line prints blanks
        // instead of reading past the list.
        std::printf("%s: file %s, unit %s\n", qPrintable(f.value(0)), qPrintable(f.value(1)), qPrintable(f.value(2)));
    }
    // Has its own exit code, so a script can tell a table that differs from a check that could not
    // be made, which gives 1.
    return kJudgeCtlDiffers;
}

} // namespace

const char *TableVerbsUsage()
{
    return "  table-show FILE.djt                the judge table of FILE as the editor shows it\n"
           "  table-send UNITS N FILE.djt        FILE into table N (1..32) of units such as 3,7,20 or 1-4;\n"
           "                                     one line per unit, exit 1 when one failed\n"
           "  table-get UNIT N OUT.djt           table N of the unit into OUT\n"
           "  table-check UNIT N FILE.djt        compare FILE with the unit's table N item by item;\n"
           "                                     exit 3 when some differ\n";
}

int RunTableVerbs(const QStringList &args)
{
    const QString command = args.value(0);
    if (command == QLatin1String("table-show"))
        return Show(args);
    if (command == QLatin1String("table-send"))
        return Send(args);
    if (command == QLatin1String("table-get"))
        return Get(args);
    if (command == QLatin1String("table-check"))
        return Check(args);
    // Tells the caller that the command is not a table verb. An empty argument list also ends
    // here, since value(0) is then an empty text.
    return -1;
}

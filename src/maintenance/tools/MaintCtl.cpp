// varomek-maintctl: the unit monitors' logic from the command line, through the same link and
// settings as the program: a unit's status texts, the connected-unit scan and the serial monitor.
#include "AnybusMonitor.h"
#include "AnybusStaticItems.h"
#include "IniFile.h"
#include "MaintCtlBackup.h"
#include "MaintCtlDebug.h"
#include "MaintCtlRuns.h"
#include "MaintCtlService.h"
#include "ProgramFolder.h"
#include "SerialMonitor.h"
#include "StatusMonitor.h"
#include "SystemData.h"
#include "TransferHost.h"
#include "UnitSettingForms.h"
#include "UnitSettingRecords.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QElapsedTimer>

#include <QFile>

#include <clocale>
#include <cstdio>

namespace {
// Process exit codes. main also compares the results of the verb functions with kBadUse, so the
// values must stay in step with them and with the usage text.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;
constexpr int kSerialPollMs = 200;

// Returns the bad-use code so that callers can write "return Usage()" and end with the right
// status. The text goes to stderr, which keeps stdout for results.
int Usage()
{
    // The whole text is a printf format: the four %s take the verb groups' texts in argument
    // order, and a literal percent sign would have to be doubled.
    std::fprintf(stderr,
                 "usage: varomek-maintctl [--folder DIR] COMMAND\n"
                 "  status UNIT [--every MS [--count N]]\n"
                 "                                 the status monitor's state text and error text, tab\n"
                 "                                 separated; with --every one line per poll\n"
                 "  scan [--units 1-31]            one line per unit: number, tool type, version, OK or\n"
                 "                                 ERROR, and * for a version difference\n"
                 "  serial UNIT CHANNEL [--seconds N] [--hex] [--in] [--out]\n"
                 "                                 watch channel 1 (RS232 1), 2 (RS485) or 3 (RS232 2) for\n"
                 "                                 N seconds (5) and print its frames as the window shows\n"
                 "                                 them (both directions unless --in or --out)\n"
                 "  fieldbus-log UNIT [--type decu|dec|hex|ascii] [--every MS] [--count N]\n"
                 "                                 poll the fieldbus areas every MS (200) and print each\n"
                 "                                 logged change of either area (watched words; the data\n"
                 "                                 part in the type, HEX by default); N changes, then end\n"
                 "  anybus-items FILE.dai [--receive UNIT | --transmit UNIT]\n"
                 "                                 receive a unit's static item tables into the file, or\n"
                 "                                 transmit the file; print the bank tables with the item\n"
                 "                                 texts of the list files in DIR\n"
                 "%s%s%s%s"
                 "Exit codes: 0 done, 1 failed, 2 bad use, 3 a backup check found differences,\n"
                 "130 cancelled (Ctrl-C).\n"
                 "Settings come from varomek.din and Forms.din in DIR (default: the folder of this program).\n",
                 RunVerbsUsage(), BackupVerbsUsage(), ServiceVerbsUsage(), DebugVerbsUsage());
    return kBadUse;
}

bool ParseUnit(const QString &text, int *unit)
{
    // *unit is written even when the text is refused (0 for a text that is no number), so it
    // counts only with a true result.
    bool ok = false;
    *unit = text.toInt(&ok);
    return ok && *unit >= 1 && *unit <= 32;
}

// "5", "1-31" or "3,7,9-12" within 1..limit.
bool ParseUnits(const QString &text, int limit, QList<int> *units)
{
    // Empty parts are skipped, so "3,,7" names two units. Order and repeats are kept: "3,3" yields
    // unit 3 twice.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A minus sign splits like a range dash: "-5" has an empty first end, which is no number
        // and is refused.
        const QStringList ends = part.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        const int first = ends[0].toInt(&ok1);
        // A single number is its own last end, so "5" runs from 5 to 5. "1-2-3" takes this branch
        // too and is refused by the size test below.
        const int last = ends.size() == 2 ? ends[1].toInt(&ok2) : (ok2 = true, first);
        if (!ok1 || !ok2 || ends.size() > 2 || first < 1 || last > limit || first > last)
            return false;
        // Units of earlier parts are already in the list when a later part is refused, so the list
        // is of use only after a true result.
        for (int u = first; u <= last; ++u)
            units->append(u);
    }
    return !units->isEmpty();
}

bool OpenLink(TWinComms &comms)
{
    if (comms.OpenSockets())
        return true;
    std::fprintf(stderr, "cannot open the line sockets (ports in use, or LocalAddress not on this machine)\n");
    return false;
}

// Without an interval this ends after the first poll, whatever count is, and the exit code tells
// whether the state was 3. With one it runs for count polls, or without end when count is 0, and
// then reports done whatever the states were.
int Status(TWinComms &comms, int unit, int everyMs, int count)
{
    // One object serves all polls: ReadStatus is given what was last shown, so a poll depends on
    // the Apply before it.
    StatusMonitor::TStatusTexts texts;
    // Lives outside the loop, so an error text that Apply leaves alone is printed again on the
    // next line.
    QString panel2;
    for (int n = 0; count <= 0 || n < count; ++n) {
        const StatusMonitor::TStatusPoll p = StatusMonitor::ReadStatus(comms, unit, texts.LastShown());
        QString panel1;
        bool changed = false;
        texts.Apply(p, TSystemData::ErrorText, &panel1, &panel2, &changed);
        std::printf("%s\t%s\n", qUtf8Printable(panel1), qUtf8Printable(panel2));
        // Output to a pipe or file is buffered in blocks; flushing lets a reader see each poll as
        // it happens.
        std::fflush(stdout);
        if (everyMs <= 0)
            return p.state == 3 ? kFailed : kDone;
        QThread::msleep(ulong(everyMs));
    }
    return kDone;
}

int Scan(TWinComms &comms, const QList<int> &units)
{
    // A failing unit gets its ERROR line and the scan goes on. The exit code is 0 even then, so a
    // script has to look at the lines.
    for (int unit : units) {
        const StatusMonitor::TScanLine line = StatusMonitor::ScanUnit(comms, unit);
        if (line.ok)
            std::printf("%2.2d %-16s %s OK%s\n", unit, qUtf8Printable(line.toolType), qUtf8Printable(line.VersionText()),
                        line.Result() == 2 ? " *" : "");
        else
            std::printf("%2.2d ERROR\n", unit);
    }
    return kDone;
}

// The second argument of ReadSerialMonitor steers the monitor: 0 starts it for the channel in the
// last argument, 1 and 2 read the two rings from the position in the last argument, and 3 ends it.
// Ring index 0 is the one --in selects, index 1 the one --out selects.
int Serial(TWinComms &comms, int unit, int channel, int seconds, bool hex, bool in, bool out)
{
    TIniFile ini(ProgramFolder::File(QStringLiteral("Forms.din")));
    const SerialMonitor::STSERIALCODES codes = SerialMonitor::ReadCodes(ini, QStringLiteral("CSemo"));
    uint8_t bytes[257] = {};
    // A negative result ends the run before any polling and without the closing call.
    if (comms.ReadSerialMonitor(unit, 0, bytes, nullptr, channel) < 0) {
        std::fprintf(stderr, "unit %d did not take the monitor start\n", unit);
        return kFailed;
    }
    // One read position per ring, passed back on its next read, so the two directions advance
    // independently.
    int last[2] = {0, 0};
    QElapsedTimer t;
    t.start();
    // Widened before multiplying, since more than 2147483 seconds in milliseconds would not fit an
    // int. The time is tested between rounds, so the last round can run a little past the limit.
    while (t.elapsed() < qint64(seconds) * 1000) {
        for (int ring = 0; ring < 2; ++ring) {
            if (ring == 0 ? !in : !out)
                continue;
            int position = 0;
            const int n = comms.ReadSerialMonitor(unit, ring + 1, bytes, &position, last[ring]);
            // The position is left alone here, so the next round asks again from the same place.
            if (n <= 0)
                continue;
            last[ring] = position;
            const QByteArray frame = SerialMonitor::ExtractFrame(bytes, n, codes);
            std::printf("%s%s\n", qUtf8Printable(SerialMonitor::Prefix(ring)),
                        qUtf8Printable(SerialMonitor::FrameText(frame, hex)));
            std::fflush(stdout);
        }
        QThread::msleep(kSerialPollMs);
    }
    // Unlike the window, the tool leaves the unit as it found it.
    comms.ReadSerialMonitor(unit, 3, bytes, nullptr, 0);
    return kDone;
}

// ---- fieldbus ----
int FieldbusLog(TWinComms &comms, int unit, int type, int everyMs, int count)
{
    // Kept over the whole run, because Poll works on the log that earlier polls have built up.
    AnybusMonitor::TMonitorLog log;
    const char *const names[2] = {"in", "out"};
    int changes = 0;
    for (;;) {
        // Cleared for each poll, so values of the previous one cannot show through a failed read.
        // Poll is called for failed reads as well, with ok false.
        STANYBUSMONITOR record {};
        const bool ok = comms.ReadAnybusMonitor(unit, &record);
        const AnybusMonitor::TPollOutcome o = log.Poll(ok, record);
        for (int a = 0; a < AnybusMonitor::kAreas; ++a) {
            if (!o.Logged[a])
                continue;
            // Layout and watched range follow the mode in this poll's record, so a mode change on
            // the unit takes effect with the same line.
            const AnybusMonitor::TLayout layout = AnybusMonitor::LayoutFor(record.ExtensionMode);
            int first = 0, last = 0;
            AnybusMonitor::WatchedWords(record.ExtensionMode, &first, &last);
            QStringList words;
            // Both ends are included. The texts come from page 0 of the log and not from the
            // record.
            for (int w = first; w <= last; ++w)
                words << QStringLiteral("%1=%2").arg(w).arg(
                             AnybusMonitor::WordText(log.LogPage(a, 0), w, layout.InRange(w), type));
            std::printf("%s mode %d: %s\n", names[a], record.ExtensionMode, qUtf8Printable(words.join(QLatin1Char(' '))));
            std::fflush(stdout);
            // Counts areas, not polls: two areas logged in one poll make two, and with a count of
            // 1 the "out" line is then not printed. A count of 0 never ends the loop, which runs
            // until the process is stopped.
            if (count > 0 && ++changes >= count)
                return kDone;
        }
        // The pause comes on top of the transfer time, so the real period is longer than everyMs.
        QThread::msleep(ulong(everyMs));
    }
}

// Prints from the tables in memory, so a received, a transmitted and a merely read file all show
// in the same form.
void PrintItemTables(const TAnybusStaticItems &items, const TAnybusItemFileHead &head)
{
    const QStringList kinds = UnitSetting::AnybusKindItems();
    const QStringList modes = {QStringLiteral("Static normal"), QStringLiteral("Static quadruple")};
    // value() gives an empty text for an index outside the list, so a head holding -1 prints a
    // blank.
    std::printf("Device type: %s\tExtension: %s\n", qUtf8Printable(kinds.value(head.DeviceType)),
                qUtf8Printable(modes.value(head.Extension)));
    const int n = AnybusDataWords(head.DeviceType, head.Extension);
    for (int d = 0; d < kAnybusDirections; ++d) {
        std::printf("%s\n", d == 0 ? "Input" : "Output");
        for (int b = 0; b < kAnybusBanks; ++b)
            for (int s = 0; s < n; ++s) {
                const int32_t value = items.Slot(d, b, s);
                QString text;
                // An empty slot still gets its line, with an empty text column, so the data
                // numbers run without gaps.
                if (value != kAnybusEmptySlot)
                    items.GetItemText(d, value, 0, &text);
                std::printf("%d\tData %d\t%s\t%s\n", b, s, qUtf8Printable(AnybusCodeText(value)), qUtf8Printable(text));
            }
    }
}

// With receiveUnit above 0 data goes from unit to image, items and file; otherwise from file to
// items and, with transmitUnit above 0, on to image and unit. 0 means not asked for. comms is used
// for the two transfers only, and its sockets must be open by then.
int AnybusItems(TWinComms *comms, const QString &file, int receiveUnit, int transmitUnit)
{
    TAnybusStaticItems items;
    // Needed before printing, since PrintItemTables takes the item texts from this object.
    items.LoadItemLists();
    TAnybusItemFileHead head;
    STANYBUSSTATICITEM image {};
    if (receiveUnit > 0) {
        const int code = comms->TransferAnybusStaticItems(receiveUnit, 0, &image);
        if (code != 0) {
            // Both formats share the one argument, so each must hold exactly one %d.
            std::fprintf(stderr, code == 1 ? "unit %d has no static items (controller older than 1.02.54)\n"
                                           : "unit %d did not answer\n", receiveUnit);
            return kFailed;
        }
        items.FromImage(image);
        // 0 to 5 matches the six entries of AnybusKindItems; anything else is kept as -1.
        head.DeviceType = image.NetworkType >= 0 && image.NetworkType <= 5 ? image.NetworkType : -1;
        // The unit counts its modes from Normal, which puts the static ones at 2 and 3, while the
        // file head counts these two alone: mode 3 becomes 1, "Static quadruple".
        head.Extension = image.ExtensionMode == 2 || image.ExtensionMode == 3 ? image.ExtensionMode - 2 : -1;
        if (!items.WriteItemFile(file, head)) {
            std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(file));
            return kFailed;
        }
    } else {
        if (!QFile::exists(file) || !items.ReadItemFile(file, &head)) {
            std::fprintf(stderr, "cannot read %s\n", qUtf8Printable(file));
            return kFailed;
        }
        if (transmitUnit > 0) {
            items.ToImage(image);
            const int code = comms->TransferAnybusStaticItems(transmitUnit, 1, &image);
            if (code != 0) {
                std::fprintf(stderr, code == 1 ? "unit %d has no static items (controller older than 1.02.54)\n"
                                               : "unit %d did not take the tables\n", transmitUnit);
                return kFailed;
            }
        }
    }
    PrintItemTables(items, head);
    return kDone;
}
}

// Prepares folder, name and link settings, then offers the command to its handlers in turn: the
// ones written out here, then manual runs, backup, debug and service. What a handler returns
// becomes the exit code, except that bad use prints the usage text first.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // On Unix the QCoreApplication constructor adopts the environment's locale, so this must come
    // after it; otherwise C number formatting could use a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments().mid(1);
    // Recognised only as the first argument, ahead of the command.
    if (args.size() >= 2 && args[0] == QLatin1String("--folder")) {
        ProgramFolder::SetPath(args[1]);
        args = args.mid(2);
    }
    // Folder and base name are set before ReadLinkSettings runs below, so that the settings are
    // looked for in the chosen folder.
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    if (args.isEmpty())
        return Usage();
    const QString command = args.takeFirst();
    // Options after the positional arguments.
    const auto option = [&args](const char *name, QString *value) {
        // Takes the first occurrence out of args, so that the positional arguments remain. An
        // unknown or repeated option stays behind and fails the argument count of the commands
        // below.
        const int i = args.indexOf(QLatin1String(name));
        if (i < 0)
            return false;
        if (value) {
            // An option without its value is left in args, so the command's own check refuses it.
            if (i + 1 >= args.size())
                return false;
            *value = args[i + 1];
            // The value goes first, as removing the option would move it down to i.
            args.removeAt(i + 1);
        }
        args.removeAt(i);
        return true;
    };

    // Creating the link object is separate from opening its sockets, so wrong arguments are
    // reported without the ports being needed.
    TWinComms comms(ReadLinkSettings());
    TTransferHostValues host;
    comms.SetTransferHost(&host);

    if (command == QLatin1String("status")) {
        QString every, count;
        const bool hasEvery = option("--every", &every);
        const bool hasCount = option("--count", &count);
        int unit = 0;
        // toInt gives 0 for a text that is no number, so the one test refuses it along with zero
        // and negative values.
        if (args.size() != 1 || !ParseUnit(args[0], &unit) || (hasEvery && every.toInt() <= 0)
            || (hasCount && count.toInt() <= 0))
            return Usage();
        if (!OpenLink(comms))
            return kFailed;
        return Status(comms, unit, hasEvery ? every.toInt() : 0, hasCount ? count.toInt() : 0);
    }
    if (command == QLatin1String("scan")) {
        QString range = QStringLiteral("1-%1").arg(StatusMonitor::ScanUnits);
        // The result is not needed: without --units the default range stays, and with its value
        // missing the option itself remains in args and is refused below.
        option("--units", &range);
        QList<int> units;
        if (!args.isEmpty() || !ParseUnits(range, 32, &units))
            return Usage();
        if (!OpenLink(comms))
            return kFailed;
        return Scan(comms, units);
    }
    if (command == QLatin1String("serial")) {
        QString seconds = QStringLiteral("5");
        option("--seconds", &seconds);
        const bool hex = option("--hex", nullptr);
        bool in = option("--in", nullptr);
        bool out = option("--out", nullptr);
        // Naming neither direction means both, the same as naming the two; a single flag narrows
        // the output.
        if (!in && !out)
            in = out = true;
        int unit = 0;
        bool ok = false;
        const int channel = args.size() == 2 ? args[1].toInt(&ok) : 0;
        if (args.size() != 2 || !ParseUnit(args[0], &unit) || !ok || channel < 1 || channel > 3 || seconds.toInt() < 1)
            return Usage();
        if (!OpenLink(comms))
            return kFailed;
        return Serial(comms, unit, channel, seconds.toInt(), hex, in, out);
    }
    if (command == QLatin1String("fieldbus-log")) {
        QString type = QStringLiteral("hex"), every = QStringLiteral("200"), count = QStringLiteral("0");
        option("--type", &type);
        option("--every", &every);
        option("--count", &count);
        // The index is passed on to WordText as the type, so the order here is fixed by what that
        // function expects.
        const QStringList types = {"decu", "dec", "hex", "ascii"};
        const int typeIndex = types.indexOf(type.toLower());
        int unit = 0;
        // A count of 0 is the default and means no limit, so only negative ones are refused. The
        // interval must be above 0, or the loop would poll without a pause.
        if (args.size() != 1 || !ParseUnit(args[0], &unit) || typeIndex < 0 || every.toInt() <= 0 || count.toInt() < 0)
            return Usage();
        if (!OpenLink(comms))
            return kFailed;
        return FieldbusLog(comms, unit, typeIndex, every.toInt(), count.toInt());
    }
    if (command == QLatin1String("anybus-items")) {
        QString receive, transmit;
        const bool hasReceive = option("--receive", &receive);
        const bool hasTransmit = option("--transmit", &transmit);
        int unit = 0;
        // Receiving and transmitting exclude each other, and one unit variable serves both.
        if (args.size() != 1 || (hasReceive && hasTransmit) || ((hasReceive || hasTransmit) &&
                                                                 !ParseUnit(hasReceive ? receive : transmit, &unit)))
            return Usage();
        // Printing a file needs no line, so that form works while the ports are in use elsewhere.
        if ((hasReceive || hasTransmit) && !OpenLink(comms))
            return kFailed;
        return AnybusItems(&comms, args[0], hasReceive ? unit : 0, hasTransmit ? unit : 0);
    }
    // Manual runs.
    const int run = RunVerb(comms, command, args);
    if (run == kBadUse)
        return Usage();
    // A negative result passes the command on to the groups below.
    if (run >= 0)
        return run;
    // Backup images.
    if (command == QLatin1String("backup")) {
        // Backup is a single command word with its verbs in args, so its result is final and no
        // further group is asked.
        const int rc = RunBackupVerb(comms, host, args);
        return rc == kBadUse ? Usage() : rc;
    }
    // Debug windows' views.
    {
        // The callback leaves it to the verb when to open the link, or whether to open it at all.
        const int rc = RunDebugVerb(comms, [&comms] { return OpenLink(comms); }, command, args);
        if (rc >= 0)
            return rc == kBadUse ? Usage() : rc;
    }
    // Service records.
    {
        // The last group to be asked: a negative result here ends in the usage text.
        const int rc = RunServiceVerb(comms, [&comms] { return OpenLink(comms); }, command, args);
        if (rc >= 0)
            return rc == kBadUse ? Usage() : rc;
    }
    return Usage();
}

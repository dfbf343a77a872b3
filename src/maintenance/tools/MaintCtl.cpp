// varomek-maintctl: the unit monitors' logic from the command line, through the same link and
// settings as the program: a unit's status texts, the connected-unit scan and the serial monitor.
#include "IniFile.h"
#include "MaintCtlBackup.h"
#include "MaintCtlRuns.h"
#include "ProgramFolder.h"
#include "SerialMonitor.h"
#include "StatusMonitor.h"
#include "SystemData.h"
#include "TransferHost.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QElapsedTimer>

#include <clocale>
#include <cstdio>

namespace {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;
constexpr int kSerialPollMs = 200;

int Usage()
{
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
                 "%s%s"
                 "Exit codes: 0 done, 1 failed, 2 bad use, 3 a backup check found differences,\n"
                 "130 cancelled (Ctrl-C).\n"
                 "Settings come from varomek.din and Forms.din in DIR (default: the folder of this program).\n",
                 RunVerbsUsage(), BackupVerbsUsage());
    return kBadUse;
}

bool ParseUnit(const QString &text, int *unit)
{
    bool ok = false;
    *unit = text.toInt(&ok);
    return ok && *unit >= 1 && *unit <= 32;
}

// "5", "1-31" or "3,7,9-12" within 1..limit.
bool ParseUnits(const QString &text, int limit, QList<int> *units)
{
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        const int first = ends[0].toInt(&ok1);
        const int last = ends.size() == 2 ? ends[1].toInt(&ok2) : (ok2 = true, first);
        if (!ok1 || !ok2 || ends.size() > 2 || first < 1 || last > limit || first > last)
            return false;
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

int Status(TWinComms &comms, int unit, int everyMs, int count)
{
    StatusMonitor::TStatusTexts texts;
    QString panel2;
    for (int n = 0; count <= 0 || n < count; ++n) {
        const StatusMonitor::TStatusPoll p = StatusMonitor::ReadStatus(comms, unit, texts.LastShown());
        QString panel1;
        bool changed = false;
        texts.Apply(p, TSystemData::ErrorText, &panel1, &panel2, &changed);
        std::printf("%s\t%s\n", qUtf8Printable(panel1), qUtf8Printable(panel2));
        std::fflush(stdout);
        if (everyMs <= 0)
            return p.state == 3 ? kFailed : kDone;
        QThread::msleep(ulong(everyMs));
    }
    return kDone;
}

int Scan(TWinComms &comms, const QList<int> &units)
{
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

int Serial(TWinComms &comms, int unit, int channel, int seconds, bool hex, bool in, bool out)
{
    TIniFile ini(ProgramFolder::File(QStringLiteral("Forms.din")));
    const SerialMonitor::STSERIALCODES codes = SerialMonitor::ReadCodes(ini, QStringLiteral("CSemo"));
    uint8_t bytes[257] = {};
    if (comms.ReadSerialMonitor(unit, 0, bytes, nullptr, channel) < 0) {
        std::fprintf(stderr, "unit %d did not take the monitor start\n", unit);
        return kFailed;
    }
    int last[2] = {0, 0};
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds) * 1000) {
        for (int ring = 0; ring < 2; ++ring) {
            if (ring == 0 ? !in : !out)
                continue;
            int position = 0;
            const int n = comms.ReadSerialMonitor(unit, ring + 1, bytes, &position, last[ring]);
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
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--folder")) {
        ProgramFolder::SetPath(args[1]);
        args = args.mid(2);
    }
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    if (args.isEmpty())
        return Usage();
    const QString command = args.takeFirst();
    // Options after the positional arguments.
    const auto option = [&args](const char *name, QString *value) {
        const int i = args.indexOf(QLatin1String(name));
        if (i < 0)
            return false;
        if (value) {
            if (i + 1 >= args.size())
                return false;
            *value = args[i + 1];
            args.removeAt(i + 1);
        }
        args.removeAt(i);
        return true;
    };

    TWinComms comms(ReadLinkSettings());
    TTransferHostValues host;
    comms.SetTransferHost(&host);

    if (command == QLatin1String("status")) {
        QString every, count;
        const bool hasEvery = option("--every", &every);
        const bool hasCount = option("--count", &count);
        int unit = 0;
        if (args.size() != 1 || !ParseUnit(args[0], &unit) || (hasEvery && every.toInt() <= 0)
            || (hasCount && count.toInt() <= 0))
            return Usage();
        if (!OpenLink(comms))
            return kFailed;
        return Status(comms, unit, hasEvery ? every.toInt() : 0, hasCount ? count.toInt() : 0);
    }
    if (command == QLatin1String("scan")) {
        QString range = QStringLiteral("1-%1").arg(StatusMonitor::ScanUnits);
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
    // Manual runs.
    const int run = RunVerb(comms, command, args);
    if (run == kBadUse)
        return Usage();
    if (run >= 0)
        return run;
    // Backup images.
    if (command == QLatin1String("backup")) {
        const int rc = RunBackupVerb(comms, host, args);
        return rc == kBadUse ? Usage() : rc;
    }
    return Usage();
}

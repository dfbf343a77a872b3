// varomek-linkcli verbs for what a unit keeps about itself (maintenance information, memo, alarm
// history, identity, date format), its serial diagnostics, and the amplifiers behind it
// (calibration, pass-through messages, alarm history, I/O, torque DAC).
#include "LinkCliMaintenance.h"

#include "AmplifierRecords.h"
#include "MaintenanceRecords.h"
#include "Msge.h"
#include "WinComms.h"

#include "DateText.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The family check shows its messages through the message table: here on stderr.
class TConsoleBox : public IMessageBox {
public:
    // Prints instead of opening a box and returns the default answer for the given flags, so the
    // tool never waits for a key.
    int Show(const QString &title, const QString &text, int flags) override
    {
        // Both texts are empty when the table has no entry for the message; a fixed line then
        // shows that there was one.
        if (title.isEmpty() && text.isEmpty())
            std::fprintf(stderr, "message (no text table beside the program)\n");
        else
            std::fprintf(stderr, "message: %s: %s\n", qPrintable(title), qPrintable(text));
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

// Limits are inclusive, and *out changes only on success. Hex needs the prefix: 0xFF gives 255,
// while FF is refused.
bool Number(const QString &text, long long min, long long max, long long *out)
{
    bool ok = false;
    const long long v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                   : text.toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

int Bad(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 2;
}

// Reads the last line code, so it belongs straight after the failed transfer. The code may be
// older when the transfer was refused before it reached the line.
int Failed(const char *what)
{
    const int code = TWinComms::LastCode();
    std::fprintf(stderr, "%s failed (last line code %d)\n", what, code);
    return 1;
}

// Three BCD bytes (year of the century, month, day) as 20yy-mm-dd.
QString BcdDate(const uint8_t *d)
{
    // Printing BCD bytes in hex shows their decimal digits: 0x24, 0x03, 0x15 gives 2024-03-15. No
    // check is made, so a byte such as 0xFF appears as FF instead of being hidden.
    return QString::asprintf("20%02X-%02X-%02X", d[0], d[1], d[2]);
}

// "2024-03-15" -> the three BCD bytes.
bool ParseBcdDate(const QString &text, uint8_t *d)
{
    // QDate refuses days that do not exist, such as 2023-02-30. The year is kept to 2000..2099
    // because only its last two digits are stored and BcdDate puts 20 in front of them.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || date.year() < 2000 || date.year() > 2099)
        return false;
    // The tens go to the high four bits and the units to the low four: 24 gives 2 and 4, so 0x24.
    auto bcd = [](int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); };
    d[0] = bcd(date.year() - 2000);
    d[1] = bcd(date.month());
    d[2] = bcd(date.day());
    // The date field has a fourth byte, which is cleared too; d must therefore point to at least
    // four bytes. BcdDate does not show it.
    d[3] = 0;
    return true;
}

void PrintMaintenance(const STMAINTENANCEINFO &m)
{
    // Indexed by the date format 0..2. The value comes from the unit, so it is checked before it
    // is used as an index.
    const char *formats[] = {"yymmdd", "ddmmyy", "mmddyy"};
    std::printf("controller type    %d\n", m.ControllerType);
    std::printf("software version   %d\n", m.SoftwareVersion);
    std::printf("hardware version   %u.%u\n", m.HardwareVersion1, m.HardwareVersion2);
    // The serial number may fill its field without a closing zero, so the length is limited to the
    // field size.
    std::printf("serial number      %s\n", qPrintable(QString::fromLatin1(m.SerialNumber, int(qstrnlen(m.SerialNumber, sizeof m.SerialNumber)))));
    std::printf("production date    %s\n", qPrintable(BcdDate(m.ProductionDate)));
    std::printf("correction date    %s\n", qPrintable(BcdDate(m.CorrectionDate)));
    std::printf("total AC ON time   %d h\n", m.AcOnHours);
    std::printf("total FAN time     %d h\n", m.FanHours);
    std::printf("total operations   %d\n", m.OperationCount);
    std::printf("moved distance     %.3f m\n", double(m.MovedDistance));
    std::printf("battery exchanged  %s\n", qPrintable(BcdDate(m.BatteryDate)));
    std::printf("backup time        %d h\n", m.BackupHours);
    std::printf("date format        %d (%s)\n", m.DateFormat,
                m.DateFormat >= 0 && m.DateFormat <= 2 ? formats[m.DateFormat] : "?");
}

// One KEY=VALUE of the maint verb into the record.
bool ApplyMaintenanceKey(const QString &arg, STMAINTENANCEINFO *m)
{
    const int eq = arg.indexOf(QLatin1Char('='));
    // Refuses an argument without an equals sign (-1) and one with an empty key (0). The split is
    // at the first sign, so the value may contain others.
    if (eq <= 0)
        return false;
    const QString key = arg.left(eq), value = arg.mid(eq + 1);
    long long v = 0;
    if (key == QLatin1String("serial")) {
        const QByteArray bytes = value.toLatin1();
        // Text outside Latin-1 would be stored as substitute characters. Turning the bytes back
        // and comparing finds this, and the serial number is refused instead of altered.
        if (value.size() > 10 || bytes.size() != value.size() || QString::fromLatin1(bytes) != value)
            return false;
        // The whole field is cleared first; otherwise a short number would keep the tail of a
        // longer old one.
        std::memset(m->SerialNumber, 0, sizeof m->SerialNumber);
        std::memcpy(m->SerialNumber, bytes.constData(), size_t(bytes.size()));
        return true;
    }
    if (key == QLatin1String("production-date"))
        return ParseBcdDate(value, m->ProductionDate);
    if (key == QLatin1String("correction-date"))
        return ParseBcdDate(value, m->CorrectionDate);
    if (key == QLatin1String("battery-date"))
        return ParseBcdDate(value, m->BatteryDate);
    if (key == QLatin1String("moved-distance")) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || d < 0 || d > 2000000.0)
            return false;
        m->MovedDistance = static_cast<float>(d);
        return true;
    }
    // One numeric key: its name, its inclusive limits and the assignment to the record.
    struct Field {
        const char *name;
        long long min, max;
        std::function<void(long long)> set;
    };
    // The limits are what makes the narrowing casts in the setters lossless, so a change of field
    // type needs new limits. For backup-hours, 35791394 x 60 is 2147483640 and still fits; one
    // hour more gives 2147483700, above 2147483647.
    const Field fields[] = {
        {"hw1", 0, 255, [m](long long x) { m->HardwareVersion1 = uint8_t(x); }},
        {"hw2", 0, 255, [m](long long x) { m->HardwareVersion2 = uint8_t(x); }},
        {"ac-on-hours", 0, 2147483647, [m](long long x) { m->AcOnHours = int32_t(x); }},
        {"fan-hours", 0, 2147483647, [m](long long x) { m->FanHours = int32_t(x); }},
        {"operations", 0, 2147483647, [m](long long x) { m->OperationCount = int32_t(x); }},
        // Minutes in the unit: the hours must still fit 32 bits after x 60.
        {"backup-hours", 0, 35791394, [m](long long x) { m->BackupHours = int32_t(x); }},
        {"date-format", 0, 2, [m](long long x) { m->DateFormat = int16_t(x); }},
    };
    for (const Field &f : fields) {
        if (key == QLatin1String(f.name)) {
            // The setter runs only for a value inside the limits, so a refused argument leaves the
            // field as it was read.
            if (!Number(value, f.min, f.max, &v))
                return false;
            f.set(v);
            return true;
        }
    }
    return false;
}

int Maint(TWinComms &comms, int unit, const QStringList &args)
{
    STMAINTENANCEINFO m{};
    // A write starts with this read too. The transfer always carries the whole record, and fields
    // not named on the command line must go back with the values the unit had.
    if (!comms.TransferMaintenanceInfo(unit, &m, 0))
        return Failed("maintenance information read");
    if (args.size() == 2) {
        PrintMaintenance(m);
        return 0;
    }
    // All keys are applied to the local record before anything is sent, so a mistake in the last
    // one leaves the unit unchanged, even when earlier keys were good.
    for (int i = 2; i < args.size(); ++i)
        if (!ApplyMaintenanceKey(args[i], &m)) {
            std::fprintf(stderr, "bad setting \"%s\"; keys: hw1 hw2 serial ac-on-hours fan-hours operations "
                                 "moved-distance production-date correction-date battery-date backup-hours "
                                 "date-format (dates as yyyy-mm-dd)\n",
                         qPrintable(args[i]));
            return 2;
        }
    if (!comms.TransferMaintenanceInfo(unit, &m, 1)) {
        if (comms.ControllerFamily_[unit - 1].load() == 2) {
            std::fprintf(stderr, "refused: this unit's controller does not support maintenance information "
                                 "(message 137)\n");
            return 1;
        }
        return Failed("maintenance information write");
    }
    std::printf("maintenance information written\n");
    return 0;
}

int Memo(TWinComms &comms, int unit, const QStringList &args)
{
    QString text;
    if (args.size() > 2) {
        // The shell has split the text into arguments; they are joined again with single spaces,
        // so memo 3 check belt writes "check belt". Runs of spaces survive only inside quotes.
        text = args.mid(2).join(QLatin1Char(' '));
        QString error;
        if (!comms.TransferMaintenanceMemo(unit, &text, 1, &error)) {
            // An error text means the memo itself was refused, a wrong call with exit code 2.
            // Without one the transfer failed and the exit code is 1.
            if (!error.isEmpty()) {
                std::fprintf(stderr, "refused: %s\n", qPrintable(error));
                return 2;
            }
            return Failed("memo write");
        }
        // The count stops at MemoCharacters, so for a longer text the line shows the limit and not
        // the length typed.
        std::printf("memo written (%d characters)\n",
                    int(text.size() < TWinComms::MemoCharacters ? text.size() : TWinComms::MemoCharacters));
        return 0;
    }
    if (!comms.TransferMaintenanceMemo(unit, &text, 0))
        return Failed("memo read");
    // The text can carry zero characters behind the memo, so it is cut at the first one. A text
    // without any is printed whole.
    const int end = text.indexOf(QChar(0));
    std::printf("%s\n", qPrintable((end < 0 ? text : text.left(end))));
    return 0;
}

int Alarms(TWinComms &comms, int unit, const QStringList &args)
{
    if (args.size() == 3 && args[2] == QLatin1String("--clear")) {
        // Clearing needs no buffer, hence the null pointer; 2 selects the clear and 0 further down
        // the read.
        if (!comms.TransferAlarmHistory(unit, nullptr, 2))
            return Failed("alarm history clear");
        std::printf("alarm history cleared\n");
        return 0;
    }
    if (args.size() != 2)
        return Bad("usage: alarms UNIT [--clear]");
    std::unique_ptr<STALARMHISTORY[]> history(new STALARMHISTORY[kAlarmHistoryEntries]);
    if (!comms.TransferAlarmHistory(unit, history.get(), 0))
        return Failed("alarm history read (or the unit's pointer lies outside 0..99)");
    int shown = 0;
    // The list ends at the first entry whose DateState is 0, and entries behind it are not looked
    // at. An entry with an invalid date still counts as an alarm and is printed with a remark.
    for (int i = 0; i < kAlarmHistoryEntries && history[i].DateState != 0; ++i, ++shown)
        std::printf("%3d  %s  code %5d  detail %d%s\n", i + 1,
                    qPrintable(DateText::Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"), history[i].DateTime)),
                    history[i].AlarmCode, history[i].Detail,
                    history[i].DateState == kAlarmDateInvalid ? "  (date not valid)" : "");
    if (shown == 0)
        std::printf("no alarms\n");
    return 0;
}

int Identity(TWinComms &comms, int unit)
{
    QString tool;
    int type = 0, version = 0;
    // Both reads fill type. The second runs only when the first succeeded, so one failure is
    // enough to end the verb.
    if (!comms.ReadUnitIdentity(unit, &tool, &type) || !comms.ReadControllerVersion(unit, &version, &type))
        return Failed("identity read");
    // Takes the hundreds and thousands digits: 10234 / 100 is 102, and 102 % 100 gives family 2.
    // The cast makes a negative type word count as unsigned, so the result stays within 0..99.
    const int family = (uint16_t(type) / 100) % 100;
    std::printf("type word          %d\n", type);
    std::printf("controller family  %d (maintenance information %s)\n", family,
                family == 2 || family == 99 ? "supported" : "not supported");
    std::printf("software version   %d\n", version);
    std::printf("tool type          \"%s\"\n", qPrintable(tool));
    return 0;
}

int DateFormat(TWinComms &comms, int unit, const QStringList &args)
{
    long long v = 0;
    // A third argument makes this a write. More than three never arrive, because
    // RunMaintenanceVerb passes such calls on.
    if (args.size() == 3) {
        if (!Number(args[2], 0, 2, &v))
            return Bad("date format: 0 yymmdd, 1 ddmmyy, 2 mmddyy");
        // The transfer works on a 32-bit value through a pointer, so the checked number is copied
        // into a variable of that size.
        int32_t value = int32_t(v);
        if (!comms.TransferDateFormat(unit, &value, 1))
            return Failed("date format write");
        std::printf("date format %d written\n", value);
        return 0;
    }
    int32_t value = 0;
    if (!comms.TransferDateFormat(unit, &value, 0))
        return Failed("date format read");
    std::printf("date format %d\n", value);
    return 0;
}

int SerialTest(TWinComms &comms, int unit, const QStringList &args)
{
    long long direction = 0;
    // The position in this list is the number given to the transfer: start 0, stop 1, read 2,
    // clear 3. The order must not change.
    const QStringList kinds = {QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("read"),
                               QStringLiteral("clear")};
    if (args.size() != 4 || !Number(args[2], 0, 3, &direction) || !kinds.contains(args[3]))
        return Bad("usage: serial-test UNIT DIRECTION start|stop|read|clear  (direction 0 CH1->CH2, "
                   "1 CH2->CH1, 2 RS-485 slave, 3 RS-485 master)");
    const int kind = int(kinds.indexOf(args[3]));
    // The first word carries the direction in. After a read both words hold the answer, loops and
    // errors, so the direction is gone by then.
    uint16_t words[2] = {uint16_t(direction), 0};
    if (!comms.TransferSerialTest(unit, words, kind))
        return Failed("serial test");
    if (kind == 2)
        std::printf("loops %u, errors %u\n", words[0], words[1]);
    else
        std::printf("serial test %s\n", qPrintable(args[3]));
    return 0;
}

int SerialMonitor(TWinComms &comms, int unit, const QStringList &args)
{
    long long channel = 0, seconds = 5;
    // Either exactly three arguments, or five with --seconds in fourth place; a lone --seconds
    // without its number is refused. Without the option the monitor runs for 5 seconds.
    if (args.size() < 3 || !Number(args[2], 1, 255, &channel) ||
        !(args.size() == 3 || (args.size() == 5 && args[3] == QLatin1String("--seconds") &&
                               Number(args[4], 1, 3600, &seconds))))
        return Bad("usage: serial-monitor UNIT CHANNEL [--seconds N]");
    uint8_t bytes[256];
    // Action 0 starts the monitor and takes the channel in the last parameter, where the ring
    // reads pass their old position. 1 is the answer for success.
    if (comms.ReadSerialMonitor(unit, 0, bytes, nullptr, int(channel)) != 1)
        return Failed("serial monitor start");
    // Starting sets both write positions back to 0.
    int last[2] = {0, 0};
    int total = 0;
    QElapsedTimer t;
    t.start();
    int rc = 0;
    // The time is checked once for each round over both rings, so a round that has begun is
    // finished and the run may last slightly longer than asked.
    while (t.elapsed() < seconds * 1000) {
        for (int ring = 0; ring < 2; ++ring) {
            // The read moves this copy forward. It is stored in last only after the bytes are
            // printed, so the next read starts where this one ended.
            int position = last[ring];
            const int n = comms.ReadSerialMonitor(unit, 1 + ring, bytes, &position, last[ring]);
            // The break leaves only the loop over the rings; the check of rc after it ends the
            // outer loop.
            if (n < 0) {
                rc = Failed("serial monitor read");
                break;
            }
            if (n == 0)
                continue;
            std::printf("%s", ring == 0 ? "A:" : "B:");
            for (int i = 0; i < n; ++i)
                std::printf(" %02X", bytes[i]);
            std::printf("\n");
            std::fflush(stdout);
            last[ring] = position;
            total += n;
        }
        if (rc != 0)
            break;
        // Limits how often the line is asked. Up to this much traffic gathers in the rings between
        // two rounds.
        QThread::msleep(100);
    }
    // The stop is sent after a failed read as well, so that the unit is not left monitoring. Its
    // own failure is reported only when nothing failed before, which keeps the first error as the
    // result.
    if (comms.ReadSerialMonitor(unit, 3, bytes, nullptr, 0) != 1 && rc == 0)
        rc = Failed("serial monitor stop");
    // The total goes to stderr, so a redirected stdout holds only the traffic.
    std::fprintf(stderr, "%d bytes\n", total);
    return rc;
}

// withMonitor is false for stored settings: that record brings no measured values with it, and the
// zeros in their place would look like readings.
void PrintCalibration(const STAMPCALDATA &d, bool withMonitor)
{
    // Indexed by channel number, so the order must match the channels and there must be one name
    // for each of kAmpChannels.
    const char *names[] = {"U phase current", "W phase current", "DC current", "DC voltage"};
    for (int c = 0; c < kAmpChannels; ++c) {
        const STAMPCHANNEL &e = d.Channel[c];
        std::printf("%-16s", names[c]);
        if (withMonitor)
            std::printf(" monitor %9.3f %s", double(d.Monitor[c]), c == AMP_DC_VOLTAGE ? "V" : "A");
        std::printf("  range %8.2f  hard offset %5d  gain %3u  check 0x%02X  soft offset %8.3f\n",
                    double(e.Range), e.HardOffset, e.Gain, e.Check, double(e.SoftOffset));
    }
    if (withMonitor)
        std::printf("soft offsets in use: %.3f %.3f %.3f\n", double(d.SoftOffsetMonitor[0]),
                    double(d.SoftOffsetMonitor[1]), double(d.SoftOffsetMonitor[2]));
}

int AmpCal(TWinComms &comms, int unit, const QStringList &args)
{
    const char *usage = "usage: amp-cal UNIT monitor | read K | store K | live C [range=R] [hard=H] [gain=G] "
                        "[soft=S]  (K motor capacity 0..3 = 100/200/400/600 W; C channel 1..4, 0 = all; "
                        "store and live take the unit's live entries)";
    if (args.size() < 3)
        return Bad(usage);
    const QString what = args[2];
    // Starts zeroed and is passed whole to each transfer. The actions used below are 0 monitor, 2
    // live write, 3 stored read and 4 store.
    STAMPCALDATA d{};
    long long k = 0;
    if (what == QLatin1String("monitor") && args.size() == 3) {
        if (!comms.TransferAmpCalibration(unit, &d, 0, 0))
            return Failed("calibration monitor");
        PrintCalibration(d, true);
        return 0;
    }
    if (what == QLatin1String("read") && args.size() == 4 && Number(args[3], 0, 3, &k)) {
        if (!comms.TransferAmpCalibration(unit, &d, 3, int(k)))
            return Failed("stored calibration read");
        PrintCalibration(d, false);
        return 0;
    }
    // The live settings are read first and the same record is then stored under motor capacity K.
    // When that read fails nothing is stored, so an empty record cannot replace good settings.
    if (what == QLatin1String("store") && args.size() == 4 && Number(args[3], 0, 3, &k)) {
        if (!comms.TransferAmpCalibration(unit, &d, 0, 0))
            return Failed("calibration monitor");
        if (!comms.TransferAmpCalibration(unit, &d, 4, int(k)))
            return Failed("calibration store");
        std::printf("live settings stored for motor capacity %lld\n", k);
        return 0;
    }
    // Channel 0 stands for all four and is allowed only without changes; the settings just read
    // are then written back as they are.
    if (what == QLatin1String("live") && args.size() >= 4 && Number(args[3], 0, 4, &k)) {
        if (!comms.TransferAmpCalibration(unit, &d, 0, 0))
            return Failed("calibration monitor");
        for (int i = 4; i < args.size(); ++i) {
            // A change has to name one channel, and the check also keeps k - 1 below from becoming
            // -1.
            if (k == 0)
                return Bad("changes name one channel 1..4");
            STAMPCHANNEL &e = d.Channel[k - 1];
            const int eq = args[i].indexOf(QLatin1Char('='));
            const QString key = args[i].left(eq), value = args[i].mid(eq + 1);
            // Without an equals sign, or with an empty key, ok starts false, no branch matches and
            // the last else refuses the argument.
            bool ok = eq > 0;
            long long n = 0;
            if (ok && key == QLatin1String("range")) {
                const double v = value.toDouble(&ok);
                ok = ok && v >= 0 && v <= 500;
                // The value is stored even when it was out of range. That does no harm because the
                // record is local and the check at the end of the loop returns before anything is
                // sent.
                e.Range = float(v);
            } else if (ok && key == QLatin1String("soft")) {
                const double v = value.toDouble(&ok);
                ok = ok && v >= -300 && v <= 300;
                e.SoftOffset = float(v);
            } else if (ok && key == QLatin1String("hard")) {
                ok = Number(value, 0, 4095, &n);
                e.HardOffset = int16_t(n);
            } else if (ok && key == QLatin1String("gain")) {
                ok = Number(value, 0, 255, &n);
                e.Gain = uint8_t(n);
            } else {
                ok = false;
            }
            if (!ok)
                return Bad(usage);
        }
        // Sent once after all changes, so range=50 gain=300 writes nothing: the second change is
        // refused although the first was good.
        if (!comms.TransferAmpCalibration(unit, &d, 2, int(k)))
            return Failed("live calibration write");
        std::printf("live settings written, channel %lld\n", k);
        return 0;
    }
    return Bad(usage);
}

int AmpAlarms(TWinComms &comms, int unit, const QStringList &args)
{
    const bool clear = args.size() == 3 && args[2] == QLatin1String("--clear");
    if (args.size() != 2 && !clear)
        return Bad("usage: amp-alarms UNIT [--clear]");
    STM3JAALARM alarms{};
    // One call does both: clear selects the action, and the record is filled only by a read.
    if (!comms.TransferAmpAlarmHistory(unit, &alarms, clear))
        return Failed(clear ? "amplifier alarm clear" : "amplifier alarm read");
    if (clear) {
        std::printf("amplifier alarm history cleared\n");
        return 0;
    }
    for (int i = 0; i < kAmpAlarmEntries; ++i)
        std::printf("%d  alarm %d (0x%02X)  time %d\n", i + 1, alarms.Entry[i].AlarmNumber,
                    unsigned(alarms.Entry[i].AlarmNumber), alarms.Entry[i].Time);
    return 0;
}

int AmpMessage(TWinComms &comms, int unit, const QStringList &args)
{
    long long command = 0, data = 0;
    if (args.size() < 4 || args.size() > 5 || !Number(args[2], 0, 255, &command) || !Number(args[3], 0, 255, &data))
        return Bad("usage: amp-msg UNIT CMD DATA [TEXT]  (CMD and DATA 0..255, 0x for hex; TEXT at most 17 characters)");
    // The same variable carries the text out and the reply back, so what is printed below is the
    // amplifier's answer. Without TEXT an empty message goes out.
    QByteArray text = args.size() == 5 ? args[4].toLatin1() : QByteArray();
    // Counted in bytes after the change to Latin-1, where each character takes one.
    if (text.size() > 17)
        return Bad("the message text holds at most 17 characters");
    if (!comms.ExchangeAmpRaw(unit, 0, &text, uint8_t(data), uint8_t(command)))
        return Failed("amplifier message");
    std::printf("reply \"%s\"\n", text.constData());
    return 0;
}

int AmpIo(TWinComms &comms, int unit, const QStringList &args)
{
    // Stays -1 only when no type was given. That call takes the read branch below, which then
    // chooses its own types, so -1 is never sent.
    long long type = -1;
    if (args.size() >= 3 && !Number(args[2], 0, 6, &type))
        return Bad("usage: amp-io UNIT [TYPE [VALUE [VALUE2]]]  (0..2 operation No/Input/Output, 4 both bit "
                   "words, 5 inputs, 6 outputs)");
    int32_t values[2] = {};
    if (args.size() <= 3) {
        const int types[] = {0, 4};
        // Without a type the operation (0) and both bit words (4) are read one after the other;
        // with one, only that type. A failed first read ends the verb before the second.
        for (int t : args.size() == 3 ? std::vector<int>{int(type)} : std::vector<int>(types, types + 2)) {
            if (!comms.TransferAmpIo(unit, values, 0, t))
                return Failed("amplifier I/O read");
            if (t <= 2)
                std::printf("operation %d\n", values[0]);
            else if (t == 4)
                std::printf("inputs 0x%02X outputs 0x%02X\n", values[0], values[1]);
            else
                std::printf("%s 0x%02X\n", t == 5 ? "inputs" : "outputs", values[0]);
        }
        return 0;
    }
    // At most two values are taken, matching the size of values; further arguments are ignored.
    // amp-io 3 6 0x0F puts 15 in the first and leaves the second at 0. For types 0 to 2 the text
    // is not parsed and 0 is passed, but its presence is what makes the call a write.
    for (int i = 3; i < args.size() && i < 5; ++i) {
        long long v = 0;
        if (type > 2 && !Number(args[i], 0, 65535, &v))
            return Bad("a bit word is 0..65535");
        values[i - 3] = int32_t(v);
    }
    if (!comms.TransferAmpIo(unit, values, 1, int(type)))
        return Failed("amplifier I/O write");
    std::printf("amplifier I/O type %lld written\n", type);
    return 0;
}

int AmpTorque(TWinComms &comms, int unit, const QStringList &args)
{
    long long type = 0, v = 0;
    // The value may be given as signed or unsigned 32 bits, so a packed gain and offset can be
    // typed either way. Gain 2 with offset 100 is 2 x 65536 + 100 = 131172. A missing value is
    // passed as 0.
    if (args.size() < 3 || args.size() > 4 || !Number(args[2], 0, 8, &type) ||
        (args.size() == 4 && !Number(args[3], -2147483648LL, 4294967295LL, &v)))
        return Bad("usage: amp-torque UNIT TYPE [VALUE]  (0 save+open, 1 voltage, 2 close, 3 DAC value, "
                   "4 store gain*65536+offset, 6 read gain/offset, 7 unit kind, 8 restore)");
    // Going through the unsigned type keeps the bit pattern: 4294967295 and -1 both arrive as
    // 0xFFFFFFFF.
    int32_t value = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (!comms.TransferAmpTorque(unit, &value, int(type)))
        return Failed("amplifier torque transfer");
    // Only the voltage has a scale, 0.01 V for each count, so 250 is shown as 2.50 V. Other types
    // are printed in hex as well, where packed halves can be read apart.
    if (type == 1)
        std::printf("value %d (voltage %.2f V)\n", value, value * 0.01);
    else
        std::printf("value %d (0x%08X)\n", value, static_cast<uint32_t>(value));
    return 0;
}

}  // namespace

// A string literal, so the pointer stays valid and nobody frees it. A verb added to
// RunMaintenanceVerb needs its line here to show up in the usage.
const char *MaintenanceVerbsUsage()
{
    return "  maint UNIT [KEY=VALUE...]    maintenance information (read, or read-change-write)\n"
           "  memo UNIT [TEXT]             the maintenance memo\n"
           "  alarms UNIT [--clear]        alarm history, newest first\n"
           "  identity UNIT                type word, family, version, tool type\n"
           "  date-format UNIT [0|1|2]     the unit's date format\n"
           "  serial-test UNIT DIR start|stop|read|clear   serial loop test\n"
           "  serial-monitor UNIT CHANNEL [--seconds N]    serial traffic in hex as it arrives\n"
           "  amp-cal UNIT monitor|read K|store K|live C   I/V amplifier calibration\n"
           "  amp-alarms UNIT [--clear]    servo amplifier alarm history\n"
           "  amp-msg UNIT CMD DATA [TEXT] one message through the amplifier pass-through\n"
           "  amp-io UNIT [TYPE [VALUE]]   amplifier I/O operation and bits\n"
           "  amp-torque UNIT TYPE [VALUE] torque window transfers (DAC, voltage)\n";
}

// Needs the line open. handled starts true so that each verb can return directly, and is set back
// only when none matched; the 2 returned then has no meaning for the caller.
int RunMaintenanceVerb(TWinComms &comms, const QStringList &args, bool *handled)
{
    *handled = true;
    const QString verb = args.value(0);
    const int unit = args.value(1).toInt();
    // The family check's messages need a table and a box.
    static TConsoleBox box;
    // Both objects are static because Msge keeps pointing at the table after this function
    // returns. The box is declared first, so it exists before the table that refers to it and
    // outlives it.
    static TMsge messages(&box);
    // A table that is already installed is kept.
    if (!Msge)
        Msge = &messages;
    if (verb == QLatin1String("maint"))
        return Maint(comms, unit, args);
    if (verb == QLatin1String("memo"))
        return Memo(comms, unit, args);
    if (verb == QLatin1String("alarms"))
        return Alarms(comms, unit, args);
    // This verb and date-format check their argument count here. With a wrong count no branch
    // matches, the call counts as not handled, and main goes on to the other verbs and in the end
    // to the usage. The other verbs check inside their own functions.
    if (verb == QLatin1String("identity") && args.size() == 2)
        return Identity(comms, unit);
    if (verb == QLatin1String("date-format") && args.size() <= 3)
        return DateFormat(comms, unit, args);
    if (verb == QLatin1String("serial-test"))
        return SerialTest(comms, unit, args);
    if (verb == QLatin1String("serial-monitor"))
        return SerialMonitor(comms, unit, args);
    if (verb == QLatin1String("amp-cal"))
        return AmpCal(comms, unit, args);
    if (verb == QLatin1String("amp-alarms"))
        return AmpAlarms(comms, unit, args);
    if (verb == QLatin1String("amp-msg"))
        return AmpMessage(comms, unit, args);
    if (verb == QLatin1String("amp-io"))
        return AmpIo(comms, unit, args);
    if (verb == QLatin1String("amp-torque"))
        return AmpTorque(comms, unit, args);
    *handled = false;
    return 2;
}

// varomek-linkcli: a unit's state and clock, remote start and stop (one unit or many), resets,
// ZERO, manual motor operation, the monitors, the trace, JOG speeds, the unit's own settings and
// its fieldbus module. Settings verbs read, or read, change the named fields and write.
#include "LinkCliVerbs.h"

#include "SystemData.h"
#include "UnitSettingRecords.h"
#include "UnitStateRecords.h"

#include <QDateTime>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

// Parses a whole number and checks it against the inclusive range min..max. A leading 0x selects
// base 16, anything else is read as decimal, so "0x1F" gives 31 and "010" gives 10, not 8. *out is
// written on success alone, so a caller's default survives bad text.
bool ToLong(const QString &text, long long min, long long max, long long *out)
{
    bool ok = false;
    // The prefix is cut off before the conversion and the rest is read as base 16. Text after the
    // prefix that is empty or not hexadecimal leaves ok false.
    const long long v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                   : text.toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// Parses a number as double and narrows it to float once it is known to lie strictly between -1e9
// and 1e9. Like ToLong it leaves *out alone on failure.
bool ToFloat(const QString &text, float *out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Written as a negated "inside the range" test so that NaN, for which both comparisons are
    // false, is refused together with the infinities.
    if (!ok || !(v > -1e9 && v < 1e9))
        return false;
    *out = static_cast<float>(v);
    return true;
}

// Turns a packed state word into text: the low 16 bits hold the state and the high 16 bits an
// error number that is shown for an alarm. An alarm word with 12 in its high half prints "alarm,
// error 12"; a state without a case here prints "not ready".
QString StateText(int code)
{
    switch (code & 0xFFFF) {
    case UNIT_CODE_STANDBY: return QStringLiteral("standby");
    case UNIT_CODE_RUNNING: return QStringLiteral("running");
    // The cast to unsigned comes before the shift so that an error number with its top bit set is
    // not sign-extended into a negative value.
    case UNIT_CODE_ALARM: return QStringLiteral("alarm, error %1").arg(uint32_t(code) >> 16);
    case UNIT_CODE_NO_ANSWER: return QStringLiteral("no answer");
    case UNIT_CODE_BATTERY: return QStringLiteral("battery");
    case UNIT_CODE_ORIGIN: return QStringLiteral("origin return");
    default: return QStringLiteral("not ready");
    }
}

// The verb's unit (args[1]) with the line open: 0, or the exit code (2 not a unit, 1 no line).
int UnitAndLine(TCliLink &link, const QStringList &args, int *unit)
{
    // The unit is parsed before the line is opened, so a mistyped unit ends with 2 without the
    // port being touched.
    if (!CliParseUnit(args.value(1), unit))
        return 2;
    return CliOpen(link) ? 0 : 1;
}

// ---- fields set by KEY=VALUE ----

// One settable field of a record: its key, how it prints and how a value goes in.
struct TField {
    // The pointer is kept, not the text, so a key must outlive the field; the keys used here are
    // string literals.
    const char *key;
    // Both functions reach the record through a captured reference or pointer. The record must
    // therefore stay in place for as long as the field is used, and show prints whatever the
    // record holds at the moment of the call.
    std::function<QString()> show;
    // Returns false and leaves the record's value unchanged when the text cannot be parsed or does
    // not fit.
    std::function<bool(const QString &)> set;
};

// Binds a key to a 16-bit word. The default range spans both the signed and the unsigned reading
// of a word, so a value may be given either way; callers pass a narrower range where the setting
// has one.
TField Int16Field(const char *key, int16_t &v, long long min = -32768, long long max = 65535)
{
    return {key, [&v] { return QString::number(v); },
            [&v, min, max](const QString &t) {
                long long n = 0;
                if (!ToLong(t, min, max, &n))
                    return false;
                // Values above 32767 keep their bit pattern and become negative: 65535 is stored
                // as -1, and show prints it back as -1.
                v = static_cast<int16_t>(n);
                return true;
            }};
}

// The 32-bit counterpart of Int16Field. Its default range is the exact range of the type, so the
// cast below loses nothing.
TField Int32Field(const char *key, int32_t &v, long long min = INT32_MIN, long long max = INT32_MAX)
{
    return {key, [&v] { return QString::number(v); },
            [&v, min, max](const QString &t) {
                long long n = 0;
                if (!ToLong(t, min, max, &n))
                    return false;
                v = static_cast<int32_t>(n);
                return true;
            }};
}

// Shows two decimals, but set stores the full float: 1.234 goes into the record as entered and is
// printed as 1.23.
TField FloatField(const char *key, float &v)
{
    return {key, [&v] { return QString::number(double(v), 'f', 2); }, [&v](const QString &t) { return ToFloat(t, &v); }};
}

// Binds a key to four bytes written as a dotted address. The parameter is a reference to an array
// of exactly four, so a buffer of another size does not compile.
TField OctetsField(const char *key, uint8_t (&v)[4])
{
    return {key, [&v] { return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]); },
            [&v](const QString &t) {
                const QStringList parts = t.split(QLatin1Char('.'));
                uint8_t o[4];
                for (int i = 0; i < 4; ++i) {
                    long long n = 0;
                    // The count is tested before parts[i] is touched; "192.168.0" has three parts
                    // and is refused on the first pass, before an index could run past the list.
                    if (parts.size() != 4 || !ToLong(parts[i], 0, 255, &n))
                        return false;
                    o[i] = static_cast<uint8_t>(n);
                }
                std::memcpy(v, o, 4);
                return true;
            }};
}

// Binds a key to a fixed-size Latin-1 text buffer. The text may fill the buffer completely and
// then has no terminating zero, which is why show bounds the length with strnlen instead of
// relying on a terminator.
TField TextField(const char *key, char *v, int size)
{
    return {key, [v, size] { return QString::fromLatin1(v, int(strnlen(v, size_t(size)))); },
            [v, size](const QString &t) {
                const QByteArray b = t.toLatin1();
                // Text longer than the buffer is refused rather than cut. Exactly size bytes are
                // accepted.
                if (b.size() > size)
                    return false;
                // Clearing the whole buffer first removes the tail of a longer old text; otherwise
                // writing "AB" over "WXYZ" would leave "ABYZ".
                std::memset(v, 0, size_t(size));
                std::memcpy(v, b.constData(), size_t(b.size()));
                return true;
            }};
}

// Reads the record, applies KEY=VALUE pairs (when any) and writes it, then reads and prints it.
// The transfer is called with mode 0 (read) or 1 (write).
int ReadChangeWrite(const QString &what, const std::vector<TField> &fields, const QStringList &pairs,
                    const std::function<bool(int mode)> &transfer)
{
    // This read comes first even when pairs follow, because the write sends the whole record:
    // fields that were not named must already hold the unit's own values or they would be
    // overwritten with the record's initial ones.
    if (!transfer(0))
        return CliFailed(qPrintable(what + QStringLiteral(" read")));
    if (!pairs.isEmpty()) {
        // The pairs are applied in memory in the order given, so the last one wins when a key is
        // repeated. A bad pair returns 2 before the write, and then none of the earlier pairs
        // reaches the unit either.
        for (const QString &pair : pairs) {
            // Splits at the first '=', so a value may itself contain one: "name=a=b" sets name to
            // "a=b". With no '=' or an empty key the eq > 0 test below matches no field and the
            // pair is reported as bad.
            const int eq = pair.indexOf(QLatin1Char('='));
            const QString key = pair.left(eq);
            bool done = false;
            for (const TField &f : fields)
                if (eq > 0 && key == QLatin1String(f.key))
                    done = f.set(pair.mid(eq + 1));
            if (!done) {
                // An unknown key and a value its field refuses both end up here, so the message
                // lists the valid keys for either case.
                std::fprintf(stderr, "%s: bad setting \"%s\" (keys:", qPrintable(what), qPrintable(pair));
                for (const TField &f : fields)
                    std::fprintf(stderr, " %s", f.key);
                std::fprintf(stderr, ")\n");
                return 2;
            }
        }
        if (!transfer(1))
            return CliFailed(qPrintable(what + QStringLiteral(" write (refused, or a value the unit cannot hold)")));
        // Reads the record again after the write so that the values printed below are those the
        // unit returns, not those that were typed.
        if (!transfer(0))
            return CliFailed(qPrintable(what + QStringLiteral(" read")));
    }
    // The printed lines have the same KEY=VALUE form as the arguments.
    for (const TField &f : fields)
        std::printf("%s=%s\n", f.key, qPrintable(f.show()));
    return 0;
}

// ---- verbs ----

int State(TCliLink &link, const QStringList &args)
{
    // The argument count is tested before UnitAndLine, as in the other verbs, so a wrong command
    // line does not open the port.
    int unit = 0;
    if (args.size() != 2)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    // Filled by ReadUnitState along with the state; the zero is a starting value.
    int program = 0;
    const int state = link.Comms.ReadUnitState(unit, &program);
    if (state == UNIT_CODE_NO_ANSWER)
        return CliFailed("state");
    int32_t runWord = 0;
    // A second, separate request. Its result goes through the same StateText, so a missing answer
    // here is printed as "no answer" in the run part of the line, while the raw word is shown in
    // hexadecimal beside it.
    const int run = link.Comms.ReadRunState(unit, &runWord);
    std::printf("unit %d: %s, program %d; run %s (0x%08X)\n", unit, qPrintable(StateText(state)), program,
                qPrintable(StateText(run)), unsigned(runWord));
    return 0;
}

// Reads the unit's clock, or sets it first and then reads it back. Two arguments mean read; four
// are accepted only with "set" in third place.
int Clock(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if ((args.size() != 2 && args.size() != 4) || (args.size() == 4 && args[2] != QLatin1String("set")))
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    if (args.size() == 4) {
        // The computer's time is taken after the line is open, so the time spent opening the port
        // does not make the value stale.
        QDateTime t = args[3] == QLatin1String("now") ? QDateTime::currentDateTime()
                                                      : QDateTime::fromString(args[3], Qt::ISODate);
        // An unparsable date gives an invalid QDateTime, not an exception, so it has to be tested
        // before the transfer.
        if (!t.isValid()) {
            std::fprintf(stderr, "clock: not a date-time: %s (yyyy-mm-ddThh:mm:ss or now)\n", qPrintable(args[3]));
            return 2;
        }
        if (!link.Comms.TransferClock(unit, &t, 1))
            return CliFailed("clock set (years 2000..2099 only)");
    }
    // A new variable, filled from the unit, so the printed time is what the unit reports and not
    // the value just sent.
    QDateTime t;
    if (!link.Comms.TransferClock(unit, &t, 0))
        return CliFailed("clock");
    std::printf("unit %d: %s\n", unit, qPrintable(t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))));
    return 0;
}

// Starts one program remotely and turns StartProgram's result into a message and exit code. An
// exit code of 1 does not prove that the unit is idle: START_NOT_SEEN means that the start was
// sent but not confirmed.
int Start(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    long long program = 0;
    if (args.size() != 3 || !ToLong(args[2], 1, 31, &program)) {
        std::fprintf(stderr, "start UNIT PROGRAM: program 1..31\n");
        return 2;
    }
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    // Selects the unit for execution before the start is requested.
    link.Comms.SetExecutionUnit(unit, 1);
    int detail = 0;
    const int result = link.Comms.StartProgram(unit, int(program), &detail);
    // Indexed by the detail StartProgram fills in, to name the step at which the transfer broke
    // off. A detail of 3 reports "setting the remote enable"; a value outside 1..5 falls back to
    // "start", which also keeps the index inside the table.
    static const char *const steps[] = {"", "reading the remote inputs", "", "setting the remote enable",
                                        "writing the remote inputs", "releasing the remote enable"};
    switch (result) {
    case START_STARTED: std::printf("unit %d: program %lld started\n", unit, program); return 0;
    case START_REFUSED: std::printf("unit %d: cannot start now (running, returning or alarmed)\n", unit); return 1;
    case START_NOT_SEEN: std::printf("unit %d: start sent, but the unit never showed it started\n", unit); return 1;
    default: return CliFailed(detail >= 1 && detail <= 5 ? steps[detail] : "start");
    }
}

// Reports that the request went out; it does not read the state back, so "stop sent" is not a
// confirmation that the program has ended.
int Stop(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() != 2)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    if (!link.Comms.SendStopRequest(unit))
        return CliFailed("stop");
    std::printf("unit %d: stop sent\n", unit);
    return 0;
}

int Origin(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    // value(2) yields an empty string when the argument is missing, so this line can run before
    // the count is checked. args[2] in the test below is reached only once the size is known to be
    // 3.
    const bool on = args.value(2) == QLatin1String("on");
    if (args.size() != 3 || (!on && args[2] != QLatin1String("off")))
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    if (!link.Comms.SwitchOriginReturn(unit, on))
        return CliFailed("origin");
    std::printf("unit %d: origin return %s\n", unit, on ? "on" : "stopped");
    return 0;
}

// Parses a list such as "1=5,3=2" completely before the line is opened, so one bad item means that
// no unit is started. The optional --check is passed on to StartProgramsMulti, and the failure
// text then also covers the case where no chosen unit runs.
int StartMulti(TCliLink &link, const QStringList &args)
{
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != QLatin1String("--check")))
        return 2;
    // One slot per unit, at index unit - 1. Zero marks a unit that was not named, which cannot be
    // confused with a choice because programs begin at 1. "1=5,3=2" sets slot 0 to 5 and slot 2 to
    // 2.
    int32_t programs[kUnitCount] = {};
    for (const QString &item : args[1].split(QLatin1Char(','))) {
        const QStringList up = item.split(QLatin1Char('='));
        int unit = 0;
        long long program = 0;
        if (up.size() != 2 || !CliParseUnit(up[0], &unit) || !ToLong(up[1], 1, 31, &program)) {
            std::fprintf(stderr, "start-multi U=P,...: unit 1..32, program 1..31 (\"%s\")\n", qPrintable(item));
            return 2;
        }
        // A unit named twice takes the program of its last item.
        programs[unit - 1] = int32_t(program);
    }
    if (!CliOpen(link))
        return 1;
    if (!link.Comms.StartProgramsMulti(programs, args.size() == 3))
        return CliFailed(args.size() == 3 ? "start-multi (no chosen unit runs)" : "start-multi");
    std::printf("start sent to all units\n");
    return 0;
}

// Takes a unit list in the form CliParseUnits understands and hands it on as one flag per unit. A
// single stop request covers the whole choice.
int StopMulti(TCliLink &link, const QStringList &args)
{
    std::vector<int> units;
    if (args.size() != 2 || !CliParseUnits(args[1], &units))
        return 2;
    // Flags at index unit - 1, zero for units not chosen. A unit listed twice just sets the same
    // flag again.
    int32_t chosen[kUnitCount] = {};
    for (int u : units)
        chosen[u - 1] = 1;
    if (!CliOpen(link))
        return 1;
    if (!link.Comms.StopProgramsMulti(chosen))
        return CliFailed("stop-multi");
    std::printf("stop sent to all units\n");
    return 0;
}

// reset UNIT|255 battery|error [UNITS]: 255 alone writes to all units at once; 255 with UNITS
// resets each of them and reports any not reached.
int Reset(TCliLink &link, const QStringList &args)
{
    const QString kind = args.value(2);
    // 1 and 2 are the codes passed on to the reset calls; 0 stands for an unknown or missing kind
    // and is refused below.
    const int code = kind == QLatin1String("battery") ? 1 : kind == QLatin1String("error") ? 2 : 0;
    long long unit = 0;
    // Accepts a real unit number or 255 and nothing between: 40 passes ToLong but fails the
    // kUnitCount test. A unit list makes sense with 255 alone, so "reset 3 error 1,2" is refused.
    if (code == 0 || args.size() < 3 || args.size() > 4 || !ToLong(args[1], 1, 255, &unit)
        || (unit > kUnitCount && unit != 255) || (args.size() == 4 && unit != 255))
        return 2;
    if (!CliOpen(link))
        return 1;
    // The broadcast form uses a different call from the one below and reports only that the
    // request was sent.
    if (unit == 255 && args.size() == 3) {
        if (!link.Comms.BroadcastResetRequest(code))
            return CliFailed("reset");
        std::printf("%s reset sent to all units\n", qPrintable(kind));
        return 0;
    }
    if (unit == 255) {
        std::vector<int> units;
        if (!CliParseUnits(args[3], &units))
            return 2;
        // The list is not an argument of SendResetRequest, which receives just 255 and the code.
        // The chosen units take effect through the layouts read into link here, so this loop has
        // to come before the request.
        for (int u : units)
            if (!CliReadLayout(link, u))
                return 1;
    }
    if (!link.Comms.SendResetRequest(int(unit), code))
        return CliFailed("reset (a unit was not reached)");
    std::printf("%s reset done\n", qPrintable(kind));
    return 0;
}

// Sends the request without reading back whether the unit's state changed.
int PulseReset(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() != 2)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    if (!link.Comms.SendPulseReset(unit))
        return CliFailed("pulse-reset");
    std::printf("unit %d: pulse reset sent\n", unit);
    return 0;
}

// zero UNIT on|off: the motor screen's ZERO ON (switch code on, command 1) and OFF (3).
int Zero(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    const bool on = args.value(2) == QLatin1String("on");
    if (args.size() != 3 || (!on && args[2] != QLatin1String("off")))
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    // The two directions run in opposite order: on writes the switch code and then sends the
    // command, off sends the command and then clears the code. The && stops at the first failure,
    // so the second step is not attempted after a failed first one.
    const bool ok = on ? link.Comms.WriteZeroSetting(unit, 1, 1) && link.Comms.SendZeroCommand(unit, 1)
                       : link.Comms.SendZeroCommand(unit, 3) && link.Comms.WriteZeroSetting(unit, 0, 1);
    if (!ok)
        return CliFailed("zero");
    std::printf("unit %d: ZERO %s\n", unit, on ? "on" : "off");
    return 0;
}

// motor UNIT position TARGET SPEED [--relative] | jog SPEED | stop
int Motor(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    const QString how = args.value(2);
    // Starts zeroed; the branches below fill in what their form of the command needs. The stop
    // form sets Command alone and keeps OperationMode at 0.
    STMOTOROPERATION op {};
    // The limits and the acceleration are fixed for this verb and go out with whichever form is
    // sent; there is no argument to change them.
    op.SpeedLimit = 3000.0f;
    op.TorqueLimit = 100.0f;
    op.Acceleration = 1;
    long long target = 0;
    // The size tests stand before args[3], args[4] and args[5] are read, and short-circuiting
    // keeps those reads inside the list. A number that fails to parse makes the whole condition
    // false and ends in the final return 2, before the line is opened.
    if (how == QLatin1String("position") && (args.size() == 5 || (args.size() == 6 && args[5] == QLatin1String("--relative")))
        && ToLong(args[3], INT32_MIN, INT32_MAX, &target) && ToFloat(args[4], &op.SpeedInstruction)) {
        op.TargetPosition = int32_t(target);
        op.OperationMode = 3;
        op.Command = 1;
        // Six arguments can only mean that --relative was given, because the condition above has
        // already compared the sixth one with it.
        op.Relative = args.size() == 6 ? 1 : 0;
    } else if (how == QLatin1String("jog") && args.size() == 4 && ToFloat(args[3], &op.SpeedInstruction)) {
        op.OperationMode = 4;
        op.Command = 4;
    } else if (how == QLatin1String("stop") && args.size() == 3) {
        op.Command = 5;
    } else {
        return 2;
    }
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    // The selection is set around the write and taken back afterwards. The result is kept in ok
    // and tested later so that the unit is deselected even when the write fails.
    link.Comms.SetMotorOperationUnit(unit, 1);
    const bool ok = link.Comms.WriteMotorOperation(unit, op);
    link.Comms.SetMotorOperationUnit(unit, 0);
    if (!ok)
        return CliFailed("motor (refused, or a speed the unit cannot hold)");
    std::printf("unit %d: motor %s sent\n", unit, qPrintable(how));
    return 0;
}

// Reads one monitor of the given kind and prints it as one line. It returns false both for a
// failed read and for a kind it does not know, but Monitor has already checked the kind, so there
// false means a failed read.
bool PrintMonitor(TCliLink &link, int unit, const QString &kind)
{
    TWinComms &c = link.Comms;
    if (kind == QLatin1String("ad")) {
        STADMONITOR m {};
        if (!c.ReadAdMonitor(unit, &m))
            return false;
        std::printf("status %d %d %d %d  speed %.2f rpm  position %d  current %.2f A  load %.2f  temperature %.1f  "
                    "origin distance %d\n",
                    m.Status[0], m.Status[1], m.Status[2], m.Status[3], double(m.MotorSpeed), m.Position,
                    double(m.Current), double(m.Load), double(m.Temperature), m.OriginDistance);
        return true;
    }
    // Both kinds share one record and one read call; the flag tells the call which of the two is
    // wanted, and a different set of fields is printed for each.
    if (kind == QLatin1String("motion") || kind == QLatin1String("tool")) {
        STMOTIONMONITOR m {};
        const bool tool = kind == QLatin1String("tool");
        if (!c.ReadMotionMonitor(unit, &m, tool))
            return false;
        // The tool name is taken with a limit of 16 characters because a name that fills its field
        // may have no terminating zero.
        if (tool)
            std::printf("tool %s  maximum speed %.2f mm/s  motor %.2f / %.2f  tool value %.2f\n",
                        qPrintable(QString::fromLatin1(m.ToolTypeName, int(strnlen(m.ToolTypeName, 16)))),
                        double(m.MaximumSpeed), double(m.MotorValue1), double(m.MotorValue2), double(m.ToolValue));
        else
            std::printf("%s  position %d  speed %.2f mm/s  stroke %.3f mm  voltage %.2f V  thermal %.0f %%\n",
                        qPrintable(StateText(int((uint32_t(m.Error) << 16) | uint32_t(m.State)))), m.Monitor.Position,
                        double(m.Speed), double(m.Stroke), double(m.Voltage), double(m.ThermalCounter));
        return true;
    }
    if (kind == QLatin1String("stroke")) {
        // The two reads, with part numbers 0 and 1, fill one array between them, so both must
        // succeed before anything is printed.
        float v[5] = {};
        if (!c.ReadStrokeMonitor(unit, v, 0) || !c.ReadStrokeMonitor(unit, v, 1))
            return false;
        int32_t position = 0;
        // The third slot carries the bits of a 32-bit integer, not a float. Copying the bytes
        // recovers the position; a cast would convert the meaningless float value instead.
        std::memcpy(&position, &v[2], sizeof position);
        std::printf("system home %.2f  speed %.2f rpm  position %d  load %.2f\n", double(v[0]), double(v[1]), position,
                    double(v[4]));
        return true;
    }
    if (kind == QLatin1String("origin")) {
        int32_t v[3] = {};
        if (!c.TransferOriginSensor(unit, v, 0))
            return false;
        // The position arrives in tenths of a degree: 1234 is printed as 123.4 deg.
        std::printf("origin sensor %d deg  position %.1f deg  sensor %d\n", v[0], v[1] / 10.0, v[2]);
        return true;
    }
    return false;
}

// monitor UNIT ad|motion|tool|stroke|origin [--every MS [--count N]]
int Monitor(TCliLink &link, const QStringList &args)
{
    static const QStringList kinds = {QStringLiteral("ad"), QStringLiteral("motion"), QStringLiteral("tool"),
                                      QStringLiteral("stroke"), QStringLiteral("origin")};
    int unit = 0;
    // Without --every a single reading is made. With --every alone the count becomes -1, which the
    // loop takes as no limit.
    long long every = 0, count = 1;
    const int n = int(args.size());
    if (n < 3 || !kinds.contains(args[2]))
        return 2;
    if (n >= 5 && args[3] == QLatin1String("--every")) {
        // The period is limited to 10 ms up to one hour (3600000 ms).
        if (!ToLong(args[4], 10, 3600000, &every))
            return 2;
        count = -1;
        // Five arguments are --every MS, seven add --count N. Six, as when the number after
        // --count is missing, fall through to the n != 5 test and are refused.
        if (n == 7 && args[5] == QLatin1String("--count")) {
            if (!ToLong(args[6], 1, 1000000, &count))
                return 2;
        } else if (n != 5) {
            return 2;
        }
    } else if (n != 3) {
        return 2;
    }
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    for (long long i = 0; count < 0 || i < count; ++i) {
        // The pause stands before the second and later readings, so the first is immediate and no
        // time is spent after the last. With --every 500 --count 3 there are two pauses; the
        // period is added to the transfer time rather than including it.
        if (i > 0) {
            QThread::msleep(static_cast<unsigned long>(every));
            // Being interrupted is the normal way to end an unlimited run, so it returns 0. It is
            // tested after the pause and before the next transfer.
            if (CliInterrupted())
                return 0;
        }
        if (!PrintMonitor(link, unit, args[2]))
            return CliFailed("monitor");
        // Output to a pipe or file is block-buffered, so without the flush a reader would receive
        // the readings in late bursts.
        std::fflush(stdout);
    }
    return 0;
}

int Trace(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() != 2)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    const int position = link.Comms.ReadExecutionPosition(unit, false);
    // Zeroed, with room for 128 characters and the terminating zero.
    char text[129] = {};
    const int trace = link.Comms.ReadTraceText(unit, text);
    // Negative results mean a failed read and must be sorted out before the shifts below, which
    // would otherwise print a nonsensical program number.
    if (position < 0 || trace < 0)
        return CliFailed("trace");
    // The position packs three values: the program from bit 16 up, a tracing flag in bits 8..15
    // and the step in the low byte. 0x00030105 reads as program 3, step 5, tracing.
    std::printf("program %d step %d%s\n", position >> 16, position & 0xFF, (position >> 8) & 0xFF ? " (tracing)" : "");
    std::printf("trace of program %d: %s\n", trace >> 16, text);
    return 0;
}

// Shows the four JOG speeds and the thrust, or changes those named and shows the result. The
// fields refer to the local record that the transfer function reads and writes, which is how a
// parsed pair reaches the unit.
int Jog(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() < 2)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    STJOGSETTING jog {};
    std::vector<TField> fields = {Int16Field("speed0", jog.Speeds[0]), Int16Field("speed1", jog.Speeds[1]),
                                  Int16Field("speed2", jog.Speeds[2]), Int16Field("speed3", jog.Speeds[3]),
                                  Int16Field("thrust", jog.Thrust, 0, 100)};
    const int rc = ReadChangeWrite(QStringLiteral("jog"), fields, args.mid(2),
                                   [&](int mode) { return link.Comms.TransferJogSpeeds(unit, &jog, mode); });
    // The tool name and the speed limit come with the record but have no field, so they can be
    // seen and not set. They are printed only after success, when the record holds the unit's
    // data.
    if (rc == 0)
        std::printf("tool=%s\nlimit=%.0f\n", jog.ToolTypeName, double(jog.SpeedLimit));
    return rc;
}

// settings UNIT KIND [KEY=VALUE...]
int Settings(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() < 3)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    const QString kind = args[2];
    const QStringList pairs = args.mid(3);
    TWinComms &c = link.Comms;
    if (kind == QLatin1String("ports")) {
        STPORTSETTING p {};
        std::vector<TField> f;
        // Static because the fields keep pointers to the key texts; row i belongs to Channel[i].
        static const char *const names[3][3] = {{"ch1.baud", "ch1.word2", "ch1.word3"},
                                                {"ch2.baud", "ch2.word2", "ch2.word3"},
                                                {"rs485.baud", "rs485.word2", "rs485.word3"}};
        for (int i = 0; i < 3; ++i) {
            f.push_back(Int32Field(names[i][0], p.Channel[i].BaudRate, 0));
            f.push_back(Int16Field(names[i][1], p.Channel[i].Word2));
            f.push_back(Int16Field(names[i][2], p.Channel[i].Word3));
        }
        f.push_back(Int16Field("trigger", p.PrinterTrigger, 0, 1));
        return ReadChangeWrite(kind, f, pairs, [&](int mode) { return c.TransferPortSetting(unit, &p, mode); });
    }
    if (kind == QLatin1String("others")) {
        STOTHERSETTING s {};
        std::vector<TField> f = {
            Int16Field("interval", s.LoadRateInterval), Int16Field("mean", s.LoadRateMeanTimes),
            Int16Field("sampling", s.SampleInterval), Int16Field("zerocal", s.ZeroCalExecution),
            Int16Field("filter", s.FilterMultiplier), Int16Field("waiting", s.PostJudgeWait, 0, kPostJudgeWaitMaxSeconds),
            Int16Field("history", s.OperationHistory), Int16Field("ldrt", s.LoadRateChoice),
            Int16Field("judging", s.JudgingMethod), Int16Field("automove", s.AutoMoveToZero),
            Int16Field("autoskip", s.ZeroCalAutoSkip), Int16Field("skipvalue", s.ZeroCalSkipValue)};
        return ReadChangeWrite(kind, f, pairs, [&](int mode) { return c.TransferOtherSettings(unit, &s, mode); });
    }
    if (kind == QLatin1String("standard")) {
        STSTANDARDPOSITION s {};
        std::vector<TField> f = {Int32Field("selection", s.Selection, 0, 2), Int32Field("entry", s.HomeEntry, 0, 31),
                                 FloatField("value", s.StandardValue), FloatField("home", s.SystemHome)};
        // The value and the system home position are read only here.
        return ReadChangeWrite(kind, f, pairs, [&](int mode) { return c.TransferStandardPosition(unit, &s, mode); });
    }
    if (kind == QLatin1String("home")) {
        // This transfer takes three separate variables instead of a record, so the fields bind
        // directly to these locals and the function below passes their addresses.
        float home = 0.0f, user = 0.0f;
        int32_t entry = 0;
        std::vector<TField> f = {FloatField("home", home), Int32Field("entry", entry, 1, 32), FloatField("user", user)};
        return ReadChangeWrite(kind, f, pairs, [&](int mode) { return c.TransferHomePosition(unit, &home, mode, &user, &entry); });
    }
    if (kind == QLatin1String("index")) {
        int32_t v = 0;
        return ReadChangeWrite(kind, {Int32Field("index", v, 0, 65535)}, pairs,
                               [&](int mode) { return c.TransferIndexNumber(unit, &v, mode); });
    }
    if (kind == QLatin1String("areas")) {
        // Upper and lower limits alternate, so area n has its upper value at index 2(n - 1) and
        // its lower one after it: upper2 is index 2 and lower2 index 3. The order of the names
        // must match.
        float v[8] = {};
        static const char *const names[8] = {"upper1", "lower1", "upper2", "lower2", "upper3", "lower3", "upper4", "lower4"};
        std::vector<TField> f;
        for (int i = 0; i < 8; ++i)
            f.push_back(FloatField(names[i], v[i]));
        return ReadChangeWrite(kind, f, pairs, [&](int mode) { return c.TransferAreaSignals(unit, v, mode); });
    }
    if (kind == QLatin1String("stop")) {
        int32_t v = 0;
        return ReadChangeWrite(kind, {Int32Field("filter", v, 0, 1)}, pairs,
                               [&](int mode) { return c.TransferStopControl(unit, &v, mode); });
    }
    if (kind == QLatin1String("interval")) {
        int32_t code = 0;
        // The unit works with a code 0..2 and the user with milliseconds. ms=8 is found at index
        // 1, code 1 is written, and the read afterwards turns it back into 8.
        static const int ms[3] = {4, 8, 16};
        // Built by hand because neither number field translates between a code and its meaning. A
        // code outside the table is shown as -1 instead of being used as an index.
        TField f = {"ms", [&code] { return QString::number(code >= 0 && code <= 2 ? ms[code] : -1); },
                    [&code](const QString &t) {
                        for (int i = 0; i < 3; ++i)
                            if (t == QString::number(ms[i])) {
                                code = i;
                                return true;
                            }
                        return false;
                    }};
        // TransferAnybusInterval returns a number, not a bool, and its meaning depends on the
        // mode: 0 is success for a write, while a read returns the code itself, negative on
        // failure. This function maps both to the true or false that ReadChangeWrite expects.
        return ReadChangeWrite(kind, {f}, pairs, [&](int mode) {
            if (mode == 1)
                return c.TransferAnybusInterval(unit, code, 1) == 0;
            code = c.TransferAnybusInterval(unit, 0, 0);
            return code >= 0;
        });
    }
    std::fprintf(stderr, "settings: ports, others, standard, home, index, areas, stop or interval\n");
    return 2;
}

// Works on the module's settings as one record, so changing ip alone still writes back the mask,
// gateway, name and other fields as they were just read.
int Fieldbus(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() < 2)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    STANYBUSSETTING s {};
    std::vector<TField> f = {
        Int32Field("type", s.NetworkType, 0, 5), Int32Field("stop", s.StopSignal, 0, 2),
        Int32Field("device", s.DeviceType, 0, 1), Int32Field("extension", s.ExtensionMode, 0, 3),
        OctetsField("ip", s.IpAddress), OctetsField("mask", s.SubnetMask), OctetsField("gateway", s.Gateway),
        Int32Field("check", s.CheckCommunication, 0, 1), Int32Field("useip", s.UseIp, 0, 1),
        Int32Field("usename", s.UseStationName, 0, 1), TextField("name", s.StationName, int(sizeof s.StationName))};
    return ReadChangeWrite(QStringLiteral("fieldbus"), f, args.mid(2),
                           [&](int mode) { return link.Comms.TransferAnybusSettings(unit, &s, mode); });
}

int FieldbusMonitor(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() != 2)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    STANYBUSMONITOR m {};
    if (!link.Comms.ReadAnybusMonitor(unit, &m))
        return CliFailed("fieldbus-monitor");
    std::printf("extension mode %d\n", m.ExtensionMode);
    // Pointers to the two areas are paired with their labels, which lets one loop print both
    // without copying them.
    for (const auto &[name, area] : {std::make_pair("A", &m.AreaA), std::make_pair("B", &m.AreaB)}) {
        std::printf("%s:", name);
        // Joins two neighbouring entries into one hexadecimal word with the lower one first,
        // giving 32 words per area. The entries 0x34 and 0x12 print as 1234.
        for (int i = 0; i < 64; i += 2)
            std::printf(" %04X", unsigned(area->Words[i] | area->Words[i + 1] << 8));
        std::printf("\n");
    }
    return 0;
}

// static UNIT [T.I.W=VALUE...]: table 1..2, item 1..8, word 0..15.
int StaticItems(TCliLink &link, const QStringList &args)
{
    int unit = 0;
    if (args.size() < 2)
        return 2;
    if (const int rc = UnitAndLine(link, args, &unit))
        return rc;
    // make_unique value-initialises the image, so it starts zeroed, and it is released on each of
    // the return paths below.
    auto image = std::make_unique<STANYBUSSTATICITEM>();
    int rc = link.Comms.TransferAnybusStaticItems(unit, 0, image.get());
    // A result of 1 is not a transfer failure but a controller without static items, so it gets
    // its own message before the general error test.
    if (rc == 1) {
        std::printf("unit %d: this controller has no static items\n", unit);
        return 1;
    }
    if (rc != 0)
        return CliFailed("static");
    if (args.size() > 2) {
        // The changes are made in the image that was just read and sent in one write after the
        // loop. A bad item returns 2 before that write, so the unit keeps its old values.
        for (const QString &pair : args.mid(2)) {
            const QStringList kv = pair.split(QLatin1Char('='));
            const QStringList at = kv.value(0).split(QLatin1Char('.'));
            long long table = 0, item = 0, word = 0, value = 0;
            if (kv.size() != 2 || at.size() != 3 || !ToLong(at[0], 1, 2, &table) || !ToLong(at[1], 1, 8, &item)
                || !ToLong(at[2], 0, 15, &word) || !ToLong(kv[1], -32768, 65535, &value)) {
                std::fprintf(stderr, "static: TABLE.ITEM.WORD=VALUE (1..2, 1..8, 0..15)\n");
                return 2;
            }
            // Tables and items count from 1 in the argument but from 0 in the image, while words
            // count from 0 in both. With 8 items per table and 16 words per item, 2.3.4 becomes (1
            // * 8 + 2) * 16 + 4 = 164. The cast stores 65535 as -1.
            image->Words[((table - 1) * kStaticItemsPerTable + item - 1) * kStaticItemWords + word] = int16_t(value);
        }
        rc = link.Comms.TransferAnybusStaticItems(unit, 1, image.get());
        if (rc != 0)
            return CliFailed("static write");
    }
    // What follows is printed from the image in memory. Unlike ReadChangeWrite, this verb does not
    // read the unit again after a write.
    std::printf("network type %d, extension mode %d\n", image->NetworkType, image->ExtensionMode);
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < kStaticItemsPerTable; ++i) {
            std::printf("%d.%d:", t + 1, i + 1);
            for (int w = 0; w < kStaticItemWords; ++w)
                std::printf(" %d", image->Words[(t * kStaticItemsPerTable + i) * kStaticItemWords + w]);
            std::printf("\n");
        }
    return 0;
}

// forget UNITS [VALUE] [--area N]: the collection forgetting word of the units (each counts as
// enabled), read, or written with VALUE.
int Forget(TCliLink &link, const QStringList &args)
{
    std::vector<int> units;
    // Works on a copy of the arguments after UNITS so that --area and its number can be removed
    // wherever they stand; what remains is VALUE or nothing.
    QStringList rest = args.mid(2);
    long long area = 0, value = 0;
    const int at = rest.indexOf(QStringLiteral("--area"));
    if (at >= 0) {
        // value(at + 1) gives an empty string when --area is the last argument, and ToLong refuses
        // that. The erase of two elements below therefore always has two to remove.
        if (!ToLong(rest.value(at + 1), 0, 3, &area))
            return 2;
        rest.erase(rest.begin() + at, rest.begin() + at + 2);
    }
    if (args.size() < 2 || !CliParseUnits(args[1], &units) || rest.size() > 1
        || (rest.size() == 1 && !ToLong(rest[0], -32768, 65535, &value)))
        return 2;
    if (!CliOpen(link))
        return 1;
    // TransferCollectionForgetting is given no unit list. The units read here become the enabled
    // ones it works on, so their layouts are needed before the first transfer.
    for (int u : units)
        if (!CliReadLayout(link, u))
            return 1;
    // The area is passed through the host object, not as an argument, so it must be set before the
    // transfers; it is 0 when --area is absent.
    link.Host.Area = int(area);
    // Indexed by unit - 1. Units not named keep 0 here and are left out of the printout below.
    int32_t values[kUnitCount] = {};
    if (rest.size() == 1) {
        for (int u : units)
            values[u - 1] = int32_t(value);
        // The log function is attached only when something is about to be written; a plain read
        // leaves it unset here.
        link.Host.OnLog = CliLogOperation;
        if (!link.Comms.TransferCollectionForgetting(values, 1, QStringLiteral("varomek-linkcli")))
            return CliFailed("forget (a unit was not reached)");
    }
    // Runs after a write as well and overwrites the array, so the printed words are the ones read
    // back.
    if (!link.Comms.TransferCollectionForgetting(values, 0, QString()))
        return CliFailed("forget");
    for (int u : units)
        std::printf("unit %d: %d\n", u, values[u - 1]);
    return 0;
}

// The table that links a verb's name to its function. It is built on the first call and shared
// afterwards. A new verb needs an entry here to be reachable and a line in UnitVerbsUsage to be
// listed.
const std::map<QString, int (*)(TCliLink &, const QStringList &)> &Verbs()
{
    static const std::map<QString, int (*)(TCliLink &, const QStringList &)> verbs = {
        {QStringLiteral("state"), State},          {QStringLiteral("clock"), Clock},
        {QStringLiteral("start"), Start},          {QStringLiteral("stop"), Stop},
        {QStringLiteral("origin"), Origin},        {QStringLiteral("start-multi"), StartMulti},
        {QStringLiteral("stop-multi"), StopMulti}, {QStringLiteral("reset"), Reset},
        {QStringLiteral("pulse-reset"), PulseReset}, {QStringLiteral("zero"), Zero},
        {QStringLiteral("motor"), Motor},          {QStringLiteral("monitor"), Monitor},
        {QStringLiteral("trace"), Trace},          {QStringLiteral("jog"), Jog},
        {QStringLiteral("settings"), Settings},    {QStringLiteral("fieldbus"), Fieldbus},
        {QStringLiteral("fieldbus-monitor"), FieldbusMonitor}, {QStringLiteral("static"), StaticItems},
        {QStringLiteral("forget"), Forget},
    };
    return verbs;
}
}

// Returns one string literal, joined from the pieces below, so the pointer stays valid for the
// whole run and must not be freed. The ranges and options are plain text and have to be kept in
// step with the checks in the verbs by hand.
const char *UnitVerbsUsage()
{
    return "Unit state, run control and settings:\n"
           "  state UNIT                   state, program and run word\n"
           "  clock UNIT [set now|yyyy-mm-ddThh:mm:ss]\n"
           "  start UNIT PROGRAM           remote start of program 1..31; prints \"started\"\n"
           "  stop UNIT                    remote stop\n"
           "  origin UNIT on|off           origin return\n"
           "  start-multi U=P,... [--check]   start programs on several units at once\n"
           "  stop-multi UNITS             stop several units at once\n"
           "  reset UNIT|255 battery|error [UNITS]   255 alone: to all units at once\n"
           "  pulse-reset UNIT             clear an amplifier alarm\n"
           "  zero UNIT on|off\n"
           "  motor UNIT position TARGET RPM [--relative] | jog RPM | stop\n"
           "  monitor UNIT ad|motion|tool|stroke|origin [--every MS [--count N]]\n"
           "  trace UNIT                   executing step and trace text\n"
           "  jog UNIT [speed0..3=N] [thrust=%]\n"
           "  settings UNIT ports|others|standard|home|index|areas|stop|interval [KEY=VALUE...]\n"
           "  fieldbus UNIT [KEY=VALUE...] fieldbus module settings (type=, ip=, name=, ...)\n"
           "  fieldbus-monitor UNIT        its monitor areas\n"
           "  static UNIT [T.I.W=VALUE...] its static items\n"
           "  forget UNITS [VALUE] [--area N]   collection forgetting words\n"
           "  (settings, jog and fieldbus read the record, change the given keys, write and show it)\n";
}

// Looks up args[0] and runs its function with the full list, so the verbs find the unit at
// args[1]. It returns -1 for a name not in the table, which is distinct from the exit codes 0, 1
// and 2; an empty list also gives -1, because value(0) is then an empty string.
int RunUnitVerbs(TCliLink &link, const QStringList &args)
{
    const auto it = Verbs().find(args.value(0));
    return it == Verbs().end() ? -1 : it->second(link, args);
}

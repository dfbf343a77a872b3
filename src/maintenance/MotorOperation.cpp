/*
 * Holds the motor page's settings and converts them between bar counts, display text and the
 * command for the unit. Bar values are whole counts: hundredths of the shown unit, except the two
 * speeds on the motor axis, which are whole rpm. ApplyAxisStandard sets ranges for the chosen
 * axis, and SetBar, KeypadAnswer and TickRestriction then change settings within them.
 * BuildCommand turns the result into motor units, using the position offset that the last Poll
 * stored, so a poll should come before an absolute move on the motor axis.
 */
#include "MotorOperation.h"

#include "DisplayFormat.h"

#include <cmath>
#include <cstring>

namespace {
// The bars' ranges until a unit's tool gives them theirs.
constexpr int kDesignMax[MOTOR_BARS] = {15000, 15000, 32000, 30000};

QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// A bar bound from a computed value: -1 when it is not finite or not a positive 32-bit count.
int BarBound(double v)
{
    int32_t n = 0;
    return MotorToInt32(v, &n) && n > 0 ? n : -1;
}
}

double MotorDivide(double numerator, double denominator)
{
    // A zero divisor gives 0 instead of infinity, so unset tool data yields a harmless-looking 0.
    // Callers that must tell the two apart have to test the divisor themselves.
    if (denominator == 0.0)
        return 0.0;
    const double r = numerator / denominator;
    return std::isfinite(r) ? r : 0.0;
}

bool MotorToInt32(double value, int32_t *out)
{
    *out = 0;
    if (!std::isfinite(value))
        return false;
    // Truncated before the range test, so 2147483647.9 still fits and -0.9 becomes 0. On failure
    // the output is 0, which lets some callers ignore the result.
    const double t = std::trunc(value);
    if (t < -2147483648.0 || t > 2147483647.0)
        return false;
    *out = static_cast<int32_t>(t);
    return true;
}

TMotorLimits MotorLimitsOf(const STMOTIONMONITOR &tool)
{
    // The generic tool fields get their meaning here: ApplyAxisStandard uses MotorValue1 as a
    // speed in rpm and MotorValue2 as a current in amperes.
    TMotorLimits l;
    l.MaxSpd = tool.MotorValue1;
    l.MaxCurrent = tool.MotorValue2;
    l.TrqInpMax = tool.ToolValue;
    l.MaxSpeedMmS = tool.MaximumSpeed;
    return l;
}

TMotorModel::TMotorModel()
{
    for (int b = 0; b < MOTOR_BARS; ++b)
        Bars[b].Max = kDesignMax[b];
}

double TMotorModel::ToolRpm(double hundredthsMmS) const
{
    // Both the speed and Lead are in hundredths. A speed of 3000 (30 mm/s) with Lead 500 (5 mm)
    // and a gear rate of 2 gives 30 / 5 * 2 * 60 = 720 rpm.
    const double r = MotorDivide(hundredthsMmS * 0.01, Tool.Lead * 0.01) * Tool.Gear_rate * 60.0;
    return std::isfinite(r) ? r : 0.0;
}

double TMotorModel::PulsesPerMm() const
{
    // Lead 500, a gear rate of 2 and 1000 encoder pulses give 2 / 5 * 1000 = 400 pulses per mm. A
    // zero lead gives 0, which Poll tests for.
    const double r = MotorDivide(Tool.Gear_rate, Tool.Lead * 0.01) * Tool.Encoder_Pulse;
    return std::isfinite(r) ? r : 0.0;
}

void TMotorModel::SetBarRange(int bar, double min, double max)
{
    TMotorBar &b = Bars[bar];
    const int top = BarBound(max);
    // Without a usable maximum the design range applies, so a bar has a positive maximum even
    // before tool data arrives.
    if (top < 0) {
        b.Min = 0;
        b.Max = kDesignMax[bar];
        return;
    }
    int32_t low = 0;
    b.Max = top;
    // A minimum that is negative, above the maximum or not finite falls back to 0. This keeps Min
    // <= Max, which std::clamp requires.
    b.Min = MotorToInt32(min, &low) && low >= 0 && low <= top ? low : 0;
}

TMotorAxisTexts TMotorModel::ApplyAxisStandard(const TMotorLimits &limits)
{
    TMotorAxisTexts t;
    // Taken before the ranges change, since the rescaling below needs the old maximum and value
    // together.
    const int oldMax[2] = {Bars[MOTOR_BAR_SSPD].Max, Bars[MOTOR_BAR_RSPD].Max};
    const int oldValue[2] = {Bars[MOTOR_BAR_SSPD].Value, Bars[MOTOR_BAR_RSPD].Value};
    if (Axis == MOTOR_AXIS_TOOL) {
        const double top = Debug ? limits.MaxSpeedMmS : 30.0;
        SetBarRange(MOTOR_BAR_SSPD, 0, top * 100.0);
        t.SpeedCaption = QStringLiteral("Speed(mm/S)");
        t.PositionUnit = QStringLiteral("mm");
        t.SpeedMax = FormatDisplayValue(SpeedFormat, Bars[MOTOR_BAR_SSPD].Max * 0.01);
        t.SpeedMin = FormatDisplayValue(SpeedFormat, 0.0);
    } else {
        // Outside Debug the motor axis gets the rpm that matches 30 mm/s: 3000 rpm at a top speed
        // of 150 mm/s gives 600.
        const double top = Debug ? limits.MaxSpd : MotorDivide(limits.MaxSpd * 30.0, limits.MaxSpeedMmS);
        SetBarRange(MOTOR_BAR_SSPD, 0, top);
        t.SpeedCaption = QStringLiteral("Speed(rpm)");
        t.PositionUnit = QStringLiteral("pls");
        t.SpeedMax = Fixed(Bars[MOTOR_BAR_SSPD].Max, 0);
        t.SpeedMin = Fixed(0, 0);
    }
    Bars[MOTOR_BAR_RSPD].Min = 0;
    Bars[MOTOR_BAR_RSPD].Max = Bars[MOTOR_BAR_SSPD].Max;
    // The load and current bars start at five percent of their maximum, so a limit of 100 gives
    // counts 500 to 10000.
    SetBarRange(MOTOR_BAR_RTRQ, limits.TrqInpMax * 0.05 * 100.0, limits.TrqInpMax * 100.0);
    t.LoadMax = FormatDisplayValue(LoadFormat, Bars[MOTOR_BAR_RTRQ].Max * 0.01);
    t.LoadMin = FormatDisplayValue(LoadFormat, Bars[MOTOR_BAR_RTRQ].Min * 0.01);
    SetBarRange(MOTOR_BAR_RVOL, limits.MaxCurrent * 0.05 * 100.0, limits.MaxCurrent * 100.0);
    t.CurrentMax = Fixed(Bars[MOTOR_BAR_RVOL].Max * 0.01, 2);
    t.CurrentMin = Fixed(Bars[MOTOR_BAR_RVOL].Min * 0.01, 2);

    bool ok = false;
    const double target = ReadNumberText(Target, &ok);
    // Only the format of the target changes with the axis, not its number: 12.50 mm becomes 12 or
    // 13 pls, not the same place in pulses. Text that is not a number becomes 0.
    Target = Axis == MOTOR_AXIS_TOOL ? FormatDisplayValue(StrokeFormat, ok ? target : 0.0) : Fixed(ok ? target : 0.0, 0);

    // Both speeds keep their share of the range; the restriction first, as the instruction
    // may not pass it.
    for (int b : {MOTOR_BAR_RSPD, MOTOR_BAR_SSPD}) {
        int32_t v = 0;
        // A value of 1500 in an old range of 3000 becomes 300 in a new range of 600. An old
        // maximum of 0 gives 0.
        MotorToInt32(MotorDivide(double(Bars[b].Max) * oldValue[b], oldMax[b]), &v);
        v = std::clamp(v, Bars[b].Min, Bars[b].Max);
        if (b == MOTOR_BAR_SSPD)
            v = std::min(v, Bars[MOTOR_BAR_RSPD].Value);
        Bars[b].Value = v;
        // Last follows too, so a later SetBar with the same value reports no change.
        Bars[b].Last = v;
    }
    for (int b : {MOTOR_BAR_RTRQ, MOTOR_BAR_RVOL})
        Bars[b].Value = std::clamp(Bars[b].Value, Bars[b].Min, Bars[b].Max);
    return t;
}

bool TMotorModel::SetBar(int bar, int value)
{
    if (bar < 0 || bar >= MOTOR_BARS)
        return false;
    TMotorBar &b = Bars[bar];
    value = std::clamp(value, b.Min, b.Max);
    // The speed instruction may not pass the restriction, so it is cut to the restriction's
    // present value.
    if (bar == MOTOR_BAR_SSPD && value > Bars[MOTOR_BAR_RSPD].Value)
        value = Bars[MOTOR_BAR_RSPD].Value;
    b.Value = value;
    // The result tells whether the bar moved since it was last handled. The clamped value is
    // stored in either case.
    if (value == b.Last)
        return false;
    b.Last = value;
    switch (bar) {
    case MOTOR_BAR_RSPD:
        // Lowering the restriction pulls the instruction down with it. The inner call goes no
        // deeper, as it handles the other bar.
        if (Bars[MOTOR_BAR_SSPD].Value > value)
            return SetBar(MOTOR_BAR_SSPD, value);
        return true;
    case MOTOR_BAR_RVOL:
        // A current limit of 0 also switches the restriction off, so BuildCommand does not use it.
        if (value == 0)
            CurrentEffective = false;
        return true;
    default:
        return true;
    }
}

QString TMotorModel::BarText(int bar) const
{
    if (bar < 0 || bar >= MOTOR_BARS)
        return QString();
    const bool speed = bar == MOTOR_BAR_SSPD || bar == MOTOR_BAR_RSPD;
    if (speed && Axis == MOTOR_AXIS_MOTOR)
        return Fixed(std::fabs(double(Bars[bar].Value)), 0);
    return Fixed(std::fabs(Bars[bar].Value / 100.0), 2);
}

void TMotorModel::TickRestriction(int bar, bool on)
{
    if (bar == MOTOR_BAR_RTRQ) {
        // Ticking one restriction unticks the other, because the command has a single limit field.
        // Unticking leaves the other as it was.
        TorqueEffective = on;
        if (on)
            CurrentEffective = false;
    } else if (bar == MOTOR_BAR_RVOL) {
        CurrentEffective = on;
        if (on)
            TorqueEffective = false;
    }
}

STKEYRANGE TMotorModel::KeyRange(int edit, const QString &title) const
{
    const bool tool = Axis == MOTOR_AXIS_TOOL;
    const double scale = tool ? 0.01 : 1.0;
    const int decimals = tool ? 2 : 0;
    const QString speedUnit = tool ? QStringLiteral("mm/S") : QStringLiteral("rpm");
    switch (edit) {
    case MOTOR_EDIT_CAN:
        return tool ? MakeKeyRange(-999.99, 999.99, 2, title, QStringLiteral("mm"))
                    : MakeKeyRange(-999999, 999999, 0, title, QStringLiteral("pls"));
    case MOTOR_EDIT_SSPDC:
        // The upper end is the restriction's present value, not the bar's maximum, which matches
        // the cut in SetBar.
        return MakeKeyRange(0, Bars[MOTOR_BAR_RSPD].Value * scale, decimals, QString(), speedUnit);
    case MOTOR_EDIT_RSPDC:
        return MakeKeyRange(0, Bars[MOTOR_BAR_RSPD].Max * scale, decimals, QString(), speedUnit);
    case MOTOR_EDIT_RTRQC:
        return MakeKeyRange(Bars[MOTOR_BAR_RTRQ].Min * 0.01, Bars[MOTOR_BAR_RTRQ].Max * 0.01, 2, QString(),
                            tool ? LoadUnit : QStringLiteral("kN"));
    default:
        return MakeKeyRange(Bars[MOTOR_BAR_RVOL].Min * 0.01, Bars[MOTOR_BAR_RVOL].Max * 0.01, 2, QString(),
                            QStringLiteral("A"));
    }
}

bool TMotorModel::KeypadAnswer(int edit, double value)
{
    if (!std::isfinite(value))
        return false;
    if (edit == MOTOR_EDIT_CAN) {
        // The target is kept as text and has no bar, so false here means only that no bar moved.
        Target = Fixed(value, Axis == MOTOR_AXIS_TOOL ? 2 : 0);
        return false;
    }
    // This relies on the edit numbers running one ahead of the bar numbers, so both enumerations
    // must keep the same order.
    const int bar = edit - 1;
    const bool speed = bar == MOTOR_BAR_SSPD || bar == MOTOR_BAR_RSPD;
    // The keypad's answer has at most two decimals: rounded to the bar's count, so 0.29 is 29.
    const double counts = speed && Axis == MOTOR_AXIS_MOTOR ? std::trunc(value) : std::round(value * 100.0);
    int32_t v = 0;
    if (!MotorToInt32(counts, &v))
        return false;
    return SetBar(bar, v);
}

bool TMotorModel::BuildCommand(int operation, STMOTOROPERATION *out, QString *why) const
{
    // Filled locally and copied out at the end, so a refused position leaves the caller's command
    // unchanged.
    STMOTOROPERATION c {};
    const bool tool = Axis == MOTOR_AXIS_TOOL;
    double speed = Bars[MOTOR_BAR_SSPD].Value;
    double limit = Bars[MOTOR_BAR_RSPD].Value;
    if (tool) {
        // The command carries rpm on both axes; tool speeds are converted, and motor speeds are in
        // rpm already.
        speed = ToolRpm(speed);
        limit = ToolRpm(limit);
    }
    double current = 0.0;
    if (TorqueEffective) {
        // TDKind decides how the torque count is scaled. With scale 0.01, a count of 1000, Lead
        // 500, a gain of 1 and a gear rate of 1, the result is 10 * 5 / 6.28, about 7.96, plus the
        // offset.
        const double scale = Tool.TDKind <= 3 ? 0.01 : 0.00001;
        const double divisor = Tool.Gear_rate * 6.28;
        if (divisor != 0.0) {
            current = Bars[MOTOR_BAR_RTRQ].Value * scale * (Tool.Lead * 0.01) * Tool.Trq_Curnt_Gain / divisor
                + Tool.Trq_Curnt_Offset;
            if (!std::isfinite(current))
                current = 0.0;
        }
    } else if (CurrentEffective) {
        current = Bars[MOTOR_BAR_RVOL].Value * 0.01;
    }
    c.SpeedLimit = static_cast<float>(limit);
    // Despite the field's name, this is a current: converted from the torque bar, taken from the
    // current bar, or 0 when neither restriction is ticked.
    c.TorqueLimit = static_cast<float>(current);
    c.Acceleration = static_cast<int16_t>(std::clamp(Acceleration, 0, 5));
    c.Relative = Relative ? 1 : 0;
    c.Command = 1;
    switch (operation) {
    case MOTOR_OP_STOP:
        // Stop uses the same mode as jogging, with the speed instruction left at 0.
        c.OperationMode = 4;
        break;
    case MOTOR_OP_POSITION: {
        c.SpeedInstruction = static_cast<float>(speed);
        c.OperationMode = 3;
        bool ok = false;
        double pulses = 0.0;
        if (tool) {
            const double mm = ReadNumberText(Target, &ok);
            if (ok) {
                // Each step may fail on its own: a zero lead is no target, not target 0.
                const double perMm = Tool.Lead == 0 ? NAN : Tool.Gear_rate / (Tool.Lead * 0.01) * Tool.Encoder_Pulse;
                // With 400 pulses per mm, a target of 10 mm and a StandardValue of 2.5 give 5000
                // pulses.
                pulses = (mm + StandardValue) * perMm;
            }
        } else {
            const int64_t n = Target.trimmed().toLongLong(&ok);
            // An absolute target gets the offset back that Poll takes off the shown position; a
            // relative one is a distance and needs none.
            pulses = ok ? double(n) + (Relative ? 0.0 : double(PositionOffset)) : 0.0;
        }
        // NaN from a zero lead and values beyond 32 bits both end here, so no command is built for
        // them.
        if (!MotorToInt32(pulses, &c.TargetPosition)) {
            if (why)
                *why = QStringLiteral("The target position cannot be reached with this tool's settings.");
            return false;
        }
        break;
    }
    case MOTOR_OP_JOG_CW:
    case MOTOR_OP_JOG_CCW:
        c.SpeedInstruction = static_cast<float>(operation == MOTOR_OP_JOG_CCW ? -speed : speed);
        c.OperationMode = 4;
        break;
    default:   // servo off
        c.OperationMode = 0;
        break;
    }
    *out = c;
    return true;
}

TMotorPollView TMotorModel::Poll(const STADMONITOR &m, bool startDown, bool alarmTextShown)
{
    TMotorPollView v;
    // Stored for BuildCommand, which has no access to the monitor data.
    PositionOffset = m.Value14;
    StopAllowed = m.Status[3] != 0;
    v.StopAllowed = StopAllowed;
    const bool tool = Axis == MOTOR_AXIS_TOOL;
    if (tool) {
        const double perMm = PulsesPerMm();
        const double mm = perMm != 0.0 ? m.Position / perMm - StandardValue : 0.0;
        v.Position = FormatDisplayValue(StrokeFormat, std::isfinite(mm) ? mm : 0.0);
        // The reverse of ToolRpm, but in whole mm/s: 720 rpm with Lead 500 and a gear rate of 2
        // shows 30.00.
        v.Speed = Fixed(MotorDivide(Tool.Lead * 0.01 * m.MotorSpeed, Tool.Gear_rate * 60.0), 2);
    } else {
        int32_t standard = 0;
        MotorToInt32(StandardValue * PulsesPerMm(), &standard);
        // Subtracted in 64 bits, since the difference of two 32-bit positions may not fit in 32.
        v.Position = QString::number(int64_t(m.Position) - m.Value14 - standard);
        v.Speed = Fixed(m.MotorSpeed, 2);
    }
    v.Load = Fixed(m.Load, 2);
    v.Current = Fixed(m.Current, 2);
    v.Alarm = static_cast<uint16_t>(m.Word13);
    v.AlarmCode = QString::number(v.Alarm);
    if (v.Alarm == 0) {
        // LastAlarm is kept when the alarm clears. If the same alarm returns, its text is fetched
        // again only because the caller reports that none is shown.
        v.ClearAlarmText = true;
    } else if (v.Alarm != LastAlarm || !alarmTextShown) {
        v.FetchAlarmText = true;
        LastAlarm = v.Alarm;
    }
    const int state = static_cast<uint16_t>(m.Status[0]);
    // Clearing Positioning makes the end of a move reported once, even if later polls bring the
    // same state.
    if (startDown && Positioning && (state == 0 || state == 11)) {
        Positioning = false;
        v.PositioningEnded = true;
    }
    return v;
}

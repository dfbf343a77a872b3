// The motor window's decisions without a screen: ranges from the tool on both axes, the bar and
// keypad rules, the command record of every operation, the poll's texts, and the tool fields
// that cannot give a number (a zero lead, a target beyond 32 bits).
#include "MotorOperation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A 5 mm lead, gear 1, 10,000 pulses a turn, 600 rpm top: 50 mm/s.
STTOOLDATA Tool(uint16_t lead = 500)
{
    STTOOLDATA t {};
    t.Gear_rate = 1.0f;
    t.Lead = lead;
    t.Encoder_Pulse = 10000;
    t.Trq_Curnt_Gain = 2.0f;
    t.Trq_Curnt_Offset = 0.5f;
    t.TDKind = 1;
    return t;
}
TMotorLimits Limits50()
{
    TMotorLimits l;
    l.MaxSpd = 600;
    l.MaxSpeedMmS = 50;
    l.TrqInpMax = 50;
    l.MaxCurrent = 10;
    return l;
}
TMotorModel Model(int axis, bool debug = false, uint16_t lead = 500)
{
    TMotorModel m;
    m.Tool = Tool(lead);
    m.Axis = axis;
    m.Debug = debug;
    m.ApplyAxisStandard(Limits50());
    return m;
}
}

TEST(MotorModel, RangesFollowTheAxisAndTheDebugFlag)
{
    struct Case {
        int axis;
        bool debug;
        int sspdMax;
        const char *speedMax;
        const char *caption;
    };
    const Case cases[] = {
        {MOTOR_AXIS_TOOL, false, 3000, "30.00", "Speed(mm/S)"},   // 30 mm/s whatever the tool can
        {MOTOR_AXIS_MOTOR, false, 360, "360", "Speed(rpm)"},      // 600 x 30 / 50
        {MOTOR_AXIS_TOOL, true, 5000, "50.00", "Speed(mm/S)"},
        {MOTOR_AXIS_MOTOR, true, 600, "600", "Speed(rpm)"},
    };
    for (const Case &c : cases) {
        TMotorModel m;
        m.Tool = Tool();
        m.Axis = c.axis;
        m.Debug = c.debug;
        const TMotorAxisTexts t = m.ApplyAxisStandard(Limits50());
        EXPECT_EQ(m.Bars[MOTOR_BAR_SSPD].Max, c.sspdMax) << c.axis << c.debug;
        EXPECT_EQ(m.Bars[MOTOR_BAR_RSPD].Max, c.sspdMax);
        EXPECT_EQ(t.SpeedMax, QLatin1String(c.speedMax));
        EXPECT_EQ(t.SpeedCaption, QLatin1String(c.caption));
        EXPECT_EQ(m.Bars[MOTOR_BAR_RTRQ].Min, 250);     // 5 % of TrqInpMax 50, in hundredths
        EXPECT_EQ(m.Bars[MOTOR_BAR_RTRQ].Max, 5000);
        EXPECT_EQ(m.Bars[MOTOR_BAR_RVOL].Min, 50);
        EXPECT_EQ(m.Bars[MOTOR_BAR_RVOL].Max, 1000);
    }
}

TEST(MotorModel, SpeedsKeepTheirShareOfTheRange)
{
    TMotorModel m;
    m.Tool = Tool();
    m.Axis = MOTOR_AXIS_TOOL;
    m.SetBar(MOTOR_BAR_RSPD, 7500);            // the saved restriction on the design range
    EXPECT_EQ(m.Bars[MOTOR_BAR_RSPD].Max, 15000);
    m.SetBar(MOTOR_BAR_SSPD, 3000);
    m.ApplyAxisStandard(Limits50());
    EXPECT_EQ(m.Bars[MOTOR_BAR_RSPD].Value, 1500);  // half of 3000
    EXPECT_EQ(m.Bars[MOTOR_BAR_SSPD].Value, 600);
}

TEST(MotorModel, BarRules)
{
    TMotorModel m = Model(MOTOR_AXIS_TOOL);
    EXPECT_TRUE(m.SetBar(MOTOR_BAR_RSPD, 2000));
    EXPECT_TRUE(m.SetBar(MOTOR_BAR_SSPD, 2500));             // above the restriction
    EXPECT_EQ(m.Bars[MOTOR_BAR_SSPD].Value, 2000);
    EXPECT_FALSE(m.SetBar(MOTOR_BAR_SSPD, 2000));            // unchanged: no JOG repeat
    EXPECT_TRUE(m.SetBar(MOTOR_BAR_RSPD, 1200));             // pulls the instruction down
    EXPECT_EQ(m.Bars[MOTOR_BAR_SSPD].Value, 1200);
    EXPECT_EQ(m.BarText(MOTOR_BAR_SSPD), QStringLiteral("12.00"));

    m.CurrentEffective = true;
    m.SetBar(MOTOR_BAR_RVOL, 500);
    EXPECT_TRUE(m.CurrentEffective);
    m.Bars[MOTOR_BAR_RVOL].Min = 0;                          // a bar that reaches 0
    m.SetBar(MOTOR_BAR_RVOL, 0);
    EXPECT_FALSE(m.CurrentEffective);

    m.TickRestriction(MOTOR_BAR_RTRQ, true);
    m.TickRestriction(MOTOR_BAR_RVOL, true);
    EXPECT_FALSE(m.TorqueEffective);
    EXPECT_TRUE(m.CurrentEffective);
}

TEST(MotorModel, KeypadRangesAndAnswers)
{
    TMotorModel tool = Model(MOTOR_AXIS_TOOL);
    tool.SetBar(MOTOR_BAR_RSPD, 2000);
    STKEYRANGE r = tool.KeyRange(MOTOR_EDIT_SSPDC, QString());
    EXPECT_DOUBLE_EQ(r.Max, 20.0);
    EXPECT_EQ(r.decimals, 2);
    EXPECT_STREQ(r.unit, "mm/S");
    r = tool.KeyRange(MOTOR_EDIT_CAN, QStringLiteral("Instructions"));
    EXPECT_DOUBLE_EQ(r.Min, -999.99);
    EXPECT_STREQ(r.title, "Instructions");
    tool.KeypadAnswer(MOTOR_EDIT_SSPDC, 12.5);
    EXPECT_EQ(tool.Bars[MOTOR_BAR_SSPD].Value, 1250);
    EXPECT_EQ(tool.BarText(MOTOR_BAR_SSPD), QStringLiteral("12.50"));
    tool.KeypadAnswer(MOTOR_EDIT_RSPDC, 0.29);                 // not 28 by a float's error
    EXPECT_EQ(tool.Bars[MOTOR_BAR_RSPD].Value, 29);

    TMotorModel motor = Model(MOTOR_AXIS_MOTOR);
    r = motor.KeyRange(MOTOR_EDIT_RSPDC, QString());
    EXPECT_DOUBLE_EQ(r.Max, 360);
    EXPECT_STREQ(r.unit, "rpm");
    r = motor.KeyRange(MOTOR_EDIT_RTRQC, QString());
    EXPECT_DOUBLE_EQ(r.Min, 2.5);
    EXPECT_DOUBLE_EQ(r.Max, 50);
    motor.KeypadAnswer(MOTOR_EDIT_RSPDC, 120);
    EXPECT_EQ(motor.BarText(MOTOR_BAR_RSPD), QStringLiteral("120"));
}

TEST(MotorModel, CommandsOfEveryOperation)
{
    TMotorModel m = Model(MOTOR_AXIS_TOOL);
    m.SetBar(MOTOR_BAR_RSPD, 2000);        // 20 mm/s = 240 rpm at 5 mm a turn
    m.SetBar(MOTOR_BAR_SSPD, 1000);        // 10 mm/s = 120 rpm
    m.Acceleration = 5;
    STMOTOROPERATION c {};
    struct Case {
        int op;
        float speed;
        int mode;
    };
    const Case cases[] = {
        {MOTOR_OP_JOG_CW, 120.f, 4}, {MOTOR_OP_JOG_CCW, -120.f, 4}, {MOTOR_OP_STOP, 0.f, 4},
        {MOTOR_OP_SERVO_OFF, 0.f, 0}, {MOTOR_OP_POSITION, 120.f, 3},
    };
    for (const Case &k : cases) {
        ASSERT_TRUE(m.BuildCommand(k.op, &c)) << k.op;
        EXPECT_FLOAT_EQ(c.SpeedInstruction, k.speed) << k.op;
        EXPECT_EQ(c.OperationMode, k.mode) << k.op;
        EXPECT_EQ(c.Command, 1);
        EXPECT_FLOAT_EQ(c.SpeedLimit, 240.f);
        EXPECT_EQ(c.Acceleration, 5);
        EXPECT_FLOAT_EQ(c.TorqueLimit, 0.f);    // neither restriction effective
    }
    m.TorqueEffective = true;
    m.SetBar(MOTOR_BAR_RTRQ, 1000);        // 10.00 x 5 mm lead x gain 2 / (gear 1 x 6.28) + 0.5
    ASSERT_TRUE(m.BuildCommand(MOTOR_OP_JOG_CW, &c));
    EXPECT_NEAR(c.TorqueLimit, 10.0 * 5.0 * 2.0 / 6.28 + 0.5, 1e-4);
    m.TorqueEffective = false;
    m.CurrentEffective = true;
    m.SetBar(MOTOR_BAR_RVOL, 350);
    ASSERT_TRUE(m.BuildCommand(MOTOR_OP_JOG_CW, &c));
    EXPECT_FLOAT_EQ(c.TorqueLimit, 3.5f);
}

TEST(MotorModel, PositioningTargets)
{
    struct Case {
        int axis;
        bool relative;
        const char *target;
        int32_t expect;
    };
    // Standard position 2 mm (2,000 pulses a mm), offset of the last poll 777 pulses.
    const Case cases[] = {
        {MOTOR_AXIS_TOOL, false, "10.00", 24000}, {MOTOR_AXIS_TOOL, true, "10.00", 24000},
        {MOTOR_AXIS_TOOL, false, "x", 0},         {MOTOR_AXIS_MOTOR, false, "1000", 1777},
        {MOTOR_AXIS_MOTOR, true, "1000", 1000},   {MOTOR_AXIS_MOTOR, false, "1.5", 0},
    };
    for (const Case &k : cases) {
        TMotorModel m = Model(k.axis);
        m.StandardValue = 2.0f;
        m.PositionOffset = 777;
        m.Relative = k.relative;
        m.Target = QLatin1String(k.target);
        STMOTOROPERATION c {};
        ASSERT_TRUE(m.BuildCommand(MOTOR_OP_POSITION, &c)) << k.target;
        EXPECT_EQ(c.TargetPosition, k.expect) << k.axis << k.relative << k.target;
        EXPECT_EQ(c.Relative, k.relative ? 1 : 0);
    }
}

// Tool fields that give no number: the ranges stay as designed, no speed is made of them, and a
// positioning is refused rather than sent to an arbitrary target.
TEST(MotorModel, ToolFieldsThatGiveNoNumber)
{
    TMotorModel m;
    m.Tool = Tool(0);
    m.Axis = MOTOR_AXIS_MOTOR;
    TMotorLimits l = Limits50();
    l.MaxSpeedMmS = 0;          // what a zero lead gives the monitor
    l.TrqInpMax = NAN;
    l.MaxCurrent = 1e12;
    m.ApplyAxisStandard(l);
    EXPECT_EQ(m.Bars[MOTOR_BAR_SSPD].Max, 15000);
    EXPECT_EQ(m.Bars[MOTOR_BAR_RTRQ].Max, 32000);
    EXPECT_EQ(m.Bars[MOTOR_BAR_RVOL].Max, 30000);

    m.Axis = MOTOR_AXIS_TOOL;
    m.ApplyAxisStandard(l);
    m.SetBar(MOTOR_BAR_RSPD, 1000);
    m.SetBar(MOTOR_BAR_SSPD, 1000);
    m.TorqueEffective = true;
    STMOTOROPERATION c {};
    ASSERT_TRUE(m.BuildCommand(MOTOR_OP_JOG_CW, &c));
    EXPECT_EQ(c.SpeedInstruction, 0.f);
    EXPECT_TRUE(std::isfinite(c.TorqueLimit));
    m.Target = QStringLiteral("10.00");
    QString why;
    EXPECT_FALSE(m.BuildCommand(MOTOR_OP_POSITION, &c, &why));
    EXPECT_FALSE(why.isEmpty());

    TMotorModel far = Model(MOTOR_AXIS_TOOL);
    far.Tool.Encoder_Pulse = 1000000;               // 200,000 pulses a mm: 15,000 mm is 3e9
    far.Target = QStringLiteral("15000");
    EXPECT_FALSE(far.BuildCommand(MOTOR_OP_POSITION, &c));
    far.Axis = MOTOR_AXIS_MOTOR;
    far.Target = QStringLiteral("2147483000");
    far.PositionOffset = 1000;                      // absolute: beyond 32 bits with the offset
    EXPECT_FALSE(far.BuildCommand(MOTOR_OP_POSITION, &c));
}

TEST(MotorModel, PollShowsTheMotorAndEndsAPositioning)
{
    TMotorModel m = Model(MOTOR_AXIS_TOOL);
    m.StandardValue = 1.0f;
    STADMONITOR a {};
    a.Position = 20000;            // 10 mm
    a.MotorSpeed = 120.f;          // 10 mm/s
    a.Load = 1.5f;
    a.Current = 2.25f;
    a.Value14 = 55;
    a.Status[3] = 1;
    TMotorPollView v = m.Poll(a, false, false);
    EXPECT_EQ(v.Position, QStringLiteral("9.00"));
    EXPECT_EQ(v.Speed, QStringLiteral("10.00"));
    EXPECT_EQ(v.Load, QStringLiteral("1.50"));
    EXPECT_EQ(v.Current, QStringLiteral("2.25"));
    EXPECT_TRUE(v.StopAllowed);
    EXPECT_EQ(m.PositionOffset, 55);
    EXPECT_TRUE(v.ClearAlarmText);

    m.Axis = MOTOR_AXIS_MOTOR;
    v = m.Poll(a, false, false);
    EXPECT_EQ(v.Position, QStringLiteral("17945"));   // 20000 - 55 - 2000

    a.Word13 = 31;                                   // the same alarm twice: its text once
    EXPECT_TRUE(m.Poll(a, false, false).FetchAlarmText);
    EXPECT_FALSE(m.Poll(a, false, true).FetchAlarmText);
    EXPECT_TRUE(m.Poll(a, false, false).FetchAlarmText);   // Err was emptied meanwhile

    m.Positioning = true;
    a.Status[0] = 3;
    EXPECT_FALSE(m.Poll(a, true, true).PositioningEnded);
    a.Status[0] = 11;
    EXPECT_TRUE(m.Poll(a, true, true).PositioningEnded);
    EXPECT_FALSE(m.Positioning);
}

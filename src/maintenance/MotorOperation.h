#pragma once
// What the motor operation window decides: the bars' ranges from the tool limits on either axis,
// the bar and keypad rules, the motor command record and what a monitor poll shows. Every value
// that divides by a tool field or becomes an integer is checked first: a zero divisor or an
// infinite result gives 0, a bar whose maximum cannot be computed keeps its design range, and a
// positioning target that cannot be computed or does not fit is refused before anything is sent.
#include "Keypad.h"
#include "ToolRecords.h"
#include "UnitStateRecords.h"

#include <QString>

#include <cstdint>

enum TMotorBarIndex { MOTOR_BAR_SSPD = 0, MOTOR_BAR_RSPD = 1, MOTOR_BAR_RTRQ = 2, MOTOR_BAR_RVOL = 3, MOTOR_BARS = 4 };
// The edits' Tags: the target, then the bars' edits.
enum TMotorEditIndex { MOTOR_EDIT_CAN = 0, MOTOR_EDIT_SSPDC = 1, MOTOR_EDIT_RSPDC = 2, MOTOR_EDIT_RTRQC = 3,
                       MOTOR_EDIT_RVOLC = 4 };
// SendMotorCommand's operations.
enum TMotorOperation { MOTOR_OP_STOP = 0, MOTOR_OP_POSITION = 1, MOTOR_OP_JOG_CW = 2, MOTOR_OP_JOG_CCW = 3,
                       MOTOR_OP_SERVO_OFF = 6 };
enum TMotorAxis { MOTOR_AXIS_MOTOR = 0, MOTOR_AXIS_TOOL = 1 };

// A division whose zero divisor or non-finite result gives 0.
double MotorDivide(double numerator, double denominator);
// A value as a 32-bit integer (truncated); false and 0 when it is not finite or does not fit.
bool MotorToInt32(double value, int32_t *out);

// A vertical bar as the user sees it: Value between Min and Max.
struct TMotorBar {
    int Min = 0;
    int Max = 0;
    int Value = 0;
    int Last = -1;          // the value last handled; an unchanged bar does nothing
};

// The tool limits of the motion monitor's tool mode.
struct TMotorLimits {
    double MaxSpd = 0;          // rpm
    double MaxCurrent = 0;      // A
    double TrqInpMax = 0;       // load unit
    double MaxSpeedMmS = 0;     // mm/s
};
TMotorLimits MotorLimitsOf(const STMOTIONMONITOR &tool);

// Texts the window shows beside the bars after the axis was applied.
struct TMotorAxisTexts {
    QString SpeedCaption;       // Panel4 and Panel6
    QString PositionUnit;       // Label7 and Label9
    QString SpeedMax, SpeedMin; // SSpdLmax / RSpdLmax, SSpdLmin / RSpdLmin
    QString LoadMax, LoadMin;
    QString CurrentMax, CurrentMin;
};

// What a monitor poll gives the window.
struct TMotorPollView {
    QString Position;           // Ran
    QString Speed;              // SSpdM
    QString Load;               // RTrqM
    QString Current;            // RVolM
    QString AlarmCode;          // status panel 1
    int Alarm = 0;
    bool FetchAlarmText = false;    // the alarm's text must be read (a new code, or Err was empty)
    bool ClearAlarmText = false;
    bool PositioningEnded = false;  // Start goes up, no command
    bool StopAllowed = false;
};

class TMotorModel {
public:
    TMotorModel();

    // Display formats (Forms section); bad ones fall back to the default.
    QString SpeedFormat = QStringLiteral("%1.2f");
    QString LoadFormat = QStringLiteral("%1.2f");
    QString StrokeFormat = QStringLiteral("%1.2f");
    QString LoadUnit = QStringLiteral("kN");

    int Axis = MOTOR_AXIS_MOTOR;
    bool Debug = false;
    STTOOLDATA Tool {};
    TMotorBar Bars[MOTOR_BARS];
    bool TorqueEffective = false;   // CheckBox1
    bool CurrentEffective = false;  // CheckBox2
    int Acceleration = 0;           // Acc's item index 0..5
    bool Relative = false;          // Gsz
    QString Target = QStringLiteral("0");   // Can's text
    float StandardValue = 0;        // mm
    int32_t PositionOffset = 0;     // pulses, from the last poll
    bool StopAllowed = false;
    bool Positioning = false;
    int LastAlarm = 0;

    // The bars and texts for the axis and the tool limits; keeps each bar's share of its range.
    TMotorAxisTexts ApplyAxisStandard(const TMotorLimits &limits);
    // The bar rules: the value clipped to the bar, SSpd never above RSpd, RSpd pulling SSpd down,
    // RVol 0 clearing its box. True when a held JOG must be repeated. An unchanged bar does nothing.
    bool SetBar(int bar, int value);
    QString BarText(int bar) const;     // the edit beside the bar
    // Ticking one restriction box clears the other.
    void TickRestriction(int bar, bool on);
    // The keypad's range for an edit; title is the caption beside Can.
    STKEYRANGE KeyRange(int edit, const QString &title) const;
    // A keypad answer: the edit's text and, for a bar's edit, the bar. True when a held JOG must
    // be repeated.
    bool KeypadAnswer(int edit, double value);
    // Fills the command record. False (and why) when the positioning target cannot be computed or
    // does not fit 32 bits: nothing may be sent then.
    bool BuildCommand(int operation, STMOTOROPERATION *out, QString *why = nullptr) const;
    // The poll's values for the window; alarmTextShown: Err holds a text now.
    TMotorPollView Poll(const STADMONITOR &m, bool startDown, bool alarmTextShown);

private:
    double ToolRpm(double hundredthsMmS) const;     // 0.01 mm/s -> rpm
    double PulsesPerMm() const;                     // 0 when the tool cannot say
    void SetBarRange(int bar, double min, double max);
};

// Manual motor operation and the monitors of the motor: the A/D monitor block, the motion monitor
// (tool values, or the moving speed and stroke worked out from the tool words), the origin sensor
// and the stroke monitor.
#include "ToolRecords.h"
#include "UnitAddressMap.h"
#include "UnitStateRecords.h"
#include "WinComms.h"

#include <cmath>
#include <cstring>

namespace {
constexpr int kToolWords = kToolProofreadWords;   // R000200.. as far as the monitors need it

bool ValidUnit(int unit) { return unit >= 1 && unit <= kUnitCount; }

// The high word comes first: words 0x0001 and 0x0000 give 65536. The shift is made unsigned, so a
// set top bit ends up as the sign of the result.
int32_t GetLong(const uint16_t *words)
{
    return static_cast<int32_t>((uint32_t(words[0]) << 16) | words[1]);
}

// A value the monitor cannot work out (a division by zero, a tool without its words) shows 0.
float Finite(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

float Ratio(double numerator, double denominator)
{
    return denominator == 0.0 ? 0.0f : Finite(numerator / denominator);
}

// The tool words the speed and stroke come from: gear rate (x 1,000), lead (mm per turn, x 100)
// and the encoder's pulses per turn.
struct TToolFactors {
    double Gear = 0.0, Lead = 0.0;
    int32_t Pulses = 0;
    // The tool buffer must reach past the second pulse word. A raw gear rate of 5000 becomes 5.0
    // and a raw lead of 1000 becomes 10.0 mm.
    explicit TToolFactors(const uint16_t *tool)
        : Gear(GetLong(tool + kToolGearRateWord) / 1000.0), Lead(tool[kToolLeadWord] * 0.01),
          Pulses(GetLong(tool + kToolPulsesWord))
    {
    }
    // With Lead 10, Gear 5 and a motor speed of 3000 this gives 30000 / 300 = 100.
    float Speed(double motorSpeed) const { return Ratio(Lead * motorSpeed, Gear * 60.0); }
    float Stroke(double position) const
    {
        // The division runs in double, so part turns count. Position 40960 with Gear 5, Pulses
        // 8192 and Lead 10 is one turn of the lead, a stroke of 10 mm.
        return Gear == 0.0 || Pulses == 0 ? 0.0f : Finite(position / Gear / Pulses * Lead);
    }
};
}

// Converts the whole record into a local block, then sends it in three writes. False means a value
// did not convert, the command claim was not granted or a write failed; after a failed write, the
// words sent before it are already in the unit.
bool TWinComms::WriteMotorOperation(int unit, const STMOTOROPERATION &operation)
{
    if (!ValidUnit(unit))
        return false;
    STMOTOROPERATION c = operation;
    uint16_t block[kMotorBlockWords];
    bool ok = true;
    uint16_t *p = block;
    p = ConvertQ16(&c.SpeedInstruction, p, 1, &ok);
    p = ConvertLong(&c.TargetPosition, p, 1);
    p = ConvertLong(&c.Reserved1, p, 1);
    p = ConvertQ16(&c.SpeedLimit, p, 1, &ok);
    p = ConvertQ16(&c.TorqueLimit, p, 1, &ok);
    p = ConvertScaled(&c.Reserved2, p, 1, 100, &ok);
    p = ConvertShort(&c.Acceleration, p, 1);
    p = ConvertShort(&c.OperationMode, p, 1);
    p = ConvertShort(&c.Command, p, 1);
    // The fields are laid down in word order, so the pointer must end exactly at the block's
    // length; otherwise record and block are out of step and nothing is sent.
    if (!ok || p != block + kMotorBlockWords)
        return false;
    const uint16_t relative = static_cast<uint16_t>(c.Relative);
    // This separate pair of words takes the acceleration twice, besides the copy already inside
    // the block.
    const uint16_t acceleration[2] = {static_cast<uint16_t>(c.Acceleration), static_cast<uint16_t>(c.Acceleration)};
    // The block ends in the command register: nobody else's command may be under way.
    const THandshakeClaim command = Claim(unit, THandshake::Command);
    // The chain stops at the first failure, and the block goes last: the relative flag and the
    // accelerations must be in the unit before the command arrives.
    return command && WriteWords(unit, 1, 1, kMotorRelative, &relative) &&
           WriteWords(unit, 1, 2, kMotorAcceleration, acceleration) &&
           WriteWords(unit, 1, kMotorBlockWords, kMotorBlock, block);
}

// Fetches the block in one read and converts it into a local record, so the caller's record stays
// as it was when the read fails.
bool TWinComms::ReadAdMonitor(int unit, STADMONITOR *monitor)
{
    uint16_t w[kAdMonitorWords];
    if (!ValidUnit(unit) || !monitor || !ReadWords(unit, 1, kAdMonitorWords, kAdMonitor, w))
        return false;
    STADMONITOR m {};
    uint16_t *p = w;
    // Each converter returns the position after the words it used, so the calls must stay in the
    // unit's word order.
    for (int16_t &s : m.Status)
        p = ConvertShort(&s, p, 0);
    p = ConvertQ16(&m.MotorSpeed, p, 0);
    p = ConvertLong(&m.Position, p, 0);
    p = ConvertQ16(&m.Current, p, 0);
    p = ConvertScaled(&m.Load, p, 0, 100);
    p = ConvertShort(&m.Word12, p, 0);
    p = ConvertShort(&m.Word13, p, 0);
    p = ConvertLong(&m.Value14, p, 0);
    p = ConvertShort(&m.Word16, p, 0);
    p = ConvertShort(&m.Word17, p, 0);
    p = ConvertQ16(&m.Temperature, p, 0);
    p = ConvertQ16(&m.Value20, p, 0);
    p = ConvertScaled(&m.Value22, p, 0, 100);
    ConvertLong(&m.OriginDistance, p, 0);
    *monitor = m;
    return true;
}

// In tool mode the values come from the stored record of tool 1, and a unit without a valid tool
// gives false. Otherwise the record is filled step by step, so after false it may hold new and old
// values side by side.
bool TWinComms::ReadMotionMonitor(int unit, STMOTIONMONITOR *monitor, bool toolMode)
{
    if (!ValidUnit(unit) || !monitor)
        return false;
    STMOTIONMONITOR &m = *monitor;
    if (toolMode) {
        STTOOLDATA tool;
        if (TransferToolParameters(unit, 1, 0, &tool) != 0)
            return false;
        std::memcpy(m.ToolTypeName, tool.Tool_type_name, sizeof m.ToolTypeName);
        m.MotorValue1 = tool.max_spd_Q16;
        m.ToolValue = tool.TrqInpMax;
        m.MotorValue2 = tool.max_ratd_crnt_Q16;
        // The same formula as TToolFactors::Speed, with Lead still in hundredths: Lead 1000,
        // Gear_rate 5 and MotorValue1 3000 give 100.
        m.MaximumSpeed = Ratio(tool.Lead * 0.01 * double(m.MotorValue1), double(tool.Gear_rate) * 60.0);
        return true;
    }
    const int state = ReadUnitState(unit, nullptr);
    if (state == UNIT_CODE_NO_ANSWER)
        return false;
    // One int carries both codes: 0x00050002 means State 2 and Error 5. The no-answer code has to
    // be sorted out before this split.
    m.State = static_cast<int32_t>(uint32_t(state) & 0xFFFF);
    m.Error = static_cast<int32_t>(uint32_t(state) >> 16);
    m.Monitor = STADMONITOR {};
    // A failed A/D read does not end the call: the monitor stays zeroed, the speed and stroke come
    // out as 0, the voltage and thermal counter are still fetched, and the result is false at the
    // end.
    const bool adRead = ReadAdMonitor(unit, &m.Monitor);
    uint16_t tool[kToolWords];
    if (!ReadWords(unit, 1, kToolWords, kToolBlock, tool))
        return false;
    const TToolFactors factors(tool);
    m.Speed = factors.Speed(m.Monitor.MotorSpeed);
    m.Stroke = factors.Stroke(m.Monitor.Position);
    uint16_t voltage[2], thermal[2];
    if (!ReadWords(unit, 1, 2, kVoltageMonitor, voltage) || !ReadWords(unit, 1, 2, kThermalCounter, thermal))
        return false;
    ConvertQ16(&m.Voltage, voltage, 0);
    m.ThermalCounter = static_cast<float>(GetLong(thermal));
    return adRead;
}

// Mode 0 works out all three values, mode 1 reads the LED test word into values[0], and mode 2
// writes the low 16 bits of values[0] to it. Another mode returns true without touching the unit.
bool TWinComms::TransferOriginSensor(int unit, int32_t values[3], int mode)
{
    if (mode < 0 || mode > 2)
        return true;
    if (!ValidUnit(unit) || !values)
        return false;
    if (mode == 1 || mode == 2) {
        uint16_t word = static_cast<uint16_t>(values[0]);
        if (mode == 2)
            return WriteWords(unit, 1, 1, kLedTest, &word);
        if (!ReadWords(unit, 1, 1, kLedTest, &word))
            return false;
        values[0] = word;
        return true;
    }
    STADMONITOR ad;
    uint16_t tool[kToolWords];
    if (!ReadAdMonitor(unit, &ad) || !ReadWords(unit, 1, kToolWords, kToolBlock, tool))
        return false;
    const int64_t pulses = GetLong(tool + kToolPulsesWord);
    if (pulses <= 0) {
        // Without the tool's pulses per turn there is no angle.
        values[0] = values[1] = 0;
        return false;
    }
    // Whole degrees, cut toward zero: a distance of 1000 at 8192 pulses per turn is 43.9 and gives
    // 43.
    values[0] = static_cast<int32_t>(std::trunc(double(ad.OriginDistance) * 360.0 / double(pulses)));
    // Tenths of a degree within the turn: position 10240 at 8192 pulses leaves 2048 and gives 900.
    // A negative position keeps its sign, so -2048 gives -900.
    values[1] = static_cast<int32_t>(std::trunc(double(ad.Position % pulses) * 360.0 / double(pulses) * 10.0));
    uint16_t state = 0;
    if (!ReadWords(unit, 1, 1, kOriginSensorState, &state))
        return false;
    values[2] = state;
    return true;
}

// Kind 0 sets values[0] alone and kind 1 sets values[1] to values[4], so one array can serve both
// kinds in turn.
bool TWinComms::ReadStrokeMonitor(int unit, float values[5], int kind)
{
    if (!ValidUnit(unit) || !values || kind < 0 || kind > 1)
        return false;
    if (kind == 0) {
        uint16_t home[2];
        if (!ReadWords(unit, 1, 2, kSystemHome, home))
            return false;
        ConvertScaled(&values[0], home, 0, 100);
        return true;
    }
    uint16_t w[kStrokeMonitorWords];
    if (!ReadWords(unit, 1, kStrokeMonitorWords, kStrokeMonitor, w))
        return false;
    ConvertQ16(&values[1], w, 0);
    const int32_t position = GetLong(w + 2);
    // A reader must copy the bits back into an int32_t. Converting to float instead would round
    // counts above 24 bits.
    std::memcpy(&values[2], &position, sizeof position);   // the pulses, not a float
    ConvertScaled(&values[3], w + 4, 0, 100);
    ConvertScaled(&values[4], w + 6, 0, 100);
    return true;
}

#pragma once
// What the manual operation and monitor windows move between a unit and the PC: the motor
// operation block, the A/D monitor, the motion monitor and the JOG settings. The layouts are the
// windows' records (plain PC values); the unit words each field travels in are the transfers'
// business (TransferUnitState.cpp, TransferMotorMonitor.cpp).
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record images are little-endian");

// Codes of TWinComms::ReadUnitState (an alarm carries its error code in bits 16..31) and of
// ReadRunState (standby, running, no answer, alarm).
enum TUnitCode : int {
    UNIT_CODE_STANDBY = 0, UNIT_CODE_RUNNING = 1, UNIT_CODE_ALARM = 2, UNIT_CODE_NO_ANSWER = 3,
    UNIT_CODE_OTHER = 4, UNIT_CODE_BATTERY = 5, UNIT_CODE_ORIGIN = 6
};
// Results of TWinComms::StartProgram.
enum TStartResult : int { START_STARTED = 0, START_FAILED = 2, START_REFUSED = 3, START_NOT_SEEN = 4 };

constexpr int UNIT_TEXT_SIZE = 16;   // a tool type name: 16 characters, not zero-terminated when full

// One manual motor operation as the motor screen fills it; written to C000310..C000324, the last
// word being the command register.
struct STMOTOROPERATION {
    float SpeedInstruction;     // C000310, 16.16
    int32_t TargetPosition;     // C000312, pulses
    int32_t Reserved1;          // C000314, 0
    float SpeedLimit;           // C000316, 16.16
    float TorqueLimit;          // C000318, 16.16: restriction torque or voltage
    float Reserved2;            // C000320, x 100, 0
    int16_t Acceleration;       // C000322 and both words of D008561: acceleration index
    int16_t OperationMode;      // C000323: 0 stop, 3 positioning, 4 speed and JOG
    int16_t Command;            // C000324: 1, 4 or 5
    int16_t Relative;           // D008557: 1 = positioning relative to where the motor stands
};
static_assert(std::is_trivial_v<STMOTOROPERATION> && sizeof(STMOTOROPERATION) == 32);
static_assert(offsetof(STMOTOROPERATION, TargetPosition) == 4);
static_assert(offsetof(STMOTOROPERATION, SpeedLimit) == 12);
static_assert(offsetof(STMOTOROPERATION, Reserved2) == 20);
static_assert(offsetof(STMOTOROPERATION, Acceleration) == 24);
static_assert(offsetof(STMOTOROPERATION, Command) == 28);
static_assert(offsetof(STMOTOROPERATION, Relative) == 30);

// The A/D monitor block C000326.. (26 words), field by field.
struct STADMONITOR {
    int16_t Status[4];          // words 0..3
    float MotorSpeed;           // words 4..5, 16.16 (rpm)
    int32_t Position;           // words 6..7, pulses
    float Current;              // words 8..9, 16.16 (A)
    float Load;                 // words 10..11, x 100
    int16_t Word12;             // word 12
    int16_t Word13;             // word 13
    int32_t Value14;            // words 14..15
    int16_t Word16;             // word 16
    int16_t Word17;             // word 17
    float Temperature;          // words 18..19, 16.16
    float Value20;              // words 20..21, 16.16
    float Value22;              // words 22..23, x 100
    int32_t OriginDistance;     // words 24..25, origin sensor distance in pulses
};
static_assert(std::is_trivial_v<STADMONITOR> && sizeof(STADMONITOR) == 52);
static_assert(offsetof(STADMONITOR, MotorSpeed) == 8);
static_assert(offsetof(STADMONITOR, Position) == 12);
static_assert(offsetof(STADMONITOR, Load) == 20);
static_assert(offsetof(STADMONITOR, Word12) == 24);
static_assert(offsetof(STADMONITOR, Value14) == 28);
static_assert(offsetof(STADMONITOR, Word16) == 32);
static_assert(offsetof(STADMONITOR, Temperature) == 36);
static_assert(offsetof(STADMONITOR, Value22) == 44);
static_assert(offsetof(STADMONITOR, OriginDistance) == 48);

// The motion monitor: the tool fields in tool mode, the state and the moving values in monitor
// mode. A value whose computation fails (a division by zero) is 0.
struct STMOTIONMONITOR {
    int32_t State;              // low 16 bits of the ReadUnitState code
    int32_t Error;              // its high 16 bits: the error code of an alarm
    STADMONITOR Monitor;
    char ToolTypeName[UNIT_TEXT_SIZE];   // tool mode
    float MotorValue1;          // tool mode: R000668, 16.16 (the motor's maximum speed)
    float ToolValue;            // tool mode: R000250, x 100
    float MotorValue2;          // tool mode: R000666, 16.16
    float MaximumSpeed;         // tool mode: lead x motor value 1 / (gear rate x 60)
    float Speed;                // monitor mode: lead x motor speed / (gear rate x 60)
    float Stroke;               // monitor mode: position / gear rate / pulses per turn x lead
    float Voltage;              // C000372, 16.16
    float ThermalCounter;       // C000296, %
};
static_assert(std::is_trivial_v<STMOTIONMONITOR> && sizeof(STMOTIONMONITOR) == 108);
static_assert(offsetof(STMOTIONMONITOR, Monitor) == 8);
static_assert(offsetof(STMOTIONMONITOR, ToolTypeName) == 60);
static_assert(offsetof(STMOTIONMONITOR, MotorValue1) == 76);
static_assert(offsetof(STMOTIONMONITOR, MaximumSpeed) == 88);
static_assert(offsetof(STMOTIONMONITOR, Speed) == 92);
static_assert(offsetof(STMOTIONMONITOR, Stroke) == 96);
static_assert(offsetof(STMOTIONMONITOR, ThermalCounter) == 104);

// The JOG settings window's record.
struct STJOGSETTING {
    int16_t Speeds[4];          // R047128.., as the unit holds them
    char ToolTypeName[UNIT_TEXT_SIZE];   // R000218, trailing blanks removed (read only)
    float SpeedLimit;           // R000253 as a number (read only)
    int16_t Thrust;             // R000690, %
    int16_t Reserved;
};
static_assert(std::is_trivial_v<STJOGSETTING> && sizeof(STJOGSETTING) == 32);
static_assert(offsetof(STJOGSETTING, ToolTypeName) == 8);
static_assert(offsetof(STJOGSETTING, SpeedLimit) == 24);
static_assert(offsetof(STJOGSETTING, Thrust) == 28);

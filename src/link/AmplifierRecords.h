#pragma once
// What the amplifier transfers move: the I/V amplifier calibration record of the calibration
// and preset windows, and the servo amplifier's alarm history.
#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record images are little-endian");

// One detection channel. In the unit: range (16.16, 2 words), hard offset, gain in the high
// byte and check byte in the low byte, soft offset (16.16, 2 words).
struct STAMPCHANNEL {
    float Range;                // 0 to 500
    int16_t HardOffset;         // 0 to 4095
    uint8_t Check;              // check byte of a stored item (made when storing)
    uint8_t Gain;               // 0 to 255
    float SoftOffset;           // -300 to 300
};
static_assert(sizeof(STAMPCHANNEL) == 12, "calibration channel entry");
static_assert(offsetof(STAMPCHANNEL, Check) == 6 && offsetof(STAMPCHANNEL, Gain) == 7, "channel entry");
static_assert(offsetof(STAMPCHANNEL, SoftOffset) == 8, "channel entry");

// The four channels in their order.
enum TAmpChannel { AMP_U_CURRENT = 0, AMP_W_CURRENT = 1, AMP_DC_CURRENT = 2, AMP_DC_VOLTAGE = 3 };
constexpr int kAmpChannels = 4;
constexpr int kAmpCurrentChannels = 3;
constexpr int kAmpCapacities = 4;       // motor capacity 0..3: 100 W, 200 W, 400 W, 600 W

struct STAMPCALDATA {
    float Monitor[kAmpChannels];                    // A, A, A, V
    float SoftOffsetMonitor[kAmpCurrentChannels];   // soft offsets in use for U, W and DC current
    STAMPCHANNEL Channel[kAmpChannels];
    int16_t ChannelNo;                              // the windows' own; no transfer exchanges it
    int16_t Reserved;
};
static_assert(sizeof(STAMPCALDATA) == 80, "calibration record");
static_assert(offsetof(STAMPCALDATA, SoftOffsetMonitor) == 16, "calibration record");
static_assert(offsetof(STAMPCALDATA, Channel) == 28, "calibration record");
static_assert(offsetof(STAMPCALDATA, ChannelNo) == 76, "calibration record");

// The servo amplifier's alarm history as it is read: entry i from the amplifier's data numbers
// 0x10 + i (alarm number) and 0x20 + i (time). Alarm number 0xFF marks an entry not to list.
struct STM3JAALARMENTRY {
    int32_t AlarmNumber;
    int32_t Time;
};
constexpr int kAmpAlarmEntries = 6;
struct STM3JAALARM {
    STM3JAALARMENTRY Entry[kAmpAlarmEntries];
};
static_assert(sizeof(STM3JAALARM) == 48, "amplifier alarm history");

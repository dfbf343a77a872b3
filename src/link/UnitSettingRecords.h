#pragma once
// What the unit setting and fieldbus windows move between a unit and the PC: the fieldbus
// (Anybus) settings, monitor and static items, the standard position, the serial ports and the
// dozen single-word operating settings. Plain PC values; the unit words are the transfers'
// business (TransferUnitSettings.cpp, TransferFieldbus.cpp).
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record images are little-endian");

// Network types of the fieldbus module.
enum TFieldbusNetwork : int32_t {
    FIELDBUS_NONE = 0, FIELDBUS_CC_LINK = 1, FIELDBUS_DEVICENET = 2, FIELDBUS_PROFIBUS_DP = 3,
    FIELDBUS_ETHERNET_IP = 4, FIELDBUS_PROFINET_IO = 5
};

struct STANYBUSSETTING {
    int32_t NetworkType;        // TFieldbusNetwork
    int32_t StopSignal;         // 0 wire, 1 fieldbus, 2 both
    int32_t DeviceType;         // 0 PIO, 1 Anybus
    int32_t ExtensionMode;      // 0 normal, 1 quadruple, 2 static normal, 3 static quadruple
    uint8_t IpAddress[4];       // octets in reading order: 192, 168, 1, 100
    uint8_t SubnetMask[4];
    uint8_t Gateway[4];
    int32_t CheckCommunication; // 0 yes, 1 no
    int32_t UseIp;
    int32_t UseStationName;
    int32_t Reserved;           // not exchanged with the unit
    char StationName[16];       // as the unit holds it, not zero-terminated when full
};
static_assert(std::is_trivial_v<STANYBUSSETTING> && sizeof(STANYBUSSETTING) == 60);
static_assert(offsetof(STANYBUSSETTING, IpAddress) == 16);
static_assert(offsetof(STANYBUSSETTING, Gateway) == 24);
static_assert(offsetof(STANYBUSSETTING, CheckCommunication) == 28);
static_assert(offsetof(STANYBUSSETTING, Reserved) == 40);
static_assert(offsetof(STANYBUSSETTING, StationName) == 44);

// One monitor area: its 32 words with the pairs the extension mode names turned into PC-order
// 32-bit values, then a byte copy of those 64 bytes.
struct STANYBUSAREA {
    uint8_t Words[64];
    uint8_t Copy[64];
};
struct STANYBUSMONITOR {
    STANYBUSAREA AreaA;         // C000026..
    STANYBUSAREA AreaB;         // C000070..
    int32_t ExtensionMode;      // R000022
};
static_assert(std::is_trivial_v<STANYBUSMONITOR> && sizeof(STANYBUSMONITOR) == 260);
static_assert(offsetof(STANYBUSMONITOR, AreaB) == 128);
static_assert(offsetof(STANYBUSMONITOR, ExtensionMode) == 256);

// The static items of the "Anybus static settings" window: table 1 items 1..8 of 16 words, then
// table 2 items 1..8.
constexpr int kStaticItemWords = 16;
constexpr int kStaticItemsPerTable = 8;
struct STANYBUSSTATICITEM {
    int16_t Words[2 * kStaticItemsPerTable * kStaticItemWords];
    int32_t Reserved;           // not exchanged
    int32_t NetworkType;        // filled when reading
    int32_t ExtensionMode;      // filled when reading
};
static_assert(std::is_trivial_v<STANYBUSSTATICITEM> && sizeof(STANYBUSSTATICITEM) == 524);
static_assert(offsetof(STANYBUSSTATICITEM, NetworkType) == 516);

struct STSTANDARDPOSITION {
    int32_t Selection;          // D008567: 0 sensor, 1 system home position, 2 position table
    float SystemHome;           // R047100, mm
    float StandardValue;        // D008564, mm: a copy of the chosen Home table entry
    int32_t HomeEntry;          // 0-based Home table entry (D008566 - 1)
};
static_assert(std::is_trivial_v<STSTANDARDPOSITION> && sizeof(STSTANDARDPOSITION) == 16);

// One serial channel: the words R000100 + 4 (channel - 1) as the PC holds them.
struct STPORTCHANNEL {
    int32_t BaudRate;           // high word first in the unit
    int16_t Word2;
    int16_t Word3;
};
struct STPORTSETTING {
    STPORTCHANNEL Channel[3];   // RS-232C CH1, RS-232C CH2, RS-485
    int16_t PrinterTrigger;     // R000685: 0 program end, 1 communication
    int16_t Further;            // R000113, read only
};
static_assert(std::is_trivial_v<STPORTSETTING> && sizeof(STPORTSETTING) == 28);
static_assert(offsetof(STPORTSETTING, PrinterTrigger) == 24);

// The "Others setting" window's twelve words, in the order the transfer moves them.
struct STOTHERSETTING {
    int16_t LoadRateInterval;   // R047246: load-rate sampling interval, ms (1..10)
    int16_t LoadRateMeanTimes;  // R047244: (1..16)
    int16_t SampleInterval;     // R047147: load and stroke interval, ms
    int16_t ZeroCalExecution;   // R047296: 0 yes, 1 no
    int16_t FilterMultiplier;   // R000698
    int16_t PostJudgeWait;      // R000691: seconds 0..65; the unit holds ms
    int16_t OperationHistory;   // R000694: 0 no, 1 yes
    int16_t LoadRateChoice;     // R000692: bits 0..1 F.LDRT source, bit 2 P.LDRT source
    int16_t JudgingMethod;      // R000699: 0 default, 1 program
    int16_t AutoMoveToZero;     // R047102: 1 yes, anything else read as 0
    int16_t ZeroCalAutoSkip;    // R000688: 0 yes, 1 no
    int16_t ZeroCalSkipValue;   // R000689: %
};
static_assert(std::is_trivial_v<STOTHERSETTING> && sizeof(STOTHERSETTING) == 24);
constexpr int kOtherSettingCount = 12;
// The longest post-judge waiting time whose milliseconds fit the unit's word.
constexpr int kPostJudgeWaitMaxSeconds = 65;

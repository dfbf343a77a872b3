#pragma once
// What the maintenance transfers move between a unit and the maintenance windows: the
// maintenance information record and the decoded alarm history. The layouts are the windows'
// records; the unit words each field travels in are the transfers' business.
#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record images are little-endian");

// A unit's versions, production data, run-time counters and battery data. Bytes 16..63 are the
// three maintenance mailbox items (16 bytes each, the first byte of a word in its low byte); in
// this record every int32 is an ordinary integer, the transfer turns them high word first.
// Dates are three BCD bytes (year of the century, month, day) and a zero byte.
struct STMAINTENANCEINFO {
    int16_t ControllerType;     // R000010, read only (10254 stands for 1.02.54)
    int16_t SoftwareVersion;    // C000007, read only
    int32_t BackupCounter;      // battery backup counter in minutes: written only, from BackupHours
    int32_t BatteryDateCode;    // 0xYYMMDD00 from BatteryDate: written only
    int16_t DateFormat;         // R000008: 0 yymmdd, 1 ddmmyy, 2 mmddyy
    uint8_t Reserved1[2];
    // mailbox item 0
    uint8_t HardwareVersion1;   // also R000011 low byte
    uint8_t HardwareVersion2;   // also R000011 high byte
    char SerialNumber[10];      // zero-filled, no terminator when ten long
    int32_t AcOnHours;          // total AC ON time
    // mailbox item 1
    uint8_t ProductionDate[4];
    int32_t OperationCount;     // total operation number; also R047236
    uint8_t CorrectionDate[4];
    int32_t FanHours;           // total FAN working time
    // mailbox item 2
    uint8_t BatteryDate[4];     // battery exchange date
    int32_t BackupHours;        // backup time: hours here, minutes in the unit
    float MovedDistance;        // moved distance total in m; the unit keeps it x 1,000 (R047248)
    uint8_t Reserved2[4];
};
static_assert(sizeof(STMAINTENANCEINFO) == 64, "maintenance information record");
static_assert(offsetof(STMAINTENANCEINFO, DateFormat) == 12, "maintenance information record");
static_assert(offsetof(STMAINTENANCEINFO, HardwareVersion1) == 16, "item 0 starts at 16");
static_assert(offsetof(STMAINTENANCEINFO, SerialNumber) == 18, "maintenance information record");
static_assert(offsetof(STMAINTENANCEINFO, AcOnHours) == 28, "maintenance information record");
static_assert(offsetof(STMAINTENANCEINFO, ProductionDate) == 32, "item 1 starts at 32");
static_assert(offsetof(STMAINTENANCEINFO, OperationCount) == 36, "maintenance information record");
static_assert(offsetof(STMAINTENANCEINFO, CorrectionDate) == 40, "maintenance information record");
static_assert(offsetof(STMAINTENANCEINFO, FanHours) == 44, "maintenance information record");
static_assert(offsetof(STMAINTENANCEINFO, BatteryDate) == 48, "item 2 starts at 48");
static_assert(offsetof(STMAINTENANCEINFO, BackupHours) == 52, "maintenance information record");
static_assert(offsetof(STMAINTENANCEINFO, MovedDistance) == 56, "maintenance information record");

// Where the three mailbox items lie in the record.
constexpr int kMaintenanceItemOffset = 16;
constexpr int kMaintenanceItemCount = 3;
constexpr int kMaintenanceItemBytes = 16;

// One decoded alarm of a unit's history; the history is an array of kAlarmHistoryEntries,
// newest first.
struct STALARMHISTORY {
    int32_t AlarmCode;          // 0 = slot not filled
    int32_t Detail;
    double DateTime;            // days since 1899-12-30; 1 January 2000 when the date was invalid
    int32_t DateState;          // 0 not filled, 1 valid date, 2 invalid date
    int32_t Reserved;
};
static_assert(sizeof(STALARMHISTORY) == 24, "alarm history entry");
static_assert(offsetof(STALARMHISTORY, DateTime) == 8, "alarm history entry");
static_assert(offsetof(STALARMHISTORY, DateState) == 16, "alarm history entry");

constexpr int kAlarmHistoryEntries = 100;
constexpr int kAlarmDateValid = 1;
constexpr int kAlarmDateInvalid = 2;

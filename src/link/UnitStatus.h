#pragma once
// One unit's status as its receive thread last saw it, the decoding of the unit's status words
// into it, and the board through which the main thread reads it whole.
#include "UnitAddressMap.h"

#include <cstdint>
#include <functional>
#include <mutex>

struct STUNITSTATUS {
    int32_t Valid = 0;      // 1 once polled since the thread was started
    int32_t State = 0;      // UNIT_STATE_*
    int32_t Error = 0;      // application error code, 0 = none
    int32_t SubCode = 0;    // driver error code, or the amplifier alarm for error 38
    int32_t Program = 0;
    int32_t Step = 0;       // step of error 14 (1-based), else left as it was
};
static_assert(sizeof(STUNITSTATUS) == 24);

enum {
    UNIT_STATE_NONE = 0,
    UNIT_STATE_ERROR = 1,       // a status read failed
    UNIT_STATE_INITIAL = 2,
    UNIT_STATE_ALARM = 3,
    UNIT_STATE_ORIGIN = 4,
    UNIT_STATE_ACTION = 5,
    UNIT_STATE_BATTERY = 6,
    UNIT_STATE_STANDBY = 7,
    UNIT_STATE_VERSION = 8,     // 80-word unit older than version 1.02
};

// "", "Error", "Initial", ... for state 0..8; "" outside.
const char *UnitStateText(int state);

// Reads count words at address (of the unit being decoded) into words; returns the line's
// result code (0 = success). The poll passes one bound to its line and unit; tests pass tables.
using UnitWordReader = std::function<int(const char *address, int count, uint16_t *words)>;

// 60-word layout, given the code of the pointer read. Reads kStatusBlock60 and, for error 16,
// kErrorSubCode16, then the detail.
void DecodeUnitStatus60(int pointerCode, const UnitWordReader &read, STUNITSTATUS &status);
// 80-word layout, given the code of the area block read and the 14 block words.
void DecodeUnitStatus80(int blockCode, const uint16_t block[kAreaBlockWords],
                        const UnitWordReader &read, STUNITSTATUS &status);
// Sub code of error 38 from kAmplifierAlarm; step of error 14 from kErrorStep; error 17 is
// standby.
void ReadUnitErrorDetail(const UnitWordReader &read, STUNITSTATUS &status);

// The 32 status records of one line's thread: written by the thread, read by the main thread,
// each record always whole.
class TUnitStatusBoard {
public:
    void Publish(int unitIndex, const STUNITSTATUS &status);
    STUNITSTATUS Read(int unitIndex) const;     // zero record outside 0..31
    void Clear();

private:
    mutable std::mutex mutex_;
    STUNITSTATUS records_[32] {};
};

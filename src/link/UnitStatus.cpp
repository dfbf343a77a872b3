/*
 * Turns a unit's raw status words into one status record and shares finished records between
 * threads. A decoder takes the result code of a read its caller has already made, picks the state
 * from the error word and bits, and ends in ReadUnitErrorDetail, which may still change that
 * state. A failed read ends decoding with the error state, and fields not yet reached keep what
 * the record held before. The board copies whole records under one mutex.
 */
#include "UnitStatus.h"

const char *UnitStateText(int state)
{
    static const char *const kTexts[] = {"",       "Error",   "Initial", "Alarm",
                                         "Origin", "Action",  "Battery", "Standby",
                                         "Version difference"};
    return state >= 0 && state <= 8 ? kTexts[state] : "";
}

// An "Error" left from an earlier poll gives way as soon as a status read works again.
static void ClearOldError(STUNITSTATUS &status)
{
    if (status.State == UNIT_STATE_ERROR)
        status.State = UNIT_STATE_NONE;
}

// The order of the tests is the priority: an error hides every bit, and action hides origin,
// battery and standby. Bits 0xC000 without an error give action, though the standby bit is set
// too.
static int StateFromBits(bool error, uint16_t bits, int battery)
{
    if (error)
        return UNIT_STATE_ALARM;
    if (bits & 0x8000)
        return UNIT_STATE_ACTION;
    if (bits & 0x0200)
        return UNIT_STATE_ORIGIN;
    if (battery == 99)
        return UNIT_STATE_BATTERY;
    if (bits & 0x4000)
        return UNIT_STATE_STANDBY;
    return UNIT_STATE_INITIAL;
}

// Needs Error and State decoded first, because the branches depend on both. When an extra read
// fails only State changes, so the error code stays in the record.
void ReadUnitErrorDetail(const UnitWordReader &read, STUNITSTATUS &status)
{
    uint16_t word = 0;
    if (status.Error == 0) {
        status.SubCode = 0;
    } else if (status.Error == 38) {
        if (read(kAmplifierAlarm, 1, &word) == 0)
            status.SubCode = word;
        else
            status.State = UNIT_STATE_ERROR;
    } else if (status.State == UNIT_STATE_ALARM) {
        if (status.Error == 14) {
            if (read(kErrorStep, 1, &word) == 0)
                status.Step = int(word) + 1;
            else
                status.State = UNIT_STATE_ERROR;
        } else if (status.Error == 17) {
            status.State = UNIT_STATE_STANDBY;
        }
    }
}

void DecodeUnitStatus60(int pointerCode, const UnitWordReader &read, STUNITSTATUS &status)
{
    status.Valid = 1;
    if (pointerCode != 0) {
        status.State = UNIT_STATE_ERROR;
        return;
    }
    ClearOldError(status);
    uint16_t words[kStatusWords60] = {};
    if (read(kStatusBlock60, kStatusWords60, words) != 0) {
        status.State = UNIT_STATE_ERROR;
        return;
    }
    status.Error = words[1];
    status.SubCode = 0;
    if (status.Error == 16) {
        uint16_t sub = 0;
        if (read(kErrorSubCode16, 1, &sub) != 0) {
            status.State = UNIT_STATE_ERROR;
            return;
        }
        status.SubCode = sub;
    }
    status.Program = words[9];
    status.State = StateFromBits(status.Error != 0, words[0], words[11]);
    ReadUnitErrorDetail(read, status);
}

void DecodeUnitStatus80(int blockCode, const uint16_t block[kAreaBlockWords],
                        const UnitWordReader &read, STUNITSTATUS &status)
{
    status.Valid = 1;
    if (blockCode != 0) {
        status.State = UNIT_STATE_ERROR;
        return;
    }
    ClearOldError(status);
    status.State = StateFromBits(block[kAreaError] != 0, block[kAreaStateBits],
                                 block[kAreaProgramBattery] & 0xFF);
    if (status.State == UNIT_STATE_INITIAL) {
        uint16_t version = 0;
        if (read(kVersionWord, 1, &version) != 0) {
            status.State = UNIT_STATE_ERROR;
            return;
        }
        // The integer division drops the last two digits: 10199 gives 101 and is marked as a
        // version difference, 10200 gives 102 and passes.
        if (version / 100 < 102)
            status.State = UNIT_STATE_VERSION;
    }
    // Must be set before the detail call, which clears the sub code for error 0 and replaces it
    // for error 38.
    status.Error = block[kAreaError];
    status.SubCode = block[kAreaSubCode];
    // The high byte is the program, the low byte the battery value: 0x0563 means program 5 and
    // battery 99.
    status.Program = block[kAreaProgramBattery] >> 8;
    ReadUnitErrorDetail(read, status);
}

void TUnitStatusBoard::Publish(int unitIndex, const STUNITSTATUS &status)
{
    if (unitIndex < 0 || unitIndex >= 32)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    records_[unitIndex] = status;
}

STUNITSTATUS TUnitStatusBoard::Read(int unitIndex) const
{
    if (unitIndex < 0 || unitIndex >= 32)
        return {};
    std::lock_guard<std::mutex> lock(mutex_);
    return records_[unitIndex];
}

void TUnitStatusBoard::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &r : records_)
        r = STUNITSTATUS {};
}

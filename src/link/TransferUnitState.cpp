// A unit's state and clock, its remote inputs (start, stop, origin return) one unit at a time or
// all at once, the reset and ZERO requests, its switches, brake, JOG speeds and the executing
// step with its trace. A start or stop that does not reach the unit is reported as failed, and
// the remote enable is released on every path once it was set.
#include "SystemData.h"
#include "TransferCleanup.h"
#include "TransferHost.h"
#include "TransferSteps.h"
#include "UnitAddressMap.h"
#include "UnitStateRecords.h"
#include "WinComms.h"

#include <cstring>

namespace {
// Reads a unit's condition and sends it requests. Starting, stopping and switching on the origin
// return share one sequence: set the remote enable, write the input bits, give the unit time, then
// clear the enable even if the write failed. The forms for many units send each step three times
// to the broadcast number. State reads reduce a status block to one code by priority, and the busy
// test and the origin return build on that code. Settings held in a single word go through
// TransferOneWord.
constexpr int kStartEnableWaitMs = 10;
constexpr int kStopEnableWaitMs = 100;
constexpr int kStartedReads = 100;
constexpr int kBroadcastRepeats = 3;
constexpr int kMultiStartWaitMs = 50;
constexpr int kMultiStopWaitMs = 200;
constexpr int kBroadcast = TWinSocket::BroadcastUnit;

// These bits lie in the low byte of the 32-bit input value, and the program number starts at bit
// 8. kInputNoStart is tested by StartProgram before it writes.
constexpr uint32_t kInputStop = 0x01, kInputOrigin = 0x04, kInputStart = 0x08, kInputNoStart = 0x80;
constexpr uint32_t kOutputStarted = 0x10;
constexpr uint16_t kStateRunning = 0x8000, kStateStandby = 0x4000, kStateOrigin = 0x0200;
constexpr uint16_t kRunBitRunning = 0x0010;
constexpr uint16_t kBatteryCode = 99;
// Positions in the status block, whose word 0 carries the state bits above.
constexpr int kStatusError = 1, kStatusProgram = 9, kStatusBattery = 11;
constexpr int kRunError = 2, kRunWordLow = 8, kRunWordHigh = 9;
constexpr uint16_t kPulseResetCode = 20;
// An index into the block sent to all units, behind the words of the single units.
constexpr int kMultiTrigger = 33;

bool ValidUnit(int unit) { return unit >= 1 && unit <= kUnitCount; }

// The high half goes first, and GetLong reads the same order. A start of program 3 is 0x0308 and
// becomes the words 0 and 0x0308.
void PutLong(uint16_t *words, uint32_t v)
{
    words[0] = static_cast<uint16_t>(v >> 16);
    words[1] = static_cast<uint16_t>(v);
}

uint32_t GetLong(const uint16_t *words) { return (uint32_t(words[0]) << 16) | words[1]; }

// The error number fills the upper 16 bits: error 5 gives 0x50000 combined with UNIT_CODE_ALARM. A
// caller therefore cannot find an alarm by comparing the whole result with UNIT_CODE_ALARM.
int AlarmCode(uint16_t error) { return static_cast<int>((uint32_t(error) << 16) | UNIT_CODE_ALARM); }

// The program's bits of the remote inputs: 1..31 are the unit's programs, anything else would
// start another program (or spill into the bits above).
bool ValidProgram(int program) { return program >= 1 && program <= kProgramSlots; }
}

bool TWinComms::TransferClock(int unit, QDateTime *dateTime, int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    // 255 sets every unit at once (write only): nobody answers a broadcast.
    if (!(ValidUnit(unit) || (mode == 1 && unit == kBroadcast)) || !dateTime)
        return false;
    uint16_t words[3] = {};
    if (mode == 0) {
        if (!ReadWords(unit, 1, 3, kUnitClock, words))
            return false;
        DecodeBcdDateTime(words, dateTime);   // an invalid date reads as 1 January 2000
        return true;
    }
    // A date that cannot be encoded is refused before anything is sent.
    if (!EncodeBcdDateTime(*dateTime, words))
        return false;
    const uint16_t take = 1;
    // The new time goes to words of its own, and the take flag follows only if they were written,
    // so the unit is not told to take a time that did not arrive.
    return WriteWords(unit, 1, 3, kUnitClockToSet, words) && WriteWords(unit, 1, 1, kUnitClockTake, &take);
}

// Selector 0 moves inputs and outputs, 1 the inputs alone and 2 the outputs alone. The remote
// enable is not touched here.
bool TWinComms::TransferRemoteIo(int unit, int32_t values[2], int mode, int selector)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !values || selector < 0 || selector > 2)
        return false;
    const TWordAddress both[2] = {kRemoteInputs, kRemoteOutputs};
    // For selector 2 the pointer starts at the outputs, so their value is in values[0]; with
    // selector 0 it is in values[1].
    const TWordAddress *blocks = selector == 2 ? both + 1 : both;
    const int count = selector == 0 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        uint16_t words[2];
        if (mode == 0) {
            if (!ReadWords(unit, 1, 2, blocks[i], words))
                return false;
            values[i] = static_cast<int32_t>(GetLong(words));
        } else {
            PutLong(words, static_cast<uint32_t>(values[i]));
            if (!WriteWords(unit, 1, 2, blocks[i], words))
                return false;
        }
    }
    return true;
}

// signedWord matters only for reading: 0xFFFF becomes -1 with it and 65535 without. A failed read
// leaves the caller's value alone.
bool TWinComms::TransferOneWord(int unit, const char *address, int32_t *value, int mode, bool signedWord)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !value)
        return false;
    uint16_t word = static_cast<uint16_t>(*value);
    if (mode == 1)
        return WriteWords(unit, 1, 1, address, &word);
    if (!ReadWords(unit, 1, 1, address, &word))
        return false;
    *value = signedWord ? static_cast<int16_t>(word) : word;
    return true;
}

bool TWinComms::TransferRemoteEnable(int unit, int32_t *value, int mode)
{
    return TransferOneWord(unit, kRemoteEnable, value, mode, false);
}

// Returns one code for the unit and, if program is given, the program number too. That number is
// stored before the state is judged, so it is also filled when the result is an alarm.
int TWinComms::ReadUnitState(int unit, int *program)
{
    uint16_t w[kStatusWords60] = {};
    if (!ValidUnit(unit) || !ReadWords(unit, 1, kStatusWords60, kStatusBlock60, w))
        return UNIT_CODE_NO_ANSWER;
    if (program) {
        // An 80-word unit keeps its version where a 60-word one keeps the program: its program
        // is that of the current or last run, the high byte of the execution position.
        if (Host().ReceiveRecord(unit).Version != RESULT_LAYOUT_60) {
            // This second read happens only when the caller wants the program. If it fails the
            // result is no answer, although the status block did arrive. A position of 0x0305
            // gives program 3.
            uint16_t position = 0;
            if (!ReadWords(unit, 1, 1, kExecutionPosition, &position))
                return UNIT_CODE_NO_ANSWER;
            *program = position >> 8;
        } else {
            *program = static_cast<int16_t>(w[kStatusProgram]);
        }
    }
    // The order of these tests is the priority. An alarm hides a running unit, and 0x4200 without
    // an error reports the origin return and not standby. The battery code is reported only when
    // the unit neither runs nor returns to origin.
    if (w[kStatusError] != 0)
        return AlarmCode(w[kStatusError]);
    if (w[0] & kStateRunning)
        return UNIT_CODE_RUNNING;
    if (w[0] & kStateOrigin)
        return UNIT_CODE_ORIGIN;
    if (w[kStatusBattery] == kBatteryCode)
        return UNIT_CODE_BATTERY;
    if (w[0] & kStateStandby)
        return UNIT_CODE_STANDBY;
    return UNIT_CODE_OTHER;
}

// Coarser than ReadUnitState: without an error a unit is either running or in standby, so origin
// return and battery do not show here.
int TWinComms::ReadRunState(int unit, int32_t *runWord)
{
    uint16_t w[kRunStateWords] = {};
    if (!ValidUnit(unit) || !ReadWords(unit, 1, kRunStateWords, kRunStateBlock, w))
        return UNIT_CODE_NO_ANSWER;
    // Word 9 is the high half and word 8 the low one, the reverse of GetLong. The value is stored
    // before the error test, so the caller has it with an alarm too.
    if (runWord)
        *runWord = static_cast<int32_t>((uint32_t(w[kRunWordHigh]) << 16) | w[kRunWordLow]);
    if (w[kRunError] != 0)
        return AlarmCode(w[kRunError]);
    return (w[kRunWordLow] & kRunBitRunning) ? UNIT_CODE_RUNNING : UNIT_CODE_STANDBY;
}

// Returns 1 for running or returning to origin, 2 for no answer and 0 otherwise, alarms included.
// A caller that tests only for nonzero treats a silent unit as busy.
int TWinComms::IsUnitBusy(int unit)
{
    const int state = ReadUnitState(unit, nullptr);
    if (state == UNIT_CODE_RUNNING || state == UNIT_CODE_ORIGIN)
        return 1;
    return state == UNIT_CODE_NO_ANSWER ? 2 : 0;
}

// On failure detail names the step: 1 reading the inputs, 2 start blocked, 3 setting the enable, 4
// writing the inputs, 5 releasing the enable. It stays 0 for a bad unit or program, and also when
// the start was sent but not seen.
int TWinComms::StartProgram(int unit, int program, int *detail)
{
    int scratch = 0;
    int &failedStep = detail ? *detail : scratch;
    failedStep = 0;
    if (!ValidUnit(unit) || !ValidProgram(program))
        return START_FAILED;
    uint16_t words[2] = {};
    if (!ReadWords(unit, 1, 2, kRemoteInputs, words)) {
        failedStep = 1;
        return START_FAILED;
    }
    // Tested before the enable is set, so this return has nothing to release.
    if (GetLong(words) & kInputNoStart) {
        failedStep = 2;
        return START_REFUSED;
    }
    const uint16_t on = 1, off = 0;
    if (!WriteWords(unit, 1, 1, kRemoteEnable, &on)) {
        failedStep = 3;
        return START_FAILED;
    }
    // Program 3 gives 3 * 256 + 8 = 776.
    PutLong(words, uint32_t(program) * 256 + kInputStart);
    // The result is kept instead of returned at once, because the enable is already set and must
    // first be released.
    const bool written = WriteWords(unit, 1, 2, kRemoteInputs, words);
    {
        // Once the enable is set it goes back to 0, whatever happened meanwhile.
        TTransferCleanup cleanup;
        if (written)
            Wait(kStartEnableWaitMs);
        const bool released = WriteWords(unit, 1, 1, kRemoteEnable, &off);
        if (!written || !released) {
            failedStep = written ? 5 : 4;
            return START_FAILED;
        }
    }
    // A failed read counts as not started yet and the next one follows. A Cancel ends the polling,
    // and START_NOT_SEEN then means that the start went out but was not confirmed, so the program
    // may be running.
    for (int i = 0; i < kStartedReads; ++i) {
        if (ReadWords(unit, 1, 2, kRemoteOutputs, words) && (GetLong(words) & kOutputStarted))
            return START_STARTED;
        if (TransferSteps::RefusedForCancel())
            break;
    }
    return START_NOT_SEEN;
}

bool TWinComms::SendStopRequest(int unit)
{
    const uint16_t on = 1, off = 0;
    if (!ValidUnit(unit) || !WriteWords(unit, 1, 1, kRemoteEnable, &on))
        return false;
    // A stop under way is finished also after a Cancel: the enable must not stay set.
    TTransferCleanup cleanup;
    uint16_t words[2];
    // The whole 32-bit value is written, so the program number and the other input bits go to 0
    // together with the stop.
    PutLong(words, kInputStop);
    const bool stopped = WriteWords(unit, 1, 2, kRemoteInputs, words);
    if (stopped)
        Wait(kStopEnableWaitMs);
    // The release is tried even if the stop was not written, and success needs both.
    const bool released = WriteWords(unit, 1, 1, kRemoteEnable, &off);
    return stopped && released;
}

bool TWinComms::SwitchOriginReturn(int unit, bool on)
{
    if (!ValidUnit(unit))
        return false;
    // Switching off has a word of its own and does not use the remote enable.
    if (!on) {
        const uint16_t stop = 1;
        return WriteWords(unit, 1, 1, kOriginStop, &stop);
    }
    // Only an origin return already under way ends here; in other states, no answer included, the
    // request is still sent.
    if (ReadUnitState(unit, nullptr) == UNIT_CODE_ORIGIN)
        return true;   // already returning
    const uint16_t enable = 1, off = 0;
    if (!WriteWords(unit, 1, 1, kRemoteEnable, &enable))
        return false;
    TTransferCleanup cleanup;
    uint16_t words[2];
    PutLong(words, kInputOrigin);
    const bool written = WriteWords(unit, 1, 2, kRemoteInputs, words);
    if (written)
        Wait(kStartEnableWaitMs);
    const bool released = WriteWords(unit, 1, 1, kRemoteEnable, &off);
    return written && released;
}

// Entry i belongs to unit i + 1, and 0 means that the unit is given no start.
bool TWinComms::StartProgramsMulti(const int32_t programs[kUnitCount], bool check)
{
    if (!programs)
        return false;
    uint16_t block[kMultiUnitWords] = {};
    for (int i = 0; i < kUnitCount; ++i) {
        if (programs[i] == 0)
            continue;
        // One invalid program refuses the whole call, before any unit has received anything.
        if (!ValidProgram(programs[i]))
            return false;
        // The same layout as in StartProgram, but in a single word: the highest program, 31, gives
        // 7944.
        block[i] = static_cast<uint16_t>(programs[i] * 256 + int(kInputStart));
    }
    block[kMultiTrigger] = 1;
    const uint16_t on = 1, off = 0;
    // A write to all units gets no answer: sending it three times is the only safeguard.
    bool sent = true;
    // The write stands before && sent, so all three repeats go out even if one fails, while the
    // failure still reaches the result.
    for (int k = 0; k < kBroadcastRepeats; ++k)
        sent = WriteWords(kBroadcast, 1, 1, kRemoteEnable, &on) && sent;
    for (int k = 0; k < kBroadcastRepeats; ++k)
        sent = WriteWords(kBroadcast, 1, kMultiUnitWords, kMultiUnitBlock, block) && sent;
    bool started = true;
    // With check, each chosen unit is asked once and a single running one is enough; these reads
    // take the place of the fixed wait. If no program was chosen, check gives false.
    if (check) {
        started = false;
        for (int i = 0; i < kUnitCount; ++i)
            if (programs[i] != 0 && ReadRunState(i + 1, nullptr) == UNIT_CODE_RUNNING)
                started = true;
    } else {
        Wait(kMultiStartWaitMs);
    }
    TTransferCleanup cleanup;
    bool released = true;
    for (int k = 0; k < kBroadcastRepeats; ++k)
        released = WriteWords(kBroadcast, 1, 1, kRemoteEnable, &off) && released;
    return sent && started && released;
}

bool TWinComms::StopProgramsMulti(const int32_t chosen[kUnitCount])
{
    if (!chosen)
        return false;
    uint16_t block[kMultiUnitWords] = {};
    // A unit that was not chosen gets 0 and so no stop bit.
    for (int i = 0; i < kUnitCount; ++i)
        block[i] = chosen[i] != 0 ? kInputStop : 0;
    block[kMultiTrigger] = 1;
    const uint16_t on = 1, off = 0;
    bool sent = true;
    for (int k = 0; k < kBroadcastRepeats; ++k)
        sent = WriteWords(kBroadcast, 1, 1, kRemoteEnable, &on) && sent;
    // The stop goes out whole once begun: a stop half sent is worse than none.
    TTransferCleanup cleanup;
    for (int k = 0; k < kBroadcastRepeats; ++k)
        sent = WriteWords(kBroadcast, 1, kMultiUnitWords, kMultiUnitBlock, block) && sent;
    // The enable stays set for this time so that the units can take the stop before it is
    // released.
    Wait(kMultiStopWaitMs);
    for (int k = 0; k < kBroadcastRepeats; ++k)
        sent = WriteWords(kBroadcast, 1, 1, kRemoteEnable, &off) && sent;
    // True means that all nine sends succeeded; no unit is asked whether it stopped.
    return sent;
}

bool TWinComms::SetMotorOperationUnit(int, int) { return true; }

bool TWinComms::SetExecutionUnit(int, int) { return true; }

bool TWinComms::BroadcastResetRequest(int code)
{
    const uint16_t word = static_cast<uint16_t>(code);
    bool sent = true;
    for (int k = 0; k < kBroadcastRepeats; ++k)
        sent = WriteWords(kBroadcast, 1, 1, kResetRequest, &word) && sent;
    return sent;
}

// Unlike BroadcastResetRequest, the broadcast number is not sent on the line here: the enabled
// units are written one by one, so each failure is noticed.
bool TWinComms::SendResetRequest(int unit, int code)
{
    const uint16_t word = static_cast<uint16_t>(code);
    if (ValidUnit(unit))
        return WriteWords(unit, 1, 1, kResetRequest, &word);
    if (unit != kBroadcast)
        return false;
    // Every enabled unit is tried; one that was not reached makes the whole request fail.
    bool all = true, any = false;
    for (int u = 1; u <= kUnitCount; ++u) {
        if (Host().ReceiveRecord(u).ReceiveSum == 0)
            continue;
        any = true;
        all = WriteWords(u, 1, 1, kResetRequest, &word) && all;
    }
    // With no enabled unit nothing was sent, and that counts as a failure.
    return any && all;
}

bool TWinComms::SendPulseReset(int unit)
{
    if (!ValidUnit(unit))
        return false;
    // The command register is written only while the claim is held; without it the method returns
    // false and sends nothing.
    const THandshakeClaim command = Claim(unit, THandshake::Command);
    return command && WriteWords(unit, 1, 1, kCommandRegister, &kPulseResetCode);
}

bool TWinComms::SendZeroCommand(int unit, int kind)
{
    if (!ValidUnit(unit) || kind < 0 || kind > 3)
        return false;
    // Kind 0 sends 1 and then 2 as two writes, and the second goes out only if the first
    // succeeded. Kinds 1 to 3 are sent as they are.
    uint16_t word = static_cast<uint16_t>(kind == 0 ? 1 : kind);
    if (!WriteWords(unit, 1, 1, kZeroCommand, &word))
        return false;
    if (kind != 0)
        return true;
    word = 2;
    return WriteWords(unit, 1, 1, kZeroCommand, &word);
}

// zeroSwitch decides what value means: with 0 it is the setting itself, with 1 a choice from 0 to
// 3 that kCodes turns into the unit's code. Choice 0 sends 2, choice 1 sends 1, and choices 2 and
// 3 both send 0.
bool TWinComms::WriteZeroSetting(int unit, int value, int zeroSwitch)
{
    static const uint16_t kCodes[4] = {2, 1, 0, 0};
    if (!ValidUnit(unit))
        return false;
    if (zeroSwitch == 0) {
        // The range admits signed and unsigned forms of one word: -1 and 65535 both go out as
        // 0xFFFF.
        if (value < -32768 || value > 65535)
            return false;
        const uint16_t word = static_cast<uint16_t>(value);
        return WriteWords(unit, 1, 1, kZeroSettingValue, &word);
    }
    if (zeroSwitch != 1 || value < 0 || value > 3)
        return false;
    return WriteWords(unit, 1, 1, kZeroSwitchCode, &kCodes[value]);
}

bool TWinComms::ReadRotarySwitches(int unit, int32_t out[3])
{
    uint16_t w[2] = {};
    if (!ValidUnit(unit) || !out || !ReadWords(unit, 1, 2, kRotarySwitches, w))
        return false;
    // Two switches share the low byte of word 1: 0x25 gives 2 and 5. Word 0 is returned as a
    // signed number.
    out[0] = (w[1] >> 4) & 0x0F;
    out[1] = w[1] & 0x0F;
    out[2] = static_cast<int16_t>(w[0]);
    return true;
}

bool TWinComms::TransferBrakeMode(int unit, int32_t *value, int mode)
{
    return TransferOneWord(unit, kBrakeMode, value, mode, true);
}

// A write sends only the four speeds and the thrust. The tool type name and the speed limit are
// filled by a read and never sent.
bool TWinComms::TransferJogSpeeds(int unit, STJOGSETTING *jog, int mode)
{
    if (mode != 0 && mode != 1)
        return true;
    if (!ValidUnit(unit) || !jog)
        return false;
    uint16_t speeds[4];
    if (mode == 1) {
        std::memcpy(speeds, jog->Speeds, sizeof speeds);
        const uint16_t thrust = static_cast<uint16_t>(jog->Thrust);
        return WriteWords(unit, 1, 4, kJogSpeeds, speeds) && WriteWords(unit, 1, 1, kJogThrust, &thrust);
    }
    *jog = STJOGSETTING {};
    if (!ReadWords(unit, 1, 4, kJogSpeeds, speeds))
        return false;
    std::memcpy(jog->Speeds, speeds, sizeof speeds);
    uint16_t nameWords[kToolTypeNameWords];
    if (!ReadWords(unit, 1, kToolTypeNameWords, kToolTypeName, nameWords))
        return false;
    char name[UNIT_TEXT_SIZE];
    static_assert(sizeof nameWords == sizeof name, "the name is its words");
    std::memcpy(name, nameWords, sizeof name);
    // The two characters of each word arrive in the opposite order, so the bytes are exchanged
    // before the blanks are trimmed.
    SwapBytes(name, UNIT_TEXT_SIZE);
    TSystemData::TrimBlanks(name, UNIT_TEXT_SIZE);
    std::memcpy(jog->ToolTypeName, name, sizeof name);
    uint16_t word = 0;
    if (!ReadWords(unit, 1, 1, kJogSpeedLimit, &word))
        return false;
    jog->SpeedLimit = word;
    if (!ReadWords(unit, 1, 1, kJogThrust, &word))
        return false;
    jog->Thrust = static_cast<int16_t>(word);
    return true;
}

int TWinComms::ReadExecutionPosition(int unit, bool clear)
{
    uint16_t w[2] = {};
    if (!ValidUnit(unit))
        return -1;
    // Clearing sends the two words while they are still zero and returns 0 on success.
    if (clear)
        return WriteWords(unit, 1, 2, kExecutionPosition, w) ? 0 : -1;
    if (!ReadWords(unit, 1, 2, kExecutionPosition, w))
        return -1;
    // Words 0x0305 and 0x0002 give program 3, step 5 and marker 2, packed as 0x030205. The result
    // uses 24 bits at most, so -1 cannot be mistaken for a position.
    const uint32_t program = w[0] >> 8, step = w[0] & 0xFF, marker = w[1] & 0xFF;
    return static_cast<int>((program << 16) | (marker << 8) | step);
}

int TWinComms::ReadTraceText(int unit, char text[128])
{
    uint16_t program = 0, words[kTraceTextWords];
    if (!ValidUnit(unit) || !text)
        return -1;
    // An 80-word unit keeps its version in D000010: the program traced is that of its current
    // or last run, the high byte of the execution position.
    const bool word80 = Host().ReceiveRecord(unit).Version != RESULT_LAYOUT_60;
    // Both reads finish before text is touched, so a failure leaves the caller's buffer as it was.
    if (!ReadWords(unit, 1, 1, word80 ? kExecutionPosition : kTraceProgram, &program) ||
        !ReadWords(unit, 1, kTraceTextWords, kTraceText, words))
        return -1;
    if (word80)
        program = uint16_t(program >> 8);
    char buffer[2 * kTraceTextWords];
    std::memcpy(buffer, words, sizeof buffer);
    SwapBytes(buffer, sizeof buffer);
    std::memcpy(text, buffer, sizeof buffer);
    const void *zero = std::memchr(buffer, 0, sizeof buffer);
    // The length counts the bytes before the first zero. Without a zero it is the full buffer size
    // and the text has no terminator, so callers must use the length. Program 3 with 10 characters
    // returns 3 * 65536 + 10 = 196618.
    const uint32_t length = zero ? uint32_t(static_cast<const char *>(zero) - buffer) : uint32_t(sizeof buffer);
    return static_cast<int>((uint32_t(program) << 16) | length);
}

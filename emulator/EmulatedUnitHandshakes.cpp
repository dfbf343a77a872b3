// The emulated unit's clock and the handshakes a frame starts: clock set and resets, the
// command register, the parameter mailbox, the post-judge answer, pointer acknowledgements,
// restores and the remote run control.
#include "EmulatedUnit.h"

#include "EmulatedUnitDetail.h"

#include <algorithm>
#include <ctime>

namespace unitemu {

using namespace addr;

namespace {

uint8_t ToBcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// A 12-hour clock with 20 added from noon on: midnight is 12, 1 to 11 stay as they are, noon is
// 32, 13 becomes 21 and 23 becomes 31.
int HourCode(int hour)
{
    if (hour == 0) return 12;
    if (hour < 12) return hour;
    if (hour == 12) return 32;
    return hour + 8;
}

// The inverse of HourCode. A code of 0 gives -1 and 33 gives 25, and both then fail the hour range
// in HookClockSet.
int HourFromCode(int code)
{
    if (code == 12) return 0;
    if (code >= 1 && code <= 11) return code;
    if (code == 32) return 12;
    return code > 12 ? code - 8 : -1;
}

}  // namespace

// ---------------------------------------------------------------- clock

int64_t EmulatedUnit::UnitSeconds() const
{
    // Elapsed time is counted in whole seconds from the start. Setting the clock changes only the
    // offset, never the two start values.
    return wallStart_ + (clock_.NowMs() - clockStart_) / 1000 + clockOffset_;
}

void EmulatedUnit::Bcd(int64_t seconds, uint16_t out[3]) const
{
    // The fields are split in UTC, matching timegm in HookClockSet, so the host's time zone never
    // shifts the unit's clock. 5 March 2024, 14:07:09 gives 0x2403, 0x0522, 0x0709: hour 14 has
    // code 22.
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const int yy = (tm.tm_year + 1900) % 100;
    out[0] = static_cast<uint16_t>((ToBcd(yy) << 8) | ToBcd(tm.tm_mon + 1));
    out[1] = static_cast<uint16_t>((ToBcd(tm.tm_mday) << 8) | ToBcd(HourCode(tm.tm_hour)));
    out[2] = static_cast<uint16_t>((ToBcd(tm.tm_min) << 8) | ToBcd(tm.tm_sec));
}

void EmulatedUnit::RefreshClock()
{
    uint16_t bcd[3];
    Bcd(UnitSeconds(), bcd);
    mem_.Write(kClock, bcd, 3);
}

// ---------------------------------------------------------------- write hooks

void EmulatedUnit::HookWaveDetail(char, uint32_t, uint32_t)
{
    detailWritten_ = true;
}

void EmulatedUnit::HookJudgeChannels(char, uint32_t, uint32_t)
{
    judgeChannelsWritten_ = true;
}

void EmulatedUnit::HookClockSet(char, uint32_t, uint32_t)
{
    if (mem_.Get(kClockSet) != 1)
        return;
    uint16_t w[3];
    mem_.Read(kClockToSet, w, 3);
    std::tm tm{};
    tm.tm_year = 2000 + FromBcd(static_cast<uint8_t>(w[0] >> 8)) - 1900;
    tm.tm_mon = FromBcd(static_cast<uint8_t>(w[0] & 0xFF)) - 1;
    tm.tm_mday = FromBcd(static_cast<uint8_t>(w[1] >> 8));
    tm.tm_hour = HourFromCode(FromBcd(static_cast<uint8_t>(w[1] & 0xFF)));
    tm.tm_min = FromBcd(static_cast<uint8_t>(w[2] >> 8));
    tm.tm_sec = FromBcd(static_cast<uint8_t>(w[2] & 0xFF));
    // The day is checked against 31 whatever the month; timegm carries any excess over, so 31
    // April is taken as 1 May.
    const bool valid = tm.tm_mon >= 0 && tm.tm_mon < 12 && tm.tm_mday >= 1 && tm.tm_mday <= 31 &&
                       tm.tm_hour >= 0 && tm.tm_hour < 24 && tm.tm_min < 60 && tm.tm_sec < 60;
    if (valid) {
        const int64_t target = static_cast<int64_t>(timegm(&tm));
        // UnitSeconds already contains the old offset, so the difference is added to it. With an
        // offset of 50, the unit at 1050 and a target of 1000, the offset becomes 0.
        clockOffset_ += target - UnitSeconds();
        ++stats_.clockSets;
        RefreshClock();
    }
    // The request is answered for an invalid date too; the clock then simply runs on unchanged.
    mem_.Set(kClockSet, 0);
}

void EmulatedUnit::HookReset(char, uint32_t, uint32_t)
{
    // Arrives three times by broadcast: every action here is idempotent.
    const uint16_t v = mem_.Get(kReset);
    if (v == 1)
        battery_ = false;
    else if (v == 2)
        error_ = sub_ = step_ = 0;
    else
        return;
    ++stats_.resets;
    // Published ahead of clearing the register, so a PC that waits for the 0 finds the status
    // already renewed.
    PublishStatus();
    mem_.Set(kReset, 0);
}

void EmulatedUnit::HookCommand(char, uint32_t, uint32_t)
{
    const uint16_t code = mem_.Get(kCommand);
    ++stats_.commands;
    // A new write drops the answer still due for the previous command, and writing 0 cancels it
    // altogether.
    commandDue_.reset();
    if (code == 0 || faults_.commandBusyForever)
        return;
    // These two act at the write itself, ahead of the delay; the tool commands wait for
    // CompleteCommand.
    if (code == kDacTakeOverCommand)
        TakeOverDac();
    else if (code == kPulseResetCommand)
        PulseReset();
    commandCode_ = code;
    // Decided now and kept until completion, so changing the fault settings during the delay does
    // not alter this command's answer.
    commandRefuse_ = faults_.refuseAllCommands || faults_.refuseCommands.count(code) != 0;
    if (behaviour_.commandDelayMs <= 0)
        CompleteCommand();
    else
        commandDue_ = clock_.NowMs() + behaviour_.commandDelayMs;
}

void EmulatedUnit::CompleteCommand()
{
    commandDue_.reset();
    if (mem_.Get(kCommand) != commandCode_)
        return;   // the PC has written something else meanwhile
    if (commandRefuse_) {
        // A refusal must differ from 0, which means done, and from the command itself, which looks
        // still pending. If the configured code is either, the command's top bit is flipped:
        // 0x0012 is answered with 0x8012.
        uint16_t shown = behaviour_.refusalCode;
        if (shown == 0 || shown == commandCode_)
            shown = static_cast<uint16_t>(commandCode_ ^ 0x8000);
        mem_.Set(kCommand, shown);
        ++stats_.commandsRefused;
        return;
    }
    if (commandCode_ == kEepromClearCommand)
        for (auto &item : items_)
            item.fill(0);
    mem_.Set(kCommand, 0);
    ++stats_.commandsDone;
    // Reached only by accepted commands, so a refused or overwritten take-over leaves the tool
    // record in use as it was.
    ToolCommandDone(commandCode_);
}

void EmulatedUnit::HookMailbox(char, uint32_t, uint32_t)
{
    const uint16_t request = mem_.Get(kMailbox);
    if (request != 1 && request != 2)
        return;
    ++stats_.mailboxRequests;
    mailboxDue_.reset();
    if (faults_.mailboxBusyForever)
        return;
    if (behaviour_.mailboxDelayMs <= 0)
        CompleteMailbox();
    else
        mailboxDue_ = clock_.NowMs() + behaviour_.mailboxDelayMs;
}

void EmulatedUnit::CompleteMailbox()
{
    mailboxDue_.reset();
    // Request, item and data are read at completion, not at the write: whatever the PC changed
    // during the delay is what gets handled.
    const uint16_t request = mem_.Get(kMailbox);
    const uint16_t item = mem_.Get(kMailbox.Plus(1));
    if (request != 1 && request != 2)
        return;
    uint16_t data[8];
    mem_.Read(kMailbox.Plus(2), data, 8);
    // The range test also protects the items_ index further down, which is reached only when
    // nothing was refused.
    bool refused = item >= kMailboxItems || faults_.refuseItems.count(item) != 0;
    // Maintenance items change only under maintenance access, when the unit keeps that rule.
    if (!refused && request == 2 && item <= 2 && behaviour_.maintenanceItemsNeedAccess &&
        mem_.Get(kMaintenanceAccess) != 1)
        refused = true;
    // Items 4 to 12 hold entries of four words, with the check byte in the low half of the fourth;
    // item 4 has one entry, the others two. The words 0x0102, 0x0304, 0xFF00 sum to 265, so the
    // check byte is 9.
    if (!refused && request == 2 && behaviour_.verifyCheckBytes && item >= 4 && item <= 12) {
        const bool first = (data[3] & 0xFF) == ByteSum6(&data[0]);
        const bool second = item == 4 || (data[7] & 0xFF) == ByteSum6(&data[4]);
        refused = !first || !second;
    }
    if (refused) {
        mem_.Set(kMailbox, 0xFFFF);
        ++stats_.mailboxRefused;
        return;
    }
    auto &store = items_[item];
    if (request == 1)
        mem_.Write(kMailbox.Plus(2), store.data(), 8);
    else
        std::copy(data, data + 8, store.begin());   // item 3 is stored, never applied to the sockets
    // Cleared last, so a PC that sees 0 can take the data words of a read at once.
    mem_.Set(kMailbox, 0);
    ++stats_.mailboxDone;
}

void EmulatedUnit::HookPostJudgeClear(char, uint32_t, uint32_t)
{
    // A zero counts only while a post-judge is outstanding.
    if (mem_.Get(kPostJudgeClear) != 0 || !postJudge_)
        return;
    if (!faults_.strictAreaClear)
        for (UnitWord block : kAreaBlocks)
            mem_.Set(block.Plus(kAreaPostJudge), 0);
    ++stats_.postJudgeAnswers;
    // The result is passed on signed: 0xFFFF arrives as -1.
    FinishPostJudge(static_cast<int16_t>(mem_.Get(kPostJudgeResult)));
}

void EmulatedUnit::HookAreaAck(char, uint32_t first, uint32_t)
{
    if (mem_.Get('D', first) == 0)
        return;
    ++stats_.pointerAcks;
    mem_.Set('D', first, 0);   // pointers taken
}

void EmulatedUnit::HookRestoreDone(char, uint32_t, uint32_t)
{
    if (mem_.Get(kRestoreDone) != 1)
        return;
    // A restore rewrites the ring pointers: take them as they now stand.
    auto resync = [this](UnitWord pointerWord, int count, uint32_t areaWord) {
        uint16_t w = mem_.Get(pointerWord);
        // Valid pointers run from 0 to count - 1, so with a count of 100, 99 stays and 100 starts
        // over at 0. An 80-word unit then repeats the value in every area block.
        if (w >= count) {
            w = 0;
            mem_.Set(pointerWord, 0);
        }
        if (Is80Word())
            for (UnitWord block : kAreaBlocks)
                mem_.Set(block.Plus(areaWord), w);
    };
    resync(kNumericalPointers, NumericalCount(), kAreaNumeWrite);
    resync(kWavePointers, kWaveCount, kAreaWaveWrite);
    if (mem_.Get(kNgPointers) >= kNgWaveCount)
        mem_.Set(kNgPointers, 0);
    if (mem_.Get(kAlarmPointer) >= kAlarmEntries)
        mem_.Set(kAlarmPointer, 0);
    PublishStatus();
    mem_.Set(kRestoreDone, 0);
}

void EmulatedUnit::HookResetToZero(char device, uint32_t first, uint32_t last)
{
    for (uint32_t a = first; a <= last; ++a)
        mem_.Set(device, a, 0);
}

// ---------------------------------------------------------------- remote run control

void EmulatedUnit::HookRemoteInputs(char, uint32_t, uint32_t)
{
    // Inputs act only under remote enable; the start is latched on the write itself
    // because the PC drops the enable right after.
    if (mem_.Get(kRemoteEnable) != 1)
        return;
    // The first word is the high half, so the bits tested here lie in the second. Stop outranks
    // start, and start outranks origin return: 0x0508 starts program 5, while 0x0509 stops.
    const uint32_t in = (uint32_t(mem_.Get(kRemoteInputs)) << 16) | mem_.Get(kRemoteInputs.Plus(1));
    if (in & 0x01)
        StopRun();
    else if (in & 0x08)
        StartRun(static_cast<int>((in >> 8) & 0xFF));
    else if ((in & 0x04) && !running_ && !origin_) {
        origin_ = true;
        originDue_ = clock_.NowMs() + behaviour_.originMs;
        ++stats_.originReturns;
        PublishStatus();
    }
}

void EmulatedUnit::HookMultiUnitBlock(char, uint32_t, uint32_t)
{
    // Arrives three times by broadcast: a start while running is ignored.
    if (mem_.Get(kMultiUnitTrigger) != 1 || mem_.Get(kRemoteEnable) != 1)
        return;
    ++stats_.multiUnitRequests;
    // Each unit has its own word, numbered from 1. The program sits above the low byte, so 0x0508
    // starts program 5; a stop needs the whole word to be 1.
    const uint16_t word = mem_.Get(kMultiUnitBlock.Plus(uint32_t(number_ - 1)));
    if ((word & 0xFF) == 8)
        StartRun((word >> 8) & 31);
    else if (word == 1)
        StopRun();
}

void EmulatedUnit::StartRun(int program)
{
    if (running_ || origin_ || error_ != 0)
        return;   // C000119 bit 7 already says so
    running_ = true;
    runFlags_ = 0;   // the last run's NG and alarm bits go with the next start
    // Any other number, 0 included, runs the program selected before.
    if (program >= 1 && program <= 31)
        program_ = program;
    mem_.Set(kRunProgramStep, static_cast<uint16_t>((program_ << 8) | 1));
    // Must precede the due time and BeginTrace, which both use the planned steps. Twelve steps at
    // 50 ms end after 600 ms; without a plan, the fixed run time applies.
    PlanWalkLocked(program_);
    runDue_ = clock_.NowMs()
              + (walk_.empty() ? behaviour_.runMs : int64_t(walk_.size()) * std::max(1, behaviour_.stepMs));
    holdDue_.reset();
    startedHiddenLeft_ = faults_.startedHiddenReads;
    BeginTrace(clock_.NowMs());
    ++stats_.remoteStarts;
    PublishStatus();
}

void EmulatedUnit::StopRun()
{
    if (!running_)
        return;
    // Done while running_ is still set, since the run's position and step advance only then;
    // traceStep_ is thus the step reached at the stop.
    AdvanceMotion(clock_.NowMs());
    running_ = false;
    runDue_.reset();
    // The "started" output stays on for this long after the run, so a PC that polls slowly can
    // still see it.
    holdDue_ = clock_.NowMs() + behaviour_.startHoldMs;
    EndTrace(traceStep_ > 0 ? traceStep_ : 1);
    ++stats_.remoteStops;
    PublishStatus();
}

void EmulatedUnit::EndRun()
{
    runDue_.reset();
    running_ = false;
    holdDue_ = clock_.NowMs() + behaviour_.startHoldMs;
    PressSpec spec;
    spec.program = program_;
    if (!walk_.empty()) {
        spec.lastStep = walk_.back();
        if (walkError_) {
            // The program ran into an empty step: no pressing, the application error instead.
            EndTrace(spec.lastStep);
            error_ = kEmptyStepError;
            sub_ = 0;
            // With steps 1 to 3 walked and step 4 empty, the error names step 4.
            step_ = spec.lastStep + 1;
            ++stats_.alarms;
            PublishStatus();
            return;
        }
    }
    EndTrace(spec.lastStep);
    if (runNg_)
        runFlags_ |= 0x40;
    // An alarm does not cancel the pressing: its code and flag are published first, then
    // PressLocked still runs.
    if (runAlarm_ != 0) {
        runFlags_ |= 0x08;
        error_ = runAlarm_;
    }
    PublishStatus();
    PressLocked(spec);
}

void EmulatedUnit::HookOriginStop(char, uint32_t, uint32_t)
{
    if (mem_.Get(kOriginStop) == 0)
        return;
    ++stats_.originStops;
    if (origin_) {
        origin_ = false;
        originDue_.reset();
        PublishStatus();
    }
    // Cleared for any non-zero request, even when no origin return was under way.
    mem_.Set(kOriginStop, 0);
}

}  // namespace unitemu

// The emulated unit's state and pressings: the status words, the timers, and the pressings
// with their post-judge requests and the rings they go into.
#include "EmulatedUnit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace unitemu {

using namespace addr;

namespace {

constexpr uint16_t kRunningBit = 0x8000, kStandbyBit = 0x4000, kOriginBit = 0x0200;
constexpr uint16_t kBatteryCode = 99;

// Stores the high word first, so -100 (0xFFFFFF9C) goes in as 0xFFFF, 0xFF9C. The vector must
// already reach at + 1; nothing is checked or grown here.
void PutLong(std::vector<uint16_t> &v, size_t at, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    v[at] = static_cast<uint16_t>(u >> 16);
    v[at + 1] = static_cast<uint16_t>(u & 0xFFFF);
}

// Turns a physical value into a fixed-point integer, rounding to nearest and saturating at the
// int32 limits, since lround has no defined result for a value it cannot represent. NaN ends up as
// INT32_MIN.
int32_t Scaled(double value, double factor)
{
    const double v = value * factor;
    if (!(v > -2147483648.0))   // also NaN
        return v > 0 ? INT32_MAX : INT32_MIN;
    return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(std::lround(v));
}

// Packs two characters per word, the first in the high byte, and fills up with spaces: "AB1" over
// two words gives 0x4142, 0x3120. Text beyond 2 * words characters is cut off.
void PutText(std::vector<uint16_t> &v, size_t at, const std::string &text, size_t words)
{
    for (size_t w = 0; w < words; ++w) {
        const uint8_t hi = 2 * w < text.size() ? static_cast<uint8_t>(text[2 * w]) : ' ';
        const uint8_t lo = 2 * w + 1 < text.size() ? static_cast<uint8_t>(text[2 * w + 1]) : ' ';
        v[at + w] = static_cast<uint16_t>((hi << 8) | lo);
    }
}

}  // namespace

// ---------------------------------------------------------------- status

void EmulatedUnit::PublishStatus()
{
    UnitMemory &m = mem_;
    const uint16_t bits = static_cast<uint16_t>((running_ ? kRunningBit : 0) | (standby_ ? kStandbyBit : 0) |
                                                (origin_ ? kOriginBit : 0));
    const uint16_t batteryCode = battery_ ? kBatteryCode : 0;
    // D000001.. status block and D000000.. run-state block share their words.
    m.Set(kStatusBlock60.Plus(kStatusBits), bits);
    m.Set(kStatusBlock60.Plus(kStatusError), static_cast<uint16_t>(error_));
    m.Set(kStatusBlock60.Plus(kStatusRunState), static_cast<uint16_t>((running_ ? 0x0010 : 0) | runFlags_));
    m.Set(kStatusBlock60.Plus(kStatusRunState + 1), runWordHigh_);
    if (!Is80Word())   // 80-word: the version word, set once
        m.Set(kStatusBlock60.Plus(kStatusProgram), static_cast<uint16_t>(program_));
    m.Set(kStatusBlock60.Plus(kStatusBattery), batteryCode);
    // Detail words.
    m.Set(kErrorSubCode16, error_ == 16 ? static_cast<uint16_t>(sub_) : 0);
    // Written while error 38 stands and otherwise left alone, so the word keeps its last value,
    // unlike the two detail words around it, which go back to 0.
    if (error_ == 38)
        m.Set(kAmplifierAlarm, static_cast<uint16_t>(sub_));
    // step_ counts from 1 and the word from 0: step 5 is stored as 4. A step of 0 or less gives 0,
    // the same word as step 1.
    m.Set(kErrorStep, error_ == 14 && step_ > 0 ? static_cast<uint16_t>(step_ - 1) : 0);
    // Remote inputs read back: bit 7 while a start cannot be taken.
    const UnitWord inputs = kRemoteInputs.Plus(1);
    const uint16_t in = m.Get(inputs);
    const bool blocked = running_ || origin_ || error_ != 0;
    // Read, change one bit, write back: the other inputs in this word belong to whoever set them
    // and must survive a status update.
    m.Set(inputs, static_cast<uint16_t>(blocked ? (in | 0x80) : (in & ~0x80)));
    // Remote output "started" (C000166-167 bit 4): on while running and for a hold time after.
    ShowOwnOutputs(running_ || holdDue_.has_value());
    if (!Is80Word())
        return;
    for (UnitWord block : kAreaBlocks) {
        m.Set(block.Plus(kAreaError), static_cast<uint16_t>(error_));
        m.Set(block.Plus(kAreaSubCode), static_cast<uint16_t>(sub_));
        m.Set(block.Plus(kAreaStateBits), bits);
        // Program in the high byte, battery code in the low one: program 5 with the battery flag
        // on gives 0x0563, as 99 is 0x63.
        m.Set(block.Plus(kAreaProgramBattery),
              static_cast<uint16_t>(((program_ & 0xFF) << 8) | batteryCode));
    }
}

// Sets all four flags at once, so a state replaces the one before it, whereas the single setters
// below leave the other flags as they are. A standing error is not cleared here.
void EmulatedUnit::SetState(State s)
{
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = s == State::Running;
    standby_ = s == State::Standby;
    origin_ = s == State::Origin;
    battery_ = s == State::Battery;
    PublishStatus();
}

void EmulatedUnit::SetRunning(bool on) { std::lock_guard<std::mutex> l(mutex_); running_ = on; PublishStatus(); }
void EmulatedUnit::SetStandby(bool on) { std::lock_guard<std::mutex> l(mutex_); standby_ = on; PublishStatus(); }
void EmulatedUnit::SetOrigin(bool on) { std::lock_guard<std::mutex> l(mutex_); origin_ = on; PublishStatus(); }
void EmulatedUnit::SetBattery(bool on) { std::lock_guard<std::mutex> l(mutex_); battery_ = on; PublishStatus(); }

void EmulatedUnit::SetProgram(int program)
{
    std::lock_guard<std::mutex> l(mutex_);
    program_ = std::clamp(program, 1, 31);
    PublishStatus();
}

// Automatic pressings pick these up in TickLocked, where an empty work position becomes "POS" plus
// the unit number. An empty serial number is filled in later by BuildWave.
void EmulatedUnit::SetStandingWork(const std::string &workPos, const std::string &serialNo)
{
    std::lock_guard<std::mutex> l(mutex_);
    standingWorkPos_ = workPos;
    standingSerial_ = serialNo;
}

EmulatedUnit::StandingWork EmulatedUnit::StandingWorkNow()
{
    std::lock_guard<std::mutex> l(mutex_);
    return {standingWorkPos_, standingSerial_};
}

// An error of 0 clears the alarm, with sub code and step forced to 0, and adds nothing to the
// history. A nonzero error logs a new entry on each call, even if the same alarm already stands.
void EmulatedUnit::SetAlarm(int error, int sub, int step)
{
    std::lock_guard<std::mutex> l(mutex_);
    error_ = error;
    sub_ = error != 0 ? sub : 0;
    step_ = error != 0 ? step : 0;
    if (error != 0) {
        ++stats_.alarms;
        uint32_t p = mem_.Get(kAlarmPointer);
        // The pointer lives in unit memory and may hold any word value, so one outside the history
        // restarts at entry 0 instead of writing past the block.
        if (p >= kAlarmEntries)
            p = 0;
        uint16_t bcd[3];
        Bcd(UnitSeconds(), bcd);
        // An entry is the error code in word 0, the BCD time in words 1 to 3 and the sub code as a
        // long from word 4. The pointer moves on afterwards and so names the next entry to
        // overwrite.
        const UnitWord at = kAlarmHistory.Plus(kAlarmEntryWords * p);
        mem_.Set(at, static_cast<uint16_t>(error));
        mem_.Write(at.Plus(1), bcd, 3);
        mem_.SetLong(at.Plus(4), sub);
        mem_.Set(kAlarmPointer, static_cast<uint16_t>((p + 1) % kAlarmEntries));
    }
    PublishStatus();
}

int EmulatedUnit::Error()
{
    std::lock_guard<std::mutex> l(mutex_);
    return error_;
}

// ---------------------------------------------------------------- timers

void EmulatedUnit::Tick()
{
    std::lock_guard<std::mutex> l(mutex_);
    TickLocked(clock_.NowMs());
}

// Runs whatever has fallen due by now; nothing happens between calls, so the accuracy of each
// timer is that of the ticks. The caller holds mutex_. The order matters for pressings: a request
// that timed out is closed first, then waiting pressings go, and an automatic one comes last.
void EmulatedUnit::TickLocked(int64_t now)
{
    if (commandDue_ && now >= *commandDue_)
        CompleteCommand();
    if (mailboxDue_ && now >= *mailboxDue_)
        CompleteMailbox();
    // No answer came in time. The request word is cleared in each area, then the pressing is
    // stored with result -2, so it still reaches the rings instead of being lost.
    if (postJudge_ && now >= postJudgeDeadline_) {
        ++stats_.postJudgeTimeouts;
        for (UnitWord block : kAreaBlocks)
            mem_.Set(block.Plus(kAreaPostJudge), 0);
        FinishPostJudge(-2);
    }
    if (!postJudge_ && !queued_.empty())
        PressQueued(now);
    if (runDue_ && now >= *runDue_)
        EndRun();
    if (holdDue_ && now >= *holdDue_) {
        holdDue_.reset();
        PublishStatus();
    }
    if (originDue_ && now >= *originDue_) {
        originDue_.reset();
        origin_ = false;
        PublishStatus();
    }
    if (voltageDue_ && now >= *voltageDue_)
        RecordVoltageWave();
    if (fieldbusDue_ && now >= *fieldbusDue_) {
        fieldbusDue_.reset();
        // The addresses in use are those the unit took at the end of the last settings write.
        const uint32_t at = kFieldbusConfigured.number - kFieldbusSettings.number;
        mem_.Write(kFieldbusInUse, fieldbusApplied_.data() + at, 6);
        mem_.Set(kFieldbusQuery, 0);
    }
    AdvanceMotion(now);
    // Catches up on missed steps: if one was due at 1000 and the tick comes at 1250, the steps for
    // 1000, 1100 and 1200 run and the next is due at 1300.
    while (serialDue_ && now >= *serialDue_) {
        SerialStep();
        *serialDue_ += 100;
    }
    // A pressing that asks for post-judgement keeps the gap after the last answer, like a
    // queued one.
    const bool autoAsks = Is80Word() && (autoPostJudge_ > 0 || faults_.postJudgeNumber > 0);
    // While something blocks it, an automatic pressing stays due and is not put in the queue, so a
    // slow post-judgement cannot pile up automatic pressings behind it.
    if (autoOn_ && now >= autoDue_ && !postJudge_ && queued_.empty() && !(autoAsks && now < queuedRequestDue_)) {
        // The mix is a set of weights, not percentages. With ok 8, ng 1 and alarm 1, picks 0 to 7
        // are OK, 8 is NG and 9 is an alarm. The minimum of 1 keeps the distribution's range valid
        // when the weights are all 0.
        const int total = std::max(1, autoMix_.ok + autoMix_.ng + autoMix_.alarm);
        const int pick = std::uniform_int_distribution<int>(0, total - 1)(rng_);
        PressSpec spec;
        spec.program = program_;
        // One work position per unit, so a line of units fills a work-position view.
        spec.workPos = standingWorkPos_.empty() ? "POS" + std::to_string(number_) : standingWorkPos_;
        spec.serialNo = standingSerial_;
        spec.postJudge = autoPostJudge_;
        if (pick < autoMix_.ok) {
            spec.judgeFlags = kJudgeOk;
        } else if (pick < autoMix_.ok + autoMix_.ng) {
            spec.judgeFlags = kJudgeNg;
            spec.judgeCode = 0x00000002;     // plus-NG on item 1
        } else {
            spec.judgeFlags = kJudgeAlarm;
        }
        spec.peakLoad = 10.0 + std::uniform_real_distribution<double>(0.0, 5.0)(rng_);
        PressLocked(spec);
        const int jitter = autoJitterMs_ > 0 ? std::uniform_int_distribution<int>(-autoJitterMs_, autoJitterMs_)(rng_) : 0;
        // Counts from the time the pressing was due, not from now, so late ticks do not stretch
        // the period.
        autoDue_ += std::max(1, autoPeriodMs_ + jitter);
        if (autoDue_ <= now)
            autoDue_ = now + std::max(1, autoPeriodMs_);   // no burst after a stall
    }
}

// A period of 0 or less turns automatic pressing off. The jitter is held below the period so that
// an interval stays positive: period 100 with jitter 150 is cut to 99, giving 1 to 199 ms. The
// first pressing comes one full period from now, without jitter.
void EmulatedUnit::AutoPress(int periodMs, int jitterMs, JudgeMix mix, int postJudge)
{
    std::lock_guard<std::mutex> l(mutex_);
    autoOn_ = periodMs > 0;
    autoPeriodMs_ = periodMs;
    autoJitterMs_ = std::max(0, std::min(jitterMs, periodMs - 1));
    autoMix_ = mix;
    autoPostJudge_ = postJudge;
    autoDue_ = clock_.NowMs() + periodMs;
}

void EmulatedUnit::StopAutoPress()
{
    std::lock_guard<std::mutex> l(mutex_);
    autoOn_ = false;
}

bool EmulatedUnit::PostJudgePending() { std::lock_guard<std::mutex> l(mutex_); return postJudge_.has_value(); }
int EmulatedUnit::QueuedPressings() { std::lock_guard<std::mutex> l(mutex_); return static_cast<int>(queued_.size()); }

// ---------------------------------------------------------------- pressings

int EmulatedUnit::Press(const PressSpec &spec)
{
    std::lock_guard<std::mutex> l(mutex_);
    // Timers come first so that a request already past its deadline is closed, and does not force
    // this pressing into the queue.
    TickLocked(clock_.NowMs());
    return PressLocked(spec);
}

// Returns the index of the last pressing, or 0 if that one went through the queue or count is not
// positive. The lock is held throughout, so no other caller's pressing gets in between.
int EmulatedUnit::PressMany(const PressSpec &spec, int count)
{
    std::lock_guard<std::mutex> l(mutex_);
    TickLocked(clock_.NowMs());
    int index = 0;
    for (int i = 0; i < count; ++i)
        index = PressLocked(spec);
    return index;
}

// Returns the result index, or 0 for a pressing that went through the queue, even if PressQueued
// could carry it out at once. 0 is free for this because PressNow skips it as an index. The caller
// holds mutex_.
int EmulatedUnit::PressLocked(const PressSpec &spec)
{
    if (postJudge_ || !queued_.empty()) {
        queued_.push_back(spec);   // in order, behind those already waiting
        PressQueued(clock_.NowMs());
        return 0;
    }
    return PressNow(spec);
}

// Makes the pressing regardless of the queue, so callers check for a pending request first:
// RaisePostJudge would overwrite it. A pressing without post-judgement goes straight to the rings;
// one with it is parked in postJudge_ until FinishPostJudge.
int EmulatedUnit::PressNow(const PressSpec &spec)
{
    // A 16-bit counter that skips 0: 65535 is followed by 1.
    resultIndex_ = (resultIndex_ + 1) & 0xFFFF;
    if (resultIndex_ == 0)
        resultIndex_ = 1;
    // The unit ran this program: the status words show it.
    if (program_ != std::clamp(spec.program, 1, 31)) {
        program_ = std::clamp(spec.program, 1, 31);
        PublishStatus();
    }
    const bool askPostJudge = AsksPostJudge(spec);
    PressSpec s = spec;
    // ZERO on with the switch code for it: the pressings carry the setting value.
    if (zeroOn_ && mem_.Get(kZeroSwitchCode) == 1)
        s.zeroValue = static_cast<int16_t>(mem_.Get(kZeroSettingValue)) / 100.0;
    if (askPostJudge) {
        // A request never carries 0 samples or a number of 0x8000 or more (fault options aside).
        s.samples = std::max(s.samples, 1);
        s.postJudge = std::clamp(s.postJudge, 1, 0x7FFF);
    }
    std::vector<uint16_t> wave;
    // Built now even if an answer is awaited, so index, time, judge table and channel choice are
    // those of the pressing and not of the later answer.
    BuildWave(s, resultIndex_, wave);
    if (askPostJudge) {
        PendingPress p;
        p.spec = s;
        p.wave = std::move(wave);
        p.number = s.postJudge;
        RaisePostJudge(std::move(p));
    } else {
        Commit(spec, wave);
    }
    return resultIndex_;
}

// Fills one complete wave entry, whose first NumericalWords() words are also the numerical entry
// that Commit stores. It works on a copy of the spec. Values given in the spec win over settings
// the PC wrote, and those win over defaults.
void EmulatedUnit::BuildWave(const PressSpec &in, int index, std::vector<uint16_t> &wave)
{
    PressSpec s = in;
    // Values the PC rejects are never produced: keep every field inside its range.
    s.program = std::clamp(s.program, 1, 31);
    s.judgeTable = std::clamp(s.judgeTable, 1, 32);
    s.zoneTable = std::clamp(s.zoneTable, 0, 31);
    s.lastStep = std::clamp(s.lastStep, 1, 128);
    int startStep = 0, endStep = 0;
    // The start and end step only go into the wave header; the curve below does not depend on
    // them.
    if (detailWritten_ && !s.samplesGiven) {
        startStep = mem_.Get(kWaveDetail);
        endStep = mem_.Get(kWaveDetail.Plus(1));
        s.samplingMs = mem_.Get(kWaveDetail.Plus(2));
        s.samples = mem_.Get(kWaveDetail.Plus(3));
    }
    // Each channel has 2000 words at two words a sample, so more than 1000 samples would run into
    // the next channel.
    s.samples = std::clamp(s.samples, 0, 1000);
    if (judgeChannelsWritten_ && !s.hasBox) {
        // The box is the limits of the judge table's items the PC named (0: none).
        const uint16_t items = mem_.Get(kJudgeChannels);
        const UnitWord table = kJudgeTables.Plus(kJudgeTableWords * uint32_t(s.judgeTable - 1));
        // A judge item takes 6 words, with one limit at words 2 and 3 and the other at 4 and 5, in
        // hundredths. For items 0x0203, load is item 2 and stroke item 3, so box[0] comes from
        // table word 14 and box[2] from word 20. Item 0 or one beyond the table gives 0.
        auto limit = [&](int item, int word) {
            if (item <= 0 || item >= kJudgeTableWords / 6)
                return 0.0;
            const UnitWord w = table.Plus(uint32_t(6 * item + word));
            return double(int32_t((uint32_t(mem_.Get(w)) << 16) | mem_.Get(w.Plus(1)))) / 100.0;
        };
        const int load = items >> 8, stroke = items & 0xFF;
        s.hasBox = true;
        s.box[0] = limit(load, 2);
        s.box[1] = limit(load, 4);
        s.box[2] = limit(stroke, 2);
        s.box[3] = limit(stroke, 4);
    }

    const size_t nw = size_t(NumericalWords());
    wave.assign(size_t(WaveWords()), 0);
    // Offsets of the entry's parts, in order: numerical block, judge table, 12 header words, 8 box
    // words, then four channels of 2000 words. RaisePostJudge repeats the header, load and stroke
    // offsets, so a change here must be made there too.
    const size_t judge = nw, header = nw + 96, box = nw + 108, load = nw + 116, stroke = nw + 2116,
                 exp1 = nw + 4116, exp2 = nw + 6116;

    // Samples: stroke rises linearly, load with its square; Exp channels a sine.
    const uint16_t choice = mem_.Get(kWaveChannels);
    // A negative code in the spec means "take the PC's choice", with Exp1 in the high byte of the
    // word and Exp2 in the low byte.
    const int code1 = s.exp1 >= 0 ? s.exp1 : (choice >> 8);
    const int code2 = s.exp2 >= 0 ? s.exp2 : (choice & 0xFF);
    auto scaleOf = [this](int code) {
        for (const auto &c : channels_)
            if (c.code == code)
                return c.scaleIndex;
        return 0;
    };
    auto encodeExp = [](double v, int scaleIndex) {
        // The factor must match the scale the channel list gives for the code. Index 0 is 16.16
        // fixed point, so 2.5 becomes 163840 (0x00028000), while index 2 stores it as 25. An
        // unknown code or index is treated as 0.
        static const double kFactor[5] = {65536.0, 1.0, 10.0, 100.0, 1000.0};
        const int k = (scaleIndex >= 0 && scaleIndex <= 4) ? scaleIndex : 0;
        return Scaled(v, kFactor[k]);
    };
    const int scale1 = scaleOf(code1), scale2 = scaleOf(code2);
    const int n = s.samples;
    for (int i = 0; i < n; ++i) {
        // t runs from 0 to 1, so the last sample is the peak. With 5 samples and a peak load of
        // 12, sample 2 has t = 0.5 and load 3.00, stored as 300. A single sample takes t = 1,
        // which also avoids dividing by 0.
        const double t = n > 1 ? double(i) / double(n - 1) : 1.0;
        PutLong(wave, load + 2 * size_t(i), Scaled(s.peakLoad * t * t, 100));
        PutLong(wave, stroke + 2 * size_t(i), Scaled(s.peakStroke * t, 100));
        PutLong(wave, exp1 + 2 * size_t(i), encodeExp(5.0 * std::sin(6.283185307 * t), scale1));
        PutLong(wave, exp2 + 2 * size_t(i), encodeExp(2.5 * t, scale2));
    }
    wave[header + 0] = 1;
    wave[header + 1] = static_cast<uint16_t>(s.samplingMs);
    wave[header + 2] = static_cast<uint16_t>(n);
    wave[header + 3] = static_cast<uint16_t>(((code1 & 0xFF) << 8) | (code2 & 0xFF));
    wave[header + 4] = static_cast<uint16_t>(startStep);
    wave[header + 5] = static_cast<uint16_t>(endStep);
    // Without a box from the spec or the PC, it runs from 0 to 1.2 times the peaks, so that the
    // curve lies inside it.
    const double judgeBox[4] = {s.hasBox ? s.box[0] : 0.0, s.hasBox ? s.box[1] : s.peakLoad * 1.2,
                                s.hasBox ? s.box[2] : 0.0, s.hasBox ? s.box[3] : s.peakStroke * 1.2};
    for (int k = 0; k < 4; ++k)
        PutLong(wave, box + 2 * size_t(k), Scaled(judgeBox[k], 100));
    // A copy of the table as it stands now, so later changes to the settings do not alter a stored
    // wave.
    mem_.Read(kJudgeTables.Plus(kJudgeTableWords * uint32_t(s.judgeTable - 1)), &wave[judge],
              kJudgeTableWords);

    // Numerical block.
    std::vector<uint16_t> &b = wave;
    // Unit number in the high byte, program in the low one: unit 2 with program 5 gives 0x0205.
    b[0] = static_cast<uint16_t>((number_ << 8) | s.program);
    b[1] = static_cast<uint16_t>(index);
    uint16_t bcd[3];
    Bcd(UnitSeconds(), bcd);
    b[2] = bcd[0]; b[3] = bcd[1]; b[4] = bcd[2];
    b[5] = static_cast<uint16_t>(s.lastStep);
    // A stroke of 0 or less would make the rate infinite or negative, so it is given as 0. The
    // figures that follow are fixed shares of the peaks and this rate, and equal specs therefore
    // give equal figures.
    const double rate = s.peakStroke > 0 ? s.peakLoad / s.peakStroke : 0.0;
    PutLong(b, 6, Scaled(s.peakLoad, 100));
    PutLong(b, 8, Scaled(s.peakStroke, 100));
    PutLong(b, 10, Scaled(rate, 100));
    PutLong(b, 12, Scaled(s.peakLoad * 0.95, 100));
    PutLong(b, 14, Scaled(s.peakStroke * 0.99, 100));
    PutLong(b, 16, Scaled(rate * 0.9, 100));
    PutLong(b, 18, Scaled(0.05, 100));
    // Cycle time is in thousandths, unlike the hundredths used around it.
    PutLong(b, 20, Scaled(s.cycleTime, 1000));
    PutLong(b, 22, Scaled(10.0, 100));
    PutLong(b, 24, Scaled(s.peakStroke * 0.5, 100));
    PutLong(b, 26, Scaled(s.peakLoad * 0.25, 100));
    PutLong(b, 28, Scaled(rate * 0.5, 100));
    PutLong(b, 30, 0);
    b[32] = static_cast<uint16_t>(s.judgeCode >> 16);
    b[33] = static_cast<uint16_t>(s.judgeCode & 0xFFFF);
    b[34] = s.itemEnable;
    b[35] = static_cast<uint16_t>((s.zoneTable << 8) | s.judgeTable);
    PutLong(b, 36, Scaled(0.0, 100));                        // UserHome
    PutLong(b, 38, Scaled(0.0, 100));                        // SysHome
    PutLong(b, 40, 0);                                       // Z.NGLoad
    PutLong(b, 42, 0);                                       // Z.NGStroke
    PutLong(b, 44, Scaled(s.peakStroke * 0.75, 100));        // R2.Stroke
    PutLong(b, 46, Scaled(s.peakLoad * 0.5, 100));           // R2.Load
    PutLong(b, 48, 1234);                                    // R1.Timer
    b[50] = s.judgeFlags;
    b[51] = static_cast<uint16_t>(static_cast<int16_t>(std::lround(s.zeroValue * 100)));
    PutText(b, 52, s.modelType, 8);
    // Words from 60 on exist in the long entry alone; in the short one they would fall into the
    // judge table that follows.
    if (nw > 60) {
        std::string serial = s.serialNo;
        if (serial.empty())
            serial = "SN" + std::to_string(index);
        PutText(b, 60, serial, 8);
        PutText(b, 68, s.workPos, 4);
        PutLong(b, 72, number_);                             // Utility1: station
        // Number and result of the post-judgement, 0 for a pressing without one. FinishPostJudge
        // fills them in.
        b[77] = 0;
        b[78] = 0;
    }
}

// Puts the samples and peak stroke in unit memory first and the request number in the area blocks
// after them, so the data is in place once the number shows. The pressing then waits in postJudge_
// for an answer or the deadline.
void EmulatedUnit::RaisePostJudge(PendingPress &&p)
{
    const size_t nw = size_t(NumericalWords());
    const size_t load = nw + 116, stroke = nw + 2116;
    const int count = static_cast<int>(p.wave[nw + 96 + 2]);   // wave header word 2
    mem_.SetLong(kPostJudgeStroke, static_cast<int32_t>((uint32_t(p.wave[8]) << 16) | p.wave[9]));
    mem_.Set(kPostJudgeSampleCount,
             static_cast<uint16_t>(faults_.postJudgeCount >= 0 ? faults_.postJudgeCount : count));
    mem_.Write(kPostJudgeLoadSamples, &p.wave[load], 2000);
    mem_.Write(kPostJudgeStrokeSamples, &p.wave[stroke], 2000);
    // A fault option of 0 or more replaces the number shown in the areas, while the stored result
    // keeps p.number.
    const int number = faults_.postJudgeNumber >= 0 ? faults_.postJudgeNumber : p.number;
    for (UnitWord block : kAreaBlocks)
        mem_.Set(block.Plus(kAreaPostJudge), static_cast<uint16_t>(number));
    // The wait word counts in milliseconds from now; 0 in it selects the default wait.
    postJudgeDeadline_ = clock_.NowMs() + (mem_.Get(kPostJudgeWait) != 0 ? mem_.Get(kPostJudgeWait)
                                                                             : behaviour_.postJudgeDefaultWaitMs);
    ++stats_.postJudgeRequests;
    postJudge_ = std::move(p);
}

// Needs a pending request, as it dereferences postJudge_ unchecked. The result goes into the wave
// before Commit copies it to the rings.
void EmulatedUnit::FinishPostJudge(int16_t result)
{
    PendingPress p = std::move(*postJudge_);
    // Cleared before PressQueued is called below, whose loop does not start while a request is
    // pending.
    postJudge_.reset();
    p.wave[77] = static_cast<uint16_t>(p.number);
    p.wave[78] = static_cast<uint16_t>(result);
    Commit(p.spec, p.wave);
    // Set before the queue is run, so that a waiting pressing which asks again keeps the gap,
    // while those that do not ask go through at once.
    queuedRequestDue_ = clock_.NowMs() + std::max(0, behaviour_.postJudgeGapMs);
    PressQueued(clock_.NowMs());
}

bool EmulatedUnit::AsksPostJudge(const PressSpec &spec) const
{
    return Is80Word() && (spec.postJudge > 0 || faults_.postJudgeNumber > 0);
}

// Works through the queue in order until it is empty or a pressing raises a request. One that must
// wait for the gap also holds back those behind it, even if they ask for nothing, because the
// order of the results must not change.
void EmulatedUnit::PressQueued(int64_t now)
{
    while (!queued_.empty() && !postJudge_) {
        if (now < queuedRequestDue_ && AsksPostJudge(queued_.front()))
            return;   // the next timer tick after the gap raises it
        const PressSpec next = queued_.front();
        queued_.pop_front();
        PressNow(next);
    }
}

// Stores a finished pressing, so a post-judged one is counted here after its answer and not when
// it was made. An NG or alarm wave goes to its own ring whatever waveEvery says.
void EmulatedUnit::Commit(const PressSpec &spec, std::vector<uint16_t> &wave)
{
    ++stats_.pressings;
    ++pressCount_;
    const uint32_t nw = uint32_t(NumericalWords()), ww = uint32_t(WaveWords());
    AdvanceRing(kNumericalPointers, NumericalCount(), kNumericalRing, nw, wave.data(), nw,
                kAreaNumeWrite, stats_.lostNumerical, kNumericalReadPointer);
    const int every = std::max(1, behaviour_.waveEvery);
    // With waveEvery 3, pressings 3, 6 and 9 leave a wave while each one leaves a numerical entry.
    if (pressCount_ % uint64_t(every) == 0) {
        ++stats_.waves;
        AdvanceRing(kWavePointers, kWaveCount, kWaveRing, ww, wave.data(), ww, kAreaWaveWrite,
                    stats_.lostWaves, kWaveReadPointer);
    }
    if (spec.judgeFlags & (kJudgeNg | kJudgeAlarm)) {
        ++stats_.ngWaves;
        AdvanceRing(kNgPointers, kNgWaveCount, kNgWaveRing, ww, wave.data(), ww, -1, nullptr,
                    UnitWord {});   // not in the area blocks, losses not counted
    }
}

// Writes one entry at the write pointer and moves the pointer on. The pointer names the next free
// entry, so equal read and write pointers mean nothing is unread. A null lost skips the overrun
// count, and a negative areaPointerWord leaves the area blocks alone.
void EmulatedUnit::AdvanceRing(UnitWord pointerWord, int count, UnitWord ringStart, uint32_t entryWords,
                               const uint16_t *entry, uint32_t entryLength, int areaPointerWord,
                               uint64_t *lost, UnitWord legacyReadWord)
{
    // The pointer words are the one source of truth (a restore may have rewritten them).
    uint32_t w = mem_.Get(pointerWord);
    if (w >= uint32_t(count))
        w = 0;
    if (lost) {
        // Overrun: with count - 1 entries unread the PC would see none after this one.
        auto countLost = [&](uint32_t r, uint64_t &figure) {
            // With 10 entries, write pointer 3 and read pointer 4, (3 + 10 - 4) % 10 is 9: nine
            // are unread, and this write moves the pointer to 4, where the ring looks empty. All
            // 10 are counted, the nine and the new one. A read pointer outside the ring is
            // ignored.
            if (r < uint32_t(count) && (w + uint32_t(count) - r) % uint32_t(count) == uint32_t(count - 1))
                figure += uint64_t(count);
        };
        if (Is80Word()) {
            // The PC's read pointer beside the unit's write pointer, in each area.
            const uint32_t areaRead =
                uint32_t(areaPointerWord) == kAreaNumeWrite ? kAreaNumeRead : kAreaWaveRead;
            for (size_t k = 0; k < 4; ++k)
                countLost(mem_.Get(kAreaBlocks[k].Plus(areaRead)), lost[k]);
        } else {
            countLost(mem_.Get(legacyReadWord), lost[0]);
        }
    }
    // The entry goes in before the pointer moves past it, so the pointer does not announce an
    // entry that is still to be written.
    mem_.Write(ringStart.Plus(w * entryWords), entry, entryLength);
    const uint32_t next = (w + 1) % uint32_t(count);
    if (next == 0)
        mem_.Set(pointerWord.Plus(2), 1);    // wrapped
    mem_.Set(pointerWord, static_cast<uint16_t>(next));
    if (Is80Word() && areaPointerWord >= 0)
        for (UnitWord block : kAreaBlocks)
            mem_.Set(block.Plus(uint32_t(areaPointerWord)), static_cast<uint16_t>(next));
}

}  // namespace unitemu

// The emulated unit's motor and what watches it: manual motor operation (the C000310 block), the
// A/D, stroke, voltage and thermal monitors, the executing step and its trace during a run, ZERO,
// the pulse reset, and the settings the unit takes only on a handshake (the fieldbus settings at
// the end of their write, a serial channel at its commit).
#include "EmulatedUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace unitemu {

using namespace addr;

namespace {
constexpr double kRunStrokeMm = 40.0;      // how far a pressing run moves the motor and back
constexpr double kDefaultPulsesPerTurn = 10000.0;

void PutQ16(UnitMemory &m, UnitWord w, double v) { m.SetLong(w, static_cast<int32_t>(std::lround(v * 65536.0))); }

int32_t ClampLong(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;
    return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(std::lround(v));
}

int32_t Q16(uint16_t hi, uint16_t lo) { return static_cast<int32_t>((uint32_t(hi) << 16) | lo); }
}  // namespace

// ---------------------------------------------------------------- motor

double EmulatedUnit::PulsesPerTurn() const
{
    const int32_t pulses = Q16(toolActive_[46], toolActive_[47]);
    return pulses > 0 ? double(pulses) : kDefaultPulsesPerTurn;
}

void EmulatedUnit::HookMotorOperation(char, uint32_t first, uint32_t)
{
    // Acts only when the frame reached the command word: the block and its command come together.
    if (writeLast_ < kMotorBlock.number + kMotorCommand)
        return;
    const uint16_t command = mem_.Get(kMotorBlock.Plus(kMotorCommand));
    if (command != 1 && command != 4 && command != 5)
        return;
    AdvanceMotion(clock_.NowMs());
    ++stats_.motorOperations;
    if (command == 4 && first == kMotorBlock.number + kMotorCommand) {
        // 4 written alone to the command register is the error reset: the application error goes.
        error_ = 0;
        sub_ = 0;
        step_ = 0;
        PublishStatus();
        return;
    }
    // The unit's own run or origin return has the motor.
    if (running_ || origin_) {
        ++stats_.motorIgnored;
        return;
    }
    const int mode = static_cast<int16_t>(mem_.Get(kMotorBlock.Plus(kMotorMode)));
    double speed = Q16(mem_.Get(kMotorBlock.Plus(kMotorSpeed)), mem_.Get(kMotorBlock.Plus(kMotorSpeed + 1))) / 65536.0;
    const double limit = Q16(mem_.Get(kMotorBlock.Plus(kMotorLimitSpeed)), mem_.Get(kMotorBlock.Plus(kMotorLimitSpeed + 1))) / 65536.0;
    if (limit > 0.0)
        speed = std::clamp(speed, -limit, limit);
    motor_.arrived = false;
    if (mode == 3)
        ++stats_.motorPositionings;
    else if (mode == 4)
        ++stats_.motorSpeeds;
    else
        ++stats_.motorServoOffs;
    if (mode == 3) {
        const double target = mem_.GetLong(kMotorBlock.device, kMotorBlock.number + kMotorTarget);
        motor_.target = mem_.Get(kMotorRelative) == 1 ? motor_.position + target : target;
        motor_.commandRpm = std::fabs(speed);
        motor_.mode = motor_.commandRpm > 0.0 ? 3 : 0;
    } else if (mode == 4) {
        motor_.commandRpm = speed;
        motor_.mode = 4;
    } else {
        motor_.mode = 0;
        motor_.rpm = 0.0;
    }
    WriteMonitors();
}

void EmulatedUnit::AdvanceMotion(int64_t now)
{
    const double dt = std::max<int64_t>(0, now - motor_.lastMs) / 1000.0;
    motor_.lastMs = now;
    const double pulsesPerRpmSecond = PulsesPerTurn() / 60.0;
    if (motor_.mode == 3) {
        const double step = motor_.commandRpm * pulsesPerRpmSecond * dt;
        const double left = motor_.target - motor_.position;
        if (std::fabs(left) <= step) {
            motor_.position = motor_.target;   // arrived: the operation ends there
            motor_.mode = 0;
            motor_.arrived = true;
            motor_.rpm = 0.0;
        } else {
            motor_.position += left > 0 ? step : -step;
            motor_.rpm = left > 0 ? motor_.commandRpm : -motor_.commandRpm;
        }
    } else if (motor_.mode == 4) {
        motor_.position += motor_.commandRpm * pulsesPerRpmSecond * dt;
        motor_.rpm = motor_.commandRpm;
    } else if (running_) {
        // A pressing run: down by the stroke and back again over the run's time.
        const double lead = toolActive_[7] > 0 ? toolActive_[7] / 100.0 : 5.0;
        const double gear = Q16(toolActive_[2], toolActive_[3]) > 0 ? Q16(toolActive_[2], toolActive_[3]) / 1000.0 : 1.0;
        const double amplitude = kRunStrokeMm / lead * gear * PulsesPerTurn();
        const double period = std::max(1, behaviour_.runMs);
        const double phase = std::clamp((now - runStartMs_) / period, 0.0, 1.0) * 3.14159265358979;
        motor_.position = motor_.runBase + amplitude * std::sin(phase);
        motor_.rpm = amplitude * std::cos(phase) * 3.14159265358979 / (period / 1000.0) / pulsesPerRpmSecond;
    } else {
        motor_.rpm = 0.0;
    }

    // The executing step walks through the run with the trace on.
    if (running_ && walkStarted_ && !walk_.empty()) {
        const int64_t index = (now - runStartMs_) / std::max(1, behaviour_.stepMs);
        WalkStepLocked(walk_[size_t(std::clamp<int64_t>(index, 0, int64_t(walk_.size()) - 1))]);
    } else if (running_) {
        const int steps = 3;
        const int step = std::clamp(1 + static_cast<int>((now - runStartMs_) * steps / std::max(1, behaviour_.runMs)), 1, steps);
        if (step != traceStep_) {
            traceStep_ = step;
            mem_.Set(kRunProgramStep, static_cast<uint16_t>((program_ << 8) | step));
            mem_.Set(kTraceMarker, cycle_);
            char text[2 * kTraceTextWords + 1] = {};
            std::snprintf(text, sizeof text, "P%02d STEP %03d POSITION %d", program_, step,
                          static_cast<int>(motor_.position));
            uint16_t words[kTraceTextWords] = {};
            for (int i = 0; i < 2 * kTraceTextWords; ++i)
                words[i / 2] = static_cast<uint16_t>(words[i / 2] | uint8_t(text[i]) << (i % 2 ? 0 : 8));
            mem_.Write(kTraceText, words, kTraceTextWords);
        }
        // The fieldbus monitor areas follow the run.
        const uint16_t tick = static_cast<uint16_t>((now - runStartMs_) / 10);
        for (uint32_t i = 0; i < kFieldbusMonitorWords; ++i) {
            mem_.Set(kFieldbusMonitorA.Plus(i), static_cast<uint16_t>(tick + i));
            mem_.Set(kFieldbusMonitorB.Plus(i), static_cast<uint16_t>(~(tick + i)));
        }
    }
    WriteMonitors();
}

void EmulatedUnit::WriteMonitors()
{
    UnitMemory &m = mem_;
    const MonitorValues &v = monitor_;
    const double speed = std::fabs(motor_.rpm);
    // Word 0: the operation (11 once a positioning has reached its target); word 3: a command
    // moves the motor.
    const uint16_t operation = motor_.arrived ? 11 : static_cast<uint16_t>(motor_.mode);
    m.Set(kAdMonitor.Plus(0), v.status[0] ? v.status[0] : operation);
    m.Set(kAdMonitor.Plus(1), v.status[1] ? v.status[1] : static_cast<uint16_t>(speed > 0.0 ? 1 : 0));
    m.Set(kAdMonitor.Plus(2), v.status[2]);
    m.Set(kAdMonitor.Plus(3), v.status[3] ? v.status[3] : static_cast<uint16_t>(motor_.mode != 0 ? 1 : 0));
    PutQ16(m, kAdMonitor.Plus(kAdSpeed), motor_.rpm);
    m.SetLong(kAdMonitor.Plus(kAdPosition), ClampLong(motor_.position));
    PutQ16(m, kAdMonitor.Plus(kAdCurrent), v.current + speed / 1000.0);
    // Words 10..13 are the load monitor and the sub code of error 16: kept by their owners.
    m.SetLong(kAdMonitor.Plus(kAdPositionOffset), v.positionOffset);
    PutQ16(m, kAdMonitor.Plus(kAdTemperature), v.temperature);
    PutQ16(m, kAdMonitor.Plus(kAdTorque), speed / 100.0);
    const double lead = toolActive_[7] / 100.0;
    m.SetLong(kAdMonitor.Plus(kAdStroke), ClampLong(motor_.position / PulsesPerTurn() * lead * 100.0));
    m.SetLong(kAdMonitor.Plus(kAdOriginDistance), v.originDistance);
    PutQ16(m, kVoltageMonitor, ampVolt100_ / 100.0);
    m.SetLong(kThermalCounter, ClampLong(v.thermal + speed / 500.0));
    m.Set(kOriginSensorState, v.sensorState);
}

void EmulatedUnit::BeginTrace(int64_t now)
{
    AdvanceMotion(now);
    runStartMs_ = now;
    walkStarted_ = true;
    motor_.runBase = motor_.position;
    motor_.mode = 0;
    traceStep_ = 0;
    // One cycle byte per run, 1..255, while it runs.
    cycle_ = static_cast<uint8_t>(cycle_ % 255 + 1);
    mem_.Set(kTraceMarker, cycle_);
    mem_.Fill(kTraceText, 0, kTraceTextWords);
    lastTag_ = tagCount_ = 0;
    if (!Is80Word())
        mem_.Set(kVersionWord, static_cast<uint16_t>(program_));   // 60-word: the program traced
    AdvanceMotion(now);
}

void EmulatedUnit::EndTrace(int step)
{
    motor_.position = motor_.runBase;
    motor_.rpm = 0.0;
    mem_.Set(kRunProgramStep, static_cast<uint16_t>((program_ << 8) | (step & 0xFF)));
    mem_.Set(kTraceMarker, 0);
    traceStep_ = 0;
    walkStarted_ = false;
    WriteMonitors();
}

void EmulatedUnit::ReadHookRemoteOutputs(char, uint32_t, uint32_t)
{
    bool started = running_ || holdDue_.has_value();
    if (started && startedHiddenLeft_ > 0) {
        --startedHiddenLeft_;
        started = false;
    }
    ShowOwnOutputs(started);
}

void EmulatedUnit::ShowOwnOutputs(bool started)
{
    // Forced from the PC: the word is what the PC wrote, "started" included.
    if (mem_.Get(kRemoteEnable) == 2)
        return;
    const uint32_t word = started ? (ownOutputs_ | 0x10) : (ownOutputs_ & ~uint32_t(0x10));
    mem_.Set(kRemoteOutputs, static_cast<uint16_t>(word >> 16));
    mem_.Set(kRemoteOutputs.Plus(1), static_cast<uint16_t>(word));
}

void EmulatedUnit::HookRemoteOutputs(char, uint32_t, uint32_t)
{
    // Outside the output forcing the unit drives its outputs: a PC write does not stay.
    ShowOwnOutputs(running_ || holdDue_.has_value());
}

void EmulatedUnit::HookRemoteEnable(char, uint32_t, uint32_t)
{
    // The end of the output forcing gives the outputs back to the unit.
    ShowOwnOutputs(running_ || holdDue_.has_value());
}

void EmulatedUnit::SetOwnOutputs(uint32_t word)
{
    std::lock_guard<std::mutex> l(mutex_);
    ownOutputs_ = word & ~uint32_t(0x10);
    ShowOwnOutputs(running_ || holdDue_.has_value());
}

// ---------------------------------------------------------------- ZERO and pulse reset

void EmulatedUnit::HookZeroCommand(char, uint32_t, uint32_t)
{
    const uint16_t v = mem_.Get(kZeroCommand);
    if (v == 0)
        return;
    ++stats_.zeroCommands;
    if (v == 1)
        zeroOn_ = true;
    else if (v == 3)
        zeroOn_ = false;
}

void EmulatedUnit::PulseReset()
{
    ++stats_.pulseResets;
    // The pulse reset clears what the amplifier raised; other alarms need the error reset.
    if (error_ == 38) {
        error_ = sub_ = step_ = 0;
        PublishStatus();
    }
}

// ---------------------------------------------------------------- settings taken on a handshake

void EmulatedUnit::HookPortCommit(char, uint32_t, uint32_t)
{
    const uint16_t c = mem_.Get(kPortCommit);
    if (c >= 1 && c <= 3) {
        mem_.Read(kPortSettings.Plus(uint32_t(kPortChannelWords * (c - 1))), portApplied_[size_t(c - 1)].data(),
                  kPortChannelWords);
        ++stats_.portCommits;
    }
    mem_.Set(kPortCommit, 0);
}

void EmulatedUnit::HookFieldbusWriteEnd(char, uint32_t, uint32_t)
{
    if (mem_.Get(kFieldbusWriteEnd2) != 0 || mem_.Get(kFieldbusWriteEnd1) != 0)
        return;
    mem_.Read(kFieldbusSettings, fieldbusApplied_.data(), kFieldbusSettingWords);
    ++stats_.fieldbusApplies;
}

// ---------------------------------------------------------------- for tests and the console

EmulatedUnit::MonitorValues EmulatedUnit::Monitor()
{
    std::lock_guard<std::mutex> l(mutex_);
    return monitor_;
}

void EmulatedUnit::EditMonitor(const std::function<void(MonitorValues &)> &f)
{
    std::lock_guard<std::mutex> l(mutex_);
    f(monitor_);
    AdvanceMotion(clock_.NowMs());
}

double EmulatedUnit::MotorPosition()
{
    std::lock_guard<std::mutex> l(mutex_);
    AdvanceMotion(clock_.NowMs());
    return motor_.position;
}

void EmulatedUnit::SetRunOutcome(int runMs, bool ng, int alarm)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (runMs > 0)
        behaviour_.runMs = runMs;
    runNg_ = ng;
    runAlarm_ = alarm;
}

void EmulatedUnit::SetUnitStopRequest(bool on)
{
    std::lock_guard<std::mutex> l(mutex_);
    runWordHigh_ = static_cast<uint16_t>(on ? (runWordHigh_ | 1) : (runWordHigh_ & ~1));
    PublishStatus();
}

int EmulatedUnit::MotorMode()
{
    std::lock_guard<std::mutex> l(mutex_);
    AdvanceMotion(clock_.NowMs());
    return motor_.mode;
}

void EmulatedUnit::SetMotorPosition(double pulses)
{
    std::lock_guard<std::mutex> l(mutex_);
    AdvanceMotion(clock_.NowMs());
    motor_.position = motor_.runBase = pulses;
    motor_.mode = 0;
    WriteMonitors();
}

void EmulatedUnit::SetSwitch(int16_t sw1)
{
    std::lock_guard<std::mutex> l(mutex_);
    mem_.Set(kRotarySwitches, static_cast<uint16_t>(sw1));
}

bool EmulatedUnit::ZeroOn()
{
    std::lock_guard<std::mutex> l(mutex_);
    return zeroOn_;
}

std::array<uint16_t, 4> EmulatedUnit::AppliedPort(int channel)
{
    std::lock_guard<std::mutex> l(mutex_);
    return channel >= 1 && channel <= 3 ? portApplied_[size_t(channel - 1)] : std::array<uint16_t, 4>{};
}

std::array<uint16_t, 25> EmulatedUnit::AppliedFieldbus()
{
    std::lock_guard<std::mutex> l(mutex_);
    return fieldbusApplied_;
}


// The slot's steps as the unit runs them: remarks skipped, a jump (0x400) to the first step with
// its tag taken at most `loops` times per jump step, the end (0x101) or step 128 closing the run,
// an empty step ending it in an error. A slot that is not used or whose first step is empty keeps
// the fixed walk.
void EmulatedUnit::PlanWalkLocked(int program)
{
    walk_.clear();
    walkError_ = false;
    if (program < 1 || program > 31 || mem_.Get(kProgramUsed.Plus(uint32_t(program - 1))) == 0)
        return;
    const UnitWord slot = kPrograms.Plus(kProgramWords * uint32_t(program - 1));
    auto word = [&](int step, int w) { return mem_.Get(slot.Plus(uint32_t(8 * (step - 1) + w))); };
    if (word(1, 1) == 0)
        return;
    std::array<int, 129> jumps {};
    int k = 1;
    while (walk_.size() < 100000) {
        if (k > 128)
            break;
        const uint16_t tag = word(k, 0), opcode = word(k, 1);
        if (tag & 0x8000) {
            ++k;
            continue;
        }
        if (opcode == 0) {
            walkError_ = true;
            break;
        }
        walk_.push_back(k);
        if (opcode == 0x101)
            break;
        if (opcode == 0x400 && jumps[size_t(k)] < behaviour_.loops) {
            const uint16_t target = word(k, 6);
            int to = 0;
            for (int j = 1; j <= 128 && to == 0 && target != 0; ++j)
                if (!(word(j, 0) & 0x8000) && (word(j, 0) & 0x7FFF) == target)
                    to = j;
            if (to != 0) {
                ++jumps[size_t(k)];
                k = to;
                continue;
            }
        }
        ++k;
    }
    if (walk_.empty())
        walkError_ = false;
    else
        ++stats_.programRuns;
}

// One step of a walked run: the executing position, and the tag trace gains the step whose
// non-zero tag differs from the last traced tag.
void EmulatedUnit::WalkStepLocked(int step)
{
    if (step == traceStep_)
        return;
    traceStep_ = step;
    ++stats_.programSteps;
    // The position and the cycle byte are written at every step: a PC that cleared them while
    // the run goes on sees them again at the next step.
    mem_.Set(kRunProgramStep, static_cast<uint16_t>((program_ << 8) | (step & 0xFF)));
    mem_.Set(kTraceMarker, cycle_);
    const UnitWord slot = kPrograms.Plus(kProgramWords * uint32_t(program_ - 1));
    const int tag = mem_.Get(slot.Plus(uint32_t(8 * (step - 1)))) & 0x7FFF;
    if (tag == 0 || tag == lastTag_ || tagCount_ >= 2 * kTraceTextWords)
        return;
    lastTag_ = tag;
    // Text order: the first of a word's two bytes is its high byte.
    const UnitWord at = kTraceText.Plus(uint32_t(tagCount_ / 2));
    uint16_t w = mem_.Get(at);
    w = tagCount_ % 2 == 0 ? uint16_t((w & 0x00FF) | (step & 0xFF) << 8) : uint16_t((w & 0xFF00) | (step & 0xFF));
    mem_.Set(at, w);
    ++tagCount_;
}

}  // namespace unitemu

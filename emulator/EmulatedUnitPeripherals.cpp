// The emulated unit's peripherals: the recorded monitors (voltage wave, fieldbus), the tool
// microcontroller relay, the tool record in use with its sensor, the servo amplifier, the
// calibration monitor and the serial diagnostics.
#include "EmulatedUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace unitemu {

using namespace addr;

// ---------------------------------------------------------------- recorded monitors

void EmulatedUnit::HookVoltageWave(char, uint32_t, uint32_t)
{
    if (mem_.Get(kVoltageWaveRequest) != 1)
        return;
    if (behaviour_.voltageWaveDelayMs <= 0)
        RecordVoltageWave();
    else
        voltageDue_ = clock_.NowMs() + behaviour_.voltageWaveDelayMs;
}

void EmulatedUnit::RecordVoltageWave()
{
    voltageDue_.reset();
    const int samples = std::clamp(behaviour_.voltageWaveSamples, 1, kVoltageWaveMaxSamples);
    // The time step follows the unit's interval setting (w5), a 0 included: the PC makes it 1 ms.
    const uint16_t step = mem_.Get(kVoltageWaveSetting);
    mem_.Set(kVoltageWave, step);
    mem_.Set(kVoltageWave.Plus(1), static_cast<uint16_t>(samples));
    uint16_t bcd[3];
    Bcd(UnitSeconds(), bcd);
    mem_.Write(kVoltageWave.Plus(2), bcd, 3);
    // w5 is the unit's voltage wave setting and stays as set; w6..7 unused.
    const int leadIn = std::min(100, samples / 10);
    const double msPerSample = step == 0 ? 1.0 : step;
    for (int i = 0; i < samples; ++i) {
        double v;
        if (!voltageDischarge_)
            v = 48.0 + 1.5 * std::sin(6.283185307 * i / 100.0);
        else if (i <= leadIn)
            v = voltageV0_;
        else
            v = voltageV0_ * std::exp(-(i - leadIn) * msPerSample / double(std::max(voltageTauMs_, 1)));
        mem_.SetLong(kVoltageWave.Plus(8 + 2u * uint32_t(i)), static_cast<int32_t>(std::lround(v * 65536.0)));
    }
    ++stats_.voltageWaves;
    mem_.Set(kVoltageWaveRequest, 0);
}

void EmulatedUnit::HookFieldbusQuery(char, uint32_t, uint32_t)
{
    if (mem_.Get(kFieldbusQuery) != 1)
        return;
    ++stats_.fieldbusQueries;
    fieldbusDue_ = clock_.NowMs() + std::max(0, behaviour_.fieldbusQueryDelayMs);
    if (behaviour_.fieldbusQueryDelayMs <= 0)
        TickLocked(clock_.NowMs());
}

// ---------------------------------------------------------------- tool microcontroller relay

void EmulatedUnit::HookToolRelay(char, uint32_t, uint32_t)
{
    const uint16_t code = mem_.Get(kRelayCode);
    if (code == 0 || mem_.Get(kRelayMode) != 2)
        return;   // relayed only in tool link mode
    const bool codeOnly = writeFirst_ == kRelayCode.number && writeLast_ == kRelayCode.number;
    if (code == 2 && codeOnly && !relayPending_ && relayRequest_[0] != 0) {
        // "Ask again": the reply is posted once more, the right one this time.
        PostRelayReply(false);
        return;
    }
    ++stats_.relayRequests;
    mem_.Read(kRelayRequest, relayRequest_.data(), 6);
    AnswerToolMcu(code);
    if (faults_.relayBusyForever)
        return;
    relayPending_ = true;
    relayBusyLeft_ = std::max(0, faults_.relayBusyReads);
    faults_.relayBusyReads = 0;   // one request only: the PC's next attempt gets through
    // The PC reads back to back with no wait: the reply is ready in the write itself.
    if (relayBusyLeft_ == 0)
        PostRelayReply(Fire(faults_.relayMismatch));
}

void EmulatedUnit::ReadHookToolRelay(char, uint32_t, uint32_t)
{
    if (!relayPending_)
        return;
    if (relayBusyLeft_ > 0) {
        --relayBusyLeft_;   // this read still sees the unit busy
        return;
    }
    PostRelayReply(Fire(faults_.relayMismatch));
}

void EmulatedUnit::PostRelayReply(bool mismatch)
{
    relayPending_ = false;
    uint16_t reply[6];
    std::copy(relayAnswer_.begin(), relayAnswer_.end(), reply);
    if (mismatch)
        reply[0] = static_cast<uint16_t>(reply[0] ^ 0xFF00);
    mem_.Write(kRelayReply, reply, 6);
    mem_.Set(kRelayCode, 0);
    ++stats_.relayReplies;
}

// ---------------------------------------------------------------- tool record and monitors

void EmulatedUnit::TakeOverTool()
{
    mem_.Read(kToolBlock, toolActive_.data(), kToolBlockWords);
    mem_.Read(kToolMotor, toolActive_.data() + kToolBlockWords, kToolMotorWords);
    RefreshToolMonitors();
}

void EmulatedUnit::ToolCommandDone(uint16_t code)
{
    if (code == kToolTakeOverCommand) {
        TakeOverTool();
        ++stats_.toolTakeOvers;
    } else if (code == kToolFollowUpCommand) {
        ++stats_.toolFollowUps;
    } else if (code == kProofreadOnCommand || code == kProofreadOffCommand) {
        proofread_ = code == kProofreadOnCommand;
        ++stats_.proofreadSwitches;
        RefreshToolMonitors();
    }
}

void EmulatedUnit::HookToolTypeChange(char, uint32_t, uint32_t)
{
    // A record of another tool type: the unit starts over with it, name and all.
    if (mem_.Get(kToolTypeChange) == 1) {
        TakeOverTool();
        ++stats_.toolTypeChanges;
    }
    mem_.Set(kToolTypeChange, 0);
}

void EmulatedUnit::RefreshToolMonitors()
{
    // In proofread mode the sensor shows the CAL voltage instead of the load.
    int count = sensorCount_;
    const int fullScaleOutput = static_cast<int16_t>(toolActive_[11]);
    if (proofread_ && fullScaleOutput > 0) {
        const int cal = toolActive_[4];
        count = static_cast<int>(std::lround(4096.0 * cal / fullScaleOutput)) - 2048;
        count = std::clamp(count, -2048, 2047);
    }
    mem_.Set(kToolSensor, static_cast<uint16_t>(static_cast<int16_t>(count)));
    const double fullScale100 = static_cast<int32_t>((uint32_t(toolActive_[0]) << 16) | toolActive_[1]);
    mem_.SetLong(kLoadMonitor, static_cast<int32_t>(std::lround(count / 2048.0 * fullScale100)));
}

void EmulatedUnit::ReadHookToolMonitors(char, uint32_t, uint32_t) { RefreshToolMonitors(); }

void EmulatedUnit::SetSensorCount(int count)
{
    std::lock_guard<std::mutex> l(mutex_);
    sensorCount_ = std::clamp(count, -2048, 2047);
    RefreshToolMonitors();
}

std::array<uint16_t, 160> EmulatedUnit::ActiveTool()
{
    std::lock_guard<std::mutex> l(mutex_);
    return toolActive_;
}

bool EmulatedUnit::ProofreadOn()
{
    std::lock_guard<std::mutex> l(mutex_);
    return proofread_;
}

// ---------------------------------------------------------------- servo amplifier

void EmulatedUnit::HookAmpPassThrough(char, uint32_t, uint32_t)
{
    const uint16_t v = mem_.Get(kAmpPassThrough);
    if (v == 1)
        ampOpen_ = true;
    else if (v == 0)
        ampOpen_ = false;
    // A 2 (always written with a message) changes nothing.
    mem_.Set(kAmpPassThrough, ampOpen_ ? 2 : 0);
}

void EmulatedUnit::HookAmpMessage(char, uint32_t, uint32_t)
{
    if (mem_.Get(kAmpMessage) != 1)
        return;
    ++stats_.ampMessages;
    const uint16_t w0 = mem_.Get(kAmpBlock);
    const int command = w0 >> 8, data = w0 & 0xFF;
    if (command == 0x33)
        ++stats_.ampAlarmReads;
    else if (command == 0x82)
        ++stats_.ampAlarmClears;
    else if (command == 0x01)
        ++stats_.ampVoltageReads;
    else
        ++stats_.ampOtherMessages;
    if (faults_.ampBusyForever)
        return;
    bool fail = !ampOpen_ || faults_.ampRefuse;
    if (faults_.ampFailFrom > 0) {
        if (faults_.ampFailFrom == 1)
            fail = true;   // this one and every one after it
        else
            --faults_.ampFailFrom;
    }
    if (fail) {
        ++stats_.ampRefused;
        mem_.Set(kAmpMessage, 0x00FF);
        return;
    }
    std::string text;   // request text, unit order (first character high)
    for (uint32_t a = 0; a < kAmpTextWords; ++a) {
        const uint16_t w = mem_.Get(kAmpText.Plus(a));
        if ((w >> 8) == 0)
            break;
        text += static_cast<char>(w >> 8);
        if ((w & 0xFF) == 0)
            break;
        text += static_cast<char>(w & 0xFF);
    }
    char reply[32] = "";
    if (command == 0x33 && data >= 0x10 && data < 0x16) {
        std::snprintf(reply, sizeof reply, "%04X", ampAlarms_[size_t(data - 0x10)]);
    } else if (command == 0x33 && data >= 0x20 && data < 0x26) {
        std::snprintf(reply, sizeof reply, "%04X", ampAlarms_[size_t(data - 0x20)] ? 100u * (data - 0x1F) : 0u);
    } else if (command == 0x82 && data == 0x20 && text == "7NU8") {
        ampAlarms_.fill(0);
    } else if (command == 0x01 && data == 0x86) {
        std::snprintf(reply, sizeof reply, "0000%08X", static_cast<unsigned>(ampVolt100_));
    }
    // Reply text: first character high, ended by a zero byte, at most 17 characters.
    uint16_t words[kAmpTextWords] = {};
    for (size_t i = 0; i < 17 && reply[i]; ++i)
        words[i / 2] = static_cast<uint16_t>(words[i / 2] | (static_cast<uint8_t>(reply[i]) << (i % 2 ? 0 : 8)));
    mem_.Write(kAmpText, words, kAmpTextWords);
    mem_.Set(kAmpMessage, 0);
}

void EmulatedUnit::HookAmpIo(char, uint32_t first, uint32_t last)
{
    // Each I/O operation (No, Input, Output) keeps its own input and output words: switching
    // shows that operation's words again.
    if (first == kAmpIoOperation.number) {
        const uint16_t op = mem_.Get(kAmpIoOperation);
        if (op > 2) {
            mem_.Set(kAmpIoOperation, ampIoOperation_);
        } else if (op != ampIoOperation_) {
            ampIoOperation_ = op;
            mem_.Set(kAmpInputBits, ampIo_[op][0]);
            mem_.Set(kAmpOutputBits, ampIo_[op][1]);
        }
    }
    if (last >= kAmpInputBits.number) {
        ampIo_[ampIoOperation_][0] = mem_.Get(kAmpInputBits);
        ampIo_[ampIoOperation_][1] = mem_.Get(kAmpOutputBits);
    }
}

bool EmulatedUnit::OlderAmplifierUnit()
{
    const int v = static_cast<int16_t>(mem_.Get(kTypeWord));
    return (v % 10000) / 100 == 1 && v % 100 < 45;
}

void EmulatedUnit::TakeOverDac()
{
    // The DAC drives the voltage the amplifier reports: value x gain / 100 + offset (0.01 V).
    // Older units keep only the value (gain 100, offset 0).
    int64_t value = 0, gain = 100, offset = 0;
    if (OlderAmplifierUnit()) {
        value = mem_.GetLong(kDacValueOlder.device, kDacValueOlder.number);
    } else {
        gain = static_cast<int16_t>(mem_.Get(kDacGainOffset));
        offset = static_cast<int16_t>(mem_.Get(kDacGainOffset.Plus(1)));
        value = mem_.Get(kDacValueNewer);
    }
    ampVolt100_ = static_cast<int>(value * gain / 100 + offset);
    ++stats_.torqueTakeOvers;
}

void EmulatedUnit::SetAmpAlarms(const std::vector<uint32_t> &alarms)
{
    std::lock_guard<std::mutex> l(mutex_);
    ampAlarms_.fill(0);
    for (size_t i = 0; i < alarms.size() && i < ampAlarms_.size(); ++i)
        ampAlarms_[i] = alarms[i];
}

void EmulatedUnit::SetAmpVoltage(int hundredths)
{
    std::lock_guard<std::mutex> l(mutex_);
    ampVolt100_ = hundredths;
}

void EmulatedUnit::SetVoltageShape(bool discharge, double v0, int tauMs)
{
    std::lock_guard<std::mutex> l(mutex_);
    voltageDischarge_ = discharge;
    voltageV0_ = v0;
    voltageTauMs_ = std::max(tauMs, 1);
}

int EmulatedUnit::AmpVoltage()
{
    std::lock_guard<std::mutex> l(mutex_);
    return ampVolt100_;
}

// ---------------------------------------------------------------- calibration monitor

void EmulatedUnit::ReadHookCalibration(char, uint32_t, uint32_t)
{
    if (mem_.Get(kCalibrationMonitor) != 1)
        return;
    // The four monitor values follow the entries in use: a fixed share of the range scaled by
    // the gain (100 = 1), plus a thousandth per hard-offset count, plus the soft offset (U 0.5 A,
    // W -0.5 A, DC 1.25 A at 100 A, 48 V at 400 V with gain 100 and no offsets), with a little
    // ripple on the measured ones; then the three soft offsets in use.
    const double share[4] = {0.005, -0.005, 0.0125, 0.12};
    const double ripple = 0.01 * std::uniform_int_distribution<int>(-5, 5)(rng_);
    auto q16 = [](uint16_t hi, uint16_t lo) {
        return static_cast<int32_t>((uint32_t(hi) << 16) | lo) / 65536.0;
    };
    double values[kCalibrationValueCount];
    for (size_t c = 0; c < 4; ++c) {
        const auto &e = calApplied_[c];
        const double gain = (e[3] >> 8) / 100.0;
        const double hard = static_cast<int16_t>(e[2]) * 0.001;
        values[c] = share[c] * q16(e[0], e[1]) * gain + hard + q16(e[4], e[5]) + ripple;
        if (c < 3)
            values[4 + c] = q16(e[4], e[5]);
    }
    for (uint32_t i = 0; i < kCalibrationValueCount; ++i)
        mem_.SetLong(kCalibrationValues.Plus(2 * i), static_cast<int32_t>(values[i] * 65536.0));
}

void EmulatedUnit::HookChannelCommit(char, uint32_t, uint32_t)
{
    const uint16_t c = mem_.Get(kChannelCommit);
    if (c >= 1 && c <= 4) {
        auto &e = calApplied_[size_t(c - 1)];
        mem_.Read(kCalibrationLive.Plus(uint32_t(kCalibrationEntryWords * (c - 1))), e.data(), kCalibrationEntryWords);
        ++stats_.channelCommits;
    }
    mem_.Set(kChannelCommit, 0);
}

std::array<uint16_t, 6> EmulatedUnit::AppliedCalibration(int channel)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (channel < 0 || channel >= 4)
        return {};
    return calApplied_[size_t(channel)];
}

// ---------------------------------------------------------------- serial diagnostics

void EmulatedUnit::HookSerialLoop(char, uint32_t, uint32_t)
{
    const uint16_t v = mem_.Get(kSerialLoop);
    if (v >= 1 && v <= 20) {          // direction + 1: start
        if (!serialLoop_)
            mem_.Fill(kSerialLoopCounts, 0, 2);
        serialLoop_ = true;
        ++stats_.serialTestStarts;
    } else if (v >= 21 && v <= 40) {  // direction + 21: stop
        serialLoop_ = false;
        ++stats_.serialTestStops;
    }
    if ((serialLoop_ || serialMonitor_) && !serialDue_)
        serialDue_ = clock_.NowMs() + 100;
}

void EmulatedUnit::HookSerialMonitor(char, uint32_t, uint32_t)
{
    serialMonitor_ = mem_.Get(kSerialMonitor) != 0;
    if ((serialLoop_ || serialMonitor_) && !serialDue_)
        serialDue_ = clock_.NowMs() + 100;
}

void EmulatedUnit::SerialStep()
{
    if (serialLoop_)
        // Loops; the errors stay 0.
        mem_.Set(kSerialLoopCounts, static_cast<uint16_t>(mem_.Get(kSerialLoopCounts) + 1));
    if (serialMonitor_ && serialTraffic_ == SerialTraffic::Counting) {
        // Four bytes sent (ring A) and four received (ring B).
        for (int ring = 0; ring < 2; ++ring) {
            uint8_t four[4];
            for (uint8_t &b : four)
                b = serialByte_++;
            AppendSerialLocked(ring, four, 4);
        }
    } else if (serialMonitor_ && serialTraffic_ == SerialTraffic::Frames) {
        for (int ring = 0; ring < 2; ++ring) {
            const uint8_t frame[5] = {0x02, 'S', 'P', static_cast<uint8_t>('0' + serialByte_++ % 10), 0x0A};
            AppendSerialLocked(ring, frame, sizeof frame);
        }
    }
    if (!serialLoop_ && !serialMonitor_)
        serialDue_.reset();
}

}  // namespace unitemu

namespace unitemu {

using namespace addr;

void EmulatedUnit::SetSerialTraffic(SerialTraffic traffic)
{
    std::lock_guard<std::mutex> l(mutex_);
    serialTraffic_ = traffic;
}

void EmulatedUnit::AppendSerial(int ring, const std::vector<uint8_t> &bytes)
{
    std::lock_guard<std::mutex> l(mutex_);
    AppendSerialLocked(ring, bytes.data(), bytes.size());
}

void EmulatedUnit::AppendSerialLocked(int ring, const uint8_t *bytes, size_t count)
{
    // First byte of a word high, as the unit keeps its texts.
    const UnitWord posWord = kSerialPositions.Plus(ring == 0 ? 0 : 1);
    const UnitWord base = ring == 0 ? kSerialRings : kSerialRingB;
    uint16_t pos = mem_.Get(posWord) & 0xFF;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        const UnitWord at = base.Plus(pos / 2);
        const uint16_t w = mem_.Get(at);
        mem_.Set(at, pos % 2 == 0 ? static_cast<uint16_t>((w & 0x00FF) | (b << 8))
                                   : static_cast<uint16_t>((w & 0xFF00) | b));
        pos = static_cast<uint16_t>((pos + 1) % 256);
    }
    mem_.Set(posWord, pos);
}

}  // namespace unitemu

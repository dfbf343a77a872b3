#include "EmulatedUnit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>

namespace unitemu {

namespace {

constexpr uint16_t kRunningBit = 0x8000, kStandbyBit = 0x4000, kOriginBit = 0x0200;
constexpr uint16_t kBatteryCode = 99;
constexpr uint32_t kMailbox = 214;          // C: request/status, item, 8 data words
constexpr uint32_t kCommand = 324;          // C
constexpr uint32_t kPostJudgeClear = 143;   // D: area 0 word 13
constexpr uint32_t kPostJudgeResult = 8890; // D
constexpr uint32_t kPostJudgeWait = 691;    // R: ms

uint8_t ToBcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

int HourCode(int hour)
{
    if (hour == 0) return 12;
    if (hour < 12) return hour;
    if (hour == 12) return 32;
    return hour + 8;
}

int HourFromCode(int code)
{
    if (code == 12) return 0;
    if (code >= 1 && code <= 11) return code;
    if (code == 32) return 12;
    return code > 12 ? code - 8 : -1;
}

void PutLong(std::vector<uint16_t> &v, size_t at, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    v[at] = static_cast<uint16_t>(u >> 16);
    v[at + 1] = static_cast<uint16_t>(u & 0xFFFF);
}

int32_t Scaled(double value, double factor)
{
    const double v = value * factor;
    if (!(v > -2147483648.0))   // also NaN
        return v > 0 ? INT32_MAX : INT32_MIN;
    return v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(std::lround(v));
}

void PutText(std::vector<uint16_t> &v, size_t at, const std::string &text, size_t words)
{
    for (size_t w = 0; w < words; ++w) {
        const uint8_t hi = 2 * w < text.size() ? static_cast<uint8_t>(text[2 * w]) : ' ';
        const uint8_t lo = 2 * w + 1 < text.size() ? static_cast<uint8_t>(text[2 * w + 1]) : ' ';
        v[at + w] = static_cast<uint16_t>((hi << 8) | lo);
    }
}

// Mailbox texts and byte fields travel in PC order: first byte in the low byte.
void PutPcBytes(std::array<uint16_t, 8> &item, size_t byteAt, const std::string &bytes)
{
    for (size_t i = 0; i < bytes.size() && byteAt + i < 16; ++i) {
        const size_t pos = byteAt + i;
        uint16_t &w = item[pos / 2];
        const auto b = static_cast<uint8_t>(bytes[i]);
        w = (pos % 2 == 0) ? static_cast<uint16_t>((w & 0xFF00) | b) : static_cast<uint16_t>((w & 0x00FF) | (b << 8));
    }
}

uint8_t ByteSum6(const uint16_t *w)
{
    unsigned s = 0;
    for (int i = 0; i < 3; ++i)
        s += (w[i] >> 8) + (w[i] & 0xFF);
    return static_cast<uint8_t>(s & 0xFF);
}

// A calibration entry: range 16.16, hard offset, (gain << 8) | check.
void PutEntry(std::array<uint16_t, 8> &item, size_t at, double range, int16_t hardOffset, uint8_t gain)
{
    const auto r = static_cast<uint32_t>(static_cast<int32_t>(range * 65536.0));
    item[at] = static_cast<uint16_t>(r >> 16);
    item[at + 1] = static_cast<uint16_t>(r & 0xFFFF);
    item[at + 2] = static_cast<uint16_t>(hardOffset);
    item[at + 3] = static_cast<uint16_t>((gain << 8) | ByteSum6(&item[at]));
}

}  // namespace

EmulatedUnit::EmulatedUnit(int number, Profile profile, const UnitSite &site, IClock &clock,
                           uint32_t seed, std::vector<ExpChannel> channels, int64_t wallClockStart)
    : number_(number), profile_(profile), site_(site), clock_(clock), channels_(std::move(channels)),
      rng_(seed * 7919u + static_cast<uint32_t>(number))
{
    if (wallClockStart != 0) {
        wallStart_ = wallClockStart;
    } else {
        // The unit keeps local time; hold it as if it were UTC so gmtime gives local fields.
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        wallStart_ = static_cast<int64_t>(t) + local.tm_gmtoff;
    }
    clockStart_ = clock_.NowMs();

    hooks_ = {
        {'C', 9, 9, &EmulatedUnit::HookClockSet},
        {'C', 17, 17, &EmulatedUnit::HookReset},
        {'C', kMailbox, kMailbox, &EmulatedUnit::HookMailbox},
        {'C', kCommand, kCommand, &EmulatedUnit::HookCommand},
        {'C', 404, 404, &EmulatedUnit::HookResetToZero},     // channel commit taken
        {'C', 1400, 1400, &EmulatedUnit::HookResetToZero},   // tool type change taken
        {'D', kPostJudgeClear, kPostJudgeClear, &EmulatedUnit::HookPostJudgeClear},
        {'D', kAreaBlocks[0] + 2, kAreaBlocks[0] + 2, &EmulatedUnit::HookAreaAck},
        {'D', kAreaBlocks[1] + 2, kAreaBlocks[1] + 2, &EmulatedUnit::HookAreaAck},
        {'D', kAreaBlocks[2] + 2, kAreaBlocks[2] + 2, &EmulatedUnit::HookAreaAck},
        {'D', kAreaBlocks[3] + 2, kAreaBlocks[3] + 2, &EmulatedUnit::HookAreaAck},
        {'D', 294, 294, &EmulatedUnit::HookRestoreDone},
        {'D', 8588, 8588, &EmulatedUnit::HookOriginStop},
        {'C', 118, 119, &EmulatedUnit::HookRemoteInputs},
        {'D', 51, 51, &EmulatedUnit::HookMultiUnitBlock},    // word 33 of the block at D000018
        {'D', 8594, 8594, &EmulatedUnit::HookVoltageWave},
        {'C', 114, 114, &EmulatedUnit::HookFieldbusQuery},
        {'C', 424, 424, &EmulatedUnit::HookToolRelay},
        {'C', 772, 772, &EmulatedUnit::HookAmpPassThrough},
        {'C', 773, 773, &EmulatedUnit::HookAmpMessage},      // word 3 of the block at C000770
        {'C', 483, 483, &EmulatedUnit::HookSerialLoop},
        {'C', 1000, 1000, &EmulatedUnit::HookSerialMonitor},
    };
    readHooks_ = {
        {'C', 424, 424, &EmulatedUnit::ReadHookToolRelay},
        {'C', 366, 379, &EmulatedUnit::ReadHookCalibration},
    };
    InitMemory();
}

// ---------------------------------------------------------------- starting contents

void EmulatedUnit::InitMemory()
{
    UnitMemory &m = mem_;
    m.Set('R', 10, static_cast<uint16_t>(ProfileTypeWord(profile_)));
    m.Set('R', 11, 0x0103);                                   // hardware v1 = 3, v2 = 1
    m.Set('C', 7, Is80Word() ? 102 : 101);                    // software version
    m.Set('C', 19, static_cast<uint16_t>(((number_ / 10) << 4) | (number_ % 10)));   // ID switches
    m.Set('R', kPostJudgeWait, static_cast<uint16_t>(behaviour_.postJudgeDefaultWaitMs));
    if (Is80Word())
        m.Set('D', 10, 10200);                                // version word (below 10200: "Version difference")

    // Tool record: valid, named.
    m.Set('R', 680, 1);
    m.SetText('R', 218, "TOOL-A", 8);
    m.SetLong('R', 200, 50000);                               // capacity x1000
    // Programs 1 and 2 in use, a few steps each, stamped and named.
    for (int n = 1; n <= 2; ++n) {
        const uint32_t base = 700 + 1056u * uint32_t(n - 1);
        for (uint32_t s = 0; s < 3; ++s) {
            m.Set('R', base + 8 * s, static_cast<uint16_t>(s + 1));          // step kind
            m.SetLong('R', base + 8 * s + 2, static_cast<int32_t>(1000 * (s + 1) * n));
            m.SetLong('R', base + 8 * s + 4, static_cast<int32_t>(500 * (s + 1)));
        }
        m.SetText('R', 1724 + 1056u * uint32_t(n - 1), "TOOL-A", 8);
        m.Set('R', 47068 + uint32_t(n - 1), 1);
        const uint32_t stamp = (24u % 64) | (3u << 6) | (15u << 10) | (12u << 15) | (45u << 20) | (59u << 26);
        m.Set('R', 47000 + 2u * uint32_t(n - 1), static_cast<uint16_t>(stamp & 0xFFFF));   // low word first
        m.Set('R', 47001 + 2u * uint32_t(n - 1), static_cast<uint16_t>(stamp >> 16));
    }
    // Judge table 1: item 0 (x1) and item 1 (x100) in use.
    m.Set('R', kJudgeTables + 0, 0x0100 | 0);
    m.Set('R', kJudgeTables + 1, 0x0000);
    m.SetLong('R', kJudgeTables + 2, 0);
    m.SetLong('R', kJudgeTables + 4, 100);
    m.Set('R', kJudgeTables + 6, 0x0100 | 1);
    m.Set('R', kJudgeTables + 7, 0x0100);
    m.SetLong('R', kJudgeTables + 8, 1000);
    m.SetLong('R', kJudgeTables + 10, 2000);
    // Zone table 1: four points on each line, range 10..40 mm.
    for (uint32_t p = 0; p < 4; ++p) {
        m.SetLong('R', kZoneTables + 4 * p, static_cast<int32_t>(1000 * (p + 1)));
        m.SetLong('R', kZoneTables + 4 * p + 2, static_cast<int32_t>(1500 + 500 * p));
        m.SetLong('R', kZoneTables + 256 + 4 * p, static_cast<int32_t>(1000 * (p + 1)));
        m.SetLong('R', kZoneTables + 256 + 4 * p + 2, static_cast<int32_t>(200 * p));
    }
    m.Set('R', kZoneTables + 512, 4);
    m.Set('R', kZoneTables + 513, 4);
    m.SetLong('R', kZoneTables + 514, 1000);
    m.SetLong('R', kZoneTables + 516, 4000);
    // Program tables: a Home table and one position.
    m.SetLong('R', 46630, 1000);
    m.SetLong('R', 46420, 2500);
    m.SetLong('R', 47100, 0);
    // Wave settings: Exp channels from the first two listed codes.
    const int e1 = channels_.size() > 0 ? channels_[0].code : 0;
    const int e2 = channels_.size() > 1 ? channels_[1].code : 1;
    m.Set('R', 47145, static_cast<uint16_t>(((e1 & 0xFF) << 8) | (e2 & 0xFF)));
    m.Set('R', 47200, 1);
    m.Set('R', 47205, 0x0102);
    m.Set('R', 536005, 1);
    // Maintenance figures.
    m.SetLong('R', 132, 12345);
    m.SetLong('R', 47236, 4321);
    m.SetLong('R', 47248, 1500);

    // Mailbox items.
    auto &i0 = items_[0];
    PutPcBytes(i0, 0, std::string("\x03\x01", 2));
    char serial[16];
    std::snprintf(serial, sizeof serial, "SN%08d", number_);
    PutPcBytes(i0, 2, std::string(serial, 10));
    i0[6] = 0; i0[7] = 1200;                                  // AC-ON hours
    auto &i1 = items_[1];
    PutPcBytes(i1, 0, std::string("\x24\x03\x15\x00", 4));   // production date 24-03-15
    i1[2] = 0; i1[3] = 4321;                                  // total operations
    PutPcBytes(i1, 8, std::string("\x24\x04\x01\x00", 4));   // correction date
    i1[6] = 0; i1[7] = 800;                                   // FAN hours
    auto &i2 = items_[2];
    PutPcBytes(i2, 0, std::string("\x24\x05\x01\x00", 4));   // battery exchange date
    i2[2] = 0; i2[3] = 12345;                                 // backup minutes
    i2[4] = 0; i2[5] = 1500;                                  // moved distance x1000
    auto &i3 = items_[3];
    i3[0] = static_cast<uint16_t>(site_.a);
    i3[1] = static_cast<uint16_t>(site_.b);
    i3[2] = static_cast<uint16_t>(site_.c);
    for (size_t p = 0; p < 4; ++p) {
        const uint16_t port = p < site_.ports.size() ? site_.ports[p] : static_cast<uint16_t>(5004 + p);
        i3[3 + p] = static_cast<uint16_t>((port << 8) | (port >> 8));
    }
    PutEntry(items_[4], 0, 400.0, 12, 100);
    for (int k = 0; k < 4; ++k) {
        PutEntry(items_[5 + 2 * k], 0, 10.0 * (k + 1), 3, 100);
        PutEntry(items_[5 + 2 * k], 4, 10.0 * (k + 1), -2, 100);
        PutEntry(items_[6 + 2 * k], 0, 20.0 * (k + 1), 1, 100);
        PutEntry(items_[6 + 2 * k], 4, 10.0 * (k + 1), -2, 100);
    }
    for (int i = 13; i < kMailboxItems; ++i)
        items_[i].fill(0x2020);

    // A history of three alarms, then a clean state.
    const int64_t now = UnitSeconds();
    const int codes[3] = {16, 38, 14};
    for (uint32_t p = 0; p < 3; ++p) {
        uint16_t bcd[3];
        Bcd(now - 3600 * (3 - int64_t(p)), bcd);
        const uint32_t at = kAlarmHistory + 6 * p;
        m.Set('R', at, static_cast<uint16_t>(codes[p]));
        m.Write('R', at + 1, bcd, 3);
        m.SetLong('R', at + 4, static_cast<int32_t>(p + 1));
    }
    m.Set('R', kAlarmPointer, 3);
    PublishStatus();
    RefreshClock();
}

// ---------------------------------------------------------------- clock

int64_t EmulatedUnit::UnitSeconds() const
{
    return wallStart_ + (clock_.NowMs() - clockStart_) / 1000 + clockOffset_;
}

void EmulatedUnit::Bcd(int64_t seconds, uint16_t out[3]) const
{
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
    mem_.Write('C', 13, bcd, 3);
}

// ---------------------------------------------------------------- status

void EmulatedUnit::PublishStatus()
{
    UnitMemory &m = mem_;
    const uint16_t bits = static_cast<uint16_t>((running_ ? kRunningBit : 0) | (standby_ ? kStandbyBit : 0) |
                                                (origin_ ? kOriginBit : 0));
    const uint16_t batteryCode = battery_ ? kBatteryCode : 0;
    // D000001.. status block and D000000.. run-state block share their words.
    m.Set('D', 1, bits);
    m.Set('D', 2, static_cast<uint16_t>(error_));
    m.Set('D', 8, running_ ? 0x0010 : 0);
    if (!Is80Word())
        m.Set('D', 10, static_cast<uint16_t>(program_));   // 80-word: the version word, set once
    m.Set('D', 12, batteryCode);
    // Detail words.
    m.Set('C', 339, error_ == 16 ? static_cast<uint16_t>(sub_) : 0);
    if (error_ == 38)
        m.Set('C', 760, static_cast<uint16_t>(sub_));
    m.Set('D', 8550, error_ == 14 && step_ > 0 ? static_cast<uint16_t>(step_ - 1) : 0);
    // Remote inputs read back: bit 7 while a start cannot be taken.
    const uint16_t in = m.Get('C', 119);
    const bool blocked = running_ || origin_ || error_ != 0;
    m.Set('C', 119, static_cast<uint16_t>(blocked ? (in | 0x80) : (in & ~0x80)));
    // Remote output "started" (C000166-167 bit 4): on while running and for a hold time after.
    const bool started = running_ || holdDue_.has_value();
    m.Set('C', 167, started ? static_cast<uint16_t>(m.Get('C', 167) | 0x10)
                            : static_cast<uint16_t>(m.Get('C', 167) & ~0x10));
    if (!Is80Word())
        return;
    for (uint32_t base : kAreaBlocks) {
        m.Set('D', base + 7, static_cast<uint16_t>(error_));
        m.Set('D', base + 8, static_cast<uint16_t>(sub_));
        m.Set('D', base + 9, bits);
        m.Set('D', base + 10, static_cast<uint16_t>(((program_ & 0xFF) << 8) | batteryCode));
    }
}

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

void EmulatedUnit::SetAlarm(int error, int sub, int step)
{
    std::lock_guard<std::mutex> l(mutex_);
    error_ = error;
    sub_ = error != 0 ? sub : 0;
    step_ = error != 0 ? step : 0;
    if (error != 0) {
        ++stats_.alarms;
        uint32_t p = mem_.Get('R', kAlarmPointer);
        if (p >= 100)
            p = 0;
        uint16_t bcd[3];
        Bcd(UnitSeconds(), bcd);
        const uint32_t at = kAlarmHistory + 6 * p;
        mem_.Set('R', at, static_cast<uint16_t>(error));
        mem_.Write('R', at + 1, bcd, 3);
        mem_.SetLong('R', at + 4, sub);
        mem_.Set('R', kAlarmPointer, static_cast<uint16_t>((p + 1) % 100));
    }
    PublishStatus();
}

int EmulatedUnit::Error()
{
    std::lock_guard<std::mutex> l(mutex_);
    return error_;
}

// ---------------------------------------------------------------- memory for tests

std::vector<uint16_t> EmulatedUnit::ReadWords(char device, uint32_t address, uint32_t count)
{
    std::lock_guard<std::mutex> l(mutex_);
    std::vector<uint16_t> out(count, 0);
    if (device == 'C')
        RefreshClock();
    mem_.Read(device, address, out.data(), count);
    return out;
}

uint16_t EmulatedUnit::ReadWord(char device, uint32_t address) { return ReadWords(device, address, 1)[0]; }

int32_t EmulatedUnit::ReadLong(char device, uint32_t address)
{
    const auto w = ReadWords(device, address, 2);
    return static_cast<int32_t>((uint32_t(w[0]) << 16) | w[1]);
}

bool EmulatedUnit::WriteWords(char device, uint32_t address, const std::vector<uint16_t> &words, bool runHooks)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (words.empty() || !UnitMemory::Contains(device, address, static_cast<uint32_t>(words.size())))
        return false;
    mem_.Write(device, address, words.data(), static_cast<uint32_t>(words.size()));
    if (runHooks)
        RunHooks(device, address, address + static_cast<uint32_t>(words.size()) - 1);
    return true;
}

void EmulatedUnit::WithMemory(const std::function<void(UnitMemory &)> &f)
{
    std::lock_guard<std::mutex> l(mutex_);
    f(mem_);
}

std::array<uint16_t, 8> EmulatedUnit::MailboxItem(int item)
{
    std::lock_guard<std::mutex> l(mutex_);
    if (item < 0 || item >= kMailboxItems)
        return {};
    return items_[size_t(item)];
}

// ---------------------------------------------------------------- options and figures

void EmulatedUnit::SetFaults(const UnitFaults &f) { std::lock_guard<std::mutex> l(mutex_); faults_ = f; }
UnitFaults EmulatedUnit::Faults() { std::lock_guard<std::mutex> l(mutex_); return faults_; }
void EmulatedUnit::EditFaults(const std::function<void(UnitFaults &)> &f) { std::lock_guard<std::mutex> l(mutex_); f(faults_); }

void EmulatedUnit::SetBehaviour(const UnitBehaviour &b)
{
    std::lock_guard<std::mutex> l(mutex_);
    behaviour_ = b;
}

UnitBehaviour EmulatedUnit::Behaviour() { std::lock_guard<std::mutex> l(mutex_); return behaviour_; }
UnitStats EmulatedUnit::Stats() { std::lock_guard<std::mutex> l(mutex_); return stats_; }
void EmulatedUnit::ResetStats() { std::lock_guard<std::mutex> l(mutex_); stats_ = UnitStats{}; }

bool EmulatedUnit::Fire(FaultChance &c)
{
    if (c.next > 0) {
        --c.next;
        return true;
    }
    if (c.probability <= 0.0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < c.probability;
}

// ---------------------------------------------------------------- timers

void EmulatedUnit::Tick()
{
    std::lock_guard<std::mutex> l(mutex_);
    TickLocked(clock_.NowMs());
}

void EmulatedUnit::TickLocked(int64_t now)
{
    if (commandDue_ && now >= *commandDue_)
        CompleteCommand();
    if (mailboxDue_ && now >= *mailboxDue_)
        CompleteMailbox();
    if (postJudge_ && now >= postJudgeDeadline_) {
        ++stats_.postJudgeTimeouts;
        for (uint32_t base : kAreaBlocks)
            mem_.Set('D', base + 13, 0);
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
        // The addresses in use are the configured ones (R000016/018/020).
        for (uint32_t i = 0; i < 6; ++i)
            mem_.Set('C', 800 + i, mem_.Get('R', 16 + i));
        mem_.Set('C', 114, 0);
    }
    while (serialDue_ && now >= *serialDue_) {
        SerialStep();
        *serialDue_ += 100;
    }
    // A pressing that asks for post-judgement keeps the gap after the last answer, like a
    // queued one.
    const bool autoAsks = Is80Word() && (autoPostJudge_ > 0 || faults_.postJudgeNumber > 0);
    if (autoOn_ && now >= autoDue_ && !postJudge_ && queued_.empty() && !(autoAsks && now < queuedRequestDue_)) {
        const int total = std::max(1, autoMix_.ok + autoMix_.ng + autoMix_.alarm);
        const int pick = std::uniform_int_distribution<int>(0, total - 1)(rng_);
        PressSpec spec;
        spec.program = program_;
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
        autoDue_ += std::max(1, autoPeriodMs_ + jitter);
        if (autoDue_ <= now)
            autoDue_ = now + std::max(1, autoPeriodMs_);   // no burst after a stall
    }
}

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
    TickLocked(clock_.NowMs());
    return PressLocked(spec);
}

int EmulatedUnit::PressLocked(const PressSpec &spec)
{
    if (postJudge_ || !queued_.empty()) {
        queued_.push_back(spec);   // in order, behind those already waiting
        PressQueued(clock_.NowMs());
        return 0;
    }
    return PressNow(spec);
}

int EmulatedUnit::PressNow(const PressSpec &spec)
{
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
    if (askPostJudge) {
        // A request never carries 0 samples or a number of 0x8000 or more (fault options aside).
        s.samples = std::max(s.samples, 1);
        s.postJudge = std::clamp(s.postJudge, 1, 0x7FFF);
    }
    std::vector<uint16_t> wave;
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

void EmulatedUnit::BuildWave(const PressSpec &in, int index, std::vector<uint16_t> &wave)
{
    PressSpec s = in;
    // Values the PC rejects are never produced: keep every field inside its range.
    s.program = std::clamp(s.program, 1, 31);
    s.judgeTable = std::clamp(s.judgeTable, 1, 32);
    s.zoneTable = std::clamp(s.zoneTable, 0, 31);
    s.lastStep = std::clamp(s.lastStep, 1, 128);
    s.samples = std::clamp(s.samples, 0, 1000);

    const size_t nw = size_t(NumericalWords());
    wave.assign(size_t(WaveWords()), 0);
    const size_t judge = nw, header = nw + 96, box = nw + 108, load = nw + 116, stroke = nw + 2116,
                 exp1 = nw + 4116, exp2 = nw + 6116;

    // Samples: stroke rises linearly, load with its square; Exp channels a sine.
    const uint16_t choice = mem_.Get('R', 47145);
    const int code1 = s.exp1 >= 0 ? s.exp1 : (choice >> 8);
    const int code2 = s.exp2 >= 0 ? s.exp2 : (choice & 0xFF);
    auto scaleOf = [this](int code) {
        for (const auto &c : channels_)
            if (c.code == code)
                return c.scaleIndex;
        return 0;
    };
    auto encodeExp = [](double v, int scaleIndex) {
        static const double kFactor[5] = {65536.0, 1.0, 10.0, 100.0, 1000.0};
        const int k = (scaleIndex >= 0 && scaleIndex <= 4) ? scaleIndex : 0;
        return Scaled(v, kFactor[k]);
    };
    const int scale1 = scaleOf(code1), scale2 = scaleOf(code2);
    const int n = s.samples;
    for (int i = 0; i < n; ++i) {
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
    PutLong(wave, box + 0, 0);
    PutLong(wave, box + 2, Scaled(s.peakLoad * 1.2, 100));
    PutLong(wave, box + 4, 0);
    PutLong(wave, box + 6, Scaled(s.peakStroke * 1.2, 100));
    mem_.Read('R', kJudgeTables + 96u * uint32_t(s.judgeTable - 1), &wave[judge], 96);

    // Numerical block.
    std::vector<uint16_t> &b = wave;
    b[0] = static_cast<uint16_t>((number_ << 8) | s.program);
    b[1] = static_cast<uint16_t>(index);
    uint16_t bcd[3];
    Bcd(UnitSeconds(), bcd);
    b[2] = bcd[0]; b[3] = bcd[1]; b[4] = bcd[2];
    b[5] = static_cast<uint16_t>(s.lastStep);
    const double rate = s.peakStroke > 0 ? s.peakLoad / s.peakStroke : 0.0;
    PutLong(b, 6, Scaled(s.peakLoad, 100));
    PutLong(b, 8, Scaled(s.peakStroke, 100));
    PutLong(b, 10, Scaled(rate, 100));
    PutLong(b, 12, Scaled(s.peakLoad * 0.95, 100));
    PutLong(b, 14, Scaled(s.peakStroke * 0.99, 100));
    PutLong(b, 16, Scaled(rate * 0.9, 100));
    PutLong(b, 18, Scaled(0.05, 100));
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
    if (nw > 60) {
        std::string serial = s.serialNo;
        if (serial.empty())
            serial = "SN" + std::to_string(index);
        PutText(b, 60, serial, 8);
        PutText(b, 68, s.workPos, 4);
        PutLong(b, 72, number_);                             // Utility1: station
        b[77] = 0;
        b[78] = 0;
    }
}

void EmulatedUnit::RaisePostJudge(PendingPress &&p)
{
    const size_t nw = size_t(NumericalWords());
    const size_t load = nw + 116, stroke = nw + 2116;
    const int count = static_cast<int>(p.wave[nw + 96 + 2]);   // wave header word 2
    mem_.SetLong('D', 8308, static_cast<int32_t>((uint32_t(p.wave[8]) << 16) | p.wave[9]));   // P.Stroke
    mem_.Set('D', 279, static_cast<uint16_t>(faults_.postJudgeCount >= 0 ? faults_.postJudgeCount : count));
    mem_.Write('D', 300, &p.wave[load], 2000);
    mem_.Write('D', 2300, &p.wave[stroke], 2000);
    const int number = faults_.postJudgeNumber >= 0 ? faults_.postJudgeNumber : p.number;
    for (uint32_t base : kAreaBlocks)
        mem_.Set('D', base + 13, static_cast<uint16_t>(number));
    postJudgeDeadline_ = clock_.NowMs() + (mem_.Get('R', kPostJudgeWait) != 0 ? mem_.Get('R', kPostJudgeWait)
                                                                             : behaviour_.postJudgeDefaultWaitMs);
    ++stats_.postJudgeRequests;
    postJudge_ = std::move(p);
}

void EmulatedUnit::FinishPostJudge(int16_t result)
{
    PendingPress p = std::move(*postJudge_);
    postJudge_.reset();
    p.wave[77] = static_cast<uint16_t>(p.number);
    p.wave[78] = static_cast<uint16_t>(result);
    Commit(p.spec, p.wave);
    queuedRequestDue_ = clock_.NowMs() + std::max(0, behaviour_.postJudgeGapMs);
    PressQueued(clock_.NowMs());
}

bool EmulatedUnit::AsksPostJudge(const PressSpec &spec) const
{
    return Is80Word() && (spec.postJudge > 0 || faults_.postJudgeNumber > 0);
}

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

void EmulatedUnit::Commit(const PressSpec &spec, std::vector<uint16_t> &wave)
{
    ++stats_.pressings;
    ++pressCount_;
    const uint32_t nw = uint32_t(NumericalWords()), ww = uint32_t(WaveWords());
    AdvanceRing(kNumericalPointers, NumericalCount(), kNumericalRing, nw, wave.data(), nw, 3,
                stats_.lostNumerical, kNumericalPointers + 1);
    const int every = std::max(1, behaviour_.waveEvery);
    if (pressCount_ % uint64_t(every) == 0) {
        ++stats_.waves;
        AdvanceRing(kWavePointers, kWaveCount, kWaveRing, ww, wave.data(), ww, 4, stats_.lostWaves,
                    kWavePointers + 1);
    }
    if (spec.judgeFlags & (kJudgeNg | kJudgeAlarm)) {
        ++stats_.ngWaves;
        AdvanceRing(kNgPointers, kNgWaveCount, kNgWaveRing, ww, wave.data(), ww, -1, nullptr, 0);
    }
}

void EmulatedUnit::AdvanceRing(uint32_t pointerWord, int count, uint32_t ringStart, uint32_t entryWords,
                               const uint16_t *entry, uint32_t entryLength, int areaPointerWord,
                               uint64_t *lost, uint32_t legacyReadWord)
{
    // The pointer words are the one source of truth (a restore may have rewritten them).
    uint32_t w = mem_.Get('R', pointerWord);
    if (w >= uint32_t(count))
        w = 0;
    if (lost) {
        // Overrun: with count - 1 entries unread the PC would see none after this one.
        auto countLost = [&](uint32_t r, uint64_t &figure) {
            if (r < uint32_t(count) && (w + uint32_t(count) - r) % uint32_t(count) == uint32_t(count - 1))
                figure += uint64_t(count);
        };
        if (Is80Word()) {
            for (size_t k = 0; k < 4; ++k)
                countLost(mem_.Get('D', kAreaBlocks[k] + uint32_t(areaPointerWord - 3)), lost[k]);
        } else {
            countLost(mem_.Get('R', legacyReadWord), lost[0]);
        }
    }
    mem_.Write('R', ringStart + w * entryWords, entry, entryLength);
    const uint32_t next = (w + 1) % uint32_t(count);
    if (next == 0)
        mem_.Set('R', pointerWord + 2, 1);
    mem_.Set('R', pointerWord, static_cast<uint16_t>(next));
    if (Is80Word() && areaPointerWord >= 0)
        for (uint32_t base : kAreaBlocks)
            mem_.Set('D', base + uint32_t(areaPointerWord), static_cast<uint16_t>(next));
}

// ---------------------------------------------------------------- frames

bool EmulatedUnit::Refused(char device, uint32_t first, uint32_t last) const
{
    if (faults_.nakAllWrites)
        return true;
    for (const auto &r : faults_.nakRanges)
        if (r.device == device && first <= r.last && r.first <= last)
            return true;
    return false;
}

void EmulatedUnit::RunHooks(char device, uint32_t first, uint32_t last)
{
    writeFirst_ = first;
    writeLast_ = last;
    for (const auto &h : hooks_)
        if (h.device == device && first <= h.last && h.first <= last)
            (this->*h.hook)(device, std::max(first, h.first), std::min(last, h.last));
}

void EmulatedUnit::RunReadHooks(char device, uint32_t first, uint32_t last)
{
    for (const auto &h : readHooks_)
        if (h.device == device && first <= h.last && h.first <= last)
            (this->*h.hook)(device, std::max(first, h.first), std::min(last, h.last));
}

void EmulatedUnit::HandleDatagram(const uint8_t *bytes, size_t size, uint32_t fromAddress, uint16_t fromPort,
                                  bool viaBroadcast, std::vector<Outgoing> &out)
{
    std::lock_guard<std::mutex> l(mutex_);
    stats_.bytesIn += size;
    if (faults_.offline) {
        ++stats_.offlineIgnored;
        return;
    }
    if (Fire(faults_.dropRequest)) {
        ++stats_.droppedRequests;
        return;
    }
    TickLocked(clock_.NowMs());

    Request rq;
    if (ParseRequest(bytes, size, rq) != FrameStatus::Ok) {
        ++stats_.badFrames;
        return;
    }
    const bool broadcast = rq.write && rq.station == kBroadcastStation;
    if ((viaBroadcast && !broadcast) || (!broadcast && rq.station != number_)) {
        ++stats_.wrongStation;
        return;
    }
    if (behaviour_.strictNet && rq.net != site_.c) {
        ++stats_.wrongNet;
        return;
    }

    const int64_t now = clock_.NowMs();
    const bool retry = rq.write && !broadcast && behaviour_.retryWindowMs > 0 && lastWrite_.valid &&
                       lastWrite_.fromAddress == fromAddress && lastWrite_.fromPort == fromPort &&
                       now - lastWrite_.atMs <= behaviour_.retryWindowMs &&
                       lastWrite_.bytes.size() == size && std::equal(bytes, bytes + size, lastWrite_.bytes.begin());
    if (!retry)
        lastWrite_.valid = false;   // any other frame ends the chance of a retry

    std::vector<uint8_t> answer;
    if (!rq.write) {
        ++stats_.readsIn;
        if (!UnitMemory::Contains(rq.device, rq.address, rq.count)) {
            ++stats_.badReadAddress;   // no error answer exists for reads
            return;
        }
        if (rq.device == 'C')
            RefreshClock();
        RunReadHooks(rq.device, rq.address, rq.address + rq.count - 1);
        uint16_t words[kMaxFrameWords + 1];
        mem_.Read(rq.device, rq.address, words, rq.count);
        uint16_t count = rq.count;
        if (Fire(faults_.badLength))
            words[count++] = 0;
        uint8_t station = static_cast<uint8_t>(number_);
        uint8_t seq = rq.seq;
        if (Fire(faults_.wrongStation))
            station = static_cast<uint8_t>(station + 1);
        if (Fire(faults_.wrongSequence))
            seq = static_cast<uint8_t>(seq + 1);
        answer = EncodeReadAnswer(station, rq.net, seq, words, count);
        if (Fire(faults_.badChecksum))
            answer.back() = static_cast<uint8_t>(answer.back() ^ 0x5A);
        ++stats_.readAnswers;
    } else {
        broadcast ? ++stats_.broadcastsIn : ++stats_.writesIn;
        const uint32_t last = rq.address + rq.count - 1;
        bool ok = true;
        if (retry) {
            // Already applied: storing it again could undo what the unit did since (a command
            // register back to 0), and its hooks would start a command or a run twice.
            ++stats_.retriedWrites;
            lastWrite_.atMs = now;
        } else {
            ok = UnitMemory::Contains(rq.device, rq.address, rq.count) && !Refused(rq.device, rq.address, last);
            if (ok) {
                for (uint16_t i = 0; i < rq.count; ++i)
                    mem_.Set(rq.device, rq.address + i, rq.Word(i));
                RunHooks(rq.device, rq.address, last);
                if (!broadcast) {
                    lastWrite_.valid = true;
                    lastWrite_.fromAddress = fromAddress;
                    lastWrite_.fromPort = fromPort;
                    lastWrite_.atMs = now;
                    lastWrite_.bytes.assign(bytes, bytes + size);
                }
            }
        }
        if (broadcast)
            return;   // applied, never answered
        ok ? ++stats_.acks : ++stats_.naks;
        uint8_t seq = rq.seq;
        if (Fire(faults_.wrongSequence))
            seq = static_cast<uint8_t>(seq + 1);
        answer = EncodeWriteAnswer(ok, seq);
    }

    Outgoing o;
    o.bytes = std::move(answer);
    o.toAddress = fromAddress;
    o.toPort = fromPort;
    o.delayMs = faults_.delayMs + (faults_.jitterMs > 0 ? std::uniform_int_distribution<int>(0, faults_.jitterMs)(rng_) : 0);
    o.fromOtherAddress = Fire(faults_.otherAddress);
    if (Fire(faults_.dropAnswer)) {
        ++stats_.droppedAnswers;
        return;
    }
    if (held_) {
        held_->delayMs = o.delayMs;
        stats_.bytesOut += held_->bytes.size();
        out.push_back(std::move(*held_));
        held_.reset();
    }
    if (Fire(faults_.lateAnswer)) {
        ++stats_.lateAnswers;
        held_ = std::move(o);
        return;
    }
    stats_.bytesOut += o.bytes.size();
    out.push_back(o);
    if (Fire(faults_.duplicateAnswer)) {
        ++stats_.duplicateAnswers;
        stats_.bytesOut += o.bytes.size();
        out.push_back(std::move(o));
    }
}

// ---------------------------------------------------------------- write hooks

void EmulatedUnit::HookClockSet(char, uint32_t, uint32_t)
{
    if (mem_.Get('C', 9) != 1)
        return;
    uint16_t w[3];
    mem_.Read('C', 10, w, 3);
    std::tm tm{};
    tm.tm_year = 2000 + FromBcd(static_cast<uint8_t>(w[0] >> 8)) - 1900;
    tm.tm_mon = FromBcd(static_cast<uint8_t>(w[0] & 0xFF)) - 1;
    tm.tm_mday = FromBcd(static_cast<uint8_t>(w[1] >> 8));
    tm.tm_hour = HourFromCode(FromBcd(static_cast<uint8_t>(w[1] & 0xFF)));
    tm.tm_min = FromBcd(static_cast<uint8_t>(w[2] >> 8));
    tm.tm_sec = FromBcd(static_cast<uint8_t>(w[2] & 0xFF));
    const bool valid = tm.tm_mon >= 0 && tm.tm_mon < 12 && tm.tm_mday >= 1 && tm.tm_mday <= 31 &&
                       tm.tm_hour >= 0 && tm.tm_hour < 24 && tm.tm_min < 60 && tm.tm_sec < 60;
    if (valid) {
        const int64_t target = static_cast<int64_t>(timegm(&tm));
        clockOffset_ += target - UnitSeconds();
        ++stats_.clockSets;
        RefreshClock();
    }
    mem_.Set('C', 9, 0);
}

void EmulatedUnit::HookReset(char, uint32_t, uint32_t)
{
    // Arrives three times by broadcast: every action here is idempotent.
    const uint16_t v = mem_.Get('C', 17);
    if (v == 1)
        battery_ = false;
    else if (v == 2)
        error_ = sub_ = step_ = 0;
    else
        return;
    ++stats_.resets;
    PublishStatus();
    mem_.Set('C', 17, 0);
}

void EmulatedUnit::HookCommand(char, uint32_t, uint32_t)
{
    const uint16_t code = mem_.Get('C', kCommand);
    ++stats_.commands;
    commandDue_.reset();
    if (code == 0 || faults_.commandBusyForever)
        return;
    commandCode_ = code;
    commandRefuse_ = faults_.refuseAllCommands || faults_.refuseCommands.count(code) != 0;
    if (behaviour_.commandDelayMs <= 0)
        CompleteCommand();
    else
        commandDue_ = clock_.NowMs() + behaviour_.commandDelayMs;
}

void EmulatedUnit::CompleteCommand()
{
    commandDue_.reset();
    if (mem_.Get('C', kCommand) != commandCode_)
        return;   // the PC has written something else meanwhile
    if (commandRefuse_) {
        uint16_t shown = behaviour_.refusalCode;
        if (shown == 0 || shown == commandCode_)
            shown = static_cast<uint16_t>(commandCode_ ^ 0x8000);
        mem_.Set('C', kCommand, shown);
        ++stats_.commandsRefused;
        return;
    }
    mem_.Set('C', kCommand, 0);
    ++stats_.commandsDone;
}

void EmulatedUnit::HookMailbox(char, uint32_t, uint32_t)
{
    const uint16_t request = mem_.Get('C', kMailbox);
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
    const uint16_t request = mem_.Get('C', kMailbox);
    const uint16_t item = mem_.Get('C', kMailbox + 1);
    if (request != 1 && request != 2)
        return;
    uint16_t data[8];
    mem_.Read('C', kMailbox + 2, data, 8);
    bool refused = item >= kMailboxItems || faults_.refuseItems.count(item) != 0;
    // Maintenance items change only under maintenance access.
    if (!refused && request == 2 && item <= 2 && mem_.Get('C', 232) != 1)
        refused = true;
    if (!refused && request == 2 && behaviour_.verifyCheckBytes && item >= 4 && item <= 12) {
        const bool first = (data[3] & 0xFF) == ByteSum6(&data[0]);
        const bool second = item == 4 || (data[7] & 0xFF) == ByteSum6(&data[4]);
        refused = !first || !second;
    }
    if (refused) {
        mem_.Set('C', kMailbox, 0xFFFF);
        ++stats_.mailboxRefused;
        return;
    }
    auto &store = items_[item];
    if (request == 1)
        mem_.Write('C', kMailbox + 2, store.data(), 8);
    else
        std::copy(data, data + 8, store.begin());   // item 3 is stored, never applied to the sockets
    mem_.Set('C', kMailbox, 0);
    ++stats_.mailboxDone;
}

void EmulatedUnit::HookPostJudgeClear(char, uint32_t, uint32_t)
{
    if (mem_.Get('D', kPostJudgeClear) != 0 || !postJudge_)
        return;
    if (!faults_.strictAreaClear)
        for (uint32_t base : kAreaBlocks)
            mem_.Set('D', base + 13, 0);
    ++stats_.postJudgeAnswers;
    FinishPostJudge(static_cast<int16_t>(mem_.Get('D', kPostJudgeResult)));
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
    if (mem_.Get('D', 294) != 1)
        return;
    // A restore rewrites the ring pointers: take them as they now stand.
    auto resync = [this](uint32_t pointerWord, int count, uint32_t areaWord) {
        uint16_t w = mem_.Get('R', pointerWord);
        if (w >= count) {
            w = 0;
            mem_.Set('R', pointerWord, 0);
        }
        if (Is80Word())
            for (uint32_t base : kAreaBlocks)
                mem_.Set('D', base + areaWord, w);
    };
    resync(kNumericalPointers, NumericalCount(), 3);
    resync(kWavePointers, kWaveCount, 4);
    if (mem_.Get('R', kNgPointers) >= kNgWaveCount)
        mem_.Set('R', kNgPointers, 0);
    if (mem_.Get('R', kAlarmPointer) >= 100)
        mem_.Set('R', kAlarmPointer, 0);
    PublishStatus();
    mem_.Set('D', 294, 0);
}

void EmulatedUnit::HookResetToZero(char device, uint32_t first, uint32_t last)
{
    for (uint32_t a = first; a <= last; ++a)
        mem_.Set(device, a, 0);
}

}  // namespace unitemu

namespace unitemu {

// ---------------------------------------------------------------- remote run control

void EmulatedUnit::HookRemoteInputs(char, uint32_t, uint32_t)
{
    // Inputs act only under remote enable; the start is latched on the write itself
    // because the PC drops the enable right after.
    if (mem_.Get('D', 0) != 1)
        return;
    const uint32_t in = (uint32_t(mem_.Get('C', 118)) << 16) | mem_.Get('C', 119);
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
    if (mem_.Get('D', 51) != 1 || mem_.Get('D', 0) != 1)
        return;
    const uint16_t word = mem_.Get('D', 18 + uint32_t(number_ - 1));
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
    if (program >= 1 && program <= 31)
        program_ = program;
    mem_.Set('D', 8598, static_cast<uint16_t>((program_ << 8) | 1));
    runDue_ = clock_.NowMs() + behaviour_.runMs;
    holdDue_.reset();
    ++stats_.remoteStarts;
    PublishStatus();
}

void EmulatedUnit::StopRun()
{
    if (!running_)
        return;
    running_ = false;
    runDue_.reset();
    holdDue_ = clock_.NowMs() + behaviour_.startHoldMs;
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
    mem_.Set('D', 8598, static_cast<uint16_t>((program_ << 8) | spec.lastStep));
    PublishStatus();
    PressLocked(spec);
}

void EmulatedUnit::HookOriginStop(char, uint32_t, uint32_t)
{
    if (mem_.Get('D', 8588) == 0)
        return;
    if (origin_) {
        origin_ = false;
        originDue_.reset();
        PublishStatus();
    }
    mem_.Set('D', 8588, 0);
}

// ---------------------------------------------------------------- recorded monitors

void EmulatedUnit::HookVoltageWave(char, uint32_t, uint32_t)
{
    if (mem_.Get('D', 8594) != 1)
        return;
    if (behaviour_.voltageWaveDelayMs <= 0)
        RecordVoltageWave();
    else
        voltageDue_ = clock_.NowMs() + behaviour_.voltageWaveDelayMs;
}

void EmulatedUnit::RecordVoltageWave()
{
    voltageDue_.reset();
    constexpr uint32_t kBase = 536000;
    constexpr int kSamples = 1000;
    mem_.Set('R', kBase, 1);
    mem_.Set('R', kBase + 1, kSamples);
    uint16_t bcd[3];
    Bcd(UnitSeconds(), bcd);
    mem_.Write('R', kBase + 2, bcd, 3);
    // w5 is the unit's voltage wave setting and stays as set; w6..7 unused.
    for (int i = 0; i < kSamples; ++i) {
        const double v = 48.0 + 1.5 * std::sin(6.283185307 * i / 100.0);
        mem_.SetLong('R', kBase + 8 + 2u * uint32_t(i), static_cast<int32_t>(v * 65536.0));
    }
    ++stats_.voltageWaves;
    mem_.Set('D', 8594, 0);
}

void EmulatedUnit::HookFieldbusQuery(char, uint32_t, uint32_t)
{
    if (mem_.Get('C', 114) != 1)
        return;
    fieldbusDue_ = clock_.NowMs() + std::max(0, behaviour_.fieldbusQueryDelayMs);
    if (behaviour_.fieldbusQueryDelayMs <= 0)
        TickLocked(clock_.NowMs());
}

}  // namespace unitemu

namespace unitemu {

// ---------------------------------------------------------------- tool microcontroller relay

void EmulatedUnit::HookToolRelay(char, uint32_t, uint32_t)
{
    const uint16_t code = mem_.Get('C', 424);
    if (code == 0 || mem_.Get('C', 425) != 2)
        return;   // relayed only in tool link mode
    if (code == 2 && writeFirst_ == 424 && writeLast_ == 424 && !relayPending_ && relayRequest_[0] != 0) {
        // "Ask again": the reply is posted once more, the right one this time.
        PostRelayReply(false);
        return;
    }
    ++stats_.relayRequests;
    mem_.Read('C', 410, relayRequest_.data(), 6);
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
    // The tool's own protocol is not modelled: echo the message's first word and answer
    // "OK" (PC byte order: first byte low).
    uint16_t reply[6] = {relayRequest_[0], 0x4B4F, 0, 0, 0, 0};
    if (mismatch)
        reply[0] = static_cast<uint16_t>(reply[0] ^ 0xFF00);
    mem_.Write('C', 417, reply, 6);
    mem_.Set('C', 424, 0);
    ++stats_.relayReplies;
}

// ---------------------------------------------------------------- servo amplifier

void EmulatedUnit::HookAmpPassThrough(char, uint32_t, uint32_t)
{
    const uint16_t v = mem_.Get('C', 772);
    if (v == 1)
        ampOpen_ = true;
    else if (v == 0)
        ampOpen_ = false;
    // A 2 (always written with a message) changes nothing.
    mem_.Set('C', 772, ampOpen_ ? 2 : 0);
}

void EmulatedUnit::HookAmpMessage(char, uint32_t, uint32_t)
{
    if (mem_.Get('C', 773) != 1)
        return;
    ++stats_.ampMessages;
    if (faults_.ampBusyForever)
        return;
    if (!ampOpen_ || faults_.ampRefuse) {
        mem_.Set('C', 773, 0x00FF);
        return;
    }
    const uint16_t w0 = mem_.Get('C', 770);
    const int command = w0 >> 8, data = w0 & 0xFF;
    std::string text;   // request text, unit order (first character high)
    for (uint32_t a = 774; a <= 782; ++a) {
        const uint16_t w = mem_.Get('C', a);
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
        std::snprintf(reply, sizeof reply, "0000%08X", 4800u);   // 48.00 V
    }
    // Reply text: first character high, ended by a zero byte, at most 17 characters.
    uint16_t words[9] = {};
    for (size_t i = 0; i < 17 && reply[i]; ++i)
        words[i / 2] = static_cast<uint16_t>(words[i / 2] | (static_cast<uint8_t>(reply[i]) << (i % 2 ? 0 : 8)));
    mem_.Write('C', 774, words, 9);
    mem_.Set('C', 773, 0);
}

// ---------------------------------------------------------------- calibration monitor

void EmulatedUnit::ReadHookCalibration(char, uint32_t, uint32_t)
{
    if (mem_.Get('C', 365) != 1)
        return;
    // Four monitor values (U A, W A, DC A, DC V) and three live soft offsets, 16.16.
    const double values[7] = {0.5, -0.5, 1.25, 48.0, 0.01, -0.01, 0.02};
    const double ripple = 0.01 * std::uniform_int_distribution<int>(-5, 5)(rng_);
    for (uint32_t i = 0; i < 7; ++i)
        mem_.SetLong('C', 366 + 2 * i, static_cast<int32_t>((values[i] + (i < 4 ? ripple : 0.0)) * 65536.0));
}

}  // namespace unitemu

namespace unitemu {

// ---------------------------------------------------------------- serial diagnostics

void EmulatedUnit::HookSerialLoop(char, uint32_t, uint32_t)
{
    const uint16_t v = mem_.Get('C', 483);
    if (v >= 1 && v <= 20) {          // direction + 1: start
        if (!serialLoop_)
            mem_.Fill('C', 484, 0, 2);
        serialLoop_ = true;
    } else if (v >= 21 && v <= 40) {  // direction + 21: stop
        serialLoop_ = false;
    }
    if ((serialLoop_ || serialMonitor_) && !serialDue_)
        serialDue_ = clock_.NowMs() + 100;
}

void EmulatedUnit::HookSerialMonitor(char, uint32_t, uint32_t)
{
    serialMonitor_ = mem_.Get('C', 1000) != 0;
    if ((serialLoop_ || serialMonitor_) && !serialDue_)
        serialDue_ = clock_.NowMs() + 100;
}

void EmulatedUnit::SerialStep()
{
    if (serialLoop_)
        mem_.Set('C', 484, static_cast<uint16_t>(mem_.Get('C', 484) + 1));   // loops; errors stay 0
    if (serialMonitor_) {
        // Four bytes sent (ring A) and four received (ring B), first byte of a word high.
        for (uint32_t ring = 0; ring < 2; ++ring) {
            const uint32_t posWord = 1001 + ring, base = 1003 + 128 * ring;
            uint16_t pos = mem_.Get('C', posWord) & 0xFF;
            for (int i = 0; i < 4; ++i) {
                const uint8_t b = static_cast<uint8_t>(serialByte_++);
                const uint32_t at = base + pos / 2;
                const uint16_t w = mem_.Get('C', at);
                mem_.Set('C', at, pos % 2 == 0 ? static_cast<uint16_t>((w & 0x00FF) | (b << 8))
                                               : static_cast<uint16_t>((w & 0xFF00) | b));
                pos = static_cast<uint16_t>((pos + 1) % 256);
            }
            mem_.Set('C', posWord, pos);
        }
    }
    if (!serialLoop_ && !serialMonitor_)
        serialDue_.reset();
}

}  // namespace unitemu

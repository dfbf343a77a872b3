// The emulated unit's memory and frames: its starting contents, the memory and options as a
// test sees them, and the answer to each frame with the hooks it runs.
#include "EmulatedUnit.h"

#include "EmulatedUnitDetail.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace unitemu {

using namespace addr;

namespace {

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

    // A hook runs when a frame touches any word of its range (words, from the named one).
    auto on = [](UnitWord w, Hook hook, uint32_t words = 1) {
        return HookEntry {w.device, w.number, w.number + words - 1, hook};
    };
    hooks_ = {
        on(kClockSet, &EmulatedUnit::HookClockSet),
        on(kWaveDetail, &EmulatedUnit::HookWaveDetail, 4),
        on(kJudgeChannels, &EmulatedUnit::HookJudgeChannels),
        on(kReset, &EmulatedUnit::HookReset),
        on(kMailbox, &EmulatedUnit::HookMailbox),
        on(kCommand, &EmulatedUnit::HookCommand),
        on(kChannelCommit, &EmulatedUnit::HookChannelCommit),
        on(kToolTypeChange, &EmulatedUnit::HookToolTypeChange),
        on(kPostJudgeClear, &EmulatedUnit::HookPostJudgeClear),
        on(kAreaBlocks[0].Plus(kAreaAck), &EmulatedUnit::HookAreaAck),
        on(kAreaBlocks[1].Plus(kAreaAck), &EmulatedUnit::HookAreaAck),
        on(kAreaBlocks[2].Plus(kAreaAck), &EmulatedUnit::HookAreaAck),
        on(kAreaBlocks[3].Plus(kAreaAck), &EmulatedUnit::HookAreaAck),
        on(kRestoreDone, &EmulatedUnit::HookRestoreDone),
        on(kOriginStop, &EmulatedUnit::HookOriginStop),
        on(kRemoteInputs, &EmulatedUnit::HookRemoteInputs, 2),
        on(kRemoteOutputs, &EmulatedUnit::HookRemoteOutputs, 2),
        on(kRemoteEnable, &EmulatedUnit::HookRemoteEnable),
        on(kMultiUnitTrigger, &EmulatedUnit::HookMultiUnitBlock),
        on(kVoltageWaveRequest, &EmulatedUnit::HookVoltageWave),
        on(kFieldbusQuery, &EmulatedUnit::HookFieldbusQuery),
        on(kRelayCode, &EmulatedUnit::HookToolRelay),
        on(kAmpPassThrough, &EmulatedUnit::HookAmpPassThrough),
        on(kAmpMessage, &EmulatedUnit::HookAmpMessage),
        on(kAmpIoOperation, &EmulatedUnit::HookAmpIo, 3),
        on(kSerialLoop, &EmulatedUnit::HookSerialLoop),
        on(kSerialMonitor, &EmulatedUnit::HookSerialMonitor),
        on(kMotorBlock, &EmulatedUnit::HookMotorOperation, kMotorBlockWords),
        on(kZeroCommand, &EmulatedUnit::HookZeroCommand),
        on(kPortCommit, &EmulatedUnit::HookPortCommit),
        on(kFieldbusWriteEnd2, &EmulatedUnit::HookFieldbusWriteEnd),
    };
    readHooks_ = {
        on(kRelayCode, &EmulatedUnit::ReadHookToolRelay),
        on(kCalibrationValues, &EmulatedUnit::ReadHookCalibration, 2 * kCalibrationValueCount),
        on(kToolSensor, &EmulatedUnit::ReadHookToolMonitors),
        on(kLoadMonitor, &EmulatedUnit::ReadHookToolMonitors, 2),
        on(kRemoteOutputs, &EmulatedUnit::ReadHookRemoteOutputs, 2),
    };
    InitMemory();
}

// ---------------------------------------------------------------- starting contents

void EmulatedUnit::InitMemory()
{
    UnitMemory &m = mem_;
    m.Set(kTypeWord, static_cast<uint16_t>(ProfileTypeWord(profile_)));
    m.Set(kHardwareVersion, 0x0103);                          // hardware v1 = 3, v2 = 1
    m.Set(kSoftwareVersion, Is80Word() ? 102 : 101);
    m.Set(kIdSwitches, static_cast<uint16_t>(((number_ / 10) << 4) | (number_ % 10)));
    m.Set(kPostJudgeWait, static_cast<uint16_t>(behaviour_.postJudgeDefaultWaitMs));
    if (Is80Word())
        m.Set(kVersionWord, 10200);                           // below 10200: "Version difference"

    // Tool record: valid, named.
    m.Set('R', 680, 1);
    m.SetText(kToolTypeName.device, kToolTypeName.number, "TOOL-A", 8);
    m.SetLong('R', 200, 50000);                               // full scale 500.00
    m.SetLong('R', 202, 1000);                                // gear rate 1.000
    m.Set('R', 207, 500);                                     // lead 5.00 mm per turn
    m.Set(kToolBlock.Plus(11), 1000);                         // full-scale output 10.00 V
    m.SetLong('R', 242, 150);                                 // torque-current gain 1.50
    m.SetLong('R', 244, 10);                                  // torque-current offset 0.10
    m.SetLong('R', 246, 10000);                               // encoder pulses per turn
    m.Set('R', 249, 1);                                       // tool kind
    m.SetLong('R', 250, 50000);                               // input maximum 500.00
    m.Set('R', 253, 100);                                     // JOG speed limit, mm/s
    m.SetLong('R', 666, 10 << 16);                            // maximum rated current 10 A
    m.SetLong('R', 668, 3000 << 16);                          // maximum speed 3,000 rpm
    // The rest of the demo tool table (ToolTable/TOOL-A.tlst and its M3000.mot), so that a
    // simulation with the unit's tool moves as one with the files.
    m.SetLong('R', 208, 20000);                               // maximum stroke 200.00 mm
    // Motor type name: bytes the PC keeps as they are, so the first character in the low byte.
    const char motor[16] = "M3000";
    for (uint32_t w = 0; w < 8; ++w)
        m.Set('R', 226 + w, static_cast<uint16_t>(uint8_t(motor[2 * w]) | (uint8_t(motor[2 * w + 1]) << 8)));
    m.Set('R', 660, 1);                                       // encoder type
    m.Set('R', 661, 4);                                       // magnetic poles
    m.Set('R', 674, 2500);                                    // encoder base resolution
    m.Set('R', 675, 4);                                       // x 4 = 10,000 pulses per turn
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
    m.Set(kJudgeTables.Plus(0), 0x0100 | 0);
    m.Set(kJudgeTables.Plus(1), 0x0000);
    m.SetLong(kJudgeTables.Plus(2), 0);
    m.SetLong(kJudgeTables.Plus(4), 100);
    m.Set(kJudgeTables.Plus(6), 0x0100 | 1);
    m.Set(kJudgeTables.Plus(7), 0x0100);
    m.SetLong(kJudgeTables.Plus(8), 1000);
    m.SetLong(kJudgeTables.Plus(10), 2000);
    // Zone table 1: four points on each line, range 10..40 mm.
    for (uint32_t p = 0; p < 4; ++p) {
        m.SetLong(kZoneTables.Plus(4 * p), static_cast<int32_t>(1000 * (p + 1)));
        m.SetLong(kZoneTables.Plus(4 * p + 2), static_cast<int32_t>(1500 + 500 * p));
        m.SetLong(kZoneTables.Plus(256 + 4 * p), static_cast<int32_t>(1000 * (p + 1)));
        m.SetLong(kZoneTables.Plus(256 + 4 * p + 2), static_cast<int32_t>(200 * p));
    }
    m.Set(kZoneTables.Plus(512), 4);
    m.Set(kZoneTables.Plus(513), 4);
    m.SetLong(kZoneTables.Plus(514), 1000);
    m.SetLong(kZoneTables.Plus(516), 4000);
    // Program tables: a Home table and one position.
    m.SetLong('R', 46630, 1000);
    m.SetLong('R', 46420, 2500);
    m.SetLong('R', 47100, 0);
    // Wave settings: Exp channels from the first two listed codes.
    const int e1 = channels_.size() > 0 ? channels_[0].code : 0;
    const int e2 = channels_.size() > 1 ? channels_[1].code : 1;
    m.Set(kWaveChannels, static_cast<uint16_t>(((e1 & 0xFF) << 8) | (e2 & 0xFF)));
    m.Set(kWaveDetail, 1);
    m.Set(kJudgeChannels, 0x0102);
    m.Set(kVoltageWaveSetting, 1);
    // Maintenance figures.
    m.SetLong(kBatteryBackup, 12345);
    m.SetLong(kOperationTotal, 4321);
    m.SetLong(kMovedDistance, 1500);
    // Amplifier: DAC gain 100, offset 0, value 0; the amplifier's own I/O in operation No.
    m.Set(kDacGainOffset, 100);
    m.Set(kAmpInputBits, ampIo_[0][0]);
    m.Set(kAmpOutputBits, ampIo_[0][1]);
    // Calibration in use (range, hard offset, gain/check, soft offset): U, W and DC current
    // 100 A, DC voltage 400 V. The live entries start as the same words.
    const double ranges[4] = {100.0, 100.0, 100.0, 400.0};
    const double softs[4] = {0.01, -0.01, 0.02, 0.0};
    for (size_t c = 0; c < 4; ++c) {
        auto &e = calApplied_[c];
        const auto r = static_cast<uint32_t>(static_cast<int32_t>(ranges[c] * 65536.0));
        const auto so = static_cast<uint32_t>(static_cast<int32_t>(softs[c] * 65536.0));
        e = {static_cast<uint16_t>(r >> 16), static_cast<uint16_t>(r & 0xFFFF), uint16_t(c == 3 ? 12 : 0), 0,
             static_cast<uint16_t>(so >> 16), static_cast<uint16_t>(so & 0xFFFF)};
        e[3] = static_cast<uint16_t>((100 << 8) | ByteSum6(e.data()));
        m.Write(kCalibrationLive.Plus(uint32_t(kCalibrationEntryWords * c)), e.data(), kCalibrationEntryWords);
    }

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
    for (int i = 13; i <= 31; ++i)   // the maintenance memo
        items_[i].fill(0x2020);

    // A history of three alarms, then a clean state.
    const int64_t now = UnitSeconds();
    const int codes[3] = {16, 38, 14};
    for (uint32_t p = 0; p < 3; ++p) {
        uint16_t bcd[3];
        Bcd(now - 3600 * (3 - int64_t(p)), bcd);
        const UnitWord at = kAlarmHistory.Plus(kAlarmEntryWords * p);
        m.Set(at, static_cast<uint16_t>(codes[p]));
        m.Write(at.Plus(1), bcd, 3);
        m.SetLong(at.Plus(4), static_cast<int32_t>(p + 1));
    }
    m.Set(kAlarmPointer, 3);
    // Unit settings: the fieldbus module (EtherNet/IP at documentation addresses), serial
    // channels, JOG speeds, operating words, the monitor interval.
    const uint16_t fieldbus[kFieldbusSettingWords] = {4, 0, 1, 0xC000, 0x020A, 0xFFFF, 0xFF00, 0xC000, 0x0201,
                                                       0, 0, 0, 0, 0, 0, 1, 0, 0x5350, 0x2D30, 0x3120};
    m.Write(kFieldbusSettings, fieldbus, kFieldbusSettingWords);
    // The amplifier's minimum range (16.16) sits in a gap of that block.
    m.SetLong(kMinimumRange, 10 * 65536);
    // Serial ports: RS-232C CH1 19200 "PC App", RS-485 38400 "VMK", RS-232C CH2 19200
    // "Printer" (rate, then the device code, each high word first); printer data at program end.
    const int32_t ports[3][2] = {{19200, 0x00000000}, {38400, 0x00020001}, {19200, 0x00020005}};
    for (uint32_t c = 0; c < 3; ++c) {
        m.SetLong(kPortSettings.Plus(kPortChannelWords * c), ports[c][0]);
        m.SetLong(kPortSettings.Plus(kPortChannelWords * c + 2), ports[c][1]);
    }
    m.Set('R', 685, 1);
    m.Read(kPortSettings, portApplied_[0].data(), kPortChannelWords);
    m.Read(kPortSettings.Plus(4), portApplied_[1].data(), kPortChannelWords);
    m.Read(kPortSettings.Plus(8), portApplied_[2].data(), kPortChannelWords);
    const uint16_t jog[4] = {500, 1000, 2500, 5000};   // 5 .. 50 mm/s in hundredths
    m.Write('R', 47128, jog, 4);
    m.Set('R', 690, 50);
    // Area signals 1..4: upper then lower stroke, hundredths of a mm, high word first.
    const int32_t areas[8] = {5000, 1000, 12000, 8000, 20000, 15000, 30000, 25000};
    for (uint32_t i = 0; i < 8; ++i)
        m.SetLong(kAreaSignals.Plus(2 * i), areas[i]);
    m.Set(kFieldbusInterval, 8);
    m.Set('R', 47246, 1);
    m.Set('R', 47244, 4);
    m.Set('R', 47147, 1);
    m.Set('R', 698, 2);      // filter multiplier
    m.Set('R', 689, 10);     // ZERO/CAL auto skip at 10 %
    TakeOverTool();   // the unit starts with its stored tool in use
    m.Read(kFieldbusSettings, fieldbusApplied_.data(), kFieldbusSettingWords);
    motor_.lastMs = clock_.NowMs();
    WriteMonitors();
    PublishStatus();
    RefreshClock();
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
        for (const auto &r : faults_.muteRanges)
            if (r.device == rq.device && rq.address <= r.last && r.first <= rq.address + rq.count - 1) {
                ++stats_.droppedAnswers;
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
            if (!broadcast && faults_.nakWritesFrom > 0) {
                if (faults_.nakWritesFrom == 1)
                    ok = false;
                else
                    --faults_.nakWritesFrom;
            }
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

}  // namespace unitemu

#pragma once
// One emulated press unit: its memory, state, rings, pressings and handshakes, and the
// answer it gives to each frame. Everything runs under the unit's one lock, so a poll
// never sees half a pressing. The code is split by what it serves: EmulatedUnit.cpp (memory
// and frames), EmulatedUnitPressing.cpp (status, timers, pressings and rings),
// EmulatedUnitHandshakes.cpp (clock, command register, mailbox and the other handshakes) and
// EmulatedUnitPeripherals.cpp (monitors, tool record and relay, amplifier, serial
// diagnostics). The memory map is UnitAddresses.h.
#include "Clock.h"
#include "ToolMcuModel.h"
#include "UnitAddresses.h"
#include "UnitFrame.h"
#include "UnitMemory.h"
#include "UnitTypes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace unitemu {

// Where a unit lives (given by the emulator).
struct UnitSite {
    int a = 127, b = 0, c = 55;
    std::vector<uint16_t> ports;
};

// A datagram the unit wants to send.
struct Outgoing {
    std::vector<uint8_t> bytes;
    uint32_t toAddress = 0;          // host order
    uint16_t toPort = 0;
    int delayMs = 0;                 // real-time delay
    bool fromOtherAddress = false;
};

class EmulatedUnit {
public:
    // Items 0..32: the EEPROM pages the setting memory is reached by.
    static constexpr int kMailboxItems = 33;

    EmulatedUnit(int number, Profile profile, const UnitSite &site, IClock &clock, uint32_t seed,
                 std::vector<ExpChannel> channels, int64_t wallClockStart = 0);

    int Number() const { return number_; }
    Profile GetProfile() const { return profile_; }
    bool Is80Word() const { return ProfileIs80Word(profile_); }
    int NumericalCount() const
    {
        return Is80Word() ? addr::kNumericalCount80 : addr::kNumericalCount60;
    }
    int NumericalWords() const
    {
        return Is80Word() ? addr::kNumericalWords80 : addr::kNumericalWords60;
    }
    int WaveWords() const { return Is80Word() ? addr::kWaveWords80 : addr::kWaveWords60; }

    // --- Memory, as a test sees it (no hooks unless asked) ---
    std::vector<uint16_t> ReadWords(char device, uint32_t address, uint32_t count);
    uint16_t ReadWord(char device, uint32_t address);
    int32_t ReadLong(char device, uint32_t address);
    // False when the range is outside memory. runHooks: act as if a frame wrote it.
    bool WriteWords(char device, uint32_t address, const std::vector<uint16_t> &words,
                    bool runHooks = false);
    // Runs f(memory) under the unit lock.
    void WithMemory(const std::function<void(UnitMemory &)> &f);

    // --- State (the same facts go to D000001.., D000000.. and every area block) ---
    enum class State { Initial, Running, Standby, Origin, Battery };
    void SetState(State s);          // clears the other state bits; battery adds to them
    void SetRunning(bool on);
    void SetStandby(bool on);
    void SetOrigin(bool on);
    void SetBattery(bool on);
    void SetProgram(int program);
    // What the automatic pressings carry from now on: the work position (empty: "POS<n>") and the
    // serial number (empty: "SN<index>", new with every pressing), so a demo can start a new
    // workpiece on every unit at once.
    void SetStandingWork(const std::string &workPos, const std::string &serialNo);
    struct StandingWork {
        std::string workPos, serialNo;
    };
    StandingWork StandingWorkNow();
    // error 0 clears the alarm. sub: area word 8 (C000339 for 16, C000760 for 38);
    // step: 1-based step of error 14 (D008550 holds step - 1). Appends to the alarm history.
    void SetAlarm(int error, int sub = 0, int step = 0);
    int Error();

    // --- Pressings ---
    // Records one pressing (or raises its post-judge request first). A pressing that comes
    // while a post-judge request is open waits behind it. Returns the result index used.
    int Press(const PressSpec &spec);
    // count pressings at once (fills and wraps the rings in one call); the last index used.
    int PressMany(const PressSpec &spec, int count);
    // Automatic pressing on the unit clock: period +- jitter, judgements drawn from mix.
    void AutoPress(int periodMs, int jitterMs = 0, JudgeMix mix = {}, int postJudge = 0);
    void StopAutoPress();
    bool PostJudgePending();
    int QueuedPressings();

    // --- Options, faults, figures ---
    void SetFaults(const UnitFaults &f);
    UnitFaults Faults();
    // Edits the faults in place under the lock.
    void EditFaults(const std::function<void(UnitFaults &)> &f);
    void SetBehaviour(const UnitBehaviour &b);
    UnitBehaviour Behaviour();
    UnitStats Stats();
    void ResetStats();

    // --- Server side ---
    // Runs the unit's due timers (command, mailbox, post-judge timeout, auto pressing).
    void Tick();
    // One datagram from (fromAddress, fromPort). viaBroadcast: it came to the all-units socket.
    void HandleDatagram(const uint8_t *bytes, size_t size, uint32_t fromAddress, uint16_t fromPort,
                        bool viaBroadcast, std::vector<Outgoing> &out);

    // Mailbox item store (8 words each), for tests.
    std::array<uint16_t, 8> MailboxItem(int item);

    // --- Servo amplifier and I/V amplifier calibration ---
    // The amplifier's alarm numbers, newest first (at most six; the rest 0).
    void SetAmpAlarms(const std::vector<uint32_t> &alarms);
    // The DC voltage the amplifier reports, in hundredths of a volt (until a DAC take-over).
    void SetAmpVoltage(int hundredths);
    int AmpVoltage();
    // The amplifier's own input and output bits: what C000755/C000756 show while no I/O
    // operation forces them (operation 0).
    void SetAmpOwnIo(const uint16_t *input, const uint16_t *output);
    // The unit's own output word (C000166-C000167, bit 4 "started" aside, which the unit keeps):
    // what the word shows while the PC does not force the outputs (D000000 other than 2).
    void SetOwnOutputs(uint32_t word);
    // Fieldbus monitor area words (area 0 input C000026.., 1 output C000070..; word 0..31).
    bool SetFieldbusWord(int area, int word, uint16_t value);
    // The shape of the next recorded voltage wave: false a 48 V sine, true an RC discharge that
    // holds v0 for a lead-in and then falls as v0·e^(−t/τ).
    void SetVoltageShape(bool discharge, double v0 = 100.0, int tauMs = 1000);
    // The calibration entry channel c (0..3) has in use: 6 words as C000380 holds them.
    std::array<uint16_t, 6> AppliedCalibration(int channel);

    // --- Tool ---
    // The tool sensor's A/D count (-2,048..2,047, clamped; 0 at rest): C000462 shows it and the
    // load monitor C000336 follows it (count / 2,048 x the full scale in use).
    void SetSensorCount(int count);
    // The tool record the unit works with: the words it took over (command 3 or a tool type
    // change), R000200.. then R000660.. (160 words).
    std::array<uint16_t, 160> ActiveTool();
    bool ProofreadOn();   // commands 10 (on) and 11 (off)
    // The tool's own microcontroller behind the relay (EmulatedUnitToolMcu.cpp): its committed
    // items 'A'..'P' (set at once by a line command), CAL switch and statistics.
    std::string McuItem(char item);
    bool SetMcuItem(char item, const std::string &payload);
    bool McuCalOn();
    ToolMcuModel::Stats McuStats();

    // --- Motor, monitors and manual operation (EmulatedUnitMotion.cpp) ---
    // What the monitors show beside the moving motor; the motor's position and speed come from
    // the motor itself (SetMotorPosition moves it).
    struct MonitorValues {
        double current = 0.5;        // A, at rest; rises with the speed
        double temperature = 35.0;   // C
        double thermal = 5.0;        // %, thermal counter
        int32_t originDistance = 2500;   // origin sensor distance, pulses
        uint16_t sensorState = 0;    // D008593
        uint16_t status[4] = {0, 0, 0, 0};   // A/D status words; 0, 1 and 3 follow the motor when 0
        int32_t positionOffset = 0;  // C000340, pulses
    };
    MonitorValues Monitor();
    void EditMonitor(const std::function<void(MonitorValues &)> &f);
    double MotorPosition();          // pulses
    int MotorMode();                 // 0 at rest, 3 positioning, 4 speed and JOG
    // How the next remote-started runs go: their length, ending NG (D000008 bit 6) or in alarm
    // with that error (bit 3); runMs 0 keeps the length.
    void SetRunOutcome(int runMs, bool ng, int alarm);
    void SetUnitStopRequest(bool on);    // D000009 bit 0
    void SetMotorPosition(double pulses);
    void SetSwitch(int16_t sw1);     // SW1 at C000018
    bool ZeroOn();                   // D000006 = 1 until 3
    // Serial monitor traffic while the monitor is on, every 100 ms: four counting bytes in each
    // ring, a short frame (0x02, "SPn", 0x0A) in each, or nothing but what a test appends.
    enum class SerialTraffic { Counting, Frames, Off };
    void SetSerialTraffic(SerialTraffic traffic);
    // Bytes into ring 0 (C001003, position C001001) or ring 1 (C001131, position C001002).
    void AppendSerial(int ring, const std::vector<uint8_t> &bytes);
    // The serial channel settings the unit took (D000149 = channel 1..3): 4 words each.
    std::array<uint16_t, 4> AppliedPort(int channel);
    // The fieldbus settings the unit took (R000013..R000037) at the end of a settings write.
    std::array<uint16_t, 25> AppliedFieldbus();

private:
    using Hook = void (EmulatedUnit::*)(char device, uint32_t first, uint32_t last);
    struct HookEntry {
        char device;
        uint32_t first, last;        // inclusive trigger range
        Hook hook;
    };
    struct PendingPress {
        PressSpec spec;
        std::vector<uint16_t> wave;  // numerical block + wave entry
        int number = 0;
    };

    void InitMemory();
    void TickLocked(int64_t now);
    void PublishStatus();
    void RefreshClock();
    int64_t UnitSeconds() const;                 // seconds of the unit's clock (as UTC fields)
    void Bcd(int64_t seconds, uint16_t out[3]) const;
    bool Fire(FaultChance &c);
    void RunHooks(char device, uint32_t first, uint32_t last);
    bool Refused(char device, uint32_t first, uint32_t last) const;

    void BuildWave(const PressSpec &spec, int index, std::vector<uint16_t> &wave);
    int PressLocked(const PressSpec &spec);   // queues behind an open request
    int PressNow(const PressSpec &spec);
    void RaisePostJudge(PendingPress &&p);
    void FinishPostJudge(int16_t result);
    bool AsksPostJudge(const PressSpec &spec) const;
    void PressQueued(int64_t now);
    void Commit(const PressSpec &spec, std::vector<uint16_t> &wave);
    void AdvanceRing(UnitWord pointerWord, int count, UnitWord ringStart, uint32_t entryWords,
                     const uint16_t *entry, uint32_t entryLength, int areaPointerWord, uint64_t *lost,
                     UnitWord legacyReadWord);

    // Hooks
    void HookClockSet(char, uint32_t, uint32_t);
    void HookWaveDetail(char, uint32_t, uint32_t);
    void HookJudgeChannels(char, uint32_t, uint32_t);
    void HookReset(char, uint32_t, uint32_t);
    void HookMailbox(char, uint32_t, uint32_t);
    void HookCommand(char, uint32_t, uint32_t);
    void HookPostJudgeClear(char, uint32_t, uint32_t);
    void HookAreaAck(char, uint32_t, uint32_t);
    void HookRestoreDone(char, uint32_t, uint32_t);
    void HookResetToZero(char, uint32_t, uint32_t);
    void HookRemoteInputs(char, uint32_t, uint32_t);
    void HookMultiUnitBlock(char, uint32_t, uint32_t);
    void HookOriginStop(char, uint32_t, uint32_t);
    void HookVoltageWave(char, uint32_t, uint32_t);
    void HookFieldbusQuery(char, uint32_t, uint32_t);
    void HookToolRelay(char, uint32_t, uint32_t);
    void HookAmpPassThrough(char, uint32_t, uint32_t);
    void HookAmpMessage(char, uint32_t, uint32_t);
    void HookAmpIo(char, uint32_t, uint32_t);
    void HookChannelCommit(char, uint32_t, uint32_t);
    void HookToolTypeChange(char, uint32_t, uint32_t);
    void ReadHookToolMonitors(char, uint32_t, uint32_t);
    void TakeOverTool();
    void ToolCommandDone(uint16_t code);
    void RefreshToolMonitors();
    void TakeOverDac();
    bool OlderAmplifierUnit();
    void ReadHookToolRelay(char, uint32_t, uint32_t);
    void ReadHookCalibration(char, uint32_t, uint32_t);
    void RunReadHooks(char device, uint32_t first, uint32_t last);
    void PostRelayReply(bool mismatch);
    void AnswerToolMcu(uint16_t mode);
    void HookSerialLoop(char, uint32_t, uint32_t);
    void HookSerialMonitor(char, uint32_t, uint32_t);
    void SerialStep();
    void HookMotorOperation(char, uint32_t, uint32_t);
    void HookZeroCommand(char, uint32_t, uint32_t);
    void HookPortCommit(char, uint32_t, uint32_t);
    void HookFieldbusWriteEnd(char, uint32_t, uint32_t);
    void ReadHookRemoteOutputs(char, uint32_t, uint32_t);
    void HookRemoteOutputs(char, uint32_t, uint32_t);
    void HookRemoteEnable(char, uint32_t, uint32_t);
    // The output word as the unit drives it, unless the PC forces it (D000000 = 2).
    void ShowOwnOutputs(bool started);
    void PulseReset();
    void AdvanceMotion(int64_t now);   // motor, run trace and fieldbus monitor up to now
    void WriteMonitors();
    void BeginTrace(int64_t now);
    void EndTrace(int step);
    double PulsesPerTurn() const;
    void StartRun(int program);
    void StopRun();
    void EndRun();
    void RecordVoltageWave();
    void CompleteCommand();
    void CompleteMailbox();

    const int number_;
    const Profile profile_;
    const UnitSite site_;
    IClock &clock_;
    const std::vector<ExpChannel> channels_;

    std::mutex mutex_;
    UnitMemory mem_;
    std::mt19937 rng_;
    std::vector<HookEntry> hooks_;
    std::vector<HookEntry> readHooks_;   // run before a frame's words are read
    UnitFaults faults_;
    UnitBehaviour behaviour_;
    UnitStats stats_;

    // Facts of the state machine
    bool running_ = false, standby_ = false, origin_ = false, battery_ = false;
    int program_ = 1;
    int error_ = 0, sub_ = 0, step_ = 0;

    // Clock: unit seconds = wallStart_ + (now - clockStart_) / 1000 + clockOffset_
    int64_t wallStart_ = 0;
    int64_t clockStart_ = 0;
    int64_t clockOffset_ = 0;

    int resultIndex_ = 0;
    uint64_t pressCount_ = 0;

    // Handshakes in progress
    std::optional<int64_t> commandDue_;
    uint16_t commandCode_ = 0;
    bool commandRefuse_ = false;
    std::optional<int64_t> mailboxDue_;
    std::optional<int64_t> runDue_, holdDue_, originDue_, voltageDue_, fieldbusDue_;
    std::optional<PendingPress> postJudge_;
    int64_t postJudgeDeadline_ = 0;
    std::deque<PressSpec> queued_;
    int64_t queuedRequestDue_ = 0;   // no queued post-judge request before this

    // Automatic pressing
    bool autoOn_ = false;
    int autoPeriodMs_ = 0, autoJitterMs_ = 0, autoPostJudge_ = 0;
    JudgeMix autoMix_;
    int64_t autoDue_ = 0;
    std::string standingWorkPos_, standingSerial_;

    std::array<std::array<uint16_t, 8>, kMailboxItems> items_{};

    // Tool relay and amplifier
    bool relayPending_ = false;
    uint32_t writeFirst_ = 0, writeLast_ = 0;   // the words the frame being handled wrote
    int relayBusyLeft_ = 0;
    std::array<uint16_t, 6> relayRequest_{};
    std::array<uint16_t, 6> relayAnswer_{};      // the tool's answer to relayRequest_
    ToolMcuModel mcu_;
    bool ampOpen_ = false;
    int ampVolt100_ = 4800;                       // DC voltage reply, 0.01 V
    bool voltageDischarge_ = false;               // recorded voltage wave: sine or discharge
    double voltageV0_ = 100.0;
    int voltageTauMs_ = 1000;
    uint16_t ampIoOperation_ = 0;                 // C000754 as last taken
    std::array<std::array<uint16_t, 2>, 3> ampIo_{{{0x0005, 0x0003}, {0, 0}, {0, 0}}};   // per operation
    // Calibration entries in use, one per channel (6 words each); C000404 takes a live one over.
    std::array<std::array<uint16_t, 6>, 4> calApplied_{};
    // Tool record in use, sensor count, proofread (CAL) mode.
    std::array<uint16_t, 160> toolActive_{};
    int sensorCount_ = 0;
    bool proofread_ = false;

    // Serial loop test and serial monitor: advanced every 100 ms of unit time
    std::optional<int64_t> serialDue_;
    bool serialLoop_ = false, serialMonitor_ = false;
    uint8_t serialByte_ = 0;
    SerialTraffic serialTraffic_ = SerialTraffic::Counting;
    void AppendSerialLocked(int ring, const uint8_t *bytes, size_t count);
    std::array<uint32_t, 6> ampAlarms_{{0x00A1, 0x0032, 0x0016, 0, 0, 0}};

    // Motor: position in pulses, speed in rpm, advanced on the unit clock.
    struct Motor {
        double position = 0.0, rpm = 0.0;
        int mode = 0;                 // 0 at rest, 3 positioning, 4 speed and JOG
        double target = 0.0, commandRpm = 0.0;
        int64_t lastMs = 0;
        double runBase = 0.0;         // where a run's stroke starts and ends
        bool arrived = false;         // a positioning reached its target (C000326 = 11)
    } motor_;
    uint16_t runFlags_ = 0;           // D000008 bits 6 (NG) and 3 (alarm) of the last run
    uint16_t runWordHigh_ = 0;        // D000009
    bool runNg_ = false;
    int runAlarm_ = 0;
    MonitorValues monitor_;
    int64_t runStartMs_ = 0;
    int traceStep_ = 0;
    // A run that follows the started slot's program: its steps in execution order (empty: the
    // fixed three-step walk), whether it ends in an application error, the cycle byte, and the
    // tag trace written so far.
    std::vector<int> walk_;
    bool walkError_ = false;
    bool walkStarted_ = false;      // set once the run's start time is taken
    uint8_t cycle_ = 0;
    int lastTag_ = 0, tagCount_ = 0;
    void PlanWalkLocked(int program);
    void WalkStepLocked(int step);
    int startedHiddenLeft_ = 0;     // reads that still do not show "started" (fault)
    uint32_t ownOutputs_ = 0;       // the unit's own output bits, "started" aside
    bool zeroOn_ = false;
    // A PC wrote the sampling detail / the judge box items: pressings follow them from then on.
    bool detailWritten_ = false;
    bool judgeChannelsWritten_ = false;
    std::array<std::array<uint16_t, 4>, 3> portApplied_{};
    std::array<uint16_t, 25> fieldbusApplied_{};

    std::optional<Outgoing> held_;   // late answer waiting for the next one

    // The last frame the unit took, when it was a write it applied: a byte-for-byte repeat
    // from the same sender is a retry (see UnitBehaviour::retryWindowMs).
    struct AppliedWrite {
        bool valid = false;
        uint32_t fromAddress = 0;
        uint16_t fromPort = 0;
        int64_t atMs = 0;
        std::vector<uint8_t> bytes;
    };
    AppliedWrite lastWrite_;
};

}  // namespace unitemu

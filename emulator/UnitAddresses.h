#pragma once
// The press unit's memory map as the emulator keeps it: the words the unit keeps current, the
// words it acts on when a frame writes (or reads) them, and its ring sizes. The link has its own
// map (the emulator shares no code with src/link); a contract test holds the two against each
// other, so a word moved on one side only is caught there.
#include <cstdint>

namespace unitemu {

// One word of a device ('C', 'D' or 'R').
struct UnitWord {
    char device;
    uint32_t number;
    constexpr UnitWord Plus(uint32_t n) const { return UnitWord{device, number + n}; }
};

namespace addr {

// ---- identity ----
constexpr UnitWord kTypeWord{'R', 10};              // ProfileTypeWord
constexpr UnitWord kHardwareVersion{'R', 11};
constexpr UnitWord kSoftwareVersion{'C', 7};
constexpr UnitWord kDateFormat{'R', 8};             // 0 yymmdd, 1 ddmmyy, 2 mmddyy
constexpr UnitWord kToolTypeName{'R', 218};         // 8 words, first character high
constexpr UnitWord kIdSwitches{'C', 19};            // unit number, two BCD digits
constexpr UnitWord kVersionWord{'D', 10};           // 80-word: version x 100 (60-word: the program)

// ---- status ----
// 60-word status block: state bits, error, .., run state (word 7), .., program (word 9, the
// 60-word layout only), .., battery code (word 11). D000000 (remote enable) comes before it.
constexpr UnitWord kRemoteEnable{'D', 0};
constexpr UnitWord kStatusBlock60{'D', 1};
constexpr int kStatusWords60 = 12;
constexpr uint32_t kStatusBits = 0, kStatusError = 1, kStatusRunState = 7, kStatusProgram = 9,
                   kStatusBattery = 11;
constexpr UnitWord kErrorSubCode16{'C', 339};       // sub code of error 16
constexpr UnitWord kAmplifierAlarm{'C', 760};       // sub code of error 38
constexpr UnitWord kErrorStep{'D', 8550};           // step of error 14, 0-based

// The four management areas: 14-word blocks the unit keeps alike (80-word profiles only).
inline constexpr UnitWord kAreaBlocks[4] = {{'D', 130}, {'D', 9250}, {'D', 9264}, {'D', 9278}};
constexpr int kAreaBlockWords = 14;
constexpr uint32_t kAreaNumeRead = 0, kAreaWaveRead = 1, kAreaAck = 2, kAreaNumeWrite = 3,
                   kAreaWaveWrite = 4, kAreaError = 7, kAreaSubCode = 8, kAreaStateBits = 9,
                   kAreaProgramBattery = 10, kAreaPostJudge = 13;

// ---- result rings: entry e at ring start + entry size x e ----
constexpr UnitWord kNumericalRing{'R', 50000};
constexpr UnitWord kWaveRing{'R', 266000};
constexpr UnitWord kNgWaveRing{'R', 544200};        // waves of NG and alarm pressings
constexpr int kNumericalWords80 = 80, kNumericalWords60 = 60;
constexpr int kWaveWords80 = 8196, kWaveWords60 = 8176;
constexpr int kNumericalCount80 = 2700, kNumericalCount60 = 3600;
constexpr int kWaveCount = 25;
constexpr int kNgWaveCount = 15;
// Pointer words of each ring: next write, read (the PC's, 60-word layout), wrapped flag.
constexpr UnitWord kNumericalPointers{'R', 47210};
constexpr UnitWord kWavePointers{'R', 47213};
constexpr UnitWord kNgPointers{'R', 47193};
constexpr UnitWord kNumericalReadPointer = kNumericalPointers.Plus(1);
constexpr UnitWord kWaveReadPointer = kWavePointers.Plus(1);
constexpr UnitWord kJudgeTables{'R', 34492};
constexpr int kJudgeTableWords = 96;
constexpr UnitWord kZoneTables{'R', 503000};
constexpr int kZoneTableWords = 518;                // two halves of 256, counts, range
constexpr UnitWord kWaveChannels{'R', 47145};       // Exp channel codes, (first << 8) | second
constexpr UnitWord kWaveDetail{'R', 47200};         // start step, end step, interval, count
constexpr UnitWord kJudgeChannels{'R', 47205};      // judge-table items of the box, (load << 8) | stroke
constexpr UnitWord kAlarmHistory{'R', 500000};      // 100 entries of 6 words
constexpr UnitWord kAlarmPointer{'R', 47233};
constexpr int kAlarmEntries = 100, kAlarmEntryWords = 6;
constexpr UnitWord kAlarmCompanion{'C', 140};       // 4 words cleared with the history

// ---- post-judgement (80-word profiles) ----
constexpr UnitWord kPostJudgeStroke{'D', 8308};     // 2 words
constexpr UnitWord kPostJudgeSampleCount{'D', 279};
constexpr UnitWord kPostJudgeLoadSamples{'D', 300}; // 2,000 words each
constexpr UnitWord kPostJudgeStrokeSamples{'D', 2300};
constexpr UnitWord kPostJudgeResult{'D', 8890};
constexpr UnitWord kPostJudgeClear{'D', 143};       // area 0's request word: 0 takes the answer
constexpr UnitWord kPostJudgeWait{'R', 691};        // ms the unit waits for the answer

// ---- clock and resets ----
constexpr UnitWord kClockSet{'C', 9};               // 1: take the time at kClockToSet
constexpr UnitWord kClockToSet{'C', 10};            // 3 BCD words
constexpr UnitWord kClock{'C', 13};                 // 3 BCD words, the unit's time
constexpr UnitWord kReset{'C', 17};                 // 1 battery warning, 2 alarm

// ---- command register and parameter mailbox ----
constexpr UnitWord kCommand{'C', 324};
constexpr UnitWord kMailbox{'C', 214};              // request/status, item, 8 data words
constexpr int kMailboxWords = 10;
constexpr UnitWord kMaintenanceAccess{'C', 232};    // 1: maintenance items may be written
// ---- maintenance figures ----
constexpr UnitWord kBatteryBackup{'R', 132};        // minutes (2 words), exchange date code (2)
constexpr UnitWord kOperationTotal{'R', 47236};     // 2 words
constexpr UnitWord kMovedDistance{'R', 47248};      // 2 words, m x 1000

// ---- handshakes taken at once (the unit clears the word) ----
constexpr UnitWord kChannelCommit{'C', 404};
constexpr UnitWord kToolTypeChange{'C', 1400};
constexpr UnitWord kRestoreDone{'D', 294};          // 1: pointers rewritten by a restore
constexpr UnitWord kOriginStop{'D', 8588};

// ---- remote run control ----
constexpr UnitWord kRemoteInputs{'C', 118};         // 2 words; word 1 bit 7 read back: start refused
constexpr UnitWord kRemoteOutputs{'C', 166};        // 2 words; word 1 bit 4: started
constexpr UnitWord kMultiUnitBlock{'D', 18};        // one word per unit
constexpr UnitWord kMultiUnitTrigger{'D', 51};      // word 33 of the block
constexpr UnitWord kRunProgramStep{'D', 8598};      // (program << 8) | step

// ---- recorded monitors ----
constexpr UnitWord kVoltageWaveRequest{'D', 8594};
constexpr UnitWord kVoltageWave{'R', 536000};       // head of 8 words, then the samples, 2 words each
constexpr UnitWord kVoltageWaveSetting = kVoltageWave.Plus(5);
constexpr int kVoltageWaveMaxSamples = 4000;
constexpr UnitWord kVoltageWaveFollowUp{'R', 47192};   // read by the PC after a voltage wave upload
constexpr UnitWord kFieldbusQuery{'C', 114};
constexpr UnitWord kFieldbusInUse{'C', 800};        // 6 words
constexpr UnitWord kFieldbusConfigured{'R', 16};    // 6 words

// ---- tool microcontroller relay ----
constexpr UnitWord kRelayRequest{'C', 410};         // 6 words
constexpr UnitWord kRelayReply{'C', 417};           // 6 words
constexpr UnitWord kRelayCode{'C', 424};            // 0 when the reply is posted
constexpr UnitWord kRelayMode{'C', 425};            // 2: tool link mode

// ---- servo amplifier ----
constexpr UnitWord kAmpBlock{'C', 770};             // (command << 8) | data
constexpr UnitWord kAmpPassThrough{'C', 772};
constexpr UnitWord kAmpMessage{'C', 773};           // 1: send; 0 done, 0x00FF refused
constexpr UnitWord kAmpText{'C', 774};              // 9 words
constexpr int kAmpTextWords = 9;
constexpr UnitWord kAmpIoOperation{'C', 754};       // 0 No, 1 Input, 2 Output
constexpr UnitWord kAmpInputBits{'C', 755};
constexpr UnitWord kAmpOutputBits{'C', 756};
constexpr UnitWord kDacValueOlder{'D', 8542};       // 2 words: older units (family 1, revision < 45)
constexpr UnitWord kDacGainOffset{'D', 8617};       // gain, offset, then the value (newer units)
constexpr UnitWord kDacValueNewer{'D', 8619};
constexpr uint16_t kEepromClearCommand = 16;         // every mailbox item to zeros
constexpr uint16_t kDacTakeOverCommand = 18;

// ---- calibration monitor ----
constexpr UnitWord kCalibrationMonitor{'C', 365};   // 1: the values below are live
constexpr UnitWord kCalibrationValues{'C', 366};    // 7 values of 2 words
constexpr int kCalibrationValueCount = 7;
constexpr UnitWord kCalibrationLive{'C', 380};      // 4 live entries of 6 words; C000404 commits one
constexpr int kCalibrationEntryWords = 6;
constexpr UnitWord kMinimumRange{'R', 24};          // the amplifier's minimum range, 16.16

// ---- serial diagnostics ----
constexpr UnitWord kSerialLoop{'C', 483};           // direction + 1 starts, + 21 stops
constexpr UnitWord kSerialLoopCounts{'C', 484};     // loops, errors
constexpr UnitWord kSerialMonitor{'C', 1000};
constexpr UnitWord kSerialPositions{'C', 1001};     // ring A, ring B
constexpr UnitWord kSerialRings{'C', 1003};         // two rings of 128 words
constexpr UnitWord kSerialRingB = kSerialRings.Plus(128);

// ---- programs, program tables and the tool record ----
constexpr UnitWord kPrograms{'R', 700};             // program n at + 1,056 (n - 1)
constexpr int kProgramWords = 1056;
constexpr int kProgramSlots = 31;
constexpr uint32_t kProgramNameOffset = 1024;       // 8 words, first character high
constexpr UnitWord kProgramUsed{'R', 47068};        // one word per program
constexpr UnitWord kProgramDates{'R', 47000};       // two words per program, low word first
constexpr UnitWord kPositionTable{'R', 46420};      // 32 values of 2 words each
constexpr UnitWord kSpeedTable{'R', 46560};
constexpr UnitWord kLoadTable{'R', 46490};
constexpr UnitWord kHomeTable{'R', 46630};
constexpr UnitWord kToolBlock{'R', 200};            // 140 words, then 20 at kToolMotor
constexpr int kToolBlockWords = 140;
constexpr UnitWord kToolMotor{'R', 660};
constexpr int kToolMotorWords = 20;
constexpr UnitWord kToolValid{'R', 680};
constexpr UnitWord kToolSensor{'C', 462};           // word 0: A/D count of the tool sensor
constexpr UnitWord kLoadMonitor{'C', 336};          // 2 words, load x 100
constexpr UnitWord kToolLinkFlag{'D', 8616};
constexpr uint16_t kToolTakeOverCommand = 3;
constexpr uint16_t kToolFollowUpCommand = 12;
constexpr uint16_t kProofreadOnCommand = 10, kProofreadOffCommand = 11;

// ---- manual operation and monitors ----
constexpr UnitWord kZeroCommand{'D', 6};            // 1 ZERO on, 2, 3 ZERO off
constexpr UnitWord kZeroSettingValue{'C', 466};     // the ZeroValue of pressings while ZERO is on
constexpr UnitWord kZeroSwitchCode{'C', 467};       // 1: ZERO on
constexpr UnitWord kRotarySwitches{'C', 18};        // SW1; word 1 is kIdSwitches
// A run that reaches an empty step stops with "Step error" (ErrorCode.dls 14), at that step.
constexpr int kEmptyStepError = 14;
constexpr UnitWord kTraceMarker{'D', 8599};         // word 1 of kRunProgramStep: 1 while tracing
constexpr UnitWord kTraceText{'D', 9000};           // 64 words, first character high
constexpr int kTraceTextWords = 64;
constexpr UnitWord kMotorRelative{'D', 8557};       // 1: positioning relative to the position
constexpr UnitWord kMotorBlock{'C', 310};           // 15 words: speed, target, .., mode, command
constexpr int kMotorBlockWords = 15;
constexpr uint32_t kMotorSpeed = 0, kMotorTarget = 2, kMotorLimitSpeed = 6, kMotorMode = 13, kMotorCommand = 14;
constexpr UnitWord kAdMonitor{'C', 326};            // 26 words
constexpr int kAdMonitorWords = 26;
constexpr uint32_t kAdSpeed = 4, kAdPosition = 6, kAdCurrent = 8, kAdPositionOffset = 14, kAdTemperature = 18,
                   kAdTorque = 20, kAdStroke = 22, kAdOriginDistance = 24;
constexpr UnitWord kVoltageMonitor{'C', 372};       // 16.16
constexpr UnitWord kThermalCounter{'C', 296};       // 32-bit, %
constexpr UnitWord kOriginSensorState{'D', 8593};
constexpr UnitWord kLedTest{'D', 8578};
constexpr UnitWord kSystemHome{'R', 47100};         // 2 words, x 100
constexpr uint16_t kPulseResetCommand = 20;         // clears an amplifier alarm (error 38)

// ---- unit settings and fieldbus ----
constexpr UnitWord kFieldbusSettings{'R', 13};      // network type .. station name (R000037)
constexpr int kFieldbusSettingWords = 25;
constexpr UnitWord kFieldbusExtension{'R', 22};
constexpr UnitWord kFieldbusWriteEnd1{'R', 50};     // 0, then 0 at kFieldbusWriteEnd2: the unit
constexpr UnitWord kFieldbusWriteEnd2{'R', 40};     //   takes the settings
constexpr UnitWord kFieldbusMonitorA{'C', 26};      // 32 words each; they change while running
constexpr UnitWord kFieldbusMonitorB{'C', 70};
constexpr int kFieldbusMonitorWords = 32;
constexpr UnitWord kStaticItems1{'R', 400};         // 8 items of 16 words each
constexpr UnitWord kStaticItems2{'R', 530};
constexpr UnitWord kFieldbusInterval{'R', 47127};   // 4, 8 or 16
constexpr int16_t kStaticItemsMinTypeWord = 10254;
constexpr UnitWord kStandardPosition{'D', 8564};    // value (2), Home entry number, selection
constexpr UnitWord kPortSettings{'R', 100};         // three channels of 4 words, then 2
constexpr int kPortChannelWords = 4;
constexpr UnitWord kPortCommit{'D', 149};           // 1..3: that channel is taken; reset to 0
constexpr UnitWord kPrinterTrigger{'R', 685};
constexpr UnitWord kIndexNumber{'D', 220};
constexpr UnitWord kAreaSignals{'R', 47216};
constexpr UnitWord kStopControl{'R', 693};
constexpr UnitWord kCollectionForgetting{'R', 190}; // + area number

}  // namespace addr
}  // namespace unitemu

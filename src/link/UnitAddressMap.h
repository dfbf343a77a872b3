#pragma once
// Where things live in a unit's memory, as far as the link reads or writes them, and the unit's
// fixed ring sizes. Every address the link sends is named here; the management areas come from
// the shell's UnitWordAddress.h, which the settings object shares. The emulator keeps a map of
// its own (it shares no code with the link); a contract test holds the two against each other.
#include "UnitWordAddress.h"

#include <cstdint>

// ---- identity and status ----
constexpr TWordAddress kTypeWord{'R', 10};          // (value % 10,000) / 100 == 2: 80-word layout
constexpr TWordAddress kVersionWord{'D', 10};       // 80-word layout: version x 100
constexpr TWordAddress kStatusBlock60{'D', 1};      // 60-word layout: state bits, error, .. program
constexpr int kStatusWords60 = 12;                  //   (word 9), battery code (word 11)
constexpr TWordAddress kErrorSubCode16{'C', 339};   // sub code of error 16 (60-word layout)
constexpr TWordAddress kAmplifierAlarm{'C', 760};   // sub code of error 38: the amplifier's alarm
constexpr TWordAddress kErrorStep{'D', 8550};       // 0-based program step of error 14

// ---- the area status block (80-word layout; kAreaStatusBlocks), word by word ----
constexpr int kAreaBlockWords = 14;
constexpr int kAreaNumeRead = 0;        // numerical read pointer (the PC's)
constexpr int kAreaWaveRead = 1;        // wave read pointer (the PC's)
constexpr int kAreaAck = 2;             // 1: the PC has moved the read pointers
constexpr int kAreaNumeWrite = 3;       // numerical write pointer (the unit's)
constexpr int kAreaWaveWrite = 4;       // wave write pointer (the unit's)
constexpr int kAreaAckWords = 3;        // the acknowledgement writes words 0..2
constexpr int kAreaError = 7;
constexpr int kAreaSubCode = 8;
constexpr int kAreaStateBits = 9;
constexpr int kAreaProgramBattery = 10; // program number (high byte), battery code (low byte)
constexpr int kAreaPostJudge = 13;      // post-judge request number, 0 = none

// ---- result rings ----
// Entries are addressed by index: entry e of a ring is the block at ring start + size x e.
constexpr TWordAddress kNumeRing{'R', 50000};
constexpr int kNumeWords80 = 80, kNumeWords60 = 60;
constexpr TWordAddress kWaveRing{'R', 266000};
constexpr int kWaveEntryWords80 = 8196, kWaveEntryWords60 = 8176;
// An entry's head and its load and stroke samples: what a two-channel wave fetches.
constexpr int kWaveTwoChannelWords80 = 4196, kWaveTwoChannelWords60 = 4176;
constexpr TWordAddress kNgWaveRing{'R', 544200};    // NG and alarm results' waves
constexpr TWordAddress kJudgeTables{'R', 34492};    // the table a result was judged with
constexpr int kJudgeTableWords = 96;
constexpr TWordAddress kZoneTables{'R', 503000};    // zone tables 1..31
constexpr int kZoneTableWords = 518;

// Each ring's pointer words, in both layouts: the entry the unit writes next, the PC's read
// pointer (60-word layout; the 80-word layout keeps its pointers in the area block), wrapped flag.
constexpr TWordAddress kNumeRingPointers{'R', 47210};
constexpr TWordAddress kWaveRingPointers{'R', 47213};
// The 60-word layout collects by them.
constexpr TWordAddress kNumePointers60 = kNumeRingPointers;
constexpr TWordAddress kWavePointers60 = kWaveRingPointers;
constexpr TWordAddress kNumeReadPointer60 = kNumePointers60.Plus(1);
constexpr TWordAddress kWaveReadPointer60 = kWavePointers60.Plus(1);
constexpr int kPointerWords60 = 6;                  // both rings' pointers in one read
constexpr TWordAddress kNgPointers{'R', 47193};     // write pointer, -, wrapped flag

// The units' fixed ring sizes: the pointers wrap after size - 1, whatever VMK_VMKNumeCount and
// VMK_VMKWaveCount say.
constexpr int kNumeRingSize80 = 2700;
constexpr int kNumeRingSize60 = 3600;
constexpr int kWaveRingSize = 25;
constexpr int kNgWaveRingSize = 15;

// ---- post-judgement (80-word layout) ----
constexpr TWordAddress kPostJudgeStroke{'D', 8308};         // 2 words: P.Stroke x 100
constexpr TWordAddress kPostJudgeSampleCount{'D', 279};
constexpr TWordAddress kPostJudgeLoadSamples{'D', 300};     // 2 words per sample, x 100
constexpr TWordAddress kPostJudgeStrokeSamples{'D', 2300};
constexpr int kPostJudgeChannelWords = 2000;                // 1,000 samples of 2 words
constexpr TWordAddress kPostJudgeResult{'D', 8890};         // the PC's answer
constexpr TWordAddress kPostJudgeClear{'D', 143};           // 0 here: the unit takes the answer
static_assert(kPostJudgeStrokeSamples.Number() - kPostJudgeLoadSamples.Number() ==
              kPostJudgeChannelWords, "one transfer of both channels covers the two areas");
static_assert(kPostJudgeClear == kAreaStatusBlocks[0].Plus(kAreaPostJudge),
              "the clear word is area 0's request word");

// The request word of an area's block, where a unit on that area raises its post-judge request.
constexpr TWordAddress PostJudgeRequestWord(int areaNumber)
{
    return AreaStatusBlock(areaNumber).Plus(kAreaPostJudge);
}

// ---- waves: the extra channels, the wave detail, the judge channels, the voltage wave ----
constexpr TWordAddress kWaveChannelChoice{'R', 47145};  // (Exp1 code << 8) | Exp2 code
constexpr TWordAddress kWaveDetail{'R', 47200};         // 4 words, passed unchanged
constexpr int kWaveDetailWords = 4;
constexpr TWordAddress kJudgeChannels{'R', 47205};      // (first code << 8) | second code
constexpr TWordAddress kVoltageWaveRequest{'D', 8594};  // 1: record; the unit sets it back to 0
constexpr TWordAddress kVoltageWave{'R', 536000};       // 8 header words, then 16.16 samples
constexpr int kVoltageWaveHeadWords = 8;
constexpr TWordAddress kVoltageWaveSetting = kVoltageWave.Plus(5);
constexpr TWordAddress kVoltageWaveFollowUp{'R', 47192};   // read once after an upload

// ---- backup image ----
constexpr TWordAddress kRestoreDone{'D', 294};      // 1 after a restore: the unit takes its pointers

// ---- command register and parameter mailbox ----
constexpr TWordAddress kCommandRegister{'C', 324};
constexpr TWordAddress kMailbox{'C', 214};          // request/status, item number, 8 data words
constexpr int kMailboxWords = 10;

// ---- maintenance information, histories and serial diagnostics ----
constexpr TWordAddress kDateFormatWord{'R', 8};       // 0 yymmdd, 1 ddmmyy, 2 mmddyy
constexpr TWordAddress kHardwareVersionWord{'R', 11}; // version 1 low byte, version 2 high byte
constexpr TWordAddress kSoftwareVersionWord{'C', 7};
constexpr TWordAddress kMaintenanceAccess{'C', 232};  // 1: maintenance items may change
constexpr TWordAddress kBatteryBackup{'R', 132};      // backup counter (min), exchange date code
constexpr int kBatteryBackupWords = 4;
constexpr TWordAddress kOperationTotal{'R', 47236};   // 32-bit
constexpr TWordAddress kMovedDistanceTotal{'R', 47248};   // 32-bit, m x 1,000
constexpr TWordAddress kToolTypeName{'R', 218};       // 16 characters, first of a pair high
constexpr int kToolTypeNameWords = 8;
constexpr TWordAddress kAlarmPointer{'R', 47233};     // the entry written next
constexpr TWordAddress kAlarmHistory{'R', 500000};
constexpr int kAlarmEntryWords = 6;                   // code, 3 BCD date words, detail (32-bit)
constexpr int kAlarmEntries = 100;
constexpr TWordAddress kAlarmHistoryCompanion{'C', 140};   // cleared with the history
constexpr int kAlarmHistoryCompanionWords = 4;
constexpr TWordAddress kSerialLoopCommand{'C', 483};  // direction + 1 starts, + 21 stops
constexpr TWordAddress kSerialLoopCounters{'C', 484}; // loops, errors
constexpr TWordAddress kSerialMonitorCommand{'C', 1000};  // channel to watch, 0 stops
constexpr int kSerialMonitorCommandWords = 3;
constexpr TWordAddress kSerialMonitorPositions{'C', 1001};   // write positions of rings A, B
constexpr TWordAddress kSerialMonitorRings[2] = {{'C', 1003}, {'C', 1131}};
constexpr int kSerialRingWords = 128;                 // 256 bytes, first of a pair high

// Mailbox items of the maintenance information, the memo and the amplifier calibration.
constexpr int kMemoFirstItem = 13;
constexpr int kMemoItems = 19;
constexpr int kAmpVoltageItem = 4;                    // shared by every motor capacity
constexpr int AmpCurrentItem(int capacity) { return 5 + 2 * capacity; }   // then 6 + 2k

// ---- I/V amplifier calibration ----
constexpr TWordAddress kCalibrationSwitch{'C', 365};  // 1 while the PC reads the monitor block
constexpr TWordAddress kCalibrationMonitor{'C', 366};
constexpr int kCalibrationMonitorWords = 38;          // values, live soft offsets, live entries
constexpr TWordAddress kCalibrationLive{'C', 380};    // four live entries of 6 words
constexpr int kCalibrationLiveWords = 24;
constexpr TWordAddress kChannelCommit{'C', 404};      // 1..4: that live entry was written
static_assert(kCalibrationLive.Number() == kCalibrationMonitor.Number() + 14,
              "the monitor block ends with the live entries");
static_assert(kChannelCommit.Number() == kCalibrationLive.Number() + kCalibrationLiveWords,
              "a 25-word write of the live entries ends in the commit word");

// ---- servo amplifier ----
constexpr TWordAddress kAmpMessageBlock{'C', 770};    // command/data, exchange, 2, status, text
constexpr int kAmpMessageWords = 13;
constexpr TWordAddress kAmpPassThrough{'C', 772};     // 1 opens, 0 closes; 2 while open
constexpr TWordAddress kAmpIoOperation{'C', 754};     // 0 No, 1 Input, 2 Output
constexpr TWordAddress kAmpInputBits{'C', 755};
constexpr TWordAddress kAmpOutputBits{'C', 756};
constexpr TWordAddress kDacValueOlder{'D', 8542};     // 32-bit, older units
constexpr TWordAddress kDacGainOffset{'D', 8617};     // gain, offset: newer units
constexpr TWordAddress kDacValueNewer{'D', 8619};
constexpr int16_t kDacTakeOverCommand = 18;
static_assert(kAmpPassThrough == kAmpMessageBlock.Plus(2),
              "a message carries 2 in the pass-through word, which leaves it open");

// ---- programs, program tables, judge and zone tables ----
constexpr TWordAddress kPrograms{'R', 700};           // program n at + 1,056 (n - 1)
constexpr int kProgramWords = 1056;
constexpr int kProgramSlots = 31;
constexpr int kProgramNameOffset = 1024;              // 8 words of the tool type name
constexpr TWordAddress kProgramUsedFlags{'R', 47068}; // one word per program: 1 used, 0 free
constexpr TWordAddress kProgramDates{'R', 47000};     // two words per program, low word first
// The four lists of the program table, in the table's order (Position, Speed, Load, Home).
inline constexpr TWordAddress kProgramTableBlocks[4] = {
    {'R', 46420}, {'R', 46560}, {'R', 46490}, {'R', 46630}};
constexpr int kProgramTableBlockWords = 64;
constexpr int kJudgeTableCount = 32;
constexpr int kZoneTableCount = 31;
constexpr int kZoneCountOffset = 512;                 // the two point counts of a zone table
static_assert(kPrograms.Number() + kProgramWords * kProgramSlots <= kJudgeTables.Number(),
              "the programs end before the judge tables");

// ---- tool record and tool microcontroller relay ----
constexpr TWordAddress kToolBlock{'R', 200};          // bytes 0..279 of the tool record
constexpr int kToolBlockWords = 140;
constexpr TWordAddress kToolMotorBlock{'R', 660};     // bytes 280..319
constexpr int kToolMotorWords = 20;
constexpr TWordAddress kToolValid{'R', 680};          // 0: no tool set
constexpr int kToolProofreadWords = 82;               // R000200.. as the proofread windows use them
constexpr TWordAddress kToolTypeChange{'C', 1400};    // 1 after a record whose tool type changed
constexpr TWordAddress kToolSensorMonitor{'C', 462};  // word 0: A/D count -2,048..2,047
constexpr int kToolSensorWords = 5;
constexpr TWordAddress kLoadMonitor{'C', 336};        // 2 words, load x 100
constexpr TWordAddress kToolLinkMode{'C', 425};       // 2: the unit relays the tool link, 0 off
constexpr TWordAddress kToolLinkFlag{'D', 8616};      // 1 while an exchange holds the unit
constexpr TWordAddress kRelayRequest{'C', 410};       // message, length, 7 zeros, request code
constexpr int kRelayRequestWords = 15;
constexpr TWordAddress kRelayReply{'C', 417};         // reply message, -, handshake
constexpr int kRelayReplyWords = 8;
constexpr TWordAddress kRelayHandshake{'C', 424};     // 0 when the reply is ready
static_assert(kRelayHandshake == kRelayRequest.Plus(kRelayRequestWords - 1) &&
              kRelayHandshake == kRelayReply.Plus(kRelayReplyWords - 1),
              "the handshake is the last word of both windows");
static_assert(kToolTypeName == kToolBlock.Plus(18), "the tool type name lies in the tool block");
constexpr int16_t kToolTakeOverCommand = 3;           // the unit takes the tool record over
constexpr int16_t kToolFollowUpCommand = 12;          // run after the take-over when the type stayed
constexpr int16_t kProofreadOnCommand = 10;
constexpr int16_t kProofreadOffCommand = 11;

// ---- unit state, clock, remote run control and manual operation ----
constexpr TWordAddress kRemoteEnable{'D', 0};         // 1: the PC's remote inputs take effect
constexpr TWordAddress kRunStateBlock{'D', 0};        // 10 words: error (2), run word (8 low, 9 high)
constexpr int kRunStateWords = 10;
constexpr TWordAddress kRemoteInputs{'C', 118};       // 32-bit: bit 0 stop, 2 origin, 3 start,
                                                      //   8..15 program, 7 read back: no start now
constexpr TWordAddress kRemoteOutputs{'C', 166};      // 32-bit: bit 4 started
constexpr TWordAddress kMultiUnitBlock{'D', 18};      // one request word per unit, then 0, then 1
constexpr int kMultiUnitWords = 34;
constexpr TWordAddress kOriginStop{'D', 8588};        // 1 stops an origin return
constexpr TWordAddress kResetRequest{'C', 17};        // 1 battery reset, 2 error reset
constexpr TWordAddress kZeroCommand{'D', 6};          // ZERO 1, 2, 3
constexpr TWordAddress kZeroSettingValue{'C', 466};
constexpr TWordAddress kZeroSwitchCode{'C', 467};
constexpr TWordAddress kUnitClock{'C', 13};           // 3 BCD words, the unit's time
constexpr TWordAddress kUnitClockToSet{'C', 10};      // 3 BCD words, taken at kUnitClockTake = 1
constexpr TWordAddress kUnitClockTake{'C', 9};
constexpr TWordAddress kRotarySwitches{'C', 18};      // SW1; ID switches 1 (bits 4..7), 2 (0..3)
constexpr TWordAddress kBrakeMode{'D', 8563};
constexpr TWordAddress kJogSpeeds{'R', 47128};        // 4 words
constexpr TWordAddress kJogSpeedLimit{'R', 253};      // the tool's JOG speed limit
constexpr TWordAddress kJogThrust{'R', 690};          // JOG thrust control, %
constexpr TWordAddress kExecutionPosition{'D', 8598}; // (program << 8) | step; trace marker
// The program number of the trace. 80-word units keep their version word there (kVersionWord).
constexpr TWordAddress kTraceProgram{'D', 10};
constexpr TWordAddress kTraceText{'D', 9000};         // 128 characters, first of a pair high
constexpr int kTraceTextWords = 64;
constexpr TWordAddress kMotorRelative{'D', 8557};
constexpr TWordAddress kMotorAcceleration{'D', 8561}; // the acceleration index in both words
constexpr TWordAddress kMotorBlock{'C', 310};         // ends in the command register
constexpr int kMotorBlockWords = 15;
constexpr TWordAddress kAdMonitor{'C', 326};
constexpr int kAdMonitorWords = 26;
constexpr TWordAddress kStrokeMonitor{'C', 330};      // speed, position, two values x 100
constexpr int kStrokeMonitorWords = 8;
constexpr TWordAddress kVoltageMonitor{'C', 372};     // 16.16
constexpr TWordAddress kThermalCounter{'C', 296};     // 32-bit, %
constexpr TWordAddress kSystemHome{'R', 47100};       // x 100
constexpr TWordAddress kOriginSensorState{'D', 8593};
constexpr TWordAddress kLedTest{'D', 8578};
// Words of the tool block (R000200 + word) the motion monitor computes with.
constexpr int kToolGearRateWord = 2;                  // 32-bit, x 1,000
constexpr int kToolLeadWord = 7;                      // x 100 (mm per turn)
constexpr int kToolToolValueWord = 50;                // 32-bit, x 100
constexpr int kToolPulsesWord = 46;                   // 32-bit pulses per turn
static_assert(kMotorBlock.Plus(kMotorBlockWords - 1) == kCommandRegister,
              "the motor operation's last word is the command register");
static_assert(kStrokeMonitor == kAdMonitor.Plus(4) && kLoadMonitor == kStrokeMonitor.Plus(6),
              "the stroke monitor is the A/D monitor's speed, position, current and load");

// ---- unit settings and fieldbus ----
constexpr TWordAddress kFieldbusKinds{'R', 13};       // network type, stop signal, device type
constexpr TWordAddress kFieldbusIpAddress{'R', 16};   // 4 octets, the first in the high byte
constexpr TWordAddress kFieldbusSubnetMask{'R', 18};
constexpr TWordAddress kFieldbusGateway{'R', 20};
constexpr TWordAddress kFieldbusExtension{'R', 22};   // extension mode, check communication
constexpr TWordAddress kFieldbusUseFlags{'R', 28};    // use IP, use station name
constexpr TWordAddress kFieldbusStationName{'R', 30}; // 16 characters, first of a pair high
constexpr TWordAddress kFieldbusWriteEnd1{'R', 50};   // 0 after a settings write, then ...
constexpr TWordAddress kFieldbusWriteEnd2{'R', 40};   // ... 0 here: the unit takes the settings
constexpr TWordAddress kFieldbusQuery{'C', 114};      // 1: show the addresses in use, 0 when shown
constexpr TWordAddress kFieldbusInUse{'C', 800};      // IP address, subnet mask, gateway
constexpr TWordAddress kFieldbusMonitorA{'C', 26};
constexpr TWordAddress kFieldbusMonitorB{'C', 70};
constexpr int kFieldbusMonitorWords = 32;
constexpr TWordAddress kStaticItemTables[2] = {{'R', 400}, {'R', 530}};   // 8 items of 16 words
constexpr TWordAddress kFieldbusInterval{'R', 47127}; // 4, 8 or 16
constexpr int kStaticItemsMinTypeWord = 10254;        // older controllers have no static items
constexpr TWordAddress kStandardPosition{'D', 8564};  // value (2), Home entry number, selection
constexpr TWordAddress kStandardEntry{'D', 8566};
constexpr TWordAddress kStandardSelection{'D', 8567};
constexpr TWordAddress kHomeTable = kProgramTableBlocks[3];
constexpr int kHomeEntries = 32;
constexpr TWordAddress kPortSettings{'R', 100};       // three channels of 4 words, then 2 words
constexpr int kPortSettingWords = 14;
constexpr TWordAddress kPortCommit{'D', 149};         // channel 1..3 after its words
constexpr TWordAddress kPrinterTrigger{'R', 685};
// The operating settings, in the order of STOTHERSETTING.
inline constexpr TWordAddress kOtherSettings[12] = {
    {'R', 47246}, {'R', 47244}, {'R', 47147}, {'R', 47296}, {'R', 698}, {'R', 691},
    {'R', 694},   {'R', 692},   {'R', 699},   {'R', 47102}, {'R', 688}, {'R', 689}};
constexpr int kOtherPostJudgeWait = 5;                // index of R000691 (ms in the unit)
constexpr int kOtherAutoMove = 9;                     // index of R047102
constexpr TWordAddress kIndexNumber{'D', 220};
constexpr TWordAddress kIndexNumberCopy{'R', 47251};
constexpr TWordAddress kAreaSignals{'R', 47216};      // 8 values x 100
constexpr int kAreaSignalValues = 8;
constexpr TWordAddress kStopControl{'R', 693};
constexpr uint32_t kCollectionForgettingBase = 190;   // R000190 + area number
static_assert(kFieldbusExtension == kFieldbusGateway.Plus(2), "the addresses are three pairs");

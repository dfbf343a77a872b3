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

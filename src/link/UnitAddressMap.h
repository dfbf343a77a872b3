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
constexpr TWordAddress kAlarmPointer{'R', 47233};   // next entry of the alarm history

// ---- command register and parameter mailbox ----
constexpr TWordAddress kCommandRegister{'C', 324};
constexpr TWordAddress kMailbox{'C', 214};          // request/status, item number, 8 data words
constexpr int kMailboxWords = 10;

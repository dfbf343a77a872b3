// The link's map of a unit's memory against the emulator's. Neither includes the other's header
// (the emulator shares no code with the link), so a word moved on one side only fails here
// before any poll goes to the wrong place.
#include "BackupImage.h"
#include "UnitAddressMap.h"
#include "UnitAddresses.h"
#include "VoltageWave.h"
#include "WinSocket.h"

#include <gtest/gtest.h>

#include <iterator>

namespace emu = unitemu::addr;

namespace {

struct AddressCase {
    const char *name;
    TWordAddress link;
    unitemu::UnitWord emulator;
};

const AddressCase kAddresses[] = {
    {"area block 0", kAreaStatusBlocks[0], emu::kAreaBlocks[0]},
    {"area block 1", kAreaStatusBlocks[1], emu::kAreaBlocks[1]},
    {"area block 2", kAreaStatusBlocks[2], emu::kAreaBlocks[2]},
    {"area block 3", kAreaStatusBlocks[3], emu::kAreaBlocks[3]},
    {"post-judge request, area 0", PostJudgeRequestWord(0), emu::kAreaBlocks[0].Plus(emu::kAreaPostJudge)},
    {"post-judge request, area 1", PostJudgeRequestWord(1), emu::kAreaBlocks[1].Plus(emu::kAreaPostJudge)},
    {"post-judge request, area 2", PostJudgeRequestWord(2), emu::kAreaBlocks[2].Plus(emu::kAreaPostJudge)},
    {"post-judge request, area 3", PostJudgeRequestWord(3), emu::kAreaBlocks[3].Plus(emu::kAreaPostJudge)},
    {"type word", kTypeWord, emu::kTypeWord},
    {"version word", kVersionWord, emu::kVersionWord},
    {"60-word status block", kStatusBlock60, emu::kStatusBlock60},
    {"sub code of error 16", kErrorSubCode16, emu::kErrorSubCode16},
    {"amplifier alarm", kAmplifierAlarm, emu::kAmplifierAlarm},
    {"step of error 14", kErrorStep, emu::kErrorStep},
    {"numerical ring", kNumeRing, emu::kNumericalRing},
    {"wave ring", kWaveRing, emu::kWaveRing},
    {"NG wave ring", kNgWaveRing, emu::kNgWaveRing},
    {"judge tables", kJudgeTables, emu::kJudgeTables},
    {"zone tables", kZoneTables, emu::kZoneTables},
    {"60-word numerical pointers", kNumePointers60, emu::kNumericalPointers},
    {"60-word numerical read pointer", kNumeReadPointer60, emu::kNumericalReadPointer},
    {"60-word wave pointers", kWavePointers60, emu::kWavePointers},
    {"60-word wave read pointer", kWaveReadPointer60, emu::kWaveReadPointer},
    {"NG pointers", kNgPointers, emu::kNgPointers},
    {"post-judge stroke", kPostJudgeStroke, emu::kPostJudgeStroke},
    {"post-judge sample count", kPostJudgeSampleCount, emu::kPostJudgeSampleCount},
    {"post-judge load samples", kPostJudgeLoadSamples, emu::kPostJudgeLoadSamples},
    {"post-judge stroke samples", kPostJudgeStrokeSamples, emu::kPostJudgeStrokeSamples},
    {"post-judge result", kPostJudgeResult, emu::kPostJudgeResult},
    {"post-judge clear", kPostJudgeClear, emu::kPostJudgeClear},
    {"numerical ring pointers", kNumeRingPointers, emu::kNumericalPointers},
    {"wave ring pointers", kWaveRingPointers, emu::kWavePointers},
    {"wave channel choice", kWaveChannelChoice, emu::kWaveChannels},
    {"wave detail", kWaveDetail, emu::kWaveDetail},
    {"judge channels", kJudgeChannels, emu::kJudgeChannels},
    {"voltage wave request", kVoltageWaveRequest, emu::kVoltageWaveRequest},
    {"voltage wave", kVoltageWave, emu::kVoltageWave},
    {"voltage wave setting", kVoltageWaveSetting, emu::kVoltageWaveSetting},
    {"voltage wave follow-up", kVoltageWaveFollowUp, emu::kVoltageWaveFollowUp},
    {"restore done", kRestoreDone, emu::kRestoreDone},
    {"alarm history pointer", kAlarmPointer, emu::kAlarmPointer},
    {"command register", kCommandRegister, emu::kCommand},
    {"mailbox", kMailbox, emu::kMailbox},
    {"date format", kDateFormatWord, emu::kDateFormat},
    {"hardware version", kHardwareVersionWord, emu::kHardwareVersion},
    {"software version", kSoftwareVersionWord, emu::kSoftwareVersion},
    {"maintenance access", kMaintenanceAccess, emu::kMaintenanceAccess},
    {"battery backup", kBatteryBackup, emu::kBatteryBackup},
    {"operation total", kOperationTotal, emu::kOperationTotal},
    {"moved distance", kMovedDistanceTotal, emu::kMovedDistance},
    {"tool type name", kToolTypeName, emu::kToolTypeName},
    {"alarm history", kAlarmHistory, emu::kAlarmHistory},
    {"alarm history companion", kAlarmHistoryCompanion, emu::kAlarmCompanion},
    {"serial loop command", kSerialLoopCommand, emu::kSerialLoop},
    {"serial loop counters", kSerialLoopCounters, emu::kSerialLoopCounts},
    {"serial monitor command", kSerialMonitorCommand, emu::kSerialMonitor},
    {"serial monitor positions", kSerialMonitorPositions, emu::kSerialPositions},
    {"serial ring A", kSerialMonitorRings[0], emu::kSerialRings},
    {"serial ring B", kSerialMonitorRings[1], emu::kSerialRingB},
    {"calibration switch", kCalibrationSwitch, emu::kCalibrationMonitor},
    {"calibration monitor block", kCalibrationMonitor, emu::kCalibrationValues},
    {"calibration live entries", kCalibrationLive, emu::kCalibrationLive},
    {"channel commit", kChannelCommit, emu::kChannelCommit},
    {"amplifier message block", kAmpMessageBlock, emu::kAmpBlock},
    {"amplifier pass-through", kAmpPassThrough, emu::kAmpPassThrough},
    {"amplifier message status", kAmpMessageBlock.Plus(3), emu::kAmpMessage},
    {"amplifier message text", kAmpMessageBlock.Plus(4), emu::kAmpText},
    {"amplifier I/O operation", kAmpIoOperation, emu::kAmpIoOperation},
    {"amplifier input bits", kAmpInputBits, emu::kAmpInputBits},
    {"amplifier output bits", kAmpOutputBits, emu::kAmpOutputBits},
    {"DAC value, older units", kDacValueOlder, emu::kDacValueOlder},
    {"DAC gain and offset", kDacGainOffset, emu::kDacGainOffset},
    {"DAC value, newer units", kDacValueNewer, emu::kDacValueNewer},
    // programs, program tables and the tool record
    {"programs", kPrograms, emu::kPrograms},
    {"program name", kPrograms.Plus(kProgramNameOffset), emu::kPrograms.Plus(emu::kProgramNameOffset)},
    {"program used flags", kProgramUsedFlags, emu::kProgramUsed},
    {"program dates", kProgramDates, emu::kProgramDates},
    {"position table", kProgramTableBlocks[0], emu::kPositionTable},
    {"speed table", kProgramTableBlocks[1], emu::kSpeedTable},
    {"load table", kProgramTableBlocks[2], emu::kLoadTable},
    {"home table", kProgramTableBlocks[3], emu::kHomeTable},
    {"zone table counts", kZoneTables.Plus(kZoneCountOffset), emu::kZoneTables.Plus(512)},
    {"tool block", kToolBlock, emu::kToolBlock},
    {"tool motor block", kToolMotorBlock, emu::kToolMotor},
    {"tool valid flag", kToolValid, emu::kToolValid},
    {"tool type change", kToolTypeChange, emu::kToolTypeChange},
    {"tool sensor monitor", kToolSensorMonitor, emu::kToolSensor},
    {"load monitor", kLoadMonitor, emu::kLoadMonitor},
    {"tool link mode", kToolLinkMode, emu::kRelayMode},
    {"tool link flag", kToolLinkFlag, emu::kToolLinkFlag},
    {"relay request", kRelayRequest, emu::kRelayRequest},
    {"relay reply", kRelayReply, emu::kRelayReply},
    {"relay handshake", kRelayHandshake, emu::kRelayCode},
    {"remote enable", kRemoteEnable, emu::kRemoteEnable},
    {"remote inputs", kRemoteInputs, emu::kRemoteInputs},
    {"remote outputs", kRemoteOutputs, emu::kRemoteOutputs},
    {"multi-unit block", kMultiUnitBlock, emu::kMultiUnitBlock},
    {"multi-unit trigger", kMultiUnitBlock.Plus(kMultiUnitWords - 1), emu::kMultiUnitTrigger},
    {"origin stop", kOriginStop, emu::kOriginStop},
    {"reset request", kResetRequest, emu::kReset},
    {"unit clock", kUnitClock, emu::kClock},
    {"unit clock to set", kUnitClockToSet, emu::kClockToSet},
    {"unit clock take", kUnitClockTake, emu::kClockSet},
    {"ZERO command", kZeroCommand, emu::kZeroCommand},
    {"ZERO setting value", kZeroSettingValue, emu::kZeroSettingValue},
    {"ZERO switch code", kZeroSwitchCode, emu::kZeroSwitchCode},
    {"rotary switches", kRotarySwitches, emu::kRotarySwitches},
    {"execution position", kExecutionPosition, emu::kRunProgramStep},
    {"trace marker", kExecutionPosition.Plus(1), emu::kTraceMarker},
    {"trace text", kTraceText, emu::kTraceText},
    {"motor relative flag", kMotorRelative, emu::kMotorRelative},
    {"motor operation block", kMotorBlock, emu::kMotorBlock},
    {"A/D monitor", kAdMonitor, emu::kAdMonitor},
    {"voltage monitor", kVoltageMonitor, emu::kVoltageMonitor},
    {"thermal counter", kThermalCounter, emu::kThermalCounter},
    {"origin sensor state", kOriginSensorState, emu::kOriginSensorState},
    {"LED test word", kLedTest, emu::kLedTest},
    {"system home position", kSystemHome, emu::kSystemHome},
    {"fieldbus settings", kFieldbusKinds, emu::kFieldbusSettings},
    {"fieldbus addresses", kFieldbusIpAddress, emu::kFieldbusConfigured},
    {"fieldbus extension mode", kFieldbusExtension, emu::kFieldbusExtension},
    {"fieldbus write end 1", kFieldbusWriteEnd1, emu::kFieldbusWriteEnd1},
    {"fieldbus write end 2", kFieldbusWriteEnd2, emu::kFieldbusWriteEnd2},
    {"fieldbus query", kFieldbusQuery, emu::kFieldbusQuery},
    {"fieldbus addresses in use", kFieldbusInUse, emu::kFieldbusInUse},
    {"fieldbus monitor A", kFieldbusMonitorA, emu::kFieldbusMonitorA},
    {"fieldbus monitor B", kFieldbusMonitorB, emu::kFieldbusMonitorB},
    {"static items 1", kStaticItemTables[0], emu::kStaticItems1},
    {"static items 2", kStaticItemTables[1], emu::kStaticItems2},
    {"fieldbus interval", kFieldbusInterval, emu::kFieldbusInterval},
    {"standard position", kStandardPosition, emu::kStandardPosition},
    {"home table (standard position)", kHomeTable, emu::kHomeTable},
    {"serial ports", kPortSettings, emu::kPortSettings},
    {"port commit", kPortCommit, emu::kPortCommit},
    {"printer trigger", kPrinterTrigger, emu::kPrinterTrigger},
    {"index number", kIndexNumber, emu::kIndexNumber},
    {"area signals", kAreaSignals, emu::kAreaSignals},
    {"stop control", kStopControl, emu::kStopControl},
};

struct SizeCase {
    const char *name;
    long link;
    long emulator;
};

const SizeCase kSizes[] = {
    {"80-word numerical ring", kNumeRingSize80, emu::kNumericalCount80},
    {"60-word numerical ring", kNumeRingSize60, emu::kNumericalCount60},
    {"wave ring", kWaveRingSize, emu::kWaveCount},
    {"NG wave ring", kNgWaveRingSize, emu::kNgWaveCount},
    {"80-word numerical entry", kNumeWords80, emu::kNumericalWords80},
    {"60-word numerical entry", kNumeWords60, emu::kNumericalWords60},
    {"80-word wave entry", kWaveEntryWords80, emu::kWaveWords80},
    {"60-word wave entry", kWaveEntryWords60, emu::kWaveWords60},
    {"judge table", kJudgeTableWords, emu::kJudgeTableWords},
    {"zone table", kZoneTableWords, emu::kZoneTableWords},
    {"60-word status block", kStatusWords60, emu::kStatusWords60},
    {"mailbox", kMailboxWords, emu::kMailboxWords},
    {"area block", kAreaBlockWords, emu::kAreaBlockWords},
    {"alarm history entries", kAlarmEntries, emu::kAlarmEntries},
    {"alarm history entry", kAlarmEntryWords, emu::kAlarmEntryWords},
    {"amplifier message text", kAmpMessageWords - 4, emu::kAmpTextWords},
    {"calibration live entry", kCalibrationLiveWords / 4, emu::kCalibrationEntryWords},
    {"DAC take-over command", kDacTakeOverCommand, emu::kDacTakeOverCommand},
    {"program", kProgramWords, emu::kProgramWords},
    {"program slots", kProgramSlots, emu::kProgramSlots},
    {"tool block", kToolBlockWords, emu::kToolBlockWords},
    {"tool motor block", kToolMotorWords, emu::kToolMotorWords},
    {"tool take-over command", kToolTakeOverCommand, emu::kToolTakeOverCommand},
    {"tool follow-up command", kToolFollowUpCommand, emu::kToolFollowUpCommand},
    {"proofread on command", kProofreadOnCommand, emu::kProofreadOnCommand},
    {"proofread off command", kProofreadOffCommand, emu::kProofreadOffCommand},
    {"area: numerical read pointer", kAreaNumeRead, emu::kAreaNumeRead},
    {"area: wave read pointer", kAreaWaveRead, emu::kAreaWaveRead},
    {"area: acknowledge flag", kAreaAck, emu::kAreaAck},
    {"area: numerical write pointer", kAreaNumeWrite, emu::kAreaNumeWrite},
    {"area: wave write pointer", kAreaWaveWrite, emu::kAreaWaveWrite},
    {"area: error", kAreaError, emu::kAreaError},
    {"area: sub code", kAreaSubCode, emu::kAreaSubCode},
    {"area: state bits", kAreaStateBits, emu::kAreaStateBits},
    {"area: program and battery", kAreaProgramBattery, emu::kAreaProgramBattery},
    {"area: post-judge request", kAreaPostJudge, emu::kAreaPostJudge},
    {"voltage wave samples", STVOLTAGEWAVE::kSampleMax, emu::kVoltageWaveMaxSamples},
    {"motor operation words", kMotorBlockWords, emu::kMotorBlockWords},
    {"A/D monitor words", kAdMonitorWords, emu::kAdMonitorWords},
    {"trace text words", kTraceTextWords, emu::kTraceTextWords},
    {"fieldbus monitor words", kFieldbusMonitorWords, emu::kFieldbusMonitorWords},
    {"static items from type word", kStaticItemsMinTypeWord, emu::kStaticItemsMinTypeWord},
};

} // namespace

TEST(UnitAddressContract, EveryWordTheLinkAddressesIsWhereTheEmulatorKeepsIt)
{
    for (const AddressCase &c : kAddresses) {
        EXPECT_EQ(c.link.Device(), c.emulator.device) << c.name;
        EXPECT_EQ(c.link.Number(), c.emulator.number) << c.name;
        // The text that goes into the frame says the same.
        char letter = 0;
        uint32_t number = 0;
        ASSERT_TRUE(TWinSocket::ParseWordAddress(c.link, &letter, &number)) << c.name;
        EXPECT_EQ(letter, c.emulator.device) << c.name;
        EXPECT_EQ(number, c.emulator.number) << c.name;
    }
}

TEST(UnitAddressContract, RingSizesAndBlockLayoutsAgree)
{
    for (const SizeCase &c : kSizes)
        EXPECT_EQ(c.link, c.emulator) << c.name;
}

// A backup image clears exactly the unit's ring and alarm pointer words, and its second region is
// the unit's zone tables.
TEST(UnitAddressContract, BackupImageClearsThePointerWordsTheUnitKeeps)
{
    struct { int first, count; unitemu::UnitWord word; } const expected[] = {
        {47193, 3, emu::kNgPointers}, {47210, 6, emu::kNumericalPointers}, {47233, 1, emu::kAlarmPointer}};
    ASSERT_EQ(std::size(kBackupClearedWords), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(kBackupClearedWords[i].First, expected[i].first);
        EXPECT_EQ(kBackupClearedWords[i].Count, expected[i].count);
        EXPECT_EQ(uint32_t(kBackupClearedWords[i].First), expected[i].word.number);
    }
    // The numerical pointers run straight into the wave pointers: one range of six words.
    EXPECT_EQ(emu::kWavePointers.number, emu::kNumericalPointers.number + 3);
    EXPECT_EQ(kBackupHighFirst, emu::kZoneTables.number);
}

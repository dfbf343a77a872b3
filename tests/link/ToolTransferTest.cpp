// The tool record, its proofread and calibration words and the tool microcontroller relay against
// the emulated unit: the words of every field, the take-over commands and what the unit then
// uses, the sensor monitor, and the relay's attempts, polls and counters.
#include "ToolRecords.h"
#include "TransferRig.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using unitemu::UnitFaults;

namespace {
// Drops the data words, so a test can compare the order, address and word count of the frames
// alone.
std::vector<std::string> Texts(const std::vector<TSentFrame> &frames)
{
    std::vector<std::string> out;
    for (const auto &f : frames)
        out.push_back(f.text);
    return out;
}

// The command codes written to the command register, in order.
std::vector<uint16_t> CommandsWritten(const unitemu::UnitEmulator &emu)
{
    std::vector<uint16_t> out;
    // The whole text is compared, so only single-word writes to the command register count. Writes
    // to other registers and the reads that poll for completion are left out.
    for (const TSentFrame &f : SentFrames(emu))
        if (f.text == "W C000324 1")
            out.push_back(f.words[0]);
    return out;
}

// A text of TOOL_NAME_SIZE characters fills the field and leaves no terminator, so readers of the
// field must stop at its size.
void Name(char *field, const char *text)
{
    std::memset(field, 0, TOOL_NAME_SIZE);
    std::memcpy(field, text, strnlen(text, TOOL_NAME_SIZE));
}

// A record with a value in every kind of field of every group (each exact in its unit form).
STTOOLDATA SampleTool(const char *name = "TOOL-A")
{
    // Starting from zero gives the fields not set below known values, which the byte compares of
    // whole records need.
    STTOOLDATA t{};
    t.Full_scale = 200.0f;
    t.Gear_rate = 1.125f;
    t.CAL_voltage = 450;
    t.CAL_alowance = 5;
    t.ZERO_alowance = 3;
    t.Lead = 500;
    t.Maxmum_stroke = 150.5f;
    t.Override_rate = 1000;
    t.Full_scale_out = 1000;
    t.acc_time = 30;
    Name(t.Tool_type_name, name);
    // The 1 in the last byte lies behind eight zero bytes, so a copy that stopped at a terminator
    // would lose it and fail the byte compare.
    std::memcpy(t.Motor_type_name, "MOTOR-9\0\0\0\0\0\0\0\0\x01", 16);   // copied byte for byte
    std::memcpy(t.Model_number, "MDL-123", 7);
    t.Trq_Curnt_Gain = 2.5f;
    t.Trq_Curnt_Offset = -0.75f;
    t.OverrideUuseFlag = 1;
    t.TDKind = 3;
    t.TrqInpMax = 180.0f;
    t.SpdInpMax = 250;
    t.LoadCorrectionA[0] = -15;
    t.ToolReserved[0] = 7;
    t.orgn_drct = -1;
    t.orgn_spd_Q16 = 12.5f;
    t.creep_spd_Q16 = -0.5f;
    t.target = 1;
    t.kp_id_Q16 = 0.25f;
    t.kp_omega_Q16 = 100.0f;
    // One step of the 16.16 form, the smallest value that survives the conversion.
    t.ki_pos_Q16 = 1.0f / 65536.0f;
    // This and in_position lie outside 16 bits, so they come back right only if both words are
    // carried.
    t.itg_pos_lmt = -100000;
    t.in_position = 70000;
    t.E_thrmal_snstv = 120;
    t.Encoder_type = 2;
    t.enc_offset = -300;
    t.ratd_crnt_Q16 = 3.5f;
    t.La_Q16 = 0.0078125f;
    t.enc_base_reso = 2500;
    t.enc_magnify = 4;
    // Equals enc_base_reso x enc_magnify, 2500 x 4. The write derives the pulses from those two,
    // so any other value here would not come back.
    t.Encoder_Pulse = 10000;
    t.i_Smax_Q16_if = -8.25f;
    return t;
}

// Waits until a command the unit runs on its clock is finished.
void FinishCommand(CollectionRig &rig)
{
    rig.clock.Advance(1000);
    rig.emu.Tick();
}
}

// Writes the sample, checks the unit's registers field by field, then reads it back. The third
// argument is the direction: 1 writes to the unit, 0 reads from it. Checking the registers as well
// catches a conversion that is wrong the same way in both directions.
TEST(ToolTransfer, RecordComesBackAsItWentAndEveryFieldHasItsUnitForm)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    STTOOLDATA t = SampleTool();
    // A wrong value on purpose: the unit must get 10000 all the same, and the caller's record must
    // keep the 1.
    t.Encoder_Pulse = 1;   // set from the encoder fields on the way out
    const STTOOLDATA sent = t;
    ASSERT_EQ(rig.comms->TransferToolParameters(1, 1, 1, &t), 0);
    EXPECT_EQ(std::memcmp(&t, &sent, sizeof t), 0) << "a write converts a copy";

    auto &u = rig.emu.Unit(1);
    EXPECT_EQ(u.ReadLong('R', 200), 20000);              // x 100
    EXPECT_EQ(u.ReadLong('R', 202), 1125);               // x 1,000
    EXPECT_EQ(u.ReadWord('R', 204), 450);
    // The first character goes into the high byte: 'T' 0x54 and 'O' 0x4F give 0x544F. The
    // remaining five of the eight name words are filled with blanks.
    EXPECT_EQ(u.ReadWords('R', 218, 3), (std::vector<uint16_t>{0x544F, 0x4F4C, 0x2D41}));   // "TOOL-A"
    EXPECT_EQ(u.ReadWords('R', 221, 5), std::vector<uint16_t>(5, 0x2020));
    EXPECT_EQ(u.ReadWord('R', 226), 0x4F4D);             // "MO" as the PC holds it: unconverted
    EXPECT_EQ(u.ReadLong('R', 242), 250);
    EXPECT_EQ(u.ReadLong('R', 244), -75);
    EXPECT_EQ(u.ReadLong('R', 246), 10000) << "2,500 x 4";
    // 12.5 is 12 whole units and half of 65536.
    EXPECT_EQ(u.ReadLong('R', 284), 12 * 65536 + 32768);  // 16.16
    EXPECT_EQ(u.ReadLong('R', 324), -100000);            // long
    EXPECT_EQ(u.ReadWord('R', 660), 2);
    EXPECT_EQ(u.ReadLong('R', 664), 3 * 65536 + 32768);
    EXPECT_EQ(u.ReadLong('R', 678), int32_t(-8.25 * 65536));
    // The write leaves 1 here to mark the tool as present. With 0 in this word the read further
    // down reports that there is no tool.
    EXPECT_EQ(u.ReadWord('R', 680), 1);

    STTOOLDATA back{};
    ASSERT_EQ(rig.comms->TransferToolParameters(1, 1, 0, &back), 0);
    STTOOLDATA expected = sent;
    expected.Encoder_Pulse = 10000;
    // The blanks that fill the type name in the unit must come back as zero bytes, or this compare
    // would fail.
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);

    // A unit without a tool: result 1 and the record untouched.
    u.WriteWords('R', 680, {0});
    // A pattern that no field would get by chance, so even a partly filled record shows up.
    std::memset(&back, 0x66, sizeof back);
    const STTOOLDATA untouched = back;
    EXPECT_EQ(rig.comms->TransferToolParameters(1, 1, 0, &back), 1);
    EXPECT_EQ(std::memcmp(&back, &untouched, sizeof back), 0);
}

TEST(ToolTransfer, ConvertToolRecordTouchesOnlyTheSelectedGroups)
{
    STTOOLDATA t = SampleTool();
    // Room for both register blocks back to back: 140 words from R200, then the 20 motor words
    // from R660.
    uint16_t words[160];
    std::memset(words, 0xEE, sizeof words);
    ASSERT_TRUE(TWinComms::ConvertToolRecord(&t, words, TOOL_GROUP_MOTOR, 1));
    for (int i = 0; i < 140; ++i)
        ASSERT_EQ(words[i], 0xEEEE) << i;
    // Word 140 is the first motor word, R660, which holds Encoder_type.
    EXPECT_EQ(words[140], 2);
    EXPECT_EQ(words[144], 3);      // 3.5 as 16.16, high word first
    EXPECT_EQ(words[145], 0x8000);

    // In place, both ways.
    STTOOLDATA inPlace = SampleTool();
    // Source and target may be the same memory. The round trip is exact because every sample value
    // has an exact unit form and Encoder_Pulse already equals its product.
    ASSERT_TRUE(TWinComms::ConvertToolRecord(&inPlace, &inPlace, TOOL_GROUP_ALL, 1));
    ASSERT_TRUE(TWinComms::ConvertToolRecord(&inPlace, &inPlace, TOOL_GROUP_ALL, 0));
    EXPECT_EQ(std::memcmp(&inPlace, &t, sizeof t), 0);

    // A value with no unit form is reported.
    t.Gear_rate = 3.0e6f;
    EXPECT_FALSE(TWinComms::ConvertToolRecord(&t, words, TOOL_GROUP_TOOL, 1));
    // Only the selected groups are checked, so the bad gear rate does not stop the gain group.
    EXPECT_TRUE(TWinComms::ConvertToolRecord(&t, words, TOOL_GROUP_GAIN, 1));
}

// Follows the results of a write: 0 taken over by command, 4 another type was flagged instead, 3
// the command was refused, 2 it never finished. The load monitor shows each time which full scale
// the unit really works with.
TEST(ToolTransfer, SameTypeRunsTheTakeOverCommandsAnotherTypeIsFlagged)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &u = rig.emu.Unit(1);
    // 1024 of 2048 counts is half the range, so the monitored load is half of the full scale in
    // use.
    u.SetSensorCount(1024);
    STTOOLDATA t = SampleTool("TOOL-A");   // the unit's type
    rig.emu.ClearFrameLog();
    ASSERT_EQ(rig.comms->TransferToolParameters(1, 1, 1, &t), 0);
    // The take-over is command 3, followed by command 12. The type-change flag at C1400 stays 0 in
    // this case.
    EXPECT_EQ(CommandsWritten(rig.emu), (std::vector<uint16_t>{3, 12}));
    EXPECT_EQ(u.ReadWord('C', 1400), 0);
    EXPECT_EQ(u.Stats().toolTakeOvers, 1u);
    EXPECT_EQ(u.Stats().toolFollowUps, 1u);
    // The unit works with the new full scale now: half the sensor range is 100.
    STTOOLPROOFREAD d{};
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 3, false));
    EXPECT_FLOAT_EQ(d.TorqueMonitor, 100.0f);

    t = SampleTool("TOOL-B");
    t.Full_scale = 400.0f;
    rig.emu.ClearFrameLog();
    EXPECT_EQ(rig.comms->TransferToolParameters(1, 1, 1, &t), 4);
    EXPECT_TRUE(CommandsWritten(rig.emu).empty());
    const auto texts = Texts(SentFrames(rig.emu));
    // The type name is read before the record is written. Afterwards the unit would hold the new
    // name and the compare would always match. The flag at C1400 goes last, when all the words it
    // announces are in place.
    EXPECT_EQ(texts, (std::vector<std::string>{"R R000218 8", "W R000200 140", "W R000680 1", "W R000660 20",
                                                "W C001400 1"}));
    EXPECT_EQ(u.Stats().toolTypeChanges, 1u);
    // Index 20 is R220, the third name word, with the characters "-B".
    EXPECT_EQ(u.ActiveTool()[20], 0x2D42) << "the unit took the new type over";
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 3, false));
    EXPECT_FLOAT_EQ(d.TorqueMonitor, 200.0f);

    // A refused take-over leaves the record written but not in use: result 3.
    u.EditFaults([](UnitFaults &f) { f.refuseCommands = {3}; });
    // The record still says TOOL-B, which the unit holds by now, so this write takes the command
    // path again.
    t.Full_scale = 800.0f;
    EXPECT_EQ(rig.comms->TransferToolParameters(1, 1, 1, &t), 3);
    EXPECT_EQ(u.ReadLong('R', 200), 80000);
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 3, false));
    // Half of the old 400. The 800 is in the registers but not in use.
    EXPECT_FLOAT_EQ(d.TorqueMonitor, 200.0f);
    // No answer to the command at all: result 2.
    u.EditFaults([](UnitFaults &f) {
        f.refuseCommands.clear();
        f.commandBusyForever = true;
    });
    EXPECT_EQ(rig.comms->TransferToolParameters(1, 1, 1, &t), 2);
}

// The results are 0 for the same type, 1 for another and 2 when the name could not be read, so a
// silent unit is not mistaken for one with a different tool.
TEST(ToolTransfer, TypeNameComparesTheWholeBlankFilledText)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(1).WithMemory([](unitemu::UnitMemory &m) { m.SetText('R', 218, "TOOL", 8); });
    // Short names are filled with blanks before the compare: "TOOL" equals "TOOL" plus 12 blanks,
    // while the prefix "TOO" and the lower-case text differ.
    const struct {
        const char *name;
        int expected;
    } cases[] = {{"TOOL", 0}, {"TOOL            ", 0}, {"tool", 1}, {"TOOL-A", 1}, {"TOO", 1}, {"", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(rig.comms->CompareToolTypeName(1, 1, c.name), c.expected) << '"' << c.name << '"';
    // 16 characters without a terminator are compared, and nothing past them is read.
    rig.emu.Unit(1).WithMemory([](unitemu::UnitMemory &m) { m.SetText('R', 218, "ABCDEFGHIJKLMNOP", 8); });
    const char sixteen[17] = "ABCDEFGHIJKLMNOP";
    EXPECT_EQ(rig.comms->CompareToolTypeName(1, 1, sixteen), 0);
    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);      // only the silent unit is asked from here on
    EXPECT_EQ(rig.comms->CompareToolTypeName(1, 1, "TOOL"), 2);
}

// Everything that can be judged from the arguments alone is refused with result 2 before the first
// frame, so the unit never gets half a record.
TEST(ToolTransfer, OnlyToolOneAndEncoderPulsesThatFitAreSent)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    rig.emu.ClearFrameLog();
    STTOOLDATA t = SampleTool();
    EXPECT_EQ(rig.comms->TransferToolParameters(1, 2, 1, &t), 2);
    EXPECT_EQ(rig.comms->TransferToolParameters(1, 0, 0, &t), 2);
    EXPECT_EQ(rig.comms->CompareToolTypeName(1, 2, "TOOL-A"), 2);
    // 65535 x 65535 is 4,294,836,225, too large for the signed 32-bit pulse count.
    t.enc_base_reso = 65535;
    t.enc_magnify = 65535;
    EXPECT_EQ(rig.comms->TransferToolParameters(1, 1, 1, &t), 2);
    t = SampleTool();
    // Times 100 this is far beyond a signed 32-bit value, so the gain has no unit form.
    t.Trq_Curnt_Gain = 1.0e9f;
    EXPECT_EQ(rig.comms->TransferToolParameters(1, 1, 1, &t), 2);
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

TEST(ToolTransfer, SensorMonitorGivesVoltageAndLoad)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &u = rig.emu.Unit(1);
    // Full scale 500.00 and full-scale output 10.00 V as the unit starts.
    const struct {
        int count;
        float voltage, load;
    } cases[] = {{-2048, 0.0f, -500.0f}, {0, 5.0f, 0.0f}, {1024, 7.5f, 250.0f}, {2047, 9.997558f, 499.7559f}};
    // The voltage is 5 + 5 x count / 2048 and the load 500 x count / 2048. Count 1024 gives 7.5 V
    // and 250.
    for (const auto &c : cases) {
        u.SetSensorCount(c.count);
        STTOOLPROOFREAD d{};
        // A marker that must survive the call.
        d.FullScale = 1.0f;
        ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 0, false));
        EXPECT_NEAR(d.VoltageMonitor, c.voltage, 1e-4) << c.count;
        EXPECT_NEAR(d.TorqueMonitor, c.load, 1e-3) << c.count;
        EXPECT_EQ(d.FullScale, 1.0f) << "the monitor fills only its two fields";
        // Kind 3 asks for the load alone. Its wider tolerance admits a value in hundredths, such
        // as 499.75 or 499.76 for 499.7559.
        ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 3, false));
        EXPECT_NEAR(d.TorqueMonitor, c.load, 0.01) << "load monitor, count " << c.count;
    }
}

// The third argument of TransferToolMcuData picks the job: 1 reads the proofread fields, 2 writes
// them, 4 writes only the override words. The last argument makes kind 2 leave three fields as the
// unit has them.
TEST(ToolTransfer, ProofreadFieldsReadWriteAndKeepTheDefaults)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &u = rig.emu.Unit(1);
    STTOOLPROOFREAD d{};
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 1, false));
    EXPECT_EQ(d.FullScale, 500.0f);
    EXPECT_EQ(d.FullScaleOutput, 1000);

    d.FullScale = 250.0f;
    d.FullScaleOutput = 800;
    d.CalVoltage = 420;
    d.CalAllowance = 6;
    d.ZeroAllowance = 4;
    d.OverrideRate = 950;
    d.OverrideOn = 1;
    // Keep defaults: full scale, full-scale output and CAL voltage stay the unit's.
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 2, true));
    EXPECT_EQ(u.ReadLong('R', 200), 50000);
    EXPECT_EQ(u.ReadWord('R', 211), 1000);
    // The unit started with 0 here, and the 420 in the record must not reach it yet.
    EXPECT_EQ(u.ReadWord('R', 204), 0);
    // CAL allowance first, then zero allowance. The calibration block further down has the two the
    // other way round.
    EXPECT_EQ(u.ReadWords('R', 205, 2), (std::vector<uint16_t>{6, 4}));
    EXPECT_EQ(u.ReadWord('R', 210), 950);
    EXPECT_EQ(u.ReadWord('R', 248), 1);
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 2, false));
    EXPECT_EQ(u.ReadLong('R', 200), 25000);
    EXPECT_EQ(u.ReadWord('R', 211), 800);
    EXPECT_EQ(u.ReadWord('R', 204), 420);
    // Both kind 2 writes end in a take-over, the one that keeps the defaults included.
    EXPECT_EQ(u.Stats().toolTakeOvers, 2u);
    STTOOLPROOFREAD back{};
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &back, 1, false));
    // The monitor fields are no part of this read, so they are made equal before the byte compare.
    back.VoltageMonitor = d.VoltageMonitor;
    back.TorqueMonitor = d.TorqueMonitor;
    EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);

    // Kind 4: the override words only, then the take-over.
    rig.emu.ClearFrameLog();
    d.OverrideRate = 1100;
    d.OverrideOn = 0;
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 4, false));
    const auto texts = Texts(SentFrames(rig.emu));
    // The texts after the third are left open because the wait for the command may add reads. The
    // size is asserted first, as the iterators below need three elements.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3),
              (std::vector<std::string>{"W R000210 1", "W R000248 1", "W C000324 1"}));
    EXPECT_EQ(u.ReadWord('R', 210), 1100);

    // The calibration block, in its own order.
    int16_t block[6] = {};
    u.WriteWords('R', 264, {25, 1});
    ASSERT_TRUE(rig.comms->TransferToolCalibration(1, block, 0));
    // The order is override on, override rate, zero allowance, CAL allowance, then R264 and R265.
    EXPECT_EQ(std::vector<int16_t>(block, block + 6), (std::vector<int16_t>{0, 1100, 4, 6, 25, 1}));
    int16_t write[6] = {1, 1200, 7, 8, -5, 0};
    ASSERT_TRUE(rig.comms->TransferToolCalibration(1, write, 1));
    EXPECT_EQ(u.ReadWord('R', 248), 1);
    EXPECT_EQ(u.ReadWord('R', 210), 1200);
    // The 8 from block[3] goes to R205 and the 7 from block[2] to R206.
    EXPECT_EQ(u.ReadWords('R', 205, 2), (std::vector<uint16_t>{8, 7}));
    // Negative values travel as two's complement, so -5 is stored as 0xFFFB.
    EXPECT_EQ(u.ReadWords('R', 264, 2), (std::vector<uint16_t>{uint16_t(-5), 0}));
    // ActiveTool() is the record the unit works with, indexed from R200, so 10 is R210, the
    // override rate.
    EXPECT_EQ(u.ActiveTool()[10], 1200) << "taken over";
}

// The words are written first and the take-over command follows, so a refusal cannot undo them.
// False therefore means "not in use", not "nothing changed", and a caller must not conclude that
// the registers still hold their old values.
TEST(ToolTransfer, ARefusedTakeOverFailsTheCalibrationAndProofreadWrites)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &u = rig.emu.Unit(1);
    u.EditFaults([](UnitFaults &f) { f.refuseCommands = {3}; });
    int16_t block[6] = {1, 1200, 7, 8, -5, 0};
    EXPECT_FALSE(rig.comms->TransferToolCalibration(1, block, 1));
    EXPECT_EQ(u.ReadWord('R', 210), 1200) << "the words stay written";
    STTOOLPROOFREAD d{};
    d.FullScale = 100.0f;
    d.OverrideRate = 900;
    EXPECT_FALSE(rig.comms->TransferToolMcuData(1, &d, 2, false));
    EXPECT_EQ(u.ReadLong('R', 200), 10000);
    d.OverrideRate = 800;
    EXPECT_FALSE(rig.comms->TransferToolMcuData(1, &d, 4, false));
    EXPECT_EQ(u.ReadWord('R', 210), 800);
    // All three writes changed R210, but none reached the working record, which still has the rate
    // it started with.
    EXPECT_EQ(u.ActiveTool()[10], 0) << "the unit still works with its old record";
    EXPECT_EQ(u.Stats().toolTakeOvers, 0u);
    // A unit that never finishes the command fails them too.
    u.EditFaults([](UnitFaults &f) {
        f.refuseCommands.clear();
        f.commandBusyForever = true;
    });
    EXPECT_FALSE(rig.comms->TransferToolCalibration(1, block, 1));
}

TEST(ToolTransfer, ProofreadSwitchIsWrittenOnceWithoutPolling)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &u = rig.emu.Unit(1);
    // CAL voltage 7.50 V of a 10.00 V full-scale output: the sensor shows it in proofread mode.
    u.WriteWords('R', 204, {750});
    int16_t block[6] = {0, 0, 0, 0, 0, 0};
    // Called for the take-over at its end. The block does not contain R204, but the take-over
    // makes the unit use the 7.50 V written there directly.
    ASSERT_TRUE(rig.comms->TransferToolCalibration(1, block, 1));
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->SwitchToolProofread(1, 1, 1));
    // A single write and no status read. True says only that the command was accepted, and the
    // mode changes when the unit has finished it, hence FinishCommand before each check of
    // ProofreadOn.
    EXPECT_EQ(Texts(SentFrames(rig.emu)), (std::vector<std::string>{"W C000324 1"}));
    EXPECT_EQ(CommandsWritten(rig.emu), (std::vector<uint16_t>{10}));
    FinishCommand(rig);
    EXPECT_TRUE(u.ProofreadOn());
    STTOOLPROOFREAD d{};
    ASSERT_TRUE(rig.comms->TransferToolMcuData(1, &d, 0, false));
    EXPECT_NEAR(d.VoltageMonitor, 7.5f, 0.01);
    ASSERT_TRUE(rig.comms->SwitchToolProofread(1, 0, 1));
    FinishCommand(rig);
    EXPECT_FALSE(u.ProofreadOn());
    EXPECT_EQ(u.Stats().proofreadSwitches, 2u);
    rig.emu.ClearFrameLog();
    EXPECT_TRUE(rig.comms->SwitchToolProofread(1, 1, 0));   // another mode does nothing
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

// ---- the relay ----

namespace {
// A rig with the tool link switched on. The setup frames are cleared from the log, so each test
// sees only the frames of its own exchange.
struct RelayRig {
    RelayRig() : rig(TRigOptions().Units({1}))
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(rig.comms->WriteToolLinkMode(1, 2));
        EXPECT_TRUE(rig.comms->WriteToolLinkFlag(1, 1));
        rig.emu.ClearFrameLog();
    }
    // In order: attempts, failed request writes, failed reply reads, mismatches, matches after a
    // mismatch, busy reads. A match at the first reading raises only the attempts.
    std::vector<int> Counters()
    {
        std::vector<int> out;
        for (auto &c : rig.comms->ToolLinkCounters_)
            out.push_back(c.load());
        return out;
    }
    CollectionRig rig;
};
const uint8_t kMessage[] = {'1', 'A', '0', '0', '\n', 0};   // second byte 'A' names the reply
}

TEST(ToolRelay, RequestWindowAndAnAnswerAtOnce)
{
    RelayRig r;
    EXPECT_EQ(r.rig.emu.Unit(1).ReadWord('C', 425), 2);
    EXPECT_EQ(r.rig.emu.Unit(1).ReadWord('D', 8616), 1);
    uint16_t reply[6] = {};
    ASSERT_TRUE(r.rig.comms->ExchangeToolMcuFrame(1, kMessage, sizeof kMessage, 21, reply));
    const auto frames = SentFrames(r.rig.emu);
    ASSERT_EQ(Texts(frames), (std::vector<std::string>{"W C000410 15", "R C000417 8"}));
    // The window C410 to C424: six message words with the first byte in the low half, the word
    // holding 5, seven zeros that clear the reply area from C417, and the caller's 21 in C424.
    // Without the zeros an earlier reply could be read as the answer to this request.
    EXPECT_EQ(frames[0].words, (std::vector<uint16_t>{0x4131, 0x3030, 0x000A, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 21}));
    EXPECT_EQ(reply[0], 0x4131);
    // "OK" with the 'O' in the low byte.
    EXPECT_EQ(reply[1], 0x4B4F);
    EXPECT_EQ(r.Counters(), (std::vector<int>{1, 0, 0, 0, 0, 0}));
    r.rig.comms->ClearToolLinkCounters();
    EXPECT_EQ(r.Counters(), (std::vector<int>(6, 0)));
    // Longer than 12 bytes: refused, nothing sent.
    const uint8_t longer[13] = {};
    r.rig.emu.ClearFrameLog();
    EXPECT_FALSE(r.rig.comms->ExchangeToolMcuFrame(1, longer, 13, 1, reply));
    EXPECT_TRUE(SentFrames(r.rig.emu).empty());
}

TEST(ToolRelay, ThreeBusyReadsEndTheAttemptAndTheNextWritesTheRequestAgain)
{
    RelayRig r;
    // Exactly the three polls of one attempt, so the second attempt finds the reply at its first
    // read.
    r.rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.relayBusyReads = 3; });
    uint16_t reply[6] = {};
    ASSERT_TRUE(r.rig.comms->ExchangeToolMcuFrame(1, kMessage, sizeof kMessage, 1, reply));
    EXPECT_EQ(Texts(SentFrames(r.rig.emu)),
              (std::vector<std::string>{"W C000410 15", "R C000417 8", "R C000417 8", "R C000417 8",
                                        "W C000410 15", "R C000417 8"}));
    EXPECT_EQ(r.Counters(), (std::vector<int>{2, 0, 0, 0, 0, 3}));
    EXPECT_EQ(reply[1], 0x4B4F);

    // Busy for good: three attempts of three polls, then false.
    r.rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.relayBusyForever = true; });
    r.rig.comms->ClearToolLinkCounters();
    EXPECT_FALSE(r.rig.comms->ExchangeToolMcuFrame(1, kMessage, sizeof kMessage, 1, reply));
    // Three attempts of three polls make nine busy reads.
    EXPECT_EQ(r.Counters(), (std::vector<int>{3, 0, 0, 0, 0, 9}));
}

TEST(ToolRelay, AMismatchAsksAgainAndTheMatchIsCounted)
{
    RelayRig r;
    r.rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.relayMismatch.next = 1; });
    uint16_t reply[6] = {};
    ASSERT_TRUE(r.rig.comms->ExchangeToolMcuFrame(1, kMessage, sizeof kMessage, 1, reply));
    const auto frames = SentFrames(r.rig.emu);
    // After a mismatch only C424 is written, with 2, and the reply is read again. The request is
    // not repeated, so this still counts as one attempt.
    EXPECT_EQ(Texts(frames), (std::vector<std::string>{"W C000410 15", "R C000417 8", "W C000424 1", "R C000417 8"}));
    EXPECT_EQ(frames[2].words, (std::vector<uint16_t>{2}));
    EXPECT_EQ(reply[0], 0x4131);
    EXPECT_EQ(r.Counters(), (std::vector<int>{1, 0, 0, 1, 1, 0}));
}

// The busy state has to be judged before the first word is compared. Here a cleared window has the
// very 0 that the compare looks for, so the other order would return an empty reply as a success.
TEST(ToolRelay, ABusyReplyIsNeverTakenEvenWhenItsFirstWordMatches)
{
    RelayRig r;
    // A one-byte message: its second byte is 0, and so is the cleared reply window's word 0.
    const uint8_t oneByte[] = {'Z', 0};
    r.rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.relayBusyReads = 3; });
    uint16_t reply[6] = {};
    ASSERT_TRUE(r.rig.comms->ExchangeToolMcuFrame(1, oneByte, sizeof oneByte, 1, reply));
    EXPECT_EQ(reply[0], 0x005A);
    EXPECT_EQ(reply[1], 0x4B4F) << "the real reply, not the busy window";
    // Three busy reads and no mismatch: the busy windows never got as far as the compare.
    EXPECT_EQ(r.Counters(), (std::vector<int>{2, 0, 0, 0, 0, 3}));
}

TEST(ToolRelay, FailedAccessesAreCounted)
{
    RelayRig r;
    auto &u = r.rig.emu.Unit(1);
    // Every request write refused: three attempts, three write failures.
    u.EditFaults([](UnitFaults &f) { f.nakRanges.push_back({'C', 410, 410}); });
    uint16_t reply[6] = {};
    EXPECT_FALSE(r.rig.comms->ExchangeToolMcuFrame(1, kMessage, sizeof kMessage, 1, reply));
    // The read counters stay 0 because a reply is read only after its request was accepted.
    EXPECT_EQ(r.Counters(), (std::vector<int>{3, 3, 0, 0, 0, 0}));
    // The first request's answer is lost, then the first reply read of the second.
    u.SetFaults({});
    u.EditFaults([](UnitFaults &f) {
        // The two faults strike one after the other: the lost answer ends the first attempt at its
        // write, and the bad checksum then hits the first reply read of the second.
        f.dropAnswer.next = 1;
        f.badChecksum.next = 1;
    });
    r.rig.comms->ClearToolLinkCounters();
    EXPECT_TRUE(r.rig.comms->ExchangeToolMcuFrame(1, kMessage, sizeof kMessage, 1, reply));
    // A failed read does not cost an attempt. The second attempt polls again and gets the reply.
    EXPECT_EQ(r.Counters(), (std::vector<int>{2, 1, 1, 0, 0, 0}));
}

TEST(ToolRelay, TheRelayIsHeldForTheWholeExchange)
{
    RelayRig r;
    std::mutex m;
    std::condition_variable cv;
    bool held = false, done = false;
    std::thread other([&] {
        // The claim lasts until the lambda returns. Waiting on the condition variable releases the
        // mutex but not the claim, so the relay stays held while the main thread tries its
        // exchange.
        THandshakeClaim claim = r.rig.comms->Claim(1, THandshake::ToolRelay);
        std::unique_lock<std::mutex> lock(m);
        held = claim.Held();
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // The exchange must not start before the other thread has the claim, or it would simply
        // succeed.
        cv.wait(lock, [&] { return held; });
    }
    uint16_t reply[6] = {};
    EXPECT_FALSE(r.rig.comms->ExchangeToolMcuFrame(1, kMessage, sizeof kMessage, 1, reply));
    EXPECT_EQ(TWinComms::LastCode(), LINK_HELD);
    {
        std::lock_guard<std::mutex> lock(m);
        // Set under the mutex, so the other thread cannot check the flag and then miss the
        // wake-up.
        done = true;
    }
    cv.notify_all();
    // The join makes sure the claim is gone before the last exchange, which needs the relay free.
    other.join();
    // The refused exchange sent no frame, so it could not disturb the holder's request window.
    EXPECT_TRUE(SentFrames(r.rig.emu).empty());
    EXPECT_TRUE(r.rig.comms->ExchangeToolMcuFrame(1, kMessage, sizeof kMessage, 1, reply));
}

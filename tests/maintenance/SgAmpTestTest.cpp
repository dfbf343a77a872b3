// The strain-gauge amplifier test's commands against a unit emulated in-process with its tool
// microcontroller: conversions, writes with their commit, reads, CAL, and the values refused
// before anything but the relay switching is sent.
#include "SgAmpTest.h"
#include "TransferRig.h"
#include "WinComms.h"

#include <gtest/gtest.h>

using namespace SgAmp;

TEST(SgAmpCommands, Conversions)
{
    // 0.29 is the row that needs rounding: in binary floating point 0.29 * 100 comes out just
    // below 29, and cutting it off would give 28. The negative rows show that the conversion
    // itself accepts a sign; refusing one is left to the command.
    const struct { double value; int64_t hundredths; } h[] = {
        {12.34, 1234}, {-0.5, -50}, {0.29, 29}, {655.35, 65535}, {0, 0}, {-12.34, -1234},
    };
    for (const auto &c : h)
        EXPECT_EQ(Hundredths(c.value), c.hundredths) << c.value;
    // Full scale is 2.5 for 4095 counts, which makes 1638 counts per volt, so 1.0 gives exactly
    // 1638.
    EXPECT_EQ(VoltageCount(2.5), 4095);
    EXPECT_EQ(VoltageCount(1.0), 1638);
    EXPECT_EQ(VoltageCount(0), 0);
    EXPECT_EQ(VoltageText(4095), QStringLiteral("2.500"));
    EXPECT_EQ(CommandNames().size(), kCommandCount);
    // 11 is the last write command and 12 the first read. The pairs used below follow from this:
    // the read of an item has the number of its write plus 12, such as 2 and 14.
    EXPECT_TRUE(IsWrite(11));
    EXPECT_FALSE(IsWrite(12));
}

TEST(SgAmpCommands, WritesCommitReadsAndCal)
{
    CollectionRig rig(TRigOptions().Patient().Units({2}));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(2);
    // Commits are compared with a count taken beforehand, so the test does not depend on what the
    // unit did while starting.
    const uint64_t commits = unit.McuStats().commits;
    TAnswer a = SgAmp::Run(*rig.comms, 2, 2, QStringLiteral("12.34"));
    EXPECT_EQ(a.text, QStringLiteral("OK"));
    // 12.34 travels as 1234 hundredths in an item of six digits, and command 14 turns it back into
    // "12.34".
    EXPECT_EQ(unit.McuItem('C'), "001234");
    EXPECT_EQ(unit.McuStats().commits, commits + 1);
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 14, QString()).text, QStringLiteral("12.34"));

    // Eight characters for an item that holds six: the text is cut and still answered with OK,
    // unlike a number that does not fit.
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 0, QStringLiteral("ABCDEFGH")).text, QStringLiteral("OK"));
    EXPECT_EQ(unit.McuItem('A'), "ABCDEF");
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 12, QString()).text, QStringLiteral("ABCDEF"));

    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 4, QStringLiteral("1.0")).text, QStringLiteral("OK"));
    // The expected text is formed from the count, because the value comes back by way of 1638 and
    // not as the typed "1.0".
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 16, QString()).text, VoltageText(1638));
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 3, QStringLiteral("2.5")).text, QStringLiteral("OK"));
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 15, QString()).text, QStringLiteral("2.500"));

    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 6, QStringLiteral("98.5")).text, QStringLiteral("OK"));
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 18, QString()).text, QStringLiteral("98.50"));
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 7, QStringLiteral("4711")).text, QStringLiteral("OK"));
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 19, QString()).text, QStringLiteral("4711"));

    // Taken anew, since the write commands above have committed in the meantime.
    const uint64_t before = unit.McuStats().commits;
    rig.emu.ClearFrameLog();
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, kCalOnCommand, QString()).text, QStringLiteral("OK"));
    EXPECT_TRUE(unit.McuCalOn());
    EXPECT_EQ(unit.McuStats().commits, before);   // no commit after CAL
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, kCalOffCommand, QString()).text, QStringLiteral("OK"));
    EXPECT_FALSE(unit.McuCalOn());
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, kVersionCommand, QString()).text, QStringLiteral("V1.02"));

    // The relay is off again after every command.
    const std::vector<TSentFrame> frames = SentFrames(rig.emu);
    ASSERT_FALSE(frames.empty());
    // Only the last frame is looked at: whatever the command sent before it, the final write must
    // set C 425 to 0.
    EXPECT_EQ(frames.back().text, "W C000425 1");
    EXPECT_EQ(frames.back().words, std::vector<uint16_t>{0});

    // A tool that refuses: "ERROR" and the relay still switched off.
    unit.EditFaults([](auto &f) { f.mcuRefuse = '*'; });
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 14, QString()).text, QStringLiteral("ERROR"));
    EXPECT_EQ(unit.ReadWord('C', 425), 0);
}

TEST(SgAmpCommands, ValuesTheItemCannotHoldSendOnlyTheRelaySwitching)
{
    CollectionRig rig(TRigOptions().Patient().Units({2}));
    ASSERT_TRUE(rig.started);
    // Several rows sit just beyond a limit: 2.6 is above the full scale of 2.5, 655.36 is 65536
    // hundredths and so one more than 16 bits hold, and 10000 is 1000000 hundredths, seven digits
    // for an item of six. The others are negative, empty or no number.
    const struct { int command; const char *value; } refused[] = {
        {2, "abc"}, {2, "-0.5"}, {2, "10000"}, {3, "2.6"}, {4, "-0.1"}, {4, "x"}, {6, "655.36"}, {6, ""},
        {8, "far"}, {8, "-1"}, {9, "abc"},
    };
    for (const auto &c : refused) {
        rig.emu.ClearFrameLog();
        const TAnswer a = SgAmp::Run(*rig.comms, 2, c.command, QLatin1String(c.value));
        EXPECT_EQ(a.text, QStringLiteral("ERROR")) << c.command << " " << c.value;
        // The text is the plain "ERROR" for each row; what was wrong with the value is carried in
        // reason.
        EXPECT_FALSE(a.reason.isEmpty()) << c.command << " " << c.value;
        const std::vector<TSentFrame> frames = SentFrames(rig.emu);
        // Exactly two frames, C 425 set to 2 and then to 0: the value is judged after the relay is
        // on, and nothing for the tool is sent in between.
        ASSERT_EQ(frames.size(), 2u) << c.command << " " << c.value;
        EXPECT_EQ(frames[0].text, "W C000425 1");
        EXPECT_EQ(frames[0].words, std::vector<uint16_t>{2});
        EXPECT_EQ(frames[1].text, "W C000425 1");
        EXPECT_EQ(frames[1].words, std::vector<uint16_t>{0});
    }
    // Command 7 counts a text that is no number as 0 and sends it.
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 7, QStringLiteral("many")).text, QStringLiteral("OK"));
    EXPECT_EQ(SgAmp::Run(*rig.comms, 2, 19, QString()).text, QStringLiteral("0"));
}

// The debug test screens' rules: serial commands and counters, switch texts, the LED word, the
// stroke monitor's conversions with the records that cannot place anything, and the
// transmission-rate run against an emulated unit.
#include "DebugTests.h"
#include "ToolRecords.h"
#include "TransferRig.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace DebugTests;

// A serial command is the row index plus one, and the flag adds 20 more, so index 3 gives 4 or 24.
TEST(DebugTestRules, SerialSwitchAndLedWords)
{
    EXPECT_EQ(SerialCommand(3, false), 4);
    EXPECT_EQ(SerialCommand(3, true), 24);
    EXPECT_EQ(SerialCommand(0, false), 1);
    EXPECT_EQ(CounterText(0xFFFF), QStringLiteral("65535"));
    // Bits 0 and 7 turn on the two ends of the list. The next check passes -1, with every bit set,
    // and still expects exactly eight texts.
    EXPECT_EQ(Sw1Texts(0x0081), (QStringList{"ON", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "ON"}));
    EXPECT_EQ(Sw1Texts(-1), QStringList(8, QStringLiteral("ON")));
    // LED 1 Green, LED 2 Orange, LED 3 Red, LED 4 Orange.
    EXPECT_EQ(LedWord(1, 1, 2, 3), 0x3B);
    EXPECT_EQ(LedWord(0, 0, 0, 0), 0);
    // Single arguments show where their bits lie: 1 in the first gives 0x02, 3 in the third gives
    // 3 << 2 = 0x0C. The mixed case above adds up as 0x02 + 0x01 + 0x08 + 0x30 = 0x3B.
    EXPECT_EQ(LedWord(1, 0, 0, 0), 0x02);
    EXPECT_EQ(LedWord(0, 0, 3, 0), 0x0C);
}

namespace {
STTOOLDATA Tool(float gear, uint16_t lead, float maxStroke, int32_t pulses)
{
    STTOOLDATA t;
    // Zeroing comes first so that the fields not set below have a known value.
    std::memset(&t, 0, sizeof t);
    t.Gear_rate = gear;
    t.Lead = lead;
    t.Maxmum_stroke = maxStroke;
    t.Encoder_Pulse = pulses;
    return t;
}
} // namespace

TEST(DebugTestRules, StrokeMonitorConversions)
{
    const STTOOLDATA tool = Tool(1.0f, 1000, 2500.0f, 10000);
    EXPECT_TRUE(StrokeRecordUsable(tool));
    // A lead of 1000 counts as 10 mm per turn: 3000 / 60 = 50 turns a second, times 10 mm, is 500.
    EXPECT_DOUBLE_EQ(SpeedMmPerSecond(tool, 3000), 500.0);
    // 2000000 pulses at 10000 per turn are 200 turns, so 2000 mm; gear 2 halves that. The second
    // record's maximum stroke is only 100, so the result is not cut to it.
    EXPECT_DOUBLE_EQ(StrokeMm(tool, 2000000), 2000.0);
    EXPECT_DOUBLE_EQ(StrokeMm(Tool(2.0f, 1000, 100, 10000), 2000000), 1000.0);

    const TStrokeScale s = LayOutScale(100.0, 10.0, 20.0, 50, 250, 200);
    EXPECT_EQ(s.bevel1Top, 69);    // 200 x 10 / 100 + 50 - 1
    EXPECT_EQ(s.bevel3Top, 70);
    EXPECT_EQ(s.bevel3Height, 180);
    EXPECT_EQ(s.homeTop, 104);     // (20 + 10) x 180 / 100 + 50
    // (40 + 10) x 180 / 100 = 90. A position of -30 makes the sum negative, and the bar stays at
    // 0.
    EXPECT_EQ(BarHeight(40.0, 10.0, 180, 100.0), 90);
    EXPECT_EQ(BarHeight(-30.0, 10.0, 180, 100.0), 0);

    // A record that cannot place anything: blank display, nothing infinite.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Gear and pulses are divisors and the maximum stroke scales the bar, so zero or NaN in one of
    // them would spread into the display.
    const STTOOLDATA unusable[] = {Tool(1, 1000, 0, 10000), Tool(0, 1000, 100, 10000), Tool(1, 1000, 100, 0),
                                   Tool(1, 1000, -5, 10000), Tool(nan, 1000, 100, 10000), Tool(1, 1000, nan, 1)};
    for (const STTOOLDATA &t : unusable) {
        EXPECT_FALSE(StrokeRecordUsable(t));
        EXPECT_TRUE(std::isfinite(SpeedMmPerSecond(t, 3000)));
        EXPECT_TRUE(std::isfinite(StrokeMm(t, 1000)));
        // The comparison is false for NaN too, so a bad maximum stroke reaches BarHeight as 0.
        // With 100 the height is (10 + 10) x 180 / 100 = 36.
        EXPECT_EQ(BarHeight(10, 10, 180, t.Maxmum_stroke > 0 ? t.Maxmum_stroke : 0), t.Maxmum_stroke > 0 ? 36 : 0);
    }
    EXPECT_EQ(LayOutScale(0.0, 10.0, 20.0, 50, 250, 200).bevel3Height, 0);
}

TEST(DebugTestRules, RateRunFromTheFields)
{
    TRateRun run;
    // The fields are put in order, not refused: the letter is raised, the address padded to six
    // digits, 20000 words cut to 10000 and 0 loops raised to 1.
    ASSERT_TRUE(MakeRateRun(2, QStringLiteral("r"), QStringLiteral("0"), QStringLiteral("20000"),
                            QStringLiteral("0"), false, &run));
    EXPECT_EQ(run.address, QStringLiteral("R000000"));
    EXPECT_EQ(run.words, 10000);
    EXPECT_EQ(run.loops, 1);
    // One word at 999999 ends on the last six-digit address. Two words would need 1000000, so the
    // next call is refused.
    ASSERT_TRUE(MakeRateRun(2, QStringLiteral("D"), QStringLiteral("999999"), QStringLiteral("1"),
                            QStringLiteral("5"), true, &run));
    EXPECT_EQ(run.address, QStringLiteral("D999999"));
    EXPECT_FALSE(MakeRateRun(2, QStringLiteral("D"), QStringLiteral("999999"), QStringLiteral("2"),
                             QStringLiteral("5"), true, &run));
    EXPECT_FALSE(MakeRateRun(2, QStringLiteral("D"), QString(), QStringLiteral("2"), QStringLiteral("5"), true, &run));
    TRateResult none;
    EXPECT_EQ(none.MeanText(), QString());
    TRateResult some;
    some.totalMs = 3.0;
    some.accesses = 4;
    some.ng = 1;
    // The mean divides by all 4 accesses, the NG included: 3.0 / 4 = 0.750.
    EXPECT_EQ(some.Line(), QStringLiteral("total 3.000 ms  mean 0.750 ms  NG 1"));
}

TEST(DebugTestRules, RateRunAgainstAUnit)
{
    CollectionRig rig(TRigOptions().Patient().Units({2}));
    ASSERT_TRUE(rig.started);
    TRateRun run;
    ASSERT_TRUE(MakeRateRun(2, QStringLiteral("R"), QStringLiteral("0"), QStringLiteral("100"),
                            QStringLiteral("0"), false, &run));
    rig.emu.ClearFrameLog();
    TRateResult r = RunRate(*rig.comms, run);
    EXPECT_EQ(r.accesses, 1);
    EXPECT_EQ(r.ng, 0);
    EXPECT_EQ(rig.Requests(), std::vector<std::string>{"R R000000 100"});

    ASSERT_TRUE(MakeRateRun(2, QStringLiteral("D"), QStringLiteral("2000"), QStringLiteral("3"),
                            QStringLiteral("5"), true, &run));
    // The sevens make the later zeros proof that the run really wrote.
    rig.emu.Unit(2).WriteWords('D', 2000, {7, 7, 7});
    const int64_t slept = rig.clock.SleptMs();
    int steps = 0;
    r = RunRate(*rig.comms, run, {}, [&steps](const TRateResult &) { ++steps; });
    EXPECT_EQ(r.accesses, 5);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(r.ng, 0);
    // Five accesses have four pauses between them. Other waiting may add to the clock, hence a
    // lower bound.
    EXPECT_GE(rig.clock.SleptMs() - slept, 4 * kRateTickMs);
    EXPECT_EQ(rig.emu.Unit(2).ReadWords('D', 2000, 3), std::vector<uint16_t>(3, 0));   // the zero buffer

    run.unit = 7;   // nobody there: every access an NG, none timed
    run.loops = 2;
    r = RunRate(*rig.comms, run);
    EXPECT_EQ(r.accesses, 2);
    EXPECT_EQ(r.ng, 2);
    EXPECT_EQ(r.totalMs, 0.0);
}

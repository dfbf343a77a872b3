// The I/V amplifier calibration's decisions: positions and texts, the set a stored calibration
// loads into, the presets, and the unit's release and minimum range against emulated units.
#include "AmpCalibration.h"
#include "CollectionRig.h"
#include "IniFile.h"
#include "TempFolder.h"
#include "TransferRig.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks the conversions between the forms an amplifier setting takes, a control position, a text
// and a calibration record, and then the exchanges that carry such records to a unit. Typed
// answers and stored records become positions, and the texts shown for these become a record again
// for sending. Presets pass through an ini file and give one record for each capacity. The later
// tests start a rig of emulated units, switch on a fault or change a stored value, and compare the
// returned result with what the emulator logged or holds.
TEST(AmpCalibration, PositionsValuesAndKeypadAnswers)
{
    // A range position is the value in hundredths less 30000: 12.75 gives 1275 - 30000 = -28725,
    // and 500 gives 20000, the upper limit. A soft offset is in hundredths without that shift, so
    // -0.07 is -7. Hard offset and gain are whole numbers: 12.9 loses its fraction, and a gain of
    // -1 is held to 0.
    const struct {
        int tag;
        const char *answer;
        int position;
        const char *shown;
    } cases[] = {
        {AMP_RANGE, "12.75", -28725, "12.75"},   {AMP_RANGE, "12.29", -28771, "12.29"},
        {AMP_RANGE, "500", 20000, "500.00"},     {AMP_RANGE, "900", 20000, "500.00"},   // held to the up-down
        {AMP_HARD_OFFSET, "4095", 4095, "4095"}, {AMP_HARD_OFFSET, "12.9", 12, "12"},
        {AMP_SOFT_OFFSET, "-0.07", -7, "-0.07"}, {AMP_SOFT_OFFSET, "-300", -30000, "-300.00"},
        {AMP_GAIN, "255", 255, "255"},           {AMP_GAIN, "-1", 0, "0"},
    };
    for (const auto &c : cases) {
        int p = 0;
        ASSERT_TRUE(AmpPositionOfAnswer(c.tag, QString::fromLatin1(c.answer), &p)) << c.answer;
        EXPECT_EQ(p, c.position) << c.tag << " " << c.answer;
        EXPECT_EQ(AmpValueText(c.tag, p), QLatin1String(c.shown)) << c.answer;
    }
    // 7 marks the output as untouched: an empty answer, one that is no number and an unknown tag
    // must all leave it alone.
    int p = 7;
    EXPECT_FALSE(AmpPositionOfAnswer(AMP_RANGE, QString(), &p));
    EXPECT_FALSE(AmpPositionOfAnswer(AMP_GAIN, QStringLiteral("x"), &p));
    EXPECT_FALSE(AmpPositionOfAnswer(4, QStringLiteral("1"), &p));
    EXPECT_EQ(p, 7);
}

TEST(AmpCalibration, AStoredSetLoadsWholeRangesAndWarnsOfAShortURange)
{
    STAMPCALDATA d{};
    const float ranges[4] = {12.75f, 10.9f, 50.0f, 400.0f};
    for (int c = 0; c < 4; ++c) {
        d.Channel[c].Range = ranges[c];
        d.Channel[c].HardOffset = int16_t(100 * (c + 1));
        d.Channel[c].Gain = uint8_t(10 * (c + 1));
        d.Channel[c].SoftOffset = -1.25f;
    }
    // Starts as true so that the call has to write false itself.
    bool below = true;
    TAmpPositions p = AmpPositionsOf(d, 10.5, &below);
    EXPECT_FALSE(below);                                        // 12 >= 10.5; W's 10 is not checked
    EXPECT_EQ(AmpValueText(AMP_RANGE, p.p[0][AMP_RANGE]), "12.00");
    EXPECT_EQ(AmpValueText(AMP_RANGE, p.p[1][AMP_RANGE]), "10.00");
    EXPECT_EQ(AmpValueText(AMP_SOFT_OFFSET, p.p[3][AMP_SOFT_OFFSET]), "-1.25");
    EXPECT_EQ(p.p[2][AMP_HARD_OFFSET], 300);
    EXPECT_EQ(p.p[2][AMP_GAIN], 30);

    // U range 10.9 is 10 in whole units: below a minimum of 10.5.
    d.Channel[0].Range = 10.9f;
    AmpPositionsOf(d, 10.5, &below);
    EXPECT_TRUE(below);
    // 9.99997 (a float's 10) is 10, not 9.
    d.Channel[0].Range = 9.99997f;
    p = AmpPositionsOf(d, 10.0, &below);
    EXPECT_FALSE(below);
    EXPECT_EQ(AmpValueText(AMP_RANGE, p.p[0][AMP_RANGE]), "10.00");
    // A range without a number takes the lowest position.
    d.Channel[0].Range = NAN;
    p = AmpPositionsOf(d, 10.0, &below);
    // -30000 is the position of a range of 0.00.
    EXPECT_EQ(p.p[0][AMP_RANGE], -30000);

    // The panels' texts back into the record a send carries.
    QString texts[kAmpChannels][kAmpValues];
    for (int c = 0; c < 4; ++c)
        for (int t = 0; t < 4; ++t)
            texts[c][t] = AmpValueText(t, p.p[c][t]);
    texts[1][AMP_GAIN] = QStringLiteral("x");
    texts[2][AMP_RANGE] = QStringLiteral("12.75");
    const STAMPCALDATA sent = AmpDataOfTexts(texts);
    EXPECT_EQ(sent.Channel[1].Gain, 0);
    // The fraction survives on the way out; ranges are cut to whole units only when a stored
    // record is loaded.
    EXPECT_FLOAT_EQ(sent.Channel[2].Range, 12.75f);
    EXPECT_FLOAT_EQ(sent.Channel[3].SoftOffset, -1.25f);
    EXPECT_EQ(sent.Channel[3].HardOffset, 400);
}

TEST(AmpCalibration, PresetsReadWithDefaultsAndBuildTheSetOfEachCapacity)
{
    TempProgramFolder dir;
    TIniFile ini(dir.File("Forms.din"));
    TAmpPresets p = ReadAmpPresets(ini);
    EXPECT_EQ(p.Ran[2][1], "0.00");
    EXPECT_EQ(p.Har[0][0], "0");
    EXPECT_EQ(p.Gai[3][0], "0.00");
    EXPECT_EQ(p.Ran5, "0.00");
    EXPECT_EQ(p.Har5, "0");

    p.Ran[1][0] = QStringLiteral("25.5");
    p.Har[1][0] = QStringLiteral("2000");
    p.Gai[1][0] = QStringLiteral("120");
    p.Ran[1][1] = QStringLiteral("75");
    p.Har[1][1] = QStringLiteral("1.5");        // not an integer: 0
    p.Gai5 = QStringLiteral("90");
    WriteAmpPresets(ini, p);
    // The key's digits are the two indexes plus one, so Ran[1][0] is stored as Ran21.
    EXPECT_EQ(ini.ReadString(QStringLiteral("CMainC2"), QStringLiteral("Ran21"), QString()), "25.5");
    EXPECT_EQ(ini.ReadString(QStringLiteral("CMainC2"), QStringLiteral("Gai51"), QString()), "90");
    const TAmpPresets back = ReadAmpPresets(ini);
    EXPECT_EQ(back.Har[1][0], "2000");

    const STAMPCALDATA d = AmpPresetData(back, 1);
    // One preset column serves both of these channels; the second column goes to the DC current,
    // and the values ending in 5 to the DC voltage.
    for (int c : {AMP_U_CURRENT, AMP_W_CURRENT}) {
        EXPECT_FLOAT_EQ(d.Channel[c].Range, 25.5f);
        EXPECT_EQ(d.Channel[c].HardOffset, 2000);
        EXPECT_EQ(d.Channel[c].Gain, 120);
    }
    EXPECT_FLOAT_EQ(d.Channel[AMP_DC_CURRENT].Range, 75.0f);
    EXPECT_EQ(d.Channel[AMP_DC_CURRENT].HardOffset, 0);
    EXPECT_EQ(d.Channel[AMP_DC_VOLTAGE].Gain, 90);
    for (const STAMPCHANNEL &e : d.Channel)
        EXPECT_EQ(e.SoftOffset, 0.0f);
    EXPECT_FLOAT_EQ(AmpPresetData(back, 0).Channel[0].Range, 0.0f);
}

TEST(AmpCalibration, ReleaseWritesCommand14UntilTheUnitTakesItThreeTimesAtMost)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Patient());
    ASSERT_TRUE(rig.started);
    unitemu::UnitBehaviour quick;
    quick.commandDelayMs = 0;                  // takes the command within the write
    rig.emu.Unit(1).SetBehaviour(quick);
    int writes = 0;
    const int64_t before = rig.clock.SleptMs();
    ASSERT_TRUE(ReleaseAmpUnit(*rig.comms, 1, &writes));
    EXPECT_EQ(writes, 1);
    // At least 50 ms pass on the rig's clock even when the unit takes the command at once.
    EXPECT_GE(rig.clock.SleptMs() - before, 50);

    rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.commandBusyForever = true; });
    // Drops the frame written to unit 1, so that the count below holds only unit 2's.
    rig.emu.ClearFrameLog();
    // The result is true although the unit stays busy: it says that the writes got through, not
    // that the command was taken.
    EXPECT_TRUE(ReleaseAmpUnit(*rig.comms, 2, &writes));
    EXPECT_EQ(writes, 3);
    int written = 0;
    // The comparison yields 0 or 1, so only frames to this address with the single word 14 are
    // counted.
    for (const TSentFrame &f : SentFrames(rig.emu))
        written += f.text == "W C000324 1" && f.words == std::vector<uint16_t>{14};
    EXPECT_EQ(written, 3);

    // A unit that does not answer: false after the first write.
    rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 30);
    EXPECT_FALSE(ReleaseAmpUnit(*rig.comms, 2, &writes));
    // A write that fails is not counted, and the 3 left from the call before is overwritten.
    EXPECT_EQ(writes, 0);
}

TEST(AmpCalibration, MinimumRangeAndAGainStepSeenByTheMonitor)
{
    CollectionRig rig(TRigOptions().Units({1}).Patient());
    ASSERT_TRUE(rig.started);
    double range = 0;
    ASSERT_TRUE(ReadAmpMinimumRange(*rig.comms, 1, &range));
    EXPECT_EQ(range, 10.0);
    // The first word is the whole part and the second a fraction of 65536: 0x000A is 10 and 0x8000
    // is 32768 / 65536 = 0.5, together 10.5.
    rig.emu.Unit(1).WriteWords('R', 24, {0x000A, 0x8000});
    ASSERT_TRUE(ReadAmpMinimumRange(*rig.comms, 1, &range));
    EXPECT_EQ(range, 10.5);

    // The DC current channel at 100 A, gain 100 then 150: the monitor moves by a quarter of 1.25 A
    // x 2 (the ripple is +-0.05).
    TAmpPositions p = AmpDesignPositions();
    p.p[AMP_DC_CURRENT][AMP_GAIN] = 100;
    p.p[AMP_DC_CURRENT][AMP_HARD_OFFSET] = 0;
    STAMPCALDATA d = AmpDataOfPositions(p);
    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &d, 2, 3));
    STAMPCALDATA m{};
    // With 0, 0 the same call reads the unit's record back into m, including the monitor values.
    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &m, 0, 0));
    const float low = m.Monitor[AMP_DC_CURRENT];
    p.p[AMP_DC_CURRENT][AMP_GAIN] = 150;
    d = AmpDataOfPositions(p);
    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &d, 2, 3));
    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &m, 0, 0));
    // 1.25 x 2 / 4 = 0.625. Each of the two readings may be off by 0.05, together 0.10, which the
    // tolerance of 0.11 just covers.
    EXPECT_NEAR(m.Monitor[AMP_DC_CURRENT] - low, 0.625, 0.11);
}

TEST(AmpCalibration, PresetsStoredToADeadUnitFailEveryCapacity)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Patient());
    ASSERT_TRUE(rig.started);
    unitemu::UnitBehaviour b;
    b.verifyCheckBytes = true;
    rig.emu.Unit(1).SetBehaviour(b);
    TAmpPresets p;
    for (int c = 0; c < 4; ++c)
        for (int n = 0; n < 2; ++n) {
            // Gives each preset its own range, from 10 and 11 up to 40 and 41, so the mailbox
            // items checked below show which preset reached them.
            p.Ran[c][n] = QString::number(10 * (c + 1) + n);
            p.Har[c][n] = QStringLiteral("100");
            p.Gai[c][n] = QStringLiteral("50");
        }
    p.Ran5 = QStringLiteral("400");
    p.Har5 = QStringLiteral("12");
    p.Gai5 = QStringLiteral("100");
    EXPECT_EQ(StoreAmpPresets(*rig.comms, 1, p), 0);
    EXPECT_EQ(rig.emu.Unit(1).MailboxItem(11)[0], 40);     // capacity 3's U/W item: range 40
    EXPECT_EQ(rig.emu.Unit(1).MailboxItem(12)[0], 41);

    rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 30);
    // The result has one bit for each capacity that failed. All four are set, so storing goes on
    // after the first failure.
    EXPECT_EQ(StoreAmpPresets(*rig.comms, 2, p), 0xF);
}

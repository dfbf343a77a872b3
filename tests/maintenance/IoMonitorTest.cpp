// The I/O monitor's lamps: IOlist.dls, the modes a poll shows, the forced side that keeps the
// user's bits, group exclusion and the interlock on the lamps' Tags.
#include "IoMonitor.h"
#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace IoMonitor;

namespace {
TIoList WriteAndRead(const QByteArray &text)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("IOlist.dls"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    return ReadIoList(path);
}

TPoll Poll(int enable, uint32_t inputs, uint32_t outputs)
{
    TPoll p;
    p.enableRead = p.enableOk = true;
    p.enable = enable;
    p.ioOk = true;
    p.inputs = int32_t(inputs);
    p.outputs = int32_t(outputs);
    return p;
}

// Every lamp visible in a group of its own, so each toggles.
TIoList OwnGroups()
{
    TIoList list;
    for (int side = 0; side < Sides; ++side)
        for (int bit = 0; bit < Bits; ++bit)
            list.lamp[side][bit] = {true, 100 + bit, QString()};
    return list;
}
}

TEST(IoList, EmptyValueHidesGroupAndCaptionAreReadAndAMissingFileHidesAll)
{
    const TIoList list = WriteAndRead("[Input]\n01=1,Stop\n05=\n06=2,Caption\n07=x,Other\n"
                                      "08=3,\"Busy signal\"\n[Output]\n05=4,Started\n");
    EXPECT_TRUE(list.lamp[0][0].visible);
    EXPECT_EQ(list.lamp[0][0].caption, QStringLiteral("Stop"));
    EXPECT_FALSE(list.lamp[0][4].visible);       // "05" empty
    EXPECT_TRUE(list.lamp[0][5].visible);
    EXPECT_EQ(list.lamp[0][5].group, 2);
    EXPECT_EQ(list.lamp[0][5].caption, QStringLiteral("Caption"));
    EXPECT_EQ(list.lamp[0][6].group, 0);          // not a number
    EXPECT_EQ(list.lamp[0][7].caption, QStringLiteral("Busy signal"));
    EXPECT_FALSE(list.lamp[0][31].visible);       // no key
    EXPECT_EQ(list.lamp[1][4].group, 4);
    EXPECT_FALSE(list.lamp[1][0].visible);

    const TIoList none = ReadIoList(QStringLiteral("/nonexistent/IOlist.dls"));
    for (int side = 0; side < Sides; ++side)
        for (int bit = 0; bit < Bits; ++bit)
            EXPECT_FALSE(none.lamp[side][bit].visible);
}

TEST(IoLamps, ModeOutsideZeroToTwoOrAFailedReadShowsNoModeAndAllLampsOff)
{
    TLamps lamps;
    lamps.SetList(OwnGroups());
    lamps.ApplyPoll(Poll(0, 0x5, 0x10));
    EXPECT_EQ(lamps.Mode(), ModeNo);
    EXPECT_TRUE(lamps.Down(0, 0));
    EXPECT_TRUE(lamps.Down(0, 2));
    EXPECT_TRUE(lamps.Down(1, 4));

    for (const TPoll &bad : {Poll(3, 0x5, 0x10), [] { TPoll p = Poll(1, 1, 1); p.enableOk = false; return p; }(),
                             [] { TPoll p = Poll(1, 1, 1); p.ioOk = false; return p; }()}) {
        TLamps l = lamps;
        l.ApplyPoll(bad);
        for (int side = 0; side < Sides; ++side)
            for (int bit = 0; bit < Bits; ++bit)
                EXPECT_FALSE(l.Down(side, bit));
        // No mode shown: both sides closed to clicks; a failed I/O read alone keeps the mode.
        EXPECT_EQ(l.GroupEnabled(0, true), bad.enableOk && bad.enable == ModeInput);
        EXPECT_FALSE(l.GroupEnabled(1, true));
    }
    TLamps three = lamps;
    three.ApplyPoll(Poll(3, 0, 0));
    EXPECT_EQ(three.Mode(), ModeNone);
}

TEST(IoLamps, ForcedSideKeepsTheUsersBitsAfterTheFirstPollWhileTheOtherSideFollows)
{
    TLamps lamps;
    lamps.SetList(OwnGroups());
    lamps.ChooseMode(ModeInput);
    lamps.ApplyPoll(Poll(1, 0x3, 0x1));           // refresh-all: the forced side loads once
    EXPECT_TRUE(lamps.Down(0, 0));
    EXPECT_TRUE(lamps.Down(0, 1));
    EXPECT_FALSE(lamps.RefreshAll());
    lamps.ApplyPoll(Poll(1, 0x80000000u, 0x6));
    EXPECT_TRUE(lamps.Down(0, 0));
    EXPECT_FALSE(lamps.Down(0, 31));
    EXPECT_FALSE(lamps.Down(1, 0));
    EXPECT_TRUE(lamps.Down(1, 1));
    EXPECT_TRUE(lamps.Down(1, 2));
    EXPECT_TRUE(lamps.GroupEnabled(0, true));
    EXPECT_FALSE(lamps.GroupEnabled(1, true));
    EXPECT_FALSE(lamps.GroupEnabled(0, false));   // the monitor window never forces

    // Choosing Output loads the outputs once more; the inputs follow the unit again.
    lamps.ChooseMode(ModeOutput);
    lamps.ApplyPoll(Poll(2, 0x4, 0x8));
    EXPECT_TRUE(lamps.Down(0, 2));
    EXPECT_FALSE(lamps.Down(0, 0));
    EXPECT_TRUE(lamps.Down(1, 3));
    lamps.ApplyPoll(Poll(2, 0x4, 0x0));
    EXPECT_TRUE(lamps.Down(1, 3));
}

TEST(IoLamps, OneGroupExcludesWithinItsBoxAndGroupZeroNeverStaysDown)
{
    TIoList list = OwnGroups();
    list.lamp[0][8].group = 5;
    list.lamp[0][9].group = 5;
    list.lamp[0][24].group = 5;                   // same group, other page: another box
    list.lamp[0][3].group = 0;
    TLamps lamps;
    lamps.SetList(list);
    lamps.ChooseMode(ModeInput);
    lamps.ApplyPoll(Poll(1, 1u << 24, 0));
    int32_t word = 0;
    ASSERT_EQ(lamps.Click(0, 8, true, &word), TLamps::TClick::Write);
    EXPECT_EQ(uint32_t(word), (1u << 8) | (1u << 24));
    ASSERT_EQ(lamps.Click(0, 9, true, &word), TLamps::TClick::Write);
    EXPECT_EQ(uint32_t(word), (1u << 9) | (1u << 24));    // only the new bit of the two
    EXPECT_FALSE(lamps.Down(0, 8));
    ASSERT_EQ(lamps.Click(0, 9, false, &word), TLamps::TClick::Write);   // all may be up
    EXPECT_EQ(uint32_t(word), 1u << 24);
    ASSERT_EQ(lamps.Click(0, 3, true, &word), TLamps::TClick::Write);
    EXPECT_FALSE(lamps.Down(0, 3));
    EXPECT_EQ(uint32_t(word), 1u << 24);

    lamps.ChooseMode(ModeNo);
    EXPECT_EQ(lamps.Click(0, 10, true, &word), TLamps::TClick::Ignored);
    EXPECT_FALSE(lamps.Down(0, 10));
}

TEST(IoLamps, InterlockRefusesByTagOnEitherSideAndPage)
{
    struct Case {
        uint32_t inputs;      // the unit's inputs (they follow it while the outputs are forced)
        int bit;              // output lamp switched on
        bool refused;
    };
    const Case cases[] = {
        {0x001, 3, true},    // stop on: Tag 8 (start)
        {0x001, 19, true},   // Tag 8 on page 2
        {0x001, 2, true},    // Tag 4 (origin return)
        {0x001, 4, false},
        {0x000, 3, false},
        {0x180, 9, true},    // busy and bit 8 on: Tag 512
        {0x280, 8, true},    // busy and bit 9 on: Tag 256
        {0x100, 9, false},   // bit 8 without busy
        {0x180, 8, false},
    };
    for (const Case &c : cases) {
        TLamps lamps;
        lamps.SetList(OwnGroups());
        lamps.ChooseMode(ModeOutput);
        lamps.ApplyPoll(Poll(2, c.inputs, 0));
        int32_t word = -1;
        const auto r = lamps.Click(1, c.bit, true, &word);
        EXPECT_EQ(r == TLamps::TClick::Refused, c.refused) << c.inputs << " bit " << c.bit;
        EXPECT_EQ(lamps.Down(1, c.bit), !c.refused);
        if (c.refused) {
            EXPECT_EQ(word, -1);   // nothing to write
        }
    }
    // Switching a lamp off is never refused.
    TLamps lamps;
    lamps.SetList(OwnGroups());
    lamps.ChooseMode(ModeOutput);
    lamps.ApplyPoll(Poll(2, 0x1, 0x8));
    int32_t word = -1;
    EXPECT_EQ(lamps.Click(1, 3, false, &word), TLamps::TClick::Write);
    EXPECT_EQ(word, 0);
}

TEST(IoList, TheShippedListNamesTheUnitsBitsEachInAGroupOfItsOwn)
{
    const TIoList list = ReadIoList(QStringLiteral(VAROMEK_SOURCE_DIR "/data/IOlist.dls"));
    EXPECT_EQ(list.lamp[0][0].caption, QStringLiteral("Stop"));
    EXPECT_EQ(list.lamp[0][2].caption, QStringLiteral("Origin return"));
    EXPECT_EQ(list.lamp[0][3].caption, QStringLiteral("Start"));
    EXPECT_EQ(list.lamp[0][12].caption, QStringLiteral("Program 16"));
    EXPECT_EQ(list.lamp[0][31].caption, QStringLiteral("Input 31"));
    EXPECT_EQ(list.lamp[1][4].caption, QStringLiteral("Started"));
    for (int side = 0; side < Sides; ++side)
        for (int bit = 0; bit < Bits; ++bit) {
            EXPECT_TRUE(list.lamp[side][bit].visible);
            for (int other = bit / HalfBits * HalfBits; other < bit / HalfBits * HalfBits + HalfBits; ++other)
                if (other != bit) {
                    EXPECT_NE(list.lamp[side][bit].group, list.lamp[side][other].group);
                }
        }
}

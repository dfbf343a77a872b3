// The fieldbus monitor's logic: layouts by extension mode, cell texts, the watched region and the
// change log.
#include "AnybusMonitor.h"

#include <gtest/gtest.h>

using namespace AnybusMonitor;

namespace {
void PutWord(STANYBUSAREA &area, int word, uint16_t value)
{
    area.Words[2 * word] = value & 0xFF;
    area.Words[2 * word + 1] = value >> 8;
    area.Copy[2 * word] = value & 0xFF;
    area.Copy[2 * word + 1] = value >> 8;
}

STANYBUSMONITOR Record(int mode, int word, uint16_t input, uint16_t output = 0)
{
    STANYBUSMONITOR m {};
    m.ExtensionMode = mode;
    PutWord(m.AreaA, word, input);
    PutWord(m.AreaB, word, output);
    return m;
}
} // namespace

TEST(AnybusMonitor, LayoutsPerMode)
{
    struct Case {
        int mode;
        bool large;
        int rows[4];
        int firstByte3;
        int rangeFirst, rangeLast;
    };
    const Case cases[] = {
        {0, false, {4, 4, 4, 0}, 12, 4, 5},
        {2, false, {4, 4, 4, 0}, 12, 4, 5},
        {1, true, {8, 8, 24, 0}, 40, 8, 17},
        {3, true, {8, 8, 24, 24}, 40, 8, 17},
    };
    for (const Case &c : cases) {
        const TLayout l = LayoutFor(c.mode);
        EXPECT_EQ(l.Large, c.large) << c.mode;
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(l.Rows[g], c.rows[g]) << c.mode << " grid " << g;
        EXPECT_EQ(l.FirstByte[3], c.firstByte3) << c.mode;
        EXPECT_EQ(l.RangeFirst, c.rangeFirst) << c.mode;
        EXPECT_EQ(l.RangeLast, c.rangeLast) << c.mode;
    }
    // Mode 1: the data grid's last words 18..19 lie outside the value range; mode 3's fourth
    // grid (words 20..31) too.
    EXPECT_FALSE(LayoutFor(1).InRange(18));
    EXPECT_FALSE(LayoutFor(3).InRange(20));
    EXPECT_TRUE(LayoutFor(3).InRange(17));
}

TEST(AnybusMonitor, CellTextsPerValueType)
{
    STANYBUSAREA a {};
    PutWord(a, 4, 0x4142);
    PutWord(a, 5, 0xFF9C);
    PutWord(a, 6, 0x0A00);
    struct Case {
        int word;
        bool inRange;
        int type;
        const char *word_;
        const char *lowByte;
    };
    const Case cases[] = {
        {4, true, Ascii, "AB", "B"},
        {4, true, Hex, "4142", "42"},
        {4, false, Ascii, "4142", "42"},   // outside the range: always hexadecimal
        {5, true, DecUnsigned, "65436", "156"},
        {5, true, DecSigned, "-100", "156"},
        {5, false, DecSigned, "FF9C", "9C"},
        {6, true, Ascii, "..", "."},        // control characters are not drawn
        {7, true, Hex, "0", "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WordText(a, c.word, c.inRange, c.type), QString::fromLatin1(c.word_)) << c.word << "/" << c.type;
        EXPECT_EQ(ByteText(a, 2 * c.word, c.inRange, c.type), QString::fromLatin1(c.lowByte)) << c.word;
    }
    EXPECT_EQ(ByteText(a, 9, true, Ascii), QStringLiteral("A")) << "odd byte: the high byte";
    EXPECT_EQ(WordText(a, 32, true, Hex), QStringLiteral("0"));
    EXPECT_EQ(PageCaption(0), QStringLiteral("Monitor"));
    EXPECT_EQ(PageCaption(10), QStringLiteral("10 Page"));
    EXPECT_EQ(PollInterval(QStringLiteral("400")), 400);
    EXPECT_EQ(PollInterval(QStringLiteral("abc")), 100);
}

TEST(AnybusMonitor, LogsOnlyChangesOfTheWatchedRegion)
{
    TMonitorLog log;
    // The first poll without a change shows the record directly.
    STANYBUSMONITOR r = Record(0, 0, 0x1234);   // I/O information only
    TPollOutcome o = log.Poll(true, r);
    EXPECT_TRUE(o.Redraw);
    EXPECT_TRUE(o.Relayout);
    EXPECT_EQ(AreaWord(log.Shown(0), 0), 0x1234);
    EXPECT_EQ(log.Logged(0), 0);
    // A later change of the I/O information words only: not logged, not redrawn.
    r = Record(0, 1, 0x5555);
    o = log.Poll(true, r);
    EXPECT_FALSE(o.Redraw);
    EXPECT_EQ(log.Logged(0), 0);
    // A control word change of the input only is logged for the input.
    r = Record(0, 2, 0x0001);
    o = log.Poll(true, r);
    EXPECT_TRUE(o.Redraw);
    EXPECT_TRUE(o.Logged[0]);
    EXPECT_FALSE(o.Logged[1]);
    EXPECT_EQ(log.Logged(0), 1);
    EXPECT_EQ(log.Logged(1), 0);
    EXPECT_EQ(AreaWord(log.Shown(0), 2), 1);
    // The same again: no change.
    EXPECT_FALSE(log.Poll(true, r).Redraw);
    // A change to all zeros is not logged but becomes the previous record: the same non-zero
    // record afterwards is a change again.
    o = log.Poll(true, Record(0, 2, 0));
    EXPECT_FALSE(o.Redraw);
    EXPECT_EQ(log.Logged(0), 1);
    EXPECT_TRUE(log.Poll(true, r).Redraw);
    EXPECT_EQ(log.Logged(0), 2);
    // In a mode other than 0, words 2..3 are no longer watched; 18..19 are.
    EXPECT_FALSE(log.Poll(true, Record(1, 2, 0x0002)).Redraw);
    o = log.Poll(true, Record(1, 19, 0x0003, 0x0004));
    EXPECT_TRUE(o.Redraw);
    EXPECT_TRUE(o.Logged[0] && o.Logged[1]);
    EXPECT_EQ(log.Mode(), 1);
    EXPECT_EQ(log.Logged(1), 1);
    EXPECT_EQ(AreaWord(log.LogPage(1, 0), 19), 4);
}

TEST(AnybusMonitor, KeepsElevenPagesAndPages)
{
    TMonitorLog log;
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(log.Poll(true, Record(3, 8, uint16_t(i))).Redraw) << i;
    EXPECT_EQ(log.Logged(0), kLogPages);
    EXPECT_EQ(AreaWord(log.LogPage(0, 0), 8), 12);
    EXPECT_EQ(AreaWord(log.LogPage(0, 10), 8), 2) << "page 10 is the oldest kept";
    EXPECT_FALSE(log.PageBack());
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(log.PageForward());
    EXPECT_FALSE(log.PageForward());
    EXPECT_EQ(log.Page(), 10);
    EXPECT_EQ(AreaWord(log.Shown(0), 8), 2);
    // A restart clears the log, the page and the previous record.
    log.Clear();
    EXPECT_EQ(log.Page(), 0);
    EXPECT_EQ(log.Logged(0), 0);
    EXPECT_TRUE(log.Poll(true, Record(3, 8, 12)).Redraw) << "compared with a cleared record";
}

TEST(AnybusMonitor, FailedPolls)
{
    TMonitorLog log;
    ASSERT_TRUE(log.Poll(true, Record(0, 4, 7)).Redraw);
    log.Clear();
    // A failed first poll empties the cells; a later one changes nothing.
    TPollOutcome o = log.Poll(false, STANYBUSMONITOR {});
    EXPECT_TRUE(o.EmptyCells);
    EXPECT_FALSE(log.FirstPoll());
    ASSERT_TRUE(log.Poll(true, Record(0, 4, 7)).Redraw);
    o = log.Poll(false, STANYBUSMONITOR {});
    EXPECT_FALSE(o.EmptyCells);
    EXPECT_FALSE(o.Redraw);
    EXPECT_EQ(log.Logged(0), 1);
    EXPECT_FALSE(log.Poll(true, Record(0, 4, 7)).Redraw) << "the failed poll left the previous record";
}

TEST(AnybusMonitor, IntervalCodes)
{
    EXPECT_EQ(IntervalItems(), (QStringList {"2 ms", "4 ms", "8 ms"}));
    for (int code : {-1, 3})
        EXPECT_FALSE(IntervalCodeValid(code)) << code;
    for (int code : {0, 1, 2})
        EXPECT_TRUE(IntervalCodeValid(code)) << code;
}

// The number picker's layout, its buttons' click rule and its write-back, without a screen.
#include "NumberPicker.h"

#include <gtest/gtest.h>

#include <vector>

// Counting buttons from 0, button n has its left edge at 12 + (n % 10) x 44 and its top at 12 + (n
// / 10) x 32. For 1 to 32 the last button is n = 31: column 1, row 3, so left 56 and top 108. The
// panel ends 41 below the last row's top, here at 149.
TEST(NumberPicker, LaysOutRowsOfTenUpToTheLastNumber)
{
    struct Case {
        int last, first;
        int count;
        const char *firstCaption, *lastCaption;
        int lastLeft, lastTop, panelHeight;
    };
    // The limit of 64 applies to the number, not to the count of buttons: 1 to 100 gives 64
    // buttons, but 0 to 64 gives 65.
    const Case kCases[] = {
        {32, 1, 32, "01", "32", 12 + 44, 12 + 3 * 32, 149},        // units: "31" and "32" on row 4
        {31, 1, 31, "01", "31", 12, 12 + 3 * 32, 149},             // programs
        {100, 1, 64, "01", "64", 12 + 3 * 44, 12 + 6 * 32, 245},   // cut at 64
        {64, 0, 65, "00", "64", 12 + 4 * 44, 12 + 6 * 32, 245},    // from 0: the 65th button's row shows
        {10, 0, 11, "00", "10", 12, 12 + 32, 85},
        {5, 9, 0, "", "", 0, 0, 12},                               // nothing to pick
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        const TPickerLayout l = LayoutNumberPicker(c.last, c.first);
        ASSERT_EQ(l.buttons.size(), c.count);
        EXPECT_EQ(l.panelHeight, c.panelHeight);
        // The width is that of a full row of ten, 461, even when there are fewer buttons or none.
        EXPECT_EQ(l.panelWidth, 12 + 9 * 44 + 41 + 12);
        // An empty layout has no first or last button to read.
        if (c.count == 0)
            continue;
        EXPECT_EQ(l.buttons.first().caption, QString::fromLatin1(c.firstCaption));
        EXPECT_EQ(l.buttons.first().left, 12);
        EXPECT_EQ(l.buttons.first().top, 12);
        EXPECT_EQ(l.buttons.last().caption, QString::fromLatin1(c.lastCaption));
        EXPECT_EQ(l.buttons.last().left, c.lastLeft);
        EXPECT_EQ(l.buttons.last().top, c.lastTop);
        EXPECT_EQ(l.buttons.last().number, c.first + c.count - 1);
    }
}

TEST(NumberPicker, ClickRuleAndPickedNumber)
{
    // The first argument is the button's state before the click, the second whether all buttons
    // may be up.
    EXPECT_TRUE(PickerButtonAfterClick(false, false));
    EXPECT_TRUE(PickerButtonAfterClick(false, true));
    EXPECT_TRUE(PickerButtonAfterClick(true, false));     // stays down
    EXPECT_FALSE(PickerButtonAfterClick(true, true));     // released: all up allowed
    EXPECT_EQ(PickedNumber(QStringLiteral("12"), true), 12);
    // A button that is up gives 0 whatever its caption, and so does a caption that is not a
    // number.
    EXPECT_EQ(PickedNumber(QStringLiteral("05"), false), 0);
    EXPECT_EQ(PickedNumber(QStringLiteral("xx"), true), 0);
}

TEST(NumberPicker, WriteBackTouchesOnlyTheShownEntries)
{
    // The filler 7 is neither of the values written back, so an entry that still holds 7 was left
    // alone. There are 33 entries for 31 buttons, which leaves two to watch.
    std::vector<int32_t> entries(33, 7);
    QList<bool> down(31, false);
    down[0] = down[1] = down[30] = true;
    WriteBackPicks(down, entries.data(), int(entries.size()));
    // Buttons that are up write 0 over the old value; they are not skipped.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(entries[i], (i == 0 || i == 1 || i == 30) ? 1 : 0) << i;
    EXPECT_EQ(entries[31], 7);
    EXPECT_EQ(entries[32], 7);
    // A smaller array than the buttons: never written past its end.
    std::vector<int32_t> small(4, 7);
    // The length passed is 2 although the vector holds 4. The last two entries act as guards, so
    // writing too far shows up as a changed 7.
    WriteBackPicks(down, small.data(), 2);
    EXPECT_EQ(small, (std::vector<int32_t> {1, 1, 7, 7}));
}

// EEPROM map without a screen: rows and addresses of both views, the byte exchange of the word
// view, edits and what Write sends, and the pages and clear command against an emulated unit on
// a fake clock.
#include "EepromMap.h"
#include "TransferRig.h"
#include "WinComms.h"

#include <gtest/gtest.h>

using namespace EepromMap;

TEST(EepromMapViews, AddressesOfBothViews)
{
    // A page is 16 bytes, so page 2 starts at 32. The word view covers the same bytes in eight
    // rows, two addresses apart.
    std::vector<int> bytes, words;
    for (int r = 0; r < RowCount(ByteView); ++r)
        bytes.push_back(RowAddress(2, ByteView, r));
    for (int r = 0; r < RowCount(WordView); ++r)
        words.push_back(RowAddress(2, WordView, r));
    EXPECT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes.front(), 32);
    EXPECT_EQ(bytes.back(), 47);
    EXPECT_EQ(words, (std::vector<int>{32, 34, 36, 38, 40, 42, 44, 46}));
}

TEST(EepromMapViews, BytesInOrderAndWordsExchanged)
{
    // Each word holds its lower address in the low byte: 0x3412 gives 0x12, then 0x34, and word 7
    // fills bytes 14 and 15.
    const uint16_t page[8] = {0x3412, 0x7856, 0, 0, 0, 0, 0, 0xABCD};
    const std::vector<int> bytes = ValuesOfPage(page, ByteView);
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.begin() + 4), (std::vector<int>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(bytes[14], 0xCD);
    EXPECT_EQ(bytes[15], 0xAB);
    const std::vector<int> words = ValuesOfPage(page, WordView);
    // The values of the word view stay as stored; only ValueText exchanges the bytes, in decimal
    // as well as in hex. Exchanging them in ValuesOfPage too would undo the display and break the
    // way back through PageOfValues.
    EXPECT_EQ(ValueText(words[0], WordView, true), QStringLiteral("1234"));
    EXPECT_EQ(ValueText(words[1], WordView, true), QStringLiteral("5678"));
    EXPECT_EQ(ValueText(words[1], WordView, false), QString::number(0x5678));
    EXPECT_EQ(ValueText(bytes[0], ByteView, true), QStringLiteral("12"));
    // The editor shows the stored number, not the exchanged one.
    EXPECT_EQ(EditorText(words[0], true), QStringLiteral("3412"));

    uint16_t back[8];
    // PageOfValues must undo ValuesOfPage in both views, or an unedited page would change when
    // written.
    PageOfValues(bytes, ByteView, back);
    EXPECT_EQ(std::vector<uint16_t>(back, back + 8), std::vector<uint16_t>(page, page + 8));
    PageOfValues(words, WordView, back);
    EXPECT_EQ(std::vector<uint16_t>(back, back + 8), std::vector<uint16_t>(page, page + 8));
}

TEST(EepromMapViews, TypedValuesKeptWholeAndCutOnWrite)
{
    // The flag picks hex for bare digits, while a 0x prefix is understood without it. Text that is
    // no number becomes 0, and nothing is limited to the width of the cell here.
    const struct { const char *typed; bool hex; int stored; } cases[] = {
        {"300", false, 300}, {"abc", false, 0}, {"0x1F", false, 31}, {"1F", true, 31},
        {"FFFF", true, 0xFFFF}, {"zz", true, 0}, {"-1", false, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseEdited(QLatin1String(c.typed), c.hex), c.stored) << c.typed;
    std::vector<int> bytes(16, 0);
    bytes[0] = 300;
    // The cut to the cell's width happens on display and on write alike: 300 - 256 = 44, so the
    // user sees what will be sent although the list still holds 300.
    EXPECT_EQ(ValueText(bytes[0], ByteView, false), QStringLiteral("44"));
    uint16_t page[8];
    PageOfValues(bytes, ByteView, page);
    // Byte 1 is 0, so the word is just 44. The overflow of byte 0 must not leak into its
    // neighbour, which would give 300.
    EXPECT_EQ(page[0], 44);
    std::vector<int> words(8, 0);
    words[0] = 0x12345;
    PageOfValues(words, WordView, page);
    EXPECT_EQ(page[0], 0x2345);
}

TEST(EepromMapUnit, PagesZeroToThirtyTwoAndNothingBeyond)
{
    CollectionRig rig(TRigOptions().Patient().Units({2}));
    ASSERT_TRUE(rig.started);
    const uint16_t page[8] = {0x3412, 0x7856, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(WritePage(*rig.comms, 2, 32, page));
    uint16_t read[8] = {};
    EXPECT_TRUE(ReadPage(*rig.comms, 2, 32, read));
    EXPECT_EQ(std::vector<uint16_t>(read, read + 8), std::vector<uint16_t>(page, page + 8));
    // Clearing the log after the valid transfers leaves only what the refused calls send, which
    // must be nothing: page and unit are checked before any request goes out.
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(ReadPage(*rig.comms, 2, 33, read));
    EXPECT_FALSE(WritePage(*rig.comms, 2, -1, page));
    EXPECT_FALSE(ReadPage(*rig.comms, 0, 0, read));
    EXPECT_TRUE(rig.Requests().empty());
}

TEST(EepromMapUnit, ClearPollsUntilTheUnitShowsZero)
{
    CollectionRig rig(TRigOptions().Patient().Units({2}));
    ASSERT_TRUE(rig.started);
    const uint16_t page[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Page 5 gets contents first, so the zeros read at the end come from the clear.
    ASSERT_TRUE(WritePage(*rig.comms, 2, 5, page));
    rig.emu.ClearFrameLog();
    EXPECT_EQ(ClearEeprom(*rig.comms, 2), 0);
    const std::vector<std::string> sent = rig.Requests();
    ASSERT_GE(sent.size(), 2u);
    // The command word is written once and then read back until the unit has reset it to zero.
    EXPECT_EQ(sent.front(), "W C000324 1");
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], "R C000324 1");
    // The 9 would show up if the read left the buffer alone.
    uint16_t read[8] = {9};
    ASSERT_TRUE(ReadPage(*rig.comms, 2, 5, read));
    EXPECT_EQ(std::vector<uint16_t>(read, read + 8), std::vector<uint16_t>(8, 0));

    // A unit that never clears its command: 100 polls 50 ms apart, then given up.
    rig.emu.Unit(2).EditFaults([](auto &f) { f.commandBusyForever = true; });
    rig.emu.ClearFrameLog();
    const int64_t before = rig.clock.SleptMs();
    EXPECT_EQ(ClearEeprom(*rig.comms, 2), 2);
    const std::vector<std::string> busy = rig.Requests();
    // One write and 100 polls make 101 requests. The command itself is not repeated, and the
    // result 2 tells giving up from the 0 of success.
    EXPECT_EQ(busy.size(), 101u);
    EXPECT_EQ(std::count(busy.begin(), busy.end(), std::string("W C000324 1")), 1);
    // The pause follows the last poll too, so 100 x 50 = 5000 ms pass on the clock.
    EXPECT_GE(rig.clock.SleptMs() - before, 100 * 50);
}

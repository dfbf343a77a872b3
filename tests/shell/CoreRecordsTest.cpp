/*
 * Pins down the byte layout of the wave and zone records, the clamping of the counts they carry,
 * and the way judgement flags and codes become a class or a text. The layout tests fill a record,
 * copy it into a byte array and read chosen offsets back, so a changed field size, order or
 * padding shows up as a moved value. The remaining tests run small tables of inputs through
 * stateless calls, and no test depends on another.
 */
#include "SystemData.h"
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <gtest/gtest.h>

#include <cstring>

// Records are written byte for byte into files: the bytes must land where other programs
// and older files expect them.
TEST(Records, ValuesLandAtTheirFileOffsets)
{
    VMKWAVE wave{};
    wave.Nume.Spindle = 7;
    wave.Nume.Judge = 0x0108;
    wave.Nume.JudgeCode = 0x00020001;
    wave.Nume.Date = 45024.5;               // 2023-04-08 12:00
    std::strcpy(wave.Nume.Work_Pos, "POS1");
    wave.JudgeItem[1].Upper = 2.5f;
    wave.SampleCount = 3;
    wave.ExpChannel = 0x0102;
    wave.Exp2[999] = -1.0f;

    unsigned char bytes[sizeof(VMKWAVE)];
    std::memcpy(bytes, &wave, sizeof bytes);
    // Memcpy works at any offset. A cast pointer would not do: Date, for example, sits at 204,
    // which is no multiple of 8.
    auto i32 = [&](size_t at) { int32_t v; std::memcpy(&v, bytes + at, 4); return v; };
    auto f32 = [&](size_t at) { float v; std::memcpy(&v, bytes + at, 4); return v; };
    EXPECT_EQ(i32(4), 7);
    EXPECT_EQ(bytes[104], 0x08);
    EXPECT_EQ(bytes[105], 0x01);
    EXPECT_EQ(i32(108), 0x00020001);
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 176), "POS1");
    double date;
    std::memcpy(&date, bytes + 204, 8);
    EXPECT_EQ(date, 45024.5);
    // The entries start at 212 and take 12 bytes each, with Upper 8 bytes into its entry, so entry
    // 1 has it at 232.
    EXPECT_EQ(f32(212 + 12 + 8), 2.5f);
    EXPECT_EQ(bytes[408], 3);
    EXPECT_EQ(bytes[410], 0x02);           // low byte: Exp2's channel
    EXPECT_EQ(bytes[411], 0x01);
    // The last of 1,000 floats ends at 12436 + 4000 = 16436, exactly the record size, so no
    // padding may follow Exp2.
    EXPECT_EQ(f32(12436 + 999 * 4), -1.0f);
    EXPECT_EQ(sizeof(VMKWAVE), 16436u);
}

TEST(Records, ZonePairLayout)
{
    STZONEPAIR zone{};
    zone.Lower.Point[1].Stroke = 4.0f;
    zone.Lower.Count = 2;
    zone.Upper.Point[0].Load = 9.0f;
    zone.Upper.Count = 1;
    unsigned char bytes[1040];
    std::memcpy(bytes, &zone, sizeof bytes);
    float f;
    std::memcpy(&f, bytes + 12, 4);
    EXPECT_EQ(f, 4.0f);
    // 64 points of 8 bytes fill offsets 0 to 511, so the count follows at 512 and the upper line
    // begins at 520.
    EXPECT_EQ(bytes[512], 2);
    std::memcpy(&f, bytes + 520, 4);
    EXPECT_EQ(f, 9.0f);
    EXPECT_EQ(bytes[520 + 512], 1);
}

TEST(Records, CountsFromOutsideAreClamped)
{
    STZONELINE line{};
    struct Case { int32_t count; int expect; };
    for (const Case c : {Case{-1, 0}, Case{0, 0}, Case{64, 64}, Case{65, 64}, Case{1 << 30, 64}}) {
        line.Count = c.count;
        EXPECT_EQ(ClampedPointCount(line), c.expect) << c.count;
    }
    VMKWAVE wave{};
    for (const Case c : {Case{-5, 0}, Case{1000, 1000}, Case{1001, 1000}, Case{32767, 1000}}) {
        wave.SampleCount = static_cast<int16_t>(c.count);
        EXPECT_EQ(ClampedSampleCount(wave), c.expect) << c.count;
    }
}

TEST(JudgeClass, FromFlagsCodeAndEnable)
{
    struct Case { int flags; uint32_t enable; uint32_t code; int expect; };
    const Case cases[] = {
        {0, 0xFFFF, 0xFFFF, 5},        // no flags: no judgement, whatever the code
        {0x01, 0, 0, 2},
        {0x05, 0, 0, 2},               // alarm wins over OK
        {0x06, 0, 0, 3},               // stop over OK
        {0x0C, 0, 0, 0},               // OK over NG
        {0x08, 0, 0, 1},
        {0x10, 0, 0, 4},               // judged, but no known flag
        {0x104, 0, 1, 0},              // the low byte decides when it has bits
        {0x100, 0x0003, 0, 0},         // only high-byte flags: the items decide
        {0x100, 0x0003, 1, 1},
        {0x100, 0, 0, 1},
        {-32768, 1, 0, 0},             // bit 15 is a high-byte flag too
    };
    // In the low byte, 0x01 and 0x02 each beat 0x04, which beats 0x08. With an empty low byte the
    // enabled items count: mask 3 gives class 0 for code 0 and class 1 for code 1, while an empty
    // mask gives 1.
    for (const auto &c : cases) {
        VMKNUME n{};
        n.Judge = static_cast<int16_t>(c.flags);
        n.ItemEnable = c.enable;
        n.JudgeCode = c.code;
        EXPECT_EQ(TSystemData::GetJudgeClass(n), c.expect) << std::hex << c.flags;
    }
    EXPECT_EQ(JudgeClassText(2), "Alarm");
    EXPECT_EQ(JudgeClassText(5), "");
    EXPECT_EQ(JudgeClassText(6), "");
}

TEST(JudgeCode, ItemsAndText)
{
    // The low half holds the plus sides and the high half the minus sides, one bit per item:
    // 0x0001 is item 0 plus, 0x0002 in the high half is item 1 minus.
    const uint32_t code = 0x00020001;       // ZONE_JUD plus side, P_LOAD minus side
    EXPECT_EQ(JudgeItemText(code, JUDGE_ITEM_ZONE), "+NG");
    EXPECT_EQ(JudgeItemText(code, JUDGE_ITEM_P_LOAD), "-NG");
    EXPECT_EQ(JudgeItemText(0x00040004, JUDGE_ITEM_F_LOAD), "+-NG");
    EXPECT_EQ(JudgeItemText(code, JUDGE_ITEM_F_LOAD), "OK");
    // Bit 16 of the code is already the minus side of item 0, so an item number past 15 has to be
    // refused, not shifted.
    EXPECT_EQ(JudgeItemText(0xFFFFFFFF, 16), "OK");     // no item 16
    EXPECT_EQ(JudgeCodeText(code), "002/001");
    EXPECT_EQ(JudgeCodeText(0xFFFF8000), "FFFF/8000");
    EXPECT_STREQ(JudgeItemName(0), "ZONE_JUD");
    EXPECT_STREQ(JudgeItemName(15), "F_EX_STRK");
    EXPECT_STREQ(JudgeItemName(16), "");
    EXPECT_TRUE(JudgeItemEnabled(0x8000, 15));
    EXPECT_FALSE(JudgeItemEnabled(0x8000, 14));
}

// Programs, program tables, judge tables and zone tables against the emulated unit: the words each
// value becomes, the round trips, the bookkeeping words, the directories, and the numbers and
// values that are refused before anything is sent.
#include "JudgeRecords.h"
#include "ProgramRecords.h"
#include "TransferRig.h"
#include "WaveUtil.h"
#include "ZoneRecords.h"

#include "DateText.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <cstring>

using unitemu::UnitFaults;

namespace {
// Keeps the order of the log. No frames gives an empty vector, which is what the refusal test near
// the end looks for.
std::vector<std::string> Texts(const std::vector<TSentFrame> &frames)
{
    std::vector<std::string> out;
    for (const auto &f : frames)
        out.push_back(f.text);
    return out;
}

// First R word of program n's slot, for n from 1 to 31. A slot takes 1056 words: 128 steps of 8,
// then 8 for the name and 24 for the trailer. Program 3 starts at 700 + 2 x 1056 = 2812. n must
// not be 0, as the unsigned arithmetic would wrap.
uint32_t ProgramBase(int n) { return 700 + 1056u * uint32_t(n - 1); }

// The field must have room for 16 bytes. Clearing it first leaves NULs behind a short name, which
// the memcmp round trips depend on; a name of 16 characters or more fills the field and has no
// terminator.
void SetName(char *field, const char *text)
{
    std::memset(field, 0, 16);
    std::memcpy(field, text, strnlen(text, 16));
}

// A program using every operand kind, a tag, a jump and the trailer.
STPROGRAM SampleProgram()
{
    // The values are picked to come back as the same floats after scaling, because the round trip
    // compares the records byte for byte.
    STPROGRAM p{};
    const struct {
        uint8_t type1, type2;
        float v1, v2;
    } steps[] = {
        {0x10, 0x20, 12.5f, -3.25f}, {0x30, 0x40, 150.0f, 500.0f}, {0x60, 0x70, 0.75f, 99.0f},
        {0xB0, 0x50, 20.0f, 3.0f},   {0x99, 0x10, -7.0f, 0.01f},
    };
    int k = 0;
    for (const auto &s : steps) {
        STPROGSTEP &st = p.Steps[k];
        // Tags run from 1 while the jump tags run from 0, so a swap of the two fields would show
        // in the comparison.
        st.Tag = uint16_t(k + 1);
        st.Opcode = uint16_t(0x0100 + k);
        st.Operand1Type = s.type1;
        st.Operand2Type = s.type2;
        st.Operand1.Value = s.v1;
        st.Operand2.Value = s.v2;
        st.JumpTag = int16_t(k);
        ++k;
    }
    // k is 5 here, the step after the typed ones. Its operand types stay 0, so the integer codes
    // count and are not scaled. The first code has unlike halves, to show swapped words, and the
    // second is negative.
    p.Steps[k].Opcode = 0x0901;          // symbolic operands
    p.Steps[k].Operand1.Code = 0x00030004;
    p.Steps[k].Operand2.Code = -2;
    SetName(p.ToolTypeName, "PRESS-7");
    // The first and last of the 48 reserved bytes are marked, so a trailer that is shifted or cut
    // short shows at one end.
    p.Reserved[0] = 0xA5;
    p.Reserved[47] = 0x5A;
    return p;
}
}

TEST(ProgramTransfer, OperandsGoOutByTheirTypeCode)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    struct Case {
        uint8_t type;
        float value;
        int32_t code;                  // for type 0
        uint16_t hi, lo;
    };
    // Negative values go out in two's complement over both words: -2.5 becomes -250, which is
    // 0xFFFF 0xFF06. 1.5 with divisor 1 must give 1; rounding would give 2.
    const Case cases[] = {
        {0x20, 12.34f, 0, 0x0000, 1234},     // divisor 100, biased so 12.34 is not 1,233
        {0x41, 5.0f, 0, 0x0000, 5},          // any other code: divisor 1
        {0x00, 0.0f, 65538, 0x0001, 0x0002}, // symbolic: only put high word first
        {0x10, -2.5f, 0, 0xFFFF, uint16_t(-250)},
        {0x60, 1.0f, 0, 0x0000, 100},
        {0x70, 1.5f, 0, 0x0000, 1},          // EX_STRK: divisor 1, cut towards zero
    };
    STPROGRAM p{};
    // Each case gets a step of its own and is put in both operands, so the two conversions are
    // checked against the same words.
    for (int k = 0; k < int(std::size(cases)); ++k) {
        STPROGSTEP &s = p.Steps[k];
        s.Operand1Type = cases[k].type;
        s.Operand2Type = cases[k].type;
        if (cases[k].type == 0) {
            s.Operand1.Code = cases[k].code;
            s.Operand2.Code = cases[k].code;
        } else {
            s.Operand1.Value = cases[k].value;
            s.Operand2.Value = cases[k].value;
        }
    }
    // The third argument picks the action: 0 reads, 1 writes, 2 deletes. The result is 0 for
    // success, 1 for reading an unused slot and 2 for a refused or failed transfer.
    ASSERT_EQ(rig.comms->TransferProgram(1, 3, 1, &p), 0);
    for (int k = 0; k < int(std::size(cases)); ++k) {
        // A step is 8 words: tag, opcode, two words for each operand, then word 7 with both type
        // codes. Step 2 of program 3 starts at 2812 + 16 = 2828.
        const auto w = rig.emu.Unit(1).ReadWords('R', ProgramBase(3) + 8u * uint32_t(k), 8);
        EXPECT_EQ(w[2], cases[k].hi) << "operand 1, case " << k;
        EXPECT_EQ(w[3], cases[k].lo) << "operand 1, case " << k;
        EXPECT_EQ(w[4], cases[k].hi) << "operand 2, case " << k;
        EXPECT_EQ(w[5], cases[k].lo) << "operand 2, case " << k;
        EXPECT_EQ(w[7], uint16_t(cases[k].type << 8 | cases[k].type)) << "type codes, case " << k;
    }
    // These two codes are missing from the cases above, so the scale function is asked directly,
    // without a transfer.
    EXPECT_EQ(TWinComms::OperandScale(0x30), 2);
    EXPECT_EQ(TWinComms::OperandScale(0x40), 0);
}

TEST(ProgramTransfer, AProgramComesBackAsItWentAndTheCallersImageStays)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    const STPROGRAM sent = SampleProgram();
    // The transfer gets this copy and sent stays as the reference, both for the check after the
    // write and for the read back.
    STPROGRAM record = sent;
    ASSERT_EQ(rig.comms->TransferProgram(1, 7, 1, &record), 0);
    EXPECT_EQ(std::memcmp(&record, &sent, sizeof sent), 0) << "a write converts a copy";

    const uint32_t base = ProgramBase(7);
    // Each program has one used flag, from R47068 on, so program 7 has R47074.
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', 47068 + 6), 1);           // used
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', base), 1);                // tag unconverted
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', base + 1), 0x0100);       // opcode unconverted
    EXPECT_EQ(rig.emu.Unit(1).ReadLong('R', base + 2), 1250);
    EXPECT_EQ(rig.emu.Unit(1).ReadLong('R', base + 4), -325);
    // The name: "PRESS-7" in the unit's order, blank-filled; the trailer's rest as it was.
    EXPECT_EQ(rig.emu.Unit(1).ReadWords('R', base + 1024, 8),
              (std::vector<uint16_t>{0x5052, 0x4553, 0x532D, 0x3720, 0x2020, 0x2020, 0x2020, 0x2020}));
    // Reserved bytes go out with the first byte in the low half of the word. The name is the other
    // way round: its first character, P (0x50), is in the high half of 0x5052.
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', base + 1032) & 0xFF, 0xA5);

    STPROGRAM back{};
    // A pattern instead of zeros, so a byte the read fails to set differs from the sent record
    // even where that holds 0.
    std::memset(&back, 0x77, sizeof back);
    ASSERT_EQ(rig.comms->TransferProgram(1, 7, 0, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &sent, sizeof sent), 0);
}

TEST(ProgramTransfer, ToolNameOfTwoCharactersIsBlankFilledAndTrimmedBack)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    STPROGRAM p{};
    SetName(p.ToolTypeName, "AB");
    ASSERT_EQ(rig.comms->TransferProgram(1, 4, 1, &p), 0);
    EXPECT_EQ(rig.emu.Unit(1).ReadWords('R', ProgramBase(4) + 1024, 8),
              (std::vector<uint16_t>{0x4142, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020}));
    STPROGRAM back{};
    ASSERT_EQ(rig.comms->TransferProgram(1, 4, 0, &back), 0);
    // Building the string from a fixed length of 16 compares the whole field, including the NULs
    // that must replace the unit's blanks.
    EXPECT_EQ(std::string(back.ToolTypeName, 16), std::string("AB") + std::string(14, '\0'));
}

TEST(ProgramTransfer, DateStampIsPackedFromBitZeroLowWordFirst)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    // The fields fill all 32 bits: year 6, month 4, day 5, hour 5, minute 6, second 6. This stamp
    // is 0x7AD6BCD8, sent as 0xBCD8 then 0x7AD6. The hour straddles the words, with its lowest bit
    // in bit 15.
    const uint32_t expected = 24u | 3u << 6 | 15u << 10 | 13u << 15 | 45u << 20 | 30u << 26;
    double when = DateText::Encode(QDate(2024, 3, 15), QTime(13, 45, 30));
    ASSERT_TRUE(rig.comms->TransferProgramDate(1, 9, 1, &when));
    // Stamps take two words per program from R47000, so program 9 starts at R47016.
    EXPECT_EQ(rig.emu.Unit(1).ReadWords('R', 47000 + 16, 2),
              (std::vector<uint16_t>{uint16_t(expected & 0xFFFF), uint16_t(expected >> 16)}));
    double back = 0;
    ASSERT_TRUE(rig.comms->TransferProgramDate(1, 9, 0, &back));
    EXPECT_EQ(DateText::ToDateTime(back), QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)));

    // Six bits of year: 2064 comes back as 2000.
    when = DateText::Encode(QDate(2064, 7, 1), QTime(8, 0, 0));
    ASSERT_TRUE(rig.comms->TransferProgramDate(1, 9, 1, &when));
    ASSERT_TRUE(rig.comms->TransferProgramDate(1, 9, 0, &back));
    EXPECT_EQ(DateText::ToDateTime(back), QDateTime(QDate(2000, 7, 1), QTime(8, 0, 0)));

    // A stamp that is no date (month 13) reads as 0 and is still a success.
    rig.emu.Unit(1).WriteWords('R', 47016, {uint16_t(24 | 13 << 6 | 1 << 10), 0});
    // Any value but 0, to prove that the call stores the 0 itself.
    back = 5.0;
    EXPECT_TRUE(rig.comms->TransferProgramDate(1, 9, 0, &back));
    EXPECT_EQ(back, 0.0);
}

TEST(ProgramTransfer, UnusedSlotIsNotReadAndAFailedFlagLeavesItFree)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    // Drops the frames logged so far, so that the list below holds just the requests of the call
    // under test.
    rig.emu.ClearFrameLog();
    STPROGRAM p{};
    // The pattern shows whether reading an unused slot touches the caller's record.
    std::memset(&p, 0x33, sizeof p);
    const STPROGRAM before = p;
    EXPECT_EQ(rig.comms->TransferProgram(1, 5, 0, &p), 1);
    EXPECT_EQ(rig.Requests(), (std::vector<std::string>{"R R047072 1"}));
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);

    // The unit refuses the used flag: the words went out, the slot stays free, result 2.
    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.nakRanges.push_back({'R', 47072, 47072}); });
    p = SampleProgram();
    EXPECT_EQ(rig.comms->TransferProgram(1, 5, 1, &p), 2);
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', 47072), 0);
    EXPECT_EQ(rig.emu.Unit(1).ReadLong('R', ProgramBase(5) + 2), 1250);
    // The steps are in the unit by now, yet the slot reads as unused: the flag decides, not the
    // contents.
    EXPECT_EQ(rig.comms->TransferProgram(1, 5, 0, &p), 1);
    // Without this the next write would be refused at the flag again and return 2.
    rig.emu.Unit(1).SetFaults({});

    // A written program is stamped with the current date; delete clears the flag only.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2);
    p = SampleProgram();
    ASSERT_EQ(rig.comms->TransferProgram(1, 5, 1, &p), 0);
    double stamp = 0;
    ASSERT_TRUE(rig.comms->TransferProgramDate(1, 5, 0, &stamp));
    const QDateTime stamped = DateText::ToDateTime(stamp);
    EXPECT_GE(stamped, start);
    EXPECT_LE(stamped, QDateTime::currentDateTime().addSecs(2));
    // Deleting needs no record, hence the null pointer. The step words checked below survive it.
    EXPECT_EQ(rig.comms->TransferProgram(1, 5, 2, nullptr), 0);
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', 47072), 0);
    EXPECT_EQ(rig.emu.Unit(1).ReadLong('R', ProgramBase(5) + 2), 1250);
}

TEST(ProgramTransfer, ClearProgramsWritesTheFlagsThenEverySlot)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->ClearPrograms(1));
    const auto requests = rig.Requests();
    ASSERT_EQ(requests.size(), 32u);
    // All 31 flags go in one request ahead of the slots, so a clear that stops part way leaves no
    // program marked used with its words half gone.
    EXPECT_EQ(requests[0], "W R047068 31");
    for (int n = 1; n <= 31; ++n)
        EXPECT_EQ(requests[size_t(n)], CollectionRig::Text('W', 'R', ProgramBase(n), 1056)) << n;
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', 47068), 0);
    EXPECT_EQ(rig.emu.Unit(1).ReadLong('R', ProgramBase(2) + 2), 0);
    STPROGDIRECTORY dir;
    // The unit starts with programs 1 and 2 in use, as the directory test shows, so a count of 0
    // here is the work of the clear.
    ASSERT_TRUE(rig.comms->ReadProgramDirectory(1, &dir));
    EXPECT_EQ(dir.Count, 0);
}

TEST(ProgramTransfer, DirectoryListsTheUsedProgramsWithNameAndDate)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    // The unit's programs 1 and 2, and one more in slot 31 with the name in all 16 characters.
    STPROGRAM p{};
    // All 16 bytes are used and none is left for a terminator. The directory's own name field has
    // to add one, or the string comparison below would run on past the name.
    std::memcpy(p.ToolTypeName, "ABCDEFGHIJKLMNOP", 16);
    ASSERT_EQ(rig.comms->TransferProgram(1, 31, 1, &p), 0);
    STPROGDIRECTORY dir;
    // Garbage beforehand makes the check of the entry past the count meaningful.
    std::memset(&dir, 0x55, sizeof dir);
    ASSERT_TRUE(rig.comms->ReadProgramDirectory(1, &dir));
    ASSERT_EQ(dir.Count, 3);
    // Used programs are packed from entry 0 in ascending number, so the gap from 3 to 30 takes no
    // entries.
    EXPECT_EQ(dir.Entry[0].ProgramNo, 1);
    EXPECT_EQ(dir.Entry[1].ProgramNo, 2);
    EXPECT_EQ(dir.Entry[2].ProgramNo, 31);
    // This differs from reading the program itself, where trailing blanks come back as NULs.
    EXPECT_STREQ(dir.Entry[0].ToolTypeName, "TOOL-A          ");   // the unit's blanks stay
    EXPECT_STREQ(dir.Entry[2].ToolTypeName, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(DateText::ToDateTime(dir.Entry[1].Date), QDateTime(QDate(2024, 3, 15), QTime(12, 45, 59)));
    EXPECT_EQ(dir.Entry[3].ProgramNo, 0);   // cleared first
}

TEST(ProgramTransfer, TablesGoInTheirOrderScaledByAHundred)
{
    CollectionRig rig(TRigOptions().Units({1, 2}));
    ASSERT_TRUE(rig.started);
    STPROGTABLE t{};
    // One value per table, each at another index, so swapped tables or a wrong stride cannot pass.
    // Index 31 is the last of the 32 entries.
    t.Speed[0] = 10.0f;
    t.Position[31] = 123.45f;
    t.Load[4] = -2.5f;
    t.Home[1] = 7.0f;
    const STPROGTABLE sent = t;
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferProgramTables(1, &t, 1));
    ASSERT_TRUE(rig.comms->TransferProgramTables(2, &t, 1));
    EXPECT_EQ(std::memcmp(&t, &sent, sizeof t), 0);
    // The order is position, speed, load, home, which is not the order of the addresses: load at
    // R46490 lies below speed at R46560. The first four requests are for unit 1, the rest for unit
    // 2.
    EXPECT_EQ(rig.Requests(), (std::vector<std::string>{"W R046420 64", "W R046560 64", "W R046490 64",
                                                        "W R046630 64", "W R046420 64", "W R046560 64",
                                                        "W R046490 64", "W R046630 64"}));
    for (int u : {1, 2}) {
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', 46560), 1000) << u;
        // An entry is two words, so entry 31 is at offset 62, and 123.45 is held as 12345.
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', 46420 + 62), 12345) << u;
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', 46490 + 8), -250) << u;
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', 46630 + 2), 700) << u;
    }
    STPROGTABLE back{};
    ASSERT_TRUE(rig.comms->TransferProgramTables(2, &back, 0));
    EXPECT_EQ(std::memcmp(&back, &sent, sizeof back), 0);
}

TEST(ProgramTransfer, JudgeLimitsOfItemZeroAreWholeOthersHundredths)
{
    CollectionRig rig(TRigOptions().Units({1, 2}));
    ASSERT_TRUE(rig.started);
    STJUDGETABLE t{};
    // The initialisers follow the record: lower NG bit, use, spare, upper NG bit, lower, upper.
    // Items 0 and 1 share the lower limit 3.0 so that the two scales show side by side, as 3 and
    // 300.
    t.Item[0] = {2, 1, 0, 3, 3.0f, 4.0f};
    t.Item[1] = {1, 1, 0, 7, 3.0f, 12.5f};
    t.Item[15] = {0, 1, 0, 0, -1.25f, 0.5f};
    const STJUDGETABLE sent = t;
    ASSERT_TRUE(rig.comms->TransferJudgeTable(1, 4, 1, &t));
    ASSERT_TRUE(rig.comms->TransferJudgeTable(2, 4, 1, &t));
    EXPECT_EQ(std::memcmp(&t, &sent, sizeof t), 0);
    // A table is 16 items of 6 words, 96 in all, so table 4 starts at 34492 + 288 = 34780. Item 15
    // is at offset 90, with its lower limit two words further on.
    const uint32_t base = 34492 + 96 * 3;
    for (int u : {1, 2}) {
        const auto w = rig.emu.Unit(u).ReadWords('R', base, 96);
        EXPECT_EQ(w[0], 0x0102) << "use x 256 + lower NG bit";
        EXPECT_EQ(w[1], 0x0300) << "upper NG bit x 256 + spare";
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', base + 2), 3);
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', base + 4), 4);
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', base + 8), 300);
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', base + 10), 1250);
        EXPECT_EQ(rig.emu.Unit(u).ReadLong('R', base + 90 + 2), -125);
    }
    STJUDGETABLE back{};
    ASSERT_TRUE(rig.comms->TransferJudgeTable(2, 4, 0, &back));
    EXPECT_EQ(std::memcmp(&back, &sent, sizeof back), 0);
    // The unit's own table 1 as it starts.
    ASSERT_TRUE(rig.comms->TransferJudgeTable(1, 1, 0, &back));
    EXPECT_EQ(back.Item[0].Use, 1);
    EXPECT_EQ(back.Item[0].Upper, 100.0f);
    EXPECT_EQ(back.Item[1].LowerNgBit, 1);
    EXPECT_EQ(back.Item[1].UpperNgBit, 1);
    EXPECT_EQ(back.Item[1].Lower, 10.0f);
    EXPECT_EQ(back.Item[1].Upper, 20.0f);
}

TEST(ProgramTransfer, ZoneCountsFromTheUnitAreClampedOnReading)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    // A zone table is 518 words: two halves of 64 points at 4 words each, the two counts at 512
    // and 513, then the range start at 514 and end at 516.
    const uint32_t base = 503000 + 518;   // table 2
    for (uint32_t p = 0; p < 64; ++p) {
        rig.emu.Unit(1).WithMemory([&](unitemu::UnitMemory &m) {
            m.SetLong('R', base + 4 * p, int32_t(100 * (p + 1)));
            // p is unsigned, so the product wraps and the cast turns it back into a negative
            // number: the last point gets -50 x 64 = -3200, read as -32.00.
            m.SetLong('R', base + 4 * p + 2, int32_t(-50 * (p + 1)));
        });
    }
    // 70 is more than a half can hold and becomes 64. 0xFFFF counts as -1 and becomes 0; taken as
    // unsigned it would have been cut to 64 instead.
    rig.emu.Unit(1).WriteWords('R', base + 512, {70, 0xFFFF});
    STZONETABLEPC t;
    std::memset(&t, 0, sizeof t);
    t.Half[1][0].Stroke = 9.0f;   // beyond the count: kept as the record had it
    ASSERT_TRUE(rig.comms->TransferZoneTable(1, 2, 0, &t));
    EXPECT_EQ(t.Count[0], 64);
    EXPECT_EQ(t.Count[1], 0);
    EXPECT_EQ(t.Half[0][63].Stroke, 64.0f);
    EXPECT_EQ(t.Half[0][63].Load, -32.0f);
    EXPECT_EQ(t.Half[1][0].Stroke, 9.0f);

    // The unit's zone table 1: four points each, range 10..40.
    ASSERT_TRUE(rig.comms->TransferZoneTable(1, 1, 0, &t));
    EXPECT_EQ(t.Count[0], 4);
    EXPECT_EQ(t.Half[0][1].Stroke, 20.0f);
    EXPECT_EQ(t.Half[0][1].Load, 20.0f);
    EXPECT_EQ(t.RangeStart, 10.0f);
    EXPECT_EQ(t.RangeEnd, 40.0f);
}

TEST(ProgramTransfer, ZoneWriteImageAndRounding)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    STZONETABLEPC t;
    std::memset(&t, 0, sizeof t);
    for (int p = 0; p < 64; ++p) {    // points past the counts must not go out
        t.Half[0][p] = {float(p + 1), 0.5f};
        t.Half[1][p] = {float(p + 1), -0.125f};
    }
    t.Count[0] = 10;
    t.Count[1] = 20;
    // 0.125 is exact in binary, so times 100 it is exactly 12.5, a true tie that shows the
    // rounding rule. Program operands are cut towards zero instead.
    t.RangeStart = 0.125f;
    t.RangeEnd = 55.5f;
    // Fills table 5 with a non-zero pattern, so the zeros expected below must have been written by
    // the transfer.
    rig.emu.Unit(1).WithMemory([](unitemu::UnitMemory &m) { m.Fill('R', 503000 + 518 * 4, 0x1111, 518); });
    const STZONETABLEPC sent = t;
    ASSERT_TRUE(rig.comms->TransferZoneTable(1, 5, 1, &t));
    EXPECT_EQ(std::memcmp(&t, &sent, sizeof t), 0);
    const auto w = rig.emu.Unit(1).ReadWords('R', 503000 + 518 * 4, 518);
    // Joins two words, high one first, into a signed value. i may be at most 516, since the image
    // ends at word 517.
    auto at = [&](int i) { return static_cast<int32_t>((uint32_t(w[size_t(i)]) << 16) | w[size_t(i) + 1]); };
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(at(4 * p), 100 * (p + 1));
        EXPECT_EQ(at(4 * p + 2), 50);
    }
    // Ten points take 40 words, and the rest of the first half up to 256 must be zero. In the
    // second half, 20 points end at 256 + 80 = 336.
    for (int i = 40; i < 256; ++i)
        EXPECT_EQ(w[size_t(i)], 0) << i;
    for (int p = 0; p < 20; ++p) {
        EXPECT_EQ(at(256 + 4 * p), 100 * (p + 1));
        EXPECT_EQ(at(256 + 4 * p + 2), -13) << "-12.5 rounds away from zero";
    }
    for (int i = 336; i < 512; ++i)
        EXPECT_EQ(w[size_t(i)], 0) << i;
    EXPECT_EQ(w[512], 10);
    EXPECT_EQ(w[513], 20);
    EXPECT_EQ(at(514), 13) << "12.5 rounds away from zero";
    EXPECT_EQ(at(516), 5550);

    // Action 2 needs no record and zeroes the whole table, counts and range included. Deleting a
    // program, by contrast, leaves its words in place.
    ASSERT_TRUE(rig.comms->TransferZoneTable(1, 5, 2, nullptr));
    const auto cleared = rig.emu.Unit(1).ReadWords('R', 503000 + 518 * 4, 518);
    EXPECT_EQ(cleared, std::vector<uint16_t>(518, 0));
}

TEST(ProgramTransfer, ZoneDirectoryListsEveryTableWithPoints)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    // The count words of table 1 are at 503000 + 512, and each further table adds 518. One
    // non-zero count is enough for a table to be listed.
    rig.emu.Unit(1).WriteWords('R', 503512 + 518 * 2, {0, 12});    // table 3: 0 upper, 12 lower
    rig.emu.Unit(1).WriteWords('R', 503512 + 518 * 30, {5, 0});    // table 31
    STZONEDIRECTORY dir;
    std::memset(&dir, 0x55, sizeof dir);
    ASSERT_TRUE(rig.comms->ReadZoneDirectory(1, &dir));
    ASSERT_EQ(dir.Count, 3);
    // Each row is table number, Count1, Count0. The unit stores them the other way round, so the
    // words {0, 12} appear as 12, 0.
    const int expected[3][3] = {{1, 4, 4}, {3, 12, 0}, {31, 0, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dir.Entry[i].ZoneNo, expected[i][0]);
        EXPECT_EQ(dir.Entry[i].Count1, expected[i][1]);
        EXPECT_EQ(dir.Entry[i].Count0, expected[i][2]);
    }
    EXPECT_EQ(dir.Entry[3].ZoneNo, 0);
}

TEST(ProgramTransfer, OutOfRangeNumbersAndValuesAreRefusedBeforeAnythingIsSent)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    STPROGRAM program{};
    STJUDGETABLE judge{};
    STZONETABLEPC zone;
    std::memset(&zone, 0, sizeof zone);
    STPROGTABLE table{};
    double date = 0;
    rig.emu.ClearFrameLog();

    // Programs and zone tables run from 1 to 31, judge tables from 1 to 32, so the calls try 0 and
    // the first number past the end. The numbers are checked for reads and deletes too.
    EXPECT_EQ(rig.comms->TransferProgram(1, 32, 1, &program), 2);
    EXPECT_EQ(rig.comms->TransferProgram(1, 0, 0, &program), 2);
    EXPECT_EQ(rig.comms->TransferProgram(1, 32, 2, nullptr), 2);
    EXPECT_FALSE(rig.comms->TransferProgramDate(1, 32, 1, &date));
    date = std::nan("");
    EXPECT_FALSE(rig.comms->TransferProgramDate(1, 3, 1, &date));
    EXPECT_FALSE(rig.comms->TransferJudgeTable(1, 33, 1, &judge));
    EXPECT_FALSE(rig.comms->TransferJudgeTable(1, 0, 0, &judge));
    EXPECT_FALSE(rig.comms->TransferZoneTable(1, 0, 1, &zone));
    EXPECT_FALSE(rig.comms->TransferZoneTable(1, 32, 2, nullptr));

    // Values the unit cannot hold, and counts beyond a half's 64 points.
    program.Steps[3].Operand1Type = 0x20;
    // 3.0e7 would fit a 32-bit integer by itself, but type 0x20 scales it by 100, and 3.0e9 is
    // above 2147483647. The limit applies to the scaled value.
    program.Steps[3].Operand1.Value = 3.0e7f;
    EXPECT_EQ(rig.comms->TransferProgram(1, 3, 1, &program), 2);
    // NaN compares false with every bound, so a check that asks just for too small or too large
    // would let it through.
    judge.Item[2].Upper = NAN;
    EXPECT_FALSE(rig.comms->TransferJudgeTable(1, 3, 1, &judge));
    table.Home[5] = 1.0e10f;
    EXPECT_FALSE(rig.comms->TransferProgramTables(1, &table, 1));
    zone.Count[1] = 65;
    EXPECT_FALSE(rig.comms->TransferZoneTable(1, 3, 1, &zone));
    zone.Count[1] = -1;
    EXPECT_FALSE(rig.comms->TransferZoneTable(1, 3, 1, &zone));
    // A valid count puts the bad load within the points to be sent, so the value alone is the
    // reason for the refusal.
    zone.Count[1] = 1;
    zone.Half[1][0].Load = 3.0e9f;
    EXPECT_FALSE(rig.comms->TransferZoneTable(1, 3, 1, &zone));

    // Checked once for all the calls above, as the log was cleared before the first of them.
    EXPECT_TRUE(Texts(SentFrames(rig.emu)).empty());
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', 47068 + 2), 0) << "program 3 was not marked used";
}

TEST(ProgramTransfer, AFailedReadLeavesTheRecordAsItWas)
{
    // Every answer is lost in this test, so a short timeout keeps the waits for them brief.
    CollectionRig rig(TRigOptions().Units({1}).TimeoutMs(10));
    ASSERT_TRUE(rig.started);
    STJUDGETABLE judge{};
    judge.Item[3].Lower = 42.0f;
    STPROGTABLE table{};
    table.Load[0] = 42.0f;
    STZONETABLEPC zone;
    // Fills every byte, counts included, so a change anywhere in the record shows.
    std::memset(&zone, 0x42, sizeof zone);
    const STJUDGETABLE judgeBefore = judge;
    const STPROGTABLE tableBefore = table;
    const STZONETABLEPC zoneBefore = zone;
    // Every answer is lost: the records keep what they held, no half-converted words.
    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.dropAnswer.probability = 1.0; });
    EXPECT_FALSE(rig.comms->TransferJudgeTable(1, 1, 0, &judge));
    EXPECT_FALSE(rig.comms->TransferZoneTable(1, 1, 0, &zone));
    EXPECT_FALSE(rig.comms->TransferProgramTables(1, &table, 0));
    EXPECT_EQ(std::memcmp(&judge, &judgeBefore, sizeof judge), 0);
    EXPECT_EQ(std::memcmp(&table, &tableBefore, sizeof table), 0);
    EXPECT_EQ(std::memcmp(&zone, &zoneBefore, sizeof zone), 0);
}

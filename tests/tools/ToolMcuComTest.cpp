// The tool microcontroller link on the bench: frames byte for byte, each item's payload both
// ways, the record moved whole with and without commit, and the coefficients' limits.
#include "ToolMcuRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {
// Takes byte values instead of a literal, so a frame can hold zero bytes; a C string would end at
// the first of them.
std::string Frame(std::initializer_list<int> bytes)
{
    // Each number becomes one byte, so the result's size() is the true frame length.
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}
// The payload of the last "D" frame of an item.
std::string Written(const TBenchTool &b, char item)
{
    // Goes from the newest frame back, so when an item was written several times the last write
    // counts. The substr drops 0x40, the command and the item in front, and the two check
    // characters and the LF behind: a 12-byte frame leaves 6 bytes of payload.
    for (auto it = b.frames.rbegin(); it != b.frames.rend(); ++it)
        if ((*it)[1] == 'D' && (*it)[2] == item)
            return it->substr(3, it->size() - 6);
    // Matches no expected payload, so an item that was never sent fails the comparison with
    // readable text.
    return "<none>";
}
}

TEST(ToolMcuFrame, RequestsAreBuiltByteForByte)
{
    TBenchTool b;
    TToolMCUCom mcu(b);
    mcu.SetUnitNo(3);
    char out[16];
    ASSERT_TRUE(mcu.ReadItem('G', 'C', false, out));
    // The two check characters are the high and low four bits of the sum, each added to 0x30: 0xCA
    // gives 0x3C and 0x3A. The LF is not part of the sum.
    EXPECT_EQ(b.frames.back(), Frame({0x40, 'G', 'C', 0x3C, 0x3A, 0x0A}));   // sum 0xCA
    EXPECT_EQ(b.modes.back(), 1);
    EXPECT_STREQ(out, "020000");
    ASSERT_TRUE(mcu.SendCommand('E', 0, -1, nullptr));
    // A command without an item carries its check characters directly after the letter: 0x40 +
    // 0x45 = 0x85, sent as 0x38 0x35.
    EXPECT_EQ(b.frames.back(), Frame({0x40, 'E', 0x38, 0x35, 0x0A}));
    EXPECT_EQ(b.modes.back(), 21);
    // Nibble payloads, and a text payload cut at its LF.
    ASSERT_TRUE(mcu.SendCommand('D', 'D', 3, "4095"));
    // A length of 3 sends the number as three characters of four bits each: 4095 is 0xFFF, and
    // 0x30 + 0xF is '?'.
    EXPECT_EQ(b.frames.back().substr(3, 3), "???");
    ASSERT_TRUE(mcu.SendCommand('D', 'F', 0, "991231\nXX"));
    EXPECT_EQ(b.frames.back().substr(3, 6), "991231");
    // 3 bytes in front, 6 of payload, 2 check characters and the LF make 12, so neither the text's
    // own LF nor the XX after it was sent.
    EXPECT_EQ(b.frames.back().size(), 12u);
    // With true the four-bit characters come back as hex digits; unconverted, 0xCCC would read
    // "<<<".
    ASSERT_TRUE(mcu.ReadItem('G', 'D', true, out));
    EXPECT_STREQ(out, "CCC");   // the starting full-scale count 3276 as hex digits
}

TEST(ToolMcuFrame, LengthAndCheckCharacters)
{
    struct Case {
        std::string frame;
        // The LF counts towards the length, a closing zero does not.
        int length;
        bool good;
    };
    // The first case has a byte after the LF, which must change neither the length nor the check.
    // The others each break one condition for a good frame.
    const Case cases[] = {
        {Frame({0x40, 'G', 'C', 0x3C, 0x3A, 0x0A, 'x'}), 6, true},
        {Frame({0x40, 'G', 'C', 0x3C, 0x3B, 0x0A}), 6, false},        // wrong low check character
        {Frame({0x40, 'G', 'C', 0x3C, 0x3A, 0}), 5, false},           // ended by zero: no LF to check
        {Frame({0, 'A', 'B', 0}), 3, false},                          // a leading zero does not end it
        {Frame({0x0A}), 1, false},
        {std::string(60, 'A'), 0, false},                             // neither LF nor zero in 50 bytes
    };
    for (const Case &c : cases) {
        std::string f = c.frame;
        // Pads to 64 bytes so that the search for the end, which gives up after 50, stays inside
        // the string even for the shortest case.
        f.resize(64, '\0');
        if (c.frame.size() == 60)
            std::memset(f.data(), 'A', 60);
        EXPECT_EQ(TToolMCUCom::FrameLength(f.data()), c.length) << c.frame;
        // With false the check characters are compared; with true, as below, they are appended.
        EXPECT_EQ(TToolMCUCom::Checksum(f.data(), false), c.good) << c.frame;
    }
    // The array is longer than its text because the two check characters and the LF are added in
    // place. The rest of it is zero, which ends the result.
    char built[24] = "@J";
    ASSERT_TRUE(TToolMCUCom::Checksum(built, true));
    EXPECT_STREQ(built, "@J8:\n");   // 0x40 + 0x4A = 0x8A
}

TEST(ToolMcuItems, PayloadsWrittenAndReadBack)
{
    TBenchTool b;
    TToolMCUCom mcu(b);
    mcu.SetUnitNo(1);

    int16_t count = 4095;
    ASSERT_TRUE(mcu.TransferFullScaleVoltage(&count, 1));
    EXPECT_EQ(Written(b, 'D'), "???");
    count = 2048;
    ASSERT_TRUE(mcu.TransferCalVoltage(&count, 1));
    // 2048 is 0x800, so the characters are 0x30 + 8, 0x30 and 0x30.
    EXPECT_EQ(Written(b, 'E'), Frame({0x38, 0x30, 0x30}));

    struct Coefficient {
        const char *text;
        const char *payload;   // null: refused, nothing sent
    };
    // A payload is one digit for the number of decimals, then the digits without the point, filled
    // with zeros to five characters, sign included. "0.001234" has 6 decimals and the value 1234,
    // giving "6" and "01234". "0.123456" would need six digits and "-12345" six characters, so
    // both are refused.
    const Coefficient coefficients[] = {
        {"0.001234", "601234"}, {"-0.5000", "4-5000"}, {"0.00", "200000"}, {"32767", "032767"},
        {"-9999", "0-9999"},    {"0.123456", nullptr}, {"-12345", nullptr}, {"1.0000000000000000", nullptr},
        {"abc", nullptr},       {"", nullptr},
    };
    for (const Coefficient &c : coefficients) {
        char text[16] = {};
        // At most 15 characters go into the zeroed 16, so the text stays terminated. The longest
        // case loses its tail here but still has 13 decimals, too many for one digit.
        std::strncpy(text, c.text, 15);
        // The frames of earlier cases are kept, so a refused text is recognised by a count that
        // does not move.
        const size_t before = b.frames.size();
        EXPECT_EQ(mcu.TransferCoefficientA(text, 1), c.payload != nullptr) << c.text;
        if (c.payload)
            EXPECT_EQ(Written(b, 'N'), c.payload) << c.text;
        else
            EXPECT_EQ(b.frames.size(), before) << c.text;
    }

    // The count takes two items of six digits: 000123456789 is split into "000123" for J and
    // "456789" for K. The unit's copy is the same number in binary, 0x075BCD15, as two words.
    int32_t operations = 123456789;
    ASSERT_TRUE(mcu.TransferOperationCount(&operations, 1));
    EXPECT_EQ(Written(b, 'J'), "000123");
    EXPECT_EQ(Written(b, 'K'), "456789");
    EXPECT_EQ(b.unitWords["R047236"], (std::vector<uint16_t>{0x075B, 0xCD15}));   // high word first
    // The distance is sent in thousandths and cut, not rounded: 12345.6 becomes 12345, where
    // rounding would give 12346.
    float metres = 12.3456f;
    ASSERT_TRUE(mcu.TransferRunningDistance(&metres, 1));
    EXPECT_EQ(Written(b, 'L'), "000000");
    EXPECT_EQ(Written(b, 'M'), "012345");
    EXPECT_EQ(b.unitWords["R047248"], (std::vector<uint16_t>{0, 12345}));

    // Read back after the commit.
    ASSERT_TRUE(mcu.Commit());
    // One command 12 for the whole series: the single transfers above neither commit nor tell the
    // unit.
    EXPECT_EQ(b.commands, (std::vector<int16_t>{12}));
    // Cleared first, so that the value checked below can only come from the read.
    metres = 0;
    ASSERT_TRUE(mcu.TransferRunningDistance(&metres, 0));
    EXPECT_FLOAT_EQ(metres, 12.345f);
    operations = 0;
    ASSERT_TRUE(mcu.TransferOperationCount(&operations, 0));
    EXPECT_EQ(operations, 123456789);
    char coefficient[16];
    ASSERT_TRUE(mcu.TransferCoefficientA(coefficient, 0));
    EXPECT_STREQ(coefficient, "-9999");   // the last one accepted
}

TEST(ToolMcuItems, AdCountToolTypeAndVersionAreDecoded)
{
    TBenchTool b;
    TToolMCUCom mcu(b);
    mcu.SetUnitNo(1);
    struct Case {
        int sensor;        // the tool answers 2048 + sensor as three nibble characters
        uint16_t zero;     // C000466
        int16_t count;
    };
    // The count is the sensor value less the zero setting, both signed: 0 - 5 = -5. A zero word of
    // 65535 reads as -1, so 100 gives 101. The sensor values 2047 and -2048 are the ends of the
    // range, answered as 4095 and 0.
    const Case cases[] = {{0, 5, -5}, {2047, 0, 2047}, {-2048, 0, -2048}, {100, 65535, 101}};
    for (const Case &c : cases) {
        b.sensor = c.sensor;
        b.unitWords["C000466"] = {c.zero};
        int16_t count = 0, zero = 0;
        ASSERT_TRUE(mcu.ReadMonitor(&count, &zero));
        EXPECT_EQ(count, c.count) << c.sensor;
        EXPECT_EQ(zero, int16_t(c.zero));
    }
    // The tool type is spread over items B, H and I, six characters each. That makes 18, of which
    // the first 16 are kept, so Q and R are lost.
    ASSERT_TRUE(b.tool.SetItem('B', "ABCDEF") && b.tool.SetItem('H', "GHIJKL") && b.tool.SetItem('I', "MNOPQR"));
    char type[24];
    ASSERT_TRUE(mcu.TransferToolType(type, 0));
    EXPECT_STREQ(type, "ABCDEFGHIJKLMNOP");
    char version[16];
    ASSERT_TRUE(mcu.ReadVersion(version));
    EXPECT_STREQ(version, "V1.02");
    ASSERT_TRUE(mcu.SetCal(true));
    EXPECT_TRUE(b.tool.CalOn());
    EXPECT_EQ(b.Requests().back(), "HC");
}

namespace {
// The values differ from those the tool starts with, such as T00001, so it shows whether a write
// took effect. Starting from a zeroed record keeps the bytes behind each text zero, which the
// memcmp in the round trip relies on.
STTOOLMCUDATA NewRecord()
{
    STTOOLMCUDATA r{};
    std::strcpy(r.ToolID, "T00777");
    std::strcpy(r.ToolType, "PRESS-TOOL-XL");
    r.FullScale = 50000;
    r.FullScaleVoltage = 4095;
    r.CalVoltage = 2048;
    std::strcpy(r.ProofreadDate, "991231");
    r.Efficiency = 9500;
    r.OperationCount = 4321;
    // 7.5 is exact in binary and in thousandths, so it comes back bit for bit.
    r.RunningDistance = 7.5f;
    std::strcpy(r.CoefficientA, "0.25");
    std::strcpy(r.CoefficientB, "-1.5");
    std::strcpy(r.CoefficientC, "3");
    r.OverrideRate = 1000;   // unit values: never sent by the record transfer
    return r;
}
const std::vector<std::string> kWriteOrder = {"DA", "DB", "DH", "DI", "DC", "DD", "DE", "DF",
                                              "DG", "DJ", "DK", "DL", "DM", "DN", "DO", "DP"};
}

TEST(ToolMcuRecord, WrittenWithCommitReadsBackEqualWithoutItTheToolKeepsItsValues)
{
    TBenchTool b;
    TToolMCUCom mcu(b);
    mcu.SetUnitNo(2);
    STTOOLMCUDATA r = NewRecord();
    ASSERT_EQ(mcu.TransferRecord(&r, 1, false), MCU_RECORD_DONE);
    EXPECT_EQ(b.Requests(), kWriteOrder);
    EXPECT_TRUE(b.commands.empty());
    STTOOLMCUDATA back{};
    // A marker: the read fills the items only and must leave this field alone.
    back.OverrideRate = 55;
    ASSERT_EQ(mcu.TransferRecord(&back, 0, false), MCU_RECORD_DONE);
    EXPECT_STREQ(back.ToolID, "T00001");   // staged only
    EXPECT_EQ(back.OverrideRate, 55) << "bytes 128..139 are the caller's";

    // Starts the list again, so the order checked below belongs to this transfer alone.
    b.frames.clear();
    ASSERT_EQ(mcu.TransferRecord(&r, 1, true), MCU_RECORD_DONE);
    std::vector<std::string> withCommit = kWriteOrder;
    withCommit.push_back("E");
    EXPECT_EQ(b.Requests(), withCommit);
    EXPECT_EQ(b.commands, (std::vector<int16_t>{12}));
    ASSERT_EQ(mcu.TransferRecord(&back, 0, false), MCU_RECORD_DONE);
    EXPECT_STREQ(back.ToolType, "PRESS-TOOL-XL   ");   // sent blank-padded, read back cut to 16
    // The blanks added to the tool type would break a byte comparison, so the original text is put
    // back first. The comparison stops at kToolMcuItemBytes because the fields behind it were
    // never transferred and still differ, 55 against 1000.
    std::memcpy(back.ToolType, r.ToolType, sizeof r.ToolType);
    EXPECT_EQ(std::memcmp(&back, &r, kToolMcuItemBytes), 0);
}

TEST(ToolMcuRecord, ARefusedItemIsSkippedWhenReadingAndStopsAWriteUncommitted)
{
    TBenchTool b;
    TToolMCUCom mcu(b);
    mcu.SetUnitNo(2);
    // Item F is the proofread date, in the middle of the order, so there are groups both before
    // and after the refusal.
    b.refuse = 'F';
    STTOOLMCUDATA r;
    // Filled with a pattern so that an empty date proves the read cleared it; a field left alone
    // would show 0x55 characters.
    std::memset(&r, 0x55, sizeof r);
    ASSERT_EQ(mcu.TransferRecord(&r, 0, false), MCU_RECORD_FAILED);
    EXPECT_STREQ(r.ProofreadDate, "");
    EXPECT_STREQ(r.ToolID, "T00001");
    EXPECT_STREQ(r.CoefficientB, "-0.5000");   // groups after the refused one still read
    EXPECT_EQ(r.OperationCount, 1234);

    b.frames.clear();
    STTOOLMCUDATA w = NewRecord();
    EXPECT_EQ(mcu.TransferRecord(&w, 1, true), MCU_RECORD_FAILED);
    for (const std::string &req : b.Requests())
        EXPECT_NE(req, "E") << "no commit after a failed group";
    EXPECT_TRUE(b.commands.empty());
    // The tool ID had been accepted before the refusal, but without a commit it does not become
    // the tool's value.
    EXPECT_EQ(b.tool.Item('A'), "T00001");
    EXPECT_TRUE(b.unitWords["R047236"].empty()) << "the count's copy comes after the date: never reached";

    // The unit's copy of the count refused: the transfer ends there, nothing committed.
    b.refuse = 0;
    // Now the tool accepts everything and the unit refuses its copy, which has a result code of
    // its own.
    b.refusedWrite = "R047236";
    b.frames.clear();
    EXPECT_EQ(mcu.TransferRecord(&w, 1, true), MCU_RECORD_COPY_FAILED);
    EXPECT_TRUE(mcu.UnitCopyFailed());
    const std::vector<std::string> sent = b.Requests();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "DL"), 0) << "the distance comes after the refused copy";
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "DK"), 2) << "written, then its committed value again";
    EXPECT_TRUE(b.commands.empty());
}

TEST(ToolMcuRecord, CoefficientsAreWrittenInsideTheRelayAndRefusedBeforeIt)
{
    TBenchTool b;
    TToolMCUCom mcu(b);
    mcu.SetUnitNo(4);
    ASSERT_TRUE(mcu.WriteCoefficients("0.001234", "-0.5", 1, "12"));
    EXPECT_EQ(b.Requests(), (std::vector<std::string>{"DN", "DO", "DP", "E"}));
    EXPECT_EQ(b.linkModes, (std::vector<int>{2, 0}));
    // "12" has no decimals: a 0, then 00012.
    EXPECT_EQ(b.tool.Item('P'), "000012");

    b.frames.clear();
    b.linkModes.clear();
    // Only the second text is bad, yet the first is not sent either: all are checked before the
    // relay is switched on.
    EXPECT_FALSE(mcu.WriteCoefficients("1", "0.123456", 1, "2"));
    EXPECT_EQ(mcu.BadCoefficient(), 'b');
    EXPECT_TRUE(b.frames.empty());
    EXPECT_TRUE(b.linkModes.empty());

    // A failure inside: the relay still goes off, and nothing is committed.
    b.refuse = 'O';
    EXPECT_FALSE(mcu.WriteCoefficients("1", "2", 1, "3"));
    // P and the commit are not tried once O is refused.
    EXPECT_EQ(b.Requests(), (std::vector<std::string>{"DN", "DO"}));
    EXPECT_EQ(b.linkModes, (std::vector<int>{2, 0}));
}

// A commit the tool does not confirm is no success (the calibration did not take effect) and the
// unit gets no command 12; values whose text would not fit their item are not sent at all.
TEST(ToolMcuRecord, AnUnconfirmedCommitFailsAndValuesOutsideTheirItemAreNotSent)
{
    struct NoCommit : TBenchTool {
        // Stands in for a tool that never confirms a commit. The frame is recorded, so the test
        // can see it was tried, but it does not reach the emulated tool, where it would take
        // effect.
        bool Exchange(int unit, const uint8_t *frame, int size, int16_t mode, uint16_t reply[6]) override
        {
            if (size > 1 && frame[1] == 'E') {
                frames.emplace_back(reinterpret_cast<const char *>(frame), size_t(size));
                return false;
            }
            return TBenchTool::Exchange(unit, frame, size, mode, reply);
        }
    } b;
    TToolMCUCom mcu(b);
    mcu.SetUnitNo(2);
    EXPECT_FALSE(mcu.Commit());
    STTOOLMCUDATA r = NewRecord();
    EXPECT_EQ(mcu.TransferRecord(&r, 1, true), MCU_RECORD_FAILED);
    const std::vector<std::string> sent = b.Requests();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "E"), sent.end());
    EXPECT_TRUE(b.commands.empty());
    EXPECT_EQ(b.tool.Item('A'), "T00001") << "staged only";
    // What stayed staged was taken back: a commit from elsewhere keeps the tool as it was.
    const std::string commit = Frame({0x40, 'E', 0x38, 0x35, 0x0A});
    // Goes straight to the emulated tool, past the override above, so this commit does take
    // effect. Had the record still been staged, item A would now read T00777.
    b.tool.Answer(reinterpret_cast<const uint8_t *>(commit.data()), commit.size(), 21, 0, 0);
    EXPECT_EQ(b.tool.Item('A'), "T00001");
    EXPECT_EQ(b.tool.Item('C'), "020000");

    b.frames.clear();
    b.unitWords.clear();
    // One step outside each end: six characters hold 0 to 999999.
    for (int32_t fullScale : {-1, 1000000}) {
        int32_t v = fullScale;
        EXPECT_FALSE(mcu.TransferFullScale(&v, 1)) << fullScale;
    }
    // Three characters of four bits hold 0 to 4095; 4096 is 0x1000 and would need a fourth.
    for (int16_t count : {int16_t(-1), int16_t(4096)}) {
        int16_t v = count;
        EXPECT_FALSE(mcu.TransferFullScaleVoltage(&v, 1)) << count;
        EXPECT_FALSE(mcu.TransferCalVoltage(&v, 1)) << count;
    }
    int32_t operations = -5;
    EXPECT_FALSE(mcu.TransferOperationCount(&operations, 1));
    float metres = -0.5f;
    EXPECT_FALSE(mcu.TransferRunningDistance(&metres, 1));
    // No frame and no unit word: the range is checked before either side is written, so tool and
    // unit cannot come to differ.
    EXPECT_TRUE(b.frames.empty());
    EXPECT_TRUE(b.unitWords.empty());
}

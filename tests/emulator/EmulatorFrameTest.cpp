/*
 * Checks the frame encoders, the request parser and the unit's word memory by plain calls, without
 * sockets, clock or emulator. Encoders are compared with fixed byte strings first, then their
 * output is fed to ParseRequest, and finally a sound frame is damaged one place at a time to see
 * which FrameStatus comes back. The memory test stands apart and covers sparse R pages, two-word
 * values and address bounds.
 */
#include "UnitFrame.h"
#include "UnitMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace unitemu;

namespace {
// Turns blank-separated hex bytes into a vector. Reading stops silently at the first token that is
// not hex, so a typo shortens the result.
std::vector<uint8_t> Hex(const char *text)
{
    std::vector<uint8_t> out;
    std::istringstream in(text);
    unsigned v;
    while (in >> std::hex >> v)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}
}  // namespace

TEST(EmulatorFrame, ReproducesTheDocumentedFrames)
{
    // The checksum is the low byte of the sum from STX through ETX: here 0x213, so the frame ends
    // in 13.
    EXPECT_EQ(EncodeReadRequest(3, 55, 0, 'R', 47210, 6),
              Hex("16 16 16 02 03 37 00 00 08 52 52 00 00 B8 6A 00 06 03 13"));
    const uint16_t one = 1;
    // L counts from the command letter through the last data word: 8 + 2 * 1 = 0x0A.
    EXPECT_EQ(EncodeWriteRequest(5, 55, 7, 'D', 0, &one, 1),
              Hex("16 16 16 02 05 37 07 00 0A 57 44 00 00 00 00 00 01 00 01 03 EF"));
    EXPECT_EQ(EncodeWriteAnswer(true, 7), Hex("06 07"));
    EXPECT_EQ(EncodeWriteAnswer(false, 7), Hex("15 07"));
    const uint16_t words[6] = {5, 3, 0, 2, 2, 0};
    EXPECT_EQ(EncodeReadAnswer(3, 55, 0, words, 6),
              Hex("16 16 16 02 03 37 00 00 0C 00 05 00 03 00 00 00 02 00 02 00 00 03 57"));
    // And the request side reads the documented bytes back as they were meant.
    const auto read = Hex("16 16 16 02 03 37 00 00 08 52 52 00 00 B8 6A 00 06 03 13");
    Request rq;
    ASSERT_EQ(ParseRequest(read.data(), read.size(), rq), FrameStatus::Ok);
    EXPECT_FALSE(rq.write);
    EXPECT_EQ(rq.station, 3);
    EXPECT_EQ(rq.net, 55);
    EXPECT_EQ(rq.device, 'R');
    EXPECT_EQ(rq.address, 47210u);
    EXPECT_EQ(rq.count, 6);
    const auto write = Hex("16 16 16 02 05 37 07 00 0A 57 44 00 00 00 00 00 01 00 01 03 EF");
    // rq still holds the read parsed above, so this also shows that a parse replaces the earlier
    // fields.
    ASSERT_EQ(ParseRequest(write.data(), write.size(), rq), FrameStatus::Ok);
    EXPECT_TRUE(rq.write);
    EXPECT_EQ(rq.seq, 7);
    EXPECT_EQ(rq.device, 'D');
    EXPECT_EQ(rq.address, 0u);
    ASSERT_EQ(rq.count, 1);
    EXPECT_EQ(rq.Word(0), 1);
}

TEST(EmulatorFrame, ParsesWhatItEncodes)
{
    // Unequal high and low bytes would expose a swapped byte order.
    const uint16_t words[3] = {0x1234, 0xABCD, 7};
    const auto w = EncodeWriteRequest(9, 55, 200, 'C', 324, words, 3);
    Request rq;
    ASSERT_EQ(ParseRequest(w.data(), w.size(), rq), FrameStatus::Ok);
    EXPECT_TRUE(rq.write);
    EXPECT_EQ(rq.station, 9);
    EXPECT_EQ(rq.seq, 200);
    EXPECT_EQ(rq.device, 'C');
    EXPECT_EQ(rq.address, 324u);
    ASSERT_EQ(rq.count, 3);
    EXPECT_EQ(rq.Word(0), 0x1234);
    EXPECT_EQ(rq.Word(1), 0xABCD);
    EXPECT_EQ(rq.Word(2), 7);

    const auto r = EncodeReadRequest(3, 55, 0, 'R', 47210, 502);
    ASSERT_EQ(ParseRequest(r.data(), r.size(), rq), FrameStatus::Ok);
    EXPECT_FALSE(rq.write);
    EXPECT_EQ(rq.count, 502);
}

TEST(EmulatorFrame, RejectsBrokenRequests)
{
    const auto good = EncodeReadRequest(3, 55, 0, 'R', 47210, 6);
    // Places: 0-2 SYN, 3 STX, 4 station, 5 network, 6 sequence, 7-8 L, 9 command, 10 device, 11-14
    // address, 15-16 n, 17 ETX, 18 checksum.
    ASSERT_EQ(good.size(), 19u);   // the cases below change bytes by their place in it
    // Recomputes the checksum over bytes 3 to 17 inclusive, so that a case fails for the byte it
    // changed and not for its sum.
    auto fixSum = [](std::vector<uint8_t> f) {
        f.back() = FrameChecksum(f.data(), 3, f.size() - 2);
        return f;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> frame;
        FrameStatus expect;
    };
    std::vector<Case> cases;
    {
        auto f = good; f[0] = 0x17; cases.push_back({"SYN", fixSum(f), FrameStatus::BadEnvelope});
    }
    {
        auto f = good; f[3] = 0x01; cases.push_back({"STX", fixSum(f), FrameStatus::BadEnvelope});
    }
    {
        // No fixSum here: it would undo the flipped bit.
        auto f = good; f[18] ^= 1; cases.push_back({"checksum", f, FrameStatus::BadEnvelope});
    }
    {
        auto f = good; f[17] = 0x04; cases.push_back({"ETX", fixSum(f), FrameStatus::BadEnvelope});
    }
    {
        auto f = good; f[9] = 'X'; cases.push_back({"command", fixSum(f), FrameStatus::BadCommand});
    }
    {
        auto f = good; f[15] = 0; f[16] = 0; cases.push_back({"n = 0", fixSum(f), FrameStatus::BadCount});
    }
    {
        // 0x01F7 is 503, one above the largest count of 502.
        auto f = good; f[15] = 0x01; f[16] = 0xF7; cases.push_back({"n = 503", fixSum(f), FrameStatus::BadCount});
    }
    {
        auto f = good; f[8] = 9; cases.push_back({"L = 9 on a read", fixSum(f), FrameStatus::BadLength});
    }
    {
        const uint16_t w[2] = {1, 2};
        auto f = EncodeWriteRequest(3, 55, 0, 'D', 0, w, 2);
        // Two words need L = 12; 10 fits n = 1 while n still says 2.
        f[8] = 10;   // claims one word
        cases.push_back({"L != 2n + 8 on a write", fixSum(f), FrameStatus::BadLength});
    }
    // Cut inside the address field; the expected status is Short, not BadEnvelope, although ETX
    // and checksum are gone too.
    cases.push_back({"short", std::vector<uint8_t>(good.begin(), good.begin() + 12), FrameStatus::Short});
    for (const auto &c : cases) {
        Request rq;
        EXPECT_EQ(ParseRequest(c.frame.data(), c.frame.size(), rq), c.expect) << c.name;
    }
}

TEST(EmulatorMemory, UnwrittenReadsZeroAndBoundsHold)
{
    UnitMemory m;
    EXPECT_EQ(m.Get('R', 667139), 0);
    // Reading an unwritten word must not create its page.
    EXPECT_EQ(m.RPagesInUse(), 0u);
    m.Set('R', 999999, 0xBEEF);
    EXPECT_EQ(m.Get('R', 999999), 0xBEEF);
    EXPECT_EQ(m.RPagesInUse(), 1u);
    m.SetLong('D', 8308, -12345);
    EXPECT_EQ(m.GetLong('D', 8308), -12345);
    EXPECT_EQ(m.Get('D', 8308), 0xFFFF);   // high word first

    // Block reads across pages, one of them never written.
    m.Set('R', 4095, 1);
    m.Set('R', 4096, 2);
    m.Set('R', 3 * 4096, 3);
    // Covers R4094 to R16383, so block[k] is word 4094 + k. The 0xFFFF fill exposes any word that
    // Read leaves untouched, which the count below looks for.
    std::vector<uint16_t> block(3 * 4096 + 2, 0xFFFF);
    m.Read('R', 4094, block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 1);
    EXPECT_EQ(block[2], 2);
    EXPECT_EQ(block[4096 + 2], 0);            // page 2: never made
    EXPECT_EQ(block[2 * 4096 + 2], 3);
    EXPECT_EQ(std::count(block.begin(), block.end(), 0xFFFF), 0);

    EXPECT_TRUE(UnitMemory::Contains('C', 9999, 1));
    EXPECT_FALSE(UnitMemory::Contains('C', 9999, 2));
    EXPECT_FALSE(UnitMemory::Contains('R', 999999, 2));
    EXPECT_FALSE(UnitMemory::Contains('X', 0, 1));
    EXPECT_FALSE(UnitMemory::Contains('D', 0, 0));
    // In 32 bits, address + count would come to 1 and look in range.
    EXPECT_FALSE(UnitMemory::Contains('R', 0xFFFFFFFFu, 2));   // no wrap-around
}

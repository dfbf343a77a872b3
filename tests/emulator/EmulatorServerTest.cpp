// The emulator over real loopback sockets, driven by a bare client.
#include "FakeClock.h"
#include "RawClient.h"
#include "UnitEmulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace unitemu;

namespace {

// Emulated units on a network of the test's own.
struct Emu {
    LoopbackNet net;
    FakeClock clock;
    UnitEmulator emu;
    bool Start(std::vector<int> units, Profile profile = Profile::V102, std::vector<ExpChannel> channels = {})
    {
        EmulatorConfig cfg;
        cfg.net = net.Net();
        cfg.units = std::move(units);
        cfg.profile = profile;
        cfg.clock = &clock;
        cfg.tickMs = 1000;   // the unit timers move only when the fake clock does
        cfg.expChannels = std::move(channels);
        std::string why;
        const bool ok = emu.Start(cfg, &why);
        EXPECT_TRUE(ok) << why;
        return ok;
    }
};

constexpr uint32_t kAreas[4] = {130, 9250, 9264, 9278};

std::vector<uint16_t> ReadOrDie(RawClient &pc, int unit, char dev, uint32_t addr, uint16_t n)
{
    std::vector<uint16_t> w;
    EXPECT_TRUE(pc.Read(unit, dev, addr, n, w)) << dev << addr;
    w.resize(n, 0xDEAD);
    return w;
}

int32_t Long(const std::vector<uint16_t> &w, size_t at) { return static_cast<int32_t>((uint32_t(w[at]) << 16) | w[at + 1]); }

}  // namespace

TEST(EmulatorServer, ReadsSixWordsOfThePointerBlock)
{
    Emu e;
    ASSERT_TRUE(e.Start({3}, Profile::V101));
    e.emu.Unit(3).Press({});
    RawClient pc(e.net);
    ASSERT_TRUE(pc.Bound());
    const auto w = ReadOrDie(pc, 3, 'R', 47210, 6);
    EXPECT_EQ(w[0], 1);   // numerical next write
    EXPECT_EQ(w[1], 0);   // numerical read (PC)
    EXPECT_EQ(w[2], 0);   // not wrapped
    EXPECT_EQ(w[3], 1);   // wave next write
    EXPECT_EQ(w[4], 0);
}

TEST(EmulatorServer, WriteIsAckedStoredAndReadBack)
{
    Emu e;
    ASSERT_TRUE(e.Start({5}));
    RawClient pc(e.net);
    pc.SetSeq(7);
    const auto reply = pc.Write(5, 'D', 18, {0x0308, 1, 0xFFFF});
    ASSERT_EQ(reply, (std::vector<uint8_t>{0x06, 0x07}));
    EXPECT_EQ(e.emu.Unit(5).ReadWords('D', 18, 3), (std::vector<uint16_t>{0x0308, 1, 0xFFFF}));
    EXPECT_EQ(ReadOrDie(pc, 5, 'D', 18, 3), (std::vector<uint16_t>{0x0308, 1, 0xFFFF}));
    // 502 words, the largest frame, both ways; never-written memory reads 0 around it.
    std::vector<uint16_t> big(502);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint16_t>(i * 3 + 1);
    EXPECT_TRUE(pc.WriteAcked(5, 'R', 600000, big));
    EXPECT_EQ(ReadOrDie(pc, 5, 'R', 600000, 502), big);
    EXPECT_EQ(ReadOrDie(pc, 5, 'R', 600502, 2), (std::vector<uint16_t>{0, 0}));
}

TEST(EmulatorServer, RefusedWritesAreNakedAndChangeNothing)
{
    Emu e;
    ASSERT_TRUE(e.Start({2}));
    e.emu.Unit(2).EditFaults([](UnitFaults &f) { f.nakRanges.push_back({'R', 400, 499}); });
    RawClient pc(e.net);
    struct Case {
        const char *name;
        char device;
        uint32_t address;
        uint16_t count;
    };
    const Case cases[] = {
        {"inside the refused range", 'R', 450, 1},
        {"touching its first word", 'R', 398, 3},
        {"touching its last word", 'R', 499, 4},
        {"beyond D memory", 'D', 9999, 2},
        {"unknown device letter", 'X', 0, 1},
    };
    for (const auto &c : cases) {
        const uint8_t seq = pc.NextSeq();
        const std::vector<uint16_t> words(c.count, 0x5555);
        EXPECT_EQ(pc.Write(2, c.device, c.address, words), (std::vector<uint8_t>{0x15, seq})) << c.name;
    }
    EXPECT_EQ(e.emu.Unit(2).ReadWords('R', 398, 106), std::vector<uint16_t>(106, 0));
    EXPECT_EQ(e.emu.Unit(2).ReadWord('D', 9999), 0);
    EXPECT_TRUE(pc.WriteAcked(2, 'R', 500, {1}));   // next to the range: fine

    e.emu.Unit(2).EditFaults([](UnitFaults &f) { f.nakAllWrites = true; });
    const uint8_t seq = pc.NextSeq();
    EXPECT_EQ(pc.Write(2, 'D', 0, {1}), (std::vector<uint8_t>{0x15, seq}));
    EXPECT_EQ(e.emu.Unit(2).ReadWord('D', 0), 0);
    EXPECT_EQ(e.emu.Unit(2).Stats().naks, 6u);
}

TEST(EmulatorServer, BadFramesOtherStationsAndBadReadsGetSilence)
{
    Emu e;
    ASSERT_TRUE(e.Start({3, 4}));
    RawClient pc(e.net);
    auto badSum = EncodeReadRequest(3, 55, 1, 'R', 47210, 6);
    badSum.back() ^= 0xFF;
    pc.SendToUnit(3, badSum);
    pc.SendToUnit(3, EncodeReadRequest(4, 55, 2, 'R', 47210, 6));       // unit 4's frame at unit 3
    pc.SendToUnit(3, EncodeReadRequest(255, 55, 3, 'R', 47210, 6));     // a read to all units
    pc.SendToUnit(3, EncodeReadRequest(3, 55, 4, 'R', 999999, 2));      // beyond R memory
    pc.SendToUnit(3, EncodeReadRequest(3, 55, 5, 'Q', 0, 1));           // unknown device
    auto zero = EncodeReadRequest(3, 55, 6, 'R', 0, 1);
    zero[16] = 0;
    zero.back() = FrameChecksum(zero.data(), 3, zero.size() - 2);
    pc.SendToUnit(3, zero);                                              // n = 0
    // The emulator answers in arrival order: the first datagram back must be this read's.
    pc.SendToUnit(3, EncodeReadRequest(3, 55, 9, 'R', 10, 1));
    std::vector<uint8_t> got;
    ASSERT_TRUE(pc.Receive(got));
    Answer a;
    ASSERT_TRUE(ParseReadAnswer(got.data(), got.size(), a));
    EXPECT_EQ(a.seq, 9);
    EXPECT_EQ(a.words, (std::vector<uint16_t>{10260}));
    EXPECT_FALSE(pc.Pending());
    const UnitStats s = e.emu.Unit(3).Stats();
    EXPECT_EQ(s.badFrames, 2u);
    EXPECT_EQ(s.wrongStation, 2u);
    EXPECT_EQ(s.badReadAddress, 2u);
    EXPECT_EQ(s.readAnswers, 1u);
}

TEST(EmulatorServer, StrictNetIgnoresOtherNetworkBytes)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    RawClient pc(e.net);
    // Default: the network byte is not examined.
    pc.SendToUnit(1, EncodeReadRequest(1, 99, 0, 'R', 10, 1));
    std::vector<uint8_t> got;
    ASSERT_TRUE(pc.Receive(got));
    EXPECT_EQ(got[5], 99);   // echoed
    UnitBehaviour b = e.emu.Unit(1).Behaviour();
    b.strictNet = true;
    e.emu.Unit(1).SetBehaviour(b);
    pc.SendToUnit(1, EncodeReadRequest(1, 99, 1, 'R', 10, 1));
    pc.SendToUnit(1, EncodeReadRequest(1, 55, 2, 'R', 10, 1));
    ASSERT_TRUE(pc.Receive(got));
    EXPECT_EQ(got[6], 2);
    EXPECT_EQ(e.emu.Unit(1).Stats().wrongNet, 1u);
}

TEST(EmulatorServer, BroadcastIsAppliedToEveryUnitAndNeverAnswered)
{
    Emu e;
    ASSERT_TRUE(e.Start({1, 2, 3}));
    for (int u : {1, 2, 3})
        e.emu.Unit(u).SetAlarm(16, 2);
    RawClient pc(e.net);
    std::vector<uint16_t> block(34, 0);
    block[1] = (3 << 8) | 8;
    block[33] = 1;
    pc.SendBroadcast(EncodeWriteRequest(255, 55, 0, 'D', 18, block.data(), 34));
    // Error reset by broadcast, three times as the PC sends it: idempotent.
    const uint16_t two = 2;
    for (int i = 0; i < 3; ++i)
        pc.SendBroadcast(EncodeWriteRequest(255, 55, 0, 'C', 17, &two, 1));
    // A read of unit 2 proves the broadcasts were handled first and drew no answer.
    const auto w = ReadOrDie(pc, 2, 'D', 1, 2);
    EXPECT_EQ(w[1], 0);   // error cleared
    EXPECT_FALSE(pc.Pending());
    for (int u : {1, 2, 3}) {
        EXPECT_EQ(e.emu.Unit(u).ReadWords('D', 18, 34), block) << u;
        EXPECT_EQ(e.emu.Unit(u).Error(), 0) << u;
        EXPECT_EQ(e.emu.Unit(u).ReadWord('C', 17), 0) << u;
        EXPECT_EQ(e.emu.Unit(u).Stats().broadcastsIn, 4u) << u;
    }
    EXPECT_EQ(e.emu.BroadcastFramesIn(), 4u);
    // Anything but a write to station 255 is ignored on the all-units socket.
    pc.SendBroadcast(EncodeReadRequest(255, 55, 0, 'D', 18, 1));
    pc.SendBroadcast(EncodeWriteRequest(2, 55, 0, 'D', 18, block.data(), 1));
    ReadOrDie(pc, 1, 'D', 1, 1);
    EXPECT_FALSE(pc.Pending());
    EXPECT_EQ(e.emu.Unit(2).ReadWord('D', 18), 0);
}

// Settled() is what a test waits for before it moves the units' fake time: false while a frame
// waits in a socket or is being handled (here held up on a unit the test has locked), and once
// true, every frame sent before is in the units' memory.
TEST(EmulatorServer, SettledOnlyOnceEveryFrameSentIsHandled)
{
    Emu e;
    ASSERT_TRUE(e.Start({1, 2}));
    EXPECT_TRUE(e.emu.Settled());
    RawClient pc(e.net);
    const uint16_t seven = 7, nine = 9;
    const auto until = [](const std::function<bool()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return done();
    };
    e.emu.Unit(2).EditFaults([&](UnitFaults &) {
        pc.SendBroadcast(EncodeWriteRequest(255, 55, 0, 'D', 18, &seven, 1));
        // Out of its socket now, the server waits for unit 2 within the frame.
        ASSERT_TRUE(until([&] { return e.emu.BroadcastFramesIn() == 1; }));
        EXPECT_FALSE(e.emu.Settled());
        pc.SendToUnit(1, EncodeWriteRequest(1, 55, 1, 'D', 19, &nine, 1));
        EXPECT_FALSE(e.emu.Settled());
    });
    ASSERT_TRUE(until([&] { return e.emu.Settled(); }));
    for (int u : {1, 2})
        EXPECT_EQ(e.emu.Unit(u).ReadWord('D', 18), 7) << u;
    EXPECT_EQ(e.emu.Unit(1).ReadWord('D', 19), 9);
    EXPECT_EQ(e.emu.BroadcastFramesIn(), 1u);
}

TEST(EmulatorServer, PressingFillsTheSixtyWordRings)
{
    Emu e;
    ASSERT_TRUE(e.Start({6}, Profile::V101));
    PressSpec ok;
    ok.program = 3;
    PressSpec ng = ok;
    ng.judgeFlags = kJudgeNg;
    ng.judgeCode = 0x00010002;
    e.emu.Unit(6).Press(ok);
    e.emu.Unit(6).Press(ng);
    RawClient pc(e.net);
    const auto ptr = ReadOrDie(pc, 6, 'R', 47210, 6);
    EXPECT_EQ(ptr[0], 2);
    EXPECT_EQ(ptr[3], 2);
    EXPECT_EQ(ReadOrDie(pc, 6, 'R', 47193, 1)[0], 1);   // only the NG one
    // Entry 1 of the numerical ring (60 words, "R050000" index 2).
    const auto num = ReadOrDie(pc, 6, 'R', 50060, 60);
    EXPECT_EQ(num[0], (6 << 8) | 3);
    EXPECT_EQ(num[1], 2);                 // result index
    EXPECT_EQ(num[5], 3);                 // last step
    EXPECT_EQ(Long(num, 6), 1234);        // P.Load x100
    EXPECT_EQ(num[32], 0x0001);
    EXPECT_EQ(num[33], 0x0002);
    EXPECT_EQ(num[35], 1);                // judge table 1, no zone
    EXPECT_EQ(num[50] & 0xFF, kJudgeNg);
    // Wave entry 1 carries the same block, then judge table, header and samples.
    const uint32_t wave = 266000 + 8176;
    EXPECT_EQ(ReadOrDie(pc, 6, 'R', wave, 60), num);
    const auto head = ReadOrDie(pc, 6, 'R', wave + 156, 12);
    EXPECT_EQ(head[2], 200);              // samples
    const auto lastLoad = ReadOrDie(pc, 6, 'R', wave + 176 + 2 * 199, 2);
    EXPECT_EQ(Long(lastLoad, 0), 1234);
    // Status: the 60-word unit shows the program at D000010, and has no area blocks.
    EXPECT_EQ(ReadOrDie(pc, 6, 'D', 10, 1)[0], 3);
    EXPECT_EQ(ReadOrDie(pc, 6, 'D', 133, 2), (std::vector<uint16_t>{0, 0}));
}

TEST(EmulatorServer, PressingAdvancesEveryAreaBlockOfAnEightyWordUnit)
{
    Emu e;
    ASSERT_TRUE(e.Start({9}, Profile::V102));
    for (int i = 0; i < 3; ++i)
        e.emu.Unit(9).Press({});
    RawClient pc(e.net);
    for (uint32_t base : kAreas) {
        const auto a = ReadOrDie(pc, 9, 'D', base, 14);
        EXPECT_EQ(a[3], 3) << base;
        EXPECT_EQ(a[4], 3) << base;
        EXPECT_EQ(a[0], 0) << base;
        EXPECT_EQ(a[13], 0) << base;
    }
    EXPECT_EQ(ReadOrDie(pc, 9, 'R', 47210, 6), (std::vector<uint16_t>{3, 0, 0, 3, 0, 0}));
    const auto num = ReadOrDie(pc, 9, 'R', 50000 + 2 * 80, 80);
    EXPECT_EQ(num[0], (9 << 8) | 1);
    EXPECT_EQ(num[1], 3);
    EXPECT_EQ(Long(num, 72), 9);           // station
    const auto judge = ReadOrDie(pc, 9, 'R', 266000 + 2 * 8196 + 80, 96);
    EXPECT_EQ(judge, ReadOrDie(pc, 9, 'R', 34492, 96));   // the table it judged with
    // The PC acknowledges area 2 only: its flag is taken, the other areas keep theirs.
    EXPECT_TRUE(pc.WriteAcked(9, 'D', 9264, {3, 3, 1}));
    EXPECT_EQ(ReadOrDie(pc, 9, 'D', 9264, 5), (std::vector<uint16_t>{3, 3, 0, 3, 3}));
    EXPECT_EQ(ReadOrDie(pc, 9, 'D', 130, 2), (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(e.emu.Unit(9).Stats().pointerAcks, 1u);
    // Version word: the unit keeps what a test puts there (10100 makes "Version difference").
    EXPECT_EQ(ReadOrDie(pc, 9, 'D', 10, 1)[0], 10200);
    e.emu.Unit(9).WriteWords('D', 10, {10100});
    e.emu.Unit(9).SetState(EmulatedUnit::State::Standby);
    e.emu.Unit(9).Press({});
    EXPECT_EQ(ReadOrDie(pc, 9, 'D', 10, 1)[0], 10100);
}

TEST(EmulatorServer, RingsWrapAndOverrunIsCounted)
{
    Emu e;
    ASSERT_TRUE(e.Start({1, 2}, Profile::V102));
    e.emu.Unit(2).SetBehaviour([] { UnitBehaviour b; return b; }());
    EmulatedUnit &u = e.emu.Unit(1);
    // 80-word: next write 2,699 with every area reading at 0 -> 2,699 unread; this pressing
    // wraps the pointer onto the read pointer and hides the whole ring from every area.
    u.WriteWords('R', 47210, {2699});
    u.WriteWords('R', 47213, {24});
    u.Press({});
    EXPECT_EQ(u.ReadWords('R', 47210, 6), (std::vector<uint16_t>{0, 0, 1, 0, 0, 1}));
    const UnitStats s = u.Stats();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.lostNumerical[k], 2700u) << k;
        EXPECT_EQ(s.lostWaves[k], 25u) << k;
    }
    // A collector that kept up loses nothing.
    u.WriteWords('D', 130, {0, 0});
    u.Press({});
    EXPECT_EQ(u.Stats().lostNumerical[0], 2700u);

    Emu sixty;
    ASSERT_TRUE(sixty.Start({1}, Profile::V101));
    EmulatedUnit &v = sixty.emu.Unit(1);
    v.WriteWords('R', 47210, {3599, 5});   // read pointer 5: not an overrun
    v.Press({});
    EXPECT_EQ(v.ReadWords('R', 47210, 3), (std::vector<uint16_t>{0, 5, 1}));
    EXPECT_EQ(v.Stats().lostNumerical[0], 0u);
    // The entry landed at the ring's last slot.
    EXPECT_EQ(v.ReadWord('R', 50000 + 3599 * 60), (1 << 8) | 1);
}

TEST(EmulatorServer, WavesCarryTheConfiguredExpChannels)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}, Profile::V102, {{5, 0, "Torque"}, {7, 3, "Temp"}}));
    PressSpec p;
    p.samples = 5;
    p.exp1 = 5;
    p.exp2 = 7;
    e.emu.Unit(1).Press(p);
    RawClient pc(e.net);
    const auto head = ReadOrDie(pc, 1, 'R', 266000 + 176, 12);
    EXPECT_EQ(head[2], 5);
    EXPECT_EQ(head[3], 0x0507);
    const auto exp1 = ReadOrDie(pc, 1, 'R', 266000 + 4196, 10);
    EXPECT_EQ(Long(exp1, 2), 5 * 65536);   // sample 1 of 5 at the sine's top, 16.16
    const auto exp2 = ReadOrDie(pc, 1, 'R', 266000 + 6196, 10);
    EXPECT_EQ(Long(exp2, 8), 250);         // 2.5 with scale index 3 (x100)
    // Samples beyond the count are 0.
    EXPECT_EQ(ReadOrDie(pc, 1, 'R', 266000 + 196 + 10, 2), (std::vector<uint16_t>{0, 0}));
    // Without a code in the pressing the unit's R047145 choice is used.
    e.emu.Unit(1).Press({});
    EXPECT_EQ(ReadOrDie(pc, 1, 'R', 266000 + 8196 + 176 + 3, 1)[0], 0x0507);
}

TEST(EmulatorServer, PostJudgeRequestIsAnsweredThroughTheClearWord)
{
    Emu e;
    ASSERT_TRUE(e.Start({4}, Profile::V102));
    PressSpec p;
    p.postJudge = 7;
    p.samples = 300;
    EmulatedUnit &u = e.emu.Unit(4);
    u.Press(p);
    u.Press({});   // waits behind the request
    RawClient pc(e.net);
    for (uint32_t base : kAreas)
        EXPECT_EQ(ReadOrDie(pc, 4, 'D', base + 13, 1)[0], 7) << base;
    EXPECT_EQ(ReadOrDie(pc, 4, 'D', 279, 1)[0], 300);
    EXPECT_EQ(Long(ReadOrDie(pc, 4, 'D', 8308, 2), 0), 4567);
    EXPECT_EQ(Long(ReadOrDie(pc, 4, 'D', 300 + 2 * 299, 2), 0), 1234);    // last load sample
    EXPECT_EQ(Long(ReadOrDie(pc, 4, 'D', 2300 + 2 * 299, 2), 0), 4567);   // last stroke sample
    EXPECT_EQ(ReadOrDie(pc, 4, 'R', 47210, 1)[0], 0);   // nothing recorded yet
    EXPECT_EQ(u.QueuedPressings(), 1);

    EXPECT_TRUE(pc.WriteAcked(4, 'D', 8890, {0x10}));
    EXPECT_TRUE(pc.WriteAcked(4, 'D', 143, {0}));
    for (uint32_t base : kAreas)
        EXPECT_EQ(ReadOrDie(pc, 4, 'D', base + 13, 1)[0], 0) << base;
    EXPECT_EQ(ReadOrDie(pc, 4, 'R', 47210, 1)[0], 2);   // the judged one and the one behind it
    const auto entry = ReadOrDie(pc, 4, 'R', 50000 + 77, 2);
    EXPECT_EQ(entry, (std::vector<uint16_t>{7, 0x10}));
    EXPECT_EQ(ReadOrDie(pc, 4, 'R', 50080 + 77, 2), (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(u.Stats().postJudgeAnswers, 1u);
    EXPECT_FALSE(u.PostJudgePending());
}

TEST(EmulatorServer, PostJudgeTimesOutAfterTheUnitsWait)
{
    Emu e;
    ASSERT_TRUE(e.Start({4}, Profile::V102));
    EmulatedUnit &u = e.emu.Unit(4);
    u.WriteWords('R', 691, {1500});
    PressSpec p;
    p.postJudge = 9;
    u.Press(p);
    e.clock.Advance(1499);
    e.emu.Tick();
    EXPECT_TRUE(u.PostJudgePending());
    e.clock.Advance(1);
    e.emu.Tick();
    EXPECT_FALSE(u.PostJudgePending());
    for (uint32_t base : kAreas)
        EXPECT_EQ(u.ReadWord('D', base + 13), 0) << base;
    EXPECT_EQ(u.ReadWords('R', 50077, 2), (std::vector<uint16_t>{9, 0xFFFE}));   // r = -2
    EXPECT_EQ(u.Stats().postJudgeTimeouts, 1u);
}

TEST(EmulatorServer, PostJudgeFaultOptions)
{
    Emu e;
    ASSERT_TRUE(e.Start({1, 2, 3}, Profile::V102));
    e.emu.Unit(1).EditFaults([](UnitFaults &f) { f.postJudgeCount = 0; });
    e.emu.Unit(2).EditFaults([](UnitFaults &f) { f.postJudgeCount = 1001; f.postJudgeNumber = 0x8000; });
    e.emu.Unit(3).EditFaults([](UnitFaults &f) { f.strictAreaClear = true; });
    PressSpec p;
    p.postJudge = 3;
    for (int u : {1, 2, 3})
        e.emu.Unit(u).Press(p);
    EXPECT_EQ(e.emu.Unit(1).ReadWord('D', 279), 0);
    EXPECT_EQ(e.emu.Unit(2).ReadWord('D', 279), 1001);
    EXPECT_EQ(e.emu.Unit(2).ReadWord('D', 9263), 0x8000);
    // Strict: the PC's clear at D000143 leaves areas 1..3 asking (the literal behaviour).
    RawClient pc(e.net);
    EXPECT_TRUE(pc.WriteAcked(3, 'D', 143, {0}));
    EXPECT_EQ(ReadOrDie(pc, 3, 'D', 143, 1)[0], 0);
    EXPECT_EQ(ReadOrDie(pc, 3, 'D', 9263, 1)[0], 3);
    EXPECT_EQ(ReadOrDie(pc, 3, 'R', 47210, 1)[0], 1);
    // Without a fault option the request never shows 0 samples or a number >= 0x8000.
    Emu plain;
    ASSERT_TRUE(plain.Start({1}, Profile::V102));
    PressSpec odd;
    odd.postJudge = 300;       // above 255: the PC answers -1, but the unit may ask
    odd.samples = 0;
    plain.emu.Unit(1).Press(odd);
    EXPECT_EQ(plain.emu.Unit(1).ReadWord('D', 279), 1);
    EXPECT_EQ(plain.emu.Unit(1).ReadWord('D', 143), 300);
    odd.postJudge = 0x9000;
    plain.emu.Unit(1).WriteWords('D', 143, {0}, true);
    plain.emu.Unit(1).Press(odd);
    EXPECT_EQ(plain.emu.Unit(1).ReadWord('D', 143), 0x7FFF);
    // A 60-word unit never raises the request.
    Emu sixty;
    ASSERT_TRUE(sixty.Start({1}, Profile::V101));
    sixty.emu.Unit(1).Press(p);
    EXPECT_FALSE(sixty.emu.Unit(1).PostJudgePending());
    EXPECT_EQ(sixty.emu.Unit(1).ReadWord('R', 47210), 1);
}

TEST(EmulatorServer, CommandRegisterCompletesRefusesOrNeverFinishes)
{
    Emu e;
    ASSERT_TRUE(e.Start({1, 2, 3}));
    e.emu.Unit(2).EditFaults([](UnitFaults &f) { f.refuseCommands = {12}; });
    e.emu.Unit(3).EditFaults([](UnitFaults &f) { f.commandBusyForever = true; });
    RawClient pc(e.net);
    for (int u : {1, 2, 3})
        EXPECT_TRUE(pc.WriteAcked(u, 'C', 324, {static_cast<uint16_t>(u == 2 ? 12 : 3)}));
    e.clock.Advance(99);
    for (int u : {1, 2, 3})
        EXPECT_NE(pc.Word(u, 'C', 324), 0) << u;   // each frame runs the due timers first
    e.clock.Advance(1);
    EXPECT_EQ(pc.Word(1, 'C', 324), 0);
    EXPECT_EQ(pc.Word(2, 'C', 324), 0xFFFF);
    e.clock.Advance(60000);
    EXPECT_EQ(pc.Word(3, 'C', 324), 3);
    EXPECT_EQ(e.emu.Unit(1).Stats().commandsDone, 1u);
    EXPECT_EQ(e.emu.Unit(2).Stats().commandsRefused, 1u);
    e.emu.Unit(3).EditFaults([](UnitFaults &f) { f.commandBusyForever = false; f.refuseAllCommands = true; });
    EXPECT_TRUE(pc.WriteAcked(3, 'C', 324, {20}));
    e.clock.Advance(100);
    EXPECT_EQ(pc.Word(3, 'C', 324), 0xFFFF);
    // Unit 2 still completes codes it does not refuse; a retried write restarts the delay.
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 324, {15}));
    e.clock.Advance(60);
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 324, {15}));
    e.clock.Advance(60);
    EXPECT_EQ(pc.Word(2, 'C', 324), 15);
    e.clock.Advance(40);
    EXPECT_EQ(pc.Word(2, 'C', 324), 0);
    // With no delay the command is done before the ACK.
    UnitBehaviour b;
    b.commandDelayMs = 0;
    e.emu.Unit(1).SetBehaviour(b);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 324, {20}));
    EXPECT_EQ(e.emu.Unit(1).ReadWord('C', 324), 0);
}

TEST(EmulatorServer, MailboxItemsReadWriteAndRefusals)
{
    Emu e;
    ASSERT_TRUE(e.Start({2}));
    RawClient pc(e.net);
    // Item 3: the unit's own address and ports (bytes exchanged).
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 214, {1, 3}));
    EXPECT_EQ(ReadOrDie(pc, 2, 'C', 214, 10),
              (std::vector<uint16_t>{0, 3, 127, uint16_t(e.net.T()), 55, 0x8C13, 0x8D13, 0x8E13, 0x8F13, 0}));
    // Memo item: written, then read back.
    const std::vector<uint16_t> memo = {2, 13, 0x4241, 0x4443, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020};
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 214, memo));
    EXPECT_EQ(pc.Word(2, 'C', 214), 0);
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 214, {1, 13}));
    EXPECT_EQ(ReadOrDie(pc, 2, 'C', 216, 2), (std::vector<uint16_t>{0x4241, 0x4443}));
    // Refusals leave 0xFFFF: an unknown item, and a maintenance item written without access on
    // a unit that keeps the access rule (off by default).
    struct Case {
        const char *name;
        std::vector<uint16_t> frame;
        uint16_t access;
        bool rule;
        uint16_t expect;
    };
    const Case cases[] = {
        {"unknown item", {1, 40}, 0, false, 0xFFFF},
        {"item 0 written without access, no rule", {2, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, false, 0},
        {"item 0 written without access", {2, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, true, 0xFFFF},
        {"item 0 written with access", {2, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 1, true, 0},
        {"item 0 read without access", {1, 0}, 0, true, 0},
    };
    for (const auto &c : cases) {
        UnitBehaviour rule;
        rule.maintenanceItemsNeedAccess = c.rule;
        e.emu.Unit(2).SetBehaviour(rule);
        EXPECT_TRUE(pc.WriteAcked(2, 'C', 232, {c.access}));
        EXPECT_TRUE(pc.WriteAcked(2, 'C', 214, c.frame));
        EXPECT_EQ(pc.Word(2, 'C', 214), c.expect) << c.name;
    }
    e.emu.Unit(2).SetBehaviour(UnitBehaviour{});
    // Writing item 3 stores it and never moves the unit off loopback.
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 214, {2, 3, 192, 168, 1, 0x8C13, 0x8D13, 0x8E13, 0x8F13, 0}));
    EXPECT_EQ(pc.Word(2, 'C', 214), 0);
    EXPECT_EQ(e.emu.Unit(2).MailboxItem(3)[0], 192);
    for (const auto &s : e.emu.BoundSockets())
        EXPECT_EQ(s.rfind(e.net.Prefix(), 0), 0u) << s;
    EXPECT_EQ(pc.Word(2, 'R', 10), 10260);   // still answering where it was

    // Items refused on purpose.
    e.emu.Unit(2).EditFaults([](UnitFaults &f) { f.refuseItems = {3}; });
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 214, {1, 3}));
    EXPECT_EQ(pc.Word(2, 'C', 214), 0xFFFF);
    EXPECT_EQ(e.emu.Unit(2).Stats().mailboxRefused, 3u);   // with the two above
    e.emu.Unit(2).EditFaults([](UnitFaults &f) { f.refuseItems.clear(); });

    // A delay keeps the request visible until the unit clock passes it; busy never clears.
    UnitBehaviour b;
    b.mailboxDelayMs = 30;
    e.emu.Unit(2).SetBehaviour(b);
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 214, {1, 4}));
    EXPECT_EQ(pc.Word(2, 'C', 214), 1);
    e.clock.Advance(30);
    EXPECT_EQ(pc.Word(2, 'C', 214), 0);
    e.emu.Unit(2).EditFaults([](UnitFaults &f) { f.mailboxBusyForever = true; });
    EXPECT_TRUE(pc.WriteAcked(2, 'C', 214, {1, 4}));
    e.clock.Advance(10000);
    EXPECT_EQ(pc.Word(2, 'C', 214), 1);
}

TEST(EmulatorServer, CalibrationCheckBytesAreVerifiedOnRequest)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    UnitBehaviour b;
    b.verifyCheckBytes = true;
    b.mailboxDelayMs = 0;
    e.emu.Unit(1).SetBehaviour(b);
    RawClient pc(e.net);
    auto item = e.emu.Unit(1).MailboxItem(4);
    std::vector<uint16_t> frame = {2, 4};
    frame.insert(frame.end(), item.begin(), item.end());
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 214, frame));
    EXPECT_EQ(pc.Word(1, 'C', 214), 0);
    frame[2 + 3] ^= 0x0001;   // check byte off by one
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 214, frame));
    EXPECT_EQ(pc.Word(1, 'C', 214), 0xFFFF);
}

TEST(EmulatorServer, StatusFactsAppearInAllThreePlaces)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}, Profile::V102));
    EmulatedUnit &u = e.emu.Unit(1);
    RawClient pc(e.net);
    u.SetProgram(5);
    u.SetState(EmulatedUnit::State::Running);
    EXPECT_EQ(pc.Word(1, 'D', 1), 0x8000);
    EXPECT_EQ(pc.Word(1, 'D', 8) & 0x10, 0x10);
    EXPECT_EQ(pc.Word(1, 'C', 119) & 0x80, 0x80);   // cannot take a start
    for (uint32_t base : kAreas) {
        const auto a = ReadOrDie(pc, 1, 'D', base, 14);
        EXPECT_EQ(a[9], 0x8000) << base;
        EXPECT_EQ(a[10], 5 << 8) << base;
    }
    u.SetState(EmulatedUnit::State::Battery);
    EXPECT_EQ(pc.Word(1, 'D', 12), 99);
    EXPECT_EQ(pc.Word(1, 'D', 9260) & 0xFF, 99);
    EXPECT_EQ(pc.Word(1, 'D', 8) & 0x10, 0);
    EXPECT_EQ(pc.Word(1, 'C', 119) & 0x80, 0);

    struct Case {
        int error, sub, step;
        char detailDevice;
        uint32_t detailAddress;
        uint16_t detail;
    };
    const Case cases[] = {
        {16, 12, 0, 'C', 339, 12},
        {38, 161, 0, 'C', 760, 161},
        {14, 0, 5, 'D', 8550, 4},
    };
    for (const auto &c : cases) {
        u.SetAlarm(c.error, c.sub, c.step);
        EXPECT_EQ(pc.Word(1, 'D', 2), c.error);            // D000001 w1 and D000000 w2
        EXPECT_EQ(pc.Word(1, 'D', 137), c.error);          // area w7
        EXPECT_EQ(pc.Word(1, 'D', 138), c.sub);            // area w8
        EXPECT_EQ(pc.Word(1, c.detailDevice, c.detailAddress), c.detail) << c.error;
    }
    // Every alarm went to the history after the three the unit starts with.
    EXPECT_EQ(pc.Word(1, 'R', 47233), 6);
    EXPECT_EQ(ReadOrDie(pc, 1, 'R', 500000 + 6 * 5, 6)[0], 14);
    // Resets through C000017: battery, then error; the trigger clears itself.
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 17, {1}));
    EXPECT_EQ(pc.Word(1, 'D', 12), 0);
    EXPECT_EQ(pc.Word(1, 'D', 2), 14);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 17, {2}));
    EXPECT_EQ(pc.Word(1, 'D', 2), 0);
    EXPECT_EQ(pc.Word(1, 'D', 137), 0);
    EXPECT_EQ(pc.Word(1, 'C', 17), 0);
}

TEST(EmulatorServer, ProfilesShowTheirIdentity)
{
    struct Case {
        Profile profile;
        uint16_t typeWord;
        uint16_t d10;
    };
    const Case cases[] = {
        {Profile::V101, 10105, 1},
        {Profile::V102, 10260, 10200},
        {Profile::V102Old, 10244, 10200},
    };
    for (const auto &c : cases) {
        Emu e;
        ASSERT_TRUE(e.Start({12}, c.profile));
        RawClient pc(e.net);
        EXPECT_EQ(pc.Word(12, 'R', 10), c.typeWord) << ProfileName(c.profile);
        EXPECT_EQ(pc.Word(12, 'D', 10), c.d10) << ProfileName(c.profile);
        EXPECT_EQ(pc.Word(12, 'C', 19), 0x12);   // ID switches: 1, 2
        EXPECT_EQ(pc.Word(12, 'R', 680), 1);     // a tool is set
        EXPECT_EQ(pc.Word(12, 'R', 503512), 4);  // zone table 1 has points
    }
}

TEST(EmulatorServer, ClockIsSetAndKeepsRunning)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    RawClient pc(e.net);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 10, {0x3001, 0x0131, 0x0509}));   // 1 Jan 2030 23:05:09
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 9, {1}));
    EXPECT_EQ(pc.Word(1, 'C', 9), 0);
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 13, 3), (std::vector<uint16_t>{0x3001, 0x0131, 0x0509}));
    e.clock.Advance(61000);
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 13, 3), (std::vector<uint16_t>{0x3001, 0x0131, 0x0610}));
    e.clock.Advance(3600 * 1000);   // past midnight: hour code 12 is hour 0
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 13, 3), (std::vector<uint16_t>{0x3001, 0x0212, 0x0610}));
    // A pressing is stamped with the unit's clock.
    e.emu.Unit(1).Press({});
    EXPECT_EQ(ReadOrDie(pc, 1, 'R', 50002, 3), (std::vector<uint16_t>{0x3001, 0x0212, 0x0610}));
}

TEST(EmulatorServer, RestoreDoneTakesTheRewrittenPointers)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    EmulatedUnit &u = e.emu.Unit(1);
    for (int i = 0; i < 4; ++i)
        u.Press({});
    RawClient pc(e.net);
    // A restore writes zeros into the ring pointers, then D000294 = 1.
    EXPECT_TRUE(pc.WriteAcked(1, 'R', 47210, {0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(pc.WriteAcked(1, 'D', 294, {1}));
    EXPECT_EQ(pc.Word(1, 'D', 294), 0);
    for (uint32_t base : kAreas)
        EXPECT_EQ(ReadOrDie(pc, 1, 'D', base + 3, 2), (std::vector<uint16_t>{0, 0})) << base;
    u.Press({});
    EXPECT_EQ(pc.Word(1, 'R', 47210), 1);
    EXPECT_EQ(pc.Word(1, 'D', 9253), 1);
}

TEST(EmulatorServer, AutomaticPressingFollowsTheUnitClock)
{
    Emu e;
    ASSERT_TRUE(e.Start({1, 2}));
    e.emu.Unit(1).AutoPress(300, 0, JudgeMix{0, 1, 0});
    e.clock.Advance(299);
    e.emu.Tick();
    EXPECT_EQ(e.emu.Unit(1).Stats().pressings, 0u);
    for (int i = 0; i < 3; ++i) {
        e.clock.Advance(i == 0 ? 1 : 300);
        e.emu.Tick();
    }
    EXPECT_EQ(e.emu.Unit(1).Stats().pressings, 3u);
    EXPECT_EQ(e.emu.Unit(1).Stats().ngWaves, 3u);
    EXPECT_EQ(e.emu.Unit(2).Stats().pressings, 0u);
    e.emu.Unit(1).StopAutoPress();
    e.clock.Advance(3000);
    e.emu.Tick();
    EXPECT_EQ(e.emu.Unit(1).Stats().pressings, 3u);
}

TEST(EmulatorServer, FrameLogHoldsWhatCameAndWent)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    RawClient pc(e.net);
    pc.Word(1, 'R', 10);
    const auto log = e.emu.FrameLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].outgoing);
    EXPECT_EQ(log[0].bytes, EncodeReadRequest(1, 55, 0, 'R', 10, 1));
    EXPECT_TRUE(log[1].outgoing);
    const uint16_t type = 10260;
    EXPECT_EQ(log[1].bytes, EncodeReadAnswer(1, 55, 0, &type, 1));
    EXPECT_EQ(log[1].peerAddress, e.net.Address(0, 1));
    e.emu.ClearFrameLog();
    EXPECT_TRUE(e.emu.FrameLog().empty());
}

TEST(EmulatorServer, RefusesEveryNetworkOffLoopback)
{
    const char *nets[] = {"10.0.55", "192.168.55", "8.8.8", "0.0.0", "127.0.0", "127.0", "127.0.55.1.2", "abc"};
    for (const char *net : nets) {
        UnitEmulator emu;
        EmulatorConfig cfg;
        cfg.net = net;
        std::string why;
        EXPECT_FALSE(emu.Start(cfg, &why)) << net;
        EXPECT_FALSE(why.empty()) << net;
        EXPECT_FALSE(emu.IsRunning());
        EXPECT_TRUE(emu.BoundSockets().empty()) << net;
    }
    // Bad units and a port already taken leave nothing bound either.
    LoopbackNet net;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {0};
    EXPECT_FALSE(emu.Start(cfg));
    cfg.units = {1};
    UnitEmulator first;
    ASSERT_TRUE(first.Start(cfg));
    std::string why;
    EXPECT_FALSE(emu.Start(cfg, &why));
    EXPECT_NE(why.find("bind"), std::string::npos) << why;
    EXPECT_TRUE(emu.BoundSockets().empty());
    for (const auto &s : first.BoundSockets())
        EXPECT_EQ(s.rfind(net.Prefix(), 0), 0u) << s;
}

TEST(EmulatorServer, RemoteStartRunsAProgramAndPresses)
{
    Emu e;
    ASSERT_TRUE(e.Start({1, 2}));
    RawClient pc(e.net);
    // Inputs without remote enable do nothing.
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 118, {0, (3 << 8) | 0x08}));
    EXPECT_EQ(pc.Word(1, 'D', 1), 0);
    // With it, the start is latched on the write.
    EXPECT_TRUE(pc.WriteAcked(1, 'D', 0, {1}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 118, {0, (3 << 8) | 0x08}));
    EXPECT_TRUE(pc.WriteAcked(1, 'D', 0, {0}));
    EXPECT_EQ(pc.Word(1, 'D', 1), 0x8000);
    EXPECT_EQ(pc.Word(1, 'D', 8) & 0x10, 0x10);
    EXPECT_EQ(pc.Word(1, 'C', 167) & 0x10, 0x10);
    EXPECT_EQ(pc.Word(1, 'C', 119) & 0x80, 0x80);
    EXPECT_EQ(pc.Word(1, 'D', 140) >> 8, 3);
    EXPECT_EQ(pc.Word(1, 'D', 8598), 0x0301);
    // The run ends with a pressing; the started output holds a while longer.
    e.clock.Advance(300);
    EXPECT_EQ(pc.Word(1, 'D', 1), 0);
    EXPECT_EQ(pc.Word(1, 'R', 47210), 1);
    EXPECT_EQ(pc.Word(1, 'R', 50000), (1 << 8) | 3);
    EXPECT_EQ(pc.Word(1, 'C', 167) & 0x10, 0x10);
    e.clock.Advance(200);
    EXPECT_EQ(pc.Word(1, 'C', 167) & 0x10, 0);

    // Stop ends a run without a pressing.
    EXPECT_TRUE(pc.WriteAcked(1, 'D', 0, {1}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 118, {0, (2 << 8) | 0x08}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 118, {0, 0x01}));
    EXPECT_EQ(pc.Word(1, 'D', 1), 0);
    e.clock.Advance(1000);
    EXPECT_EQ(pc.Word(1, 'R', 47210), 1);
    // Origin return, stopped through D008588.
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 118, {0, 0x04}));
    EXPECT_EQ(pc.Word(1, 'D', 1), 0x0200);
    EXPECT_TRUE(pc.WriteAcked(1, 'D', 8588, {1}));
    EXPECT_EQ(pc.Word(1, 'D', 1), 0);
    EXPECT_EQ(pc.Word(1, 'D', 8588), 0);
    // No start under an alarm.
    e.emu.Unit(1).SetAlarm(16, 1);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 118, {0, (2 << 8) | 0x08}));
    EXPECT_EQ(pc.Word(1, 'D', 1), 0);

    // The multi-unit block arrives by broadcast three times: unit 2 starts once.
    std::vector<uint16_t> block(34, 0);
    block[1] = (5 << 8) | 8;
    block[33] = 1;
    const uint16_t one = 1;
    pc.SendBroadcast(EncodeWriteRequest(255, 55, 0, 'D', 0, &one, 1));
    for (int i = 0; i < 3; ++i)
        pc.SendBroadcast(EncodeWriteRequest(255, 55, 0, 'D', 18, block.data(), 34));
    EXPECT_EQ(pc.Word(2, 'D', 1), 0x8000);
    EXPECT_EQ(pc.Word(2, 'D', 9260) >> 8, 5);
    EXPECT_EQ(e.emu.Unit(2).Stats().remoteStarts, 1u);
    EXPECT_EQ(e.emu.Unit(1).Stats().remoteStarts, 2u);   // the two runs above; its block word was 0
}

// D000000 = 2: the output word is the PC's, "started" included, even while a run goes on; the
// unit's own outputs come back with the release, and outside the forcing a PC write does not stay.
TEST(EmulatorServer, ForcedOutputWordHoldsWhatThePcWrote)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    RawClient pc(e.net);
    auto outputs = [&pc] { return std::vector<uint16_t> {pc.Word(1, 'C', 166), pc.Word(1, 'C', 167)}; };
    using Words = std::vector<uint16_t>;
    e.emu.Unit(1).SetState(unitemu::EmulatedUnit::State::Standby);
    e.emu.Unit(1).SetOwnOutputs(0x00020010);      // "started" is never the caller's
    EXPECT_EQ(outputs(), (Words {0x0002, 0x0000}));
    EXPECT_TRUE(pc.WriteAcked(1, 'D', 0, {1}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 118, {0, (3 << 8) | 0x08}));
    EXPECT_EQ(outputs(), (Words {0x0002, 0x0010}));

    EXPECT_TRUE(pc.WriteAcked(1, 'D', 0, {2}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 166, {0x0000, 0x0001}));
    EXPECT_EQ(outputs(), (Words {0x0000, 0x0001})) << "running, yet forced";
    e.clock.Advance(300);                          // the run ends with its pressing
    EXPECT_EQ(pc.Word(1, 'R', 47210), 1);
    EXPECT_EQ(outputs(), (Words {0x0000, 0x0001}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 166, {0x0000, 0x0010}));
    e.clock.Advance(1000);                         // long past the unit's hold of "started"
    EXPECT_EQ(outputs(), (Words {0x0000, 0x0010}));

    EXPECT_TRUE(pc.WriteAcked(1, 'D', 0, {0}));
    EXPECT_EQ(outputs(), (Words {0x0002, 0x0000}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 166, {0xFFFF, 0xFFFF}));
    EXPECT_EQ(outputs(), (Words {0x0002, 0x0000}));
    // D000000 keeps any value written; 3 forces nothing.
    EXPECT_TRUE(pc.WriteAcked(1, 'D', 0, {3}));
    EXPECT_EQ(pc.Word(1, 'D', 0), 3);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 166, {0x0000, 0x0001}));
    EXPECT_EQ(outputs(), (Words {0x0002, 0x0000}));
}

TEST(EmulatorServer, VoltageWaveAndFieldbusQueryComplete)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    RawClient pc(e.net);
    EXPECT_TRUE(pc.WriteAcked(1, 'D', 8594, {1}));
    e.clock.Advance(999);
    EXPECT_EQ(pc.Word(1, 'D', 8594), 1);
    e.clock.Advance(1);
    EXPECT_EQ(pc.Word(1, 'D', 8594), 0);
    const auto head = ReadOrDie(pc, 1, 'R', 536000, 10);
    EXPECT_NE(head[0], 0);
    EXPECT_EQ(head[1], 1000);
    EXPECT_EQ(head[5], 1);                                  // the setting word is kept
    EXPECT_EQ(Long(head, 8) / 65536, 48);                   // first sample, 16.16

    // The addresses in use are those taken at the end of a settings write (R000050, R000040 = 0).
    e.emu.Unit(1).WriteWords('R', 16, {0xC0A8, 0x000A, 0xFFFF, 0xFF00, 0xC0A8, 0x0001});
    EXPECT_TRUE(pc.WriteAcked(1, 'R', 50, {0}));
    EXPECT_TRUE(pc.WriteAcked(1, 'R', 40, {0}));
    e.emu.Unit(1).WriteWords('R', 16, {0xC0A8, 0x000B});   // not taken yet
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 114, {1}));
    EXPECT_EQ(pc.Word(1, 'C', 114), 1);
    e.clock.Advance(500);
    EXPECT_EQ(pc.Word(1, 'C', 114), 0);
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 800, 6), (std::vector<uint16_t>{0xC0A8, 0x000A, 0xFFFF, 0xFF00, 0xC0A8, 0x0001}));
}

TEST(EmulatorServer, ToolRelayAnswersInsideTheWrite)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    RawClient pc(e.net);
    std::vector<uint16_t> request = {0x4131, 0x3233, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 7};
    // Not in tool link mode: nothing is relayed.
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 410, request));
    EXPECT_EQ(pc.Word(1, 'C', 424), 7);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 425, {2}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 410, request));
    auto reply = ReadOrDie(pc, 1, 'C', 417, 8);
    EXPECT_EQ(reply[0], 0x4131);   // belongs to the request
    EXPECT_EQ(reply[7], 0);        // ready
    // Busy for two reads, then the reply.
    e.emu.Unit(1).EditFaults([](UnitFaults &f) { f.relayBusyReads = 2; });
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 410, request));
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 417, 8)[7], 7);
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 417, 8)[7], 7);
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 417, 8)[7], 0);
    // A mismatch once; "ask again" (2) brings the right reply.
    e.emu.Unit(1).EditFaults([](UnitFaults &f) { f.relayMismatch.next = 1; });
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 410, request));
    reply = ReadOrDie(pc, 1, 'C', 417, 8);
    EXPECT_NE(reply[0] >> 8, 0x41);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 424, {2}));
    reply = ReadOrDie(pc, 1, 'C', 417, 8);
    EXPECT_EQ(reply[0], 0x4131);
    EXPECT_EQ(reply[7], 0);
    EXPECT_EQ(e.emu.Unit(1).Stats().relayRequests, 3u);
}

TEST(EmulatorServer, AmplifierPassThroughAndMessages)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    RawClient pc(e.net);
    auto message = [](int command, int data, const std::string &text) {
        std::vector<uint16_t> m(13, 0);
        m[0] = static_cast<uint16_t>((command << 8) | data);
        m[2] = 2;
        m[3] = 1;
        for (size_t i = 0; i < text.size(); ++i)
            m[4 + i / 2] = static_cast<uint16_t>(m[4 + i / 2] | (uint8_t(text[i]) << (i % 2 ? 0 : 8)));
        return m;
    };
    auto replyText = [&] {
        const auto w = ReadOrDie(pc, 1, 'C', 770, 13);
        std::string t;
        for (int i = 4; i < 13; ++i) {
            if (!(w[i] >> 8)) break;
            t += char(w[i] >> 8);
            if (!(w[i] & 0xFF)) break;
            t += char(w[i] & 0xFF);
        }
        return std::make_pair(w[3], t);
    };
    // Closed: refused.
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 770, message(0x33, 0x10, "")));
    EXPECT_EQ(replyText().first, 0x00FF);
    // Open: the unit shows 2; a message written with word 2 = 2 keeps it open.
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 772, {1}));
    EXPECT_EQ(pc.Word(1, 'C', 772), 2);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 770, message(0x33, 0x10, "")));
    EXPECT_EQ(replyText(), std::make_pair(uint16_t(0), std::string("00A1")));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 770, message(0x01, 0x86, "")));
    EXPECT_EQ(replyText().second.substr(4), "000012C0");   // 48.00 V x 100
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 770, message(0x82, 0x20, "7NU8")));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 770, message(0x33, 0x10, "")));
    EXPECT_EQ(replyText().second, "0000");                  // history cleared
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 772, {0}));
    EXPECT_EQ(pc.Word(1, 'C', 772), 0);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 770, message(0x33, 0x11, "")));
    EXPECT_EQ(replyText().first, 0x00FF);

    // Calibration monitor: fresh values while switched on (C000372 is also the voltage monitor,
    // shown at all times).
    EXPECT_EQ(pc.Word(1, 'C', 366), 0);
    EXPECT_NEAR(Long(ReadOrDie(pc, 1, 'C', 372, 2), 0) / 65536.0, 48.0, 0.1);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 365, {1}));
    const auto cal = ReadOrDie(pc, 1, 'C', 366, 14);
    EXPECT_NEAR(Long(cal, 6) / 65536.0, 48.0, 0.1);
}

TEST(EmulatorServer, SerialLoopAndMonitorRunOnTheUnitClock)
{
    Emu e;
    ASSERT_TRUE(e.Start({1}));
    RawClient pc(e.net);
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 483, {2}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 1000, {1, 0, 0}));
    e.clock.Advance(300);
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 484, 2), (std::vector<uint16_t>{3, 0}));
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 1001, 2), (std::vector<uint16_t>{12, 12}));
    const auto ringA = ReadOrDie(pc, 1, 'C', 1003, 2);
    EXPECT_EQ(ringA[0], 0x0001);   // first byte high
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 483, {22}));
    EXPECT_TRUE(pc.WriteAcked(1, 'C', 1000, {0, 0, 0}));
    e.clock.Advance(1000);
    EXPECT_EQ(pc.Word(1, 'C', 484), 3);
    EXPECT_EQ(ReadOrDie(pc, 1, 'C', 1001, 2), (std::vector<uint16_t>{0, 0}));   // the PC's {ch, 0, 0}
}

TEST(EmulatorServer, StartingAgainTakesTheNewConfiguration)
{
    LoopbackNet net;
    FakeClock clock;
    UnitEmulator emu;
    EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2};
    cfg.clock = &clock;
    ASSERT_TRUE(emu.Start(cfg));
    emu.Unit(1).Press({});
    emu.Stop();
    cfg.net = net.Prefix() + "56";
    cfg.units = {3};
    cfg.profile = Profile::V101;
    ASSERT_TRUE(emu.Start(cfg));
    EXPECT_EQ(emu.Units(), (std::vector<int>{3}));
    for (const auto &s : emu.BoundSockets())
        EXPECT_EQ(s.find(net.Net() + "."), std::string::npos) << s;
    EXPECT_EQ(emu.Unit(3).GetProfile(), Profile::V101);
    EXPECT_EQ(emu.Unit(3).MailboxItem(3)[2], 56);   // its own address item names the new network
}

// A unit on area 1: the PC answers at D008890, clears D000143 and then its own area's word
// 13. A request waiting behind the answered one must not be raised in between, or that
// last clear wipes it before the PC ever sees it.
TEST(EmulatorServer, NextPostJudgeRequestComesAfterThePcsClears)
{
    Emu e;
    ASSERT_TRUE(e.Start({2}, Profile::V102));
    EmulatedUnit &u = e.emu.Unit(2);
    PressSpec p;
    p.postJudge = 7;
    u.Press(p);
    p.postJudge = 8;
    u.Press(p);
    u.Press({});   // an ordinary pressing behind both
    RawClient pc(e.net);
    EXPECT_TRUE(pc.WriteAcked(2, 'D', 8890, {0x10}));
    EXPECT_TRUE(pc.WriteAcked(2, 'D', 143, {0}));
    EXPECT_TRUE(pc.WriteAcked(2, 'D', 9263, {0}));
    EXPECT_EQ(pc.Word(2, 'R', 47210), 1);   // the answered one only
    e.clock.Advance(100);
    EXPECT_EQ(pc.Word(2, 'D', 9263), 8);    // each frame runs the due timers first
    EXPECT_EQ(pc.Word(2, 'D', 143), 8);
    EXPECT_TRUE(u.PostJudgePending());
    EXPECT_EQ(u.QueuedPressings(), 1);
    EXPECT_TRUE(pc.WriteAcked(2, 'D', 8890, {0}));
    EXPECT_TRUE(pc.WriteAcked(2, 'D', 143, {0}));
    EXPECT_EQ(pc.Word(2, 'R', 47210), 3);   // the ordinary one follows the answer at once
    EXPECT_EQ(ReadOrDie(pc, 2, 'R', 50080 + 77, 2), (std::vector<uint16_t>{8, 0}));
}

TEST(EmulatorServer, AutomaticPostJudgeRequestsKeepTheGapAfterAnAnswer)
{
    FakeClock clock;
    EmulatedUnit u(1, Profile::V102, UnitSite{127, 245, 55, {5004}}, clock, 1, {});
    u.AutoPress(50, 0, JudgeMix{1, 0, 0}, 5);
    clock.Advance(50);
    u.Tick();
    ASSERT_TRUE(u.PostJudgePending());
    u.WriteWords('D', 8890, {0}, true);
    u.WriteWords('D', 143, {0}, true);
    ASSERT_FALSE(u.PostJudgePending());
    clock.Advance(99);   // the next pressing is due, but not yet its request
    u.Tick();
    EXPECT_FALSE(u.PostJudgePending());
    clock.Advance(1);
    u.Tick();
    EXPECT_TRUE(u.PostJudgePending());
    EXPECT_EQ(u.ReadWord('D', 9263), 5);
}

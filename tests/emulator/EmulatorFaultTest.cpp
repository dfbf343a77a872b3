// Every fault option of a unit, over loopback where the wire shows it.
#include "FakeClock.h"
#include "RawClient.h"
#include "UnitEmulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

using namespace unitemu;

namespace {

// Units 1 and 2 on a network of the test's own.
struct FaultBench {
    LoopbackNet net;
    FakeClock clock;
    UnitEmulator emu;
    FaultBench()
    {
        EmulatorConfig cfg;
        cfg.net = net.Net();
        cfg.units = {1, 2};
        cfg.clock = &clock;
        cfg.tickMs = 1000;
        EXPECT_TRUE(emu.Start(cfg));
    }
    void Fault(const std::function<void(UnitFaults &)> &f) { emu.Unit(1).EditFaults(f); }
};

// Waits for a condition the emulator's thread brings about (bounded against a hang).
bool WaitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 20000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return done();
}

std::vector<uint8_t> NextDatagram(RawClient &pc)
{
    std::vector<uint8_t> got;
    EXPECT_TRUE(pc.Receive(got));
    return got;
}

}  // namespace

TEST(EmulatorFaults, LostRequestsAndLostAnswers)
{
    FaultBench b;
    RawClient pc(b.net);
    // A lost request: nothing happens at all.
    b.Fault([](UnitFaults &f) { f.dropRequest.next = 1; });
    const uint16_t v = 77;
    pc.SendToUnit(1, EncodeWriteRequest(1, 55, 0, 'D', 6, &v, 1));
    // A lost answer: the write happens, the ACK never comes.
    b.Fault([](UnitFaults &f) { f.dropAnswer.next = 1; });
    pc.SendToUnit(1, EncodeWriteRequest(1, 55, 1, 'D', 7, &v, 1));
    pc.SendToUnit(1, EncodeReadRequest(1, 55, 2, 'D', 6, 2));
    const auto got = NextDatagram(pc);
    Answer a;
    ASSERT_TRUE(ParseReadAnswer(got.data(), got.size(), a));
    EXPECT_EQ(a.seq, 2);
    EXPECT_EQ(a.words, (std::vector<uint16_t>{0, 77}));
    EXPECT_FALSE(pc.Pending());
    const UnitStats s = b.emu.Unit(1).Stats();
    EXPECT_EQ(s.droppedRequests, 1u);
    EXPECT_EQ(s.droppedAnswers, 1u);
}

TEST(EmulatorFaults, AnswersBentOnTheWire)
{
    FaultBench b;
    RawClient pc(b.net);
    const uint16_t typeWord = 10260;
    const auto good = EncodeReadAnswer(1, 55, 5, &typeWord, 1);
    struct Case {
        const char *name;
        std::function<void(UnitFaults &)> set;
        std::function<void(const std::vector<uint8_t> &)> check;
    };
    const Case cases[] = {
        {"bad checksum", [](UnitFaults &f) { f.badChecksum.next = 1; },
         [&](const std::vector<uint8_t> &g) {
             Answer a;
             EXPECT_FALSE(ParseReadAnswer(g.data(), g.size(), a));
             EXPECT_EQ(std::vector<uint8_t>(g.begin(), g.end() - 1), std::vector<uint8_t>(good.begin(), good.end() - 1));
         }},
        {"wrong station", [](UnitFaults &f) { f.wrongStation.next = 1; },
         [](const std::vector<uint8_t> &g) {
             Answer a;
             ASSERT_TRUE(ParseReadAnswer(g.data(), g.size(), a));
             EXPECT_EQ(a.station, 2);
         }},
        {"wrong sequence", [](UnitFaults &f) { f.wrongSequence.next = 1; },
         [](const std::vector<uint8_t> &g) {
             Answer a;
             ASSERT_TRUE(ParseReadAnswer(g.data(), g.size(), a));
             EXPECT_EQ(a.seq, 6);
         }},
        {"L not 2n", [](UnitFaults &f) { f.badLength.next = 1; },
         [](const std::vector<uint8_t> &g) {
             Answer a;
             ASSERT_TRUE(ParseReadAnswer(g.data(), g.size(), a));   // still a valid frame
             EXPECT_EQ(a.length, 4);
             EXPECT_EQ(a.words, (std::vector<uint16_t>{10260, 0}));
         }},
    };
    for (const auto &c : cases) {
        b.Fault(c.set);
        pc.SendToUnit(1, EncodeReadRequest(1, 55, 5, 'R', 10, 1));
        const auto got = NextDatagram(pc);
        SCOPED_TRACE(c.name);
        c.check(got);
        // One shot: the next answer is sound again.
        pc.SendToUnit(1, EncodeReadRequest(1, 55, 5, 'R', 10, 1));
        EXPECT_EQ(NextDatagram(pc), good) << c.name;
    }
    // A write's ACK with another sequence byte.
    b.Fault([](UnitFaults &f) { f.wrongSequence.next = 1; });
    pc.SetSeq(9);
    EXPECT_EQ(pc.Write(1, 'D', 6, {1}), (std::vector<uint8_t>{0x06, 10}));
}

TEST(EmulatorFaults, LateDuplicateAndStrayAnswers)
{
    FaultBench b;
    RawClient pc(b.net);
    // Late: the answer is held and goes out just ahead of the unit's next answer.
    b.Fault([](UnitFaults &f) { f.lateAnswer.next = 1; });
    pc.SendToUnit(1, EncodeReadRequest(1, 55, 0, 'R', 10, 1));
    ASSERT_TRUE(WaitFor([&] { return b.emu.Unit(1).Stats().readsIn == 1; }));
    // Had it gone out, it would come before unit 2's answer, sent later by the same thread.
    pc.SendToUnit(2, EncodeReadRequest(2, 55, 1, 'R', 10, 1));
    std::vector<std::pair<int, int>> order;   // (station, seq)
    auto take = [&] {
        Answer a;
        auto g = NextDatagram(pc);
        ASSERT_TRUE(ParseReadAnswer(g.data(), g.size(), a));
        order.emplace_back(a.station, a.seq);
    };
    take();
    pc.SendToUnit(1, EncodeReadRequest(1, 55, 2, 'R', 11, 1));
    take();
    take();
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 1}, {1, 0}, {1, 2}}));
    EXPECT_EQ(b.emu.Unit(1).Stats().lateAnswers, 1u);
    // Duplicate: the same bytes twice.
    b.Fault([](UnitFaults &f) { f.duplicateAnswer.next = 1; });
    pc.SetSeq(3);
    EXPECT_EQ(pc.Write(1, 'D', 6, {1}), (std::vector<uint8_t>{0x06, 3}));
    EXPECT_EQ(NextDatagram(pc), (std::vector<uint8_t>{0x06, 3}));
    // From another loopback address.
    b.Fault([](UnitFaults &f) { f.otherAddress.next = 1; });
    pc.SendToUnit(1, EncodeReadRequest(1, 55, 4, 'R', 10, 1));
    std::vector<uint8_t> got;
    uint32_t from = 0;
    ASSERT_TRUE(pc.Receive(got, &from));
    EXPECT_EQ(from, b.net.Address(55, 254));
    pc.SendToUnit(1, EncodeReadRequest(1, 55, 5, 'R', 10, 1));
    ASSERT_TRUE(pc.Receive(got, &from));
    EXPECT_EQ(from, b.net.Address(55, 1));
}

TEST(EmulatorFaults, DelayedAnswerArrivesLater)
{
    FaultBench b;
    RawClient pc(b.net);
    b.Fault([](UnitFaults &f) { f.delayMs = 250; });
    std::vector<uint16_t> w;
    pc.SendToUnit(1, EncodeReadRequest(1, 55, 0, 'R', 10, 1));
    // Unit 2 is not delayed: its answer overtakes unit 1's.
    pc.SendToUnit(2, EncodeReadRequest(2, 55, 1, 'R', 10, 1));
    Answer a;
    auto g = NextDatagram(pc);
    ASSERT_TRUE(ParseReadAnswer(g.data(), g.size(), a));
    EXPECT_EQ(a.station, 2);
    g = NextDatagram(pc);
    ASSERT_TRUE(ParseReadAnswer(g.data(), g.size(), a));
    EXPECT_EQ(a.station, 1);
}

TEST(EmulatorFaults, OfflineUnitHearsNothing)
{
    FaultBench b;
    RawClient pc(b.net);
    b.Fault([](UnitFaults &f) { f.offline = true; });
    const uint16_t v = 5;
    pc.SendToUnit(1, EncodeReadRequest(1, 55, 0, 'R', 10, 1));
    pc.SendBroadcast(EncodeWriteRequest(255, 55, 0, 'D', 6, &v, 1));
    EXPECT_EQ(pc.Word(2, 'D', 6), 5);   // unit 2 took the broadcast; the only answer is unit 2's
    EXPECT_FALSE(pc.Pending());
    EXPECT_EQ(b.emu.Unit(1).ReadWord('D', 6), 0);
    EXPECT_EQ(b.emu.Unit(1).Stats().offlineIgnored, 2u);
    b.Fault([](UnitFaults &f) { f.offline = false; });
    EXPECT_EQ(pc.Word(1, 'R', 10), 10260);
}

TEST(EmulatorFaults, ProbabilitiesFollowTheSeed)
{
    // Straight into the unit: no sockets needed to count outcomes.
    FakeClock clock;
    auto run = [&](uint32_t seed) {
        EmulatedUnit u(1, Profile::V102, UnitSite{127, 235, 55, {5004}}, clock, seed, {});
        UnitFaults f;
        f.dropRequest.probability = 0.25;
        f.duplicateAnswer.probability = 0.5;
        u.SetFaults(f);
        const auto frame = EncodeReadRequest(1, 55, 0, 'R', 10, 1);
        size_t out = 0;
        for (int i = 0; i < 2000; ++i) {
            std::vector<Outgoing> o;
            u.HandleDatagram(frame.data(), frame.size(), RawClient::Addr(235, 0, 1), 5004, false, o);
            out += o.size();
        }
        return std::make_pair(u.Stats(), out);
    };
    const auto [s, out] = run(7);
    // Delay with jitter: every answer waits delay + 0..jitter, and not always the same.
    {
        EmulatedUnit u(1, Profile::V102, UnitSite{127, 235, 55, {5004}}, clock, 3, {});
        u.EditFaults([](UnitFaults &f) { f.delayMs = 20; f.jitterMs = 10; });
        const auto frame = EncodeReadRequest(1, 55, 0, 'R', 10, 1);
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            std::vector<Outgoing> o;
            u.HandleDatagram(frame.data(), frame.size(), RawClient::Addr(235, 0, 1), 5004, false, o);
            ASSERT_EQ(o.size(), 1u);
            EXPECT_GE(o[0].delayMs, 20);
            EXPECT_LE(o[0].delayMs, 30);
            seen.insert(o[0].delayMs);
        }
        EXPECT_GT(seen.size(), 5u);
    }
    EXPECT_NEAR(double(s.droppedRequests), 500.0, 80.0);
    EXPECT_NEAR(double(s.duplicateAnswers), 750.0, 100.0);
    EXPECT_EQ(out, s.readAnswers + s.duplicateAnswers);
    EXPECT_EQ(run(7).first.droppedRequests, s.droppedRequests);   // same seed, same run
}

// The PC sends a write again, byte for byte, when its answer was lost. By then the unit may
// have finished what the first one started; the repeat must not start it over.
TEST(EmulatorFaults, RetriedWriteIsAnsweredAgainNotAppliedAgain)
{
    FakeClock clock;
    const uint32_t pcAddress = RawClient::Addr(240, 0, 1);
    EmulatedUnit u(1, Profile::V102, UnitSite{127, 240, 55, {5004}}, clock, 1, {});
    auto send = [&](const std::vector<uint8_t> &frame, uint16_t fromPort = 5004) {
        std::vector<Outgoing> o;
        u.HandleDatagram(frame.data(), frame.size(), pcAddress, fromPort, false, o);
        return o.empty() ? std::vector<uint8_t>{} : o.front().bytes;
    };
    auto write = [](uint8_t seq, char device, uint32_t address, std::vector<uint16_t> words) {
        return EncodeWriteRequest(1, 55, seq, device, address, words.data(), static_cast<uint16_t>(words.size()));
    };
    const std::vector<uint8_t> ack10 = {kAck, 10};

    // Command register: done before the repeat arrives; the repeat is acknowledged and the
    // register stays 0 (no second command, no code left standing).
    const auto command = write(10, 'C', 324, {3});
    EXPECT_EQ(send(command), ack10);   // this ACK is "lost"
    clock.Advance(100);
    u.Tick();
    ASSERT_EQ(u.ReadWord('C', 324), 0);
    clock.Advance(450);
    EXPECT_EQ(send(command), ack10);
    EXPECT_EQ(send(command), ack10);   // a third attempt too
    clock.Advance(1000);
    u.Tick();
    EXPECT_EQ(u.ReadWord('C', 324), 0);
    EXPECT_EQ(u.Stats().commands, 1u);
    EXPECT_EQ(u.Stats().commandsDone, 1u);
    EXPECT_EQ(u.Stats().retriedWrites, 2u);

    // Remote start: the run is over when the repeat comes; no second run, no second pressing.
    send(write(11, 'D', 0, {1}));
    const auto start = write(12, 'C', 118, {0, (3 << 8) | 0x08});
    send(start);
    clock.Advance(300);
    u.Tick();
    ASSERT_EQ(u.Stats().pressings, 1u);
    clock.Advance(250);
    send(start);
    clock.Advance(1000);
    u.Tick();
    EXPECT_EQ(u.Stats().remoteStarts, 1u);
    EXPECT_EQ(u.Stats().pressings, 1u);

    // Post-judge answer: answering the first request raises the one queued behind it; the
    // repeated clear must not answer that one with the first one's result.
    PressSpec pj;
    pj.postJudge = 7;
    u.Press(pj);
    pj.postJudge = 8;
    u.Press(pj);
    send(write(13, 'D', 8890, {0x10}));
    const auto clear = write(14, 'D', 143, {0});
    send(clear);
    clock.Advance(550);   // the PC's answer time-out and error pause
    u.Tick();
    ASSERT_EQ(u.ReadWord('D', 143), 8);
    send(clear);
    EXPECT_EQ(u.ReadWord('D', 143), 8);
    EXPECT_TRUE(u.PostJudgePending());
    EXPECT_EQ(u.Stats().postJudgeAnswers, 1u);

    // Not retries: a frame came in between, another sender port, a new sequence byte, or
    // too long a gap. Each runs the command again.
    struct Case {
        const char *what;
        std::function<void()> between;
        uint16_t port;
        uint8_t seq;
    };
    const Case cases[] = {
        {"a read in between", [&] { send(EncodeReadRequest(1, 55, 0, 'R', 10, 1)); }, 5004, 20},
        {"another sender port", [] {}, 5005, 20},
        {"a new call", [] {}, 5004, 21},
        {"after the retry window", [&] { clock.Advance(5001); }, 5004, 21},
    };
    send(write(20, 'C', 324, {3}));
    for (const auto &c : cases) {
        const uint64_t before = u.Stats().commands;
        c.between();
        EXPECT_EQ(send(write(c.seq, 'C', 324, {3}), c.port), (std::vector<uint8_t>{kAck, c.seq})) << c.what;
        EXPECT_EQ(u.Stats().commands, before + 1) << c.what;
    }

    // A refused write changed nothing: its repeat is judged again (and refused again).
    u.EditFaults([](UnitFaults &f) { f.nakRanges.push_back({'R', 400, 499}); });
    const auto refused = write(30, 'R', 450, {5});
    EXPECT_EQ(send(refused), (std::vector<uint8_t>{kNak, 30}));
    u.EditFaults([](UnitFaults &f) { f.nakRanges.clear(); });
    EXPECT_EQ(send(refused), (std::vector<uint8_t>{kAck, 30}));
    EXPECT_EQ(u.ReadWord('R', 450), 5);

    // With the window at 0 every repeat is a new write (the hook fires again).
    UnitBehaviour b = u.Behaviour();
    b.retryWindowMs = 0;
    u.SetBehaviour(b);
    const uint64_t before = u.Stats().commands;
    send(command);
    send(command);
    EXPECT_EQ(u.Stats().commands, before + 2);
}

// Handshakes held busy or refused on purpose: the word the PC polls shows it.
TEST(EmulatorFaults, RelayAndAmplifierBusyOrRefused)
{
    FakeClock clock;
    struct Case {
        const char *what;
        std::function<void(UnitFaults &)> fault;
        uint32_t status;            // C word the PC polls
        uint16_t expect;
    };
    const Case cases[] = {
        {"relay answers", [](UnitFaults &) {}, 424, 0},
        {"relay stuck", [](UnitFaults &f) { f.relayBusyForever = true; }, 424, 7},
        {"amplifier answers", [](UnitFaults &) {}, 773, 0},
        {"amplifier busy", [](UnitFaults &f) { f.ampBusyForever = true; }, 773, 1},
        {"amplifier refuses", [](UnitFaults &f) { f.ampRefuse = true; }, 773, 0x00FF},
    };
    for (const auto &c : cases) {
        EmulatedUnit u(1, Profile::V102, UnitSite{127, 240, 55, {5004}}, clock, 1, {});
        u.EditFaults(c.fault);
        if (c.status == 424) {
            ASSERT_TRUE(u.WriteWords('C', 425, {2}, true));
            ASSERT_TRUE(u.WriteWords('C', 410, {0x4131, 0x3233, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 7}, true));
        } else {
            ASSERT_TRUE(u.WriteWords('C', 772, {1}, true));
            ASSERT_TRUE(u.WriteWords('C', 770, {0x3310, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true));
        }
        clock.Advance(10000);
        u.Tick();
        EXPECT_EQ(u.ReadWord('C', c.status), c.expect) << c.what;
    }
}

// Waves only every k-th pressing: the numerical and wave pointers leave lock-step (the
// default k = 1 keeps them together).
TEST(EmulatorFaults, WaveEveryKthPressing)
{
    FakeClock clock;
    for (const int every : {1, 2, 3}) {
        EmulatedUnit u(1, Profile::V102, UnitSite{127, 240, 55, {5004}}, clock, 1, {});
        UnitBehaviour b = u.Behaviour();
        b.waveEvery = every;
        u.SetBehaviour(b);
        for (int i = 0; i < 6; ++i)
            u.Press({});
        const auto ptr = u.ReadWords('R', 47210, 6);
        EXPECT_EQ(ptr[0], 6) << every;
        EXPECT_EQ(ptr[3], 6 / every) << every;
        EXPECT_EQ(u.ReadWord('D', 134), 6 / every) << every;   // area 0 wave write pointer
        EXPECT_EQ(u.Stats().waves, uint64_t(6 / every)) << every;
    }
}

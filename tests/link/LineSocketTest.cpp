// The line over real loopback sockets against scripted units: what goes on the wire, retries,
// answers that must not count, broadcast, sequence bytes, the send guard, the line hand-off,
// the command register and the mailbox. Fixed waits run on the fake clock.
#include "FakeClock.h"
#include "LineRigOptions.h"
#include "LineTinyUnit.h"
#include "LoopbackNet.h"
#include "SendPolicy.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace {
constexpr int kPort0 = 5004;

// PC at 127.<t>.0.1, units at 127.<t>.55.n, on a network the rig claims.
struct Rig {
    explicit Rig(const TLineOptions &o = TLineOptions())
    {
        TLinkSettings s;
        s.RetryCount = o.retryCount;
        s.Timeout = o.timeoutMs;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        s.Communication = o.table;
        comms = std::make_unique<TWinComms>(s, clock);
        opened = comms->OpenSockets();
    }
    std::string Unit(int n) const { return net.Unit(n); }
    std::string Pc() const { return net.Pc(); }
    LoopbackNet net;
    FakeClock clock;
    std::unique_ptr<TWinComms> comms;
    bool opened = false;
};

TinyUnit::Script Serving(TinyMemory &memory)
{
    return [&memory](const SeenFrame &f) { return memory.Serve(f); };
}
}

TEST(LineWire, ExampleFramesGoOutByteForByte)
{
    Rig rig;
    ASSERT_TRUE(rig.opened);
    TinyMemory mem3, mem5;
    const uint16_t ring[6] = {5, 3, 0, 2, 2, 0};
    for (int i = 0; i < 6; ++i)
        mem3.words[{'R', 47210u + i}] = ring[i];
    TinyUnit unit3(rig.Unit(3), kPort0, Serving(mem3));
    TinyUnit unit5(rig.Unit(5), kPort0, Serving(mem5));
    ASSERT_TRUE(unit3.Bound() && unit5.Bound());
    rig.comms->Line(0)->SetSequences(0, 0);   // the example frames' sequence bytes

    uint16_t words[6] = {};
    ASSERT_TRUE(rig.comms->ReadWords(3, 1, 6, "R047210", words));
    EXPECT_EQ(unit3.Frames().at(0).bytes, Hex("16 16 16 02 03 37 00 00 08 52 52 00 00 B8 6A 00 06 03 13"));
    EXPECT_EQ(std::vector<uint16_t>(words, words + 6), std::vector<uint16_t>(ring, ring + 6));

    const uint16_t one = 1;
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(rig.comms->WriteWords(5, 1, 1, "D000100", &one));
    ASSERT_TRUE(rig.comms->WriteWords(5, 1, 1, "D000000", &one));
    EXPECT_EQ(unit5.Frames().at(7).bytes, Hex("16 16 16 02 05 37 07 00 0A 57 44 00 00 00 00 00 01 00 01 03 EF"));
    EXPECT_EQ(unit5.Locked([&] { return mem5.Get('D', 0); }), 1);
}

TEST(LineWire, LongBlocksAreCutIntoFramesOfOneSequence)
{
    Rig rig;
    TinyMemory mem;
    TinyUnit unit(rig.Unit(4), kPort0, Serving(mem));
    std::vector<uint16_t> out(503);
    for (int i = 0; i < 503; ++i)
        out[i] = static_cast<uint16_t>(i * 7 + 1);
    // index 2: the second block of 503 words from R010000
    ASSERT_TRUE(rig.comms->WriteWords(4, 2, 503, "R010000", out.data()));
    std::vector<uint16_t> in(503);
    ASSERT_TRUE(rig.comms->ReadWords(4, 2, 503, "R010000", in.data()));
    EXPECT_EQ(in, out);
    const auto frames = unit.Frames();
    ASSERT_EQ(frames.size(), 4u);
    struct Want { bool write; uint32_t address; int count; };
    const Want want[] = {{true, 10503, 502}, {true, 11005, 1}, {false, 10503, 502}, {false, 11005, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].write(), want[i].write) << i;
        EXPECT_EQ(frames[i].address(), want[i].address) << i;
        EXPECT_EQ(frames[i].count(), want[i].count) << i;
    }
    EXPECT_EQ(frames[0].seq(), frames[1].seq());
    EXPECT_EQ(frames[2].seq(), frames[3].seq());
    EXPECT_EQ(unit.Locked([&] { return mem.Get('R', 11005); }), out[502]);
}

TEST(LineRetry, SilentUnitGetsEveryAttemptAndTimesOut)
{
    Rig rig(TLineOptions().RetryCount(2).TimeoutMs(20));
    TinyUnit unit(rig.Unit(6), kPort0);   // never answers
    uint16_t w = 0;
    EXPECT_FALSE(rig.comms->ReadWords(6, 1, 1, "D000001", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_TIMEOUT);
    EXPECT_TRUE(unit.WaitForFrames(3));
    EXPECT_EQ(unit.FrameCount(), 3u);
    EXPECT_GE(rig.clock.SleptMs(), 3 * 500);   // the error pause after every failed attempt
    EXPECT_EQ(rig.comms->Line(0)->RevivalCount(), 0);

    // NAK on every attempt ends in 6; an ACK with another sequence byte in 4.
    unit.SetScript([](const SeenFrame &f) { return std::vector<Bytes>{{0x15, uint8_t(f.seq())}}; });
    EXPECT_FALSE(rig.comms->WriteWords(6, 1, 1, "D000001", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_NAK);
    EXPECT_EQ(unit.FrameCount(), 6u);
    unit.SetScript([](const SeenFrame &f) { return std::vector<Bytes>{{0x06, uint8_t(f.seq() + 1)}}; });
    EXPECT_FALSE(rig.comms->WriteWords(6, 1, 1, "D000001", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_SEQUENCE);
}

TEST(LineRetry, FailureThenSuccessCountsARevival)
{
    Rig rig;   // answers under load still come within the time-out
    TinyMemory mem;
    mem.words[{'D', 1}] = 0x1234;
    int seen = 0;
    TinyUnit unit(rig.Unit(2), kPort0, [&](const SeenFrame &f) {
        return ++seen == 1 ? std::vector<Bytes>{} : mem.Serve(f);
    });
    uint16_t w = 0;
    EXPECT_TRUE(rig.comms->ReadWords(2, 1, 1, "D000001", &w));
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(rig.comms->Line(0)->RevivalCount(), 1);
    EXPECT_EQ(unit.FrameCount(), 2u);
    EXPECT_TRUE(rig.comms->ReadWords(2, 1, 1, "D000001", &w));
    EXPECT_EQ(rig.comms->Line(0)->RevivalCount(), 1);
}

TEST(LineRetry, PromptRetriesFollowALostFrameAtOnceWithoutTheErrorPause)
{
    // A time-out far above anything the test waits for: only a retry that goes out once the answer
    // is overdue by the unit's own round trip lets the read end before it.
    constexpr int kLongMs = 120000;
    Rig rig(TLineOptions().RetryCount(2).TimeoutMs(kLongMs));
    TWinSocket &line = *rig.comms->Line(0);
    line.SetErrorPause(500);
    TinyMemory mem;
    mem.words[{'D', 1}] = 0x1234;
    std::atomic<bool> loseNext{false};
    TinyUnit unit(rig.Unit(2), kPort0, [&](const SeenFrame &f) {
        return loseNext.exchange(false) ? std::vector<Bytes>{} : mem.Serve(f);
    });
    uint16_t w = 0;
    {
        TPromptRetries prompt;
        // The unit's round trip is learnt from its answers.
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(rig.comms->ReadWords(2, 1, 1, "D000001", &w));
        const size_t frames = unit.FrameCount();
        const auto started = std::chrono::steady_clock::now();
        loseNext = true;
        w = 0;
        EXPECT_TRUE(rig.comms->ReadWords(2, 1, 1, "D000001", &w));
        EXPECT_EQ(w, 0x1234);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kLongMs / 4));
        EXPECT_GE(unit.FrameCount(), frames + 2);   // a slow answer may bring a third attempt
        EXPECT_EQ(line.RevivalCount(), 1);
        EXPECT_EQ(rig.clock.SleptMs(), 0);   // no error pause
    }
    // Outside the scope (a screen's transfer) a silent attempt still costs the time-out and the
    // error pause before its retry.
    line.SetRetry(3, 1000);
    loseNext = true;
    EXPECT_TRUE(rig.comms->ReadWords(2, 1, 1, "D000001", &w));
    EXPECT_GE(rig.clock.SleptMs(), 500);
}

TEST(LineAnswers, AnswerFromAnotherAddressIsIgnored)
{
    Rig rig(TLineOptions().RetryCount(0).TimeoutMs(200));
    TinyMemory mem;
    mem.words[{'R', 5}] = 0x0042;
    TinyUnit stranger(rig.Unit(9), kPort0);
    std::atomic<bool> genuine{false};
    TinyUnit unit(rig.Unit(3), kPort0, [&](const SeenFrame &f) {
        // The stranger answers first with words of its own, from its own address.
        stranger.SendTo(rig.Pc(), kPort0, ReadAnswer(f.station(), f.seq(), {0xBAD}));
        return genuine ? mem.Serve(f) : std::vector<Bytes>{};
    });
    uint16_t w = 7;
    EXPECT_FALSE(rig.comms->ReadWords(3, 1, 1, "R000005", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_TIMEOUT);
    EXPECT_EQ(w, 7);
    genuine = true;
    EXPECT_TRUE(rig.comms->ReadWords(3, 1, 1, "R000005", &w));
    EXPECT_EQ(w, 0x0042);
}

TEST(LineAnswers, LateOrShortAnswerIsNeverStoredAsData)
{
    Rig rig(TLineOptions().RetryCount(1));
    TinyMemory mem;
    for (uint32_t i = 0; i < 1004; ++i)
        mem.words[{'R', 20000 + i}] = static_cast<uint16_t>(0x1000 + i);
    Bytes stale;
    // Frame 0 is answered; frame 1 first gets a late copy of frame 0's answer (same sequence
    // byte, same station) and then its own.
    TinyUnit unit(rig.Unit(8), kPort0, [&](const SeenFrame &f) {
        std::vector<Bytes> out = mem.Serve(f);
        if (f.count() == 502)
            stale = out[0];
        else if (!stale.empty())
            out.insert(out.begin(), stale), stale.clear();
        return out;
    });
    std::vector<uint16_t> w(503, 0);
    ASSERT_TRUE(rig.comms->ReadWords(8, 1, 503, "R020000", w.data()));
    // The late answer is no answer to a 1-word frame: dropped, and the real one is taken.
    EXPECT_EQ(rig.comms->Line(0)->RevivalCount(), 0);
    EXPECT_EQ(w[502], 0x1000 + 502);
    EXPECT_EQ(w[0], 0x1000);

    // Two frames of one size: the first frame's first answer comes only after its retry was
    // answered, right before the second frame's answer. It must not pass for the second frame.
    int firstFrameRequests = 0;
    Bytes held;
    unit.SetScript([&](const SeenFrame &f) {
        std::vector<Bytes> out = mem.Serve(f);
        if (f.address() == 20000) {
            if (++firstFrameRequests == 1) {
                held = out[0];
                return std::vector<Bytes>{};
            }
            return out;
        }
        if (!held.empty())
            out.insert(out.begin(), held), held.clear();
        return out;
    });
    std::vector<uint16_t> both(1004, 0);
    ASSERT_TRUE(rig.comms->ReadWords(8, 1, 1004, "R020000", both.data()));
    for (int i = 0; i < 1004; ++i)
        ASSERT_EQ(both[i], 0x1000 + i) << i;

    // An answer with fewer words than asked passes every other check, but is refused.
    unit.SetScript([](const SeenFrame &f) { return std::vector<Bytes>{ReadAnswer(f.station(), f.seq(), {0xEEEE})}; });
    std::vector<uint16_t> keep(502, 0x5555);
    EXPECT_FALSE(rig.comms->ReadWords(8, 1, 502, "R020000", keep.data()));
    EXPECT_EQ(TWinComms::LastCode(), LINK_CHECK);
    EXPECT_EQ(keep, std::vector<uint16_t>(502, 0x5555));
}

TEST(LineAnswers, EveryAnswerOnTheWireGivesItsCode)
{
    // One attempt each; every answer comes at once, so the long time-out costs nothing. A datagram
    // that is no answer to the request (garbage, or an answer's shape with another sequence byte
    // or station) is dropped and the wait goes on to the time-out (kept short for those); the
    // attempt then ends with the code of what came, and it costs no error pause.
    Rig rig(TLineOptions().RetryCount(0).TimeoutMs(5000));
    TinyUnit unit(rig.Unit(3), kPort0);
    ASSERT_TRUE(unit.Bound());
    using Reply = std::function<Bytes(const SeenFrame &)>;
    const std::vector<uint16_t> six = {1, 2, 3, 4, 5, 6};
    auto spoil = [](Bytes b, int fromEnd, uint8_t value) {
        b[b.size() - static_cast<size_t>(fromEnd)] = value;
        return b;
    };
    struct Case { const char *what; bool write; Reply reply; int code; };
    const std::vector<Case> cases = {
        {"06 s", true, [](const SeenFrame &f) { return Bytes{0x06, uint8_t(f.seq())}; }, LINK_OK},
        {"15 s", true, [](const SeenFrame &f) { return Bytes{0x15, uint8_t(f.seq())}; }, LINK_NAK},
        {"06 x", true, [](const SeenFrame &f) { return Bytes{0x06, uint8_t(f.seq() + 1)}; }, LINK_SEQUENCE},
        {"15 x", true, [](const SeenFrame &f) { return Bytes{0x15, uint8_t(f.seq() + 1)}; }, LINK_SEQUENCE},
        {"06 short", true, [](const SeenFrame &) { return Bytes{0x06}; }, LINK_OTHER},
        {"06 s long", true, [](const SeenFrame &f) { return Bytes{0x06, uint8_t(f.seq()), 0x00}; }, LINK_OTHER},
        {"good", false, [&](const SeenFrame &f) { return ReadAnswer(3, f.seq(), six); }, LINK_OK},
        {"L = 0", false, [](const SeenFrame &f) { return ReadAnswer(3, f.seq(), {}, 0); }, LINK_CHECK},
        {"L = 1013", false, [](const SeenFrame &f) { return ReadAnswer(3, f.seq(), std::vector<uint16_t>(506, 1), 1013); }, LINK_CHECK},
        {"L = 2n - 2", false, [](const SeenFrame &f) { return ReadAnswer(3, f.seq(), {1, 2, 3, 4, 5}); }, LINK_CHECK},
        {"bad ETX", false, [&](const SeenFrame &f) { return spoil(ReadAnswer(3, f.seq(), six), 2, 0x04); }, LINK_CHECK},
        {"bad sum", false, [&](const SeenFrame &f) { Bytes b = ReadAnswer(3, f.seq(), six); return spoil(b, 1, uint8_t(b.back() + 1)); }, LINK_CHECK},
        {"wrong sequence", false, [&](const SeenFrame &f) { return ReadAnswer(3, f.seq() + 1, six); }, LINK_SEQUENCE},
        {"wrong station", false, [&](const SeenFrame &f) { return ReadAnswer(4, f.seq(), six); }, LINK_STATION},
        {"both wrong", false, [&](const SeenFrame &f) { return ReadAnswer(4, f.seq() + 1, six); }, LINK_SEQUENCE},
    };
    for (const Case &c : cases) {
        unit.SetScript([&c](const SeenFrame &f) { return std::vector<Bytes>{c.reply(f)}; });
        const size_t before = unit.FrameCount();
        const bool noAnswer = c.code != LINK_OK && c.code != LINK_NAK;
        rig.comms->Line(0)->SetRetry(1, noAnswer ? 300 : 5000);
        const int64_t slept = rig.clock.SleptMs();
        uint16_t w[6] = {9, 9, 9, 9, 9, 9};
        const bool ok = c.write ? rig.comms->WriteWords(3, 1, 6, "D000100", w)
                                : rig.comms->ReadWords(3, 1, 6, "D000100", w);
        EXPECT_EQ(ok, c.code == LINK_OK) << c.what;
        EXPECT_EQ(TWinComms::LastCode(), c.code) << c.what;
        EXPECT_EQ(unit.FrameCount(), before + 1) << c.what;   // one attempt, no retry
        if (noAnswer) {
            EXPECT_EQ(rig.clock.SleptMs(), slept) << c.what;
        }
        const std::vector<uint16_t> want = !c.write && c.code == LINK_OK ? six : std::vector<uint16_t>(6, 9);
        EXPECT_EQ(std::vector<uint16_t>(w, w + 6), want) << c.what;   // data only from a good answer
    }
}

TEST(LineBroadcast, OneDatagramToAllUnitsAndTheSequenceStays)
{
    Rig rig;
    TinyMemory mem;
    TinyUnit all(rig.net.All(), kPort0, Serving(mem));
    ASSERT_TRUE(all.Bound());
    const uint8_t before = rig.comms->Line(0)->WriteSequence();
    std::vector<uint16_t> block(30, 0x0101);
    EXPECT_TRUE(rig.comms->WriteWords(255, 1, 30, "D000018", block.data()));
    for (int i = 0; i < 200 && all.FrameCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));   // delivery only, no fixed wait
    ASSERT_EQ(all.FrameCount(), 1u);
    EXPECT_EQ(all.Frames()[0].station(), 255);
    EXPECT_EQ(all.Frames()[0].count(), 30);
    EXPECT_EQ(rig.comms->Line(0)->WriteSequence(), before);
    EXPECT_EQ(rig.clock.SleptMs(), 0);   // nothing waited for

    // More than one frame cannot be broadcast: refused, nothing sent.
    std::vector<uint16_t> big(503, 1);
    EXPECT_FALSE(rig.comms->WriteWords(255, 1, 503, "D000018", big.data()));
    EXPECT_FALSE(rig.comms->ReadWords(255, 1, 1, "D000018", big.data()));
    EXPECT_EQ(all.FrameCount(), 1u);
}

TEST(LineSequence, BackToItsStartAfter256Reads)
{
    Rig rig;
    TinyMemory mem;
    TinyUnit unit(rig.Unit(1), kPort0, Serving(mem));
    const uint8_t start = rig.comms->Line(0)->ReadSequence();
    uint16_t w;
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(rig.comms->ReadWords(1, 1, 1, "R000000", &w)) << i;
    EXPECT_EQ(rig.comms->Line(0)->ReadSequence(), start);
    const auto frames = unit.Frames();
    ASSERT_EQ(frames.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(frames[i].seq(), (start + i) & 0xFF);
}

// A port another program holds: the open fails and the ports not opened are named, rising.
TEST(LineOpen, PortsThatCannotBeOpenedAreNamed)
{
    STCOMMUNICATION table {};
    table.Unit[1].Line = 2;                     // unit 2 on line 2 (port 5006), the rest on line 0
    table.Unit[2].Line = 3;                     // unit 3 on line 3 (port 5007)
    Rig rig(TLineOptions().Table(table));
    ASSERT_TRUE(rig.opened);
    rig.comms->CloseSockets();
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(5006);
    sa.sin_addr.s_addr = htonl(rig.net.Address(0, 1));
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    EXPECT_FALSE(rig.comms->OpenSockets());
    EXPECT_EQ(rig.comms->UnopenedPorts(), QStringLiteral("5006"));
    ::close(holder);
    EXPECT_TRUE(rig.comms->OpenSockets());
    EXPECT_EQ(rig.comms->UnopenedPorts(), QString());
}

TEST(LineGuard, DestinationsOutsideLoopbackAreRefused)
{
    LoopbackNet net;
    TLinkSettings s;
    s.LanAddress = "240.0.55.*";   // reserved space: never reachable
    s.LocalAddress = net.LocalAddress();
    FakeClock clock;
    TWinComms comms(s, clock);
    ASSERT_TRUE(comms.OpenSockets());
    TinyUnit watcher(net.Unit(3), kPort0);
    const uint64_t refused = SendPolicy::RefusedCount();
    uint16_t w = 1;
    EXPECT_FALSE(comms.ReadWords(3, 1, 1, "R000000", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_SEND);
    EXPECT_FALSE(comms.WriteWords(255, 1, 1, "D000000", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_SEND);
    EXPECT_EQ(SendPolicy::RefusedCount() - refused, 8u);   // four attempts each
    EXPECT_EQ(comms.Line(0)->LastDestination(), 0u);
    EXPECT_EQ(watcher.FrameCount(), 0u);

    TUdp raw;
    ASSERT_TRUE(raw.Open(0));
    EXPECT_FALSE(raw.Send("255.255.255.255", reinterpret_cast<const uint8_t *>("x"), 1));
    EXPECT_FALSE(raw.Send("127.0.0.300", reinterpret_cast<const uint8_t *>("x"), 1));
    EXPECT_FALSE(raw.Send("junk", reinterpret_cast<const uint8_t *>("x"), 1));
}

TEST(LineMap, UnitsRunOnTheirOwnLine)
{
    STCOMMUNICATION table{};
    table.Unit[6].Line = 2;
    Rig rig(TLineOptions().Table(table));
    ASSERT_TRUE(rig.opened);
    EXPECT_TRUE(rig.comms->IsLineOpen(0));
    EXPECT_FALSE(rig.comms->IsLineOpen(1));
    EXPECT_TRUE(rig.comms->IsLineOpen(2));
    EXPECT_FALSE(rig.comms->IsLineOpen(3));
    TinyMemory mem;
    mem.words[{'D', 1}] = 77;
    TinyUnit unit7(rig.Unit(7), 5006, Serving(mem));
    uint16_t w = 0;
    const uint8_t seq0 = rig.comms->Line(0)->ReadSequence(), seq2 = rig.comms->Line(2)->ReadSequence();
    ASSERT_TRUE(rig.comms->ReadWords(7, 1, 1, "D000001", &w));
    EXPECT_EQ(w, 77);
    EXPECT_EQ(rig.comms->Line(2)->ReadSequence(), uint8_t(seq2 + 1));
    EXPECT_EQ(rig.comms->Line(0)->ReadSequence(), seq0);
    rig.comms->CloseSockets();
    EXPECT_FALSE(rig.comms->IsLineOpen(2));
    EXPECT_FALSE(rig.comms->ReadWords(7, 1, 1, "D000001", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_SEND);
}

namespace {
// A receive thread's poll that holds the line until the fake clock reaches an end time.
class HeldPoll {
public:
    HeldPoll(TWinComms &comms, FakeClock &clock, int line, int64_t lengthMs) : clock_(clock)
    {
        end_ = clock.NowMs() + lengthMs;
        // A sleep that reaches the end of the poll returns only once the poll has ended, as it
        // would in real time.
        clock_.onSleep = [this](int64_t) {
            if (clock_.NowMs() >= end_)
                while (!ended_)
                    std::this_thread::yield();
        };
        thread_ = std::thread([this, &comms, line] {
            began_ = comms.BeginPoll(line);
            held_ = true;
            while (clock_.NowMs() < end_)
                std::this_thread::yield();
            openAtEnd_ = comms.IsLineOpen(line);
            if (began_)
                comms.EndPoll(line);
            ended_ = true;
        });
        while (!held_)
            std::this_thread::yield();
    }
    ~HeldPoll()
    {
        if (clock_.NowMs() < end_)
            clock_.Advance(end_ - clock_.NowMs());
        thread_.join();
        clock_.onSleep = {};
    }
    bool Began() const { return began_; }
    bool OpenAtEnd() const { return openAtEnd_; }

private:
    FakeClock &clock_;
    int64_t end_ = 0;
    std::atomic<bool> held_{false};
    std::atomic<bool> began_{false};
    std::atomic<bool> openAtEnd_{false};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};
}

TEST(LineHandOff, ScreenRequestWaitsForAPollOfTwoSeconds)
{
    Rig rig;
    TinyMemory mem;
    TinyUnit unit(rig.Unit(1), kPort0, Serving(mem));
    const int64_t t0 = rig.clock.NowMs();
    {
        HeldPoll poll(*rig.comms, rig.clock, 0, 2000);
        ASSERT_TRUE(poll.Began());
        EXPECT_TRUE(rig.comms->IsLinePolling(0));
        uint16_t w;
        EXPECT_TRUE(rig.comms->ReadWords(1, 1, 1, "R000000", &w));
        const int64_t waited = rig.clock.NowMs() - t0;
        EXPECT_GE(waited, 2000);
        EXPECT_LT(waited, 3000);
    }
    EXPECT_EQ(unit.FrameCount(), 1u);
}

TEST(LineHandOff, ScreenRequestGivesUpAfterThreeSecondsAndSendsNothing)
{
    Rig rig;
    TinyMemory mem;
    TinyUnit unit(rig.Unit(1), kPort0, Serving(mem));
    const int64_t t0 = rig.clock.NowMs();
    {
        HeldPoll poll(*rig.comms, rig.clock, 0, 3500);
        uint16_t w = 0;
        EXPECT_FALSE(rig.comms->WriteWords(1, 1, 1, "R000000", &w));
        EXPECT_EQ(TWinComms::LastCode(), -1);
        const int64_t waited = rig.clock.NowMs() - t0;
        EXPECT_GE(waited, 3000);
        EXPECT_LT(waited, 3500);
        EXPECT_FALSE(rig.comms->IsLineRequested(0));
    }
    EXPECT_EQ(unit.FrameCount(), 0u);
}

TEST(LineHandOff, PollDoesNotStartWhileAScreenHoldsTheLineAndSocketsCloseOnlyBetweenPolls)
{
    Rig rig;
    ASSERT_TRUE(rig.comms->AcquireLine(0));
    std::atomic<bool> began{true};
    std::thread poller([&] { began = rig.comms->BeginPoll(0); });
    poller.join();
    EXPECT_FALSE(began);
    rig.comms->ReleaseLine(0);
    ASSERT_TRUE(rig.comms->BeginPoll(0));
    rig.comms->EndPoll(0);

    const int64_t t0 = rig.clock.NowMs();
    std::unique_ptr<HeldPoll> poll = std::make_unique<HeldPoll>(*rig.comms, rig.clock, 0, 500);
    rig.comms->CloseSockets();   // waits for the poll to end
    EXPECT_FALSE(rig.comms->IsLineOpen(0));
    EXPECT_GE(rig.clock.NowMs() - t0, 500);
    EXPECT_TRUE(poll->OpenAtEnd());   // the socket stayed open for the whole poll
    poll.reset();
    EXPECT_TRUE(rig.comms->OpenSockets());
}

namespace {
// Command register and mailbox of a scripted unit.
struct HandshakeUnit {
    TinyMemory mem;
    int commandReads = 0;
    std::function<uint16_t(int read, uint16_t written)> commandAnswer;   // value shown on read n
    std::function<void(TinyMemory &)> mailboxHook;                      // runs after a mailbox write
    uint16_t written = 0;
    std::vector<Bytes> Serve(const SeenFrame &f)
    {
        if (f.write() && f.address() == 324 && f.bytes[10] == 'C')
            written = f.word(0), commandReads = 0;
        if (!f.write() && f.address() == 324 && f.bytes[10] == 'C' && commandAnswer)
            mem.words[{'C', 324}] = commandAnswer(++commandReads, written);
        auto out = mem.Serve(f);
        if (f.write() && f.address() == 214 && f.bytes[10] == 'C' && mailboxHook)
            mailboxHook(mem);
        return out;
    }
};
}

TEST(LineCommand, DoneRefusedAndBusy)
{
    Rig rig;
    HandshakeUnit hs;
    TinyUnit unit(rig.Unit(2), kPort0, [&](const SeenFrame &f) { return hs.Serve(f); });

    struct Case { const char *what; std::function<uint16_t(int, uint16_t)> answer; int result; int64_t minMs; int64_t maxMs; };
    const Case cases[] = {
        {"done after one busy read", [](int n, uint16_t c) { return n == 1 ? c : uint16_t(0); }, 0, 500, 600},
        {"done at once", [](int, uint16_t) { return uint16_t(0); }, 0, 400, 499},
        {"refused", [](int, uint16_t) { return uint16_t(7); }, 2, 400, 499},
        {"busy forever", [](int, uint16_t c) { return c; }, 1, 6400, 6500},
    };
    for (const Case &c : cases) {
        unit.Locked([&] { hs.commandAnswer = c.answer; });
        const int64_t t0 = rig.clock.NowMs();
        EXPECT_EQ(rig.comms->RunCommand(2, 3), c.result) << c.what;
        const int64_t took = rig.clock.NowMs() - t0;
        EXPECT_GE(took, c.minMs) << c.what;
        EXPECT_LE(took, c.maxMs) << c.what;
        EXPECT_EQ(unit.Locked([&] { return hs.written; }), 3) << c.what;
    }
    EXPECT_EQ(unit.Locked([&] { return hs.commandReads; }), 60);   // the busy case read 60 times

    Rig silent(TLineOptions().RetryCount(0).TimeoutMs(10));
    EXPECT_EQ(silent.comms->RunCommand(2, 3), 1);   // the write itself fails
}

TEST(LineMailbox, ReadWriteAndAStuckMailbox)
{
    Rig rig;
    HandshakeUnit hs;
    TinyUnit unit(rig.Unit(4), kPort0, [&](const SeenFrame &f) { return hs.Serve(f); });
    unit.Locked([&] { hs.mailboxHook = [](TinyMemory &m) {
        const uint16_t request = m.Get('C', 214), item = m.Get('C', 215);
        if (request == 1)
            for (uint32_t i = 0; i < 8; ++i)
                m.words[{'C', 216 + i}] = static_cast<uint16_t>(item * 100 + i);
        if (request == 1 || (request == 2 && item != 9))
            m.words[{'C', 214}] = 0;
    }; });
    uint16_t words[8] = {};
    ASSERT_TRUE(rig.comms->TransferMailboxItem(4, 3, 0, words));
    EXPECT_EQ(words[0], 300);
    EXPECT_EQ(words[7], 307);
    uint16_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(rig.comms->TransferSettingItem(4, 13, 1, data));
    EXPECT_EQ(unit.Locked([&] { return hs.mem.Get('C', 223); }), 8);
    EXPECT_EQ(unit.Locked([&] { return hs.mem.Get('C', 215); }), 13);
    EXPECT_FALSE(rig.comms->TransferMailboxItem(4, 9, 1, data));   // refused: status stays 2
    EXPECT_TRUE(rig.comms->TransferMailboxItem(4, 9, 5, data));    // unknown mode: nothing sent
    const size_t sent = unit.FrameCount();

    unit.Locked([&] { hs.mailboxHook = {}; });   // stuck: the status word stays 1
    uint16_t keep[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const int64_t t0 = rig.clock.NowMs();
    EXPECT_FALSE(rig.comms->TransferMailboxItem(4, 3, 0, keep));
    EXPECT_EQ(rig.clock.NowMs() - t0, 30);
    EXPECT_EQ(std::vector<uint16_t>(keep, keep + 8), std::vector<uint16_t>(8, 9));
    EXPECT_EQ(unit.FrameCount(), sent + 2);
}

// What the line trusts: answers only from the unit's address and the line's port, garbage from a
// unit dropped without stalling the line, sequence bytes that start anywhere, and the local
// address the lines bind to.
#include "BindAddress.h"
#include "FakeClock.h"
#include "LineRigOptions.h"
#include "LineTinyUnit.h"
#include "LoopbackNet.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>
#include <set>

namespace {
constexpr int kPort0 = 5004;

struct Rig {
    explicit Rig(const TLineOptions &o)
    {
        TLinkSettings s;
        s.RetryCount = o.retryCount;
        s.Timeout = o.timeoutMs;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        comms = std::make_unique<TWinComms>(s, clock);
        opened = comms->OpenSockets();
    }
    LoopbackNet net;
    FakeClock clock;
    std::unique_ptr<TWinComms> comms;
    bool opened = false;
};
}

TEST(LineTrust, ForgedAnswersFromAnotherPortOfTheUnitAreNeverTaken)
{
    Rig rig(TLineOptions().RetryCount(0).TimeoutMs(300));
    ASSERT_TRUE(rig.opened);
    TinyMemory mem;
    mem.words[{'R', 5}] = 0x0042;
    mem.words[{'D', 9}] = 0x0007;
    // The forger sits on the unit's own address, one port over, and answers every request first:
    // a read answer with words of its own, and an ACK for a write the unit refuses.
    TinyUnit forger(rig.net.Unit(3), 6000);
    ASSERT_TRUE(forger.Bound());
    std::atomic<bool> genuine{false};
    TinyUnit unit(rig.net.Unit(3), kPort0, [&](const SeenFrame &f) {
        forger.SendTo(rig.net.Pc(), kPort0,
                      f.write() ? Bytes{0x06, uint8_t(f.seq())} : ReadAnswer(f.station(), f.seq(), {0xBAD}));
        if (genuine)
            return mem.Serve(f);
        return f.write() ? std::vector<Bytes>{{0x15, uint8_t(f.seq())}} : std::vector<Bytes>{};
    });
    ASSERT_TRUE(unit.Bound());
    for (int round = 0; round < 4; ++round) {
        uint16_t w = 7;
        EXPECT_FALSE(rig.comms->ReadWords(3, 1, 1, "R000005", &w));
        EXPECT_EQ(TWinComms::LastCode(), LINK_TIMEOUT);
        EXPECT_EQ(w, 7);
        EXPECT_FALSE(rig.comms->WriteWords(3, 1, 1, "D000009", &w));
        EXPECT_EQ(TWinComms::LastCode(), LINK_NAK);
    }
    genuine = true;
    uint16_t w = 0;
    EXPECT_TRUE(rig.comms->ReadWords(3, 1, 1, "R000005", &w));
    EXPECT_EQ(w, 0x0042);
}

TEST(LineTrust, GarbageFromAUnitNeitherStallsTheLineNorSpoilsAnAnswer)
{
    // Every request makes unit 3 send a burst of garbage from its own address and port (and from
    // another port) before the answers, whichever unit was asked. Both units must still answer
    // every read with their own words, at the first attempt, and no error pause is waited.
    Rig rig(TLineOptions().RetryCount(3).TimeoutMs(5000));
    ASSERT_TRUE(rig.opened);
    TinyMemory mem3, mem4;
    for (uint32_t i = 0; i < 8; ++i) {
        mem3.words[{'R', 100 + i}] = uint16_t(0x3000 + i);
        mem4.words[{'R', 100 + i}] = uint16_t(0x4000 + i);
    }
    // Each script thread draws its own garbage: nothing shared between the units' threads.
    auto garbage = [](uint32_t &noise) {
        noise = noise * 1103515245u + 12345u;
        Bytes b(1 + (noise >> 3) % 40);
        for (uint8_t &x : b) {
            noise = noise * 1103515245u + 12345u;
            x = uint8_t(noise >> 16);
        }
        // Half of them look like frames: right start, broken length or sum.
        if (b.size() > 12 && (noise & 1)) {
            b[0] = b[1] = b[2] = 0x16;
            b[3] = 0x02;
        }
        return b;
    };
    TinyUnit other(rig.net.Unit(3), 6001);
    // Unit 3's own garbage goes out among its answers, from its own socket.
    auto withGarbage = [&](uint32_t seed, std::vector<Bytes> answers) {
        std::vector<Bytes> out;
        for (int i = 0; i < 40; ++i) {
            out.push_back(garbage(seed));
            other.SendTo(rig.net.Pc(), kPort0, garbage(seed));
        }
        out.insert(out.end(), answers.begin(), answers.end());
        return out;
    };
    auto unit3 = std::make_unique<TinyUnit>(rig.net.Unit(3), kPort0, [&](const SeenFrame &f) {
        return withGarbage(uint32_t(f.seq()) * 7919u + 1u, mem3.Serve(f));
    });
    TinyUnit *garbler = unit3.get();
    TinyUnit unit4(rig.net.Unit(4), kPort0, [&](const SeenFrame &f) {
        uint32_t seed = uint32_t(f.seq()) * 104729u + 3u;
        for (int i = 0; i < 40; ++i) {
            garbler->SendTo(rig.net.Pc(), kPort0, garbage(seed));
            other.SendTo(rig.net.Pc(), kPort0, garbage(seed));
        }
        return mem4.Serve(f);
    });
    ASSERT_TRUE(unit3->Bound() && unit4.Bound());
    for (int i = 0; i < 100; ++i) {
        for (int u : {3, 4}) {
            uint16_t w[8] = {};
            ASSERT_TRUE(rig.comms->ReadWords(u, 1, 8, "R000100", w)) << u << " " << i;
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(w[k], (u == 3 ? 0x3000 : 0x4000) + k) << u << " " << i;
        }
    }
    EXPECT_EQ(rig.comms->Line(0)->RevivalCount(), 0);
    EXPECT_EQ(rig.clock.SleptMs(), 0);

    // A unit that sends nothing but garbage fails with "Checksum" after its attempts, without
    // waiting the error pause between them.
    unit3->SetScript([&](const SeenFrame &f) { return withGarbage(uint32_t(f.seq()) + 11u, {}); });
    rig.comms->Line(0)->SetRetry(3, 200);
    uint16_t w = 0;
    EXPECT_FALSE(rig.comms->ReadWords(3, 1, 1, "R000100", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_CHECK);
    EXPECT_EQ(rig.clock.SleptMs(), 0);
}

TEST(LineTrust, ForgedLookAlikesFromTheUnitsOwnAddressAreDroppedAndTheTrueAnswerTaken)
{
    // A forger on the unit's own address and port gets its look-alike in before every true
    // answer. Dropped like garbage: the true answer is taken at the first attempt, no failure is
    // counted and no error pause waited.
    Rig rig(TLineOptions().RetryCount(2).TimeoutMs(5000));
    ASSERT_TRUE(rig.opened);
    TinyMemory mem;
    mem.words[{'R', 5}] = 0x0042;
    using Forge = std::function<Bytes(const SeenFrame &)>;
    struct Case { const char *what; bool write; Forge forge; };
    const std::vector<Case> cases = {
        {"read, wrong sequence", false, [](const SeenFrame &f) { return ReadAnswer(3, f.seq() + 1, {0xBAD}); }},
        {"read, wrong station", false, [](const SeenFrame &f) { return ReadAnswer(4, f.seq(), {0xBAD}); }},
        {"read, both wrong", false, [](const SeenFrame &f) { return ReadAnswer(4, f.seq() - 1, {0xBAD}); }},
        {"NAK, wrong sequence", true, [](const SeenFrame &f) { return Bytes{0x15, uint8_t(f.seq() + 1)}; }},
        {"ACK, wrong sequence", true, [](const SeenFrame &f) { return Bytes{0x06, uint8_t(f.seq() - 1)}; }},
    };
    const Case *current = nullptr;
    TinyUnit unit(rig.net.Unit(3), kPort0, [&](const SeenFrame &f) {
        std::vector<Bytes> out = mem.Serve(f);
        out.insert(out.begin(), current->forge(f));
        return out;
    });
    ASSERT_TRUE(unit.Bound());
    TWinSocket &line = *rig.comms->Line(0);
    for (const Case &c : cases) {
        unit.Locked([&] { current = &c; });
        const size_t frames = unit.FrameCount();
        const int32_t revivals = line.RevivalCount();
        const int64_t slept = rig.clock.SleptMs();
        uint16_t w = c.write ? 0x0077 : 0;
        EXPECT_TRUE(c.write ? rig.comms->WriteWords(3, 1, 1, "D000009", &w)
                            : rig.comms->ReadWords(3, 1, 1, "R000005", &w)) << c.what;
        EXPECT_EQ(TWinComms::LastCode(), LINK_OK) << c.what;
        if (c.write)
            EXPECT_EQ(unit.Locked([&] { return mem.Get('D', 9); }), 0x0077) << c.what;
        else
            EXPECT_EQ(w, 0x0042) << c.what;
        EXPECT_EQ(unit.FrameCount(), frames + 1) << c.what;   // one attempt
        EXPECT_EQ(line.RevivalCount(), revivals) << c.what;   // no failed attempt
        EXPECT_EQ(rig.clock.SleptMs(), slept) << c.what;      // no error pause
    }
}

TEST(LineTrust, SequenceBytesStartAtRandom)
{
    std::set<int> starts;
    for (int i = 0; i < 8; ++i) {
        TWinSocket line;
        starts.insert(line.ReadSequence());
        starts.insert(line.WriteSequence() + 256);
    }
    // Sixteen draws from 256 values each: all alike (or all 0) only when they are not random.
    EXPECT_GT(starts.size(), 4u);
}

TEST(LineTrust, BindAddressTable)
{
    auto iface = [](const char *address, int prefix, bool up = true) {
        TFixedAdapterSource s;
        TAdapterInfo i = s.Add(QStringLiteral("x"), 1, QString::fromLatin1(address), prefix);
        i.hasIpv4 = up;
        return i;
    };
    const std::vector<TAdapterInfo> pc = {iface("127.0.0.1", 24), iface("127.20.30.40", 16),
                                          iface("127.168.55.10", 24), iface("127.168.56.7", 24)};
    struct Case { const char *what; const char *local; int a, b, c; std::vector<TAdapterInfo> ifs; const char *want; };
    const Case cases[] = {
        {"setting given", "127.3.0.1", 127, 168, 55, pc, "127.3.0.1"},
        {"setting with blanks", " 127.9.0.1 ", 127, 168, 55, pc, "127.9.0.1"},
        {"the PC's address on the units' network", "", 127, 168, 55, pc, "127.168.55.10"},
        {"another units' network", "", 127, 168, 56, pc, "127.168.56.7"},
        {"a wide network holds it", "", 127, 20, 99, pc, "127.20.30.40"},
        {"no interface on it", "", 127, 16, 1, pc, ""},
        {"interface without IPv4", "", 127, 168, 55, {iface("127.168.55.10", 24, false)}, ""},
        {"narrowest of two", "", 127, 20, 30, {iface("127.20.1.1", 16), iface("127.20.30.9", 24)}, "127.20.30.9"},
        {"no address set", "", -1, -1, -1, pc, ""},
        {"no interfaces", "", 127, 168, 55, {}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseBindAddress(QString::fromLatin1(c.local), c.a, c.b, c.c, c.ifs), c.want) << c.what;
}

TEST(LineTrust, EmptyLocalAddressBindsToThePcOnTheUnitsNetwork)
{
    LoopbackNet net;
    TFixedAdapterSource adapters;
    adapters.Add(QStringLiteral("eth9"), 2, QStringLiteral("127.0.99.1"), 24);   // never a rig's network
    adapters.Add(QStringLiteral("lo9"), 1, QString::fromStdString(net.Pc()), 16);
    TLinkSettings s;
    s.LanAddress = net.LanAddress();
    FakeClock clock;
    TWinComms comms(s, clock);
    comms.SetAdapterSource(&adapters);
    ASSERT_TRUE(comms.OpenSockets());
    EXPECT_EQ(comms.Line(0)->BoundAddress(), net.Address(0, 1));
    TinyMemory mem;
    mem.words[{'R', 1}] = 0x0101;
    TinyUnit unit(net.Unit(2), kPort0, [&](const SeenFrame &f) { return mem.Serve(f); });
    uint16_t w = 0;
    EXPECT_TRUE(comms.ReadWords(2, 1, 1, "R000001", &w));
    EXPECT_EQ(w, 0x0101);
}

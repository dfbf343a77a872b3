// The link against the emulated units over loopback: the frames on the wire, what every
// misbehaviour of a unit gives, retries, broadcast, the command register and the mailbox.
#include "FakeClock.h"
#include "LineRigOptions.h"
#include "LoopbackNet.h"
#include "Sanitizers.h"
#include "SendPolicy.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {
using unitemu::UnitFaults;

// Takes the text two characters at a time and skips single blanks between pairs: "16 02" gives
// 0x16, 0x02. An empty text gives an empty vector, and std::stoi throws on a pair that does not
// begin with a hex digit.
std::vector<uint8_t> Hex(const char *text)
{
    std::vector<uint8_t> out;
    for (const char *p = text; p[0] && p[1];) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// Emulated units 127.<t>.55.n and the PC at 127.<t>.0.1 (a network the rig claims), both on one
// fake clock.
struct EmuRig {
    // The emulator is started before the sockets open. A constructor cannot use ASSERT_*, so both
    // results are kept in started and opened for the test to check before it goes on.
    explicit EmuRig(std::vector<int> units, const TLineOptions &o = TLineOptions())
    {
        unitemu::EmulatorConfig cfg;
        cfg.net = net.Net();
        cfg.units = std::move(units);
        cfg.clock = &clock;
        started = emu.Start(cfg, &error);
        TLinkSettings s;
        s.RetryCount = o.retryCount;
        s.Timeout = o.timeoutMs;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        s.Communication = o.table;
        comms = std::make_unique<TWinComms>(s, clock);
        opened = comms->OpenSockets();
    }
    ~EmuRig()
    {
        // The PC side goes first, so its sockets are gone before the units stop answering.
        comms.reset();
        emu.Stop();
    }
    // Frames the unit received (requests), in order.
    std::vector<std::vector<uint8_t>> Requests(int unit) const
    {
        std::vector<std::vector<uint8_t>> out;
        // The log mixes all units and both directions. The filter keeps what one unit was sent,
        // and the copies stay valid when the log grows or is cleared.
        for (const auto &e : emu.FrameLog())
            if (e.unit == unit && !e.outgoing)
                out.push_back(e.bytes);
        return out;
    }
    // The order of the members matters: the emulator is given a pointer to clock, and members are
    // destroyed in reverse order, so clock has to stand before emu and comms.
    LoopbackNet net;
    FakeClock clock;
    unitemu::UnitEmulator emu;
    std::unique_ptr<TWinComms> comms;
    std::string error;
    bool started = false;
    bool opened = false;
};
}

TEST(LineEmulator, ExampleFramesAndTheUnitsWords)
{
    EmuRig rig({3, 5});
    ASSERT_TRUE(rig.started) << rig.error;
    ASSERT_TRUE(rig.opened);
    rig.comms->Line(0)->SetSequences(0, 0);   // the example frames' sequence bytes
    uint16_t words[6] = {};
    ASSERT_TRUE(rig.comms->ReadWords(3, 1, 6, "R047210", words));
    ASSERT_FALSE(rig.Requests(3).empty());
    EXPECT_EQ(rig.Requests(3)[0], Hex("16 16 16 02 03 37 00 00 08 52 52 00 00 B8 6A 00 06 03 13"));
    EXPECT_EQ(std::vector<uint16_t>(words, words + 6), rig.emu.Unit(3).ReadWords('R', 47210, 6));

    const uint16_t one = 1;
    // Seven writes move the write sequence from 0 to 7, so that the eighth frame carries the
    // example's 07. They go to D000100 and leave D000000 for the frame that is checked.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(rig.comms->WriteWords(5, 1, 1, "D000100", &one));
    ASSERT_TRUE(rig.comms->WriteWords(5, 1, 1, "D000000", &one));
    // Exactly eight requests also shows that no write was repeated; a retry would shift index 7 to
    // another frame.
    ASSERT_EQ(rig.Requests(5).size(), 8u);
    EXPECT_EQ(rig.Requests(5)[7], Hex("16 16 16 02 05 37 07 00 0A 57 44 00 00 00 00 00 01 00 01 03 EF"));
    EXPECT_EQ(rig.emu.Unit(5).ReadWord('D', 0), 1);

    // 503 words: two frames at rising addresses with one sequence byte, and back again.
    std::vector<uint16_t> out(503), in(503);
    // Each word has its own value, 0x4000 to 0x41F6, so a swapped, lost or doubled word shows in
    // the comparison.
    for (int i = 0; i < 503; ++i)
        out[i] = static_cast<uint16_t>(0x4000 + i);
    // Without clearing, the example read above would stand at index 0 and shift the frames looked
    // at below.
    rig.emu.ClearFrameLog();
    // One frame carries at most 502 words, so 503 is the smallest count that needs a second one:
    // 502 + 1.
    ASSERT_TRUE(rig.comms->WriteWords(3, 1, 503, "R100000", out.data()));
    ASSERT_TRUE(rig.comms->ReadWords(3, 1, 503, "R100000", in.data()));
    EXPECT_EQ(in, out);
    const auto frames = rig.Requests(3);
    // Two write frames followed by two read requests, so indexes 0 and 1 are the writes.
    ASSERT_EQ(frames.size(), 4u);
    // Byte 6 is the sequence byte, and bytes 15 and 16 are the word count with the high byte
    // first.
    EXPECT_EQ(frames[0][6], frames[1][6]);
    EXPECT_EQ(frames[1][16], 1);   // second frame: one word
    // The last word, 100000 + 502, travelled alone in the second frame, so this proves that
    // frame's start address.
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('R', 100502), out[502]);
}

TEST(LineEmulator, EveryMisbehaviourGivesItsCode)
{
    // With no retries a call makes one attempt, and its code is that of the fault and not of a
    // later attempt.
    EmuRig rig({3}, TLineOptions().RetryCount(0));
    ASSERT_TRUE(rig.started) << rig.error;
    struct Case {
        const char *what;
        std::function<void(UnitFaults &)> fault;
        bool write;
        int code;
    };
    // An answer from a foreign address counts as no answer at all, hence the same code as for an
    // offline unit. The count of 100 is far more than the single attempt uses up.
    const std::vector<Case> cases = {
        {"good read", [](UnitFaults &) {}, false, LINK_OK},
        {"bad checksum", [](UnitFaults &f) { f.badChecksum.next = 100; }, false, LINK_CHECK},
        {"L = 2n + 2", [](UnitFaults &f) { f.badLength.next = 100; }, false, LINK_CHECK},
        {"wrong sequence", [](UnitFaults &f) { f.wrongSequence.next = 100; }, false, LINK_SEQUENCE},
        {"wrong station", [](UnitFaults &f) { f.wrongStation.next = 100; }, false, LINK_STATION},
        {"answer from elsewhere", [](UnitFaults &f) { f.otherAddress.next = 100; }, false, LINK_TIMEOUT},
        {"offline", [](UnitFaults &f) { f.offline = true; }, false, LINK_TIMEOUT},
        {"good write", [](UnitFaults &) {}, true, LINK_OK},
        {"NAK", [](UnitFaults &f) { f.nakAllWrites = true; }, true, LINK_NAK},
        {"ACK of another sequence", [](UnitFaults &f) { f.wrongSequence.next = 100; }, true, LINK_SEQUENCE},
    };
    for (const Case &c : cases) {
        // EditFaults changes only the fields its function touches, so what is left of the previous
        // case's 100 must be cleared first.
        rig.emu.Unit(3).SetFaults({});
        rig.emu.Unit(3).EditFaults(c.fault);
        uint16_t w[4] = {1, 2, 3, 4};
        const bool ok = c.write ? rig.comms->WriteWords(3, 1, 4, "R200000", w)
                                : rig.comms->ReadWords(3, 1, 4, "R200000", w);
        EXPECT_EQ(ok, c.code == LINK_OK) << c.what;
        // LastCode is static and tells of the latest call, so it has to be read before anything
        // else uses the link.
        EXPECT_EQ(TWinComms::LastCode(), c.code) << c.what;
    }
}

TEST(LineEmulator, SilentUnitRetriesAndARevival)
{
    // Two retries mean three attempts per frame, which is why the silent unit counts three ignored
    // requests below.
    EmuRig rig({6}, TLineOptions().RetryCount(2).TimeoutMs(100));
    ASSERT_TRUE(rig.started) << rig.error;
    rig.emu.Unit(6).EditFaults([](UnitFaults &f) { f.offline = true; });
    uint16_t w = 0;
    EXPECT_FALSE(rig.comms->ReadWords(6, 1, 1, "D000001", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_TIMEOUT);
    EXPECT_EQ(rig.emu.Unit(6).Stats().offlineIgnored, 3u);
    // Three attempts together sleep at least 1500 ms on the fake clock, although the timeout is
    // set to only 100 ms.
    EXPECT_GE(rig.clock.SleptMs(), 3 * 500);

    rig.emu.Unit(6).SetFaults({});
    // Only the first answer is lost, so the retry succeeds and counts as one revival. The total of
    // 1 also shows that the failed call above, which ended without any answer, added none.
    rig.emu.Unit(6).EditFaults([](UnitFaults &f) { f.dropAnswer.next = 1; });
    EXPECT_TRUE(rig.comms->ReadWords(6, 1, 1, "D000001", &w));
    EXPECT_EQ(rig.comms->Line(0)->RevivalCount(), 1);
}

TEST(LineEmulator, LateAnswersAreNeverStoredAsData)
{
    EmuRig rig({2}, TLineOptions().TimeoutMs(100));
    ASSERT_TRUE(rig.started) << rig.error;
    // 1004 words are two full frames of 502. The late first answer is then exactly as long as the
    // awaited second one, and its length cannot give it away.
    std::vector<uint16_t> pattern(1004);
    for (int i = 0; i < 1004; ++i)
        pattern[i] = static_cast<uint16_t>(0x2000 + i);
    // The pattern is put straight into the unit's memory, so the expected words do not depend on
    // the line under test.
    ASSERT_TRUE(rig.emu.Unit(2).WriteWords('R', 300000, pattern));
    // Answers held back and sent just before the next one: frames of one size in one call.
    for (int late = 1; late <= 3; ++late) {
        rig.emu.Unit(2).SetFaults({});
        rig.emu.Unit(2).EditFaults([late](UnitFaults &f) { f.lateAnswer.next = late; });
        std::vector<uint16_t> got(1004, 0);
        const bool ok = rig.comms->ReadWords(2, 1, 1004, "R300000", got.data());
        // Both outcomes are allowed, since retries may or may not make up for the delay. What must
        // not happen is success with wrong words, or failure with the code LINK_OK.
        if (ok)
            EXPECT_EQ(got, pattern) << late;
        else
            EXPECT_NE(TWinComms::LastCode(), LINK_OK);
    }
    // A good call after all of it still reads the right words.
    rig.emu.Unit(2).SetFaults({});
    std::vector<uint16_t> got(1004, 0);
    ASSERT_TRUE(rig.comms->ReadWords(2, 1, 1004, "R300000", got.data()));
    EXPECT_EQ(got, pattern);
}

TEST(LineEmulator, BroadcastReachesEveryUnitWithoutAnAnswer)
{
    EmuRig rig({1, 2, 3});
    ASSERT_TRUE(rig.started) << rig.error;
    // A broadcast must leave the write sequence as it was, since no unit sends back an
    // acknowledgement to match it with.
    const uint8_t before = rig.comms->Line(0)->WriteSequence();
    std::vector<uint16_t> block(30);
    for (int i = 0; i < 30; ++i)
        block[i] = static_cast<uint16_t>(100 + i);
    ASSERT_TRUE(rig.comms->WriteWords(255, 1, 30, "D000018", block.data()));
    EXPECT_EQ(rig.comms->Line(0)->WriteSequence(), before);
    // The broadcast gets no answer; reads of one unit afterwards find it applied (the emulator
    // may take the read first when both arrive together).
    uint16_t w = 0;
    // The poll looks at the last word of the block: D000047 is 18 + 29 and holds 100 + 29 = 129.
    // The limit of 50 reads ends the loop if the broadcast is never applied.
    for (int i = 0; i < 50 && w != 129; ++i)
        ASSERT_TRUE(rig.comms->ReadWords(3, 1, 1, "D000047", &w));
    EXPECT_EQ(w, 129);
    EXPECT_EQ(rig.emu.BroadcastFramesIn(), 1u);
    for (int u : {1, 2, 3})
        EXPECT_EQ(rig.emu.Unit(u).ReadWords('D', 18, 30), block) << u;
    // The answers to the polling reads are logged under their own unit, 1 to 3, so an outgoing
    // entry for unit 0 could only belong to the broadcast.
    for (const auto &e : rig.emu.FrameLog())
        EXPECT_FALSE(e.outgoing && e.unit == 0) << "an answer to a broadcast";
}

TEST(LineEmulator, CommandRegisterDoneRefusedBusy)
{
    EmuRig rig({4});
    ASSERT_TRUE(rig.started) << rig.error;
    unitemu::EmulatedUnit &unit = rig.emu.Unit(4);
    struct Case { const char *what; int delayMs; std::function<void(UnitFaults &)> fault; int result; int64_t minMs, maxMs; };
    // The time ranges fit a first look after 400 ms and further looks 100 ms apart. A command that
    // needs 450 ms is still busy at 400 and found done at 500; one that never ends is given up at
    // 400 + 60 * 100 = 6400 ms. Results are 0 for done, 1 for still busy and 2 for refused.
    const std::vector<Case> cases = {
        {"done within the first wait", 100, [](UnitFaults &) {}, 0, 400, 499},
        {"busy once, then done", 450, [](UnitFaults &) {}, 0, 500, 599},
        {"refused", 100, [](UnitFaults &f) { f.refuseCommands = {3}; }, 2, 400, 499},
        {"never finishes", 100, [](UnitFaults &f) { f.commandBusyForever = true; }, 1, 6400, 6500},
    };
    for (const Case &c : cases) {
        // The behaviour is read, changed and set again, so that only the delay differs from the
        // unit's own values.
        unitemu::UnitBehaviour b = unit.Behaviour();
        b.commandDelayMs = c.delayMs;
        unit.SetBehaviour(b);
        unit.SetFaults({});
        unit.EditFaults(c.fault);
        // The clock runs on from case to case, so each case measures from its own start.
        const int64_t t0 = rig.clock.NowMs();
        EXPECT_EQ(rig.comms->RunCommand(4, 3), c.result) << c.what;
        const int64_t took = rig.clock.NowMs() - t0;
        EXPECT_GE(took, c.minMs) << c.what;
        EXPECT_LE(took, c.maxMs) << c.what;
    }
}

TEST(LineEmulator, MailboxItemsAndAStuckMailbox)
{
    EmuRig rig({7});
    ASSERT_TRUE(rig.started) << rig.error;
    uint16_t item3[8] = {};
    // The third argument gives the direction: 0 fetches the item into the array, 1 sends the array
    // to the unit.
    ASSERT_TRUE(rig.comms->TransferMailboxItem(7, 3, 0, item3));
    EXPECT_EQ(item3[0], 127);
    EXPECT_EQ(item3[1], rig.net.T());
    EXPECT_EQ(item3[2], 55);
    // The port comes with its two bytes exchanged: 5004 is 0x138C, so the word is 0x8C13.
    EXPECT_EQ(item3[3], uint16_t((5004 << 8) | (5004 >> 8)) & 0xFFFF);

    uint16_t memo[8] = {0x4241, 0x4443, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020, 0x2020};
    ASSERT_TRUE(rig.comms->TransferSettingItem(7, 13, 1, memo));
    uint16_t back[8] = {};
    // Written through one method and fetched through the other, which shows that both reach the
    // same item.
    ASSERT_TRUE(rig.comms->TransferMailboxItem(7, 13, 0, back));
    EXPECT_EQ(std::vector<uint16_t>(back, back + 8), std::vector<uint16_t>(memo, memo + 8));

    rig.emu.Unit(7).EditFaults([](UnitFaults &f) { f.refuseItems = {20}; });
    EXPECT_FALSE(rig.comms->TransferMailboxItem(7, 20, 1, memo));

    rig.emu.Unit(7).SetFaults({});
    rig.emu.Unit(7).EditFaults([](UnitFaults &f) { f.mailboxBusyForever = true; });
    // The nines make any change visible: a failed fetch has to leave the caller's array alone.
    uint16_t keep[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(rig.comms->TransferMailboxItem(7, 3, 0, keep));
    EXPECT_EQ(std::vector<uint16_t>(keep, keep + 8), std::vector<uint16_t>(8, 9));
}

TEST(LineEmulator, NothingLeavesForAnAddressOutsideLoopback)
{
    EmuRig rig({3});
    ASSERT_TRUE(rig.started) << rig.error;
    TLinkSettings s;
    s.LanAddress = "240.0.55.*";   // reserved space: never reachable
    // The rig's own link already uses 127.<t>.0.1, so this second one takes another local address.
    s.LocalAddress = QStringLiteral("127.%1.0.2").arg(rig.net.T());
    TWinComms outside(s, rig.clock);
    ASSERT_TRUE(outside.OpenSockets());
    // The counter is static and may already stand above zero, so the test compares it with its
    // value before the call. Retries may each be refused, hence "greater" and not "one more".
    const uint64_t refused = SendPolicy::RefusedCount();
    uint16_t w = 5;
    EXPECT_FALSE(outside.WriteWords(3, 1, 1, "D000000", &w));
    EXPECT_EQ(TWinComms::LastCode(), LINK_SEND);
    EXPECT_GT(SendPolicy::RefusedCount(), refused);
    EXPECT_TRUE(rig.emu.FrameLog().empty());
    // The emulator runs only as a witness: its log stays empty and its word keeps the value 0.
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('D', 0), 0);
}

TEST(LineEmulator, LinkCliReadsAndWritesTheUnitsWords)
{
    if (kStartsNoProcessUnderTsan)
        GTEST_SKIP() << "starts varomek-linkcli, which ThreadSanitizer's clone() cannot";
    LoopbackNet net;
    unitemu::UnitEmulator emu;
    unitemu::EmulatorConfig cfg;
    // No clock is set here, unlike in EmuRig: the program runs as a process of its own and cannot
    // share a fake clock object.
    cfg.net = net.Net();
    cfg.units = {3};
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    ASSERT_TRUE(emu.Unit(3).WriteWords('R', 47210, {5, 3, 0, 2, 2, 0}));

    QTemporaryDir folder;
    QFile settings(folder.filePath("varomek.din"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                       .arg(net.LanAddress(), net.LocalAddress())
                       .toLatin1());
    // Closing flushes the text to disk; the program started below has to find the whole file.
    settings.close();
    auto run = [&](const QStringList &args, QString *out) {
        QProcess p;
        p.start(VAROMEK_LINKCLI, QStringList{"--folder", folder.path()} + args);
        // A program that does not start or does not end within 30 s gives -1, which none of the
        // checks below accepts.
        if (!p.waitForFinished(30000))
            return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString out;
    ASSERT_EQ(run({"read", "3", "R047210", "6"}, &out), 0);
    EXPECT_EQ(out, "R047210      5 0x0005\nR047211      3 0x0003\nR047212      0 0x0000\n"
                   "R047213      2 0x0002\nR047214      2 0x0002\nR047215      0 0x0000\n");
    // Values may be hex with 0x or plain decimal, and go to rising addresses: 0x1234 to R047212,
    // 77 to R047213.
    ASSERT_EQ(run({"write", "3", "R047212", "0x1234", "77"}, &out), 0);
    EXPECT_EQ(emu.Unit(3).ReadWords('R', 47212, 2), (std::vector<uint16_t>{0x1234, 77}));
    EXPECT_EQ(run({"read", "33", "R047210", "6"}, &out), 2);   // no such unit: nothing sent
    emu.Stop();
}

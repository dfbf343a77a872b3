// The I/V amplifier calibration and the servo amplifier transfers against the emulated unit: the
// words of every mode, the stored items and their check bytes, the pass-through that is closed
// whatever happened, and the older and newer units of the torque window.
#include "AmplifierRecords.h"
#include "MaintenanceRecords.h"
#include "TransferJob.h"
#include "TransferRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

using unitemu::UnitFaults;

namespace {
std::vector<std::string> Texts(const std::vector<TSentFrame> &frames)
{
    std::vector<std::string> out;
    for (const auto &f : frames)
        out.push_back(f.text);
    return out;
}

STAMPCALDATA SampleCalibration()
{
    STAMPCALDATA d{};
    const float ranges[4] = {12.5f, 25.0f, 50.0f, 400.0f};
    const int16_t hard[4] = {100, 200, 300, 2000};
    const uint8_t gains[4] = {10, 20, 30, 40};
    const float softs[4] = {0.25f, -0.5f, 0.75f, 1.5f};
    for (int c = 0; c < 4; ++c) {
        d.Channel[c].Range = ranges[c];
        d.Channel[c].HardOffset = hard[c];
        d.Channel[c].Gain = gains[c];
        d.Channel[c].Check = 0x5A;           // the caller's check bytes are not used by a store
        d.Channel[c].SoftOffset = softs[c];
    }
    d.ChannelNo = 3;
    return d;
}

// The six words of an entry as the unit keeps it.
std::vector<uint16_t> EntryWords(const STAMPCHANNEL &e)
{
    const auto r = static_cast<uint32_t>(static_cast<int32_t>(e.Range * 65536.0));
    const auto s = static_cast<uint32_t>(static_cast<int32_t>(e.SoftOffset * 65536.0));
    return {uint16_t(r >> 16), uint16_t(r), uint16_t(e.HardOffset), uint16_t((e.Gain << 8) | e.Check),
            uint16_t(s >> 16), uint16_t(s)};
}

double Q16(uint16_t hi, uint16_t lo) { return static_cast<int32_t>((uint32_t(hi) << 16) | lo) / 65536.0; }
}

TEST(AmplifierTransfer, ByteSum6KeepsTheLowEightBits)
{
    const struct {
        uint8_t bytes[6];
        uint8_t sum;
    } cases[] = {{{1, 2, 3, 4, 5, 6}, 21}, {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFA}, {{0, 0, 0, 0, 0, 0}, 0},
                 {{0x80, 0x80, 0, 0, 0, 1}, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(TWinComms::ByteSum6(c.bytes), c.sum) << int(c.sum);
}

TEST(AmplifierTransfer, StoreWritesTheThreeItemsFromOneBufferWithTheirCheckBytes)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::UnitBehaviour b;
    b.verifyCheckBytes = true;                 // the unit refuses an entry whose check byte is off
    rig.emu.Unit(1).SetBehaviour(b);
    const STAMPCALDATA d = SampleCalibration();
    STAMPCALDATA sent = d;
    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &sent, 4, 2));
    EXPECT_EQ(std::memcmp(&sent, &d, sizeof d), 0);
    EXPECT_EQ(MailboxItemsWritten(rig.emu), (std::vector<int>{9, 10, 4}));

    const auto i9 = rig.emu.Unit(1).MailboxItem(9), i10 = rig.emu.Unit(1).MailboxItem(10),
               i4 = rig.emu.Unit(1).MailboxItem(4);
    // U range 12.5 = 0x000C8000, hard offset 100: check 0x0C + 0x80 + 0x64 = 0xF0, gain 10.
    EXPECT_EQ(std::vector<uint16_t>(i9.begin(), i9.begin() + 4), (std::vector<uint16_t>{0x000C, 0x8000, 100, 0x0AF0}));
    EXPECT_EQ(i9[7] >> 8, 20);                 // W phase gain
    EXPECT_EQ(std::vector<uint16_t>(i10.begin() + 4, i10.end()), std::vector<uint16_t>(i9.begin() + 4, i9.end()));
    EXPECT_EQ(i10[0], 50);                     // DC current range 50
    EXPECT_EQ(i4[0], 400);                     // DC voltage range 400
    EXPECT_EQ(Q16(i4[4], i4[5]), 1.5);         // its soft offset
    EXPECT_EQ(std::vector<uint16_t>(i4.begin() + 6, i4.end()), std::vector<uint16_t>(i9.begin() + 6, i9.end()));

    // A capacity outside 0..3 or a range without a 16.16 form: nothing is sent.
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferAmpCalibration(1, &sent, 4, 4));
    STAMPCALDATA huge = d;
    huge.Channel[AMP_DC_CURRENT].Range = 1.0e6f;
    EXPECT_FALSE(rig.comms->TransferAmpCalibration(1, &huge, 4, 0));
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

TEST(AmplifierTransfer, LiveWriteCommitsOneChannelOrAllFourAndTheMonitorFollows)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    STAMPCALDATA d = SampleCalibration();

    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &d, 2, 3));
    auto frames = SentFrames(rig.emu);
    ASSERT_EQ(Texts(frames), (std::vector<std::string>{"W C000380 25"}));
    EXPECT_EQ(frames[0].words.back(), 3);
    EXPECT_EQ(std::vector<uint16_t>(frames[0].words.begin() + 12, frames[0].words.begin() + 18),
              EntryWords(d.Channel[AMP_DC_CURRENT]));
    const auto dc = u.AppliedCalibration(AMP_DC_CURRENT);
    EXPECT_EQ(std::vector<uint16_t>(dc.begin(), dc.end()), EntryWords(d.Channel[AMP_DC_CURRENT]));
    const auto uPhase = u.AppliedCalibration(AMP_U_CURRENT);
    EXPECT_NE(std::vector<uint16_t>(uPhase.begin(), uPhase.end()), EntryWords(d.Channel[AMP_U_CURRENT]));
    EXPECT_EQ(u.ReadWord('C', 404), 0);        // taken

    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &d, 2, 0));
    frames = SentFrames(rig.emu);
    ASSERT_EQ(Texts(frames), (std::vector<std::string>{"W C000380 24", "W C000404 1", "W C000404 1", "W C000404 1",
                                                       "W C000404 1"}));
    for (uint16_t c = 1; c <= 4; ++c) {
        EXPECT_EQ(frames[c].words, (std::vector<uint16_t>{c}));
        const auto applied = u.AppliedCalibration(c - 1);
        EXPECT_EQ(std::vector<uint16_t>(applied.begin(), applied.end()), EntryWords(d.Channel[c - 1])) << c;
    }
    EXPECT_EQ(u.Stats().channelCommits, 5u);

    // The monitor now follows the settings in use: DC current 0.0125 x range x gain / 100 +
    // hard offset / 1000 + soft offset.
    rig.emu.ClearFrameLog();
    STAMPCALDATA m{};
    m.ChannelNo = 9;
    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &m, 0, 0));
    EXPECT_NEAR(m.Monitor[AMP_DC_CURRENT], 0.0125 * 50.0 * 0.30 + 0.300 + 0.75, 0.06);
    EXPECT_NEAR(m.Monitor[AMP_DC_VOLTAGE], 0.12 * 400.0 * 0.40 + 2.000 + 1.5, 0.06);
    EXPECT_FLOAT_EQ(m.SoftOffsetMonitor[AMP_W_CURRENT], -0.5f);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(m.Channel[c].Range, d.Channel[c].Range) << c;
        EXPECT_EQ(m.Channel[c].HardOffset, d.Channel[c].HardOffset) << c;
        EXPECT_EQ(m.Channel[c].Gain, d.Channel[c].Gain) << c;
        EXPECT_FLOAT_EQ(m.Channel[c].SoftOffset, d.Channel[c].SoftOffset) << c;
    }
    EXPECT_EQ(m.ChannelNo, 9);
    frames = SentFrames(rig.emu);
    ASSERT_EQ(Texts(frames), (std::vector<std::string>{"W C000365 1", "R C000366 38", "W C000365 1"}));
    EXPECT_EQ(frames[0].words, (std::vector<uint16_t>{1}));
    EXPECT_EQ(frames[2].words, (std::vector<uint16_t>{0}));

    // Channel 5 does not exist: nothing is sent.
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferAmpCalibration(1, &d, 2, 5));
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

TEST(AmplifierTransfer, MonitorAndStoredReadsLeaveTheRecordAloneOnFailure)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    const STAMPCALDATA before = SampleCalibration();

    // The monitor block does not come: the record stays, the switch stays at 1.
    STAMPCALDATA d = before;
    u.EditFaults([](UnitFaults &f) { f.badChecksum.next = 100; });
    EXPECT_FALSE(rig.comms->TransferAmpCalibration(1, &d, 0, 0));
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
    EXPECT_EQ(u.ReadWord('C', 365), 1);
    u.SetFaults({});

    // Stored settings of capacity 2: the current channels' soft offsets 0, the DC voltage soft
    // offset from item 4, the monitor values cleared.
    uint16_t item4[8];
    ASSERT_TRUE(rig.comms->TransferMailboxItem(1, 4, 0, item4));
    item4[4] = 0x0001;
    item4[5] = 0x8000;                          // 1.5
    ASSERT_TRUE(rig.comms->TransferMailboxItem(1, 4, 1, item4));
    d = before;
    d.Monitor[0] = 7.0f;
    d.SoftOffsetMonitor[1] = 3.0f;
    ASSERT_TRUE(rig.comms->TransferAmpCalibration(1, &d, 3, 2));
    EXPECT_FLOAT_EQ(d.Channel[AMP_U_CURRENT].Range, 30.0f);    // the emulator's items 9, 10, 4
    EXPECT_EQ(d.Channel[AMP_U_CURRENT].HardOffset, 3);
    EXPECT_EQ(d.Channel[AMP_W_CURRENT].HardOffset, -2);
    EXPECT_FLOAT_EQ(d.Channel[AMP_DC_CURRENT].Range, 60.0f);
    EXPECT_FLOAT_EQ(d.Channel[AMP_DC_VOLTAGE].Range, 400.0f);
    EXPECT_EQ(d.Channel[AMP_DC_VOLTAGE].Gain, 100);
    EXPECT_EQ(d.Channel[AMP_DC_VOLTAGE].Check, u.MailboxItem(4)[3] & 0xFF);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(d.Channel[c].SoftOffset, 0.0f) << c;
    EXPECT_FLOAT_EQ(d.Channel[AMP_DC_VOLTAGE].SoftOffset, 1.5f);
    EXPECT_EQ(d.Monitor[0], 0.0f);
    EXPECT_EQ(d.SoftOffsetMonitor[1], 0.0f);
    EXPECT_EQ(d.ChannelNo, 3);

    d = before;
    u.EditFaults([](UnitFaults &f) { f.refuseItems = {10}; });
    EXPECT_FALSE(rig.comms->TransferAmpCalibration(1, &d, 3, 2));
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
}

// A poll that asks for the line during the monitor's 10 ms wait gets it only after the switch
// is back at 0: the read right after the wait never waits behind a poll's visit.
TEST(AmplifierTransfer, MonitorKeepsItsLineFromTheSwitchToItsReset)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    const int line = rig.comms->LineOfUnit(1);
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<bool> pollTried{false}, pollDone{false}, pollStarted{false};
    std::thread poller;
    rig.clock.onSleep = [&](int64_t) {
        if (std::this_thread::get_id() != main) {
            pollTried = true;   // refused at least once: it waits for its turn
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        if (pollStarted.exchange(true))
            return;
        poller = std::thread([&] {
            if (rig.comms->BeginPollWaiting(line, 600000)) {
                uint16_t w = 0;
                rig.comms->Line(line)->ReadWords(1, 1, "R000024", &w, 1);
                rig.comms->EndPoll(line);
            }
            pollDone = true;
        });
        // Until the poll has either run or been refused once.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pollTried && !pollDone && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    rig.emu.ClearFrameLog();
    STAMPCALDATA d{};
    const bool read = rig.comms->TransferAmpCalibration(1, &d, 0, 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pollStarted && !pollDone && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (poller.joinable())
        poller.join();
    rig.clock.onSleep = nullptr;
    EXPECT_TRUE(read);
    ASSERT_TRUE(pollStarted.load());
    EXPECT_EQ(Texts(SentFrames(rig.emu)),
              (std::vector<std::string>{"W C000365 1", "R C000366 38", "W C000365 1", "R R000024 1"}));
}

TEST(AmplifierTransfer, PassThroughAndMessages)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);

    ASSERT_TRUE(rig.comms->SetAmpPassThrough(1, true));
    EXPECT_EQ(Texts(SentFrames(rig.emu)), (std::vector<std::string>{"R C000772 1", "W C000772 1", "R C000772 1"}));
    // Already open (the unit shows 2): not written again.
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->SetAmpPassThrough(1, true));
    EXPECT_EQ(Texts(SentFrames(rig.emu)), (std::vector<std::string>{"R C000772 1"}));

    // One message: the block as sent, the reply text in place of the caller's.
    rig.emu.ClearFrameLog();
    QByteArray text;
    ASSERT_TRUE(rig.comms->ExchangeAmpMessage(1, 0x12, &text, 0x10, 0x33));
    EXPECT_EQ(text, QByteArray("00A1"));
    auto frames = SentFrames(rig.emu);
    ASSERT_EQ(Texts(frames), (std::vector<std::string>{"W C000770 13", "R C000770 13"}));
    EXPECT_EQ(std::vector<uint16_t>(frames[0].words.begin(), frames[0].words.begin() + 5),
              (std::vector<uint16_t>{0x3310, 0x1200, 2, 1, 0}));
    // 17 characters fit (an empty reply leaves them); 18 are refused without sending.
    QByteArray seventeen("ABCDEFGHIJKLMNOPQ");
    ASSERT_TRUE(rig.comms->ExchangeAmpMessage(1, 0, &seventeen, 0x00, 0x44));
    EXPECT_EQ(seventeen, QByteArray("ABCDEFGHIJKLMNOPQ"));
    rig.emu.ClearFrameLog();
    QByteArray eighteen("ABCDEFGHIJKLMNOPQR");
    EXPECT_FALSE(rig.comms->ExchangeAmpMessage(1, 0, &eighteen, 0x00, 0x44));
    EXPECT_TRUE(SentFrames(rig.emu).empty());

    // Refused: false at the first read. No reply: five reads, then false.
    const struct {
        const char *what;
        std::function<void(UnitFaults &)> fault;
        size_t reads;
    } cases[] = {{"refused", [](UnitFaults &f) { f.ampRefuse = true; }, 1},
                 {"no reply", [](UnitFaults &f) { f.ampBusyForever = true; }, 5}};
    for (const auto &c : cases) {
        u.SetFaults({});
        u.EditFaults(c.fault);
        rig.emu.ClearFrameLog();
        QByteArray t;
        EXPECT_FALSE(rig.comms->ExchangeAmpMessage(1, 0, &t, 0x10, 0x33)) << c.what;
        EXPECT_EQ(SentFrames(rig.emu).size(), 1 + c.reads) << c.what;
    }
    u.SetFaults({});

    // The raw exchange closes the pass-through also when the message fails.
    u.EditFaults([](UnitFaults &f) { f.ampRefuse = true; });
    rig.emu.ClearFrameLog();
    QByteArray t("X");
    EXPECT_FALSE(rig.comms->ExchangeAmpRaw(1, 0, &t, 0x10, 0x33));
    frames = SentFrames(rig.emu);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().text, "W C000772 1");
    EXPECT_EQ(frames.back().words, (std::vector<uint16_t>{0}));
    EXPECT_EQ(u.ReadWord('C', 772), 0);
}

TEST(AmplifierTransfer, AlarmHistoryReadsTwelveMessagesAndAlwaysCloses)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    STM3JAALARM a{};
    ASSERT_TRUE(rig.comms->TransferAmpAlarmHistory(1, &a, false));
    const int32_t expect[6][2] = {{161, 100}, {50, 200}, {22, 300}, {0, 0}, {0, 0}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a.Entry[i].AlarmNumber, expect[i][0]) << i;
        EXPECT_EQ(a.Entry[i].Time, expect[i][1]) << i;
    }
    EXPECT_EQ(u.Stats().ampAlarmReads, 12u);
    EXPECT_EQ(u.ReadWord('C', 772), 0);

    // The third message fails: false, entry 0 whole, the rest 0, and the last frame closes.
    u.EditFaults([](UnitFaults &f) { f.ampFailFrom = 3; });
    std::memset(&a, 0x11, sizeof a);
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferAmpAlarmHistory(1, &a, false));
    EXPECT_EQ(a.Entry[0].AlarmNumber, 161);
    EXPECT_EQ(a.Entry[0].Time, 100);
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(a.Entry[i].AlarmNumber == 0 && a.Entry[i].Time == 0) << i;
    auto frames = SentFrames(rig.emu);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().text, "W C000772 1");
    EXPECT_EQ(frames.back().words, (std::vector<uint16_t>{0}));
    u.SetFaults({});

    // Clear: one message, command 0x82, data 0x20, "7NU8".
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferAmpAlarmHistory(1, &a, true));
    frames = SentFrames(rig.emu);
    ASSERT_GE(frames.size(), 3u);
    const TSentFrame *message = nullptr;
    for (const auto &f : frames)
        if (f.text == "W C000770 13")
            message = &f;
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(message->words.begin(), message->words.begin() + 7),
              (std::vector<uint16_t>{0x8220, 0, 2, 1, 0x374E, 0x5538, 0}));
    ASSERT_TRUE(rig.comms->TransferAmpAlarmHistory(1, &a, false));
    EXPECT_EQ(a.Entry[0].AlarmNumber, 0);

    // Alarm numbers set on the unit come back as their hexadecimal values.
    u.SetAmpAlarms({0xFF, 0x10});
    ASSERT_TRUE(rig.comms->TransferAmpAlarmHistory(1, &a, false));
    EXPECT_EQ(a.Entry[0].AlarmNumber, 255);
    EXPECT_EQ(a.Entry[1].AlarmNumber, 16);

    // A pass-through that does not open: false, and no close follows a failed open.
    u.EditFaults([](UnitFaults &f) { f.nakRanges = {{'C', 772, 772}}; });
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferAmpAlarmHistory(1, &a, false));
    EXPECT_EQ(Texts(SentFrames(rig.emu)), (std::vector<std::string>{"R C000772 1", "W C000772 1"}));
}

TEST(AmplifierTransfer, IoTypesAndTheWordsEachOperationKeeps)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    const struct {
        int type;
        int32_t values[2];
        const char *frame;
        std::vector<uint16_t> words;
    } writes[] = {
        {1, {99, 99}, "W C000754 1", {1}},
        {4, {0x0F, 0x30}, "W C000755 2", {0x0F, 0x30}},
        {5, {0x07, 0}, "W C000755 1", {0x07}},
        {6, {0x41, 0}, "W C000756 1", {0x41}},
        {3, {1, 1}, nullptr, {}},
    };
    for (const auto &w : writes) {
        rig.emu.ClearFrameLog();
        int32_t v[2] = {w.values[0], w.values[1]};
        ASSERT_TRUE(rig.comms->TransferAmpIo(1, v, 1, w.type)) << w.type;
        const auto frames = SentFrames(rig.emu);
        if (!w.frame) {
            EXPECT_TRUE(frames.empty()) << w.type;
            continue;
        }
        ASSERT_EQ(frames.size(), 1u) << w.type;
        EXPECT_EQ(frames[0].text, w.frame) << w.type;
        EXPECT_EQ(frames[0].words, w.words) << w.type;
    }
    int32_t v[2] = {};
    ASSERT_TRUE(rig.comms->TransferAmpIo(1, v, 0, 4));
    EXPECT_EQ(v[0], 0x07);
    EXPECT_EQ(v[1], 0x41);
    // Output operation keeps words of its own; back in Input the words set there show again.
    ASSERT_TRUE(rig.comms->TransferAmpIo(1, v, 1, 2));
    ASSERT_TRUE(rig.comms->TransferAmpIo(1, v, 0, 4));
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 0);
    ASSERT_TRUE(rig.comms->TransferAmpIo(1, v, 1, 1));
    ASSERT_TRUE(rig.comms->TransferAmpIo(1, v, 0, 6));
    EXPECT_EQ(v[0], 0x41);
    ASSERT_TRUE(rig.comms->TransferAmpIo(1, v, 0, 0));
    EXPECT_EQ(v[0], 1);
    rig.emu.ClearFrameLog();
    EXPECT_TRUE(rig.comms->TransferAmpIo(1, v, 2, 4));
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

// Type words 10,144 (family 1, revision 44: older), 10,145 and 10,245 (newer).
TEST(AmplifierTransfer, TorqueUsesTheWordsOfOlderAndNewerUnits)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    const struct {
        uint16_t type;
        bool older;
        std::vector<int> storedItems;
    } units[] = {{10144, true, {1}}, {10145, false, {1, 0}}, {10245, false, {1, 0}}};
    for (const auto &k : units) {
        u.WriteWords('R', 10, {k.type});
        const std::string unit = std::to_string(k.type);

        // Type 3: the DAC value, then command 18 without polling.
        rig.emu.ClearFrameLog();
        int32_t value = 0x12345;
        ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 3)) << unit;
        auto frames = SentFrames(rig.emu);
        ASSERT_EQ(frames.size(), 3u) << unit;
        EXPECT_EQ(frames[0].text, "R R000010 1");
        EXPECT_EQ(frames[1].text, k.older ? "W D008542 2" : "W D008619 1") << unit;
        const std::vector<uint16_t> dac = k.older ? std::vector<uint16_t>{1, 0x2345} : std::vector<uint16_t>{0x2345};
        EXPECT_EQ(frames[1].words, dac) << unit;
        EXPECT_EQ(frames[2].text, "W C000324 1");
        EXPECT_EQ(frames[2].words, (std::vector<uint16_t>{18}));

        // Type 4: gain 3, offset -2 into item 1 (and item 0 and D008617 on newer units).
        rig.emu.ClearFrameLog();
        value = (3 << 16) | 0xFFFE;
        ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 4)) << unit;
        EXPECT_EQ(MailboxItemsWritten(rig.emu), k.storedItems) << unit;
        EXPECT_EQ(u.MailboxItem(1)[6], 0);
        EXPECT_EQ(u.MailboxItem(1)[7], 3);
        frames = SentFrames(rig.emu);
        EXPECT_EQ(frames.back().text, "W C000324 1");
        if (!k.older) {
            EXPECT_EQ(u.ReadWords('D', 8617, 2), (std::vector<uint16_t>{3, 0xFFFE})) << unit;
            EXPECT_EQ(u.MailboxItem(0)[6], 0xFFFF);
            EXPECT_EQ(u.MailboxItem(0)[7], 0xFFFE);
        }

        // Type 6 reads back what type 4 stored; type 0 the DAC setting before opening.
        value = 0;
        ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 6)) << unit;
        EXPECT_EQ(value, k.older ? (3 << 16) : ((3 << 16) | 0xFFFE)) << unit;
        rig.emu.ClearFrameLog();
        ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 0)) << unit;
        frames = SentFrames(rig.emu);
        EXPECT_EQ(frames[1].text, k.older ? "R D008542 2" : "R D008617 2") << unit;
        EXPECT_EQ(value, k.older ? 0x12345 : ((3 << 16) | 0xFFFE)) << unit;
        EXPECT_EQ(u.ReadWord('C', 772), 2);

        // Type 8 restores; type 7 names the kind; type 2 closes.
        value = 0x00050006;
        ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 8)) << unit;
        EXPECT_EQ(u.ReadWords('D', k.older ? 8542 : 8617, 2), (std::vector<uint16_t>{5, 6})) << unit;
        ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 7)) << unit;
        EXPECT_EQ(value, (k.type % 10000 / 100) * 65536 + k.type % 100) << unit;
        ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 2)) << unit;
        EXPECT_EQ(u.ReadWord('C', 772), 0);
    }
    EXPECT_EQ(u.Stats().torqueTakeOvers, 6u);
}

TEST(AmplifierTransfer, VoltageReplyAndTheDacTakeOver)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    u.SetAmpVoltage(1234);
    int32_t value = 0;
    ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 0));
    ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 1));
    EXPECT_EQ(value, 1234);                       // "0000000004D2": characters 5..12
    QByteArray text;
    ASSERT_TRUE(rig.comms->ExchangeAmpMessage(1, 0, &text, 0x86, 0x01));
    EXPECT_EQ(text, QByteArray("0000000004D2"));

    // Gain 50 and offset 10 stored, then the value 500 taken over: 500 x 50 / 100 + 10.
    value = (50 << 16) | 10;
    ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 4));
    value = 500;
    ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 3));
    ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 1));
    EXPECT_EQ(value, 260);
    ASSERT_TRUE(rig.comms->TransferAmpTorque(1, &value, 2));
    // Closed: the voltage message is refused.
    EXPECT_FALSE(rig.comms->TransferAmpTorque(1, &value, 1));
}

// The torque store writes items 1 and 0 without opening the maintenance access: a unit that
// keeps items 0..2 behind the access refuses it, one that does not takes it.
TEST(AmplifierTransfer, TorqueStoreAndTheMaintenanceAccessRule)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    for (bool rule : {false, true}) {
        unitemu::UnitBehaviour b;
        b.maintenanceItemsNeedAccess = rule;
        rig.emu.Unit(1).SetBehaviour(b);
        const int gain = rule ? 9 : 7;
        int32_t value = (gain << 16) | 1;
        EXPECT_EQ(rig.comms->TransferAmpTorque(1, &value, 4), !rule) << rule;
        EXPECT_EQ(rig.emu.Unit(1).MailboxItem(1)[7] == gain, !rule) << rule;
        // The maintenance exchange opens the access and gets through either way.
        STMAINTENANCEINFO m{};
        ASSERT_TRUE(rig.comms->TransferMaintenanceInfo(1, &m, 0)) << rule;
        EXPECT_TRUE(rig.comms->TransferMaintenanceInfo(1, &m, 1)) << rule;
    }
}

// The pass-through is closed after a cancel too; a transfer holding the message block keeps a
// second one out before it sends anything.
TEST(AmplifierTransfer, CancelStillClosesThePassThroughAndAHeldBlockKeepsOthersOut)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    u.EditFaults([](UnitFaults &f) { f.ampBusyForever = true; });
    TTransferJob job(*rig.comms);
    rig.clock.onSleep = [&](int64_t) {
        if (u.Stats().ampMessages > 0)
            job.Cancel();   // during the first message's polls
    };
    std::atomic<bool> result{true};
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
        STM3JAALARM a{};
        result = cx.Comms().TransferAmpAlarmHistory(1, &a, false);
        return 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
    rig.clock.onSleep = nullptr;
    EXPECT_FALSE(result.load());
    EXPECT_EQ(job.Code(), TWorkerJob::CancelledCode);
    const auto frames = SentFrames(rig.emu);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().text, "W C000772 1");
    EXPECT_EQ(frames.back().words, (std::vector<uint16_t>{0}));
    EXPECT_EQ(u.Stats().ampMessages, 1u);
    u.SetFaults({});

    std::promise<void> holding, release;
    std::thread holder([&] {
        THandshakeClaim claim = rig.comms->Claim(1, THandshake::AmpMessage);
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    rig.emu.ClearFrameLog();
    STM3JAALARM a{};
    QByteArray text;
    int32_t value = 0;
    EXPECT_FALSE(rig.comms->TransferAmpAlarmHistory(1, &a, false));
    EXPECT_EQ(TWinComms::LastCode(), LINK_HELD);
    EXPECT_FALSE(rig.comms->ExchangeAmpRaw(1, 0, &text, 0x10, 0x33));
    EXPECT_FALSE(rig.comms->SetAmpPassThrough(1, true));
    EXPECT_FALSE(rig.comms->TransferAmpTorque(1, &value, 1));
    EXPECT_EQ(Texts(SentFrames(rig.emu)), (std::vector<std::string>{"R R000010 1"}));   // the torque's type word
    release.set_value();
    holder.join();
    EXPECT_TRUE(rig.comms->TransferAmpAlarmHistory(1, &a, false));
}

// Maintenance information, the controller family check, memo, alarm history and the serial
// diagnostics against the emulated unit: the words on the wire, the access that is always closed
// again, and the unit-supplied positions that are checked before they index anything.
#include "MaintenanceRecords.h"
#include "TransferJob.h"
#include "TransferRig.h"

#include "DateText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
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

// The last write to a word and what it carried.
std::vector<uint16_t> LastWrite(const std::vector<TSentFrame> &frames, const std::string &text)
{
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->text == text)
            return it->words;
    return {};
}

STMAINTENANCEINFO SampleInfo()
{
    STMAINTENANCEINFO m{};
    m.DateFormat = 2;
    m.HardwareVersion1 = 4;
    m.HardwareVersion2 = 7;
    std::memcpy(m.SerialNumber, "AB12345678", 10);
    m.AcOnHours = 70000;                      // above 16 bits: the halves must go high first
    const uint8_t production[4] = {0x23, 0x11, 0x30, 0};
    std::memcpy(m.ProductionDate, production, 4);
    m.OperationCount = 123456;
    const uint8_t correction[4] = {0x24, 0x01, 0x02, 0};
    std::memcpy(m.CorrectionDate, correction, 4);
    m.FanHours = 900;
    const uint8_t battery[4] = {0x24, 0x03, 0x15, 0};
    std::memcpy(m.BatteryDate, battery, 4);
    m.BackupHours = 3;
    m.MovedDistance = 2.5f;
    return m;
}
}

TEST(MaintenanceTransfer, ReadFillsEveryFieldInPcFormAndClosesTheAccess)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    // 185 minutes of backup time in item 2: whole hours on the PC.
    uint16_t item2[8] = {0x0524, 0x0001, 0, 185, 0, 1500, 0, 0};
    ASSERT_TRUE(rig.comms->TransferMailboxItem(1, 2, 1, item2));
    rig.emu.ClearFrameLog();

    STMAINTENANCEINFO m{};
    ASSERT_TRUE(rig.comms->TransferMaintenanceInfo(1, &m, 0));
    EXPECT_EQ(m.ControllerType, 10260);
    EXPECT_EQ(m.SoftwareVersion, 102);
    EXPECT_EQ(m.HardwareVersion1, 3);
    EXPECT_EQ(m.HardwareVersion2, 1);
    EXPECT_EQ(std::string(m.SerialNumber, 10), "SN00000001");
    EXPECT_EQ(m.AcOnHours, 1200);
    EXPECT_EQ(std::vector<uint8_t>(m.ProductionDate, m.ProductionDate + 4), (std::vector<uint8_t>{0x24, 0x03, 0x15, 0}));
    EXPECT_EQ(m.OperationCount, 4321);          // R047236 over the copy in item 1
    EXPECT_EQ(m.FanHours, 800);
    EXPECT_EQ(std::vector<uint8_t>(m.BatteryDate, m.BatteryDate + 3), (std::vector<uint8_t>{0x24, 0x05, 0x01}));
    EXPECT_EQ(m.BackupHours, 3);
    EXPECT_FLOAT_EQ(m.MovedDistance, 1.5f);     // R047248 / 1000
    EXPECT_EQ(m.DateFormat, 0);

    const auto frames = SentFrames(rig.emu);
    const auto texts = Texts(frames);
    ASSERT_GE(texts.size(), 10u);
    const std::vector<std::string> head(texts.begin(), texts.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string>{"W C000324 1", "R C000324 1", "W C000232 1", "W C000232 1"}));
    EXPECT_EQ(frames.front().words, (std::vector<uint16_t>{15}));
    const std::vector<std::string> tail(texts.end() - 6, texts.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"R R000010 1", "R C000007 1", "R R000008 1", "R R047248 2",
                                              "R R047236 2", "W C000232 1"}));
    EXPECT_EQ(frames.back().words, (std::vector<uint16_t>{0}));
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('C', 232), 0);
}

TEST(MaintenanceTransfer, WriteConvertsOnACopyAndPutsEveryWordWhereItBelongs)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    TNumberedMessages messages;
    const STMAINTENANCEINFO m = SampleInfo();
    STMAINTENANCEINFO sent = m;
    ASSERT_TRUE(rig.comms->TransferMaintenanceInfo(1, &sent, 1));
    EXPECT_EQ(std::memcmp(&sent, &m, sizeof m), 0) << "the caller's record is not changed";
    EXPECT_TRUE(messages.Shown().empty());

    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    // 3 h -> 180 min; battery bytes 0x24 0x03 0x15 -> 0x24031500.
    EXPECT_EQ(u.ReadWords('R', 132, 4), (std::vector<uint16_t>{0, 180, 0x2403, 0x1500}));
    EXPECT_EQ(u.ReadWord('R', 11), 0x0704);
    EXPECT_EQ(u.ReadWord('R', 8), 2);
    EXPECT_EQ(u.ReadLong('R', 47248), 2500);
    EXPECT_EQ(u.ReadLong('R', 47236), 123456);
    EXPECT_EQ(u.ReadWord('C', 232), 0);
    // Items: bytes in PC order, every int32 high word first; item 2 carries minutes and the
    // scaled distance.
    const auto i0 = u.MailboxItem(0), i1 = u.MailboxItem(1), i2 = u.MailboxItem(2);
    EXPECT_EQ(i0[0], 0x0704);
    EXPECT_EQ(i0[1], 0x4241);                  // "AB": first character low
    EXPECT_EQ(i0[6], 1);                       // 70000 = 0x00011170
    EXPECT_EQ(i0[7], 0x1170);
    EXPECT_EQ(std::vector<uint16_t>(i1.begin(), i1.end()),
              (std::vector<uint16_t>{0x1123, 0x0030, 1, 0xE240, 0x0124, 0x0002, 0, 900}));
    EXPECT_EQ(std::vector<uint16_t>(i2.begin(), i2.end()),
              (std::vector<uint16_t>{0x0324, 0x0015, 0, 180, 0, 2500, 0, 0}));
    EXPECT_EQ(MailboxItemsWritten(rig.emu), (std::vector<int>{0, 1, 2}));

    // Back again: the PC form it was written from.
    STMAINTENANCEINFO back{};
    ASSERT_TRUE(rig.comms->TransferMaintenanceInfo(1, &back, 0));
    EXPECT_EQ(back.BackupHours, 3);
    EXPECT_EQ(back.AcOnHours, 70000);
    EXPECT_EQ(back.OperationCount, 123456);
    EXPECT_FLOAT_EQ(back.MovedDistance, 2.5f);
    EXPECT_EQ(std::memcmp(back.SerialNumber, m.SerialNumber, 10), 0);

    // Values without a unit form are refused before anything is sent (the family is known now).
    STMAINTENANCEINFO hours = m, distance = m;
    hours.BackupHours = 40000000;             // 2.4e9 minutes
    distance.MovedDistance = 3.0e6f;          // 3e9 x 1,000
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferMaintenanceInfo(1, &hours, 1));
    EXPECT_FALSE(rig.comms->TransferMaintenanceInfo(1, &distance, 1));
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

// A unit whose command register stays at 15, and a mailbox item refused after the access was
// opened: the first never touches the access, the second still closes it.
TEST(MaintenanceTransfer, AccessIsOpenedOnlyAfterTheCommandAndAlwaysClosed)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    for (int mode : {0, 1}) {
        rig.emu.Unit(1).SetFaults({});
        rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.commandBusyForever = true; });
        rig.emu.ClearFrameLog();
        STMAINTENANCEINFO m = SampleInfo();
        EXPECT_FALSE(rig.comms->TransferMaintenanceInfo(1, &m, mode)) << mode;
        std::vector<std::string> sent = Texts(SentFrames(rig.emu));
        if (mode == 1) {
            // The family check comes first.
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), "R R000010 1");
            sent.erase(sent.begin());
        }
        EXPECT_EQ(sent, (std::vector<std::string>{"W C000324 1", "R C000324 1"})) << mode;
    }

    rig.emu.Unit(1).SetFaults({});
    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.refuseItems = {1}; });
    for (int mode : {0, 1}) {
        rig.emu.ClearFrameLog();
        STMAINTENANCEINFO m = SampleInfo();
        EXPECT_FALSE(rig.comms->TransferMaintenanceInfo(1, &m, mode)) << mode;
        const auto frames = SentFrames(rig.emu);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().text, "W C000232 1") << mode;
        EXPECT_EQ(frames.back().words, (std::vector<uint16_t>{0})) << mode;
        EXPECT_EQ(rig.emu.Unit(1).ReadWord('C', 232), 0) << mode;
        EXPECT_EQ(LastWrite(frames, "W C000214 10").empty(), mode == 0) << mode;
    }
}

TEST(MaintenanceTransfer, ControllerFamilyByTheTypeWord)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    const struct {
        uint16_t type;
        int family;
    } cases[] = {{10254, 1}, {10154, 2}, {9999, 1}, {10260, 1}, {10105, 2}, {0, 2}};
    for (const auto &c : cases) {
        rig.emu.Unit(1).WriteWords('R', 10, {c.type});
        EXPECT_EQ(rig.comms->ReadControllerFamily(1), c.family) << c.type;
    }
    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);      // only the silent unit is asked from here on
    EXPECT_EQ(rig.comms->ReadControllerFamily(1), 0);
}

TEST(MaintenanceTransfer, FamilyCheckShowsItsMessagesAndKeepsOnlyAnAnswer)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Profile(unitemu::Profile::V101));
    ASSERT_TRUE(rig.started);
    TNumberedMessages messages;
    auto typeReads = [&](int unit) {
        int n = 0;
        for (const auto &f : SentFrames(rig.emu, unit))
            n += f.text == "R R000010 1";
        return n;
    };
    // Not supported: message 137, then from the cache without asking the unit again.
    EXPECT_FALSE(rig.comms->CheckControllerSupported(1));
    EXPECT_FALSE(rig.comms->CheckControllerSupported(1));
    EXPECT_EQ(messages.Shown(), (std::vector<int>{137, 137}));
    EXPECT_EQ(typeReads(1), 1);
    // A write is refused before anything is written.
    STMAINTENANCEINFO m = SampleInfo();
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferMaintenanceInfo(1, &m, 1));
    EXPECT_TRUE(SentFrames(rig.emu).empty());
    // Unit 0 clears the cache: the next check asks again.
    EXPECT_TRUE(rig.comms->CheckControllerSupported(0));
    rig.emu.Unit(1).WriteWords('R', 10, {10260});
    messages.Clear();
    EXPECT_TRUE(rig.comms->CheckControllerSupported(1));
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(typeReads(1), 1);

    // No answer: message 6 and nothing kept, so the next check asks again.
    rig.emu.Unit(2).EditFaults([](UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);      // the silent unit alone is asked
    messages.Clear();
    EXPECT_FALSE(rig.comms->CheckControllerSupported(2));
    EXPECT_EQ(messages.Shown(), (std::vector<int>{6}));
    EXPECT_EQ(rig.comms->ControllerFamily_[1].load(), 0);
    rig.emu.Unit(2).SetFaults({});
    rig.SetLineTimeout(0, kAnswerWindowMs);
    rig.emu.Unit(2).WriteWords('R', 10, {10299});
    EXPECT_TRUE(rig.comms->CheckControllerSupported(2));
    EXPECT_EQ(messages.Shown(), (std::vector<int>{6}));

    // From a transfer job the box comes on the GUI thread, after the transfer has failed.
    EXPECT_TRUE(rig.comms->CheckControllerSupported(0));
    rig.emu.Unit(1).WriteWords('R', 10, {10105});
    messages.Clear();
    TTransferJob job(*rig.comms);
    std::atomic<bool> result{true};
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
        STMAINTENANCEINFO info = SampleInfo();
        result = cx.Comms().TransferMaintenanceInfo(1, &info, 1);
        return 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return job.Done() && !messages.Shown().empty(); }));
    EXPECT_FALSE(result.load());
    EXPECT_EQ(messages.Shown(), (std::vector<int>{137}));
    EXPECT_EQ(messages.OffGuiThread(), 0);
}

TEST(MaintenanceTransfer, MemoKeepsOneBytePerCharacterAndRefusesWhatDoesNotFit)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    QString text;
    for (int i = 0; i < 310; ++i)
        text.append(QChar(char16_t(i % 7 == 6 ? '\n' : 0xC0 + i % 40)));   // Latin-1 letters, line breaks
    QString sent = text;
    ASSERT_TRUE(rig.comms->TransferMaintenanceMemo(1, &sent, 1));
    EXPECT_EQ(sent, text);
    EXPECT_EQ(MailboxItemsWritten(rig.emu).size(), 19u);
    const auto item13 = rig.emu.Unit(1).MailboxItem(13);
    EXPECT_EQ(item13[0], (text[1].unicode() << 8) | text[0].unicode());   // first of a pair low
    const auto item31 = rig.emu.Unit(1).MailboxItem(31);
    EXPECT_EQ(item31[7], (text[303].unicode() << 8) | text[302].unicode());

    QString back = QStringLiteral(">");
    ASSERT_TRUE(rig.comms->TransferMaintenanceMemo(1, &back, 0));
    ASSERT_EQ(back.size(), 1 + 304);           // appended
    EXPECT_EQ(back.mid(1), text.left(304));

    // A short text: the rest of the 304 bytes are zero and come back as such.
    QString shortText = QStringLiteral("note");
    ASSERT_TRUE(rig.comms->TransferMaintenanceMemo(1, &shortText, 1));
    QString shortBack;
    ASSERT_TRUE(rig.comms->TransferMaintenanceMemo(1, &shortBack, 0));
    EXPECT_EQ(shortBack.size(), 304);
    EXPECT_EQ(shortBack.left(5), QString(QStringLiteral("note")) + QChar(0));

    // A character beyond one byte: refused before anything is sent, and said so.
    rig.emu.ClearFrameLog();
    QString wide = QStringLiteral("ok \u20AC");
    QString error;
    EXPECT_FALSE(rig.comms->TransferMaintenanceMemo(1, &wide, 1, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("position 4"))) << qPrintable(error);
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

TEST(MaintenanceTransfer, AlarmHistoryWalksBackFromThePointerWithinTheRing)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    auto fill = [&](int k, uint16_t code, std::vector<uint16_t> date, int32_t detail) {
        std::vector<uint16_t> e = {code, date[0], date[1], date[2], uint16_t(uint32_t(detail) >> 16),
                                   uint16_t(detail)};
        u.WriteWords('R', 500000 + 6 * uint32_t(k), e);
    };
    const std::vector<uint16_t> date = {0x2403, 0x1532, 0x4559};   // 15 March 2024 12:45:59
    std::vector<STALARMHISTORY> h(kAlarmHistoryEntries);

    // Pointer 0: the newest is entry 99, then 98 ... all 100.
    for (int k = 0; k < 100; ++k)
        fill(k, uint16_t(k + 1), date, -k);
    u.WriteWords('R', 47233, {0});
    ASSERT_TRUE(rig.comms->TransferAlarmHistory(1, h.data(), 0));
    EXPECT_EQ(h[0].AlarmCode, 100);
    EXPECT_EQ(h[1].AlarmCode, 99);
    EXPECT_EQ(h[99].AlarmCode, 1);
    EXPECT_EQ(h[1].Detail, -98);
    EXPECT_EQ(h[0].DateState, kAlarmDateValid);
    EXPECT_EQ(DateText::Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"), h[0].DateTime), "2024/03/15 12:45:59");

    // Pointer 5, entries 0..4 filled, 99 empty: five entries, newest first; an invalid date gives
    // state 2 with 1 January 2000.
    fill(99, 0, date, 0);
    fill(2, 3, {0x2413, 0x0101, 0}, 7);      // month 13
    u.WriteWords('R', 47233, {5});
    ASSERT_TRUE(rig.comms->TransferAlarmHistory(1, h.data(), 0));
    EXPECT_EQ(h[0].AlarmCode, 5);
    EXPECT_EQ(h[4].AlarmCode, 1);
    EXPECT_EQ(h[5].AlarmCode, 0);
    EXPECT_EQ(h[5].DateState, 0);
    EXPECT_EQ(h[2].DateState, kAlarmDateInvalid);
    EXPECT_EQ(h[2].Detail, 7);
    EXPECT_EQ(DateText::Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"), h[2].DateTime), "2000/01/01 00:00:00");
    // A first date word of 0 ends the walk too.
    fill(3, 4, {0, 0x0101, 0}, 0);
    ASSERT_TRUE(rig.comms->TransferAlarmHistory(1, h.data(), 0));
    EXPECT_EQ(h[0].AlarmCode, 5);
    EXPECT_EQ(h[1].AlarmCode, 0);

    // A pointer outside the ring: false and nothing decoded.
    for (uint16_t p : {uint16_t(100), uint16_t(150), uint16_t(0xFFFF)}) {
        std::vector<STALARMHISTORY> untouched(kAlarmHistoryEntries);
        untouched[0].AlarmCode = 4711;
        u.WriteWords('R', 47233, {p});
        EXPECT_FALSE(rig.comms->TransferAlarmHistory(1, untouched.data(), 0)) << p;
        EXPECT_EQ(untouched[0].AlarmCode, 4711) << p;
    }

    // Clear: the pointer, the four companion words and the 600 history words, in this order.
    u.WriteWords('C', 140, {1, 2, 3, 4});
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferAlarmHistory(1, nullptr, 2));
    EXPECT_EQ(rig.Requests(), (std::vector<std::string>{"W R047233 1", "W C000140 4", "W R500000 600"}));
    EXPECT_EQ(u.ReadWords('C', 140, 4), (std::vector<uint16_t>(4, 0)));
    EXPECT_EQ(u.ReadWords('R', 500000, 600), (std::vector<uint16_t>(600, 0)));
    EXPECT_EQ(u.ReadWord('R', 47233), 0);
}

TEST(MaintenanceTransfer, SerialMonitorCopiesAroundTheRingAndRefusesBadPositions)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(1);
    // Ring A holds bytes 0..255 (first of a pair high), ring B the same plus 1.
    std::vector<uint16_t> a(128), b(128);
    for (int i = 0; i < 128; ++i) {
        a[size_t(i)] = uint16_t(((2 * i) << 8) | (2 * i + 1));
        b[size_t(i)] = uint16_t((((2 * i + 1) & 0xFF) << 8) | ((2 * i + 2) & 0xFF));
    }
    u.WriteWords('C', 1003, a);
    u.WriteWords('C', 1131, b);
    u.WriteWords('C', 1001, {4, 20});

    uint8_t bytes[256];
    std::memset(bytes, 0xEE, sizeof bytes);
    int position = -1;
    ASSERT_EQ(rig.comms->ReadSerialMonitor(1, 1, bytes, &position, 250), 10);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 11),
              (std::vector<uint8_t>{250, 251, 252, 253, 254, 255, 0, 1, 2, 3, 0}));
    EXPECT_EQ(position, 4);
    ASSERT_EQ(rig.comms->ReadSerialMonitor(1, 2, bytes, &position, 16), 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{17, 18, 19, 20}));
    EXPECT_EQ(position, 20);
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 1, bytes, &position, 4), 0);   // nothing new

    // Positions outside the 256-byte ring: from the unit, or from the caller.
    u.WriteWords('C', 1001, {256, 300});
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 1, bytes, &position, 250), -1);
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 2, bytes, &position, 250), -1);
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 1, bytes, &position, 256), -1);
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 1, bytes, &position, -1), -1);
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 4, bytes, &position, 0), -1);

    // Start and stop: the command words.
    rig.emu.ClearFrameLog();
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 0, bytes, &position, 2), 1);
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 3, bytes, &position, 0), 1);
    const auto frames = SentFrames(rig.emu);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].text, "W C001000 3");
    EXPECT_EQ(frames[0].words, (std::vector<uint16_t>{2, 0, 0}));
    EXPECT_EQ(frames[1].text, "W C001000 1");
    EXPECT_EQ(frames[1].words, (std::vector<uint16_t>{0}));
    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);      // only the silent unit is asked from here on
    EXPECT_EQ(rig.comms->ReadSerialMonitor(1, 0, bytes, &position, 2), -1);
}

TEST(MaintenanceTransfer, SerialLoopTestCountsOnTheUnitClock)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    uint16_t words[2] = {2, 0};
    ASSERT_TRUE(rig.comms->TransferSerialTest(1, words, 0));
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('C', 483), 3);        // direction + 1
    uint16_t last = 0;
    for (int step = 0; step < 3; ++step) {
        rig.clock.Advance(250);
        words[0] = 2;
        ASSERT_TRUE(rig.comms->TransferSerialTest(1, words, 2));
        EXPECT_GT(words[0], last) << step;
        EXPECT_EQ(words[1], 0) << step;
        last = words[0];
    }
    words[0] = 2;
    ASSERT_TRUE(rig.comms->TransferSerialTest(1, words, 1));
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('C', 483), 23);       // direction + 21
    ASSERT_TRUE(rig.comms->TransferSerialTest(1, words, 3));
    EXPECT_EQ(rig.emu.Unit(1).ReadWords('C', 484, 2), (std::vector<uint16_t>{0, 0}));
    const unitemu::UnitStats s = rig.emu.Unit(1).Stats();
    EXPECT_EQ(s.serialTestStarts, 1u);
    EXPECT_EQ(s.serialTestStops, 1u);

    // Only the four directions and four kinds exist: nothing is sent for another.
    rig.emu.ClearFrameLog();
    words[0] = 4;
    EXPECT_FALSE(rig.comms->TransferSerialTest(1, words, 0));
    words[0] = 0;
    EXPECT_FALSE(rig.comms->TransferSerialTest(1, words, 4));
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

TEST(MaintenanceTransfer, DateFormatVersionAndIdentity)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    int32_t format = 2;
    ASSERT_TRUE(rig.comms->TransferDateFormat(1, &format, 1));
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', 8), 2);
    format = -1;
    ASSERT_TRUE(rig.comms->TransferDateFormat(1, &format, 0));
    EXPECT_EQ(format, 2);

    int version = 0, type = 0;
    ASSERT_TRUE(rig.comms->ReadControllerVersion(1, &version, &type));
    EXPECT_EQ(version, 102);
    EXPECT_EQ(type, 10260);
    QString tool;
    type = 0;
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->ReadUnitIdentity(1, &tool, &type));
    EXPECT_EQ(tool, QStringLiteral("TOOL-A          "));   // trailing blanks kept
    EXPECT_EQ(type, 10260);
    EXPECT_EQ(Texts(SentFrames(rig.emu)), (std::vector<std::string>{"R R000218 8", "R R000010 1", "R C000007 1"}));
}

// A cancel in the middle of the exchange refuses every further access but the one that closes
// the access again; a transfer that holds the mailbox keeps a second one out before it sends.
TEST(MaintenanceTransfer, CancelStillClosesTheAccessAndAHeldMailboxKeepsOthersOut)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    TTransferJob job(*rig.comms);
    bool mailboxWaitSeen = false;
    rig.clock.onSleep = [&](int64_t) {
        // The first mailbox wait comes after the access was opened.
        if (!mailboxWaitSeen && rig.emu.Unit(1).Stats().mailboxRequests > 0) {
            mailboxWaitSeen = true;
            job.Cancel();
        }
    };
    std::atomic<bool> result{true};
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
        STMAINTENANCEINFO m{};
        result = cx.Comms().TransferMaintenanceInfo(1, &m, 0);
        return 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
    rig.clock.onSleep = nullptr;
    EXPECT_FALSE(result.load());
    EXPECT_EQ(job.Code(), TWorkerJob::CancelledCode);
    const auto frames = SentFrames(rig.emu);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().text, "W C000232 1");
    EXPECT_EQ(frames.back().words, (std::vector<uint16_t>{0}));
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('C', 232), 0);
    EXPECT_EQ(rig.emu.Unit(1).Stats().mailboxRequests, 1u);   // nothing after the cancel

    // Another transfer holds the mailbox: refused at once, nothing sent.
    std::promise<void> holding, release;
    std::thread holder([&] {
        THandshakeClaim claim = rig.comms->Claim(1, THandshake::Mailbox);
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    rig.emu.ClearFrameLog();
    STMAINTENANCEINFO m{};
    QString memo = QStringLiteral("x");
    EXPECT_FALSE(rig.comms->TransferMaintenanceInfo(1, &m, 0));
    EXPECT_EQ(TWinComms::LastCode(), LINK_HELD);
    EXPECT_FALSE(rig.comms->TransferMaintenanceMemo(1, &memo, 1));
    EXPECT_TRUE(SentFrames(rig.emu).empty());
    release.set_value();
    holder.join();
    EXPECT_TRUE(rig.comms->TransferMaintenanceInfo(1, &m, 0));
}

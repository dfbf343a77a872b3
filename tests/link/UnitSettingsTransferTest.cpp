// A unit's own settings against the emulated unit: the fieldbus module's settings (with the
// addresses a PROFINET module has in use), monitor, static items and interval; the standard and
// home positions, serial ports, operating words, index number, area signals, stop control and
// the collection forgetting flags of every enabled unit.
#include "TransferHost.h"
#include "TransferRig.h"
#include "UnitAddressMap.h"
#include "UnitSettingRecords.h"

#include <gtest/gtest.h>

#include <cstring>

using unitemu::EmulatedUnit;
using unitemu::UnitFaults;

namespace {
// Reduces the frames to their text, such as "W R000013 3" for a write of 3 words from R13, so that
// a whole exchange can be compared in order. The words written are not in the text and are checked
// on the frames themselves.
std::vector<std::string> Texts(const std::vector<TSentFrame> &frames)
{
    std::vector<std::string> out;
    for (const auto &f : frames)
        out.push_back(f.text);
    return out;
}

// Matches the complete text: a frame to the same address with another word count is not counted.
int Count(const std::vector<std::string> &texts, const std::string &text)
{
    return int(std::count(texts.begin(), texts.end(), text));
}

// A rig whose transfers can look up the enabled units and log what they did. Tests of a single
// unit get by with the plain CollectionRig.
struct SettingsRig : CollectionRig {
    explicit SettingsRig(const TRigOptions &o) : CollectionRig(o)
    {
        // The base class has already built the receive records and comms here. The host gets the
        // records before comms is told of it.
        host.Receive = receive;
        comms->SetTransferHost(&host);
    }
    TTransferHostValues host;
};

// Builds one set of fieldbus settings that differs between tests only in the network type.
// Starting from zero matters: fields not named here are compared too when a whole record is
// checked with memcmp.
STANYBUSSETTING Fieldbus(int type)
{
    STANYBUSSETTING s {};
    s.NetworkType = type;
    s.StopSignal = 2;
    s.DeviceType = 1;
    s.ExtensionMode = 1;
    const uint8_t ip[4] = {192, 168, 1, 100}, mask[4] = {255, 255, 255, 0}, gateway[4] = {192, 168, 1, 1};
    std::memcpy(s.IpAddress, ip, 4);
    std::memcpy(s.SubnetMask, mask, 4);
    std::memcpy(s.Gateway, gateway, 4);
    s.CheckCommunication = 1;
    s.UseIp = 1;
    s.UseStationName = 0;
    // Copies the 13 characters without a terminator; the bytes after them stay 0 from the
    // initialisation.
    std::memcpy(s.StationName, "press-line-07", 13);
    return s;
}
}

// Checks the write order frame by frame, then what the unit has in use. Settings go to R words
// first and take effect with the last write, R40, so a broken transfer cannot leave the unit with
// half of them.
TEST(FieldbusSettings, WriteGoesInItsOrderAndTheUnitTakesItAtTheEnd)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    STANYBUSSETTING s = Fieldbus(4);
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferAnybusSettings(1, &s, 1));
    const std::vector<TSentFrame> sent = SentFrames(rig.emu);
    EXPECT_EQ(Texts(sent), std::vector<std::string>({"W R000013 3", "W R000022 2", "W R000028 2", "W R000016 2",
                                                     "W R000018 2", "W R000020 2", "W R000030 8", "W R000050 1",
                                                     "W R000040 1"}));
    // Four address bytes go into two words, the first byte high: 192.168 is 0xC0A8 and 1.100 is
    // 0x0164.
    EXPECT_EQ(sent[3].words, std::vector<uint16_t>({0xC0A8, 0x0164}));
    EXPECT_EQ(sent[6].words[0], uint16_t('p' << 8 | 'r'));
    EXPECT_EQ(sent[7].words[0], 0);
    // The words in use are counted from R13, so index 3 is R16, the first address word, and index
    // 4 is R17.
    const std::array<uint16_t, 25> applied = u.AppliedFieldbus();
    EXPECT_EQ(applied[3], 0xC0A8);
    EXPECT_EQ(applied[4], 0x0164);

    // Type 4: the settings as written, no address query.
    STANYBUSSETTING r {};
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferAnybusSettings(1, &r, 0));
    EXPECT_EQ(Count(Texts(SentFrames(rig.emu)), "W C000114 1"), 0);
    // The whole record must match, so a field the read leaves at 0 fails here if it was written
    // with another value.
    EXPECT_EQ(std::memcmp(&r, &s, sizeof r), 0);

    // A write that is refused half way leaves the end words unwritten: the unit keeps its own.
    u.EditFaults([](UnitFaults &f) { f.nakWritesFrom = 4; });
    // Only the last address byte differs, so the second address word would be 0x01C8 instead of
    // 0x0164 if the unit had taken these settings. The fourth write, the one refused first, is the
    // address itself.
    STANYBUSSETTING other = Fieldbus(4);
    other.IpAddress[3] = 200;
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferAnybusSettings(1, &other, 1));
    EXPECT_EQ(Count(Texts(SentFrames(rig.emu)), "W R000040 1"), 0);
    EXPECT_EQ(u.AppliedFieldbus()[4], 0x0164);
}

TEST(FieldbusSettings, ProfinetAsksForTheAddressesInUse)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Emulator([](unitemu::EmulatorConfig &c) {
        c.behaviour.fieldbusQueryDelayMs = 250;
    }));
    EmulatedUnit &u = rig.emu.Unit(1);
    STANYBUSSETTING s = Fieldbus(5);
    ASSERT_TRUE(rig.comms->TransferAnybusSettings(1, &s, 1));
    // Words changed after the write are not in use until the next write ends.
    ASSERT_TRUE(u.WriteWords('R', 16, {0xC633, 0x6401}));
    // R16 now differs from the address in use. The read must therefore return the address from
    // C800 and not the one in the settings words.
    STANYBUSSETTING r {};
    rig.emu.ClearFrameLog();
    const int64_t before = rig.clock.SleptMs();
    ASSERT_TRUE(rig.comms->TransferAnybusSettings(1, &r, 0));
    const std::vector<std::string> texts = Texts(SentFrames(rig.emu));
    EXPECT_EQ(Count(texts, "W C000114 1"), 1);
    // The unit's delay of 250 ms runs out between the third and the fourth read.
    EXPECT_EQ(Count(texts, "R C000114 1"), 4);   // 0 at the fourth read, 300 ms on the unit's clock
    EXPECT_EQ(rig.clock.SleptMs() - before, 300);
    // Six words are 12 bytes, enough for three addresses of 4 bytes. They are read only after the
    // query word has gone back to 0.
    EXPECT_EQ(texts.back(), "R C000800 6");
    const uint8_t ip[4] = {192, 168, 1, 100};
    EXPECT_EQ(std::memcmp(r.IpAddress, ip, 4), 0);
    EXPECT_EQ(r.SubnetMask[3], 0);
    EXPECT_EQ(std::string(r.StationName, 13), "press-line-07");

    // Never answered: false after 30 reads.
    ASSERT_TRUE(rig.emu.Unit(2).WriteWords('R', 13, {5}));
    // Changes the delay alone and keeps the rest of the unit's behaviour. Unit 2 was never sent
    // settings; network type 5 in R13 is enough to make the read ask for the addresses.
    rig.emu.Unit(2).SetBehaviour([&] {
        auto b = rig.emu.Unit(2).Behaviour();
        b.fieldbusQueryDelayMs = 1000000;
        return b;
    }());
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferAnybusSettings(2, &r, 0));
    const std::vector<std::string> unanswered = Texts(SentFrames(rig.emu));
    EXPECT_EQ(Count(unanswered, "R C000114 1"), 30);
    // After giving up, the transfer must not read addresses that the unit never announced as
    // ready.
    EXPECT_EQ(Count(unanswered, "R C000800 6"), 0);
}

// For each extension mode, every one of the 16 pairs is checked in both areas, the converted ones
// as well as those that must stay as they came.
TEST(FieldbusMonitor, ExtensionModeDecidesWhichPairsAreThirtyTwoBit)
{
    struct Case {
        int mode;
        std::vector<int> wide;   // pairs turned into 32-bit values
    };
    const Case cases[] = {
        {0, {0, 2}},
        {1, {0, 1, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    std::vector<uint16_t> a(32), b(32);
    // Each word names its area and its index, so a swapped, shifted or mixed-up word shows in the
    // value.
    for (size_t i = 0; i < 32; ++i) {
        a[i] = uint16_t(0x100 + i);
        b[i] = uint16_t(0x200 + i);
    }
    ASSERT_TRUE(u.WriteWords('C', 26, a));
    ASSERT_TRUE(u.WriteWords('C', 70, b));
    for (const Case &c : cases) {
        ASSERT_TRUE(u.WriteWords('R', 22, {uint16_t(c.mode)}));
        STANYBUSMONITOR m {};
        ASSERT_TRUE(rig.comms->ReadAnybusMonitor(1, &m));
        EXPECT_EQ(m.ExtensionMode, c.mode);
        for (int pair = 0; pair < 16; ++pair) {
            const bool wide = std::find(c.wide.begin(), c.wide.end(), pair) != c.wide.end();
            uint32_t va = 0, vb = 0;
            // A pair takes 4 bytes, and 16 pairs fill the 64 bytes of an area. memcpy reads the
            // value without relying on the alignment of the buffer.
            std::memcpy(&va, m.AreaA.Words + 4 * pair, 4);
            std::memcpy(&vb, m.AreaB.Words + 4 * pair, 4);
            // Pair 3 of area A holds 0x0106 and 0x0107. As a 32-bit value it is 0x01060107; left
            // as two words it reads 0x01070106 on a little-endian host.
            const uint32_t hiA = 0x100u + uint32_t(2 * pair), hiB = 0x200u + uint32_t(2 * pair);
            EXPECT_EQ(va, wide ? (hiA << 16 | (hiA + 1)) : ((hiA + 1) << 16 | hiA)) << c.mode << " pair " << pair;
            EXPECT_EQ(vb, wide ? (hiB << 16 | (hiB + 1)) : ((hiB + 1) << 16 | hiB)) << c.mode << " pair " << pair;
        }
        // The second copy in the record must have gone through the same conversion, not hold the
        // raw words.
        EXPECT_EQ(std::memcmp(m.AreaA.Words, m.AreaA.Copy, 64), 0);
        EXPECT_EQ(std::memcmp(m.AreaB.Words, m.AreaB.Copy, 64), 0);
    }

    // While the unit runs the areas change.
    u.SetState(EmulatedUnit::State::Standby);
    u.SetRunning(true);
    STANYBUSMONITOR first {}, second {};
    ASSERT_TRUE(rig.comms->ReadAnybusMonitor(1, &first));
    // Time has to pass on the rig's clock between the two reads, or the areas may not have changed
    // yet.
    rig.clock.Advance(50);
    ASSERT_TRUE(rig.comms->ReadAnybusMonitor(1, &second));
    EXPECT_NE(std::memcmp(first.AreaA.Words, second.AreaA.Words, 64), 0);
}

// The result tells three outcomes apart: 0 for done, 1 for a controller that is too old, 2 for a
// unit that does not answer.
TEST(FieldbusStaticItems, OlderControllersAreRefusedNewerOnesRoundTrip)
{
    {
        CollectionRig rig(TRigOptions().Units({1}).Profile(unitemu::Profile::V102Old));
        STANYBUSSTATICITEM image {};
        rig.emu.ClearFrameLog();
        // The transfer may read from the unit to find out its age, but the loop below allows no
        // write to an older one.
        EXPECT_EQ(rig.comms->TransferAnybusStaticItems(1, 1, &image), 1);
        for (const TSentFrame &f : SentFrames(rig.emu))
            EXPECT_EQ(f.text[0], 'R') << f.text;
    }
    CollectionRig rig(TRigOptions().Units({1}));
    STANYBUSSTATICITEM image {};
    // Runs from -100 to 665, so every word is different and the negative ones test the sign.
    for (int i = 0; i < 256; ++i)
        image.Words[i] = int16_t(i * 3 - 100);
    rig.emu.ClearFrameLog();
    ASSERT_EQ(rig.comms->TransferAnybusStaticItems(1, 1, &image), 0);
    const std::vector<std::string> texts = Texts(SentFrames(rig.emu));
    EXPECT_EQ(Count(texts, "W R000400 16") + Count(texts, "W R000530 16"), 2);   // item 1 of each table
    // The 256 words are split over two tables of 8 items with 16 words each. Word 255 is the last
    // word of item 8 in the second table, R530 + 112 + 15 = R657.
    EXPECT_EQ(rig.emu.Unit(1).ReadWord('R', 530 + 16 * 7 + 15), uint16_t(int16_t(255 * 3 - 100)));
    STANYBUSSTATICITEM back {};
    ASSERT_EQ(rig.comms->TransferAnybusStaticItems(1, 0, &back), 0);
    EXPECT_EQ(std::memcmp(back.Words, image.Words, sizeof image.Words), 0);
    // The image written had 0 here, so the 4 comes from the unit.
    EXPECT_EQ(back.NetworkType, 4);

    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);      // only the silent unit is asked from here on
    EXPECT_EQ(rig.comms->TransferAnybusStaticItems(1, 0, &back), 2);
}

// The code is not what the unit stores: codes 0, 1 and 2 stand for 4, 8 and 16 in R47127. The
// return value is the code on a read, 0 for a write that went well and -1 for a value outside this
// set.
TEST(UnitSettings, IntervalCodes)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    for (const auto &[code, word] : std::vector<std::pair<int, int>> {{0, 4}, {1, 8}, {2, 16}}) {
        EXPECT_EQ(rig.comms->TransferAnybusInterval(1, code, 1), 0);
        EXPECT_EQ(u.ReadWord('R', 47127), word);
        // The code passed in is 0 each time and has no effect on a read.
        EXPECT_EQ(rig.comms->TransferAnybusInterval(1, 0, 0), code);
    }
    // 12 is none of the three words, so there is no code to return.
    ASSERT_TRUE(u.WriteWords('R', 47127, {12}));
    EXPECT_EQ(rig.comms->TransferAnybusInterval(1, 0, 0), -1);
    rig.emu.ClearFrameLog();
    EXPECT_EQ(rig.comms->TransferAnybusInterval(1, 3, 1), -1);
    EXPECT_EQ(rig.comms->TransferAnybusInterval(1, -1, 1), -1);
    EXPECT_TRUE(rig.emu.FrameLog().empty());
}

TEST(UnitSettings, StandardPositionFromTheHomeTable)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    // Home table entries n = 1..32 hold n x 10.25 mm.
    std::vector<uint16_t> table(64);
    // Values are in hundredths of a millimetre over two words, high word first: entry 5 is 5125,
    // or 51.25 mm.
    for (int n = 1; n <= 32; ++n) {
        const uint32_t v = uint32_t(n * 1025);
        table[size_t(2 * (n - 1))] = uint16_t(v >> 16);
        table[size_t(2 * (n - 1) + 1)] = uint16_t(v);
    }
    ASSERT_TRUE(u.WriteWords('R', 46630, table));
    ASSERT_TRUE(u.WriteWords('R', 47100, {0, 2000}));
    STSTANDARDPOSITION p {};
    p.Selection = 2;
    // Counted from 0 in the record but from 1 in the unit: 4 here is written as 5 and picks the
    // fifth table entry.
    p.HomeEntry = 4;
    ASSERT_TRUE(rig.comms->TransferStandardPosition(1, &p, 1));
    EXPECT_EQ(u.ReadWords('D', 8564, 4), std::vector<uint16_t>({0, 5 * 1025, 5, 2}));
    EXPECT_EQ(p.HomeEntry, 4);
    EXPECT_EQ(p.Selection, 2);
    // The write also fills in the record: the standard value from the table entry and the system
    // home from R47100, where 2000 is 20.00 mm.
    EXPECT_FLOAT_EQ(p.StandardValue, 51.25f);
    EXPECT_FLOAT_EQ(p.SystemHome, 20.0f);

    // Selection 0 reads nothing further.
    p = STSTANDARDPOSITION {};
    ASSERT_TRUE(rig.comms->TransferStandardPosition(1, &p, 1));
    EXPECT_EQ(p.Selection, 0);
    // R47100 still holds 2000, so the 0 shows that it was not read.
    EXPECT_EQ(p.SystemHome, 0.0f);

    // Home position: an entry outside 1..32 does not touch the table.
    float systemHome = 12.5f, userHome = 0.0f;
    int32_t entry = 7;
    ASSERT_TRUE(rig.comms->TransferHomePosition(1, &systemHome, 1, &userHome, &entry));
    // Here the entry counts from 1 on both sides, unlike HomeEntry above: 7 stays 7 and its value
    // is 7175.
    EXPECT_EQ(u.ReadWords('D', 8564, 3), std::vector<uint16_t>({0, 7 * 1025, 7}));
    // Cleared so that the values checked next can only come from the unit.
    systemHome = 0.0f;
    entry = 0;
    ASSERT_TRUE(rig.comms->TransferHomePosition(1, &systemHome, 0, &userHome, &entry));
    EXPECT_FLOAT_EQ(systemHome, 12.5f);
    EXPECT_EQ(entry, 7);
    EXPECT_FLOAT_EQ(userHome, 71.75f);
    for (int bad : {0, 33}) {
        entry = bad;
        rig.emu.ClearFrameLog();
        EXPECT_FALSE(rig.comms->TransferHomePosition(1, &systemHome, 1, &userHome, &entry));
        EXPECT_TRUE(rig.emu.FrameLog().empty());
    }
    // Now the unit itself holds an entry past the table. Entry 40 would be at R46630 + 2 x 39 =
    // R46708, while the table ends at R46693.
    ASSERT_TRUE(u.WriteWords('D', 8566, {40}));
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferHomePosition(1, &systemHome, 0, &userHome, &entry));
    EXPECT_EQ(Count(Texts(SentFrames(rig.emu)), "R R046708 2"), 0);   // no word past the table
}

// The waiting time is in seconds in the record and in milliseconds in one unsigned word of the
// unit, which limits it to 65 seconds.
TEST(UnitSettings, OtherSettingsWaitingTimeFitsItsWord)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    STOTHERSETTING s {};
    s.LoadRateInterval = 2;
    s.LoadRateMeanTimes = 8;
    s.SampleInterval = 1;
    s.FilterMultiplier = 3;
    s.PostJudgeWait = 30;
    s.OperationHistory = 1;
    s.LoadRateChoice = 5;
    s.AutoMoveToZero = 1;
    s.ZeroCalSkipValue = 20;
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferOtherSettings(1, &s, 1));
    const std::vector<TSentFrame> sent = SentFrames(rig.emu);
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ(sent[0].text, "W R047246 1");
    EXPECT_EQ(sent[5].text, "W R000691 1");
    EXPECT_EQ(sent[5].words[0], 30000);
    EXPECT_EQ(sent[11].text, "W R000689 1");
    STOTHERSETTING r {};
    ASSERT_TRUE(rig.comms->TransferOtherSettings(1, &r, 0));
    EXPECT_EQ(std::memcmp(&r, &s, sizeof r), 0);

    struct Case {
        uint16_t unitWord;
        int seconds;
    };
    // Part seconds are dropped, so 2500 gives 2. 40000 and 65000 are above 32767 and would come
    // out negative if the word were read as signed.
    for (const Case &c : {Case {2500, 2}, Case {40000, 40}, Case {65000, 65}}) {
        ASSERT_TRUE(u.WriteWords('R', 691, {c.unitWord}));
        ASSERT_TRUE(rig.comms->TransferOtherSettings(1, &r, 0));
        EXPECT_EQ(r.PostJudgeWait, c.seconds) << c.unitWord;
    }
    r.PostJudgeWait = 40;
    ASSERT_TRUE(rig.comms->TransferOtherSettings(1, &r, 1));
    EXPECT_EQ(u.ReadWord('R', 691), 40000);
    // A word other than 0 or 1 must not count as switched on: 2 reads as 0.
    ASSERT_TRUE(u.WriteWords('R', 47102, {2}));
    ASSERT_TRUE(rig.comms->TransferOtherSettings(1, &r, 0));
    EXPECT_EQ(r.AutoMoveToZero, 0);
    EXPECT_EQ(r.PostJudgeWait, 40);
    // 66 seconds would be 66000, more than the word's 65535. The value is checked before the first
    // frame, so no other setting is written either.
    for (int refused : {66, 70, -1}) {
        r.PostJudgeWait = int16_t(refused);
        rig.emu.ClearFrameLog();
        EXPECT_FALSE(rig.comms->TransferOtherSettings(1, &r, 1)) << refused;
        EXPECT_TRUE(rig.emu.FrameLog().empty()) << refused;
    }
}

// Each channel's four words are followed by its number in D149, which makes the unit take that
// channel before the next one is sent. The printer trigger comes last.
TEST(UnitSettings, PortChannelsAreCommittedOneByOne)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    STPORTSETTING p {};
    ASSERT_TRUE(rig.comms->TransferPortSetting(1, &p, 0));
    EXPECT_EQ(p.Channel[0].BaudRate, 19200);
    EXPECT_EQ(p.Channel[1].BaudRate, 38400);
    EXPECT_EQ(p.Channel[1].Word2, 2);
    EXPECT_EQ(p.Channel[1].Word3, 1);
    EXPECT_EQ(p.PrinterTrigger, 1);
    p.Channel[0].BaudRate = 115200;
    p.Channel[1].BaudRate = 38400;
    p.Channel[2].BaudRate = 19200;
    p.Channel[2].Word3 = 2;
    p.PrinterTrigger = 1;
    rig.emu.ClearFrameLog();
    const int64_t before = rig.clock.SleptMs();
    ASSERT_TRUE(rig.comms->TransferPortSetting(1, &p, 1));
    EXPECT_EQ(rig.clock.SleptMs() - before, 15);
    const std::vector<TSentFrame> sent = SentFrames(rig.emu);
    EXPECT_EQ(Texts(sent), std::vector<std::string>({"W R000100 4", "W D000149 1", "W R000104 4", "W D000149 1",
                                                     "W R000108 4", "W D000149 1", "W R000685 1"}));
    // 115,200 does not fit 16 bits: 1 x 65536 + 49664.
    EXPECT_EQ(sent[0].words, std::vector<uint16_t>({1, 49664, 0, 0}));   // 115,200 high word first
    EXPECT_EQ(sent[1].words[0], 1);
    EXPECT_EQ(sent[3].words[0], 2);
    EXPECT_EQ(sent[5].words[0], 3);
    EXPECT_EQ(u.AppliedPort(1), (std::array<uint16_t, 4> {1, 49664, 0, 0}));
    // Ports count from 1 here and channels from 0 in the record. The first 2 was never set by the
    // test; it was read from the unit at the start and must be written back unchanged.
    EXPECT_EQ(u.AppliedPort(3), (std::array<uint16_t, 4> {0, 19200, 2, 2}));
    STPORTSETTING r {};
    ASSERT_TRUE(rig.comms->TransferPortSetting(1, &r, 0));
    EXPECT_EQ(r.Channel[1].BaudRate, 38400);
    EXPECT_EQ(r.PrinterTrigger, 1);

    // A channel refused is not committed and ends the write.
    u.EditFaults([](UnitFaults &f) { f.nakRanges.push_back({'R', 104, 107}); });
    // Channel 1 is accepted and committed before the refusal. Channel 3 and the printer trigger
    // are not sent at all.
    p.Channel[0].BaudRate = 4800;
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferPortSetting(1, &p, 1));
    EXPECT_EQ(Texts(SentFrames(rig.emu)), std::vector<std::string>({"W R000100 4", "W D000149 1", "W R000104 4"}));
}

TEST(UnitSettings, SingleWordSettingsRoundTrip)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    // Above 32767 on purpose: read as a signed word it would come back as -11215. The write puts
    // it in two places, D220 and R47251.
    int32_t index = 54321;
    ASSERT_TRUE(rig.comms->TransferIndexNumber(1, &index, 1));
    EXPECT_EQ(u.ReadWord('D', 220), 54321);
    EXPECT_EQ(u.ReadWord('R', 47251), 54321);
    index = 0;
    ASSERT_TRUE(rig.comms->TransferIndexNumber(1, &index, 0));
    EXPECT_EQ(index, 54321);   // unsigned

    // Stored as hundredths in two words each, so 10.5 becomes 1050. The list covers a negative
    // value, zero, the smallest step and 99.99, which a float cannot hold exactly.
    float areas[8] = {10.5f, 2.25f, -1.0f, 0.0f, 100.0f, 99.99f, 0.01f, 50.0f};
    ASSERT_TRUE(rig.comms->TransferAreaSignals(1, areas, 1));
    EXPECT_EQ(u.ReadWords('R', 47216, 2), std::vector<uint16_t>({0, 1050}));
    float back[8] = {};
    ASSERT_TRUE(rig.comms->TransferAreaSignals(1, back, 0));
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(back[i], areas[i]) << i;

    int32_t stop = 1;
    ASSERT_TRUE(rig.comms->TransferStopControl(1, &stop, 1));
    stop = 0;
    ASSERT_TRUE(rig.comms->TransferStopControl(1, &stop, 0));
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(u.ReadWord('R', 693), 1);
    stop = -1;                          // a signed word: 0xFFFF reads back as -1
    ASSERT_TRUE(rig.comms->TransferStopControl(1, &stop, 1));
    stop = 0;
    ASSERT_TRUE(rig.comms->TransferStopControl(1, &stop, 0));
    EXPECT_EQ(stop, -1);
    EXPECT_TRUE(rig.comms->TransferStopControl(1, &stop, 7));     // no such mode: nothing done
    // A unit number out of range fails, while the unknown mode above counts as success.
    EXPECT_FALSE(rig.comms->TransferStopControl(33, &stop, 0));
}

TEST(UnitSettings, CollectionForgettingCoversTheEnabledUnitsOfTheArea)
{
    // Unit 1, the one that goes silent at the end, on a line of its own: its window is made short
    // only then, so that its answers before it are never overtaken on a busy machine.
    SettingsRig rig(TRigOptions().Units({1, 5}).Lines({1, 0}));
    rig.host.Area = 2;
    // One value for each possible unit, at index unit - 1. All are set to 1, yet only units 1 and
    // 5 may be written to.
    int32_t values[kUnitCount] = {};
    for (int i = 0; i < kUnitCount; ++i)
        values[i] = 1;
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferCollectionForgetting(values, 1, QStringLiteral("Collection forgetting")));
    EXPECT_EQ(Texts(SentFrames(rig.emu, 1)), std::vector<std::string>({"W R000192 1"}));
    EXPECT_EQ(Texts(SentFrames(rig.emu, 5)), std::vector<std::string>({"W R000192 1"}));
    EXPECT_EQ(rig.emu.FrameLog().size(), 4u);   // two writes, two answers
    const auto logged = rig.host.Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].Unit, 1);
    EXPECT_EQ(logged[1].Unit, 5);
    EXPECT_EQ(logged[0].Keyword, QStringLiteral("WOH_TRANSMIT"));
    EXPECT_EQ(logged[0].Caption, QStringLiteral("Collection forgetting"));

    ASSERT_TRUE(rig.emu.Unit(5).WriteWords('R', 192, {0xFFFF}));
    // Filled with 9 so that untouched entries would show. The entry of unit 2, which is not
    // enabled, must come back as 0.
    int32_t read[kUnitCount];
    for (int32_t &v : read)
        v = 9;
    ASSERT_TRUE(rig.comms->TransferCollectionForgetting(read, 0, QString()));
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[4], -1);
    EXPECT_EQ(read[1], 0);

    // A unit not reached fails the whole, the others are still done and every unit logged.
    rig.SetLineTimeout(1, 20);
    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.offline = true; });
    // Differs from the 0xFFFF now in unit 5, so the 0 found there proves that the transfer went on
    // after unit 1 failed.
    values[4] = 0;
    EXPECT_FALSE(rig.comms->TransferCollectionForgetting(values, 1, QStringLiteral("C")));
    EXPECT_EQ(rig.emu.Unit(5).ReadWord('R', 192), 0);
    // Two entries from each of the two writes; the read in between logged nothing.
    EXPECT_EQ(rig.host.Logged().size(), 4u);
}

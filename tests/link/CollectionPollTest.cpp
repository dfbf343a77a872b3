// The unit poll against emulated units: which reads and writes happen, the fixed wraps, the
// post-judge exchange and the zone table.
#include "CollectionRig.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using unitemu::Profile;

namespace {

// Sets a unit's result pointers: numerical and wave read (PC) and write (unit).
void SetPointers(unitemu::EmulatedUnit &u, int numRead, int numWrite, int waveRead, int waveWrite)
{
    // The 80-word block at D000130 holds both read pointers, a flag and both write pointers in one
    // run. The 60-word layout keeps them in R words, write before read, and R047212 between the
    // pairs is left as it is.
    if (u.Is80Word()) {
        u.WriteWords('D', 130, {uint16_t(numRead), uint16_t(waveRead), 0, uint16_t(numWrite),
                                uint16_t(waveWrite)});
    } else {
        u.WriteWords('R', 47210, {uint16_t(numWrite), uint16_t(numRead)});
        u.WriteWords('R', 47213, {uint16_t(waveWrite), uint16_t(waveRead)});
    }
}

// One row of the expected traffic. A request reads as direction, device with a six-digit address,
// and word count. Kind 1 fetches the numerical entry, kind 2 a wave entry with two channels (196 +
// 4,000 words in the 80-word layout), kind 3 one with four (196 + 8,000). The 60-word records are
// 20 words shorter, hence 4,176 and 8,176.
struct PollCase {
    Profile profile;
    int kind;
    bool numMoved, waveMoved;
    std::vector<std::string> requests;   // after the status reads
};

const std::vector<std::string> kStatus80 = {"R D000130 14"};
const std::vector<std::string> kStatus60 = {"R R047210 6", "R D000001 12"};

// A wave kind whose numerical pointer moved alone reads the result, then the index of the wave
// entry where its wave would stand (24, one behind the wave write pointer 0): another result's
// there, so it is stored without a wave and only the numerical pointer is acknowledged. When both
// moved, the wave entry is read and then the numerical entry's index, which must match it.
const PollCase kPollCases[] = {
    // 80-word layout
    {Profile::V102, 1, false, false, {}},
    {Profile::V102, 1, true, false, {"R R050000 80", "R R034492 96", "W D000130 3"}},
    {Profile::V102, 1, false, true, {"W D000130 3"}},
    {Profile::V102, 1, true, true, {"R R050000 80", "R R034492 96", "W D000130 3"}},
    {Profile::V102, 2, false, false, {}},
    {Profile::V102, 2, true, false, {"R R050000 80", "R R462705 1", "W D000130 3"}},
    {Profile::V102, 2, false, true, {"R R266000 4196", "W D000130 3"}},
    {Profile::V102, 2, true, true, {"R R266000 4196", "R R050001 1", "W D000130 3"}},
    {Profile::V102, 3, false, false, {}},
    {Profile::V102, 3, true, false, {"R R050000 80", "R R462705 1", "W D000130 3"}},
    {Profile::V102, 3, false, true, {"R R266000 8196", "W D000130 3"}},
    {Profile::V102, 3, true, true, {"R R266000 8196", "R R050001 1", "W D000130 3"}},
    // 60-word layout
    {Profile::V101, 1, false, false, {}},
    {Profile::V101, 1, true, false, {"R R050000 60", "W R047211 1"}},
    {Profile::V101, 1, false, true, {"W R047214 1"}},
    {Profile::V101, 1, true, true, {"R R050000 60", "W R047211 1", "W R047214 1"}},
    {Profile::V101, 2, false, false, {}},
    {Profile::V101, 2, true, false, {"R R050000 60", "R R462225 1", "W R047211 1"}},
    {Profile::V101, 2, false, true, {"R R266000 4176", "W R047214 1"}},
    {Profile::V101, 2, true, true, {"R R266000 4176", "R R050001 1", "W R047211 1", "W R047214 1"}},
    {Profile::V101, 3, false, false, {}},
    {Profile::V101, 3, true, false, {"R R050000 60", "R R462225 1", "W R047211 1"}},
    {Profile::V101, 3, false, true, {"R R266000 8176", "W R047214 1"}},
    {Profile::V101, 3, true, true, {"R R266000 8176", "R R050001 1", "W R047211 1", "W R047214 1"}},
};

} // namespace

// The table is walked once per layout with a fresh rig. One pressing supplies entry 0 of the
// rings, and the cases then move the pointers by hand over that same entry.
TEST(UnitPoll, FrameTableForLayoutKindAndNews)
{
    for (Profile profile : {Profile::V102, Profile::V101}) {
        CollectionRig rig(TRigOptions().Units({1}).Profile(profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        unit.Press({});
        TWinSocket *line = rig.comms->Line(0);
        auto raw = std::make_unique<STRAWRESULT>();
        for (const PollCase &c : kPollCases) {
            if (c.profile != profile)
                continue;
            const std::string name = std::string(unitemu::ProfileName(profile)) + " kind "
                + std::to_string(c.kind) + (c.numMoved ? " num" : "") + (c.waveMoved ? " wave" : "");
            // Read 0 against write 1 means one new entry; equal pointers mean nothing new.
            SetPointers(unit, 0, c.numMoved ? 1 : 0, 0, c.waveMoved ? 1 : 0);
            rig.emu.ClearFrameLog();
            STUNITSTATUS status;
            const bool eighty = profile == Profile::V102;
            const auto r = line->PollUnit(1, "D000130", true, status, *raw,
                                          eighty ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60, c.kind);
            std::vector<std::string> expected = eighty ? kStatus80 : kStatus60;
            expected.insert(expected.end(), c.requests.begin(), c.requests.end());
            EXPECT_EQ(rig.Requests(), expected) << name;
            const bool moved = c.numMoved || c.waveMoved;
            // A poll that merely acknowledges still returns POLL_RESULT; what tells it apart is
            // the empty block, checked below.
            EXPECT_EQ(r.Kind, moved ? TWinSocket::POLL_RESULT : TWinSocket::POLL_NOTHING) << name;
            EXPECT_EQ(status.State, UNIT_STATE_STANDBY) << name;
            // Whatever was fetched decodes to the pressing; an acknowledgement-only poll is empty.
            VMKNUME nume;
            // A row fetched data if its first request is a read. A lone write is an
            // acknowledgement, after which raw must decode as empty even if it held the previous
            // case's result, so the poll has to clear it.
            const bool fetched = c.requests.size() > 1 || (!c.requests.empty() && c.requests[0][0] == 'R');
            EXPECT_EQ(DecodeRawNumeric(*raw, nume), fetched ? DECODE_OK : DECODE_EMPTY) << name;
            if (fetched) {
                EXPECT_EQ(nume.Spindle, 1) << name;
            }
        }
        // Nothing is read for kind 0.
        rig.emu.ClearFrameLog();
        STUNITSTATUS status;
        // Kind 0 skips even the status reads, so the log stays empty.
        EXPECT_EQ(line->PollUnit(1, "D000130", true, status, *raw, RESULT_LAYOUT_80, 0).Kind, TWinSocket::POLL_NOTHING);
        EXPECT_TRUE(rig.Requests().empty());
    }
}

// The wrap points are fixed numbers: 2,700 numerical entries in the 80-word layout, 3,600 in the
// 60-word one, and 25 waves in both. A read pointer on the last entry must be acknowledged as 0,
// since 2700 or 25 would lie outside the ring.
TEST(UnitPoll, FixedWraps)
{
    struct Case { Profile profile; int numRead, waveRead; };
    for (const Case &c : {Case {Profile::V102, 2699, 24}, Case {Profile::V101, 3599, 24}}) {
        CollectionRig rig(TRigOptions().Units({1}).Profile(c.profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        SetPointers(unit, c.numRead, 0, c.waveRead, 0);
        auto raw = std::make_unique<STRAWRESULT>();
        STUNITSTATUS status;
        const TResultLayout layout = c.profile == Profile::V102 ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60;
        EXPECT_EQ(rig.comms->Line(0)->PollUnit(1, "D000130", true, status, *raw, layout, 2).Kind,
                  TWinSocket::POLL_RESULT);
        if (layout == RESULT_LAYOUT_80) {
            // The unit takes the pointers and clears the flag again.
            EXPECT_EQ(unit.ReadWords('D', 130, 2), (std::vector<uint16_t> {0, 0}));
            // Both pointers travel in a single three-word write, so the unit sees one
            // acknowledgement.
            EXPECT_EQ(unit.Stats().pointerAcks, 1u);
        } else {
            EXPECT_EQ(unit.ReadWord('R', 47211), 0);
            EXPECT_EQ(unit.ReadWord('R', 47214), 0);
        }
    }
}

// At the last entries of the rings every read lands at the entry the read pointer names, in the
// layout's own entry size, and the acknowledgements wrap to 0.
TEST(UnitPoll, ResultAddressesAtTheLastRingEntries)
{
    struct Case { Profile profile; int kind; std::vector<std::string> requests; };
    const Case cases[] = {
        // 80-word: numerical 2699 at 50000 + 80 x 2699, its judge table 3, wave 24 at
        // 266000 + 8,196 x 24, and the numerical entry's index word that must match the wave's.
        {Profile::V102, 1, {"R D000130 14", "R R265920 80", "R R034684 96", "W D000130 3"}},
        {Profile::V102, 2, {"R D000130 14", "R R462704 4196", "R R265921 1", "W D000130 3"}},
        {Profile::V102, 3, {"R D000130 14", "R R462704 8196", "R R265921 1", "W D000130 3"}},
        // 60-word: numerical 3599 at 50000 + 60 x 3599, wave 24 at 266000 + 8,176 x 24.
        {Profile::V101, 1, {"R R047210 6", "R D000001 12", "R R265940 60", "W R047211 1", "W R047214 1"}},
        {Profile::V101, 2, {"R R047210 6", "R D000001 12", "R R462224 4176", "R R265941 1", "W R047211 1", "W R047214 1"}},
        {Profile::V101, 3, {"R R047210 6", "R D000001 12", "R R462224 8176", "R R265941 1", "W R047211 1", "W R047214 1"}},
    };
    for (const Case &c : cases) {
        CollectionRig rig(TRigOptions().Units({1}).Profile(c.profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        const bool eighty = c.profile == Profile::V102;
        const int numRead = eighty ? 2699 : 3599;
        const std::string name = std::string(unitemu::ProfileName(c.profile)) + " kind " + std::to_string(c.kind);
        // The stored entries name unit 1, program 1, step 1, judge table 3.
        const int numEntry = 50000 + (eighty ? 80 : 60) * numRead;
        // 80 x 2,700 and 60 x 3,600 are both 216,000 words, so in either layout the waves begin at
        // 266000, right behind the numerical ring.
        const int waveEntry = 266000 + (eighty ? 8196 : 8176) * 24;
        for (int entry : {numEntry, waveEntry}) {
            // Both entries get index 1 in their second word, because the poll compares the two
            // before it takes them as one result.
            unit.WriteWords('R', uint32_t(entry), {uint16_t(0x0101), 1, 0x2401, 0x0112, 0, 1});
            // Word 35 selects the judge table. Tables are 96 words each from R034492, so table 3
            // is at 34492 + 2 x 96 = 34684.
            unit.WriteWords('R', uint32_t(entry + 35), {3});
        }
        SetPointers(unit, numRead, 0, 24, 0);
        rig.emu.ClearFrameLog();
        auto raw = std::make_unique<STRAWRESULT>();
        STUNITSTATUS status;
        const TResultLayout layout = eighty ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60;
        EXPECT_EQ(rig.comms->Line(0)->PollUnit(1, "D000130", true, status, *raw, layout, c.kind).Kind,
                  TWinSocket::POLL_RESULT) << name;
        EXPECT_EQ(rig.Requests(), c.requests) << name;
        VMKNUME nume;
        EXPECT_EQ(DecodeRawNumeric(*raw, nume), DECODE_OK) << name;
        EXPECT_EQ(rig.comms->Line(0)->BadValueCount(), 0) << name;
        if (eighty) {
            EXPECT_EQ(unit.ReadWords('D', 130, 2), (std::vector<uint16_t> {0, 0})) << name;
        } else {
            EXPECT_EQ(unit.ReadWord('R', 47211), 0) << name;
            EXPECT_EQ(unit.ReadWord('R', 47214), 0) << name;
        }
    }
}

// A result read whole whose acknowledgement then fails is handed on all the same: the unit may
// have taken part of it (60-word: the numerical pointer before a refused wave pointer), and a
// result fetched again is stored once. The poll still counts as failed.
TEST(UnitPoll, ResultReadBeforeAFailedAcknowledgementIsHandedOn)
{
    struct Case { Profile profile; uint32_t nakFirst, nakLast; };
    // The refused range covers the wave pointer alone for the 60-word unit, whose numerical
    // pointer has then already been taken; for the 80-word unit it covers the whole three-word
    // write.
    for (const Case &c : {Case {Profile::V101, 47214, 47214}, Case {Profile::V102, 130, 132}}) {
        CollectionRig rig(TRigOptions().Units({1}).Profile(c.profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        rig.receive.Records[0].WaveReceive = 0;     // numerical only
        unit.Press({});
        unit.EditFaults([&](unitemu::UnitFaults &f) { f.nakRanges.push_back({'D', c.nakFirst, c.nakLast}); });
        // The range was pushed for device D; the 60-word pointers are R words, so the entry just
        // added is changed.
        if (c.profile == Profile::V101)
            unit.EditFaults([&](unitemu::UnitFaults &f) { f.nakRanges.back().device = 'R'; });
        TReceiveThread thread(rig.Setup(), 0, nullptr, false);
        ASSERT_TRUE(thread.Start(true));
        thread.Pass();
        const char *name = unitemu::ProfileName(c.profile);
        EXPECT_EQ(thread.Figures().Errors, 1) << name;
        ASSERT_EQ(rig.ring->PendingCount(), 1) << name;
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR pair;
        ASSERT_TRUE(rig.ring->Take(*wave, pair));
        EXPECT_EQ(wave->Nume.Spindle, 1) << name;
    }
}

// A read pointer outside the ring would give an address beyond it, so the poll stops after the
// status reads: no result, no acknowledgement, one bad value counted. 5000 is beyond both
// numerical rings, and 25 is one past the last wave, 24.
TEST(UnitPoll, ReadPointersOutsideTheRingAreNeverUsed)
{
    for (Profile profile : {Profile::V102, Profile::V101}) {
        CollectionRig rig(TRigOptions().Units({1}).Profile(profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        TWinSocket *line = rig.comms->Line(0);
        auto raw = std::make_unique<STRAWRESULT>();
        STUNITSTATUS status;
        const TResultLayout layout = profile == Profile::V102 ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60;
        // A numerical read pointer beyond the ring, then a wave read pointer of 25.
        for (auto ptrs : {std::pair {5000, 0}, std::pair {0, 25}}) {
            SetPointers(unit, ptrs.first, 1, ptrs.second, 1);
            rig.emu.ClearFrameLog();
            const int before = line->BadValueCount();
            EXPECT_EQ(line->PollUnit(1, "D000130", true, status, *raw, layout, 3).Kind,
                      TWinSocket::POLL_NOTHING);
            EXPECT_EQ(line->BadValueCount(), before + 1);
            EXPECT_EQ(rig.Requests(), layout == RESULT_LAYOUT_80 ? kStatus80 : kStatus60) << ptrs.first;
        }
    }
}

// The poll sends no judge table read for number 40, hands back a block that the ring refuses, and
// still moves the pointer to 1. Without that acknowledgement the same entry would come up again at
// the next poll and hold up the results behind it.
TEST(UnitPoll, JudgeTableNumberOutsideRangeIsRefusedButAcknowledged)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(1);
    unit.SetState(unitemu::EmulatedUnit::State::Standby);
    unitemu::PressSpec press;
    unit.Press(press);
    // The stored entry names judge table 40.
    unit.WriteWords('R', 50000 + 35, {uint16_t(40)});
    SetPointers(unit, 0, 1, 0, 0);
    rig.emu.ClearFrameLog();
    auto raw = std::make_unique<STRAWRESULT>();
    STUNITSTATUS status;
    TWinSocket *line = rig.comms->Line(0);
    EXPECT_EQ(line->PollUnit(1, "D000130", true, status, *raw, RESULT_LAYOUT_80, 1).Kind, TWinSocket::POLL_RESULT);
    EXPECT_EQ(rig.Requests(), (std::vector<std::string> {"R D000130 14", "R R050000 80", "W D000130 3"}));
    EXPECT_EQ(line->BadValueCount(), 1);
    EXPECT_FALSE(rig.ring->Put(*raw, STZONETABLEPC {}));
    EXPECT_EQ(unit.ReadWord('D', 130), 1);
}

// The same status record goes through both polls: a failed read sets the error state and marks the
// record valid, and the next answered poll replaces the state.
TEST(UnitPoll, FailedStatusReadMarksErrorAndAGoodPollClearsIt)
{
    CollectionRig rig(TRigOptions().Units({1}).TimeoutMs(30));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(1);
    unit.SetState(unitemu::EmulatedUnit::State::Standby);
    auto raw = std::make_unique<STRAWRESULT>();
    STUNITSTATUS status;
    TWinSocket *line = rig.comms->Line(0);
    unit.EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    EXPECT_EQ(line->PollUnit(1, "D000130", true, status, *raw, RESULT_LAYOUT_80, 2).Kind, TWinSocket::POLL_FAILED);
    EXPECT_EQ(status.State, UNIT_STATE_ERROR);
    EXPECT_EQ(status.Valid, 1);
    unit.EditFaults([](unitemu::UnitFaults &f) { f.offline = false; });
    // The 30 ms set above shortens the wait on the offline unit. The poll that must succeed gets
    // its own window, so that its outcome does not hang on those 30 ms.
    rig.SetLineTimeout(0, kAnswerWindowMs);
    EXPECT_EQ(line->PollUnit(1, "D000130", true, status, *raw, RESULT_LAYOUT_80, 2).Kind, TWinSocket::POLL_NOTHING);
    EXPECT_EQ(status.State, UNIT_STATE_STANDBY);
}

TEST(UnitPoll, ZoneTableCountsAreClampedFromTheUnit)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(1);
    std::vector<uint16_t> zone(518, 0);
    zone[512] = 70;
    zone[513] = uint16_t(int16_t(-3));
    // Strokes are longs, high word first, with two decimals, so 500 in the low word is 5.00.
    zone[1] = 500;      // half 0 point 0 stroke 5.00
    // Zone tables are 518 words each and numbered from 1: table 3 starts at 503000 + 2 x 518 =
    // 504036.
    unit.WriteWords('R', 503000 + 518 * 2, zone);   // zone table 3
    STZONETABLEPC table;
    TWinSocket *line = rig.comms->Line(0);
    ASSERT_TRUE(line->ReadZoneBlock(1, table, 3));
    EXPECT_EQ(table.Count[0], 64);
    EXPECT_EQ(table.Count[1], 0);
    EXPECT_FLOAT_EQ(table.Half[0][0].Stroke, 5.0f);
    rig.emu.ClearFrameLog();
    // Numbers 0 and 32 are refused before a frame goes out, as the empty log shows; 0 would
    // address the words in front of the first table.
    EXPECT_FALSE(line->ReadZoneBlock(1, table, 0));
    EXPECT_FALSE(line->ReadZoneBlock(1, table, 32));
    EXPECT_TRUE(rig.Requests().empty());
}

// ---- an 80-word unit that answers reads but never a write ----

namespace {

// Answers read requests from its own memory on a separate thread and drops writes after counting
// them. The test sets words under the lock and reads the atomic write counter. The device letter
// of a request is not looked at, so words are found by address alone.
class SilentWriteUnit {
public:
    SilentWriteUnit(const std::string &address, uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        // A failed bind is recorded, not thrown; the test must check Bound before it polls.
        bound_ = bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
        // Receiving gives up after 20 ms, which lets Serve look at stop_ again; without the
        // timeout a silent line would block the join in the destructor.
        timeval tv {0, 20000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        // Started last, when the socket is set up and the other members are initialised, since
        // Serve uses them at once.
        thread_ = std::thread([this] { Serve(); });
    }
    ~SilentWriteUnit()
    {
        // The order matters: raise the flag, wait for the thread, then close. Closing first would
        // take the descriptor away while Serve may still be receiving on it.
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    bool Bound() const { return bound_; }
    // D words. The answering thread reads them, so they are set under its lock.
    void SetWord(uint32_t address, uint16_t value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        memory_[address] = value;
    }
    std::atomic<int> writes {0};

private:
    void Serve()
    {
        uint8_t buf[2048];
        while (!stop_) {
            sockaddr_in from {};
            socklen_t len = sizeof(from);
            const ssize_t n = recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0)
                continue;
            unitemu::Request r;
            if (unitemu::ParseRequest(buf, size_t(n), r) != unitemu::FrameStatus::Ok)
                continue;
            if (r.write) {
                // No answer is sent, so the sender runs into its timeout; a retry is counted here
                // as one more write.
                ++writes;
                continue;
            }
            std::vector<uint16_t> words(r.count);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (int i = 0; i < r.count; ++i) {
                    auto it = memory_.find(r.address + i);
                    words[i] = it == memory_.end() ? 0 : it->second;
                }
            }
            // Station, net and sequence number are taken from the request so that the answer
            // matches it.
            const auto answer = unitemu::EncodeReadAnswer(r.station, r.net, r.seq, words.data(), r.count);
            sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
        }
    }
    int fd_ = -1;
    bool bound_ = false;
    std::mutex mutex_;
    std::map<uint32_t, uint16_t> memory_;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

} // namespace

TEST(UnitPoll, EightyWordAcknowledgementAnsweredBySilenceCountsAsSuccess)
{
    // The reads are answered well within the window; only the acknowledgement meets silence.
    CollectionRig rig(TRigOptions().Units({1}).RetryCount(1).TimeoutMs(300 * kSanitizerSlowdown).NoEmulator());
    SilentWriteUnit unit(rig.loopback.Unit(1), 5004);
    ASSERT_TRUE(unit.Bound());
    // Area block: wave pointer moved (read 0, write 1), standby.
    unit.SetWord(130 + 4, 1);
    // The standby bit also keeps the decoder from asking for the version word.
    unit.SetWord(130 + 9, 0x4000);
    auto raw = std::make_unique<STRAWRESULT>();
    STUNITSTATUS status;
    TWinSocket *line = rig.comms->Line(0);
    EXPECT_EQ(line->PollUnit(1, "D000130", true, status, *raw, RESULT_LAYOUT_80, 1).Kind, TWinSocket::POLL_RESULT);
    EXPECT_EQ(unit.writes.load(), 2);           // both attempts of the acknowledgement went out
    // RetryCount(1) sends the write twice, but the line books one timeout for the whole exchange.
    EXPECT_EQ(line->WriteCount(LINK_TIMEOUT), 1);
}

// ---- post-judge ----

namespace {

// Notes what the judging engine is handed. Reading the last sample needs a count of at least 1,
// which holds in the test that uses it. The answer 0x10 is later looked for in D008890.
struct RecordingJudge : IPostJudgeEngine {
    int16_t Judge(int number, const VMKWAVE &wave) override
    {
        lastNumber = number;
        lastCount = wave.SampleCount;
        lastLoad = wave.Load[wave.SampleCount - 1];
        return 0x10;
    }
    int lastNumber = 0, lastCount = 0;
    float lastLoad = 0;
};

// Below 700 samples the two channels are read separately at two words per sample, 1,398 words each
// for 699. From 700 on, one read of 4,000 words from D000300 covers both, as the second channel
// starts 2,000 words later. The answer in D008890 goes out before the write to D000143, so it is
// in place when the request is released.
std::vector<std::string> PostJudgeReads(int samples)
{
    std::vector<std::string> r = {"R D000130 14", "R D008308 2", "R D000279 1"};
    if (samples < 700) {
        r.push_back(CollectionRig::Text('R', 'D', 300, 2 * samples));
        r.push_back(CollectionRig::Text('R', 'D', 2300, 2 * samples));
    } else {
        r.push_back("R D000300 4000");
    }
    r.push_back("W D008890 1");
    r.push_back("W D000143 1");
    return r;
}

} // namespace

TEST(PostJudge, SamplesBelowAndFrom700AndTheEngineAnswer)
{
    for (int samples : {699, 700}) {
        CollectionRig rig(TRigOptions().Units({1}));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        // Set by the factory below, which gives ownership away; the pointer is used while the
        // thread is still alive.
        RecordingJudge *judge = nullptr;
        TCollectionSetup setup = rig.Setup();
        setup.MakePostJudge = [&judge] {
            auto j = std::make_unique<RecordingJudge>();
            judge = j.get();
            return j;
        };
        TReceiveThread thread(setup, 0, nullptr, false);
        ASSERT_TRUE(thread.Start(true));
        unitemu::PressSpec press;
        press.samples = samples;
        press.postJudge = 7;
        unit.Press(press);
        ASSERT_TRUE(unit.PostJudgePending());
        rig.emu.ClearFrameLog();
        thread.Pass();
        EXPECT_EQ(rig.Requests(), PostJudgeReads(samples)) << samples;
        EXPECT_EQ(judge->lastNumber, 7);
        EXPECT_EQ(judge->lastCount, samples);
        // A nonzero last sample shows that the samples were read to their end and not cut short.
        EXPECT_NE(judge->lastLoad, 0.0f);
        EXPECT_EQ(unit.ReadWord('D', 8890), 0x10);
        EXPECT_FALSE(unit.PostJudgePending());
        EXPECT_EQ(thread.Figures().PostJudges, 1);
    }
}

// In these cases the unit still gets an answer and its request is released, so it is not left
// waiting; -1 is written as 0xFFFF. A bad number still has its samples read, while a bad count
// stops before them because it gives no usable length.
TEST(PostJudge, StandInNumberOutOfRangeAndBadCountsAnswerMinusOne)
{
    struct Case { const char *name; int number, count; bool readsSamples; };
    const Case cases[] = {
        {"no engine", 5, -1, true},
        {"number 300", 300, -1, true},
        {"count 0", 5, 0, false},
        {"count 1001", 5, 1001, false},
    };
    for (const Case &c : cases) {
        CollectionRig rig(TRigOptions().Units({1}));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        unit.EditFaults([&](unitemu::UnitFaults &f) {
            f.postJudgeCount = c.count;
            // A number above 255 is forced through the fault settings; the pressing itself is then
            // made with 5. A count of -1 marks a case that leaves the count alone.
            if (c.number > 255)
                f.postJudgeNumber = c.number;
        });
        TReceiveThread thread(rig.Setup(), 0, nullptr, false);
        ASSERT_TRUE(thread.Start(true));
        unitemu::PressSpec press;
        press.samples = 10;
        press.postJudge = c.number > 255 ? 5 : c.number;
        unit.Press(press);
        ASSERT_TRUE(unit.PostJudgePending()) << c.name;
        rig.emu.ClearFrameLog();
        thread.Pass();
        const auto requests = rig.Requests();
        bool sampleRead = false;
        for (const auto &r : requests)
            sampleRead = sampleRead || r.rfind("R D000300", 0) == 0;
        EXPECT_EQ(sampleRead, c.readsSamples) << c.name;
        EXPECT_EQ(unit.ReadWord('D', 8890), 0xFFFF) << c.name;
        EXPECT_FALSE(unit.PostJudgePending()) << c.name;
        EXPECT_EQ(requests.back(), "W D000143 1") << c.name;
        // A number outside 1..255 and a count outside 1..1,000 are counted as bad unit values.
        EXPECT_EQ(rig.comms->Line(0)->BadValueCount(), c.number > 255 || c.count >= 0 ? 1 : 0) << c.name;
    }
}

// Area 1 has its own 14-word block at D009250, and the thread polls that one. The write to D000143
// releases area 0, so a further write to word 13 of the own block, D009263, has to follow;
// otherwise the same request would still stand there at the next poll.
TEST(PostJudge, AreaOneClearsWordThirteenOfItsOwnBlock)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(1);
    unit.SetState(unitemu::EmulatedUnit::State::Standby);
    // Literal unit behaviour: a 0 at D000143 clears area 0 only.
    unit.EditFaults([](unitemu::UnitFaults &f) { f.strictAreaClear = true; });
    TCollectionSetup setup = rig.Setup();
    setup.AreaNumber = 1;
    TReceiveThread thread(setup, 0, nullptr, false);
    ASSERT_TRUE(thread.Start(true));
    unitemu::PressSpec press;
    press.samples = 10;
    press.postJudge = 9;
    unit.Press(press);
    // The pressing has raised the request word in the area 1 block too, which makes the zero
    // checked after the pass meaningful.
    ASSERT_NE(unit.ReadWord('D', 9250 + 13), 0);
    rig.emu.ClearFrameLog();
    thread.Pass();
    const auto requests = rig.Requests();
    EXPECT_EQ(requests.front(), "R D009250 14");
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(requests.end() - 3, requests.end()),
              (std::vector<std::string> {"W D008890 1", "W D000143 1", "W D009263 1"}));
    EXPECT_EQ(unit.ReadWord('D', 9250 + 13), 0);
    EXPECT_FALSE(unit.PostJudgePending());
    // The unit's results are collected again: the pressing comes through on the next poll.
    rig.clock.Advance(10);
    // Clock and emulator are moved on by hand, so the pressing can come through in the second Pass
    // without real waiting.
    rig.emu.Tick();
    thread.Pass();
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    ASSERT_TRUE(rig.ring->Take(*wave, pair));
    // The post-judge number and answer come back in the result itself; -1 is what the thread
    // answered without an engine.
    EXPECT_EQ(wave->Nume.PJ_No, 9);
    EXPECT_EQ(wave->Nume.PJ_Result, -1);
}

// With the switch off, a pending request is left alone and normal collecting goes on, so the
// ordinary result arrives while the request stays pending. Turning the switch on takes effect at
// the next pass, with no restart of the thread.
TEST(PostJudge, IgnoredWhilePostjudgeUseIsOff)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(1);
    unit.SetState(unitemu::EmulatedUnit::State::Standby);
    unit.Press({});     // one ordinary result first
    TReceiveThread thread(rig.Setup(0, 0, false), 0, nullptr, false);
    ASSERT_TRUE(thread.Start(true));
    unitemu::PressSpec press;
    press.samples = 10;
    press.postJudge = 4;
    unit.Press(press);
    ASSERT_TRUE(unit.PostJudgePending());
    rig.emu.ClearFrameLog();
    thread.Pass();
    // Polled as usual: the ordinary result is fetched, nothing of the request is touched.
    EXPECT_EQ(rig.ring->PendingCount(), 1);
    for (const auto &r : rig.Requests())
        EXPECT_EQ(r.find("D008890"), std::string::npos) << r;
    EXPECT_TRUE(unit.PostJudgePending());
    EXPECT_EQ(thread.Figures().PostJudges, 0);

    // The menu's switch reaches the running thread: the next poll answers the request.
    thread.SetPostjudgeUse(true);
    thread.Pass();
    EXPECT_FALSE(unit.PostJudgePending());
    EXPECT_EQ(thread.Figures().PostJudges, 1);
}

// The receive threads: pacing, collection start, error reconnect, Stop, and every pressing of
// several units collected exactly once.
#include "CollectionRig.h"
#include "IniFile.h"

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

using unitemu::Profile;

namespace {

// Waits for a condition the threads bring about (no fixed wait: the limit only ends a hang).
template <typename F>
bool WaitFor(F done, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(ReceivePacing, IntervalByUnitsOnTheLine)
{
    CollectionRig rig(TRigOptions().TimeoutMs(20).NoEmulator());
    const int expected[] = {10, 300, 150, 100, 75, 60, 50, 42, 37, 33, 10, 10};
    for (int n = 0; n <= 11; ++n) {
        for (int u = 0; u < 32; ++u) {
            rig.receive.Records[u] = STRECEIVESETTING {};
            if (u < n)
                rig.receive.Records[u].ReceiveSum = 1;
        }
        TReceiveThread thread(rig.Setup(), 0, nullptr, false);
        thread.UpdateInterval();
        EXPECT_EQ(thread.Interval(), expected[n]) << n;
        EXPECT_EQ(thread.NextUnit(-1), n > 0 ? 0 : -1);
        EXPECT_EQ(thread.Start(true), n > 0);
    }
    // Units of another line do not count, and a fixed interval wins.
    TLinkSettings s;
    s.LanAddress = rig.loopback.LanAddress();
    for (int u = 0; u < 3; ++u)
        s.Communication.Unit[u].Line = 1;
    TWinComms comms(s, rig.clock);
    for (int u = 0; u < 32; ++u)
        rig.receive.Records[u].ReceiveSum = u < 4 ? 1 : 0;
    TCollectionSetup setup = rig.Setup();
    setup.Comms = &comms;
    TReceiveThread line0(setup, 0, nullptr, false);
    line0.UpdateInterval();
    EXPECT_EQ(line0.Interval(), 300);
    EXPECT_EQ(line0.NextUnit(-1), 3);
    EXPECT_EQ(line0.NextUnit(3), 3);
    TReceiveThread line1(setup, 1, nullptr, false);
    line1.UpdateInterval();
    EXPECT_EQ(line1.Interval(), 100);
    EXPECT_EQ(line1.NextUnit(2), 0);
    setup.Settings.SpindleWaitingInterval = 25;
    TReceiveThread fixed(setup, 1, nullptr, false);
    fixed.UpdateInterval();
    EXPECT_EQ(fixed.Interval(), 25);
}

TEST(ReceivePacing, PollKindFromTheReceiveRecord)
{
    CollectionRig rig(TRigOptions().TimeoutMs(20).NoEmulator());
    TReceiveThread thread(rig.Setup(), 0, nullptr, false);
    rig.receive.Records[0].NumeReceive = 1;
    rig.receive.Records[1].WaveReceive = 1;
    rig.receive.Records[2].NumeReceive = 1;
    rig.receive.Records[2].WaveReceive = 2;
    EXPECT_EQ(thread.PollKindOf(0), 1);
    EXPECT_EQ(thread.PollKindOf(1), 2);
    EXPECT_EQ(thread.PollKindOf(2), 3);
    EXPECT_EQ(thread.PollKindOf(3), 0);
    EXPECT_EQ(thread.PollKindOf(32), 0);
}

TEST(ReceivePacing, SettingsSectionIsReadAndWrittenBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("varomek.din");
    {
        TIniFile ini(file);
        ini.WriteInteger("ReceiveThread", "SpindleWaitingInterval", 40);
        ini.WriteString("ReceiveThread", "ErrorReconnect", "x");
    }
    const TReceiveThreadSettings s = TReceiveThreadSettings::ReadWrite(file);
    EXPECT_EQ(s.SpindleWaitingInterval, 40);
    EXPECT_EQ(s.ErrorPacketClearTime, 2000);
    EXPECT_EQ(s.ReceiveErrorInterval, 500);
    EXPECT_EQ(s.ErrorReconnect, 0);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("ReceiveThread", "ErrorPacketClearTime", ""), "2000");
    EXPECT_EQ(ini.ReadString("ReceiveThread", "ReceiveErrorInterval", ""), "500");
    EXPECT_EQ(ini.ReadString("ReceiveThread", "ErrorReconnect", ""), "0");
}

TEST(ReceivePacing, RecordsAreReplacedOnlyWhileStopped)
{
    CollectionRig rig(TRigOptions().TimeoutMs(20).NoEmulator());
    rig.receive.Records[0].ReceiveSum = 1;
    TReceiveThread t0(rig.Setup(), 0, nullptr, false);
    TReceiveThread *threads[] = {&t0, nullptr};
    TReceiveSettingTable next;
    next.Records[5].ReceiveSum = 2;
    ASSERT_TRUE(t0.Start(true));
    EXPECT_FALSE(ReplaceReceiveRecords(rig.receive, next, threads, 2));
    EXPECT_TRUE(rig.receive.IsEnabled(1));
    ASSERT_TRUE(t0.Stop());
    EXPECT_TRUE(ReplaceReceiveRecords(rig.receive, next, threads, 2));
    EXPECT_FALSE(rig.receive.IsEnabled(1));
    EXPECT_TRUE(rig.receive.IsEnabled(6));
}

TEST(CollectionStart, ControllerKindsFromTheTypeWord)
{
    // Unit 4, the one that goes silent, on a line of its own with a short answer window.
    CollectionRig rig(TRigOptions().Units({1, 2, 3, 4}).Lines({0, 0, 0, 1}).LineTimeoutMs(1, 20));
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(1).WriteWords('R', 10, {10205});
    rig.emu.Unit(2).WriteWords('R', 10, {10105});
    rig.emu.Unit(3).WriteWords('R', 10, {10244});
    rig.receive.Records[0].Version = RESULT_LAYOUT_60;
    rig.receive.Records[1].Version = RESULT_LAYOUT_80;
    rig.receive.Records[2].Version = RESULT_LAYOUT_60;
    rig.receive.Records[3].Version = 7;
    rig.emu.Unit(4).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    EXPECT_FALSE(ReadControllerKinds(*rig.comms, rig.receive, 0));
    EXPECT_EQ(rig.receive.Records[0].Version, RESULT_LAYOUT_80);
    EXPECT_EQ(rig.receive.Records[1].Version, RESULT_LAYOUT_60);
    EXPECT_EQ(rig.receive.Records[2].Version, RESULT_LAYOUT_80);
    EXPECT_EQ(rig.receive.Records[3].Version, 7);   // a failed read leaves it
    // One unit only.
    rig.emu.Unit(4).EditFaults([](unitemu::UnitFaults &f) { f.offline = false; });
    rig.emu.Unit(2).WriteWords('R', 10, {10260});
    EXPECT_TRUE(ReadControllerKinds(*rig.comms, rig.receive, 2));
    EXPECT_EQ(rig.receive.Records[1].Version, RESULT_LAYOUT_80);
    EXPECT_EQ(rig.receive.Records[3].Version, 7);
}

TEST(CollectionStart, SkipLeavesOnlyTheNewestResult)
{
    {
        CollectionRig rig(TRigOptions().Units({1}).Profile(Profile::V101));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.WriteWords('R', 47210, {0, 5});
        unit.WriteWords('R', 47213, {0, 3});
        EXPECT_TRUE(SkipPendingResults(*rig.comms, rig.receive, 0, 0));
        EXPECT_EQ(unit.ReadWord('R', 47211), 3599);
        EXPECT_EQ(unit.ReadWord('R', 47214), 24);
        unit.WriteWords('R', 47210, {9, 5});
        unit.WriteWords('R', 47213, {4, 4});
        EXPECT_TRUE(SkipPendingResults(*rig.comms, rig.receive, 1, 0));
        EXPECT_EQ(unit.ReadWord('R', 47211), 8);
        EXPECT_EQ(unit.ReadWord('R', 47214), 4);
    }
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(1);
    unit.WriteWords('D', 130, {7, 3, 0, 0, 0});
    EXPECT_TRUE(SkipPendingResults(*rig.comms, rig.receive, 0, 0));
    EXPECT_EQ(unit.ReadWords('D', 130, 2), (std::vector<uint16_t> {2699, 24}));
    EXPECT_EQ(unit.Stats().pointerAcks, 1u);
    // A write pointer beyond the unit's ring is never used to compute a read pointer.
    unit.WriteWords('D', 130, {7, 3, 0, 5000, 3});
    EXPECT_FALSE(SkipPendingResults(*rig.comms, rig.receive, 0, 0));
    EXPECT_EQ(unit.ReadWords('D', 130, 2), (std::vector<uint16_t> {7, 3}));
    EXPECT_EQ(unit.Stats().pointerAcks, 1u);
}

TEST(ReceiveThreadErrors, ThirdFailedPollReconnectsAllLinesWhilePaused)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Lines({0, 1}).LineTimeoutMs(0, 10));
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    TReceiveThreadGroup group(*rig.comms, rig.clock);
    TReceiveThread t0(rig.Setup(3, 500), 0, &group, false);
    TReceiveThread t1(rig.Setup(3, 500), 1, &group, false);
    ASSERT_TRUE(t0.Start(true));
    ASSERT_TRUE(t1.Start(true));
    std::vector<std::pair<int64_t, std::string>> seen;
    rig.clock.onSleep = [&](int64_t ms) {
        if (ms == 1000 || ms == 200)
            seen.push_back({ms, std::string(t0.Figures().Paused && t1.Figures().Paused ? "paused" : "running")
                                    + (rig.comms->IsLineOpen(0) ? " open" : " closed")});
    };
    t0.Pass();
    // The silent unit rests for ErrorPacketClearTime: a pass meanwhile does not poll it.
    t0.Pass();
    EXPECT_EQ(t0.Figures().Errors, 1);
    rig.clock.Advance(500);
    t0.Pass();
    EXPECT_EQ(group.Reconnects(), 0);
    EXPECT_EQ(t0.Figures().Errors, 2);
    rig.clock.Advance(500);
    t0.Pass();
    EXPECT_EQ(group.Reconnects(), 1);
    EXPECT_EQ(t0.Figures().Reconnects, 1);
    EXPECT_EQ(t0.Figures().Errors, 0);
    EXPECT_EQ(seen, (std::vector<std::pair<int64_t, std::string>> {{1000, "paused open"},
                                                                    {200, "paused closed"}}));
    EXPECT_TRUE(rig.comms->IsLineOpen(0));
    EXPECT_TRUE(rig.comms->IsLineOpen(1));
    EXPECT_FALSE(t0.Figures().Paused || t1.Figures().Paused);
    EXPECT_EQ(t0.Figures().ReopenFailures, 0);
    // A good poll clears the error counter.
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.offline = false; });
    rig.SetLineTimeout(0, kAnswerWindowMs);
    t0.Pass();
    t0.Pass();
    EXPECT_EQ(t0.Figures().Errors, 0);
}

TEST(ReceiveThreadErrors, ASilentUnitRestsAloneWhileTheOthersOfItsLineArePolled)
{
    // Units 1, 2 and 3 on line 0; unit 1 stops answering. Its failed poll makes it rest for
    // ErrorPacketClearTime (the line's error pause is 500 ms too), and the passes during that
    // rest all go to units 2 and 3, on the fake clock's pacing of 100 ms.
    CollectionRig rig(TRigOptions().Units({1, 2, 3}).RetryCount(0).ErrorPauseMs(500));
    ASSERT_TRUE(rig.started);
    for (int u = 1; u <= 3; ++u)
        rig.receive.Records[u - 1].WaveReceive = 0;
    TCollectionSetup setup = rig.Setup(0, 2000);
    setup.Settings.ReceiveErrorInterval = 500;
    TReceiveThread t(setup, 0, nullptr, false);
    ASSERT_TRUE(t.Start(true));
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    auto heard = [&](int u) { return rig.emu.Unit(u).Stats().offlineIgnored + rig.emu.Unit(u).Stats().readsIn; };
    const int64_t failedAt = rig.clock.NowMs();
    t.Pass();   // unit 1: its status read goes unanswered
    ASSERT_EQ(t.Figures().Errors, 1);
    ASSERT_EQ(t.UnitStatus(0).State, UNIT_STATE_ERROR);
    const uint64_t unit1 = heard(1), unit2 = heard(2), unit3 = heard(3);
    int passes = 0;
    for (; rig.clock.NowMs() < failedAt + 2000; rig.clock.Advance(100), ++passes)
        t.Pass();
    EXPECT_GE(passes, 15);
    EXPECT_EQ(heard(1), unit1);                     // resting: not a frame
    EXPECT_GE(heard(2) - unit2, uint64_t(passes / 2));
    EXPECT_GE(heard(3) - unit3, uint64_t(passes / 2));
    EXPECT_EQ(t.Figures().Errors, 0);
    // After its rest it is polled again.
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.offline = false; });
    for (int i = 0; i < 3; ++i)
        t.Pass();
    EXPECT_GT(heard(1), unit1);
    EXPECT_NE(t.UnitStatus(0).State, UNIT_STATE_ERROR);
}

TEST(ReceiveThreadErrors, FailedReopenIsCountedAndTheLineSkipped)
{
    CollectionRig rig(TRigOptions().Units({1}).TimeoutMs(10));
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    TReceiveThreadGroup group(*rig.comms, rig.clock);
    TReceiveThread t0(rig.Setup(1, 0), 0, &group, false);
    ASSERT_TRUE(t0.Start(true));
    // Someone takes the line's address and port while it is closed.
    int thief = -1;
    rig.clock.onSleep = [&](int64_t ms) {
        if (ms != 200 || thief >= 0)
            return;
        thief = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(5004);
        inet_pton(AF_INET, rig.loopback.Pc().c_str(), &a.sin_addr);
        EXPECT_EQ(bind(thief, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
    };
    t0.Pass();
    EXPECT_EQ(group.Reconnects(), 1);
    EXPECT_FALSE(rig.comms->IsLineOpen(0));
    EXPECT_EQ(t0.Figures().ReopenFailures, 1);
    const auto receives = t0.Figures().Receives;
    t0.Pass();
    EXPECT_EQ(t0.Figures().Receives, receives);     // skipped, not polled
    rig.clock.onSleep = nullptr;
    close(thief);
}

TEST(ReceiveThreadStop, WaitsForTheRunningPoll)
{
    // A silent unit with 3 attempts of 150 ms: one poll lasts about 450 ms.
    CollectionRig rig(TRigOptions().Units({1}).RetryCount(2).TimeoutMs(150));
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    TCollectionSetup setup = rig.Setup(0, 2000);
    TReceiveThread thread(setup, 0, nullptr, true);
    ASSERT_TRUE(thread.Start(true));
    ASSERT_TRUE(WaitFor([&] { return rig.comms->IsLinePolling(0); }));
    ASSERT_TRUE(thread.Stop());
    EXPECT_FALSE(rig.comms->IsLinePolling(0));
    EXPECT_GE(thread.Figures().Receives, 1);
    EXPECT_FALSE(thread.IsActive());
    const auto receives = thread.Figures().Receives;
    // Nothing polls after Stop: a screen gets the line at once.
    EXPECT_TRUE(rig.comms->AcquireLine(0));
    rig.comms->ReleaseLine(0);
    EXPECT_EQ(thread.Figures().Receives, receives);
    EXPECT_EQ(rig.emu.Unit(1).Stats().offlineIgnored > 0, true);
}

TEST(ReceiveThreadRun, EveryPressingOfFourUnitsOnTwoLinesCollectedOnce)
{
    struct Mode { const char *name; double loss; };
    for (const Mode &mode : {Mode {"clean", 0.0}, Mode {"5% loss", 0.05}}) {
        CollectionRig rig(TRigOptions().Units({1, 2, 3, 4}).RetryCount(3).TimeoutMs(20).Lines({0, 0, 1, 1}));
        ASSERT_TRUE(rig.started);
        for (int u = 1; u <= 4; ++u) {
            rig.emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
            rig.emu.Unit(u).EditFaults([&](unitemu::UnitFaults &f) {
                f.dropRequest.probability = mode.loss / 2;
                f.dropAnswer.probability = mode.loss / 2;
            });
        }
        rig.receive.Records[1].WaveReceive = 0;     // unit 2: numerical only
        TCollectionSetup setup = rig.Setup(0, 20);
        setup.Settings.SpindleWaitingInterval = 1;
        setup.Clock = &SystemClock();
        TReceiveThreadGroup group(*rig.comms);
        TReceiveThread t0(setup, 0, &group, true);
        TReceiveThread t1(setup, 1, &group, true);
        ASSERT_TRUE(t0.Start(true));
        ASSERT_TRUE(t1.Start(true));
        const int perUnit = 12;
        std::map<int, std::vector<int>> collected;
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR pair;
        auto drain = [&] {
            while (rig.ring->Take(*wave, pair)) {
                collected[wave->Nume.Spindle].push_back(wave->Nume.Index);
                if (wave->Nume.Spindle == 2)
                    EXPECT_EQ(wave->SampleCount, 0);
                else
                    EXPECT_EQ(wave->SampleCount, 200);
            }
        };
        for (int p = 0; p < perUnit; ++p) {
            for (int u = 1; u <= 4; ++u)
                rig.emu.Unit(u).Press({});
            // Less than the unit's 25 waves in flight.
            ASSERT_TRUE(WaitFor([&] {
                drain();
                size_t n = 0;
                for (auto &c : collected)
                    n += c.second.size();
                return n == size_t(4 * (p + 1));
            })) << mode.name << " pressing " << p;
        }
        t0.Stop();
        t1.Stop();
        drain();
        for (int u = 1; u <= 4; ++u) {
            const auto &got = collected[u];
            ASSERT_EQ(got.size(), size_t(perUnit)) << mode.name << " unit " << u;
            for (int i = 1; i < perUnit; ++i)
                EXPECT_EQ(got[i], got[i - 1] + 1) << mode.name << " unit " << u;
        }
        EXPECT_EQ(rig.ring->DroppedCount(), 0u);
    }
}

// The hand-offs with the main thread while four threads poll: status records and figures read,
// results taken, and the threads stopped and started again (as the receive settings window's OK
// does) between pressings. Every pressing still arrives exactly once. Run also under
// ThreadSanitizer (VAROMEK_TSAN).
TEST(ReceiveThreadRun, FourLinesWhileTheMainThreadReadsAndRestarts)
{
    const std::vector<int> units = {1, 2, 3, 4, 5, 6, 7, 8};
    // The rig's long answer window: a poll that timed out would rightly show "Error", which is no
    // torn record.
    CollectionRig rig(TRigOptions().Units(units).RetryCount(3).Lines({0, 0, 1, 1, 2, 2, 3, 3}));
    ASSERT_TRUE(rig.started);
    for (int u : units)
        rig.emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    TCollectionSetup setup = rig.Setup(0, 0);
    setup.Settings.SpindleWaitingInterval = 1;
    setup.Clock = &SystemClock();
    TReceiveThreadGroup group(*rig.comms);
    std::unique_ptr<TReceiveThread> threads[4];
    for (int k = 0; k < 4; ++k) {
        threads[k] = std::make_unique<TReceiveThread>(setup, k, &group, true);
        ASSERT_TRUE(threads[k]->Start(true));
    }
    std::map<int, std::vector<int>> collected;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    size_t total = 0;
    int torn = 0;
    auto look = [&] {
        // What the status timer and the debug window read, while the threads write it.
        for (int k = 0; k < 4; ++k) {
            for (int u = 0; u < 32; ++u) {
                const STUNITSTATUS s = threads[k]->UnitStatus(u);
                if (s.Valid && s.State != UNIT_STATE_STANDBY)
                    ++torn;
            }
            const TReceiveThreadFigures f = threads[k]->Figures();
            EXPECT_GE(f.Numerical, 0);
        }
        while (rig.ring->Take(*wave, pair)) {
            collected[wave->Nume.Spindle].push_back(wave->Nume.Index);
            ++total;
        }
    };
    const int rounds = 10;
    for (int p = 0; p < rounds; ++p) {
        for (int u : units)
            rig.emu.Unit(u).Press({});
        if (p % 3 == 2) {
            for (auto &t : threads)
                ASSERT_TRUE(t->Stop());
            look();
            for (auto &t : threads)
                ASSERT_TRUE(t->Start(true));
        }
        ASSERT_TRUE(WaitFor([&] {
            look();
            return total == units.size() * size_t(p + 1);
        })) << "pressing " << p;
    }
    for (auto &t : threads)
        t->Stop();
    look();
    EXPECT_EQ(torn, 0);
    for (int u : units) {
        const auto &got = collected[u];
        ASSERT_EQ(got.size(), size_t(rounds)) << "unit " << u;
        for (int i = 1; i < rounds; ++i)
            EXPECT_EQ(got[i], got[i - 1] + 1) << "unit " << u;
    }
    EXPECT_EQ(rig.ring->DroppedCount(), 0u);
}

// The running loop sleeps the poll interval after every pass and visits the enabled units of its
// line in turn: with three units and nothing new, every sleep is 100 ms and each unit is polled
// as often as the others.
TEST(ReceivePacing, RunningLoopSleepsTheIntervalAfterEveryPass)
{
    const std::vector<int> units = {1, 2, 3};
    CollectionRig rig(TRigOptions().Units(units));
    ASSERT_TRUE(rig.started);
    for (int u : units)
        rig.emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    FakeClock pace;
    std::atomic<int> sleeps {0}, otherSleeps {0};
    pace.onSleep = [&](int64_t ms) { ++(ms == 100 ? sleeps : otherSleeps); };
    TCollectionSetup setup = rig.Setup();
    setup.Clock = &pace;
    TReceiveThread thread(setup, 0, nullptr, true);
    ASSERT_TRUE(thread.Start(true));
    EXPECT_EQ(thread.Interval(), 100);
    ASSERT_TRUE(WaitFor([&] { return thread.Figures().Receives >= 30; }));
    ASSERT_TRUE(thread.Stop());
    const int passes = thread.Figures().Receives;
    EXPECT_EQ(otherSleeps.load(), 0);
    // Around Stop one sleep may still be to come, or one may follow a pass that found polling off.
    EXPECT_GE(sleeps.load(), passes - 1);
    EXPECT_LE(sleeps.load(), passes + 1);
    std::vector<uint64_t> reads;
    for (int u : units)
        reads.push_back(rig.emu.Unit(u).Stats().readsIn);
    const auto [low, high] = std::minmax_element(reads.begin(), reads.end());
    EXPECT_LE(*high - *low, 1u);
    EXPECT_GE(*low, uint64_t(passes / 3));
}

// The folder window's area reaches a running thread: once a poll has read the new area's block,
// every later poll reads and acknowledges that block, and the old one is left alone.
TEST(ReceiveThreadRun, AreaChangeReachesTheRunningThread)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(1);
    unit.SetState(unitemu::EmulatedUnit::State::Standby);
    TCollectionSetup setup = rig.Setup();
    setup.Settings.SpindleWaitingInterval = 1;
    setup.Clock = &SystemClock();
    TReceiveThread thread(setup, 0, nullptr, true);
    ASSERT_TRUE(thread.Start(true));
    auto blockReads = [&](const char *block) {
        const std::string read = std::string("R ") + block + " 14";
        const auto requests = rig.Requests();
        return std::count(requests.begin(), requests.end(), read);
    };
    ASSERT_TRUE(WaitFor([&] { return blockReads("D000130") > 0; }));

    thread.SetAreaNumber(2);
    ASSERT_TRUE(WaitFor([&] { return blockReads("D009264") > 0; }));
    rig.emu.ClearFrameLog();
    const uint16_t receives = thread.Figures().Receives;
    unit.Press({});
    ASSERT_TRUE(WaitFor([&] {
        // One pass more than the reads counted below: the first may have begun before the clear.
        return rig.ring->PendingCount() == 1 && uint16_t(thread.Figures().Receives - receives) >= 4;
    }));
    ASSERT_TRUE(thread.Stop());
    EXPECT_GE(blockReads("D009264"), 3);
    EXPECT_EQ(blockReads("D000130"), 0);
    // The pressing was acknowledged in area 2's block only.
    const std::vector<uint16_t> area2 = unit.ReadWords('D', 9264, 5);
    const std::vector<uint16_t> area0 = unit.ReadWords('D', 130, 5);
    EXPECT_EQ(area2[0], area2[3]);
    EXPECT_EQ(area2[1], area2[4]);
    EXPECT_NE(area0[0], area0[3]);
    EXPECT_NE(area0[1], area0[4]);
}

// Backlogs in the units: a wave ring the unit overran, a numerical ring that wrapped, a result
// ring that is full or a store that fails, the collection start at a unit's first visit, and
// results fetched again after the program ended before storing them.
#include "CollectionRig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

using unitemu::Profile;

namespace {

// What the ring handed on, per unit: how often each index came, and which came with a wave.
struct Taken {
    std::map<int, std::map<int, int>> count;
    std::map<int, std::set<int>> withWave;
    int total = 0;

    int Rows(int unit) const { return count.count(unit) ? int(count.at(unit).size()) : 0; }
    int Waves(int unit) const { return withWave.count(unit) ? int(withWave.at(unit).size()) : 0; }
    // Every index of first..last exactly once, none else.
    bool Exactly(int unit, int first, int last) const
    {
        if (!count.count(unit) || Rows(unit) != last - first + 1)
            return false;
        for (int i = first; i <= last; ++i)
            if (!count.at(unit).count(i) || count.at(unit).at(i) != 1)
                return false;
        return true;
    }
};

int TakeFrom(TDataManager &ring, Taken &taken, int limit = 1 << 30)
{
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    int n = 0;
    while (n < limit && ring.Take(*wave, zone)) {
        ++taken.count[wave->Nume.Spindle][wave->Nume.Index];
        if (wave->SampleCount > 0)
            taken.withWave[wave->Nume.Spindle].insert(wave->Nume.Index);
        ++taken.total;
        ++n;
    }
    return n;
}

// Passes over the threads (taking at most takePerRound results after each round) until the
// ring stays empty for a whole round of every unit.
void Drain(const std::vector<TReceiveThread *> &threads, TDataManager &ring, Taken &taken,
           int unitsPerLine, int takePerRound = 1 << 30, int maxRounds = 20000)
{
    int quiet = 0;
    for (int round = 0; round < maxRounds && quiet < 2 * unitsPerLine + 2; ++round) {
        const int before = taken.total;
        for (TReceiveThread *t : threads)
            t->Pass();
        TakeFrom(ring, taken, takePerRound);
        quiet = taken.total == before && ring.PendingCount() == 0 ? quiet + 1 : 0;
    }
}

TResultLayout LayoutOf(Profile p)
{
    return unitemu::ProfileIs80Word(p) ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60;
}

} // namespace

// More results behind than the wave ring of 25 holds: each result is read once from the
// numerical ring, with its wave wherever the wave ring still holds an entry of its index, and
// the waves it no longer holds are counted lost.
TEST(CollectionBacklog, WaveRingOverrunReadsEveryResultOnceWithTheWavesStillHeld)
{
    struct Case { Profile profile; int before, after; int withWave; };
    const Case cases[] = {
        {Profile::V102, 40, 0, 25},     // the 25 the wave ring holds: 16..40
        {Profile::V101, 40, 0, 25},
        {Profile::V102, 20, 20, 26},    // 1 read before the overrun, then 16..40
        {Profile::V101, 20, 20, 26},
        {Profile::V102, 25, 0, 25},     // exactly a ring: all held, none pending to the wave pointer
        {Profile::V102, 12, 0, 12},     // no overrun: both rings agree
    };
    for (const Case &c : cases) {
        const std::string name = std::string(unitemu::ProfileName(c.profile)) + " "
            + std::to_string(c.before) + "+" + std::to_string(c.after);
        CollectionRig rig(TRigOptions().Units({1}).Profile(c.profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        TReceiveThread thread(rig.Setup(), 0, nullptr, false);
        ASSERT_TRUE(thread.Start(true));
        Taken taken;
        unit.PressMany({}, c.before);
        if (c.after > 0) {
            thread.Pass();
            unit.PressMany({}, c.after);
        }
        Drain({&thread}, *rig.ring, taken, 1);
        const int total = c.before + c.after;
        EXPECT_TRUE(taken.Exactly(1, 1, total)) << name << ": " << taken.Rows(1) << " rows";
        EXPECT_EQ(taken.Waves(1), c.withWave) << name;
        for (int i = std::max(1, total - 24); i <= total; ++i)
            EXPECT_TRUE(taken.withWave[1].count(i)) << name << " index " << i;
        EXPECT_EQ(rig.ring->LostWaves(1), uint64_t(total - c.withWave)) << name;
        EXPECT_EQ(rig.ring->LostResults(1), 0u) << name;
        EXPECT_EQ(rig.ring->DroppedCount(), 0u) << name;
        EXPECT_EQ(rig.comms->Line(0)->BadValueCount(), 0) << name;
    }
}

// The numerical ring wrapped while nobody read it: the results it overwrote are counted, and
// those it still offers are read with their waves.
TEST(CollectionBacklog, NumericalRingWrapCountsExactlyWhatTheUnitOverwrote)
{
    for (Profile profile : {Profile::V102, Profile::V101}) {
        const char *name = unitemu::ProfileName(profile);
        CollectionRig rig(TRigOptions().Units({1}).Profile(profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        TReceiveThread thread(rig.Setup(), 0, nullptr, false);
        ASSERT_TRUE(thread.Start(true));
        Taken taken;
        unitemu::PressSpec press;
        press.samples = 10;
        unit.Press(press);
        Drain({&thread}, *rig.ring, taken, 1);
        ASSERT_TRUE(taken.Exactly(1, 1, 1)) << name;
        const int ring = unitemu::ProfileIs80Word(profile) ? kNumeRingSize80 : kNumeRingSize60;
        unit.PressMany(press, ring + 10);
        Drain({&thread}, *rig.ring, taken, 1);
        // What the unit still offered: the newest 10, each with its wave.
        const int last = ring + 11;
        EXPECT_EQ(taken.Rows(1), 11) << name;
        for (int i = last - 9; i <= last; ++i) {
            EXPECT_EQ(taken.count[1][i], 1) << name << " index " << i;
            EXPECT_TRUE(taken.withWave[1].count(i)) << name << " index " << i;
        }
        const uint64_t overwritten = unit.Stats().lostNumerical[0];
        EXPECT_EQ(overwritten, uint64_t(ring)) << name;
        EXPECT_EQ(rig.ring->LostResults(1), overwritten) << name;
        // pressed = read + counted as overwritten
        EXPECT_EQ(uint64_t(taken.total) + rig.ring->LostResults(1), unit.Stats().pressings) << name;
        EXPECT_EQ(rig.ring->LostWaves(1), 0u) << name;
    }
}

// 32 units on four lines hold 640 results after an outage, more than the ring's 399: the threads
// read only while the ring has room, so the rest waits in the units and nothing is dropped.
TEST(CollectionBacklog, OutageBacklogAboveTheRingIsCollectedWholeAtTheStoresPace)
{
    std::vector<int> units, lines;
    for (int u = 1; u <= 32; ++u) {
        units.push_back(u);
        lines.push_back((u - 1) / 8);
    }
    CollectionRig rig(TRigOptions().Units(units).Lines(lines));
    ASSERT_TRUE(rig.started);
    std::vector<std::unique_ptr<TReceiveThread>> threads;
    std::vector<TReceiveThread *> all;
    for (int line = 0; line < 4; ++line) {
        threads.push_back(std::make_unique<TReceiveThread>(rig.Setup(), line, nullptr, false));
        ASSERT_TRUE(threads.back()->Start(true));
        all.push_back(threads.back().get());
    }
    unitemu::PressSpec press;
    press.samples = 20;
    for (int u : units) {
        rig.emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
        rig.emu.Unit(u).PressMany(press, 20);
    }
    // The store takes one result per round of four polls: the ring fills and the units hold
    // the rest.
    Taken taken;
    bool held = false;
    for (int round = 0; round < 200; ++round) {
        for (TReceiveThread *t : all)
            t->Pass();
        held = held || !rig.ring->AcceptsResults();
        TakeFrom(*rig.ring, taken, 1);
    }
    EXPECT_TRUE(held) << "the ring never filled: the test did not reach backpressure";
    Drain(all, *rig.ring, taken, 8);
    for (int u : units)
        EXPECT_TRUE(taken.Exactly(u, 1, 20)) << "unit " << u << ": " << taken.Rows(u);
    EXPECT_EQ(taken.total, 640);
    EXPECT_EQ(rig.ring->DroppedCount(), 0u);
    EXPECT_EQ(rig.ring->LostCount(), 0u);
    for (int u : units)
        EXPECT_EQ(taken.Waves(u), 20) << "unit " << u;
}

// While the store fails the unit keeps its results: nothing is read or acknowledged, the status
// is still polled; once the store works again everything comes.
TEST(CollectionBacklog, FailingStoreLeavesTheResultsUnacknowledgedInTheUnit)
{
    for (Profile profile : {Profile::V102, Profile::V101}) {
        const char *name = unitemu::ProfileName(profile);
        CollectionRig rig(TRigOptions().Units({1}).Profile(profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        TReceiveThread thread(rig.Setup(), 0, nullptr, false);
        ASSERT_TRUE(thread.Start(true));
        unit.PressMany({}, 3);
        rig.ring->SetStoreFailing(true);
        rig.emu.ClearFrameLog();
        for (int i = 0; i < 3; ++i)
            thread.Pass();
        EXPECT_EQ(rig.ring->PendingCount(), 0) << name;
        for (const std::string &r : rig.Requests())
            EXPECT_EQ(r[0], 'R') << name << ": " << r;      // no acknowledgement written
        const std::vector<uint16_t> pointers = unitemu::ProfileIs80Word(profile)
            ? unit.ReadWords('D', 130, 1) : unit.ReadWords('R', 47211, 1);
        EXPECT_EQ(pointers, std::vector<uint16_t> {0}) << name;
        EXPECT_EQ(thread.UnitStatus(0).State, UNIT_STATE_STANDBY) << name;
        rig.ring->SetStoreFailing(false);
        Taken taken;
        Drain({&thread}, *rig.ring, taken, 1);
        EXPECT_TRUE(taken.Exactly(1, 1, 3)) << name;
    }
}

// The collection start happens in the thread: the layout from the type word (the record said
// otherwise), the skip of older results; a unit that does not answer has its start done at a
// later visit, and none of its results is read before.
TEST(CollectionBacklog, CollectionStartAtTheFirstVisitAndAgainForASilentUnit)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Profile(Profile::V101).TimeoutMs(20));
    ASSERT_TRUE(rig.started);
    for (int u : {1, 2}) {
        rig.emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
        rig.receive.Records[u - 1].Version = RESULT_LAYOUT_80;      // wrong until the start reads it
        rig.emu.Unit(u).PressMany({}, 4);                          // before Collect on
    }
    rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    std::vector<std::pair<int, int>> layouts;
    TCollectionSetup setup = rig.Setup();
    setup.LayoutRead = [&](int unit, TResultLayout layout) { layouts.push_back({unit, int(layout)}); };
    TReceiveThread thread(setup, 0, nullptr, false);
    TUnitStart starts[32];
    for (int u : {0, 1})
        starts[u] = TUnitStart {true, true, true, -1};
    thread.ArmUnitStarts(starts);
    ASSERT_TRUE(thread.Start(true));
    Taken taken;
    Drain({&thread}, *rig.ring, taken, 2, 1 << 30, 6);
    EXPECT_FALSE(thread.UnitStartPending(0));
    EXPECT_TRUE(thread.UnitStartPending(1));
    EXPECT_EQ(thread.UnitStatus(1).State, UNIT_STATE_ERROR);
    EXPECT_EQ(layouts, (std::vector<std::pair<int, int>> {{1, RESULT_LAYOUT_60}}));
    // Of unit 1's four, the newest; after the start, every pressing.
    EXPECT_TRUE(taken.Exactly(1, 4, 4));
    rig.emu.Unit(1).PressMany({}, 2);
    rig.emu.Unit(2).PressMany({}, 2);
    rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.offline = false; });
    Drain({&thread}, *rig.ring, taken, 2);
    EXPECT_FALSE(thread.UnitStartPending(1));
    EXPECT_TRUE(taken.Exactly(1, 4, 6));
    EXPECT_TRUE(taken.Exactly(2, 6, 6));     // its pressings before it answered: the newest
    EXPECT_EQ(taken.Waves(1), 3);
    EXPECT_EQ(rig.ring->LostCount(), 0u);
}

// Results acknowledged after the newest one stored (the program ended with them in memory) and
// those pressed while it was down are fetched from the unit's rings, with their waves: after a
// crash nothing is skipped.
TEST(CollectionBacklog, ResultsAcknowledgedButNotStoredAreFetchedAgainAtTheStart)
{
    struct Case { Profile profile; int kind; };
    for (const Case &c : {Case {Profile::V102, 3}, Case {Profile::V101, 2}, Case {Profile::V102, 1}}) {
        const std::string name = std::string(unitemu::ProfileName(c.profile)) + " kind " + std::to_string(c.kind);
        CollectionRig rig(TRigOptions().Units({1}).Profile(c.profile));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        rig.receive.Records[0].WaveReceive = c.kind == 1 ? 0 : c.kind - 1;
        rig.receive.Records[0].Version = LayoutOf(c.profile);
        {
            // The earlier run: 8 read and acknowledged, of which 5 reached the day file.
            TReceiveThread before(rig.Setup(), 0, nullptr, false);
            ASSERT_TRUE(before.Start(true));
            unit.PressMany({}, 8);
            Taken lostWithTheProgram;
            Drain({&before}, *rig.ring, lostWithTheProgram, 1);
            ASSERT_TRUE(lostWithTheProgram.Exactly(1, 1, 8)) << name;
        }
        unit.PressMany({}, 2);      // 9 and 10 while the program was not running
        TReceiveThread thread(rig.Setup(), 0, nullptr, false);
        TUnitStart starts[32];
        starts[0] = TUnitStart {true, true, true, 5};
        thread.ArmUnitStarts(starts);
        ASSERT_TRUE(thread.Start(true));
        Taken taken;
        Drain({&thread}, *rig.ring, taken, 1);
        EXPECT_EQ(thread.Refetched(), 4) << name;
        EXPECT_TRUE(taken.Exactly(1, 6, 10)) << name;
        EXPECT_EQ(taken.Waves(1), c.kind == 1 ? 0 : 5) << name;
        EXPECT_EQ(rig.ring->LostCount(), 0u) << name;
        EXPECT_EQ(rig.ring->SkippedResults(1), 0u) << name;
        // Nothing newer than the newest stored: nothing is fetched again.
        TReceiveThread again(rig.Setup(), 0, nullptr, false);
        starts[0] = TUnitStart {true, false, true, 10};
        again.ArmUnitStarts(starts);
        ASSERT_TRUE(again.Start(true));
        Taken none;
        Drain({&again}, *rig.ring, none, 1);
        EXPECT_EQ(again.Refetched(), 0) << name;
        EXPECT_EQ(none.total, 0) << name;
    }
}

// The start of a unit that holds results: 1..8 were read and acknowledged in an earlier run (5
// reached the day file), 9..12 waited in the unit when collection went off, 13..15 were pressed
// after. What it held is collected; only what was pressed after the note is skipped (its newest
// result still collected), and counted.
TEST(CollectionBacklog, WhatAUnitHeldIsCollectedAndOnlyWhatWasPressedWhileOffIsSkipped)
{
    struct Case {
        const char *name;
        int lastStored, heldUpTo;
        int first, last;        // collected: first..last and 15
        int refetched, skipped;
    };
    static const Case kCases[] = {
        {"crash: everything after the last stored", 5, -1, 6, 14, 9, 0},
        {"Collect off with 12 the newest", 5, 12, 6, 12, 7, 2},
        {"no stored history: the newest only", -1, -1, 0, -1, 0, 6},
        {"a note behind the last stored holds nothing", 5, 3, 0, -1, 0, 9},
        {"a unit that counted anew", 50, -1, 0, -1, 0, 6},
    };
    for (const Case &c : kCases) {
        CollectionRig rig(TRigOptions().Units({1}).Profile(Profile::V102));
        ASSERT_TRUE(rig.started);
        auto &unit = rig.emu.Unit(1);
        unit.SetState(unitemu::EmulatedUnit::State::Standby);
        rig.receive.Records[0].WaveReceive = 2;
        rig.receive.Records[0].Version = RESULT_LAYOUT_80;
        {
            TReceiveThread before(rig.Setup(), 0, nullptr, false);
            ASSERT_TRUE(before.Start(true));
            unit.PressMany({}, 8);
            Taken earlier;
            Drain({&before}, *rig.ring, earlier, 1);
            ASSERT_TRUE(earlier.Exactly(1, 1, 8)) << c.name;
            // Held back (the store failing): seen, never acknowledged.
            rig.ring->SetStoreFailing(true);
            unit.PressMany({}, 4);
            Drain({&before}, *rig.ring, earlier, 1);
            EXPECT_EQ(earlier.total, 8) << c.name;
            EXPECT_EQ(before.NewestIndex(0), 12) << c.name;
            rig.ring->SetStoreFailing(false);
        }
        unit.PressMany({}, 3);
        TReceiveThread thread(rig.Setup(), 0, nullptr, false);
        TUnitStart starts[32];
        starts[0] = TUnitStart {true, true, true, c.lastStored, c.heldUpTo};
        thread.ArmUnitStarts(starts);
        ASSERT_TRUE(thread.Start(true));
        Taken taken;
        Drain({&thread}, *rig.ring, taken, 1);
        std::map<int, int> expected;
        for (int i = c.first; i <= c.last; ++i)
            expected[i] = 1;
        expected[15] = 1;
        EXPECT_EQ(taken.count[1], expected) << c.name;
        EXPECT_EQ(thread.Refetched(), c.refetched) << c.name;
        EXPECT_EQ(rig.ring->SkippedResults(1), uint64_t(c.skipped)) << c.name;
        EXPECT_EQ(rig.ring->LostCount(), 0u) << c.name;
        EXPECT_EQ(thread.NewestIndex(0), 15) << c.name;
    }
}

// A wave still pending for results read before (a unit that wrote the wave after the
// numerical entry, or a wave pointer left behind by an overrun) is handed on again with its old
// index; the index count neither goes back with it nor sees a gap at the next new result.
TEST(CollectionBacklog, AnOldResultHandedOnAgainIsNoGap)
{
    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    auto &unit = rig.emu.Unit(1);
    unit.SetState(unitemu::EmulatedUnit::State::Standby);
    TReceiveThread thread(rig.Setup(), 0, nullptr, false);
    ASSERT_TRUE(thread.Start(true));
    Taken taken;
    unit.PressMany({}, 3);
    Drain({&thread}, *rig.ring, taken, 1);
    ASSERT_TRUE(taken.Exactly(1, 1, 3));
    // The wave pointer back at entry 0: the waves of 1..3 are pending again, no numerical one.
    unit.WriteWords('D', 130, {3, 0, 0});
    thread.Pass();
    EXPECT_EQ(TakeFrom(*rig.ring, taken), 1);
    EXPECT_EQ(taken.count[1][1], 2);
    unit.Press({});
    Drain({&thread}, *rig.ring, taken, 1);
    EXPECT_EQ(taken.count[1][4], 1);
    EXPECT_TRUE(taken.withWave[1].count(4));
    EXPECT_EQ(rig.ring->LostCount(), 0u);
}

// Units pressing in bursts faster than their running thread polls: the wave rings overrun while
// the polls read them. Every pressing is read once (the numerical ring never wraps here), and
// nothing but waves is counted lost.
TEST(CollectionBacklog, PressingsRacingThePollsAreEachReadOnce)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).TimeoutMs(500));
    ASSERT_TRUE(rig.started);
    for (int u : {1, 2})
        rig.emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    TCollectionSetup setup = rig.Setup();
    setup.Clock = &SystemClock();
    setup.Settings.SpindleWaitingInterval = 1;
    TReceiveThread thread(setup, 0, nullptr, true);
    ASSERT_TRUE(thread.Start(true));
    std::atomic<bool> pressing {true};
    std::thread presser([&] {
        unitemu::PressSpec press;
        press.samples = 50;
        for (int round = 0; round < 150 && pressing.load(); ++round) {
            for (int u : {1, 2})
                rig.emu.Unit(u).PressMany(press, 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Taken taken;
    presser.join();
    const auto caughtUp = [&] {
        for (int u : {1, 2}) {
            const std::vector<uint16_t> w = rig.emu.Unit(u).ReadWords('D', 130, 4);
            if (w[0] != w[3])
                return false;
        }
        return rig.ring->PendingCount() == 0;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        TakeFrom(*rig.ring, taken);
        if (caughtUp())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    thread.Stop();
    TakeFrom(*rig.ring, taken);
    for (int u : {1, 2}) {
        const int pressed = int(rig.emu.Unit(u).Stats().pressings);
        EXPECT_EQ(pressed, 450) << "unit " << u;
        EXPECT_TRUE(taken.Exactly(u, 1, pressed)) << "unit " << u << ": " << taken.Rows(u) << " of " << pressed;
        EXPECT_EQ(rig.ring->LostResults(u), 0u) << "unit " << u;
        EXPECT_EQ(rig.ring->LostWaves(u), uint64_t(pressed - taken.Waves(u))) << "unit " << u;
    }
    EXPECT_EQ(rig.ring->DroppedCount(), 0u);
}

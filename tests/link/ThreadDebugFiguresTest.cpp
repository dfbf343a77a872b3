// The thread debug window's figures against emulated units: what an offline unit and a line
// without units show, and what Reset starts again.
#include "CollectionRig.h"
#include "ThreadDebugFigures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
// Row indexes into Action. Row 3 has no constant because no test here checks it alone.
constexpr int kLoop = 0, kReceive = 1, kNumerical = 2, kError = 4;
constexpr int kTimeout = 1;     // row of code 2

// Sums the figures that Reset must bring to 0. Lost and RingRefused stay out, because Note() lists
// them as counted since start, not since Reset.
int64_t Total(const TThreadDebugFigures &f)
{
    int64_t sum = 0;
    for (int line = 0; line < TThreadDebugFigures::Lines; ++line) {
        // A counter added as a new row of Action or a new code row joins the sum by itself, while
        // a new single figure has to be added to the return below.
        for (const auto &row : f.Action)
            sum += row[line];
        for (int k = 0; k < TThreadDebugFigures::CodeRows; ++k)
            sum += f.Reads[k][line] + f.Writes[k][line];
    }
    return sum + f.PollRefused + f.LeftClosed;
}
}

TEST(ThreadDebugFigures, OfflineUnitCountsATimeoutAndAnErrorPerPoll)
{
    // Only the offline unit's line times out quickly; unit 2 answers within the long window.
    CollectionRig rig(TRigOptions().Units({1, 2}).Lines({0, 1}).LineTimeoutMs(0, 10));
    ASSERT_TRUE(rig.started);
    // The threads are built with false and driven by Pass(), so the test decides how many polls
    // each line makes.
    TReceiveThreadGroup group(*rig.comms, rig.clock);
    TReceiveThread t0(rig.Setup(3), 0, &group, false);
    TReceiveThread t1(rig.Setup(3), 1, &group, false);
    // Indexed by line. The null entries are lines without a thread, which Read and Reset have to
    // pass over.
    TReceiveThread *threads[4] = {&t0, &t1, nullptr, nullptr};
    ASSERT_TRUE(t0.Start(true));
    ASSERT_TRUE(t1.Start(true));
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    rig.emu.Unit(2).Press({});

    t1.Pass();                                  // unit 2 answers and hands its result on
    for (int poll = 1; poll <= 2; ++poll) {
        t0.Pass();
        const TThreadDebugFigures f = TThreadDebugFigures::Read(threads, rig.comms.get(), rig.ring.get());
        EXPECT_EQ(f.Reads[kTimeout][0], poll);
        EXPECT_EQ(f.Action[kError][0], poll);
        // A poll that times out still counts as a receive, so kReceive and kError rise together on
        // this line.
        EXPECT_EQ(f.Action[kReceive][0], poll);
        EXPECT_EQ(f.Reads[kTimeout][1], 0);
        EXPECT_EQ(f.Action[kError][1], 0);
        EXPECT_EQ(f.Action[kNumerical][1], 1);
        EXPECT_EQ(f.Action[kNumerical][0], 0);
    }
    // Two failures in a row are one short of the limit of 3.
    EXPECT_EQ(group.Reconnects(), 0);

    // Reset: every figure 0, and ErrorReconnect 3 needs three failed polls in a row again.
    TThreadDebugFigures::Reset(threads, rig.comms.get());
    const TThreadDebugFigures zero = TThreadDebugFigures::Read(threads, rig.comms.get(), rig.ring.get());
    EXPECT_EQ(Total(zero), 0);
    // These are the third and fourth failures since the start. Had Reset kept the earlier run of
    // two, the first of them would already have reconnected.
    t0.Pass();
    t0.Pass();
    EXPECT_EQ(group.Reconnects(), 0);
    // The ring may be null when its figures are not wanted.
    EXPECT_EQ(TThreadDebugFigures::Read(threads, rig.comms.get(), nullptr).Action[kError][0], 2);
    t0.Pass();
    EXPECT_EQ(group.Reconnects(), 1);
}

TEST(ThreadDebugFigures, LineWithoutUnitsOnlyLoops)
{
    CollectionRig rig(TRigOptions().Units({1}).Lines({0}));
    ASSERT_TRUE(rig.started);
    TCollectionSetup setup = rig.Setup();
    setup.Clock = nullptr;                      // the running loop paces on the real clock
    TReceiveThread t3(setup, 3);                // runs: no unit names line 3
    EXPECT_FALSE(t3.Start(true));
    TReceiveThread *threads[4] = {nullptr, nullptr, nullptr, &t3};
    // The limit only ends a hang. Normally the wait stops as soon as five loops are counted.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (TThreadDebugFigures::Read(threads, rig.comms.get(), nullptr).Action[kLoop][3] < 5
           && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // One snapshot serves all the checks below. The thread is still running, so two separate reads
    // could differ.
    const TThreadDebugFigures f = TThreadDebugFigures::Read(threads, rig.comms.get(), nullptr);
    EXPECT_GE(f.Action[kLoop][3], 5);
    // Equality means that no poll, error, read or write was counted on any line besides the loops.
    EXPECT_EQ(Total(f), f.Action[kLoop][3]);
    EXPECT_EQ(f.Action[kLoop][0], 0);           // no thread on line 0 here
}

TEST(ThreadDebugFigures, TitlesAndNote)
{
    EXPECT_EQ(TThreadDebugFigures::ActionTitle(0), QStringLiteral("Loop"));
    EXPECT_EQ(TThreadDebugFigures::ActionTitle(4), QStringLiteral("Error"));
    EXPECT_EQ(TThreadDebugFigures::CodeTitle(0), QStringLiteral("Write"));
    EXPECT_EQ(TThreadDebugFigures::CodeTitle(1), QStringLiteral("Timeout"));
    EXPECT_EQ(TThreadDebugFigures::CodeTitle(6), QStringLiteral("Other"));
    EXPECT_EQ(TThreadDebugFigures::ColumnTitle(0), QStringLiteral("Area"));
    EXPECT_EQ(TThreadDebugFigures::ColumnTitle(4), QStringLiteral("4"));
    // BoundTo keeps its initial value here, and Note() shows that as "(closed)". It must differ
    // from 0, which means any address.
    TThreadDebugFigures f;
    f.Lost = 3;
    f.RingRefused = 4;
    f.PollRefused = 5;
    f.LeftClosed = 6;
    EXPECT_EQ(f.Note(), QStringLiteral("Since start: lost (ring full) 3, refused by the ring 4\n"
                                       "Since reset: refused by the polls 5, lines left closed 6\n"
                                       "Lines bound to (closed)"));
    f.BoundTo = 0;
    EXPECT_TRUE(f.Note().endsWith(QStringLiteral("Lines bound to any address")));
    // The first octet sits in the top byte, so the number is in host order: 127 shifted by 24 bits
    // down to 10 in the lowest byte.
    f.BoundTo = (127u << 24) | (168u << 16) | (55u << 8) | 10u;
    EXPECT_TRUE(f.Note().endsWith(QStringLiteral("Lines bound to 127.168.55.10")));
}

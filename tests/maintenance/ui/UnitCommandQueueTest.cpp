// The motor window's line of unit jobs: an operator's command never waits behind a display poll.
#include "MonitorPoll.h"
#include "TransferRig.h"
#include "UnitCommandQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// Runs until the job is cancelled (or a deadline far above any test's time): a poll "on the line".
int UntilCancelled(TTransferContext &cx, const std::atomic<bool> *release = nullptr)
{
    // The return value tells how the wait ended: 0 when cancelled, 7 when released, 1 when the 60
    // seconds ran out. Cancellation is tested first, so it wins if both are set.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (cx.Cancelled())
            return 0;
        if (release && release->load())
            return 7;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
}
}

TEST(UnitCommandQueue, ACommandCutsThePollInFlightAndGoesAheadOfWaitingPolls)
{
    TLinkSettings settings;
    auto comms = std::make_unique<TWinComms>(settings);
    WinComms = comms.get();
    QObject context;
    auto *queue = new TUnitCommandQueue;
    std::mutex mutex;
    std::vector<std::string> started;
    auto log = [&](const char *name) {
        // Jobs log from outside the test's thread, hence the lock. The final comparison reads the
        // list without it, which is sound because all five jobs have reported by then.
        std::lock_guard<std::mutex> lock(mutex);
        started.push_back(name);
    };
    std::map<std::string, int> codes;
    auto done = [&](const char *name) { return [&codes, name](int code) { codes[name] = code; }; };

    std::atomic<bool> running{false}, release{false};
    queue->PushPoll(
        [&](TTransferContext &cx) {
            log("poll 1");
            running = true;
            return UntilCancelled(cx);
        },
        &context, done("poll 1"));
    // Poll 1 must really be running before command 1 is pushed, otherwise the test would not
    // exercise cutting a poll in flight.
    ASSERT_TRUE(PumpUntil([&] { return running.load(); }));
    queue->PushPoll([&](TTransferContext &) { log("poll 2"); return 0; }, &context, done("poll 2"));
    queue->Push([&](TTransferContext &) { log("command 1"); return 0; }, &context, done("command 1"), false);
    // A command running is never cut: the next command waits for it.
    running = false;
    queue->Push(
        [&](TTransferContext &cx) {
            log("command 2");
            running = true;
            return UntilCancelled(cx, &release);
        },
        &context, done("command 2"), true);
    ASSERT_TRUE(PumpUntil([&] { return running.load(); }));
    // Command 2 is still blocked here and release is set only after this push, so command 3 has to
    // queue behind a running command.
    queue->Push([&](TTransferContext &) { log("command 3"); return 0; }, &context, done("command 3"), false);
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return codes.size() == 5; }));

    EXPECT_EQ(started, (std::vector<std::string>{"poll 1", "command 1", "command 2", "command 3", "poll 2"}));
    // The job itself returned 0 on cancellation, yet its callback must get CancelledCode.
    EXPECT_EQ(codes["poll 1"], TWorkerJob::CancelledCode);
    // A 7 proves that command 2 ran until its release; a cut would have ended it early.
    EXPECT_EQ(codes["command 2"], 7);
    EXPECT_EQ(codes["poll 2"], 0);
    queue->Release();
    // The jobs capture this test's locals by reference, so they must have ended before those go
    // out of scope and before WinComms is cleared.
    EndDetachedJobs();
    WinComms = nullptr;
}

// Unit transfers on a worker thread beside the running collection: exact words, every pressing
// once, Cancel between accesses and in fixed waits, one user per unit handshake.
#include "DataManager.h"
#include "FakeClock.h"
#include "LoopbackNet.h"
#include "PumpUntil.h"
#include "ReceiveThread.h"
#include "TransferJob.h"
#include "UnitEmulator.h"
#include "UnitFrame.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <thread>

using unitemu::Profile;

namespace {
struct Units {
    Units(std::vector<int> units, IClock &linkClock, IClock *unitClock = nullptr)
    {
        cfg.net = net.Net();
        cfg.units = units;
        cfg.profile = Profile::V102;
        cfg.clock = unitClock;
        std::string error;
        started = emu.Start(cfg, &error);
        EXPECT_TRUE(started) << error;
        TLinkSettings s;
        s.RetryCount = 3;
        s.Timeout = 500;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        comms = std::make_unique<TWinComms>(s, linkClock);
        EXPECT_TRUE(comms->OpenSockets());
        for (int u : units) {
            STRECEIVESETTING &r = receive.Records[u - 1];
            r.NumeReceive = 1;
            r.WaveReceive = 0;
            r.ReceiveSum = 1;
            r.Version = RESULT_LAYOUT_80;
        }
        ring = std::make_unique<TDataManager>(receive, std::vector<TWaveChannelScale> {});
    }
    ~Units()
    {
        comms.reset();
        emu.Stop();
    }
    // Requests of the PC that reached the units, oldest first.
    int RequestsTo(int unit)
    {
        int n = 0;
        for (const auto &e : emu.FrameLog())
            if (!e.outgoing && e.unit == unit)
                ++n;
        return n;
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    bool started = false;
    std::unique_ptr<TWinComms> comms;
    TReceiveSettingTable receive;
    std::unique_ptr<TDataManager> ring;
};

struct RecordingView : IProgressView {
    void ShowProgress(const TProgressState &s) override { last = s; ++shows; }
    void CloseProgress() override { closed = true; }
    void SetCancelHandler(std::function<void()> c) override { cancel = std::move(c); }
    QObject *ViewObject() override { return &object; }
    QObject object;
    TProgressState last;
    int shows = 0;
    bool closed = false;
    std::function<void()> cancel;
};
}

// 2,000 single-word reads of unit 8 while the line's thread collects 8 units pressing every
// 300 ms: every word right, every pressing in the ring once, none lost.
TEST(TransferJob, ReadsBesideTheCollectionAreExactAndCostNoPressing)
{
    Units rig({1, 2, 3, 4, 5, 6, 7, 8}, SystemClock());
    ASSERT_TRUE(rig.started);
    std::vector<uint16_t> pattern(100);
    for (int i = 0; i < 100; ++i)
        pattern[size_t(i)] = uint16_t(0x5A00 + i * 7);
    rig.emu.Unit(8).WriteWords('R', 200, pattern);
    for (int u = 1; u <= 8; ++u)
        rig.emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);

    TCollectionSetup setup;
    setup.Comms = rig.comms.get();
    setup.Ring = rig.ring.get();
    setup.Receive = &rig.receive;
    setup.Settings.ReceiveErrorInterval = 0;
    setup.Clock = &SystemClock();
    TReceiveThreadGroup group(*rig.comms);
    TReceiveThread thread(setup, 0, &group, true);
    ASSERT_TRUE(thread.Start(true));

    std::atomic<bool> pressing{true};
    std::atomic<int> pressed{0};
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                rig.emu.Unit(u).Press({});
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });

    std::map<int, std::vector<int>> collected;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    auto drain = [&] {
        while (rig.ring->Take(*wave, pair))
            collected[wave->Nume.Spindle].push_back(wave->Nume.Index);
    };

    TTransferJob job(*rig.comms);
    std::atomic<int> wrong{0};
    int finished = 0;
    QObject::connect(&job, &TWorkerJob::Finished, [&](int) { ++finished; });
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
        cx.StartProgress(2000);
        for (int i = 0; i < 2000; ++i) {
            uint16_t word = 0;
            // The address moves over the pattern: count x (index - 1) with count 1.
            if (!cx.Comms().ReadWords(8, 1 + i % 100, 1, "R000200", &word))
                return 1;
            if (word != pattern[size_t(i % 100)])
                wrong.fetch_add(1);
            cx.StepProgress();
        }
        // On a busy machine the 2,000 reads may end before the first pressing is polled: the job
        // keeps reading until the line has collected one (deadline far above normal).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (rig.ring->EnteredCount() == 0 && std::chrono::steady_clock::now() < deadline) {
            uint16_t word = 0;
            if (!cx.Comms().ReadWords(8, 1, 1, "R000200", &word))
                return 1;
            if (word != pattern[0])
                wrong.fetch_add(1);
        }
        return 0;
    }));
    ASSERT_TRUE(PumpUntil([&] {
        drain();
        return finished == 1;
    }, 90000));
    size_t duringJob = 0;
    for (auto &c : collected)
        duringJob += c.second.size();
    EXPECT_GT(duringJob, 0u) << "the thread collected nothing while the job ran";
    EXPECT_EQ(job.Code(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(job.State().mainPosition, 2000);

    pressing.store(false);
    presser.join();
    ASSERT_TRUE(PumpUntil([&] {
        drain();
        size_t n = 0;
        for (auto &c : collected)
            n += c.second.size();
        return n == size_t(pressed.load());
    }));
    thread.Stop();
    for (int u = 1; u <= 8; ++u) {
        const auto &got = collected[u];
        ASSERT_FALSE(got.empty()) << u;
        std::set<int> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct.size(), got.size()) << "unit " << u << " collected a pressing twice";
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_EQ(got[i], got[i - 1] + 1) << "unit " << u;
    }
    EXPECT_EQ(rig.ring->DroppedCount(), 0u);
}

// Cancel at step k: the next access is refused before the wire, the job ends with the cancel
// code, and its progress display is closed.
TEST(TransferJob, CancelAtStepKStopsBeforeTheNextAccess)
{
    FakeClock clock;
    Units rig({3}, clock, &clock);
    ASSERT_TRUE(rig.started);
    for (int k : {1, 5, 19}) {
        rig.emu.ClearFrameLog();
        TTransferJob job(*rig.comms);
        RecordingView view;
        job.Watch(&view);
        std::atomic<int> lastCode{LINK_OK};
        ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
            cx.StartProgress(20);
            for (int step = 1; step <= 20; ++step) {
                uint16_t w[4] = {};
                if (!cx.Comms().ReadWords(3, 1, 4, "R000200", w)) {
                    lastCode = TWinComms::LastCode();
                    return step - 1;
                }
                cx.StepProgress();
                if (step == k)
                    job.Cancel();       // as the display's Cancel does, from another thread
            }
            return 20;
        }));
        ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
        EXPECT_EQ(job.Code(), TWorkerJob::CancelledCode) << k;
        EXPECT_EQ(job.BodyResult(), k) << k;
        EXPECT_EQ(lastCode.load(), LINK_CANCELLED) << k;
        EXPECT_EQ(rig.RequestsTo(3), k) << k;
        EXPECT_TRUE(view.closed) << k;
    }
}

// A command that never finishes waits 400 ms + 60 x 100 ms; Cancel ends the wait at once, and a
// cancel that comes after the body's last access leaves a finished job successful.
TEST(TransferJob, CommandWaitEndsAtCancel)
{
    FakeClock clock;
    Units rig({2}, clock, &clock);
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.commandBusyForever = true; });

    TTransferJob job(*rig.comms);
    const int64_t start = clock.NowMs();
    clock.onSleep = [&](int64_t) {
        if (clock.NowMs() - start >= 1000)
            job.Cancel();
    };
    std::atomic<int> result{-1}, code{-1};
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
        result = cx.Comms().RunCommand(2, 3);
        code = TWinComms::LastCode();
        return result.load();
    }));
    ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
    clock.onSleep = nullptr;
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(code.load(), LINK_CANCELLED);
    EXPECT_EQ(job.Code(), TWorkerJob::CancelledCode);
    EXPECT_LT(clock.NowMs() - start, 1200);     // not the 6.4 s of a command that never ends

    // Without a job the same call waits the whole time, as before.
    const int64_t direct = clock.NowMs();
    EXPECT_EQ(rig.comms->RunCommand(2, 3), 1);
    EXPECT_GE(clock.NowMs() - direct, 6400);

    // A cancel after the last access does not turn a finished transfer into a cancelled one.
    rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.commandBusyForever = false; });
    TTransferJob late(*rig.comms);
    ASSERT_TRUE(late.Start([&](TTransferContext &cx) {
        const int r = cx.Comms().RunCommand(2, 3);
        late.Cancel();
        return r;
    }));
    ASSERT_TRUE(PumpUntil([&] { return late.Done(); }));
    EXPECT_EQ(late.Code(), 0);
}

// The mailbox and the command register of a unit are each one job's at a time: a second job that
// needs a held one fails at once and sends nothing; the holder may take it again inside, and
// other units are free.
TEST(TransferJob, SecondJobNeedingAHeldHandshakeFailsAtOnce)
{
    FakeClock clock;
    Units rig({1, 2}, clock, &clock);
    ASSERT_TRUE(rig.started);
    std::promise<void> holding, release;
    auto released = release.get_future().share();

    TTransferJob holder(*rig.comms);
    std::atomic<bool> nested{false};
    ASSERT_TRUE(holder.Start([&](TTransferContext &cx) {
        THandshakeClaim claim = cx.Comms().Claim(1, THandshake::Mailbox);
        if (!claim)
            return 1;
        uint16_t words[8] = {};
        nested = cx.Comms().TransferSettingItem(1, 3, 0, words);    // its own claim again
        holding.set_value();
        released.wait();
        return 0;
    }));
    holding.get_future().wait();
    EXPECT_TRUE(nested.load());
    EXPECT_TRUE(rig.comms->IsHandshakeHeld(1, THandshake::Mailbox));

    rig.emu.ClearFrameLog();
    TTransferJob second(*rig.comms);
    std::atomic<bool> mailboxOk{true}, otherUnitOk{false}, commandOk{false};
    std::atomic<int> code{-1};
    ASSERT_TRUE(second.Start([&](TTransferContext &cx) {
        uint16_t words[8] = {};
        mailboxOk = cx.Comms().TransferMailboxItem(1, 3, 0, words);
        code = TWinComms::LastCode();
        otherUnitOk = cx.Comms().TransferMailboxItem(2, 3, 0, words);
        commandOk = cx.Comms().RunCommand(1, 12) == 0;    // another handshake of the same unit
        return 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return second.Done(); }));
    EXPECT_FALSE(mailboxOk.load());
    EXPECT_EQ(code.load(), LINK_HELD);
    EXPECT_TRUE(otherUnitOk.load());
    EXPECT_TRUE(commandOk.load());
    for (const auto &e : rig.emu.FrameLog()) {
        unitemu::Request r;
        if (e.outgoing || e.unit != 1 || unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) != unitemu::FrameStatus::Ok)
            continue;
        EXPECT_NE(r.address, 214u) << "a frame reached the held mailbox";
    }
    release.set_value();
    ASSERT_TRUE(PumpUntil([&] { return holder.Done(); }));
    EXPECT_FALSE(rig.comms->IsHandshakeHeld(1, THandshake::Mailbox));
    // Directly, outside any job, the mailbox is free again.
    uint16_t words[8] = {};
    EXPECT_TRUE(rig.comms->TransferMailboxItem(1, 3, 0, words));
}

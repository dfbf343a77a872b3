// Long unit transfers beside the running collection: a backup read, a restore and a 2,700-entry
// upload as jobs on the line whose receive thread collects 8 units pressing every 300 ms. Each
// transfer is exact, every pressing reaches the ring once, the restored unit's old results are
// never collected again, and each multi-frame access stays whole on the wire. A poll that holds
// the line too long fails the transfer's next access without a frame.
#include "BackupImage.h"
#include "CollectionRig.h"
#include "DataManager.h"
#include "LoopbackNet.h"
#include "PumpUntil.h"
#include "ReceiveThread.h"
#include "TransferHost.h"
#include "TransferJob.h"
#include "UnitEmulator.h"
#include "UnitFrame.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

// 8 units on line 0, the link and the units on the system clock (the receive thread polls
// beside the transfers in real time), every frame kept.
struct SharedLine {
    SharedLine()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4, 5, 6, 7, 8};
        cfg.frameLogCapacity = 400000;
        std::string error;
        started = emu.Start(cfg, &error);
        EXPECT_TRUE(started) << error;
        QFile f(folder.filePath("BackupException.dls"));
        if (f.open(QIODevice::WriteOnly))
            f.write("R000100,0002\r\n");
        f.close();
        TLinkSettings s;
        s.RetryCount = 3;
        s.Timeout = 500;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        s.BackupExceptionFile = folder.filePath("BackupException.dls");
        comms = std::make_unique<TWinComms>(s);
        EXPECT_TRUE(comms->OpenSockets());
        for (int u : cfg.units) {
            STRECEIVESETTING &r = host.Receive.Records[u - 1];
            r.NumeReceive = 1;
            r.ReceiveSum = 1;
            r.Version = RESULT_LAYOUT_80;
            emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
        }
        host.CollectionOn = true;
        comms->SetTransferHost(&host);
        ring = std::make_unique<TDataManager>(host.Receive, std::vector<TWaveChannelScale> {});
    }
    ~SharedLine()
    {
        comms.reset();
        emu.Stop();
    }
    LoopbackNet net;
    QTemporaryDir folder;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    bool started = false;
    std::unique_ptr<TWinComms> comms;
    TTransferHostValues host;
    std::unique_ptr<TDataManager> ring;
};

// Presses the units every 300 ms and notes each pressing's index; a unit can be paused.
struct Presser {
    Presser(unitemu::UnitEmulator &emu, std::initializer_list<int> paused) : emu_(emu)
    {
        for (int u : paused)
            paused_[u].store(true);
        thread_ = std::thread([this] {
            while (running_.load()) {
                for (int u = 1; u <= 8; ++u) {
                    if (paused_[u].load())
                        continue;
                    const int index = emu_.Unit(u).Press({});
                    std::lock_guard<std::mutex> lock(mutex_);
                    pressed_[u].push_back({index, std::chrono::steady_clock::now()});
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
    }
    ~Presser() { Stop(); }
    void Stop()
    {
        running_.store(false);
        if (thread_.joinable())
            thread_.join();
    }
    void Pause(int unit, bool on) { paused_[unit].store(on); }
    struct TPressing {
        int index;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<TPressing> Pressed(int unit)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pressed_[unit];
    }

private:
    unitemu::UnitEmulator &emu_;
    std::atomic<bool> running_ {true};
    std::atomic<bool> paused_[9] {};
    std::mutex mutex_;
    std::map<int, std::vector<TPressing>> pressed_;
    std::thread thread_;
};

// Every frame of a multi-frame access follows the one before it: nothing of another access (a
// poll, another transfer) comes between them.
int SplitAccesses(const std::vector<unitemu::FrameLogEntry> &log)
{
    int split = 0;
    bool open = false;
    unitemu::Request last {};
    int lastUnit = 0;
    for (const auto &e : log) {
        if (e.outgoing)
            continue;
        unitemu::Request r;
        if (unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) != unitemu::FrameStatus::Ok)
            continue;
        if (open && !(e.unit == lastUnit && r.write == last.write && r.device == last.device
                      && r.address == last.address + last.count))
            ++split;
        open = r.count == TWinSocket::MaxFrameWords;
        last = r;
        lastUnit = e.unit;
    }
    return split;
}

} // namespace

TEST(TransferSharing, BackupRestoreAndUploadBesideTheCollection)
{
    SharedLine line;
    ASSERT_TRUE(line.started);
    unitemu::UnitEmulator &emu = line.emu;
    // Unit 4's ring full and wrapped (the upload's); unit 3's too, so a restore that left its
    // read pointers would offer old results; unit 2 with settings of its own, kept words in 3.
    emu.Unit(4).PressMany(unitemu::PressSpec {}, 2705);
    emu.Unit(3).PressMany(unitemu::PressSpec {}, 2705);
    std::vector<uint16_t> settings(46000);
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i] = uint16_t(i * 3 + 11);
    ASSERT_TRUE(emu.Unit(2).WriteWords('R', 1000, settings));
    ASSERT_TRUE(emu.Unit(3).WriteWords('R', 100, {0xCA1B, 0x0003}));
    ASSERT_TRUE(SkipPendingResults(*line.comms, line.host.Receive, 0, 0));

    TCollectionSetup setup;
    setup.Comms = line.comms.get();
    setup.Ring = line.ring.get();
    setup.Receive = &line.host.Receive;
    setup.Settings.ReceiveErrorInterval = 0;
    TReceiveThreadGroup group(*line.comms);
    TReceiveThread thread(setup, 0, &group, true);
    ASSERT_TRUE(thread.Start(true));

    std::map<int, std::vector<int>> collected;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    auto drain = [&] {
        while (line.ring->Take(*wave, pair))
            collected[wave->Nume.Spindle].push_back(wave->Nume.Index);
    };
    auto has = [&](int unit, int index) {
        const auto &c = collected[unit];
        return std::find(c.begin(), c.end(), index) != c.end();
    };

    Presser presser(emu, {4});
    ASSERT_TRUE(PumpUntil([&] {
        drain();
        return has(4, 2705) && has(3, 2705) && presser.Pressed(1).size() >= 3;
    }));
    const auto pointers4 = emu.Unit(4).ReadWords('R', 47210, 3);
    const auto area4 = emu.Unit(4).ReadWords('D', kAreaStatusBlocks[0].Number(), 5);
    emu.ClearFrameLog();

    // The backup read of unit 2 and the upload of unit 4 at once.
    auto image = std::make_unique<STBACKUPIMAGE>();
    std::vector<VMKNUME> uploaded(kNumeRingSize80);
    TTransferJob backup(*line.comms), upload(*line.comms), restore(*line.comms);
    ASSERT_TRUE(backup.Start([&](TTransferContext &cx) {
        const int32_t none[kUnitCount] = {};
        return cx.Comms().TransferBackupImage(cx, 2, none, "Backup", 0, *image);
    }));
    ASSERT_TRUE(upload.Start([&](TTransferContext &cx) {
        return cx.Comms().UploadNumericHistory(cx, 4, uploaded.data(), kNumeRingSize80, 0);
    }));
    ASSERT_TRUE(PumpUntil([&] {
        drain();
        return backup.Done();
    }));
    ASSERT_EQ(backup.Code(), 0);
    const auto memory2 = emu.Unit(2).ReadWords('R', 0, kBackupLowWords);

    // Then the restore of that image to unit 3, once everything unit 3 pressed so far is in.
    presser.Pause(3, true);
    ASSERT_TRUE(PumpUntil([&] {
        drain();
        const auto pressed = presser.Pressed(3);
        return std::all_of(pressed.begin(), pressed.end(), [&](const auto &p) { return has(3, p.index); });
    }));
    ASSERT_TRUE(restore.Start([&](TTransferContext &cx) {
        // While the zone tables go out (the ring pointers already rewritten), the unit presses and
        // its receive thread gets time for more than a whole pass over the line.
        struct : IProgress {
            TTransferContext *cx;
            unitemu::EmulatedUnit *unit;
            int sub = 0;
            void StartProgress(int m) override { cx->StartProgress(m); }
            void StepProgress() override { cx->StepProgress(); }
            void StartSubProgress(int m) override { cx->StartSubProgress(m); }
            void StepSubProgress() override
            {
                cx->StepSubProgress();
                if (++sub == 115) {
                    unit->Press({});
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
            }
            void SetMessage(const QString &t) override { cx->SetMessage(t); }
            bool Cancelled() override { return cx->Cancelled(); }
        } progress;
        progress.cx = &cx;
        progress.unit = &emu.Unit(3);
        int32_t flags[kUnitCount] = {};
        flags[2] = 1;
        return cx.Comms().TransferBackupImage(progress, 0, flags, "Backup", 1, *image);
    }));
    presser.Pause(3, false);
    ASSERT_TRUE(PumpUntil([&] {
        drain();
        return restore.Done() && upload.Done();
    }, 120000));
    const auto restoredAt = std::chrono::steady_clock::now();
    const auto log = emu.FrameLog();
    EXPECT_EQ(restore.Code(), 0);
    EXPECT_EQ(upload.Code(), kNumeRingSize80);
    const auto memory3 = emu.Unit(3).ReadWords('R', 0, kBackupLowWords);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    presser.Stop();

    // Everything pressed is collected (within the limit), then the thread stops.
    ASSERT_TRUE(PumpUntil([&] {
        drain();
        for (int u = 1; u <= 8; ++u) {
            if (u == 3)
                continue;
            for (const auto &p : presser.Pressed(u))
                if (!has(u, p.index))
                    return false;
        }
        return true;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    thread.Stop();
    drain();

    // The backup is unit 2's memory, but for the pointer words it clears.
    for (int w = 0; w < kBackupLowWords; ++w) {
        const bool cleared = (w >= 47193 && w <= 47195) || (w >= 47210 && w <= 47215) || w == 47233;
        ASSERT_EQ(image->Words[w], cleared ? 0 : memory2[size_t(w)]) << "image word " << w;
    }
    // The upload: the whole ring oldest first, and nothing of unit 4 moved.
    for (int i = 0; i < kNumeRingSize80; ++i)
        ASSERT_EQ(uploaded[size_t(i)].Index, 6 + i) << "record " << i;
    EXPECT_EQ(emu.Unit(4).ReadWords('R', 47210, 3), pointers4);
    EXPECT_EQ(emu.Unit(4).ReadWords('D', kAreaStatusBlocks[0].Number(), 5), area4);
    // Unit 3 holds the image but for its kept words and the pointers its pressings moved since.
    EXPECT_EQ(memory3[100], 0xCA1B);
    EXPECT_EQ(memory3[101], 0x0003);
    for (int w = 1000; w < 47000; ++w)
        ASSERT_EQ(memory3[size_t(w)], image->Words[w]) << "unit 3 word " << w;

    // Every pressing reached the ring once; unit 3 gave none of its old results again, and all it
    // pressed before and after the restore.
    for (int u = 1; u <= 8; ++u) {
        const auto &got = collected[u];
        std::set<int> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct.size(), got.size()) << "unit " << u << " collected a result twice";
        if (u == 3)
            continue;
        std::set<int> pressed;
        for (const auto &p : presser.Pressed(u))
            pressed.insert(p.index);
        if (u == 4)
            pressed.insert(2705);       // the newest result stored before the collection started
        EXPECT_EQ(distinct, pressed) << "unit " << u;
    }
    for (int index : collected[3])
        EXPECT_GE(index, 2705) << "an old result of the restored unit";
    int before = 0, after = 0;
    for (const auto &p : presser.Pressed(3)) {
        if (p.at > restoredAt) {
            ++after;
            EXPECT_TRUE(has(3, p.index)) << "pressed after the restore: " << p.index;
        } else {
            ++before;
        }
    }
    EXPECT_GT(after, 0);
    EXPECT_GT(before, 0);
    EXPECT_EQ(line.ring->DroppedCount(), 0u);

    // On the wire: no multi-frame access split, and no write to unit 4 (the upload acknowledges
    // nothing and unit 4 pressed nothing).
    EXPECT_EQ(SplitAccesses(log), 0);
    for (const auto &e : log) {
        unitemu::Request r;
        if (!e.outgoing && e.unit == 4 && unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) == unitemu::FrameStatus::Ok) {
            EXPECT_FALSE(r.write) << "a write to unit 4 at " << r.address;
        }
    }
}

// A poll that holds the line longer than 3,000 ms (on the fake clock) fails the transfer's next
// access without a frame; the upload ends with -1 and its progress display is closed.
TEST(TransferSharing, PollHoldingTheLineFailsTheNextAccess)
{
    CollectionRig rig(TRigOptions().Patient().Units({3}));
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(3).PressMany(unitemu::PressSpec {}, 20);
    rig.emu.ClearFrameLog();

    // A poll of another thread that takes the line when asked and keeps it until the end.
    std::atomic<bool> take {false}, taken {false}, release {false};
    std::thread poll([&] {
        while (!take.load() && !release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool held = take.load() && rig.comms->BeginPoll(0);
        taken.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (held)
            rig.comms->EndPoll(0);
    });
    struct View : IProgressView {
        void ShowProgress(const TProgressState &) override {}
        void CloseProgress() override { closed = true; }
        void SetCancelHandler(std::function<void()>) override {}
        QObject *ViewObject() override { return &object; }
        QObject object;
        bool closed = false;
    } view;
    TTransferJob job(*rig.comms);
    job.Watch(&view);
    std::vector<VMKNUME> records(kNumeRingSize80);
    const int64_t start = rig.clock.NowMs();
    std::atomic<int> code {LINK_OK};
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) {
        struct : IProgress {
            TTransferContext *cx;
            std::atomic<bool> *take, *taken;
            int steps = 0;
            void StartProgress(int m) override { cx->StartProgress(m); }
            void StepProgress() override
            {
                cx->StepProgress();
                if (++steps == 3) {         // a poll takes the line and keeps it
                    take->store(true);
                    while (!taken->load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            void StartSubProgress(int m) override { cx->StartSubProgress(m); }
            void StepSubProgress() override { cx->StepSubProgress(); }
            void SetMessage(const QString &t) override { cx->SetMessage(t); }
            bool Cancelled() override { return cx->Cancelled(); }
        } progress;
        progress.cx = &cx;
        progress.take = &take;
        progress.taken = &taken;
        const int result = cx.Comms().UploadNumericHistory(progress, 3, records.data(), kNumeRingSize80, 0);
        code = TWinComms::LastCode();
        return result;
    }));
    const bool done = PumpUntil([&] { return job.Done(); });
    release.store(true);
    poll.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(taken.load()) << "the upload ended before its third entry";
    EXPECT_EQ(job.Code(), -1);
    EXPECT_EQ(code.load(), -1) << "the line could not be had";
    EXPECT_GE(rig.clock.NowMs() - start, TWinComms::HandOffLimitMs);
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(rig.Requests().size(), 1u + 3u) << "no frame for the failed access";
}

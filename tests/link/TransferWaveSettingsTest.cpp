// The voltage wave (its recording on the fake clock and its upload by count) and the wave
// setting transfers against the emulated unit.
#include "CollectionRig.h"
#include "PumpUntil.h"
#include "TransferJob.h"
#include "VoltageWave.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
int FramesTo(CollectionRig &rig)
{
    int n = 0;
    for (const auto &e : rig.emu.FrameLog())
        n += e.outgoing ? 0 : 1;
    return n;
}
}

// The upload by the unit's count: 4,000 samples in 16 frames, above 4,000 refused unread, none
// at all reported; the follow-up read's failure leaves a complete upload complete.
TEST(VoltageWave, UploadByCount)
{
    CollectionRig rig(TRigOptions().Patient().Units({4}).Emulator([](unitemu::EmulatorConfig &c) {
        c.behaviour.voltageWaveSamples = 4000;
        c.behaviour.voltageWaveDelayMs = 0;
    }));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &unit = rig.emu.Unit(4);
    ASSERT_TRUE(unit.WriteWords('D', kVoltageWaveRequest.Number(), {1}, true));
    auto wave = std::make_unique<STVOLTAGEWAVE>();

    rig.emu.ClearFrameLog();
    ASSERT_EQ(rig.comms->ReadVoltageWave(4, *wave), 0);
    EXPECT_EQ(rig.Requests(), (std::vector<std::string> {"R R536000 8", "R R536000 8008", "R R047192 1"}));
    EXPECT_EQ(FramesTo(rig), 1 + 16 + 1);
    EXPECT_EQ(wave->Head[1], 4000);
    EXPECT_NEAR(wave->Samples[25], 49.5, 1e-4);
    EXPECT_NEAR(wave->Samples[3999], 48.0 + 1.5 * std::sin(6.283185307 * 3999 / 100.0), 1e-4);

    // A header word 0 of 0 is taken as 1; a follow-up read that gets no answer changes nothing.
    unit.WriteWords('R', kVoltageWave.Number(), {0});
    unit.EditFaults([](unitemu::UnitFaults &f) { f.muteRanges.push_back({'R', 47192, 47192}); });
    rig.SetLineTimeout(0, 300 * kSanitizerSlowdown);   // the muted read's attempts are waited out
    ASSERT_EQ(rig.comms->ReadVoltageWave(4, *wave), 0);
    EXPECT_EQ(wave->Head[0], 1);
    unit.EditFaults([](unitemu::UnitFaults &f) { f.muteRanges.clear(); });
    rig.SetLineTimeout(0, kAnswerWindowMs);

    struct Case { uint16_t count; int result; };
    for (const Case &c : {Case {4001, 2}, Case {0, 3}}) {
        unit.WriteWords('R', kVoltageWave.Number() + 1, {c.count});
        rig.emu.ClearFrameLog();
        EXPECT_EQ(rig.comms->ReadVoltageWave(4, *wave), c.result) << c.count;
        EXPECT_EQ(rig.Requests(), std::vector<std::string> {"R R536000 8"}) << "nothing read beyond the header";
        EXPECT_EQ(wave->Samples[0], 0.0f);
    }
    unit.EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);      // only the silent unit is asked from here on
    EXPECT_EQ(rig.comms->ReadVoltageWave(4, *wave), 1);
}

// The request waits at most 61 s (on the fake clock, reading every 100 ms); Cancel ends it.
TEST(VoltageWave, RequestWaitsSixtyOneSeconds)
{
    CollectionRig rig(TRigOptions().Patient().Units({4}));
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &unit = rig.emu.Unit(4);
    TProgressCounter progress;

    int64_t start = rig.clock.NowMs();
    ASSERT_EQ(rig.comms->RequestVoltageWave(progress, 4), 0);     // recorded after 1 s
    EXPECT_GE(rig.clock.NowMs() - start, 1000);
    EXPECT_LT(rig.clock.NowMs() - start, 1200);
    EXPECT_EQ(unit.ReadWord('R', kVoltageWave.Number() + 1), 1000);

    unitemu::UnitBehaviour slow = unit.Behaviour();
    slow.voltageWaveDelayMs = 100000;
    unit.SetBehaviour(slow);
    start = rig.clock.NowMs();
    EXPECT_EQ(rig.comms->RequestVoltageWave(progress, 4), 2);
    EXPECT_GE(rig.clock.NowMs() - start, 61000);
    EXPECT_LT(rig.clock.NowMs() - start, 61200);
    EXPECT_EQ(progress.state.mainPosition, 61);

    // Inside a job the Cancel ends the wait at once: 2, and no read after it.
    TTransferJob job(*rig.comms);
    start = rig.clock.NowMs();
    rig.clock.onSleep = [&](int64_t) {
        if (rig.clock.NowMs() - start >= 5000)
            job.Cancel();
    };
    std::atomic<int> result {-1};
    ASSERT_TRUE(job.Start([&](TTransferContext &cx) { return result = cx.Comms().RequestVoltageWave(cx, 4); }));
    ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
    rig.clock.onSleep = nullptr;
    EXPECT_EQ(result.load(), 2);
    EXPECT_EQ(job.Code(), TWorkerJob::CancelledCode);
    EXPECT_LT(rig.clock.NowMs() - start, 5200);

    unit.EditFaults([](unitemu::UnitFaults &f) { f.nakRanges.push_back({'D', 8594, 8594}); });
    EXPECT_EQ(rig.comms->RequestVoltageWave(progress, 4), 1);
}

// Channel codes as byte pairs, the detail words unchanged, the voltage setting's 0 read as 1; a
// code outside a byte is refused before anything is sent.
TEST(WaveSettings, ReadAndWrite)
{
    CollectionRig rig(TRigOptions().Patient().Units({4}));
    ASSERT_TRUE(rig.started);
    TWinComms &c = *rig.comms;
    unitemu::EmulatedUnit &unit = rig.emu.Unit(4);

    int32_t a = 7, b = 200;
    ASSERT_TRUE(c.TransferExpWaveSelect(4, a, 1, b));
    EXPECT_EQ(unit.ReadWord('R', 47145), 0x07C8);
    a = b = 0;
    ASSERT_TRUE(c.TransferExpWaveSelect(4, a, 0, b));
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 200);

    ASSERT_TRUE(c.TransferJudgeChannels(4, a, b, 0));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    a = 3, b = 255;
    ASSERT_TRUE(c.TransferJudgeChannels(4, a, b, 1));
    EXPECT_EQ(unit.ReadWord('R', 47205), 0x03FF);

    struct Refused { int32_t first, second; };
    for (const Refused &r : {Refused {3, 256}, Refused {256, 3}, Refused {-1, 3}, Refused {3, -1}}) {
        rig.emu.ClearFrameLog();
        int32_t x = r.first, y = r.second;
        EXPECT_FALSE(c.TransferJudgeChannels(4, x, y, 1)) << r.first << "," << r.second;
        EXPECT_FALSE(c.TransferExpWaveSelect(4, x, 1, y)) << r.first << "," << r.second;
        EXPECT_TRUE(rig.Requests().empty());
    }
    EXPECT_EQ(unit.ReadWord('R', 47205), 0x03FF);

    uint16_t detail[4] = {1, 2, 0xFFFF, 4};
    ASSERT_TRUE(c.TransferWaveDetail(4, detail, 1));
    uint16_t back[4] = {};
    ASSERT_TRUE(c.TransferWaveDetail(4, back, 0));
    EXPECT_EQ(std::vector<uint16_t>(back, back + 4), std::vector<uint16_t>(detail, detail + 4));

    int32_t v = 0;
    unit.WriteWords('R', 536005, {0});
    ASSERT_TRUE(c.TransferVoltageWaveSetting(4, v, 0));
    EXPECT_EQ(v, 1);
    v = 0x10007;
    ASSERT_TRUE(c.TransferVoltageWaveSetting(4, v, 1));
    EXPECT_EQ(unit.ReadWord('R', 536005), 7);

    // Another mode sends nothing and succeeds.
    rig.emu.ClearFrameLog();
    EXPECT_TRUE(c.TransferVoltageWaveSetting(4, v, 5));
    EXPECT_TRUE(c.TransferWaveDetail(4, detail, 2));
    EXPECT_TRUE(rig.Requests().empty());
}

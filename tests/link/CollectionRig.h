#pragma once
// A line to emulated units on 127.<t>.55.n (the PC bound at 127.<t>.0.1, <t> claimed by the rig),
// with the receive records and the result ring the receive threads work with.
#include "DataManager.h"
#include "FakeClock.h"
#include "LoopbackNet.h"
#include "ReceiveThread.h"
#include "Sanitizers.h"
#include "UnitEmulator.h"
#include "UnitFrame.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// How long a line waits for a unit's answer unless a test says otherwise: far above the time an
// emulated unit takes even on a busy machine, so only a unit that is meant to stay silent (offline,
// a muted range) ever times out. A test that provokes a timeout gives the silent unit's line a
// short window of its own (LineTimeoutMs).
constexpr int kAnswerWindowMs = 3000 * kSanitizerSlowdown;

// What a rig is built with, set by name:
//   CollectionRig rig(TRigOptions().Units({1, 2}).TimeoutMs(10).Lines({0, 1}));
struct TRigOptions {
    std::vector<int> units;                      // emulated units (none: a rig that talks to nobody)
    unitemu::Profile profile = unitemu::Profile::V102;
    int retryCount = 0;
    int timeoutMs = kAnswerWindowMs;
    std::vector<std::pair<int, int>> lineTimeouts;   // (line, ms): a window of its own for one line
    std::vector<int> lines;                      // lines[i]: the line of units[i] (0 when not given)
    bool startEmulator = true;                   // false: the test puts its own unit on the network
    size_t frameLog = 1024;                      // newest frames the emulator keeps
    int errorPauseMs = -1;                       // the lines' pause after a failed attempt; -1: theirs
    std::function<void(TLinkSettings &)> link;   // a test's own link settings (channel list, ...)
    std::function<void(unitemu::EmulatorConfig &)> emulator;   // and emulator options
    IClock *lineClock = nullptr;                 // the lines' own clock; none: the units' fake clock

    TRigOptions &Units(std::vector<int> v) { units = std::move(v); return *this; }
    TRigOptions &Profile(unitemu::Profile p) { profile = p; return *this; }
    TRigOptions &RetryCount(int n) { retryCount = n; return *this; }
    TRigOptions &TimeoutMs(int ms) { timeoutMs = ms; return *this; }
    TRigOptions &LineTimeoutMs(int line, int ms) { lineTimeouts.emplace_back(line, ms); return *this; }
    TRigOptions &Lines(std::vector<int> v) { lines = std::move(v); return *this; }
    TRigOptions &NoEmulator() { startEmulator = false; return *this; }
    TRigOptions &FrameLog(size_t n) { frameLog = n; return *this; }
    TRigOptions &ErrorPauseMs(int ms) { errorPauseMs = ms; return *this; }
    // Retries and a long answer time: many accesses in a row stay whole on a loaded machine.
    TRigOptions &Patient() { retryCount = 2; timeoutMs = kAnswerWindowMs; errorPauseMs = 0; return *this; }
    TRigOptions &Link(std::function<void(TLinkSettings &)> f) { link = std::move(f); return *this; }
    TRigOptions &Emulator(std::function<void(unitemu::EmulatorConfig &)> f) { emulator = std::move(f); return *this; }
    // Lines on a clock of their own (the real one): two threads sharing a line wait for their
    // turn in real time, so the units' clock moves only when the test moves it.
    TRigOptions &LineClock(IClock &c) { lineClock = &c; return *this; }
};

struct CollectionRig {
    explicit CollectionRig(const TRigOptions &o) : net(loopback.Net())
    {
        cfg.net = net;
        cfg.units = o.units;
        cfg.profile = o.profile;
        cfg.clock = &clock;
        // Windows' jobs and polls take turns on a line in real time.
        clock.realSleepUpToMs = 1;
        cfg.frameLogCapacity = o.frameLog;
        if (o.emulator)
            o.emulator(cfg);
        if (o.startEmulator) {
            std::string error;
            started = emu.Start(cfg, &error);
            EXPECT_TRUE(started) << error;
        }
        TLinkSettings s;
        s.RetryCount = o.retryCount;
        s.Timeout = o.timeoutMs;
        s.LanAddress = loopback.LanAddress();
        s.LocalAddress = loopback.LocalAddress();
        for (size_t i = 0; i < o.units.size() && i < o.lines.size(); ++i)
            s.Communication.Unit[o.units[i] - 1].Line = o.lines[i];
        if (o.link)
            o.link(s);
        comms = std::make_unique<TWinComms>(s, o.lineClock ? *o.lineClock : clock);
        for (int k = 0; k < TWinComms::LineCount && o.errorPauseMs >= 0; ++k)
            comms->Line(k)->SetErrorPause(o.errorPauseMs);
        for (const auto &[line, ms] : o.lineTimeouts)
            SetLineTimeout(line, ms);
        // A rig without units talks to nobody: its lines stay closed.
        if (!o.units.empty()) {
            EXPECT_TRUE(comms->OpenSockets());
        }
        for (int u : o.units) {
            STRECEIVESETTING &r = receive.Records[u - 1];
            r.NumeReceive = 1;
            r.WaveReceive = 2;
            r.ReceiveSum = 3;
            r.Version = unitemu::ProfileIs80Word(o.profile) ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60;
        }
        ring = std::make_unique<TDataManager>(receive, std::vector<TWaveChannelScale> {});
    }
    ~CollectionRig()
    {
        comms.reset();
        emu.Stop();
    }

    // Moves the units' clock on unless a frame sent to them is still unhandled (false then; a
    // pump tries again). Fake time must not pass between frames a real unit gets at once, such
    // as the three copies of a write to all units: a slow server thread would see a run end
    // between two copies and start it again.
    bool AdvanceWhenSettled(int64_t ms)
    {
        if (!emu.Settled())
            return false;
        clock.Advance(ms);
        return true;
    }

    // The answer window of one line from now on (the attempts stay).
    void SetLineTimeout(int line, int ms) { comms->Line(line)->SetRetry(comms->Line(line)->Attempts(), ms); }

    TCollectionSetup Setup(int errorReconnect = 0, int clearTime = 0, bool postjudgeUse = true)
    {
        TCollectionSetup s;
        s.Comms = comms.get();
        s.Ring = ring.get();
        s.Receive = &receive;
        s.Settings.ErrorPacketClearTime = clearTime;
        s.Settings.ErrorReconnect = errorReconnect;
        s.Settings.ReceiveErrorInterval = 0;
        s.PostjudgeUse = postjudgeUse;
        s.Clock = &clock;
        return s;
    }

    // The PC's requests since the last ClearFrameLog, one entry per transfer: "R R047210 6".
    // Frames of one transfer (rising contiguous addresses) are joined.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> out;
        char lastOp = 0, lastDev = 0;
        uint32_t lastAddress = 0, lastCount = 0;
        for (const auto &e : emu.FrameLog()) {
            if (e.outgoing)
                continue;
            unitemu::Request r;
            if (unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) != unitemu::FrameStatus::Ok)
                continue;
            const char op = r.write ? 'W' : 'R';
            if (!out.empty() && op == lastOp && r.device == lastDev
                && r.address == lastAddress + lastCount && lastCount == 502) {
                lastCount = r.count;
                lastAddress = r.address;
                int total = 0;
                char d = 0;
                unsigned a = 0;
                std::sscanf(out.back().c_str() + 2, "%c%06u %d", &d, &a, &total);
                out.back() = Text(op, d, a, total + r.count);
                continue;
            }
            out.push_back(Text(op, r.device, r.address, r.count));
            lastOp = op;
            lastDev = r.device;
            lastAddress = r.address;
            lastCount = r.count;
        }
        return out;
    }
    static std::string Text(char op, char device, uint32_t address, int count)
    {
        char buf[40];
        std::snprintf(buf, sizeof(buf), "%c %c%06u %d", op, device, address, count);
        return buf;
    }

    LoopbackNet loopback;      // first: the network is claimed before anything binds on it
    std::string net;
    FakeClock clock;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    bool started = false;
    std::unique_ptr<TWinComms> comms;
    TReceiveSettingTable receive;
    std::unique_ptr<TDataManager> ring;
};

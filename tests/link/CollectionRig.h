#pragma once
// A line to emulated units on 127.<t>.55.n (the PC bound at 127.<t>.0.1), with the receive
// records and the result ring the receive threads work with.
#include "DataManager.h"
#include "FakeClock.h"
#include "ReceiveThread.h"
#include "UnitEmulator.h"
#include "UnitFrame.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct CollectionRig {
    // lines[i]: the line of units[i] (0 when not given).
    CollectionRig(int t, std::vector<int> units, unitemu::Profile profile, int retryCount = 0,
                  int timeoutMs = 100, std::vector<int> lines = {}, bool startEmulator = true)
        : net("127." + std::to_string(t) + ".55")
    {
        cfg.net = net;
        cfg.units = units;
        cfg.profile = profile;
        cfg.clock = &clock;
        if (startEmulator) {
            std::string error;
            started = emu.Start(cfg, &error);
            EXPECT_TRUE(started) << error;
        }
        TLinkSettings s;
        s.RetryCount = retryCount;
        s.Timeout = timeoutMs;
        s.LanAddress = QString::fromStdString(net + ".*");
        s.LocalAddress = QStringLiteral("127.%1.0.1").arg(t);
        for (size_t i = 0; i < units.size() && i < lines.size(); ++i)
            s.Communication.Unit[units[i] - 1].Line = lines[i];
        comms = std::make_unique<TWinComms>(s, clock);
        // A rig without units talks to nobody: its lines stay closed, so such tests may run
        // side by side on one address.
        if (!units.empty()) {
            EXPECT_TRUE(comms->OpenSockets());
        }
        for (int u : units) {
            STRECEIVESETTING &r = receive.Records[u - 1];
            r.NumeReceive = 1;
            r.WaveReceive = 2;
            r.ReceiveSum = 3;
            r.Version = unitemu::ProfileIs80Word(profile) ? RESULT_LAYOUT_80 : RESULT_LAYOUT_60;
        }
        ring = std::make_unique<TDataManager>(receive, std::vector<TWaveChannelScale> {});
    }
    ~CollectionRig()
    {
        comms.reset();
        emu.Stop();
    }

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

    std::string net;
    FakeClock clock;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    bool started = false;
    std::unique_ptr<TWinComms> comms;
    TReceiveSettingTable receive;
    std::unique_ptr<TDataManager> ring;
};

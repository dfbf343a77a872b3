// The tool microcontroller link on a line whose receive thread collects 8 units pressing every
// 300 ms, the tool behind a ninth unit's relay. Prints:
//   - one relay exchange (an item read): median, p99 and worst (target p99 < 5 ms);
//   - the record written with commit (16 item exchanges, the commit and command 12; the unit's
//     copies of the count and distance): median and worst (target < 100 ms);
//   - a request the tool refuses (3 attempts of 3 reads) beside a good one, and their ratio;
//   - pressings and results lost meanwhile (0).
#include "DataManager.h"
#include "LoopbackNet.h"
#include "ReceiveThread.h"
#include "SendPolicy.h"
#include "ToolMcuCom.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {
struct Figures {
    std::vector<double> ms;
    int failed = 0;
    double At(double q)
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
    void Measure(const std::function<bool()> &f)
    {
        QElapsedTimer t;
        t.start();
        if (!f())
            ++failed;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
};
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    cfg.frameLogCapacity = 0;
    unitemu::UnitEmulator emu;
    std::string error;
    if (!emu.Start(cfg, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return 1;
    }
    TLinkSettings s;
    s.RetryCount = 3;
    s.Timeout = 50;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    auto comms = std::make_unique<TWinComms>(s);
    if (!comms->OpenSockets()) {
        std::fprintf(stderr, "cannot open the line sockets\n");
        return 1;
    }
    TReceiveSettingTable receive;
    for (int u = 1; u <= 8; ++u) {
        STRECEIVESETTING &r = receive.Records[u - 1];
        r.NumeReceive = 1;
        r.ReceiveSum = 1;
        r.Version = RESULT_LAYOUT_80;
        emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    }
    TDataManager ring(receive, std::vector<TWaveChannelScale> {});
    TCollectionSetup setup;
    setup.Comms = comms.get();
    setup.Ring = &ring;
    setup.Receive = &receive;
    TReceiveThreadGroup group(*comms);
    TReceiveThread thread(setup, 0, &group, true);
    thread.Start(true);
    std::atomic<bool> pressing{true};
    std::atomic<int> pressed{0};
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                emu.Unit(u).Press({});
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    TToolMcuCommsLine line(*comms);
    TToolMCUCom mcu(line);
    mcu.SetUnitNo(9);
    comms->WriteToolLinkMode(9, 2);
    comms->WriteToolLinkFlag(9, 1);
    Figures exchange, record, good, refused;
    for (int i = 0; i < 20000; ++i)
        exchange.Measure([&] {
            char out[16];
            return mcu.ReadItem('G', 'C', false, out);
        });
    STTOOLMCUDATA r{};
    mcu.TransferRecord(&r, 0, false);
    for (int i = 0; i < 300; ++i)
        record.Measure([&] {
            STTOOLMCUDATA copy = r;
            copy.OperationCount = 1000 + i;   // a new value each time, as a real proofreading
            return mcu.TransferRecord(&copy, 1, true) == MCU_RECORD_DONE;
        });
    for (int i = 0; i < 30; ++i)
        good.Measure([&] {
            char version[16];
            return mcu.ReadVersion(version);
        });
    emu.Unit(9).EditFaults([](unitemu::UnitFaults &f) { f.mcuRefuse = '*'; });
    for (int i = 0; i < 30; ++i)
        refused.Measure([&] {
            char version[16];
            return !mcu.ReadVersion(version);   // the refusal is the expected outcome
        });
    emu.Unit(9).EditFaults([](unitemu::UnitFaults &f) { f.mcuRefuse = 0; });
    comms->WriteToolLinkMode(9, 0);
    comms->WriteToolLinkFlag(9, 0);

    pressing.store(false);
    presser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    thread.Stop();
    int taken = 0;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    while (ring.Take(*wave, pair))
        ++taken;

    std::printf("tool MCU through a unit's relay, on a line collecting 8 units (pressing every 300 ms):\n");
    std::printf("  one relay exchange (%zu)        median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  failed %d  (target p99 < 5)\n",
                exchange.ms.size(), exchange.At(0.5), exchange.At(0.99), exchange.At(1.0), exchange.failed);
    std::printf("  record written with commit (%zu) median %6.2f ms  worst %6.2f ms  failed %d  (target < 100)\n",
                record.ms.size(), record.At(0.5), record.At(1.0), record.failed);
    std::printf("  good request (%zu)              median %6.2f ms\n", good.ms.size(), good.At(0.5));
    std::printf("  refused request (%zu)           median %6.2f ms  failed %d  ratio refused / good %.1f "
                "(3 attempts x 3 reads against 1 exchange)\n",
                refused.ms.size(), refused.At(0.5), refused.failed, good.At(0.5) > 0 ? refused.At(0.5) / good.At(0.5) : 0.0);
    std::printf("  pressed %d, collected %d, lost %d\n", pressed.load(), taken, pressed.load() - taken);
    return 0;
}

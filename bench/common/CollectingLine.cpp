/*
 * Brings up an emulated line and keeps collection running on it while something else is measured.
 * TBenchLine starts the units first and then opens the PC's sockets to them. TCollectingLine adds
 * three threads: one presses the units, the receive thread brings the results into the ring, and
 * the last takes them out and counts them. Pressed minus collected is a loss figure after Stop;
 * before that it includes results still on their way.
 */
#include "CollectingLine.h"

#include <chrono>
#include <cstdio>

TBenchLine::TBenchLine(std::vector<int> units, const std::function<void(unitemu::EmulatorConfig &)> &emulator,
                       IClock *lineClock)
{
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = std::move(units);
    cfg.frameLogCapacity = 0;
    // Runs after the defaults are set, so the caller can override them, the frame log capacity
    // included.
    if (emulator)
        emulator(cfg);
    // On failure comms stays null, so a caller checks Started() or Ok() before using it.
    if (!emu.Start(cfg, &error_)) {
        error_ = "emulator: " + error_;
        return;
    }
    TLinkSettings s;
    s.RetryCount = 3;
    s.Timeout = 50;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    comms = lineClock ? std::make_unique<TWinComms>(s, *lineClock) : std::make_unique<TWinComms>(s);
    if (!comms->OpenSockets())
        error_ = "cannot open the line sockets";
}

bool TBenchLine::Started() const
{
    if (!Ok())
        std::fprintf(stderr, "%s\n", error_.c_str());
    return Ok();
}

std::vector<int> TBenchLine::Range(int first, int last)
{
    std::vector<int> units;
    for (int u = first; u <= last; ++u)
        units.push_back(u);
    return units;
}

TBenchLine::~TBenchLine()
{
    // The PC's side goes before the units, the reverse of the start; net, declared first, is
    // released last.
    comms.reset();
    emu.Stop();
}

TCollectingLine::TCollectingLine(unitemu::UnitEmulator &emu, TWinComms &comms, TCollectingOptions options)
    : emu_(emu), options_(options)
{
    for (int u = 1; u <= options_.units; ++u) {
        // Units count from 1 and records from 0: unit 8 uses Records[7].
        STRECEIVESETTING &r = receive_.Records[u - 1];
        r.NumeReceive = 1;
        r.ReceiveSum = 1;
        r.Version = RESULT_LAYOUT_80;
        emu_.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    }
    ring_ = std::make_unique<TDataManager>(receive_, std::vector<TWaveChannelScale> {});
    TCollectionSetup setup;
    setup.Comms = &comms;
    setup.Ring = ring_.get();
    setup.Receive = &receive_;
    group_ = std::make_unique<TReceiveThreadGroup>(comms);
    thread_ = std::make_unique<TReceiveThread>(setup, 0, group_.get(), true);
    thread_->Start(true);
    presser_ = std::thread([this] {
        while (pressing_.load()) {
            for (int u = 1; u <= options_.units; ++u)
                emu_.Unit(u).Press({});
            // Counted once a whole round is pressed, so with 8 units the figure moves in steps of
            // 8: 12 rounds give 96.
            pressed_.fetch_add(options_.units);
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.pressEveryMs));
        }
    });
    // The program takes the results off the ring as they come.
    taker_ = std::thread([this] {
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR pair;
        while (taking_.load()) {
            while (ring_->Take(*wave, pair))
                taken_.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Results that arrived during the last 50 ms sleep are still in the ring when taking_
        // turns false; this last pass counts them.
        while (ring_->Take(*wave, pair))
            taken_.fetch_add(1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(options_.settleMs));
}

TCollectingLine::~TCollectingLine() { Stop(); }

// The order matters: joining the presser fixes the pressed count, the receive thread then has
// drainMs to fetch what the units still hold, and the taker ends last so that it sees what was put
// in the ring. A second call, such as the destructor's after an explicit Stop, returns at once,
// because joining a thread twice throws.
void TCollectingLine::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    pressing_.store(false);
    presser_.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(options_.drainMs));
    thread_->Stop();
    taking_.store(false);
    taker_.join();
}

void TCollectingLine::PrintTally(bool withDropped) const
{
    if (withDropped)
        std::printf("  pressed %d, collected %d, lost %d, ring dropped %lld\n", Pressed(), Collected(), Lost(),
                    Dropped());
    else
        std::printf("  pressed %d, collected %d, lost %d\n", Pressed(), Collected(), Lost());
}

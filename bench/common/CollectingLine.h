#pragma once
// The collection a measurement runs beside, as on a production line: the line's receive thread
// collects units 1..n of the emulator, each pressing every 300 ms, and a taker empties the result
// ring as the program does. Built after the emulator and the line are up; Stop (or the
// destructor) ends the pressing, lets the last results come in and stops the thread.
//
//   TBenchLine line({1, 2, ..., 9});               // emulated units and the PC's line to them
//   TCollectingLine collecting(line.emu, *line.comms);
//   ... measure unit 9 ...
//   collecting.Stop();
//   collecting.PrintTally();                       // "  pressed 96, collected 96, lost 0"
#include "DataManager.h"
#include "LoopbackNet.h"
#include "ReceiveThread.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Emulated units on a loopback network of their own and the PC's line to them (3 attempts of
// 50 ms), sockets open. Ok() tells whether both came up; Error() why not.
class TBenchLine {
public:
    explicit TBenchLine(std::vector<int> units,
                        const std::function<void(unitemu::EmulatorConfig &)> &emulator = nullptr,
                        IClock *lineClock = nullptr);
    ~TBenchLine();
    TBenchLine(const TBenchLine &) = delete;
    TBenchLine &operator=(const TBenchLine &) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string &Error() const { return error_; }
    // Ok, or false after saying why on stderr.
    bool Started() const;
    // Units first..last, for the constructor.
    static std::vector<int> Range(int first, int last);

    LoopbackNet net;        // first: the network is claimed before anything binds on it
    unitemu::UnitEmulator emu;
    std::unique_ptr<TWinComms> comms;

private:
    std::string error_;
};

struct TCollectingOptions {
    int units = 8;              // units 1..units are collected (80-word, numerical results)
    int pressEveryMs = 300;
    int settleMs = 500;         // collection runs this long before the constructor returns
    int drainMs = 1500;         // after the last pressing, for the last results to come in
};

class TCollectingLine {
public:
    TCollectingLine(unitemu::UnitEmulator &emu, TWinComms &comms, TCollectingOptions options = {});
    ~TCollectingLine();
    TCollectingLine(const TCollectingLine &) = delete;
    TCollectingLine &operator=(const TCollectingLine &) = delete;

    // Ends the pressing, waits drainMs, stops the receive thread and takes what is left. Once.
    void Stop();

    int Pressed() const { return pressed_.load(); }
    int Collected() const { return taken_.load(); }
    int Lost() const { return Pressed() - Collected(); }
    long long Dropped() const { return static_cast<long long>(ring_->DroppedCount()); }
    // "  pressed %d, collected %d, lost %d" (and the ring's drops when asked), one line.
    void PrintTally(bool withDropped = false) const;

private:
    unitemu::UnitEmulator &emu_;
    TCollectingOptions options_;
    TReceiveSettingTable receive_;
    std::unique_ptr<TDataManager> ring_;
    std::unique_ptr<TReceiveThreadGroup> group_;
    std::unique_ptr<TReceiveThread> thread_;
    std::atomic<bool> pressing_ {true}, taking_ {true};
    std::atomic<int> pressed_ {0}, taken_ {0};
    std::thread presser_, taker_;
    bool stopped_ = false;
};

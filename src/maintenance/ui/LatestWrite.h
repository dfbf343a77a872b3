#pragma once
// A unit word whose last value must be the one the unit keeps (the LED test pattern, the serial
// loop command): every change starts a write that belongs to no window, and every such write
// sends the value that is current when it takes its turn, one at a time. So an older write can
// never land after a newer one, not even one sent while the window is being destroyed. One per
// unit: a change for another unit never takes the place of this unit's last value.
#include "MonitorPoll.h"
#include "WinComms.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TLatestWrite {
public:
    using Write = std::function<void(TWinComms &, int unit, int32_t value)>;
    TLatestWrite(int unit, Write write) : state_(std::make_shared<TState>())
    {
        state_->unit = unit;
        state_->write = std::move(write);
    }

    void Set(int32_t value)
    {
        state_->value.store(value);
        auto state = state_;
        StartDetachedWrite([state](TWinComms &comms) {
            std::lock_guard<std::mutex> turn(state->turn);
            state->write(comms, state->unit, state->value.load());
        });
    }

private:
    struct TState {
        std::mutex turn;
        int unit = 0;
        std::atomic<int32_t> value{0};
        Write write;
    };
    std::shared_ptr<TState> state_;
};

// The writers of one window, a unit each.
class TLatestWrites {
public:
    explicit TLatestWrites(TLatestWrite::Write write) : write_(std::move(write)) {}
    void Set(int unit, int32_t value)
    {
        auto &w = units_[unit];
        if (!w)
            w = std::make_unique<TLatestWrite>(unit, write_);
        w->Set(value);
    }
    // Every unit that was given a value gets this one.
    void SetAll(int32_t value)
    {
        for (auto &u : units_)
            u.second->Set(value);
    }

private:
    TLatestWrite::Write write_;
    std::map<int, std::unique_ptr<TLatestWrite>> units_;
};

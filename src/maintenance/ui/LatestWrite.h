#pragma once
// A unit word whose last value must be the one the unit keeps (the LED test pattern, the serial
// loop command): every change starts a write that belongs to no window, and every such write
// sends the value that is current when it takes its turn, one at a time. So an older write can
// never land after a newer one, not even one sent while the window is being destroyed.
#include "MonitorPoll.h"
#include "WinComms.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TLatestWrite {
public:
    using Write = std::function<void(TWinComms &, int unit, int32_t value)>;
    explicit TLatestWrite(Write write) : state_(std::make_shared<TState>()) { state_->write = std::move(write); }

    void Set(int unit, int32_t value)
    {
        state_->unit.store(unit);
        state_->value.store(value);
        auto state = state_;
        StartDetachedWrite([state](TWinComms &comms) {
            std::lock_guard<std::mutex> turn(state->turn);
            state->write(comms, state->unit.load(), state->value.load());
        });
    }

private:
    struct TState {
        std::mutex turn;
        std::atomic<int> unit{0};
        std::atomic<int32_t> value{0};
        Write write;
    };
    std::shared_ptr<TState> state_;
};

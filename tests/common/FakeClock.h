#pragma once
// A clock whose sleeps advance time at once: fixed waits cost nothing in tests.
#include "Clock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class FakeClock : public IClock {
public:
    int64_t NowMs() override { return now_.load(); }
    void SleepMs(int64_t ms) override
    {
        if (ms > 0 && ms <= realSleepUpToMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (ms > 0)
            now_.fetch_add(ms);
        slept_.fetch_add(ms > 0 ? ms : 0);
        if (onSleep)
            onSleep(ms);
    }
    void Advance(int64_t ms) { now_.fetch_add(ms); }
    int64_t SleptMs() const { return slept_.load(); }
    std::function<void(int64_t)> onSleep;   // lets a test act "during" a wait
    // Sleeps this short pass in real time too: a thread waiting in 1 ms steps for another
    // thread to hand the line over must give it real time, or it gives up within microseconds.
    std::atomic<int64_t> realSleepUpToMs{0};

private:
    std::atomic<int64_t> now_{1000000};
    std::atomic<int64_t> slept_{0};
};

#pragma once
// Time and sleeping come in through here, so fixed waits run on a fake clock in tests.
#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t NowMs() = 0;                 // monotonic milliseconds
    virtual void SleepMs(int64_t ms) = 0;
};

// The real clock (steady_clock and this_thread::sleep_for).
IClock &SystemClock();

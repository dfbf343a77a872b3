/*
 * Provides the real clock as one shared object, whose readings do not jump when the system time is
 * changed.
 */
#include "Clock.h"

#include <chrono>
#include <thread>

namespace {
class SteadyClock final : public IClock {
public:
    int64_t NowMs() override
    {
        using namespace std::chrono;
        // The starting point is unspecified, so only differences between readings mean anything.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepMs(int64_t ms) override
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};
}

IClock &SystemClock()
{
    // Created on first use; C++ makes that initialization thread-safe.
    static SteadyClock clock;
    return clock;
}

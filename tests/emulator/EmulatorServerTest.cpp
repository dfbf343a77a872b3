#include "FakeClock.h"
#include "RawClient.h"
#include "UnitEmulator.h"

#include <gtest/gtest.h>

using namespace unitemu;

namespace {

// Each fixture its own second octet, so test binaries may run side by side.
struct Emu {
    FakeClock clock;
    UnitEmulator emu;
    bool Start(int t, std::vector<int> units, Profile profile = Profile::V102)
    {
        EmulatorConfig cfg;
        cfg.net = "127." + std::to_string(t) + ".55";
        cfg.units = std::move(units);
        cfg.profile = profile;
        cfg.clock = &clock;
        cfg.tickMs = 1000;   // timers move only when a test says so
        std::string why;
        const bool ok = emu.Start(cfg, &why);
        EXPECT_TRUE(ok) << why;
        return ok;
    }
};

}  // namespace

TEST(EmulatorServer, ReadsSixWordsOfThePointerBlock)
{
    Emu e;
    ASSERT_TRUE(e.Start(41, {3}, Profile::V101));
    e.emu.Unit(3).Press({});
    RawClient pc(41);
    ASSERT_TRUE(pc.Bound());
    std::vector<uint16_t> w;
    ASSERT_TRUE(pc.Read(3, 'R', 47210, 6, w));
    ASSERT_EQ(w.size(), 6u);
    EXPECT_EQ(w[0], 1);   // numerical next write
    EXPECT_EQ(w[1], 0);   // numerical read (PC)
    EXPECT_EQ(w[3], 1);   // wave next write
}

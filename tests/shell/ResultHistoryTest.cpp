// The in-memory histories of the live views.
#include "ResultHistory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

VMKNUME Result(int unit, int index)
{
    VMKNUME n {};
    n.Spindle = unit;
    n.Index = index;
    return n;
}

// One list of 100 slots serves all units, newest in slot 0; each push moves the rest down by one.
TEST(ResultHistory, KeepsTheNewestHundredOfAllUnits)
{
    auto h = std::make_unique<TResultHistory>();
    // The unit cycles through 1, 2 and 3. After 101 pushes slot 0 holds index 101, slot 99 holds
    // 2, and index 1 has dropped out.
    for (int i = 1; i <= 101; ++i)
        h->PushResultHistory(Result(1 + i % 3, i));
    EXPECT_EQ(h->ResultHistory[0].Index, 101);
    EXPECT_EQ(h->ResultHistory[99].Index, 2) << "the first result is gone";
    // Any unit enters, also one outside 1..32.
    h->PushResultHistory(Result(0, 500));
    EXPECT_EQ(h->ResultHistory[0].Spindle, 0);
    // An entry of the history itself can be pushed again.
    h->PushResultHistory(h->ResultHistory[5]);
    // The pushed entry moved from slot 5 to slot 6 while it was being stored, so it must be copied
    // before the shift overwrites it.
    EXPECT_EQ(h->ResultHistory[0].Index, h->ResultHistory[6].Index);
}

TEST(ResultHistory, WavesPerUnitWithTheirZones)
{
    auto h = std::make_unique<TResultHistory>();
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone {};
    // Unit 4 has row 3 with 30 slots, so 31 pushes drop index 1 and leave 2 in slot 29.
    for (int i = 1; i <= 31; ++i) {
        wave->Nume = Result(4, i);
        wave->SampleCount = 2;
        wave->Load[1] = float(i);
        zone.Lower.Count = i;
        h->PushWaveHistory(*wave, zone);
    }
    EXPECT_EQ(h->WaveHistory[3][0].Nume.Index, 31);
    EXPECT_EQ(h->WaveHistory[3][0].Load[1], 31.0f);
    EXPECT_EQ(h->ZoneHistory[3][0].Lower.Count, 31);
    EXPECT_EQ(h->WaveHistory[3][29].Nume.Index, 2);
    EXPECT_EQ(h->ZoneHistory[3][29].Lower.Count, 2) << "zones move with their slots";
    EXPECT_EQ(h->WaveHistory[2][0].Nume.Spindle, 0) << "other units are untouched";

    // Units outside 1..32 have no row and must be ignored.
    for (int unit : {0, 33, -1, 255}) {
        wave->Nume = Result(unit, 900);
        h->PushWaveHistory(*wave, zone);
    }
    EXPECT_EQ(h->WaveHistory[3][0].Nume.Index, 31);
    EXPECT_EQ(h->WaveHistory[0][0].Nume.Index, 0);
    EXPECT_EQ(h->WaveHistory[31][0].Nume.Index, 0);

    // A slot of the history pushed again lands whole in slot 0.
    h->PushWaveHistory(h->WaveHistory[3][5], h->ZoneHistory[3][5]);
    // Slot 5 held 31 - 5 = 26.
    EXPECT_EQ(h->WaveHistory[3][0].Nume.Index, 26);
    EXPECT_EQ(h->ZoneHistory[3][0].Lower.Count, 26);
}

} // namespace

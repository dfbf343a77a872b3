// The zone as a unit's zone table, against a unit emulated in-process: the words it writes
// (x 100 rounded half away from zero), reading it back, an empty table, a refused write.
#include "ZoneData.h"
#include "ZoneWaves.h"

#include "TransferRig.h"

#include <gtest/gtest.h>

namespace {
constexpr uint32_t kZoneBase = 503000;
uint32_t TableWord(int n) { return kZoneBase + 518 * uint32_t(n - 1); }
}

TEST(ZoneUnit, TransmitWritesTheImageInHundredthsAndReceiveGivesItBack)
{
    CollectionRig rig(TRigOptions().Units({3}));
    ASSERT_TRUE(rig.started);
    auto r = DefaultZone();
    r->UpperLine.Count = 10;
    r->LowerLine.Count = 8;
    for (int i = 0; i < 10; ++i)
        r->UpperLine.Point[i] = {12.345f + float(i), 0.125f * float(i)};
    for (int i = 0; i < 8; ++i)
        r->LowerLine.Point[i] = {-12.345f - float(i), 0.333f * float(i)};
    r->ZoneOp.StrokeStart = 0.5f;
    r->ZoneOp.StrokeEnd = 8.004f;
    ASSERT_EQ(ZoneData::TransmitZone(*rig.comms, 3, 5, *r), 0);

    auto &unit = rig.emu.Unit(3);
    const uint32_t base = TableWord(5);
    ASSERT_EQ(base, 505072u);
    EXPECT_EQ(unit.ReadLong('R', base + 0), 0);             // upper point 0 stroke
    EXPECT_EQ(unit.ReadLong('R', base + 2), 1235);          // 12.345 -> 1,235
    EXPECT_EQ(unit.ReadLong('R', base + 4 * 1), 13);        // 0.125 -> 13 (half away from zero)
    EXPECT_EQ(unit.ReadLong('R', base + 256 + 2), -1235);   // lower point 0 load
    EXPECT_EQ(unit.ReadLong('R', base + 256 + 4 * 3), 100); // 0.999 -> 100
    const auto counts = unit.ReadWords('R', base + 512, 2);
    EXPECT_EQ(counts[0], 10);
    EXPECT_EQ(counts[1], 8);
    EXPECT_EQ(unit.ReadLong('R', base + 514), 50);
    EXPECT_EQ(unit.ReadLong('R', base + 516), 800);
    EXPECT_EQ(unit.ReadLong('R', base + 4 * 10), 0) << "nothing past the upper count";

    // Back: every value the sent one rounded to 0.01.
    auto back = DefaultZone();
    PutWave(*back, 0, 0, 5, 1, 1);
    ASSERT_EQ(ZoneData::ReceiveZone(*rig.comms, 3, 5, *back), 0);
    ASSERT_EQ(back->UpperLine.Count, 10);
    ASSERT_EQ(back->LowerLine.Count, 8);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(back->UpperLine.Point[i].Load, r->UpperLine.Point[i].Load, 0.0051);
        EXPECT_NEAR(back->UpperLine.Point[i].Stroke, r->UpperLine.Point[i].Stroke, 0.0051);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(back->LowerLine.Point[i].Load, r->LowerLine.Point[i].Load, 0.0051);
        EXPECT_NEAR(back->LowerLine.Point[i].Stroke, r->LowerLine.Point[i].Stroke, 0.0051);
    }
    EXPECT_FLOAT_EQ(back->UpperLine.Point[0].Load, 12.35f);
    EXPECT_EQ(back->ZoneOp.DotCount, 8);
    EXPECT_FLOAT_EQ(back->ZoneOp.StrokeEnd, 8.0f);
    EXPECT_EQ(back->RefWaves.Count, 1) << "reference waves untouched";

    // A table with one count 0 is empty; a refused write is a communication failure.
    unit.WriteWords('R', base + 513, {0});
    EXPECT_EQ(ZoneData::ReceiveZone(*rig.comms, 3, 5, *back), 1);
    EXPECT_EQ(back->UpperLine.Count, 0);
    EXPECT_EQ(back->LowerLine.Count, 0);
    unit.EditFaults([&](unitemu::UnitFaults &f) { f.nakRanges.push_back({'R', base, base + 517}); });
    EXPECT_EQ(ZoneData::TransmitZone(*rig.comms, 3, 5, *r), 2);
    auto kept = DefaultZone();
    EXPECT_EQ(ZoneData::ReceiveZone(*rig.comms, 9, 5, *kept), 2) << "no such unit";
    EXPECT_EQ(kept->ZoneOp.DotCount, 6);
}

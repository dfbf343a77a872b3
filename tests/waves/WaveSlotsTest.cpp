// How the waveform window's slots are filled: from the collected-wave history (one unit's 30
// newest, or the newest of each ticked unit), from handed-over waves, and with a single wave.
#include "WaveSlots.h"
#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
struct SlotsTest : ::testing::Test {
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();
    std::unique_ptr<TWaveSlots> monitor = std::make_unique<TWaveSlots>(0);
    FakeOverlay *overlay = nullptr;
    int32_t selected[32] = {};

    void SetUp() override
    {
        auto o = std::make_unique<FakeOverlay>();
        overlay = o.get();
        monitor->SetOverlay(std::move(o));
    }
    // Unit's pressing number k (k-th pushed), told apart by its index.
    void Push(int unit, int index, int pj = 0, int zoneLowerCount = 0, float box = 0)
    {
        auto w = NewWave(unit, 50, 10.0f + float(index), 40.0f, pj);
        w->Nume.Index = index;
        w->BoxLoadLower = box;
        w->BoxLoadUpper = box * 2;
        w->BoxStrokeLower = box * 3;
        w->BoxStrokeUpper = box * 4;
        STZONEPAIR zone{};
        zone.Lower = MakeZoneLine(zoneLowerCount, float(unit));
        zone.Upper = MakeZoneLine(4, float(unit) + 10);
        history->PushWaveHistory(*w, zone);
    }
};
}

TEST_F(SlotsTest, AUnitsThirtyNewestNewestFirst)
{
    for (int k = 1; k <= 35; ++k)
        Push(7, k, 0, 3);
    Push(8, 100);
    monitor->LoadCollectedWaves(*history, 7, selected, 0);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(monitor->Slot[i].Nume.Spindle, 7);
        EXPECT_EQ(monitor->Slot[i].Nume.Index, 35 - i);
    }
    EXPECT_EQ(monitor->Drawn.Lower.Count, 3);
    EXPECT_EQ(std::memcmp(&monitor->Received, &monitor->Drawn, sizeof(STZONEPAIR)), 0);
    // Unit 0 (the unit box changed) leaves the current unit alone.
    EXPECT_EQ(monitor->CurrentUnit, 0);
    EXPECT_EQ(overlay->loadCount, 0);
    // The shown flags are the settings' own: nothing is drawn until lines are switched on.
    EXPECT_FALSE(monitor->IsSlotShown(0));
    monitor->Setting.Line[0].Shown = 1;
    EXPECT_TRUE(monitor->IsSlotShown(0));
}

TEST_F(SlotsTest, SelectTakesTheNewestOfEachTickedUnitAndEmptiesTheRest)
{
    for (int u = 1; u <= 8; ++u)
        Push(u, u * 10);
    // Eight units ticked first: eight slots.
    for (int u = 1; u <= 8; ++u)
        selected[u - 1] = 1;
    monitor->LoadCollectedWaves(*history, 0, selected, 0);
    EXPECT_EQ(monitor->Slot[7].Nume.Spindle, 8);
    // Then only 2 and 5: two slots, the six after them emptied.
    std::fill(std::begin(selected), std::end(selected), 0);
    selected[1] = selected[4] = 1;
    monitor->LoadCollectedWaves(*history, 0, selected, 0);
    EXPECT_EQ(monitor->Slot[0].Nume.Spindle, 2);
    EXPECT_EQ(monitor->Slot[0].Nume.Index, 20);
    EXPECT_EQ(monitor->Slot[1].Nume.Spindle, 5);
    for (int i = 2; i < 30; ++i)
        EXPECT_EQ(monitor->Slot[i].Nume.Spindle, 0) << "slot " << i;
    // Nothing ticked: nothing at all.
    std::fill(std::begin(selected), std::end(selected), 0);
    monitor->LoadCollectedWaves(*history, 0, selected, 0);
    EXPECT_EQ(monitor->Slot[0].Nume.Spindle, 0);
}

TEST_F(SlotsTest, SelectDrawsTheZoneOfTheLastTickedUnitWithALowerLine)
{
    Push(2, 1, 0, 5);
    Push(4, 1, 0, 6);
    Push(6, 1, 0, 0);       // no lower line: does not win
    selected[1] = selected[3] = selected[5] = 1;
    monitor->LoadCollectedWaves(*history, 0, selected, 0);
    EXPECT_EQ(monitor->Drawn.Lower.Count, 6);
    EXPECT_FLOAT_EQ(monitor->Drawn.Lower.Point[0].Load, 4.0f);     // unit 4's line
    EXPECT_EQ(std::memcmp(&monitor->Received, &monitor->Drawn, sizeof(STZONEPAIR)), 0);
}

TEST_F(SlotsTest, ANewResultOfAnotherUnitBecomesTheCurrentUnit)
{
    for (int k = 1; k <= 3; ++k)
        Push(3, k, 0, 2);
    Push(5, 9, 17, 0, 1.5f);
    monitor->LoadCollectedWaves(*history, 3, selected, 5);
    // The slots show unit 3; unit 5 is current with its box and post-judge file.
    EXPECT_EQ(monitor->Slot[0].Nume.Spindle, 3);
    EXPECT_EQ(monitor->CurrentUnit, 5);
    EXPECT_FLOAT_EQ(monitor->JudgeBox[0], 1.5f);
    EXPECT_FLOAT_EQ(monitor->JudgeBox[3], 6.0f);
    EXPECT_EQ(overlay->lastNumber, 17);
    EXPECT_EQ(monitor->LoadedPostJudge, 17);
    EXPECT_EQ(monitor->PostJudgeUnit, 5);
    // A file that cannot be loaded leaves no number.
    overlay->loads = false;
    monitor->LoadCollectedWaves(*history, 3, selected, 5);
    EXPECT_EQ(monitor->LoadedPostJudge, 0);
    // A wave without a post-judge number loads nothing.
    Push(5, 10, 0);
    overlay->loads = true;
    const int loads = overlay->loadCount;
    monitor->LoadCollectedWaves(*history, 3, selected, 5);
    EXPECT_EQ(overlay->loadCount, loads);
    EXPECT_EQ(monitor->LoadedPostJudge, 0);
}

TEST_F(SlotsTest, TheViewerIgnoresCollectedWaves)
{
    Push(1, 1);
    TWaveSlots viewer(1);
    viewer.LoadCollectedWaves(*history, 1, selected, 1);
    EXPECT_EQ(viewer.Slot[0].Nume.Spindle, 0);
    EXPECT_EQ(viewer.CurrentUnit, 0);
}

TEST(WaveLoad, ReplaceAddAndReference)
{
    auto w = std::make_unique<TWaveSlots>(1);
    auto given = std::make_unique<VMKWAVE[]>(30);
    for (int i = 0; i < 30; ++i)
        std::memset(static_cast<void *>(&given[i]), 0, sizeof(VMKWAVE));
    for (int i = 0; i < 25; ++i)
        MakeWave(given[i], 1 + i % 3, 10);
    given[0].Nume.PJ_No = 4;
    STZONEPAIR zone{};
    zone.Lower.Count = 9;

    // Replace: the given 30 in order, shown where they hold a wave; the references untouched.
    w->Setting.Line[27].Shown = 1;      // kept: the given wave 27 is empty
    MakeWave(w->Slot[30], 9, 5);
    w->LoadWaves(given.get(), WAVE_LOAD_REPLACE, &zone);
    EXPECT_EQ(w->Slot[24].Nume.Spindle, 1 + 24 % 3);
    EXPECT_EQ(w->Slot[25].Nume.Spindle, 0);
    EXPECT_EQ(w->Setting.Line[24].Shown, 1);
    EXPECT_EQ(w->Setting.Line[26].Shown, 0);
    EXPECT_EQ(w->Setting.Line[27].Shown, 1);
    EXPECT_EQ(w->Slot[30].Nume.Spindle, 9);
    EXPECT_EQ(w->Received.Lower.Count, 9);
    EXPECT_EQ(w->CurrentUnit, 1);

    // Add with 25 slots taken: five more fit, the rest is dropped without a word.
    auto more = std::make_unique<VMKWAVE[]>(30);
    for (int i = 0; i < 30; ++i)
        MakeWave(more[i], 20, 10);
    more[3].Nume.Index = 77;
    w->LoadWaves(more.get(), WAVE_LOAD_ADD, nullptr);
    for (int i = 25; i < 30; ++i) {
        EXPECT_EQ(w->Slot[i].Nume.Spindle, 20);
        EXPECT_EQ(w->Setting.Line[i].Shown, 1);
    }
    EXPECT_EQ(w->Slot[28].Nume.Index, 77);
    EXPECT_EQ(w->Slot[30].Nume.Spindle, 9);
    EXPECT_EQ(w->Received.Lower.Count, 9);      // no pair given: unchanged
    EXPECT_EQ(w->CurrentUnit, 20);

    // Add stops at the first empty given wave.
    auto w2 = std::make_unique<TWaveSlots>(1);
    auto gap = std::make_unique<VMKWAVE[]>(30);
    for (int i = 0; i < 30; ++i)
        MakeWave(gap[i], i == 2 ? 0 : 5, 10);
    MakeWave(w2->Slot[0], 8, 10);
    w2->LoadWaves(gap.get(), WAVE_LOAD_ADD, nullptr);
    EXPECT_EQ(w2->Slot[1].Nume.Spindle, 5);
    EXPECT_EQ(w2->Slot[2].Nume.Spindle, 5);
    EXPECT_EQ(w2->Slot[3].Nume.Spindle, 0);
    EXPECT_EQ(w2->Setting.Line[0].Shown, 1);    // every filled slot is shown

    // Reference: an empty second wave clears and hides Ref2, Ref1 stays.
    VMKWAVE refs[2];
    MakeWave(refs[0], 11, 10);
    MakeWave(refs[1], 12, 10);
    w->LoadWaves(refs, WAVE_LOAD_REFERENCE, nullptr);
    EXPECT_EQ(w->Slot[30].Nume.Spindle, 11);
    EXPECT_EQ(w->Slot[31].Nume.Spindle, 12);
    EXPECT_EQ(w->Setting.Line[31].Shown, 1);
    std::memset(static_cast<void *>(&refs[1]), 0, sizeof(VMKWAVE));
    w->LoadWaves(refs, WAVE_LOAD_REFERENCE, nullptr);
    EXPECT_EQ(w->Slot[30].Nume.Spindle, 11);
    EXPECT_EQ(w->Setting.Line[30].Shown, 1);
    EXPECT_EQ(w->Slot[31].Nume.Spindle, 0);
    EXPECT_EQ(w->Setting.Line[31].Shown, 0);
}

TEST(WaveLoad, SingleWaveWithAndWithoutPostJudgeDisplay)
{
    auto w = std::make_unique<TWaveSlots>(1);
    for (int i = 0; i < 30; ++i)
        MakeWave(w->Slot[i], 2, 10);
    w->Setting.PostJudgeDisplay = 1;
    auto wave = NewWave(6, 20, 5, 30, 9);
    STZONEPAIR zone{};
    zone.Upper.Count = 12;

    // Without the display values: post-judge display off, both zone lines on.
    w->ShowSingleWave(*wave, zone, nullptr);
    EXPECT_EQ(w->Slot[0].Nume.Spindle, 6);
    for (int i = 1; i < 30; ++i)
        EXPECT_EQ(w->Slot[i].Nume.Spindle, 0);
    EXPECT_EQ(w->Setting.Line[0].Shown, 1);
    EXPECT_EQ(w->Setting.PostJudgeDisplay, 0);
    EXPECT_EQ(w->Setting.ZoneLowerShown, 1);
    EXPECT_EQ(w->Setting.ZoneUpperShown, 1);
    EXPECT_EQ(w->Received.Upper.Count, 12);
    EXPECT_EQ(w->CurrentUnit, 6);
    EXPECT_EQ(w->LoadedPostJudge, 0);       // no post-judge engine in this test

    // With them: the 23 values replace offsets 804..895.
    int32_t display[WAVE_PJ_DISPLAY_VALUES];
    for (int k = 0; k < WAVE_PJ_DISPLAY_VALUES; ++k)
        display[k] = 100 + k;
    display[0] = 1;
    w->ShowSingleWave(*wave, zone, display);
    EXPECT_EQ(w->Setting.PostJudgeDisplay, 1);
    EXPECT_EQ(w->Setting.PostJudgeColour[0], 101);
    EXPECT_EQ(w->Setting.PostJudgeColour[10], 111);
    EXPECT_EQ(w->Setting.PostJudgeShown[0], 112);
    EXPECT_EQ(w->Setting.PostJudgeShown[10], 122);
}

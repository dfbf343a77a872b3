// What a redraw of the waveform window draws: curves per chart, the zone lines, judge range and
// post-judge figures of chart 1, and the scales.
#include "WaveDrawPlan.h"
#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// BuildWaveDrawPlan reads the slots, their settings and the request, so each test changes those
// and builds again. Chart 1 starts as load over stroke, the kind on which zone lines, judge box
// and post-judge figures are expected to appear.
struct PlanTest : ::testing::Test {
    std::unique_ptr<TWaveSlots> w = std::make_unique<TWaveSlots>(0);
    // Borrowed: w owns the overlay after SetUp, and this pointer serves to change the fake's
    // figures and offset between two plans.
    FakeOverlay *overlay = nullptr;
    TWaveDrawRequest request;

    void SetUp() override
    {
        auto o = std::make_unique<FakeOverlay>();
        overlay = o.get();
        w->SetOverlay(std::move(o));
        request.Gra[0] = WAVE_KIND_LOAD_STROKE;
    }
    void Fill(int slot, int unit, int n, float load = 12.0f, float stroke = 40.0f, int pj = 0)
    {
        MakeWave(w->Slot[slot], unit, n, load, stroke, pj);
        w->Setting.Line[slot].Shown = 1;
    }
    // Built afresh at each call, without a zone file reader. Building is not free of effects: it
    // also stores the zone pair in w->Drawn.
    TWaveDrawPlan Plan() { return BuildWaveDrawPlan(*w, request, nullptr); }
    // The current unit 3 in slot 1 with a judge box and the post-judge file 7 loaded.
    void CurrentWithPostJudge()
    {
        Fill(0, 2, 100);
        // The wave asks for post-judge file 7, which must equal LoadedPostJudge for the figures to
        // be drawn. With unit 2 in slot 0, slot 1 has to be found by its unit.
        Fill(1, 3, 100, 20.0f, 50.0f, 7);
        w->CurrentUnit = 3;
        w->LoadedPostJudge = 7;
        w->Setting.PostJudgeDisplay = 1;
        TPostJudgeFigures &f = overlay->figures;
        f.ZoneJudged = true;
        f.ZoneDots = 64;
        f.ZoneLower = MakeZoneLine(5, 1.0f);
        f.ZoneUpper = MakeZoneLine(6, 3.0f);
        // The order is used, load from and to, stroke from and to: frame index 3 spans loads 4 to
        // 5 and strokes 13 to 14.
        for (int k = 0; k < 4; ++k)
            f.Frames[k] = TPostJudgeFigures::Frame{true, 1.0f + k, 2.0f + k, 10.0f + k, 11.0f + k};
        // Differs from the wave's own peak stroke of 50, so a marker's place can show which of the
        // two it uses.
        f.PeakStroke = 48.0f;
        f.BottomRange = 2.0f;
        f.BottomUpper = 25.0f;
        f.BottomLower = 5.0f;
        f.AnalysisPoint = 10.0f;
        f.BottomUsed = true;
        f.LoadRateUsed = true;
    }
};
}

TEST_F(PlanTest, ShownSlotsOnTheVisiblePagesCharts)
{
    Fill(0, 1, 100);
    Fill(4, 1, 1, 3.0f);                // one sample: one point
    MakeWave(w->Slot[5], 1, 100);       // not shown
    w->Setting.Line[6].Shown = 1;       // shown, but no samples
    w->Setting.Line[4].Colour = 0x123456;
    w->Setting.Line[4].Width = 3;
    const TWaveDrawPlan p = Plan();
    ASSERT_EQ(p.Charts, std::vector<int>{1});
    ASSERT_EQ(p.Curves.size(), 2u);
    EXPECT_EQ(p.Curves[1].Slot, 4);
    EXPECT_EQ(p.Curves[1].Count, 1);
    EXPECT_EQ(p.Curves[1].Colour, 0x123456);
    EXPECT_EQ(p.Curves[1].Width, 3);
    EXPECT_EQ(p.DrawnCount, 2);

    request.Page = 2;
    const TWaveDrawPlan q = Plan();
    EXPECT_EQ(q.Charts, (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(q.Curves.size(), 8u);
    EXPECT_EQ(q.CurrentSlot, -1);      // only found on page 0
    // A chart number goes before the page: chart 3 belongs to page 1, yet it is planned alone
    // while the page is 2.
    request.Chart = 3;
    EXPECT_EQ(Plan().Charts, std::vector<int>{3});
}

TEST_F(PlanTest, CurrentUnitSeriesIsTheFirstDrawnOfTheCurrentUnit)
{
    Fill(0, 2, 10);
    Fill(1, 5, 10);
    Fill(2, 5, 10);
    w->CurrentUnit = 5;
    EXPECT_EQ(Plan().CurrentSlot, 1);
    w->CurrentUnit = 9;     // its waves are not shown: no series belongs to it
    EXPECT_EQ(Plan().CurrentSlot, -1);
}

TEST_F(PlanTest, ReceivedZoneLinesOnLoadStrokeOnly)
{
    Fill(0, 1, 100);
    w->Setting.ZoneLowerShown = 1;
    w->Setting.ZoneUpperShown = 1;
    w->Setting.ZoneLowerColour = 0x0000FF;
    w->Setting.ZoneUpperWidth = 2;
    w->Received.Lower = MakeZoneLine(70, 1.0f);     // more than 64 points: 64 drawn
    w->Received.Upper = MakeZoneLine(3, 5.0f);
    TWaveDrawPlan p = Plan();
    ASSERT_TRUE(p.Zone[0].Drawn);
    EXPECT_EQ(p.Zone[0].Count, 64);
    EXPECT_EQ(p.Zone[0].Colour, 0x0000FF);
    // MakeZoneLine(3, 5.0f) puts point i at stroke i and load 5 + i, so point 2 lies at 2 and 7.
    EXPECT_FLOAT_EQ(p.Zone[1].X[2], 2.0f);         // X stroke, Y load
    EXPECT_FLOAT_EQ(p.Zone[1].Y[2], 7.0f);
    EXPECT_EQ(p.Zone[1].Width, 2);
    EXPECT_EQ(w->Drawn.Upper.Count, 3);            // drawn pair := received pair

    w->Setting.ZoneUpperShown = 0;
    p = Plan();
    EXPECT_TRUE(p.Zone[0].Drawn);
    EXPECT_FALSE(p.Zone[1].Drawn);

    // Chart 1 on "Load/Time": no zone lines, no judge range, no post-judge figures.
    w->Setting.ZoneUpperShown = 1;
    w->Setting.JudgeRange = 1;
    w->CurrentUnit = 1;
    w->JudgeBox[0] = w->JudgeBox[1] = w->JudgeBox[2] = w->JudgeBox[3] = 1.0f;
    EXPECT_TRUE(Plan().JudgeRect.Active);
    request.Gra[0] = WAVE_KIND_LOAD_TIME;
    p = Plan();
    EXPECT_FALSE(p.Zone[0].Drawn);
    EXPECT_FALSE(p.Zone[1].Drawn);
    EXPECT_FALSE(p.JudgeRect.Active);
    EXPECT_FALSE(p.PostJudgeDrawn);
    EXPECT_EQ(p.CurrentSlot, 0);

    // Nothing drawn: no zone lines either.
    request.Gra[0] = WAVE_KIND_LOAD_STROKE;
    w->Setting.Line[0].Shown = 0;
    EXPECT_FALSE(Plan().Zone[0].Drawn);
}

TEST_F(PlanTest, JudgeRangeNeedsAllFourValues)
{
    Fill(0, 4, 50);
    Fill(1, 6, 50);
    w->Setting.Line[1].Colour = 0x00ABCDEF;
    w->Setting.JudgeRange = 1;
    w->CurrentUnit = 6;
    // The box is load from and to, then stroke from and to, which become Y0, Y1, X0 and X1.
    const float box[4] = {1.0f, 11.0f, 2.0f, 44.0f};
    std::copy(box, box + 4, w->JudgeBox);
    TWaveDrawPlan p = Plan();
    ASSERT_TRUE(p.JudgeRect.Active);
    EXPECT_EQ(p.JudgeRect.Colour, 0x00ABCDEF);      // the current-unit series' colour
    EXPECT_FLOAT_EQ(p.JudgeRect.X0, 2.0f);
    EXPECT_FLOAT_EQ(p.JudgeRect.X1, 44.0f);
    EXPECT_FLOAT_EQ(p.JudgeRect.Y0, 1.0f);
    EXPECT_FLOAT_EQ(p.JudgeRect.Y1, 11.0f);
    // A zero counts as a value not given, whichever of the four it is. The box is filled anew each
    // time, so that just one is missing.
    for (int zero = 0; zero < 4; ++zero) {
        std::copy(box, box + 4, w->JudgeBox);
        w->JudgeBox[zero] = 0.0f;
        EXPECT_FALSE(Plan().JudgeRect.Active) << "value " << zero;
    }
    std::copy(box, box + 4, w->JudgeBox);
    w->Setting.JudgeRange = 0;
    EXPECT_FALSE(Plan().JudgeRect.Active);
}

TEST_F(PlanTest, PostJudgeDisplaySuppressesTheReceivedLines)
{
    CurrentWithPostJudge();
    w->Setting.ZoneLowerShown = 1;
    w->Setting.ZoneUpperShown = 1;
    // Twenty points from load 100 up: had this line been drawn, the count of 5 and the first load
    // of 1 below would not fit.
    w->Received.Lower = MakeZoneLine(20, 100.0f);
    TWaveDrawPlan p = Plan();
    ASSERT_TRUE(p.PostJudgeDrawn);
    // The post-judge zone, in the post-judge items' colours, by their names.
    EXPECT_EQ(p.Zone[0].Count, 5);
    EXPECT_FLOAT_EQ(p.Zone[0].Y[0], 1.0f);
    EXPECT_EQ(p.Zone[0].Colour, w->Setting.PostJudgeColour[PJI_ZONE_LOWER]);
    EXPECT_EQ(p.Zone[1].Count, 6);
    EXPECT_EQ(p.Zone[1].Colour, w->Setting.PostJudgeColour[PJI_ZONE_UPPER]);
    // Item "Zone upper" off hides the upper line only.
    w->Setting.PostJudgeShown[PJI_ZONE_UPPER] = 0;
    p = Plan();
    EXPECT_TRUE(p.Zone[0].Drawn);
    EXPECT_FALSE(p.Zone[1].Drawn);
    // Dots limit what is drawn of each line.
    w->Setting.PostJudgeShown[PJI_ZONE_UPPER] = 1;
    overlay->figures.ZoneDots = 4;
    p = Plan();
    EXPECT_EQ(p.Zone[0].Count, 4);
    EXPECT_EQ(p.Zone[1].Count, 4);
    // A zone that is not judged draws no line at all, not even the received one.
    overlay->figures.ZoneJudged = false;
    p = Plan();
    EXPECT_FALSE(p.Zone[0].Drawn);
    EXPECT_FALSE(p.Zone[1].Drawn);
}

TEST_F(PlanTest, PostJudgeFiguresOnlyForTheLoadedFileAndTwoPoints)
{
    CurrentWithPostJudge();
    EXPECT_TRUE(Plan().PostJudgeDrawn);
    w->LoadedPostJudge = 8;         // the series' wave asked for 7
    EXPECT_FALSE(Plan().PostJudgeDrawn);
    // Each condition is restored before the next is broken, so every refusal has one cause.
    w->LoadedPostJudge = 7;
    w->Setting.PostJudgeDisplay = 0;
    EXPECT_FALSE(Plan().PostJudgeDrawn);
    w->Setting.PostJudgeDisplay = 1;
    w->Slot[1].SampleCount = 1;
    const TWaveDrawPlan p = Plan();
    EXPECT_FALSE(p.PostJudgeDrawn);
    for (const TPlanShape &f : p.Frame)
        EXPECT_FALSE(f.Active);
}

TEST_F(PlanTest, FramesFollowTheirUseAndItems)
{
    CurrentWithPostJudge();
    // Frame index 1 is off because the file does not use it, index 2 because its item is hidden;
    // either is enough. Items count frames from 1, so PJI_FRAME3 governs Frame[2].
    overlay->figures.Frames[1].Used = false;
    w->Setting.PostJudgeShown[PJI_FRAME3] = 0;
    w->Setting.PostJudgeColour[PJI_FRAME1] = 0x00010203;
    const TWaveDrawPlan p = Plan();
    EXPECT_TRUE(p.Frame[0].Active);
    EXPECT_EQ(p.Frame[0].Colour, 0x00010203);
    EXPECT_FALSE(p.Frame[1].Active);
    EXPECT_FALSE(p.Frame[2].Active);
    EXPECT_TRUE(p.Frame[3].Active);
    EXPECT_FLOAT_EQ(p.Frame[3].X0, 13.0f);
    EXPECT_FLOAT_EQ(p.Frame[3].X1, 14.0f);
    EXPECT_FLOAT_EQ(p.Frame[3].Y0, 4.0f);
    EXPECT_FLOAT_EQ(p.Frame[3].Y1, 5.0f);
}

TEST_F(PlanTest, TheFiveMarkersAndTheirConditions)
{
    CurrentWithPostJudge();
    // The current series: stroke 0..50, load 0..20.
    TWaveDrawPlan p = Plan();
    const TPlanShape *m = p.Marker;
    ASSERT_TRUE(m[PJ_MARKER_P].Active);
    // The P marker runs from the series' own peak, stroke 50 and load 20, down to load 0.
    EXPECT_FLOAT_EQ(m[PJ_MARKER_P].X0, 50.0f);
    EXPECT_FLOAT_EQ(m[PJ_MARKER_P].Y0, 20.0f);
    EXPECT_FLOAT_EQ(m[PJ_MARKER_P].Y1, 0.0f);
    ASSERT_TRUE(m[PJ_MARKER_BR].Active);
    EXPECT_FLOAT_EQ(m[PJ_MARKER_BR].X0, 48.0f);
    ASSERT_TRUE(m[PJ_MARKER_BU].Active);
    EXPECT_FLOAT_EQ(m[PJ_MARKER_BU].Y0, 25.0f);
    EXPECT_FLOAT_EQ(m[PJ_MARKER_BU].X0, 0.0f);
    EXPECT_FLOAT_EQ(m[PJ_MARKER_BU].X1, 50.0f);
    ASSERT_TRUE(m[PJ_MARKER_BL].Active);
    EXPECT_FLOAT_EQ(m[PJ_MARKER_BL].Y0, 5.0f);
    ASSERT_TRUE(m[PJ_MARKER_A].Active);
    EXPECT_FLOAT_EQ(m[PJ_MARKER_A].X0, 38.0f);     // peak stroke of the file - analysis point
    EXPECT_EQ(m[PJ_MARKER_A].Colour, w->Setting.PostJudgeColour[PJI_ANALYSIS_POINT]);

    // The flags are the markers expected, in the order P, BR, BU, BL, A. The change is a plain
    // function pointer, so the lambdas capture nothing and get all they touch as arguments.
    struct Case {
        const char *what;
        void (*change)(TPostJudgeFigures &, STWAVESETTING &);
        bool p, br, bu, bl, a;
    };
    // Read together: P needs a peak stroke and the bottom or the load rate judgement in use; BR
    // the bottom judgement, a peak stroke and a bottom range; BU and BL the bottom judgement and a
    // value of their own; A the load rate judgement, a peak stroke and an analysis point. A hidden
    // item takes away its own marker only.
    const Case cases[] = {
        {"bottom only", [](TPostJudgeFigures &f, STWAVESETTING &) { f.LoadRateUsed = false; },
         true, true, true, true, false},
        {"load rate only", [](TPostJudgeFigures &f, STWAVESETTING &) { f.BottomUsed = false; },
         true, false, false, false, true},
        {"neither", [](TPostJudgeFigures &f, STWAVESETTING &) { f.BottomUsed = f.LoadRateUsed = false; },
         false, false, false, false, false},
        {"no peak stroke", [](TPostJudgeFigures &f, STWAVESETTING &) { f.PeakStroke = 0; },
         false, false, true, true, false},
        {"no bottom range", [](TPostJudgeFigures &f, STWAVESETTING &) { f.BottomRange = 0; },
         true, false, true, true, true},
        {"no bottom values", [](TPostJudgeFigures &f, STWAVESETTING &) { f.BottomUpper = f.BottomLower = 0; },
         true, true, false, false, true},
        {"no analysis point", [](TPostJudgeFigures &f, STWAVESETTING &) { f.AnalysisPoint = 0; },
         true, true, true, true, false},
        {"items hidden", [](TPostJudgeFigures &, STWAVESETTING &s) {
             s.PostJudgeShown[PJI_PEAK_STROKE] = s.PostJudgeShown[PJI_BOTTOM_UPPER] = 0; },
         false, true, false, true, true},
    };
    const TPostJudgeFigures base = overlay->figures;
    const STWAVESETTING baseSetting = w->Setting;
    for (const Case &c : cases) {
        // Both records go back to the full set-up, as the changes of earlier cases would otherwise
        // add up.
        overlay->figures = base;
        w->Setting = baseSetting;
        c.change(overlay->figures, w->Setting);
        p = Plan();
        EXPECT_EQ(p.Marker[PJ_MARKER_P].Active, c.p) << c.what;
        EXPECT_EQ(p.Marker[PJ_MARKER_BR].Active, c.br) << c.what;
        EXPECT_EQ(p.Marker[PJ_MARKER_BU].Active, c.bu) << c.what;
        EXPECT_EQ(p.Marker[PJ_MARKER_BL].Active, c.bl) << c.what;
        EXPECT_EQ(p.Marker[PJ_MARKER_A].Active, c.a) << c.what;
    }
}

TEST_F(PlanTest, TheStrokeOffsetMovesZoneAndFramesButNotMarkers)
{
    CurrentWithPostJudge();
    // The two plans differ in nothing but the overlay's offset, so each difference is the shift.
    // It runs along the stroke axis, which leaves the Y values equal.
    const TWaveDrawPlan still = Plan();
    overlay->offset = 3.0f;
    const TWaveDrawPlan moved = Plan();
    EXPECT_FLOAT_EQ(moved.StrokeOffset, 3.0f);
    EXPECT_FLOAT_EQ(moved.Zone[0].X[1], still.Zone[0].X[1] + 3.0f);
    EXPECT_FLOAT_EQ(moved.Zone[0].Y[1], still.Zone[0].Y[1]);
    EXPECT_FLOAT_EQ(moved.Frame[0].X0, still.Frame[0].X0 + 3.0f);
    EXPECT_FLOAT_EQ(moved.Frame[0].X1, still.Frame[0].X1 + 3.0f);
    EXPECT_FLOAT_EQ(moved.Frame[0].Y0, still.Frame[0].Y0);
    for (int k = 0; k < PJ_MARKER_COUNT; ++k) {
        EXPECT_FLOAT_EQ(moved.Marker[k].X0, still.Marker[k].X0) << k;
        EXPECT_FLOAT_EQ(moved.Marker[k].Y0, still.Marker[k].Y0) << k;
    }
}

TEST_F(PlanTest, TheOffsetIsTheCurrentUnitsWaveNotSlotZeros)
{
    CurrentWithPostJudge();         // slot 0: unit 2, peak stroke 40; slot 1 (current): 50
    // The fake now derives the offset from the peak of the wave it is handed, so the result tells
    // which slot was asked.
    overlay->offsetByPeak = true;
    const TWaveDrawPlan p = Plan();
    EXPECT_FLOAT_EQ(p.StrokeOffset, 10.0f);
    EXPECT_FLOAT_EQ(p.Frame[0].X0, 20.0f);      // 10 + 10
}

TEST_F(PlanTest, DataScaleIsSharedByTheChartsOfAPass)
{
    Fill(0, 1, 100, 12.0f, 40.0f);
    request.Page = 1;
    request.Gra[1] = WAVE_KIND_LOAD_TIME;
    request.Gra[2] = WAVE_KIND_STROKE_TIME;
    request.Sca[1] = request.Sca[2] = WAVE_SCALE_DATA;
    const TWaveDrawPlan p = Plan();
    ASSERT_EQ(p.Scales.size(), 2u);
    for (const TPlanScale &s : p.Scales) {
        // The load chart also gets 0 to 40 on the left, although its loads end at 12. The bottom
        // axis is left as it is.
        EXPECT_EQ(s.Left, TAxisRule::Fixed);
        EXPECT_FLOAT_EQ(s.LeftMin, 0.0f);
        EXPECT_FLOAT_EQ(s.LeftMax, 40.0f);     // loads and strokes together
        EXPECT_EQ(s.Bottom, TAxisRule::Keep);
    }
    // Nothing drawn: the axes stay as they were.
    w->Setting.Line[0].Shown = 0;
    for (const TPlanScale &s : Plan().Scales) {
        EXPECT_EQ(s.Left, TAxisRule::Keep);
        EXPECT_EQ(s.Bottom, TAxisRule::Keep);
    }
}

TEST_F(PlanTest, AutoAndManualScales)
{
    Fill(0, 1, 10);
    request.Page = 2;
    // Page 2 holds charts 4 to 7 and Sca counts from 0, so Sca[3] to Sca[5] end up as Scales[0] to
    // Scales[2].
    request.Sca[3] = WAVE_SCALE_AUTO;
    request.Sca[4] = WAVE_SCALE_MANUAL;
    request.Sca[5] = 7;     // not an item: Auto
    // The order is Y min, Y max, X min, X max, so the left axis gets -1 to 9 and the bottom axis 2
    // to 30.
    w->Setting.Scale[4] = FCHARTSCALE{-1.0f, 9.0f, 2.0f, 30.0f, 0, 0};
    const TWaveDrawPlan p = Plan();
    EXPECT_EQ(p.Scales[0].Left, TAxisRule::Auto);
    EXPECT_EQ(p.Scales[0].Bottom, TAxisRule::Auto);
    EXPECT_EQ(p.Scales[1].Left, TAxisRule::Fixed);
    EXPECT_FLOAT_EQ(p.Scales[1].LeftMin, -1.0f);
    EXPECT_FLOAT_EQ(p.Scales[1].LeftMax, 9.0f);
    EXPECT_EQ(p.Scales[1].Bottom, TAxisRule::Fixed);
    EXPECT_FLOAT_EQ(p.Scales[1].BottomMin, 2.0f);
    EXPECT_FLOAT_EQ(p.Scales[1].BottomMax, 30.0f);
    EXPECT_EQ(p.Scales[2].Left, TAxisRule::Auto);
}

TEST_F(PlanTest, ZoneFileSourceIsReadIntoTheDrawnPair)
{
    Fill(0, 1, 10);
    w->Setting.ZoneSource = 1;
    w->Setting.ZoneLowerShown = 1;
    TWaveSettingFile::SetZoneFilePath(w->Setting, QStringLiteral("/nonexistent/zone.dzd"));
    w->Drawn.Lower = MakeZoneLine(4, 2.0f);
    int warnings = 0;
    // One reader serves both builds and warns only at the first failure, so the count stays at 1.
    // The lambda holds the counter by reference, which is why the counter is declared before the
    // reader and outlives it.
    TZoneFileReader reader([&warnings] { ++warnings; });
    const TWaveDrawPlan p = BuildWaveDrawPlan(*w, request, &reader);
    BuildWaveDrawPlan(*w, request, &reader);
    EXPECT_EQ(warnings, 1);
    // The pair kept what it had and is drawn.
    EXPECT_EQ(p.Zone[0].Count, 4);
}

TEST(WaveDrawRules, GraphKindsAndPages)
{
    EXPECT_STREQ(GraphKind(WAVE_KIND_EXP2_STROKE).Text, "Exp2/Stroke");
    EXPECT_EQ(GraphKind(WAVE_KIND_EXP2_STROKE).XChannel, 1);
    EXPECT_EQ(GraphKind(WAVE_KIND_EXP2_STROKE).YChannel, 4);
    EXPECT_STREQ(GraphKind(WAVE_KIND_STROKE_TIME).Format, "0");
    EXPECT_STREQ(GraphKind(99).Text, "Load/Time");
    // Channels by number: 0 load, 1 stroke, 2 time, 3 and 4 the extra ones. Kind 6, for instance,
    // is 4 over 1, Exp2/Stroke. Both arrays must grow with WAVE_KIND_COUNT, or the loop reads past
    // them.
    const int y[] = {0, 0, 1, 3, 4, 3, 4}, x[] = {2, 1, 2, 2, 2, 1, 1};
    for (int k = 0; k < WAVE_KIND_COUNT; ++k) {
        EXPECT_EQ(GraphKind(k).YChannel, y[k]);
        EXPECT_EQ(GraphKind(k).XChannel, x[k]);
    }
    auto wave = NewWave(1, 10);
    EXPECT_FLOAT_EQ(WaveChannelValue(*wave, 2, 5), 10.0f);      // time: 5 x 2 ms
    // Page 0 is chart 1, page 1 has charts 2 and 3, page 2 charts 4 to 7.
    EXPECT_EQ(PageOfChart(3), 1);
    EXPECT_EQ(PageOfChart(7), 2);
    EXPECT_EQ(PageFirstChart(2), 4);
}

TEST(WaveDrawRules, MinimumFirstOnlyWhenTheNewMaximumIsBelowIt)
{
    // The first value is the axis's present minimum, the second the new maximum. Going from 20..30
    // to 5..10, setting the maximum 10 first would put it below the minimum 20, so the minimum
    // goes first. Equal values need no change of order.
    EXPECT_TRUE(SetMinimumFirst(20.0, 10.0));       // (10, 5) on 20..30
    EXPECT_FALSE(SetMinimumFirst(0.0, 10.0));
    EXPECT_FALSE(SetMinimumFirst(10.0, 10.0));
}

TEST(WaveDrawRules, TextColourOnTheBackColour)
{
    struct Case {
        int r, g, b;
        int32_t text;
    };
    // These cases fit one rule: the text is black when at least two of the three parts are 191 or
    // more. 191, 191, 0 passes with two, while 190, 190, 255 and 255, 0, 0 have just one and get
    // white.
    const Case cases[] = {
        {0, 0, 0, 0xFFFFFF},     {255, 255, 255, 0x000000}, {191, 191, 0, 0x000000},
        {190, 255, 255, 0x000000}, {190, 190, 255, 0xFFFFFF}, {255, 0, 0, 0xFFFFFF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChartTextColour(WaveColour(c.r, c.g, c.b)), c.text) << c.r << "," << c.g << "," << c.b;
}

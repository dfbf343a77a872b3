// The post-judge engine's measures and its judgement, on small waves built per case.
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeWaves.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

namespace {

// Shared by the tests below. It is const, so they can call only const methods; what a case needs
// is in the wave and record it builds.
const TPostJudge kEngine;

// ---- MaxStroke and PeakLoad ----

struct PeakCase {
    const char *name;
    std::function<std::unique_ptr<VMKWAVE>()> wave;
    float maxStroke;
    // Index of the largest stroke, which need not be the index of the largest load: the plateau
    // case has stroke 2 at samples 2, 3 and 4 and expects 4, while load 9 is last met at sample 3.
    int maxIndex;
    int peakIndex;
    float peakLoad;
    float peakStroke;
};

// With no stroke above 0 the table expects a maximum of 0 at index 0, although stroke 0 itself is
// sample 2. The peak load has no such floor at 0 stroke: load 4 at stroke -2 is found at index 1.
// An empty wave gives peak index -1 and a load of -99999, and still writes both outputs.
TEST(PostJudgeMeasures, MaxStrokeAndPeakLoadKeepTheLaterSampleOnTies)
{
    const PeakCase cases[] = {
        {"ramp", [] { return WaveOf({{0, 0}, {1, 10}, {2, 20}}); }, 2, 2, 2, 20, 2},
        {"plateau: equal strokes and equal loads", [] { return WaveOf({{0, 0}, {1, 5}, {2, 9}, {2, 9}, {2, 3}}); },
         2, 4, 3, 9, 2},
        {"out and back", [] { return WaveOf({{0, 0}, {1, 5}, {2, 10}, {1, 4}, {0, 0}}); }, 2, 2, 2, 10, 2},
        {"all strokes at or below 0", [] { return WaveOf({{-1, 3}, {-2, 4}, {0, 1}}); }, 0, 0, 1, 4, -2},
        {"one sample", [] { return WaveOf({{3, 7}}); }, 3, 0, 0, 7, 3},
        {"empty", [] { return WaveOf({}); }, 0, 0, -1, -99999.0f, PJ_NO_VALUE},
        {"1,000 samples", [] { return Ramp(1000, 0.05f); }, 999 * 0.05f, 999, 999, 10.0f * (999 * 0.05f),
         999 * 0.05f},
    };
    for (const PeakCase &c : cases) {
        const auto w = c.wave();
        // No case expects -7, so an index that MaxStroke leaves unwritten shows up. The 1 in load
        // below does the same for PeakLoad.
        int index = -7;
        EXPECT_EQ(kEngine.MaxStroke(*w, &index), c.maxStroke) << c.name;
        EXPECT_EQ(index, c.maxIndex) << c.name;
        float load = 1, stroke = 1;
        EXPECT_EQ(kEngine.PeakLoad(*w, &load, &stroke), c.peakIndex) << c.name;
        EXPECT_EQ(load, c.peakLoad) << c.name;
        EXPECT_EQ(stroke, c.peakStroke) << c.name;
        EXPECT_EQ(kEngine.MaxStroke(*w), c.maxStroke) << c.name << ": without the index";
        EXPECT_EQ(kEngine.PeakLoad(*w), c.peakIndex) << c.name << ": without the outputs";
    }
}

// Samples beyond the count are never read, also when the count is damaged.
TEST(PostJudgeMeasures, NothingAtOrBeyondTheCountIsRead)
{
    auto w = Ramp(1000, 0.05f);
    w->Exp1[0] = 1e9f;      // where Stroke[1000] would be
    EXPECT_EQ(kEngine.MaxStroke(*w), 999 * 0.05f);
    // The samples from 5 on stay in the arrays with larger strokes and loads, so reading just one
    // of them would change both results.
    w->SampleCount = 5;
    EXPECT_EQ(kEngine.MaxStroke(*w), 4 * 0.05f);
    EXPECT_EQ(kEngine.PeakLoad(*w), 4);
    // A negative count is handled as an empty wave, hence peak index -1.
    w->SampleCount = -3;
    EXPECT_EQ(kEngine.PeakLoad(*w), -1);
    // A count above the array size is cut to 1,000 samples. The 1e9 set above is still in place,
    // so reading one sample too many would return it as the largest stroke.
    w->SampleCount = 5000;
    EXPECT_EQ(kEngine.MaxStroke(*w), 999 * 0.05f);
}

// ---- LoadAtStroke ----

struct AtCase {
    const char *name;
    std::function<std::unique_ptr<VMKWAVE>()> wave;
    float x;
    float load;
};

// The load is interpolated between neighbouring samples: 1.5 lies halfway from 1 to 2, so 10 and
// 20 give 15. Order decides when several pairs fit: out and back, the pair 0 to 2 gives 15, where
// the return pair 2 to 1 would give 12.5. Two samples at the same stroke have no slope to divide
// by, and the later load, 30, is taken. A single sample forms no pair and so has no value even at
// its own stroke.
TEST(PostJudgeMeasures, LoadAtStrokeTakesTheFirstPairThatBracketsIt)
{
    const AtCase cases[] = {
        {"count 0", [] { return WaveOf({}); }, 1, PJ_NO_VALUE},
        {"strokes 1 -> 2, loads 10 -> 20", [] { return WaveOf({{1, 10}, {2, 20}}); }, 1.5f, 15},
        {"on the first sample", [] { return WaveOf({{1, 10}, {2, 20}}); }, 1, 10},
        {"x before a rising wave", [] { return WaveOf({{1, 10}, {2, 20}}); }, 0.5f, PJ_NO_VALUE},
        {"x beyond the wave", [] { return WaveOf({{1, 10}, {2, 20}}); }, 2.5f, PJ_NO_VALUE},
        {"a falling pair", [] { return WaveOf({{2, 20}, {1, 10}}); }, 1.5f, 15},
        {"out and back: the rising pair comes first", [] { return WaveOf({{0, 0}, {2, 20}, {1, 5}}); }, 1.5f, 15},
        {"equal strokes: the later load", [] { return WaveOf({{1, 10}, {1, 30}, {2, 40}}); }, 1, 30},
        {"one sample, at its own stroke", [] { return WaveOf({{3, 7}}); }, 3, PJ_NO_VALUE},
    };
    // The wave is a temporary that lives until the end of the whole statement, so the reference
    // passed to LoadAtStroke stays valid during the call.
    for (const AtCase &c : cases)
        EXPECT_EQ(kEngine.LoadAtStroke(*c.wave(), c.x), c.load) << c.name;
}

// ---- LoadRate ----

TEST(PostJudgeMeasures, LoadRateFitsAroundTheFirstSampleBeyondX)
{
    // 20 samples, stroke i, load 2 * stroke.
    const auto w = Ramp(20, 1.0f, 2.0f);
    // The fit needs room around b, the first sample whose stroke is strictly beyond x. With n = 8
    // and 20 samples, x = 2.5 gives b = 3, and 3 - 4 is below 0, so the rate is 0.0; x = 3.5 gives
    // b = 4, which just fits. At the other end x = 11.5 gives b = 12 and 12 + 8 = 20 fits, while x
    // = 12.5 gives 21 and does not.
    struct Case { const char *name; int n; float x; int step; float rate; };
    const Case cases[] = {
        {"load = 2 * stroke", 8, 10.0f, 1, 2.0f},
        {"two samples", 2, 10.0f, 1, 2.0f},
        {"count 8, crossing at b = 3: b - 4 < 0", 8, 2.5f, 1, 0.0f},
        {"crossing at b = 4", 8, 3.5f, 1, 2.0f},
        {"b + n > count", 8, 12.5f, 1, 0.0f},
        {"b + n = count", 8, 11.5f, 1, 2.0f},
        {"n = count", 20, 10.0f, 1, 0.0f},
        {"n > count", 21, 10.0f, 1, 0.0f},
        {"step 0", 8, 10.0f, 0, 0.0f},
        {"n below 2", 1, 10.0f, 1, 0.0f},
        {"n negative", -8, 10.0f, 1, 0.0f},
        {"no sample beyond x", 8, 19.0f, 1, 0.0f},
    };
    // The rate comes out of a fit with sums and a division, so it is compared to within a few
    // units in the last place and not exactly.
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(kEngine.LoadRate(*w, c.n, c.x, c.step), c.rate) << c.name;
    EXPECT_EQ(kEngine.LoadRate(*WaveOf({}), 8, 0.0f, 1), 0.0f) << "empty wave";
}

// ---- ZoneLoadAt ----

TEST(PostJudgeMeasures, ZoneLoadAtInterpolatesOnTheFirstRisingSegment)
{
    // The table below holds references to these lines, so they have to be declared before it and
    // live as long as it does.
    STZONELINE one, line, reversed, dragged, none;
    SetLine(one, {{10, 5}});
    SetLine(line, {{10, 0}, {20, 10}, {30, 20}});      // {load, stroke}
    SetLine(reversed, {{30, 20}, {20, 10}, {10, 0}});
    // Strokes run 0, 15, 10, 20. Stroke 12 lies on two rising segments: the first, 0 to 15, gives
    // 30 * 12 / 15 = 24; the last, 10 to 20, would give 8. The falling segment between them is
    // passed over.
    SetLine(dragged, {{0, 0}, {30, 15}, {0, 10}, {40, 20}});
    SetLine(none, {});
    // A positive offset moves the line towards larger strokes, so the line is read at s - offset:
    // s = 10 with offset 5 reads it at 5 and gives 15, and s = 0 with offset -5 gives the same.
    struct Case { const char *name; const STZONELINE &line; float s, offset, load; };
    const Case cases[] = {
        {"no points", none, 5, 0, PJ_NO_VALUE},
        {"one point, beside it", one, 6, 0, PJ_NO_VALUE},
        {"one point, at its own stroke", one, 5, 0, PJ_NO_VALUE},
        {"inside", line, 5, 0, 15},
        {"on the first point", line, 0, 0, 10},
        {"on an inner point", line, 10, 0, 20},
        {"on the last point", line, 20, 0, 30},
        {"before the first point", line, -0.5f, 0, PJ_NO_VALUE},
        {"after the last point", line, 20.5f, 0, PJ_NO_VALUE},
        {"with an offset", line, 10, 5, 15},
        {"with an offset, before the shifted line", line, 2, 5, PJ_NO_VALUE},
        {"with a negative offset", line, 0, -5, 15},
        {"out of order: strokes falling", reversed, 10, 0, PJ_NO_VALUE},
        {"out of order: a point dragged back", dragged, 12, 0, 24},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kEngine.ZoneLoadAt(c.line, c.s, c.offset), c.load) << c.name;

    // A damaged count: no reader goes beyond 64 points (point 64 would be the count itself).
    STZONELINE full;
    for (int i = 0; i < ZONE_POINT_MAX; ++i)
        full.Point[i] = {2.0f * float(i), float(i)};
    full.Count = 1000;
    // Point 63 has stroke 63 and load 126, and it is the last one read. Stroke 63.5 would need a
    // segment from point 63 to a point 64, so it has no value.
    EXPECT_EQ(kEngine.ZoneLoadAt(full, 63, 0), 126);
    EXPECT_EQ(kEngine.ZoneLoadAt(full, 63.5f, 0), PJ_NO_VALUE);
    // A negative count is taken as a line without points.
    full.Count = -1;
    EXPECT_EQ(kEngine.ZoneLoadAt(full, 5, 0), PJ_NO_VALUE);
}

// ---- StrokeOffset ----

TEST(PostJudgeMeasures, StrokeOffsetIsThePeakStrokeLessTheLargestReference)
{
    auto r = EmptyRecord();
    auto w = Ramp(10);
    // The offset comes from this stored peak stroke, not from the samples: 45 is returned whatever
    // strokes the ramp has.
    w->Nume.P_Stroke = 45.0f;
    EXPECT_EQ(kEngine.StrokeOffset(*r, *w), 0.0f) << "switch off";
    r->Use.StrokeOffset = 1;
    EXPECT_EQ(kEngine.StrokeOffset(*r, *w), 45.0f) << "no references";
    // Only the largest reference in use counts: 45 - max(10, 12) = 33.
    r->Reference.Count = 2;
    r->Reference.Wave[0].Wave.Nume.P_Stroke = 10.0f;
    r->Reference.Wave[1].Wave.Nume.P_Stroke = 12.0f;
    EXPECT_EQ(kEngine.StrokeOffset(*r, *w), 33.0f) << "references 10 and 12";
    r->Reference.Wave[9].Wave.Nume.P_Stroke = 50.0f;
    EXPECT_EQ(kEngine.StrokeOffset(*r, *w), 33.0f) << "entry 9 is not in use";
    // The count is cut to the ten entries there are, which brings entry 9 into use: 45 - 50 = -5.
    // The offset may be negative.
    r->Reference.Count = 12;
    EXPECT_EQ(kEngine.StrokeOffset(*r, *w), -5.0f) << "count 12 uses entries 0..9";
    r->Use.StrokeOffset = 0;
    EXPECT_EQ(kEngine.StrokeOffset(*r, *w), 0.0f) << "switch off again";
}

// ---- Judge ----

// Wave for the judge cases: strokes 0..10, load 10 * stroke, peak 100 at stroke 10.
std::unique_ptr<VMKWAVE> JudgeRamp()
{
    return Ramp(11, 1.0f, 10.0f);
}

// The mode is a plain int so that a case can also give values outside the named modes, such as 3
// and -1.
struct FrameCase {
    const char *name;
    int mode;
    float loadLower, loadUpper, strokeLower, strokeUpper;
    bool ng;
};

// Pass compares the load at the left edge with the lower limit and the load at the right edge with
// the upper one: on this wave 20 at stroke 2 and 80 at stroke 8. A left edge with no load passes,
// a right edge beyond the wave is NG. Non-Pass is NG as soon as one sample lies in the frame,
// edges included, so sample (6, 60) on the corner of 60..70 by 4..6 counts. Peak includes its
// edges too.
TEST(PostJudge, FramesJudgeByTheirMode)
{
    const FrameCase cases[] = {
        {"Pass", PJ_FRAME_PASS, 10, 90, 2, 8, false},
        {"Pass: low at its left edge", PJ_FRAME_PASS, 30, 90, 2, 8, true},
        {"Pass: high at its right edge", PJ_FRAME_PASS, 10, 70, 2, 8, true},
        {"Pass: loads exactly on the limits", PJ_FRAME_PASS, 20, 80, 2, 8, false},
        {"Pass: right edge beyond the largest stroke", PJ_FRAME_PASS, 0, 1000, 2, 12, true},
        {"Pass: left edge before the wave passes that test", PJ_FRAME_PASS, 0, 1000, -5, 8, false},
        {"Non-Pass: nothing inside", PJ_FRAME_NON_PASS, 0, 10, 4, 6, false},
        {"Non-Pass: a sample inside", PJ_FRAME_NON_PASS, 35, 45, 4, 6, true},
        {"Non-Pass: a sample on its corner", PJ_FRAME_NON_PASS, 60, 70, 4, 6, true},
        {"Peak", PJ_FRAME_PEAK, 90, 110, 9, 11, false},
        {"Peak: on the load and stroke edges", PJ_FRAME_PEAK, 100, 120, 10, 12, false},
        {"Peak: on the other edges", PJ_FRAME_PEAK, 80, 100, 8, 10, false},
        {"Peak: load below", PJ_FRAME_PEAK, 100.5f, 120, 9, 11, true},
        {"Peak: stroke outside", PJ_FRAME_PEAK, 90, 110, 10.5f, 12, true},
        {"mode 3 judges like Peak", 3, 90, 110, 9, 11, false},
        {"mode 3 judges like Peak: NG", 3, 100.5f, 120, 9, 11, true},
        {"mode -1 judges like Peak", -1, 100.5f, 120, 9, 11, true},
    };
    const auto w = JudgeRamp();
    for (const FrameCase &c : cases) {
        // Each case runs in each frame position with a fresh record. The whole result is compared,
        // so a verdict that lands in the wrong frame's bit, or sets a second one, fails.
        for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
            auto r = EmptyRecord();
            UseFrame(*r, k, c.mode, c.loadLower, c.loadUpper, c.strokeLower, c.strokeUpper);
            EXPECT_EQ(kEngine.Judge(*r, *w), c.ng ? int16_t(PJ_NG_FRAME1 << k) : 0) << c.name << ", frame " << k + 1;
        }
    }
}

TEST(PostJudge, NonPassLooksOnlyUpToTheFirstSampleBeyondItsRightEdge)
{
    // Out to 10 with the load rising, back to 0 with a low load.
    auto w = WaveOf({{0, 0}, {2, 20}, {4, 40}, {6, 60}, {8, 80}, {10, 100}, {7, 5}, {5, 5}, {3, 5}});
    auto r = EmptyRecord();
    // Sample (5, 5) on the way back lies in this frame, but the search has already ended at (8,
    // 80), the first sample beyond stroke 6. On the way out the loads at strokes 4 and 6 are 40
    // and 60, above the frame.
    UseFrame(*r, 0, PJ_FRAME_NON_PASS, 0, 10, 4, 6);
    EXPECT_EQ(kEngine.Judge(*r, *w), 0) << "the return stroke through the frame is not looked at";
    UseFrame(*r, 0, PJ_FRAME_NON_PASS, 35, 45, 3, 6);
    EXPECT_EQ(kEngine.Judge(*r, *w), PJ_NG_FRAME1) << "met on the way out";
}

TEST(PostJudge, FramesInUseOnlyAndUndefinedOnesAreNg)
{
    const auto w = JudgeRamp();
    auto r = EmptyRecord();
    UseFrame(*r, 2, PJ_FRAME_PEAK, 90, 110, 9, 11);
    // The peak, load 100 at stroke 10, lies within these edges, so the NG can come only from the
    // frame being undefined.
    r->Frame[2].Defined = 0;
    EXPECT_EQ(kEngine.Judge(*r, *w), PJ_NG_FRAME1 << 2) << "an undefined frame in use, whatever its edges";
    // The use word is looked at before the definition: the frame is still undefined here, yet no
    // longer gives NG.
    r->Use.FrameUse[2] = 0;
    EXPECT_EQ(kEngine.Judge(*r, *w), 0) << "not in use";
    // A frame that would fail is not judged while its use word is 0.
    UseFrame(*r, 1, PJ_FRAME_PEAK, 500, 600, 0, 1);
    r->Use.FrameUse[1] = 0;
    EXPECT_EQ(kEngine.Judge(*r, *w), 0);
    // Every frame failing sets every frame bit, nothing else.
    for (int k = 0; k < PJ_FRAME_COUNT; ++k)
        UseFrame(*r, k, PJ_FRAME_PEAK, 500, 600, 0, 1);
    // The frames take bits 4 to 7 of the result, PJ_NG_FRAME1 shifted by the frame index.
    EXPECT_EQ(kEngine.Judge(*r, *w), 0x00F0);
}

TEST(PostJudge, StrokeOffsetWithoutReferencesMovesFramesAndZoneByThePeakStroke)
{
    auto w = JudgeRamp();
    // With no references the offset is the whole peak stroke, 10. Frame and zone are therefore
    // given relative to the peak, at strokes around and below 0.
    w->Nume.P_Stroke = 10.0f;
    auto r = EmptyRecord();
    UseFrame(*r, 0, PJ_FRAME_PEAK, 90, 110, 0, 0.5f);          // at 10..10.5 once shifted
    r->Use.Zone = 1;
    SetLine(r->Zone.Upper, {{5, -10}, {5, -5}});                // at 0..5 once shifted: load 0..50 is above
    EXPECT_EQ(kEngine.Judge(*r, *w), PJ_NG_FRAME1) << "without the offset the peak is outside; the zone never judges";
    // The shift turns both verdicts round. The peak at stroke 10 now meets the frame's left edge,
    // and the upper line of load 5 now covers strokes 0 to 5, where the sample at stroke 1 already
    // has load 10.
    r->Use.StrokeOffset = 1;
    EXPECT_EQ(kEngine.Judge(*r, *w), PJ_NG_ZONE) << "shifted by 10 mm";
}

// The range is measured back from the largest stroke, 10. Range 0 leaves loads 100, 90 and 95, so
// 90; range 5 also takes in stroke 5 with load 50; range 600 reaches past the start of the wave
// and finds load 0. Both limits are inclusive.
TEST(PostJudge, BottomIsTheLowestLoadWithinTheRangeBelowThePeak)
{
    // Peak stroke 10 three times (the last of them is the peak sample), then back.
    auto w = WaveOf({{0, 0}, {5, 50}, {9.5f, 97}, {10, 100}, {10, 90}, {10, 95}, {8, 70}});
    struct Case { const char *name; float range, lower, upper; bool ng; float bottom; };
    const Case cases[] = {
        {"range 0: only the samples at the peak stroke", 0, 85, 95, false, 90},
        {"range 0.5", 0.5f, 85, 95, false, 90},
        {"range 5", 5, 40, 60, false, 50},
        {"range 600", 600, 0, 100, false, 0},
        {"on the upper limit", 0, 80, 90, false, 90},
        {"on the lower limit", 0, 90, 95, false, 90},
        {"above", 0, 80, 89, true, 90},
        {"below", 0, 91, 95, true, 90},
    };
    for (const Case &c : cases) {
        auto r = EmptyRecord();
        r->Use.BottomRange = 1;
        r->BlockingPoint.BottomRange = c.range;
        r->BlockingPoint.BottomLower = c.lower;
        r->BlockingPoint.BottomUpper = c.upper;
        // Neither output is expected to be -1, so this shows that Judge writes both, also the one
        // whose item is not in use, which gets 0.0.
        float bottom = -1, rate = -1;
        EXPECT_EQ(kEngine.Judge(*r, *w, &bottom, &rate), c.ng ? PJ_NG_BOTTOM : 0) << c.name;
        EXPECT_EQ(bottom, c.bottom) << c.name;
        EXPECT_EQ(rate, 0.0f) << c.name << ": the load rate is not in use";
    }
}

// Judge passes the record's sample count on to LoadRate, and a count that cannot be fitted gives
// 0.0 instead of an error. That 0.0 is then judged like a measured rate: NG against 1.9..2.1, OK
// against -1..1. Count 20 fails because the window no longer fits into 20 samples.
TEST(PostJudge, LoadRateTakesTheBlockingPointSampleCount)
{
    // 20 samples, load 2 * stroke; peak 19, analysis point 9: taken at 10 mm.
    const auto w = Ramp(20, 1.0f, 2.0f);
    struct Case { const char *name; int count; float lower, upper; bool ng; float rate; };
    const Case cases[] = {
        {"count 8", 8, 1.9f, 2.1f, false, 2.0f},
        {"count 8, limits on the rate", 8, 2.0f, 2.0f, false, 2.0f},
        {"count 8, above", 8, 1.0f, 1.5f, true, 2.0f},
        {"count 2", 2, 1.9f, 2.1f, false, 2.0f},
        {"a damaged count below 2: 0.0, judged", 1, 1.9f, 2.1f, true, 0.0f},
        {"a damaged count below 2: 0.0 within its limits", 0, -1.0f, 1.0f, false, 0.0f},
        {"a damaged count of the whole wave", 20, 1.9f, 2.1f, true, 0.0f},
    };
    for (const Case &c : cases) {
        auto r = EmptyRecord();
        r->Use.LoadRatio = 1;
        r->BlockingPoint.SampleCount = c.count;
        r->BlockingPoint.AnalysisPoint = 9.0f;
        r->BlockingPoint.LoadRateLower = c.lower;
        r->BlockingPoint.LoadRateUpper = c.upper;
        float bottom = -1, rate = -1;
        EXPECT_EQ(kEngine.Judge(*r, *w, &bottom, &rate), c.ng ? PJ_NG_LOAD_RATE : 0) << c.name;
        EXPECT_FLOAT_EQ(rate, c.rate) << c.name;
        EXPECT_EQ(bottom, 0.0f) << c.name << ": the bottom is not in use";
    }
}

// A sample is compared with a line only at strokes the line covers. The line of loads 100 to 110
// over strokes 8 to 9 is compared with loads 80 and 90 and stays above them; the other samples are
// not judged by it. Touching a line is not leaving the zone: only a load strictly above the upper
// or below the lower line is NG.
TEST(PostJudge, ZoneIsLeftOnlyWhereALineHasAValue)
{
    const auto w = JudgeRamp();     // load 10 * stroke over 0..10
    // An initializer_list only refers to its points. They live as long as the table because the
    // table is initialised with the braces in place; a list assigned later from a temporary would
    // dangle.
    struct Case { const char *name; std::initializer_list<STZONEPOINT> lower, upper; bool ng; };
    const Case cases[] = {
        {"around the wave", {{-5, 0}, {95, 10}}, {{5, 0}, {105, 10}}, false},
        {"loads exactly on both lines", {{0, 0}, {100, 10}}, {{0, 0}, {100, 10}}, false},
        {"above the upper line", {}, {{5, 0}, {50, 10}}, true},
        {"below the lower line", {{-5, 0}, {101, 10}}, {}, true},
        {"only part of the strokes covered", {}, {{100, 8}, {110, 9}}, false},
        {"a line of one point never judges", {{1000, 5}}, {{-1000, 5}}, false},
        {"lines wholly beyond the wave's strokes", {{1000, 20}, {1000, 30}}, {{-1000, 20}, {-1000, 30}}, false},
        {"no lines", {}, {}, false},
    };
    for (const Case &c : cases) {
        auto r = EmptyRecord();
        r->Use.Zone = 1;
        SetLine(r->Zone.Lower, c.lower);
        SetLine(r->Zone.Upper, c.upper);
        EXPECT_EQ(kEngine.Judge(*r, *w), c.ng ? PJ_NG_ZONE : 0) << c.name;
        r->Use.Zone = 0;
        EXPECT_EQ(kEngine.Judge(*r, *w), 0) << c.name << ": zone not in use";
    }
}

// Judge searches lines with rising strokes instead of scanning them: the zone bit must be what
// ZoneLoadAt sample by sample gives, for rising, flat-stepped and disordered lines alike.
TEST(PostJudge, ZoneBitIsWhatZoneLoadAtGivesSampleBySample)
{
    // The fixed seed makes the rounds repeatable with one standard library. The values of
    // uniform_real_distribution may differ between libraries, so nothing below relies on
    // particular waves.
    std::mt19937 random(26);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    // Strokes on a grid of 0.25 mm, so samples meet points and repeated strokes exactly.
    auto grid = [&](int lo, int hi) { return 0.25f * float(lo + int(random() % unsigned(hi - lo + 1))); };
    // Multiples of 0.25 of this size are exact in a float, also after adding and subtracting the
    // offset, so equal strokes really compare equal. Both bounds are included: grid(1, 8) gives
    // 0.25 to 2 mm.
    int leftCount = 0;
    for (int round = 0; round < 400; ++round) {
        auto r = EmptyRecord();
        r->Use.Zone = 1;
        // Every third round shifts the lines. Since 3 shares no factor with the 2 and 4 used
        // below, shifted and unshifted rounds meet each kind of line and load.
        r->Use.StrokeOffset = round % 3 == 0;
        r->Reference.Count = 1;
        r->Reference.Wave[0].Wave.Nume.P_Stroke = grid(0, 40);
        for (STZONELINE *line : {&r->Zone.Lower, &r->Zone.Upper}) {
            const bool upper = line == &r->Zone.Upper;
            // 0 to 64 points, so empty lines, single points and full lines all can occur.
            const int n = int(random() % 65);
            float x = grid(-20, 20);
            for (int i = 0; i < n; ++i) {
                const int kind = int(random() % 10);
                // Mostly rising, sometimes the same stroke again, sometimes a point dragged back.
                x += kind == 0 ? 0.0f : (kind == 1 && round % 2 ? -grid(0, 12) : grid(1, 8));
                // The wave's loads are 0 to 100, so they cross the upper line only where it is
                // below 100 and the lower one only where it is above 0. Lines further in would
                // make nearly every round NG.
                line->Point[i] = {upper ? uniform(95, 160) : uniform(-60, 5), x};
            }
            line->Count = n;
        }
        auto w = WaveOf({});
        const int count = 1 + int(random() % 1000);
        float s = grid(-20, 20);
        for (int i = 0; i < count; ++i) {
            // Of each 97 samples, 80 go out by 0 or 0.25 mm and 17 go back by up to 0.5 mm, so the
            // same strokes are passed several times and in both directions.
            s += i % 97 < 80 ? grid(0, 1) : -grid(0, 2);      // out, a little back, out
            w->Stroke[i] = s;
            w->Load[i] = uniform(0, 100);
        }
        w->SampleCount = int16_t(count);
        w->Nume.P_Stroke = s;
        // The stored peak stroke has to be set before this call, because the offset is worked out
        // from it. Judge must arrive at the same offset for the comparison to hold.
        const float off = kEngine.StrokeOffset(*r, *w);
        // Of each four rounds these are one even and one odd, so both rising and disordered lines
        // get loads that lie exactly on them.
        if (round % 4 >= 2) {
            // Loads exactly on a line: another segment's value, off by as little as it may be, shows.
            for (int i = 0; i < count; ++i) {
                const float v = kEngine.ZoneLoadAt(r->Zone.Lower, w->Stroke[i], off);
                const float u = kEngine.ZoneLoadAt(r->Zone.Upper, w->Stroke[i], off);
                // The lower line goes first, then the upper, and 50 stands where neither has a
                // value. A load equal to its line is not outside.
                w->Load[i] = v != PJ_NO_VALUE ? v : (u != PJ_NO_VALUE ? u : 50.0f);
            }
        }
        bool left = false;
        for (int i = 0; i < count && !left; ++i) {
            const float v = kEngine.ZoneLoadAt(r->Zone.Lower, w->Stroke[i], off);
            const float u = kEngine.ZoneLoadAt(r->Zone.Upper, w->Stroke[i], off);
            // PJ_NO_VALUE has to be ruled out before comparing; otherwise the marker itself would
            // be taken for a limit at strokes the line does not cover.
            left = (v != PJ_NO_VALUE && w->Load[i] < v) || (u != PJ_NO_VALUE && w->Load[i] > u);
        }
        leftCount += left;
        // The first differing round ends the test. A round depends on the random numbers drawn
        // before it, so repeating a failing one means running from round 0.
        ASSERT_EQ(kEngine.Judge(*r, *w), left ? PJ_NG_ZONE : 0) << "round " << round;
    }
    // The comparison says little if one outcome dominates. These bounds ask for more than 20
    // rounds that leave the zone and more than 100 of the 400 that do not.
    EXPECT_GT(leftCount, 20);
    EXPECT_LT(leftCount, 300);
}

TEST(PostJudge, AnEmptyWave)
{
    auto r = EmptyRecord();
    UseFrame(*r, 0, PJ_FRAME_PASS, -1000, 1000, 0, 10);
    UseFrame(*r, 1, PJ_FRAME_NON_PASS, -1000, 1000, 0, 10);
    // The lower load limit of -32000 is still above the -99999 that an empty wave has as its peak
    // load, so even this wide frame is NG.
    UseFrame(*r, 2, PJ_FRAME_PEAK, -32000, 32000, -155, 600);
    r->Use.BottomRange = 1;
    r->BlockingPoint.BottomLower = -1000;
    r->BlockingPoint.BottomUpper = 1000;
    r->Use.LoadRatio = 1;
    r->BlockingPoint.SampleCount = 8;
    r->BlockingPoint.LoadRateLower = -1;
    r->BlockingPoint.LoadRateUpper = 1;
    r->Use.Zone = 1;
    SetLine(r->Zone.Lower, {{0, 0}, {0, 10}});
    SetLine(r->Zone.Upper, {{0, 0}, {0, 10}});
    // A stale sample 0 must not be taken for a bottom.
    auto w = WaveOf({});
    // Load 5 would lie within the bottom limits of -1000 to 1000, so using it would clear the
    // expected bottom NG.
    w->Stroke[0] = 0;
    w->Load[0] = 5;
    float bottom = 0, rate = -1;
    EXPECT_EQ(kEngine.Judge(*r, *w, &bottom, &rate), PJ_NG_FRAME1 | PJ_NG_FRAME1 << 2 | PJ_NG_BOTTOM)
        << "Pass NG at its upper edge, Peak NG on the load, Non-Pass OK, bottom NG, zone not left, rate 0.0 inside";
    EXPECT_EQ(bottom, PJ_NO_VALUE);
    EXPECT_EQ(rate, 0.0f);
}

TEST(PostJudge, OneSampleAndAThousand)
{
    auto r = EmptyRecord();
    UseFrame(*r, 0, PJ_FRAME_PEAK, 6, 8, 2, 4);
    r->Use.BottomRange = 1;
    r->BlockingPoint.BottomLower = 7;
    r->BlockingPoint.BottomUpper = 7;
    r->Use.LoadRatio = 1;
    r->BlockingPoint.SampleCount = 8;
    float bottom = 0, rate = -1;
    // One sample is its own peak and its own bottom. No rate can be fitted, so 0.0 is judged, and
    // the result 0 relies on the rate limits that EmptyRecord leaves in place admitting it.
    EXPECT_EQ(kEngine.Judge(*r, *WaveOf({{3, 7}}), &bottom, &rate), 0);
    EXPECT_EQ(bottom, 7.0f);
    EXPECT_EQ(rate, 0.0f);

    // 1,000 samples: everything on the last one; what lies beyond the arrays would fail it.
    auto w = Ramp(1000, 0.05f, 2.0f);
    w->Exp1[0] = 1e9f;
    auto big = EmptyRecord();
    // Lower and upper edges are equal, so the frame is a single point and only sample 999 as the
    // peak can pass.
    UseFrame(*big, 0, PJ_FRAME_PEAK, w->Load[999], w->Load[999], w->Stroke[999], w->Stroke[999]);
    big->Use.LoadRatio = 1;
    big->BlockingPoint.SampleCount = 8;
    // The rate is taken 0.5 mm before the largest stroke of 49.95, around sample 990. Eight more
    // samples still fit below 1,000 there.
    big->BlockingPoint.AnalysisPoint = 0.5f;
    big->BlockingPoint.LoadRateLower = 1.99f;
    big->BlockingPoint.LoadRateUpper = 2.01f;
    // Either output can be left out on its own: no bottom is asked for here, but the rate is still
    // written.
    EXPECT_EQ(kEngine.Judge(*big, *w, nullptr, &rate), 0);
    EXPECT_NEAR(rate, 2.0f, 1e-3f);
}

// The demo file around the emulated unit's default pressing.
TEST(PostJudge, DemoFilePassesTheDefaultPressingAndFailsFrameOneAtTwentyKilonewtons)
{
    auto r = EmptyRecord();
    MakeDemoPostJudgeFile(*r);
    // These checks come first because a result of 0 would prove nothing if the frames, the zone,
    // the bottom or the load rate were not in use.
    for (int k = 0; k < PJ_FRAME_COUNT; ++k)
        EXPECT_NE(r->Use.FrameUse[k], 0) << k;
    EXPECT_EQ(r->Use.FrameMode[0], PJ_FRAME_PEAK);
    EXPECT_EQ(r->Use.FrameMode[3], 3);
    EXPECT_EQ(r->Zone.Lower.Count, 64);
    EXPECT_EQ(r->Zone.Upper.Count, 64);
    EXPECT_NE(r->Use.Zone, 0);
    EXPECT_NE(r->Use.BottomRange, 0);
    EXPECT_NE(r->Use.LoadRatio, 0);

    auto w = std::make_unique<VMKWAVE>();
    float bottom = 0, rate = 0;
    MakeDemoPressing(*w);
    EXPECT_EQ(kEngine.Judge(*r, *w, &bottom, &rate), 0);
    EXPECT_NEAR(bottom, 11.8f, 0.2f);
    EXPECT_NEAR(rate, 0.42f, 0.02f);
    MakeDemoPressing(*w, 20.0);
    // The result is compared as a whole, so at 20 the bottom, the load rate, the zone and the
    // other frames must still pass.
    EXPECT_EQ(kEngine.Judge(*r, *w), PJ_NG_FRAME1);
    MakeDemoPressing(*w, 30.0);
    // Only the zone bit is tested here; at 30 other bits may be set as well.
    EXPECT_NE(kEngine.Judge(*r, *w) & PJ_NG_ZONE, 0) << "the zone does judge";
}

} // namespace

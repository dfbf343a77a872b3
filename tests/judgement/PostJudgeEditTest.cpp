// The post-judge editor's decisions without a screen: trimming picked waves, zone generation,
// Clear, markers, the item dialogs' rules and the registration list's buttons.
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeEdit.h"
#include "PostJudgeSimulation.h"
#include "PostJudgeFiles.h"
#include "PostJudgeWaves.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the samples within the clamped count into a vector, so one comparison checks both the
// values and how many samples are left.
std::vector<float> Strokes(const VMKWAVE &w)
{
    return std::vector<float>(w.Stroke, w.Stroke + ClampedSampleCount(w));
}

std::vector<float> Loads(const VMKWAVE &w)
{
    return std::vector<float>(w.Load, w.Load + ClampedSampleCount(w));
}

// Appends at Count and raises it, with no check against the array's end, so the caller must leave
// room. The zone and the peak marker do not follow by themselves: tests that need them call
// UpdateZone or TakePeakOfWave afterwards.
void AddReference(STPOSTJUDGEFILE &r, const VMKWAVE &wave)
{
    const int k = r.Reference.Count++;
    r.Reference.Wave[k].Wave = wave;
}

bool Zero(const void *p, size_t n)
{
    const auto *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

bool WriteDpj(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    auto r = EmptyRecord();
    MakeDemoPostJudgeFile(*r);
    return TPostJudgeFiles::WriteFile(path, *r);
}

} // namespace

// Pins the two steps of the trim. A sample whose stroke equals that of the last kept one is
// dropped, so the first load of a standstill survives; then the wave is cut behind the last
// occurrence of its largest stroke.
TEST(PostJudgeEdit, TrimDropsStandstillAndEndsAtTheLargestStroke)
{
    struct Case {
        const char *name;
        std::vector<TSample> in;
        std::vector<float> strokes;
        std::vector<float> loads;
    };
    // First case traced: strokes 0 0 1 1 1 2 3 2 lose their repeats and become 0 1 2 3 2 with
    // loads 0 2 5 6 7. The largest stroke is 3 at index 3, so the final 2 with load 7 is cut as
    // return stroke.
    const Case cases[] = {
        {"standstill at start and middle",
         {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {3, 6}, {2, 7}},
         {0, 1, 2, 3},
         {0, 2, 5, 6}},
        // Equal to the last kept sample only: 2 after 3 is not a standstill, and the later of the
        // two largest strokes (3 after 2 after 3) is where the wave ends.
        {"tie of the largest stroke keeps the later", {{1, 1}, {3, 2}, {3, 3}, {2, 4}, {3, 5}, {1, 6}}, {1, 3, 2, 3},
         {1, 2, 4, 5}},
        {"return stroke after the peak cut", {{0, 0}, {5, 1}, {5, 2}, {4, 3}, {4, 4}, {0, 5}}, {0, 5}, {0, 1}},
        {"one sample", {{7, 7}}, {7}, {7}},
        {"empty", {}, {}, {}},
    };
    for (const Case &c : cases) {
        auto w = WaveOf({});
        for (size_t i = 0; i < c.in.size(); ++i) {
            w->Stroke[i] = c.in[i].stroke;
            w->Load[i] = c.in[i].load;
        }
        // The trim works on the samples within this count, so it has to be set before the call.
        // The empty case passes 0 and must come back as 0.
        w->SampleCount = int16_t(c.in.size());
        TrimReferenceWave(*w);
        EXPECT_EQ(Strokes(*w), c.strokes) << c.name;
        EXPECT_EQ(Loads(*w), c.loads) << c.name;
        // Nothing of the cut tail stays behind the count.
        EXPECT_TRUE(Zero(w->Stroke + w->SampleCount, sizeof(float) * size_t(WAVE_SAMPLE_MAX - w->SampleCount)))
            << c.name;
    }
}

// Each of the three waves has a standstill at both levels and a return to 0.5. For k = 1 the
// strokes 0 0 2 2 0.5 become 0 2 0.5 and then 0 2.
TEST(PostJudgeEdit, TrimTouchesTheWavesInUseOnly)
{
    auto r = EmptyRecord();
    for (int k = 0; k < 3; ++k)
        AddReference(*r, *WaveOf({{0, 0}, {0, 1}, {float(k + 1), 2}, {float(k + 1), 3}, {0.5f, 4}}));
    // A fourth entry beyond the count (a damaged list) is left as it is.
    r->Reference.Wave[3].Wave = *WaveOf({{1, 1}, {1, 1}});
    // The loop inside is bounded by Reference.Count, which is 3 here. The fourth wave would shrink
    // from two samples to one if it were visited, so its count shows whether the bound holds.
    TrimReferenceWaves(r->Reference);
    for (int k = 0; k < 3; ++k) {
        const VMKWAVE &w = r->Reference.Wave[k].Wave;
        EXPECT_EQ(Strokes(w), (std::vector<float> {0, float(k + 1)})) << k;
        for (int i = 1; i < w.SampleCount; ++i)
            EXPECT_NE(w.Stroke[i], w.Stroke[i - 1]);
    }
    EXPECT_EQ(r->Reference.Wave[3].Wave.SampleCount, 2);
}

// GenerateZone spreads Dots points evenly over StrokeLower..StrokeUpper, both ends included, and
// asks the reference waves for their loads at each. It ends the lines at the first stroke that no
// wave covers and still returns true; false is kept for settings it refuses, and then both lines
// come back empty.
TEST(PostJudgeEdit, GenerationFollowsTheWavesAndStopsWhereNoneCovers)
{
    auto r = EmptyRecord();
    AddReference(*r, *Ramp(11, 1.0f, 10.0f));   // 0..10 mm, load 10 x stroke
    AddReference(*r, *Ramp(6, 1.0f, 20.0f));    // 0..5 mm, load 20 x stroke
    STPOSTJUDGEZONE &z = r->Zone;
    z.LowerMargin = 1;
    z.UpperMargin = 2;

    struct Case {
        int dots;
        float lower, upper;
        bool accepted;
        int points;
    };
    // The last row shows the early stop: 11 dots over 0..20 give a step of 20 / 10 = 2 mm, and the
    // longest wave ends at 10 mm, so points 0 to 5 remain.
    const Case cases[] = {
        {1, 0, 10, false, 0},    // too few dots
        {65, 0, 10, false, 0},   // too many
        {5, 4, 4, false, 0},     // upper = lower
        {5, 6, 4, false, 0},     // upper below lower
        {2, 0, 10, true, 2},
        {11, 0, 10, true, 11},
        {64, 0, 10, true, 64},
        {11, 0, 20, true, 6},    // 0, 2, .. 10 covered; 12 mm and on are not
    };
    for (const Case &c : cases) {
        z.Dots = c.dots;
        z.StrokeLower = c.lower;
        z.StrokeUpper = c.upper;
        TPjZoneLines lines;
        lines.Lower = {QPointF(1, 1)};   // whatever was there goes
        EXPECT_EQ(GenerateZone(z, r->Reference, lines), c.accepted) << c.dots << " " << c.upper;
        ASSERT_EQ(lines.Lower.size(), c.points) << c.dots << " " << c.upper;
        ASSERT_EQ(lines.Upper.size(), c.points);
    }

    // The band at each point: smallest covering load - lower margin, largest + upper margin.
    z.Dots = 11;
    // With 11 dots over 10 mm the step is 1 mm, so the index of a point is also its stroke in mm
    // in the checks below.
    z.StrokeLower = 0;
    z.StrokeUpper = 10;
    TPjZoneLines lines;
    ASSERT_TRUE(GenerateZone(z, r->Reference, lines));
    EXPECT_DOUBLE_EQ(lines.Lower[3].x(), 3.0);
    EXPECT_DOUBLE_EQ(lines.Lower[3].y(), 30.0 - 1);    // both cover 3 mm: 30 and 60
    EXPECT_DOUBLE_EQ(lines.Upper[3].y(), 60.0 + 2);
    // The second wave ends at 5 mm, so at 8 mm the smallest and the largest load are both 80 and
    // only the margins separate the lines.
    EXPECT_DOUBLE_EQ(lines.Lower[8].y(), 80.0 - 1);    // only the first covers 8 mm
    EXPECT_DOUBLE_EQ(lines.Upper[8].y(), 80.0 + 2);

    // 10.5 mm lies behind the end of both waves. Callers must look at Count before using the
    // loads, because Low then holds the PJ_NO_VALUE marker and not a load.
    const TPjLoadAt none = LoadRangeAt(r->Reference, 10.5f);
    EXPECT_EQ(none.Count, 0);
    EXPECT_EQ(none.Low, PJ_NO_VALUE);

    // No reference wave: refused.
    auto empty = EmptyRecord();
    EXPECT_FALSE(GenerateZone(z, empty->Reference, lines));
}

// UpdateZone with true runs the generation and copies the result into the record; with false it
// leaves the stored points alone. The steps build on each other, so their order matters: the
// refusal is tested on a zone that already holds points.
TEST(PostJudgeEdit, UpdateZoneStoresWhatItGeneratesAndARefusalEmptiesTheZone)
{
    auto r = EmptyRecord();
    AddReference(*r, *Ramp(11));
    // Clears both margins, so the band collapses onto the wave and the stored loads can be
    // compared with the wave's own, 50 at 5 mm.
    r->Zone = {};
    r->Zone.Dots = 6;
    r->Zone.StrokeLower = 0;
    r->Zone.StrokeUpper = 5;
    UpdateZone(*r, true);
    EXPECT_EQ(r->Display.Pair[PJD_ZONE].Show, 1);
    ASSERT_EQ(r->Zone.Lower.Count, 6);
    EXPECT_FLOAT_EQ(r->Zone.Upper.Point[5].Stroke, 5.0f);
    EXPECT_FLOAT_EQ(r->Zone.Upper.Point[5].Load, 50.0f);

    // Without regeneration the lines stay as they are, also after a field changed.
    r->Zone.StrokeUpper = 8;
    // StrokeUpper is now 8, but the last point still stands at 5 mm. Changing a zone field
    // therefore needs a call with true before the lines match it.
    UpdateZone(*r, false);
    EXPECT_FLOAT_EQ(r->Zone.Upper.Point[5].Stroke, 5.0f);

    // A refused generation leaves both lines empty, zero byte for byte.
    r->Zone.Dots = 1;
    UpdateZone(*r, true);
    EXPECT_EQ(r->Zone.Lower.Count, 0);
    // Checking Count alone would not show old points left in the array. They would go into the
    // file with the record, so the whole line structure is compared.
    EXPECT_TRUE(Zero(&r->Zone.Upper, sizeof(STZONELINE)));

    // More than 64 points on the chart are stored as 64.
    TPjZoneLines many;
    // Load is twice the stroke, so the last point that fits, index 63, must hold 126. That shows
    // the surplus is cut from the end and not from the start.
    for (int i = 0; i < 70; ++i)
        many.Lower.append(QPointF(i, 2 * i));
    StoreZoneLines(many, r->Zone);
    EXPECT_EQ(r->Zone.Lower.Count, 64);
    EXPECT_FLOAT_EQ(r->Zone.Lower.Point[63].Load, 126.0f);
    EXPECT_EQ(ZoneLinesOf(r->Zone).Lower.size(), 64);
}

TEST(PostJudgeEdit, ClearKeepsMarkersColoursAndUse)
{
    auto r = EmptyRecord();
    MakeDemoPostJudgeFile(*r);
    AddReference(*r, *Ramp(20));
    // Filled with a value other than 0 so that the check after the clear can tell erased bytes
    // from bytes that were zero all along.
    std::memset(r->Reserved, 7, sizeof r->Reserved);
    const STBLOCKINGPOINT point = r->BlockingPoint;
    const STPOSTJUDGEDISPLAY display = r->Display;
    const STPOSTJUDGEUSE use = r->Use;
    // Without a defined frame and a generated zone beforehand, the zero checks below would pass
    // even if nothing were cleared.
    ASSERT_NE(r->Frame[0].Defined, 0);
    ASSERT_GT(r->Zone.Upper.Count, 0);

    ClearPostJudgeRecord(*r);
    // Counts on the reserved bytes and the frames standing first in the record and filling 136
    // bytes together. A change to that layout has to change this number too.
    EXPECT_TRUE(Zero(r.get(), 136)) << "reserved bytes and frames";
    EXPECT_TRUE(Zero(&r->Zone, sizeof(STPOSTJUDGEZONE)));
    EXPECT_TRUE(Zero(&r->Reference, sizeof(STREFERENCEWAVELIST)));
    EXPECT_EQ(std::memcmp(&r->BlockingPoint, &point, sizeof point), 0);
    EXPECT_EQ(std::memcmp(&r->Display, &display, sizeof display), 0);
    EXPECT_EQ(std::memcmp(&r->Use, &use, sizeof use), 0);
}

// A marker needs three things at once: its tick, a value other than 0 and a basic wave with
// samples. The values below break one condition at a time, so each hidden marker has a single
// cause.
TEST(PostJudgeEdit, MarkersWithValueZeroOrWithoutAWaveAreNeverShown)
{
    auto r = EmptyRecord();
    TPostJudgeFiles::SetDefaults(*r);   // all five ticked
    STBLOCKINGPOINT &b = r->BlockingPoint;
    b.PeakStroke = 10;
    b.BottomRange = 0;       // ticked, but 0
    b.BottomUpper = 50;
    b.BottomLower = 20;
    b.AnalysisPoint = 3;
    b.MarkerBl.Show = 0;     // a value, but not ticked

    // No basic wave: nothing.
    for (const TPjShape &s : MarkerShapes(b, BasicWave(*r, 0)))
        EXPECT_FALSE(s.Visible);

    AddReference(*r, *Ramp(11, 1.0f, 10.0f));
    // The shapes come in a fixed order which the indices rely on: 0 PeakStroke, 1 BottomRange, 2
    // BottomUpper, 3 BottomLower, 4 AnalysisPoint.
    const auto m = MarkerShapes(b, BasicWave(*r, 0));
    EXPECT_TRUE(m[0].Visible);
    EXPECT_FALSE(m[1].Visible) << "Br with value 0";
    EXPECT_TRUE(m[2].Visible);
    EXPECT_FALSE(m[3].Visible) << "Bl not ticked";
    EXPECT_TRUE(m[4].Visible);
    // P at the peak, A at peak - analysis point, over the wave's loads; Bu across its strokes.
    EXPECT_EQ(m[0].X0, 10.0);
    EXPECT_EQ(m[0].X1, 10.0);
    EXPECT_EQ(m[0].Y0, 0.0);
    EXPECT_EQ(m[0].Y1, 100.0);
    // AnalysisPoint is a distance back from the peak and not a position: 10 - 3 = 7 mm.
    EXPECT_EQ(m[4].X0, 7.0);
    EXPECT_EQ(m[2].Y0, 50.0);
    EXPECT_EQ(m[2].Y1, 50.0);
    EXPECT_EQ(m[2].X0, 0.0);
    EXPECT_EQ(m[2].X1, 10.0);
    EXPECT_EQ(m[4].Colour, 0xFF8000);
}

// BottomRange and AnalysisPoint are stored as distances from PeakStroke. Taking a new peak
// therefore moves their lines without rewriting them: 30 - 2 = 28 and 30 - 4 = 26.
TEST(PostJudgeEdit, ANewBasicWaveMovesPBrAndAToItsLargestStroke)
{
    auto r = EmptyRecord();
    TPostJudgeFiles::SetDefaults(*r);
    AddReference(*r, *Ramp(11));                                // largest stroke 10
    // The largest stroke is neither the last sample nor the first, so taking the end of the wave
    // as the peak would give 12 and fail.
    AddReference(*r, *WaveOf({{0, 0}, {25, 5}, {30, 9}, {12, 3}})); // largest stroke 30
    r->BlockingPoint.BottomRange = 2;
    r->BlockingPoint.AnalysisPoint = 4;
    TakePeakOfWave(*r, 0);
    EXPECT_EQ(r->BlockingPoint.PeakStroke, 10.0f);
    TakePeakOfWave(*r, 1);
    EXPECT_EQ(r->BlockingPoint.PeakStroke, 30.0f);
    const auto m = MarkerShapes(r->BlockingPoint, BasicWave(*r, 1));
    EXPECT_EQ(m[0].X0, 30.0);
    EXPECT_EQ(m[1].X0, 28.0);
    EXPECT_EQ(m[4].X0, 26.0);
    EXPECT_EQ(m[1].Y1, 9.0) << "over the basic wave's loads";
    // A wave number beyond the list: an empty wave, peak 0, no markers.
    TakePeakOfWave(*r, 5);
    EXPECT_EQ(r->BlockingPoint.PeakStroke, 0.0f);
    EXPECT_FALSE(MarkerShapes(r->BlockingPoint, BasicWave(*r, 5))[0].Visible);
}

TEST(PostJudgeEdit, FramesStrokeRangeAndScaleFollowTheRecord)
{
    auto r = EmptyRecord();
    TPostJudgeFiles::SetDefaults(*r);
    // The four numbers are load lower, load upper, stroke lower, stroke upper. The shape puts
    // stroke on X and load on Y, so 3 and 4 turn up as X0 and X1, and 1 and 2 as Y0 and Y1.
    UseFrame(*r, 1, PJ_FRAME_PASS, 1, 2, 3, 4);
    const TPjShape f = FrameShape(*r, 1);
    EXPECT_TRUE(f.Visible);
    EXPECT_EQ(f.X0, 3.0);
    EXPECT_EQ(f.Y0, 1.0);
    EXPECT_EQ(f.X1, 4.0);
    EXPECT_EQ(f.Y1, 2.0);
    EXPECT_EQ(f.Colour, 0x00FFFF);
    EXPECT_FALSE(FrameShape(*r, 0).Visible) << "not defined";
    // Being defined and being shown are separate: the record keeps the frame and only the display
    // pair hides it. The pair index is PJD_FRAME1 plus the frame number counted from 0.
    r->Display.Pair[PJD_FRAME1 + 1].Show = 0;
    EXPECT_FALSE(FrameShape(*r, 1).Visible) << "not shown";

    // Stroke-range lines: zone shown, waves, and a stroke range that is not 0..0.
    r->Zone.StrokeUpper = 5;
    r->Zone.LowerMargin = 1;
    r->Zone.UpperMargin = 2;
    EXPECT_FALSE(StrokeRangeLines(*r, true).Visible) << "no waves";
    AddReference(*r, *Ramp(11));
    const TPjStrokeRange s = StrokeRangeLines(*r, true);
    EXPECT_TRUE(s.Visible);
    // The vertical extent is the range of the reference loads widened by the margins: 0 - 1 = -1
    // at the bottom and 100 + 2 = 102 at the top.
    EXPECT_EQ(s.LoadFrom, -1.0f);
    EXPECT_EQ(s.LoadTo, 102.0f);
    EXPECT_FALSE(StrokeRangeLines(*r, false).Visible) << "zone lines hidden";
    r->Zone.StrokeUpper = 0;
    EXPECT_FALSE(StrokeRangeLines(*r, true).Visible) << "stroke range 0..0";

    // "Data" scaling: the reference loads; none keeps the axis automatic.
    double lo = 0, hi = 0;
    ASSERT_TRUE(DataScaleLimits(ReferenceRange(r->Reference), &lo, &hi));
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 100.0);
    // The temporary record lives until the end of this full expression, so its list is still valid
    // while the range is taken from it.
    EXPECT_FALSE(DataScaleLimits(ReferenceRange(EmptyRecord()->Reference), &lo, &hi));

    r->Reference.Wave[0].Wave.Nume.Spindle = 3;
    r->Reference.Wave[0].Wave.Nume.Program = 7;
    r->Reference.Wave[0].Wave.Nume.Index = 123;
    // Spindle and program are padded to two digits. An entry without a wave gives an empty text
    // and not 00-00.
    EXPECT_EQ(ReferenceCellText(r->Reference.Wave[0]), QStringLiteral("03-07_123"));
    EXPECT_EQ(ReferenceCellText(r->Reference.Wave[1]), QString());
}

// JudgeWave returns what the engine's Judge returns, 0 for a good wave, and adds a mask of the
// items in use. The mask pointer may be left out, as the calls for the second wave do.
TEST(PostJudgeEdit, JudgeWaveGivesTheItemsInUseBesideTheEngine)
{
    auto r = EmptyRecord();
    MakeDemoPostJudgeFile(*r);
    auto ok = std::make_unique<VMKWAVE>();
    MakeDemoPressing(*ok);
    auto ng = std::make_unique<VMKWAVE>();
    MakeDemoPressing(*ng, 20.0);
    int16_t mask = 0;
    EXPECT_EQ(JudgeWave(*r, *ok, &mask), 0);
    EXPECT_EQ(mask, 0x00F7);
    EXPECT_EQ(JudgeWave(*r, *ng), TPostJudge().Judge(*r, *ng));
    EXPECT_NE(JudgeWave(*r, *ng), 0);

    STPOSTJUDGEUSE use {};
    // A use field counts as set when it is not 0, so 5 yields the same single bit as 1.
    // FrameUse[2] gives 0x04 and Zone gives 0x40, together 0x44.
    use.FrameUse[2] = 5;
    use.Zone = 1;
    EXPECT_EQ(PostJudgeUseMask(use), 0x0044);
}

// The edge just typed wins. If it passes its partner, the partner is moved to 1 beyond it; if the
// two are in order or equal, the partner stays.
TEST(PostJudgeDialogs, FrameEditsKeepTheirOrderAndDefineTheFrame)
{
    const TPjFormats formats;
    STJUDGEFRAME frame {};
    frame.LoadLower = 20;
    frame.LoadUpper = 30;
    frame.StrokeLower = 5;
    frame.StrokeUpper = 8;
    struct Case {
        int tag;
        double value;
        TPjEditTexts expect;   // load upper, load lower, stroke lower, stroke upper
    };
    // Tags 0 and 1 are load upper and lower, but tags 2 and 3 are stroke lower and upper, so the
    // order flips between the pairs. With strokes 5..8, typing 9 into tag 2 passes 8 and makes the
    // upper edge 10.
    const Case cases[] = {
        {0, 10, {"10.00", "9.00", "5.00", "8.00"}},    // upper below lower: lower := 9
        {1, 35, {"36.00", "35.00", "5.00", "8.00"}},   // lower above upper: upper := 36
        {2, 9, {"30.00", "20.00", "9.00", "10.00"}},
        {3, 4, {"30.00", "20.00", "3.00", "4.00"}},
        {0, 25, {"25.00", "20.00", "5.00", "8.00"}},   // in order: nothing else moves
        {3, 5, {"30.00", "20.00", "5.00", "5.00"}},    // equal is in order
    };
    for (const Case &c : cases) {
        // Taken afresh from the frame for each case, since FrameEntered changes the texts in place
        // and a moved partner would otherwise leak into the next case.
        TPjEditTexts texts = FrameTexts(frame, formats);
        FrameEntered(texts, c.tag, c.value, formats);
        EXPECT_EQ(texts, c.expect) << c.tag << " " << c.value;
    }

    // A typed value defines a frame never drawn; the reserved words are cleared.
    STJUDGEFRAME stored;
    // A pattern other than 0 makes the cleared reserved words visible; in a zeroed structure they
    // would read 0 without StoreFrame touching them.
    std::memset(&stored, 0x5A, sizeof stored);
    TPjEditTexts texts = FrameTexts(STJUDGEFRAME {}, formats);
    FrameEntered(texts, 0, 10, formats);
    texts[3] = QStringLiteral("x");   // no number: edge 0
    StoreFrame(texts, stored);
    EXPECT_EQ(stored.Defined, 1);
    EXPECT_EQ(stored.Reserved0, 0);
    EXPECT_EQ(stored.Reserved12, 0);
    EXPECT_EQ(stored.LoadUpper, 10.0f);
    EXPECT_EQ(stored.LoadLower, 0.0f);
    EXPECT_EQ(stored.StrokeUpper, 0.0f);
    EXPECT_TRUE(FrameChoiceEnabled(stored));

    // DEL on frame 3 leaves 1, 2 and 4 and takes "Frame" and "DEL" away for 3.
    auto r = EmptyRecord();
    MakeDemoPostJudgeFile(*r);
    const auto before = *r;
    // The index counts from 0, so 2 is frame 3. The others are compared byte for byte with the
    // copy taken before, which shows that they are not shifted down to close the gap.
    DeleteFrame(*r, 2);
    EXPECT_TRUE(Zero(&r->Frame[2], sizeof(STJUDGEFRAME)));
    EXPECT_FALSE(FrameChoiceEnabled(r->Frame[2]));
    for (int k : {0, 1, 3})
        EXPECT_EQ(std::memcmp(&r->Frame[k], &before.Frame[k], sizeof(STJUDGEFRAME)), 0) << k;

    // The unit passed in applies to the load tags. Stroke tags ignore it and answer in mm with
    // their own limits.
    const STKEYRANGE load = FrameKeyRange(1, QStringLiteral("N"));
    EXPECT_EQ(load.Min, -32000.0);
    EXPECT_STREQ(load.unit, "N");
    const STKEYRANGE stroke = FrameKeyRange(2, QStringLiteral("N"));
    EXPECT_EQ(stroke.Min, -155.0);
    EXPECT_EQ(stroke.Max, 600.0);
    EXPECT_STREQ(stroke.unit, "mm");
}

// The tags are 0 upper margin, 1 lower margin, 2 stroke lower, 3 stroke upper. The entries
// accumulate here: 30 as lower pushes upper from 20 to 31, then 4 as upper pulls lower from 30 to
// 3.
TEST(PostJudgeDialogs, ZoneEditKeepsTheStrokeOrderAndStoresOnlyItsFields)
{
    const TPjFormats formats;
    STPOSTJUDGEZONE zone {};
    zone.StrokeLower = 10;
    zone.StrokeUpper = 20;
    zone.UpperMargin = 5;
    zone.LowerMargin = 3;
    TPjEditTexts texts = ZoneTexts(zone, formats);
    ZoneEntered(texts, 2, 30, formats);
    EXPECT_EQ(texts[3], QStringLiteral("31.00"));
    ZoneEntered(texts, 3, 4, formats);
    EXPECT_EQ(texts[2], QStringLiteral("3.00"));
    // Margins are distances: one never moves the other.
    ZoneEntered(texts, 1, 50, formats);
    EXPECT_EQ(texts[0], QStringLiteral("5.00"));

    // A count set by hand as a witness: StoreZoneFields must leave the stored lines to UpdateZone.
    zone.Lower.Count = 3;
    texts[0] = QStringLiteral("abc");
    StoreZoneFields(texts, 12, zone);
    // This differs from StoreFrame, where a text that is no number stores 0. Here the zone keeps
    // the value it had.
    EXPECT_EQ(zone.UpperMargin, 5.0f) << "no number leaves the field";
    EXPECT_EQ(zone.LowerMargin, 50.0f);
    EXPECT_EQ(zone.StrokeLower, 3.0f);
    EXPECT_EQ(zone.StrokeUpper, 4.0f);
    EXPECT_EQ(zone.Dots, 12);
    EXPECT_EQ(zone.Lower.Count, 3) << "the lines are not touched";

    // The choice list starts at 6 dots, so the index is dots - 6 and 64 gives 58. Smaller counts
    // from a record select the first entry and not a negative index.
    EXPECT_EQ(DotsIndex(6), 0);
    EXPECT_EQ(DotsIndex(64), 58);
    EXPECT_EQ(DotsIndex(2), 0);
    EXPECT_EQ(DotsIndex(0), 0);
}

// The fallback for unreadable text depends on the field: BottomRange keeps its old value, while
// SampleCount becomes 1. Both are tried in one store, so a shared fallback would fail one of the
// two checks.
TEST(PostJudgeDialogs, BlockingPointStoresItsControls)
{
    const TPjFormats formats;
    auto r = EmptyRecord();
    TPostJudgeFiles::SetDefaults(*r);
    r->BlockingPoint.BottomRange = 1.5f;
    TPjBpControls c = BlockingControls(r->BlockingPoint, formats);
    EXPECT_EQ(c.Texts[0], QStringLiteral("1.50"));
    EXPECT_EQ(c.Texts[6], QStringLiteral("8"));
    c.BasicWave = 3;
    c.Texts[1] = QStringLiteral("40");
    c.Texts[0] = QStringLiteral("");      // no number: unchanged
    c.Texts[6] = QStringLiteral("?");     // no number: 1
    c.Markers[2].Show = 0;
    c.CursorColour = 0x123456;
    StoreBlockingPoint(c, r->BlockingPoint);
    EXPECT_EQ(r->BlockingPoint.BasicWave, 3);
    EXPECT_EQ(r->BlockingPoint.BottomUpper, 40.0f);
    EXPECT_EQ(r->BlockingPoint.BottomRange, 1.5f);
    EXPECT_EQ(r->BlockingPoint.SampleCount, 1);
    EXPECT_EQ(r->BlockingPoint.MarkerBu.Show, 0);
    EXPECT_EQ(r->BlockingPoint.CursorColour, 0x123456);

    const STKEYRANGE count = BlockingKeyRange(6, QStringLiteral("kN"));
    EXPECT_EQ(count.Min, 2.0);
    EXPECT_EQ(count.Max, 32.0);
    EXPECT_EQ(count.decimals, 0);
    // The load rate is entered per mm, so its unit is built from the load unit passed in.
    EXPECT_STREQ(BlockingKeyRange(4, QStringLiteral("kN")).unit, "kN/mm");
}

// Reading into the controls normalises the record: a use of 7 becomes a plain tick and mode 3
// becomes 2. Storing writes the normalised values back, so the record can change even where the
// user changed nothing.
TEST(PostJudgeDialogs, UseAndDisplayMapTheirControls)
{
    STPOSTJUDGEUSE use {};
    use.FrameUse[1] = 7;
    use.FrameMode[0] = 1;
    use.FrameMode[1] = 2;
    use.FrameMode[2] = 3;   // judged as Peak: shown as Peak
    use.StrokeOffset = 1;
    TPjUseControls c = UseControls(use);
    EXPECT_EQ(c.Frame, (std::array<bool, 4> {false, true, false, false}));
    EXPECT_EQ(c.Mode, (std::array<int, 4> {1, 2, 2, 0}));
    EXPECT_TRUE(c.StrokeOffset);
    EXPECT_FALSE(c.Zone);
    c.Mode[3] = 1;
    c.Zone = true;
    c.LoadRatio = true;
    StoreUse(c, use);
    EXPECT_EQ(use.FrameUse[1], 1);
    EXPECT_EQ(use.FrameMode[2], 2);
    EXPECT_EQ(use.FrameMode[3], 1);
    EXPECT_EQ(use.Zone, 1);
    EXPECT_EQ(use.LoadRatio, 1);
    EXPECT_EQ(use.BottomRange, 0);

    auto r = EmptyRecord();
    TPostJudgeFiles::SetDefaults(*r);
    r->Display.Pair[20] = {9, 9};   // reserved: never touched
    TPjDisplayControls d = DisplayControls(r->Display);
    // Wave colours are held as decimal text in their cells, so 0x0000FF reads 255. The frame
    // colours beside them are plain numbers.
    EXPECT_EQ(d.WaveCell[8], QString::number(0x0000FF));
    EXPECT_EQ(d.FrameColour[2], 0xFF00FF);
    d.WaveCell[0] = QStringLiteral("255");
    d.WaveCell[1] = QStringLiteral("red");   // no number: 0
    d.ZoneShow = false;
    d.SimulationColour = 0x010203;
    StoreDisplay(d, r->Display);
    EXPECT_EQ(r->Display.Pair[PJD_REFERENCE_COLOUR1].Colour, 255);
    EXPECT_EQ(r->Display.Pair[PJD_REFERENCE_COLOUR1 + 1].Colour, 0);
    EXPECT_EQ(r->Display.Pair[PJD_ZONE].Show, 0);
    EXPECT_EQ(r->Display.Pair[PJD_JUDGED_WAVE].Colour, 0x010203);
    EXPECT_EQ(r->Display.Pair[PJD_JUDGED_WAVE].Show, 0);
    EXPECT_EQ(r->Display.Pair[20].Show, 9);
}

// Row numbers start at 1 and 0 stands for no selected row, while the entries of the list start at
// 0, so number 7 lives in Entry[6]. Later steps depend on the files and numbers left by earlier
// ones.
TEST(PostJudgeRegistList, ButtonsRegistReleaseAndDelete)
{
    TempProgramFolder folder;
    const QString a = folder.File(QStringLiteral("PostJudge/press-a.dpj"));
    const QString b = folder.File(QStringLiteral("PostJudge/press-b.dpj"));
    ASSERT_TRUE(WriteDpj(a));
    ASSERT_TRUE(WriteDpj(b));

    // The extra parentheses matter: without them C++ reads this line as the declaration of a
    // function and not as an object.
    TPostJudgeRegistList none((QString()));
    none.Read();
    EXPECT_FALSE(none.ButtonsFor(7).Regist) << "no file in the editor";
    int chosen = 0;
    EXPECT_EQ(none.Regist(7, &chosen), TPostJudgeRegistList::Outcome::Nothing);

    TPostJudgeRegistList list(a);
    list.Read();
    EXPECT_EQ(list.CurrentName(), QStringLiteral("press-a"));
    const auto free7 = list.ButtonsFor(7);
    EXPECT_TRUE(free7.Regist);
    EXPECT_FALSE(free7.Open || free7.Release || free7.Delete);
    const auto noRow = list.ButtonsFor(0);
    EXPECT_FALSE(noRow.Open || noRow.Regist || noRow.Release || noRow.Delete);

    ASSERT_EQ(list.Regist(7, &chosen), TPostJudgeRegistList::Outcome::Registered);
    EXPECT_EQ(chosen, 7);
    EXPECT_EQ(list.RowName(7), QStringLiteral("press-a"));
    const auto used7 = list.ButtonsFor(7);
    EXPECT_TRUE(used7.Open && used7.Release && used7.Delete && used7.Regist);
    // One file may stand under several numbers. Number 9 is replaced below while 7 goes on
    // pointing to the same file.
    ASSERT_EQ(list.Regist(9, &chosen), TPostJudgeRegistList::Outcome::Registered);

    // Both numbers load the file; the engine reads what the window wrote.
    auto loaded = EmptyRecord();
    EXPECT_TRUE(TPostJudge().LoadRegistered(7, *loaded));
    EXPECT_TRUE(TPostJudge().LoadRegistered(9, *loaded));

    // Registering over an occupied number replaces it.
    TPostJudgeRegistList other(b);
    // Each list object works on its own copy, filled by Read. This one is read after number 9 was
    // written, which is why it sees press-a there.
    other.Read();
    EXPECT_EQ(other.RowName(9), QStringLiteral("press-a"));
    ASSERT_EQ(other.Regist(9, &chosen), TPostJudgeRegistList::Outcome::Registered);
    EXPECT_EQ(other.RowName(9), QStringLiteral("press-b"));

    QString path;
    ASSERT_EQ(other.Open(7, &chosen, &path), TPostJudgeRegistList::Outcome::Opened);
    EXPECT_EQ(path, a);

    // Release: 264 zero bytes, the file stays, the unit gets -1.
    ASSERT_EQ(other.Release(7), TPostJudgeRegistList::Outcome::Released);
    EXPECT_TRUE(Zero(other.List().Entry[6], PJ_ENTRY_SIZE));
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_FALSE(TPostJudge().LoadRegistered(7, *loaded));
    // A released number has no path any more, so Open reports Nothing even though the file itself
    // is still on disk.
    EXPECT_EQ(other.Open(7, &chosen, &path), TPostJudgeRegistList::Outcome::Nothing);

    // Delete: the file goes and the number is free.
    ASSERT_EQ(other.Delete(9), TPostJudgeRegistList::Outcome::Deleted);
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(other.RowName(9).isEmpty());
    EXPECT_FALSE(TPostJudge().LoadRegistered(9, *loaded));

    // A file deleted outside: the row keeps its name, Open does nothing.
    ASSERT_EQ(list.Regist(11, &chosen), TPostJudgeRegistList::Outcome::Registered);
    ASSERT_TRUE(QFile::remove(a));
    TPostJudgeRegistList again(a);
    again.Read();
    // The name is taken from the stored path and not from the disk, so it survives the file. Open
    // and Regist do look for the file and report Nothing.
    EXPECT_EQ(again.RowName(11), QStringLiteral("press-a"));
    EXPECT_EQ(again.Open(11, &chosen, &path), TPostJudgeRegistList::Outcome::Nothing);
    EXPECT_EQ(again.Regist(12, &chosen), TPostJudgeRegistList::Outcome::Nothing) << "the current file is gone";
}

TEST(PostJudgeRegistList, FailuresLeaveTheListAsItWas)
{
    TempProgramFolder folder;
    const QString a = folder.File(QStringLiteral("PostJudge/a.dpj"));
    ASSERT_TRUE(WriteDpj(a));
    TPostJudgeRegistList list(a);
    list.Read();
    int chosen = 0;
    ASSERT_EQ(list.Regist(3, &chosen), TPostJudgeRegistList::Outcome::Registered);

    // The list cannot be written (a folder stands where its file goes).
    const QString listPath = TPostJudge::RegistrationPath();
    ASSERT_TRUE(QFile::remove(listPath));
    // The folder gets a child so that it is not empty. An empty one could be removed or replaced
    // on some systems, and the write would then succeed.
    ASSERT_TRUE(QDir().mkpath(listPath + QStringLiteral("/blocked")));
    // Reset from the 3 of the successful call, so that the check below proves a failed Regist
    // leaves the caller's number alone.
    chosen = 0;
    EXPECT_EQ(list.Regist(4, &chosen), TPostJudgeRegistList::Outcome::WriteFailed);
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(list.RowName(4).isEmpty());
    // The change must be undone in memory when the write fails, or the window would show a number
    // as free that was not released on disk.
    EXPECT_EQ(list.Release(3), TPostJudgeRegistList::Outcome::WriteFailed);
    EXPECT_EQ(list.RowName(3), QStringLiteral("a"));
    EXPECT_EQ(list.Delete(3), TPostJudgeRegistList::Outcome::WriteFailed);
    EXPECT_EQ(list.RowName(3), QStringLiteral("a"));

    // A registered file that cannot be removed keeps its number.
    ASSERT_TRUE(QDir(listPath).removeRecursively());
    // A folder with content under the name of a registered file: removing it as a file fails,
    // which brings about DeleteFailed without relying on access rights.
    const QString stuck = folder.File(QStringLiteral("PostJudge/stuck.dpj"));
    ASSERT_TRUE(QDir().mkpath(stuck + QStringLiteral("/inside")));
    auto raw = std::make_unique<STPOSTJUDGEREGIST>(list.List());
    ASSERT_TRUE(TPostJudge::SetRegisteredPath(*raw, 5, stuck));
    // The second argument selects the direction, 1 to write and 0 to read. This writes around the
    // list object, so its Read has to follow before number 5 is known there.
    ASSERT_TRUE(TPostJudge().LoadSaveRegistration(*raw, 1));
    list.Read();
    EXPECT_EQ(list.Delete(5), TPostJudgeRegistList::Outcome::DeleteFailed);
    EXPECT_EQ(list.RowName(5), QStringLiteral("stuck"));

    // A path longer than an entry holds is refused whole: nothing cut, nothing written.
    QString deep = folder.Path();
    // The limit counts UTF-8 bytes and not characters, so the length is measured after conversion.
    // Each round adds 61 bytes, split into folder names of 60 so that no single name becomes too
    // long for the file system.
    while (deep.toUtf8().size() <= PJ_PATH_BYTES_MAX)
        deep += QStringLiteral("/") + QString(60, QLatin1Char('d'));
    const QString longFile = deep + QStringLiteral("/long.dpj");
    ASSERT_TRUE(WriteDpj(longFile));
    TPostJudgeRegistList longList(longFile);
    longList.Read();
    // The buttons look at the file and not at the length of its path, so Regist is offered here
    // and must do the refusing itself.
    EXPECT_TRUE(longList.ButtonsFor(6).Regist);
    EXPECT_EQ(longList.Regist(6, &chosen), TPostJudgeRegistList::Outcome::PathTooLong);
    EXPECT_TRUE(longList.RowName(6).isEmpty());
    // Read into a fresh structure so that the check sees the file and not the list's memory.
    // Number 6 is Entry[5].
    auto onDisk = std::make_unique<STPOSTJUDGEREGIST>();
    ASSERT_TRUE(TPostJudge().LoadSaveRegistration(*onDisk, 0));
    EXPECT_TRUE(Zero(onDisk->Entry[5], PJ_ENTRY_SIZE));
}

TEST(PostJudgeEdit, SummaryOfTheDemoFile)
{
    auto r = EmptyRecord();
    MakeDemoPostJudgeFile(*r);
    const QStringList lines = PostJudgeSummary(*r);
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("frame 1  mode 2  load 11.00..14.00  stroke 44.00..47.00"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("frame 4  mode 3  load 10.00..25.00")));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("zone  dots ")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("reference waves 0")));
    // Index 1 is frame 2. Its line disappears and the next one moves up, but it keeps its own
    // number, so a line's position does not tell the frame.
    DeleteFrame(*r, 1);
    EXPECT_TRUE(PostJudgeSummary(*r)[1].startsWith(QStringLiteral("frame 3 "))) << "undefined frames left out";
}

// pj-show of a crafted file: a basic wave number at the ends of its range is shown as the editor
// takes it, without arithmetic on the raw value.
TEST(PostJudgeEdit, SummaryOfACraftedFileKeepsTheBasicWaveInRange)
{
    TempProgramFolder folder;
    struct Case { int32_t raw; int shown; };
    // The record counts waves from 0 and the summary shows them from 1, so 2 appears as 3. The
    // value must be limited before the 1 is added, because INT32_MAX + 1 overflows a signed int,
    // which is undefined in C++.
    const Case kCases[] = {{INT32_MAX, REFERENCE_WAVE_MAX}, {INT32_MIN, 1}, {-1, 1}, {2, 3}};
    for (const Case &c : kCases) {
        // All other bytes are zero, so no frame is defined and the blocking point line comes first
        // in the summary.
        QByteArray bytes(int(sizeof(STPOSTJUDGEFILE)), '\0');
        std::memcpy(bytes.data() + offsetof(STPOSTJUDGEFILE, BlockingPoint) + offsetof(STBLOCKINGPOINT, BasicWave),
                    &c.raw, sizeof c.raw);
        const QString path = folder.File(QStringLiteral("crafted.dpj"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        // Closing writes out the buffered bytes; until then ReadFile could find a short or empty
        // file.
        f.close();
        auto r = EmptyRecord();
        ASSERT_TRUE(TPostJudgeFiles::ReadFile(path, *r));
        const QStringList lines = PostJudgeSummary(*r);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("blocking point  basic wave %1  ").arg(c.shown)))
            << c.raw << ": " << lines[0].toStdString();
    }
}

TEST(PostJudgeSimulation, ConditionResultGridAndSteps)
{
    // Boxes as bound terms: "ALL" adds nothing.
    EXPECT_EQ(SimulationCondition(0, 0, 0).Terms().size(), 1u) << "wave count only";
    const SearchCondition c = SimulationCondition(3, 2, 2);
    ASSERT_EQ(c.Terms().size(), 4u);
    const TSqlStatement where = c.WhereClause();
    // The judge code is bound as a parameter, so the digit must not appear in the SQL text itself.
    EXPECT_FALSE(where.Text().contains(QLatin1Char('8'))) << where.Text().toStdString();
    const TSearchTerm &judge = c.Terms().back();
    EXPECT_EQ(judge.column, TSearchColumn::TJud);
    EXPECT_EQ(judge.numbers, std::vector<int> {8}) << "NG is judge code 8";
    EXPECT_EQ(c.Terms()[1].numbers, std::vector<int> {3});

    auto r = EmptyRecord();
    MakeDemoPostJudgeFile(*r);
    // Clears what the demo file uses, then turns on two items. The unused cells must then read --
    // and not OK, which would claim a judgement that was not made.
    std::memset(&r->Use, 0, sizeof r->Use);
    r->Use.FrameUse[0] = 1;
    r->Use.FrameMode[0] = PJ_FRAME_PEAK;
    r->Use.BottomRange = 1;
    auto heavy = std::make_unique<VMKWAVE>();
    MakeDemoPressing(*heavy, 20.0);
    const TPjFormats f;
    const TPjSimResult g = SimulationResult(*r, heavy.get(), f);
    EXPECT_EQ(g[0], QStringLiteral("NG")) << "frame 1";
    EXPECT_EQ(g[1], QStringLiteral("--")) << "frame 2 not used";
    EXPECT_EQ(g[4], QStringLiteral("--")) << "zone not used";
    EXPECT_EQ(g[5], QStringLiteral("OK")) << "bottom";
    EXPECT_EQ(g[6], QStringLiteral("--")) << "load rate not used";
    EXPECT_EQ(g[7], QStringLiteral("25.00")) << "bottom upper of the file";
    float bottom = 0;
    // The expected bottom value comes from the engine through its optional third argument, so this
    // cell is compared with the engine and not with a number typed here.
    TPostJudge().Judge(*r, *heavy, &bottom);
    EXPECT_EQ(g[8], QString::asprintf("%1.2f", double(bottom)));
    // A wave that could not be read: "--" everywhere.
    for (const QString &cell : SimulationResult(*r, nullptr, f))
        EXPECT_EQ(cell, QStringLiteral("--"));

    // First and Previous need a row above the selected one, Next and Last a row below it. With no
    // selection, -1, all four are off, and with a single row there is nowhere to go.
    struct Step { int selected, rows; bool first, prev, next, last; };
    const Step steps[] = {{-1, 5, false, false, false, false}, {0, 5, false, false, true, true},
                          {2, 5, true, true, true, true},     {4, 5, true, true, false, false},
                          {0, 1, false, false, false, false}};
    for (const Step &s : steps) {
        const TPjSimSteps e = SimulationSteps(s.selected, s.rows);
        EXPECT_EQ(e.First, s.first) << s.selected;
        EXPECT_EQ(e.Previous, s.prev) << s.selected;
        EXPECT_EQ(e.Next, s.next) << s.selected;
        EXPECT_EQ(e.Last, s.last) << s.selected;
    }
    // The arguments are step, selected row and row count, with steps 1 to 4 for first, previous,
    // next and last. From row 3 of 5, next and last both lead to row 4.
    EXPECT_EQ(SimulationStepTarget(1, 3, 5), 0);
    EXPECT_EQ(SimulationStepTarget(2, 3, 5), 2);
    EXPECT_EQ(SimulationStepTarget(3, 3, 5), 4);
    EXPECT_EQ(SimulationStepTarget(4, 3, 5), 4);
}

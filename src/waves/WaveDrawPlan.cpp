/*
 * Works out a redraw as plain data: held waves, display settings and a request go in, a
 * TWaveDrawPlan comes out. BuildWaveDrawPlan picks the charts, then collects their curves. That
 * pass also finds the Y extremes and the current-unit slot, so it must run before the judge range,
 * the post-judge figures and the scales, which depend on them. The zone lines and figures belong
 * to chart 1 and need its kind to be Load/Stroke. Of the wave store only w.Drawn is written; the
 * slots are just read.
 */
#include "WaveDrawPlan.h"

#include <algorithm>

namespace {
// Indexed by the WAVE_KIND_ values, so rows must keep the order of that enum. The two numbers are
// the X channel, then the Y channel: Load/Stroke has 1, 0, which is stroke across and load
// upwards.
const TGraphKind kKinds[WAVE_KIND_COUNT] = {
    {"Load/Time", 2, 0, "0", "Time(ms)"},
    {"Load/Stroke", 1, 0, "0.00", "Stroke(mm)"},
    {"Stroke/Time", 2, 1, "0", "Time(ms)"},
    {"Exp1/Time", 2, 3, "0", "Time(ms)"},
    {"Exp2/Time", 2, 4, "0", "Time(ms)"},
    {"Exp1/Stroke", 1, 3, "0.00", "Stroke(mm)"},
    {"Exp2/Stroke", 1, 4, "0.00", "Stroke(mm)"},
};

// Charts count from 1 while Gra counts from 0. A chart or a stored kind out of range falls back to
// Load/Time, so the result can index kKinds directly.
int KindOf(const TWaveDrawRequest &r, int chart)
{
    const int k = chart >= 1 && chart <= WAVE_CHART_COUNT ? r.Gra[chart - 1] : 0;
    return k >= 0 && k < WAVE_KIND_COUNT ? k : 0;
}

// An unknown scale value or chart number falls back to Auto, which leaves both axes of the plan at
// their automatic rule.
int ScaleOf(const TWaveDrawRequest &r, int chart)
{
    const int s = chart >= 1 && chart <= WAVE_CHART_COUNT ? r.Sca[chart - 1] : 0;
    return s >= WAVE_SCALE_AUTO && s <= WAVE_SCALE_MANUAL ? s : WAVE_SCALE_AUTO;
}

// The offset moves the line along the stroke axis only; loads stay as they are. The clamp keeps
// the loop inside the fixed X and Y arrays of the plan, even for a negative or oversized count.
void SetZoneLine(TPlanZoneLine &out, const STZONELINE &line, int count, int32_t colour, int width, float offset)
{
    out.Drawn = true;
    out.Colour = colour;
    out.Width = width;
    out.Count = std::clamp(count, 0, ZONE_POINT_MAX);
    for (int i = 0; i < out.Count; ++i) {
        out.X[i] = line.Point[i].Stroke + offset;
        out.Y[i] = line.Point[i].Load;
    }
}

struct TExtent {
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};

// Sample 0 seeds all four limits and is read whatever n is, so the wave needs at least one sample;
// PlanPostJudge calls this only with two or more.
TExtent ExtentOf(const VMKWAVE &w, int kind, int n)
{
    const TGraphKind &g = GraphKind(kind);
    TExtent e;
    e.MinX = e.MaxX = WaveChannelValue(w, g.XChannel, 0);
    e.MinY = e.MaxY = WaveChannelValue(w, g.YChannel, 0);
    for (int i = 1; i < n; ++i) {
        const float x = WaveChannelValue(w, g.XChannel, i);
        const float y = WaveChannelValue(w, g.YChannel, i);
        e.MinX = std::min(e.MinX, x);
        e.MaxX = std::max(e.MaxX, x);
        e.MinY = std::min(e.MinY, y);
        e.MaxY = std::max(e.MaxY, y);
    }
    return e;
}

// A vertical marker spans the wave's own load range, from its highest to its lowest value, not the
// height of the axis. SetHorizontal does the same across the stroke range.
void SetVertical(TPlanShape &s, int32_t colour, float x, const TExtent &e)
{
    s.Active = true;
    s.Colour = colour;
    s.X0 = s.X1 = x;
    s.Y0 = e.MaxY;
    s.Y1 = e.MinY;
}

void SetHorizontal(TPlanShape &s, int32_t colour, float y, const TExtent &e)
{
    s.Active = true;
    s.Colour = colour;
    s.Y0 = s.Y1 = y;
    s.X0 = e.MinX;
    s.X1 = e.MaxX;
}

// The post-judge figures on chart 1 for the current-unit series (slot).
void PlanPostJudge(TWaveDrawPlan &plan, const TWaveSlots &w, int slot)
{
    const STWAVESETTING &set = w.Setting;
    const IPostJudgeOverlay *overlay = w.Overlay();
    const VMKWAVE &wave = w.Slot[slot];
    const int n = ClampedSampleCount(wave);
    // Leaving here keeps PostJudgeDrawn false and the offset 0, so the plan carries no post-judge
    // figures.
    if (set.PostJudgeDisplay == 0 || n < 2 || !overlay)
        return;
    const TPostJudgeFigures &f = overlay->Figures();
    // The offset of the wave the figures belong to (the current-unit series), which is not always
    // the one in slot 0.
    const float off = overlay->StrokeOffset(wave);
    plan.PostJudgeDrawn = true;
    plan.StrokeOffset = off;
    const auto shown = [&set](int item) { return set.PostJudgeShown[item] != 0; };
    if (f.ZoneJudged) {
        // Each line by the item that carries its name ("Zone lower", "Zone upper").
        const int dots = std::clamp(f.ZoneDots, 0, ZONE_POINT_MAX);
        // The number of points is the smaller of the judged dots and the line's own count: 10 dots
        // with 8 stored points draw 8.
        if (shown(PJI_ZONE_LOWER))
            SetZoneLine(plan.Zone[0], f.ZoneLower, std::min(dots, ClampedPointCount(f.ZoneLower)),
                        set.PostJudgeColour[PJI_ZONE_LOWER], 0, off);
        if (shown(PJI_ZONE_UPPER))
            SetZoneLine(plan.Zone[1], f.ZoneUpper, std::min(dots, ClampedPointCount(f.ZoneUpper)),
                        set.PostJudgeColour[PJI_ZONE_UPPER], 0, off);
    }
    // Relies on the four frame items having consecutive numbers from PJI_FRAME1. A frame whose
    // item is shown but which is not in use still gets its limits, with Active false.
    for (int k = 0; k < 4; ++k) {
        const int item = PJI_FRAME1 + k;
        if (!shown(item))
            continue;
        TPlanShape &s = plan.Frame[k];
        const TPostJudgeFigures::Frame &fr = f.Frames[k];
        s.Active = fr.Used;
        s.Colour = set.PostJudgeColour[item];
        s.X0 = fr.StrokeLower + off;
        s.X1 = fr.StrokeUpper + off;
        s.Y0 = fr.LoadLower;
        s.Y1 = fr.LoadUpper;
    }
    // The markers are laid against the measured samples. With a largest stroke of 12.5 and a
    // bottom range of 0.5, the Br line stands at 12.0. A figure of 0 counts as not set and its
    // marker is left out.
    const TExtent e = ExtentOf(wave, WAVE_KIND_LOAD_STROKE, n);
    const auto colour = [&set](int item) { return set.PostJudgeColour[item]; };
    if (shown(PJI_PEAK_STROKE) && (f.BottomUsed || f.LoadRateUsed) && f.PeakStroke != 0)
        SetVertical(plan.Marker[PJ_MARKER_P], colour(PJI_PEAK_STROKE), e.MaxX, e);
    if (shown(PJI_BOTTOM_RANGE) && f.BottomUsed && f.PeakStroke != 0 && f.BottomRange != 0)
        SetVertical(plan.Marker[PJ_MARKER_BR], colour(PJI_BOTTOM_RANGE), e.MaxX - f.BottomRange, e);
    if (shown(PJI_BOTTOM_UPPER) && f.BottomUsed && f.BottomUpper != 0)
        SetHorizontal(plan.Marker[PJ_MARKER_BU], colour(PJI_BOTTOM_UPPER), f.BottomUpper, e);
    if (shown(PJI_BOTTOM_LOWER) && f.BottomUsed && f.BottomLower != 0)
        SetHorizontal(plan.Marker[PJ_MARKER_BL], colour(PJI_BOTTOM_LOWER), f.BottomLower, e);
    if (shown(PJI_ANALYSIS_POINT) && f.LoadRateUsed && f.PeakStroke != 0 && f.AnalysisPoint != 0)
        SetVertical(plan.Marker[PJ_MARKER_A], colour(PJI_ANALYSIS_POINT), f.PeakStroke - f.AnalysisPoint, e);
}
}

const char *const kPostJudgeMarkerText[PJ_MARKER_COUNT] = {"P", "Br", "Bu", "Bl", "A"};

const TGraphKind &GraphKind(int kind)
{
    return kKinds[kind >= 0 && kind < WAVE_KIND_COUNT ? kind : 0];
}

// Pages other than 1 and 2 are treated as page 0 here and in PageChartCount, so the pair always
// describes an existing range: page 2 gives charts 4 to 7.
int PageFirstChart(int page)
{
    return page == 1 ? 2 : (page == 2 ? 4 : 1);
}

int PageChartCount(int page)
{
    return page == 1 ? 2 : (page == 2 ? 4 : 1);
}

int PageOfChart(int chart)
{
    return chart <= 1 ? 0 : (chart <= 3 ? 1 : 2);
}

int32_t ChartTextColour(int32_t backColour)
{
    const uint32_t c = uint32_t(backColour);
    // The limit is strict: a component of 190 is not bright. For 0x00C8C832 red is 50 while green
    // and blue are 200, so two are bright and the text is black.
    const int bright = int((c & 0xFF) > 190) + int(((c >> 8) & 0xFF) > 190) + int(((c >> 16) & 0xFF) > 190);
    return bright >= 2 ? 0x000000 : 0xFFFFFF;
}

TWaveDrawPlan BuildWaveDrawPlan(TWaveSlots &w, const TWaveDrawRequest &r, TZoneFileReader *zoneReader)
{
    TWaveDrawPlan plan;
    const STWAVESETTING &set = w.Setting;
    const bool page0 = r.Page == 0;
    // A chart named in the request overrides the page's list. The page still matters afterwards,
    // because the current slot and the zone lines also require page 0.
    if (r.Chart >= 1 && r.Chart <= WAVE_CHART_COUNT) {
        plan.Charts.push_back(r.Chart);
    } else {
        for (int i = 0; i < PageChartCount(r.Page); ++i)
            plan.Charts.push_back(PageFirstChart(r.Page) + i);
    }

    for (int chart : plan.Charts) {
        const int kind = KindOf(r, chart);
        const TGraphKind &g = GraphKind(kind);
        for (int s = 0; s < WAVE_SLOT_COUNT; ++s) {
            const VMKWAVE &wave = w.Slot[s];
            const int n = ClampedSampleCount(wave);
            // An empty or hidden slot adds no curve, so it neither widens the run's extremes nor
            // can become the current slot.
            if (n == 0 || set.Line[s].Shown == 0)
                continue;
            TPlanCurve c;
            c.Chart = chart;
            c.Slot = s;
            c.Kind = kind;
            c.Colour = set.Line[s].Colour;
            c.Width = set.Line[s].Width;
            c.Unit = wave.Nume.Spindle;
            // Going through uint16_t keeps the number from being negative: a stored -1 becomes
            // 65535. The comparison with LoadedPostJudge below converts the same way.
            c.PostJudgeNo = int(uint16_t(wave.Nume.PJ_No));
            c.Count = n;
            c.MinY = c.MaxY = WaveChannelValue(wave, g.YChannel, 0);
            for (int i = 1; i < n; ++i) {
                const float y = WaveChannelValue(wave, g.YChannel, i);
                c.MinY = std::min(c.MinY, y);
                c.MaxY = std::max(c.MaxY, y);
            }
            plan.Curves.push_back(c);
            ++plan.DrawnCount;
            // The extremes run over the curves of all redrawn charts, so charts on the Data scale
            // share one range: curves of -2 to 50 and 0 to 80 give -2 to 80.
            plan.RunMin = std::min(plan.RunMin, c.MinY);
            plan.RunMax = std::max(plan.RunMax, c.MaxY);
            // The test for a negative CurrentSlot makes the first matching slot win when several
            // shown slots hold waves of the current unit.
            if (page0 && chart == 1 && plan.CurrentSlot < 0 && c.Unit == w.CurrentUnit)
                plan.CurrentSlot = s;
        }
    }

    const bool chart1LoadStroke = KindOf(r, 1) == WAVE_KIND_LOAD_STROKE;
    // Zone lines received with the waves (or of the zone file).
    if (page0 && chart1LoadStroke && set.PostJudgeDisplay == 0
        && (set.ZoneLowerShown != 0 || set.ZoneUpperShown != 0) && plan.DrawnCount >= 1) {
        // Source 1 takes the lines from the zone file, and without a reader w.Drawn keeps what it
        // held. Other sources copy the received pair, replacing lines an earlier redraw read from
        // a file.
        if (set.ZoneSource == 1) {
            if (zoneReader)
                zoneReader->Read(TWaveSettingFile::ZoneFilePath(set), w.Drawn);
        } else {
            w.Drawn = w.Received;
        }
        if (set.ZoneLowerShown != 0)
            SetZoneLine(plan.Zone[0], w.Drawn.Lower, ClampedPointCount(w.Drawn.Lower), set.ZoneLowerColour,
                        set.ZoneLowerWidth, 0);
        if (set.ZoneUpperShown != 0)
            SetZoneLine(plan.Zone[1], w.Drawn.Upper, ClampedPointCount(w.Drawn.Upper), set.ZoneUpperColour,
                        set.ZoneUpperWidth, 0);
    }

    // Judge range of the current unit's newest wave.
    if (set.JudgeRange == 1 && chart1LoadStroke && plan.CurrentSlot >= 0 && w.JudgeBox[0] != 0
        && w.JudgeBox[1] != 0 && w.JudgeBox[2] != 0 && w.JudgeBox[3] != 0) {
        // JudgeBox holds the two loads first and the two strokes after them, hence the crossed
        // indexes. A limit of exactly 0 means there is no box. CurrentSlot also limits this to
        // page 0, where alone it is set.
        TPlanShape &s = plan.JudgeRect;
        s.Active = true;
        s.Colour = set.Line[plan.CurrentSlot].Colour;
        s.X0 = w.JudgeBox[2];
        s.X1 = w.JudgeBox[3];
        s.Y0 = w.JudgeBox[0];
        s.Y1 = w.JudgeBox[1];
    }

    // Post-judge figures of the current unit's wave.
    if (plan.CurrentSlot >= 0 && chart1LoadStroke) {
        const int pj = int(uint16_t(w.Slot[plan.CurrentSlot].Nume.PJ_No));
        // Number 0 means no post-judge, and the loaded figures are used only if they were loaded
        // for this wave's number; otherwise figures of another setting would be laid over the
        // curve.
        if (pj != 0 && pj == w.LoadedPostJudge)
            PlanPostJudge(plan, w, plan.CurrentSlot);
    }

    for (int chart : plan.Charts) {
        TPlanScale sc;
        sc.Chart = chart;
        switch (ScaleOf(r, chart)) {
        case WAVE_SCALE_DATA:
            sc.Bottom = TAxisRule::Keep;
            sc.Left = TAxisRule::Keep;
            // RunMin and RunMax still at their start values mean that no curve was drawn; the left
            // axis then keeps its present limits instead of taking the inverted start range.
            if (plan.RunMin != 99999.0f && plan.RunMax != -99999.0f) {
                sc.Left = TAxisRule::Fixed;
                sc.LeftMax = plan.RunMax;
                sc.LeftMin = plan.RunMin;
            }
            break;
        case WAVE_SCALE_MANUAL: {
            const FCHARTSCALE &m = set.Scale[chart - 1];
            sc.Left = TAxisRule::Fixed;
            sc.LeftMax = m.YMax;
            sc.LeftMin = m.YMin;
            sc.Bottom = TAxisRule::Fixed;
            sc.BottomMax = m.XMax;
            sc.BottomMin = m.XMin;
            break;
        }
        default:
            break;
        }
        plan.Scales.push_back(sc);
    }
    return plan;
}

#pragma once
// What a redraw of the waveform window puts on its charts, worked out as data: the curves of the
// shown slots per chart, the zone lines, judge range and post-judge figures of chart 1, the
// current-unit series and each chart's scale. The window turns the plan into series and axes;
// tests read it without a screen.
#include "WaveSlots.h"
#include "ZoneFile.h"

#include <QString>

#include <vector>

// Graph kinds (items of CH%d_Gra) and the channels of their axes.
enum {
    WAVE_KIND_LOAD_TIME = 0, WAVE_KIND_LOAD_STROKE, WAVE_KIND_STROKE_TIME, WAVE_KIND_EXP1_TIME,
    WAVE_KIND_EXP2_TIME, WAVE_KIND_EXP1_STROKE, WAVE_KIND_EXP2_STROKE, WAVE_KIND_COUNT
};
// Channels: 0 load, 1 stroke, 2 time, 3 Exp1, 4 Exp2 (as TWaveUtil numbers them).
struct TGraphKind {
    const char *Text;           // "Load/Time"
    int XChannel;
    int YChannel;
    const char *Format;         // bottom axis values: "0" or "0.00"
    const char *BottomTitle;    // "Time(ms)" or "Stroke(mm)"
};
// Kind k; an index outside 0..6 gives kind 0.
const TGraphKind &GraphKind(int kind);

// Scale boxes (CH%d_Sca).
enum { WAVE_SCALE_AUTO = 0, WAVE_SCALE_DATA = 1, WAVE_SCALE_MANUAL = 2 };

// Pages and their charts: "1 CH" chart 1, "2 CH" charts 2 and 3, "4 CH" charts 4..7.
int PageFirstChart(int page);
int PageChartCount(int page);
int PageOfChart(int chart);

// Sample i of a wave on the X or Y axis of a kind (time = i x sampling interval in ms).
inline float WaveChannelValue(const VMKWAVE &w, int channel, int i)
{
    switch (channel) {
    case 0: return w.Load[i];
    case 1: return w.Stroke[i];
    case 2: return float(i * int(w.SamplingInterval));
    case 3: return w.Exp1[i];
    case 4: return w.Exp2[i];
    default: return 0.0f;
    }
}

struct TPlanCurve {
    int Chart = 0;              // 1..7
    int Slot = 0;               // 0..31: series Slot of the chart
    int Kind = 0;
    int32_t Colour = 0;         // 0x00BBGGRR
    int Width = 0;
    int Unit = 0;
    int PostJudgeNo = 0;
    int Count = 0;              // points (at most 1,000)
    float MinY = 0, MaxY = 0;
};

struct TPlanShape {
    bool Active = false;
    int32_t Colour = 0;         // pen (and text) colour
    float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// A zone-line series of chart 1: X stroke, Y load.
struct TPlanZoneLine {
    bool Drawn = false;
    int32_t Colour = 0;
    int Width = 0;
    int Count = 0;
    float X[ZONE_POINT_MAX] = {};
    float Y[ZONE_POINT_MAX] = {};
};

enum class TAxisRule { Auto, Fixed, Keep };

struct TPlanScale {
    int Chart = 0;
    TAxisRule Left = TAxisRule::Auto;
    TAxisRule Bottom = TAxisRule::Auto;
    float LeftMax = 0, LeftMin = 0;
    float BottomMax = 0, BottomMin = 0;
};

// Post-judge markers in their order and the item each belongs to.
enum { PJ_MARKER_P = 0, PJ_MARKER_BR, PJ_MARKER_BU, PJ_MARKER_BL, PJ_MARKER_A, PJ_MARKER_COUNT };
extern const char *const kPostJudgeMarkerText[PJ_MARKER_COUNT];     // "P", "Br", "Bu", "Bl", "A"

struct TWaveDrawRequest {
    int Page = 0;               // the visible page
    int Chart = 0;              // 0 the charts of the visible page, 1..7 that chart only
    int Gra[WAVE_CHART_COUNT] = {};
    int Sca[WAVE_CHART_COUNT] = {};
};

struct TWaveDrawPlan {
    std::vector<int> Charts;                // charts redrawn
    std::vector<TPlanCurve> Curves;         // in chart, then slot order
    int DrawnCount = 0;
    float RunMin = 99999.0f;
    float RunMax = -99999.0f;
    int CurrentSlot = -1;                   // slot of the current-unit series of chart 1
    TPlanZoneLine Zone[2];                  // 0 lower, 1 upper
    TPlanShape JudgeRect;
    TPlanShape Frame[4];
    TPlanShape Marker[PJ_MARKER_COUNT];
    bool PostJudgeDrawn = false;
    float StrokeOffset = 0;
    std::vector<TPlanScale> Scales;         // one per chart redrawn
};

// The redraw: reads the zone file into w.Drawn when the settings take the lines from it (through
// zoneReader; the drawn pair keeps its content when the file cannot be read).
TWaveDrawPlan BuildWaveDrawPlan(TWaveSlots &w, const TWaveDrawRequest &request, TZoneFileReader *zoneReader);

// The order of setting fixed limits, so that an axis never holds a minimum above its maximum:
// true when the minimum must be set before the maximum.
inline bool SetMinimumFirst(double presentMinimum, double newMaximum)
{
    return presentMinimum > newMaximum;
}

// The chart's text colour on a back colour (0x00BBGGRR): black when at least two of red, green
// and blue are above 190, else white (as 0x00BBGGRR).
int32_t ChartTextColour(int32_t backColour);

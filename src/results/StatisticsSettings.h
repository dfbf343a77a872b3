#pragma once
// What the statistics window keeps besides its record: the chart settings FSTATISTICSSET, the
// remembered reference values per item, their keys in Forms.din, the settings dialog's rules, and
// the charts' points and axis ranges as pure functions of the record.
#include "Statistics.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

class TMemIniFile;

#pragma pack(push, 1)
struct FSTATISTICSSET {
    int32_t HistogramLineColor;    // colours: 0x00BBGGRR
    int32_t HistogramBackColor;
    int32_t HistogramFontColor;
    float HistogramWidth;
    int32_t Reserved;
    int32_t QCLineColor;
    int32_t QCBackColor;
    int32_t QCFontColor;
    int32_t Interval;
    int32_t Count;                 // number of cases per subgroup
};
#pragma pack(pop)
static_assert(sizeof(FSTATISTICSSET) == 40);
static_assert(offsetof(FSTATISTICSSET, HistogramWidth) == 12);
static_assert(offsetof(FSTATISTICSSET, QCLineColor) == 20);
static_assert(offsetof(FSTATISTICSSET, Count) == 36);

constexpr int32_t STATISTICS_COLOUR_AQUA = 16776960;
constexpr int32_t STATISTICS_COLOUR_YELLOW = 65535;

FSTATISTICSSET DefaultStatisticsSet();
// Mode 0 reads the keys (Histogram_*, QC_*, Interval, Count) of the section, mode 1 writes them.
void ReadWriteStatisticsSet(TMemIniFile &ini, const QString &section, FSTATISTICSSET &set, int mode);

// A stored colour (red in the low byte) as 0xRRGGBB, and back.
uint32_t StatisticsColourToRgb(int32_t colour);
int32_t StatisticsColourFromRgb(uint32_t rgb);

// The remembered limits, pair i for item i (16 pairs; items use the first 14).
struct TReferenceValues {
    float Min[16] {};
    float Max[16] {};
};
// Mode 0 reads ReferenceValue%d_Min / _Max (n = 1..16), mode 1 writes them.
void ReadWriteReferenceValues(TMemIniFile &ini, const QString &section, TReferenceValues &values, int mode);

// The settings dialog's subgroup rule after one of the two was typed: a Number of cases above
// Interval raises Interval to it; an Interval below Number of cases lowers Number of cases.
void ApplySubgroupRule(int &interval, int &cases, bool casesTyped);

// ---- chart geometry ----

struct TChartPoint {
    double x = 0;
    double y = 0;
};
struct TAxisRange {
    double min = 0;
    double max = 0;
};

// Histogram: stairs from the left axis at 0, one point per class (at most 1,000), a last point at
// the right limit; axes: left 0..1.1 x the largest class count (0..11 when none), bottom the limits.
std::vector<TChartPoint> HistogramPoints(const STSTATISTICS &record, float width);
TAxisRange HistogramLeftAxis(const STSTATISTICS &record);
TAxisRange HistogramBottomAxis(const STSTATISTICS &record);
// X-bar chart: one point per subgroup mean from 0; left axis the limits, bottom 0..subgroups
// (0..10 when none).
std::vector<TChartPoint> XBarPoints(const STSTATISTICS &record);
TAxisRange XBarLeftAxis(const STSTATISTICS &record);
TAxisRange XBarBottomAxis(const STSTATISTICS &record);
// R chart: one point per subgroup range; left axis smallest..largest range, with a span of 1 on
// either side when all ranges are equal; the mean of the ranges for its Average line.
std::vector<TChartPoint> RPoints(const STSTATISTICS &record);
TAxisRange RLeftAxis(const STSTATISTICS &record);
TAxisRange RBottomAxis(const STSTATISTICS &record);
float MeanRange(const STSTATISTICS &record);

// Order of setting a fixed axis range: true when the minimum is to be set first (the current
// minimum lies above the new maximum), so the limits never cross on the way.
bool AxisMinimumFirst(double currentMin, double newMax);
// A scrolled histogram's left axis: back to start at 0 with its span when it fell below 0.
TAxisRange ClampHistogramScroll(TAxisRange left);

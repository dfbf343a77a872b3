/*
 * Moves the chart settings and reference limits between structs and ini keys, and turns a
 * statistics record into the points and axis ranges of the charts. Each ReadWrite function uses
 * one key list for both directions: mode 0 loads and any other mode saves. The chart functions
 * only read the record and keep no state, so they can be called in any order. They clamp the
 * record's class and subgroup counts before indexing its arrays, and replace a span that is empty
 * with one that can be drawn.
 */
#include "StatisticsSettings.h"

#include "IniFile.h"

#include <algorithm>
#include <cmath>

// The empty braces zero the whole struct first, so Reserved, which is not assigned here, is 0.
FSTATISTICSSET DefaultStatisticsSet()
{
    FSTATISTICSSET s {};
    s.HistogramLineColor = STATISTICS_COLOUR_AQUA;
    s.HistogramBackColor = 0;
    s.HistogramFontColor = STATISTICS_COLOUR_YELLOW;
    s.HistogramWidth = STATISTICS_WIDTH_DEFAULT;
    s.QCLineColor = STATISTICS_COLOUR_AQUA;
    s.QCBackColor = 0;
    s.QCFontColor = STATISTICS_COLOUR_YELLOW;
    s.Interval = 5;
    s.Count = 3;
    return s;
}

void ReadWriteStatisticsSet(TMemIniFile &ini, const QString &section, FSTATISTICSSET &s, int mode)
{
    const auto key = [](const char *k) { return QLatin1String(k); };
    if (mode == 0) {
        const FSTATISTICSSET d = DefaultStatisticsSet();
        // Copying the full defaults also sets Reserved, which has no key. Each read below then
        // falls back to its own default when the key is absent.
        s = d;
        s.HistogramLineColor = ini.ReadInteger(section, key("Histogram_LineColor"), d.HistogramLineColor);
        s.HistogramBackColor = ini.ReadInteger(section, key("Histogram_BackColor"), d.HistogramBackColor);
        s.HistogramFontColor = ini.ReadInteger(section, key("Histogram_FontColor"), d.HistogramFontColor);
        s.HistogramWidth = float(ini.ReadFloat(section, key("Histogram_Width"), double(d.HistogramWidth)));
        s.QCLineColor = ini.ReadInteger(section, key("QC_LineColor"), d.QCLineColor);
        s.QCBackColor = ini.ReadInteger(section, key("QC_BackColor"), d.QCBackColor);
        s.QCFontColor = ini.ReadInteger(section, key("QC_FontColor"), d.QCFontColor);
        s.Interval = ini.ReadInteger(section, key("Interval"), d.Interval);
        s.Count = ini.ReadInteger(section, key("Count"), d.Count);
        return;
    }
    ini.WriteInteger(section, key("Histogram_LineColor"), s.HistogramLineColor);
    ini.WriteInteger(section, key("Histogram_BackColor"), s.HistogramBackColor);
    ini.WriteInteger(section, key("Histogram_FontColor"), s.HistogramFontColor);
    ini.WriteFloat(section, key("Histogram_Width"), double(s.HistogramWidth));
    ini.WriteInteger(section, key("QC_LineColor"), s.QCLineColor);
    ini.WriteInteger(section, key("QC_BackColor"), s.QCBackColor);
    ini.WriteInteger(section, key("QC_FontColor"), s.QCFontColor);
    ini.WriteInteger(section, key("Interval"), s.Interval);
    ini.WriteInteger(section, key("Count"), s.Count);
}

uint32_t StatisticsColourToRgb(int32_t colour)
{
    const uint32_t c = uint32_t(colour);
    // Swaps the low and third bytes, keeps the middle one and drops the top one.
    // STATISTICS_COLOUR_AQUA, 0x00FFFF00, becomes 0x00FFFF.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

int32_t StatisticsColourFromRgb(uint32_t rgb)
{
    // The same swap undoes itself, so a 24-bit colour survives the round trip: 0x00FFFF gives
    // 0x00FFFF00 again.
    return int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

void ReadWriteReferenceValues(TMemIniFile &ini, const QString &section, TReferenceValues &v, int mode)
{
    // Keys count from 1 and the arrays from 0, so ReferenceValue16 lands in element 15.
    for (int n = 1; n <= 16; ++n) {
        const QString minKey = QStringLiteral("ReferenceValue%1_Min").arg(n);
        const QString maxKey = QStringLiteral("ReferenceValue%1_Max").arg(n);
        if (mode == 0) {
            v.Min[n - 1] = float(ini.ReadFloat(section, minKey, 0.0));
            v.Max[n - 1] = float(ini.ReadFloat(section, maxKey, 0.0));
        } else {
            ini.WriteFloat(section, minKey, double(v.Min[n - 1]));
            ini.WriteFloat(section, maxKey, double(v.Max[n - 1]));
        }
    }
}

void ApplySubgroupRule(int &interval, int &cases, bool casesTyped)
{
    // With interval 5 and cases 8, typing cases gives 8 and 8, while typing interval gives 5 and
    // 5. The value just typed is the one that stays.
    if (casesTyped) {
        if (interval < cases)
            interval = cases;
    } else if (cases > interval) {
        cases = interval;
    }
}

// ---- chart geometry ----

TAxisRange HistogramLeftAxis(const STSTATISTICS &r)
{
    // A largest count of 20 gives a top of 22, leaving room above the highest stair.
    return {0.0, r.LargestClassCount == 0 ? 11.0 : 1.1 * r.LargestClassCount};
}

namespace {
// Equal limits (0 and 0) still give an axis to draw on.
TAxisRange LimitsAxis(const STSTATISTICS &r)
{
    // The negated test also catches reversed limits: 5 and 3 give 4..6, centred on RefMin.
    if (!(r.RefMax > r.RefMin))
        return {double(r.RefMin) - 1.0, double(r.RefMin) + 1.0};
    return {double(r.RefMin), double(r.RefMax)};
}
}

TAxisRange HistogramBottomAxis(const STSTATISTICS &r)
{
    return LimitsAxis(r);
}

std::vector<TChartPoint> HistogramPoints(const STSTATISTICS &r, float width)
{
    const TAxisRange bottom {double(r.RefMin), double(r.RefMax)};
    const int classes = std::clamp(r.Classes, 0, STATISTICS_CLASS_MAX);
    const double w = double(ClampClassWidth(width));
    std::vector<TChartPoint> points;
    points.reserve(size_t(classes) + 2);
    // With no classes, this point and the closing one form a flat line at zero between the limits.
    if (classes == 0)
        points.push_back({bottom.min, 0.0});
    // Point i sits at the lower edge of its class: width 0.5 from limit 2 gives 2.0, 2.5, 3.0.
    for (int i = 0; i < classes; ++i)
        points.push_back({i * w + bottom.min, double(r.Histogram[i])});
    points.push_back({bottom.max, 0.0});
    return points;
}

std::vector<TChartPoint> XBarPoints(const STSTATISTICS &r)
{
    const int n = std::clamp(r.Subgroups, 0, STATISTICS_SUBGROUP_MAX);
    std::vector<TChartPoint> points(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        points[size_t(j)] = {double(j), double(r.SubgroupMean[j])};
    return points;
}

TAxisRange XBarLeftAxis(const STSTATISTICS &r)
{
    return LimitsAxis(r);
}

TAxisRange XBarBottomAxis(const STSTATISTICS &r)
{
    const int n = std::clamp(r.Subgroups, 0, STATISTICS_SUBGROUP_MAX);
    return {0.0, n == 0 ? 10.0 : double(n)};
}

std::vector<TChartPoint> RPoints(const STSTATISTICS &r)
{
    const int n = std::clamp(r.Subgroups, 0, STATISTICS_SUBGROUP_MAX);
    std::vector<TChartPoint> points(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        points[size_t(j)] = {double(j), double(r.SubgroupRange[j])};
    return points;
}

TAxisRange RLeftAxis(const STSTATISTICS &r)
{
    const int n = std::clamp(r.Subgroups, 0, STATISTICS_SUBGROUP_MAX);
    // Without this return the loop's starting values would come out as the axis.
    if (n == 0)
        return {0.0, 1.0};
    // Each start lies at the far end, so the first range replaces both. Ranges 0.2 and 0.5 give
    // 0.2..0.5; a single 0.3 gives -0.7..1.3.
    float lo = 99999.0f, hi = -99999.0f;
    for (int j = 0; j < n; ++j) {
        lo = std::min(lo, r.SubgroupRange[j]);
        hi = std::max(hi, r.SubgroupRange[j]);
    }
    // Equal ranges still get an axis to draw on.
    if (!(hi > lo))
        return {double(lo) - 1.0, double(hi) + 1.0};
    return {double(lo), double(hi)};
}

TAxisRange RBottomAxis(const STSTATISTICS &r)
{
    return XBarBottomAxis(r);
}

float MeanRange(const STSTATISTICS &r)
{
    const int n = std::clamp(r.Subgroups, 0, STATISTICS_SUBGROUP_MAX);
    if (n == 0)
        return 0;
    double sum = 0;
    for (int j = 0; j < n; ++j)
        sum += r.SubgroupRange[j];
    return float(sum / n);
}

bool AxisMinimumFirst(double currentMin, double newMax)
{
    // Going from 20..30 to 0..10, 20 > 10 puts the minimum first. From 0..10 to 20..30 the maximum
    // goes first, passing through 0..30.
    return currentMin > newMax;
}

TAxisRange ClampHistogramScroll(TAxisRange left)
{
    // A range of -3..19 becomes 0..22.
    if (left.min < 0)
        return {0.0, left.max - left.min};
    return left;
}

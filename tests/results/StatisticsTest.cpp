// Statistics of a day's results without a screen: the accumulator against hand-computed values,
// the statistics file, the source filter on a small day file, and varomek-resultsctl stats.
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "IniFile.h"
#include "NumeFilter.h"
#include "SettingBundle.h"
#include "Statistics.h"
#include "StatisticsSettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <cstring>
#include <vector>

namespace {

// Checks the statistics of a day's results: the sums, sigma, classes and subgroups, the values and
// chart points derived from them, the record's file, and the filter that picks rows from a day
// file. Values go one by one into an accumulator between Begin and Finish, which fills an
// STSTATISTICS record; deriving, printing, charting and saving then work from that record.
// Accumulate does this for a plain list and stops at the first false from Add. The filter tests
// run the same calculation over stored rows, and the last test compares the tool's printed output
// with the accumulator's figures.
STSTATISTICS Accumulate(const std::vector<float> &values, TStatisticsInputs in)
{
    STSTATISTICS r;
    TStatisticsAccumulator acc;
    acc.Begin(r, in);
    for (float v : values)
        if (!acc.Add(v))
            break;
    acc.Finish();
    return r;
}

// Item, target, interval and cases keep their defaults. Tests below count on them: item 0,
// interval 5 and 3 cases.
TStatisticsInputs Inputs(float refMin, float refMax, float width = 0.5f)
{
    TStatisticsInputs in;
    in.refMin = refMin;
    in.refMax = refMax;
    in.width = width;
    return in;
}

// The twelve values, their sum 123.1: mean 10.258333, sample sigma 0.431611 (by hand).
const std::vector<float> kTwelve = {10.0f, 10.4f, 11.0f, 9.5f, 10.2f, 10.8f, 10.1f, 10.6f, 10.5f, 9.9f, 9.8f, 10.3f};

TEST(StatisticsAccumulator, TwelveValuesGiveTheHandComputedFigures)
{
    const STSTATISTICS r = Accumulate(kTwelve, Inputs(9.0f, 12.0f));
    EXPECT_EQ(r.Count, 12);
    // The inputs are floats, and 10.4f is not exactly 10.4, so sums and means are compared with a
    // tolerance. Minimum and maximum are input values unchanged and are compared as floats.
    EXPECT_NEAR(r.Sum, 123.1, 1e-5);
    EXPECT_FLOAT_EQ(r.Minimum, 9.5f);
    EXPECT_FLOAT_EQ(r.Maximum, 11.0f);
    EXPECT_NEAR(r.Mean, 10.258333, 1e-5);
    EXPECT_NEAR(r.Sigma, 0.431611, 1e-5);

    // Cp = 3 / ks; Cpk from the nearer limit (the lower one): (mean - 9) / (ks / 2).
    const struct {
        int k;
        double cp, cpk, ratio;
    } derived[] = {{3, 2.316902, 1.943624, 0.126222}, {6, 1.158451, 0.971812, 0.252445}};
    for (const auto &d : derived) {
        // The ratio is k sigma over the mean: 3 * 0.431611 / 10.258333 = 0.126222. Going from k =
        // 3 to k = 6 doubles it and halves cp and cpk.
        const TStatisticsDerived got = DeriveStatistics(r, d.k);
        EXPECT_NEAR(got.cp, d.cp, 1e-4) << d.k;
        EXPECT_NEAR(got.cpk, d.cpk, 1e-4) << d.k;
        EXPECT_NEAR(got.ratio, d.ratio, 1e-5) << d.k;
    }
    // Switching k needs no new calculation: the texts come from the same record.
    EXPECT_EQ(StatisticsResultTexts(r, 3),
              QStringList({"9.50", "11.00", "10.26", "0.432", "2.317", "1.944", "0.126", "12"}));
    // The texts stand in a fixed order: minimum, maximum, mean, sigma, cp, cpk, ratio, count.
    // Later tests pick them by position, so a new text in between would shift those checks.
    EXPECT_EQ(StatisticsResultTexts(r, 6),
              QStringList({"9.50", "11.00", "10.26", "0.432", "1.158", "0.972", "0.252", "12"}));

    // 9..12 by 0.5: seven classes, each value in the class that starts at or below it.
    EXPECT_EQ(r.Classes, 7);
    // The count of classes is (12 - 9) / 0.5 + 1 = 7; the extra one starts at the upper limit
    // itself. Class 1 runs from 9.5 to below 10 and takes 9.5, 9.9 and 9.8. Class 2 takes the five
    // values from 10.0 to 10.4, which makes it the largest.
    const uint16_t classes[7] = {0, 3, 5, 3, 1, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(r.Histogram[i], classes[i]) << "class " << i;
    EXPECT_EQ(r.LargestClassCount, 5);

    // Interval 5, 3 cases: rows 1-3 and 6-8; rows 11 and 12 start a third that never fills.
    EXPECT_EQ(r.Subgroups, 2);
    // A subgroup takes the first 3 rows of every 5, so rows 4, 5, 9 and 10 belong to none. This
    // makes the order of kTwelve part of the expected result.
    EXPECT_NEAR(r.SubgroupMean[0], (10.0 + 10.4 + 11.0) / 3, 1e-5);
    EXPECT_NEAR(r.SubgroupRange[0], 1.0, 1e-5);
    EXPECT_NEAR(r.SubgroupMean[1], (10.8 + 10.1 + 10.6) / 3, 1e-5);
    EXPECT_NEAR(r.SubgroupRange[1], 0.7, 1e-5);
    // The unfinished third subgroup leaves no partial mean behind.
    EXPECT_EQ(r.SubgroupMean[2], 0.0f);
}

TEST(StatisticsAccumulator, FewOrEqualValuesDeriveNothing)
{
    // One value: no mean, sigma or derived value.
    STSTATISTICS one = Accumulate({10.0f}, Inputs(9.0f, 12.0f));
    EXPECT_EQ(one.Count, 1);
    EXPECT_EQ(one.Mean, 0.0f);
    EXPECT_EQ(one.Sigma, 0.0f);
    // mid(2, 5) takes the mean up to the ratio. They read as zeros and not as empty texts, since
    // the limits 9 and 12 are sound; an empty text is kept for limits that make no range.
    EXPECT_EQ(StatisticsResultTexts(one, 3).mid(2, 5), QStringList({"0.00", "0.000", "0.000", "0.000", "0.000"}));

    // Equal values whose squares do not add up exactly: sigma 0, never NaN, so nothing derived.
    for (float v : {0.1f, 10.3f, 4567.89f, -0.7f}) {
        const STSTATISTICS r = Accumulate(std::vector<float>(1000, v), Inputs(-9999.0f, 9999.0f));
        EXPECT_EQ(r.Sigma, 0.0f) << v;
        EXPECT_FALSE(std::isnan(r.Sigma));
        // With sigma 0, cp and cpk would divide by zero, so the derived values are 0 instead of
        // infinity.
        const TStatisticsDerived d = DeriveStatistics(r, 3);
        EXPECT_EQ(d.cp, 0.0f);
        EXPECT_EQ(d.cpk, 0.0f);
        EXPECT_EQ(d.ratio, 0.0f);
    }

    // Rounding that leaves the variance below 0 gives 0 too.
    STSTATISTICS r {};
    r.Count = 3;
    r.Sum = 3.0;
    r.SumSquares = 3.0 - 1e-12;
    // The mean is 1 and the squares fall 1e-12 short of 3, so the variance comes out just below 0
    // and a bare square root would be NaN. Minimum and maximum differ on purpose here: the zero
    // cannot come from a test for equal values.
    r.Minimum = 0.9f;
    r.Maximum = 1.1f;
    StatisticsMeanSigma(r);
    EXPECT_EQ(r.Sigma, 0.0f);

    // No row: the start values show.
    const STSTATISTICS none = Accumulate({}, Inputs(0, 1));
    // The start values lie far outside on the opposite side, the minimum at 99999 and the maximum
    // at -99999, so that the first value added replaces both.
    EXPECT_EQ(StatisticsResultTexts(none, 3),
              QStringList({"99999.00", "-99999.00", "0.00", "0.000", "0.000", "0.000", "0.000", "0"}));
}

// Cp and Cpk only against limits that make a range: never the figures of 0 and 0.
TEST(StatisticsAccumulator, CapabilityIsShownOnlyForLimitsWithTheMaximumAboveTheMinimum)
{
    // Besides a good pair, the limits are both zero, equal, reversed, infinite and NaN. NaN needs
    // its own case because every ordered comparison with it is false.
    const struct {
        float min, max;
        bool shown;
    } kLimits[] = {{9.0f, 12.0f, true}, {0, 0, false}, {10.0f, 10.0f, false}, {12.0f, 9.0f, false},
                   {-1.0f, std::numeric_limits<float>::infinity(), false}, {std::nanf(""), 12.0f, false}};
    for (const auto &c : kLimits) {
        STSTATISTICS r = Accumulate(kTwelve, Inputs(9.0f, 12.0f));
        // The limits are replaced after the calculation, so the sums stay those of 9 to 12 and
        // only what depends on the limits may change: cp and cpk go empty while the ratio, which
        // uses no limit, remains.
        r.RefMin = c.min;
        r.RefMax = c.max;
        EXPECT_EQ(StatisticsLimitsSound(c.min, c.max), c.shown) << c.min << " " << c.max;
        const QStringList texts = StatisticsResultTexts(r, 3);
        EXPECT_EQ(texts.mid(0, 4), QStringList({"9.50", "11.00", "10.26", "0.432"})) << c.min << " " << c.max;
        EXPECT_EQ(texts[4].isEmpty(), !c.shown) << c.min << " " << c.max;
        EXPECT_EQ(texts[5].isEmpty(), !c.shown) << c.min << " " << c.max;
        EXPECT_EQ(texts.mid(6), QStringList({"0.126", "12"}));
    }
}

TEST(StatisticsAccumulator, ClassesOnTheirBounds)
{
    // Limits 0 and 0: one class, only 0 counts.
    STSTATISTICS r = Accumulate({0.0f, 0.01f, -0.01f, 0.0f}, Inputs(0, 0));
    // The limits are applied before the class is looked up. By class width alone 0.01 would fall
    // into class 0, which reaches up to 0.5, and the count would be 3.
    EXPECT_EQ(r.Classes, 1);
    EXPECT_EQ(r.Histogram[0], 2);
    EXPECT_EQ(r.Histogram[1], 0);

    // The upper limit lands in the last class; one just above lands nowhere.
    r = Accumulate({10.0f, 10.01f, std::nextafter(10.0f, 11.0f)}, Inputs(5.0f, 10.0f));
    EXPECT_EQ(r.Classes, 11);
    // The next float above 10 would round to 10.00 in hundredths, yet it is left out: the limit is
    // compared with the value as it is, and rounding serves only to find the class.
    EXPECT_EQ(r.Histogram[10], 1);
    EXPECT_EQ(r.LargestClassCount, 1);
    // Values outside the limits miss the histogram but still count, so the class counts may add up
    // to less than Count.
    EXPECT_EQ(r.Count, 3);

    // 0..1 by 0.1: eleven classes, each tenth in its own class (0.7 in class 7).
    r = Accumulate({0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}, Inputs(0.0f, 1.0f, 0.1f));
    // Dividing 0.7f by 0.1f gives about 6.9999998, which cut to a whole number would be class 6.
    // Taking both in whole steps of a hundredth gives 70 / 10 = 7.
    EXPECT_EQ(r.Classes, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(r.Histogram[i], 1) << "class " << i;
    // Values of seven significant digits are taken at the item's step (hundredths, Cycle_time
    // thousandths), not rounded into the next class.
    const struct {
        // The value is rounded to its step before the division. 40000.49f is stored as about
        // 40000.488; in hundredths it is 49 steps above 40000, and at 50 steps a class it stays in
        // class 0, while 40000.5 opens class 1.
        float v, min, width;
        int cls;
        // Item 7 is taken in thousandths. 1500.996 is then 99.6 widths above 1500 and lands in
        // class 99; in hundredths it would become 1501.00 and land in class 100.
        int item = 0;
    } bounds[] = {
        {0.7f, 0.0f, 0.1f, 7},   {0.69f, 0.0f, 0.1f, 6},  {-1.5f, -2.0f, 0.25f, 2}, {9999.99f, -9999.99f, 0.01f, 1999998},
        {12.35f, 12.0f, 0.05f, 7}, {1.0f, 0.0f, 0.3f, 3}, {0.3f, 0.0f, 0.3f, 1},
        {40000.49f, 40000.0f, 0.5f, 0}, {40000.5f, 40000.0f, 0.5f, 1},
        {1500.996f, 1500.0f, 0.01f, 99, 7}, {1501.0f, 1500.0f, 0.01f, 100, 7}, {1234.999f, 1000.0f, 1.0f, 234, 7},
    };
    for (const auto &b : bounds)
        EXPECT_EQ(StatisticsClassOf(b.v, b.min, b.width, b.item), b.cls)
            << b.v << " from " << b.min << " by " << b.width << " item " << b.item;
    // In hundredths 1999.999 would turn into 2000.00, class 1000, which is beyond the counted
    // ones. The item has to reach the accumulator for the value to be kept in class 999.
    TStatisticsInputs cycle = Inputs(1000.0f, 2000.0f, 1.0f);
    cycle.item = 7;
    r = Accumulate({1999.999f, 2000.0f}, cycle);
    EXPECT_EQ(r.Histogram[999], 1);                 // the last counted class, not none
    EXPECT_EQ(r.LargestClassCount, 1);              // 2000 is class 1,000: not counted
    EXPECT_EQ(r.Classes, 1001);

    // Classes beyond the 1,000th are not counted; the number of classes is kept.
    r = Accumulate({0.5f, 1999.0f}, Inputs(0.0f, 2000.0f, 1.0f));
    EXPECT_EQ(r.Classes, 2001);
    EXPECT_EQ(r.Histogram[0], 1);
    // Only 0.5 is in a counted class. 1999 belongs to class 1999, and adding it must not write
    // past the end of the histogram.
    EXPECT_EQ(r.LargestClassCount, 1);
    // The chart gets the 1,000 counted classes and one closing point, not 2,001 classes.
    EXPECT_EQ(HistogramPoints(r, 1.0f).size(), size_t(1001));

    // A class width from a hand-edited file is taken at the nearest bound.
    EXPECT_EQ(ClampClassWidth(0.0f), 0.01f);
    EXPECT_EQ(ClampClassWidth(-3.0f), 0.01f);
    EXPECT_EQ(ClampClassWidth(20000.0f), 9999.99f);
    // The width 0 is raised to 0.01 here too, before it divides: 1 / 0.01 + 1 = 101 classes.
    EXPECT_EQ(StatisticsClassCount(0.0f, 1.0f, 0.0f), 101);
}

TEST(StatisticsAccumulator, CountsSaturateAndTargetTakesTheOldest)
{
    const STSTATISTICS r = Accumulate(std::vector<float>(70000, 1.0f), Inputs(0.0f, 2.0f));
    EXPECT_EQ(r.Count, 70000);
    // A class count has 16 bits. It stops at 65535, where wrapping round would leave 70000 - 65536
    // = 4464 and make a full class look small.
    EXPECT_EQ(r.Histogram[2], 65535);
    EXPECT_EQ(r.LargestClassCount, 65535);
    // A histogram that stopped counting adds up to less than Count, 65535 against 70000. The check
    // must accept that, or a large day's file could be saved but not loaded.
    EXPECT_TRUE(StatisticsRecordSound(r));

    std::vector<float> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(float(i));
    TStatisticsInputs in = Inputs(0, 100);
    in.target = 10;
    const STSTATISTICS ten = Accumulate(hundred, in);
    // The target takes the first values fed in, 0 to 9, so the maximum is 9 and the mean 45 / 10 =
    // 4.5.
    EXPECT_EQ(ten.Count, 10);
    EXPECT_EQ(ten.Maximum, 9.0f);
    EXPECT_NEAR(ten.Mean, 4.5, 1e-6);

    // A text that is no positive number means no practical limit, given as 99999.
    EXPECT_EQ(StatisticsTarget(QStringLiteral("ALL")), 99999);
    EXPECT_EQ(StatisticsTarget(QStringLiteral("0")), 99999);
    EXPECT_EQ(StatisticsTarget(QStringLiteral("x1")), 99999);
    EXPECT_EQ(StatisticsTarget(QStringLiteral("250")), 250);

    // At most 500 subgroups are kept.
    TStatisticsInputs sub = Inputs(0, 10);
    sub.interval = 2;
    sub.cases = 2;
    // 2000 values at one subgroup for every 2 would make 1000; those after the 500th are dropped.
    EXPECT_EQ(Accumulate(std::vector<float>(2000, 1.0f), sub).Subgroups, 500);
}

TEST(StatisticsCharts, PointsAndAxes)
{
    STSTATISTICS r = Accumulate(kTwelve, Inputs(9.0f, 12.0f));
    const auto h = HistogramPoints(r, 0.5f);
    // Seven classes give seven points, and an eighth at the upper limit with height 0 brings the
    // outline back down to the axis.
    ASSERT_EQ(h.size(), size_t(8));
    EXPECT_DOUBLE_EQ(h[1].x, 9.5);
    EXPECT_DOUBLE_EQ(h[2].y, 5);
    EXPECT_DOUBLE_EQ(h[7].x, 12.0);
    EXPECT_DOUBLE_EQ(h[7].y, 0);
    // The axis ends a tenth above the largest class: 5 * 1.1 = 5.5.
    EXPECT_DOUBLE_EQ(HistogramLeftAxis(r).max, 5.5);
    EXPECT_EQ(XBarPoints(r).size(), size_t(2));
    EXPECT_DOUBLE_EQ(XBarBottomAxis(r).max, 2);
    // The R axis runs from the smallest to the largest subgroup range, here 0.7 to 1.0. Their mean
    // is 0.85.
    EXPECT_NEAR(RLeftAxis(r).min, 0.7, 1e-6);
    EXPECT_NEAR(RLeftAxis(r).max, 1.0, 1e-6);
    EXPECT_NEAR(MeanRange(r), 0.85, 1e-6);

    // Equal ranges still span the R axis; no subgroups give the X-bar chart 0..10.
    r.SubgroupRange[1] = r.SubgroupRange[0];
    const TAxisRange equal = RLeftAxis(r);
    // An axis whose minimum equals its maximum has no length to draw on, so the function must
    // widen it.
    EXPECT_LT(equal.min, equal.max);
    STSTATISTICS empty {};
    EXPECT_DOUBLE_EQ(XBarBottomAxis(empty).max, 10);
    EXPECT_DOUBLE_EQ(HistogramLeftAxis(empty).max, 11);
    ASSERT_EQ(HistogramPoints(empty, 0.5f).size(), size_t(2));

    EXPECT_TRUE(AxisMinimumFirst(50, 10));
    EXPECT_FALSE(AxisMinimumFirst(0, 10));
    // Scrolling below 0 moves the whole window and keeps its span of 10: -3 to 7 becomes 0 to 10,
    // not 0 to 7.
    const TAxisRange scrolled = ClampHistogramScroll({-3, 7});
    EXPECT_DOUBLE_EQ(scrolled.min, 0);
    EXPECT_DOUBLE_EQ(scrolled.max, 10);

    int interval = 5, cases = 8;
    // Cases may not exceed the interval, or subgroups would overlap. The flag tells which of the
    // two gives way: true raises the interval from 5 to 8, false lowers the cases from 8 to 4.
    ApplySubgroupRule(interval, cases, true);
    EXPECT_EQ(interval, 8);
    interval = 4;
    ApplySubgroupRule(interval, cases, false);
    EXPECT_EQ(cases, 4);
    EXPECT_EQ(StatisticsColourToRgb(STATISTICS_COLOUR_AQUA), 0x00FFFFu);
    EXPECT_EQ(StatisticsColourToRgb(STATISTICS_COLOUR_YELLOW), 0xFFFF00u);
    // The stored colour has red and blue in swapped places, so 0x123456 becomes 0x563412 and the
    // middle byte stays.
    EXPECT_EQ(StatisticsColourFromRgb(0x123456), 0x563412);
}

// ---- statistics files ----

struct StatisticsFile : ::testing::Test {
    QTemporaryDir dir;
    QString File(const char *name) { return dir.filePath(QLatin1String(name)); }
    bool Write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // True only if every byte was taken, so a short write fails the test at its cause and not
        // later in a load.
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // The file is the record's memory image, as the round trip below shows. Moving or resizing a
    // field of STSTATISTICS therefore changes the file format.
    QByteArray Bytes(const STSTATISTICS &r) { return QByteArray(reinterpret_cast<const char *>(&r), sizeof r); }
};

TEST_F(StatisticsFile, RoundTripsByteForByteAndTakesTheFirstBytes)
{
    STSTATISTICS r = Accumulate(kTwelve, Inputs(9.0f, 12.0f));
    r.Reserved0[7] = 0x5A;      // reserved bytes travel as they are
    ASSERT_TRUE(SaveStatisticsFile(File("a.dss"), r));
    QFile f(File("a.dss"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Bytes(r));
    STSTATISTICS back;
    ASSERT_TRUE(LoadStatisticsFile(File("a.dss"), back));
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

    // Bytes after the record are ignored, so a longer file loads with the same result.
    ASSERT_TRUE(Write(File("long.dss"), Bytes(r) + QByteArray(1, '\x7F')));
    ASSERT_TRUE(LoadStatisticsFile(File("long.dss"), back));
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

    ASSERT_TRUE(Write(File("short.dss"), Bytes(r).left(STATISTICS_FILE_SIZE - 1)));
    EXPECT_FALSE(LoadStatisticsFile(File("short.dss"), back));
    // `back` was filled by the loads before, so zeros here show that a refused file clears the
    // record and leaves no old figures.
    EXPECT_EQ(back.Count, 0);
    EXPECT_EQ(back.Sum, 0.0);
    EXPECT_FALSE(LoadStatisticsFile(File("missing.dss"), back));
}

TEST_F(StatisticsFile, RefusesRecordsNoCalculationMade)
{
    const STSTATISTICS good = Accumulate(kTwelve, Inputs(9.0f, 12.0f));
    STSTATISTICS back;
    // Each case spoils one rule of a good record. The 900 in a class is also set as the largest
    // count, so that record agrees with itself and can fail only against its Count of 12. The last
    // one claims 4 where the largest class holds 5.
    const struct {
        const char *what;
        void (*spoil)(STSTATISTICS &);
    } cases[] = {
        {"item 99", [](STSTATISTICS &r) { r.Item = 99; }},
        {"item -1", [](STSTATISTICS &r) { r.Item = -1; }},
        {"600 subgroups", [](STSTATISTICS &r) { r.Subgroups = 600; }},
        {"negative count", [](STSTATISTICS &r) { r.Count = -5; }},
        {"classes beyond the count", [](STSTATISTICS &r) { r.Histogram[3] = 900; r.LargestClassCount = 900; }},
        {"largest count not among the classes", [](STSTATISTICS &r) { r.LargestClassCount = 4; }},
    };
    for (const auto &c : cases) {
        STSTATISTICS r = good;
        c.spoil(r);
        // Saving writes even a spoiled record. The checks sit in the load, which has to cope with
        // whatever a file holds.
        ASSERT_TRUE(SaveStatisticsFile(File("bad.dss"), r));
        EXPECT_FALSE(LoadStatisticsFile(File("bad.dss"), back)) << c.what;
        EXPECT_EQ(back.Item, 0) << c.what;
        EXPECT_EQ(back.Count, 0) << c.what;
    }
    // The record of a cleared window is sound.
    STSTATISTICS cleared;
    // Count is 0 here and the item and limits are set, so the check may not demand at least one
    // value.
    ClearStatistics(cleared, 13, -1.0f, 1.0f);
    ASSERT_TRUE(SaveStatisticsFile(File("clear.dss"), cleared));
    EXPECT_TRUE(LoadStatisticsFile(File("clear.dss"), back));
    EXPECT_EQ(back.Item, 13);
}

// The display-setting bundle shares the extension; it is no statistics file.
class BundleData : public ISettingBundleData {
public:
    void ReadWorkPositionNames(char names[kUnitCount][16]) override
    {
        // An array parameter is a pointer, and sizeof would give the pointer's size, so the length
        // is spelled out.
        std::memset(names, 0, kUnitCount * 16);
        std::strcpy(names[0], "A");
    }
    void WriteWorkPositionNames(const char[kUnitCount][16]) override {}
    void ReadReceiveRecords(STRECEIVESETTING records[kReceiveUnitCount]) override
    {
        std::memset(static_cast<void *>(records), 0, sizeof(STRECEIVESETTING) * kReceiveUnitCount);
    }
    // Nothing is stored on the write side, since the test only exports.
    bool ReplaceReceiveRecords(const STRECEIVESETTING[kReceiveUnitCount]) override { return true; }
};

TEST_F(StatisticsFile, RefusesADisplaySettingBundle)
{
    // Settings files as a PC has them: the waveform windows' colours and ranges are not zero.
    QByteArray wave(kWaveSettingSize, '\0');
    for (int i = 0; i < wave.size(); i += 4)
        wave[i] = char(0x40 + i % 7);
    ASSERT_TRUE(Write(File("WaveSetting.ddt"), wave));
    ASSERT_TRUE(Write(File("WaveSettingView.ddt"), wave));
    ASSERT_TRUE(Write(File("WaveMultiSetting.ddt"), QByteArray(kWaveMultiSettingSize, '\x11')));
    ASSERT_TRUE(Write(File("ZoneSetting.ddt"), QByteArray(kZoneSettingSize, '\x22')));
    BundleData data;
    // The export reads the four settings files from this folder, so they are written first. The
    // result has the same extension as a statistics file, which leaves the content as the only
    // ground for refusing it.
    ASSERT_TRUE(TSettingBundle::ReadWrite(File("bundle.dss"), TSettingBundle::ModeExport, dir.path(), data));
    STSTATISTICS back;
    EXPECT_FALSE(LoadStatisticsFile(File("bundle.dss"), back));
    EXPECT_EQ(back.Count, 0);
}

// ---- the source filter on a day file ----

struct TRow {
    int unit, program;
    // The judge is a set of flags. 9 is 8 and 1 together, and because the filter compares the
    // whole number, that row shows up under neither NG (8) nor ALARM (1).
    int16_t judge;
    const char *model, *serial;
    int station;
    const char *workPos;
    int hour, minute;
    // Each load is a different whole number, so a load names its row in the expected lists.
    float load;
};

// Twelve rows, stored in another order than their time.
const TRow kRows[] = {
    {1, 1, 4, "AB", "S1", 1, "W1", 8, 5, 10.0f},        {1, 2, 8, "AB12", "S2", 2, "W2", 8, 4, 11.0f},
    {2, 1, 9, "ABC", "S3", 3, "W3", 9, 0, 12.0f},       {2, 2, 1, "AC", "S4", 11, "", 23, 59, 13.0f},
    {3, 1, 2, "", "S5", 1, "W1", 0, 0, 14.0f},          {3, 3, 8, "XB", "", 2, "W2", 12, 30, 15.0f},
    {1, 1, 4, "A_C", "S7", 3, "W3", 7, 59, 16.0f},      {4, 1, 4, "x' or '1'='1", "S8", 1, "W1", 10, 0, 17.0f},
    {1, 1, 4, "AB", "S9", 1, "W1", 23, 58, 18.0f},      {5, 5, 8, "ZZ", "S10", 2, "W2", 23, 59, 19.0f},
    {1, 4, 4, "AB", "S11", 3, "W3", 8, 6, 20.0f},       {1, 1, 4, "AB", "S12", 1, "W1", 6, 0, 21.0f},
};

struct StatisticsFilter : ::testing::Test {
    QTemporaryDir dir;
    TDBModule db;
    QString path;

    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("day.db"));
        for (size_t i = 0; i < std::size(kRows); ++i) {
            const TRow &t = kRows[i];
            VMKNUME n {};
            n.Spindle = t.unit;
            n.Program = t.program;
            n.Index = int(i);
            n.Judge = t.judge;
            std::strcpy(n.Model_Type, t.model);
            std::strcpy(n.Serial_No, t.serial);
            n.Utility1 = t.station;
            std::strcpy(n.Work_Pos, t.workPos);
            // The row number becomes the seconds. The two rows of 23:59 are stored at 23:59:03 and
            // 23:59:09, which lets the tests see whether an end time includes its whole minute.
            n.Date = DateText::Encode(QDate(2026, 3, 2), QTime(t.hour, t.minute, int(i % 60)));
            n.P_Load = t.load;
            ASSERT_TRUE(db.StoreNumerical(path, n));
        }
    }

    // The loads the filter's calculation takes, in the order it takes them.
    std::vector<float> Loads(const FNUMEFILTER &f)
    {
        // The limits 0 and 100 enclose the stored loads and give 201 classes, within the counted
        // 1,000, so no row is lost on the way through the histogram.
        TStatisticsInputs in = Inputs(0, 100);
        TStatisticsCalculation calc(db);
        EXPECT_TRUE(calc.Open(path, NumeFilterCondition(f).WhereClause(), in));
        calc.Run();
        calc.Finish();
        std::vector<float> loads;
        const STSTATISTICS &r = calc.Record();
        // Width 0.5 from 0: each whole load has its class.
        for (int c = 0; c < r.Classes && c < STATISTICS_CLASS_MAX; ++c)
            for (int k = 0; k < r.Histogram[c]; ++k)
                loads.push_back(c * 0.5f);
        return loads;
    }
};

TEST_F(StatisticsFilter, SelectsTheTickedPartsOnly)
{
    FNUMEFILTER f = DefaultNumeFilter();
    EXPECT_EQ(Loads(f).size(), std::size(kRows));   // nothing ticked: every row

    // Parts that are ticked must all match. A ticked part with an empty text selects rows where
    // the field is empty, not every row, and a unit outside the range selects none.
    const struct {
        const char *what;
        void (*set)(FNUMEFILTER &);
        std::vector<float> loads;
    } cases[] = {
        {"unit 1", [](FNUMEFILTER &f) { f.Check[NfUnit] = 1; f.Unit = 1; }, {10, 11, 16, 18, 20, 21}},
        {"unit 1 program 1", [](FNUMEFILTER &f) { f.Check[NfUnit] = f.Check[NfProgram] = 1; f.Unit = 1; f.Program = 1; },
         {10, 16, 18, 21}},
        {"NG: flags exactly 8", [](FNUMEFILTER &f) { f.Check[NfJudge] = 1; f.Judge = NUMEFILTER_JUDGE_NG; }, {11, 15, 19}},
        {"ALARM", [](FNUMEFILTER &f) { f.Check[NfJudge] = 1; f.Judge = NUMEFILTER_JUDGE_ALARM; }, {13}},
        {"STOP", [](FNUMEFILTER &f) { f.Check[NfJudge] = 1; f.Judge = NUMEFILTER_JUDGE_STOP; }, {14}},
        {"AB*", [](FNUMEFILTER &f) { f.Check[NfModelType] = 1; SetNumeFilterText(f.ModelType, "AB*"); },
         {10, 11, 12, 18, 20, 21}},
        {"A?C", [](FNUMEFILTER &f) { f.Check[NfModelType] = 1; SetNumeFilterText(f.ModelType, "A?C"); }, {12, 16}},
        {"empty model type", [](FNUMEFILTER &f) { f.Check[NfModelType] = 1; }, {14}},
        {"empty serial", [](FNUMEFILTER &f) { f.Check[NfSerialNo] = 1; }, {15}},
        {"station 1?", [](FNUMEFILTER &f) { f.Check[NfStation] = 1; SetNumeFilterText(f.Station, "1?"); }, {13}},
        {"work position W2", [](FNUMEFILTER &f) { f.Check[NfWorkPos] = 1; SetNumeFilterText(f.WorkPos, "W2"); },
         {11, 15, 19}},
        {"a quote in a pattern is a character",
         [](FNUMEFILTER &f) { f.Check[NfModelType] = 1; SetNumeFilterText(f.ModelType, "x' or '1'='1"); }, {17}},
        {"from 8:5", [](FNUMEFILTER &f) { f.Check[NfStart] = 1; f.StartHour = 8; f.StartMinute = 5; },
         {10, 20, 12, 17, 15, 18, 13, 19}},
        {"8:5 to 8:6", [](FNUMEFILTER &f) { f.Check[NfStart] = f.Check[NfEnd] = 1; f.StartHour = 8; f.StartMinute = 5;
                                             // The end minute is taken whole, so the row stored at
                                             // 8:06:10 (20) is in; the one at 8:04:01 (11) is
                                             // before the start.
                                             f.EndHour = 8; f.EndMinute = 6; }, {10, 20}},
        {"to 23:59 takes its whole minute", [](FNUMEFILTER &f) { f.Check[NfStart] = f.Check[NfEnd] = 1;
                                             f.StartHour = 23; f.StartMinute = 59; f.EndHour = 23; f.EndMinute = 59; },
         {13, 19}},
        {"start after end", [](FNUMEFILTER &f) { f.Check[NfStart] = f.Check[NfEnd] = 1; f.StartHour = 12;
                                                  // A start after the end does not wrap past midnight;
                                                  // it selects nothing.
                                                  f.EndHour = 8; f.EndMinute = 0; }, {}},
        {"unit outside 1..32", [](FNUMEFILTER &f) { f.Check[NfUnit] = 1; f.Unit = 0; }, {}},
    };
    for (const auto &c : cases) {
        FNUMEFILTER g = DefaultNumeFilter();
        c.set(g);
        std::vector<float> expected = c.loads;
        std::vector<float> got = Loads(g);
        // The expected lists are written in row or time order and the loads come in class order,
        // so both are sorted. Exact comparison works because halves and whole numbers are exact in
        // a float.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.what;
    }
    // A question mark stands for exactly one character: "A?C" finds ABC and A_C but not AC, and
    // station "1?" finds 11 but not 1.
    EXPECT_EQ(WildcardsToLike(QStringLiteral("A*B?")), QStringLiteral("A%B_"));
    // Text that is no number reads as 0, which as a unit selects no row.
    EXPECT_EQ(NumeFilterNumber(QStringLiteral("a")), 0);
    EXPECT_EQ(NumeFilterNumber(QStringLiteral("8")), 8);
}

TEST_F(StatisticsFilter, RowsComeInTimeOrderAndTheTargetTakesTheOldest)
{
    TStatisticsInputs in = Inputs(0, 100);
    // In stored order the first three loads would be 10, 11 and 12, with a mean of 11. In time
    // order they are 14, 21 and 16, with a mean of 17, so the figures below prove the sorting.
    in.target = 3;
    TStatisticsCalculation calc(db);
    ASSERT_TRUE(calc.Open(path, TSqlStatement(), in));
    calc.Run();
    calc.Finish();
    // 00:00 (14), 06:00 (21), 07:59 (16).
    EXPECT_EQ(calc.Record().Count, 3);
    EXPECT_FLOAT_EQ(calc.Record().Minimum, 14.0f);
    EXPECT_FLOAT_EQ(calc.Record().Maximum, 21.0f);
    EXPECT_NEAR(calc.Record().Mean, 17.0, 1e-5);
    // The smaller of the matching rows and the target: 12 rows match, 3 are to be read.
    EXPECT_EQ(TStatisticsCalculation::RowsToRead(db, path, TSqlStatement(), 3), 3);

    // A file that is not there: nothing counted, a failure to tell.
    TStatisticsCalculation missing(db);
    EXPECT_FALSE(missing.Open(dir.filePath(QStringLiteral("none.db")), TSqlStatement(), in));
    // Finish may follow a failed Open and leaves a record that counts nothing.
    missing.Finish();
    EXPECT_EQ(missing.Record().Count, 0);
}

TEST_F(StatisticsFilter, TheSavedFilterActsAfterARestart)
{
    const QString ini = dir.filePath(QStringLiteral("Forms.din"));
    {
        FNUMEFILTER f = DefaultNumeFilter();
        f.Check[NfJudge] = 1;
        f.Judge = NUMEFILTER_JUDGE_NG;
        f.Check[NfStart] = 1;
        f.StartHour = 8;
        f.StartMinute = 5;
        // The text is set but its part is not ticked. It has to survive the file without acting on
        // the rows.
        SetNumeFilterText(f.WorkPos, QStringLiteral("W*"));
        TMemIniFile file(ini);
        ReadWriteNumeFilter(file, QStringLiteral("CStatistics"), f, 1);
        // The text form is information only: a statement in it never runs.
        file.WriteString(QStringLiteral("CStatistics"), QStringLiteral("FilterSql"),
                         QStringLiteral("where 1=1; drop table Data; --"));
        // The values are held in memory until UpdateFile writes them; the second object below
        // reads the file afresh, as after a restart.
        ASSERT_TRUE(file.UpdateFile());
    }
    TMemIniFile file(ini);
    EXPECT_EQ(file.ReadString(QStringLiteral("CStatistics"), QStringLiteral("NumeFilter_StaHou"), QString()),
              QStringLiteral("8"));
    FNUMEFILTER f;
    // The last argument chooses the direction: 1 writes the filter, 0 reads it.
    ReadWriteNumeFilter(file, QStringLiteral("CStatistics"), f, 0);
    EXPECT_EQ(NumeFilterText(f.WorkPos), QStringLiteral("W*"));
    std::vector<float> loads = Loads(f);
    std::sort(loads.begin(), loads.end());
    // NG alone gives 11, 15 and 19. The row with 11 was stored at 8:04, before the start at 8:05.
    EXPECT_EQ(loads, std::vector<float>({15, 19}));
    // All twelve rows are still there, so the statement in the text was not run.
    EXPECT_EQ(db.CountRecords(path, TSqlStatement()), int(std::size(kRows)));

    // Defaults, and a text longer than the field cut on a character's bound.
    TMemIniFile empty(dir.filePath(QStringLiteral("none.din")));
    empty.WriteString(QStringLiteral("CStatistics"), QStringLiteral("NumeFilter_ModelType"), QString(40, QChar(0xE9)));
    empty.WriteString(QStringLiteral("CStatistics"), QStringLiteral("NumeFilter_EndHou"), QStringLiteral("x"));
    ReadWriteNumeFilter(empty, QStringLiteral("CStatistics"), f, 0);
    EXPECT_EQ(f.Unit, 1);
    EXPECT_EQ(f.Judge, NUMEFILTER_JUDGE_OK);
    // A key with unusable text gives 0, while a key that is absent gives its default, as the 59 of
    // the end minute shows.
    EXPECT_EQ(f.EndHour, 0);
    EXPECT_EQ(f.EndMinute, 59);
    EXPECT_EQ(NumeFilterText(f.ModelType), QString(15, QChar(0xE9)));
}

// ---- varomek-resultsctl stats ----

int ResultsCtl(const QStringList &args, QString *out)
{
    QProcess p;
    p.start(QStringLiteral(VAROMEK_RESULTSCTL), args);
    p.waitForFinished(120000);
    *out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    // -1 tells a crash from the tool's own exit codes.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(StatisticsCtl, StatsOnADemoFile)
{
    QTemporaryDir dir;
    QString out;
    ASSERT_EQ(ResultsCtl({"store-demo", "--rows", "300", "--dir", dir.path()}, &out), 0) << out.toStdString();
    // The first line printed is the path of the file just stored, which the next commands take.
    const QString file = out.section(QLatin1Char('\n'), 0, 0);
    const QString dss = dir.filePath(QStringLiteral("s.dss"));
    ASSERT_EQ(ResultsCtl({"stats", file, "--item", "P.Load", "--min", "4000", "--max", "6000", "--width", "250",
                          "--sigma", "6", "--save", dss}, &out), 0) << out.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines.contains(QStringLiteral("Min\tMax\tAverage\tSigma\tCp\tCpk\t6Sigma/Avr\tCount"))) << out.toStdString();
    // The same figures as the accumulator gives for the demo's own loads.
    STSTATISTICS expected;
    TStatisticsAccumulator acc;
    TStatisticsInputs in = Inputs(4000, 6000, 250);
    acc.Begin(expected, in);
    // The demo result of an index always has the same load, so feeding indexes 0 to 299 repeats
    // what store-demo wrote. Date and sample count play no part in it, and the order matters for
    // the subgroups.
    for (int i = 0; i < 300; ++i) {
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR zone;
        MakeDemoResult(i, 0.0, 0, wave.get(), &zone);
        acc.Add(wave->Nume.P_Load);
    }
    acc.Finish();
    // The 6 must match the --sigma given above, since cp, cpk and the ratio depend on it.
    EXPECT_TRUE(lines.contains(StatisticsResultTexts(expected, 6).join(QLatin1Char('\t')))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("classes\t9 (width 250.00, largest count %1)").arg(expected.LargestClassCount)))
        << out.toStdString();
    // 300 rows at one subgroup for every 5 make 60.
    EXPECT_TRUE(lines.contains(QStringLiteral("subgroups\t60 (interval 5, cases 3)"))) << out.toStdString();
    STSTATISTICS saved;
    ASSERT_TRUE(LoadStatisticsFile(dss, saved));
    EXPECT_EQ(saved.Count, 300);

    // Criteria as the filter has them; a bad item is a usage error.
    ASSERT_EQ(ResultsCtl({"stats", file, "--item", "0", "--min", "0", "--max", "9000", "--unit", "32", "--judge", "OK"},
                         &out), 0) << out.toStdString();
    // The clause shows how the names are turned into numbers: OK becomes 4 in the judge column.
    EXPECT_TRUE(out.contains(QStringLiteral("where SpNo = 32 and TJud = 4"))) << out.toStdString();
    EXPECT_EQ(ResultsCtl({"stats", file, "--item", "Q.Load", "--min", "0", "--max", "1"}, &out), 2);
}

} // namespace

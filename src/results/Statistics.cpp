/*
 * Turns the results of a day file into one fixed-layout statistics record and the record into
 * display texts. A calculation goes Open, Step until it returns false, then Finish: each decoded
 * row gives one float to the accumulator, which updates sums, extremes, histogram and subgroups in
 * the calculation's own record. Mean and sigma exist only after Finish; Cp, Cpk and the ratio are
 * derived anew from the record whenever texts are made. If the time-ordered query fails on
 * opening, the rows are read in record order and sorted in memory, and Step takes them from there.
 */
#include "Statistics.h"

#include "DBModule.h"
#include "SystemData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The member pointer lets one table serve all items, so reading a value needs no switch.
struct TItem {
    const char *name;
    float VMKNUME::*field;
    enum Unit { Load, Loadrate, Stroke, Time, Speed } unit;
};

// The position is the item number that records and files store, and Steps picks out Cycle_time by
// its position 7, so the order must not change.
const TItem kItems[STATISTICS_ITEM_COUNT] = {
    {"P.Load", &VMKNUME::P_Load, TItem::Load},
    {"P.Stroke", &VMKNUME::P_Stroke, TItem::Stroke},
    {"P.Loadrate", &VMKNUME::P_Loadrate, TItem::Loadrate},
    {"F.Load", &VMKNUME::F_Load, TItem::Load},
    {"F.Stroke", &VMKNUME::F_Stroke, TItem::Stroke},
    {"F.Loadrate", &VMKNUME::F_Loadrate, TItem::Loadrate},
    {"B.Load", &VMKNUME::B_Load, TItem::Load},
    {"Cycle_time", &VMKNUME::Cycle_time, TItem::Time},
    {"R1.Speed", &VMKNUME::R1_Speed, TItem::Speed},
    {"R1.Stroke", &VMKNUME::R1_Stroke, TItem::Stroke},
    {"R1.Load", &VMKNUME::R1_Load, TItem::Load},
    {"R1.Loadrate", &VMKNUME::R1_Loadrate, TItem::Loadrate},
    {"R2.Stroke", &VMKNUME::R2_Stroke, TItem::Stroke},
    {"R2.Load", &VMKNUME::R2_Load, TItem::Load},
};

bool ValidItem(int item)
{
    return item >= 0 && item < STATISTICS_ITEM_COUNT;
}

// The decimal a value stands for: a unit sends every item in hundredths (Cycle_time in
// thousandths), so the float is taken at that step. Significant digits would not do: a value of
// seven digits (40000.49, 1500.996) would round into the next class.
double Steps(int item)
{
    return item == 7 ? 1000.0 : 100.0;
}

double AsDecimal(float value, int item)
{
    const double v = value;
    // NaN and infinity pass through unrounded; StatisticsClassOf deals with them.
    if (!std::isfinite(v))
        return v;
    return std::round(v * Steps(item)) / Steps(item);
}

// The class position of a value in class widths, with the tolerance that keeps a value on a
// bound in the class that starts there. The width is typed with two decimals.
double ClassPosition(float value, float refMin, float width, int item)
{
    // For value 0.30, lower limit 0 and width 0.10 the double quotient is 2.9999999999999996; the
    // added 1e-9 lifts it to class 3, where the bound belongs. The 0 passed for the width selects
    // the hundredths step, also for Cycle_time.
    return (AsDecimal(value, item) - AsDecimal(refMin, item)) / AsDecimal(ClampClassWidth(width), 0) + 1e-9;
}

uint16_t Saturated(int n)
{
    // A full class stays at 65,535, where a bare cast of 65,536 would wrap to 0.
    return uint16_t(std::min(n, 65535));
}

} // namespace

QString StatisticsItemName(int item)
{
    return ValidItem(item) ? QString::fromLatin1(kItems[item].name) : QString();
}

float StatisticsItemValue(const VMKNUME &result, int item)
{
    return ValidItem(item) ? result.*(kItems[item].field) : 0.0f;
}

int StatisticsItemOf(const QString &text)
{
    // Names are tried first, in either case: "f.load" and "3" both give item 3.
    for (int i = 0; i < STATISTICS_ITEM_COUNT; ++i)
        if (text.compare(QLatin1String(kItems[i].name), Qt::CaseInsensitive) == 0)
            return i;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && ValidItem(n) ? n : -1;
}

QString StatisticsItemUnit(int item, const QString &loadUnit)
{
    if (!ValidItem(item))
        return QString();
    switch (kItems[item].unit) {
    case TItem::Load: return loadUnit;
    case TItem::Loadrate: return loadUnit + QStringLiteral("/mm");
    case TItem::Stroke: return QStringLiteral("mm");
    case TItem::Time: return QStringLiteral("ms");
    case TItem::Speed: return QStringLiteral("mm/s");
    }
    return QString();
}

int StatisticsTarget(const QString &text)
{
    bool ok = false;
    // Negative numbers also mean all rows.
    const int n = text.trimmed().toInt(&ok);
    // 0 shows as "ALL", and is taken so.
    return ok && n > 0 ? n : STATISTICS_TARGET_ALL;
}

float ClampClassWidth(float width)
{
    // NaN must go first: its comparisons are all false, so clamp would hand it back.
    if (std::isnan(width))
        return STATISTICS_WIDTH_DEFAULT;
    return std::clamp(width, STATISTICS_WIDTH_MIN, STATISTICS_WIDTH_MAX);
}

int StatisticsClassOf(float value, float refMin, float width, int item)
{
    const double p = std::floor(ClassPosition(value, refMin, width, item));
    // Written as a negation so that NaN gives -1 too, as a value below the lower limit does.
    if (!(p >= 0))
        return -1;
    // The cap comes before the cast, since converting a double beyond the int range is undefined.
    return p > 2e9 ? 2000000000 : int(p);
}

int StatisticsClassCount(float refMin, float refMax, float width, int item)
{
    // A NaN limit ends here as well; equal limits go on and make one class.
    if (!(refMax >= refMin))
        return 0;
    const int last = StatisticsClassOf(refMax, refMin, width, item);
    // The upper limit has a class of its own when it lies on a bound: 0 to 10 at width 0.5 puts
    // 10.00 in class 20, which makes 21 classes.
    return last < 0 ? 0 : std::min(last, 2000000000 - 1) + 1;
}

// ---- accumulator ----

void TStatisticsAccumulator::Begin(STSTATISTICS &record, const TStatisticsInputs &inputs)
{
    // Only the address is kept, so the record must outlive the accumulator's use of it.
    record_ = &record;
    inputs_ = inputs;
    inputs_.width = ClampClassWidth(inputs.width);
    std::memset(&record, 0, sizeof record);
    record.RefMin = inputs.refMin;
    record.RefMax = inputs.refMax;
    // The first ordinary value replaces both start values; with no rows they remain in the record.
    record.Minimum = STATISTICS_START_MIN;
    record.Maximum = STATISTICS_START_MAX;
    record.Item = inputs.item;
    record.Classes = StatisticsClassCount(inputs.refMin, inputs.refMax, inputs_.width, inputs.item);
    ResetSubgroup();
}

void TStatisticsAccumulator::ResetSubgroup()
{
    groupSum_ = 0;
    groupMin_ = SUBGROUP_START_MIN;
    groupMax_ = SUBGROUP_START_MAX;
    groupRows_ = 0;
}

bool TStatisticsAccumulator::Add(float v)
{
    if (!Wanted())
        return false;
    STSTATISTICS &r = *record_;
    r.Sum += double(v);
    r.SumSquares += double(v) * double(v);
    r.Minimum = std::min(r.Minimum, v);
    r.Maximum = std::max(r.Maximum, v);
    ++r.Count;

    // A value outside the limits has already entered the sums, extremes and count; only the
    // histogram leaves it out.
    if (r.RefMin <= v && v <= r.RefMax) {
        // v <= RefMax keeps the class below the number of classes (the same expression).
        const int c = std::min(StatisticsClassOf(v, r.RefMin, inputs_.width, inputs_.item), r.Classes - 1);
        // Classes may exceed the 1,000 histogram entries; values in the classes beyond are not
        // tallied.
        if (c >= 0 && c < STATISTICS_CLASS_MAX) {
            r.Histogram[c] = Saturated(r.Histogram[c] + 1);
            r.LargestClassCount = std::max(r.LargestClassCount, r.Histogram[c]);
        }
    }

    groupSum_ += v;
    groupMin_ = std::min(groupMin_, v);
    groupMax_ = std::max(groupMax_, v);
    ++groupRows_;
    // A subgroup is stored once, at its cases-th value, and the rest of the interval is skipped.
    // With interval 5 and cases 3, values 1 to 3 give a mean and a range, 4 and 5 are passed over,
    // and value 6 starts the next subgroup. After 500 subgroups no more are stored, while the
    // other figures go on.
    if (groupRows_ == inputs_.cases && r.Subgroups < STATISTICS_SUBGROUP_MAX) {
        r.SubgroupMean[r.Subgroups] = groupSum_ / float(groupRows_);
        r.SubgroupRange[r.Subgroups] = groupMax_ - groupMin_;
        ++r.Subgroups;
    }
    if (groupRows_ >= inputs_.interval)
        ResetSubgroup();
    return Wanted();
}

void TStatisticsAccumulator::Finish()
{
    if (record_)
        StatisticsMeanSigma(*record_);
}

void StatisticsMeanSigma(STSTATISTICS &r)
{
    r.Mean = 0;
    r.Sigma = 0;
    if (r.Count <= 1)
        return;
    const double n = r.Count;
    r.Mean = float(r.Sum / n);
    // Equal values have no spread, whatever rounding leaves of the difference below.
    if (r.Minimum == r.Maximum)
        return;
    // The values 1, 2 and 3 have sum 6 and square sum 14: (14 - 36 / 3) / 2 = 1, so sigma is 1.
    const double variance = (r.SumSquares - r.Sum * r.Sum / n) / (n - 1);
    r.Sigma = variance > 0 && std::isfinite(variance) ? float(std::sqrt(variance)) : 0.0f;
}

TStatisticsDerived DeriveStatistics(const STSTATISTICS &r, int k)
{
    TStatisticsDerived d;
    if (r.Count <= 1)
        return d;
    d.ks = float(k) * r.Sigma;
    // Sigma 0 leaves cp and cpk at 0 instead of dividing by it. With limits 0 and 12, mean 5,
    // sigma 1 and k 6, ks is 6, cp is 2 and cpk is the smaller of 7/3 and 5/3.
    if (d.ks != 0) {
        const float half = d.ks * 0.5f;
        d.cp = (r.RefMax - r.RefMin) / d.ks;
        d.cpk = std::min((r.RefMax - r.Mean) / half, (r.Mean - r.RefMin) / half);
    }
    if (r.Mean != 0)
        d.ratio = d.ks / r.Mean;
    return d;
}

bool StatisticsLimitsSound(float refMin, float refMax)
{
    // The finite checks are needed because an infinite maximum would pass the comparison.
    return std::isfinite(refMin) && std::isfinite(refMax) && refMax > refMin;
}

QStringList StatisticsResultTexts(const STSTATISTICS &r, int k)
{
    const TStatisticsDerived d = DeriveStatistics(r, k);
    // Against limits that make no range (0 and 0 before any are typed) Cp and Cpk would be
    // numbers that mean nothing: none is shown.
    const bool limits = StatisticsLimitsSound(r.RefMin, r.RefMax);
    return {QString::asprintf("%1.2f", double(r.Minimum)),
            QString::asprintf("%1.2f", double(r.Maximum)),
            QString::asprintf("%1.2f", double(r.Mean)),
            QString::asprintf("%1.3f", double(r.Sigma)),
            limits ? QString::asprintf("%1.3f", double(d.cp)) : QString(),
            limits ? QString::asprintf("%1.3f", double(d.cpk)) : QString(),
            QString::asprintf("%1.3f", double(d.ratio)),
            QString::number(r.Count)};
}

QString StatisticsGridHeader()
{
    return QStringLiteral("Min,Max,Average,Sigma,Cp,Cpk,3Sigma/Avr,Count");
}

void ClearStatistics(STSTATISTICS &record, int item, float refMin, float refMax)
{
    // Minimum and Maximum become 0 here, not the start values that Begin sets.
    std::memset(&record, 0, sizeof record);
    record.Item = item;
    record.RefMin = refMin;
    record.RefMax = refMax;
}

// ---- files ----

bool StatisticsRecordSound(const STSTATISTICS &r)
{
    if (!ValidItem(r.Item) || r.Subgroups < 0 || r.Subgroups > STATISTICS_SUBGROUP_MAX || r.Count < 0)
        return false;
    // What a calculation leaves: no more subgroups and histogram entries than values, and the
    // largest class count among the counts. Another file of extension "dss" (the display-setting
    // bundle) fails here.
    int64_t counted = 0;
    uint16_t largest = 0;
    for (uint16_t c : r.Histogram) {
        counted += c;
        largest = std::max(largest, c);
    }
    // The sum may be below Count, because values outside the limits, past the last histogram entry
    // or in a full class are not tallied.
    return r.Subgroups <= r.Count && counted <= r.Count && largest == r.LargestClassCount;
}

bool LoadStatisticsFile(const QString &path, STSTATISTICS &record)
{
    // The checks run only on a record that was read in full.
    if (TSystemData::ReadWholeFile(path, &record, sizeof record) && StatisticsRecordSound(record))
        return true;
    // A refused file has already filled the record, so it is wiped before the caller sees it.
    std::memset(&record, 0, sizeof record);
    return false;
}

bool SaveStatisticsFile(const QString &path, const STSTATISTICS &record)
{
    return TSystemData::WriteWholeFile(path, &record, sizeof record);
}

// ---- calculation over a day file ----

TStatisticsCalculation::~TStatisticsCalculation()
{
    db_.CloseQuery(cursor_);
}

TSqlStatement TStatisticsCalculation::RowsStatement(const TSqlStatement &condition)
{
    // Columns 0..11 as the table has them (the decoder reads RecNo and WaveCnt by position),
    // without the waves, which a calculation never needs.
    TSqlStatement statement(QStringLiteral("select RecNo, SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, "
                                           "WorkPosName, Dttm, WaveCnt, Numerical from Data"));
    statement.Append(condition);
    statement.Append(TSqlStatement(QStringLiteral("order by Dttm")));
    return statement;
}

int TStatisticsCalculation::RowsToRead(TDBModule &db, const QString &path, const TSqlStatement &condition,
                                       int target)
{
    const int n = db.CountRecords(path, condition);
    // The target caps the count, so 500 rows with target 200 give 200; the -1 of a failed count is
    // kept.
    return n < 0 ? -1 : std::min(n, std::max(target, 0));
}

bool TStatisticsCalculation::Open(const QString &path, const TSqlStatement &condition,
                                  const TStatisticsInputs &inputs)
{
    // Ends an earlier walk, so one object can be opened again.
    db_.CloseQuery(cursor_);
    item_ = inputs.item;
    // Comes before the query, so a failed open still leaves a fresh record with count 0.
    acc_.Begin(record_, inputs);
    failed_ = false;
    rowsRead_ = rowsUnreadable_ = 0;
    sorted_.clear();
    sortedAt_ = 0;
    fromSorted_ = false;
    selected_ = -1;
    error_.clear();
    more_ = db_.OpenQuery(path, RowsStatement(condition), cursor_);
    // No matching row is not a failure: Open then returns true and the first Step ends the
    // calculation.
    if (!more_ && cursor_.failed) {
        failed_ = true;
        error_ = db_.LastError();
        ReadBeforeDamage(path, condition);
        // Opened in the sense that there are figures to give: the rows before the damage.
        return rowsRead_ > 0;
    }
    return true;
}

void TStatisticsCalculation::ReadBeforeDamage(const QString &path, const TSqlStatement &condition)
{
    db_.CloseQuery(cursor_);
    // Kept for ReadProblem, which works out from it how many rows the walk never reached.
    selected_ = db_.CountRecords(path, condition);
    TSqlStatement statement(QStringLiteral("select RecNo, SpNo, PrNo, Indx, TJud, ModelType, SerialNo, StationNo, "
                                           "WorkPosName, Dttm, WaveCnt, Numerical from Data"));
    statement.Append(condition);
    statement.Append(TSqlStatement(QStringLiteral("order by RecNo")));
    VMKNUME n;
    // The loop ends at the last row or at the first failed move; what was gathered until then is
    // used.
    for (bool more = db_.OpenQuery(path, statement, cursor_); more; more = db_.MoveNext(cursor_)) {
        if (db_.DecodeRow(n, cursor_))
            sorted_.push_back({n.Date, n.RecNo, StatisticsItemValue(n, item_)});
        else
            ++rowsUnreadable_;
    }
    db_.CloseQuery(cursor_);
    // A stable sort keeps rows of the same time in record order, which decides the subgroup they
    // fall in.
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const TTimedValue &a, const TTimedValue &b) { return a.date < b.date; });
    rowsRead_ = int(sorted_.size());
    fromSorted_ = true;
    more_ = !sorted_.empty();
}

bool TStatisticsCalculation::Step(int maxRows)
{
    if (fromSorted_) {
        for (int i = 0; i < maxRows && sortedAt_ < sorted_.size() && acc_.Wanted(); ++i)
            if (!acc_.Add(sorted_[sortedAt_++].value))
                break;
        more_ = sortedAt_ < sorted_.size();
        return more_ && acc_.Wanted();
    }
    VMKNUME n;
    // Undecodable rows use up maxRows but do not count towards the target.
    for (int i = 0; i < maxRows && more_ && acc_.Wanted(); ++i) {
        // A row whose numerical part does not decode is not a result: it is passed over, and
        // counted so the user learns the figures leave it out.
        const bool decoded = db_.DecodeRow(n, cursor_);
        ++(decoded ? rowsRead_ : rowsUnreadable_);
        if (decoded && !acc_.Add(StatisticsItemValue(n, item_)))
            break;
        more_ = db_.MoveNext(cursor_);
        // A failure in mid-walk keeps the values already added and ends the loop through more_.
        if (!more_ && cursor_.failed) {
            failed_ = true;
            error_ = db_.LastError();
        }
    }
    return more_ && acc_.Wanted();
}

QString TStatisticsCalculation::ReadProblem(const QString &path) const
{
    // With 100 rows selected, 60 read and 3 undecodable, 37 are hidden and the text reports 40.
    // When selected_ is -1, none are added.
    if (failed_) {
        // The index still counts the rows a damaged page hides from the walk.
        const int hidden = selected_ > rowsRead_ + rowsUnreadable_ ? selected_ - rowsRead_ - rowsUnreadable_ : 0;
        return QStringLiteral("%1 could not be read whole: %2 rows read, %3 could not be read")
            .arg(path).arg(rowsRead_).arg(rowsUnreadable_ + hidden);
    }
    if (rowsUnreadable_ > 0)
        return QStringLiteral("%1: %2 rows read, %3 could not be read and are left out")
            .arg(path).arg(rowsRead_).arg(rowsUnreadable_);
    return QString();
}

void TStatisticsCalculation::Run()
{
    while (Step(4096)) {
    }
}

void TStatisticsCalculation::Finish()
{
    db_.CloseQuery(cursor_);
    more_ = false;
    acc_.Finish();
}

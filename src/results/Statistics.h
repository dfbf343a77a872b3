#pragma once
// Process statistics of one result item over a day file: the record a calculation fills (also the
// statistics file, extension "dss"), the accumulator that fills it value by value, the values
// derived from it at every show, the texts of the result grid, and the file's load and save.
#include "Mdb.h"
#include "VmkRecords.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TDBModule;

constexpr int STATISTICS_ITEM_COUNT = 14;
constexpr int STATISTICS_CLASS_MAX = 1000;
constexpr int STATISTICS_SUBGROUP_MAX = 500;
constexpr int STATISTICS_TARGET_ALL = 99999;
constexpr int STATISTICS_FILE_SIZE = 6332;
// Start values of the smallest and largest value of a calculation and of a subgroup.
constexpr float STATISTICS_START_MIN = 99999.0f;
constexpr float STATISTICS_START_MAX = -99999.0f;
constexpr float SUBGROUP_START_MIN = 99999.99f;      // the float 99,999.9921875
constexpr float SUBGROUP_START_MAX = -99999.9f;      // the float -99,999.8984375
// The class width a calculation takes: a width from a hand-edited file goes to the nearest bound.
constexpr float STATISTICS_WIDTH_MIN = 0.01f;
constexpr float STATISTICS_WIDTH_MAX = 9999.99f;
constexpr float STATISTICS_WIDTH_DEFAULT = 0.5f;
constexpr int STATISTICS_SUBGROUP_RULE_MIN = 2;      // Interval and Number of cases
constexpr int STATISTICS_SUBGROUP_RULE_MAX = 99999;

#pragma pack(push, 1)
struct STSTATISTICS {
    uint8_t Reserved0[256];
    float RefMin;                  // lower limit
    float RefMax;                  // upper limit
    int32_t Item;                  // 0..13
    uint8_t Reserved1[4];
    double Sum;
    double SumSquares;
    float Minimum;
    float Maximum;
    float Mean;
    float Sigma;                   // sample standard deviation
    uint8_t Reserved2[12];
    int32_t Count;
    uint16_t Histogram[STATISTICS_CLASS_MAX];   // saturates at 65,535
    int32_t Classes;               // number of classes between the limits (may pass 1,000)
    uint16_t LargestClassCount;    // saturates at 65,535
    uint8_t Reserved3[2];
    float SubgroupMean[STATISTICS_SUBGROUP_MAX];
    float SubgroupRange[STATISTICS_SUBGROUP_MAX];
    int32_t Subgroups;
};
#pragma pack(pop)
static_assert(sizeof(STSTATISTICS) == STATISTICS_FILE_SIZE);
static_assert(offsetof(STSTATISTICS, RefMin) == 256);
static_assert(offsetof(STSTATISTICS, RefMax) == 260);
static_assert(offsetof(STSTATISTICS, Item) == 264);
static_assert(offsetof(STSTATISTICS, Reserved1) == 268);
static_assert(offsetof(STSTATISTICS, Sum) == 272);
static_assert(offsetof(STSTATISTICS, SumSquares) == 280);
static_assert(offsetof(STSTATISTICS, Minimum) == 288);
static_assert(offsetof(STSTATISTICS, Maximum) == 292);
static_assert(offsetof(STSTATISTICS, Mean) == 296);
static_assert(offsetof(STSTATISTICS, Sigma) == 300);
static_assert(offsetof(STSTATISTICS, Reserved2) == 304);
static_assert(offsetof(STSTATISTICS, Count) == 316);
static_assert(offsetof(STSTATISTICS, Histogram) == 320);
static_assert(offsetof(STSTATISTICS, Classes) == 2320);
static_assert(offsetof(STSTATISTICS, LargestClassCount) == 2324);
static_assert(offsetof(STSTATISTICS, Reserved3) == 2326);
static_assert(offsetof(STSTATISTICS, SubgroupMean) == 2328);
static_assert(offsetof(STSTATISTICS, SubgroupRange) == 4328);
static_assert(offsetof(STSTATISTICS, Subgroups) == 6328);

// The fourteen items: name ("P.Load") and value of a result.
QString StatisticsItemName(int item);
float StatisticsItemValue(const VMKNUME &result, int item);
// The item of a name or of an index text ("F.Load", "3"); -1 when none.
int StatisticsItemOf(const QString &text);
// Axis unit of an item: the load unit for loads, + "/mm" for load rates, "mm", "ms", "mm/s".
QString StatisticsItemUnit(int item, const QString &loadUnit);

// What a calculation is given besides its rows.
struct TStatisticsInputs {
    int item = 0;
    float refMin = 0;
    float refMax = 0;
    int target = STATISTICS_TARGET_ALL;
    float width = STATISTICS_WIDTH_DEFAULT;
    int interval = 5;
    int cases = 3;
};

// Target data as typed: a number, or "ALL" / any text that is no number for 99,999.
int StatisticsTarget(const QString &text);
// A class width taken at the nearest of 0.01 and 9,999.99 (NaN gives the default).
float ClampClassWidth(float width);

// The class of a value between the limits, and the number of classes, from one expression: value
// and limits are taken as the decimals they stand for at the item's step (hundredths; Cycle_time
// thousandths), the width at hundredths, divided in double with a small tolerance. So a value on
// a class bound falls in the class that starts there, and the upper limit in the last class.
int StatisticsClassOf(float value, float refMin, float width, int item = 0);
int StatisticsClassCount(float refMin, float refMax, float width, int item = 0);

// Fills the record value by value, oldest first. Begin zeroes it; Add takes one value and says
// whether more are wanted (Target not reached); Finish computes mean and sigma.
class TStatisticsAccumulator {
public:
    void Begin(STSTATISTICS &record, const TStatisticsInputs &inputs);
    bool Add(float value);
    void Finish();
    bool Wanted() const { return record_ && record_->Count < inputs_.target; }

private:
    void ResetSubgroup();

    STSTATISTICS *record_ = nullptr;
    TStatisticsInputs inputs_;
    float groupSum_ = 0;
    float groupMin_ = SUBGROUP_START_MIN;
    float groupMax_ = SUBGROUP_START_MAX;
    int groupRows_ = 0;
};

// Mean and sample sigma of the record's sums; sigma 0 when all values are equal or rounding leaves
// the variance below 0. Both 0 for a count of 0 or 1.
void StatisticsMeanSigma(STSTATISTICS &record);

// Values derived at every show for the sigma multiplier k (3 or 6); all 0 for a count of 0 or 1.
struct TStatisticsDerived {
    float ks = 0;
    float cp = 0;
    float cpk = 0;
    float ratio = 0;        // ks / mean
};
TStatisticsDerived DeriveStatistics(const STSTATISTICS &record, int k);
// Limits a capability can be figured against: both finite, the maximum above the minimum.
bool StatisticsLimitsSound(float refMin, float refMax);
// The eight texts of the result grid's row: Min, Max, Average, Sigma, Cp, Cpk, ks/Average, Count.
// Cp and Cpk stay empty unless the record's limits are sound.
QStringList StatisticsResultTexts(const STSTATISTICS &record, int k);
// The header of the result grid.
QString StatisticsGridHeader();

// Clear: zero, the item and its remembered limits.
void ClearStatistics(STSTATISTICS &record, int item, float refMin, float refMax);

// Statistics files. Load reads the first 6,332 bytes; a short or unreadable file, or one whose
// record no calculation can have made (item outside 0..13, subgroups outside 0..500, a negative
// count, class counts that do not add up), gives false and a zero record.
bool LoadStatisticsFile(const QString &path, STSTATISTICS &record);
bool SaveStatisticsFile(const QString &path, const STSTATISTICS &record);
// The checks of a loaded record.
bool StatisticsRecordSound(const STSTATISTICS &record);

// One calculation over a day file: the rows that meet the condition in Dttm order, walked with a
// cursor of its own, a few at a time (a wait dialog steps it), into a record of its own; the
// caller takes the record only after Finished.
class TStatisticsCalculation {
public:
    explicit TStatisticsCalculation(TDBModule &db) : db_(db) {}
    ~TStatisticsCalculation();
    TStatisticsCalculation(const TStatisticsCalculation &) = delete;
    TStatisticsCalculation &operator=(const TStatisticsCalculation &) = delete;

    // Opens the rows; false when the file cannot be read (the record then holds count 0).
    bool Open(const QString &path, const TSqlStatement &condition, const TStatisticsInputs &inputs);
    // Feeds at most maxRows rows; false when the calculation has ended (rows or Target).
    bool Step(int maxRows);
    // Runs to the end.
    void Run();
    // Closes the rows and computes mean and sigma.
    void Finish();
    bool Failed() const { return failed_; }
    // Why the rows could not all be read (the database's words at the first failure).
    QString Error() const { return error_; }
    // Rows taken and rows whose numerical part could not be decoded (passed over).
    int RowsRead() const { return rowsRead_; }
    int RowsUnreadable() const { return rowsUnreadable_; }
    // "n rows read, m could not be read" when the file could not be read whole, else empty;
    // the rows a damaged page hid count among those that could not be read.
    QString ReadProblem(const QString &path) const;
    const STSTATISTICS &Record() const { return record_; }
    // Rows the condition selects (for the wait dialog's steps); -1 when they cannot be counted.
    static int RowsToRead(TDBModule &db, const QString &path, const TSqlStatement &condition, int target);

    // The statement of the rows: the plain columns and the numerical part, never the waves.
    static TSqlStatement RowsStatement(const TSqlStatement &condition);

private:
    // The rows before a damaged page, read in file order and put in time order here (the
    // ordered statement needs every row before its first and fails at once).
    void ReadBeforeDamage(const QString &path, const TSqlStatement &condition);
    struct TTimedValue {
        double date;
        int32_t recNo;
        float value;
    };
    std::vector<TTimedValue> sorted_;
    size_t sortedAt_ = 0;
    bool fromSorted_ = false;
    int selected_ = -1;         // rows the condition selects (the index counts them), -1 unknown
    QString error_;
    TDBModule &db_;
    MDBFIND cursor_;
    STSTATISTICS record_ {};
    TStatisticsAccumulator acc_;
    int item_ = 0;
    bool more_ = false;
    bool failed_ = false;
    int rowsRead_ = 0;
    int rowsUnreadable_ = 0;
};

#pragma once
// Which rows of a day file a result window reads: the search condition of the numerical file
// window's search and of the statistics filter. Terms name their column by a fixed code and carry
// their values apart, so no text a user typed ever becomes part of a statement.
#include "Mdb.h"

#include <QString>

#include <cstdint>
#include <vector>

// The columns of table Data a search term may test.
enum class TSearchColumn { SpNo, PrNo, TJud, ModelType, SerialNo, StationNo, WorkPosName, WaveCnt };

struct TSearchTerm {
    enum Kind {
        Equals,         // column = number
        OneOf,          // column is one of the numbers; none matches no row
        Like,           // column's text LIKE the pattern (% any run, _ any one character)
        FromTime,       // time of day of Dttm ("hh:nn") >= text
        ToTime,         // time of day of Dttm <= text
        Greater,        // column > number
    };
    Kind kind = Equals;
    TSearchColumn column = TSearchColumn::SpNo;
    std::vector<int> numbers;
    QString text;
};

// The and-joined terms; no term selects every row.
class SearchCondition {
public:
    SearchCondition &Equals(TSearchColumn column, int value);
    SearchCondition &OneOf(TSearchColumn column, std::vector<int> values);
    SearchCondition &Like(TSearchColumn column, const QString &pattern);
    SearchCondition &FromTime(const QString &hhnn);
    SearchCondition &ToTime(const QString &hhnn);
    SearchCondition &Greater(TSearchColumn column, int value);

    bool IsEmpty() const { return terms_.empty(); }
    const std::vector<TSearchTerm> &Terms() const { return terms_; }
    // "where ... and ..." with a marker for every value and the values in order; empty for no
    // term. The day database's count and row operations take it as their condition.
    TSqlStatement WhereClause() const;
    // The condition as a person reads it (values shown quoted), for settings and messages only:
    // a statement is never made from it.
    QString Text() const;

private:
    std::vector<TSearchTerm> terms_;
};

// The column name of a term in table Data.
const char *SearchColumnName(TSearchColumn column);

// A typed pattern as a LIKE pattern: "*" becomes "%", "?" becomes "_", everything else is kept
// (a typed % or _ keeps its LIKE meaning).
QString WildcardToLike(const QString &text);
// "%02d:%02d" of an hour and a minute, unchecked: 25 and 0 give "25:00".
QString TimeOfDayText(int hour, int minute);

// The judge flag values a judge criterion selects by ("OK" 4, "NG" 8, "ALARM" 1, "STOP" 2).
constexpr int kSearchJudgeValues[4] = {4, 8, 1, 2};

// The nine criteria of a search as the user ticked them.
struct TSearchCriteria {
    // Unit: a number 1..32 tests for that unit; any other number for the ticked units.
    bool unit = false;
    int unitNumber = 0;
    int32_t unitFlags[32] {};           // entry n-1 for SP No. n, non-zero = ticked
    // Program: the same with 1..31.
    bool program = false;
    int programNumber = 0;
    int32_t programFlags[31] {};
    // Judge: the judge flag value; a value that is none of kSearchJudgeValues matches no row.
    bool judge = false;
    int judgeValue = 4;
    bool modelType = false;
    QString modelTypeText;              // typed with * and ?
    bool serialNo = false;
    QString serialNoText;
    bool station = false;
    QString stationText;
    bool workPos = false;
    QString workPosText;
    bool startTime = false;
    int startHour = 0, startMinute = 0;
    bool endTime = false;
    int endHour = 23, endMinute = 59;
};

// One term per ticked criterion, in the order of the struct.
SearchCondition BuildSearchCondition(const TSearchCriteria &criteria);

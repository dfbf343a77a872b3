/*
 * Turns ticked search criteria into and-joined terms, and the terms into either a statement's
 * where clause or a text to show. BuildSearchCondition is the usual way in: it appends terms
 * through the adders, which return the condition itself so that calls can be chained. WhereClause
 * and Text then walk the same list in the order of adding, so a new kind of term needs a case in
 * both. Range checks sit in BuildSearchCondition; the adders store what they are given.
 */
#include "ResultSearch.h"

#include <algorithm>

namespace {
// The time of day inside Dttm ("yyyy/mm/dd hh:nn:ss"): five characters from the twelfth.
const char kTimeOfDay[] = "substr(Dttm, 12, 5)";

// Doubles each quote inside the text, so O'Neil becomes 'O''Neil' and the end of the value stays
// recognisable. Text() uses it for display, while WhereClause passes its values separately and
// must not quote them.
QString Quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
}

// The names come from fixed literals, which is why WhereClause may write them straight into the
// statement. The switch has no default, so a compiler can warn when a new column lacks its case;
// the last return serves only values outside the enum.
const char *SearchColumnName(TSearchColumn column)
{
    switch (column) {
    case TSearchColumn::SpNo: return "SpNo";
    case TSearchColumn::PrNo: return "PrNo";
    case TSearchColumn::TJud: return "TJud";
    case TSearchColumn::ModelType: return "ModelType";
    case TSearchColumn::SerialNo: return "SerialNo";
    case TSearchColumn::StationNo: return "StationNo";
    case TSearchColumn::WorkPosName: return "WorkPosName";
    case TSearchColumn::WaveCnt: return "WaveCnt";
    }
    return "SpNo";
}

SearchCondition &SearchCondition::Equals(TSearchColumn column, int value)
{
    TSearchTerm t;
    t.kind = TSearchTerm::Equals;
    t.column = column;
    t.numbers = {value};
    terms_.push_back(std::move(t));
    return *this;
}

// Takes the values by copy, so sorting leaves the caller's list alone. Repeats are dropped because
// each number costs a marker: {3, 1, 3} is kept as 1, 3 and needs two. An empty list is still
// added as a term.
SearchCondition &SearchCondition::OneOf(TSearchColumn column, std::vector<int> values)
{
    TSearchTerm t;
    t.kind = TSearchTerm::OneOf;
    t.column = column;
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    t.numbers = std::move(values);
    terms_.push_back(std::move(t));
    return *this;
}

// Stores the pattern unchanged, so * and ? must have gone through WildcardToLike before.
SearchCondition &SearchCondition::Like(TSearchColumn column, const QString &pattern)
{
    TSearchTerm t;
    t.kind = TSearchTerm::Like;
    t.column = column;
    t.text = pattern;
    terms_.push_back(std::move(t));
    return *this;
}

// The bound is compared as text, so it needs two digits on both sides of the colon: "9:05" would
// sort after "10:00". The term's column keeps its default and is not used for this kind.
SearchCondition &SearchCondition::FromTime(const QString &hhnn)
{
    TSearchTerm t;
    t.kind = TSearchTerm::FromTime;
    t.text = hhnn;
    terms_.push_back(std::move(t));
    return *this;
}

SearchCondition &SearchCondition::ToTime(const QString &hhnn)
{
    TSearchTerm t;
    t.kind = TSearchTerm::ToTime;
    t.text = hhnn;
    terms_.push_back(std::move(t));
    return *this;
}

SearchCondition &SearchCondition::Greater(TSearchColumn column, int value)
{
    TSearchTerm t;
    t.kind = TSearchTerm::Greater;
    t.column = column;
    t.numbers = {value};
    terms_.push_back(std::move(t));
    return *this;
}

// Each case adds its markers and its values together, because values are matched to markers by
// position. Unit 3 from eight o'clock gives "where SpNo = ? and substr(Dttm, 12, 5) >= ?" with the
// values 3 and "08:00".
TSqlStatement SearchCondition::WhereClause() const
{
    // Without this return an empty condition would become a lone "where" with nothing after it.
    if (terms_.empty())
        return TSqlStatement();
    QStringList parts;
    std::vector<TSqlValue> values;
    for (const TSearchTerm &t : terms_) {
        const QString column = QLatin1String(SearchColumnName(t.column));
        switch (t.kind) {
        case TSearchTerm::Equals:
            parts << column + QStringLiteral(" = ?");
            // Equals() stores exactly one number; the test keeps front() from being called on an
            // empty list.
            values.push_back(TSqlValue::Int(t.numbers.empty() ? 0 : t.numbers.front()));
            break;
        case TSearchTerm::OneOf:
            if (t.numbers.empty()) {
                // Nothing ticked: the term stands, and no row passes it.
                parts << QStringLiteral("0 = 1");
                break;
            }
            {
                QStringList markers;
                for (int n : t.numbers) {
                    markers << QStringLiteral("?");
                    values.push_back(TSqlValue::Int(n));
                }
                parts << column + QStringLiteral(" in (") + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            break;
        case TSearchTerm::Greater:
            parts << column + QStringLiteral(" > ?");
            values.push_back(TSqlValue::Int(t.numbers.empty() ? 0 : t.numbers.front()));
            break;
        case TSearchTerm::Like:
            parts << column + QStringLiteral(" like ?");
            values.push_back(TSqlValue::String(t.text));
            break;
        case TSearchTerm::FromTime:
            parts << QLatin1String(kTimeOfDay) + QStringLiteral(" >= ?");
            values.push_back(TSqlValue::String(t.text));
            break;
        case TSearchTerm::ToTime:
            parts << QLatin1String(kTimeOfDay) + QStringLiteral(" <= ?");
            values.push_back(TSqlValue::String(t.text));
            break;
        }
    }
    return TSqlStatement(QStringLiteral("where ") + parts.join(QStringLiteral(" and ")), std::move(values));
}

// Shows an empty OneOf as "in ()", where WhereClause writes a test that fails for every row.
QString SearchCondition::Text() const
{
    QStringList parts;
    for (const TSearchTerm &t : terms_) {
        const QString column = QLatin1String(SearchColumnName(t.column));
        switch (t.kind) {
        case TSearchTerm::Equals:
            parts << QStringLiteral("%1 = %2").arg(column).arg(t.numbers.empty() ? 0 : t.numbers.front());
            break;
        case TSearchTerm::OneOf: {
            QStringList numbers;
            for (int n : t.numbers)
                numbers << QString::number(n);
            parts << QStringLiteral("%1 in (%2)").arg(column, numbers.join(QStringLiteral(", ")));
            break;
        }
        case TSearchTerm::Greater:
            parts << QStringLiteral("%1 > %2").arg(column).arg(t.numbers.empty() ? 0 : t.numbers.front());
            break;
        case TSearchTerm::Like:
            // Joined with + instead of arg, so a % in the pattern is not mistaken for a place
            // marker.
            parts << column + QStringLiteral(" like ") + Quoted(t.text);
            break;
        case TSearchTerm::FromTime:
            parts << QLatin1String(kTimeOfDay) + QStringLiteral(" >= ") + Quoted(t.text);
            break;
        case TSearchTerm::ToTime:
            parts << QLatin1String(kTimeOfDay) + QStringLiteral(" <= ") + Quoted(t.text);
            break;
        }
    }
    return parts.isEmpty() ? QString() : QStringLiteral("where ") + parts.join(QStringLiteral(" and "));
}

// "AB*1?" becomes "AB%1_". No % is added around the text, so one typed without wildcards has to
// match the whole column value, not a part of it.
QString WildcardToLike(const QString &text)
{
    QString pattern = text;
    pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
    pattern.replace(QLatin1Char('?'), QLatin1Char('_'));
    return pattern;
}

// The zero padding makes text order equal time order, which the time terms rely on: 9 and 5 give
// "09:05".
QString TimeOfDayText(int hour, int minute)
{
    return QString::asprintf("%02d:%02d", hour, minute);
}

namespace {
// Turns flag positions into numbers counted from 1, in rising order: flags 1, 0, 1 give 1 and 3.
// The count must not exceed the length of the array.
std::vector<int> Ticked(const int32_t *flags, int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        if (flags[i] != 0)
            numbers.push_back(i + 1);
    return numbers;
}
}

// A criterion that is not ticked adds no term, whatever its other fields hold.
SearchCondition BuildSearchCondition(const TSearchCriteria &c)
{
    SearchCondition condition;
    if (c.unit) {
        // A valid number wins over the ticks. With number 0 and units 2 and 5 ticked the term is
        // "SpNo in (2, 5)"; with no unit ticked it matches no row.
        if (c.unitNumber >= 1 && c.unitNumber <= 32)
            condition.Equals(TSearchColumn::SpNo, c.unitNumber);
        else
            condition.OneOf(TSearchColumn::SpNo, Ticked(c.unitFlags, 32));
    }
    if (c.program) {
        // The limit 31 is also the length of programFlags, so both have to change together.
        if (c.programNumber >= 1 && c.programNumber <= 31)
            condition.Equals(TSearchColumn::PrNo, c.programNumber);
        else
            condition.OneOf(TSearchColumn::PrNo, Ticked(c.programFlags, 31));
    }
    if (c.judge) {
        const bool known = std::find(std::begin(kSearchJudgeValues), std::end(kSearchJudgeValues), c.judgeValue)
                           != std::end(kSearchJudgeValues);
        // A ticked judgement without a value never widens the search to every judgement.
        if (known)
            condition.Equals(TSearchColumn::TJud, c.judgeValue);
        else
            condition.OneOf(TSearchColumn::TJud, {});
    }
    if (c.modelType)
        condition.Like(TSearchColumn::ModelType, WildcardToLike(c.modelTypeText));
    if (c.serialNo)
        condition.Like(TSearchColumn::SerialNo, WildcardToLike(c.serialNoText));
    if (c.station)
        condition.Like(TSearchColumn::StationNo, WildcardToLike(c.stationText));
    if (c.workPos)
        condition.Like(TSearchColumn::WorkPosName, WildcardToLike(c.workPosText));
    if (c.startTime)
        condition.FromTime(TimeOfDayText(c.startHour, c.startMinute));
    // Both bounds are inclusive and seconds are cut off before the comparison, so an end of 10:30
    // still takes a row stamped 10:30:59. Both must hold for the same row, so a start later than
    // the end matches nothing.
    if (c.endTime)
        condition.ToTime(TimeOfDayText(c.endHour, c.endMinute));
    return condition;
}

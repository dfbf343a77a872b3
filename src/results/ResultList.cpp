/*
 * Keeps the results and their marks in two vectors of equal length, where one index addresses
 * both, so whatever adds, drops or reorders results does the same to the marks. The row methods
 * defined here check their range: a row outside the list reads as null or unmarked, and marking it
 * does nothing. The title sort turns a column into one number per result, sorts indices by these
 * numbers and rebuilds both vectors in that order. The free functions at the end hold the shared
 * sort direction and pace the progress text of a load.
 */
#include "ResultList.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {
enum class TSortKey { None, Text, Signed, Date, Unsigned16 };

// The column numbers must agree with the switches in TextKey and SortByColumn. A column given a
// rule here but no case there would sort by Work_Pos or by the constant 0, without an error.
TSortKey RuleOf(int column)
{
    switch (column) {
    case 0:         // Model_Type
    case 1:         // Serial_No
    case 3:         // Work_Pos
        return TSortKey::Text;
    case 2:         // Utility1
    case 4:         // Spindle
    case 5:         // Program
    case 6:         // Index
        return TSortKey::Signed;
    case 7: return TSortKey::Date;
    case 16: return TSortKey::Unsigned16;      // judge flags
    default: return TSortKey::None;
    }
}

// A record's text field up to its NUL, within the field.
template <size_t N>
QString FieldText(const char (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    return QString::fromLatin1(field, int(n));
}

QString TextKey(const VMKNUME &r, int column)
{
    switch (column) {
    case 0: return FieldText(r.Model_Type);
    case 1: return FieldText(r.Serial_No);
    default: return FieldText(r.Work_Pos);
    }
}
}

const VMKNUME *TResultList::At(int row) const
{
    return row >= 0 && row < Size() ? &results_[size_t(row)] : nullptr;
}

void TResultList::Append(const VMKNUME &result)
{
    results_.push_back(result);
    marks_.push_back(0);
}

void TResultList::Reserve(int n)
{
    results_.reserve(size_t(n > 0 ? n : 0));
    marks_.reserve(size_t(n > 0 ? n : 0));
}

void TResultList::Clear()
{
    results_.clear();
    marks_.clear();
}

bool TResultList::Marked(int row) const
{
    return row >= 0 && row < Size() && marks_[size_t(row)];
}

void TResultList::SetMarked(int row, bool on)
{
    if (row >= 0 && row < Size())
        marks_[size_t(row)] = on ? 1 : 0;
}

void TResultList::ClearMarks()
{
    std::fill(marks_.begin(), marks_.end(), 0);
}

int TResultList::MarkedCount() const
{
    return int(std::count(marks_.begin(), marks_.end(), 1));
}

void TResultList::PressRow(int row, bool keepOthers)
{
    // Read before the clearing, which would erase it: a plain press on a marked row leaves no mark
    // at all, one on an unmarked row leaves it as the only marked row.
    const bool was = Marked(row);
    if (!keepOthers)
        ClearMarks();
    SetMarked(row, !was);
}

int TResultList::RemoveMarked()
{
    // Kept results move down in place: with marks 0, 1, 0 the third result goes to index 1 and the
    // size becomes 2. kept never passes i, so no result is overwritten before it was looked at.
    size_t kept = 0;
    for (size_t i = 0; i < results_.size(); ++i) {
        if (marks_[i])
            continue;
        if (kept != i)
            results_[kept] = results_[i];
        ++kept;
    }
    const int removed = int(results_.size() - kept);
    results_.resize(kept);
    marks_.assign(kept, 0);
    return removed;
}

bool TResultList::HasSortRule(int column)
{
    return RuleOf(column) != TSortKey::None;
}

bool TResultList::SortByColumn(int column, bool descending)
{
    const TSortKey rule = RuleOf(column);
    if (rule == TSortKey::None)
        return false;
    const size_t n = results_.size();
    // One number per result compares as its rule says: texts by their rank in the locale's
    // case-sensitive order (each distinct text collated once), the rest by value.
    std::vector<double> keys(n);
    if (rule == TSortKey::Text) {
        // Each distinct text gets a number at its first appearance: B, A, B gives texts {B, A} and
        // textOf 0, 1, 0. The sorted order is then 1, 0, its inverse rank is 1, 0, and the keys
        // become 1, 0, 1.
        QHash<QString, int> index;
        std::vector<QString> texts;
        std::vector<int> textOf(n);
        for (size_t i = 0; i < n; ++i) {
            const QString t = TextKey(results_[i], column);
            auto it = index.find(t);
            if (it == index.end()) {
                it = index.insert(t, int(texts.size()));
                texts.push_back(t);
            }
            textOf[i] = it.value();
        }
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::vector<QCollatorSortKey> sortKeys;
        sortKeys.reserve(texts.size());
        for (const QString &t : texts)
            sortKeys.push_back(collator.sortKey(t));
        std::vector<int> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = sortKeys[size_t(a)].compare(sortKeys[size_t(b)]);
            // Texts the locale ranks alike still have one fixed order.
            return c != 0 ? c < 0 : texts[size_t(a)] < texts[size_t(b)];
        });
        std::vector<int> rank(texts.size());
        for (size_t r = 0; r < order.size(); ++r)
            rank[size_t(order[r])] = int(r);
        for (size_t i = 0; i < n; ++i)
            keys[i] = rank[size_t(textOf[i])];
    } else {
        for (size_t i = 0; i < n; ++i) {
            const VMKNUME &r = results_[i];
            double k = 0;
            switch (column) {
            case 2: k = r.Utility1; break;
            case 4: k = r.Spindle; break;
            case 5: k = r.Program; break;
            case 6: k = r.Index; break;
            // NaN compares false with every number, which breaks the ordering std::stable_sort
            // requires. As minus infinity such a result sorts before all finite dates when
            // ascending.
            case 7: k = std::isnan(r.Date) ? -std::numeric_limits<double>::infinity() : r.Date; break;
            case 16: k = uint16_t(r.Judge); break;
            default: break;
            }
            keys[i] = k;
        }
    }
    // Indices are sorted instead of the records, so each record is copied once and its mark
    // follows by the same index.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    if (descending)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[b] < keys[a]; });
    else
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<VMKNUME> sorted;
    std::vector<char> marks;
    sorted.reserve(n);
    marks.reserve(n);
    for (size_t i : order) {
        sorted.push_back(results_[i]);
        marks.push_back(marks_[i]);
    }
    results_.swap(sorted);
    marks_.swap(marks);
    return true;
}

bool &ResultListSortDescending()
{
    static bool descending = true;
    return descending;
}

int LoadRefreshStep(int count)
{
    // 520 rows give 10.4 and so 10; 40 rows give 0.8, raised to 1; 2000 rows give 40, cut to 30.
    const int step = int(std::trunc(double(count) * 0.02));
    return std::min(std::max(step, 1), 30);
}

bool IsLoadRefreshRow(int i, int count, int step)
{
    return i + 1 == count || (step > 0 && i % step == 0);
}

QString LoadProgressText(int i, int count)
{
    // Row 49 of 200 gives 25 %. A count of 0 gives 0 % instead of a division by zero.
    const double percent = count > 0 ? double(i + 1) / count * 100.0 : 0.0;
    return QString::asprintf("%1.0f %%", percent);
}

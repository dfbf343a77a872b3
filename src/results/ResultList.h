#pragma once
// The numerical file window's list: the results it shows in order, each with its mark, and what
// the window does to them (marks by mouse, the title sort, removal of marked results). Marks
// belong to their results, so a sort takes them along.
#include "ResultColumns.h"
#include "VmkRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

class TResultList {
public:
    int Size() const { return int(results_.size()); }
    bool IsEmpty() const { return results_.empty(); }
    const VMKNUME &Result(int i) const { return results_[size_t(i)]; }
    // Null for a row beyond the list.
    const VMKNUME *At(int row) const;
    // The results in order, Size() of them.
    const VMKNUME *Data() const { return results_.data(); }

    void Append(const VMKNUME &result);
    void Reserve(int n);
    void Clear();

    bool Marked(int row) const;
    void SetMarked(int row, bool on);
    void ClearMarks();
    int MarkedCount() const;
    // A press on data row `row`: unless keepOthers (Ctrl or Shift), every mark is cleared; a row
    // within the list then gets the opposite of the mark it had before the press.
    void PressRow(int row, bool keepOthers);

    // Removes every marked result; returns how many. Marks are cleared.
    int RemoveMarked();

    // Sorts by a grid column with the key of its sort rule (stable: equal keys keep their order;
    // descending reverses every comparison, not the order of equal keys). False, and the list
    // left as it is, for a column without a rule.
    bool SortByColumn(int column, bool descending);
    static bool HasSortRule(int column);

private:
    std::vector<VMKNUME> results_;
    std::vector<char> marks_;           // one per result
};

// The one sort direction of the program run: descending at start, flipped after every press
// on a title cell, whether or not that column sorts.
bool &ResultListSortDescending();

// The load's refresh step of the progress text: min(max(trunc(count x 0.02), 1), 30).
int LoadRefreshStep(int count);
// Whether row i (from 0) of a load of count rows refreshes the progress text and lets messages
// run: the last row and every row whose index is a multiple of the step.
bool IsLoadRefreshRow(int i, int count, int step);
// The progress text of row i: "%1.0f %%" of (i+1) / count x 100.
QString LoadProgressText(int i, int count);

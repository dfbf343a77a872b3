#pragma once
// The views a result table opens for one result (its judge items, its post-judge result) and the
// column-choice dialog of the tables. Each is set by the window that provides it (the post-judge
// result view belongs to the judgement subsystem, which comes after this one); while one is unset
// its click does nothing.
#include "ResultColumns.h"
#include "VmkRecords.h"

#include <cstdint>
#include <functional>

class QWidget;

struct TResultRecordViews {
    // Modal views of one record.
    std::function<void(QWidget *owner, const VMKNUME &record)> JudgeItems;
    std::function<void(QWidget *owner, const VMKNUME &record)> PostJudgeResult;
    // The column choice over 34 shown flags (1 shown); true after its OK with the flags changed.
    std::function<bool(QWidget *owner, int32_t shown[kResultColumnCount])> ColumnChoice;
};

TResultRecordViews &ResultRecordViews();

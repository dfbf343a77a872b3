#pragma once
// The one settings-and-data object (global SystemData): created first, freed last.
#include <QString>

#include "VmkRecords.h"

class TSystemData {
public:
    // ---- settings and data (owner: the settings group, SystemData.cpp) ----

    // ---- file, date and text services (owner: the core group, SystemDataFiles.cpp) ----
    // Class 0..5 of a result (JUDGE_CLASS_*).
    static int GetJudgeClass(const VMKNUME &nume);

    // ---- texts: error texts, operation history, selected unit (owner: the texts group) ----
};

extern TSystemData *SystemData;

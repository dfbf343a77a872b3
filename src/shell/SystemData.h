#pragma once
// The one settings-and-data object (global SystemData): created first, freed last.
#include <QString>

class TSystemData {
public:
    // ---- settings and data (owner: the settings group, SystemData.cpp) ----

    // ---- file, date and text services (owner: the core group, SystemDataFiles.cpp) ----

    // ---- texts: error texts, operation history, selected unit (owner: the texts group) ----
};

extern TSystemData *SystemData;

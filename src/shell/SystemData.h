#pragma once
// The one settings-and-data object (global SystemData): created first, freed last.
#include <QString>

class TSystemData {
public:
    // ---- settings and data ----

    // ---- file, date and text services ----
};

extern TSystemData *SystemData;

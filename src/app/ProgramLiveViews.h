#pragma once
// The live windows as the collection tick refreshes them: each call reaches its window only while
// that window is open. Parts whose windows are not built yet stay the stand-in's.
#include "CollectionSinks.h"

class TProgramLiveViews : public TNoLiveViews {
public:
    void UpdateNumericalView() override;
};

#pragma once
// The windows of other subsystems that the result windows open. Each hook is set by the
// subsystem that builds the window, in its Register...Windows function; a window's button stays
// disabled (or its click does nothing) while the hook is empty, as in a tool built without it.
#include "VmkRecords.h"

#include <functional>

class QWidget;

struct TResultWindowHooks {
    // "Work Position Setting" (TCWPSetting), shown modally over owner: true when it closed
    // with OK (the 32 names in TSystemData were written).
    std::function<bool(QWidget *owner)> workPositionSetting;
    // The post-judge view of one result (TCNumePJ::CreateForRecord), shown modally.
    std::function<void(const VMKNUME &result, QWidget *owner)> postJudgeView;
    // The numerical file window for a unit's stored results (unit 0: file mode), replacing the
    // one that is open: closes it, creates the new one (TCNumeF::CreateForUnit) and shows it.
    std::function<void(QWidget *owner, int unit, int receiveCount)> numericalFileForUnit;
};

TResultWindowHooks &ResultWindowHooks();

// The collection tick's refresh of the live numerical view: rebuilds it while it exists,
// nothing otherwise.
void UpdateLiveNumericalView();

#pragma once
// The waveform viewer as other windows hand it waves (the numerical file window's "Show wave", the
// multi-wave and work monitors): the waves subsystem registers the service when it registers its
// windows; while it is unset there is no viewer to open.
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <QString>

class QWidget;

class IWaveViewerService {
public:
    virtual ~IWaveViewerService() = default;
    // Closes an open viewer, creates a new one (owner: the main window when it exists, else
    // owner) and shows it, then loads the 30 waves in place of its slots (an empty record has
    // unit 0) with their zone lines and remembers the data file and row they came from.
    virtual QWidget *ShowWaves(QWidget *owner, const VMKWAVE *waves30, const STZONEPAIR *zone,
                               const QString &sourceFile, int recNo) = 0;
    // The same for one wave alone; postJudgeDisplay, when given, holds the 23 values of the
    // post-judge display (switch, 11 colours, 11 shown flags) the viewer takes.
    virtual QWidget *ShowSingleWave(QWidget *owner, const VMKWAVE &wave, const STZONEPAIR &zone,
                                    const int32_t *postJudgeDisplay) = 0;
    // The numerical file window's Wave: the open viewer (one is created with owner and shown
    // when none is open) takes the 30 waves by the load mode (0 replaces its waves, 1 adds them
    // into its empty slots, 2 makes the first two its references) with the zone lines. Null when
    // no viewer could be had.
    virtual QWidget *LoadWaves(QWidget *owner, const VMKWAVE *waves30, int mode, const STZONEPAIR *zone) = 0;
};

// The slots a hand-over holds, and the load modes of LoadWaves.
constexpr int kWaveViewerSlots = 30;
enum TWaveViewerLoadMode : int { WAVE_VIEW_OVERWRITE = 0, WAVE_VIEW_ADDITIONAL = 1, WAVE_VIEW_REFERENCE = 2 };

namespace WaveViewerService {
IWaveViewerService *Get();      // null while no viewer is registered
void Set(IWaveViewerService *service);
}

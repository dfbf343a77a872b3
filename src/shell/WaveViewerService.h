#pragma once
// The waveform viewer (entry 1 of CWave) as the result windows reach it. The waveform subsystem
// registers the service with its windows; until then the result windows keep their wave actions
// disabled. Tests register a recording fake.
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <QString>

class QWidget;

// The waves handed over at once: the viewer's 30 shown slots.
constexpr int kWaveViewerSlots = 30;

// How the viewer takes the slots (the items of the "Option" dialog).
enum TWaveLoadMode : int {
    WAVE_LOAD_OVERWRITE = 0,    // replaces all 30 shown waves by the slots
    WAVE_LOAD_ADDITIONAL = 1,   // adds the given waves into its empty slots
    WAVE_LOAD_REFERENCE = 2,    // the first two given waves become the references Ref1 and Ref2
};

class IWaveViewerService {
public:
    virtual ~IWaveViewerService() = default;
    // The viewer that is open now, or null.
    virtual QWidget *Viewer() = 0;
    // A new viewer of data files and handed-over waves (TCWave::CreateWithMode, mode 1), kept as
    // the viewer and shown. owner: the window it goes with (it is closed when owner is destroyed).
    // Null when none could be made.
    virtual QWidget *CreateViewer(QWidget *owner) = 0;
    // Closes the viewer; true when it is gone on return (Viewer() null), false when its close
    // was refused or is still waiting for the viewer's own work.
    virtual bool CloseViewer(QWidget *viewer) = 0;
    // TCWave::LoadWaves: kWaveViewerSlots slots (a slot with SP No. 0 is empty), a TWaveLoadMode,
    // and the zone pair (lower then upper line) shown with them. The viewer copies what it
    // keeps and redraws; the caller frees its slots afterwards.
    virtual void LoadWaves(QWidget *viewer, const VMKWAVE *slots, int mode, const STZONEPAIR &zone) = 0;
    // TCWave::SetSourceFile: the day database and the row (RecNo) the viewer shows, for its own
    // reopen and skip actions.
    virtual void SetSourceFile(QWidget *viewer, const QString &path, int recNo) = 0;
};

// Null until the waveform subsystem registers its service.
IWaveViewerService *WaveViewerService();
void SetWaveViewerService(IWaveViewerService *service);

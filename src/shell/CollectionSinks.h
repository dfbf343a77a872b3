#pragma once
// Where a stored result goes besides the day database: the CSV files and the live windows.
// The CSV writers are TSystemData's (TCsvWriters); the live windows of the result subsystems
// register themselves.
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <QString>

// Each writer gets the result's production date, worked out once with the day database's.
// False: a line or file was not written (the status bar shows "CSV NG").
class ICsvWriters {
public:
    virtual ~ICsvWriters() = default;
    // fileName empty: the day file of the production date.
    virtual bool WriteNumericalCsv(const QString &fileName, const VMKWAVE &wave, const VMKNUME &nume,
                                   double productionDate) = 0;
    virtual bool WriteWaveCsv(const VMKWAVE &wave, double productionDate) = 0;
    virtual bool WriteSampleCsv(const VMKWAVE &wave) = 0;
};

// The live windows; each call is made only while its window is open (the implementation knows).
class ILiveViews {
public:
    virtual ~ILiveViews() = default;
    virtual void UpdateNumericalView() = 0;
    virtual void UpdateWorkMonitor(const VMKWAVE &wave) = 0;
    virtual void UpdateWaveMonitor(int unit) = 0;
    virtual void UpdateMultiWave(int unit) = 0;
};

class TNoLiveViews : public ILiveViews {
public:
    void UpdateNumericalView() override {}
    void UpdateWorkMonitor(const VMKWAVE &) override {}
    void UpdateWaveMonitor(int) override {}
    void UpdateMultiWave(int) override {}
};

#pragma once
// Where a stored result goes besides the day database: the CSV files and the live windows.
// The writers and windows of the result subsystems implement these; until they exist the
// stand-ins do nothing.
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <QDateTime>
#include <QString>

class ICsvWriters {
public:
    virtual ~ICsvWriters() = default;
    // fileName empty: the day file of the production date.
    virtual void WriteNumericalCsv(const QString &fileName, const VMKWAVE &wave, const VMKNUME &nume,
                                   const QDateTime &collectionTime) = 0;
    virtual void WriteWaveCsv(const VMKWAVE &wave, const QDateTime &collectionTime) = 0;
    virtual void WriteSampleCsv(const VMKWAVE &wave) = 0;
};

class TNoCsvWriters : public ICsvWriters {
public:
    void WriteNumericalCsv(const QString &, const VMKWAVE &, const VMKNUME &, const QDateTime &) override {}
    void WriteWaveCsv(const VMKWAVE &, const QDateTime &) override {}
    void WriteSampleCsv(const VMKWAVE &) override {}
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

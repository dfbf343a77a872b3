#pragma once
// The collection's CSV files, written by the settings-and-data object.
#include "CollectionSinks.h"

class TSystemData;

class TCsvWriters : public ICsvWriters {
public:
    // data null: the global SystemData at the moment of each call.
    explicit TCsvWriters(const TSystemData *data = nullptr) : data_(data) {}
    bool WriteNumericalCsv(const QString &fileName, const VMKWAVE &wave, const VMKNUME &nume,
                           double productionDate) override;
    bool WriteWaveCsv(const VMKWAVE &wave, double productionDate) override;
    bool WriteSampleCsv(const VMKWAVE &wave) override;

private:
    const TSystemData *Data() const;
    const TSystemData *data_;
};

/*
 * Passes each CSV write on to the object Data() picks and returns that object's answer.
 */
#include "CsvWriters.h"

#include "SystemData.h"

const TSystemData *TCsvWriters::Data() const
{
    return data_ ? data_ : SystemData;
}

bool TCsvWriters::WriteNumericalCsv(const QString &fileName, const VMKWAVE &wave, const VMKNUME &nume,
                                    double productionDate)
{
    const TSystemData *d = Data();
    // With no object at all the test on d stops here and gives false, the same answer as a failed
    // write.
    return d && d->WriteNumericalCsv(fileName, wave, nume, productionDate);
}

bool TCsvWriters::WriteWaveCsv(const VMKWAVE &wave, double productionDate)
{
    const TSystemData *d = Data();
    return d && d->WriteWaveCsv(wave, productionDate);
}

bool TCsvWriters::WriteSampleCsv(const VMKWAVE &wave)
{
    const TSystemData *d = Data();
    return d && d->WriteSampleCsv(wave);
}

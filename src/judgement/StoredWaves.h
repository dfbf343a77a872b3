#pragma once
// Walks the stored results of a day file that have a wave, for judging them on the PC (the
// post-judge tool, the simulation over stored results, the benchmarks).
#include "VmkRecords.h"

#include <QString>

#include <functional>

struct TStoredWaveWalk {
    int Rows = 0;           // rows handed on
    int Unreadable = 0;     // rows whose blobs could not be decoded (skipped)
    bool Opened = false;    // false: the file could not be read (Error says why)
    bool Broken = false;    // true: the walk ended at a page it could not read, not at the last
                            // row; the rows after it were not handed on (Error says why)
    QString Error;
    // Every row the condition selects was handed on or counted as unreadable.
    bool Whole() const { return Opened && !Broken; }
};

// Every row with a wave (WaveCnt > 0), of one unit when unit > 0, in RecNo order; each gets the
// decoded result. One wave buffer is used for the whole walk.
TStoredWaveWalk ForEachStoredWave(const QString &dayFile, int unit,
                                  const std::function<void(const VMKWAVE &)> &each);

// The same rows narrowed as the simulation's boxes narrow them: 0 is "all" for each.
struct TStoredWaveFilter {
    int Unit = 0;       // 1..32
    int Program = 0;    // 1..31
    int Judge = 0;      // judge flag value (TJud): 4 OK, 8 NG, 1 Alarm, 2 Stop
};
TStoredWaveWalk ForEachStoredWave(const QString &dayFile, const TStoredWaveFilter &filter,
                                  const std::function<void(const VMKWAVE &)> &each);

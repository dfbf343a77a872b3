#include "StoredWaves.h"

#include "DBModule.h"

#include <QFileInfo>

#include <memory>

TStoredWaveWalk ForEachStoredWave(const QString &dayFile, int unit,
                                  const std::function<void(const VMKWAVE &)> &each)
{
    TStoredWaveWalk walk;
    if (!QFileInfo(dayFile).isFile()) {
        walk.Error = QStringLiteral("no such file: %1").arg(dayFile);
        return walk;
    }
    // A module of its own: this may run beside the program's, on any thread.
    auto db = std::make_unique<TDBModule>();
    auto wave = std::make_unique<VMKWAVE>();
    TSqlStatement condition = unit > 0
        ? TSqlStatement(QStringLiteral("where WaveCnt > 0 and SpNo = ? order by RecNo"), {TSqlValue::Int(unit)})
        : TSqlStatement(QStringLiteral("where WaveCnt > 0 order by RecNo"));
    bool more = db->OpenQuery(dayFile, condition);
    if (!more && db->LastErrorCode() != TMdbError::None) {
        walk.Error = db->LastError();
        db->CloseQuery();
        return walk;
    }
    walk.Opened = true;
    while (more) {
        if (db->ReadNumericalAndWave(*wave)) {
            ++walk.Rows;
            if (each)
                each(*wave);
        } else {
            ++walk.Unreadable;
        }
        more = db->NextRecord();
    }
    db->CloseQuery();
    return walk;
}

#include "StoredWaves.h"

#include "DBModule.h"

#include <QFileInfo>

#include <memory>

TStoredWaveWalk ForEachStoredWave(const QString &dayFile, int unit,
                                  const std::function<void(const VMKWAVE &)> &each)
{
    TStoredWaveFilter filter;
    filter.Unit = unit;
    return ForEachStoredWave(dayFile, filter, each);
}

TStoredWaveWalk ForEachStoredWave(const QString &dayFile, const TStoredWaveFilter &filter,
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
    // Every value is bound: nothing from the command line reaches the statement's text.
    QString text = QStringLiteral("where WaveCnt > 0");
    std::vector<TSqlValue> values;
    const struct { int value; const char *column; } terms[] = {
        {filter.Unit, "SpNo"}, {filter.Program, "PrNo"}, {filter.Judge, "TJud"}};
    for (const auto &t : terms)
        if (t.value > 0) {
            text += QStringLiteral(" and %1 = ?").arg(QLatin1String(t.column));
            values.push_back(TSqlValue::Int(t.value));
        }
    TSqlStatement condition(text + QStringLiteral(" order by RecNo"), values);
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
    // A damaged page ends the cursor like the last row does; only the cursor tells them apart.
    if (db->CursorFailed()) {
        walk.Broken = true;
        walk.Error = QStringLiteral("%1: the rows after the %2 read cannot be read: %3")
                         .arg(dayFile).arg(walk.Rows + walk.Unreadable).arg(db->LastError());
    }
    db->CloseQuery();
    return walk;
}

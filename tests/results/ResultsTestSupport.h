#pragma once
// Small helpers shared by the day-database tests.
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <sqlite3.h>

// A result of unit `unit`, index `index`, on 2024-05-01 at 08:00 plus `second` seconds, with
// `samples` samples.
inline std::unique_ptr<VMKWAVE> TestWave(int unit, int index, int samples, int second = 0)
{
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    MakeDemoResult(index, DateText::Encode(QDate(2024, 5, 1), QTime(8, 0)), samples, wave.get(), &zone);
    wave->Nume.Spindle = unit;
    wave->Nume.Index = index;
    wave->Nume.Date = DateText::Encode(QDate(2024, 5, 1), QTime(8, 0)) + second / 86400.0;
    return wave;
}

inline STZONEPAIR TestZone(float shift)
{
    STZONEPAIR zone {};
    zone.Lower.Count = 2;
    zone.Lower.Point[0] = {1.0f + shift, 2.0f};
    zone.Lower.Point[1] = {3.0f + shift, 4.0f};
    zone.Upper.Count = 3;
    zone.Upper.Point[0] = {5.0f, 6.0f + shift};
    zone.Upper.Point[1] = {7.0f, 8.0f};
    zone.Upper.Point[2] = {9.0f, 10.0f};
    return zone;
}

// Runs SQL on a file with plain SQLite, the way another program (or a damaged file) would.
inline bool RawSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Sets a column of the row RecNo to a blob with plain SQLite.
inline bool RawSetBlob(const QString &path, const char *column, int recNo, const QByteArray &bytes)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QByteArray("update Data set ") + column + " = ? where RecNo = ?";
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
        && sqlite3_bind_blob(st, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_bind_int(st, 2, recNo) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

inline QByteArray Deflated(const QByteArray &raw)
{
    return qCompress(raw).mid(4);   // qCompress prefixes the length to a zlib stream
}

#pragma once
// The day database: one file per production day, table Data, one row per pressing with the
// searchable columns beside three binary columns holding the whole result. The one writer of
// these rows and the reader every window uses (global DBModule).
// One thread per object: the global DBModule is the GUI thread's (the collection timer stores,
// the windows read); work on another thread makes its own TDBModule, with its own connection.
#include "CollectionTick.h"
#include "Compress.h"
#include "Mdb.h"
#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <QString>

#include <cstdint>
#include <functional>

constexpr int NUMERICAL_BLOB_SIZE = 188;
constexpr int NUMERICAL_BLOB_MINIMUM = 184;     // older blobs without post-judge number/result
constexpr int WAVE_HEAD_SIZE = 224;             // VMKWAVE bytes 212..435
// Head, four first samples and 999 steps of four 32-bit values.
constexpr int WAVE_BLOB_SIZE = WAVE_HEAD_SIZE + 16 + (WAVE_SAMPLE_MAX - 1) * 16;
constexpr int ZONE_BLOCK_SIZE = 1040;
// Holds a compressed wave blob (zlib's bound of 16,224 bytes is 16,229) with room to spare;
// a stored value longer than this is refused.
constexpr int DB_WORK_BUFFER_SIZE = 16800;
static_assert(WAVE_BLOB_SIZE == 16224);
static_assert(sizeof(STZONEPAIR) == ZONE_BLOCK_SIZE);

// Float value to its scaled integer: nudged by 0.0001 away from zero, multiplied by the factor
// and truncated toward zero. NaN gives 0; values beyond the 32-bit range are clamped.
int32_t ScaleToInt(double value, int factor);

// A stored row as a copy into another day file takes it: the numerical part decoded (the key and
// the plain columns) and the blobs as they are stored. The byte arrays point into the cursor's
// current row and are valid until the cursor moves.
struct TStoredRow {
    VMKNUME Nume {};            // RecNo and WaveCnt from the row's columns
    int WaveCount = 0;          // the stored wave head's sample count; 0: no wave is copied
    QByteArray Numerical;
    QByteArray Wave;
};

// A condition is a statement fragment with its bound values that follows "select ... from
// Data": "where SpNo = ? and Dttm >= ? order by Dttm", or empty for every row.
class TDBModule : public TMdb {
public:
    TDBModule();                 // creates the global Compress when there is none
    ~TDBModule() override;       // frees it when it created it
    TDBModule(const TDBModule &) = delete;
    TDBModule &operator=(const TDBModule &) = delete;

    // What DayFileName needs: the data folder (ending in "/") and the file-name date format
    // (short date format in lower case, "-" for "/").
    void SetDayFiles(const QString &dataFolder, const QString &fileDateFormat);
    // Called with true while a store writes and false after (the window layer shows the SQL
    // wait cursor); empty by default.
    std::function<void(bool busy)> SqlWaitCursor;

    QString DayFileName(const VMKNUME &result) const;
    static QString TimestampText(double date);      // "yyyy/mm/dd hh:nn:ss"
    TSqlStatement KeyClause(const VMKNUME &result) const;

    // Creates the file and table Data when the file is missing and makes sure the table is
    // there on every writing open; false only when it has just created the file.
    bool OpenOrCreate(const QString &path);
    bool CreateDataTable(const QString &path);

    // True when stored or already there.
    bool StoreResult(const QString &path, const VMKWAVE &wave);
    // The collection's store, telling a new row from one the file holds: a row stored without a
    // wave gets the wave of a result that brings one (WaveAdded); otherwise nothing is written
    // to a row that is there (AlreadyStored).
    TStoreOutcome StoreCollected(const QString &path, const VMKWAVE &wave);
    bool StoreNumerical(const QString &path, const VMKNUME &result);
    bool StoreWave(const QString &path, const VMKWAVE &wave);
    // StoreWave in two halves, so that many waves can be packed on other threads while one
    // thread stores: PackWave gives the bytes StoreWave would store (empty when they cannot be
    // made) and needs nothing of a module; StorePackedWave stores them as StoreWave does.
    static QByteArray PackWave(const VMKWAVE &wave, TCompress &zip);
    // The same with the caller's work buffers of WAVE_BLOB_SIZE and DB_WORK_BUFFER_SIZE bytes,
    // for a loop over many waves.
    static QByteArray PackWave(const VMKWAVE &wave, TCompress &zip, uint8_t *blob, char *packed);
    bool StorePackedWave(const QString &path, const VMKWAVE &wave, const QByteArray &packed);
    // The same with what the store takes of the wave: its record (the key) and its clamped
    // sample count.
    bool StorePackedWave(const QString &path, const VMKNUME &key, int samples, const QByteArray &packed);
    // StoreNumerical and StorePackedWave of the same key in one insert, for a store that has the
    // record's wave packed already: the row is written once. Nothing is written to a row of the
    // key that is there (AlreadyThere); samples above 0.
    enum class TRowStore { Stored, AlreadyThere, Failed };
    TRowStore StoreNumericalWithWave(const QString &path, const VMKNUME &result, int samples,
                                     const QByteArray &packed);
    // Takes the wave out of the row of the key again: WaveCnt 0 and no Wave, as StoreNumerical
    // leaves a row. False when no row of the key was changed.
    bool DropWave(const QString &path, const VMKNUME &key);
    bool StoreZoneData(const QString &path, const VMKWAVE &wave, const STZONEPAIR &zone);
    // The insert of a result with its values, for TMdb::ExecuteOn; empty when the wave cannot
    // be compressed. The statement owns its values.
    TSqlStatement BuildInsertSql(const VMKWAVE &wave);
    // The current row of a cursor over all columns for a copy: false when its numerical part
    // does not decode or its wave is not a stream of ours (only the wave's head is unpacked).
    bool ReadStoredRow(MDBFIND &cursor, TStoredRow &row);
    // The insert of a stored row with its blobs as they are (no zone lines), for ExecuteOn. The
    // statement refers to the row's bytes: run it before the row's cursor moves.
    TSqlStatement CopyInsertSql(const TStoredRow &row);

    using TMdb::CountRecords;
    int CountRecords(const QString &path, const TSqlStatement &condition);
    // The row with that RecNo; zone may be null.
    bool ReadRecord(const QString &path, int recNo, STZONEPAIR *zone, VMKWAVE &wave);

    // The module cursor: OpenQuery, then ReadNumerical / ReadNumericalAndWave and NextRecord,
    // then CloseQuery in every case.
    using TMdb::OpenQuery;
    using TMdb::CloseQuery;
    // OpenQuery and NextRecord give false at the end of rows and on an error; CursorFailed
    // tells them apart (a damaged page is not the end of the day).
    bool OpenQuery(const QString &path, const TSqlStatement &condition);
    bool NextRecord();
    bool CloseQuery();
    bool CursorFailed() const { return cursor_.failed; }
    bool ReadNumerical(VMKNUME &result);
    bool ReadNumericalAndWave(VMKWAVE &wave);

    // How many RecNos it stored (0 when no row matches), or -1 when the file could not be
    // opened or the walk met an error.
    int ListRecNos(const QString &path, const TSqlStatement &condition, int n, int32_t *recNos);
    bool RecordExists(const QString &path, const VMKNUME &result);
    bool FindRecord(const VMKNUME &key, VMKWAVE &wave);
    bool DecodeRow(VMKNUME &result, MDBFIND &cursor);
    // Decodes every row's blobs (numerical, wave, zone lines) of a file; one finding per
    // unreadable row ("RecNo 17: wave unreadable") and one for a walk that failed. True when
    // every row decoded.
    bool CheckRows(const QString &path, QStringList *findings);

    // Blob codecs. Numerical: encode clears capacity bytes and writes 188; decode needs
    // capacity (the blob's length) of at least 184; 188, or -1 when refused.
    int ConvertNumericalBlob(VMKNUME &result, uint8_t *buffer, bool encode, int capacity);
    // Wave: WAVE_BLOB_SIZE bytes either way; encode returns WAVE_BLOB_SIZE, decode the record
    // size, or -1 for a head whose sample count is outside 0..1000.
    static int ConvertWaveBlob(VMKWAVE &wave, uint8_t *buffer, bool encode);

private:
    QString PathFor(const QString &path, const VMKNUME &result) const;
    bool Insert(const QString &path, const VMKWAVE *wave, const VMKNUME &result);
    // The row of the result, with the packed wave when samples is above 0, unless a row of its
    // key is there.
    TRowStore StoreRowOnce(const QString &path, const VMKNUME &result, int samples, const QByteArray &packed);
    TSqlStatement InsertStatement(const VMKNUME &result, int waveCount, int packedWave,
                                  bool ownValues);
    TSqlStatement InsertStatement(const VMKNUME &result, int waveCount, const QByteArray &numerical,
                                  const QByteArray &wave);
    // Wave part of the current row (columns WaveCnt, Wave) into the record.
    bool ReadWavePart(MDBFIND &cursor, VMKWAVE &wave);
    // Zone lines of the current row: true with zeros when the row has none, false when its
    // value does not decode.
    bool ReadZonePart(MDBFIND &cursor, STZONEPAIR &zone);
    void Busy(bool busy);

    QString dataFolder_;
    QString fileDateFormat_ = QStringLiteral("yyyy-mm-dd");
    // The module's own zlib states: another module (a tool's reader, another thread) neither
    // frees nor shares them. The global Compress is for other callers.
    TCompress zip_;
    bool ownsCompress_ = false;
    MDBFIND cursor_;                                 // the module cursor
    alignas(8) uint8_t work_[DB_WORK_BUFFER_SIZE];   // numerical blob; values read from rows
    alignas(8) uint8_t packed_[DB_WORK_BUFFER_SIZE]; // a compressed wave or zone
    alignas(8) uint8_t waveBlob_[WAVE_BLOB_SIZE];
};

// The index of the newest result stored from each unit 1..32 (indexes[unit], -1 when none) of
// the units given (bit u - 1 for unit u), from the newest day file of the data folder that holds
// a row of the unit. A connection of its own: safe beside a store running on another thread.
// False when no day file could be read.
bool LastStoredIndexes(const QString &dataFolder, int *indexes, uint32_t units = 0xFFFFFFFFu);


extern TDBModule *DBModule;

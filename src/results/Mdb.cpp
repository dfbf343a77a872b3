#include "Mdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Which file each open connection has open (device and inode when it was opened). A day file
// deleted and made anew under the same path while a connection still had the old one open must
// not lose its sidecars when that old connection closes.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
};
std::mutex gIdsMutex;
std::map<sqlite3 *, FileId> gIds;

bool StatId(const char *path, FileId *id)
{
    struct stat st {};
    if (!path || ::stat(path, &st) != 0)
        return false;
    id->dev = st.st_dev;
    id->ino = st.st_ino;
    return true;
}

bool StillSameFile(sqlite3 *db)
{
    FileId now;
    if (!StatId(sqlite3_db_filename(db, "main"), &now))
        return false;
    std::lock_guard<std::mutex> lock(gIdsMutex);
    const auto it = gIds.find(db);
    return it != gIds.end() && it->second.dev == now.dev && it->second.ino == now.ino;
}

void RegisterConnection(sqlite3 *db)
{
    FileId id;
    StatId(sqlite3_db_filename(db, "main"), &id);
    // Sidecars stay unless the closing connection still owns the path (MdbCloseConnection).
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    std::lock_guard<std::mutex> lock(gIdsMutex);
    gIds[db] = id;
}

// ---- who owns a file, from its bytes alone ----
// SQLite merges a file's WAL into it when its last connection closes, and a reader may rewrite
// the shared-memory file. Whether a file is ours is therefore decided before SQLite opens it,
// by reading the header bytes (and the newest committed first page in the WAL) read-only.
// The bytes are read through SQLite's own file layer, never a descriptor of our own: on POSIX,
// closing any descriptor of a file drops every lock the process holds on it, our connections'
// included, and another program would then take the live WAL away. SQLite's layer keeps such a
// descriptor open until the process's locks on the file are gone.

uint32_t BigEndian32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A file opened read-only through the default VFS, as SQLite opens a database (kind
// SQLITE_OPEN_MAIN_DB) or its WAL (SQLITE_OPEN_WAL).
class TVfsFile {
public:
    TVfsFile(const QString &path, int kind)
    {
        // A FIFO or device in its place would hold up the open or is not a file to read.
        struct stat st {};
        const QByteArray local = QFile::encodeName(path);
        if (local.isEmpty() || ::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        vfs_ = sqlite3_vfs_find(nullptr);
        if (!vfs_ || vfs_->mxPathname <= 0)
            return;
        QByteArray full(vfs_->mxPathname + 1, '\0');
        if (vfs_->xFullPathname(vfs_, local.constData(), int(full.size()), full.data()) != SQLITE_OK)
            return;
        full.truncate(int(qstrlen(full.constData())));
        // The name stays valid while the file is open, in the form SQLite hands to its VFS.
        name_ = sqlite3_create_filename(full.constData(), (full + "-journal").constData(),
                                        (full + "-wal").constData(), 0, nullptr);
        file_ = static_cast<sqlite3_file *>(sqlite3_malloc(vfs_->szOsFile));
        if (!name_ || !file_)
            return;
        std::memset(file_, 0, size_t(vfs_->szOsFile));
        int outFlags = 0;
        const int rc = vfs_->xOpen(vfs_, name_, file_, SQLITE_OPEN_READONLY | kind, &outFlags);
        open_ = rc == SQLITE_OK && file_->pMethods;
        if (!open_ && file_->pMethods)
            file_->pMethods->xClose(file_);
        sqlite3_int64 size = 0;
        if (open_ && file_->pMethods->xFileSize(file_, &size) == SQLITE_OK)
            size_ = qint64(size);
    }
    ~TVfsFile()
    {
        if (open_)
            file_->pMethods->xClose(file_);
        sqlite3_free(file_);
        sqlite3_free_filename(name_);
    }
    TVfsFile(const TVfsFile &) = delete;
    TVfsFile &operator=(const TVfsFile &) = delete;

    bool IsOpen() const { return open_; }
    qint64 Size() const { return size_; }
    bool ReadAt(uint8_t *buffer, size_t n, qint64 offset) const
    {
        return open_ && n <= size_t(INT32_MAX)
            && file_->pMethods->xRead(file_, buffer, int(n), sqlite3_int64(offset)) == SQLITE_OK;
    }

private:
    sqlite3_vfs *vfs_ = nullptr;
    sqlite3_filename name_ = nullptr;
    sqlite3_file *file_ = nullptr;
    bool open_ = false;
    qint64 size_ = 0;
};

void WalChecksum(bool bigEndian, const uint8_t *data, size_t n, uint32_t sum[2])
{
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint32_t x0, x1;
        if (bigEndian) {
            x0 = BigEndian32(data + i);
            x1 = BigEndian32(data + i + 4);
        } else {
            std::memcpy(&x0, data + i, 4);
            std::memcpy(&x1, data + i + 4, 4);
        }
        sum[0] += x0 + sum[1];
        sum[1] += x1 + sum[0];
    }
}

// The first 100 bytes of page 1 as the last commit in the WAL left it; false when the WAL is
// missing, not a WAL, or holds no committed copy of page 1. Frames are taken as SQLite takes
// them: salts of the header and a running checksum, up to the last commit frame.
bool WalPageOneHeader(const QString &walPath, uint8_t header[100])
{
    const TVfsFile wal(walPath, SQLITE_OPEN_WAL);
    if (!wal.IsOpen())
        return false;
    const qint64 size = wal.Size();
    bool found = false;
    uint8_t head[32];
    if (size >= 32 && wal.ReadAt(head, 32, 0)) {
        const uint32_t magic = BigEndian32(head);
        const uint32_t pageSize = BigEndian32(head + 8);
        const bool bigEndian = (magic & 1) != 0;
        uint32_t sum[2] = {0, 0};
        WalChecksum(bigEndian, head, 24, sum);
        const bool valid = (magic & 0xFFFFFFFEu) == 0x377F0682u && pageSize >= 512
            && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0
            && sum[0] == BigEndian32(head + 24) && sum[1] == BigEndian32(head + 28);
        if (valid) {
            std::vector<uint8_t> frame(24 + size_t(pageSize));
            uint8_t latest[100];
            bool haveLatest = false;
            for (qint64 offset = 32; offset + qint64(frame.size()) <= size;
                 offset += qint64(frame.size())) {
                if (!wal.ReadAt(frame.data(), frame.size(), offset))
                    break;
                const uint8_t *fh = frame.data();
                if (std::memcmp(fh + 8, head + 16, 8) != 0)
                    break;                              // another generation of the WAL
                WalChecksum(bigEndian, fh, 8, sum);
                WalChecksum(bigEndian, fh + 24, pageSize, sum);
                if (sum[0] != BigEndian32(fh + 16) || sum[1] != BigEndian32(fh + 20))
                    break;                              // torn or stale frame: the log ends
                if (BigEndian32(fh) == 1) {
                    std::memcpy(latest, fh + 24, 100);
                    haveLatest = true;
                }
                if (BigEndian32(fh + 4) != 0 && haveLatest) {   // a commit frame
                    std::memcpy(header, latest, 100);
                    found = true;
                }
            }
        }
    }
    return found;
}

} // namespace

TMdbFileOwner MdbFileOwner(const QString &path)
{
    const TVfsFile file(path, SQLITE_OPEN_MAIN_DB);
    if (!file.IsOpen())
        return TMdbFileOwner::Unreadable;
    const qint64 size = file.Size();
    uint8_t header[100];
    const bool read = size >= 100 && file.ReadAt(header, 100, 0);
    if (size == 0)
        return TMdbFileOwner::Empty;         // a crash right after creation
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0)
        return TMdbFileOwner::NotDatabase;
    uint32_t id = BigEndian32(header + 68);
    uint32_t schema = BigEndian32(header + 40);
    if (id != uint32_t(MDB_APPLICATION_ID)) {
        // Marks and rows may still be in the WAL of a writer stopped before its first checkpoint.
        uint8_t walHeader[100];
        if (WalPageOneHeader(path + QStringLiteral("-wal"), walHeader)) {
            id = BigEndian32(walHeader + 68);
            schema = BigEndian32(walHeader + 40);
        }
    }
    if (id == uint32_t(MDB_APPLICATION_ID))
        return TMdbFileOwner::Ours;
    // Unmarked and never given a schema: ours to fill when writing.
    return id == 0 && schema == 0 ? TMdbFileOwner::Empty : TMdbFileOwner::Foreign;
}

void MdbCloseConnection(sqlite3 *db)
{
    if (!db)
        return;
    if (StillSameFile(db)) {
        int persist = 0;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
    {
        std::lock_guard<std::mutex> lock(gIdsMutex);
        gIds.erase(db);
    }
    sqlite3_close_v2(db);
}

// ---- values and statements ----

TSqlValue TSqlValue::Int(int64_t v)
{
    TSqlValue r;
    r.kind_ = Integer;
    r.int_ = v;
    return r;
}

TSqlValue TSqlValue::Double(double v)
{
    TSqlValue r;
    r.kind_ = Real;
    r.real_ = v;
    return r;
}

TSqlValue TSqlValue::String(const QString &v)
{
    TSqlValue r;
    r.kind_ = Text;
    r.bytes_ = v.toUtf8();
    return r;
}

TSqlValue TSqlValue::Bytes(const QByteArray &v)
{
    TSqlValue r;
    r.kind_ = Blob;
    r.bytes_ = v;
    return r;
}

TSqlStatement &TSqlStatement::Append(const TSqlStatement &fragment)
{
    if (fragment.IsEmpty())
        return *this;
    text_ += QLatin1Char(' ') + fragment.text_;
    values_.insert(values_.end(), fragment.values_.begin(), fragment.values_.end());
    return *this;
}

// ---- cursor ----

MDBFIND::MDBFIND(MDBFIND &&other) noexcept
    : connection(std::exchange(other.connection, nullptr)),
      recordset(std::exchange(other.recordset, nullptr)),
      insert(std::exchange(other.insert, nullptr)),
      kept(std::exchange(other.kept, {})),
      current(std::exchange(other.current, false)),
      failed(std::exchange(other.failed, false))
{
}

MDBFIND &MDBFIND::operator=(MDBFIND &&other) noexcept
{
    if (this != &other) {
        Release();
        connection = std::exchange(other.connection, nullptr);
        recordset = std::exchange(other.recordset, nullptr);
        insert = std::exchange(other.insert, nullptr);
        kept = std::exchange(other.kept, {});
        current = std::exchange(other.current, false);
        failed = std::exchange(other.failed, false);
    }
    return *this;
}

MDBFIND::~MDBFIND()
{
    Release();
}

void MDBFIND::Release()
{
    if (recordset)
        sqlite3_finalize(recordset);
    if (insert)
        sqlite3_finalize(insert);
    for (const auto &k : kept)
        sqlite3_finalize(k.second);
    kept.clear();
    if (connection)
        MdbCloseConnection(connection);
    recordset = nullptr;
    insert = nullptr;
    connection = nullptr;
    current = false;
    failed = false;
}

// ---- helpers ----

namespace {

const char *const kDataColumns[14] = {
    "RecNo", "SpNo", "PrNo", "Indx", "TJud", "ModelType", "SerialNo", "StationNo",
    "WorkPosName", "Dttm", "WaveCnt", "Numerical", "Wave", "ZoneData",
};

bool IsIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Runs a statement without values (schema and pragmas of our own making only).
bool Exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A single integer answer of a statement without values; *ok false on failure.
int64_t QueryInt(sqlite3 *db, const char *sql, int *rc)
{
    sqlite3_stmt *st = nullptr;
    int64_t value = 0;
    int r = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (r == SQLITE_OK) {
        r = sqlite3_step(st);
        if (r == SQLITE_ROW) {
            value = sqlite3_column_int64(st, 0);
            r = SQLITE_OK;
        } else if (r == SQLITE_DONE) {
            r = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    if (rc)
        *rc = r;
    return value;
}

// A writer's WAL is merged into the file once it holds this much, and cut back to it after a
// merge (SQLite's default is 1,000 pages, 16 MB with our pages, before the first merge). So the
// WAL never takes more than 4 MB of the disk beside the rows themselves: a disk freed by a few
// megabytes after it was full takes rows again at once instead of a WAL growing into the space.
constexpr int64_t kWalLimitBytes = 4 * 1024 * 1024;

void LimitWal(sqlite3 *db)
{
    int rc = SQLITE_OK;
    const int64_t pageSize = QueryInt(db, "pragma page_size", &rc);
    if (rc != SQLITE_OK || pageSize <= 0)
        return;
    const QByteArray limits = QStringLiteral("pragma wal_autocheckpoint = %1; pragma journal_size_limit = %2")
                                  .arg(std::max<int64_t>(1, kWalLimitBytes / pageSize))
                                  .arg(kWalLimitBytes)
                                  .toLatin1();
    Exec(db, limits.constData());
}

bool HasDataTable(sqlite3 *db, bool *ok)
{
    int rc = SQLITE_OK;
    const int64_t n = QueryInt(db,
        "select count(*) from sqlite_master where type = 'table' and name = 'Data'", &rc);
    *ok = rc == SQLITE_OK;
    return n > 0;
}

// Page size and journal are chosen once, while the file is still empty. Pages of 16 KB hold a
// whole row with its compressed wave, so reading a row never follows a chain of overflow pages.
bool SetUpNewFile(sqlite3 *db, const QByteArray &marks = QByteArray())
{
    Exec(db, "pragma page_size = 16384");
    // Marks given here reach the main file before it turns to WAL: whose file it is can then be
    // read from its first page alone, whatever its WAL holds.
    const bool marked = marks.isEmpty() || Exec(db, marks.constData());
    const QString file = QString::fromUtf8(sqlite3_db_filename(db, "main"));
    const char *journal = TMdb::IsNetworkFileSystem(file) ? "pragma journal_mode = delete"
                                                          : "pragma journal_mode = wal";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, journal, -1, &st, nullptr) == SQLITE_OK)
        sqlite3_step(st);
    sqlite3_finalize(st);
    LimitWal(db);     // counted in pages, which were just chosen
    return marked;
}

// A write failed for space: the WAL is merged into the file and cut to nothing, so the space
// the WAL held (and the frames of the failed write) goes back to the disk. Readers are not
// waited for; what they still need stays until the next try.
void CheckpointForSpace(sqlite3 *db, int failedRc)
{
    if ((failedRc & 0xff) != SQLITE_FULL || !db || !sqlite3_get_autocommit(db))
        return;
    sqlite3_busy_timeout(db, 0);
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db, TMdb::BUSY_TIMEOUT_MS);
}

QString NearestExistingFolder(const QString &path)
{
    QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

} // namespace

const QStringList &TMdb::DataTableSchema()
{
    // Columns in this order: rows are copied and read by column position.
    static const QStringList schema = {
        QStringLiteral("create table if not exists Data ("
                       "RecNo integer primary key, SpNo integer, PrNo integer, Indx integer, "
                       "TJud integer, ModelType text, SerialNo text, StationNo integer, "
                       "WorkPosName text, Dttm text, WaveCnt integer, Numerical blob, "
                       "Wave blob, ZoneData blob)"),
        // The duplicate test before every insert looks a key up here, not in the whole day.
        // The other plain columns ride along, so a count or a search on any of them reads
        // this index and never the rows with their waves.
        QStringLiteral("create index if not exists DataKey on Data (SpNo, Indx, Dttm, PrNo, TJud, "
                       "StationNo, WaveCnt, ModelType, SerialNo, WorkPosName)"),
    };
    return schema;
}

void TMdb::Fail(TMdbError code, const QString &text)
{
    lastError_ = code;
    lastErrorText_ = text;
}

void TMdb::FailSql(sqlite3 *db, const QString &what)
{
    Fail(TMdbError::Sql, what + QStringLiteral(": ")
                             + QString::fromUtf8(db ? sqlite3_errmsg(db) : "no connection"));
}

sqlite3 *TMdb::OpenConnection(const QString &path, OpenMode mode, bool *empty)
{
    ClearError();
    if (empty)
        *empty = false;
    if (path.isEmpty()) {
        Fail(TMdbError::Missing, QStringLiteral("no file name"));
        return nullptr;
    }
    if (mode != OpenMode::Create && !QFileInfo::exists(path)) {
        Fail(TMdbError::Missing, QStringLiteral("%1: no such file").arg(path));
        return nullptr;
    }
    if (mode != OpenMode::Create) {
        switch (MdbFileOwner(path)) {
        case TMdbFileOwner::Unreadable:
            Fail(TMdbError::Missing, QStringLiteral("%1: not a readable regular file").arg(path));
            return nullptr;
        case TMdbFileOwner::NotDatabase:
            Fail(TMdbError::NotDatabase, QStringLiteral("%1: not a day database file").arg(path));
            return nullptr;
        case TMdbFileOwner::Foreign:
            Fail(TMdbError::NotOurs,
                 QStringLiteral("%1: an SQLite file of another program, not a day database").arg(path));
            return nullptr;
        case TMdbFileOwner::Empty:
            if (mode == OpenMode::Read) {
                // Nothing to read, and a read-only open would leave sidecars beside it.
                Fail(TMdbError::Sql, QStringLiteral("%1: no table Data").arg(path));
                return nullptr;
            }
            break;
        case TMdbFileOwner::Ours:
            break;
        }
    }
    // Reads open read-only and without the create flag: a read never leaves a file behind and
    // never writes one.
    int flags = (mode == OpenMode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
        | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::Create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        FailSql(db, path);
        sqlite3_close_v2(db);
        return nullptr;
    }
    RegisterConnection(db);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // With WAL, NORMAL syncs at checkpoints instead of every commit: a crash of the program
    // loses nothing and no crash corrupts the file; a power cut may take back the last
    // commits before the next checkpoint. A commit with a sync each costs ~10 ms on common
    // disks, which two commits per result could not keep up with at the required margin.
    Exec(db, "pragma synchronous = normal");
    if (mode != OpenMode::Read)
        LimitWal(db);

    int rc = SQLITE_OK;
    const int64_t appId = QueryInt(db, "pragma application_id", &rc);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_NOTADB)
            Fail(TMdbError::NotDatabase, QStringLiteral("%1: not a day database file").arg(path));
        else
            FailSql(db, path);
        MdbCloseConnection(db);
        return nullptr;
    }
    if (appId != MDB_APPLICATION_ID) {
        // Unmarked and holding nothing: a crash right after creation left it empty, or a
        // power cut took the first commits (marks and table) that were still in the WAL.
        const int64_t objects = QueryInt(db, "select count(*) from sqlite_master", &rc);
        if (rc != SQLITE_OK || appId != 0 || objects != 0) {
            Fail(TMdbError::NotOurs,
                 QStringLiteral("%1: an SQLite file of another program, not a day database")
                     .arg(path));
            MdbCloseConnection(db);
            return nullptr;
        }
        // Ours to fill when writing.
        if (empty)
            *empty = true;
    } else {
        const int64_t version = QueryInt(db, "pragma user_version", &rc);
        if (rc != SQLITE_OK || version > MDB_USER_VERSION) {
            Fail(TMdbError::Newer,
                 QStringLiteral("%1: a day database of a later program version").arg(path));
            MdbCloseConnection(db);
            return nullptr;
        }
    }
    return db;
}

TMdb::~TMdb()
{
    ReleaseKeptConnection();
}

void TMdb::ReleaseKeptConnection()
{
    for (sqlite3_stmt *st : std::as_const(keptStatements_))
        sqlite3_finalize(st);
    keptStatements_.clear();
    keptSchemaOk_ = false;
    MdbCloseConnection(kept_);
    kept_ = nullptr;
    keptPath_.clear();
}

bool TMdb::BeginBatch(const QString &path)
{
    if (kept_ && !sqlite3_get_autocommit(kept_))
        return false;               // one batch at a time
    if (!EnsureDataTable(path) || !kept_ || keptPath_ != path)
        return false;
    if (!Exec(kept_, "begin immediate")) {
        FailSql(kept_, path);
        return false;
    }
    return true;
}

bool TMdb::CommitBatch()
{
    if (!kept_ || sqlite3_get_autocommit(kept_))
        return true;
    if (Exec(kept_, "commit"))
        return true;
    const int rc = sqlite3_extended_errcode(kept_);
    FailSql(kept_, keptPath_);
    Exec(kept_, "rollback");
    CheckpointForSpace(kept_, rc);
    return false;
}

bool TMdb::BatchOpenOn(const QString &path) const
{
    return kept_ && keptSchemaOk_ && !sqlite3_get_autocommit(kept_) && path == keptPath_;
}

sqlite3 *TMdb::Acquire(const QString &path, OpenMode mode, bool *empty)
{
    if (kept_ && path == keptPath_) {
        // Inside an open batch the stores go to the file the batch began on (a new connection
        // would lose the batch's rows); the file is looked at again when the batch begins.
        if (!sqlite3_get_autocommit(kept_) || StillSameFile(kept_)) {
            ClearError();
            if (empty)
                *empty = false;
            return kept_;
        }
        // Deleted or replaced under us: the old connection goes before anything new is made.
        ReleaseKeptConnection();
    }
    return OpenConnection(path, mode, empty);
}

void TMdb::Release(sqlite3 *db, const QString &path, bool keep)
{
    if (!db || db == kept_)
        return;
    if (!keep) {
        MdbCloseConnection(db);
        return;
    }
    ReleaseKeptConnection();
    kept_ = db;
    keptPath_ = path;
}

bool TMdb::QueryExists(const QString &path, const TSqlStatement &statement)
{
    int value = 0;
    return QueryFirstInt(path, statement, &value);
}

bool TMdb::QueryFirstInt(const QString &path, const TSqlStatement &statement, int *value)
{
    sqlite3 *db = Acquire(path, OpenMode::Read);
    if (!db)
        return false;
    sqlite3_stmt *st = Prepare(db, statement);
    int rc = st ? sqlite3_step(st) : SQLITE_ERROR;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        FailSql(db, path);
        if (db == kept_)
            keptSchemaOk_ = false;
    }
    if (rc == SQLITE_ROW)
        *value = sqlite3_column_int(st, 0);
    Finish(db, st);
    Release(db, path, false);
    return rc == SQLITE_ROW;
}

bool TMdb::EnsureDataTable(const QString &path)
{
    bool empty = false;
    sqlite3 *db = Acquire(path, OpenMode::Write, &empty);
    if (!db)
        return false;
    // The kept connection looked at the table when it was made; a failed statement on it
    // clears that, so a table lost under it is made again on the next writing open.
    if (db == kept_ && keptSchemaOk_)
        return true;
    const bool ok = EnsureSchema(db, empty);
    Release(db, path, ok);
    if (ok && db == kept_)
        keptSchemaOk_ = true;
    return ok;
}

bool TMdb::EnsureSchema(sqlite3 *db, bool markFile)
{
    sqlite3_stmt *st = Prepare(db, TSqlStatement(QStringLiteral(
        "select count(*) from sqlite_master where type = 'table' and name = 'Data'")));
    const bool ok = st && sqlite3_step(st) == SQLITE_ROW;
    const bool hasTable = ok && sqlite3_column_int(st, 0) > 0;
    Finish(db, st);
    if (!ok) {
        FailSql(db, QStringLiteral("schema"));
        return false;
    }
    if (hasTable && !markFile)
        return true;
    if (markFile) {
        SetUpNewFile(db);
    }
    if (!Exec(db, "begin immediate")) {
        FailSql(db, QStringLiteral("schema"));
        return false;
    }
    bool done = true;
    if (markFile) {
        const QByteArray marks = QStringLiteral("pragma application_id = %1; pragma user_version = %2")
                                     .arg(MDB_APPLICATION_ID).arg(MDB_USER_VERSION).toLatin1();
        done = Exec(db, marks.constData());
    }
    for (const QString &sql : DataTableSchema()) {
        if (!done)
            break;
        done = Exec(db, sql.toLatin1().constData());
    }
    if (!done || !Exec(db, "commit")) {
        FailSql(db, QStringLiteral("schema"));
        Exec(db, "rollback");
        return false;
    }
    return true;
}

namespace {
// Binds a statement's values; exactly as many values as the statement has places for them.
bool BindValues(sqlite3_stmt *st, const std::vector<TSqlValue> &values)
{
    bool ok = sqlite3_bind_parameter_count(st) == int(values.size());
    for (int i = 0; ok && i < int(values.size()); ++i) {
        const TSqlValue &v = values[size_t(i)];
        int rc = SQLITE_OK;
        switch (v.kind()) {
        case TSqlValue::Null: rc = sqlite3_bind_null(st, i + 1); break;
        case TSqlValue::Integer: rc = sqlite3_bind_int64(st, i + 1, v.ToInt()); break;
        case TSqlValue::Real: rc = sqlite3_bind_double(st, i + 1, v.ToDouble()); break;
        case TSqlValue::Text:
            rc = sqlite3_bind_text(st, i + 1, v.ToBytes().constData(), int(v.ToBytes().size()),
                                   SQLITE_TRANSIENT);
            break;
        case TSqlValue::Blob:
            // The statement runs and is finished while the caller's values still exist.
            rc = sqlite3_bind_blob(st, i + 1, v.ToBytes().constData(), int(v.ToBytes().size()),
                                   SQLITE_STATIC);
            break;
        }
        ok = rc == SQLITE_OK;
    }
    return ok;
}
} // namespace

sqlite3_stmt *TMdb::Prepare(sqlite3 *db, const TSqlStatement &statement)
{
    if (!db || statement.IsEmpty())
        return nullptr;
    const QByteArray sql = statement.Text().toUtf8();
    sqlite3_stmt *st = nullptr;
    // The store's few statements are kept; one-off conditions are not collected without end.
    const bool cached = db == kept_ && (keptStatements_.contains(sql) || keptStatements_.size() < 32);
    if (cached)
        st = keptStatements_.value(sql, nullptr);
    if (!st) {
        const char *tail = nullptr;
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()),
                               cached ? SQLITE_PREPARE_PERSISTENT : 0, &st, &tail) != SQLITE_OK) {
            sqlite3_finalize(st);
            return nullptr;
        }
        // One statement only.
        if (!st || (tail && !QByteArray(tail).trimmed().isEmpty())) {
            sqlite3_finalize(st);
            return nullptr;
        }
        if (cached)
            keptStatements_.insert(sql, st);
    }
    const bool ok = BindValues(st, statement.Values());
    if (!ok) {
        Finish(db, st);
        return nullptr;
    }
    return st;
}

void TMdb::Finish(sqlite3 *db, sqlite3_stmt *st)
{
    if (!st)
        return;
    if (db && db == kept_ && keptStatements_.key(st).size() > 0) {
        // Reset ends the statement's transaction; the bindings go so no buffer is referenced.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return;
    }
    sqlite3_finalize(st);
}

// ---- operations ----

int TMdb::CreateDatabase(const QString &path)
{
    ClearError();
    if (QFileInfo::exists(path))
        return 1;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        Fail(TMdbError::Sql, QStringLiteral("%1: folder cannot be created").arg(folder));
        return 2;
    }
    sqlite3 *db = OpenConnection(path, OpenMode::Create);
    if (!db)
        return 2;
    // Marks and journal only; the table is the caller's (CreateDataTable).
    const QByteArray marks = QStringLiteral("pragma application_id = %1; pragma user_version = %2")
                                 .arg(MDB_APPLICATION_ID).arg(MDB_USER_VERSION).toLatin1();
    const bool ok = SetUpNewFile(db, marks);
    if (!ok)
        FailSql(db, path);
    Release(db, path, ok);
    return ok ? 0 : 2;
}

bool TMdb::Execute(const QString &path, const TSqlStatement &statement)
{
    return ExecuteCount(path, statement) >= 0;
}

int TMdb::ExecuteCount(const QString &path, const TSqlStatement &statement)
{
    sqlite3 *db = Acquire(path, OpenMode::Write);
    if (!db)
        return -1;
    sqlite3_stmt *st = Prepare(db, statement);
    bool ok = false;
    int rc = SQLITE_ERROR;
    if (st) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        ok = rc == SQLITE_DONE;
    }
    const int changes = ok ? sqlite3_changes(db) : -1;
    if (!ok) {
        FailSql(db, path);
        if (db == kept_)
            keptSchemaOk_ = false;   // the next writing open looks at the table again
    }
    // Finished before returning: no transaction outlives the statement.
    Finish(db, st);
    if (!ok)
        CheckpointForSpace(db, rc);
    Release(db, path, ok);
    return changes;
}

int TMdb::CountRecords(const QString &path, const TSqlStatement &condition, const QString &table)
{
    if (!IsIdentifier(table)) {
        Fail(TMdbError::Sql, QStringLiteral("%1: not a table name").arg(table));
        return -1;
    }
    sqlite3 *db = Acquire(path, OpenMode::Read);
    if (!db)
        return -1;
    TSqlStatement statement(QStringLiteral("select count(*) as RecordCount from ") + table);
    statement.Append(condition);
    sqlite3_stmt *st = Prepare(db, statement);
    int count = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        count = int(sqlite3_column_int64(st, 0));
    if (count < 0)
        FailSql(db, path);
    Finish(db, st);
    Release(db, path, false);
    return count;
}

bool TMdb::OpenQuery(const QString &path, const TSqlStatement &statement, MDBFIND &cursor)
{
    cursor.Release();
    cursor.connection = OpenConnection(path, OpenMode::Read);
    if (!cursor.connection) {
        cursor.failed = true;
        return false;
    }
    // A walk reads through a map of the file instead of a system call per page. Only cursors
    // map: a writer's map would be remade on every growth of the file.
    if (CursorMapBytes > 0) {
        const QByteArray map = "pragma mmap_size = " + QByteArray::number(qint64(CursorMapBytes));
        Exec(cursor.connection, map.constData());
    }
    cursor.recordset = Prepare(cursor.connection, statement);
    if (!cursor.recordset) {
        FailSql(cursor.connection, path);
        cursor.failed = true;
        return false;
    }
    return MoveNext(cursor);
}

bool TMdb::MoveNext(MDBFIND &cursor)
{
    cursor.current = false;
    if (!cursor.recordset)
        return false;
    const int rc = sqlite3_step(cursor.recordset);
    if (rc == SQLITE_ROW) {
        cursor.current = true;
        return true;
    }
    if (rc != SQLITE_DONE) {
        // A damaged page or a lock is not the end of the rows.
        FailSql(cursor.connection, QStringLiteral("next row"));
        cursor.failed = true;
    }
    // A walked-out statement keeps no read transaction open.
    sqlite3_reset(cursor.recordset);
    return false;
}

bool TMdb::CloseQuery(MDBFIND &cursor)
{
    const bool wasOpen = cursor.IsOpen();
    cursor.Release();
    return wasOpen;
}

int TMdb::FieldInt(int column, MDBFIND &cursor)
{
    if (!cursor.current || !cursor.recordset || column < 0
        || column >= sqlite3_column_count(cursor.recordset))
        return 0;
    const int64_t v = sqlite3_column_int64(cursor.recordset, column);
    return int(int32_t(uint32_t(uint64_t(v))));
}

QString TMdb::FieldText(int column, MDBFIND &cursor)
{
    if (!cursor.current || !cursor.recordset || column < 0
        || column >= sqlite3_column_count(cursor.recordset))
        return QString();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(cursor.recordset, column));
    const int n = sqlite3_column_bytes(cursor.recordset, column);
    return text ? QString::fromUtf8(text, n) : QString();
}

int TMdb::FieldBlob(const char *name, void *destination, int capacity, MDBFIND &cursor)
{
    if (!cursor.current || !cursor.recordset || !name)
        return -1;
    const int columns = sqlite3_column_count(cursor.recordset);
    for (int i = 0; i < columns; ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(cursor.recordset, i), name) != 0)
            continue;
        const void *bytes = sqlite3_column_blob(cursor.recordset, i);
        const int n = sqlite3_column_bytes(cursor.recordset, i);
        if (n > capacity || n < 0) {
            Fail(TMdbError::Sql, QStringLiteral("%1: value of %2 bytes is longer than %3")
                                     .arg(QLatin1String(name)).arg(n).arg(capacity));
            return -1;
        }
        if (n > 0 && bytes)
            std::memcpy(destination, bytes, size_t(n));
        return bytes ? n : 0;
    }
    return -1;
}

QByteArray TMdb::FieldBytes(const char *name, MDBFIND &cursor)
{
    if (!cursor.current || !cursor.recordset || !name)
        return QByteArray();
    const int columns = sqlite3_column_count(cursor.recordset);
    for (int i = 0; i < columns; ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(cursor.recordset, i), name) != 0)
            continue;
        const void *bytes = sqlite3_column_blob(cursor.recordset, i);
        const int n = sqlite3_column_bytes(cursor.recordset, i);
        if (!bytes || n <= 0)
            return QByteArray();
        return QByteArray::fromRawData(static_cast<const char *>(bytes), n);
    }
    return QByteArray();
}

bool TMdb::OpenReader(const QString &path, MDBFIND &cursor)
{
    cursor.Release();
    cursor.connection = OpenConnection(path, OpenMode::Read);
    if (!cursor.connection) {
        cursor.failed = true;
        return false;
    }
    // One map for the reader's whole life, no larger than the file: its rows are read from all
    // over it (a file out of time order) without a system call per page.
    const qint64 size = QFileInfo(path).size();
    const qint64 map = std::min<qint64>(size, CursorMapBytes);
    if (map > 0) {
        const QByteArray pragma = "pragma mmap_size = " + QByteArray::number(map);
        Exec(cursor.connection, pragma.constData());
    }
    return true;
}

bool TMdb::QueryOn(MDBFIND &cursor, const TSqlStatement &statement)
{
    ClearError();
    cursor.current = false;
    if (!cursor.connection)
        return false;
    if (cursor.recordset) {
        sqlite3_reset(cursor.recordset);
        sqlite3_clear_bindings(cursor.recordset);
        if (statement.Text().toUtf8() != QByteArray(sqlite3_sql(cursor.recordset))) {
            sqlite3_finalize(cursor.recordset);
            cursor.recordset = nullptr;
        }
    }
    if (!cursor.recordset) {
        const QByteArray sql = statement.Text().toUtf8();
        const char *tail = nullptr;
        if (sqlite3_prepare_v3(cursor.connection, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &cursor.recordset, &tail) != SQLITE_OK
            || !cursor.recordset || (tail && !QByteArray(tail).trimmed().isEmpty())) {
            FailSql(cursor.connection, QStringLiteral("statement"));
            sqlite3_finalize(cursor.recordset);
            cursor.recordset = nullptr;
            cursor.failed = true;
            return false;
        }
    }
    if (!BindValues(cursor.recordset, statement.Values())) {
        FailSql(cursor.connection, QStringLiteral("statement"));
        cursor.failed = true;
        return false;
    }
    return MoveNext(cursor);
}

void TMdb::EndQuery(MDBFIND &cursor)
{
    cursor.current = false;
    if (cursor.recordset) {
        sqlite3_reset(cursor.recordset);
        sqlite3_clear_bindings(cursor.recordset);
    }
}

bool TMdb::OpenTable(const QString &path, MDBFIND &cursor)
{
    cursor.Release();
    cursor.connection = OpenConnection(path, OpenMode::Write);
    if (!cursor.connection)
        return false;
    bool ok = false;
    if (!HasDataTable(cursor.connection, &ok) || !ok) {
        Fail(TMdbError::Sql, QStringLiteral("%1: no table Data").arg(path));
        cursor.Release();
        return false;
    }
    QString sql = QStringLiteral("insert into Data (");
    for (int i = 1; i < 14; ++i)
        sql += QLatin1String(kDataColumns[i]) + (i < 13 ? QStringLiteral(", ") : QStringLiteral(") values ("));
    for (int i = 1; i < 14; ++i)
        sql += i < 13 ? QStringLiteral("?, ") : QStringLiteral("?)");
    // Its values are bound row by row in CopyRow.
    if (sqlite3_prepare_v2(cursor.connection, sql.toLatin1().constData(), -1, &cursor.insert,
                           nullptr) != SQLITE_OK) {
        FailSql(cursor.connection, path);
        cursor.Release();
        return false;
    }
    return true;
}

namespace {
// A statement of the cursor's connection, compiled once per text and bound anew; null when it
// does not compile or bind. Release it with FinishOn.
sqlite3_stmt *PrepareOn(MDBFIND &cursor, const TSqlStatement &statement)
{
    if (!cursor.connection || statement.IsEmpty())
        return nullptr;
    const QByteArray sql = statement.Text().toUtf8();
    sqlite3_stmt *st = nullptr;
    for (const auto &k : cursor.kept) {
        if (k.first == sql) {
            st = k.second;
            break;
        }
    }
    if (!st) {
        const char *tail = nullptr;
        if (sqlite3_prepare_v3(cursor.connection, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               &tail) != SQLITE_OK
            || !st || (tail && !QByteArray(tail).trimmed().isEmpty())) {
            sqlite3_finalize(st);
            return nullptr;
        }
        // A few texts recur (insert, key test, begin, commit); one-off texts are not gathered.
        if (cursor.kept.size() < 8)
            cursor.kept.emplace_back(sql, st);
    }
    if (!BindValues(st, statement.Values())) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        bool keptOne = false;
        for (const auto &k : cursor.kept)
            keptOne = keptOne || k.second == st;
        if (!keptOne)
            sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

void FinishOn(MDBFIND &cursor, sqlite3_stmt *st)
{
    if (!st)
        return;
    for (const auto &k : cursor.kept) {
        if (k.second == st) {
            // No binding outlives the caller's values.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            return;
        }
    }
    sqlite3_finalize(st);
}
} // namespace

bool TMdb::ExecuteOn(MDBFIND &cursor, const TSqlStatement &statement)
{
    if (!cursor.connection)
        return false;
    sqlite3_stmt *st = PrepareOn(cursor, statement);
    if (!st) {
        FailSql(cursor.connection, QStringLiteral("statement"));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        FailSql(cursor.connection, QStringLiteral("statement"));
    FinishOn(cursor, st);
    return rc == SQLITE_DONE;
}

bool TMdb::RowExists(const TSqlStatement &statement, MDBFIND &cursor)
{
    if (!cursor.connection)
        return false;
    sqlite3_stmt *st = PrepareOn(cursor, statement);
    const bool found = st && sqlite3_step(st) == SQLITE_ROW;
    FinishOn(cursor, st);
    return found;
}

bool TMdb::CopyRow(MDBFIND &source, MDBFIND &target)
{
    if (!source.current || !source.recordset || !target.insert
        || sqlite3_column_count(source.recordset) < 14)
        return false;
    sqlite3_reset(target.insert);
    sqlite3_clear_bindings(target.insert);
    // The values are bound where the source row holds them (no copy): the insert runs before
    // the source moves on.
    for (int i = 1; i < 14; ++i) {
        sqlite3_stmt *in = source.recordset;
        int rc = SQLITE_OK;
        switch (sqlite3_column_type(in, i)) {
        case SQLITE_INTEGER: rc = sqlite3_bind_int64(target.insert, i, sqlite3_column_int64(in, i)); break;
        case SQLITE_FLOAT: rc = sqlite3_bind_double(target.insert, i, sqlite3_column_double(in, i)); break;
        case SQLITE_TEXT: {
            const unsigned char *text = sqlite3_column_text(in, i);
            rc = sqlite3_bind_text(target.insert, i, reinterpret_cast<const char *>(text), sqlite3_column_bytes(in, i),
                                   SQLITE_STATIC);
            break;
        }
        case SQLITE_BLOB: {
            const void *bytes = sqlite3_column_blob(in, i);
            const int n = sqlite3_column_bytes(in, i);
            rc = bytes ? sqlite3_bind_blob(target.insert, i, bytes, n, SQLITE_STATIC)
                       : sqlite3_bind_zeroblob(target.insert, i, 0);
            break;
        }
        default: rc = sqlite3_bind_null(target.insert, i); break;
        }
        if (rc != SQLITE_OK)
            return false;
    }
    const int rc = sqlite3_step(target.insert);
    sqlite3_reset(target.insert);
    sqlite3_clear_bindings(target.insert);
    if (rc != SQLITE_DONE) {
        FailSql(target.connection, QStringLiteral("copy row"));
        return false;
    }
    return true;
}

bool TMdb::CloseTable(MDBFIND &cursor)
{
    return CloseQuery(cursor);
}

bool TMdb::CheckFile(const QString &path, QStringList *report)
{
    QStringList findings;
    sqlite3 *db = OpenConnection(path, OpenMode::Read);
    if (!db) {
        if (report)
            *report = QStringList{LastError()};
        return false;
    }
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "pragma integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            const QString line = t ? QString::fromUtf8(t) : QString();
            if (line != QLatin1String("ok"))
                findings << QStringLiteral("integrity: ") + line;
        }
        if (rc != SQLITE_DONE)
            findings << QStringLiteral("integrity check failed: ") + QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        findings << QStringLiteral("integrity check failed: ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    st = nullptr;
    int column = 0;
    if (sqlite3_prepare_v2(db, "pragma table_info(Data)", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            if (column < 14 && (!t || qstrcmp(t, kDataColumns[column]) != 0))
                findings << QStringLiteral("column %1 is %2, not %3")
                                .arg(column).arg(QString::fromUtf8(t)).arg(QLatin1String(kDataColumns[column]));
            ++column;
        }
    }
    sqlite3_finalize(st);
    if (column != 14)
        findings << QStringLiteral("table Data has %1 columns, not 14").arg(column);
    MdbCloseConnection(db);
    if (report)
        *report = findings;
    return findings.isEmpty();
}

QStringList TMdb::SidecarPaths(const QString &path)
{
    return {path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
            path + QStringLiteral("-journal")};
}

bool TMdb::DeleteDatabaseFile(const QString &path)
{
    // The main file goes first: sidecars without it are harmless, the reverse could lose the
    // last committed rows still in the WAL.
    bool gone = !QFileInfo::exists(path) || QFile::remove(path);
    for (const QString &side : SidecarPaths(path)) {
        if (QFileInfo::exists(side) && !QFile::remove(side))
            gone = false;
    }
    return gone;
}

bool TMdb::IsNetworkFileSystem(const QString &folder)
{
    const QString existing = NearestExistingFolder(folder);
    struct statfs fs {};
    if (existing.isEmpty() || statfs(QFile::encodeName(existing).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
    case 0x73757245UL:  // Coda
    case 0x564C:        // NCP
        return true;
    default:
        return false;
    }
}

#pragma once
// The whole access to day database files (SQLite 3): one connection per operation, cursors
// that whoever walks them owns, every failure a result (false, -1) and never a message.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Marks of our files: a file with another application id is not a day database of ours.
constexpr int32_t MDB_APPLICATION_ID = 0x566D6B44;   // "VmkD"
constexpr int32_t MDB_USER_VERSION = 1;              // layout of table Data and its blobs

// A value bound to one "?" of a statement.
class TSqlValue {
public:
    enum Kind { Null, Integer, Real, Text, Blob };
    TSqlValue() = default;
    static TSqlValue Int(int64_t v);
    static TSqlValue Double(double v);
    static TSqlValue String(const QString &v);
    static TSqlValue Bytes(const QByteArray &v);   // may be QByteArray::fromRawData
    Kind kind() const { return kind_; }
    int64_t ToInt() const { return int_; }
    double ToDouble() const { return real_; }
    const QByteArray &ToBytes() const { return bytes_; }   // UTF-8 for Text

private:
    Kind kind_ = Null;
    int64_t int_ = 0;
    double real_ = 0;
    QByteArray bytes_;
};

// SQL text whose values are bound, never spliced: "where SpNo = ?" with its values in order.
// A condition is a statement fragment of the same kind.
class TSqlStatement {
public:
    TSqlStatement() = default;
    explicit TSqlStatement(const QString &text) : text_(text) {}
    TSqlStatement(const QString &text, std::vector<TSqlValue> values)
        : text_(text), values_(std::move(values)) {}

    TSqlStatement &Bind(const TSqlValue &value) { values_.push_back(value); return *this; }
    // Appends a fragment with its values after a blank ("select ... from Data" + condition).
    TSqlStatement &Append(const TSqlStatement &fragment);
    bool IsEmpty() const { return text_.trimmed().isEmpty(); }
    const QString &Text() const { return text_; }
    const std::vector<TSqlValue> &Values() const { return values_; }

private:
    QString text_;
    std::vector<TSqlValue> values_;
};

// A cursor: the connection it opened and the statement of its rows. Closing or destroying it
// releases both; it cannot be copied, so one walk owns it.
struct MDBFIND {
    sqlite3 *connection = nullptr;
    sqlite3_stmt *recordset = nullptr;   // query rows; empty for a table cursor
    sqlite3_stmt *insert = nullptr;      // a table cursor's prepared row append
    // Statements run again and again on the connection (ExecuteOn, RowExists): compiled once.
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> kept;
    bool current = false;                // a row is current
    // The walk met an error (a damaged page, a lock that outlasted the wait, a failed open):
    // the rows did not end, they could not be read. Kept apart from the end of rows.
    bool failed = false;

    MDBFIND() = default;
    MDBFIND(const MDBFIND &) = delete;
    MDBFIND &operator=(const MDBFIND &) = delete;
    MDBFIND(MDBFIND &&other) noexcept;
    MDBFIND &operator=(MDBFIND &&other) noexcept;
    ~MDBFIND();
    bool IsOpen() const { return connection != nullptr; }
    void Release();
};

// Why the last operation failed, so a tool or window can say more than "-1".
enum class TMdbError {
    None,
    Missing,        // no file under that path (reads never create one)
    NotDatabase,    // not an SQLite file
    NotOurs,        // an SQLite file of another program
    Newer,          // ours, but of a later layout
    Sql,            // the database refused a statement, a lock outlasted the wait, ...
};

// Who a file belongs to, read from its bytes (and its WAL's committed first page) before SQLite
// opens it as a database, without writing anything. Read through SQLite's file layer, which keeps
// the process's locks on the file (a descriptor of our own, once closed, would drop them).
enum class TMdbFileOwner {
    Unreadable,     // not a regular file, or it cannot be read
    Empty,          // no bytes, or an SQLite file never given marks or a schema: ours to fill
    NotDatabase,    // not an SQLite file
    Foreign,        // an SQLite file of another program
    Ours,           // carries our application id
};
TMdbFileOwner MdbFileOwner(const QString &path);

// Closes a connection of ours; the WAL and shared-memory sidecars are removed by name only
// while the path still names the file the connection has open.
void MdbCloseConnection(sqlite3 *db);

class TMdb {
public:
    TMdb() = default;
    virtual ~TMdb();
    TMdb(const TMdb &) = delete;
    TMdb &operator=(const TMdb &) = delete;

    // 0 when it created the file (marked as ours, journal chosen for its file system), 1 when
    // a file was already there (not opened), 2 on failure. Missing folders are created.
    int CreateDatabase(const QString &path);
    // Runs one statement on a writable connection to an existing file of ours.
    bool Execute(const QString &path, const TSqlStatement &statement);
    // The same, giving the number of rows the statement changed, or -1.
    int ExecuteCount(const QString &path, const TSqlStatement &statement);
    // Rows of a table for a condition, or -1. The table name must be a plain identifier.
    int CountRecords(const QString &path, const TSqlStatement &condition, const QString &table);

    // Both false at the end of rows and on an error; cursor.failed tells the error apart.
    bool OpenQuery(const QString &path, const TSqlStatement &statement, MDBFIND &cursor);
    bool MoveNext(MDBFIND &cursor);
    bool CloseQuery(MDBFIND &cursor);
    // The current row's column as a 32-bit integer; 0 without a current row or such a column.
    int FieldInt(int column, MDBFIND &cursor);
    QString FieldText(int column, MDBFIND &cursor);
    // Copies the current row's binary value of that column; its length, or -1 when there is
    // no such column or the value is longer than the destination's capacity.
    int FieldBlob(const char *name, void *destination, int capacity, MDBFIND &cursor);
    // The current row's binary value of that column without a copy: the bytes stay the row's
    // and are valid until the cursor moves. Empty for no value or no such column.
    QByteArray FieldBytes(const char *name, MDBFIND &cursor);

    // A read connection kept for many statements (a load, a save): OpenReader opens it without
    // a statement; QueryOn runs one on it (true when a row is current; a statement of the same
    // text is bound anew, not compiled again); EndQuery ends the statement's read, so that
    // between two statements the file is free for its writers. CloseQuery closes it.
    bool OpenReader(const QString &path, MDBFIND &cursor);
    bool QueryOn(MDBFIND &cursor, const TSqlStatement &statement);
    void EndQuery(MDBFIND &cursor);

    // The memory map of a query cursor's connection (OpenQuery); 0 reads through system calls.
    // A map counts as the process's memory for every page it has touched, so a walk over a
    // whole file (a join) goes without one.
    int64_t CursorMapBytes = 268435456;

    // A table cursor on table Data of an existing file of ours, for appending rows.
    bool OpenTable(const QString &path, MDBFIND &cursor);
    bool ExecuteOn(MDBFIND &cursor, const TSqlStatement &statement);
    bool RowExists(const TSqlStatement &statement, MDBFIND &cursor);
    // Appends the source's current row (every column but RecNo) to the target's table Data;
    // binary values of any length are carried byte for byte.
    bool CopyRow(MDBFIND &source, MDBFIND &target);
    bool CloseTable(MDBFIND &cursor);

    // Closes the connection kept to the file last written (see Acquire).
    void ReleaseKeptConnection();

    // Many stores into one file in shared transactions instead of one each: BeginBatch makes
    // sure the file holds table Data and opens a write transaction on the connection kept to
    // it, which the stores into that path that follow join; CommitBatch commits it (false, with
    // the batch's writes rolled back, when the commit fails). Nothing else may be written
    // through this object meanwhile.
    bool BeginBatch(const QString &path);
    bool CommitBatch();

    // The last failure of this object's operations.
    TMdbError LastErrorCode() const { return lastError_; }
    const QString &LastError() const { return lastErrorText_; }

    // Integrity check and our marks; false with the findings in *report.
    bool CheckFile(const QString &path, QStringList *report);

    // Removes a day file with its "-wal", "-shm" and "-journal" sidecars; true when none of
    // them is left.
    static bool DeleteDatabaseFile(const QString &path);
    // The sidecars that belong to a day file.
    static QStringList SidecarPaths(const QString &path);
    // True when the folder (or its nearest existing parent) lies on a network file system,
    // where WAL cannot work and the rollback journal is used instead.
    static bool IsNetworkFileSystem(const QString &folder);

    // How long a statement waits for another connection's lock.
    static constexpr int BUSY_TIMEOUT_MS = 5000;

protected:
    enum class OpenMode { Read, Write, Create };
    // Opens and checks that the file is ours (a file without our marks that holds nothing yet,
    // empty or one page long, counts as ours-to-be for writing). The marks are read from the
    // file's bytes (and its WAL) before SQLite opens it: a foreign file and its sidecars are
    // never opened for writing, so they stay byte for byte as they were. Reads open read-only.
    // *empty tells the caller that the file has no schema yet.
    sqlite3 *OpenConnection(const QString &path, OpenMode mode, bool *empty = nullptr);
    // Makes sure a writable connection's file is marked and holds table Data with its index.
    bool EnsureSchema(sqlite3 *db, bool markFile);
    // A writing open that makes sure the file is marked and holds table Data.
    bool EnsureDataTable(const QString &path);
    // A connection for one operation. The connection to the file last written stays open
    // between operations (closing the last connection of a WAL file checkpoints it, which made
    // every store pay for a checkpoint); it is reused only while the path still names the same
    // file. Release with keep = true makes a connection the kept one.
    sqlite3 *Acquire(const QString &path, OpenMode mode, bool *empty = nullptr);
    void Release(sqlite3 *db, const QString &path, bool keep);
    // True while a batch (BeginBatch) is open on path: its file holds table Data.
    bool BatchOpenOn(const QString &path) const;
    // True when a select on the file returns a row (no cursor stays open).
    bool QueryExists(const QString &path, const TSqlStatement &statement);
    // The same, giving the row's first column in *value.
    bool QueryFirstInt(const QString &path, const TSqlStatement &statement, int *value);
    // Compiles a statement and binds its values; on the kept connection statements are
    // compiled once and reused. Finish resets a reused statement and finalizes any other.
    sqlite3_stmt *Prepare(sqlite3 *db, const TSqlStatement &statement);
    void Finish(sqlite3 *db, sqlite3_stmt *st);
    void Fail(TMdbError code, const QString &text);
    void FailSql(sqlite3 *db, const QString &what);
    void ClearError() { lastError_ = TMdbError::None; lastErrorText_.clear(); }

    // The schema of table Data; the statements run in order when a file is created or found
    // without its table.
    static const QStringList &DataTableSchema();

private:
    sqlite3 *kept_ = nullptr;
    QString keptPath_;
    QHash<QByteArray, sqlite3_stmt *> keptStatements_;
    bool keptSchemaOk_ = false;
    TMdbError lastError_ = TMdbError::None;
    QString lastErrorText_;
};

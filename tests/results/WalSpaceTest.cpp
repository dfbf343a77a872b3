// The day file's WAL on a disk that fills: it stays small while rows are stored, and a store that
// fails for space merges it into the file and gives its space back. The last stored index of
// each unit, however far back its row lies.
#include "ResultsTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <cstring>

namespace {

// ---- a disk whose WAL files cannot grow ----
// SQLite's default file layer with one change: while walFull is set, a write that would make a
// "-wal" file longer fails as on a full disk (writes within its length and every other file go
// through). A stand-in for a disk filled to the last byte, which a test cannot make.
std::atomic<bool> walFull {false};
sqlite3_vfs *realVfs = nullptr;

struct ShimFile {
    sqlite3_file base;
    bool wal;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

ShimFile *Shim(sqlite3_file *f) { return reinterpret_cast<ShimFile *>(f); }
sqlite3_file *Real(sqlite3_file *f) { return Shim(f)->real(); }

int ShimClose(sqlite3_file *f) { return Real(f)->pMethods->xClose(Real(f)); }
int ShimRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int ShimWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    sqlite3_int64 size = 0;
    if (Shim(f)->wal && walFull.load() && Real(f)->pMethods->xFileSize(Real(f), &size) == SQLITE_OK
        && o + n > size)
        return SQLITE_FULL;
    return Real(f)->pMethods->xWrite(Real(f), b, n, o);
}
int ShimTruncate(sqlite3_file *f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); }
int ShimSync(sqlite3_file *f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int ShimFileSize(sqlite3_file *f, sqlite3_int64 *s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
int ShimLock(sqlite3_file *f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int ShimUnlock(sqlite3_file *f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int ShimCheckReservedLock(sqlite3_file *f, int *r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int ShimFileControl(sqlite3_file *f, int op, void *a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
int ShimSectorSize(sqlite3_file *f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int ShimDeviceCharacteristics(sqlite3_file *f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShimShmMap(sqlite3_file *f, int p, int s, int e, void volatile **m)
{
    return Real(f)->pMethods->xShmMap(Real(f), p, s, e, m);
}
int ShimShmLock(sqlite3_file *f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
void ShimShmBarrier(sqlite3_file *f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShimShmUnmap(sqlite3_file *f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
int ShimFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); }
int ShimUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

const sqlite3_io_methods kShimMethods = {
    3, ShimClose, ShimRead, ShimWrite, ShimTruncate, ShimSync, ShimFileSize, ShimLock, ShimUnlock,
    ShimCheckReservedLock, ShimFileControl, ShimSectorSize, ShimDeviceCharacteristics, ShimShmMap,
    ShimShmLock, ShimShmBarrier, ShimShmUnmap, ShimFetch, ShimUnfetch,
};

int ShimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *out)
{
    ShimFile *shim = Shim(f);
    shim->base.pMethods = nullptr;
    shim->wal = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = realVfs->xOpen(realVfs, name, shim->real(), flags, out);
    if (shim->real()->pMethods)
        shim->base.pMethods = &kShimMethods;
    return rc;
}
int ShimDelete(sqlite3_vfs *, const char *n, int s) { return realVfs->xDelete(realVfs, n, s); }
int ShimAccess(sqlite3_vfs *, const char *n, int fl, int *r) { return realVfs->xAccess(realVfs, n, fl, r); }
int ShimFullPathname(sqlite3_vfs *, const char *n, int size, char *out)
{
    return realVfs->xFullPathname(realVfs, n, size, out);
}
void *ShimDlOpen(sqlite3_vfs *, const char *n) { return realVfs->xDlOpen(realVfs, n); }
void ShimDlError(sqlite3_vfs *, int n, char *m) { realVfs->xDlError(realVfs, n, m); }
void (*ShimDlSym(sqlite3_vfs *, void *h, const char *s))(void) { return realVfs->xDlSym(realVfs, h, s); }
void ShimDlClose(sqlite3_vfs *, void *h) { realVfs->xDlClose(realVfs, h); }
int ShimRandomness(sqlite3_vfs *, int n, char *out) { return realVfs->xRandomness(realVfs, n, out); }
int ShimSleep(sqlite3_vfs *, int us) { return realVfs->xSleep(realVfs, us); }
int ShimCurrentTime(sqlite3_vfs *, double *t) { return realVfs->xCurrentTime(realVfs, t); }
int ShimGetLastError(sqlite3_vfs *, int n, char *m) { return realVfs->xGetLastError(realVfs, n, m); }
int ShimCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t) { return realVfs->xCurrentTimeInt64(realVfs, t); }

sqlite3_vfs shimVfs;

// The shim is every connection's file layer while it lives.
struct FullWalDisk {
    FullWalDisk()
    {
        realVfs = sqlite3_vfs_find(nullptr);
        shimVfs = sqlite3_vfs {2, int(sizeof(ShimFile)) + realVfs->szOsFile, realVfs->mxPathname, nullptr,
                               "fullwal", nullptr, ShimOpen, ShimDelete, ShimAccess, ShimFullPathname,
                               ShimDlOpen, ShimDlError, ShimDlSym, ShimDlClose, ShimRandomness, ShimSleep,
                               ShimCurrentTime, ShimGetLastError, ShimCurrentTimeInt64, nullptr, nullptr, nullptr};
        sqlite3_vfs_register(&shimVfs, 1);
    }
    ~FullWalDisk()
    {
        walFull = false;
        sqlite3_vfs_unregister(&shimVfs);
        sqlite3_vfs_register(realVfs, 1);
    }
};

qint64 WalSize(const QString &path)
{
    return QFileInfo(path + QStringLiteral("-wal")).size();
}

} // namespace

// Rows with their waves, stored one by one as the collection stores them: the WAL is merged
// into the file whenever it reaches 4 MB, so it never takes much more of the disk than that
// (16 MB before the first merge by SQLite's own measure).
TEST(DayFileWal, StaysNearItsLimitWhileRowsAreStored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2024-05-01-SP.db"));
    TDBModule db;
    qint64 largest = 0;
    for (int i = 0; i < 400; ++i) {
        auto wave = TestWave(1 + i % 8, i, 1000);
        ASSERT_TRUE(db.StoreResult(path, *wave)) << i;
        ASSERT_TRUE(db.StoreZoneData(path, *wave, TestZone(float(i)))) << i;
        largest = std::max(largest, WalSize(path));
    }
    EXPECT_LE(largest, qint64(4.5 * 1024 * 1024));
    EXPECT_GT(largest, 3 * 1024 * 1024) << "too few rows to have reached the limit";
    EXPECT_EQ(db.CountRecords(path, TSqlStatement()), 400);
}

// A store that fails for space merges the WAL into the file and cuts it to nothing, so the space
// it held goes back to the disk; once there is space again the next store goes through and
// nothing stored before is lost.
TEST(DayFileWal, AStoreFailingForSpaceGivesTheWalsSpaceBack)
{
    FullWalDisk disk;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("2024-05-01-SP.db"));
    TDBModule db;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(db.StoreResult(path, *TestWave(1, i, 1000))) << i;
    ASSERT_GT(WalSize(path), 0);
    walFull = true;
    // A row goes into what the WAL holds already; one that needs it longer fails.
    bool failed = false;
    for (int i = 20; i < 40 && !failed; ++i)
        failed = !db.StoreResult(path, *TestWave(1, i, 1000));
    ASSERT_TRUE(failed);
    EXPECT_EQ(WalSize(path), 0);
    walFull = false;
    ASSERT_TRUE(db.StoreResult(path, *TestWave(1, 100, 1000)));
    int stored = 0;
    for (int i = 0; i < 40; ++i)
        stored += db.RecordExists(path, TestWave(1, i, 0)->Nume) ? 1 : 0;
    EXPECT_EQ(db.CountRecords(path, TSqlStatement()), stored + 1);
    EXPECT_GE(stored, 20);
    QStringList report;
    EXPECT_TRUE(db.CheckFile(path, &report)) << report.join(QLatin1Char('\n')).toStdString();
}

namespace {
// Day file rows of one unit with plain SQLite: indexes from..to in order.
bool AddRows(const QString &path, int unit, int from, int to)
{
    const QByteArray sql = QStringLiteral("with recursive n(i) as (select %2 union all select i + 1 from n "
                                          "where i < %3) insert into Data (SpNo, Indx, Dttm) "
                                          "select %1, i, '2024-05-01 08:00:00' from n")
                               .arg(unit).arg(from).arg(to).toLatin1();
    return RawSql(path, sql.constData());
}

bool SetModified(const QString &path, int secondsAgo)
{
    struct timeval times[2] {};
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    return utimes(QFile::encodeName(path).constData(), times) == 0;
}
} // namespace

// Each unit's newest stored index: from the newest day file that holds a row of it, however
// many rows of other units follow it there, and from an older file when the newer ones have
// none; -1 for a unit without rows and for a unit not asked about.
TEST(LastStoredIndexes, FindsEachUnitsNewestRowHoweverFarBack)
{
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    const QString older = data + QStringLiteral("2024-04-28-SP.db");
    const QString old = data + QStringLiteral("2024-04-30-SP.db");
    const QString today = data + QStringLiteral("2024-05-01-SP.db");
    TDBModule db;
    for (const QString &path : {older, old, today}) {
        ASSERT_EQ(db.CreateDatabase(path), 0);
        ASSERT_TRUE(db.CreateDataTable(path));
    }
    ASSERT_TRUE(AddRows(older, 7, 100, 120));
    ASSERT_TRUE(AddRows(older, 1, 1, 10));
    ASSERT_TRUE(AddRows(old, 1, 11, 20));
    ASSERT_TRUE(AddRows(old, 3, 65530, 65535));
    ASSERT_TRUE(AddRows(today, 3, 1, 4));                // wrapped past 65535
    ASSERT_TRUE(AddRows(today, 5, 300, 301));
    ASSERT_TRUE(AddRows(today, 1, 21, 10020));            // 10,000 rows after unit 5's last
    ASSERT_TRUE(AddRows(today, 9, 50, 50));
    db.ReleaseKeptConnection();
    ASSERT_TRUE(SetModified(older, 3 * 86400));
    ASSERT_TRUE(SetModified(old, 86400));
    ASSERT_TRUE(SetModified(today, 0));

    int last[33];
    ASSERT_TRUE(LastStoredIndexes(data, last));
    EXPECT_EQ(last[1], 10020);
    EXPECT_EQ(last[3], 4);
    EXPECT_EQ(last[5], 301);
    EXPECT_EQ(last[7], 120);
    EXPECT_EQ(last[9], 50);
    EXPECT_EQ(last[2], -1);
    EXPECT_EQ(last[32], -1);

    ASSERT_TRUE(LastStoredIndexes(data, last, (1u << 4) | (1u << 6)));     // units 5 and 7
    EXPECT_EQ(last[5], 301);
    EXPECT_EQ(last[7], 120);
    EXPECT_EQ(last[1], -1);

    int none[33];
    EXPECT_FALSE(LastStoredIndexes(data + QStringLiteral("missing/"), none));
    EXPECT_EQ(none[5], -1);
}

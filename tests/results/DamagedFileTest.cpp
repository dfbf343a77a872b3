// Day files that are damaged or not ours: a damaged page is an error and never the end of the
// rows, undecodable rows are named, and a file of another program is left byte for byte.
#include "DataFiles.h"
#include "ResultsTestSupport.h"
#include "Statistics.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// varomek-resultsctl with its exit code; stdout and stderr in *out.
int ResultsCtl(const QStringList &args, QString *out, QString *err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(VAROMEK_RESULTSCTL), args);
    p.waitForFinished(60000);
    *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    const QString e = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (err)
        *err = e;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A day file of `rows` demo results written by the tool (and closed, so all in the main file).
QString DemoFile(const QTemporaryDir &dir, int rows)
{
    QString out;
    EXPECT_EQ(ResultsCtl({QStringLiteral("store-demo"), QStringLiteral("--rows"), QString::number(rows),
                          QStringLiteral("--dir"), dir.path()}, &out), 0) << out.toStdString();
    return out.section(QLatin1Char('\n'), 0, 0);
}

// One integer from plain SQLite.
int64_t RawInt(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    int64_t v = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

// Overwrites the table's last leaf page (the rows with the highest RecNo) with noise.
void DamageLastRows(const QString &path)
{
    const int64_t page = RawInt(path, "select pageno from dbstat where name = 'Data' and pagetype = 'leaf' "
                                      "order by path desc limit 1");
    const int64_t size = RawInt(path, "pragma page_size");
    ASSERT_GT(page, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((page - 1) * size));
    QByteArray noise(int(size), '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char(0x5A ^ (i * 7));
    ASSERT_EQ(f.write(noise), noise.size());
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

TEST(DamagedDayFile, ADamagedLastPageIsAnErrorOfEveryWalk)
{
    QTemporaryDir dir;
    const QString path = DemoFile(dir, 200);
    DamageLastRows(path);

    // The count reads only the index and still says 200; the walks over the rows must not
    // end quietly short of it.
    TDBModule db;
    ASSERT_EQ(db.CountRecords(path, TSqlStatement()), 200);
    auto wave = std::make_unique<VMKWAVE>();
    int walked = 0;
    for (bool more = db.OpenQuery(path, TSqlStatement(QStringLiteral("order by RecNo"))); more;
         more = db.NextRecord())
        ++walked;
    EXPECT_LT(walked, 200);
    EXPECT_TRUE(db.CursorFailed()) << "the walk ended at a damaged page, not at the last row";
    EXPECT_EQ(db.LastErrorCode(), TMdbError::Sql);
    db.CloseQuery();
    EXPECT_FALSE(db.CursorFailed());

    std::vector<int32_t> recNos(300);
    EXPECT_EQ(db.ListRecNos(path, TSqlStatement(QStringLiteral("order by RecNo")), 300, recNos.data()), -1);
    QStringList findings;
    EXPECT_FALSE(db.CheckRows(path, &findings));
    EXPECT_TRUE(findings.join('\n').contains(QStringLiteral("cannot be walked"))) << findings.join('\n').toStdString();

    QString out, err;
    EXPECT_EQ(ResultsCtl({QStringLiteral("count"), path}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("200"));
    EXPECT_EQ(ResultsCtl({QStringLiteral("dump"), path}, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("cannot be read"))) << err.toStdString();
    EXPECT_EQ(out.count(QLatin1Char('\n')), walked) << "the head line and the rows before the damage";
    EXPECT_EQ(ResultsCtl({QStringLiteral("check"), path}, &out, &err), 1);
}

TEST(DamagedDayFile, CheckNamesTheRowsWhoseValuesDoNotDecode)
{
    QTemporaryDir dir;
    const QString path = DemoFile(dir, 30);
    QString out, err;
    ASSERT_EQ(ResultsCtl({QStringLiteral("check"), path}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("ok: 30 rows"));

    // Twenty rows spoilt three ways: a short numerical value, a wave that does not inflate and
    // zone lines of the wrong size. The file itself stays sound.
    for (int recNo = 1; recNo <= 20; ++recNo) {
        if (recNo % 3 == 0)
            ASSERT_TRUE(RawSetBlob(path, "Numerical", recNo, QByteArray(100, '\1')));
        else if (recNo % 3 == 1)
            ASSERT_TRUE(RawSetBlob(path, "Wave", recNo, QByteArray(500, '\7')));
        else
            ASSERT_TRUE(RawSetBlob(path, "ZoneData", recNo, Deflated(QByteArray(999, '\0'))));
    }
    EXPECT_EQ(ResultsCtl({QStringLiteral("check"), path}, &out, &err), 1);
    for (int recNo = 1; recNo <= 30; ++recNo)
        EXPECT_EQ(err.contains(QStringLiteral("RecNo %1:").arg(recNo)), recNo <= 20) << recNo;
    EXPECT_TRUE(err.contains(QStringLiteral("RecNo 3: numerical values unreadable")));
    EXPECT_TRUE(err.contains(QStringLiteral("RecNo 4: wave unreadable")));
    EXPECT_TRUE(err.contains(QStringLiteral("RecNo 5: zone lines unreadable")));
    EXPECT_TRUE(err.contains(QStringLiteral("20 of 30 rows unreadable"))) << err.toStdString();
}

// Rows whose numerical values do not decode are named by stats and csv, which still give what
// they could read but exit 1; a whole file that reads fails the same way at its damage.
TEST(DamagedDayFile, StatsAndCsvCountTheRowsTheyCouldNotRead)
{
    QTemporaryDir dir;
    const QString path = DemoFile(dir, 30);
    const QStringList stats = {QStringLiteral("stats"), path, QStringLiteral("--item"), QStringLiteral("0"),
                               QStringLiteral("--min"), QStringLiteral("0"), QStringLiteral("--max"), QStringLiteral("100")};
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    const QStringList csvArgs = {QStringLiteral("csv"), path, QStringLiteral("--out"), csv};
    QString out, err;
    ASSERT_EQ(ResultsCtl(stats, &out, &err), 0) << err.toStdString();
    ASSERT_EQ(ResultsCtl(csvArgs, &out, &err), 0) << err.toStdString();

    for (int recNo : {2, 5, 9})
        ASSERT_TRUE(RawSetBlob(path, "Numerical", recNo, QByteArray(100, '\1')));
    EXPECT_EQ(ResultsCtl(stats, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("27 rows read, 3 could not be read"))) << err.toStdString();
    EXPECT_FALSE(out.isEmpty()) << "the figures of the rows read are still shown";
    EXPECT_EQ(ResultsCtl(csvArgs, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("3 rows could not be read"))) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("27 results written"))) << out.toStdString();

    // A page of noise: the run fails and says why.
    DamageLastRows(path);
    EXPECT_EQ(ResultsCtl(stats, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("malformed"))) << err.toStdString();
}

// A page of noise part way: the statistics read the rows before it (in time order though the
// ordered statement fails at once) and name both counts; csv writes those rows and fails. Neither
// takes the damage for the end of the day.
TEST(DamagedDayFile, AWalkThatBreaksOffSaysHowManyRowsItReadAndHowManyItCouldNot)
{
    QTemporaryDir dir;
    const QString path = DemoFile(dir, 200);
    DamageLastRows(path);

    TDBModule db;
    TStatisticsCalculation calc(db);
    TStatisticsInputs in;
    in.refMin = 0;
    in.refMax = 100;
    EXPECT_TRUE(calc.Open(path, TSqlStatement(), in)) << "rows before the damage are there to read";
    calc.Run();
    calc.Finish();
    EXPECT_TRUE(calc.Failed());
    const int read = calc.RowsRead();
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 200);
    EXPECT_EQ(calc.Record().Count, read) << "the figures are those of the rows read";
    EXPECT_TRUE(calc.ReadProblem(path).endsWith(QStringLiteral(": %1 rows read, %2 could not be read").arg(read).arg(200 - read)))
        << calc.ReadProblem(path).toStdString();

    QString out, err;
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    EXPECT_EQ(ResultsCtl({QStringLiteral("csv"), path, QStringLiteral("--out"), csv}, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("rows could not be read"))) << err.toStdString();
    const QStringList stats = {QStringLiteral("stats"), path, QStringLiteral("--item"), QStringLiteral("0"),
                               QStringLiteral("--min"), QStringLiteral("0"), QStringLiteral("--max"), QStringLiteral("100")};
    EXPECT_EQ(ResultsCtl(stats, &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("%1 rows read, %2 could not be read").arg(read).arg(200 - read)))
        << err.toStdString();
}

TEST(DamagedDayFile, AForeignWalFileAndItsSidecarsStayByteForByte)
{
    QTemporaryDir dir;
    // Two programs' files left with their WAL and shared memory, as a program stopped before
    // its checkpoint leaves them: one unmarked (all of it still in the WAL), one with its own id.
    struct Case { const char *name; const char *sql; };
    for (const Case &c : {Case{"unmarked.db", "create table Data (x); insert into Data values (1)"},
                          Case{"marked.db", "pragma application_id = 305419896; create table Data (x); "
                                            "insert into Data values (1)"}}) {
        const QString path = dir.filePath(QLatin1String(c.name));
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "pragma journal_mode = wal", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(raw);
        const QStringList files = {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
        QList<QByteArray> before;
        for (const QString &f : files) {
            ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
            before << FileBytes(f);
        }
        ASSERT_GT(before[1].size(), 0) << "the rows are in the WAL";

        QString out, err;
        for (const char *command : {"count", "dump", "check"}) {
            EXPECT_EQ(ResultsCtl({QLatin1String(command), path}, &out, &err), 1) << command;
            EXPECT_TRUE(err.contains(QStringLiteral("not a day database"))) << command << ": " << err.toStdString();
        }
        EXPECT_FALSE(IsOurDayFile(path)) << "the housekeeping leaves it alone";
        TDBModule db;
        EXPECT_FALSE(db.StoreResult(path, *TestWave(1, 1, 10)));
        EXPECT_EQ(db.LastErrorCode(), TMdbError::NotOurs) << c.name;
        for (int i = 0; i < files.size(); ++i)
            EXPECT_EQ(FileBytes(files[i]), before[i]) << files[i].toStdString() << " was written";
        EXPECT_EQ(RawInt(path, "select count(*) from Data"), 1) << "the other program's row is still there";
    }
}

TEST(DamagedDayFile, ANewDayFileIsKnownAsOursFromItsFirstPageAlone)
{
    // While the writer still holds it (rows in the WAL), the main file's own header already
    // carries the marks; and a file whose marks are only in its WAL is still known as ours.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.db"));
    TDBModule db;
    ASSERT_TRUE(db.StoreResult(path, *TestWave(1, 1, 10)));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    const QByteArray head = FileBytes(path).left(100);
    ASSERT_EQ(head.size(), 100);
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    EXPECT_EQ(uint32_t(h[68]) << 24 | uint32_t(h[69]) << 16 | uint32_t(h[70]) << 8 | h[71],
              uint32_t(MDB_APPLICATION_ID));
    EXPECT_EQ(MdbFileOwner(path), TMdbFileOwner::Ours);

    const QString walOnly = dir.filePath(QStringLiteral("wal-only.db"));
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(walOnly).constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "pragma page_size = 16384; pragma journal_mode = wal; "
                                "pragma application_id = 1450011460; create table t (x)",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(FileBytes(walOnly).mid(68, 4), QByteArray(4, '\0')) << "the marks are only in the WAL";
    EXPECT_EQ(MdbFileOwner(walOnly), TMdbFileOwner::Ours);
    EXPECT_EQ(MdbFileOwner(dir.filePath(QStringLiteral("none.db"))), TMdbFileOwner::Unreadable);
}

// varomek-postjudge run as a program: the registration commands and their refusals, the demo file,
// and judging the stored rows of a day file.
#include "DBModule.h"
#include "DateText.h"
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiles.h"
#include "StoredWaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

struct ToolRun {
    // Stays -1 when the program crashed, which matches none of the exit codes 0, 1 and 2 that the
    // tests expect.
    int code = -1;
    QString out, err;
};

// Runs the program with --folder in front of the given arguments, so its files stay in the test's
// own folder. The arguments go over as a list without a shell, and paths need no quoting. The wait
// is limited to 60 seconds, and both streams are read afterwards.
ToolRun Tool(const QString &folder, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VAROMEK_POSTJUDGE), QStringList {QStringLiteral("--folder"), folder} + args);
    p.waitForFinished(60000);
    ToolRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(PostJudgeTool, RegistersListsAndRefuses)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString demo = folder + QStringLiteral("/PostJudge/demo.dpj");
    QDir().mkpath(folder + QStringLiteral("/PostJudge"));
    ToolRun r = Tool(folder, {QStringLiteral("make-demo"), demo});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QFileInfo(demo).size(), 168504);

    r = Tool(folder, {QStringLiteral("register"), QStringLiteral("7"), demo});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = Tool(folder, {QStringLiteral("register"), QStringLiteral("255"), demo});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = Tool(folder, {QStringLiteral("list")});
    EXPECT_EQ(r.code, 0);
    // Numbers are padded to three columns and followed by a tab and the path, in rising order. %1
    // stands twice because both numbers name the same file.
    EXPECT_EQ(r.out, QStringLiteral("  7\t%1\n255\t%1\n").arg(demo));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/PostJudgeRegistration.ddt")).size(), 67328);

    // Refusals: each with its message, the list unchanged.
    const QString shortFile = folder + QStringLiteral("/short.dpj");
    {
        // The inner block closes the file, so its 1000 bytes are on disk when the program checks
        // the size.
        QFile f(shortFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, '\0'));
    }
    // Each round adds 41 bytes, a slash and 40 letters, until the folder alone is over 263 bytes.
    // Short parts are used because file systems limit the length of a single name as well.
    QString longDir = folder;
    while (longDir.toUtf8().size() <= 263)
        longDir += QStringLiteral("/") + QString(40, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(longDir));
    const QString longPath = longDir + QStringLiteral("/x.dpj");
    // A proper post-judge file at the long path, so the length is the one thing left to refuse.
    ASSERT_TRUE(QFile::copy(demo, longPath));
    struct Case { const char *name; QStringList args; int code; const char *message; };
    // Exit code 2 stands for a command line that makes no sense, such as a number outside 1 to 255
    // or no command. Code 1 stands for a proper command whose file cannot be registered.
    const Case cases[] = {
        {"number 0", {QStringLiteral("register"), QStringLiteral("0"), demo}, 2, "must be 1..255"},
        {"number 256", {QStringLiteral("register"), QStringLiteral("256"), demo}, 2, "must be 1..255"},
        {"no number", {QStringLiteral("register"), QStringLiteral("x"), demo}, 2, "must be 1..255"},
        {"missing file", {QStringLiteral("register"), QStringLiteral("8"), folder + QStringLiteral("/no.dpj")}, 1,
         "no such file"},
        {"short file", {QStringLiteral("register"), QStringLiteral("8"), shortFile}, 1, "not a post-judge file"},
        {"path over 263 bytes", {QStringLiteral("register"), QStringLiteral("8"), longPath}, 1, "path too long"},
        {"unregister 300", {QStringLiteral("unregister"), QStringLiteral("300")}, 2, "must be 1..255"},
        {"no command", {}, 2, "usage"},
    };
    for (const Case &c : cases) {
        r = Tool(folder, c.args);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.name << ": " << r.err.toStdString();
    }
    r = Tool(folder, {QStringLiteral("list")});
    EXPECT_EQ(r.out, QStringLiteral("  7\t%1\n255\t%1\n").arg(demo));

    // A file that has gone is listed as such.
    ASSERT_TRUE(QFile::copy(demo, folder + QStringLiteral("/other.dpj")));
    // A missing file cannot be registered, as the cases above show, so it is registered first and
    // removed afterwards.
    ASSERT_EQ(Tool(folder, {QStringLiteral("register"), QStringLiteral("9"), folder + QStringLiteral("/other.dpj")}).code, 0);
    QFile::remove(folder + QStringLiteral("/other.dpj"));
    r = Tool(folder, {QStringLiteral("unregister"), QStringLiteral("255")});
    EXPECT_EQ(r.code, 0);
    r = Tool(folder, {QStringLiteral("list")});
    // Number 9 stays in the list with its note, and number 255 is gone. Losing the file does not
    // remove the entry.
    EXPECT_EQ(r.out, QStringLiteral("  7\t%1\n  9\t%2\t(missing: answered -1)\n")
                         .arg(demo, folder + QStringLiteral("/other.dpj")));
}

// One integer from plain SQLite.
int64_t RawInt(const QString &path, const char *sql)
{
    // Any failure leaves -1. Both pointers start as null because finalize and close accept null,
    // so the clean-up needs no branches. The file is opened read-only, so looking into it neither
    // changes nor creates it.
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

// A page of noise among the rows: the judgement of the rows before it is printed, but the walk
// ends with an error and the run fails, never as if the day had ended there.
TEST(PostJudgeTool, AJudgementOverADamagedDayFileFailsWhereTheRowsCannotBeRead)
{
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo.dpj"));
    ASSERT_EQ(Tool(dir.path(), {QStringLiteral("make-demo"), demo}).code, 0);
    const QString day = dir.filePath(QStringLiteral("2024-05-01-SP.db"));
    constexpr int kRows = 60;
    {
        // The database object lives in this block alone and is gone before the file is counted,
        // inspected and overwritten below.
        TDBModule db;
        auto wave = std::make_unique<VMKWAVE>();
        for (int i = 1; i <= kRows; ++i) {
            MakeDemoPressing(*wave, DEMO_PEAK_LOAD, DEMO_SAMPLES);
            wave->Nume.Spindle = 3;
            wave->Nume.Program = 1;
            wave->Nume.Index = i;
            wave->Nume.Date = DateText::Encode(QDate(2024, 5, 1), QTime(8, 0, 0).addSecs(i));
            ASSERT_TRUE(db.StoreResult(day, *wave)) << db.LastError().toStdString();
        }
    }
    // Counts the rows before the damage, without a callback. A lower count later on can then be
    // put down to the noise.
    ASSERT_EQ(ForEachStoredWave(day, 0, nullptr).Rows, kRows);
    // The table's last leaf page (the rows with the highest RecNo) becomes noise.
    const int64_t page = RawInt(day, "select pageno from dbstat where name = 'Data' and pagetype = 'leaf' "
                                     "order by path desc limit 1");
    const int64_t size = RawInt(day, "pragma page_size");
    // Page 1 carries the database header, and noise there would keep the file from opening at all.
    // The check also stops the test when the query failed and gave -1, which happens if SQLite was
    // built without dbstat.
    ASSERT_GT(page, 1);
    {
        QFile f(day);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite numbers its pages from 1, so page 5 of a file with 4096-byte pages would start at
        // 4 * 4096 = 16384.
        ASSERT_TRUE(f.seek((page - 1) * size));
        // A whole page is replaced, and by a fixed pattern: the first bytes are 0x5A and 0x5D, so
        // every run damages the file in the same way.
        QByteArray noise(int(size), '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char(0x5A ^ (i * 7));
        ASSERT_EQ(f.write(noise), noise.size());
    }

    // Opening still succeeds since the header is intact. The error shows up while walking, so a
    // caller has to look at Broken or Whole() and not just at Opened.
    const TStoredWaveWalk walk = ForEachStoredWave(day, 0, nullptr);
    EXPECT_TRUE(walk.Opened);
    EXPECT_TRUE(walk.Broken);
    EXPECT_FALSE(walk.Whole());
    // Even with the unreadable rows added the sum stays under 60: rows on the lost page are not
    // counted one by one.
    EXPECT_LT(walk.Rows + walk.Unreadable, kRows);
    EXPECT_TRUE(walk.Error.contains(QStringLiteral("cannot be read"))) << walk.Error.toStdString();

    // The program's row count is compared with that of the walk above. The summary has to appear
    // on standard output even though the exit code is 1.
    const ToolRun r = Tool(dir.path(), {QStringLiteral("judge"), demo, day});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("the rows after the %1 read cannot be read").arg(walk.Rows)))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("rows %1, ").arg(walk.Rows))) << r.out.toStdString();
}

TEST(PostJudgeTool, JudgesEveryStoredRowWithAWave)
{
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo.dpj"));
    ASSERT_EQ(Tool(dir.path(), {QStringLiteral("make-demo"), demo}).code, 0);
    const QString day = dir.filePath(QStringLiteral("2024-05-01-SP.db"));
    {
        TDBModule db;
        auto wave = std::make_unique<VMKWAVE>();
        // Unit 3: OK, 20 kN, OK; unit 4: 20 kN; unit 5: no wave.
        const struct { int unit; double load; int samples; } rows[] = {
            {3, DEMO_PEAK_LOAD, DEMO_SAMPLES}, {3, 20.0, DEMO_SAMPLES}, {3, DEMO_PEAK_LOAD, DEMO_SAMPLES},
            {4, 20.0, DEMO_SAMPLES}, {5, DEMO_PEAK_LOAD, 0},
        };
        // Counts the rows in the order they are stored, 1 to 5, so the Indx column can later prove
        // the order of the output.
        int index = 0;
        for (const auto &row : rows) {
            MakeDemoPressing(*wave, row.load, row.samples);
            wave->Nume.Spindle = row.unit;
            wave->Nume.Program = 1;
            wave->Nume.Index = ++index;
            wave->Nume.Date = DateText::Encode(QDate(2024, 5, 1), QTime(8, 0, index));
            ASSERT_TRUE(db.StoreResult(day, *wave)) << db.LastError().toStdString();
        }
    }
    ToolRun r = Tool(dir.path(), {QStringLiteral("judge"), demo, day});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and four judged rows. The fifth stored row has no samples and must not appear,
    // and the summary lines come after these.
    ASSERT_GE(lines.size(), 5) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("RecNo\tSpNo\tIndx\tNG\tBottom\tLoadRate"));
    QStringList bits;
    for (int i = 1; i <= 4; ++i) {
        const QStringList f = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 6) << lines[i].toStdString();
        EXPECT_EQ(f[2], QString::number(i)) << "index, in RecNo order";
        // Joins unit and NG field into one text, so "3:10" is a row of unit 3 that failed frame 1.
        // A single comparison then checks units, results and their order.
        bits << f[1] + QLatin1Char(':') + f[3];
        EXPECT_GT(f[4].toDouble(), 5.0) << "bottom";
        EXPECT_GT(f[5].toDouble(), 0.1) << "load rate";
    }
    // The two waves with a peak of 20.0 fail frame 1 and read 10. The two with the demo's own peak
    // read 00, which gives OK 2 and NG 2 in the summary.
    EXPECT_EQ(bits, QStringList({"3:00", "3:10", "3:00", "4:10"}));
    EXPECT_TRUE(r.out.contains(QStringLiteral("rows 4, OK 2, NG 2"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("frame 1    10  2"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("rows per second"))) << r.out.toStdString();

    // Unit 4 has a single row, one of the failing ones, so both the number of rows and the NG
    // count drop to 1.
    r = Tool(dir.path(), {QStringLiteral("judge"), demo, day, QStringLiteral("--unit"), QStringLiteral("4")});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("rows 1, OK 0, NG 1"))) << r.out.toStdString();

    // A day file given as the judge file and a day file that does not exist both end with 1. Unit
    // 40 is refused as a wrong argument and ends with 2.
    EXPECT_EQ(Tool(dir.path(), {QStringLiteral("judge"), day, day}).code, 1) << "not a post-judge file";
    EXPECT_EQ(Tool(dir.path(), {QStringLiteral("judge"), demo, dir.filePath(QStringLiteral("none.db"))}).code, 1);
    EXPECT_EQ(Tool(dir.path(), {QStringLiteral("judge"), demo, day, QStringLiteral("--unit"), QStringLiteral("40")}).code, 2);
}

} // namespace

TEST(PostJudgeTool, PjShowPrintsTheFileAndRefusesAnotherSize)
{
    QTemporaryDir dir;
    const QString demo = dir.path() + QStringLiteral("/demo.dpj");
    ToolRun r = Tool(dir.path(), {QStringLiteral("make-demo"), demo});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = Tool(dir.path(), {QStringLiteral("pj-show"), demo});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The first frame in full, with its number counted from 1 and its load and stroke limits
    // printed to two decimals.
    EXPECT_EQ(lines[0], QStringLiteral("frame 1  mode 2  load 11.00..14.00  stroke 44.00..47.00"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nblocking point ")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nzone  dots 64")));

    QFile f(demo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // One byte short of the proper size. The file is closed before the program runs, so the new
    // length is what it finds.
    ASSERT_TRUE(f.resize(168503));
    f.close();
    r = Tool(dir.path(), {QStringLiteral("pj-show"), demo});
    EXPECT_EQ(r.code, 1);
    // The refusal comes before anything is printed: no part of the record reaches standard output.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("not a post-judge file")));
}

TEST(PostJudgeTool, JudgeNarrowsByProgramAndJudgementAndMarksUnusedItems)
{
    QTemporaryDir dir;
    const QString dpj = dir.filePath(QStringLiteral("zone-only.dpj"));
    {
        auto record = std::make_unique<STPOSTJUDGEFILE>();
        MakeDemoPostJudgeFile(*record);
        // Only the zone judged: frames, bottom and load rate read "--".
        std::memset(&record->Use, 0, sizeof record->Use);
        // Set after the whole Use block was cleared. In the other order the zone would be switched
        // off along with the rest.
        record->Use.Zone = 1;
        ASSERT_TRUE(TPostJudgeFiles::WriteFile(dpj, *record));
    }
    const QString day = dir.filePath(QStringLiteral("2024-05-02-SP.db"));
    {
        TDBModule db;
        auto wave = std::make_unique<VMKWAVE>();
        // program, judge flags: 1 OK, 2 NG, 2 OK, 1 NG, 2 NG.
        const struct { int program; int16_t judge; } rows[] = {{1, 4}, {2, 8}, {2, 4}, {1, 8}, {2, 8}};
        // Index follows the order of the rows above, so the expected lists below can name the rows
        // by it.
        int index = 0;
        for (const auto &row : rows) {
            MakeDemoPressing(*wave);
            wave->Nume.Spindle = 3;
            wave->Nume.Program = row.program;
            wave->Nume.Judge = row.judge;
            wave->Nume.Index = ++index;
            wave->Nume.Date = DateText::Encode(QDate(2024, 5, 2), QTime(8, 0, index));
            ASSERT_TRUE(db.StoreResult(day, *wave)) << db.LastError().toStdString();
        }
    }
    struct Case { QStringList options; QString summary; QStringList indexes; };
    // The options select by the program and flags stored with the row. NG takes rows 2, 4 and 5,
    // program 2 takes 2, 3 and 5, and both conditions together leave row 3. The judgement may be
    // written in lower case.
    const Case cases[] = {
        {{}, QStringLiteral("rows 5,"), {"1", "2", "3", "4", "5"}},
        {{QStringLiteral("--judge"), QStringLiteral("NG")}, QStringLiteral("rows 3,"), {"2", "4", "5"}},
        {{QStringLiteral("--program"), QStringLiteral("2")}, QStringLiteral("rows 3,"), {"2", "3", "5"}},
        {{QStringLiteral("--program"), QStringLiteral("2"), QStringLiteral("--judge"), QStringLiteral("ok")},
         QStringLiteral("rows 1,"), {"3"}},
    };
    for (const Case &c : cases) {
        ToolRun r = Tool(dir.path(), QStringList {QStringLiteral("judge"), dpj, day} + c.options);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.summary)) << c.options.join(' ').toStdString() << r.out.toStdString();
        QStringList indexes;
        for (const QString &line : r.out.split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Row lines are told from the summary by their six tab-separated fields, and the
            // header is left out by its first field.
            if (f.size() == 6 && f[0] != QLatin1String("RecNo")) {
                indexes << f[2];
                EXPECT_EQ(f[4], QStringLiteral("--")) << "bottom not judged";
                EXPECT_EQ(f[5], QStringLiteral("--")) << "load rate not judged";
            }
        }
        EXPECT_EQ(indexes, c.indexes) << c.options.join(' ').toStdString();
        // "--" marks an item that is not in use, while 0 means judged with no failure. The zone
        // shows 0 even though three rows are stored as NG, because the count comes from the new
        // judgement and not from the stored flags.
        EXPECT_TRUE(r.out.contains(QStringLiteral("\nframe 1    10  --\n"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("\nzone       04  0\n"))) << r.out.toStdString();
    }
    // An unknown judgement word and program 32 are errors of the command line, so the code is 2
    // and not an empty result with 0.
    for (const QStringList &bad : {QStringList {QStringLiteral("--judge"), QStringLiteral("MAYBE")},
                                   QStringList {QStringLiteral("--program"), QStringLiteral("32")}}) {
        ToolRun r = Tool(dir.path(), QStringList {QStringLiteral("judge"), dpj, day} + bad);
        EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
    }
}

// varomek-wavectl on a day file: the envelope of three rows as a new file, one row's CSV, and
// the refusals with their exit codes.
#include "DBModule.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "WaveExports.h"
#include "WaveTestSupport.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Gives the tool's exit code, or -1 when it did not start, ran over two minutes or crashed. The
// refusal codes tested here are 1 and 2, so -1 cannot pass for one of them.
int RunCtl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VAROMEK_WAVECTL), args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
}

TEST(WaveCtlTest, EnvelopeAndCsvOfStoredRows)
{
    // Declared first so that it is destroyed last: the settings object further down still writes
    // into this folder when it ends.
    TempProgramFolder folder;
    const QString day = folder.File(QStringLiteral("day.db"));
    std::unique_ptr<VMKWAVE> rows[3];
    const VMKWAVE *waves[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = NewWave(i + 1, 200, 10.0f + float(i), 3.0f);
        rows[i]->Nume.Index = i + 1;
        waves[i] = rows[i].get();
    }
    {
        // The block ends the module before the tool, a separate process, opens the same file.
        // SaveWaveFile is expected to answer -1 for a complete save.
        TDBModule db;
        ASSERT_EQ(WaveExports::SaveWaveFile(db, day, waves, 3), -1);
    }
    const QString out = folder.File(QStringLiteral("out.db"));
    EXPECT_EQ(RunCtl({QStringLiteral("envelope"), day, out, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}), 0);
    {
        TDBModule db;
        // Three source rows give two result rows, the upper curve first and the lower second. The
        // empty statement counts without a condition.
        EXPECT_EQ(db.CountRecords(out, TSqlStatement()), 2);
        auto w = std::make_unique<VMKWAVE>();
        ASSERT_TRUE(db.ReadRecord(out, 1, nullptr, *w));
        EXPECT_EQ(w->Nume.Spindle, WAVE_ENVELOPE_UPPER_UNIT);
        EXPECT_GT(w->SampleCount, 0);
        EXPECT_LE(w->SampleCount, WAVE_ENVELOPE_POINTS);
        ASSERT_TRUE(db.ReadRecord(out, 2, nullptr, *w));
        EXPECT_EQ(w->Nume.Spindle, WAVE_ENVELOPE_LOWER_UNIT);
    }

    // Row 2's CSV is the window's CSV of that wave, as read back from the file. The tool takes
    // the test's folder, which holds no channel list, as the settings object below has none.
    const QString csv = folder.File(QStringLiteral("w.csv"));
    EXPECT_EQ(RunCtl({QStringLiteral("--folder"), folder.Path(), QStringLiteral("csv"), day, QStringLiteral("2"), csv,
                      QStringLiteral("--sep"), QStringLiteral(";")}),
              0);
    TSystemData sd;     // writes its settings into the test's folder when it ends
    // The separators must equal what the tool used, the ';' of --sep and a decimal point, or the
    // byte comparison fails.
    sd.DecimalSeparator_ = QLatin1Char('.');
    sd.ListSeparator_ = QStringLiteral(";");
    auto stored = std::make_unique<VMKWAVE>();
    {
        TDBModule db;
        ASSERT_TRUE(db.ReadRecord(day, 2, nullptr, *stored));
    }
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(text, WaveExports::WaveCsvText(sd, *stored));
    // Three heading lines and one line per sample: 203 line ends, each a CR LF pair.
    EXPECT_EQ(text.count("\r\n"), 3 + 200);

    // Code 2 answers a command line that cannot be used: no row number, a row that is not a
    // number, an unknown command. Code 1 answers a proper request that fails on the files: a
    // missing row, the source as target, a missing day file, a target folder that does not exist.
    const struct {
        QStringList args;
        int code;
    } refusals[] = {
        {{QStringLiteral("envelope"), day, out}, 2},
        {{QStringLiteral("envelope"), day, out, QStringLiteral("x")}, 2},
        {{QStringLiteral("envelope"), day, out, QStringLiteral("9")}, 1},           // no such row
        {{QStringLiteral("envelope"), day, day, QStringLiteral("1")}, 1},           // its own source
        {{QStringLiteral("csv"), folder.File(QStringLiteral("none.db")), QStringLiteral("1"), csv}, 1},
        {{QStringLiteral("csv"), day, QStringLiteral("1"), folder.File(QStringLiteral("no/w.csv"))}, 1},
        {{QStringLiteral("frobnicate")}, 2},
    };
    for (const auto &r : refusals)
        EXPECT_EQ(RunCtl(r.args), r.code) << r.args.join(' ').toStdString();
    TDBModule db;
    // The refused envelope onto its own source left the day file's three rows in place, and asking
    // for a missing day file did not create it.
    EXPECT_EQ(db.CountRecords(day, TSqlStatement()), 3);
    EXPECT_FALSE(QFileInfo::exists(folder.File(QStringLiteral("none.db"))));
    // The tool leaves no settings file beside itself.
    const QString tool = QStringLiteral(VAROMEK_WAVECTL);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(tool).absolutePath() + QStringLiteral("/varomek-wavectl.din")));
}

namespace {
// Exit code and standard output of a tool.
int RunTool(const QString &tool, const QStringList &args, QByteArray *out)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000))
        return -1;
    // The caller's array is replaced only once the tool has ended; after a timeout it still holds
    // the previous run's text.
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
}

// The two tools check each other: for the same criteria, the number printed by count must equal
// the rows listed by select and the CSV files it writes, so no fixed number for the demo data is
// needed.
TEST(WaveCtlTest, SelectListsWhatTheCountCountsAndWritesOneCsvEach)
{
    TempProgramFolder folder;
    QByteArray out;
    ASSERT_EQ(RunTool(QStringLiteral(VAROMEK_RESULTSCTL),
                      {QStringLiteral("store-demo"), QStringLiteral("--rows"), QStringLiteral("200"), QStringLiteral("--dir"),
                       folder.Path()},
                      &out),
              0);
    // store-demo prints the day file's path on its first line; trimmed() takes off a CR left by
    // the split.
    const QString day = QString::fromLocal8Bit(out.split('\n').first()).trimmed();
    ASSERT_TRUE(QFileInfo(day).isFile()) << day.toStdString();
    struct Case {
        QStringList criteria;
    } cases[] = {{{QStringLiteral("--unit"), QStringLiteral("3")}},
                 {{QStringLiteral("--judge"), QStringLiteral("NG")}},
                 {{QStringLiteral("--model"), QStringLiteral("MODEL-0?"), QStringLiteral("--from"), QStringLiteral("00:00")}}};
    for (const Case &c : cases) {
        ASSERT_EQ(RunTool(QStringLiteral(VAROMEK_RESULTSCTL), QStringList {QStringLiteral("count"), day} + c.criteria, &out), 0);
        const int counted = out.trimmed().toInt();
        // With a count of 0 the comparisons below would hold without testing anything.
        EXPECT_GT(counted, 0) << c.criteria.join(' ').toStdString();
        // Named after the first option, "--unit" giving "csv-unit". Each case needs a folder of
        // its own, since files of an earlier case would be counted too.
        const QString dir = folder.File(QStringLiteral("csv-") + c.criteria.first().mid(2));
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_EQ(RunTool(QStringLiteral(VAROMEK_WAVECTL),
                          QStringList {QStringLiteral("select"), day} + c.criteria + QStringList {QStringLiteral("--csv-dir"), dir},
                          &out),
                  0);
        QList<QByteArray> lines = out.split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines.first().startsWith("Model_Type\tSerial_No")) << lines.first().constData();
        lines.removeFirst();
        lines.removeAll(QByteArray());
        EXPECT_EQ(lines.size(), counted) << c.criteria.join(' ').toStdString();
        for (const QByteArray &l : lines)
            EXPECT_EQ(l.split('\t').size(), 12);
        if (c.criteria.first() == QLatin1String("--judge")) {
            // The judgement is the tenth column; value(9) gives an empty array for a short row,
            // where a plain index would run past the end.
            for (const QByteArray &l : lines)
                EXPECT_EQ(l.split('\t').value(9), QByteArray("NG")) << l.constData();
        }
        // Two rows with the same file name would leave fewer files than rows here.
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.csv")}, QDir::Files).size(), counted);
    }
    EXPECT_EQ(RunTool(QStringLiteral(VAROMEK_WAVECTL), {QStringLiteral("select"), day, QStringLiteral("--unit"), QStringLiteral("40")},
                      nullptr),
              2);
    EXPECT_EQ(RunTool(QStringLiteral(VAROMEK_WAVECTL), {QStringLiteral("select"), folder.File(QStringLiteral("none.db"))}, nullptr), 1);
}

namespace {
// Returns void because ASSERT_TRUE needs that; a failure leaves only this helper and the calling
// test goes on. WriteOnly empties an existing file first, which lets a case replace Forms.din.
void WriteText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The third line of a CSV file: Time, Load, Stroke and the two extra channels' names.
QByteArray ChannelLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    const QList<QByteArray> lines = f.readAll().split('\n');
    // value(2) is empty for a file with fewer than three lines, and trimmed() drops the CR while
    // keeping trailing commas.
    return lines.value(2).trimmed();
}
}

TEST(WaveCtlTest, CsvNamesTheExtraChannelsByTheProgramFoldersList)
{
    TempProgramFolder folder;
    const QString day = folder.File(QStringLiteral("day.db"));
    {
        auto w = NewWave(4, 20);
        w->Nume.Index = 7;
        // Two channel numbers in one word: the high byte, 1, names the first extra column and the
        // low byte, 2, the second. With the operator's list that reads Speed,Current.
        w->ExpChannel = uint16_t((1 << 8) | 2);
        const VMKWAVE *waves[] = {w.get()};
        TDBModule db;
        ASSERT_EQ(WaveExports::SaveWaveFile(db, day, waves, 1), -1);
    }
    // A program folder with both lists: the operator's list, and the debug menu's list.
    const QString program = folder.File(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    WriteText(program + QStringLiteral("/WaveSelect_s.dls"), "1, 0, \"Speed\"\r\n2, 0, \"Current\"\r\n");
    // Channel 2 has no entry here, so the debug case ends in a bare comma and shows that the other
    // list does not fill the gap.
    WriteText(program + QStringLiteral("/WaveSelect.dls"), "1, 0, \"Speed(debug)\"\r\n");
    const QString empty = folder.File(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));

    const QString csv = folder.File(QStringLiteral("w.csv"));
    const QString csvDir = folder.File(QStringLiteral("export"));
    const struct {
        const char *what;
        QString folder;
        const char *forms;          // Forms.din of the program folder
        QByteArray line;
    } cases[] = {
        {"the operator's list", program, "", "Time,Load,Stroke,Speed,Current"},
        {"the debug menu's list", program, "[Main]\r\nMainMenu_Debug=1\r\n", "Time,Load,Stroke,Speed(debug),"},
        {"a folder without a list", empty, "", "Time,Load,Stroke,,"},
    };
    for (const auto &c : cases) {
        // Rewritten for each case, as the debug switch of one case must not reach the next.
        WriteText(c.folder + QStringLiteral("/Forms.din"), c.forms);
        EXPECT_EQ(RunCtl({QStringLiteral("--folder"), c.folder, QStringLiteral("csv"), day, QStringLiteral("1"), csv}), 0) << c.what;
        EXPECT_EQ(ChannelLine(csv), c.line) << c.what;
        // The data-select export names them the same way.
        QDir(csvDir).removeRecursively();
        // Removed and made anew, so the single file found below comes from this run.
        ASSERT_TRUE(QDir().mkpath(csvDir));
        EXPECT_EQ(RunCtl({QStringLiteral("--folder"), c.folder, QStringLiteral("select"), day, QStringLiteral("--csv-dir"), csvDir}), 0)
            << c.what;
        const QStringList written = QDir(csvDir).entryList({QStringLiteral("*.csv")}, QDir::Files);
        ASSERT_EQ(written.size(), 1) << c.what;
        EXPECT_EQ(ChannelLine(csvDir + QLatin1Char('/') + written.first()), c.line) << c.what;
    }
    // The tool writes nothing into the program folder it reads.
    EXPECT_EQ(QDir(program).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(RunCtl({QStringLiteral("--folder"), folder.File(QStringLiteral("none")), QStringLiteral("csv"), day,
                      QStringLiteral("1"), csv}),
              2);
}

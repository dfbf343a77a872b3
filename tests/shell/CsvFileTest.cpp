// The CSV files in temporary folders: the block writer, the numerical day file, the wave files
// and their names, and the sample file.
#include "CsvTestSupport.h"
#include "ResultColumns.h"

#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

namespace {
using CsvFileTest = CsvFixture;

const char *const kHeader34 =
    "Model_Type,Serial_No,Utility1,Work_Pos,Spindle,Program,Index,Date,P.Load,P.Stroke,P.Loadrate,"
    "F.Load,F.Stroke,F.Loadrate,B.Load,Cycle_time,Judge,JudgeCode,R1.Speed,R1.Stroke,R1.Load,"
    "R1.Loadrate,R1.PIO,LastStep,UserHome,SysHome,Z.NGLoad,Z.NGStroke,R2.Stroke,R2.Load,R1.Timer,"
    "ZeroValue,PJ_No,PJ_Result";

bool WriteText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Files may grow only to a few bytes while it lives: a write past that fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit l = saved_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_ {};
    void (*old_)(int) = nullptr;
};
}

TEST_F(CsvFileTest, BlockWriterPlacesBlocksAndNeverTruncates)
{
    const QString path = folder.File("block.bin");
    EXPECT_TRUE(TSystemData::WriteFileBlock(path, "AAAAAA", 6, -1));     // created
    EXPECT_TRUE(TSystemData::WriteFileBlock(path, "BB", 2, 0));
    EXPECT_EQ(ReadAll(path), QByteArray("BBAAAA"));
    EXPECT_TRUE(TSystemData::WriteFileBlock(path, "CC", 2, 1));
    EXPECT_EQ(ReadAll(path), QByteArray("BBCCAA"));
    EXPECT_TRUE(TSystemData::WriteFileBlock(path, "DD", 2, 4));         // past the end: a gap of zeros
    EXPECT_EQ(ReadAll(path), QByteArray("BBCCAA\0\0DD", 10));
    EXPECT_TRUE(TSystemData::WriteFileBlock(path, "E", 1, -1));
    EXPECT_EQ(ReadAll(path), QByteArray("BBCCAA\0\0DDE", 11));
    EXPECT_TRUE(TSystemData::WriteFileBlock(path, "", 0, -1));
    EXPECT_EQ(ReadAll(path).size(), 11);

    EXPECT_FALSE(TSystemData::WriteFileBlock(folder.File("missing/x.bin"), "A", 1, -1));
    EXPECT_FALSE(TSystemData::WriteFileBlock(path, "A", 1, -2));
    EXPECT_FALSE(TSystemData::WriteFileBlock(QString(), "A", 1, -1));
    EXPECT_FALSE(TSystemData::WriteFileBlock(folder.Path(), "A", 1, -1));   // a folder
    // A full disk: true only when every byte was written.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        EXPECT_FALSE(TSystemData::WriteFileBlock(QStringLiteral("/dev/full"), "A", 1, -1));
    }
    {
        FileSizeLimit limit(12);
        EXPECT_FALSE(TSystemData::WriteFileBlock(path, "FFFF", 4, -1));
    }
}

TEST_F(CsvFileTest, DayFileGetsItsHeaderOnceThenOneLinePerResult)
{
    auto w = Wave();
    const double production = Day(2017, 10, 19);
    const QString path = folder.File("Data/NUM_2017-10-19.csv");
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, production));
    QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QLatin1String(kHeader34));
    EXPECT_EQ(lines[1], sd->FormatResultText(w->Nume, kNumericalCsvMask));

    w->Nume.Index = 43;
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, production));
    lines = Lines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].split(QLatin1Char(','))[6], QStringLiteral("43"));

    // A file that another program emptied gets the header again.
    ASSERT_TRUE(WriteText(path, QByteArray()));
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, production));
    lines = Lines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QLatin1String(kHeader34));

    // A name given is used as it stands.
    const QString given = folder.File("export.csv");
    ASSERT_TRUE(sd->WriteNumericalCsv(given, *w, w->Nume, production));
    EXPECT_EQ(Lines(given).size(), 2);

    // No data folder: nothing to write into.
    sd->Folder_.DataSave = folder.File("NoSuchFolder/");
    EXPECT_FALSE(sd->WriteNumericalCsv(QString(), *w, w->Nume, production));
    sd->Folder_.DataSave.clear();
    EXPECT_FALSE(sd->WriteNumericalCsv(QString(), *w, w->Nume, production));
}

TEST_F(CsvFileTest, JudgeTableAddsThirteenLimitPairs)
{
    auto w = Wave();
    sd->CsvSetting_.JudgeTable = 1;
    const QString path = folder.File("Data/NUM_2017-10-19.csv");
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, Day(2017, 10, 19)));
    const QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), 2);
    const QStringList header = lines[0].split(QLatin1Char(','));
    const QStringList fields = lines[1].split(QLatin1Char(','));
    ASSERT_EQ(header.size(), 60);
    ASSERT_EQ(fields.size(), 60);
    EXPECT_EQ(header.mid(34, 4), (QStringList{"P.LOAD.Lower", "P.LOAD.Upper", "F.LOAD.Lower", "F.LOAD.Upper"}));
    EXPECT_EQ(header.mid(56), (QStringList{"R2.LOAD.Lower", "R2.LOAD.Upper", "R2.STRK.Lower", "R2.STRK.Upper"}));
    // Items 1 to 13: item k has the limits k + 0.25 and 10k + 0.5.
    EXPECT_EQ(fields.mid(34, 4), (QStringList{"1.25", "10.50", "2.25", "20.50"}));
    EXPECT_EQ(fields.mid(58), (QStringList{"13.25", "130.50"}));
}

TEST_F(CsvFileTest, JudgeTableSwitchedOnMidDayKeepsTheHeader)
{
    auto w = Wave();
    const QString path = folder.File("Data/NUM_2017-10-19.csv");
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, Day(2017, 10, 19)));
    sd->CsvSetting_.JudgeTable = 1;
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, Day(2017, 10, 19)));
    const QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].split(QLatin1Char(',')).size(), 34);
    EXPECT_EQ(lines[1].split(QLatin1Char(',')).size(), 34);
    EXPECT_EQ(lines[2].split(QLatin1Char(',')).size(), 60);
}

// A semicolon and a decimal comma: the date keeps its quotes and the limits their points.
TEST_F(CsvFileTest, SemicolonKeepsDateQuotesAndLimitPoints)
{
    auto w = Wave();
    sd->DecimalSeparator_ = QLatin1Char(',');
    sd->ListSeparator_ = QStringLiteral(";");
    sd->CsvSetting_.JudgeTable = 1;
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, Day(2017, 10, 19)));
    const QStringList lines = Lines(folder.File("Data/NUM_2017-10-19.csv"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].split(QLatin1Char(';')).size(), 60);
    const QStringList fields = lines[1].split(QLatin1Char(';'));
    ASSERT_EQ(fields.size(), 60);
    EXPECT_EQ(fields[7], QStringLiteral("\"2017/10/19 14:25\""));
    EXPECT_EQ(fields[8], QStringLiteral("1,50"));
    EXPECT_EQ(fields.mid(34, 2), (QStringList{"1.25", "10.50"}));
}

// The production date names the file: a result of the day before goes after that day's lines.
TEST_F(CsvFileTest, PreviousProductionDayGoesToThatDaysFile)
{
    auto w = Wave();
    const QString before = folder.File("Data/NUM_2017-10-18.csv");
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, Day(2017, 10, 18, 22, 0)));
    w->Nume.Date = Day(2017, 10, 19, 5, 30);        // collected after midnight, before the day change
    w->Nume.Index = 99;
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, Day(2017, 10, 18, 5, 30)));
    const QStringList lines = Lines(before);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",99,\"2017/10/19 05:30\",")));
    EXPECT_FALSE(QFileInfo::exists(folder.File("Data/NUM_2017-10-19.csv")));
}

TEST_F(CsvFileTest, WaveFileInTheDayFolder)
{
    auto w = Wave(3, 2);
    sd->FindWaveChannel_ = [](int code, QString *name) {
        if (code != 7)
            return false;
        *name = QStringLiteral("Torque");
        return true;
    };
    w->ExpChannel = 0x0709;                         // Exp1 known, Exp2 not in the list
    ASSERT_TRUE(sd->WriteWaveCsv(*w, Day(2017, 10, 19)));
    const QString path = folder.File("Data/2017-10-19/WAV_2017-10-19_03_00042.csv");
    QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QLatin1String(kHeader34));
    EXPECT_EQ(lines[1], sd->FormatResultText(w->Nume, kNumericalCsvMask));
    EXPECT_EQ(lines[2], QStringLiteral("Time,Load,Stroke,Torque,"));
    EXPECT_EQ(lines[3], QStringLiteral("0,0.50,0.00,0.000,0.000"));
    EXPECT_EQ(lines[4], QStringLiteral("2,1.50,0.10,-1.000,0.001"));
    EXPECT_EQ(lines[5], QStringLiteral("4,2.50,0.20,-2.000,0.002"));

    // The same name again (an index the unit repeats): the line and the samples are appended.
    w->ExpChannel = 0x0102;
    ASSERT_TRUE(sd->WriteWaveCsv(*w, Day(2017, 10, 19)));
    lines = Lines(path);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[6], lines[1]);
    EXPECT_EQ(lines[7], QStringLiteral("Time,Load,Stroke,,"));      // unknown codes: empty names
}

// The samples are formatted field by field: a "%" in the separator or a format is only text.
TEST_F(CsvFileTest, WaveRowsNeverTakeSeparatorOrFormatAsConversions)
{
    auto w = Wave(2, 1);
    sd->ListSeparator_ = QStringLiteral("%s|");
    sd->LoadFormat_ = QStringLiteral("%5.1f%%");
    sd->StrokeFormat_ = QStringLiteral("%f %s");        // not acceptable: the default
    sd->DecimalSeparator_ = QLatin1Char(',');
    ASSERT_TRUE(sd->WriteWaveCsv(*w, Day(2017, 10, 19)));
    const QStringList lines = Lines(folder.File("Data/2017-10-19/WAV_2017-10-19_03_00042.csv"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2], QStringLiteral("Time%s|Load%s|Stroke%s|%s|"));
    EXPECT_EQ(lines[4], QStringLiteral("1%s|  1,5%%s|0,10%s|-1,000%s|0,001"));
}

TEST_F(CsvFileTest, WaveFileNamePattern)
{
    struct Case {
        const char *pattern;
        const char *serial;
        const char *workPos;
        const char *name;
    };
    const Case cases[] = {
        {"WAV_[YEAR]-[MON]-[DAY]_[SPNO]_[IDX].csv", "", "", "WAV_2017-10-19_03_00042.csv"},
        {"[SPNO]_[SPNO].csv", "", "", "03_[SPNO].csv"},                 // first occurrence only
        {"[SENO]_[WPN].csv", "S-1", "W 2", "S-1_W 2.csv"},
        {"[SENO].csv", "../../etc/x", "", ".._.._etc_x.csv"},
        {"[SENO].csv", "a/b", "", "a_b.csv"},
        {"[WPN].csv", "", "a\\b\tc", "a_b_c.csv"},
        // A value holding a later tag has it replaced: the text is searched as replaced so far.
        {"[SPNO][SENO].csv", "[WPN]", "P", "03P.csv"},
        {"[SENO]-[IDX].csv", "[IDX]", "", "[IDX]-00042.csv"},            // an earlier one is not
        {"[DAY]/[SPNO].csv", "", "", "19/03.csv"},                     // the user's own "/" stays
        {"plain.csv", "", "", "plain.csv"},
    };
    for (const Case &c : cases) {
        SetFieldText(sd->CsvSetting_.WaveCSVFileName, QLatin1String(c.pattern));
        VMKNUME n = Result();
        std::strcpy(n.Serial_No, c.serial);
        std::strcpy(n.Work_Pos, c.workPos);
        EXPECT_EQ(sd->MakeWaveCsvName(n, Day(2017, 10, 19)), QString::fromUtf8(c.name)) << c.pattern;
    }

}

// A name longer than a file system takes: cut to 255 bytes at a whole character, keeping ".csv".
TEST(CsvFileName, CutTo255BytesKeepingTheExtension)
{
    const QString e(QChar(0x00E9));                        // two bytes in UTF-8
    struct Case {
        QString name;
        QString cut;
    };
    const Case cases[] = {
        {QString(200, QLatin1Char('a')) + QStringLiteral(".csv"), QString(200, QLatin1Char('a')) + QStringLiteral(".csv")},
        {QString(300, QLatin1Char('a')) + QStringLiteral(".csv"), QString(251, QLatin1Char('a')) + QStringLiteral(".csv")},
        {e.repeated(200) + QStringLiteral(".CSV"), e.repeated(125) + QStringLiteral(".CSV")},
        {QString(300, QLatin1Char('a')), QString(255, QLatin1Char('a'))},
        {QStringLiteral("day/") + QString(300, QLatin1Char('a')) + QStringLiteral(".csv"),
         QStringLiteral("day/") + QString(251, QLatin1Char('a')) + QStringLiteral(".csv")},
    };
    for (const Case &c : cases) {
        const QString cut = TSystemData::CutFileName(c.name);
        EXPECT_EQ(cut, c.cut) << c.name.size();
        EXPECT_LE(cut.mid(cut.lastIndexOf(QLatin1Char('/')) + 1).toUtf8().size(), 255);
    }
    // Four-byte characters are never split.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString cut = TSystemData::CutFileName(smile.repeated(80) + QStringLiteral(".csv"));
    EXPECT_EQ(cut, smile.repeated(62) + QStringLiteral(".csv"));
}

// Values from the unit never lead out of the day folder; names that would are refused.
TEST_F(CsvFileTest, WaveFilesStayInTheDayFolder)
{
    const QString day = folder.File("Data/2017-10-19");
    SetFieldText(sd->CsvSetting_.WaveCSVFileName, QStringLiteral("[SENO].csv"));
    for (const char *serial : {"../../etc/x", "a/b", "..", "/abs"}) {
        auto w = Wave();
        std::strcpy(w->Nume.Serial_No, serial);
        EXPECT_TRUE(sd->WriteWaveCsv(*w, Day(2017, 10, 19))) << serial;
    }
    QStringList names = QDir(day).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    EXPECT_EQ(names, (QStringList{"...csv", ".._.._etc_x.csv", "_abs.csv", "a_b.csv"}));
    EXPECT_EQ(QDir(folder.File("Data")).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(folder.Path()).entryList({QStringLiteral("*.csv")}, QDir::Files), QStringList());

    struct Refused {
        const char *pattern;
        const char *serial;
    };
    const Refused refused[] = {{"[SENO]", ""}, {"[SENO]", ".."}, {"[SENO]", "."}, {"../x.csv", ""},
                               {"a/../../x.csv", ""}, {"sub/..", ""}};
    for (const Refused &r : refused) {
        SetFieldText(sd->CsvSetting_.WaveCSVFileName, QLatin1String(r.pattern));
        auto w = Wave();
        std::strcpy(w->Nume.Serial_No, r.serial);
        EXPECT_FALSE(sd->WriteWaveCsv(*w, Day(2017, 10, 19))) << r.pattern << " " << r.serial;
    }
    EXPECT_FALSE(QFileInfo::exists(folder.File("Data/x.csv")));
}

TEST_F(CsvFileTest, WaveWriterReportsEveryFailure)
{
    auto w = Wave();
    // The data folder missing: the day folder is made one level deep only.
    sd->Folder_.DataSave = folder.File("Missing/Data/");
    EXPECT_FALSE(sd->WriteWaveCsv(*w, Day(2017, 10, 19)));
    EXPECT_FALSE(QFileInfo::exists(folder.File("Missing")));

    // A file that cannot be written (a folder holds its name).
    sd->Folder_.DataSave = folder.File("Data/");
    ASSERT_TRUE(QDir().mkpath(folder.File("Data/2017-10-19/WAV_2017-10-19_03_00042.csv")));
    EXPECT_FALSE(sd->WriteWaveCsv(*w, Day(2017, 10, 19)));

    // A disk that fills up under the write: no file is left, neither empty nor half written.
    w->Nume.Index = 7;
    {
        FileSizeLimit limit(100);
        EXPECT_FALSE(sd->WriteWaveCsv(*w, Day(2017, 10, 19)));
    }
    EXPECT_EQ(QDir(folder.File("Data/2017-10-19")).entryList(QDir::Files), QStringList());
    w->Nume.Index = 8;
    EXPECT_TRUE(sd->WriteWaveCsv(*w, Day(2017, 10, 19)));
}

// A disk that fills up during an append (the numerical day file, a wave file named again): the
// file is as it was before, so the next line never follows half a line.
TEST_F(CsvFileTest, FailedAppendLeavesTheFileAsBefore)
{
    auto w = Wave();
    const double day = Day(2017, 10, 19);
    const QString numerical = sd->NumericalCsvPath(day);
    SetFieldText(sd->CsvSetting_.WaveCSVFileName, QStringLiteral("WAV_[SPNO].csv"));   // one name for all
    const QString wave = folder.File("Data/2017-10-19/WAV_03.csv");
    ASSERT_TRUE(sd->WriteNumericalCsv(QString(), *w, w->Nume, day));
    ASSERT_TRUE(sd->WriteWaveCsv(*w, day));
    struct Case { const char *name; QString path; std::function<bool()> write; };
    const Case cases[] = {
        {"numerical", numerical, [&] { return sd->WriteNumericalCsv(QString(), *w, w->Nume, day); }},
        {"wave", wave, [&] { return sd->WriteWaveCsv(*w, day); }},
    };
    for (const Case &c : cases) {
        const QByteArray before = ReadAll(c.path);
        {
            FileSizeLimit limit(rlim_t(before.size()) + 20);     // room for part of a line only
            EXPECT_FALSE(c.write()) << c.name;
        }
        EXPECT_EQ(ReadAll(c.path), before) << c.name;
        ASSERT_TRUE(c.write()) << c.name;
        const QByteArray after = ReadAll(c.path);
        EXPECT_TRUE(after.startsWith(before)) << c.name;
        EXPECT_TRUE(after.endsWith("\r\n")) << c.name;
    }
    // The numerical file: its header and two whole lines.
    const QStringList lines = Lines(numerical);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], lines[2]);
}

namespace {
struct SampleCase {
    const char *what;
    std::function<void(STCSVSETTING &)> set;
    float load;
    float stroke;
    const char *row;        // row 0 (or the row given) without CR LF
    int rowIndex = 0;
    int interval = 1;
};
}

TEST_F(CsvFileTest, SampleRowsByWidthPrecisionAndFlags)
{
    auto defaults = [](STCSVSETTING &) {};
    const SampleCase cases[] = {
        {"defaults", defaults, -12.345f, 3.27f, " -12.35,  3.3"},
        {"zero suppress", [](STCSVSETTING &c) { c.SampleCSV_ZeroSuppress = 1; }, 12.5f, 3.27f, "0012.50,003.3"},
        {"zero suppress negative", [](STCSVSETTING &c) { c.SampleCSV_ZeroSuppress = 1; }, -12.5f, -3.0f,
         "-012.50,-03.0"},
        {"absolute", [](STCSVSETTING &c) { c.SampleCSV_AbsoluteValue = 1; }, -5.0f, -3.27f, "  5.00, 3.3"},
        {"time ms", [](STCSVSETTING &c) { c.SampleCSV_Data1 = 2; c.SampleCSV_Decimal1 = 4; c.SampleCSV_Second1 = 0; },
         0, 0, "   5,  0.0", 5},
        {"time s", [](STCSVSETTING &c) {
             c.SampleCSV_Data2 = 2; c.SampleCSV_Decimal2 = 4; c.SampleCSV_Second2 = 0; c.SampleCSV_TimeUnit = 1; },
         0, 0, "   0.00,   3", 200, 13},                                   // 2,600 ms is 3 s
        {"data 7 is time", [](STCSVSETTING &c) { c.SampleCSV_Data2 = 7; c.SampleCSV_Decimal2 = 3; c.SampleCSV_Second2 = 1; },
         1.0f, 0, "   1.00, 20.0", 10, 2},
        {"digits clamped", [](STCSVSETTING &c) { c.SampleCSV_Decimal1 = 99; c.SampleCSV_Second1 = -1;
                                                  c.SampleCSV_Decimal2 = -4; c.SampleCSV_Second2 = 99; },
         -12.345f, 3.27f, "   -12, 3.270"},
        {"swapped", [](STCSVSETTING &c) { c.SampleCSV_Data1 = 1; c.SampleCSV_Data2 = 0; }, 7.0f, 1.25f,
         "   1.25,  7.0"},
    };
    const QString path = folder.File("sample.csv");
    for (const SampleCase &c : cases) {
        STCSVSETTING &s = sd->CsvSetting_;
        SetFieldText(s.SampleCSV_Title1, QStringLiteral("Load"));
        SetFieldText(s.SampleCSV_Title2, QStringLiteral("Stroke"));
        s.SampleCSV_Data1 = 0, s.SampleCSV_Decimal1 = 3, s.SampleCSV_Second1 = 2;
        s.SampleCSV_Data2 = 1, s.SampleCSV_Decimal2 = 2, s.SampleCSV_Second2 = 1;
        s.SampleCSV_ZeroSuppress = s.SampleCSV_AbsoluteValue = s.SampleCSV_TimeUnit = 0;
        SetFieldText(s.SampleCSV_FileName, path);
        c.set(s);
        auto w = Wave(c.rowIndex + 1, c.interval);
        w->Load[c.rowIndex] = c.load;
        w->Stroke[c.rowIndex] = c.stroke;
        ASSERT_TRUE(sd->WriteSampleCsv(*w)) << c.what;
        const QStringList lines = Lines(path);
        ASSERT_EQ(lines.size(), c.rowIndex + 2) << c.what;
        EXPECT_EQ(lines[0], QStringLiteral("Load,Stroke")) << c.what;
        EXPECT_EQ(lines[c.rowIndex + 1], QLatin1String(c.row)) << c.what;
    }
}

TEST_F(CsvFileTest, SampleFileIsReplacedWholeOrKept)
{
    const QString path = folder.File("sample.csv");
    STCSVSETTING &s = sd->CsvSetting_;
    SetFieldText(s.SampleCSV_FileName, path);
    SetFieldText(s.SampleCSV_Title1, QString());           // an emptied title: an empty field
    sd->DecimalSeparator_ = QLatin1Char(',');              // the sample file always has points
    sd->ListSeparator_ = QStringLiteral(";");
    auto w = Wave(300);
    ASSERT_TRUE(sd->WriteSampleCsv(*w));
    QStringList lines = Lines(path);
    ASSERT_EQ(lines.size(), 301);
    EXPECT_EQ(lines[0], QStringLiteral(";Stroke"));
    EXPECT_EQ(lines[1], QStringLiteral("   0.50;  0.0"));
    const QByteArray previous = ReadAll(path);

    // A write that fails part way keeps the previous file as it was.
    auto next = Wave(1000);
    {
        FileSizeLimit limit(200);
        EXPECT_FALSE(sd->WriteSampleCsv(*next));
    }
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_EQ(QDir(folder.Path()).entryList({QStringLiteral("sample*")}, QDir::Files | QDir::Hidden),
              QStringList{"sample.csv"});                  // no temporary file left behind

    // A shorter wave replaces the file whole.
    ASSERT_TRUE(sd->WriteSampleCsv(*Wave(2)));
    EXPECT_EQ(Lines(path).size(), 3);

    // No folder to write into, or no name.
    SetFieldText(s.SampleCSV_FileName, folder.File("missing/sample.csv"));
    EXPECT_FALSE(sd->WriteSampleCsv(*w));
    SetFieldText(s.SampleCSV_FileName, QString());
    EXPECT_FALSE(sd->WriteSampleCsv(*w));
}

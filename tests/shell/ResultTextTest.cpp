// The one formatter of a numerical result: every column's text, the CSV line, the zone pseudo
// rows, separators and formats from the settings file, and the NG columns.
#include "CsvTestSupport.h"
#include "ResultColumns.h"

#include <QRegularExpression>

#include <functional>

namespace {
using ResultTextTest = CsvFixture;

uint64_t Bit(int bit) { return uint64_t(1) << bit; }

const char *const kCsvLine =
    "MT, ,7,WP1,03,05,42,\"2017/10/19 14:25\",1.50,2.25,3.00,4.00,5.00,6.00,7.00,1.23,OK,000/000,"
    "8.00,9.00,10.00,11.00,0000001A,3,12.00,13.00,14.00,15.00,16.00,17.00,250,0.05,3,14";
}

// The shared column table is the CSV column set: the 34 titles with the CSV date for the grid's.
TEST(ResultColumns, TitlesAndBitsMakeTheNumericalCsvSet)
{
    QStringList titles;
    uint64_t mask = kResultCsvFlag;
    for (int i = 0; i < kResultColumnCount; ++i) {
        titles << ResultColumnTitle(i);
        const uint64_t m = ResultColumnMask(i);
        EXPECT_EQ(m & (m - 1), 0u) << i;                     // one bit each
        mask |= m == Bit(kResultBitGridDate) ? Bit(kResultBitCsvDate) : m;
    }
    EXPECT_EQ(mask, kNumericalCsvMask);
    EXPECT_EQ(kNumericalCsvMask >> 32, 0x80000077u);
    EXPECT_EQ(kNumericalCsvMask & 0xFFFFFFFFu, 0xE7FFFFEEu);
    EXPECT_EQ(titles.join(QLatin1Char(',')),
              QStringLiteral("Model_Type,Serial_No,Utility1,Work_Pos,Spindle,Program,Index,Date,P.Load,"
                             "P.Stroke,P.Loadrate,F.Load,F.Stroke,F.Loadrate,B.Load,Cycle_time,Judge,"
                             "JudgeCode,R1.Speed,R1.Stroke,R1.Load,R1.Loadrate,R1.PIO,LastStep,UserHome,"
                             "SysHome,Z.NGLoad,Z.NGStroke,R2.Stroke,R2.Load,R1.Timer,ZeroValue,PJ_No,"
                             "PJ_Result"));
    EXPECT_EQ(ResultColumnMask(-1), 0u);
    EXPECT_EQ(ResultColumnMask(kResultColumnCount), 0u);
}

// The CSV line: output order is not bit order, the date quoted, an empty serial one blank.
TEST_F(ResultTextTest, CsvLineOfEveryColumn)
{
    EXPECT_EQ(sd->FormatResultText(Result(), kNumericalCsvMask), QString::fromLatin1(kCsvLine));
}

TEST_F(ResultTextTest, EachGridCellAlone)
{
    struct Case {
        int bit;
        std::function<void(VMKNUME &)> edit;
        const char *text;
    };
    auto none = [](VMKNUME &) {};
    const Case cases[] = {
        {0, none, "03-05"},
        {1, none, "03"},
        {4, none, "10/19 14:25"},                      // the grid date is never quoted
        {27, none, "14:25"},
        {28, none, "2017/10/19 14:25"},
        {36, none, "2017/10/19 14:25"},
        {32, none, " "},                               // empty serial
        {31, [](VMKNUME &n) { n.Model_Type[0] = 0; }, " "},
        {34, [](VMKNUME &n) { std::strcpy(n.Work_Pos, "A;B"); }, "A;B"},
        {12, none, "1.23"},
        {29, none, "250"},
        {30, none, "0.05"},
        {13, [](VMKNUME &n) { n.Judge = JUDGE_FLAG_NG; }, "NG"},
        {13, [](VMKNUME &n) { n.Judge = JUDGE_FLAG_ALARM; }, "Alarm"},
        {13, [](VMKNUME &n) { n.Judge = JUDGE_FLAG_STOP; }, "STOP"},
        {13, [](VMKNUME &n) { n.Judge = 0x10; }, "ERROR"},
        {13, [](VMKNUME &n) { n.Judge = 0; }, ""},     // no judgement
        {14, [](VMKNUME &n) { n.ItemEnable = 0; n.JudgeCode = 0x00030002; }, "--"},
        {14, [](VMKNUME &n) { n.ItemEnable = 1; n.JudgeCode = 0x00000002; }, "000/002"},
        {14, [](VMKNUME &n) { n.JudgeCode = 0x0ABC0123; }, "ABC/123"},
        {19, none, "0000001A"},
        {19, [](VMKNUME &n) { n.R1_PIO = 0xFFFFFFFFu; }, "FFFFFFFF"},
        {37, none, "3"},
        {38, none, "14"},
        {37, [](VMKNUME &n) { n.PJ_No = 0; }, "--"},
        {38, [](VMKNUME &n) { n.PJ_No = 0; n.PJ_Result = -1; }, "--"},
        {38, [](VMKNUME &n) { n.PJ_Result = -1; }, "ERROR"},
        {38, [](VMKNUME &n) { n.PJ_Result = -2; }, "ERROR"},
        {38, [](VMKNUME &n) { n.PJ_Result = -3; }, "FFFD"},
        {38, [](VMKNUME &n) { n.PJ_Result = 0x5; }, "05"},
        {37, [](VMKNUME &n) { n.PJ_No = -1; }, "65535"},
        {35, none, ""},                                // bits that select nothing
        {50, none, ""},
        {63, none, ""},
    };
    for (const Case &c : cases) {
        VMKNUME n = Result();
        c.edit(n);
        EXPECT_EQ(sd->FormatResultText(n, Bit(c.bit)), QString::fromUtf8(c.text)) << "bit " << c.bit;
    }
}

// Unit 251 and 252 stand for the lines of a zone file: their texts, then "Upper" or "Lower".
TEST_F(ResultTextTest, ZoneLinePseudoResults)
{
    VMKNUME n = Result();
    n.Spindle = 251;
    EXPECT_EQ(sd->FormatResultText(n, kNumericalCsvMask), QStringLiteral("MT, ,7,WP1,Upper"));
    EXPECT_EQ(sd->FormatResultText(n, Bit(5)), QString());
    EXPECT_EQ(sd->FormatResultText(n, Bit(0)), QStringLiteral("Upper"));
    n.Spindle = 252;
    EXPECT_EQ(sd->FormatResultText(n, kNumericalCsvMask), QStringLiteral("MT, ,7,WP1,Lower"));
    EXPECT_EQ(sd->FormatResultText(n, Bit(31) | Bit(1)), QStringLiteral("MTLower"));
}

TEST_F(ResultTextTest, EmptyJudgeKeepsItsFieldAndASeparatorInATextIsQuoted)
{
    VMKNUME n = Result();
    n.Judge = 0;
    std::strcpy(n.Model_Type, "A,B");
    const QString line = sd->FormatResultText(n, kNumericalCsvMask);
    EXPECT_TRUE(line.startsWith(QStringLiteral("\"A,B\", ,7,"))) << qPrintable(line);
    EXPECT_TRUE(line.contains(QStringLiteral(",1.23,,000/000,"))) << qPrintable(line);
    EXPECT_EQ(line.split(QLatin1Char(',')).size(), 35);   // 34 fields and the quoted comma of the model type

    // The first column empty still gets its separator before the next.
    EXPECT_EQ(sd->FormatResultText(n, kResultCsvFlag | Bit(13) | Bit(20)), QStringLiteral(",3"));
}

// A decimal comma: the list separator becomes ";" (a "," would split every number) and the
// values show the comma; the date keeps its quotes.
TEST_F(ResultTextTest, DecimalCommaWithSemicolon)
{
    sd->DecimalSeparator_ = QLatin1Char(',');
    for (const char *setting : {";", ","}) {
        sd->ListSeparator_ = QLatin1String(setting);
        QString expect = QString::fromLatin1(kCsvLine);
        expect.replace(QLatin1Char(','), QLatin1Char(';'));
        expect.replace(QRegularExpression(QStringLiteral("(\\d)\\.(\\d)")), QStringLiteral("\\1,\\2"));
        EXPECT_EQ(sd->FormatResultText(Result(), kNumericalCsvMask), expect) << setting;
    }
}

TEST_F(ResultTextTest, DateInTheUsersShortDateFormat)
{
    sd->ShortDateFormat_ = QStringLiteral("dd/MM/yyyy");
    EXPECT_EQ(sd->FormatResultText(Result(), kResultCsvFlag | Bit(36)), QStringLiteral("\"19/10/2017 14:25\""));
    EXPECT_EQ(sd->FormatResultText(Result(), kResultCsvFlag | Bit(28) | Bit(27)),
              QStringLiteral("14:25,\"19/10/2017 14:25\""));          // the time alone is never quoted
    EXPECT_EQ(sd->FormatResultText(Result(), Bit(4)), QStringLiteral("10/19 14:25"));
}

// Display formats come from a file anyone can edit: one that would read a value never passed
// falls back to "%1.2f"; text around a safe conversion stays.
TEST_F(ResultTextTest, DisplayFormatsFromTheSettingsFile)
{
    struct Case {
        const char *format;
        const char *text;
    };
    const Case cases[] = {
        {"%s", "1.50"}, {"%n", "1.50"}, {"%5.2f%%", " 1.50%"}, {"%1.1f kN", "1.5 kN"},
        {"%f%f", "1.50"}, {"%d", "1.50"}, {"", "1.50"}, {"%08.3f", "0001.500"},
    };
    for (const Case &c : cases) {
        sd->LoadFormat_ = QLatin1String(c.format);
        EXPECT_EQ(sd->FormatResultText(Result(), Bit(5)), QLatin1String(c.text)) << c.format;
    }
}

TEST(NgColumnMask, JudgeClassAndItems)
{
    VMKNUME n = CsvFixture::Result();
    n.JudgeCode = 0;
    EXPECT_EQ(TSystemData::GetNgColumnMask(n), 0u);
    n.Judge = 0;                                           // no judgement counts as not OK
    EXPECT_EQ(TSystemData::GetNgColumnMask(n), Bit(13));

    struct Case {
        uint32_t code;
        uint64_t columns;
    };
    const Case cases[] = {
        {0x00010000, Bit(23) | Bit(24)},                   // zone NG in the high half
        {0x00000001, Bit(23) | Bit(24)},
        {0x00000002, Bit(5)}, {0x00000004, Bit(8)}, {0x00000008, Bit(11)}, {0x00000010, Bit(6)},
        {0x00000020, Bit(9)}, {0x00000040, Bit(7)}, {0x00000080, Bit(10)}, {0x00000100, Bit(17)},
        {0x00000200, Bit(16)}, {0x00000400, Bit(15)}, {0x00000800, Bit(18)}, {0x00001000, Bit(26)},
        {0x00002000, Bit(25)},
        {0x0000C000, 0}, {0xC0000000, 0},                  // items 14 and 15 show no column
        {0x00040002, Bit(5) | Bit(8)},
    };
    n.Judge = JUDGE_FLAG_NG;
    n.ItemEnable = 0;                                      // not consulted
    for (const Case &c : cases) {
        n.JudgeCode = c.code;
        EXPECT_EQ(TSystemData::GetNgColumnMask(n), Bit(13) | c.columns) << std::hex << c.code;
    }
}

// A unit's text holding the separator, a quote or a line end is quoted with its quotes doubled,
// so no later column moves; any other text goes out as it is.
TEST_F(ResultTextTest, UnitTextsThatWouldBreakTheLineAreQuoted)
{
    struct Case { const char *separator; const char *serial; const char *field; };
    const Case cases[] = {
        {",", "SN-0001", "SN-0001"},
        {",", "A,B", "\"A,B\""},
        {",", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {",", "two\r\nlines", "\"two\r\nlines\""},
        {",", "cr\rlf\n", "\"cr\rlf\n\""},
        {";", "A,B", "A,B"},
        {";", "A;B", "\"A;B\""},
        {"\t", "A\tB", "\"A\tB\""},
    };
    for (const Case &c : cases) {
        sd->ListSeparator_ = QString::fromLatin1(c.separator);
        VMKNUME n = Result();
        std::strcpy(n.Serial_No, c.serial);
        std::strcpy(n.Model_Type, c.serial);
        const QString sep = sd->ListSeparator();
        const QString line = sd->FormatResultText(n, kNumericalCsvMask);
        const QString field = QString::fromLatin1(c.field);
        EXPECT_TRUE(line.startsWith(field + sep + field + sep + QStringLiteral("7") + sep + QStringLiteral("WP1") + sep))
            << c.serial << " -> " << line.toStdString();
        // The grid shows the text as it is.
        EXPECT_EQ(sd->FormatResultText(n, Bit(32)), QString::fromLatin1(c.serial));
    }
}

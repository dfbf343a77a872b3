// The folder settings file, the printer section, display formats and fixed text fields.
#include "DisplayFormat.h"
#include "FolderSetting.h"
#include "SettingsRecords.h"

#include "AtomicFile.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include <cstring>

namespace {

// Each test gets its own program folder, so a folder settings file written by one test is not seen
// by the next.
class FolderSettingTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    void WriteFolderFile(const QByteArray &text)
    {
        ASSERT_TRUE(WriteFileAtomically(folder_.File(QStringLiteral("FolderSetting.din")), text));
    }
    TempProgramFolder folder_;
};

TEST_F(FolderSettingTest, MissingFileGivesDefaults)
{
    FFOLDER f;
    // A value other than the default shows that reading sets the field even when the file is
    // missing.
    f.AreaNumber = 2;
    ASSERT_TRUE(ReadWriteFolderFile(f, 0));
    EXPECT_EQ(f.DataSave, folder_.File(QStringLiteral("Data/")));
    EXPECT_EQ(f.WriteStepCheck, 0);
    EXPECT_EQ(f.WriteStopRemainderSize, 0);
    EXPECT_EQ(f.FileUpdateCheck, 0);
    EXPECT_EQ(f.FileUpdateTime, 0);
    EXPECT_EQ(f.AreaNumber, 0);
}

TEST_F(FolderSettingTest, DataFolderAlwaysEndsInASeparator)
{
    // Backslashes become slashes, enclosing quotes are removed, and one slash is added at the end
    // unless it is there. Callers can append a file name directly.
    const struct { const char *inFile; const char *expect; } cases[] = {
        {"/srv/data", "/srv/data/"},
        {"/srv/data/", "/srv/data/"},
        {"C:\\Press\\Data", "C:/Press/Data/"},
        {"D:\\Data\\", "D:/Data/"},
        {"\"/srv/with blank\"", "/srv/with blank/"},
    };
    for (const auto &c : cases) {
        WriteFolderFile(QByteArray("[Folder]\nDataSave=") + c.inFile + "\n");
        FFOLDER f;
        ReadWriteFolderFile(f, 0);
        EXPECT_EQ(f.DataSave, QLatin1String(c.expect)) << c.inFile;
    }
    WriteFolderFile("[Folder]\nDataSave=\n");
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    EXPECT_EQ(f.DataSave, folder_.File(QStringLiteral("Data/"))) << "an empty folder keeps the default";
}

TEST_F(FolderSettingTest, IntegersAndAreaAreCheckedOnReading)
{
    // Only 0..3 are areas; 4, -1 and text give 0. "$2" is read as a hexadecimal number, so it
    // gives 2.
    const struct { const char *area; int expect; } areas[] = {
        {"0", 0}, {"3", 3}, {"4", 0}, {"-1", 0}, {"two", 0}, {"$2", 2},
    };
    for (const auto &a : areas) {
        WriteFolderFile(QByteArray("[Folder]\nAreaNumber=") + a.area + "\nWriteStopRemainderSize=12abc\nFileUpdateTime=6\n");
        FFOLDER f;
        ReadWriteFolderFile(f, 0);
        EXPECT_EQ(f.AreaNumber, a.expect) << a.area;
        // "12abc" is not read as 12: a value that is not a number as a whole gives the default.
        EXPECT_EQ(f.WriteStopRemainderSize, 0);
        EXPECT_EQ(f.FileUpdateTime, 6);
    }
}

TEST_F(FolderSettingTest, WriteKeepsOtherKeysAndReadsBack)
{
    // The comment line, the Note key and the [Other] section do not belong to FFOLDER, so the
    // write has to leave them in place.
    WriteFolderFile("; folders\n[Folder]\nDataSave=/old/\nNote=keep me\n[Other]\nX=1\n");
    FFOLDER f;
    f.DataSave = QStringLiteral("/new place/");
    f.WriteStepCheck = 1;
    f.WriteStopRemainderSize = 500;
    f.FileUpdateCheck = 1;
    f.FileUpdateTime = 12;
    f.AreaNumber = 1;
    ASSERT_TRUE(ReadWriteFolderFile(f, 1));
    // Mode 0 reads and 1 writes; any other is refused. The read that follows also shows that the
    // refused call left the stored values alone.
    EXPECT_FALSE(ReadWriteFolderFile(f, 2));

    FFOLDER back;
    ASSERT_TRUE(ReadWriteFolderFile(back, 0));
    EXPECT_EQ(back.DataSave, f.DataSave);
    EXPECT_EQ(back.WriteStepCheck, 1);
    EXPECT_EQ(back.WriteStopRemainderSize, 500);
    EXPECT_EQ(back.FileUpdateCheck, 1);
    EXPECT_EQ(back.FileUpdateTime, 12);
    EXPECT_EQ(back.AreaNumber, 1);
    TIniFile ini(FolderSettingFile());
    EXPECT_EQ(ini.ReadString("Folder", "Note", ""), QStringLiteral("keep me"));
    EXPECT_EQ(ini.ReadString("Other", "X", ""), QStringLiteral("1"));
}

TEST(DisplayFormat, AcceptsOneFloatingConversionOnly)
{
    // The format reaches a printf-style conversion with one double, so it may hold exactly one
    // floating conversion. "%*f" would take a further argument, "%s" a pointer, and a width or
    // precision of three digits is refused too. 1.25 is an exact tie and goes to the even digit,
    // 1.2; 9.95 is stored slightly below its decimal value, so it gives 9.9.
    const struct { const char *format; double value; const char *expect; } cases[] = {
        {"%1.2f", 3.14159, "3.14"},
        {"%8.3f", -2.5, "  -2.500"},
        {"%-6.1f|", 1.25, "1.2   |"},
        {"%+.0f", 7.6, "+8"},
        {"%e", 1234.5, "1.234500e+03"},
        {"%G", 0.0001, "0.0001"},
        {"%lf", 1.0, "1.000000"},
        {"%1.3f kN", 2.0, "2.000 kN"},
        {"100%% at %.1f", 9.95, "100% at 9.9"},
        {"%05.1f", 3.0, "003.0"},
        // Anything else falls back to "%1.2f".
        {"%s", 1.0, "1.00"},
        {"%d", 1.0, "1.00"},
        {"%n%f", 1.0, "1.00"},
        {"%f %f", 1.0, "1.00"},
        {"%*f", 1.0, "1.00"},
        {"%123f", 1.0, "1.00"},
        {"%.100f", 1.0, "1.00"},
        {"%Lf", 1.0, "1.00"},
        {"no conversion", 1.0, "1.00"},
        {"", 4.567, "4.57"},
        {"%", 1.0, "1.00"},
        {"%1.2", 1.0, "1.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDisplayValue(QLatin1String(c.format), c.value), QLatin1String(c.expect)) << c.format;
    // Two digits each for width and precision are the largest accepted.
    EXPECT_TRUE(IsSafeDisplayFormat(QStringLiteral("%99.99e")));
    EXPECT_FALSE(IsSafeDisplayFormat(QStringLiteral("%1.2f%s")));
}

TEST(DisplayFormat, WidestAcceptedFormatAndDecimalSeparator)
{
    // 1e308 has 309 digits before the point; with the point and 99 decimals that is 409
    // characters, far beyond the width of 99. Any buffer for the text must be sized for the value,
    // not for the width.
    EXPECT_EQ(FormatDisplayValue(QStringLiteral("%99.99f"), 1e308).size(), 309 + 1 + 99);
    EXPECT_EQ(FormatDisplayValue(QStringLiteral("%1.2f"), 1234.5, QLatin1Char(',')), QStringLiteral("1234,50"));
    EXPECT_EQ(FormatDisplayValue(QStringLiteral("v.%1.1f."), 2.0, QLatin1Char(',')), QStringLiteral("v.2,0."))
        << "only the number's point is replaced";
}

// The plain fixed formats are written without printf: the same text as printf for every value,
// ties, negative zero, the largest floats and doubles, and values that are not numbers.
TEST(DisplayFormat, FixedFormatsWriteWhatPrintfWrites)
{
    // Includes ties such as 0.125, values whose decimal form is not exact such as 2.675, and
    // -0.001, which rounds to zero but keeps its sign.
    std::vector<double> values = {0.0, -0.0, -0.001, 0.005, 0.015, 0.125, 2.675, 9.995, -2.5, 1.5, 1e20,
                                  -123456789.125, 3.4028234663852886e38, 1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(), 5e-324};
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        // Any 32 bits are a valid float pattern, which also brings in tiny values, infinities and
        // NaN.
        uint32_t bits = random();
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        // Odd rounds take the float; even rounds take thousandths from -1000 to 1000, where
        // rounding to two decimals often meets a near tie.
        values.push_back(i % 2 ? double(f) : (int(random() % 2000001) - 1000000) / 1000.0);
    }
    for (const char *format : {"%1.2f", "%.3f", "%1.0f", "%.1f", "%1.12f", "%8.2f"}) {
        const TDisplayFormat shown {QLatin1String(format)};
        const TDisplayFormat comma(QLatin1String(format), QLatin1Char(','));
        for (double v : values) {
            // The longest text is a sign, 309 digits, the point and 12 decimals: 323 characters.
            char expect[600];
            std::snprintf(expect, sizeof expect, format, v);
            QByteArray out;
            shown.AppendUtf8(out, v);
            ASSERT_EQ(out, QByteArray(expect)) << format << " " << v;
            out.clear();
            comma.AppendUtf8(out, v);
            // These formats have no text of their own, so the only point to replace is the
            // number's.
            ASSERT_EQ(out, QByteArray(expect).replace('.', ',')) << format << " " << v;
        }
    }
}

TEST(FieldText, CutsAtWholeCharactersAndStaysTerminated)
{
    char field[8];
    // Filled with x so that the check of the last byte shows the rest of the field being cleared,
    // not just terminated.
    std::memset(field, 'x', sizeof field);
    SetFieldText(field, QStringLiteral("abc"));
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(field[7], '\0');
    SetFieldText(field, QStringLiteral("abcdefghij"));
    EXPECT_STREQ(field, "abcdefg");
    // The 8 bytes exceed the 7 that fit before the terminator, and the last character is dropped
    // whole.
    SetFieldText(field, QStringLiteral("ab\u00e4\u00e4\u00e4"));     // 2 + 3 x 2 bytes: the last does not fit
    EXPECT_EQ(FieldText(field), QStringLiteral("ab\u00e4\u00e4"));
    SetFieldText(field, QStringLiteral("\u20ac\u20ac\u20ac"));        // 3 x 3 bytes
    EXPECT_EQ(FieldText(field), QStringLiteral("\u20ac\u20ac"));
    // FieldText has to stop at the array size, since no zero ends this text.
    const char full[4] = {'a', 'b', 'c', 'd'};                       // no terminator: read stops at the end
    EXPECT_EQ(FieldText(full), QStringLiteral("abcd"));
}

// The base name decides which file MainSettingsFile returns. It is shared by the whole process, so
// TearDown clears it for the tests that follow.
class PrinterSettingTest : public ::testing::Test {
protected:
    void SetUp() override { ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek")); }
    void TearDown() override { ProgramFolder::SetProgramBaseName(QString()); }
    TempProgramFolder folder_;
};

TEST_F(PrinterSettingTest, DefaultsAndRoundTripOfAllEightKeys)
{
    EXPECT_EQ(MainSettingsFile(), folder_.File(QStringLiteral("Varomek.din")));
    FPRNT p;
    // Wrong values on purpose: each must be replaced by its default.
    p.LeftMargin = 1;
    p.FontStyle = 0xFF;
    ASSERT_TRUE(ReadWritePrinter(p, 0));
    EXPECT_EQ(p.LeftMargin, 15);
    EXPECT_EQ(p.TopMargin, 5);
    EXPECT_EQ(p.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(p.FontSize, 10);
    EXPECT_EQ(p.FontStyle, 0);

    // A section of another owner, checked after the write to show that only [Printer] was changed.
    ASSERT_TRUE(WriteFileAtomically(MainSettingsFile(), "[TWinComms]\nRetryCount=4\n"));
    p = FPRNT {20, 8, QStringLiteral("DejaVu Sans"), 12, uint8_t(kFontBold | kFontUnderline)};
    ASSERT_TRUE(ReadWritePrinter(p, 1));
    TIniFile ini(MainSettingsFile());
    // The style byte is stored as four separate 0/1 keys, and the keys appear in this fixed order.
    EXPECT_EQ(ini.ReadSection("Printer"),
              QStringList({"LeftMargin", "TopMargin", "FontName", "FontSize", "FontStyle_Bold", "FontStyle_Italic",
                           "FontStyle_Underline", "FontStyle_StrikeOut"}));
    EXPECT_EQ(ini.ReadString("Printer", "FontStyle_Underline", ""), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("Printer", "FontStyle_Italic", ""), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadInteger("TWinComms", "RetryCount", 0), 4);

    FPRNT back;
    ASSERT_TRUE(ReadWritePrinter(back, 0));
    EXPECT_EQ(back.LeftMargin, 20);
    EXPECT_EQ(back.TopMargin, 8);
    EXPECT_EQ(back.FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(back.FontSize, 12);
    EXPECT_EQ(back.FontStyle, kFontBold | kFontUnderline);
    EXPECT_FALSE(ReadWritePrinter(back, 5));
}

} // namespace

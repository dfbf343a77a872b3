/*
 * Checks the file, text and date helpers that the rest of the program builds on: whole-file reads
 * and writes, sizes by wildcard, fixed-width name fields, controller clock values, separators and
 * bounded copies. Most tests call static methods with literal input, and buffers are pre-filled
 * with a marker byte so that both missing and surplus writes are visible. File tests work in a
 * temporary folder that each test gets anew. The last fixture also installs process-wide settings,
 * which must be in place before a settings object is built and withdrawn afterwards.
 */
#include "SystemData.h"
#include "Utils.h"

#include "AtomicFile.h"
#include "ProgramFolder.h"
#include "Routes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

namespace {
// Fills the file with a repeating run of 26 characters, so a byte's value tells its position. The
// file is closed when the helper returns, which makes the bytes visible to the code under test. A
// failed ASSERT leaves only this helper, not the calling test.
void WriteBytes(const QString &path, int n, char first = 'A')
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(static_cast<char>(first + i % 26));
    f.write(b);
}

// The end is capped at the vector's size, so the default means "up to the end". An empty range
// counts as true.
bool AllBytes(const std::vector<char> &v, char c, size_t from = 0, size_t to = size_t(-1))
{
    for (size_t i = from; i < v.size() && i < to; ++i)
        if (v[i] != c)
            return false;
    return true;
}

class WholeFile : public ::testing::Test {
protected:
    QString File(const char *name) const { return dir_.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir_;
};
}

TEST_F(WholeFile, ReadGivesExactlyNBytesOrZeros)
{
    const int n = 64;
    struct Case { const char *name; int size; bool ok; };
    const Case cases[] = {
        {"short.ddt", n - 10, false},
        {"exact.ddt", n, true},
        {"long.ddt", n + 10, true},
        {"empty.ddt", 0, false},
        {"missing.ddt", -1, false},
    };
    for (const auto &c : cases) {
        // Size -1 creates no file at all, unlike size 0, which creates an empty one.
        if (c.size >= 0)
            WriteBytes(File(c.name), c.size);
        // The filler differs from zero, so a buffer cleared on failure can be told from one never
        // touched. For the short file, the 54 bytes that do exist must not remain in it either.
        std::vector<char> buf(n + 4, '\x55');   // 4 guard bytes behind the n
        EXPECT_EQ(TSystemData::ReadWholeFile(File(c.name), buf.data(), n), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(buf[0], 'A');
            EXPECT_EQ(buf[n - 1], static_cast<char>('A' + (n - 1) % 26)) << c.name;
        } else {
            EXPECT_TRUE(AllBytes(buf, 0, 0, n)) << c.name;
        }
        EXPECT_TRUE(AllBytes(buf, '\x55', n)) << c.name << ": wrote past the buffer";
    }
    // A folder is no image.
    std::vector<char> buf(8, 'x');
    EXPECT_FALSE(TSystemData::ReadWholeFile(dir_.path(), buf.data(), 8));
    EXPECT_TRUE(AllBytes(buf, 0));
}

TEST_F(WholeFile, WriteReplacesTheWholeFile)
{
    const QString path = File("image.ddt");
    WriteBytes(path, 100);
    // The zero byte in the middle shows that the given length decides how much is written, not the
    // end of a C string.
    const char image[5] = {'1', '2', '\0', '4', '5'};
    ASSERT_TRUE(TSystemData::WriteWholeFile(path, image, 5));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(image, 5));
    // Nothing but the image is left in the folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"image.ddt"});
    // Missing folders are not created on the way; the write just fails.
    EXPECT_FALSE(TSystemData::WriteWholeFile(File("no/such/folder/x.ddt"), image, 5));
    // A path written with "\" separators reaches the same file.
    ASSERT_TRUE(TSystemData::WriteWholeFile(QDir::toNativeSeparators(dir_.path()) + "\\back.ddt", image, 3));
    EXPECT_EQ(TSystemData::FileSizeOf(File("back.ddt")), 3u);
}

// The larger b.ddt is created first, so an answer of 10 for "*.ddt" cannot come from creation
// order. "*.*" follows the DOS habit of also matching names without a dot, which is why "n*.*"
// finds noext. A result of 0 does not tell an empty file from a missing one.
TEST_F(WholeFile, FileSizeOfFirstMatch)
{
    WriteBytes(File("b.ddt"), 20);
    WriteBytes(File("a.ddt"), 10);
    WriteBytes(File("noext"), 7);
    WriteBytes(File("empty.txt"), 0);
    QDir(dir_.path()).mkdir("sub.ddt");
    EXPECT_EQ(TSystemData::FileSizeOf(File("a.ddt")), 10u);
    EXPECT_EQ(TSystemData::FileSizeOf(File("*.ddt")), 10u);     // first by name
    EXPECT_EQ(TSystemData::FileSizeOf(File("b.d?t")), 20u);
    EXPECT_EQ(TSystemData::FileSizeOf(File("n*.*")), 7u);
    EXPECT_EQ(TSystemData::FileSizeOf(File("*.*")), 10u);
    EXPECT_EQ(TSystemData::FileSizeOf(File("empty.txt")), 0u);
    EXPECT_EQ(TSystemData::FileSizeOf(File("missing.ddt")), 0u);
    EXPECT_EQ(TSystemData::FileSizeOf(File("*.mdb")), 0u);
    EXPECT_EQ(TSystemData::FileSizeOf(File("sub.ddt")), 0u);    // a folder has no size here
}

TEST(NameFields, PadAndTrimRoundTrip)
{
    char field[20];
    std::memset(field, '#', sizeof field);
    std::memcpy(field, "AB\0", 3);
    // Padding starts at the first zero byte and overwrites everything up to the width, including
    // the old "#" filler behind it. The four bytes past the width must survive.
    EXPECT_EQ(TSystemData::PadText(field, ' ', 16), 16);
    EXPECT_EQ(std::string(field, 16), "AB              ");
    EXPECT_EQ(std::string(field + 16, 4), "####");
    TSystemData::TrimBlanks(field, 16);
    EXPECT_EQ(std::string(field, 16), std::string("AB") + std::string(14, '\0'));

    // Inner blanks stay; a field without a zero byte is left as it is.
    char name[16];
    // Exactly 16 characters are copied without a terminator, so the field is full and the padding
    // finds no zero byte to start from.
    std::memcpy(name, "A B  CDEFGHIJK  ", 16);
    EXPECT_EQ(TSystemData::PadText(name, ' ', 16), 16);
    EXPECT_EQ(std::string(name, 16), "A B  CDEFGHIJK  ");
    TSystemData::TrimBlanks(name, 16);
    EXPECT_EQ(std::string(name, 16), std::string("A B  CDEFGHIJK\0\0", 16));
    char blank[4] = {' ', ' ', ' ', ' '};
    TSystemData::TrimBlanks(blank, 4);
    EXPECT_EQ(std::string(blank, 4), std::string(4, '\0'));
}

TEST(ControllerDateTime, DecimalAndBcdFields)
{
    const double expect = DateText::Encode(QDate(2023, 4, 8), QTime(7, 6, 5));
    // The time arguments run upward from seconds to day: 5, 6, 7, 8 means 07:06:05 on the 8th.
    // These digits are the same in decimal and BCD, so only the year shows the difference between
    // the two.
    struct Case { const char *shortDate; int yy, mo; bool bcd; int s, mi, h, d; bool ok; double value; };
    const Case cases[] = {
        {"yyyy/mm/dd", 23, 4, false, 5, 6, 7, 8, true, expect},
        {"yyyy/mm/dd", 0x23, 0x04, true, 0x05, 0x06, 0x07, 0x08, true, expect},
        {"dd/mm/yyyy", 23, 4, false, 5, 6, 7, 8, true, expect},
        {"M/d/yyyy", 0x23, 0x04, true, 0x05, 0x06, 0x07, 0x08, true, expect},
        {"yyyy/mm/dd", 0x99, 0x12, true, 0x59, 0x59, 0x23, 0x31, true,
         DateText::Encode(QDate(2099, 12, 31), QTime(23, 59, 59))},
        {"yyyy/mm/dd", 0, 1, false, 0, 0, 0, 1, true, DateText::Encode(QDate(2000, 1, 1))},
        {"gg yyyy/mm/dd", 23, 4, false, 5, 6, 7, 8, true, 0.0},   // no d, m or y first: value 0
        {"yyyy/mm/dd", 23, 13, false, 5, 6, 7, 8, false, 0},       // month 13
        {"yyyy/mm/dd", 23, 2, false, 0, 0, 0, 29, false, 0},       // no 29 February 2023
        {"yyyy/mm/dd", 23, 4, false, 0, 0, 24, 8, false, 0},       // hour 24
        {"yyyy/mm/dd", 23, 4, false, 60, 0, 0, 8, false, 0},
        {"yyyy/mm/dd", 0x23, 0x1A, true, 5, 6, 7, 8, false, 0},    // not a BCD byte
        {"yyyy/mm/dd", 23, 4, true, 5, 6, 7, 8, true,              // decimal 23 is BCD 17
         DateText::Encode(QDate(2017, 4, 8), QTime(7, 6, 5))},
        {"yyyy/mm/dd", 123, 4, false, 5, 6, 7, 8, false, 0},       // year 20123
        {"yyyy/mm/dd", -1, 4, false, 5, 6, 7, 8, false, 0},
        {"", 23, 4, false, 5, 6, 7, 8, true, 0.0},
    };
    for (const auto &c : cases) {
        // No valid case yields -3, so finding it afterwards proves that a refused date leaves the
        // caller's variable alone.
        double v = -3;
        const bool ok = TSystemData::ControllerDateTime(QString::fromLatin1(c.shortDate), c.yy, c.mo, c.bcd,
                                                        c.s, c.mi, c.h, c.d, &v);
        EXPECT_EQ(ok, c.ok) << c.shortDate << " " << c.yy << "/" << c.mo << "/" << c.d;
        EXPECT_EQ(v, c.ok ? c.value : -3) << c.shortDate << " " << c.yy << "/" << c.mo << "/" << c.d;
    }
}

TEST(ListSeparator, NeverTheDecimalSeparator)
{
    EXPECT_EQ(TSystemData::EffectiveListSeparator(",", "."), ",");
    // A comma serving as decimal separator would split every number into two fields, so the list
    // separator gives way to a semicolon. An empty setting falls back to a comma, and an overlong
    // one is cut to 23 characters.
    EXPECT_EQ(TSystemData::EffectiveListSeparator(",", ","), ";");
    EXPECT_EQ(TSystemData::EffectiveListSeparator("\t", ","), "\t");
    EXPECT_EQ(TSystemData::EffectiveListSeparator("", "."), ",");
    EXPECT_EQ(TSystemData::EffectiveListSeparator(QString(30, 'x'), ".").size(), 23);
}

TEST(Utils, GetFieldPicksOneItem)
{
    // Commas and blanks both separate, yet a comma followed by a blank counts once. Quotes protect
    // the comma in "x,y". Items 4 and 5 are the empty ones around the last comma, and item 6 is
    // past the end; all read as empty.
    const QString text = "a, b c,\"x,y\",,";
    const char *expect[] = {"a", "b", "c", "x,y", "", "", ""};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(TUtils::GetField(text, i), expect[i]) << i;
    EXPECT_EQ(TUtils::GetField(text, -1), "");
}

TEST(Utils, CopiesStayInsideTheirFields)
{
    char dest[12];
    std::memset(dest, '#', sizeof dest);
    // The limit counts characters without the terminator, so a limit of 8 touches 9 bytes and the
    // destination needs that much room. The return value leaves out the terminator and the zero
    // fill.
    EXPECT_EQ(TUtils::CopyText(dest, "ABCDEFGHIJKL", 8), 8);
    EXPECT_EQ(std::string(dest, 12), std::string("ABCDEFGH\0###", 12));

    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(TUtils::CopyText(dest, "AB", 8), 2);
    EXPECT_EQ(std::string(dest, 12), std::string("AB\0\0\0\0\0\0\0###", 12));
    EXPECT_EQ(TUtils::CopyText(dest, static_cast<const char *>(nullptr), 3), 0);
    EXPECT_EQ(dest[0], '\0');

    // A text never leaves half a character behind.
    std::memset(dest, '#', sizeof dest);
    // The three letters take two bytes each. A limit of 5 would cut the third in half, so only 4
    // bytes are copied, and the fifth is zeroed along with the terminator.
    EXPECT_EQ(TUtils::CopyText(dest, QString::fromUtf8("\xC3\x84\xC3\x96\xC3\x9C"), 5), 4);
    EXPECT_EQ(std::string(dest, 7), std::string("\xC3\x84\xC3\x96\0\0#", 7));

    unsigned char bytes[8];
    const unsigned char src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memset(bytes, 0xEE, sizeof bytes);
    // The third argument is the field size and the fourth the source size. The smaller one is
    // copied, the rest of the field is zeroed, and a negative source size copies nothing. No
    // terminator is added, so bytes 6 and 7 keep their marker.
    TUtils::CopyBytes(bytes, src, 6, 12);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));
    TUtils::CopyBytes(bytes, src, 6, 2);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{1, 2, 0, 0, 0, 0, 0xEE, 0xEE}));
    TUtils::CopyBytes(bytes, src, 6, -4);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 8), (std::vector<int>{0, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
}

// The settings object as the program has it: the short date format comes from its settings.
class SystemDataDates : public ::testing::Test {
protected:
    // The fixture's members already exist here and outlive TearDown, so the registered pointers
    // stay valid for the whole test.
    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        RouteSetup::SetBackend(&routes_);
        RouteSetup::SetAdapters(&adapters_);
    }
    void TearDown() override
    {
        // The registrations are global and point into this fixture, so they must be cleared before
        // its members are destroyed, or later code would use dead objects.
        RouteSetup::SetBackend(nullptr);
        RouteSetup::SetAdapters(nullptr);
        ProgramFolder::SetProgramBaseName(QString());
    }
    TempProgramFolder folder_;
    TRecordingRouteBackend routes_;
    TFixedAdapterSource adapters_;
};

TEST_F(SystemDataDates, FollowTheShortDateFormatSetting)
{
    // The file has to exist before the settings object is constructed, because its formats are
    // queried straight after. Its name matches the base name set in SetUp.
    ASSERT_TRUE(WriteFileAtomically(folder_.File("Varomek.din"),
                                    "[System]\nShortDateFormat=d/M/yyyy\nListSeparator=;\n"));
    TSystemData sd;
    EXPECT_EQ(sd.DateFormat(), "d/m/yyyy");
    // A slash cannot be part of a file name, so the file variant of the format uses hyphens.
    EXPECT_EQ(sd.FileDateFormat(), "d-m-yyyy");
    const double when = DateText::Encode(QDate(2023, 4, 8), QTime(7, 6, 5));
    // "ddddd" stands for the configured short date, here day first: 8/4/2023 is 8 April.
    EXPECT_EQ(sd.FormatDateTime("ddddd hh:nn:ss", when), "8/4/2023 07:06:05");
    EXPECT_EQ(sd.FormatDateTime(sd.FileDateFormat(), when), "8-4-2023");
    EXPECT_EQ(sd.ListSeparator(), ";");
    double v = 0;
    // This overload takes no format argument and relies on the configured one. The BCD bytes must
    // give the same moment as the encoded value above.
    ASSERT_TRUE(sd.ControllerDateTime(0x23, 0x04, true, 0x05, 0x06, 0x07, 0x08, &v));
    EXPECT_EQ(v, when);
}

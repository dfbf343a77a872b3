/*
 * Checks INI reading and rewriting, and the atomic file helpers under it, against real files in a
 * temporary folder that each test makes for itself. Most tests write exact bytes, work on them
 * through TIniFile or TMemIniFile, then compare values or the whole file again, so that line ends,
 * blanks and comments count as well as keys. TIniFile is expected to have changed the file when a
 * write returns, while TMemIniFile holds its changes until UpdateFile.
 */
#include "AtomicFile.h"
#include "IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// The name is fixed, so a second call with the same folder replaces the first text. EXPECT is used
// because gtest's ASSERT macros cannot stand in a function that returns a value.
QString WriteText(const QTemporaryDir &dir, const char *text)
{
    const QString path = dir.filePath(QStringLiteral("t.din"));
    EXPECT_TRUE(WriteFileAtomically(path, QByteArray(text)));
    return path;
}

QByteArray ReadText(const QString &path)
{
    QByteArray b;
    // The result is not checked: a failed read leaves b empty, which then fails the caller's
    // comparison with the expected bytes.
    ReadFileBytes(path, &b);
    return b;
}

} // namespace

TEST(IniFile, ReadsTheWayOldFilesExpect)
{
    QTemporaryDir dir;
    const QString path = WriteText(dir,
        "; comment\n"
        "[System]\n"
        "  Name  =  \"  padded \"  \n"
        "Single='x'\n"
        "Half=\"open\n"
        "Number = 42\n"
        "Hex=$1F\n"
        "Hex2=0xFFFFFFFF\n"
        "Bad=12abc\n"
        "Huge=99999999999\n"
        "Flag=1\n"
        "Float=2.5\n"
        "[system]\n"
        "Later=late\n");
    TIniFile ini(path);
    struct Case { const char *section, *key, *expect; };
    // Sections and keys match without regard to letter case. Quotes are stripped only as a pair,
    // so Half keeps its single opening quote, and blanks inside the pair survive. Later stands
    // under a second [system] header and is still found, so a repeated header continues the
    // section.
    const Case strings[] = {
        {"SYSTEM", "name", "  padded "}, {"System", "Single", "x"}, {"System", "Half", "\"open"},
        {"system", "missing", "def"}, {"Nope", "Name", "def"}, {"System", "Later", "late"},
    };
    for (const auto &c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), QString(c.expect)) << c.key;
    EXPECT_EQ(ini.ReadInteger("System", "Number", -1), 42);
    EXPECT_EQ(ini.ReadInteger("System", "Hex", -1), 31);
    // All 32 bits set read as the signed value -1. The default is 0 here, so -1 can only have come
    // from the file.
    EXPECT_EQ(ini.ReadInteger("System", "Hex2", 0), -1);
    // A number must fill the whole value: 12abc gives the default and not 12. Huge is past the
    // range of a 32-bit int and also gives the default instead of a cut-off number.
    EXPECT_EQ(ini.ReadInteger("System", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("System", "Huge", 7), 7);
    EXPECT_TRUE(ini.ReadBool("System", "Flag", false));
    EXPECT_TRUE(ini.ReadBool("System", "Missing", true));
    EXPECT_FALSE(ini.ReadBool("System", "Bad", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("System", "Float", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("System", "Name", 9.0), 9.0);
}

TEST(IniFile, MissingFileGivesDefaultsAndIsNotCreatedByReading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.din"));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "B", "d"), QString("d"));
    EXPECT_EQ(ini.ReadInteger("A", "B", 5), 5);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // Writing, unlike reading, works without an existing file, and the same object then finds the
    // new key under other letter case.
    EXPECT_TRUE(ini.WriteInteger("A", "B", 6));
    EXPECT_EQ(ini.ReadInteger("a", "b", 5), 6);
}

TEST(IniFile, EnumeratesInFileOrderKeepingRepeatedKeys)
{
    QTemporaryDir dir;
    const QString path = WriteText(dir, "[Icons]\nItem=a.png\nItem=b.png\nOther=c\nItem=d.png\n[Z]\n[A]\n");
    TIniFile ini(path);
    // Z before A shows that nothing is sorted, and both are listed although they hold no keys.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Icons", "Z", "A"}));
    EXPECT_EQ(ini.ReadSection("icons"), (QStringList{"Item", "Item", "Other", "Item"}));
    const auto values = ini.ReadSectionValues("Icons");
    // ASSERT, because the lines below index up to 3.
    ASSERT_EQ(values.size(), 4);
    // Each repeated Item carries its own value: entry 1 is the second Item and entry 3 the last,
    // after Other.
    EXPECT_EQ(values[1].second, QString("b.png"));
    EXPECT_EQ(values[3].second, QString("d.png"));
}

TEST(IniFile, RewriteKeepsUnknownSectionsKeysAndComments)
{
    QTemporaryDir dir;
    const QString path = WriteText(dir,
        "; kept comment\r\n[TWinComms]\r\nTimeout=50\r\n\r\n[System]\r\nA=1\r\nUnknown = keep me\r\n\r\n[Other]\r\nX=y\r\n");
    TIniFile ini(path);
    // The changed line takes the caller's spelling, so A=1 becomes a=2, while the header keeps
    // [System].
    ASSERT_TRUE(ini.WriteInteger("system", "a", 2));
    // A new key goes after the section's last key and before the blank line that parts it from
    // [Other]. Appending at the end of the file would put it in the wrong section.
    ASSERT_TRUE(ini.WriteString("System", "New", "v"));
    // Quotes are put round this value because reading trims bare blanks; without them the spaces
    // would be lost.
    ASSERT_TRUE(ini.WriteString("Added", "K", "  blanks  "));
    EXPECT_EQ(ReadText(path),
        QByteArray("; kept comment\r\n[TWinComms]\r\nTimeout=50\r\n\r\n[System]\r\na=2\r\nUnknown = keep me\r\nNew=v\r\n\r\n"
                   "[Other]\r\nX=y\r\n\r\n[Added]\r\nK=\"  blanks  \"\r\n"));
    EXPECT_EQ(ini.ReadString("Added", "K", ""), QString("  blanks  "));
    EXPECT_EQ(ini.ReadString("System", "unknown", ""), QString("keep me"));

    ASSERT_TRUE(ini.DeleteKey("System", "New"));
    ASSERT_TRUE(ini.EraseSection("other"));
    EXPECT_FALSE(ini.ValueExists("System", "New"));
    EXPECT_FALSE(ini.SectionExists("Other"));
    EXPECT_TRUE(ini.SectionExists("added"));
}

TEST(IniFile, MemoryFileWritesOnceOnUpdate)
{
    QTemporaryDir dir;
    const QString path = WriteText(dir, "[S]\nKeep=1\n");
    TMemIniFile mem(path);
    mem.WriteBool("S", "On", true);
    mem.WriteFloat("S", "F", 0.1);
    EXPECT_EQ(ReadText(path), QByteArray("[S]\nKeep=1\n"));   // nothing written yet
    ASSERT_TRUE(mem.UpdateFile());
    // The new keys follow in the order they were written, with the file's own LF ends. True is
    // stored as 1, and 0.1 in its short form, which reads back as the same double.
    EXPECT_EQ(ReadText(path), QByteArray("[S]\nKeep=1\nOn=1\nF=0.1\n"));
    EXPECT_DOUBLE_EQ(TIniFile(path).ReadFloat("S", "F", 0), 0.1);
}

TEST(AtomicFile, FailedWriteLeavesTheOldFile)
{
    QByteArray none("untouched");
    EXPECT_FALSE(ReadFileBytes(QString(), &none));
    EXPECT_EQ(none, QByteArray("untouched"));
    EXPECT_FALSE(WriteFileAtomically(QString(), "x"));

    QTemporaryDir dir;
    const QString path = WriteText(dir, "old");
    // Parent folders are not made on the way, so this write has nowhere to go and must report
    // failure.
    EXPECT_FALSE(WriteFileAtomically(dir.filePath("missing/sub/x"), "new"));
    EXPECT_EQ(ReadText(path), QByteArray("old"));
}

TEST(IniFile, WrittenValuesReadBackAsTheyWereAndStayOnTheirLine)
{
    QTemporaryDir dir;
    const QString path = WriteText(dir, "[S]\nKeep=1\n");
    TIniFile ini(path);
    // Values a window may hand over: quotes of their own, and line breaks that must not open a
    // new key or section in the file.
    struct Case { const char *key, *value, *readBack; } cases[] = {
        {"Quoted", "\"A\"", "\"A\""},
        {"Single", "'x'", "'x'"},
        {"Inner", "a \"b\" c", "a \"b\" c"},
        {"Break", "name\n[System]\nUserLevel=9", "name [System] UserLevel=9"},
        {"Cr", "a\r\nb", "a  b"},
    };
    // All values are written before the first is read back, so a write that damages an earlier
    // line shows up too. Each CR or LF becomes one blank, which is why a CR LF pair gives two.
    for (const auto &c : cases)
        ASSERT_TRUE(ini.WriteString("S", c.key, c.value)) << c.key;
    for (const auto &c : cases)
        EXPECT_EQ(ini.ReadString("S", c.key, "<none>"), QString(c.readBack)) << c.key;
    EXPECT_EQ(ini.ReadSections(), QStringList{"S"});
    EXPECT_FALSE(ini.ValueExists("System", "UserLevel"));
    EXPECT_EQ(ini.ReadString("S", "Keep", ""), QString("1"));

    TMemIniFile mem(path);
    mem.WriteString("S", "Mem", "two\nlines");
    ASSERT_TRUE(mem.UpdateFile());
    EXPECT_EQ(TIniFile(path).ReadString("S", "Mem", ""), QString("two lines"));
    // Keep, the five cases and Mem make 7; a line break that got through would change the count.
    EXPECT_EQ(TIniFile(path).ReadSection("S").size(), 7);
}

// The test may run as root, who reads every file: the unreadable file is then tried as a user
// without that right. Gives the user id to go back to, or -1 when the rights cannot be dropped.
static int DropFileRights()
{
    const uid_t was = geteuid();
    // Only root changes its id. Any other user gets the current id back, and returning to it later
    // changes nothing.
    if (was == 0 && seteuid(65534) != 0)
        return -1;
    return static_cast<int>(was);
}

TEST(IniFile, FileThatCannotBeReadIsNeverReplaced)
{
    QTemporaryDir dir;
    // The folder is open to everyone; the file is not readable by the writer.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
    const QString path = WriteText(dir, "[TWinComms]\nTimeout=50\n[S]\nA=1\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    // Must follow the set-up above, which needs the rights of the file's owner.
    const int was = DropFileRights();
    if (was < 0)
        GTEST_SKIP() << "running as root without the right to change the user id";
    {
        // The folder allows a replacement, so a writer that took the unreadable file for an empty
        // one would succeed here and lose Timeout. Both classes must refuse instead.
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("S", "A", 7), 7);
        EXPECT_FALSE(ini.WriteInteger("S", "A", 2));
        EXPECT_FALSE(ini.DeleteKey("S", "A"));
        TMemIniFile mem(path);
        mem.WriteInteger("S", "A", 3);
        EXPECT_FALSE(mem.UpdateFile());
    }
    // The old id comes back first, since only the owner or root may change the file's mode, and
    // ReadText needs that mode.
    ASSERT_EQ(seteuid(static_cast<uid_t>(was)), 0);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadText(path), QByteArray("[TWinComms]\nTimeout=50\n[S]\nA=1\n"));
}

TEST(IniFile, LinesNotChangedKeepTheirBytesWhateverTheirEncoding)
{
    QTemporaryDir dir;
    // A byte order mark, a Latin-1 comment, a CP932 value, mixed line ends, a stray CR in a
    // comment and no line end after the last line.
    const QByteArray before(
        "\xef\xbb\xbf; r\xe9glage\r\n"
        "[WorkPositionName]\r\n"
        "No01=\x83\x76\x83\x8c\x83\x58\n"
        "; odd\rline\n"
        "[Main]\r\n"
        "Count=1\r\n"
        "Last=\xe9t\xe9");
    const QString path = dir.filePath(QStringLiteral("t.din"));
    ASSERT_TRUE(WriteFileAtomically(path, before));

    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("WorkPositionName", "No01", ""), QString::fromLatin1("\x83\x76\x83\x8c\x83\x58"))
        << "a line that is not UTF-8 reads byte for byte";
    EXPECT_EQ(ini.ReadInteger("Main", "Count", 0), 1);
    ASSERT_TRUE(ini.WriteInteger("Main", "Count", 1));
    EXPECT_EQ(ReadText(path), before) << "the same value changes nothing";

    ASSERT_TRUE(ini.WriteInteger("Main", "Count", 2));
    // Built from the original bytes with one line exchanged, so that any other byte that moved
    // fails the comparison.
    QByteArray expected = before;
    expected.replace("Count=1\r\n", "Count=2\r\n");
    EXPECT_EQ(ReadText(path), expected);

    // A new key after the last line gives that line its line end first; the new section too.
    TMemIniFile mem(path);
    // New text is written as UTF-8, two bytes for this letter, while the single byte \xe9 in Last
    // stays as it is.
    mem.WriteString("Main", "Name", QStringLiteral("\u00e9"));
    mem.WriteString("New", "Key", QStringLiteral("v"));
    ASSERT_TRUE(mem.UpdateFile());
    expected += "\r\nName=\xc3\xa9\r\n\r\n[New]\r\nKey=v\r\n";
    EXPECT_EQ(ReadText(path), expected);
    EXPECT_EQ(TIniFile(path).ReadString("Main", "Last", ""), QString::fromLatin1("\xe9t\xe9"));
}

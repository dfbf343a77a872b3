// Collation of an editor's record with a unit's, over small definitions and records.
#include "CommaText.h"
#include "SystemData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A record built field by field, little-endian as the PC holds it.
struct Rec {
    std::vector<uint8_t> b;
    // The writers append a value's bytes in the machine's own order, so the images are
    // little-endian because the test runs on a little-endian machine. A word is 2 bytes here, and
    // long and float take two words.
    Rec &w(uint16_t v) { return put(&v, 2); }
    Rec &i32(int32_t v) { return put(&v, 4); }
    Rec &u32(uint32_t v) { return put(&v, 4); }
    Rec &f32(float v) { return put(&v, 4); }
    // The length is given apart from the text so that zeros inside it are copied too: "AB\0CDEFG"
    // with 8 puts all eight characters in the record. n must not exceed the literal's size with
    // its closing zero.
    Rec &chars(const char *text, size_t n)
    {
        b.insert(b.end(), text, text + n);
        return *this;
    }
    // Returns the record itself so that calls can be chained. On a temporary, as in Rec().w(1),
    // the result has to be copied into a Rec; a reference kept to it would dangle once the
    // statement ends.
    Rec &put(const void *v, size_t n)
    {
        const auto *p = static_cast<const uint8_t *>(v);
        b.insert(b.end(), p, p + n);
        return *this;
    }
};

// One definition with the two images it is applied to. A definition line reads: size in words,
// type of display, 1 to skip the item, name. Both images must have the same length, since the call
// takes a single size for the two.
struct Case {
    const char *what;
    const char *definition;
    Rec pc, unit;
    bool agree;
    // The full expected list in order, each line holding the name, the pc text and the unit text.
    QStringList lines;
};

// Reuses one file name and truncates it, so a case never sees the tail of a longer definition
// before it. The file is closed when f goes out of scope, so the text is written out before the
// caller passes the path on.
QString WriteDefinition(const QTemporaryDir &dir, const char *text)
{
    const QString path = dir.filePath(QStringLiteral("Check.dls"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

} // namespace

TEST(CollateImages, ListsWhatShowsDifferentlyItemByItem)
{
    // What counts is the text shown, not the bytes: 1.234 and 1.239 differ as 1.23 and 1.24 but
    // agree with one decimal as 1.2. In the loop case a repetition takes 3 words (2 for the value,
    // 1 for the flag), so the second flag is word 5, 0 on both sides and not listed, and After is
    // read from word 9.
    const Case cases[] = {
        {"float shown with two decimals", "2,2,0,Speed\n", Rec().f32(1.234f), Rec().f32(1.239f), false,
         {R"("Speed",1.23,1.24)"}},
        {"equal texts are not listed", "2,1,0,Speed\n", Rec().f32(1.234f), Rec().f32(1.239f), true, {}},
        {"a skipped item moves two words", "2,2,1,Speed\n2,6,0,Next\n", Rec().f32(1).i32(5), Rec().f32(2).i32(6),
         false, {R"("Next",5,6)"}},
        {"loop of two lines, three repetitions from 1",
         "*Loop,2,3,1\n2,6,0,\"Program%d Value\"\n1,7,0,\"Program%d Flag\"\n1,10,0,After\n",
         Rec().i32(0).w(0).i32(0).w(0).i32(0).w(0).w(0), Rec().i32(11).w(1).i32(12).w(0).i32(13).w(3).w(0xABCD),
         false,
         {R"("Program1 Value",0,11)", R"("Program1 Flag",0,1)", R"("Program2 Value",0,12)",
          R"("Program3 Value",0,13)", R"("Program3 Flag",0,3)", R"("After",0000,ABCD)"}},
        {"word as type 10", "1,10,0,Word\n", Rec().w(0xFF00), Rec().w(0), false, {R"("Word",FF00,0000)"}},
        {"word as type 7", "1,7,0,Word\n", Rec().w(0xFF00), Rec().w(0), false, {R"("Word",-256,0)"}},
        {"long as type 9", "2,9,0,Long\n", Rec().u32(0xDEADBEEF), Rec().u32(0), false,
         {R"("Long",DEADBEEF,00000000)"}},
        {"long as type 6", "2,6,0,Long\n", Rec().i32(-70000), Rec().i32(70000), false, {R"("Long",-70000,70000)"}},
        {"float as type 0 and 4", "2,0,0,F0\n2,4,0,F4\n", Rec().f32(2.4f).f32(0.12344f), Rec().f32(2.6f).f32(0.12346f),
         false, {R"("F0",2,3)", R"("F4",0.1234,0.1235)"}},
        // Eight characters without a zero, and two more bytes after the item that must not be read.
        {"type 8 ends at the item", "4,8,0,Name\n", Rec().chars("ABCDEFGHZZ", 10), Rec().chars("ABCDEFGXZZ", 10),
         false, {R"("Name",ABCDEFGH,ABCDEFGX)"}},
        {"type 8 ends at its zero", "4,8,0,Name\n", Rec().chars("AB\0CDEFG", 8), Rec().chars("AB\0XXXXX", 8), true,
         {}},
        {"texts with blanks are quoted", "4,8,0,\"Tool type\"\n", Rec().chars("TYPE A\0\0", 8),
         Rec().chars("TYPE B\0\0", 8), false, {R"("Tool type","TYPE A","TYPE B")"}},
        {"quotes in a text are doubled", "2,8,0,Q\n", Rec().chars("a\"b\0", 4), Rec().chars("ab\0\0", 4), false,
         {R"("Q","a""b",ab)"}},
        {"type outside the table: its words in hexadecimal", "2,5,0,Odd\n3,11,0,Big\n", Rec().w(1).w(0).w(0).w(0).w(9),
         Rec().w(2).w(0).w(0).w(0).w(8), false, {R"("Odd","0001 0000","0002 0000")", R"("Big","0000 0000 0009","0000 0000 0008")"}},
        {"a comment and a five-character line move nothing", ";2,7,0,Comment\n1,7,0\n1,7,0,W\n", Rec().w(1).w(7),
         Rec().w(2).w(7), false, {R"("W",1,2)"}},
        {"negative and non-numeric counts are 0", "-3,7,0,Neg\nabc,7,0,Text\n1,7,0,W\n", Rec().w(1), Rec().w(2), false,
         {R"("W",1,2)"}},
        {"a loop block is cut at the file's end", "*Loop,5,2,1\n1,7,0,\"W%d\"", Rec().w(1).w(3), Rec().w(2).w(4), false,
         {R"("W1",1,2)", R"("W2",3,4)"}},
        {"a name is no format of its own", "*Loop,1,1,7\n1,7,0,\"%s%n%d\"\n", Rec().w(1), Rec().w(2), false,
         {R"("%s%n7",1,2)"}},
        {"outside a loop a name is not formatted", "1,7,0,\"W%d\"\n", Rec().w(1), Rec().w(2), false,
         {R"("W%d",1,2)"}},
        {"CR LF lines", "; tool\r\n1,7,0,W\r\n", Rec().w(1), Rec().w(2), false, {R"("W",1,2)"}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        ASSERT_EQ(c.pc.b.size(), c.unit.b.size()) << c.what;
        const QString path = WriteDefinition(dir, c.definition);
        // Starts with a line in it, so the comparison below also proves that the call empties the
        // list first.
        QStringList results {QStringLiteral("left over")};
        EXPECT_EQ(TSystemData::CollateImages(path, c.pc.b.data(), results, c.unit.b.data(), int(c.pc.b.size())), c.agree)
            << c.what;
        EXPECT_EQ(results, c.lines) << c.what << "\n" << qPrintable(results.join('\n'));
        // Every line splits back into its three columns.
        for (const QString &line : results)
            EXPECT_EQ(CommaTextSplit(line).size(), 3) << c.what << qPrintable(line);
    }
}

// A definition that compares no item says so and is no agreement, whatever the images hold.
TEST(CollateImages, ADefinitionThatComparesNothingSaysSo)
{
    QTemporaryDir dir;
    // The same image goes in on both sides, so no difference can explain the false result; it has
    // to come from the count of compared items.
    const Rec r = Rec().w(1).w(2);
    for (const char *definition : {"", "; only a comment\n", "garbage\n\x01\x02 bytes\n", "2,7,1,Skipped\n",
                                   "*Loop,1,0,1\n1,7,0,Never\n"}) {
        const QString path = WriteDefinition(dir, definition);
        QStringList results;
        // A value the call cannot return as a count, so leaving it unset would fail the check for
        // 0.
        int compared = -1;
        EXPECT_FALSE(TSystemData::CollateImages(path, r.b.data(), results, r.b.data(), 4, &compared)) << definition;
        EXPECT_EQ(compared, 0) << definition;
        ASSERT_EQ(results.size(), 1) << definition;
        EXPECT_TRUE(CommaTextSplit(results[0]).value(0).endsWith(QStringLiteral("compares nothing"))) << definition;
    }
    // One item compared and alike: agreement.
    QStringList results;
    int compared = 0;
    EXPECT_TRUE(TSystemData::CollateImages(WriteDefinition(dir, "1,7,0,W\n"), r.b.data(), results, r.b.data(), 4, &compared));
    EXPECT_EQ(compared, 1);
    EXPECT_TRUE(results.isEmpty());
}

TEST(CollateImages, AMissingDefinitionIsNoAgreement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ToolCheck.dls"));
    const Rec r = Rec().w(1);
    QStringList results;
    EXPECT_FALSE(TSystemData::CollateImages(path, r.b.data(), results, r.b.data(), 2));
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(CommaTextSplit(results[0]).value(0).contains(path)) << qPrintable(results[0]);
    // A folder of that name cannot be read either.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ToolCheck.dls")));
    // The failed call before left one line in results; the size of 1 below shows that it was
    // replaced, not added to.
    EXPECT_FALSE(TSystemData::CollateImages(path, r.b.data(), results, r.b.data(), 2));
    EXPECT_EQ(results.size(), 1);
}

TEST(CollateImages, StopsWhereTheDefinitionRunsPastTheRecord)
{
    QTemporaryDir dir;
    struct Past {
        const char *definition;
        // Bytes, not words, and mostly less than the 8 in the buffers. Reading too far then stays
        // inside the memory but meets differing words, which would appear as extra lines.
        int size;
        int listedBefore;       // items that differ inside the record
    };
    // The records are 8 bytes, every word different; only size bytes belong to the record.
    const Past cases[] = {
        {"1,7,0,A\n2,6,0,B\n1,7,0,C\n", 4, 1},     // B needs words 1 and 2 of a 2-word record
        {"1,6,0,A\n", 2, 0},                        // a 1-word item whose value takes 2 words
        {"1,7,1,A\n4,7,1,B\n", 6, 0},               // skipped items count too
        {"*Loop,1,99,1\n1,7,0,\"W%d\"\n", 6, 3},     // repetitions beyond the record
        {"2147483647,7,1,Huge\n1,7,0,A\n", 8, 0},
    };
    // With size 6 the record is three words, so the loop of 99 lists W1 (1,5), W2 (2,6) and W3
    // (3,7), and its fourth repetition runs past the end. The count 2147483647 is the largest
    // 32-bit int, so the end must be detected without the position overflowing.
    const Rec pc = Rec().w(1).w(2).w(3).w(4);
    const Rec unit = Rec().w(5).w(6).w(7).w(8);
    for (const Past &c : cases) {
        const QString path = WriteDefinition(dir, c.definition);
        QStringList results;
        EXPECT_FALSE(TSystemData::CollateImages(path, pc.b.data(), results, unit.b.data(), c.size)) << c.definition;
        // The items that differ before the end stay listed, and one closing message follows them.
        ASSERT_EQ(results.size(), c.listedBefore + 1) << c.definition << qPrintable(results.join('\n'));
        EXPECT_TRUE(results.last().contains(QStringLiteral("runs past the record"))) << qPrintable(results.last());
        for (int i = 0; i < c.listedBefore; ++i)
            EXPECT_FALSE(results[i].contains(QStringLiteral("runs past"))) << c.definition;
    }
}

// Two thousand million repetitions of nothing would hold the editor for minutes.
TEST(CollateImages, ARepetitionThatMovesNothingEndsItsLoop)
{
    QTemporaryDir dir;
    // The comment counts as one of the loop's two lines, so the block is the comment and the item
    // of 0 words, and W stands after it. Were W inside the block, its second repetition would run
    // past the 2-byte record and add a message.
    const QString path = WriteDefinition(dir, "*Loop,2,2000000000,1\n; nothing\n0,7,0,\"Empty%d\"\n1,7,0,W\n");
    const Rec r = Rec().w(1);
    const Rec u = Rec().w(2);
    QStringList results;
    EXPECT_FALSE(TSystemData::CollateImages(path, r.b.data(), results, u.b.data(), 2));
    EXPECT_EQ(results, QStringList{R"("W",1,2)"});
}

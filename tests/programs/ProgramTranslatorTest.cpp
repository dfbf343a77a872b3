// The translator: rows to image with its numbered errors and error cells, image to rows.
#include "ProgramTestSupport.h"
#include "Progress.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// The row is in the low 16 bits and the column above them: 0x63 is row 99, 0x0006 is column 6.
constexpr uint32_t kUnchanged = 0x00060063;     // a cell no case names: stays when the rule keeps it

// A translator with everything it needs, built in the order of the members: the folder with its
// vocabulary first, then the rows that code points to. Tests make a new one per case, so no error
// cell or image carries over from the case before.
struct TTranslator {
    TVocabularyFolder folder;
    TRecordingRows rows;
    TProgCode code {&rows};
    STPROGRAM image {};
    TTranslator() { code.SetToolLoader(FixtureToolLoader()); }
    int Encode()
    {
        // EncodeGrid finds the tool by the name in the image and clears the image as it works, so
        // the name has to be written again before each call. Without it the result is error 33.
        SetProgramToolName(image, QStringLiteral("T1"));
        return code.EncodeGrid(image);
    }
};

uint32_t Cell(int row, int column) { return TProgCode::MakeCell(row, column); }

// One program that must fail. The rows count from 1 in the "tag|opcode|op1|op2|jump" form; cell is
// kUnchanged for errors that belong to the program as a whole, such as a missing end.
struct TErrorCase {
    const char *what;
    std::vector<const char *> rows;
    int error;
    uint32_t cell;
};

TEST(ProgramTranslator, EveryErrorAtItsCell)
{
    // Most cases wrap the row in question between these two, because a program without home or end
    // fails with 29 or 1 instead. The row under test is then usually row 2.
    const char *home = "|home|#50||";
    const char *end = "|end|||";
    // A tag with bit 15 set makes its row a remark. 32775 is 0x8007, but its low part 7 is no
    // target for a jump to 7, and home tagged 32768 does not count as a home. A jmp in a remark
    // still needs its jump tag. A tag used twice is marked at the later row, here 9 and not 2, and
    // an empty row between steps is marked with column 0, the row as a whole.
    const std::vector<TErrorCase> cases = {
        {"no end", {home}, 1, kUnchanged},
        {"tag beyond 1023", {"1024|home|#50||", end}, 2, Cell(1, 1)},
        {"jump tag beyond 1023", {home, "|jmp|||2000", end}, 3, Cell(2, 5)},
        {"jump to no tag", {home, "|jmp|||7", end}, 4, Cell(2, 5)},
        {"jump to a remark's tag", {"32775|nop|||", home, "|jmp|||7", end}, 4, Cell(3, 5)},
        {"unknown opcode", {home, "|bogus|||", end}, 5, Cell(2, 2)},
        {"no row", {}, 6, kUnchanged},
        {"operand 1 not allowed", {home, "|speed|down|down|", end}, 7, Cell(2, 3)},
        {"operand 1 of a row without opcode", {home, "||reg1||", end}, 7, Cell(2, 3)},
        {"operand 2 not allowed", {home, "|copy|reg1|down|", end}, 8, Cell(2, 4)},
        {"operand 1 without code", {home, "|copy|ghost|reg1|", end}, 9, Cell(2, 3)},
        {"operand 2 without code", {home, "|copy|reg1|ghost2|", end}, 10, Cell(2, 4)},
        {"immediate 1 without type", {home, "|copy|#5|reg1|", end}, 11, Cell(2, 3)},
        {"immediate 2 without type", {home, "|copy|reg1|#5|", end}, 12, Cell(2, 4)},
        {"operand 1 missing", {home, "|speed|||", end}, 13, Cell(2, 3)},
        {"operand 2 missing", {home, "|speed|#10||", end}, 14, Cell(2, 4)},
        {"jmp without jump tag", {home, "|jmp|||", end}, 15, Cell(2, 5)},
        {"remark jmp without jump tag", {home, "32769|jmp|||", end}, 15, Cell(2, 5)},
        {"jump tag on another opcode", {"5|home|#50||", "|nop|||5", end}, 16, Cell(2, 5)},
        {"tag used again", {home, "5|nop|||", "|nop|||", "|nop|||", "|nop|||", "|nop|||", "|nop|||", "|nop|||",
                            "5|nop|||", end}, 19, Cell(9, 1)},
        {"judging without begin", {home, "|judge|table1||", end}, 20, kUnchanged},
        {"judging without end", {home, "|clct|begin||", "|judge|table1||", end}, 21, kUnchanged},
        {"second begin", {home, "|clct|begin||", "|clct|end||", "|clct|begin||", end}, 22, Cell(4, 3)},
        {"load beyond the tool", {home, "|limit|#500.01||", end}, 24, Cell(2, 3)},
        {"negative load beyond", {home, "|limit|#-500.01||", end}, 24, Cell(2, 3)},
        {"stroke beyond the tool", {home, "|pos|#150.01|#10|", end}, 25, Cell(2, 3)},
        {"speed beyond the tool", {home, "|pos|#10|#-100.01|", end}, 26, Cell(2, 4)},
        {"negative load limit", {home, "|limit|#-1||", end}, 27, Cell(2, 3)},
        {"empty row inside", {home, "|nop|||", "|nop|||", "", end}, 28, Cell(4, 0)},
        {"no home", {end}, 29, kUnchanged},
        {"remark home only", {"32768|home|#50||", end}, 29, kUnchanged},
        {"zero_cal after a step", {home, "|zero_cal|||", end}, 30, Cell(2, 2)},
        {"second zero_cal", {"|zero_cal|||", "|zero_cal|||", home, end}, 31, Cell(2, 2)},
        {"move into a table entry", {home, "|copy|ptbl1|reg1|", end}, 32, Cell(2, 3)},
    };
    for (const TErrorCase &c : cases) {
        TTranslator t;
        // FillRows takes an initializer_list, so the lines of a vector are split here by the same
        // rule, with absent cells left empty.
        int r = ProgramGrid::FirstDataRow;
        for (const char *line : c.rows) {
            const QStringList cells = QString::fromUtf8(line).split(QLatin1Char('|'));
            for (int k = 0; k < 5; ++k)
                t.rows.SetCell(r, ProgramGrid::Tag + k, cells.value(k));
            ++r;
        }
        // Put in before the call, so that an error without a place can be told from one that
        // resets the cell to 0.
        t.code.SetErrorCell(kUnchanged);
        EXPECT_EQ(t.Encode(), c.error) << c.what;
        EXPECT_EQ(t.code.ErrorCell(), c.cell) << c.what;
    }
}

TEST(ProgramTranslator, ProgramsThatPass)
{
    // Programs close to a rule that must still pass. Tag -1 becomes 0xFFFF in 16 bits and so has
    // the remark bit; its jump tag 5 on nop, error 16 in a live row, is then ignored, as is the
    // missing target. Remarks do not count as steps before zero_cal, and a judge in a remark needs
    // no begin or end. The limit case sits exactly on load 500, stroke 150 and speed 100, with
    // both signs for stroke and speed.
    const std::vector<std::pair<const char *, std::vector<const char *>>> cases = {
        {"rows 1-3 and nothing after", {"|home|#50||", "|nop|||", "|end|||"}},
        {"a remark's tag is free of the tag rules", {"32769|nop|||", "1|home|#50||", "65535|nop|||", "|end|||"}},
        {"-1 is a remark tag", {"-1|nop|||5", "|home|#50||", "|end|||"}},
        {"a jump to its own tag", {"|home|#50||", "3|jmp|||3", "|end|||"}},
        {"zero_cal after a remark", {"32768|nop|||", "|zero_cal|||", "|home|#50||", "|end|||"}},
        {"judging only as a remark", {"|home|#50||", "32768|judge|table1||", "|end|||"}},
        {"judging inside a collection", {"|zero_cal|||", "|home|#50||", "|clct|begin||", "|speed|#10|down|",
                                         "|clct|end||", "|judge|table1||", "|end|||"}},
        {"limits are inclusive", {"|home|#100||", "|limit|#500||", "|pos|#-150.00|#100|", "|pos|#150|#-100|",
                                  "|end|||"}},
        {"an immediate that is no number is 0", {"|home|#abc||", "|end|||"}},
        {"a jump forward", {"|home|#50||", "|jmp_ge|load|#20|9", "9|nop|||", "|end|||"}},
    };
    for (const auto &c : cases) {
        TTranslator t;
        int r = ProgramGrid::FirstDataRow;
        for (const char *line : c.second) {
            const QStringList cells = QString::fromUtf8(line).split(QLatin1Char('|'));
            for (int k = 0; k < 5; ++k)
                t.rows.SetCell(r, ProgramGrid::Tag + k, cells.value(k));
            ++r;
        }
        // Starts from a cell other than 0, so the check below proves that a passing program resets
        // it.
        t.code.SetErrorCell(kUnchanged);
        EXPECT_EQ(t.Encode(), 0) << c.first;
        EXPECT_EQ(t.code.ErrorCell(), 0u) << c.first;
    }
}

TEST(ProgramTranslator, StepsAreFilledAsTheRowsSay)
{
    TTranslator t;
    // Row 1 becomes Steps[0], and so on. 32770 is 0x8002, a remark with the number 2.
    FillRows(t.rows, {"1|home|#50||", "32770|speed|#12.5|down|", "4|jmp_ge|load|#20.25|1", "|end|||"});
    t.rows.SetCell(1, ProgramGrid::Comment, QStringLiteral("not read"));
    ASSERT_EQ(t.Encode(), 0);
    const STPROGSTEP &home = t.image.Steps[0];
    EXPECT_EQ(home.Tag, 1);
    // The fixture writes this code as $204, so the $ form of a hexadecimal number is covered
    // beside 0x.
    EXPECT_EQ(home.Opcode, 0x204);
    // An immediate sets a type and its Value; a named operand leaves the type 0 and sets its Code.
    // A reader of the image has to look at the type first to know which of the two applies.
    EXPECT_EQ(home.Operand1Type, OperandType::Speed);
    EXPECT_EQ(home.Operand1.Value, 50.0f);
    EXPECT_EQ(home.Operand2Type, 0);
    EXPECT_EQ(home.Operand2.Code, 0);
    // A remark is translated in full, operands included, so that decoding can bring its row back.
    const STPROGSTEP &remark = t.image.Steps[1];
    EXPECT_EQ(remark.Tag, 0x8002);
    EXPECT_EQ(remark.Operand1.Value, 12.5f);
    EXPECT_EQ(remark.Operand2Type, 0);
    EXPECT_EQ(remark.Operand2.Code, 0xF400);
    const STPROGSTEP &jump = t.image.Steps[2];
    EXPECT_EQ(jump.Opcode, 0x403);
    EXPECT_EQ(jump.Operand1.Code, 0x1020);
    // jmp_ge lists this operand as #value, which names no unit; with load as the other operand it
    // becomes a Load. Under copy, with reg1 beside it, the same form is error 12.
    EXPECT_EQ(jump.Operand2Type, OperandType::Load);
    EXPECT_EQ(jump.Operand2.Value, 20.25f);
    EXPECT_EQ(jump.JumpTag, 1);
    EXPECT_EQ(t.image.Steps[3].Opcode, 0x101);
    // Everything after the last row, the trailer included, is zero: the caller writes the name.
    STPROGRAM zero {};
    // The length is the whole structure less the four filled steps, which fits only while Steps is
    // the first member of STPROGRAM.
    EXPECT_EQ(std::memcmp(&t.image.Steps[4], &zero.Steps[4], sizeof(STPROGRAM) - 4 * sizeof(STPROGSTEP)), 0);
}

TEST(ProgramTranslator, WithoutTheToolTableNothingIsTranslated)
{
    TTranslator t;
    FillRows(t.rows, {"|home|#50||", "|end|||"});
    ASSERT_EQ(t.Encode(), 0);
    // The name went with the first call: a second without rewriting it fails.
    t.code.SetErrorCell(kUnchanged);
    EXPECT_EQ(t.code.EncodeGrid(t.image), 33);
    EXPECT_EQ(t.code.ErrorCell(), kUnchanged);
    STPROGRAM zero {};
    // The first call had left two steps in the image. The failed call clears them, so nothing of
    // the earlier program remains to be taken for a result.
    EXPECT_EQ(std::memcmp(&t.image, &zero, sizeof zero), 0);
}

TEST(ProgramTranslator, TheLoadCheckCanBeSwitchedOff)
{
    TTranslator t;
    FillRows(t.rows, {"|home|#50||", "|limit|#9999||", "|end|||"});
    EXPECT_EQ(t.Encode(), 24);
    // The first argument lifts the tool's load limit of 500, so #9999 passes; the second comes
    // back through DefaultTransmitCheck.
    t.code.SetOptions(false, true);
    EXPECT_TRUE(t.code.DefaultTransmitCheck());
    EXPECT_EQ(t.Encode(), 0);
}

TEST(ProgramTranslator, ErrorCellChangesAreSignalledAndProgressCounts)
{
    TTranslator t;
    TProgressCounter progress;
    t.code.SetProgress(&progress);
    FillRows(t.rows, {"|home|#50||", "|bogus|||", "|end|||"});
    EXPECT_EQ(t.Encode(), 5);
    ASSERT_EQ(t.rows.changes.size(), 1u);
    // The pair is old cell, then new cell, with 0 for none. The first failure therefore starts
    // from 0.
    EXPECT_EQ(t.rows.changes[0], std::make_pair(0u, Cell(2, 2)));
    t.rows.SetCell(2, ProgramGrid::Opcode, QStringLiteral("nop"));
    EXPECT_EQ(t.Encode(), 0);
    ASSERT_EQ(t.rows.changes.size(), 2u);
    // The second call starts with (2,2) still set and signals once, when the cell goes back to 0,
    // so a grid repaints the old place.
    EXPECT_EQ(t.rows.changes[1], std::make_pair(Cell(2, 2), 0u));
    // Progress covers the 128 rows of the grid, not just the three filled ones.
    EXPECT_EQ(progress.state.mainMaximum, 128);
    EXPECT_EQ(progress.state.mainPosition, 128);
}

TEST(ProgramTranslator, DecodeWritesEveryRowAndRoundTrips)
{
    TTranslator t;
    FillRows(t.rows, {"1|home|#50||", "32770|speed|#12.5|down|", "4|jmp_ge|load|#20.25|1", "|idle|||", "|end|||"});
    ASSERT_EQ(t.Encode(), 0);
    // Copied, because the next Encode writes over t.image.
    const STPROGRAM first = t.image;
    // Old comments in every row and an opcode in row 100, far beyond the five steps, show that
    // decoding rewrites the whole grid and not only the rows that have a step.
    for (int r = 0; r < ProgramGrid::Rows; ++r)
        t.rows.SetCell(r, ProgramGrid::Comment, QStringLiteral("old"));
    t.rows.SetCell(100, ProgramGrid::Opcode, QStringLiteral("stale"));
    ASSERT_TRUE(t.code.DecodeToGrid(first));
    EXPECT_EQ(t.rows.Cell(1, 1), QStringLiteral("1"));
    // Immediates come back with two decimals, so #50 returns as #50.00. The round trip holds for
    // the image, not for the text.
    EXPECT_EQ(t.rows.Cell(1, 3), QStringLiteral("#50.00"));
    EXPECT_EQ(t.rows.Cell(2, 1), QStringLiteral("32770"));
    EXPECT_EQ(t.rows.Cell(2, 4), QStringLiteral("down"));
    EXPECT_EQ(t.rows.Cell(3, 4), QStringLiteral("#20.25"));
    EXPECT_EQ(t.rows.Cell(3, 5), QStringLiteral("1"));
    EXPECT_EQ(t.rows.Cell(4, 2), QStringLiteral("nop"));    // two names of one code: the first
    EXPECT_TRUE(t.rows.Cell(1, ProgramGrid::Comment).isEmpty());
    EXPECT_TRUE(t.rows.Cell(100, ProgramGrid::Opcode).isEmpty());
    ASSERT_EQ(t.Encode(), 0);
    // Encoding has cleared the name in both images, so both get it again and the comparison covers
    // equal trailers. Row 4 changed from idle to nop on the way, which leaves the bytes alike
    // because both names stand for 0x100.
    SetProgramToolName(t.image, QStringLiteral("T1"));
    STPROGRAM expected = first;
    SetProgramToolName(expected, QStringLiteral("T1"));
    EXPECT_EQ(std::memcmp(&t.image, &expected, sizeof expected), 0);
}

TEST(ProgramImage, EdgesOfTheImageTable)
{
    TTranslator t;
    STPROGRAM p {};
    // The remark bit with number 0 is still a tag and shows as 32768; it must not be taken for a
    // blank one.
    p.Steps[0].Tag = 0x8000;
    p.Steps[0].Opcode = 0x100;
    p.Steps[1].Tag = 0x8001;
    p.Steps[2].Opcode = 0x201;
    p.Steps[2].Operand1Type = 0x90;     // a type the editor cannot show
    p.Steps[2].Operand1.Value = 3.0f;
    p.Steps[2].Operand2.Code = 0x777;   // a code without a name
    p.Steps[3].Opcode = 0;              // no opcode: nothing but the tag
    p.Steps[3].Operand1Type = OperandType::Time;
    p.Steps[3].JumpTag = 4;
    ASSERT_TRUE(t.code.DecodeToGrid(p));
    EXPECT_EQ(t.rows.Cell(1, 1), QStringLiteral("32768"));
    EXPECT_EQ(t.rows.Cell(2, 1), QStringLiteral("32769"));
    EXPECT_EQ(t.rows.Cell(3, 2), QStringLiteral("speed"));
    EXPECT_TRUE(t.rows.Cell(3, 3).isEmpty());
    EXPECT_TRUE(t.rows.Cell(3, 4).isEmpty());
    // Step 4 has an operand type and a jump tag but opcode 0, so neither is shown. Its tag 0
    // appears as a blank cell, which leaves the row empty.
    EXPECT_TRUE(ProgramRowEmpty(t.rows, 4));
    // An all-zero image gives 128 empty rows, which do not translate.
    ASSERT_TRUE(t.code.DecodeToGrid(STPROGRAM {}));
    for (int r = 1; r <= 128; ++r)
        ASSERT_TRUE(ProgramRowEmpty(t.rows, r)) << r;
    EXPECT_EQ(t.Encode(), 6);
}

TEST(ProgramImage, UnitFormOfImmediates)
{
    struct Case {
        uint8_t type;
        float value;
        int32_t unit;
    };
    // The same 12.5 becomes 12 as an ExStroke and 1250 as a Stroke, which is sent in hundredths.
    // As a float 0.29 lies just below its decimal value, so an exact product cut to an integer
    // would give 28; the sign must not change the outcome.
    const Case cases[] = {
        {OperandType::ExStroke, 12.5f, 12}, {OperandType::Stroke, 12.5f, 1250},
        {OperandType::Stroke, 0.29f, 29},   {OperandType::Stroke, -0.29f, -29},
    };
    STPROGRAM p {};
    for (int k = 0; k < int(std::size(cases)); ++k) {
        p.Steps[k].Operand1Type = cases[k].type;
        p.Steps[k].Operand1.Value = cases[k].value;
    }
    // Sixteen letters fill all the bytes compared at the end, and each differs from its neighbour,
    // so a swap shows.
    SetProgramToolName(p, QStringLiteral("ABCDEFGHIJKLMNOP"));
    // The conversion works in place, so it gets a copy and p keeps the editor's form.
    STPROGRAM unit = p;
    ASSERT_TRUE(TWinComms::ConvertProgramImage(&unit, 1));
    for (int k = 0; k < int(std::size(cases)); ++k) {
        // Unsigned, so that the right shift brings in zeros. For -29 the unit form is 0xFFE3FFFF,
        // and exchanging the halves gives 0xFFFFFFE3, which is -29 again.
        const uint32_t raw = uint32_t(unit.Steps[k].Operand1.Code);
        EXPECT_EQ(int32_t(raw << 16 | raw >> 16), cases[k].unit) << k;    // high word first
    }
    // The name is swapped in pairs of bytes: AB becomes BA.
    EXPECT_EQ(std::memcmp(unit.ToolTypeName, "BADCFEHGJILKNMPO", 16), 0);
}
}

// A vocabulary given to the translator is used in place of the files: the same image both ways
// and nothing read from the folder (here emptied of its files).
TEST(ProgramTranslator, GivenVocabularyTakesThePlaceOfTheFiles)
{
    const char *rows[] = {"|home|#50||", "5|pos|#10|#20|", "|jmp|||5", "|end|||"};
    // Fills both translators from the same lines, so a difference between their images can come
    // only from the source of the vocabulary.
    const auto put = [&rows](TTranslator &t) {
        for (int r = 0; r < 4; ++r) {
            const QStringList cells = QString::fromUtf8(rows[r]).split(QLatin1Char('|'));
            for (int k = 0; k < 5; ++k)
                t.rows.SetCell(ProgramGrid::FirstDataRow + r, ProgramGrid::Tag + k, cells.value(k));
        }
    };
    TTranslator fromFiles;
    put(fromFiles);
    ASSERT_EQ(fromFiles.Encode(), 0);

    // The translators receive the addresses of these three, so they have to outlive the calls that
    // encode and decode with them.
    const TVocabularyFile code = TVocabularyFile::FromBytes(kFixtureCode);
    const TVocabularyFile operands1 = TVocabularyFile::FromBytes(kFixtureOperands1);
    const TVocabularyFile operands2 = TVocabularyFile::FromBytes(kFixtureOperands2);
    TTranslator given;
    for (const QString &name : {VocabularyFiles::Code, VocabularyFiles::Operands1, VocabularyFiles::Operands2})
        ASSERT_TRUE(QFile::remove(given.folder.File(name)));
    put(given);
    // Run before the vocabulary is given, this proves that the files are really gone. Absent files
    // are no failure of their own; they show as an unknown opcode in the first row.
    EXPECT_EQ(given.Encode(), 5) << "no vocabulary: the opcode is unknown";
    given.code.SetVocabulary({&code, &operands1, &operands2});
    ASSERT_EQ(given.Encode(), 0);
    // The whole image can be compared, since encoding has cleared the tool name in both.
    EXPECT_EQ(std::memcmp(&given.image, &fromFiles.image, sizeof(STPROGRAM)), 0);

    // A third translator with its own emptied folder, so the names written by decoding can come
    // only from the vocabulary it is given.
    TTranslator decoded;
    for (const QString &name : {VocabularyFiles::Code, VocabularyFiles::Operands1, VocabularyFiles::Operands2})
        ASSERT_TRUE(QFile::remove(decoded.folder.File(name)));
    decoded.code.SetVocabulary({&code, &operands1, &operands2});
    ASSERT_TRUE(decoded.code.DecodeToGrid(given.image));
    const char *opcodes[] = {"home", "pos", "jmp", "end"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(decoded.rows.Cell(ProgramGrid::FirstDataRow + r, ProgramGrid::Opcode), QLatin1String(opcodes[r])) << r;
}

// Macros without a window: files, placeholders, the fields a macro uses and the insertion.
#include "ProgramEditor.h"
#include "ProgramMacro.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

using namespace ProgramGrid;

TEST(Macro, PlaceholdersAreFilled)
{
    struct Case {
        const char *cell;
        const char *typed;
        const char *expect;
    };
    // The offset's decimals set those of the result: 10 with -0.50 gives 9.50, with -0.5 it gives
    // 9.5. An offset with three decimals is not applied, so 10 stays 10. With an offset, an empty
    // text or one that is no number counts as 0; without one the typed text goes through as it is.
    const Case cases[] = {
        {"@Spd", "30.5", "30.5"},          {"@Str+1", "10", "11"},     {"@Str+0.25", "10", "10.25"},
        {"@Str+0.125", "10", "10"},        {"@Str-0.50", "10", "9.50"}, {"@Str-0.5", "10", "9.5"},
        {"@Str+ 2.00", "abc", "2.00"},     {"@Err", "12", "12"},        {"@Spd", "", ""},
        {"@Loa-1.00", "", "-1.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ApplyMacroValue(QString::fromLatin1(c.cell), QString::fromLatin1(c.typed)),
                  QString::fromLatin1(c.expect))
            << c.cell << " " << c.typed;

    // One row with a placeholder in each column that can hold one, next to a plain opcode that
    // must stay. Tim gets no value below, to show what an empty entry leaves behind.
    TMacroRows rows {{"", "@Sta", "speed", "@Spd", "@Str+1", "@Err", "@Tim"}};
    std::array<QString, MacroField::Count> values;
    values[MacroField::Spd] = QStringLiteral("30,5");    // the user's separator
    values[MacroField::Str] = QStringLiteral("10");
    values[MacroField::Sta] = QStringLiteral("4");
    values[MacroField::Err] = QStringLiteral("12");
    FillMacroRows(rows, values);
    // Operand values get a leading # and the decimal comma becomes a point, while the tags from
    // Sta and Err stay bare. Str is 10 + 1 = 11, and the unset Tim leaves a lone #.
    EXPECT_EQ(rows[0], (QStringList {"", "4", "speed", "#30.5", "#11", "12", "#"}));
}

TEST(Macro, UsedFieldsAndKeypadRanges)
{
    // The two names that count stand in different rows, so the result must gather over the whole
    // macro and not just its first row.
    const TMacroRows rows {{"@Loa", "", "pos", "@Str", "", "", ""}, {"", "", "jmp", "", "", "@Err", "x@Tim"}};
    const auto used = UsedMacroFields(rows);
    // Column 0 is not looked at, nor "x@Tim": the name must stand from the second character on.
    EXPECT_EQ(used, (std::array<bool, MacroField::Count> {false, true, false, false, false, false, true}));

    const STKEYRANGE sta = MacroKeyRange(MacroField::Sta, QString());
    const STKEYRANGE err = MacroKeyRange(MacroField::Err, QString());
    EXPECT_EQ(double(sta.Max), 1023);
    EXPECT_EQ(double(err.Max), 1023);
    EXPECT_STREQ(err.title, "tag");
    EXPECT_STREQ(MacroKeyRange(MacroField::Loa, QStringLiteral("N")).unit, "N");
    // The decimals field may hold this mark for hexadecimal entry in place of a number of places.
    EXPECT_EQ(MacroKeyRange(MacroField::Pio, QString()).decimals, KEYRANGE_HEX);
    EXPECT_DOUBLE_EQ(double(MacroKeyRange(MacroField::Str, QString()).Min), -999.99);
}

TEST(Macro, FilesAreReadSortedAndInsertedWithTheMacroMark)
{
    TVocabularyFolder folder;
    // The file that sorts last is written first, so the expected order can't come from the order
    // of creation.
    WriteTextFile(folder.File(QStringLiteral("Macro/b.dmc")), "x\r\n");
    WriteTextFile(folder.File(QStringLiteral("Macro/A.dmc")),
                  ",@Sta,speed,@Spd,down,,\"go down\"\r\n,,wait,#10,,,\r\n,,jmp,,,@Err,\r\n");
    WriteTextFile(folder.File(QStringLiteral("Macro/note.txt")), "x\r\n");
    const QStringList files = MacroFiles(folder.File(QStringLiteral("Macro")));
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("/A.dmc")));
    EXPECT_TRUE(ReadMacroFile(folder.File(QStringLiteral("Macro/none.dmc"))).isEmpty());

    TMacroRows rows = ReadMacroFile(files[0]);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][Comment], QStringLiteral("go down"));
    std::array<QString, MacroField::Count> values;
    values[MacroField::Spd] = QStringLiteral("20");
    values[MacroField::Sta] = QStringLiteral("3");
    values[MacroField::Err] = QStringLiteral("9");
    FillMacroRows(rows, values);

    TProgramEditorModel m;
    // Each opcode names its starting row, which makes the shifts below readable.
    for (int r = FirstDataRow; r <= LastDataRow; ++r)
        m.SetCell(r, Opcode, QStringLiteral("op%1").arg(r));
    // Three rows go in at 10, so op10 moves to 13 and op125 to 128, while op126 to op128 are
    // pushed out.
    InsertMacroRows(m, 10, rows);
    EXPECT_EQ(m.Cell(10, Tag), QStringLiteral("3"));
    EXPECT_EQ(m.Cell(10, Operand1), QStringLiteral("#20"));
    EXPECT_EQ(m.Cell(11, Opcode), QStringLiteral("wait"));
    EXPECT_EQ(m.Cell(12, JumpTag), QStringLiteral("9"));
    EXPECT_EQ(m.Cell(13, Opcode), QStringLiteral("op10"));
    EXPECT_EQ(m.Cell(128, Opcode), QStringLiteral("op125"));
    for (int r = 10; r <= 12; ++r)
        EXPECT_EQ(m.Mark(r), EditorRowMark::Macro);
    EXPECT_TRUE(m.Modified());

    // The undo copy is the last Insert's: two empty rows opened, the macro rows not yet in.
    m.Undo();
    EXPECT_TRUE(ProgramRowEmpty(m, 10));
    EXPECT_TRUE(ProgramRowEmpty(m, 11));
    // With two rows opened, op10 stands at 10 + 2 = 12 and op126 at the last row.
    EXPECT_EQ(m.Cell(12, Opcode), QStringLiteral("op10"));
    EXPECT_EQ(m.Cell(128, Opcode), QStringLiteral("op126"));

    // At row 127 only two rows fit.
    TProgramEditorModel end;
    // The third row, the jump, has no place after 128 and is dropped; the first two still go in.
    InsertMacroRows(end, 127, rows);
    EXPECT_EQ(end.Cell(127, Tag), QStringLiteral("3"));
    EXPECT_EQ(end.Cell(128, Opcode), QStringLiteral("wait"));
}

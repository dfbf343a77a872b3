// The editor's rows without a window: row commands, the Delete key and the tag keypad, the
// selection, the undo copy, the clipboard commands, the modified flag, files, the Forms.din
// section, the drawing plan and the print-out's rows.
#include "ProgramEditor.h"
#include "PrintLayout.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

using namespace ProgramGrid;

namespace {

// Row r holds "tag r" in column 1 and "op r" in column 2.
void Number(TProgramEditorModel &m)
{
    // Overwrites the tag and opcode of each row, so calling it again renumbers a used model; other
    // columns keep their contents. The flag is cleared last, so that a later Modified() is due to
    // the command under test.
    for (int r = FirstDataRow; r <= LastDataRow; ++r) {
        m.SetCell(r, Tag, QString::number(r));
        m.SetCell(r, Opcode, QStringLiteral("op%1").arg(r));
    }
    m.SetModified(false);
}

QString Op(const TProgramEditorModel &m, int r) { return m.Cell(r, Opcode); }

// A drag over the step cells from one row to another, as the grid reports it.
void Drag(TProgramEditorModel &m, int from, int to)
{
    // The press sets the anchor row, each cell change extends the range and the release finishes
    // it, so the order of these calls matters.
    m.MousePress(from, Step);
    const int step = from < to ? 1 : -1;
    // Starts one row past the anchor and includes the last row, because the stop value lies one
    // step beyond it. Drag(20, 12) reports rows 19 down to 12. With equal rows the loop does not
    // run, which leaves a plain click.
    for (int r = from + step; r != to + step; r += step)
        m.CurrentCellChanged(r, Tag);
    m.MouseRelease();
}

} // namespace

TEST(EditorRows, RowCommandsAtTheEdgesAndInTheMiddle)
{
    TProgramEditorModel m;
    Number(m);
    // The grid has a fixed 128 rows and nothing lies below the last, so its contents have nowhere
    // to go and the row above must not move.
    m.InsertRow(128);
    EXPECT_TRUE(ProgramRowEmpty(m, 128)) << "Insert on row 128 only empties it";
    EXPECT_EQ(Op(m, 127), QStringLiteral("op127"));
    EXPECT_TRUE(m.Modified());

    Number(m);
    m.DeleteRow(128);
    EXPECT_TRUE(ProgramRowEmpty(m, 128));
    EXPECT_EQ(Op(m, 127), QStringLiteral("op127"));

    Number(m);
    // Rows from 10 on move down by one: op10 lands on row 11, op127 on row 128, and the old last
    // row drops out.
    m.InsertRow(10);
    EXPECT_TRUE(ProgramRowEmpty(m, 10));
    EXPECT_EQ(Op(m, 11), QStringLiteral("op10"));
    EXPECT_EQ(Op(m, 128), QStringLiteral("op127"));

    Number(m);
    // The reverse of an insert: the rows below move up by one, and an empty row comes in at 128.
    m.DeleteRow(10);
    EXPECT_EQ(Op(m, 10), QStringLiteral("op11"));
    EXPECT_EQ(Op(m, 127), QStringLiteral("op128"));
    EXPECT_TRUE(ProgramRowEmpty(m, 128));

    Number(m);
    // Clearing shifts nothing, so row 6 keeps its own step.
    m.ClearRow(5);
    EXPECT_TRUE(ProgramRowEmpty(m, 5));
    EXPECT_EQ(Op(m, 6), QStringLiteral("op6"));
    EXPECT_TRUE(m.Modified());

    // ClearRow has just set the flag. It is reset here so that the next check can tell what
    // opening the menu does.
    m.SetModified(false);
    EXPECT_FALSE(m.RowMenuOpened(6));
    EXPECT_TRUE(m.Modified()) << "opening the row menu sets modified";
}

TEST(EditorRows, RemarkDeleteKeyAndTagKeypad)
{
    struct Case {
        const char *tag;
        bool remarkOn;
        const char *expect;
    };
    // A tag cell holds the tag number plus 32768 when the row is a remark: 5 becomes 32773 and
    // goes back to 5. Text that is no number counts as 0, so "abc" becomes 32768. Switching a bare
    // remark off leaves "0", not an empty cell.
    const Case remarks[] = {
        {"", true, "32768"}, {"32768", false, "0"}, {"5", true, "32773"}, {"32773", false, "5"}, {"abc", true, "32768"},
    };
    for (const Case &c : remarks) {
        TProgramEditorModel m;
        m.SetCell(3, Tag, QString::fromLatin1(c.tag));
        m.SetRemark(3, c.remarkOn);
        EXPECT_EQ(m.Cell(3, Tag), QString::fromLatin1(c.expect)) << c.tag;
        EXPECT_EQ(m.RowIsRemark(3), c.remarkOn) << c.tag;
    }

    TProgramEditorModel m;
    // 32773 is a remark with tag 5, and row 3 below gets a plain tag. The Delete key treats the
    // two differently in the tag column.
    m.SetCell(2, Tag, QStringLiteral("32773"));
    m.SetCell(2, Opcode, QStringLiteral("end"));
    m.SetCell(2, JumpTag, QStringLiteral("9"));
    m.SetCell(3, Tag, QStringLiteral("7"));
    m.DeleteKey(2, Tag);
    EXPECT_EQ(m.Cell(2, Tag), QStringLiteral("32768")) << "the tag number goes, the remark stays";
    EXPECT_TRUE(m.Modified()) << "the Delete key sets modified";
    m.DeleteKey(3, Tag);
    EXPECT_EQ(m.Cell(3, Tag), QStringLiteral("7")) << "a plain row keeps its tag cell";
    // Outside the tag column the key simply empties the cell, on a remark row too.
    m.DeleteKey(2, Opcode);
    EXPECT_EQ(m.Cell(2, Opcode), QString());

    m.SetModified(false);
    // The keypad starts from the tag number without the remark part, so the bare 32768 left above
    // is offered as 0.
    EXPECT_EQ(m.TagKeypadInitial(2, Tag), QStringLiteral("0"));
    m.WriteTagKeypad(2, Tag, QStringLiteral("12"));
    m.WriteTagKeypad(2, JumpTag, QStringLiteral("4"));
    // The typed number goes in beneath the remark part, 32768 + 12 = 32780, so the row stays a
    // remark. A jump tag has no such part and is stored as typed.
    EXPECT_EQ(m.Cell(2, Tag), QStringLiteral("32780"));
    EXPECT_EQ(m.Cell(2, JumpTag), QStringLiteral("4"));
    EXPECT_EQ(m.TagKeypadInitial(2, Tag), QStringLiteral("12"));
    EXPECT_TRUE(m.Modified()) << "the tag keypad sets modified";
    m.WriteTagKeypad(3, Tag, QStringLiteral("8"));
    EXPECT_EQ(m.Cell(3, Tag), QStringLiteral("8"));
    m.WriteTagKeypad(3, Tag, QString());
    EXPECT_EQ(m.Cell(3, Tag), QStringLiteral("8")) << "a cancelled keypad changes nothing";

    // An immediate from the keypad keeps "." as its point whatever the user's separator.
    m.WriteImmediate(4, Operand1, QStringLiteral("12,5"));
    // The keypad delivers the bare number. The "#" is put in front when it is stored, and the
    // comma becomes a point, the form the other programs here use for immediates.
    EXPECT_EQ(m.Cell(4, Operand1), QStringLiteral("#12.5"));
    m.WriteImmediate(4, Operand1, QString());
    EXPECT_EQ(m.Cell(4, Operand1), QStringLiteral("#12.5")) << "a cancelled keypad changes nothing";
}

TEST(EditorRows, SelectionByMouseAndShift)
{
    TProgramEditorModel m;
    // Dragged upwards on purpose: SelectedRows must still give the smaller row first.
    Drag(m, 20, 12);
    int first = 0, last = 0;
    ASSERT_TRUE(m.SelectedRows(first, last));
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, 20);
    EXPECT_EQ(m.SelectionState(), EditorSelection::Finished);
    // The next cell selection clears a finished one.
    m.CurrentCellChanged(30, Opcode);
    EXPECT_EQ(m.SelectionState(), EditorSelection::None);

    m.MousePress(7, Step);
    m.MouseRelease();
    EXPECT_EQ(m.SelectionState(), EditorSelection::None) << "a plain click selects nothing";
    EXPECT_EQ(m.Copy(), QString()) << "Copy then does nothing";

    m.MousePress(7, Step);
    // The cell change stays on the anchor row, so the selection remains merely started. A
    // different row is needed before it covers anything.
    m.CurrentCellChanged(7, Tag);
    EXPECT_EQ(m.SelectionState(), EditorSelection::Started) << "column 1 of the anchor row is no move";
    m.MouseRelease();

    // Shift does what the mouse button does: pressing it fixes row 4 as the anchor, the cell
    // changes extend the range, and letting go finishes it.
    m.ShiftDown(4);
    m.CurrentCellChanged(5, Tag);
    m.CurrentCellChanged(6, Tag);
    m.ShiftUp();
    ASSERT_TRUE(m.SelectedRows(first, last));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 6);
}

TEST(EditorRows, UndoKeepsOneCopy)
{
    TProgramEditorModel m;
    // SetCell takes no undo copy of its own, so the Undo that follows falls back to the empty rows
    // the model began with.
    m.SetCell(1, Opcode, QStringLiteral("home"));
    m.Undo();
    EXPECT_TRUE(ProgramRowEmpty(m, 1)) << "Undo before any copy gives empty rows";

    m.SetCell(1, Opcode, QStringLiteral("home"));
    // ClearRow saves the rows before it changes them, which is why Undo brings "home" back.
    m.ClearRow(1);
    m.Undo();
    EXPECT_EQ(Op(m, 1), QStringLiteral("home"));
    m.SetCell(1, Opcode, QStringLiteral("end"));
    // Undo neither uses up the copy nor swaps it with the current rows. The edit to "end" made no
    // copy, so the same "home" returns.
    m.Undo();
    EXPECT_EQ(Op(m, 1), QStringLiteral("home")) << "a second Undo restores the same copy";
}

TEST(EditorRows, CommentsAreCutToTheCommentLength)
{
    TVocabularyFolder folder;
    TProgramEditorModel m;
    const QString fifty(50, QLatin1Char('c'));
    m.SetCell(1, Comment, fifty);
    EXPECT_EQ(m.Cell(1, Comment).size(), 40);
    const QString path = folder.File(QStringLiteral("Cut.dpg"));
    ASSERT_TRUE(m.Save(path, TProgramFileHeader()));
    TProgramEditorModel back;
    // The reader allows 100 characters and is told so before Open. The 40 that come back therefore
    // show what the file holds, not a second cut on reading.
    back.SetCommentLength(100);
    ASSERT_TRUE(back.Open(path, nullptr));
    EXPECT_EQ(back.Cell(1, Comment), QString(40, QLatin1Char('c'))) << "saved as cut";

    // A shorter length set later cuts what is held; pasted comments are cut too.
    back.SetCommentLength(10);
    EXPECT_EQ(back.Cell(1, Comment).size(), 10);
    // After the header line each line has seven fields in column order, and the comment is the
    // last. Its 50 characters must shrink to the 10 set just before.
    back.Paste(QStringLiteral("VMKProgramData\r\n,1,end,,,,") + fifty + QStringLiteral("\r\n"), 2, false);
    EXPECT_EQ(back.Cell(2, Comment).size(), 10);
}

TEST(EditorRows, CopyCutPasteAndInsert)
{
    TProgramEditorModel m;
    Number(m);
    Drag(m, 3, 5);
    const QString text = m.Copy();
    ASSERT_TRUE(text.startsWith(QStringLiteral("VMKProgramData\r\n")));
    EXPECT_EQ(m.SelectionState(), EditorSelection::None);
    // The last argument chooses inserting over overwriting. The result lists the rows written,
    // here the three that the copied rows 3 to 5 now occupy.
    const QVector<int> written = m.Paste(text, 10, true);
    EXPECT_EQ(written, (QVector<int> {10, 11, 12}));
    for (int r = 10; r <= 12; ++r) {
        // Row 10 holds what was on row 3, so the source lies 7 rows back.
        EXPECT_EQ(Op(m, r), QStringLiteral("op%1").arg(r - 7));
        EXPECT_EQ(m.Mark(r), EditorRowMark::Inserted);
    }
    EXPECT_EQ(Op(m, 13), QStringLiteral("op10"));
    // Three inserted rows push op125 to the last row, and the three steps below it drop out.
    EXPECT_EQ(Op(m, 128), QStringLiteral("op125"));
    EXPECT_EQ(m.Mark(13), EditorRowMark::None);
    EXPECT_TRUE(m.Modified());
    m.CurrentCellChanged(40, Opcode);
    EXPECT_EQ(m.Mark(10), EditorRowMark::None) << "marks go at the next cell selection";

    // Paste overwrites and marks; a text without the header does nothing but the undo copy.
    m.Paste(text, 127, false);
    EXPECT_EQ(Op(m, 127), QStringLiteral("op3"));
    EXPECT_EQ(Op(m, 128), QStringLiteral("op4"));
    EXPECT_EQ(m.Mark(128), EditorRowMark::Pasted);
    m.SetModified(false);
    EXPECT_TRUE(m.Paste(QStringLiteral("rows\r\n,1,end,,,,\r\n"), 1, false).isEmpty());
    EXPECT_FALSE(m.Modified());

    // Cutting every row empties the grid, puts 128 rows on the clipboard and sets modified.
    Number(m);
    Drag(m, 1, 128);
    const QString all = m.Cut();
    // 128 rows and the header line.
    EXPECT_EQ(ProgramTextLines(all).size(), 129);
    for (int r = FirstDataRow; r <= LastDataRow; ++r)
        ASSERT_TRUE(ProgramRowEmpty(m, r)) << r;
    EXPECT_TRUE(m.Modified()) << "Cut sets modified";
    m.Undo();
    EXPECT_EQ(Op(m, 77), QStringLiteral("op77"));
}

TEST(EditorRows, OpenAndSaveKeepTheModifiedFlagTrue)
{
    TVocabularyFolder folder;
    TProgramEditorModel m;
    m.SetCell(1, Opcode, QStringLiteral("home"));
    m.SetModified(true);
    // A folder stands where the file would go.
    const QString blocked = folder.File(QStringLiteral("Blocked.dpg"));
    // A directory with the file's own name makes writing fail on any platform, without touching
    // access rights.
    QDir().mkpath(blocked);
    EXPECT_FALSE(m.Save(blocked, TProgramFileHeader()));
    EXPECT_TRUE(m.Modified()) << "a failed save keeps the user's work marked";
    const QString good = folder.File(QStringLiteral("Good.dpg"));
    EXPECT_TRUE(m.Save(good, TProgramFileHeader()));
    EXPECT_FALSE(m.Modified());

    // The flag is raised first to show that a refused file does not lower it. The heading is
    // wrong, so the rows must stay as they were.
    m.SetModified(true);
    WriteTextFile(folder.File(QStringLiteral("Wrong.dpg")), "<Something else>\r\n");
    EXPECT_FALSE(m.Open(folder.File(QStringLiteral("Wrong.dpg")), nullptr));
    EXPECT_TRUE(m.Modified());
    EXPECT_EQ(Op(m, 1), QStringLiteral("home"));

    // A short file changed rows: modified, even from a clean editor.
    m.SetModified(false);
    // One row follows a valid header. Open reports failure but has already taken that row, so the
    // editor no longer matches a file and has to count as modified.
    WriteTextFile(folder.File(QStringLiteral("Short.dpg")), "<SP_Program_Header>\r\n1,0,T1\r\n,,end,,,,\r\n");
    EXPECT_FALSE(m.Open(folder.File(QStringLiteral("Short.dpg")), nullptr));
    EXPECT_EQ(Op(m, 1), QStringLiteral("end"));
    EXPECT_TRUE(m.Modified());
    m.Undo();
    EXPECT_EQ(Op(m, 1), QStringLiteral("home")) << "Open takes an undo copy";

    m.SetModified(true);
    // A complete load leaves the editor equal to the file, so the flag raised above is lowered.
    EXPECT_TRUE(m.Open(good, nullptr));
    EXPECT_FALSE(m.Modified());
}

// The plain name comes first, then _1, _2 and so on, and the lowest free one is taken. With CProg
// and CProg_2 in use the gap at _1 is filled, and when CProg alone is free it is used again.
TEST(EditorRows, FormsSectionIsTheFirstFreeName)
{
    EXPECT_EQ(EditorFormsSection({}), QStringLiteral("CProg"));
    EXPECT_EQ(EditorFormsSection({QStringLiteral("CProg")}), QStringLiteral("CProg_1"));
    EXPECT_EQ(EditorFormsSection({QStringLiteral("CProg_1")}), QStringLiteral("CProg"));
    EXPECT_EQ(EditorFormsSection({QStringLiteral("CProg"), QStringLiteral("CProg_2")}), QStringLiteral("CProg_1"));
}

TEST(EditorRows, DrawingPlan)
{
    TProgramEditorModel m;
    const TCellColours colours;
    // Rows 4 to 6 cover the tag texts: a remark with tag 5, letters that count as 0, and a remark
    // without a number, which shows no text but is still bold.
    m.SetCell(4, Tag, QStringLiteral("32773"));
    m.SetCell(4, JumpTag, QStringLiteral("9"));
    m.SetCell(5, Tag, QStringLiteral("abc"));
    m.SetCell(6, Tag, QStringLiteral("32768"));
    m.SetMark(1, EditorRowMark::Inserted);
    m.SetMark(2, EditorRowMark::Pasted);
    m.SetMark(3, EditorRowMark::Macro);

    struct Case {
        int row, column;
        uint32_t background;
        const char *text;
        bool bold;
        bool centred;
    };
    // Bold stands for a remark row and applies to the row's other cells as well, so the jump tag
    // on row 4 is bold too. Fixed cells are centred and keep their own background even on a marked
    // row.
    const Case cases[] = {
        {0, Opcode, colours.fixed, "Ope.code", false, true},
        {1, Step, colours.fixed, "1", false, true},
        {1, Opcode, EditorColour::Inserted, "", false, false},
        {2, Opcode, EditorColour::Pasted, "", false, false},
        {3, Opcode, EditorColour::Macro, "", false, false},
        {4, Tag, colours.grid, "tag5", true, false},
        {4, JumpTag, colours.grid, "tag9", true, false},
        {5, Tag, colours.grid, "", false, false},
        {6, Tag, colours.grid, "", true, false},
    };
    for (const Case &c : cases) {
        const TCellPlan p = PlanCell(m, c.row, c.column, colours);
        EXPECT_EQ(p.background, c.background) << c.row << "," << c.column;
        EXPECT_EQ(p.text, QString::fromLatin1(c.text)) << c.row << "," << c.column;
        EXPECT_EQ(p.bold, c.bold) << c.row << "," << c.column;
        EXPECT_EQ(p.centred, c.centred) << c.row << "," << c.column;
        // The font colour follows from the same remark state as bold, so the table needs no column
        // for it.
        EXPECT_EQ(p.fontColour, c.bold ? EditorColour::Remark : colours.font);
    }
    EXPECT_FALSE(m.RowIsRemark(5)) << "letters count as 0";

    // Later layers win: selection over a mark, the error cell over the selection, the executing
    // step over everything but fixed cells.
    Drag(m, 1, 2);
    EXPECT_EQ(PlanCell(m, 1, Opcode, colours).background, EditorColour::Selected);
    EXPECT_EQ(PlanCell(m, 1, Step, colours).background, colours.fixed);
    // MakeCell packs row and column into one number, and 0 means that no cell is in error, as the
    // last check of this test shows.
    m.Code().SetErrorCell(TProgCode::MakeCell(1, Opcode));
    EXPECT_EQ(PlanCell(m, 1, Opcode, colours).background, EditorColour::ErrorCell);
    EXPECT_EQ(PlanCell(m, 1, Tag, colours).background, EditorColour::Selected);
    // The two extra arguments are the executing row and whether tag trace is on, which picks the
    // colour of that row.
    EXPECT_EQ(PlanCell(m, 1, Opcode, colours, 1, false).background, EditorColour::Executing);
    EXPECT_EQ(PlanCell(m, 1, Opcode, colours, 1, true).background, EditorColour::TagTrace);
    EXPECT_EQ(PlanCell(m, 1, Step, colours, 1, true).background, colours.fixed);
    // A cell selection clears the error cell.
    m.CurrentCellChanged(50, Opcode);
    EXPECT_EQ(m.Code().ErrorCell(), 0u);
}

TEST(EditorRows, PrintRowsListRemarksAndTags)
{
    TProgramEditorModel m;
    m.SetCell(1, Tag, QStringLiteral("3"));
    m.SetCell(1, Opcode, QStringLiteral("home"));
    // 32770 is a remark with tag 2. The print-out shows it as "// 2" in the step column and "tag2"
    // in the tag column, without the raw number.
    m.SetCell(2, Tag, QStringLiteral("32770"));
    m.SetCell(2, Opcode, QStringLiteral("jmp"));
    m.SetCell(2, JumpTag, QStringLiteral("3"));
    m.SetCell(2, Comment, QStringLiteral("back"));
    m.SetCell(7, Opcode, QStringLiteral("end"));
    EXPECT_EQ(m.LastOpcodeRow(), 7);
    EXPECT_EQ(PrintRowTexts(m, 1), (QStringList {"1", "tag3", "home", "", "", "", ""}));
    EXPECT_EQ(PrintRowTexts(m, 2), (QStringList {"// 2", "tag2", "jmp", "", "", "tag3", "back"}));
    // A row without a step still prints its number, so the listing has no holes before the last
    // opcode.
    EXPECT_EQ(PrintRowTexts(m, 4), (QStringList {"4", "", "", "", "", "", ""}));
}

TEST(EditorRows, MovedRowSetsModified)
{
    TProgramEditorModel m;
    Number(m);
    // The row is taken out and put in again, not swapped: rows 3 to 5 move up by one, which leaves
    // op3 on row 2. Moving it back restores the first order.
    m.MoveRow(2, 5);
    EXPECT_EQ(Op(m, 5), QStringLiteral("op2"));
    EXPECT_EQ(Op(m, 2), QStringLiteral("op3"));
    EXPECT_TRUE(m.Modified());
    m.MoveRow(5, 2);
    EXPECT_EQ(Op(m, 2), QStringLiteral("op2"));
}

namespace {
// A page that keeps the texts drawn on it.
class TTextPage : public IPrintSurface {
public:
    bool ChoosePrinter() override { return true; }
    int DpiX() override { return 300; }
    int DpiY() override { return 300; }
    bool BeginDocument(const QString &, int) override { return true; }
    void EndDocument() override {}
    void NewPage() override { ++pages; }
    int PageWidth() override { return 2400; }
    int PageHeight() override { return 3400; }
    // Points become pixels at 300 dots per inch and 72 points per inch: 12 points give 50.
    // Multiplying first matters, because 300 / 72 in whole numbers is 4 and would give 48.
    void SetFont(const QString &, int points, uint8_t) override { height_ = points * 300 / 72; }
    int FontHeight() override { return height_; }
    // Each character counts as half the font height, so layout sums do not depend on installed
    // fonts: four characters at height 50 are 100 wide.
    int TextWidth(const QString &text) override { return int(text.size()) * height_ / 2; }
    // Positions are ignored. The tests look at which texts were drawn, not where.
    void DrawText(int, int, const QString &text) override { texts << text; }
    void DrawLine(uint32_t, int, int, int, int, int) override { ++rules; }
    QStringList texts;
    int pages = 0, rules = 0;

private:
    int height_ = 40;
};
}

TEST(EditorRows, PrintOutListsRowsUpToTheLastOpcode)
{
    TVocabularyFolder folder;
    TProgramEditorModel m;
    m.SetCell(1, Opcode, QStringLiteral("home"));
    m.SetCell(3, Tag, QStringLiteral("32771"));
    m.SetCell(3, Opcode, QStringLiteral("nop"));
    m.SetCell(7, Opcode, QStringLiteral("end"));
    // This row lies past the last opcode, so its comment must not reach the paper although the row
    // is not empty.
    m.SetCell(9, Comment, QStringLiteral("after the end"));
    // The page is declared outside the block below, so the texts it collected can still be read
    // once the layout object is gone.
    TTextPage page;
    {
        TPrintLayout print(page);
        ASSERT_TRUE(print.BeginDoc(QStringLiteral("Program"), 0));
        PrintProgramRows(print, m, QStringLiteral("Editor1"), QStringLiteral("Tool type:"), QStringLiteral("TOOL-A"),
                         QStringLiteral("The printing date : 2026/12/17"));
        print.EndDoc();
    }
    // contains() compares whole texts of single draw calls, so "1" is not satisfied by the date.
    // Rows 2 and 4 to 6 are empty but still listed by number.
    for (const char *text : {"Program", "The printing date : 2026/12/17", "Editor1", "Tool type:", "TOOL-A", "Ope.code",
                             "1", "2", "// 3", "tag3", "4", "5", "6", "7", "end"})
        EXPECT_TRUE(page.texts.contains(QLatin1String(text))) << text;
    EXPECT_FALSE(page.texts.contains(QStringLiteral("8")));
    EXPECT_FALSE(page.texts.contains(QStringLiteral("after the end")));
    EXPECT_EQ(page.rules, 2);
}

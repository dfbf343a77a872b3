// Program files, comment files and the clipboard text.
#include "ProgramFiles.h"
#include "ProgramTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A program with a cell of every kind a file must carry.
void SampleRows(TProgramRows &rows)
{
    // The step numbers are set as cells because a saved line begins with the text of its Step
    // cell, not with the row's position. Without this loop the lines would start with a comma.
    for (int r = 1; r <= 128; ++r)
        rows.SetCell(r, ProgramGrid::Step, QString::number(r));
    // Each string fills one row from row 1 down, with bars between the tag, the opcode, two
    // operands and the jump tag. "32770|speed|#12.50|down|" so becomes row 2 with an empty jump
    // tag.
    FillRows(rows, {"1|home|#50.00||", "32770|speed|#12.50|down|", "|jmp_ge|load|#20.25|1", "|end|||"});
    // The comments differ in what they ask of the writer. A comma or outer blanks put the text in
    // quotes, and an inner quote is doubled as well.
    rows.SetCell(1, ProgramGrid::Comment, QStringLiteral("start, then wait"));
    rows.SetCell(2, ProgramGrid::Comment, QStringLiteral("say \"slow\""));
    rows.SetCell(3, ProgramGrid::Comment, QStringLiteral(" padded "));
    rows.SetCell(4, ProgramGrid::Comment, QStringLiteral("plain"));
    // Row 9 has a comment but no opcode, so a writer or reader that skips empty steps would lose
    // this text and fail the comparison.
    rows.SetCell(9, ProgramGrid::Comment, QStringLiteral("comment of an empty step"));
}

// Compares all 128 rows, counted from 1, and every column from 0. ASSERT_EQ leaves only this
// helper at the first difference, which avoids a flood of messages; the calling test carries on
// after it.
void ExpectSameCells(const IProgramRows &a, const IProgramRows &b)
{
    for (int r = 1; r <= 128; ++r)
        for (int c = 0; c < ProgramGrid::Columns; ++c)
            ASSERT_EQ(a.Cell(r, c), b.Cell(r, c)) << "row " << r << " column " << c;
}

// Checks the written bytes first and the loaded cells second, then saves the loaded grid again.
// The last step finds a loss that a lenient reader would hide, such as dropped quotes.
TEST(ProgramFiles, ProgramFileRoundTripsByteForByte)
{
    QTemporaryDir dir;
    TProgramRows rows;
    SampleRows(rows);
    TProgramFileHeader header;
    header.unitIndex = 3;
    header.programIndex = 4;
    header.toolTypeName = QStringLiteral("TOOL-A");
    const QString path = dir.filePath(QStringLiteral("A.dpg"));
    ASSERT_TRUE(SaveProgramFile(path, rows, header));
    const QByteArray bytes = ReadTextFile(path);
    const QList<QByteArray> lines = bytes.split('\n');
    // The marker, the header line and 128 rows make the 130 lines, and split adds the empty piece
    // behind the last LF. Splitting at LF alone leaves the CR on each piece, so the expected texts
    // below end in \r. The ASSERT also guards the indexing that follows.
    ASSERT_EQ(lines.size(), 131);               // 130 lines, each ended by CR LF
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 130);
    EXPECT_EQ(lines[0], "<SP_Program_Header>\r");
    EXPECT_EQ(lines[1], "3,4,TOOL-A\r");        // a plain name as it always was
    EXPECT_EQ(lines[2], "1,1,home,#50.00,,,\"start, then wait\"\r");
    EXPECT_EQ(lines[3], "2,32770,speed,#12.50,down,,\"say \"\"slow\"\"\"\r");
    EXPECT_EQ(lines[4], "3,,jmp_ge,load,#20.25,1,\" padded \"\r");
    EXPECT_EQ(lines[6], "5,,,,,,\r");           // an empty step: its number and six commas
    // The 5 passed here picks the row but is not written: this grid has no step numbers, so the
    // line starts with an empty field. Seven fields always need six commas.
    TProgramRows numberless;
    EXPECT_EQ(ProgramRowLine(numberless, 5), QStringLiteral(",,,,,,"));

    TProgramRows back;
    TProgramFileHeader readHeader;
    ASSERT_TRUE(LoadProgramFile(path, back, &readHeader));
    // The one save above wrote A.dpc beside A.dpg. Loading it over the same grid lays its comments
    // on those already read, so the comparison below also shows that the two files agree. The
    // header may be null when nobody needs it.
    ASSERT_TRUE(LoadProgramFile(dir.filePath(QStringLiteral("A.dpc")), back, nullptr));
    ExpectSameCells(rows, back);
    EXPECT_EQ(readHeader.programIndex, 4);
    EXPECT_EQ(readHeader.toolTypeName, QStringLiteral("TOOL-A"));
    // Saved under a second name so that both generations exist side by side, for the program file
    // and for its comment file.
    const QString again = dir.filePath(QStringLiteral("B.dpg"));
    ASSERT_TRUE(SaveProgramFile(again, back, header));
    EXPECT_EQ(ReadTextFile(again), bytes);
    EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("B.dpc"))), ReadTextFile(dir.filePath(QStringLiteral("A.dpc"))));
}

// The name is quoted only when it needs it: a blank, a comma or a quote brings quotes, a plain
// name stays bare, and an empty name leaves the field empty. A,"B" is written as "A,""B""" and
// must come back unchanged.
TEST(ProgramFiles, ToolTypeNameIsOneFieldOfLineTwo)
{
    QTemporaryDir dir;
    TProgramRows rows;
    const struct {
        const char *name, *line;
    } cases[] = {
        {"TYPE A", "-1,0,\"TYPE A\""},
        {"TOOL-A", "-1,0,TOOL-A"},
        {"", "-1,0,"},
        {"A,\"B\"", "-1,0,\"A,\"\"B\"\"\""},
    };
    for (const auto &c : cases) {
        // A new header for each case leaves unitIndex at its default, which is the -1 at the start
        // of every expected line.
        TProgramFileHeader header;
        header.programIndex = 0;
        header.toolTypeName = QString::fromUtf8(c.name);
        const QString path = dir.filePath(QStringLiteral("n.dpg"));
        ASSERT_TRUE(SaveProgramFile(path, rows, header));
        // value(1) gives an empty array when the file has fewer lines, so a bad save shows as a
        // failed comparison and not as an index out of range.
        const QList<QByteArray> lines = ReadTextFile(path).split('\n');
        EXPECT_EQ(lines.value(1), QByteArray(c.line) + "\r") << c.name;
        TProgramFileHeader back;
        // The old text must be replaced even by an empty name. Without it, the case with the empty
        // name would pass if the reader left the field alone.
        back.toolTypeName = QStringLiteral("stale");
        ASSERT_TRUE(LoadProgramFile(path, rows, &back));
        EXPECT_EQ(back.toolTypeName, header.toolTypeName) << c.name;
        EXPECT_EQ(back.programIndex, 0);
    }
}

TEST(ProgramFiles, ReadingFilesFromElsewhere)
{
    QTemporaryDir dir;
    // Another installation's file: LF line ends, blanks around cells, a program index that is
    // no number, extension in capitals.
    QByteArray text = "<SP_Program_Header>\n2,x,OLD-TOOL\n1, 5 ,home , #10 ,,, keep \n";
    // Rows 2 to 128 are added because a file with fewer rows makes the load report false, which
    // would hide what this test is about.
    for (int r = 2; r <= 128; ++r)
        text += QByteArray::number(r) + ",,,,,,\n";
    const QString path = dir.filePath(QStringLiteral("OLD.DPG"));
    WriteTextFile(path, text);
    TProgramRows rows;
    TProgramFileHeader header;
    ASSERT_TRUE(LoadProgramFile(path, rows, &header));
    // The "x" where the index should be gives -1 and does not make the load fail; the fields after
    // it are still read.
    EXPECT_EQ(header.programIndex, -1);
    EXPECT_EQ(header.toolTypeName, QStringLiteral("OLD-TOOL"));
    EXPECT_EQ(rows.Cell(1, 1), QStringLiteral("5"));
    EXPECT_EQ(rows.Cell(1, 3), QStringLiteral("#10"));
    EXPECT_EQ(rows.Cell(1, 6), QStringLiteral("keep"));   // an unquoted field ends at blanks
}

// Two kinds of failure give the same false. A file that is too short has already changed the grid
// and the header when the load returns, while a file refused for its name or first line has
// changed nothing.
TEST(ProgramFiles, ShortWrongAndForeignFiles)
{
    QTemporaryDir dir;
    TProgramRows before;
    FillRows(before, {"|nop|||", "|nop|||"});
    // One opcode in every row tells loaded rows from untouched ones: row 58 must show "new" and
    // row 59 still "old".
    for (int r = 1; r <= 128; ++r)
        before.SetCell(r, ProgramGrid::Opcode, QStringLiteral("old"));

    // 60 lines: 58 rows load, the rest keep their cells, and the load reports false.
    QByteArray shortFile = "<SP_Program_Header>\r\n-1,2,T\r\n";
    for (int r = 1; r <= 58; ++r)
        shortFile += QByteArray::number(r) + ",,new,,,,\r\n";
    WriteTextFile(dir.filePath(QStringLiteral("short.dpg")), shortFile);
    TProgramRows rows = before;
    TProgramFileHeader header;
    EXPECT_FALSE(LoadProgramFile(dir.filePath(QStringLiteral("short.dpg")), rows, &header));
    EXPECT_EQ(rows.Cell(58, ProgramGrid::Opcode), QStringLiteral("new"));
    EXPECT_EQ(rows.Cell(59, ProgramGrid::Opcode), QStringLiteral("old"));
    // The header was taken over although the load returned false, so a caller can't read false as
    // "nothing changed".
    EXPECT_EQ(header.programIndex, 2);

    // A wrong first line, another extension, a missing file: nothing changes.
    WriteTextFile(dir.filePath(QStringLiteral("wrong.dpg")), "<SP_Program_Comment>\r\n-1,2,T\r\n1,,new,,,,\r\n");
    // The first line must fit the extension: the marker of a program file is refused under .dpc,
    // just as the comment marker is under .dpg.
    WriteTextFile(dir.filePath(QStringLiteral("wrong.dpc")), "<SP_Program_Header>\r\nnew\r\n");
    // The content is the short program from above, of which 58 rows would load under .dpg, so only
    // the extension can keep the cells as they were.
    WriteTextFile(dir.filePath(QStringLiteral("other.txt")), shortFile);
    for (const char *name : {"wrong.dpg", "wrong.dpc", "other.txt", "missing.dpg"}) {
        TProgramRows r2 = before;
        TProgramFileHeader h2;
        // A preset name shows whether the reader clears the header before it has accepted the
        // file.
        h2.toolTypeName = QStringLiteral("kept");
        EXPECT_FALSE(LoadProgramFile(dir.filePath(QString::fromUtf8(name)), r2, &h2)) << name;
        EXPECT_EQ(h2.toolTypeName, QStringLiteral("kept")) << name;
        ExpectSameCells(r2, before);
    }
}

TEST(ProgramFiles, CommentFileFillsTheCommentColumnOnly)
{
    QTemporaryDir dir;
    QByteArray text = "<SP_Program_Comment>\r\n";
    // 200 lines are more than the grid has rows. The first 128 are used, the rest are ignored and
    // the load still succeeds. The comma shows that a whole line is one comment and is not split
    // into fields.
    for (int n = 1; n <= 200; ++n)
        text += "c" + QByteArray::number(n) + " with, comma\r\n";
    WriteTextFile(dir.filePath(QStringLiteral("x.DPC")), text);
    TProgramRows rows;
    // The opcode in row 1 is there to prove that a comment file leaves the other columns alone.
    FillRows(rows, {"|nop|||"});
    ASSERT_TRUE(LoadProgramFile(dir.filePath(QStringLiteral("x.DPC")), rows, nullptr));
    EXPECT_EQ(rows.Cell(1, ProgramGrid::Comment), QStringLiteral("c1 with, comma"));
    EXPECT_EQ(rows.Cell(128, ProgramGrid::Comment), QStringLiteral("c128 with, comma"));
    EXPECT_EQ(rows.Cell(1, ProgramGrid::Opcode), QStringLiteral("nop"));
}

TEST(ProgramFiles, WhichFilesASaveWrites)
{
    QTemporaryDir dir;
    TProgramRows rows;
    TProgramFileHeader header;
    // The given name is kept in its capitals, while the comment file beside it gets the extension
    // in small letters.
    ASSERT_TRUE(SaveProgramFile(dir.filePath(QStringLiteral("A.DPG")), rows, header));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("A.DPG"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("A.dpc"))));
    // A .dpc path saves the comments alone. The grid is empty, so an empty line follows the marker
    // directly: a row without comment keeps its line, which holds later comments at their rows.
    ASSERT_TRUE(SaveProgramFile(dir.filePath(QStringLiteral("B.dpc")), rows, header));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("B.dpg"))));
    EXPECT_TRUE(ReadTextFile(dir.filePath(QStringLiteral("B.dpc"))).startsWith("<SP_Program_Comment>\r\n\r\n"));
    // With any other extension only the comment file is written, and only the last part of the
    // name is replaced: C.v1.txt becomes C.v1.dpc.
    ASSERT_TRUE(SaveProgramFile(dir.filePath(QStringLiteral("C.v1.txt")), rows, header));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("C.v1.txt"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("C.v1.dpc"))));
    // A save does not create folders, so a path into a missing one fails.
    EXPECT_FALSE(SaveProgramFile(dir.filePath(QStringLiteral("no/such/D.dpg")), rows, header));
}

TEST(ProgramFiles, ClipboardCopyCutPasteInsert)
{
    TProgramRows rows;
    for (int r = 1; r <= 128; ++r) {
        rows.SetCell(r, ProgramGrid::Step, QString::number(r));
        // Tag and comment carry the row they started in, so after a move each cell tells where it
        // came from.
        rows.SetCell(r, ProgramGrid::Tag, QString::number(r));
        rows.SetCell(r, ProgramGrid::Comment, QStringLiteral("row %1").arg(r));
    }
    // The ends of the range may come in either order: 5 to 3 gives rows 3, 4 and 5 from the top
    // down, below a first line that marks the text as program rows.
    const QString text = ProgramClipboardText(rows, 5, 3);
    EXPECT_EQ(text, QStringLiteral("VMKProgramData\r\n3,3,,,,,\"row 3\"\r\n4,4,,,,,\"row 4\"\r\n5,5,,,,,\"row 5\"\r\n"));

    TProgramRows inserted = rows;
    // Inserting three rows at 10 moves the old row 10 to 13 and the old row 125 to 128. The old
    // rows 126 to 128 fall off the end. The result lists the rows that were filled.
    EXPECT_EQ(PasteProgramRows(inserted, text, 10, true), (QVector<int> {10, 11, 12}));
    EXPECT_EQ(inserted.Cell(10, ProgramGrid::Tag), QStringLiteral("3"));
    EXPECT_EQ(inserted.Cell(12, ProgramGrid::Comment), QStringLiteral("row 5"));
    EXPECT_EQ(inserted.Cell(13, ProgramGrid::Tag), QStringLiteral("10"));
    EXPECT_EQ(inserted.Cell(128, ProgramGrid::Tag), QStringLiteral("125"));
    EXPECT_EQ(inserted.Cell(13, ProgramGrid::Step), QStringLiteral("13"));  // step numbers stay

    // The last row without its line end is left out; cells are stripped; paste overwrites.
    TProgramRows pasted = rows;
    // The "x" in the first field is not used, since pasted rows keep the step numbers of their new
    // place.
    const QString cut = QStringLiteral("VMKProgramData\r\nx, 7 ,nop,,,, c \r\nx,8,end,,,,\r\nx,9,home,,,,");
    EXPECT_EQ(PasteProgramRows(pasted, cut, 127, false), (QVector<int> {127, 128}));
    EXPECT_EQ(pasted.Cell(127, ProgramGrid::Tag), QStringLiteral("7"));
    EXPECT_EQ(pasted.Cell(127, ProgramGrid::Comment), QStringLiteral("c"));
    EXPECT_EQ(pasted.Cell(128, ProgramGrid::Opcode), QStringLiteral("end"));
    // Pasting at 127 leaves room for two rows anyway, so it can't show why the third is missing.
    // At row 1 there is room, and row 3 still keeps its own tag.
    TProgramRows lastCut = rows;
    EXPECT_EQ(PasteProgramRows(lastCut, cut, 1, false).size(), 2);
    EXPECT_EQ(lastCut.Cell(3, ProgramGrid::Tag), QStringLiteral("3"));

    // Text that is not program rows does nothing.
    TProgramRows untouched = rows;
    // The second line would be a valid row; the wrong first line alone makes the paste return no
    // rows.
    EXPECT_TRUE(PasteProgramRows(untouched, QStringLiteral("hello\r\n1,2,nop,,,,\r\n"), 1, true).isEmpty());
    ExpectSameCells(untouched, rows);

    // Cutting every row empties the grid (step numbers stay) and gives 128 rows.
    TProgramRows all = rows;
    const QString everything = ProgramClipboardText(all, 1, 128);
    RemoveProgramRows(all, 1, 128);
    for (int r = 1; r <= 128; ++r)
        ASSERT_TRUE(ProgramRowEmpty(all, r) && all.Cell(r, ProgramGrid::Comment).isEmpty()) << r;
    // The marker and 128 rows make 129 lines. Unlike split, ProgramTextLines gives no empty piece
    // behind the last line end.
    EXPECT_EQ(ProgramTextLines(everything).size(), 129);
    TProgramRows middle = rows;
    // Removing rows 2 and 3 pulls the rest up by two, so row 2 shows 4, row 126 shows 128 and the
    // rows from 127 on are empty.
    RemoveProgramRows(middle, 2, 3);
    EXPECT_EQ(middle.Cell(2, ProgramGrid::Tag), QStringLiteral("4"));
    EXPECT_EQ(middle.Cell(126, ProgramGrid::Tag), QStringLiteral("128"));
    EXPECT_TRUE(middle.Cell(127, ProgramGrid::Tag).isEmpty());
}

TEST(ProgramFiles, ToolTypeFolderStaysDirectlyBelowProgram)
{
    // Characters such as slashes, colons and tabs each become one underscore. An empty name, "."
    // and ".." become "_" because they would name the Program folder itself or its parent; "..."
    // has no such meaning and stays.
    const struct {
        const char *name, *folder;
    } cases[] = {
        {"TOOL-A", "TOOL-A"}, {"TYPE A", "TYPE A"}, {"A/B", "A_B"}, {"A\\B", "A_B"}, {"..", "_"},
        {".", "_"},           {"", "_"},            {"a:b*c?", "a_b_c_"}, {"x\ty", "x_y"}, {"...", "..."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ProgramToolFolderName(QString::fromUtf8(c.name)), QString::fromUtf8(c.folder)) << c.name;
        const QString path = ProgramToolFolder(QStringLiteral("/base"), QString::fromUtf8(c.name));
        // cleanPath resolves dots before the parent is taken. A ".." left in the name would turn
        // /base/Program/.. into /base, whose parent is not /base/Program, and the check would
        // fail.
        EXPECT_EQ(QFileInfo(QDir::cleanPath(path)).path(), QStringLiteral("/base/Program")) << c.name;
    }
}
}

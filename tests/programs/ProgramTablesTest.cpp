// Program tables without a window: the cell layout, grids to and from the record, the .dpt file,
// the keypad limits of input.din, the send to ticked units with Cancel, and the print-out.
#include "PrintLayout.h"
#include "ProgramTables.h"
#include "ProgramTestSupport.h"
#include "Progress.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

namespace {

// Every list follows its own formula, so a value that lands in the wrong list or entry is noticed.
// Indexes start at 0 and entries at 1: entry 3 has n = 2 and holds Position 2.25, Speed 102, Load
// -3 and Home 0.02.
STPROGTABLE NumberedTable()
{
    STPROGTABLE t;
    for (int n = 0; n < PROGRAM_TABLE_ENTRIES; ++n) {
        t.Position[n] = float(n) + 0.25f;
        t.Speed[n] = float(100 + n);
        t.Load[n] = -float(n) * 1.5f;
        t.Home[n] = float(n) * 0.01f;
    }
    return t;
}

// Gives a reference into the grids, so the tests can both read a cell and spoil it. The entry must
// be 1 to 32: for any other the row is -1, which the cast to size_t turns into a huge index.
QString &ValueCell(TProgramTableGrids &g, int list, int entry)
{
    const TProgramTableCell c = ProgramTableCellOf(entry);
    return g[size_t(list)][size_t(c.row)][size_t(c.valueColumn)];
}

// Progress that cancels once a number of units have been stepped past.
class TCancelAfter : public TNoProgress {
public:
    explicit TCancelAfter(int steps) : steps_(steps) {}
    void StepProgress() override { ++stepped; }
    // The count is never set back, so once the limit is reached the answer stays true and one
    // object serves one send.
    bool Cancelled() override { return stepped >= steps_; }
    int stepped = 0;

private:
    int steps_;
};

} // namespace

TEST(ProgramTableCells, EntriesLieInColumnsOfEight)
{
    struct Case { int entry, row, label, value; };
    // Entries run down eight rows, then on to the next pair of columns. Entry 17 has 16 before it:
    // 16 / 8 = 2 full pairs, so its label is in column 4, its value in column 5, and its row is 0.
    const Case cases[] = {{1, 0, 0, 1}, {8, 7, 0, 1}, {9, 0, 2, 3}, {17, 0, 4, 5}, {24, 7, 4, 5}, {32, 7, 6, 7}};
    for (const Case &c : cases) {
        const TProgramTableCell cell = ProgramTableCellOf(c.entry);
        EXPECT_EQ(cell.row, c.row) << c.entry;
        EXPECT_EQ(cell.labelColumn, c.label) << c.entry;
        EXPECT_EQ(cell.valueColumn, c.value) << c.entry;
        EXPECT_EQ(ProgramTableEntryAt(c.row, c.value), c.entry);
        EXPECT_EQ(ProgramTableEntryAt(c.row, c.label), 0) << "a label cell is no entry";
    }
    // Entries outside 1 to 32 are answered with row -1. The way back uses 0 for "no entry", also
    // for a row or column beyond the grid, so callers must test before they index.
    for (int bad : {0, 33, -1})
        EXPECT_EQ(ProgramTableCellOf(bad).row, -1) << bad;
    EXPECT_EQ(ProgramTableEntryAt(8, 1), 0);
    EXPECT_EQ(ProgramTableEntryAt(0, 9), 0);
    // Fresh grids already have their labels but no values. The first index is the list, then come
    // row and column.
    const TProgramTableGrids empty = EmptyProgramTableGrids();
    EXPECT_EQ(empty[2][0][4], QStringLiteral("17"));
    EXPECT_EQ(empty[3][7][6], QStringLiteral("32"));
    EXPECT_TRUE(empty[0][0][1].isEmpty());
}

TEST(ProgramTableCells, GridsRoundTripWithTheirFormatsAndBadCellsAreZero)
{
    TProgramTableFormats f;
    f.stroke = QStringLiteral("%1.3f");
    f.speed = QStringLiteral("%1.1f");
    f.load = QStringLiteral("%1.2f");
    f.decimal = QLatin1Char(',');
    // The grids must start from the empty ones, as filling writes the values and leaves the labels
    // it finds.
    TProgramTableGrids g = EmptyProgramTableGrids();
    ProgramTableToGrids(NumberedTable(), g, f);
    EXPECT_EQ(ValueCell(g, ProgramTableList::Position, 3), QStringLiteral("2,250"));
    // Entry 17 has index 16, so its speed is 100 + 16, shown with one decimal and the comma of the
    // formats.
    EXPECT_EQ(ValueCell(g, ProgramTableList::Speed, 17), QStringLiteral("116,0"));
    EXPECT_EQ(ValueCell(g, ProgramTableList::Load, 3), QStringLiteral("-3,00"));
    EXPECT_EQ(ValueCell(g, ProgramTableList::Home, 32), QStringLiteral("0,310")) << "Home takes the stroke format";
    EXPECT_EQ(g[0][0][0], QStringLiteral("01")) << "labels stay";

    ValueCell(g, ProgramTableList::Speed, 5) = QStringLiteral("abc");
    ValueCell(g, ProgramTableList::Load, 6) = QString();
    // This text is a valid double but far above the largest float, so it needs a range check of
    // its own beside the check for text that is no number.
    ValueCell(g, ProgramTableList::Home, 7) = QStringLiteral("1e300");
    // The reader must be given the same decimal sign the grids were written with. Entry 5 in the
    // grid is index 4 in the record.
    const STPROGTABLE back = ProgramTableFromGrids(g, QLatin1Char(','));
    EXPECT_FLOAT_EQ(back.Position[2], 2.25f);
    EXPECT_FLOAT_EQ(back.Speed[16], 116.0f);
    EXPECT_EQ(back.Speed[4], 0.0f);
    EXPECT_EQ(back.Load[5], 0.0f);
    EXPECT_EQ(back.Home[6], 0.0f) << "a number no float holds";
    EXPECT_FLOAT_EQ(ProgramTableCellValue(QStringLiteral(" 1.5 ")), 1.5f);
}

TEST(ProgramTableFile, ReadsOnlyAFileOf512BytesWhoseValuesTheUnitCanHold)
{
    TempProgramFolder folder;
    const STPROGTABLE numbered = NumberedTable();
    // The file is the record's memory as it stands: four lists of 32 floats of 4 bytes, 4 * 32 * 4
    // = 512 bytes.
    QByteArray bytes(reinterpret_cast<const char *>(&numbered), sizeof numbered);
    ASSERT_TRUE(WriteTextFile(folder.File(QStringLiteral("long.dpt")), bytes + QByteArray(88, '\x7f')));
    ASSERT_TRUE(WriteTextFile(folder.File(QStringLiteral("short.dpt")), bytes.left(511)));

    ASSERT_TRUE(WriteTextFile(folder.File(QStringLiteral("exact.dpt")), bytes));
    STPROGTABLE nan = numbered;
    // Index 4 is reported as "Home 5", since the messages count entries from 1.
    nan.Home[4] = std::nanf("");
    ASSERT_TRUE(WriteTextFile(folder.File(QStringLiteral("nan.dpt")),
                              QByteArray(reinterpret_cast<const char *>(&nan), sizeof nan)));
    STPROGTABLE huge = numbered;
    // In hundredths this is 3e9, more than a signed 32-bit number can hold, although the float
    // itself is an ordinary number.
    huge.Speed[0] = 3e7f;
    ASSERT_TRUE(WriteTextFile(folder.File(QStringLiteral("huge.dpt")),
                              QByteArray(reinterpret_cast<const char *>(&huge), sizeof huge)));

    STPROGTABLE t;
    std::memset(&t, 0, sizeof t);
    ASSERT_TRUE(ReadProgramTableFile(folder.File(QStringLiteral("exact.dpt")), t));
    // Compared as bytes, so even a change in the last bit of a float would show.
    EXPECT_EQ(std::memcmp(&t, &numbered, sizeof t), 0);

    // A longer file is not a table whatever its first 512 bytes (a 1 GB file sent its first 512).
    struct Case { const char *file; const char *problem; };
    const Case refused[] = {
        {"long.dpt", "too large (600 bytes, at most 512); a program table is 512 bytes"},
        {"short.dpt", "511 bytes; a program table is 512"},
        {"missing.dpt", "no such file; a program table is 512 bytes"},
        {"nan.dpt", "Home 5 is no value the unit can hold"},
        {"huge.dpt", "Speed 1 is no value the unit can hold"},
    };
    for (const Case &c : refused) {
        STPROGTABLE kept;
        // A pattern that none of the files contains fills the table, so a read that writes even
        // part of it before failing is caught by the memcmp below.
        std::memset(&kept, 0x11, sizeof kept);
        STPROGTABLE before = kept;
        QString problem;
        EXPECT_FALSE(ReadProgramTableFile(folder.File(QLatin1String(c.file)), kept, &problem)) << c.file;
        EXPECT_EQ(problem, QLatin1String(c.problem)) << c.file;
        EXPECT_EQ(std::memcmp(&kept, &before, sizeof kept), 0) << c.file << ": a failed read leaves the table as it was";
    }

    const QString written = folder.File(QStringLiteral("out.dpt"));
    ASSERT_TRUE(WriteProgramTableFile(written, numbered));
    EXPECT_EQ(ReadTextFile(written), bytes) << "exactly the record, no header";
    EXPECT_FALSE(WriteProgramTableFile(folder.Path(), numbered)) << "a folder where the file would go";
}

TEST(ProgramTableLimits, InputDinWithItsDefaultsAndHomeFollowsPosition)
{
    // ReadProgramTableLimits takes no path and finds the file through this folder, so the folder
    // has to be there before the first read.
    TempProgramFolder folder;
    // No file: the defaults.
    TProgramTableLimits d = ReadProgramTableLimits();
    EXPECT_FLOAT_EQ(d.Min[0], -999.99f);
    EXPECT_FLOAT_EQ(d.Max[1], 500.0f);
    EXPECT_FLOAT_EQ(d.Min[2], -2000.0f);
    EXPECT_FLOAT_EQ(d.Max[3], 999.99f);

    // The name in other letters is still the file; a missing key keeps its default.
    ASSERT_TRUE(WriteTextFile(folder.File(QStringLiteral("INPUT.DIN")),
                              "[STRK]\nmin=-10\nmax=250.5\n[SPD]\nmax=80\n[LOAD]\nmin=-30\nmax=45.5\n"));
    // The second call sees the file written since the first one, so the limits are read anew each
    // time.
    const TProgramTableLimits l = ReadProgramTableLimits();
    EXPECT_FLOAT_EQ(l.Min[ProgramTableList::Position], -10.0f);
    EXPECT_FLOAT_EQ(l.Max[ProgramTableList::Position], 250.5f);
    // [SPD] gives only a max; the min is filled from the defaults by itself, without giving up the
    // max that was read.
    EXPECT_FLOAT_EQ(l.Min[ProgramTableList::Speed], -500.0f);
    EXPECT_FLOAT_EQ(l.Max[ProgramTableList::Speed], 80.0f);
    EXPECT_FLOAT_EQ(l.Max[ProgramTableList::Load], 45.5f);
    EXPECT_FLOAT_EQ(l.Min[ProgramTableList::Home], -10.0f);
    EXPECT_FLOAT_EQ(l.Max[ProgramTableList::Home], 250.5f);

    // The unit passed in is used for Load. Home and Speed have fixed units, mm and mm/s, whatever
    // text is passed.
    const STKEYRANGE load = ProgramTableKeyRange(ProgramTableList::Load, l, QStringLiteral("N"));
    EXPECT_STREQ(load.title, "Load");
    EXPECT_STREQ(load.unit, "N");
    EXPECT_DOUBLE_EQ(load.Max, 45.5);
    EXPECT_EQ(load.decimals, 2);
    const STKEYRANGE home = ProgramTableKeyRange(ProgramTableList::Home, l, QStringLiteral("N"));
    EXPECT_STREQ(home.title, "Home");
    EXPECT_STREQ(home.unit, "mm");
    EXPECT_DOUBLE_EQ(home.Min, -10.0);
    EXPECT_STREQ(ProgramTableKeyRange(ProgramTableList::Speed, l, QString()).unit, "mm/s");
}

TEST(ProgramTableSend, TickedUnitsInOrderAndCancelStopsBeforeTheNextUnit)
{
    int32_t ticked[PROGRAM_TABLE_ENTRIES] = {};
    for (int u : {2, 5, 9, 30})
        ticked[u - 1] = 1;
    STPROGTABLE table = NumberedTable();
    std::vector<int> seen;
    // The writer stands in for a real unit and spoils its table on purpose. The next unit must
    // still see 103, which holds only if each call gets its own copy.
    auto writer = [&](int unit, STPROGTABLE &t) {
        seen.push_back(unit);
        EXPECT_FLOAT_EQ(t.Speed[3], 103.0f) << "each unit gets the table as sent, unit " << unit;
        t.Speed[3] = -1.0f;     // a writer that converts in place
        // Unit 9 reports failure. The send notes it and goes on to unit 30, so one bad unit does
        // not hold up the rest.
        return unit != 9;
    };
    TNoProgress none;
    TProgramTableSendOutcome all = SendProgramTableToUnits(ticked, table, writer, none);
    EXPECT_EQ(seen, (std::vector<int> {2, 5, 9, 30}));
    EXPECT_EQ(all.written, (std::vector<int> {2, 5, 30}));
    EXPECT_EQ(all.failed, (std::vector<int> {9}));
    EXPECT_FALSE(all.cancelled);

    // Cancel seen after unit 5's step: units 9 and 30 are never touched.
    seen.clear();
    // Steps are counted for unticked units too: the fifth step belongs to unit 5, although only
    // units 2 and 5 were written by then.
    TCancelAfter cancel(5);
    TProgramTableSendOutcome part = SendProgramTableToUnits(ticked, table, writer, cancel);
    EXPECT_EQ(seen, (std::vector<int> {2, 5}));
    EXPECT_TRUE(part.cancelled);

    // With nothing ticked the writer is not called at all, and both result lists stay empty.
    int32_t none32[PROGRAM_TABLE_ENTRIES] = {};
    seen.clear();
    TProgramTableSendOutcome nothing = SendProgramTableToUnits(none32, table, writer, none);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(nothing.written.empty() && nothing.failed.empty());
}

TEST(ProgramTableSend, DifferencesAreCountedInTheUnitsHundredths)
{
    STPROGTABLE a;
    std::memset(&a, 0, sizeof a);
    a.Position[0] = 0.29f;      // 0.28999... still goes out as 29
    // The same size below zero checks that rounding works alike on both sides: -0.29 must give
    // -29, not -28.
    a.Load[5] = -0.29f;
    STPROGTABLE b = a;
    // The two floats differ, but both round to 29 hundredths, so they count as equal. A plain
    // comparison of floats would report a difference here.
    b.Position[0] = 0.29f + 1e-6f;
    EXPECT_EQ(ProgramTableUnitValue(a.Position[0]), 29);
    EXPECT_EQ(ProgramTableUnitValue(a.Load[5]), -29);
    EXPECT_TRUE(ProgramTableDifferences(a, b).isEmpty());
    b.Speed[2] = 77.77f;
    b.Home[31] = 0.01f;
    // The names come list by list in the order of the record, with entries counted from 1: index 2
    // is "Speed 3" and index 31 is "Home 32".
    EXPECT_EQ(ProgramTableDifferences(a, b), (QStringList {QStringLiteral("Speed 3"), QStringLiteral("Home 32")}));
}

namespace {
// A page that keeps each text with its position instead of printing it. Sizes are fixed and text
// widths are computed from the length, so the layout comes out the same on every machine, without
// a printer or fonts.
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
    // A point is 1/72 inch, so at 300 dots per inch a 12 point font is 12 * 300 / 72 = 50 pixels
    // high.
    void SetFont(const QString &, int points, uint8_t) override { height_ = points * 300 / 72; }
    int FontHeight() override { return height_; }
    // Every character counts as half the font height: two characters at 50 pixels take 50.
    int TextWidth(const QString &text) override { return int(text.size()) * height_ / 2; }
    void DrawText(int x, int y, const QString &text) override { texts.append({x, y, text}); }
    void DrawLine(uint32_t, int, int, int, int, int) override {}
    struct Text { int x, y; QString text; };
    QVector<Text> texts;
    int pages = 0;

private:
    int height_ = 40;
};
}

TEST(ProgramTablePrint, HeaderThenThirtyTwoEntryLinesInElevenColumns)
{
    TempProgramFolder folder;
    TProgramTableGrids g = EmptyProgramTableGrids();
    ProgramTableToGrids(NumberedTable(), g, TProgramTableFormats());
    TTextPage page;
    TProgramTablePrint p;
    p.caption = QStringLiteral("Table setting");
    p.dateLine = QStringLiteral("The printing date : 2026/12/17");
    p.unitLabel = QStringLiteral("SP No.:");
    p.unitText = QStringLiteral("03");
    {
        // The layout works on the page by reference, and the block ends it before the recorded
        // texts are looked at.
        TPrintLayout print(page);
        ASSERT_TRUE(print.BeginDoc(p.caption, 0));
        PrintProgramTable(print, p, g);
        print.EndDoc();
    }
    // Returns the first match in drawing order. This matters for "03", which is the unit number in
    // the heading and later also the label of entry 3. A text that was not drawn gives y = -1.
    auto find = [&](const QString &t) {
        for (const auto &x : page.texts)
            if (x.text == t)
                return x;
        return TTextPage::Text {-1, -1, QString()};
    };
    const auto header = find(QStringLiteral("Position"));
    ASSERT_GE(header.y, 0);
    EXPECT_GT(header.y, find(QStringLiteral("SP No.:")).y);
    EXPECT_EQ(find(QStringLiteral("03")).y, find(QStringLiteral("SP No.:")).y);
    // The lines below the header: one per entry, each with its four labels and four values.
    QMap<int, QStringList> lines;
    for (const auto &x : page.texts)
        if (x.y > header.y)
            lines[x.y] << x.text;
    ASSERT_EQ(lines.size(), 32);
    // Position 16 in the map is entry 17 with n = 16: 16 + 0.25, 100 + 16, -16 * 1.5 and 16 *
    // 0.01. The default formats give two decimals and a point.
    const QStringList line17 = lines.values().at(16);
    EXPECT_EQ(line17, (QStringList {QStringLiteral("17"), QStringLiteral("16.25"), QStringLiteral("17"),
                                    QStringLiteral("116.00"), QStringLiteral("17"), QStringLiteral("-24.00"),
                                    QStringLiteral("17"), QStringLiteral("0.16")}));
    // Column 9 holds Home's numbers: 11 equal columns on the page.
    const int width = 2400;
    int homeX = -1;
    // The label "01" stands four times on the first line, once for each list. The largest x is the
    // one that belongs to Home.
    for (const auto &x : page.texts)
        if (x.y == lines.keys().at(0) && x.text == QStringLiteral("01") && x.x > width / 2)
            homeX = std::max(homeX, x.x);
    // In whole pixels 2400 * 7 / 11 is 1527, so the last label must lie beyond the first seven
    // columns.
    EXPECT_GT(homeX, width * 7 / 11);
}

// Where a text goes in a rectangle, the folder dialog's start and answer, and joined grid cells'
// geometry, without a screen.
#include "JointGridGeometry.h"
#include "Utils.h"

#include <gtest/gtest.h>

TEST(TextOrigin, FlagsInTheirOrder)
{
    struct Case {
        int flags, textWidth;
        int x, y;
    };
    // Rectangle 10,20 .. 110,60 (100 by 40); text 12 pixels high.
    const Case kCases[] = {
        {0, 40, 12, 22},   {4, 40, 40, 22},  {8, 40, 12, 34},   {12, 40, 40, 34},
        {32, 40, 66, 22},  {64, 40, 12, 20}, {68, 40, 40, 20},  {128, 40, 12, 47},
        {4, 41, 39, 22},                                     // halves round toward zero
        {4, 120, 11, 22},  {4, 103, 11, 22},                 // wider than the rectangle: left + 1
        {36, 40, 66, 22},  {192, 40, 12, 47},                // a later flag overrides an earlier one
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " width " << c.textWidth);
        EXPECT_EQ(TUtils::TextOrigin(c.textWidth, 12, uint8_t(c.flags), 10, 20, 110, 60), QPoint(c.x, c.y));
    }
}

TEST(BrowseFolderText, StartAndAnswer)
{
    EXPECT_EQ(TUtils::BrowseFolderStart(QStringLiteral("/data/press/")), QStringLiteral("/data/press"));
    EXPECT_EQ(TUtils::BrowseFolderStart(QStringLiteral("/data/press")), QStringLiteral("/data/press"));
    EXPECT_EQ(TUtils::BrowseFolderStart(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(TUtils::BrowseFolderAnswer(QStringLiteral("/data/press")), QStringLiteral("/data/press/"));
    EXPECT_EQ(TUtils::BrowseFolderAnswer(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(TUtils::BrowseFolderAnswer(QString()), QString());
}

namespace {
// Columns 64, 64, 64, 80, 90, 64 and rows of 24, one header row; cells a pixel apart.
TGridGeometry Grid(int topRow = 1)
{
    TGridGeometry g;
    g.colWidths = {64, 64, 64, 80, 90, 64};
    g.rowHeights = {24, 24, 24, 24, 24, 24};
    g.fixedRows = 1;
    g.topRow = topRow;
    return g;
}

TCellRect Cell(const TGridGeometry &g, int row, int col)
{
    TCellRect r;
    for (int c = 0; c < col; ++c)
        r.left += g.colWidths[c] + 1;
    for (int i = 0; i < row; ++i)
        r.top += g.rowHeights[i] + 1;
    r.right = r.left + g.colWidths[col];
    r.bottom = r.top + g.rowHeights[row];
    return r;
}
}

TEST(JointGridGeometry, JoinColsWidensBothEndsOfTheRowOnly)
{
    const TGridGeometry g = Grid();
    const TCellRect c3 = Cell(g, 0, 3), c4 = Cell(g, 0, 4);

    TCellRect r = c3;
    TJoinEffect e = JoinColsRect(g, r, 0, 4, 3, 0, 3);
    EXPECT_EQ(r, (TCellRect {c3.left, c3.top, c3.right + 90, c3.bottom}));
    EXPECT_TRUE(e.ownDrawing);
    EXPECT_TRUE(e.mark);                        // the header row: raised edge
    r = c4;
    e = JoinColsRect(g, r, 0, 4, 3, 0, 4);
    EXPECT_EQ(r, (TCellRect {c3.left, c4.top, c4.right, c4.bottom}));      // across the grid line
    EXPECT_TRUE(e.mark);

    r = Cell(g, 1, 3);
    e = JoinColsRect(g, r, 0, 4, 3, 1, 3);
    EXPECT_EQ(r, Cell(g, 1, 3));
    EXPECT_FALSE(e.ownDrawing);
    EXPECT_FALSE(e.mark);

    // The same in a body row: no edge.
    r = Cell(g, 2, 4);
    e = JoinColsRect(g, r, 2, 4, 3, 2, 4);
    EXPECT_EQ(r.left, Cell(g, 2, 3).left);
    EXPECT_FALSE(e.mark);
}

TEST(JointGridGeometry, JoinRowsWidensTheColumnOnly)
{
    const TGridGeometry g = Grid();
    TCellRect r = Cell(g, 1, 0);
    JoinRowsRect(g, r, 0, 3, 1, 1, 0);
    EXPECT_EQ(r, (TCellRect {0, 25, 64, 25 + 24 + 24 + 24}));
    r = Cell(g, 3, 0);
    JoinRowsRect(g, r, 0, 3, 1, 3, 0);
    EXPECT_EQ(r, (TCellRect {0, 25, 64, 3 * 25 + 24}));
    r = Cell(g, 2, 0);
    JoinRowsRect(g, r, 0, 3, 1, 2, 0);          // a row in between keeps its rectangle
    EXPECT_EQ(r, Cell(g, 2, 0));
    r = Cell(g, 2, 1);
    EXPECT_FALSE(JoinRowsRect(g, r, 0, 3, 1, 2, 1).ownDrawing);
}

TEST(JointGridGeometry, JoinCellsCoversTheBlockAndKeepsToTheFirstVisibleRow)
{
    // Block rows 1..3, columns 2..3; the cell (row 2, column 3).
    const TCellRect cell = Cell(Grid(), 2, 3);
    // Up and left over the grid lines too; down and right by the heights and widths alone (the
    // last cell of the block, drawn last, reaches its own bottom).
    const TCellRect whole {Cell(Grid(), 1, 2).left, Cell(Grid(), 1, 2).top, cell.right, cell.bottom + 24};

    TCellRect r = cell, block {-1, -1, -1, -1};
    ASSERT_TRUE(JoinCellsRect(Grid(1), r, &block, 3, 3, 1, 2, 2, 3));
    EXPECT_EQ(r, whole);
    EXPECT_EQ(block, whole);

    // Row 1 scrolled away: the cell reaches up only to row 2, the block stays whole.
    r = cell;
    ASSERT_TRUE(JoinCellsRect(Grid(2), r, &block, 3, 3, 1, 2, 2, 3));
    EXPECT_EQ(r, (TCellRect {whole.left, cell.top, whole.right, whole.bottom}));
    EXPECT_EQ(block, whole);
    // The cell of row 3 with rows 1 and 2 away: up to row 3, down to the block's bottom.
    r = Cell(Grid(), 3, 2);
    ASSERT_TRUE(JoinCellsRect(Grid(3), r, nullptr, 3, 3, 1, 2, 3, 2));
    EXPECT_EQ(r.top, Cell(Grid(), 3, 2).top);
    EXPECT_EQ(r.bottom, Cell(Grid(), 3, 2).bottom);
    // Row 4 at the top, the cell of row 4 in a block of rows 2..5: up by nothing.
    r = Cell(Grid(), 5, 2);
    ASSERT_TRUE(JoinCellsRect(Grid(4), r, nullptr, 5, 2, 2, 2, 5, 2));
    EXPECT_EQ(r.top, Cell(Grid(), 5, 2).top - 25);

    // Outside the block: false, untouched.
    r = Cell(Grid(), 4, 3);
    EXPECT_FALSE(JoinCellsRect(Grid(), r, &block, 3, 3, 1, 2, 4, 3));
    EXPECT_EQ(r, Cell(Grid(), 4, 3));

    // One row: only across, and no block rectangle.
    r = Cell(Grid(), 2, 2);
    block = TCellRect {-1, -1, -1, -1};
    ASSERT_TRUE(JoinCellsRect(Grid(), r, &block, 2, 3, 2, 2, 2, 2));
    EXPECT_EQ(r, (TCellRect {Cell(Grid(), 2, 2).left, cell.top, Cell(Grid(), 2, 2).right + 80, cell.bottom}));
    EXPECT_EQ(block, (TCellRect {-1, -1, -1, -1}));
}

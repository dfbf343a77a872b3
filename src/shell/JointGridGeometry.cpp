/*
 * Widens the rectangle of one cell to the joined block around it by summing column widths and row
 * heights. The caller passes the cell's own rectangle, which is changed in place; the row and
 * column joins also report how the cell is to be drawn.
 */
#include "JointGridGeometry.h"

namespace {
// Sum of sizes[first..last]; indexes outside the grid count 0.
int Sum(const QVector<int> &sizes, int first, int last)
{
    int s = 0;
    for (int i = first; i <= last; ++i)
        if (i >= 0 && i < sizes.size())
            s += sizes[i];
    return s;
}
}

TJoinEffect JoinColsRect(const TGridGeometry &g, TCellRect &rect, int row, int lastCol, int firstCol, int cellRow,
                         int cellCol)
{
    TJoinEffect e;
    if (cellRow != row)
        return e;
    e.ownDrawing = true;
    if (cellCol == firstCol)
        rect.right += Sum(g.colWidths, firstCol + 1, lastCol);
    else if (cellCol == lastCol)
        rect.left -= Sum(g.colWidths, firstCol, lastCol - 1) + (lastCol - firstCol);
    e.mark = cellCol < g.fixedCols || cellRow < g.fixedRows;
    return e;
}

TJoinEffect JoinRowsRect(const TGridGeometry &g, TCellRect &rect, int col, int lastRow, int firstRow, int cellRow,
                         int cellCol)
{
    TJoinEffect e;
    if (cellCol != col)
        return e;
    e.ownDrawing = true;
    if (cellRow == firstRow)
        rect.bottom += Sum(g.rowHeights, firstRow + 1, lastRow);
    else if (cellRow == lastRow)
        rect.top -= Sum(g.rowHeights, firstRow, lastRow - 1) + (lastRow - firstRow);
    e.mark = cellCol < g.fixedCols || cellRow < g.fixedRows;
    return e;
}

bool JoinCellsRect(const TGridGeometry &g, TCellRect &rect, TCellRect *block, int lastRow, int lastCol,
                   int firstRow, int firstCol, int cellRow, int cellCol)
{
    if (cellCol < firstCol || cellCol > lastCol || cellRow < firstRow || cellRow > lastRow)
        return false;
    if (lastCol > firstCol) {
        rect.right += Sum(g.colWidths, cellCol + 1, lastCol);
        rect.left -= Sum(g.colWidths, firstCol, cellCol - 1) + (cellCol - firstCol);
    }
    // A block of one row is finished here, and the caller's block stays unset.
    if (lastRow == firstRow)
        return true;
    TCellRect full = rect;
    full.bottom += Sum(g.rowHeights, cellRow + 1, lastRow);
    full.top -= Sum(g.rowHeights, firstRow, cellRow - 1) + (cellRow - firstRow);
    if (firstRow < g.topRow) {
        // Part of the block is scrolled away: the cell reaches up only to the first visible row.
        rect.bottom = full.bottom;
        // With topRow 5 and cellRow 7 the top rises over rows 5 and 6 and their 2 lines; full
        // still spans the hidden rows.
        if (cellRow > g.topRow)
            rect.top -= Sum(g.rowHeights, g.topRow, cellRow - 1) + (cellRow - g.topRow);
    } else {
        rect = full;
    }
    if (block)
        *block = full;
    return true;
}

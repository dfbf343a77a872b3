#pragma once
// Joined grid cells as geometry: a cell of a block is widened to the whole block, measured over
// the grid's column widths and row heights (grid lines of one pixel between cells). TJointGrid
// reads these from a table widget and draws; tests call them directly.
#include <QVector>

// A cell's drawing rectangle; right and bottom are exclusive (the grid line lies there).
struct TCellRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TCellRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct TGridGeometry {
    QVector<int> colWidths;     // without the grid line
    QVector<int> rowHeights;
    int fixedCols = 0;
    int fixedRows = 0;
    int topRow = 0;             // the first visible scrolling row
};

// What a join did to one cell.
struct TJoinEffect {
    bool ownDrawing = false;    // the grid's default drawing is off for the cell
    bool mark = false;          // a header cell of the block: it gets the raised edge
};

// Columns first..last of one row.
TJoinEffect JoinColsRect(const TGridGeometry &g, TCellRect &rect, int row, int lastCol, int firstCol, int cellRow,
                         int cellCol);
// Rows first..last of one column.
TJoinEffect JoinRowsRect(const TGridGeometry &g, TCellRect &rect, int col, int lastRow, int firstRow, int cellRow,
                         int cellCol);
// A block of rows and columns: false when the cell lies outside it. block (optional) gets the
// whole block's rectangle when the block has more than one row.
bool JoinCellsRect(const TGridGeometry &g, TCellRect &rect, TCellRect *block, int lastRow, int lastCol,
                   int firstRow, int firstCol, int cellRow, int cellCol);

#pragma once
// Joined cells in string grids: a cell of a block draws the whole block, joined header cells get a
// raised edge. The geometry is JointGridGeometry's; here it is read from a table view and drawn.
// The grid keeps what the joining tells the drawing as properties of its own:
//   "FixedRows", "FixedCols" (int): the grid's header rows and columns (default 0);
//   "JoinEdge" (int): the edge mark, 1 from a header join until DrawJoinEdge drew the edge;
//   "DefaultDrawing" (bool): false once a join took the cell over.
#include "JointGridGeometry.h"

#include <QList>
#include <QStyledItemDelegate>

#include <cstdint>

class QPainter;
class QTableView;

class TJointGrid {
public:
    TJointGrid() = default;
    ~TJointGrid() = default;

    // First in every cell drawing: the grid draws the cell itself until a join takes it over.
    void PrepareDraw(QTableView *grid);
    void JoinCols(QTableView *grid, TCellRect &rect, int row, int lastCol, int firstCol, int cellRow, int cellCol);
    void JoinRows(QTableView *grid, TCellRect &rect, int col, int lastRow, int firstRow, int cellRow, int cellCol);
    bool JoinCells(QTableView *grid, TCellRect &rect, TCellRect *block, int lastRow, int lastCol, int firstRow,
                   int firstCol, int cellRow, int cellCol);
    // Last in every cell drawing: the raised edge when the mark is set, then the mark cleared.
    void DrawJoinEdge(QTableView *grid, QPainter &canvas, const TCellRect &rect);

    // The grid as the geometry sees it: widths and heights without the one-pixel grid line.
    static TGridGeometry Geometry(const QTableView *grid);
    // A cell's drawing rectangle from the rectangle the view gives its delegate.
    static TCellRect CellRect(const QRect &viewRect);

private:
    static void Apply(QTableView *grid, const TJoinEffect &e);
};

// One block of a grid: Cols joins firstCol..lastCol of row firstRow; Rows joins firstRow..lastRow
// of column firstCol; Cells joins the whole block. The last text the block holds is drawn in it.
struct TJoinBlock {
    enum Kind { Cols, Rows, Cells };
    Kind kind = Cols;
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    uint8_t textFlags = 12;     // TUtils::TextOrigin flags; 12: centred both ways
};

// The cell drawing of a grid with joined cells, in the system's order: prepare, brush, every
// block's join, fill and text, edge. The grid's own lines are drawn here too (the view's are
// switched off, or they would cross the blocks). Windows only name their blocks.
class TJointGridDelegate : public QStyledItemDelegate {
public:
    explicit TJointGridDelegate(QTableView *grid);
    void SetBlocks(const QList<TJoinBlock> &blocks) { blocks_ = blocks; }
    const QList<TJoinBlock> &Blocks() const { return blocks_; }
    // Where the text of a cell outside every block goes (TUtils::TextOrigin flags; 0: top left).
    void SetCellTextFlags(uint8_t flags) { cellFlags_ = flags; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // The text a cell shows (a window may show a name for a stored number).
    virtual QString CellText(const QModelIndex &index) const { return index.data(Qt::DisplayRole).toString(); }

private:
    QTableView *grid_;
    mutable TJointGrid joint_;
    QList<TJoinBlock> blocks_;
    uint8_t cellFlags_ = 0;
};

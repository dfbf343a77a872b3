/*
 * Draws table cells that can be joined into blocks. For one cell, paint turns the view's rectangle
 * into a cell rectangle, passes it through the join of each block, which may change it, and then
 * paints fill, grid lines, text and raised edge in the result. The joins read the sizes from the
 * view on each call, so nothing has to be refreshed after a column is resized. Between the steps,
 * state travels in that rectangle and in dynamic properties of the grid.
 */
#include "JointGrid.h"

#include "Utils.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace {
int IntProperty(const QTableView *grid, const char *name)
{
    return grid->property(name).toInt();
}
}

TGridGeometry TJointGrid::Geometry(const QTableView *grid)
{
    TGridGeometry g;
    const QAbstractItemModel *model = grid->model();
    const int rows = model ? model->rowCount() : 0;
    const int cols = model ? model->columnCount() : 0;
    // One pixel of each column belongs to the grid line, so a width of 65 counts as 64. A hidden
    // column has width 0 and stays at 0 instead of becoming -1.
    for (int c = 0; c < cols; ++c)
        g.colWidths << qMax(0, grid->columnWidth(c) - 1);
    for (int r = 0; r < rows; ++r)
        g.rowHeights << qMax(0, grid->rowHeight(r) - 1);
    g.fixedCols = IntProperty(grid, "FixedCols");
    g.fixedRows = IntProperty(grid, "FixedRows");
    // rowAt gives -1 when no row lies at the top of the viewport. With one fixed row the result is
    // 1 for an unscrolled grid and 5 once row 5 is at the top.
    const int first = grid->rowAt(0);
    g.topRow = qMax(g.fixedRows, first < 0 ? 0 : first);
    return g;
}

TCellRect TJointGrid::CellRect(const QRect &viewRect)
{
    // The view's cell includes the pixel of its grid line, which the cell's rectangle leaves out.
    TCellRect r;
    r.left = viewRect.left();
    r.top = viewRect.top();
    // Right and bottom are the pixels of the grid line: left 100 and width 65 give right 164, and
    // the cell's own area ends at 163.
    r.right = viewRect.left() + viewRect.width() - 1;
    r.bottom = viewRect.top() + viewRect.height() - 1;
    return r;
}

void TJointGrid::Apply(QTableView *grid, const TJoinEffect &e)
{
    // A join that leaves the cell alone must not touch the properties, because an earlier block
    // may already have taken the cell over in this drawing.
    if (!e.ownDrawing)
        return;
    grid->setProperty("DefaultDrawing", false);
    if (e.mark)
        grid->setProperty("JoinEdge", 1);
}

void TJointGrid::PrepareDraw(QTableView *grid)
{
    grid->setProperty("DefaultDrawing", true);
}

void TJointGrid::JoinCols(QTableView *grid, TCellRect &rect, int row, int lastCol, int firstCol, int cellRow,
                          int cellCol)
{
    Apply(grid, JoinColsRect(Geometry(grid), rect, row, lastCol, firstCol, cellRow, cellCol));
}

void TJointGrid::JoinRows(QTableView *grid, TCellRect &rect, int col, int lastRow, int firstRow, int cellRow,
                          int cellCol)
{
    Apply(grid, JoinRowsRect(Geometry(grid), rect, col, lastRow, firstRow, cellRow, cellCol));
}

// Unlike the other two joins, this one changes no property of the grid and sets no edge mark. Its
// result is paint's test for the cell being in the block.
bool TJointGrid::JoinCells(QTableView *grid, TCellRect &rect, TCellRect *block, int lastRow, int lastCol,
                           int firstRow, int firstCol, int cellRow, int cellCol)
{
    return JoinCellsRect(Geometry(grid), rect, block, lastRow, lastCol, firstRow, firstCol, cellRow, cellCol);
}

void TJointGrid::DrawJoinEdge(QTableView *grid, QPainter &canvas, const TCellRect &rect)
{
    if (IntProperty(grid, "JoinEdge") == 0)
        return;
    // A raised inner edge on all four sides: light top and left, shadow bottom and right.
    const int r = rect.right - 1, b = rect.bottom - 1;
    // A rectangle too small for an edge draws nothing, but the mark is still cleared below, so it
    // can't carry over to the next cell.
    if (r >= rect.left && b >= rect.top) {
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing, false);
        canvas.setPen(QPen(Qt::white, 0));
        canvas.drawLine(rect.left, rect.top, r, rect.top);
        canvas.drawLine(rect.left, rect.top, rect.left, b);
        canvas.setPen(QPen(QColor(128, 128, 128), 0));
        canvas.drawLine(rect.left, b, r, b);
        canvas.drawLine(r, rect.top, r, b);
        canvas.restore();
    }
    grid->setProperty("JoinEdge", 0);
}

TJointGridDelegate::TJointGridDelegate(QTableView *grid) : QStyledItemDelegate(grid), grid_(grid)
{
    // Without its own grid the view hands paint the full cell size, and CellRect counts on that
    // when it takes the last pixel for the line.
    grid->setShowGrid(false);
}

void TJointGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row(), col = index.column();
    TCellRect rect = TJointGrid::CellRect(option.rect);
    joint_.PrepareDraw(grid_);

    const bool fixed = row < grid_->property("FixedRows").toInt() || col < grid_->property("FixedCols").toInt();
    QColor brush = fixed ? option.palette.color(QPalette::Button) : option.palette.color(QPalette::Base);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>() && background.value<QBrush>().style() != Qt::NoBrush)
        brush = background.value<QBrush>().color();
    // Selection overrides the model's background, but fixed cells keep theirs even when selected.
    if (!fixed && (option.state & QStyle::State_Selected))
        brush = option.palette.color(QPalette::Highlight);

    QString text = CellText(index);
    uint8_t flags = cellFlags_;
    // Blocks run in list order on the same rectangle, and each join is called even for cells
    // outside its block. If blocks overlap, the last one that holds the cell decides text and
    // flags.
    for (const TJoinBlock &b : blocks_) {
        bool in = false;
        switch (b.kind) {
        case TJoinBlock::Cols:
            in = row == b.firstRow && col >= b.firstCol && col <= b.lastCol;
            joint_.JoinCols(grid_, rect, b.firstRow, b.lastCol, b.firstCol, row, col);
            break;
        case TJoinBlock::Rows:
            in = col == b.firstCol && row >= b.firstRow && row <= b.lastRow;
            joint_.JoinRows(grid_, rect, b.firstCol, b.lastRow, b.firstRow, row, col);
            break;
        case TJoinBlock::Cells:
            in = joint_.JoinCells(grid_, rect, nullptr, b.lastRow, b.lastCol, b.firstRow, b.firstCol, row, col);
            break;
        }
        if (in) {
            // Every cell of a block paints the whole block and the last one painted gives the
            // picture: the block shows the last text it holds, whichever cell is repainted.
            text.clear();
            for (int r = b.firstRow; r <= (b.kind == TJoinBlock::Cols ? b.firstRow : b.lastRow); ++r)
                for (int c = b.firstCol; c <= (b.kind == TJoinBlock::Rows ? b.firstCol : b.lastCol); ++c) {
                    const QString t = CellText(index.sibling(r, c));
                    if (!t.isEmpty())
                        text = t;
                }
            flags = b.textFlags;
        }
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A QRect built from two points includes both, hence the minus one that keeps the fill off the
    // grid line.
    const QRect fill(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    painter->fillRect(fill, brush);
    // The grid line after the cell (its right and bottom), in the grid's line colour.
    painter->setPen(QPen(option.palette.color(QPalette::Mid), 0));
    painter->drawLine(rect.left, rect.bottom, rect.right, rect.bottom);
    painter->drawLine(rect.right, rect.top, rect.right, rect.bottom);
    if (!text.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(!fixed && (option.state & QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText)
                                                                          : option.palette.color(QPalette::Text));
        painter->setClipRect(fill, Qt::IntersectClip);
        const QPoint at = TUtils::TextOrigin(*painter, text, flags, rect.left, rect.top, rect.right, rect.bottom);
        // drawText wants the baseline, so the ascent is added to the top of the text.
        painter->drawText(at.x(), at.y() + painter->fontMetrics().ascent(), text);
    }
    painter->restore();
    joint_.DrawJoinEdge(grid_, *painter, rect);
}

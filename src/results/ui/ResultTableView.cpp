/*
 * Shows results in a table and keeps drawing cheap when new ones arrive at the top. The delegate
 * asks the model for text, mark and NG state, and draws from a cache of laid-out texts. When the
 * model reports shifted rows, the view moves the pixels already on screen and repaints the strip
 * that opened above them. Column widths come from a design set or a stored choice, where a
 * negative width means hidden.
 */
#include "ResultTableView.h"

#include "SystemData.h"
#include "Utils.h"

#include <QHeaderView>
#include <QPainter>

#include <algorithm>

// Leaves the canvas with a bold font and a red pen when the column is NG, so the caller has to
// restore both, as paint does.
void MarkNgCell(QPainter &canvas, uint64_t columnMask, const VMKNUME &result)
{
    if ((TSystemData::GetNgColumnMask(result) & columnMask) == 0)
        return;
    QFont f = canvas.font();
    f.setBold(true);
    canvas.setFont(f);
    canvas.setPen(QColor(Qt::red));
}

TResultCellLook TResultCellDelegate::Look(const QModelIndex &index, const QPalette &palette, const QFont &font) const
{
    TResultCellLook look;
    look.text = index.data(Qt::DisplayRole).toString();
    look.fill = palette.color(QPalette::Base);
    look.textColour = palette.color(QPalette::Text);
    look.bold = font.bold();
    // The mark is applied before NG, so a cell with both keeps the blue fill but has red bold text
    // instead of white.
    if (index.data(TResultTableModel::MarkRole).toBool()) {
        look.fill = QColor(0, 0, 255);
        look.textColour = QColor(Qt::white);
    }
    if (index.data(TResultTableModel::NgRole).toBool()) {
        look.textColour = QColor(Qt::red);
        look.bold = true;
    }
    return look;
}

// Keeps prepared texts in two tables, normal at 0 and bold at 1. The returned reference points
// into a table that a later call may clear or grow, so use it before calling again.
const QStaticText &TResultCellDelegate::Laid(const QString &text, const QFont &font) const
{
    QFont plain = font;
    plain.setBold(false);
    // The font is compared with bold switched off, so switching between normal and bold cells does
    // not empty the cache. Another font does, and so does passing 8192 texts in both tables
    // together, which bounds the memory.
    if (plain != laidFont_ || laid_[0].size() + laid_[1].size() > 8192) {
        laid_[0].clear();
        laid_[1].clear();
        laidFont_ = plain;
    }
    QHash<QString, QStaticText> &cache = laid_[font.bold() ? 1 : 0];
    auto it = cache.find(text);
    if (it == cache.end()) {
        QStaticText st(text);
        // Keeps a text that looks like markup from being laid out as rich text.
        st.setTextFormat(Qt::PlainText);
        st.setPerformanceHint(QStaticText::AggressiveCaching);
        // Prepared with the font that paint draws with; a different font or transform at drawing
        // time would force a new layout.
        st.prepare(QTransform(), font);
        it = cache.insert(text, st);
    }
    return it.value();
}

void TResultCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect r = option.rect;
    const TResultCellLook look = Look(index, option.palette, option.font);
    // The view has filled its background already.
    if (look.fill != option.palette.color(QPalette::Base))
        painter->fillRect(r, look.fill);
    // Nothing on the painter has been changed yet, so there is nothing to restore.
    if (look.text.isEmpty())
        return;
    const QFont oldFont = painter->font();
    const QPen oldPen = painter->pen();
    painter->setFont(option.font);
    painter->setPen(look.textColour);
    const auto *model = qobject_cast<const TResultTableModel *>(index.model());
    // The label column is left out of the NG marking. With another kind of model the cast gives
    // null and the step is skipped.
    if (model && model->LabelColumn() != index.column())
        if (const VMKNUME *n = model->Result(index.row()))
            MarkNgCell(*painter, ResultColumnMask(index.column()), *n);
    // Asks the painter for its font and not the option, as MarkNgCell may just have made it bold.
    const QStaticText &text = Laid(look.text, painter->font());
    const QSizeF size = text.size();
    // QRect::right() is the last pixel inside: a cell at 10 with width 50 gives 59, so 1 is added
    // to get the edge at 60. The same holds for the bottom.
    const QPoint at = TUtils::TextOrigin(qRound(size.width()), qRound(size.height()),
                                         TextOriginFlag::CentreAcross | TextOriginFlag::CentreDown, r.left(), r.top(),
                                         r.right() + 1, r.bottom() + 1);
    // Clipping is set up just for a text wider than its cell, which spares the other cells a save
    // and restore of the painter.
    const bool clip = at.x() < r.left() || at.x() + size.width() > r.right() + 1;
    if (clip) {
        painter->save();
        painter->setClipRect(r, Qt::IntersectClip);
    }
    painter->drawStaticText(at, text);
    if (clip)
        painter->restore();
    painter->setFont(oldFont);
    painter->setPen(oldPen);
}

TResultTableView::TResultTableView(QWidget *parent, TResultTableModel *model) : QTableView(parent)
{
    // A model made here is a child of the view and goes with it; one passed in stays with its
    // owner.
    model_ = model ? model : new TResultTableModel(this);
    setModel(model_);
    delegate_ = new TResultCellDelegate(this);
    setItemDelegate(delegate_);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setDefaultSectionSize(16);
    // Equal, fixed row heights are what lets the shift below be computed as rows times height.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    SetDesignWidths(150, 147, 74);
    // New results on top: what is shown moves down by their rows and only the rows that show
    // something new are drawn again (a grid of thousands of cells stays cheap per result). Only
    // the columns whose cells change are moved, and only over the rows: moving the pixels is
    // most of a result's cost in a large window.
    connect(model_, &TResultTableModel::RowsShifted, this, [this](int rows, quint64 still) {
        const int height = verticalHeader()->defaultSectionSize();
        const QRect area = viewport()->rect();
        // If the shift is as high as the viewport, no old pixel stays visible: 40 rows of 16 are
        // 640, too much for a height of 600. The whole area is then repainted.
        if (rows <= 0 || rows * height >= area.height()) {
            viewport()->update();
            return;
        }
        // What lies below the last row is background: the last row moves out of the grid, not
        // onto it.
        const int last = model_->rowCount() - 1;
        // An exclusive lower edge: the end of the last row or of the viewport, whichever comes
        // first.
        const int bottom = std::min(area.bottom() + 1, rowViewportPosition(last) + rowHeight(last));
        QHeaderView *columns = horizontalHeader();
        int runLeft = 0, runRight = 0;          // moving columns next to each other: one move
        // Scrolls the collected run of columns, if there is one, and starts an empty run.
        auto move = [&] {
            if (runRight > runLeft && bottom > area.top())
                viewport()->scroll(0, rows * height, QRect(runLeft, area.top(), runRight - runLeft, bottom - area.top()));
            runLeft = runRight = 0;
        };
        // Goes by screen position and not by column number, so columns that are neighbours on
        // screen join into one run even after a reorder.
        for (int v = 0; v < columns->count(); ++v) {
            const int c = columns->logicalIndex(v);
            if (c < 0 || isColumnHidden(c) || columnWidth(c) <= 0)
                continue;
            const int left = std::max(area.left(), columnViewportPosition(c));
            const int right = std::min(area.right() + 1, columnViewportPosition(c) + columnWidth(c));
            // A set bit in still means that the column's cells look the same after the shift.
            // Columns from 64 on have no bit and count as moving; the test comes first because a
            // shift by 64 is undefined.
            const bool moves = c >= 64 || !(still & (quint64(1) << c));
            // A still or off-screen column ends the run: with columns 0, 1 and 3 moving and 2
            // still, there are two scrolls, one for 0 and 1 and one for 3.
            if (right <= left || !moves) {
                move();
                continue;
            }
            if (runRight == runLeft)
                runLeft = left;
            runRight = right;
        }
        // The last run has no still column behind it to end it, so it is moved here.
        move();
        // The rows moved into view at the top of a scrolled grid came from above it.
        viewport()->update(QRect(area.left(), area.top(), area.width(), rows * height));
    });
}

// Hidden columns stay hidden and are not resized, but their design width is stored for DesignWidth
// and DesignColumnChoice.
void TResultTableView::SetDesignWidths(int first, int second, int others)
{
    DesignColumnWidths(first, second, others, designWidths_);
    for (int c = 0; c < kResultColumnCount; ++c)
        if (!isColumnHidden(c))
            setColumnWidth(c, designWidths_[c]);
}

int TResultTableView::DesignWidth(int column) const
{
    return column >= 0 && column < kResultColumnCount ? designWidths_[column] : 0;
}

// Built from the stored design widths, so widths changed on screen since then do not enter it.
FCOLUMNCHOICE TResultTableView::DesignColumnChoice() const
{
    return DefaultColumnChoice(designWidths_);
}

void TResultTableView::SetColumnWidthOrHidden(int column, int width)
{
    if (column < 0 || column >= kResultColumnCount)
        return;
    // Any negative width hides the column, whereas 0 leaves it shown with no width. ColumnWidth
    // answers -1 for a hidden column, so its result can be passed back in here.
    if (width < 0) {
        setColumnHidden(column, true);
        return;
    }
    setColumnHidden(column, false);
    setColumnWidth(column, width);
}

int TResultTableView::ColumnWidth(int column) const
{
    if (column < 0 || column >= kResultColumnCount)
        return 0;
    return isColumnHidden(column) ? -1 : columnWidth(column);
}

void TResultTableView::ApplyColumnChoice(const FCOLUMNCHOICE &choice)
{
    // A column that is not shown is passed as -1 and its stored width is ignored, so the choice
    // can keep a width for later.
    for (int c = 0; c < kResultColumnCount; ++c)
        SetColumnWidthOrHidden(c, choice.Shown[c] ? choice.Width[c] : -1);
}

#pragma once
// Layout checks for window tests, by the font metrics of the font in use: a text a control shows
// is drawn whole, a control lies inside its window, every row of a grid is in sight.
#include <QFontMetrics>
#include <QGroupBox>
#include <QTableWidget>
#include <QWidget>

#include <string>
#include <vector>

namespace LayoutChecks {
// The control's rectangle inside its window's.
inline bool InsideWindow(const QWidget *control)
{
    const QWidget *window = control->window();
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->rect().contains(r);
}

// A group box's title with the room the frame takes beside it.
inline bool TitleFits(const QGroupBox *group)
{
    return QFontMetrics(group->font()).horizontalAdvance(group->title()) + 16 <= group->width();
}

// Cells of a grid whose text is wider than their column (with the cell's own font and a little
// room for the cell's margins), as "row,column: text".
inline std::vector<std::string> CutCells(const QTableWidget *grid)
{
    std::vector<std::string> cut;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem *item = grid->item(r, c);
            if (!item || item->text().isEmpty())
                continue;
            const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : grid->font();
            if (QFontMetrics(font).horizontalAdvance(item->text()) + 6 > grid->columnWidth(c))
                cut.push_back(std::to_string(r) + "," + std::to_string(c) + ": " + item->text().toStdString());
        }
    return cut;
}

// Rows of a grid that do not lie whole inside its viewport (without scrolling).
inline std::vector<int> RowsOutOfSight(const QTableWidget *grid)
{
    std::vector<int> out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const int top = grid->rowViewportPosition(r);
        if (top < 0 || top + grid->rowHeight(r) > grid->viewport()->height())
            out.push_back(r);
    }
    return out;
}
}

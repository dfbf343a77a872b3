/*
 * Converts between the stored record and the editor's rows, and works out which buttons a
 * selection allows. FromRecord and ToRecord keep the order of the entries; the dashes of a
 * separator are display text and are not written back. Nothing is kept between calls.
 */
#include "ToolBarRows.h"

#include <cstring>

namespace ToolBarRows {

TCustEnabling Enabling(int menuRow, int row, const QVector<TToolBarRow> &rows)
{
    TCustEnabling e;
    e.add = menuRow >= 0;
    if (row >= 0 && row < rows.size()) {
        e.remove = true;
        e.rename = !rows[row].IsSeparator();
        // With three rows, row 0 can only move down and row 2 only up; a single row can do
        // neither.
        e.up = row > 0;
        e.down = row < rows.size() - 1;
    }
    return e;
}

bool CanAppend(int rowCount)
{
    return rowCount < kToolBarEntries;
}

QVector<TToolBarRow> FromRecord(const STTOOLBAR &bar)
{
    QVector<TToolBarRow> rows;
    const int n = bar.count < 0 ? 0 : bar.count > kToolBarEntries ? kToolBarEntries : bar.count;
    for (int i = 0; i < n; ++i) {
        const STTOOLBARENTRY &e = bar.entries[i];
        TToolBarRow r;
        r.style = e.style;
        r.image = e.image;
        r.tag = e.tag;
        r.caption = r.IsSeparator() ? SeparatorRowText() : ToolBarFile::Caption(e);
        rows << r;
    }
    return rows;
}

STTOOLBAR ToRecord(const QVector<TToolBarRow> &rows)
{
    STTOOLBAR bar;
    std::memset(&bar, 0, sizeof bar);
    for (const TToolBarRow &r : rows) {
        const bool separator = r.IsSeparator();
        // Append refuses once the record is full, which ends the loop with the first 99 rows kept.
        if (!ToolBarFile::Append(bar, r.style, separator ? -1 : r.image, r.tag, separator ? QString() : r.caption))
            break;
    }
    return bar;
}

}

#pragma once
// The tool-bar editor's decisions on its rows, without a screen: which buttons work for a
// selection, how many rows fit, and the record its OK writes.
#include "ToolBarFile.h"

#include <QString>
#include <QVector>

// One row of a list of the editor: a menu command or a tool-bar button.
struct TToolBarRow {
    QString caption;
    int image = -1;
    int tag = 0;
    int style = TBS_BUTTON;
    bool IsSeparator() const { return style == TBS_SEPARATOR || style == TBS_DIVIDER; }
};

// What a separator row shows.
inline QString SeparatorRowText() { return QStringLiteral("----"); }

struct TCustEnabling {
    bool add = false, remove = false, rename = false, up = false, down = false;
};

namespace ToolBarRows {

// menuRow: the selected row of the menu's commands (-1 none); row: the selected button row of
// rows (-1 none).
TCustEnabling Enabling(int menuRow, int row, const QVector<TToolBarRow> &rows);
// Add and Separator are refused (message 32) once the list holds 99 rows.
bool CanAppend(int rowCount);
// Rows of a record, separators shown as "----".
QVector<TToolBarRow> FromRecord(const STTOOLBAR &bar);
// The record of the rows: a separator without picture and caption, captions cut to 39 bytes.
// Rows beyond 99 are left out.
STTOOLBAR ToRecord(const QVector<TToolBarRow> &rows);

}

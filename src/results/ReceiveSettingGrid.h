#pragma once
// The receive settings window's grid without the window: the cells of the 32 records, the labels
// the cells show, what a click does to a cell, and the records the grid gives back at OK.
#include "ReceiveSetting.h"

#include <QString>

namespace ReceiveGrid {
constexpr int Cols = 8;
constexpr int Rows = 33;            // the header row and one row per unit

// Columns of the value cells (column 0 holds the unit numbers).
enum Column {
    NumeReceiveCol = 1, NumeJudgeCol, WaveReceiveCol, WaveJudgeCol, PrgFilterCol, ZoneCol, VersionCol
};

// ",Numerical,Wave,VMK": the titles over the unit column, the two numerical columns, the four
// wave columns and the version column.
QString GroupTitles();
// "\"SP No.\",Receive,Judge,Receive,Judge,PrgNo,Zone,Version".
QString HeaderText();

// The cells of the whole grid: row 0 the header, column 0 "01".."32", value cells the codes as
// decimal text.
struct Texts {
    QString cell[Rows][Cols];
};

// A cell's text read as a code: the integer it holds, 0 when it is not a number.
int CellCode(const QString &text);
// What a value cell shows for its code; a code the column does not list shows as its number.
QString CodeLabel(int col, int code);

// Mode 0: the records into the cells (header and unit numbers included). Mode 1: the cells into
// the records: the seven codes, the receive sum (numerical + wave receive); reserved bytes and
// program flags stay as the records hold them.
void SyncGrid(STRECEIVESETTING records[kReceiveUnitCount], Texts &texts, int mode);

// A left click on value cell (col, row): columns 1, 5, 6 and 7 toggle 0 <-> 1 (any code but 0
// counts as on), columns 2, 3 and 4 step 0 -> 1 -> 2 -> 0 (a code outside the steps goes to 0).
// False for a cell that does not change (fixed cells).
bool ClickCell(Texts &texts, int col, int row);
// The program picker opens when the program filter has just become "Select".
bool OpensProgramPicker(int col, const QString &before, const QString &after);
}

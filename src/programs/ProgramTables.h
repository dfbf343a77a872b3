#pragma once
// A unit's program table as the table window, the command-line tool and the simulation handle
// it: the .dpt file, where each entry stands in the window's four 8 x 8 grids, the grids' texts
// to and from the 512-byte record, the keypad limits of input.din, the transmission of one table
// to the ticked units and the print-out.
#include "Keypad.h"
#include "ProgramRecords.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class IProgress;
class TPrintLayout;

// The four lists in record order; each has its own grid (the grid's tag is the list).
namespace ProgramTableList {
constexpr int Position = 0, Speed = 1, Load = 2, Home = 3;
}
constexpr int kProgramTableLists = 4;
constexpr int kProgramTableGridRows = 8;
constexpr int kProgramTableGridColumns = 8;
constexpr int kProgramTableFileSize = int(sizeof(STPROGTABLE));

// The list's values in the record; list 0..3, else null.
float *ProgramTableValues(STPROGTABLE &table, int list);
const float *ProgramTableValues(const STPROGTABLE &table, int list);
// "Position", "Speed", "Load", "Home".
QString ProgramTableListName(int list);

// Entry n (1..32) lies in row (n - 1) mod 8; its label in column 2 * ((n - 1) div 8) and its
// value in the column to the right.
struct TProgramTableCell {
    int row = -1;
    int labelColumn = -1;
    int valueColumn = -1;
};
TProgramTableCell ProgramTableCellOf(int entry);
// The entry whose value cell this is; 0 for a label cell or a cell outside the grid.
int ProgramTableEntryAt(int row, int column);
inline bool ProgramTableValueColumn(int column) { return column >= 0 && column < kProgramTableGridColumns && column % 2 == 1; }

using TProgramTableGrid = std::array<std::array<QString, kProgramTableGridColumns>, kProgramTableGridRows>;
using TProgramTableGrids = std::array<TProgramTableGrid, kProgramTableLists>;
// The labels "01".."32" in their cells; every value cell empty.
TProgramTableGrids EmptyProgramTableGrids();

// The display formats the grids show values in: Position and Home the stroke format, Speed the
// speed format, Load the load format.
struct TProgramTableFormats {
    QString stroke = QStringLiteral("%1.2f");
    QString speed = QStringLiteral("%1.2f");
    QString load = QStringLiteral("%1.2f");
    QChar decimal = QLatin1Char('.');
};
// Record -> grids: every value cell formatted; labels untouched.
void ProgramTableToGrids(const STPROGTABLE &table, TProgramTableGrids &grids, const TProgramTableFormats &formats);
// Grids -> record: a value cell that holds no number (or is empty) is 0.
STPROGTABLE ProgramTableFromGrids(const TProgramTableGrids &grids, QChar decimal = QLatin1Char('.'));
// One cell's number: '.' or the user's separator as the point; 0 when it is no number the record
// can hold.
float ProgramTableCellValue(const QString &text, QChar decimal = QLatin1Char('.'));

// The .dpt file: the 512 bytes of the record, no header. Read takes a file of exactly 512 bytes
// whose values the unit can hold (ProgramTableProblem); any other (a longer file is not a table
// either, whatever its first bytes) fails, says why in problem (optional) and leaves table as it
// was. Write replaces the file whole.
bool ReadProgramTableFile(const QString &path, STPROGTABLE &table, QString *problem = nullptr);
// Why a table is not one to send: a value that is no finite number or does not fit the unit's
// form (value x 100 as a 32-bit integer), named as "Position 3". Empty when every value fits.
QString ProgramTableProblem(const STPROGTABLE &table);
bool WriteProgramTableFile(const QString &path, const STPROGTABLE &table);

// The keypad's range of each list: STRK, SPD and LOAD of input.din (min, max), with the defaults
// +-999.99, +-500 and +-2000; Home takes Position's.
struct TProgramTableLimits {
    float Min[kProgramTableLists] = {-999.99f, -500.0f, -2000.0f, -999.99f};
    float Max[kProgramTableLists] = {999.99f, 500.0f, 2000.0f, 999.99f};
};
// input.din of the program folder, its name matched without regard to case; a missing file or
// key keeps the default.
TProgramTableLimits ReadProgramTableLimits();
TProgramTableLimits ReadProgramTableLimitsFrom(const QString &inputDinPath);
// The keypad's range for a list: title "Stroke"/"Speed"/"Load"/"Home", units "mm", "mm/s", the
// load unit given, "mm"; 2 decimals.
STKEYRANGE ProgramTableKeyRange(int list, const TProgramTableLimits &limits, const QString &loadUnit);

// One table to the ticked units 1..32 in order: the progress has 32 steps (one per unit number,
// ticked or not) and Cancel is seen before every unit, never inside one unit's write.
struct TProgramTableSendOutcome {
    std::vector<int> written;
    std::vector<int> failed;
    bool cancelled = false;
};
using TProgramTableWriter = std::function<bool(int unit, STPROGTABLE &table)>;
TProgramTableSendOutcome SendProgramTableToUnits(const int32_t ticked[PROGRAM_TABLE_ENTRIES], const STPROGTABLE &table,
                                                 const TProgramTableWriter &write, IProgress &progress);

// The entries in which two tables differ as the unit holds them (hundredths), as "Speed 3".
QStringList ProgramTableDifferences(const STPROGTABLE &a, const STPROGTABLE &b);
// A value as the unit holds it: hundredths, 0.0001 toward the sign first, truncated.
int64_t ProgramTableUnitValue(float value);

// The print-out: the caption as a 14-point heading, the date line, the unit line over 11 columns,
// the header line (Number and the group captions) and the 32 entry lines with the grids' texts.
struct TProgramTablePrint {
    QString caption;
    QString dateLine;           // "The printing date : ..." whole
    QString unitLabel;          // "SP No.:"
    QString unitText;           // the unit combo's text
    QString groupCaptions[kProgramTableLists] = {QStringLiteral("Position"), QStringLiteral("Speed"),
                                                 QStringLiteral("Load"), QStringLiteral("Home")};
};
void PrintProgramTable(TPrintLayout &print, const TProgramTablePrint &page, const TProgramTableGrids &grids);

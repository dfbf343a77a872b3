#pragma once
// Judge tables as the editor, the tool and the multi-unit transmission handle them: the item
// table, the grid's texts to and from the 192-byte record, the .djt file, the keypad ranges of
// input.din and the transmission of one table to the ticked units.
#include "JudgeRecords.h"
#include "Keypad.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class IProgress;

// How a limit is shown in the grid (the display formats of the settings).
enum class TJudgeValueFormat { None, Load, Stroke, Speed, Loadrate };
// The keypad's range a limit is typed in: a section of input.din.
enum class TJudgeKeypadKind { None, Load, Strk, Spd, Ldrt, ExStrk };
constexpr int kJudgeKeypadKinds = 6;

struct TJudgeItemInfo {
    const char *name;
    TJudgeValueFormat format;
    TJudgeKeypadKind keypad;
    const char *unit;           // null: the load unit of the settings
};

// Items in table order; item 0 (ZONE_JUD) has no limits.
const TJudgeItemInfo &JudgeItemInfo(int item);
constexpr int kJudgeZoneItem = 0;
inline bool JudgeItemHasLimits(int item) { return item > kJudgeZoneItem && item < JUDGE_ITEM_COUNT; }

// The grid: 2 header rows, then one row per item; columns Name, Use, Lower value, Lower NG bit,
// Upper value, Upper NG bit.
constexpr int kJudgeGridColumns = 6;
constexpr int kJudgeGridHeaderRows = 2;
constexpr int kJudgeGridRows = kJudgeGridHeaderRows + JUDGE_ITEM_COUNT;
namespace JudgeColumn {
constexpr int Name = 0, Use = 1, Lower = 2, LowerBit = 3, Upper = 4, UpperBit = 5;
}
using TJudgeGridRow = std::array<QString, kJudgeGridColumns>;
using TJudgeGridCells = std::array<TJudgeGridRow, kJudgeGridRows>;

// The two header rows and the item names; every other cell empty.
TJudgeGridCells EmptyJudgeGrid();

// The value formats the grid shows limits in (TSystemData's display formats).
struct TJudgeFormats {
    QString load = QStringLiteral("%1.2f");
    QString stroke = QStringLiteral("%1.2f");
    QString speed = QStringLiteral("%1.2f");
    QString loadrate = QStringLiteral("%1.2f");
    QChar decimal = QLatin1Char('.');
};

// Table -> grid: use and NG bits as numbers, limits of items 1..15 in their format; ZONE_JUD's
// limit cells are left as they are.
void JudgeTableToGrid(const STJUDGETABLE &table, TJudgeGridCells &grid, const TJudgeFormats &formats);
// Grid -> table: the record is cleared first; a cell that holds no number gives 0 (a number
// outside a byte's range too); ZONE_JUD's limit cells are not read.
STJUDGETABLE JudgeTableFromGrid(const TJudgeGridCells &grid, QChar decimal = QLatin1Char('.'));
// A real from a grid cell: '.' or the user's separator as decimal point; false when no number.
bool ParseJudgeNumber(const QString &text, QChar decimal, double *value);
// What the grid draws for a held cell: "Yes"/"No" for Use, "" and "USER0".."USER6" for the NG
// bits (a larger bit shows as its number), the text itself elsewhere.
QString JudgeCellDisplayText(int row, int column, const QString &held);

// The .djt file: the table byte for byte. Read takes a file of exactly 192 bytes whose limits
// the unit can hold (JudgeTableProblem); any other size or value fails (the table is then zero)
// and problem (optional) says why. Write replaces the file with 192 bytes.
bool ReadJudgeTableFile(const QString &path, STJUDGETABLE &table, QString *problem = nullptr);
// Why a table is not one to send: a limit without the unit's form (no finite number, or beyond
// its 32-bit scaled integer). Empty when every limit fits.
QString JudgeTableProblem(const STJUDGETABLE &table);
bool WriteJudgeTableFile(const QString &path, const STJUDGETABLE &table);

// Keypad ranges by kind, from input.din (section = kind, keys "min" and "max"); missing keys take
// the defaults; the LOAD maximum is taken times 1.1.
struct TJudgeKeypadRanges {
    double Min[kJudgeKeypadKinds] = {};
    double Max[kJudgeKeypadKinds] = {};
};
TJudgeKeypadRanges ReadJudgeKeypadRanges(const QString &inputDinPath);
// The keypad's range for an item: its name as title, 2 decimals, its unit (loadUnit for loads).
STKEYRANGE JudgeItemKeyRange(int item, const TJudgeKeypadRanges &ranges, const QString &loadUnit);

// One table to the ticked units 1..32 in order: each ticked unit gets its own copy of the table;
// the progress has 32 steps (one per unit number, ticked or not) and Cancel is seen before every
// unit. write(unit, table) says whether the unit took it.
struct TJudgeSendOutcome {
    std::vector<int> written;
    std::vector<int> failed;
    bool cancelled = false;
};
using TJudgeTableWriter = std::function<bool(int unit, STJUDGETABLE &table)>;
TJudgeSendOutcome SendJudgeTableToUnits(const int32_t ticked[JUDGE_TABLE_COUNT], const STJUDGETABLE &table,
                                        const TJudgeTableWriter &write, IProgress &progress);

// The post-judge result view: rows 1..9 and the state each shows for a result's post-judge number
// and result (0 OK, 1 NG, 2 "--", -1 empty, which draws as OK).
constexpr int kPostJudgeViewRows = 10;
const char *PostJudgeViewRowText(int row);
std::array<int, kPostJudgeViewRows> PostJudgeViewStates(int16_t postJudgeNumber, int16_t postJudgeResult);
QString PostJudgeStateText(int state);

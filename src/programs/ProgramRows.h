#pragma once
// The rows of a program as the editor shows them: one fixed row, then one row per step, seven
// text columns. The editor's model and the simulation's hidden grid implement it; the
// translator and the program files work on nothing else.
#include "ProgramRecords.h"

#include <QString>

#include <array>
#include <cstdint>

namespace ProgramGrid {
constexpr int Columns = 7;
constexpr int FixedRows = 1;
constexpr int Rows = FixedRows + PROGRAM_STEP_COUNT;   // 129
constexpr int FirstDataRow = FixedRows;
constexpr int LastDataRow = Rows - 1;
// Columns of a row.
constexpr int Step = 0, Tag = 1, Opcode = 2, Operand1 = 3, Operand2 = 4, JumpTag = 5, Comment = 6;
}

class IProgramRows {
public:
    virtual ~IProgramRows() = default;
    // row 0..128 (0 the fixed row), column 0..6.
    virtual QString Cell(int row, int column) const = 0;
    virtual void SetCell(int row, int column, const QString &text) = 0;
    // The error cell moved (row | column << 16, 0 none): a grid repaints both cells.
    virtual void ErrorCellChanged(uint32_t oldCell, uint32_t newCell) { (void)oldCell; (void)newCell; }
};

// Rows kept in memory: the command-line tool, tests and any grid without a window.
class TProgramRows : public IProgramRows {
public:
    QString Cell(int row, int column) const override;
    void SetCell(int row, int column, const QString &text) override;
    void Clear();

private:
    std::array<std::array<QString, ProgramGrid::Columns>, ProgramGrid::Rows> cells_;
};

// True when columns 1 to 5 of the row are all empty texts (a text of blanks is not empty).
bool ProgramRowEmpty(const IProgramRows &rows, int row);

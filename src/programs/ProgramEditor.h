#pragma once
// What a program editor decides, without its window: the 128 step rows with their row marks, the
// translator over them, the row commands, the row selection, the one-level undo copy, the
// clipboard commands, the modified flag, how each cell is drawn and what a print-out lists.
// The editor window, the simulation and the wizard work through it.
#include "ProgramCode.h"
#include "ProgramFiles.h"
#include "ProgramRows.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>

class TPrintLayout;

// Row marks: they only colour a row and are cleared at the next cell selection.
namespace EditorRowMark {
constexpr int None = 0;
constexpr int Inserted = 1;     // inserted from the clipboard
constexpr int Pasted = 2;       // pasted from the clipboard
constexpr int Macro = 3;        // inserted by a macro
}

// Selection states: none, started (button or Shift down, not moved yet), extended, finished.
namespace EditorSelection {
constexpr int None = 0, Started = 1, Extended = 2, Finished = 3;
}

// A tag or jump-tag cell as a decimal integer; 0 when it is no number.
int ProgramCellValue(const QString &text);
// A number typed on the keypad as a program cell holds it: "." as the point, whatever the user's
// separator, so files and the unit read it alike.
QString ProgramNumberText(const QString &typed);
// Bit 15 of the cell's integer value: a step the unit skips.
bool ProgramRemarkValue(int value);
// The header row's seven texts.
QStringList ProgramHeaderTexts();

constexpr int kDefaultCommentLength = 40;

class TProgramEditorModel : public IProgramRows {
public:
    TProgramEditorModel();
    ~TProgramEditorModel() override = default;
    TProgramEditorModel(const TProgramEditorModel &) = delete;
    TProgramEditorModel &operator=(const TProgramEditorModel &) = delete;

    // ---- rows ----
    QString Cell(int row, int column) const override;
    // A comment is cut to the comment length here, so what is shown is what is saved.
    void SetCell(int row, int column, const QString &text) override;
    void ErrorCellChanged(uint32_t oldCell, uint32_t newCell) override;
    int Mark(int row) const;
    void SetMark(int row, int mark);
    // True when a mark was removed.
    bool ClearMarks();
    bool RowIsRemark(int row) const { return ProgramRemarkValue(ProgramCellValue(Cell(row, ProgramGrid::Tag))); }
    // The lowest step row whose opcode cell is not empty; 0 when none.
    int LastOpcodeRow() const;

    // Called after cells changed (rows first..last; a whole repaint for 0..128).
    std::function<void(int first, int last)> Changed;

    TProgCode &Code() { return code_; }
    const TProgCode &Code() const { return code_; }

    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }

    int CommentLength() const { return commentLength_; }
    // Cuts every comment longer than the new length (below 0 taken as 0).
    void SetCommentLength(int length);

    // ---- undo ----
    void TakeUndoCopy();
    // Copies the undo copy back; the copy stays. Before any copy: empty rows.
    void Undo();

    // ---- row commands (each takes an undo copy and sets modified) ----
    // Opening the row menu sets modified; true when "Remark" shows checked.
    bool RowMenuOpened(int row);
    void ClearRow(int row);
    // Rows row..127 move down by one (row 128's content is lost); row is emptied.
    void InsertRow(int row);
    // Rows below row move up by one; row 128 is emptied.
    void DeleteRow(int row);
    // Sets or clears bit 15 of the tag cell's value (written back as decimal).
    void SetRemark(int row, bool on);
    // The Delete key: a remark row's tag cell keeps only the remark ("32768"); a plain row's tag
    // cell stays; any other column is emptied.
    void DeleteKey(int row, int column);
    // The tag keypad's answer into column 1 or 5: a remark row's tag cell takes 32768 + value,
    // every other cell the text as typed. Empty text: nothing.
    void WriteTagKeypad(int row, int column, const QString &typed);
    // The initial text of the tag keypad: the cell's value without bit 15.
    QString TagKeypadInitial(int row, int column) const;
    // A name chosen from the opcode or operand menu.
    void WriteMenuName(int row, int column, const QString &name);
    // An immediate typed after the operand menu: "#" + text. Empty text: nothing.
    void WriteImmediate(int row, int column, const QString &typed);
    // Typing in a cell ("Hand input").
    void TypeCell(int row, int column, const QString &text);
    // The "Clear" button: every step row emptied, marks too; not modified.
    void ClearAll();
    // Row rows.size() rows moved by a drag of a step cell: from before to.
    void MoveRow(int from, int to);

    // ---- selection ----
    int SelectionState() const { return state_; }
    int Anchor() const { return anchor_; }
    int EndRow() const { return end_; }
    // True when a selection shows (extended or finished) and gives its rows, lower first.
    bool SelectedRows(int &first, int &last) const;
    bool RowSelected(int row) const;
    void ClearSelection();
    // A left button press on a cell: a press on a step cell starts a selection.
    void MousePress(int row, int column);
    // The left button released.
    void MouseRelease();
    // Shift went down with the current cell in row.
    void ShiftDown(int row);
    void ShiftUp();
    // Every change of the current cell. True when something drawn changed (selection, marks,
    // error cell).
    bool CurrentCellChanged(int row, int column);

    // ---- clipboard ----
    // The clipboard text of a finished selection (the selection is cleared); empty otherwise.
    QString Copy();
    // The same, then the selected rows go; undo copy and modified. Empty when no finished selection.
    QString Cut();
    // Paste or Insert of clipboard text at row: undo copy; program rows get mark 2 or 1. The
    // rows written.
    QVector<int> Paste(const QString &text, int row, bool insert);

    // ---- files ----
    // Open: undo copy, selection cleared, the file read. True as LoadProgramFile. Modified is
    // cleared after a good read and set when a failed one changed rows.
    bool Open(const QString &path, TProgramFileHeader *header);
    // Loads the file without the Open's undo copy (a wizard's template).
    bool Load(const QString &path, TProgramFileHeader *header);
    // Save: cleared modified after a good write, unchanged after a failed one.
    bool Save(const QString &path, const TProgramFileHeader &header);

    // The cells of columns 1..6 and the marks, for the undo copy and tests.
    using TSnapshot = std::array<std::array<QString, ProgramGrid::Columns>, ProgramGrid::Rows>;
    const TSnapshot &Cells() const { return cells_; }

private:
    void Notify(int first, int last);
    void CutComment(int row);

    TSnapshot cells_;
    std::array<int, ProgramGrid::Rows> marks_ {};
    TSnapshot undo_;
    std::array<int, ProgramGrid::Rows> undoMarks_ {};
    TProgCode code_;
    bool modified_ = false;
    int commentLength_ = kDefaultCommentLength;
    int state_ = EditorSelection::None;
    int anchor_ = 0;
    int end_ = 0;
    int notifyHeld_ = 0;
};

// ---- settings ----
// The Forms.din section of a new editor: "CProg", else the first free "CProg_1", "CProg_2" ...
QString EditorFormsSection(const QStringList &inUse);

// ---- drawing ----
struct TCellColours {
    uint32_t fixed = 0xF0F0F0;      // 0xRRGGBB
    uint32_t grid = 0xFFFFFF;
    uint32_t font = 0x000000;
};

namespace EditorColour {
constexpr uint32_t Inserted = 0xD3FFD3;     // RGB(211, 255, 211)
constexpr uint32_t Pasted = 0xFFD3D3;       // RGB(255, 211, 211)
constexpr uint32_t Macro = 0xD3D3DD;        // RGB(211, 211, 221)
constexpr uint32_t Selected = 0x00FFFF;
constexpr uint32_t ErrorCell = 0x800080;
constexpr uint32_t Executing = 0xFFFF00;
constexpr uint32_t TagTrace = 0x00FF00;
constexpr uint32_t Remark = 0xFF0000;
}

struct TCellPlan {
    uint32_t background = 0;
    uint32_t fontColour = 0;
    bool bold = false;
    bool centred = false;       // header cells and step numbers; else left, 2 pixels in
    QString text;
};

// How a cell is drawn: background, marks, selection, error cell, executing step, text, remark.
// executingStep: row of the executing or traced step (0 none); tagTrace: "TAG Trace" is down.
TCellPlan PlanCell(const TProgramEditorModel &model, int row, int column, const TCellColours &colours,
                   int executingStep = 0, bool tagTrace = false);

// ---- print-out ----
// The seven texts of a step row as the print-out lists them.
QStringList PrintRowTexts(const IProgramRows &rows, int row);
// The print-out on an open layout (BeginDoc done): heading, date, caption, tool type, rows.
void PrintProgramRows(TPrintLayout &print, const IProgramRows &rows, const QString &caption,
                      const QString &toolLabel, const QString &toolTypeName, const QString &dateLine);

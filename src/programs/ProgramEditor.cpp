// The editor's rows, row commands, selection, undo, clipboard, drawing plan and print-out.
#include "ProgramEditor.h"

#include "PrintLayout.h"

#include <QFile>

#include <algorithm>

using namespace ProgramGrid;

namespace {
// Row 0 holds the header texts, so the commands that change a step check their row here first.
// CellInRange is wider and also admits row 0.
bool StepRow(int row) { return row >= FirstDataRow && row <= LastDataRow; }
bool CellInRange(int row, int column) { return row >= 0 && row < Rows && column >= 0 && column < Columns; }
}

// Blanks around the number are ignored. An empty cell, text such as "12a" or a value too large for
// int gives 0, which the drawing and the print-out treat as no tag.
int ProgramCellValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

QString ProgramNumberText(const QString &typed)
{
    // replace works in place, so it runs on a copy of typed; "1,5" comes back as "1.5".
    return QString(typed).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
}

// The bit is tested on the unsigned value, so negative numbers have a defined answer too. 32773 is
// 32768 + 5, tag 5 with the remark on, and gives true; a plain 5 gives false.
bool ProgramRemarkValue(int value) { return (uint32_t(value) & 0x8000u) != 0; }

QStringList ProgramHeaderTexts()
{
    // The order is the column order, and there must be a text for every column: the constructor
    // and PrintProgramRows index this list by column number.
    return QStringLiteral("step,tag,Ope.code,Parm1,Parm2,Jmp.adr,Comment").split(QLatin1Char(','));
}

// code_ is given this model while the model is still being built. cells_, marks_ and the undo copy
// are declared before code_ and exist by then, but modified_, commentLength_ and notifyHeld_ are
// initialised after it, so the order of the members matters.
TProgramEditorModel::TProgramEditorModel() : code_(this)
{
    const QStringList header = ProgramHeaderTexts();
    for (int c = 0; c < Columns; ++c)
        cells_[0][size_t(c)] = header[c];
}

QString TProgramEditorModel::Cell(int row, int column) const
{
    // Outside the grid the text is empty, which ProgramCellValue reads as 0, so RowIsRemark is
    // false for a bad row instead of reading past the array.
    return CellInRange(row, column) ? cells_[size_t(row)][size_t(column)] : QString();
}

// Reports the row even when the text stays the same. It touches neither modified_ nor the undo
// copy: those belong to the command that calls it, since loading and pasting write through here as
// well.
void TProgramEditorModel::SetCell(int row, int column, const QString &text)
{
    if (!CellInRange(row, column))
        return;
    QString &cell = cells_[size_t(row)][size_t(column)];
    // Only step rows are cut, so a short comment length leaves the header text of this column
    // whole.
    if (column == Comment && StepRow(row) && text.size() > commentLength_)
        cell = text.left(commentLength_);
    else
        cell = text;
    Notify(row, row);
}

void TProgramEditorModel::ErrorCellChanged(uint32_t oldCell, uint32_t newCell)
{
    // The low 16 bits of an error cell are its row and the high 16 bits its column: 0x00030007 is
    // row 7, column 3. Both rows are reported, the old one to lose its colour and the new one to
    // gain it; row 0 stands for no error cell.
    const int a = int(oldCell & 0xFFFF), b = int(newCell & 0xFFFF);
    if (a)
        Notify(a, a);
    if (b)
        Notify(b, b);
}

int TProgramEditorModel::Mark(int row) const { return row >= 0 && row < Rows ? marks_[size_t(row)] : 0; }

void TProgramEditorModel::SetMark(int row, int mark)
{
    if (!StepRow(row))
        return;
    marks_[size_t(row)] = mark;
    Notify(row, row);
}

// Reports once for the whole grid, and only when a mark was really set, so moving through unmarked
// rows causes no repaint from here.
bool TProgramEditorModel::ClearMarks()
{
    bool changed = false;
    for (int &m : marks_) {
        changed = changed || m != EditorRowMark::None;
        m = EditorRowMark::None;
    }
    if (changed)
        Notify(0, LastDataRow);
    return changed;
}

int TProgramEditorModel::LastOpcodeRow() const
{
    for (int r = LastDataRow; r >= FirstDataRow; --r)
        if (!cells_[size_t(r)][Opcode].isEmpty())
            return r;
    return 0;
}

// While notifyHeld_ is above 0 a report is dropped, not stored. Whoever raises the counter must
// lower it again and then report the changed rows itself.
void TProgramEditorModel::Notify(int first, int last)
{
    if (Changed && !notifyHeld_)
        Changed(first, last);
}

// Neither checks the row nor reports it; SetCommentLength does both for its whole loop.
void TProgramEditorModel::CutComment(int row)
{
    QString &c = cells_[size_t(row)][Comment];
    if (c.size() > commentLength_)
        c.truncate(commentLength_);
}

void TProgramEditorModel::SetCommentLength(int length)
{
    // The new length must be stored before the loop, because CutComment reads it. A longer length
    // brings back no text that an earlier cut removed.
    commentLength_ = std::max(0, length);
    for (int r = FirstDataRow; r <= LastDataRow; ++r)
        CutComment(r);
    Notify(0, LastDataRow);
}

// ---- undo ----

void TProgramEditorModel::TakeUndoCopy()
{
    // Column 0 is left out here and in Undo. The marks are copied along, so rows and their colours
    // come back together.
    for (int r = FirstDataRow; r <= LastDataRow; ++r)
        for (int c = 1; c < Columns; ++c)
            undo_[size_t(r)][size_t(c)] = cells_[size_t(r)][size_t(c)];
    undoMarks_ = marks_;
}

void TProgramEditorModel::Undo()
{
    for (int r = FirstDataRow; r <= LastDataRow; ++r)
        for (int c = 1; c < Columns; ++c)
            cells_[size_t(r)][size_t(c)] = undo_[size_t(r)][size_t(c)];
    marks_ = undoMarks_;
    Notify(0, LastDataRow);
}

// ---- row commands ----

bool TProgramEditorModel::RowMenuOpened(int row)
{
    modified_ = true;
    return RowIsRemark(row);
}

// Clearing the stored text of column 0 as well does no harm to the display, because PlanCell draws
// the step number from the row itself.
void TProgramEditorModel::ClearRow(int row)
{
    if (!StepRow(row))
        return;
    TakeUndoCopy();
    for (QString &c : cells_[size_t(row)])
        c.clear();
    marks_[size_t(row)] = EditorRowMark::None;
    modified_ = true;
    Notify(row, row);
}

void TProgramEditorModel::InsertRow(int row)
{
    if (!StepRow(row))
        return;
    TakeUndoCopy();
    // Runs from the bottom up so that each row is read before it is overwritten. Inserting at 126
    // copies 127 to 128, then 126 to 127, and empties 126. For the last row the loop does nothing
    // and the row is just emptied.
    for (int r = LastDataRow; r > row; --r) {
        cells_[size_t(r)] = cells_[size_t(r - 1)];
        marks_[size_t(r)] = marks_[size_t(r - 1)];
    }
    for (QString &c : cells_[size_t(row)])
        c.clear();
    marks_[size_t(row)] = EditorRowMark::None;
    modified_ = true;
    Notify(row, LastDataRow);
}

void TProgramEditorModel::DeleteRow(int row)
{
    if (!StepRow(row))
        return;
    TakeUndoCopy();
    // Runs from the top down, the reverse of InsertRow, again so that each row is read before it
    // is overwritten. The last row has no successor and is emptied after the loop.
    for (int r = row; r < LastDataRow; ++r) {
        cells_[size_t(r)] = cells_[size_t(r + 1)];
        marks_[size_t(r)] = marks_[size_t(r + 1)];
    }
    for (QString &c : cells_[LastDataRow])
        c.clear();
    marks_[LastDataRow] = EditorRowMark::None;
    modified_ = true;
    Notify(row, LastDataRow);
}

void TProgramEditorModel::SetRemark(int row, bool on)
{
    if (!StepRow(row))
        return;
    TakeUndoCopy();
    // Tag "5" becomes "32773" with the remark on and "5" again with it off. An empty tag becomes
    // "32768" and then "0", which is drawn as an empty cell.
    uint32_t v = uint32_t(ProgramCellValue(Cell(row, Tag)));
    v = on ? (v | 0x8000u) : (v & ~0x8000u);
    SetCell(row, Tag, QString::number(int32_t(v)));
    modified_ = true;
}

void TProgramEditorModel::DeleteKey(int row, int column)
{
    if (!StepRow(row) || column < 1 || column >= Columns)
        return;
    TakeUndoCopy();
    if (column == Tag) {
        // The tag number goes, the remark stays; a plain row's tag is kept.
        if (RowIsRemark(row))
            SetCell(row, Tag, QStringLiteral("32768"));
    } else {
        SetCell(row, column, QString());
    }
    modified_ = true;
}

void TProgramEditorModel::WriteTagKeypad(int row, int column, const QString &typed)
{
    if (!StepRow(row) || (column != Tag && column != JumpTag) || typed.isEmpty())
        return;
    // RowIsRemark reads the tag cell before it is overwritten, so the remark survives a new tag: 5
    // is stored as 32773. The jump tag of a remark row is also passed through ProgramCellValue,
    // but without the 32768; in a plain row the typed text is stored unchanged.
    if (RowIsRemark(row))
        SetCell(row, column, QString::number(ProgramCellValue(typed) + (column == Tag ? 32768 : 0)));
    else
        SetCell(row, column, typed);
    modified_ = true;
}

QString TProgramEditorModel::TagKeypadInitial(int row, int column) const
{
    // A tag cell of "32773" gives "5"; an empty cell gives "0".
    return QString::number(int32_t(uint32_t(ProgramCellValue(Cell(row, column))) & ~0x8000u));
}

void TProgramEditorModel::WriteMenuName(int row, int column, const QString &name)
{
    if (!StepRow(row) || column < 1 || column >= Columns)
        return;
    TakeUndoCopy();
    SetCell(row, column, name);
    modified_ = true;
}

void TProgramEditorModel::WriteImmediate(int row, int column, const QString &typed)
{
    if (!StepRow(row) || typed.isEmpty())
        return;
    // The typed "1,5" is stored as "#1.5".
    SetCell(row, column, QLatin1Char('#') + ProgramNumberText(typed));
    modified_ = true;
}

void TProgramEditorModel::TypeCell(int row, int column, const QString &text)
{
    if (!StepRow(row) || column < 1 || column >= Columns)
        return;
    SetCell(row, column, text);
    modified_ = true;
}

void TProgramEditorModel::ClearAll()
{
    // The copy is taken before anything is emptied, so Undo can bring the whole program back.
    TakeUndoCopy();
    for (int r = FirstDataRow; r <= LastDataRow; ++r) {
        for (QString &c : cells_[size_t(r)])
            c.clear();
        marks_[size_t(r)] = EditorRowMark::None;
    }
    modified_ = false;
    Notify(0, LastDataRow);
}

void TProgramEditorModel::MoveRow(int from, int to)
{
    if (!StepRow(from) || !StepRow(to) || from == to)
        return;
    // The moved row is saved first because the first step of the loop overwrites it. Moving 3 to 6
    // shifts rows 4, 5 and 6 up to 3, 4 and 5 and puts the saved row into 6; moving 6 to 3 shifts
    // the other way. Marks travel with their rows, and rows outside the range stay.
    const auto cells = cells_[size_t(from)];
    const int mark = marks_[size_t(from)];
    const int step = from < to ? 1 : -1;
    for (int r = from; r != to; r += step) {
        cells_[size_t(r)] = cells_[size_t(r + step)];
        marks_[size_t(r)] = marks_[size_t(r + step)];
    }
    cells_[size_t(to)] = cells;
    marks_[size_t(to)] = mark;
    modified_ = true;
    Notify(std::min(from, to), std::max(from, to));
}

// ---- selection ----

bool TProgramEditorModel::SelectedRows(int &first, int &last) const
{
    if (state_ != EditorSelection::Extended && state_ != EditorSelection::Finished)
        return false;
    // The anchor can lie below or above the end row, depending on the direction of the selection.
    // CurrentCellChanged stores its row in end_ unchecked, hence the test of both ends. On false
    // the two outputs may already have been written and must not be used.
    first = std::min(anchor_, end_);
    last = std::max(anchor_, end_);
    return StepRow(first) && StepRow(last);
}

bool TProgramEditorModel::RowSelected(int row) const
{
    int first = 0, last = 0;
    return SelectedRows(first, last) && row >= first && row <= last;
}

void TProgramEditorModel::ClearSelection()
{
    // A selection that is only started is not drawn, so dropping it needs no repaint.
    const bool shown = state_ == EditorSelection::Extended || state_ == EditorSelection::Finished;
    state_ = EditorSelection::None;
    if (shown)
        Notify(0, LastDataRow);
}

void TProgramEditorModel::MousePress(int row, int column)
{
    // Starts only from None, so a press during or after another selection leaves its anchor alone.
    if (column == Step && StepRow(row) && state_ == EditorSelection::None) {
        state_ = EditorSelection::Started;
        anchor_ = end_ = row;
    }
}

void TProgramEditorModel::MouseRelease()
{
    // A press without any extension ends as None, so a plain click on a step cell selects nothing.
    // ShiftUp ends a keyboard selection by the same rule.
    if (state_ == EditorSelection::Extended)
        state_ = EditorSelection::Finished;
    else if (state_ == EditorSelection::Started)
        state_ = EditorSelection::None;
}

void TProgramEditorModel::ShiftDown(int row)
{
    if (!StepRow(row))
        return;
    // Unlike MousePress this starts anew from any state. A selection shown until now disappears,
    // which is why the whole grid is reported.
    state_ = EditorSelection::Started;
    anchor_ = end_ = row;
    Notify(0, LastDataRow);
}

void TProgramEditorModel::ShiftUp() { MouseRelease(); }

bool TProgramEditorModel::CurrentCellChanged(int row, int column)
{
    bool changed = false;
    if (state_ == EditorSelection::Started || state_ == EditorSelection::Extended) {
        // Reaching the Tag cell of the anchor row does not by itself extend a started selection.
        // Any other cell does, even one in the same row, which then selects that single row.
        if (!(row == anchor_ && column == Tag))
            state_ = EditorSelection::Extended;
        end_ = row;
        changed = true;
    } else if (state_ == EditorSelection::Finished) {
        // A finished selection lasts until the current cell next changes.
        state_ = EditorSelection::None;
        changed = true;
    }
    if (code_.ErrorCell() != 0) {
        code_.SetErrorCell(0);
        changed = true;
    }
    // ClearMarks would report the whole grid itself; holding it back leaves a single report at the
    // end.
    notifyHeld_++;
    // ClearMarks stands on the left of || so that it runs even when changed is already true.
    changed = ClearMarks() || changed;
    notifyHeld_--;
    if (changed)
        Notify(0, LastDataRow);
    return changed;
}

// ---- clipboard ----

QString TProgramEditorModel::Copy()
{
    int first = 0, last = 0;
    // SelectedRows also accepts a selection that is still being extended; copying waits until it
    // is finished.
    if (state_ != EditorSelection::Finished || !SelectedRows(first, last))
        return QString();
    const QString text = ProgramClipboardText(*this, first, last);
    ClearSelection();
    return text;
}

QString TProgramEditorModel::Cut()
{
    int first = 0, last = 0;
    if (state_ != EditorSelection::Finished || !SelectedRows(first, last))
        return QString();
    // The undo copy and the clipboard text must both be taken before the rows are removed. Removal
    // writes cell by cell through SetCell, so reports are held and replaced by one at the end.
    TakeUndoCopy();
    const QString text = ProgramClipboardText(*this, first, last);
    notifyHeld_++;
    RemoveProgramRows(*this, first, last);
    // Marks move with their rows as the cells do.
    const int count = last - first + 1;
    // After cutting rows 5 to 7, row 5 takes the mark of row 8 and so on, and the last three rows
    // end without a mark.
    for (int r = first; r <= LastDataRow; ++r)
        marks_[size_t(r)] = r + count <= LastDataRow ? marks_[size_t(r + count)] : EditorRowMark::None;
    notifyHeld_--;
    modified_ = true;
    state_ = EditorSelection::None;
    Notify(0, LastDataRow);
    return text;
}

QVector<int> TProgramEditorModel::Paste(const QString &text, int row, bool insert)
{
    TakeUndoCopy();
    notifyHeld_++;
    const QVector<int> written = PasteProgramRows(*this, text, row, insert);
    // PasteProgramRows shifts only cells, so the marks are shifted here. Inserting two rows at 10
    // moves the mark of 126 to 128 and, last, that of 10 to 12. If the paste ran into the last
    // row, row + count lies past it and the loop does nothing.
    if (insert && !written.isEmpty()) {
        const int count = int(written.size());
        for (int r = LastDataRow; r >= row + count; --r)
            marks_[size_t(r)] = marks_[size_t(r - count)];
    }
    for (int r : written)
        marks_[size_t(r)] = insert ? EditorRowMark::Inserted : EditorRowMark::Pasted;
    notifyHeld_--;
    if (!written.isEmpty()) {
        modified_ = true;
        Notify(0, LastDataRow);
    }
    return written;
}

// ---- files ----

bool TProgramEditorModel::Load(const QString &path, TProgramFileHeader *header)
{
    // The reader writes rows as it goes, so a failed read can leave some of them changed.
    // Comparing with this copy tells that apart from a file refused before any row was written.
    const TSnapshot before = cells_;
    notifyHeld_++;
    const bool ok = LoadProgramFile(path, *this, header);
    notifyHeld_--;
    if (ok)
        modified_ = false;
    else if (cells_ != before)
        modified_ = true;       // a short file changed rows: they are the user's to keep or drop
    Notify(0, LastDataRow);
    return ok;
}

bool TProgramEditorModel::Open(const QString &path, TProgramFileHeader *header)
{
    // Taken before reading, so Undo also takes back the rows of a read that failed halfway.
    TakeUndoCopy();
    ClearSelection();
    return Load(path, header);
}

bool TProgramEditorModel::Save(const QString &path, const TProgramFileHeader &header)
{
    const bool ok = SaveProgramFile(path, *this, header);
    if (ok)
        modified_ = false;
    return ok;
}

// ---- settings ----

QString EditorFormsSection(const QStringList &inUse)
{
    const QString base = QStringLiteral("CProg");
    if (!inUse.contains(base))
        return base;
    // Takes the lowest free number: with "CProg" and "CProg_2" in use the answer is "CProg_1". The
    // loop ends because the list is finite.
    for (int n = 1;; ++n) {
        const QString name = base + QLatin1Char('_') + QString::number(n);
        if (!inUse.contains(name))
            return name;
    }
}

// ---- drawing ----

TCellPlan PlanCell(const TProgramEditorModel &model, int row, int column, const TCellColours &colours,
                   int executingStep, bool tagTrace)
{
    // The background is decided in steps, and a later one overrides an earlier one: row mark,
    // selection, error cell, executing step. Changing the order of the blocks changes which colour
    // wins when several apply.
    TCellPlan p;
    const bool fixed = row < FirstDataRow || column == Step;
    p.background = fixed ? colours.fixed : colours.grid;
    if (!fixed) {
        switch (model.Mark(row)) {
        case EditorRowMark::Inserted: p.background = EditorColour::Inserted; break;
        case EditorRowMark::Pasted: p.background = EditorColour::Pasted; break;
        case EditorRowMark::Macro: p.background = EditorColour::Macro; break;
        default: break;
        }
    }
    if (StepRow(row) && column >= 1 && model.RowSelected(row))
        p.background = EditorColour::Selected;
    const uint32_t error = model.Code().ErrorCell();
    // The same packing as in ErrorCellChanged: row in the low half, column in the high half.
    if (error != 0 && int(error & 0xFFFF) == row && int(error >> 16) == column)
        p.background = EditorColour::ErrorCell;
    if (!fixed && executingStep != 0 && row == executingStep)
        p.background = tagTrace ? EditorColour::TagTrace : EditorColour::Executing;
    p.fontColour = colours.font;

    if (row < FirstDataRow) {
        p.text = model.Cell(row, column);
        p.centred = true;
    } else if (column == Step) {
        p.text = QString::number(row);
        p.centred = true;
    } else if (column == Tag || column == JumpTag) {
        // "32773" is drawn as "tag5"; "32768", "0" and text that is no number are drawn empty.
        const int v = int(uint32_t(ProgramCellValue(model.Cell(row, column))) & ~0x8000u);
        if (v != 0)
            p.text = QString::asprintf("tag%d", v);
    } else {
        p.text = model.Cell(row, column);
    }
    // Applies to every column of the row, the step number included, and leaves the background as
    // decided above.
    if (StepRow(row) && model.RowIsRemark(row)) {
        p.fontColour = EditorColour::Remark;
        p.bold = true;
    }
    return p;
}

// ---- print-out ----

QStringList PrintRowTexts(const IProgramRows &rows, int row)
{
    // Row 7 with tag "32773" prints as "// 7" and "tag5". The texts must stay in column order,
    // because PrintProgramRows picks them by column number.
    const int tag = ProgramCellValue(rows.Cell(row, Tag));
    const int tagNumber = int(uint32_t(tag) & ~0x8000u);
    const QString jump = rows.Cell(row, JumpTag);
    return {
        ProgramRemarkValue(tag) ? QStringLiteral("// %1").arg(row) : QString::number(row),
        tagNumber != 0 ? QStringLiteral("tag%1").arg(tagNumber) : QString(),
        rows.Cell(row, Opcode),
        rows.Cell(row, Operand1),
        rows.Cell(row, Operand2),
        ProgramCellValue(jump) != 0 ? QStringLiteral("tag") + jump : QString(),
        rows.Cell(row, Comment),
    };
}

void PrintProgramRows(TPrintLayout &print, const IProgramRows &rows, const QString &caption,
                      const QString &toolLabel, const QString &toolTypeName, const QString &dateLine)
{
    print.PrintHeading(QStringLiteral("Program"), 14, 1, true);
    print.AdvanceLines(1);
    print.PrintLine(dateLine);
    print.AdvanceLines(1);
    print.SetColumns(9);
    print.PrintColumn(0, caption, 0);
    print.PrintColumn(0, QString(), 3);
    print.AdvanceLines(1);
    print.PrintColumn(0, toolLabel, 0);
    print.PrintColumn(2, toolTypeName, 0);
    print.PrintColumn(0, QString(), 3);
    // Searches upwards for the last row with an opcode. Rows without one before it are still
    // printed, and rows after it are left out even if they hold comments. With no opcode at all
    // last stays 0 and only the headings appear.
    int last = 0;
    for (int r = LastDataRow; r >= FirstDataRow && !last; --r)
        if (!rows.Cell(r, Opcode).isEmpty())
            last = r;
    print.DrawRule(0, 8, true);
    const QStringList header = ProgramHeaderTexts();
    for (int c = 0; c < Columns; ++c)
        print.PrintColumn(c, header[c], 0);
    print.PrintColumn(0, QString(), 3);
    print.DrawRule(0, 8, true);
    for (int r = FirstDataRow; r <= last; ++r) {
        const QStringList texts = PrintRowTexts(rows, r);
        for (int c = 0; c < Columns; ++c)
            print.PrintColumn(c, texts[c], 0);
        print.PrintColumn(0, QString(), 3);
    }
}

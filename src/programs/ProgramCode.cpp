// The translator: rows to image with its numbered errors, image to rows.
#include "ProgramCode.h"

#include "Progress.h"
#include "ToolTable.h"

#include <cstring>
#include <optional>

namespace {
// Not owned: whoever assigns a prompter through the seam's reference must keep it alive while
// messages can be shown.
IProgramPrompter *gPrompter = nullptr;

// A tag or jump-tag cell as a decimal integer; 0 when it is no number.
int CellInteger(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// Tests one bit, so 32773 (32768 + 5) is the remark form of tag 5.
bool IsRemarkTag(int tag) { return (uint32_t(tag) & 0x8000u) != 0; }
}

IProgramPrompter *&ProgramPrompterSeam() { return gPrompter; }

QString TProgramRows::Cell(int row, int column) const
{
    // A cell outside the grid reads as empty, and SetCell drops writes to it, so callers need no
    // bounds check of their own.
    if (row < 0 || row >= ProgramGrid::Rows || column < 0 || column >= ProgramGrid::Columns)
        return QString();
    return cells_[size_t(row)][size_t(column)];
}

void TProgramRows::SetCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= ProgramGrid::Rows || column < 0 || column >= ProgramGrid::Columns)
        return;
    cells_[size_t(row)][size_t(column)] = text;
}

void TProgramRows::Clear()
{
    for (auto &row : cells_)
        for (QString &c : row)
            c.clear();
}

bool ProgramRowEmpty(const IProgramRows &rows, int row)
{
    // Only the columns from Tag to JumpTag count, so text elsewhere leaves the row empty. A cell
    // holding just a blank makes it non-empty.
    for (int c = ProgramGrid::Tag; c <= ProgramGrid::JumpTag; ++c)
        if (!rows.Cell(row, c).isEmpty())
            return false;
    return true;
}

// The rows are kept as a bare pointer and must outlive the translator.
TProgCode::TProgCode(IProgramRows *rows) : rows_(rows), toolLoader_(LoadToolTable) {}

void TProgCode::SetErrorCell(uint32_t cell)
{
    const uint32_t old = errorCell_;
    errorCell_ = cell;
    // The new cell is stored before the call, so a listener that asks ErrorCell already gets it.
    // Setting the same cell again notifies nobody.
    if (old != cell && rows_)
        rows_->ErrorCellChanged(old, cell);
}

void TProgCode::SetOptions(bool loadInputCheck, bool defaultTransmitCheck)
{
    loadInputCheck_ = loadInputCheck;
    defaultTransmitCheck_ = defaultTransmitCheck;
}

void TProgCode::StepProgress()
{
    if (progress_)
        progress_->StepProgress();
}

namespace {
// The vocabulary given, else the file read now.
const TVocabularyFile &Vocabulary(const TVocabularyFile *given, std::optional<TVocabularyFile> &read, const QString &name)
{
    if (given)
        return *given;
    read.emplace(name);
    return *read;
}
}

bool TProgCode::DecodeToGrid(const STPROGRAM &program)
{
    std::optional<TVocabularyFile> codeRead;
    const TVocabularyFile &code = Vocabulary(vocabulary_.code, codeRead, VocabularyFiles::Code);
    if (progress_)
        progress_->StartProgress(PROGRAM_STEP_COUNT);
    for (int i = 0; i < PROGRAM_STEP_COUNT; ++i) {
        const int r = ProgramGrid::FirstDataRow + i;
        const STPROGSTEP &s = program.Steps[i];
        // Clears the whole row first, so nothing of an earlier program remains where this one has
        // no text.
        for (int c = 0; c < ProgramGrid::Columns; ++c)
            rows_->SetCell(r, c, QString());
        // The number is written with its remark bit, so 32773 comes back as a remark when the rows
        // are encoded again.
        if (s.Tag != 0)
            rows_->SetCell(r, ProgramGrid::Tag, QString::number(s.Tag));
        QString opcode;
        CodeToName(QStringLiteral("opcd"), s.Opcode, code, opcode);
        rows_->SetCell(r, ProgramGrid::Opcode, opcode);
        // Without a name for the opcode, the row shows at most its tag; operands and jump tag stay
        // blank.
        if (!opcode.isEmpty()) {
            const auto operandText = [&](const STPROGOPERAND &op, uint8_t type) {
                // The type tells which member holds the operand: Code for a name, Value for an
                // immediate.
                if (type == OperandType::Symbolic) {
                    QString name;
                    CodeToName(QStringLiteral("oplnd"), op.Code, code, name);
                    return name;
                }
                return ImmediateText(type, op.Value);
            };
            rows_->SetCell(r, ProgramGrid::Operand1, operandText(s.Operand1, s.Operand1Type));
            rows_->SetCell(r, ProgramGrid::Operand2, operandText(s.Operand2, s.Operand2Type));
            // The cast undoes the signed storage: 40000 is held as -25536 and shown as 40000
            // again.
            if (s.JumpTag != 0)
                rows_->SetCell(r, ProgramGrid::JumpTag, QString::number(uint16_t(s.JumpTag)));
        }
        StepProgress();
    }
    return true;
}

int TProgCode::EncodeGrid(STPROGRAM &program)
{
    // Must come before the memset, which wipes the tool name along with the rest of the image. The
    // clearing also gives EncodeRows the zeros it leaves in unused fields.
    const QString toolName = ProgramToolName(program);
    std::memset(&program, 0, sizeof program);
    STTOOLDATA tool {};
    if (!toolLoader_ || !toolLoader_(toolName, tool))
        return 33;
    if (progress_)
        progress_->StartProgress(PROGRAM_STEP_COUNT);
    const int result = EncodeRows(program, tool);
    if (result == 0)
        SetErrorCell(0);
    return result;
}

// Translates from the top row down and stops at the first fault, marking its cell and returning
// its number; the image is then filled only up to that point. Rules about the program as a whole
// come after the rows and mark no cell.
int TProgCode::EncodeRows(STPROGRAM &program, const STTOOLDATA &tool)
{
    using namespace ProgramGrid;
    std::optional<TVocabularyFile> codeRead, operands1Read, operands2Read;
    const TVocabularyFile &code = Vocabulary(vocabulary_.code, codeRead, VocabularyFiles::Code);
    const TVocabularyFile &operands1 = Vocabulary(vocabulary_.operands1, operands1Read, VocabularyFiles::Operands1);
    const TVocabularyFile &operands2 = Vocabulary(vocabulary_.operands2, operands2Read, VocabularyFiles::Operands2);
    const auto fail = [&](int number, int row, int column) {
        SetErrorCell(MakeCell(row, column));
        return number;
    };

    // Tag values of every row, for the duplicate and jump-target rules.
    int tags[Rows] = {};
    // Read ahead of the main loop because a jump may name a tag further down.
    for (int r = FirstDataRow; r <= LastDataRow; ++r)
        tags[r] = CellInteger(rows_->Cell(r, Tag));

    // Finds the last row in use from the bottom. Blank rows after it are allowed, but a gap before
    // it is error 28: with rows 1, 2 and 4 filled, row 3 is reported.
    int last = -1;
    for (int r = LastDataRow; r >= FirstDataRow; --r)
        if (!ProgramRowEmpty(*rows_, r)) {
            last = r;
            break;
        }

    int ends = 0, begins = 0, collectEnds = 0, homes = 0, zeroCals = 0, otherSteps = 0, nonEmpty = 0;
    for (int r = FirstDataRow; r <= LastDataRow; ++r) {
        STPROGSTEP &step = program.Steps[r - FirstDataRow];
        if (ProgramRowEmpty(*rows_, r)) {
            if (last >= 0 && r < last)
                return fail(28, r, Step);
            // Blank rows count as progress too, so a full run makes as many steps as StartProgress
            // announced.
            StepProgress();
            continue;
        }
        QString cells[Columns];
        for (int c = 0; c < Columns; ++c)
            cells[c] = rows_->Cell(r, c);
        const QString &opcode = cells[Opcode];
        const int t = tags[r];
        const bool active = !IsRemarkTag(t);
        // Remark rows skip the counting and the tag rules below, but their opcode and operands are
        // still translated and must be valid.
        if (active) {
            if (opcode == ProgramNames::End) {
                ++ends;
            } else if (opcode == ProgramNames::Collect) {
                if (cells[Operand1] == ProgramNames::CollectBegin) {
                    // A second begin is refused at once, while repeated ends are merely counted.
                    if (begins > 0)
                        return fail(22, r, Operand1);
                    ++begins;
                } else if (cells[Operand1] == ProgramNames::CollectEnd) {
                    ++collectEnds;
                }
            } else if (opcode == ProgramNames::Home) {
                ++homes;
            }
            // Zero calibration may stand once, ahead of every other active step. The repeat is
            // tested first, so a second one gives 31 even when other steps lie between.
            if (opcode == ProgramNames::ZeroCal) {
                if (zeroCals > 0)
                    return fail(31, r, Opcode);
                if (otherSteps > 0)
                    return fail(30, r, Opcode);
                ++zeroCals;
            } else {
                ++otherSteps;
            }
            if (t != 0) {
                if (t < 0 || t > 1023)
                    return fail(2, r, Tag);
                // The later row of a duplicate pair is marked. A remark row never collides, since
                // its bit 15 keeps its number out of 1 to 1023; for the same reason it cannot be a
                // jump target.
                for (int later = r + 1; later <= LastDataRow; ++later)
                    if (tags[later] == t)
                        return fail(19, later, Tag);
            }
            const int j = CellInteger(cells[JumpTag]);
            if (j != 0) {
                if (j < 0 || j > 1023)
                    return fail(3, r, JumpTag);
                if (!opcode.startsWith(ProgramNames::JumpPrefix))
                    return fail(16, r, JumpTag);
                bool found = false;
                for (int other = FirstDataRow; other <= LastDataRow && !found; ++other)
                    found = tags[other] == j;
                if (!found)
                    return fail(4, r, JumpTag);
            }
        }
        // Outside the active block, so a jump in a remark row needs its jump tag too.
        if (opcode.startsWith(ProgramNames::JumpPrefix) && cells[JumpTag].isEmpty())
            return fail(15, r, JumpTag);
        step.Tag = uint16_t(t);
        // A row with a tag or operand but no opcode keeps the opcode 0 from the cleared image.
        if (!opcode.isEmpty()) {
            const int32_t op = NameToCode(QStringLiteral("opcd"), opcode, code);
            if (op == ProgramCodes::NoCode)
                return fail(5, r, Opcode);
            step.Opcode = uint16_t(op);
        }
        // Ties each operand column to its vocabulary, its place in the step and its own four error
        // numbers, so that one loop serves both operands.
        struct TOperandSlot {
            int column;
            const TVocabularyFile &file;
            STPROGOPERAND &value;
            uint8_t &type;
            int notAllowed, noType, noName, missing;
        };
        const TOperandSlot operandSlots[] = {
            {Operand1, operands1, step.Operand1, step.Operand1Type, 7, 11, 9, 13},
            {Operand2, operands2, step.Operand2, step.Operand2Type, 8, 12, 10, 14},
        };
        for (const TOperandSlot &slot : operandSlots) {
            const QString &text = cells[slot.column];
            if (text.isEmpty()) {
                // An empty operand is a fault only when the vocabulary lists operands for this
                // opcode in this position.
                if (HasOperandList(opcode, slot.file))
                    return fail(slot.missing, r, slot.column);
                continue;
            }
            if (IsOperandAllowed(opcode, text, slot.file) != 0)
                return fail(slot.notAllowed, r, slot.column);
            if (text.startsWith(QLatin1Char('#'))) {
                slot.value.Value = ParseImmediate(text);
                // The type must be known before the range check, since it selects the tool limit
                // that applies. It is derived from the whole row, not from this text alone.
                slot.type = GetImmediateType(slot.column, cells, code);
                if (slot.type == 0)
                    return fail(slot.noType, r, slot.column);
                if (const int e = CheckOperandRange(slot.type, tool, slot.value.Value))
                    return fail(e, r, slot.column);
            } else {
                // A named operand leaves its type at the cleared 0.
                slot.value.Code = NameToCode(QStringLiteral("oplnd"), text, code);
                if (slot.value.Code == ProgramCodes::NoCode)
                    return fail(slot.noName, r, slot.column);
            }
        }
        step.JumpTag = int16_t(CellInteger(cells[JumpTag]));
        ++nonEmpty;
        // Runs once both operands are in the step. A result of 3 << 16 | 27 becomes error 27 at
        // column 3.
        if (const uint32_t e = CheckStepValues(step))
            return fail(int(e & 0xFFFF), r, int(e >> 16));
        StepProgress();
    }
    // The order sets which fault is named when several apply: no rows at all, then no end step,
    // then no home step.
    if (nonEmpty == 0)
        return 6;
    if (ends == 0)
        return 1;
    if (homes == 0)
        return 29;
    // Reads the finished image, so it must follow the loop. Only a program with an active judge
    // step needs data collection begun and ended.
    if (!LacksJudgeStep(program)) {
        if (begins == 0)
            return 20;
        if (collectEnds == 0)
            return 21;
    }
    return 0;
}

int TProgCode::Encode(STPROGRAM &program, bool showAlways)
{
    const int result = EncodeGrid(program);
    // With showAlways a success is announced too, using the message text numbered 0.
    if (result != 0 || showAlways)
        ShowProgramMessage(result, QStringLiteral("title"), false);
    return result;
}

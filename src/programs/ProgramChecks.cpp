// Range and value checks of steps, the program warnings and the translator's message boxes.
#include "ProgramCode.h"

#include "Msge.h"

namespace {
// Bit 15 of the tag marks a remark step: tag 5 is active, 0x8005 is not.
bool Active(const STPROGSTEP &s) { return (s.Tag & 0x8000u) == 0; }
}

int TProgCode::CheckOperandRange(uint8_t type, const STTOOLDATA &tool, float value) const
{
    // The limit counts on both sides and is itself accepted: with a maximum of 50, both 50 and -50
    // pass and 50.5 does not.
    const auto beyond = [value](double limit) { return double(value) > limit || double(value) < -limit; };
    switch (type) {
    case OperandType::Load:
        // Only the load check can be switched off through SetOptions; stroke and speed are held to
        // the tool's limits whatever the options say.
        return loadInputCheck_ && beyond(double(tool.TrqInpMax)) ? 24 : 0;
    case OperandType::Stroke:
    case OperandType::ExStroke:
        return beyond(double(tool.Maxmum_stroke)) ? 25 : 0;
    case OperandType::Speed:
        return beyond(double(tool.SpdInpMax)) ? 26 : 0;
    default:
        return 0;
    }
}

// Packs the grid column into the upper 16 bits and the error number into the lower 16, which
// EncodeRows takes apart again; 0 means no fault.
uint32_t TProgCode::CheckStepValues(const STPROGSTEP &step)
{
    const uint32_t column3 = uint32_t(ProgramGrid::Operand1) << 16;
    if (step.Opcode == ProgramCodes::LoadLimit && step.Operand1Type != 0 && step.Operand1.Value < 0.0f)
        return column3 | 27;
    // Looks at the second byte of the code alone: 0xE012 gives 0xE0 and is refused, 0xDF12 passes.
    if (step.Opcode == ProgramCodes::Move && ((uint32_t(step.Operand1.Code) >> 8) & 0xFF) >= 0xE0)
        return column3 | 32;
    return 0;
}

// The first warning found wins, so a program with several shows the lowest number. The last check
// also moves the error cell.
int TProgCode::FindWarning(const STPROGRAM &program)
{
    if (CheckLoadLimitJumps(program))
        return 100;
    if (LacksJudgeStep(program))
        return 101;
    if (FindMotionInLoop(program))
        return 102;
    return 0;
}

bool TProgCode::CheckLoadLimitJumps(const STPROGRAM &program)
{
    // The limit in force at the current step: each later active LoadLimit with an immediate
    // replaces it, and 0 means there is none to compare with.
    float limit = 0.0f;
    for (const STPROGSTEP &s : program.Steps) {
        if (!Active(s))
            continue;
        if (s.Opcode == ProgramCodes::LoadLimit && s.Operand1Type != 0)
            limit = s.Operand1.Value;
        if (limit == 0.0f)
            continue;
        // Reaching the limit is enough: under a limit of 10, a comparison of the current load with
        // 10 is reported and one with 9.5 is not.
        if (s.Opcode >= ProgramCodes::CompareJumpFirst && s.Opcode <= ProgramCodes::CompareJumpLast
            && (uint32_t(s.Operand1.Code) & 0xFFFF) == ProgramCodes::CurrentLoad && s.Operand2.Value >= limit)
            return true;
    }
    return false;
}

// A program without steps in use gives true as well. EncodeRows also relies on this to decide
// whether the collect steps are required.
bool TProgCode::LacksJudgeStep(const STPROGRAM &program)
{
    for (const STPROGSTEP &s : program.Steps)
        if (Active(s) && s.Opcode == ProgramCodes::Judge)
            return false;
    return true;
}

// Finds a motion step enclosed by a backward jump: tag 5 on row 2, the motion on row 4 and a jump
// to 5 on row 7 give a hit. Only the opcode Jump closes such a loop here; compare jumps do not.
bool TProgCode::FindMotionInLoop(const STPROGRAM &program)
{
    for (const uint16_t motion : ProgramCodes::Motions) {
        // Holds the tags met from the top down to the current row, its own included, so a later
        // jump straight to the motion step counts too.
        QVector<int> tags;
        for (int i = 0; i < PROGRAM_STEP_COUNT; ++i) {
            const STPROGSTEP &s = program.Steps[i];
            const int tag = s.Tag & 0x7FFF;
            if (Active(s) && tag != 0)
                tags << tag;
            if (s.Opcode != motion)
                continue;
            for (const int t : tags) {
                for (int j = i + 1; j < PROGRAM_STEP_COUNT; ++j) {
                    const STPROGSTEP &back = program.Steps[j];
                    if (Active(back) && back.JumpTag == t && back.Opcode == ProgramCodes::Jump) {
                        // Marks the motion step, not the jump that closes the loop.
                        SetErrorCell(MakeCell(ProgramGrid::FirstDataRow + i, ProgramGrid::Opcode));
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

bool TProgCode::ConfirmWarnings(const STPROGRAM &program, bool ask)
{
    const int w = FindWarning(program);
    if (w == 0)
        return true;
    if (ask)
        return ShowProgramMessage(w, QStringLiteral("WarningTitle"), true);
    // The notice has its own text, 100 above the question's: warning 101 is asked as 101 but
    // announced as 201. Without a question nobody can consent, so the result is false.
    ShowProgramMessage(w + 100, QStringLiteral("WarningTitle"), false);
    return false;
}

QString TProgCode::ProgramMessageText(int number, const QString &titleKey, QString *caption)
{
    const TVocabularyFile file(VocabularyFiles::Messages);
    const QString section = QStringLiteral("Message");
    if (caption)
        *caption = file.ReadString(section, titleKey, QString());
    QString text = file.ReadString(section, QString::number(number), QString());
    // An unlisted number falls back to the text under 999, and to the built-in words when that is
    // absent too.
    if (text.isEmpty())
        text = file.ReadString(section, QStringLiteral("999"), QStringLiteral("Error of unknown"));
    return text;
}

bool TProgCode::ShowProgramMessage(int number, const QString &titleKey, bool ask)
{
    QString caption;
    const QString text = ProgramMessageText(number, titleKey, &caption);
    bool yes = false;
    if (IProgramPrompter *prompter = ProgramPrompterSeam()) {
        yes = prompter->ShowMessage(caption, text, ask);
    } else {
        // The shell's message box, which the windows bind to a widget box at start-up.
        const int flags = ask ? MessageBoxFlags::YesNo | MessageBoxFlags::IconQuestion
                              : MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation;
        yes = MessageBoxSeam::Current().Show(caption, text, flags) == MessageBoxResult::Yes;
    }
    // A notice gives false whatever the box returned; only a Yes to a question is true.
    return ask && yes;
}

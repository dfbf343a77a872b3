// Range and value checks, the three warnings, and the messages they show.
#include "Msge.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Exercises the checks of TProgCode on programs built in memory, with no unit and no child
// process. Small builders fill single steps, and Program lines them up into a zeroed STPROGRAM.
// The first tests compare returned error and warning numbers; the later ones look at the messages,
// which pass through a global prompter or, if none is set, through the shell's message box. Two
// fakes stand in for these: they install themselves on construction, record what they are shown
// and return a preset answer.
struct TPrompt {
    QString caption, text;
    bool ask;
};

// Installs itself as the global prompter for its lifetime and leaves none behind, so only one may
// live at a time. Code under test must run while it is in scope.
class TFakePrompter : public IProgramPrompter {
public:
    TFakePrompter() { ProgramPrompterSeam() = this; }
    ~TFakePrompter() override { ProgramPrompterSeam() = nullptr; }
    bool ShowMessage(const QString &caption, const QString &text, bool ask) override
    {
        shown.push_back({caption, text, ask});
        return answer;
    }
    std::vector<TPrompt> shown;
    // Returned for notices as well as questions, so a test can tell whether the caller heeds the
    // answer.
    bool answer = true;
};

// Fields not set here are zero, so a step has no operands, no jump and, by default, no tag.
STPROGSTEP Step(uint16_t opcode, uint16_t tag = 0)
{
    STPROGSTEP s {};
    s.Opcode = opcode;
    s.Tag = tag;
    return s;
}

// A step whose first operand is a number of the given type and not a symbolic code.
STPROGSTEP Immediate1(uint16_t opcode, float value, uint8_t type = OperandType::Load)
{
    STPROGSTEP s = Step(opcode);
    s.Operand1Type = type;
    s.Operand1.Value = value;
    return s;
}

// A jump comparing an operand, by default the current load 0x1020, with a load value. It aims at
// tag 1, which no step in these tests carries, so it cannot close a loop by accident.
STPROGSTEP LoadJump(uint16_t opcode, float value, int32_t operand = 0x1020)
{
    STPROGSTEP s = Step(opcode);
    s.Operand1.Code = operand;
    s.Operand2Type = OperandType::Load;
    s.Operand2.Value = value;
    s.JumpTag = 1;
    return s;
}

// The tag is where the jump goes; ownTag marks the jump step itself and may carry the remark bit.
STPROGSTEP JumpTo(uint16_t opcode, int16_t tag, uint16_t ownTag = 0)
{
    STPROGSTEP s = Step(opcode, ownTag);
    s.JumpTag = tag;
    return s;
}

// Steps after the listed ones stay zero. There is no bound check, so the list must fit the Steps
// array.
STPROGRAM Program(std::initializer_list<STPROGSTEP> steps)
{
    STPROGRAM p {};
    int i = 0;
    for (const STPROGSTEP &s : steps)
        p.Steps[i++] = s;
    return p;
}

TEST(ProgramChecks, OperandRangeAgainstTheTool)
{
    TProgramRows rows;
    TProgCode code(&rows);
    STTOOLDATA tool = FixtureTool();
    // Set here so that the speed cases have a known limit of 500.
    tool.SpdInpMax = 500;
    struct Case {
        uint8_t type;
        float value;
        int error;
    };
    // Limits are inclusive and apply to both signs: 500.0 passes and 500.01 fails. Load gives 24,
    // both strokes 25 and speed 26, while time and load rate have no limit here.
    const Case cases[] = {
        {OperandType::Load, 500.0f, 0},      {OperandType::Load, 500.01f, 24},   {OperandType::Load, -500.01f, 24},
        {OperandType::Speed, -500.0f, 0},    {OperandType::Speed, -500.01f, 26}, {OperandType::Speed, 500.01f, 26},
        {OperandType::Stroke, 150.0f, 0},    {OperandType::Stroke, -150.01f, 25},
        {OperandType::ExStroke, 150.01f, 25}, {OperandType::Time, 1e9f, 0},      {OperandType::LoadRate, -1e9f, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(code.CheckOperandRange(c.type, tool, c.value), c.error) << int(c.type) << " " << c.value;
    // With both options off the load check is dropped, but the speed check remains.
    code.SetOptions(false, false);
    EXPECT_EQ(code.CheckOperandRange(OperandType::Load, tool, 1e9f), 0);
    EXPECT_EQ(code.CheckOperandRange(OperandType::Speed, tool, 1e9f), 26);
}

TEST(ProgramChecks, StepValues)
{
    STPROGSTEP symbolicLimit = Step(0x300);
    symbolicLimit.Operand1.Code = -5;                    // a code, not a value: no check
    // Bits 8 to 15 of the code decide whether opcode 0x500 may write there: 0xDF passes, 0xE0 and
    // 0xFF give error 32. The high half is ignored, as 0x0100E000 shows.
    STPROGSTEP intoTable = Step(0x500);
    intoTable.Operand1.Code = 0x0100E000;
    STPROGSTEP intoRegister = Step(0x500);
    intoRegister.Operand1.Code = 0x0000DF20;
    STPROGSTEP intoLastClass = Step(0x500);
    intoLastClass.Operand1.Code = int32_t(0x0000FF00);
    // -1.0f has the bits 0xBF800000, so the byte looked at is 0x00 and the value passes.
    const STPROGSTEP immediateClass = Immediate1(0x500, -1.0f);   // bits of -1.0f: class 0x00
    const STPROGSTEP cases[] = {Immediate1(0x300, -0.01f), Immediate1(0x300, 0.0f), symbolicLimit,
                                intoTable, intoRegister, intoLastClass, immediateClass};
    // The result packs two numbers: the column in the high half and the error in the low half. 0
    // means no error.
    const uint32_t expected[] = {3u << 16 | 27, 0, 0, 3u << 16 | 32, 0, 3u << 16 | 32, 0};
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(TProgCode::CheckStepValues(cases[k]), expected[k]) << k;
}

TEST(ProgramChecks, Warnings)
{
    const STPROGSTEP judge = Step(0x131);
    // Bit 0x8000 in the tag marks a step as a remark.
    const STPROGSTEP remarkJudge = Step(0x131, 0x8000);
    STPROGSTEP remarkJump = LoadJump(0x403, 60.0f);
    remarkJump.Tag = 0x8000;
    STPROGSTEP remarkMotion = Step(0x201, 0x8000);
    struct Case {
        const char *what;
        STPROGRAM program;
        int warning;
        // Column in the high half, row in the low half, rows counted from one: 0x00020004 is
        // column 2 of row 4.
        uint32_t cell;      // for 102
    };
    // Warning 100 needs a load limit already in force and a comparing jump at or above it: with
    // limit 50, 49.99 passes and 50.0 warns. 101 means no judging step that is not a remark. 102
    // is a watched motion between a tag and an unconditional jump back to it; there a remark
    // motion counts, but a remark's tag or jump does not. The checks go in the order 100, 101,
    // 102, and the first hit ends the search. Tag 0x800A is 10 with the remark bit.
    const std::vector<Case> cases = {
        {"clean", Program({judge, Immediate1(0x300, 50.0f), LoadJump(0x403, 49.99f)}), 0, 0},
        {"jump at the limit", Program({judge, Immediate1(0x300, 50.0f), LoadJump(0x403, 50.0f)}), 100, 0},
        {"every comparing jump", Program({judge, Immediate1(0x300, 50.0f), LoadJump(0x405, 70.0f)}), 100, 0},
        {"not a comparing jump", Program({judge, Immediate1(0x300, 50.0f), LoadJump(0x406, 70.0f)}), 0, 0},
        {"the current load by its low word", Program({judge, Immediate1(0x300, 50.0f), LoadJump(0x401, 70.0f, 0x03001020)}), 100, 0},
        {"another operand", Program({judge, Immediate1(0x300, 50.0f), LoadJump(0x401, 70.0f, 0x1021)}), 0, 0},
        {"jump before the first limit", Program({judge, LoadJump(0x403, 70.0f), Immediate1(0x300, 50.0f)}), 0, 0},
        {"0.0 clears the limit", Program({judge, Immediate1(0x300, 50.0f), Immediate1(0x300, 0.0f), LoadJump(0x403, 70.0f)}), 0, 0},
        {"a later limit counts again", Program({judge, Immediate1(0x300, 0.0f), LoadJump(0x403, 70.0f), Immediate1(0x300, 10.0f), LoadJump(0x403, 10.0f)}), 100, 0},
        {"a remark jump is skipped", Program({judge, Immediate1(0x300, 50.0f), remarkJump}), 0, 0},
        {"no judging step", Program({Step(0x101)}), 101, 0},
        {"judging only as a remark", Program({remarkJudge, Step(0x101)}), 101, 0},
        {"motion in a loop", Program({judge, Step(0x100, 10), Step(0x100), Step(0x201), JumpTo(0x400, 10)}), 102, 0x00020004},
        {"motion with its own tag", Program({judge, Step(0x203, 7), JumpTo(0x400, 7)}), 102, 0x00020002},
        {"a remark motion step counts", Program({judge, Step(0x100, 10), remarkMotion, JumpTo(0x400, 10)}), 102, 0x00020003},
        {"closed by a conditional jump", Program({judge, Step(0x100, 10), Step(0x201), JumpTo(0x403, 10)}), 0, 0},
        {"closed by a remark jump", Program({judge, Step(0x100, 10), Step(0x201), JumpTo(0x400, 10, 0x8000)}), 0, 0},
        {"a remark's tag opens no loop", Program({judge, Step(0x100, 0x800A), Step(0x201), JumpTo(0x400, 10)}), 0, 0},
        {"an unwatched motion", Program({judge, Step(0x100, 10), Step(0x204), JumpTo(0x400, 10)}), 0, 0},
        {"a forward jump", Program({judge, JumpTo(0x400, 10), Step(0x201), Step(0x100, 10)}), 0, 0},
        {"only the first warning", Program({Immediate1(0x300, 50.0f), LoadJump(0x403, 50.0f), Step(0x100, 10), Step(0x201), JumpTo(0x400, 10)}), 100, 0},
        {"101 before 102", Program({Step(0x100, 10), Step(0x201), JumpTo(0x400, 10)}), 101, 0},
    };
    for (const Case &c : cases) {
        // Fresh objects per case, so that a cell left by one case cannot satisfy the next.
        TProgramRows rows;
        TProgCode code(&rows);
        EXPECT_EQ(code.FindWarning(c.program), c.warning) << c.what;
        // Must follow FindWarning, which sets the cell.
        EXPECT_EQ(code.ErrorCell(), c.cell) << c.what;
    }
}

TEST(ProgramChecks, WarningsAreAskedOrShown)
{
    TVocabularyFolder folder;
    TFakePrompter prompter;
    TProgramRows rows;
    TProgCode code(&rows);
    const STPROGRAM clean = Program({Step(0x131)});
    const STPROGRAM load = Program({Step(0x131), Immediate1(0x300, 50.0f), LoadJump(0x403, 50.0f)});
    // A program without warnings passes in both modes and shows nothing, which is why the count
    // below is 3 after five calls.
    EXPECT_TRUE(code.ConfirmWarnings(clean, true));
    EXPECT_TRUE(code.ConfirmWarnings(clean, false));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(code.ConfirmWarnings(load, true));
    // When asked, the user's answer is the result: yes above, no here.
    prompter.answer = false;
    EXPECT_FALSE(code.ConfirmWarnings(load, true));
    prompter.answer = true;
    EXPECT_FALSE(code.ConfirmWarnings(load, false));   // a notice never lets the program on
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[0].caption, QStringLiteral("Program warning"));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("Jump at or above the load limit. Send anyway?"));
    EXPECT_TRUE(prompter.shown[0].ask);
    // The question about sending is added only when an answer is wanted.
    EXPECT_EQ(prompter.shown[2].text, QStringLiteral("Jump at or above the load limit."));
    EXPECT_FALSE(prompter.shown[2].ask);
}

TEST(ProgramChecks, MessageTexts)
{
    TVocabularyFolder folder;
    QString caption;
    EXPECT_EQ(TProgCode::ProgramMessageText(5, QStringLiteral("title"), &caption),
              QStringLiteral("Unknown opcode: choose one from the menu."));
    EXPECT_EQ(caption, QStringLiteral("Program check"));
    EXPECT_EQ(TProgCode::ProgramMessageText(17, QStringLiteral("title")), QStringLiteral("Message without text."));
    // The caption still holds the text of the first call, so this also proves that an unknown
    // title key clears it.
    EXPECT_EQ(TProgCode::ProgramMessageText(0, QStringLiteral("nope"), &caption), QStringLiteral("The program is correct."));
    EXPECT_TRUE(caption.isEmpty());
    // The rewritten file takes effect at the next call. It has a title but no text for 5, so the
    // fallback text is returned.
    folder.Write(VocabularyFiles::Messages, "[Message]\ntitle=T\n");
    EXPECT_EQ(TProgCode::ProgramMessageText(5, QStringLiteral("title")), QStringLiteral("Error of unknown"));
}

TEST(ProgramChecks, EncodeShowsItsError)
{
    TVocabularyFolder folder;
    TFakePrompter prompter;
    prompter.answer = true;
    TProgramRows rows;
    TProgCode code(&rows);
    code.SetToolLoader(FixtureToolLoader());
    // The unknown opcode stands in row 2, the row that is mended further down.
    FillRows(rows, {"|home|#50||", "|bogus|||", "|end|||"});
    STPROGRAM p {};
    SetProgramToolName(p, QStringLiteral("T1"));
    // The second argument decides only whether success is announced; an error is shown even with
    // false.
    EXPECT_EQ(code.Encode(p, false), 5);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, QStringLiteral("Program check"));
    EXPECT_EQ(prompter.shown[0].text, QStringLiteral("Unknown opcode: choose one from the menu."));
    EXPECT_FALSE(prompter.shown[0].ask);
    rows.SetCell(2, ProgramGrid::Opcode, QStringLiteral("nop"));
    // The tool name is set before each call, so no call depends on what the one before left in p.
    SetProgramToolName(p, QStringLiteral("T1"));
    EXPECT_EQ(code.Encode(p, false), 0);
    EXPECT_EQ(prompter.shown.size(), 1u);               // success stays quiet
    SetProgramToolName(p, QStringLiteral("T1"));
    EXPECT_EQ(code.Encode(p, true), 0);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, QStringLiteral("The program is correct."));
}
}

namespace {
// Takes the place of the shell's message box while it lives. The answer is returned whatever
// buttons were requested.
class TRecordingBox : public IMessageBox {
public:
    TRecordingBox() { MessageBoxSeam::Set(this); }
    ~TRecordingBox() override { MessageBoxSeam::Set(nullptr); }
    int Show(const QString &title, const QString &text, int flags) override
    {
        titles << title;
        texts << text;
        flagList << flags;
        return answer;
    }
    QStringList titles, texts;
    QList<int> flagList;
    int answer = MessageBoxResult::Yes;
};

TEST(ProgramChecks, WithoutAPrompterTheShellsBoxAsks)
{
    TVocabularyFolder folder;
    // No prompter is installed in this test, so the messages fall through to this box.
    TRecordingBox box;
    EXPECT_TRUE(TProgCode::ShowProgramMessage(100, QStringLiteral("WarningTitle"), true));
    box.answer = MessageBoxResult::No;
    EXPECT_FALSE(TProgCode::ShowProgramMessage(100, QStringLiteral("WarningTitle"), true));
    // Closing a notice with Ok does not count as consent, so the result is false.
    box.answer = MessageBoxResult::Ok;
    EXPECT_FALSE(TProgCode::ShowProgramMessage(5, QStringLiteral("title"), false));
    ASSERT_EQ(box.flagList.size(), 3);
    // A question gets Yes and No buttons with the question icon; a notice gets Ok with the
    // exclamation icon.
    EXPECT_EQ(box.flagList[0], MessageBoxFlags::YesNo | MessageBoxFlags::IconQuestion);
    EXPECT_EQ(box.flagList[2], MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
    EXPECT_EQ(box.titles[0], QStringLiteral("Program warning"));
    EXPECT_EQ(box.texts[2], QStringLiteral("Unknown opcode: choose one from the menu."));
}
}

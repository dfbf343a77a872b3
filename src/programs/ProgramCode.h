#pragma once
// The translator between a program's rows and its image, with the vocabulary lookups it shares
// with the editor and the checks and warnings. Faults are numbered errors whose texts, like the
// warnings', come from ProgramErrorMessage.din; ErrorCell points at the cell concerned.
#include "ProgramLanguage.h"
#include "ProgramRows.h"
#include "ToolRecords.h"

#include <QString>

#include <cstdint>
#include <functional>

class IProgress;

// The message boxes of the translator. Without one set, messages go to the shell's message box
// (MessageBoxSeam), which the windows bind to a widget box; a command-line tool sets its own.
class IProgramPrompter {
public:
    virtual ~IProgramPrompter() = default;
    // ask: a question with Yes and No (true for Yes); else a notice with OK (answer ignored).
    virtual bool ShowMessage(const QString &caption, const QString &text, bool ask) = 0;
};
IProgramPrompter *&ProgramPrompterSeam();

// Loads the tool record of a tool type name; LoadToolTable unless a caller sets another.
using TToolLoader = std::function<bool(const QString &toolTypeName, STTOOLDATA &tool)>;

class TProgCode {
public:
    // ---- vocabulary lookups ----
    // The first key of the section whose value equals code; code 0 gives false without a search.
    static bool CodeToName(const QString &section, int32_t code, const TVocabularyFile &file, QString &name);
    // The key's value as an integer; ProgramCodes::NoCode when missing or no integer.
    static int32_t NameToCode(const QString &section, const QString &name, const TVocabularyFile &file);
    // The text after its first character ("#") as a decimal number; 0 when no number.
    static float ParseImmediate(const QString &text);
    static bool HasOperandList(const QString &opcodeName, const TVocabularyFile &operandFile);
    // 0 when the operand may stand in that position, -1 when not.
    static int IsOperandAllowed(const QString &opcodeName, const QString &operand,
                                const TVocabularyFile &operandFile);
    // The type of an immediate in column 3 or 4 of a row (cells: the row's 7 texts); 0 none.
    static uint8_t GetImmediateType(int column, const QString *cells, const TVocabularyFile &codeFile);
    // The code_opld rule that types that immediate; null when none does.
    static const TVocabularyFile::TTypeRule *ImmediateRule(int column, const QString *cells,
                                                          const TVocabularyFile &codeFile);
    // The keypad range of an immediate in column 3 or 4; false when none applies (range untouched).
    static bool GetOperandInput(int column, const QString *cells, STKEYRANGE &range);

    // ---- translator ----
    explicit TProgCode(IProgramRows *rows);

    uint32_t ErrorCell() const { return errorCell_; }
    // The editor clears it when the user selects a cell.
    void SetErrorCell(uint32_t cell);
    static uint32_t MakeCell(int row, int column) { return uint32_t(row) | uint32_t(column) << 16; }

    bool LoadInputCheck() const { return loadInputCheck_; }
    bool DefaultTransmitCheck() const { return defaultTransmitCheck_; }
    void SetOptions(bool loadInputCheck, bool defaultTransmitCheck);

    void SetProgress(IProgress *progress) { progress_ = progress; }
    void SetToolLoader(TToolLoader loader) { toolLoader_ = std::move(loader); }
    // The vocabulary already read (code.din, oplnd1.din, oplnd2.din), in place of reading the
    // files at every translation; they must outlive the translator. Null: the files are read.
    struct TVocabulary {
        const TVocabularyFile *code = nullptr;
        const TVocabularyFile *operands1 = nullptr;
        const TVocabularyFile *operands2 = nullptr;
    };
    void SetVocabulary(const TVocabulary &vocabulary) { vocabulary_ = vocabulary; }

    bool DecodeToGrid(const STPROGRAM &program);
    // The caller writes the tool type name into the image first; the call clears the image.
    int EncodeGrid(STPROGRAM &program);
    // EncodeGrid; shows the result's message when it is not 0 or showAlways is set.
    int Encode(STPROGRAM &program, bool showAlways);

    // ---- checks and warnings ----
    int CheckOperandRange(uint8_t type, const STTOOLDATA &tool, float value) const;
    static uint32_t CheckStepValues(const STPROGSTEP &step);
    int FindWarning(const STPROGRAM &program);
    static bool CheckLoadLimitJumps(const STPROGRAM &program);
    static bool LacksJudgeStep(const STPROGRAM &program);
    bool FindMotionInLoop(const STPROGRAM &program);
    bool ConfirmWarnings(const STPROGRAM &program, bool ask);
    static bool ShowProgramMessage(int number, const QString &titleKey, bool ask);
    // The caption and text ShowProgramMessage shows.
    static QString ProgramMessageText(int number, const QString &titleKey, QString *caption = nullptr);

private:
    void StepProgress();
    int EncodeRows(STPROGRAM &program, const STTOOLDATA &tool);

    IProgramRows *rows_;
    uint32_t errorCell_ = 0;
    bool loadInputCheck_ = true;
    bool defaultTransmitCheck_ = false;
    IProgress *progress_ = nullptr;
    TToolLoader toolLoader_;
    TVocabulary vocabulary_;
};

#pragma once
// The automatic program generation without its window: the pages and where Back and Next lead,
// each page's controls, the template of a page, the position/load table boxes, the plausibility
// checks, the placeholders of a template ("@Name", "@Name*1.1") and what the wizard writes into
// a judge table and a program table. The wizard window and varomek-progctl's generate use it.
#include "Keypad.h"
#include "ProgramRows.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

constexpr int kWizardPages = 17;
namespace WizardPage {
constexpr int Initialization = 0, Course = 1, SimpleMenu = 2, GeneralMenu = 3, ProofreadingMenu = 4;
constexpr int SimpleLoad = 5, SimpleStroke = 6, GeneralLoad = 7, GeneralLoadA = 8, GeneralStroke = 9,
              GeneralStrokeA = 10, GeneralPosition = 11, GeneralPositionA = 12, GeneralConstancy = 13,
              ProofreadingLoad = 14, ProofreadingStroke = 15, ProofreadingBacklash = 16;
}
// The keypad kinds of the value edits (their Tag).
namespace WizardTag {
constexpr int Speed = 0, Stroke = 1, Load = 2, Time = 3;
constexpr int TableBox = 10, IoList = 11;
}

// The hint of a page (the window's caption); empty outside 0..16.
QString WizardPageHint(int page);
// The name prefix of a value page's controls ("GeneralLoad_"); empty on pages 0..4.
QString WizardPagePrefix(int page);
// The page whose prefix a control's name begins with; -1 for none (page 0's controls included).
int WizardPageOfControl(const QString &name);
// The template of a page, "_table" added on pages 7..13 when positionTable1 is not "----";
// empty for pages 0..4.
QString TemplateName(int page, const QString &positionTable1);

// What the user chose on pages 1..4.
struct TWizardChoices {
    int course = 0;             // 0 Simple, 1 General, 2 Proofreading
    int simpleMenu = 0;         // 0 load target, 1 stroke target
    int generalMenu = 0;        // 0 load, 1 stroke, 2 positional keeping, 3 constant load keep
    bool approach = false;      // "Approach synchronization"
    int proofreadingMenu = 0;   // 0 load, 1 stroke, 2 backlash
};
int WizardBackPage(int page);
// The page "Next" shows from pages 0..4; -1 on value pages (Next generates there).
int WizardNextPage(int page, const TWizardChoices &choices);
// "Approach synchronization" is usable unless "Constant load keep" is chosen.
inline bool WizardApproachEnabled(int generalMenu) { return generalMenu != 3; }

// The window's size and the buttons a page shows.
struct TWizardPageLayout {
    int width = 329;
    int height = 290 - 14;
    bool back = true;
    bool judgeTable = false;
    bool programTable = false;
};
TWizardPageLayout WizardPageLayout(int page);

// A page's controls, names in full.
struct TWizardEdit {
    QString name;
    int tag;
};
std::vector<TWizardEdit> WizardPageEdits(int page);
QStringList WizardPageCheckBoxes(int page);
QStringList WizardPageIoLists(int page);
// The items of an I/O list: "U_OUT0".."U_OUT6" for outputs, "U_IN0".."U_IN4" for inputs.
QStringList WizardIoItems(const QString &listName);
// Table boxes of a page: group 0 position (PositionTable1..), group 1 load; 3 boxes each on pages
// 7..12, 2 on page 13, none elsewhere.
int WizardTableBoxCount(int page);
QString WizardTableBoxName(int page, int group, int box);       // box 1..3
// The edit (full name) whose value goes into the entry a box shows.
QString WizardTableBoxHint(int page, int group, int box);
// "----" then "PosTbl1".."PosTbl25" (group 0) or "LoadTbl1".."LoadTbl23" (group 1).
QStringList WizardTableItems(int group);
// The other group's first box: "GeneralLoad_PositionTable1" <-> "GeneralLoad_LoadTable1".
QString PartnerTableBox(const QString &boxName);

// The item indexes (-1 = none) of a group's boxes; a page holds both groups.
struct TWizardTableBoxes {
    std::array<std::array<int, 3>, 2> item {{{0, 0, 0}, {0, 0, 0}}};
};
// Box 1 of a group changed to item k: the group shows k, k + 1, k + 2 (all "----" for k = 0; an
// item past the list leaves that box empty). Then the partner group follows (step 3). Returns
// whether "Program Table" is enabled (the changed box shows an entry).
bool SetTableGroup(TWizardTableBoxes &boxes, int page, int group, int k);
// The entry (1..) a box item stands for; 0 for "----" or none.
inline int WizardTableEntry(int item) { return item > 0 ? item : 0; }

// The state of the wizard's controls, by full name, as generation and the checks read them.
struct TWizardControl {
    enum Kind { Edit, List, IoList, CheckBox };
    Kind kind = Edit;
    QString text;               // an edit's text, a list's current text
    bool ticked = false;        // a check box
};
using TWizardControls = QHash<QString, TWizardControl>;
// Every control of the pages with its starting state ("0.00", "0" for times, first items,
// unticked), page 0's lists and maxima included.
TWizardControls WizardDefaultControls();
// A number from an edit's text; 0 when it is none. '.' or the user's separator.
double WizardNumber(const QString &text, QChar decimal = QLatin1Char('.'));

// The question before generating on pages 7..13: a table entry is chosen in the page's boxes.
bool WizardAsksProgramTable(int page, const TWizardControls &controls);
// The first value check that fails: 161, 162, 163 or 141; 0 when all pass.
int WizardValueCheck(int page, const TWizardControls &controls, QChar decimal = QLatin1Char('.'));

// Placeholders: p is the cell's text after "@" without blanks.
QString PlaceholderName(const QString &p);
// The edit's text, or the result of the operator with the decimals of the edit's text. Null when
// the operand is no number or a division by 0: the cell then keeps its placeholder text, so the
// checker stops at it instead of a 0 or "inf" reaching a unit.
QString PlaceholderValue(const QString &p, const QString &editText, QChar decimal = QLatin1Char('.'));
// "#" and the last character of the list's text ("U_OUT3" -> "#3").
QString IoPlaceholderValue(const QString &listText);
// The operand a list's item stands for in a program cell: "PosTbl3" -> "ptbl_pos3", "LoadTbl3" ->
// "ptbl_load3", "JT5" -> "judge5"; any other text as it is.
QString WizardListOperand(const QString &item);
// A cell's new text: unchanged unless it holds "@" naming a control.
QString FillPlaceholderCell(const QString &cell, const TWizardControls &controls, QChar decimal = QLatin1Char('.'));
// Every cell of columns 1..4 (tag, opcode, operands) of the data rows. Returns the cells changed.
int FillPlaceholders(IProgramRows &rows, const TWizardControls &controls, QChar decimal = QLatin1Char('.'));

// The judge-table item a page fills (its use set, both limits in the load format); item -1: none.
struct TWizardJudgeFill {
    int item = -1;              // judge item (F_LOAD 2, F_STRK 5)
    QString lower, upper;
};
TWizardJudgeFill FillJudgeTable(int page, const TWizardControls &controls, const QString &loadFormat,
                                QChar decimal = QLatin1Char('.'));
// Program-table entries from the page's boxes (pages 7..13, when PositionTable1 shows an entry).
struct TWizardTableFill {
    int list;                   // ProgramTableList::Position (0) or Load (2)
    int entry;                  // 1..32
    QString text;
};
std::vector<TWizardTableFill> FillProgramTable(int page, const TWizardControls &controls, const QString &strokeFormat,
                                               const QString &loadFormat, QChar decimal = QLatin1Char('.'));

// The keypad range of an edit's Tag, bounded by page 0's maxima (texts; defaults when no number).
STKEYRANGE WizardKeyRange(int tag, int page, const QString &maxLoad, const QString &maxStroke, const QString &maxSpeed,
                          const QString &loadUnit, QChar decimal = QLatin1Char('.'));
// Whether a control's state is kept in Forms.din under its own name.
bool WizardStoresControl(const QString &name);

// The whole generation without a window: the template's rows with the placeholders filled.
// False when the template cannot be read (rows then empty).
bool GenerateWizardRows(const QString &templatePath, const TWizardControls &controls, IProgramRows &rows,
                        QChar decimal = QLatin1Char('.'));

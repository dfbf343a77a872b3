#pragma once
// What the post-judge simulation over stored results decides, without a screen: the condition
// of its three boxes, the texts of a listed row and of its numerical grid, and the judgement grid
// of a row's wave with the editor's record.
#include "PostJudgeEdit.h"
#include "ResultSearch.h"

#include <QString>
#include <QStringList>

#include <array>

// "Judge:" box entries "ALL", "OK", "NG", "ALARM", "STOP" and their judge codes.
constexpr int PJ_SIM_JUDGE_CODES[5] = {0, 4, 8, 1, 2};

// Results with a wave, narrowed by the boxes: unit index 1..32, program index 1..31 (0 "ALL"),
// judge entry 0..4. Every value is a bound term.
SearchCondition SimulationCondition(int unitIndex, int programIndex, int judgeIndex);

// The eight column masks of the list (caption "SP-Pr" first) and the six of the numerical grid.
constexpr uint64_t PJ_SIM_LIST_MASKS[8] = {1, 32, 64, 128, 4096, 8192, 8, 0x8000000};
constexpr uint64_t PJ_SIM_NUMERICAL_MASKS[6] = {1, 32, 64, 8192, 8, 0x8000000};

// Rows of the "Judgment result" grid: 0..6 the items (Frame1..4, Zone, Bottom range, Loadrate),
// 7..12 bottom upper, bottom load, bottom lower, load-rate upper, load rate, load-rate lower.
constexpr int PJ_SIM_RESULT_ROWS = 13;
using TPjSimResult = std::array<QString, PJ_SIM_RESULT_ROWS>;
extern const char *const kPjSimResultTitles[PJ_SIM_RESULT_ROWS];
// The grid for a wave judged with the record; wave null (its blob could not be read): "--" in
// every row, so that the wave judged before is never judged in its name.
TPjSimResult SimulationResult(const STPOSTJUDGEFILE &record, const VMKWAVE *wave, const TPjFormats &formats);

// Stepping buttons "|<", "<", ">", ">|" for the selected row (-1 none) of rows.
struct TPjSimSteps {
    bool First = false, Previous = false, Next = false, Last = false;
};
TPjSimSteps SimulationSteps(int selected, int rows);
// The row a stepping button (1..4) selects.
int SimulationStepTarget(int tag, int selected, int rows);

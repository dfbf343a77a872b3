/*
 * Turns the choices of the simulation boxes into a search condition, a judged wave into grid
 * texts, and a selected row into button states and step targets. The functions keep no state:
 * everything they need comes in as arguments, so they can be called in any order.
 */
#include "PostJudgeSimulation.h"

#include "DisplayFormat.h"

#include <algorithm>

const char *const kPjSimResultTitles[PJ_SIM_RESULT_ROWS] = {
    "Frame1",       "Frame2",      "Frame3",       "Frame4",         "Zone",     "Bottom range",   "Loadrate",
    "Bottom upper", "Bottom load", "Bottom lower", "Loadrate upper", "Loadrate", "Loadrate lower",
};

SearchCondition SimulationCondition(int unitIndex, int programIndex, int judgeIndex)
{
    SearchCondition c;
    c.Greater(TSearchColumn::WaveCnt, 0);
    // An index outside the range, such as 0 for "ALL", adds no term and so doesn't narrow the
    // search.
    if (unitIndex >= 1 && unitIndex <= 32)
        c.Equals(TSearchColumn::SpNo, unitIndex);
    if (programIndex >= 1 && programIndex <= 31)
        c.Equals(TSearchColumn::PrNo, programIndex);
    // The box entry is translated, not searched for directly: entry 2 ("NG") looks for code 8.
    if (judgeIndex >= 1 && judgeIndex <= 4)
        c.Equals(TSearchColumn::TJud, PJ_SIM_JUDGE_CODES[judgeIndex]);
    return c;
}

TPjSimResult SimulationResult(const STPOSTJUDGEFILE &record, const VMKWAVE *wave, const TPjFormats &formats)
{
    TPjSimResult r;
    if (!wave) {
        r.fill(QStringLiteral("--"));
        return r;
    }
    int16_t used = 0;
    float bottom = 0, rate = 0;
    const int16_t ng = JudgeWave(record, *wave, &used, &bottom, &rate);
    // The order must match the first seven grid titles, since the position in this table is the
    // row number.
    static const int16_t kBits[7] = {PJ_NG_FRAME1,      PJ_NG_FRAME1 << 1, PJ_NG_FRAME1 << 2, PJ_NG_FRAME1 << 3,
                                     PJ_NG_ZONE,        PJ_NG_BOTTOM,      PJ_NG_LOAD_RATE};
    // The used bit is tested first, so an item that was not judged never reads "OK". With used
    // 0x0011 and ng 0x0010, Frame1 shows "NG", Loadrate "OK" and the other five "--".
    for (int i = 0; i < 7; ++i)
        r[size_t(i)] = !(used & kBits[i]) ? QStringLiteral("--") : (ng & kBits[i]) ? QStringLiteral("NG")
                                                                                   : QStringLiteral("OK");
    const STBLOCKINGPOINT &b = record.BlockingPoint;
    r[7] = FormatDisplayValue(formats.Load, b.BottomUpper);
    r[8] = FormatDisplayValue(formats.Load, bottom);
    r[9] = FormatDisplayValue(formats.Load, b.BottomLower);
    r[10] = FormatDisplayValue(formats.LoadRate, b.LoadRateUpper);
    r[11] = FormatDisplayValue(formats.LoadRate, rate);
    r[12] = FormatDisplayValue(formats.LoadRate, b.LoadRateLower);
    return r;
}

TPjSimSteps SimulationSteps(int selected, int rows)
{
    TPjSimSteps s;
    if (selected < 0 || selected >= rows)
        return s;
    // With 3 rows, row 0 enables only Next and Last, and row 2 only First and Previous.
    s.First = s.Previous = selected > 0;
    s.Next = s.Last = selected < rows - 1;
    return s;
}

int SimulationStepTarget(int tag, int selected, int rows)
{
    // Without this an empty list would give row 0 for the first button.
    if (rows <= 0)
        return -1;
    switch (tag) {
    case 1: return 0;
    // Stepping stops at the ends instead of wrapping. With nothing selected (-1), both this and
    // the next button land on row 0.
    case 2: return std::max(selected - 1, 0);
    case 3: return std::min(selected + 1, rows - 1);
    case 4: return rows - 1;
    default: return selected;
    }
}

/*
 * Maps a grid position to its column title and mask bit. Both lookups go through ResultColumn, so
 * an index outside the table ends at the same empty entry and gives an empty title or a zero mask.
 */
#include "ResultColumns.h"

namespace {
const TResultColumn kColumns[kResultColumnCount] = {
    {"Model_Type", 31}, {"Serial_No", 32}, {"Utility1", 33}, {"Work_Pos", 34},
    {"Spindle", 1}, {"Program", 2}, {"Index", 3}, {"Date", kResultBitGridDate},
    {"P.Load", 5}, {"P.Stroke", 6}, {"P.Loadrate", 7}, {"F.Load", 8}, {"F.Stroke", 9},
    {"F.Loadrate", 10}, {"B.Load", 11}, {"Cycle_time", 12}, {"Judge", kResultBitJudge},
    {"JudgeCode", 14}, {"R1.Speed", 15}, {"R1.Stroke", 16}, {"R1.Load", 17},
    {"R1.Loadrate", 18}, {"R1.PIO", 19}, {"LastStep", 20}, {"UserHome", 21}, {"SysHome", 22},
    {"Z.NGLoad", 23}, {"Z.NGStroke", 24}, {"R2.Stroke", 25}, {"R2.Load", 26},
    {"R1.Timer", 29}, {"ZeroValue", 30}, {"PJ_No", 37}, {"PJ_Result", 38},
};
const TResultColumn kNone = {"", -1};
}

const TResultColumn &ResultColumn(int i)
{
    return i >= 0 && i < kResultColumnCount ? kColumns[i] : kNone;
}

QString ResultColumnTitle(int i)
{
    return QString::fromLatin1(ResultColumn(i).title);
}

uint64_t ResultColumnMask(int i)
{
    const int bit = ResultColumn(i).bit;
    // The cast makes the shift 64 bits wide, which bits 32 to 38 need. Column 7, "Date", has bit 4
    // and gives 0x10.
    return bit < 0 ? 0 : uint64_t(1) << bit;
}

/*
 * Turns judgement flags and codes into classes and display texts. JudgeClassOf reduces a record to
 * one class, and JudgeClassText gives the text for it; the item functions work on the judge code
 * instead. The two tables are indexed directly by item and class number, so their order must match
 * those numbers.
 */
#include "VmkRecords.h"

namespace {
const char *const kJudgeItemNames[JUDGE_ITEM_COUNT] = {
    "ZONE_JUD", "P_LOAD",  "F_LOAD",  "B_LOAD",  "P_STRK",  "F_STRK",  "P_LDRT",    "F_LDRT",
    "R1_LOAD",  "R1_STRK", "R1_SPD",  "R1_LDRT", "R2_LOAD", "R2_STRK", "P_EX_STRK", "F_EX_STRK",
};
const char *const kJudgeClassTexts[JUDGE_CLASS_COUNT] = {"OK", "NG", "Alarm", "STOP", "ERROR", ""};
}

const char *JudgeItemName(int item)
{
    // An item out of range gives an empty string, so the result is never null.
    return item >= 0 && item < JUDGE_ITEM_COUNT ? kJudgeItemNames[item] : "";
}

int JudgeClassOf(const VMKNUME &nume)
{
    const uint16_t flags = static_cast<uint16_t>(nume.Judge);
    if (flags == 0)
        return JUDGE_CLASS_NONE;
    // The low byte decides alone when it has a bit set: alarm together with OK gives alarm.
    // Otherwise the record is OK only if items are enabled and the judge code is 0.
    const uint16_t low = flags & 0xFF;
    if (low != 0) {
        // Alarm wins over stop, stop over OK, OK over NG.
        if (low & JUDGE_FLAG_ALARM)
            return JUDGE_CLASS_ALARM;
        if (low & JUDGE_FLAG_STOP)
            return JUDGE_CLASS_STOP;
        if (low & JUDGE_FLAG_OK)
            return JUDGE_CLASS_OK;
        if (low & JUDGE_FLAG_NG)
            return JUDGE_CLASS_NG;
        // Reached when the low byte holds none of the four known flags.
        return JUDGE_CLASS_ERROR;
    }
    // Only high-byte flags: the items decide.
    return nume.ItemEnable != 0 && nume.JudgeCode == 0 ? JUDGE_CLASS_OK : JUDGE_CLASS_NG;
}

QString JudgeClassText(int judgeClass)
{
    if (judgeClass < 0 || judgeClass >= JUDGE_CLASS_COUNT)
        return QString();
    return QString::fromLatin1(kJudgeClassTexts[judgeClass]);
}

QString JudgeItemText(uint32_t judgeCode, int item)
{
    const bool plus = JudgeItemPlusNg(judgeCode, item);
    const bool minus = JudgeItemMinusNg(judgeCode, item);
    if (plus && minus)
        return QStringLiteral("+-NG");
    if (plus)
        return QStringLiteral("+NG");
    if (minus)
        return QStringLiteral("-NG");
    return QStringLiteral("OK");
}

QString JudgeCodeText(uint32_t judgeCode)
{
    // The upper 16 bits come first, each half with at least three hex digits: 0x00050002 gives
    // 005/002, and 0x12340001 gives 1234/001.
    return QString::asprintf("%03X/%03X", static_cast<unsigned>(judgeCode >> 16),
                             static_cast<unsigned>(judgeCode & 0xFFFFu));
}

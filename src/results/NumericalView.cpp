/*
 * Decides which results the live view shows and in which row, and keeps the column and filter
 * choices in an ini section. UpdateResults takes the history from its newest entry, asks
 * FilterAdmits about each result and then places it according to the display type. The filter's
 * range check also guards the row index made from the unit number, so it has to come before the
 * placing. The judge item functions first reduce a result's bits to a small state number and then
 * turn that into text.
 */
#include "NumericalView.h"

#include "IniFile.h"
#include "SystemData.h"

#include <cstring>

FCOLUMNCHOICE DefaultColumnChoice(const int widths[kResultColumnCount])
{
    FCOLUMNCHOICE c {};
    for (int k = 0; k < kResultColumnCount; ++k) {
        c.Width[k] = widths[k];
        c.Shown[k] = 1;
    }
    return c;
}

FDISPLAYFILTER DefaultDisplayFilter()
{
    // The records start zeroed and the unit and program flags are then set one by one, as a zero
    // flag would shut its unit or program out.
    FDISPLAYFILTER f {};
    for (int32_t &s : f.Spindle)
        s = 1;
    for (int32_t &p : f.Program)
        p = 1;
    f.Judge = DISPLAY_JUDGE_ALL;
    return f;
}

void DesignColumnWidths(int first, int second, int others, int widths[kResultColumnCount])
{
    // Widths 60, 80 and 50 give 60, 80, 50, 50 and so on to the last column.
    for (int k = 0; k < kResultColumnCount; ++k)
        widths[k] = k == 0 ? first : (k == 1 ? second : others);
}

bool FilterAdmits(const FDISPLAYFILTER &filter, const VMKNUME &n)
{
    // Must stay ahead of the array lookups below, which use these numbers less one as indexes.
    // UpdateResults relies on it too when it picks a unit's row.
    if (n.Spindle < 1 || n.Spindle > 32 || n.Program < 1 || n.Program > 31)
        return false;
    if (!filter.Spindle[n.Spindle - 1] || !filter.Program[n.Program - 1])
        return false;
    // NG here means any class other than OK. A Judge value that is neither OK nor NG passes both
    // tests and admits either kind.
    const bool ok = TSystemData::GetJudgeClass(n) == JUDGE_CLASS_OK;
    if (filter.Judge == DISPLAY_JUDGE_OK && !ok)
        return false;
    if (filter.Judge == DISPLAY_JUDGE_NG && ok)
        return false;
    return true;
}

namespace {
// The length of a name field without its trailing blanks: units fill their text fields with
// blanks, while the names of the settings file can hold none at their end. A field may fill its
// whole width without a terminator.
size_t NameLength(const char *field)
{
    size_t n = 0;
    // The bound of 16 is tested before the byte is read, which is what makes a field without a
    // terminator readable.
    while (n < 16 && field[n] != '\0')
        ++n;
    while (n > 0 && field[n - 1] == ' ')
        --n;
    return n;
}

// Names are compared exactly otherwise: case and leading blanks count.
bool SameName(const char *a, const char *b)
{
    const size_t n = NameLength(a);
    // "A1" and "A1  " both have length 2 and match. Two blank names have length 0 and match as
    // well, so a result without a name goes to the first unnamed position.
    return n == NameLength(b) && std::memcmp(a, b, n) == 0;
}
}

int UpdateResults(const VMKNUME history[RESULT_HISTORY_COUNT], const FDISPLAYFILTER &filter, int displayType,
                  const char names[kUnitCount][16], VMKNUME rows[kLiveRowCount])
{
    // A zero Spindle marks a row as free in the tests below, so the rows must be cleared before
    // the first result is placed.
    std::memset(static_cast<void *>(rows), 0, sizeof(VMKNUME) * kLiveRowCount);
    int arrived = 0;
    for (int i = 0; i < RESULT_HISTORY_COUNT; ++i) {
        const VMKNUME &n = history[i];
        if (n.Spindle == 0)
            break;
        // Refused results are dropped before they can claim a row. If a unit's newest result is
        // refused, its row shows the newest one that is admitted.
        if (!FilterAdmits(filter, n))
            continue;
        switch (displayType) {
        case DISPLAY_WORK_POSITION:
            for (int j = 0; j < kUnitCount; ++j) {
                if (!SameName(names[j], n.Work_Pos))
                    continue;
                // The first slot of that name only; a filled row keeps its newer result.
                if (rows[j].Spindle == 0)
                    rows[j] = n;
                break;
            }
            break;
        case DISPLAY_SPINDLE:
            // The history runs from newest to oldest, so the first result to reach a row is the
            // one to keep. Unit 3 uses row 2.
            if (rows[n.Spindle - 1].Spindle == 0)
                rows[n.Spindle - 1] = n;
            break;
        case DISPLAY_NEWLY_ARRIVED:
            // Cannot run past the array: at most one row is added per history entry, and rows has
            // as many places as the history.
            rows[arrived++] = n;
            break;
        default:
            break;
        }
    }
    if (displayType == DISPLAY_WORK_POSITION || displayType == DISPLAY_SPINDLE)
        return kUnitCount;
    // With nothing listed, the one row counted is a cleared one.
    return arrived > 0 ? arrived : 1;
}

int JudgeItemState(const VMKNUME &n, int item)
{
    if (!JudgeItemEnabled(n.ItemEnable, item))
        return -1;
    // Plus-NG alone gives 1, minus-NG alone 2 and both together 3; a judged item with neither
    // gives 0.
    return 2 * int(JudgeItemMinusNg(n.JudgeCode, item)) + int(JudgeItemPlusNg(n.JudgeCode, item));
}

QString JudgeItemStateText(int state)
{
    switch (state) {
    case -1: return QStringLiteral("--");
    case 1: return QStringLiteral("+NG");
    case 2: return QStringLiteral("-NG");
    case 3: return QStringLiteral("+-NG");
    default: return QStringLiteral("OK");
    }
}

void ReadColumnFlags(const TMemIniFile &ini, const QString &section, FCOLUMNCHOICE &choice)
{
    // A missing key leaves its column shown. Width is not touched, so the caller has to set it
    // separately.
    for (int k = 0; k < kResultColumnCount; ++k)
        choice.Shown[k] = ini.ReadInteger(section, QStringLiteral("ItemChecked%1").arg(k), 1);
}

void WriteColumnFlags(TMemIniFile &ini, const QString &section, const FCOLUMNCHOICE &choice)
{
    for (int k = 0; k < kResultColumnCount; ++k)
        ini.WriteInteger(section, QStringLiteral("ItemChecked%1").arg(k), choice.Shown[k]);
}

void ReadDisplayFilter(const TMemIniFile &ini, const QString &section, FDISPLAYFILTER &filter)
{
    // Keys count from 1 and the array from 0: Scb1 is entry 0 and Scb32 entry 31.
    // WriteDisplayFilter must use the same shift.
    for (int n = 1; n <= 32; ++n)
        filter.Spindle[n - 1] = ini.ReadInteger(section, QStringLiteral("Scb%1").arg(n), 1);
    for (int k = 1; k <= 31; ++k)
        filter.Program[k - 1] = ini.ReadInteger(section, QStringLiteral("Pcb%1").arg(k), 1);
    filter.Judge = ini.ReadInteger(section, QStringLiteral("Judge"), DISPLAY_JUDGE_ALL);
}

void WriteDisplayFilter(TMemIniFile &ini, const QString &section, const FDISPLAYFILTER &filter)
{
    for (int n = 1; n <= 32; ++n)
        ini.WriteInteger(section, QStringLiteral("Scb%1").arg(n), filter.Spindle[n - 1]);
    for (int k = 1; k <= 31; ++k)
        ini.WriteInteger(section, QStringLiteral("Pcb%1").arg(k), filter.Program[k - 1]);
    // Stored as the DISPLAY_JUDGE_* number, so renumbering those constants would change the
    // meaning of settings already saved.
    ini.WriteInteger(section, QStringLiteral("Judge"), filter.Judge);
}

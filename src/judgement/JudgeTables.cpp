/*
 * Moves a judge table between its fixed-size record, the grid of texts, a file and the units, and
 * turns post-judge results into view rows. The item table ties this together: its index is both
 * the record's item index and the grid row below the headers, and it picks each limit's format,
 * keypad range and unit. A grid starts in EmptyJudgeGrid, is filled by JudgeTableToGrid and read
 * back by JudgeTableFromGrid. A table read from a file must pass JudgeTableProblem before the
 * caller gets it.
 */
#include "JudgeTables.h"

#include "AtomicFile.h"
#include "DisplayFormat.h"
#include "IniFile.h"
#include "Progress.h"
#include "SafeOpen.h"
#include "SystemData.h"
#include "WinComms.h"

#include <cmath>
#include <cstring>

namespace {

using F = TJudgeValueFormat;
using K = TJudgeKeypadKind;

// The order is part of the record format: moving a row would pair its name, format and unit with
// another item's stored limits.
const TJudgeItemInfo kItems[JUDGE_ITEM_COUNT] = {
    {"ZONE_JUD", F::None, K::None, ""},
    {"P_LOAD", F::Load, K::Load, nullptr},
    {"F_LOAD", F::Load, K::Load, nullptr},
    {"B_LOAD", F::Load, K::Load, nullptr},
    {"P_STRK", F::Stroke, K::Strk, "mm"},
    {"F_STRK", F::Stroke, K::Strk, "mm"},
    {"P_LDRT", F::Loadrate, K::Ldrt, "kN/mm"},
    {"F_LDRT", F::Loadrate, K::Ldrt, "kN/mm"},
    {"R1_LOAD", F::Load, K::Load, nullptr},
    {"R1_STRK", F::Stroke, K::Strk, "mm"},
    {"R1_SPD", F::Speed, K::Spd, "mm/s"},
    {"R1_LDRT", F::Loadrate, K::Ldrt, "kN/mm"},
    {"R2_LOAD", F::Load, K::Load, nullptr},
    {"R2_STRK", F::Stroke, K::Strk, "mm"},
    {"P_EX_STRK", F::Stroke, K::ExStrk, "mm"},
    {"F_EX_STRK", F::Stroke, K::ExStrk, "mm"},
};

struct TKindDefaults {
    const char *section;
    double min, max;
};
// By TJudgeKeypadKind; None has no section.
const TKindDefaults kKinds[kJudgeKeypadKinds] = {
    {"", 0.0, 0.0},
    {"LOAD", -2000.0, 2000.0},
    {"STRK", -999.99, 999.99},
    {"SPD", -500.0, 500.0},
    {"LDRT", -9999.99, 9999.99},
    {"EX_STRK", -999.99, 999.99},
};

const QString &FormatOf(F f, const TJudgeFormats &formats)
{
    switch (f) {
    case F::Load: return formats.load;
    case F::Stroke: return formats.stroke;
    case F::Speed: return formats.speed;
    case F::Loadrate: return formats.loadrate;
    case F::None: break;
    }
    // Static because the function returns a reference, which a local string would not outlive.
    static const QString zone = QStringLiteral("%1.0f");
    return zone;
}

// A byte field from a cell: a number 0..255, else 0.
uint8_t ByteOf(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Without the range test the cast would wrap, and 300 would be stored as 44.
    return ok && v >= 0 && v <= 255 ? uint8_t(v) : 0;
}

float LimitOf(const QString &text, QChar decimal)
{
    double v = 0.0;
    if (!ParseJudgeNumber(text, decimal, &v))
        return 0.0f;
    return float(v);
}

// Copies at most size - 1 bytes into the cleared field, so the text always ends in a zero byte;
// size must be at least 1. The cut counts bytes, not characters.
void CopyText(char *field, size_t size, const QByteArray &text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.constData(), std::min(size - 1, size_t(text.size())));
}

} // namespace

const TJudgeItemInfo &JudgeItemInfo(int item)
{
    // An index out of range gives item 0, so the reference is always valid; such an item has no
    // limits and a keypad range of 0 to 0.
    return kItems[item >= 0 && item < JUDGE_ITEM_COUNT ? item : 0];
}

TJudgeGridCells EmptyJudgeGrid()
{
    TJudgeGridCells g;
    g[0] = {QStringLiteral("Name"), QStringLiteral("Use"), QStringLiteral("Lower"), QStringLiteral("Lower"),
            QStringLiteral("Upper"), QStringLiteral("Upper")};
    g[1] = {QString(), QString(), QStringLiteral("Value"), QStringLiteral("NG out bit"), QStringLiteral("Value"),
            QStringLiteral("NG out bit")};
    for (int i = 0; i < JUDGE_ITEM_COUNT; ++i)
        g[size_t(kJudgeGridHeaderRows + i)][JudgeColumn::Name] = QString::fromLatin1(kItems[i].name);
    return g;
}

// Header rows and names are not written here, so the grid should come from EmptyJudgeGrid.
void JudgeTableToGrid(const STJUDGETABLE &table, TJudgeGridCells &grid, const TJudgeFormats &formats)
{
    for (int i = 0; i < JUDGE_ITEM_COUNT; ++i) {
        const STJUDGEITEM &e = table.Item[i];
        TJudgeGridRow &row = grid[size_t(kJudgeGridHeaderRows + i)];
        row[JudgeColumn::Use] = QString::number(e.Use);
        row[JudgeColumn::LowerBit] = QString::number(e.LowerNgBit);
        row[JudgeColumn::UpperBit] = QString::number(e.UpperNgBit);
        if (!JudgeItemHasLimits(i))
            continue;
        const QString &format = FormatOf(kItems[i].format, formats);
        row[JudgeColumn::Lower] = FormatDisplayValue(format, double(e.Lower), formats.decimal);
        row[JudgeColumn::Upper] = FormatDisplayValue(format, double(e.Upper), formats.decimal);
    }
}

STJUDGETABLE JudgeTableFromGrid(const TJudgeGridCells &grid, QChar decimal)
{
    STJUDGETABLE t;
    // The loop skips ZONE_JUD's limits, so they come out as 0 whatever the table held before it
    // went to the grid.
    std::memset(&t, 0, sizeof t);
    for (int i = 0; i < JUDGE_ITEM_COUNT; ++i) {
        const TJudgeGridRow &row = grid[size_t(kJudgeGridHeaderRows + i)];
        STJUDGEITEM &e = t.Item[i];
        e.Use = ByteOf(row[JudgeColumn::Use]);
        e.LowerNgBit = ByteOf(row[JudgeColumn::LowerBit]);
        e.UpperNgBit = ByteOf(row[JudgeColumn::UpperBit]);
        if (!JudgeItemHasLimits(i))
            continue;
        // The limit comes from the cell's text, so digits that the display format dropped are not
        // recovered.
        e.Lower = LimitOf(row[JudgeColumn::Lower], decimal);
        e.Upper = LimitOf(row[JudgeColumn::Upper], decimal);
    }
    return t;
}

bool ParseJudgeNumber(const QString &text, QChar decimal, double *value)
{
    QString t = text.trimmed();
    // The point stays valid beside the user's separator: with a comma, both "12,5" and "12.5" give
    // 12.5, while "1,234.5" becomes "1.234.5" and fails.
    if (decimal != QLatin1Char('.'))
        t.replace(decimal, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A limit the record cannot hold is no number either.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        return false;
    *value = v;
    return true;
}

QString JudgeCellDisplayText(int row, int column, const QString &held)
{
    // Header texts must leave here untouched, or the caption of the Use column would be drawn as
    // "No".
    if (row < kJudgeGridHeaderRows || row >= kJudgeGridRows)
        return held;
    if (column == JudgeColumn::Use) {
        bool ok = false;
        const int v = held.trimmed().toInt(&ok);
        return ok && v != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (column == JudgeColumn::LowerBit || column == JudgeColumn::UpperBit) {
        bool ok = false;
        const int v = held.trimmed().toInt(&ok);
        if (!ok || v == 0)
            return QString();
        // The held number is one higher than the output's, because 0 means no output: 1 shows
        // USER0, 7 shows USER6 and 8 shows "8".
        if (v >= 1 && v <= 7)
            return QStringLiteral("USER%1").arg(v - 1);
        return QString::number(v);      // an output the unit may know, kept as it came
    }
    return held;
}

QString JudgeTableProblem(const STJUDGETABLE &table)
{
    // The conversion takes a writable table, so it runs on a copy and only its verdict is used.
    STJUDGETABLE copy = table;
    if (!TWinComms::ConvertJudgeTable(&copy, 1))
        return QStringLiteral("a limit is no value the unit can hold");
    return QString();
}

bool ReadJudgeTableFile(const QString &path, STJUDGETABLE &table, QString *problem)
{
    // Cleared first and assigned only after the last check, so every failure leaves zeros and
    // never a partial table.
    std::memset(&table, 0, sizeof table);
    QString why = ReadableFileProblem(path, qint64(sizeof table));
    if (why.isEmpty()) {
        // One byte more than the record is requested, so a longer file yields a count of 193
        // instead of passing as an exact 192.
        QByteArray head(int(sizeof table) + 1, '\0');
        const qint64 n = ReadFileHead(path, head.data(), head.size());
        if (n < 0)
            why = QStringLiteral("cannot be read");
        else if (n != qint64(sizeof table))
            why = QStringLiteral("%1 bytes, %2 needed").arg(n).arg(sizeof table);
        else {
            STJUDGETABLE read;
            std::memcpy(&read, head.constData(), sizeof read);
            why = JudgeTableProblem(read);
            if (why.isEmpty())
                table = read;
        }
    } else if (why.startsWith(QLatin1String("empty")) || why.startsWith(QLatin1String("too large"))) {
        // This branch depends on how the problem text from ReadableFileProblem begins; rewording
        // it there would lose the size hint here.
        why += QStringLiteral(", %1 bytes needed").arg(sizeof table);
    }
    if (problem)
        *problem = why;
    return why.isEmpty();
}

bool WriteJudgeTableFile(const QString &path, const STJUDGETABLE &table)
{
    // Limits are not checked on writing; ReadJudgeTableFile checks them when the file is loaded.
    return TSystemData::WriteWholeFile(path, &table, int(sizeof table));
}

TJudgeKeypadRanges ReadJudgeKeypadRanges(const QString &inputDinPath)
{
    TJudgeKeypadRanges r;
    const TIniFile ini(inputDinPath);
    // Starts at 1 because None has no section; its range stays 0 to 0.
    for (int k = 1; k < kJudgeKeypadKinds; ++k) {
        const QString section = QLatin1String(kKinds[k].section);
        r.Min[k] = ini.ReadFloat(section, QStringLiteral("min"), kKinds[k].min);
        r.Max[k] = ini.ReadFloat(section, QStringLiteral("max"), kKinds[k].max);
        if (!std::isfinite(r.Min[k]))
            r.Min[k] = kKinds[k].min;
        if (!std::isfinite(r.Max[k]))
            r.Max[k] = kKinds[k].max;
    }
    // Loads may be typed a tenth above the rated maximum.
    const int load = int(K::Load);
    // Applied after the fallbacks, so the default maximum of 2000 also becomes 2200; the minimum
    // stays at -2000.
    r.Max[load] *= 1.1;
    return r;
}

STKEYRANGE JudgeItemKeyRange(int item, const TJudgeKeypadRanges &ranges, const QString &loadUnit)
{
    STKEYRANGE k;
    std::memset(&k, 0, sizeof k);
    const TJudgeItemInfo &info = JudgeItemInfo(item);
    const int kind = int(info.keypad);
    k.Min = ranges.Min[kind];
    k.Max = ranges.Max[kind];
    k.decimals = 2;
    CopyText(k.title, sizeof k.title, QByteArray(info.name));
    // A null unit means the load unit, while ZONE_JUD's empty string is not null and gives an
    // empty unit.
    CopyText(k.unit, sizeof k.unit, info.unit ? QByteArray(info.unit) : loadUnit.toUtf8());
    return k;
}

// A failed unit is recorded and the loop goes on. After a cancel, units already written keep the
// table, and ticked units not reached appear in neither list.
TJudgeSendOutcome SendJudgeTableToUnits(const int32_t ticked[JUDGE_TABLE_COUNT], const STJUDGETABLE &table,
                                        const TJudgeTableWriter &write, IProgress &progress)
{
    TJudgeSendOutcome out;
    progress.StartProgress(JUDGE_TABLE_COUNT);
    for (int unit = 1; unit <= JUDGE_TABLE_COUNT; ++unit) {
        if (progress.Cancelled()) {
            out.cancelled = true;
            break;
        }
        if (ticked[unit - 1] != 0) {
            // A writer that converts in place never changes what the next unit gets.
            STJUDGETABLE copy = table;
            (write(unit, copy) ? out.written : out.failed).push_back(unit);
        }
        progress.StepProgress();
    }
    return out;
}

const char *PostJudgeViewRowText(int row)
{
    static const char *const texts[kPostJudgeViewRows] = {
        "Name", "Judge frame 1", "Judge frame 2", "Judge frame 3", "Judge frame 4",
        "Zone", "Bottom load",   "Loadrate",      "COM Timeout",   "Postjudge number",
    };
    return row >= 0 && row < kPostJudgeViewRows ? texts[row] : "";
}

std::array<int, kPostJudgeViewRows> PostJudgeViewStates(int16_t postJudgeNumber, int16_t postJudgeResult)
{
    // Indexed by view row; entry 0 is unused because row 0 is the caption. A result of 0x0011
    // marks rows 1 and 7 as NG and rows 2 to 6 as OK.
    static const uint16_t bits[8] = {0, 0x0010, 0x0020, 0x0040, 0x0080, 0x0004, 0x0002, 0x0001};
    std::array<int, kPostJudgeViewRows> s;
    s.fill(-1);
    // With number 0 the result is ignored and rows 1 to 9 all show "--".
    if (postJudgeNumber == 0) {
        for (int r = 1; r < kPostJudgeViewRows; ++r)
            s[size_t(r)] = 2;
        return s;
    }
    // These two codes must be caught before the bit test: as bits, -1 is 0xFFFF and would show NG
    // in all seven judgement rows. Each instead marks a row of its own below, -2 row 8 and -1 row
    // 9.
    const bool noJudgement = postJudgeResult == -1 || postJudgeResult == -2;
    for (int r = 1; r <= 7; ++r)
        s[size_t(r)] = noJudgement ? 2 : (uint16_t(postJudgeResult) & bits[r]) != 0 ? 1 : 0;
    if (postJudgeResult == -2)
        s[8] = 1;
    if (postJudgeResult == -1)
        s[9] = 1;
    return s;
}

QString PostJudgeStateText(int state)
{
    // Any state without a case reads as OK, so a new state needs its own case here.
    switch (state) {
    case 1: return QStringLiteral("NG");
    case 2: return QStringLiteral("--");
    default: return QStringLiteral("OK");
    }
}

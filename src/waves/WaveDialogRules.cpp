/*
 * Holds the decisions behind the wave dialogs as functions on plain records, so each dialog passes
 * in its texts and flags and takes back the result. The parameter cells are filled by
 * SettingToCells, changed by the tick functions and stored by CellsToSetting. Print items are
 * numbered from 1 and their flags from 0. For stored waves, WaveRingRows makes the rows, sorting
 * and ticking change them, TickedPositions turns the ticks back into ring positions, and
 * CopyTickedWaves collects those waves.
 */
#include "WaveDialogRules.h"

#include "ResultColumns.h"
#include "SystemData.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

// ---- Manual scale ----

void StoreManualScale(const QString &yMax, const QString &yMin, const QString &xMax, const QString &xMin,
                      int xScaleMode, bool allCharts, FCHARTSCALE &scale)
{
    const QString *texts[] = {&yMax, &yMin, &xMax, &xMin};
    float *fields[] = {&scale.YMax, &scale.YMin, &scale.XMax, &scale.XMin};
    // The fields are stored one by one until a text is not a number. With "10", "0", "abc" and
    // "5", YMax and YMin are stored, while XMax, XMin, the mode and the all-charts flag keep their
    // old values.
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const float v = texts[i]->trimmed().toFloat(&ok);
        if (!ok)
            return;
        *fields[i] = v;
    }
    scale.XScaleMode = int16_t(xScaleMode);
    scale.XAllCh = allCharts ? 1 : 0;
}

// Only the X limits and the X mode are spread; each chart keeps its own Y limits and its own
// XAllCh. An index outside the charts changes nothing.
void CopyXScaleToAll(STWAVESETTING &s, int source)
{
    if (source < 0 || source >= WAVE_CHART_COUNT)
        return;
    const FCHARTSCALE from = s.Scale[source];
    for (FCHARTSCALE &to : s.Scale) {
        to.XMin = from.XMin;
        to.XMax = from.XMax;
        to.XScaleMode = from.XScaleMode;
    }
}

// ---- Parametor ----

namespace {
// Accepts a whole decimal number with blanks around it; an empty text or "1.5" gives the fallback.
int32_t Number(const QString &text, int32_t fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}
constexpr int32_t kWhite = WaveColour(255, 255, 255);
}

void SettingToCells(const STWAVESETTING &s, TWavePCells &c)
{
    for (int k = 0; k < WAVE_SLOT_COUNT; ++k) {
        c.Line[k][WAVEP_COLOUR] = QString::number(s.Line[k].Colour);
        c.Line[k][WAVEP_SHOWN] = QString::number(s.Line[k].Shown);
        c.Line[k][WAVEP_WIDTH] = QString::number(s.Line[k].Width);
    }
    c.BackColour = s.BackColour;
    c.JudgeUse = s.JudgeRange != 0;
    c.PostJudgeUse = s.PostJudgeDisplay != 0;
    for (int k = 0; k < PJI_COUNT; ++k) {
        c.PostJudge[k][0] = QString::number(s.PostJudgeColour[k]);
        c.PostJudge[k][1] = QString::number(s.PostJudgeShown[k]);
    }
    c.ZoneFromFile = s.ZoneSource == 1;
    // Table numbers count from 1 and the index from 0, so a table number of 0 becomes -1.
    c.ZoneTableIndex = s.ZoneTableNo - 1;
    c.ZoneFile = TWaveSettingFile::ZoneFilePath(s);
    c.Zone[0][WAVEP_COLOUR] = QString::number(s.ZoneLowerColour);
    c.Zone[0][WAVEP_SHOWN] = QString::number(s.ZoneLowerShown);
    c.Zone[0][WAVEP_WIDTH] = QString::number(s.ZoneLowerWidth);
    c.Zone[1][WAVEP_COLOUR] = QString::number(s.ZoneUpperColour);
    c.Zone[1][WAVEP_SHOWN] = QString::number(s.ZoneUpperShown);
    c.Zone[1][WAVEP_WIDTH] = QString::number(s.ZoneUpperWidth);
}

bool CellsToSetting(const TWavePCells &c, STWAVESETTING &s)
{
    // All changes go to a copy that replaces s only at the end, so a refused zone file path leaves
    // the setting as it was.
    STWAVESETTING t = s;
    if (!TWaveSettingFile::SetZoneFilePath(t, c.ZoneFile))
        return false;
    for (int k = 0; k < WAVE_SLOT_COUNT; ++k) {
        // A wave line's colour falls back to what the record held for it.
        t.Line[k].Colour = Number(c.Line[k][WAVEP_COLOUR], s.Line[k].Colour);
        t.Line[k].Shown = Number(c.Line[k][WAVEP_SHOWN], 0);
        t.Line[k].Width = Number(c.Line[k][WAVEP_WIDTH], 0);
    }
    t.BackColour = c.BackColour;
    t.JudgeRange = c.JudgeUse ? 1 : 0;
    t.PostJudgeDisplay = c.PostJudgeUse ? 1 : 0;
    for (int k = 0; k < PJI_COUNT; ++k) {
        t.PostJudgeColour[k] = Number(c.PostJudge[k][0], kWhite);
        t.PostJudgeShown[k] = Number(c.PostJudge[k][1], 0);
    }
    t.ZoneSource = c.ZoneFromFile ? 1 : 0;
    // Every zone cell that is not a number takes the colour of its row's wave line.
    auto zone = [&](int row, int col) { return Number(c.Zone[row][col], t.Line[row].Colour); };
    t.ZoneLowerColour = zone(0, WAVEP_COLOUR);
    t.ZoneLowerShown = int16_t(zone(0, WAVEP_SHOWN));
    t.ZoneLowerWidth = uint8_t(zone(0, WAVEP_WIDTH));
    t.ZoneUpperColour = zone(1, WAVEP_COLOUR);
    t.ZoneUpperShown = int16_t(zone(1, WAVEP_SHOWN));
    t.ZoneUpperWidth = uint8_t(zone(1, WAVEP_WIDTH));
    s = t;
    return true;
}

// Judging and post-judging exclude each other, and a shown zone excludes post-judging.
// CellsToSetting stores the flags as they stand, so this rule rests on the two tick functions and
// ToggleZoneShown.
void TickJudgeUse(TWavePCells &c, bool on)
{
    c.JudgeUse = on;
    if (on)
        c.PostJudgeUse = false;
}

void TickPostJudgeUse(TWavePCells &c, bool on)
{
    c.PostJudgeUse = on;
    // Switching off changes nothing else: judging and the zones cleared earlier do not come back.
    if (!on)
        return;
    c.JudgeUse = false;
    c.Zone[0][WAVEP_SHOWN] = QStringLiteral("0");
    c.Zone[1][WAVEP_SHOWN] = QStringLiteral("0");
}

void ToggleZoneShown(TWavePCells &c, int zone)
{
    if (zone < 0 || zone > 1)
        return;
    // A cell that is not a number counts as hidden, so the first toggle writes "1"; a non-zero
    // number goes to "0".
    const bool on = Number(c.Zone[zone][WAVEP_SHOWN], 0) == 0;
    c.Zone[zone][WAVEP_SHOWN] = on ? QStringLiteral("1") : QStringLiteral("0");
    if (on)
        c.PostJudgeUse = false;
}

// ---- Print items ----

namespace {
// The position in the table is the item number less one, so reordering would change what stored
// flags mean. PrintItemText looks an item up by its name, so a changed name must still match there
// or its text becomes empty.
const TPrintItem kPrintItems[WAVE_PRINT_ITEM_COUNT] = {
    {"Color", 0},       {"Model_Type", 0}, {"Serial_No", 0},  {"Utility1", 1},    {"Work_Pos", 0},
    {"SP-Prg", 1},      {"Index", 1},      {"Date", 1},       {"P.Load", 2},      {"P.Stroke", 2},
    {"P.Loadrate", 2},  {"F.Load", 2},     {"F.Stroke", 2},   {"F.Loadrate", 2},  {"B.Load", 2},
    {"Cycle_time", 2},  {"Judge", 1},      {"JudgeCode", 1},  {"R1.Speed", 2},    {"R1.Stroke", 2},
    {"R1.Load", 2},     {"R1.Loadrate", 2}, {"R1.PIO", 2},    {"UserHome", 2},    {"SysHome", 2},
    {"Z.NGLoad", 2},    {"Z.NGStroke", 2}, {"R2.Stroke", 2},  {"R2.Load", 2},     {"R1.Timer", 2},
    {"ZeroValue", 2},   {"PJ_No", 1},      {"PJ_Result", 1},  {"Smp.Time", 2},    {"S.Step", 2},
    {"E.Step", 2},      {"Count", 2},
};
}

const TPrintItem *PrintItems()
{
    return kPrintItems;
}

std::vector<int> ChosenPrintItems(const int32_t flags[])
{
    std::vector<int> chosen;
    // Items come out in ascending number and stop at the maximum; further flags that are set are
    // passed over.
    for (int item = 1; item <= WAVE_PRINT_ITEM_COUNT && int(chosen.size()) < WAVE_PRINT_ITEM_MAX; ++item)
        if (flags[item - 1] != 0)
            chosen.push_back(item);
    return chosen;
}

int PrintTableColumns(int chosen)
{
    // Three chosen items still give 8 columns, twelve give 12.
    return std::max(chosen, 8);
}

bool TogglePrintItem(int32_t flags[], int item)
{
    if (item < 1 || item > WAVE_PRINT_ITEM_COUNT)
        return false;
    int32_t &f = flags[item - 1];
    // Switching off is allowed even at the limit; only switching on is counted. A refused item
    // leaves the flags unchanged.
    if (f != 0) {
        f = 0;
        return true;
    }
    int on = 0;
    for (int i = 0; i < WAVE_PRINT_ITEM_COUNT; ++i)
        on += flags[i] != 0;
    if (on >= WAVE_PRINT_ITEM_MAX)
        return false;
    f = 1;
    return true;
}

QString PrintItemText(const TSystemData &system, int item, const VMKWAVE &wave)
{
    if (item < 1 || item > WAVE_PRINT_ITEM_COUNT)
        return QString();
    const QLatin1String name(kPrintItems[item - 1].Name);
    // These names are settled before the search through the result columns, so they take
    // precedence over a column with the same title.
    if (name == QLatin1String("Color"))
        return QString();
    if (name == QLatin1String("SP-Prg"))
        return QString::asprintf("%02d-%02d", wave.Nume.Spindle, wave.Nume.Program);
    if (name == QLatin1String("Date"))
        return system.FormatResultText(wave.Nume, uint64_t(1) << kResultBitGridDate);
    if (name == QLatin1String("Smp.Time"))
        return QString::number(wave.SamplingInterval);
    if (name == QLatin1String("S.Step"))
        return QString::number(wave.HeadWord4);     // the head carries start and end step in words 4 and 5
    if (name == QLatin1String("E.Step"))
        return QString::number(wave.HeadWord5);
    if (name == QLatin1String("Count"))
        return QString::number(wave.SampleCount);
    // The first column whose title equals the name supplies the text through its own mask; a name
    // without such a column prints as empty.
    for (int i = 0; i < kResultColumnCount; ++i)
        if (ResultColumnTitle(i) == name)
            return system.FormatResultText(wave.Nume, ResultColumnMask(i));
    return QString();
}

// ---- A unit's stored waves ----

namespace {
// The order is that of the row's columns, and TextColumn refers to it by index: 0, 5 and 7 are the
// unit-program, judge and date-time entries. Moving an entry here means changing the indexes
// there.
const int kWaveRBits[WAVER_COLUMNS] = {kResultBitUnitProgram, 5, 6, 7, 12, kResultBitJudge, 3, kResultBitDateTime};
bool TextColumn(int column)
{
    return column == 0 || column == 5 || column == 7;
}
}

std::vector<TWaveRRow> WaveRingRows(const TSystemData &system, const VMKWAVE *entries, int count)
{
    std::vector<TWaveRRow> rows;
    for (int p = 0; p < count; ++p) {
        // A spindle of 0 marks an empty place in the ring. Skipping it makes row and ring indexes
        // differ, so the row carries its position: with places 0 and 2 filled, the second row
        // holds position 2.
        if (entries[p].Nume.Spindle == 0)
            continue;
        TWaveRRow row;
        row.Position = p;
        for (int c = 0; c < WAVER_COLUMNS; ++c)
            row.Text[c] = system.FormatResultText(entries[p].Nume, uint64_t(1) << kWaveRBits[c]);
        rows.push_back(row);
    }
    return rows;
}

// Both sorts are stable, so rows equal in this column keep the order of an earlier sort. Number
// columns are compared by value, putting 9 before 10, and a text that is no number counts as 0.
void SortWaveRingRows(std::vector<TWaveRRow> &rows, int column)
{
    if (column < 0 || column >= WAVER_COLUMNS)
        return;
    if (TextColumn(column)) {
        std::stable_sort(rows.begin(), rows.end(), [column](const TWaveRRow &a, const TWaveRRow &b) {
            return QString::localeAwareCompare(a.Text[column], b.Text[column]) < 0;
        });
        return;
    }
    auto value = [column](const TWaveRRow &r) {
        bool ok = false;
        const double v = r.Text[column].trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [&value](const TWaveRRow &a, const TWaveRRow &b) { return value(a) < value(b); });
}

void AllCheck(std::vector<TWaveRRow> &rows)
{
    const int ticked = int(std::count_if(rows.begin(), rows.end(), [](const TWaveRRow &r) { return r.Ticked; }));
    // Fewer than half ticked ticks all, otherwise all are cleared. The half is rounded down: of 5
    // rows, 1 ticked ticks all and 2 ticked clear all.
    const bool tick = ticked < int(rows.size()) / 2;
    for (TWaveRRow &r : rows)
        r.Ticked = tick;
}

std::vector<uint8_t> TickedPositions(const std::vector<TWaveRRow> &rows, int limit, int ringSize)
{
    std::vector<uint8_t> flags(size_t(std::max(ringSize, 0)), 0);
    // The limit counts rows in their present order, ticked or not, so rows beyond it are ignored
    // even when ticked.
    const int n = std::min(limit, int(rows.size()));
    for (int i = 0; i < n; ++i)
        if (rows[size_t(i)].Ticked && rows[size_t(i)].Position >= 0 && rows[size_t(i)].Position < ringSize)
            flags[size_t(rows[size_t(i)].Position)] = 1;
    return flags;
}

int CopyTickedWaves(const VMKWAVE *work, const std::vector<uint8_t> &flags, VMKWAVE *out, int limit)
{
    // The whole output is cleared first, so places left over have spindle 0 and read as empty in
    // WaveRingRows. For the same reason out must not overlap work, and it must have room for limit
    // waves.
    std::memset(static_cast<void *>(out), 0, sizeof(VMKWAVE) * size_t(std::max(limit, 0)));
    int copied = 0;
    // The waves are packed to the front in ring order: flags 0, 1, 0, 1, 0 put work[1] in out[0]
    // and work[3] in out[1]. work needs an entry for each flag.
    for (size_t p = 0; p < flags.size() && copied < limit; ++p)
        if (flags[p])
            out[copied++] = work[p];
    return copied;
}

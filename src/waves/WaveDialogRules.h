#pragma once
// The rules of the waveform window's dialogs, without their widgets: the Manual scale's fields,
// the Parametor grids' texts to and from the display settings with their switches that exclude
// each other, the print items and their choice, and the list of a unit's stored waves (sort, All
// check, the ticked positions).
#include "WaveSetting.h"

#include "VmkRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TSystemData;

// ---- Manual scale ----
// Y max, Y min, X max and X min are taken in that order until a text is not a number; the X
// scale mode and the "X All CH" flag only when all four were. The result is OK either way.
void StoreManualScale(const QString &yMax, const QString &yMin, const QString &xMax, const QString &xMin,
                      int xScaleMode, bool allCharts, FCHARTSCALE &scale);
// "X All CH": the X limits and mode of chart source copied to every chart.
void CopyXScaleToAll(STWAVESETTING &s, int source);

// ---- Parametor: grids as texts ----
enum { WAVEP_COLOUR = 0, WAVEP_SHOWN = 1, WAVEP_WIDTH = 2 };
struct TWavePCells {
    QString Line[WAVE_SLOT_COUNT][3];   // colour, shown, width of wave line s
    QString Zone[2][3];                 // lower, upper
    QString PostJudge[PJI_COUNT][2];    // colour, shown
    int32_t BackColour = 0;
    bool JudgeUse = false;
    bool PostJudgeUse = false;
    bool ZoneFromFile = false;
    int ZoneTableIndex = -1;            // ZNo item, shown only
    QString ZoneFile;
};
// Record -> cells.
void SettingToCells(const STWAVESETTING &s, TWavePCells &c);
// Cells -> record: a cell that is not a number takes the wave line colour of its row (wave and
// zone colours; for every zone cell the row's wave line colour), white for post-judge colours and
// 0 otherwise; the zone table number is never written. False (and nothing stored) when the zone
// file path is over 255 bytes.
bool CellsToSetting(const TWavePCells &c, STWAVESETTING &s);
// Judge range and post-judge display are never both on; post-judge display starts with the zone
// lines off; a zone line switched on ends the post-judge display.
void TickJudgeUse(TWavePCells &c, bool on);
void TickPostJudgeUse(TWavePCells &c, bool on);
void ToggleZoneShown(TWavePCells &c, int zone);

// ---- Print items ----
constexpr int WAVE_PRINT_ITEM_COUNT = 37;
constexpr int WAVE_PRINT_ITEM_MAX = 13;
struct TPrintItem {
    const char *Name;
    int Align;      // 0 left, 1 centred, 2 right
};
// Item i + 1 at i.
const TPrintItem *PrintItems();
// The chosen items (1..37) in list order, at most 13.
std::vector<int> ChosenPrintItems(const int32_t flags[]);
// The table's columns: max(n, 8).
int PrintTableColumns(int chosen);
// Switches item (1..37) of flags: off always, on only while fewer than 13 are on. False when
// nothing changed.
bool TogglePrintItem(int32_t flags[], int item);
// The text of item (1..37) for a wave ("Color" has none: the window draws its line).
QString PrintItemText(const TSystemData &system, int item, const VMKWAVE &wave);

// ---- A unit's stored waves ----
constexpr int WAVER_COLUMNS = 8;    // SP-Pr, P.Load, P.Stroke, P.Loadrate, Cycle_time, Judge, Index, Date
struct TWaveRRow {
    int Position = 0;               // in the ring
    bool Ticked = false;
    QString Text[WAVER_COLUMNS];
};
// One row per entry with a unit, in position order.
std::vector<TWaveRRow> WaveRingRows(const TSystemData &system, const VMKWAVE *entries, int count);
// Ascending by the column: SP-Pr, Judge and Date as text, the others by number (0 for a text that
// is none).
void SortWaveRingRows(std::vector<TWaveRRow> &rows, int column);
// Fewer than half ticked (rounded down): all ticked; otherwise none.
void AllCheck(std::vector<TWaveRRow> &rows);
// One flag per ring position for the ticked rows among the first limit rows.
std::vector<uint8_t> TickedPositions(const std::vector<TWaveRRow> &rows, int limit, int ringSize);
// The flagged entries of work in position order into out, at most limit; the rest of out's limit
// entries zeroed. The number copied.
int CopyTickedWaves(const VMKWAVE *work, const std::vector<uint8_t> &flags, VMKWAVE *out, int limit);

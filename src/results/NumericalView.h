#pragma once
// What the result tables decide without a screen: the column choice and the display filter they
// keep, the rows of the live numerical view, the states of a result's judge items, and the
// Forms.din keys of these records.
#include "ResultColumns.h"
#include "ResultHistory.h"
#include "SettingsRecords.h"
#include "VmkRecords.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class TMemIniFile;

#pragma pack(push, 1)
// Which of the 34 result columns a table shows, and how wide. The widths come from the grid's
// design widths each time the settings are read; only the shown flags are stored.
struct FCOLUMNCHOICE {
    int32_t Width[kResultColumnCount];
    int32_t Shown[kResultColumnCount];     // non-zero: the column is shown
};

// Which results the live view shows.
struct FDISPLAYFILTER {
    int32_t Spindle[32];        // entry n-1 for SP No. n; non-zero admits the unit
    int32_t Program[31];        // entry k-1 for program k
    int32_t Judge;              // DISPLAY_JUDGE_*
};
#pragma pack(pop)
static_assert(sizeof(FCOLUMNCHOICE) == 272);
static_assert(offsetof(FCOLUMNCHOICE, Shown) == 136);
static_assert(sizeof(FDISPLAYFILTER) == 256);
static_assert(offsetof(FDISPLAYFILTER, Program) == 128);
static_assert(offsetof(FDISPLAYFILTER, Judge) == 252);

enum { DISPLAY_JUDGE_ALL = 0, DISPLAY_JUDGE_OK = 1, DISPLAY_JUDGE_NG = 2 };
// The live view's display types, as the items of its list.
enum { DISPLAY_WORK_POSITION = 0, DISPLAY_SPINDLE = 1, DISPLAY_NEWLY_ARRIVED = 2 };
constexpr int kDisplayTypeCount = 3;

// The live view's row store: one record per data row.
constexpr int kLiveRowCount = RESULT_HISTORY_COUNT;

// Every column shown at the given widths; every unit and program admitted, judge "ALL".
FCOLUMNCHOICE DefaultColumnChoice(const int widths[kResultColumnCount]);
FDISPLAYFILTER DefaultDisplayFilter();

// The design widths of the result grids: column 0, column 1, then every other column.
void DesignColumnWidths(int first, int second, int others, int widths[kResultColumnCount]);

// The rows of the live view (the history newest first, stopping at the first empty entry; a
// result outside SP 1..32 or program 1..31, or refused by the filter, is skipped). Type 0 puts
// a result into the first of the 32 work positions with its name (case-sensitive; trailing
// blanks, which the units fill their text fields with, do not count), type 1 into its
// unit's row, each row keeping the newest result it gets; type 2 lists them in order. rows is
// cleared first (SP No. 0 = empty row). Returns the number of data rows to show: 32 for types
// 0 and 1, the number listed but at least 1 for type 2 (and 1 for an unknown type).
int UpdateResults(const VMKNUME history[RESULT_HISTORY_COUNT], const FDISPLAYFILTER &filter, int displayType,
                  const char names[kUnitCount][16], VMKNUME rows[kLiveRowCount]);

// Whether the filter admits the result (unit, program and judge choice).
bool FilterAdmits(const FDISPLAYFILTER &filter, const VMKNUME &result);

// State of judge item k of a result: -1 when the item is not judged, else
// 2 x (its minus-NG bit) + (its plus-NG bit).
int JudgeItemState(const VMKNUME &result, int item);
// "--" (not judged), "OK", "+NG", "-NG", "+-NG" for states -1..3; "OK" for any other number.
QString JudgeItemStateText(int state);

// Forms.din keys: "ItemChecked%d" for the 34 shown flags (default 1); "Scb%d", "Pcb%d" and
// Judge of the display filter (default 1, 1, 0).
void ReadColumnFlags(const TMemIniFile &ini, const QString &section, FCOLUMNCHOICE &choice);
void WriteColumnFlags(TMemIniFile &ini, const QString &section, const FCOLUMNCHOICE &choice);
void ReadDisplayFilter(const TMemIniFile &ini, const QString &section, FDISPLAYFILTER &filter);
void WriteDisplayFilter(TMemIniFile &ini, const QString &section, const FDISPLAYFILTER &filter);

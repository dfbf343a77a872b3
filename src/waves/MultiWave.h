#pragma once
// The multi-wave monitor's logic: its settings file WaveMultiSetting.ddt, the 2 x 32 slots and
// how results bind to them, what a slot's chart and grid show, and the geometry of its tabs. The
// window (VMKMasterCWaveO) only turns these into controls.
#include "PostJudgeOverlay.h"
#include "WaveDrawPlan.h"

#include "VmkRecords.h"
#include "ZoneRecords.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class TResultHistory;
class TSystemData;

constexpr int MULTI_LAYOUTS = 2;
constexpr int MULTI_SLOTS = 32;                 // per layout
constexpr int MULTI_UNITS = 32;
constexpr int MULTI_PROGRAMS = 31;              // program items "01".."31"; 0 "ALL"
constexpr int kMultiSettingSize = 1848;

// Slots per tab of a layout: 4 ("4 spindles") or 8 ("8 spindles").
inline int MultiSlotsPerTab(int layout) { return layout == 1 ? 8 : 4; }
inline int MultiTabCount(int layout) { return MULTI_SLOTS / MultiSlotsPerTab(layout); }

#pragma pack(push, 1)
struct STWAVEMULTIBINDING {
    int32_t Unit;               // 0 "--", 1..32
    int32_t Program;            // 0 "ALL", 1..31
    int32_t WorkPosition;       // index into the work-position list, -1 none
    int32_t Reserved;
};
struct STWAVEMULTIZONETABLE {
    int32_t Table;              // 0..31, 0 none
    uint8_t Reserved[20];
};
struct STWAVEMULTISETTING {
    STWAVEMULTIBINDING Binding[MULTI_LAYOUTS][MULTI_SLOTS];
    uint8_t Reserved1[8];
    int32_t PJ_JudgeFrameDisp;
    int32_t PJ_ZoneLineDisp;
    int32_t PJ_BlockingPointDisp;
    int32_t JudgeRangeDisp;
    int32_t ZoneLineDisp;
    int32_t Reserved2;
    int32_t DisplayRefreshing;
    int32_t Reserved3;
    int32_t DataLineColor;      // 0x00BBGGRR
    int32_t JudgeRangeColor;
    int32_t ZoneLineColor;
    int32_t BlockingPointColor;
    STWAVEMULTIZONETABLE ZoneTable[MULTI_UNITS];
};
#pragma pack(pop)
static_assert(std::is_trivial_v<STWAVEMULTISETTING> && std::is_standard_layout_v<STWAVEMULTISETTING>);
static_assert(sizeof(STWAVEMULTIBINDING) == 16);
static_assert(sizeof(STWAVEMULTIZONETABLE) == 24);
static_assert(sizeof(STWAVEMULTISETTING) == kMultiSettingSize);
static_assert(offsetof(STWAVEMULTISETTING, Binding) == 0);
static_assert(offsetof(STWAVEMULTISETTING, Reserved1) == 1024);
static_assert(offsetof(STWAVEMULTISETTING, PJ_JudgeFrameDisp) == 1032);
static_assert(offsetof(STWAVEMULTISETTING, PJ_ZoneLineDisp) == 1036);
static_assert(offsetof(STWAVEMULTISETTING, PJ_BlockingPointDisp) == 1040);
static_assert(offsetof(STWAVEMULTISETTING, JudgeRangeDisp) == 1044);
static_assert(offsetof(STWAVEMULTISETTING, ZoneLineDisp) == 1048);
static_assert(offsetof(STWAVEMULTISETTING, DisplayRefreshing) == 1056);
static_assert(offsetof(STWAVEMULTISETTING, DataLineColor) == 1064);
static_assert(offsetof(STWAVEMULTISETTING, JudgeRangeColor) == 1068);
static_assert(offsetof(STWAVEMULTISETTING, ZoneLineColor) == 1072);
static_assert(offsetof(STWAVEMULTISETTING, BlockingPointColor) == 1076);
static_assert(offsetof(STWAVEMULTISETTING, ZoneTable) == 1080);

// A zeroed record with the four default colours.
void DefaultMultiSettings(STWAVEMULTISETTING &s);
// WaveMultiSetting.ddt in the program folder.
QString MultiSettingsPath();
// save false: reads the file's first 1,848 bytes; a missing or shorter file gives the defaults
// (false). save true: replaces the file whole (false when it could not).
bool LoadSaveMultiSettings(const QString &path, STWAVEMULTISETTING &s, bool save);

// One slot: the wave it shows (unit 0: empty) and the zone pair that came with it.
struct STWAVESLOT {
    VMKWAVE Wave;
    STZONEPAIR Zone;
};
struct STWAVEDATA {
    STWAVESLOT Slot[MULTI_LAYOUTS][MULTI_SLOTS];
};
static_assert(std::is_trivial_v<STWAVEDATA>);

enum { MULTI_DISPLAY_SPINDLE = 0, MULTI_DISPLAY_WORK_POSITION = 1 };

// A work-position name or serial number as text, read within its field.
QString FieldText(const char *field, int size);
// The items of the work-position lists: names 1..32 in order, empty ones left out.
QStringList WorkPositionItems(const char names[MULTI_UNITS][16]);

// What UpdateSlots did: whether it cleared every slot first and which slots took the result.
struct TMultiUpdate {
    bool Cleared = false;
    struct Taken {
        int Layout, Slot;
    };
    std::vector<Taken> Slots;
};

class TMultiWaveSlots {
public:
    TMultiWaveSlots();      // slots zeroed, settings at their defaults, no serial remembered

    STWAVEMULTISETTING Setting;
    int DisplayType = MULTI_DISPLAY_SPINDLE;
    QStringList WorkPositions;      // the items of every work-position list

    STWAVESLOT &Slot(int layout, int slot) { return data_->Slot[layout][slot]; }
    const STWAVESLOT &Slot(int layout, int slot) const { return data_->Slot[layout][slot]; }
    static bool IsEmpty(const STWAVESLOT &s) { return s.Wave.Nume.Spindle == 0; }

    // Whether slot s of layout L takes this wave under the present display type. Values a damaged
    // file holds (outside the lists) bind nothing.
    bool Binds(int layout, int slot, const VMKWAVE &wave) const;
    // Show time: each bound slot takes the newest matching wave of the history; in work-position
    // display the lowest unit holding one wins over a newer wave of a higher unit.
    void FillSlotsFromHistory(const TResultHistory &history);
    // A newly collected result of unit (1..32), already in history entry 0: every slot of both
    // layouts that binds it takes a copy. With display refreshing on, another serial number than
    // the one remembered clears all slots first. A wave of fewer than two samples does nothing.
    TMultiUpdate UpdateSlots(const TResultHistory &history, int unit);
    void ClearAll();
    void ClearSlot(int layout, int slot);
    QString LastSerial() const { return FieldText(lastSerial_, sizeof lastSerial_); }

private:
    std::unique_ptr<STWAVEDATA> data_;
    char lastSerial_[24] {};
};

// 1-based position of slot s on the shown tab of layout L, 0 when it is on another tab.
inline int SlotPosition(int layout, int slot, int currentTab)
{
    const int n = MultiSlotsPerTab(layout);
    return slot / n == currentTab ? slot % n + 1 : 0;
}

// "Data" scale: the smallest and largest Y of the wave for a graph kind; an empty wave gives 0..0.
void SlotDataRange(const VMKWAVE &wave, int kind, float *minimum, float *maximum);

// What DrawSlot puts on a slot chart.
struct TMultiSlotPlan {
    bool HasWave = false;
    int Kind = 0;
    int XChannel = 0, YChannel = 0;
    int Count = 0;                  // curve points
    int32_t CurveColour = 0;
    bool JudgeBox = false;          // series 1: five points
    int32_t JudgeColour = 0;
    float BoxX[5] = {}, BoxY[5] = {};
    TPlanZoneLine Zone[2];          // series 2 (lower) and 3 (upper)
    TPlanShape Frame[4];
    TPlanShape Marker[PJ_MARKER_COUNT];
    bool PostJudgeLoaded = false;
    float StrokeOffset = 0;
};
// wave and zone may be null (nothing drawn). The overlay (may be null) reads the registration
// list and the file each time, as the window always did.
TMultiSlotPlan BuildMultiSlotPlan(const VMKWAVE *wave, const STZONEPAIR *zone, const STWAVEMULTISETTING &s, int kind,
                                  IPostJudgeOverlay *overlay);

// The number grid of a slot: layout 0 has the names in column 0 of rows 0..11 and the values in
// column 1; layout 1 the names in row 0 of columns 0..3 and the values in row 1.
QStringList MultiGridNames(int layout);
// The value texts in name order; all empty for an empty record.
QStringList MultiGridValues(const TSystemData &sd, int layout, const VMKNUME &nume);

// The numerical data view: 34 rows of name and single-bit value.
constexpr int WAVEON_ROWS = 34;
constexpr int WAVEON_JUDGECODE_ROW = 17;
QStringList WaveOnNames();
QStringList WaveOnValues(const TSystemData &sd, const VMKNUME &nume);

// The 23 post-judge display values the viewer takes from a slot: switch, 11 colours, 11 flags.
void MultiPostJudgeDisplay(const STWAVEMULTISETTING &s, int32_t out[23]);

// Where FormResize puts the controls of each position, from the tab control's size and the slot
// labels' left and width inside their group box.
struct TMultiGeometry {
    QRect Box[8];
    QPoint Unit[8], Program[8], Panel[8];
};
struct TMultiLabels {
    int SpLeft = 0, SpWidth = 0, PrLeft = 0, PrWidth = 0;
};
TMultiGeometry MultiWaveGeometry(int layout, int width, int height, const TMultiLabels &labels);

// The work-position name as it is kept: at most 8 bytes of UTF-8, cut at a whole character.
QString CutWorkPositionName(const QString &name);
// Writes the 32 texts (cut) into the zeroed name table; cut (optional) gets the texts kept.
void StoreWorkPositionNames(const QStringList &texts, char names[MULTI_UNITS][16], QStringList *cut = nullptr);

// The settings dialog's rules.
enum { MULTI_BOX_JUDGE_RANGE = 0, MULTI_BOX_ZONE_LINE, MULTI_BOX_PJ_FRAME, MULTI_BOX_PJ_ZONE, MULTI_BOX_PJ_BLOCKING,
       MULTI_BOX_COUNT };
// A click on box clicked: the other group's boxes are unticked, whatever the clicked box became.
void ApplyDisplayBoxRule(int clicked, bool ticked[MULTI_BOX_COUNT]);
struct TJudgeItemChoice {
    const char *Text;
    int Value;
};
extern const TJudgeItemChoice kJudgeLoadChoices[6];
extern const TJudgeItemChoice kJudgeStrokeChoices[5];
// Index of the choice with that value, -1 when none has it.
int JudgeChoiceIndex(const TJudgeItemChoice *choices, int count, int value);
// A zone-table cell: "--" for 0; its value, 0 for a text that is not a number.
QString ZoneCellText(int table);
int ZoneCellValue(const QString &text);
// The keypad's answer for a cell: the new text, or a null string to leave the cell as it was.
QString ZoneCellFromKeypad(const QString &typed);
// The zone grid's cells of unit u (1..32): label column, row; the value lies one column right.
inline void ZoneCellOf(int unit, int *column, int *row)
{
    *column = 2 * ((unit - 1) / 8);
    *row = (unit - 1) % 8;
}

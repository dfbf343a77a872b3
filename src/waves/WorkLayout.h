#pragma once
// The work monitor's layout and markers without a screen: the .dws record, which marker takes a
// result and in which colour, the serial-number refresh, and the geometry the windows draw and
// drag by.
#include "VmkRecords.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

constexpr int WORK_MARKERS = 32;
constexpr int WORK_SETTING_SIZE = 1544;

#pragma pack(push, 1)
struct STWORKENTRY {
    int32_t SNo;            // unit 1..32
    int32_t PrgNo;          // 0 = all programs, 1..31
    char PosName[16];       // zero-terminated work-position name
    int32_t X;              // left edge in the picture panel
    int32_t Y;              // top edge
    int32_t Used;           // 1 = marker present; an unused entry is all zero
    uint8_t Reserved[4];
};
struct STWORKSETTING {
    char BitmapPath[256];   // zero-terminated, empty = no picture
    int32_t Stretch;        // 0 = natural size, centred
    int32_t DisplayType;    // 0 = spindle, 1 = work position
    STWORKENTRY Entry[WORK_MARKERS];
};
#pragma pack(pop)
static_assert(sizeof(STWORKENTRY) == 40);
static_assert(offsetof(STWORKENTRY, PosName) == 8);
static_assert(offsetof(STWORKENTRY, X) == 24);
static_assert(offsetof(STWORKENTRY, Used) == 32);
static_assert(sizeof(STWORKSETTING) == WORK_SETTING_SIZE);
static_assert(offsetof(STWORKSETTING, Stretch) == 256);
static_assert(offsetof(STWORKSETTING, DisplayType) == 260);
static_assert(offsetof(STWORKSETTING, Entry) == 264);

// The folder the layouts lie in by default: "WorkPositionMonitor" in the program's folder.
QString WorkLayoutFolder();
// Creates it with its parents when missing.
bool MakeWorkLayoutFolder();
// The first 1,544 bytes of the file; false (record untouched) for a missing or shorter file.
// Paths written with "\" by older installations come back with "/".
bool LoadWorkSetting(const QString &path, STWORKSETTING &ws);
// Block 0 of 1,544 bytes, the file created when missing and never cut short.
bool SaveWorkSetting(const QString &path, const STWORKSETTING &ws);
QString WorkBitmapPath(const STWORKSETTING &ws);
// False (record untouched) for a path that does not fit the 255 bytes of the field.
bool SetWorkBitmapPath(STWORKSETTING &ws, const QString &path);
// The file name without folder and extension, as the name panels show it.
QString WorkLayoutShownName(const QString &path);

// What a marker is keyed on; a hidden marker is not part of the layout.
struct TWorkMarkerKey {
    int SNo = 0;
    int PrgNo = 0;
    char PosName[16] {};
    int Style = 0;
    bool Shown = false;
};
void SetMarkerKey(TWorkMarkerKey &key, int sno, int prgNo, const QString &name);
QString MarkerName(const TWorkMarkerKey &key);
// Spindle style: same unit, and program 0 or the same program. Work-position style: the names
// equal as texts within their fields, letter case counting; the blanks units fill their text
// fields with do not count.
bool MarkerMatches(const TWorkMarkerKey &key, const VMKNUME &result);

// Marker states and their fills.
enum TWorkState : int { WORK_STATE_NONE = 0, WORK_STATE_OK = 1, WORK_STATE_NG = 2, WORK_STATE_ALARM = 3 };
// The state a result shows, ranked as the judge class ranks the low byte: alarm or stop first,
// then OK, then NG; -1 for flags with none of the four (the marker keeps its colour).
int WorkJudgeState(int16_t judgeFlags);
// Fill colour of a state as 0xRRGGBB.
uint32_t WorkStateFill(int state);

// The 32 markers of the monitor: keys, last results and states.
class TWorkMarkerBoard {
public:
    struct Marker {
        TWorkMarkerKey Key;
        VMKNUME LastResult {};
        int State = WORK_STATE_NONE;
    };
    // Every marker hidden, at no unit; last results stay.
    void Clear();
    // The record's used entries become shown markers in its display type, all in state 0.
    void Apply(const STWORKSETTING &ws);
    // One collected result: returns the markers whose state changed (bit i = marker i); matched,
    // when given, the markers that took the result.
    uint32_t Update(const VMKNUME &result, bool refreshing, uint32_t *matched = nullptr);

    Marker &At(int i) { return markers_[i]; }
    const Marker &At(int i) const { return markers_[i]; }
    QString LastSerial() const;

private:
    Marker markers_[WORK_MARKERS];
    char lastSerial_[24] {};
};

// Geometry of a marker: a 41 x 41 circle (unit at y 4, program or "ALL" at y 23) or an 85 x 21
// label with 11 x 11 corners.
QSize WorkMarkerSize(int style);
QString WorkMarkerUnitText(int sno);
QString WorkMarkerProgramText(int prgNo);
// Where a picture of natural size stands in the panel: centred, negative when it is larger.
QPoint CentredOffset(QSize panel, QSize image);
// Where a dragged marker goes: the grab point stays under the mouse; no limit to the panel.
QPoint DraggedPosition(QPoint markerTopLeft, QPoint grab, QPoint mouseInMarker);

// The editor's layout as data: markers with their places, picture, stretch and display type.
struct TWorkLayout {
    QString BitmapPath;
    bool Stretch = false;
    int DisplayType = 0;
    TWorkMarkerKey Markers[WORK_MARKERS];
    QPoint Places[WORK_MARKERS];
};
// Editor to record (toRecord) or record to editor. A record's entries come back shown with the
// record's display type.
void SyncWorkSetting(TWorkLayout &layout, STWORKSETTING &ws, bool toRecord);
// The first hidden marker takes the key and is shown; -1 when all 32 are shown.
int AddWorkMarker(TWorkLayout &layout, int sno, int prgNo, const QString &name);

#pragma once
// What the post-judge editor and its dialogs decide, without a screen: trimming picked waves, the
// reference ranges, zone generation, where frames, markers and the stroke-range lines stand, what
// each button does to the record, and the dialogs' order rules and record <-> control copies.
// The windows only draw what these give.
#include "Keypad.h"
#include "PostJudge.h"
#include "PostJudgeRecords.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <memory>

// ---- reference waves ----

// Drops every sample whose stroke equals the last kept one (standstill), then cuts the wave after
// its largest stroke (ties: the later sample). An empty wave stays empty.
void TrimReferenceWave(VMKWAVE &wave);
void TrimReferenceWaves(STREFERENCEWAVELIST &list);

// Smallest and largest load and stroke over every sample of the waves in use; 99999.0 and
// -99999.0 while there is none.
struct TPjRange {
    float LoadMin = PJ_NO_VALUE;
    float LoadMax = -PJ_NO_VALUE;
    float StrokeMin = PJ_NO_VALUE;
    float StrokeMax = -PJ_NO_VALUE;
    bool Empty() const { return LoadMin > LoadMax; }
};
TPjRange ReferenceRange(const STREFERENCEWAVELIST &list);
// The same over one wave (the basic wave's extents for the markers).
TPjRange WaveRange(const VMKWAVE &wave);

// "Data" scaling: the load axis fixed to the reference loads; false (keep the axis automatic)
// while there is no reference load.
bool DataScaleLimits(const TPjRange &range, double *minimum, double *maximum);

// Cell k of the editor's grid: "%2.2d-%2.2d_%d" (SP No., program, index), empty for SP No. 0.
QString ReferenceCellText(const STREFERENCEWAVE &wave);

// ---- zone ----

// The smallest and largest load of the waves covering a stroke, and how many cover it (0: both
// 99999.0).
struct TPjLoadAt {
    float Low = PJ_NO_VALUE;
    float High = PJ_NO_VALUE;
    int Count = 0;
};
TPjLoadAt LoadRangeAt(const STREFERENCEWAVELIST &list, float stroke);

// Points (stroke, load) of the two zone lines as the chart holds them.
struct TPjZoneLines {
    QVector<QPointF> Lower;
    QVector<QPointF> Upper;
};
// Generation from the zone fields: false (both lines empty) for dots outside 2..64, stroke upper
// <= stroke lower or no reference wave; the lines end at the last stroke some wave covers.
bool GenerateZone(const STPOSTJUDGEZONE &zone, const STREFERENCEWAVELIST &list, TPjZoneLines &lines);
// Both lines of the record cleared, then taken from the points (at most 64 each).
void StoreZoneLines(const TPjZoneLines &lines, STPOSTJUDGEZONE &zone);
TPjZoneLines ZoneLinesOf(const STPOSTJUDGEZONE &zone);
// "Zone update": zone lines shown; with regenerate, generated from the fields; then stored.
void UpdateZone(STPOSTJUDGEFILE &record, bool regenerate);

// The two vertical lines at the zone's stroke lower and upper.
struct TPjStrokeRange {
    bool Visible = false;
    float StrokeLower = 0, StrokeUpper = 0;
    float LoadFrom = 0, LoadTo = 0;
    int32_t ColourLower = 0, ColourUpper = 0;
};
TPjStrokeRange StrokeRangeLines(const STPOSTJUDGEFILE &record, bool zoneLinesVisible);

// ---- frames and markers ----

struct TPjShape {
    bool Visible = false;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // rectangle: left, bottom, right, top
    int32_t Colour = 0;
};
// Frame k (0..3): shown when defined and its show word is set.
TPjShape FrameShape(const STPOSTJUDGEFILE &record, int k);

// Markers P, Br, Bu, Bl, A (in this order): shown when the basic wave has points, the show word
// is set and the value is not 0.0. P, Br and A are vertical over the basic wave's loads, Bu and
// Bl horizontal over its strokes.
constexpr int PJ_EDIT_MARKERS = 5;
extern const char *const kPjMarkerTexts[PJ_EDIT_MARKERS];
std::array<TPjShape, PJ_EDIT_MARKERS> MarkerShapes(const STBLOCKINGPOINT &point, const VMKWAVE &basicWave);
// The reference wave markers and the monitor cursor are drawn on (0..9); wave index n outside
// the list is an empty wave.
const VMKWAVE &BasicWave(const STPOSTJUDGEFILE &record, int n);
// Mode 10: the peak stroke := the largest stroke of reference wave n.
void TakePeakOfWave(STPOSTJUDGEFILE &record, int n);

// Items in use as NG bits, and the judgement of a wave with the record.
int16_t PostJudgeUseMask(const STPOSTJUDGEUSE &use);
int16_t JudgeWave(const STPOSTJUDGEFILE &record, const VMKWAVE &wave, int16_t *useMask = nullptr,
                  float *bottom = nullptr, float *rate = nullptr);

// "Clear": reserved bytes, frames, zone and reference waves zero; blocking point, display and use
// stay.
void ClearPostJudgeRecord(STPOSTJUDGEFILE &record);

// ---- dialogs ----

// Formats of the dialogs' numbers (section Forms) and the load unit.
struct TPjFormats {
    QString Load = QStringLiteral("%1.2f");
    QString Stroke = QStringLiteral("%1.2f");
    QString LoadRate = QStringLiteral("%1.2f");
    QString LoadUnit = QStringLiteral("kN");
};

// Judge frame dialog; edits by tag: 0 load upper, 1 load lower, 2 stroke lower, 3 stroke upper.
using TPjEditTexts = std::array<QString, 4>;
STKEYRANGE FrameKeyRange(int tag, const QString &loadUnit);
TPjEditTexts FrameTexts(const STJUDGEFRAME &frame, const TPjFormats &formats);
// A confirmed keypad value in edit tag, and the frame's order kept (upper below lower moves the
// lower to value - 1, and so on).
void FrameEntered(TPjEditTexts &texts, int tag, double value, const TPjFormats &formats);
// store: 32 bytes cleared, defined := 1, the edges from the texts (no number: 0).
void StoreFrame(const TPjEditTexts &texts, STJUDGEFRAME &frame);
// "Frame" and "DEL" are offered for a defined frame only.
inline bool FrameChoiceEnabled(const STJUDGEFRAME &frame) { return frame.Defined != 0; }
// "DEL": the frame's 32 bytes zero.
void DeleteFrame(STPOSTJUDGEFILE &record, int k);

// Zone edit; edits by tag: 0 load upper (margin), 1 load lower, 2 stroke lower, 3 stroke upper.
STKEYRANGE ZoneKeyRange(int tag, const QString &loadUnit);
TPjEditTexts ZoneTexts(const STPOSTJUDGEZONE &zone, const TPjFormats &formats);
void ZoneEntered(TPjEditTexts &texts, int tag, double value, const TPjFormats &formats);
// Dots offered: "6".."64"; the index of dots, or 0 ("6").
constexpr int PJ_DOTS_MIN = 6;
int DotsIndex(int dots);
// Only the five fields; a text that is no number leaves its field.
void StoreZoneFields(const TPjEditTexts &texts, int dots, STPOSTJUDGEZONE &zone);

// Blocking point dialog; edits by tag: 0 bottom range, 1 bottom upper, 2 bottom lower, 3 analysis
// point, 4 load rate upper, 5 load rate lower, 6 sample count.
constexpr int PJ_BP_EDITS = 7;
using TPjBpTexts = std::array<QString, PJ_BP_EDITS>;
STKEYRANGE BlockingKeyRange(int tag, const QString &loadUnit);
struct TPjBpControls {
    int BasicWave = 0;
    QString Peak;                        // the hidden edit of the peak stroke
    TPjBpTexts Texts;
    std::array<STSHOWCOLOUR, PJ_EDIT_MARKERS> Markers {};
    int32_t CursorColour = 0;
};
TPjBpControls BlockingControls(const STBLOCKINGPOINT &point, const TPjFormats &formats);
// A text that is no number leaves its field; the sample count becomes 1 then.
void StoreBlockingPoint(const TPjBpControls &controls, STBLOCKINGPOINT &point);

// Use dialog: mode combos 0 "Pass", 1 "Non-Pass", 2 "Peak" (other values show as "Peak").
struct TPjUseControls {
    std::array<bool, PJ_FRAME_COUNT> Frame {};
    std::array<int, PJ_FRAME_COUNT> Mode {};
    bool Zone = false, StrokeOffset = false, BottomRange = false, LoadRatio = false;
};
TPjUseControls UseControls(const STPOSTJUDGEUSE &use);
void StoreUse(const TPjUseControls &controls, STPOSTJUDGEUSE &use);

// Display setting: the grid's colour cells hold decimal numbers (no number stores 0).
struct TPjDisplayControls {
    std::array<bool, PJ_FRAME_COUNT> FrameShow {};
    std::array<int32_t, PJ_FRAME_COUNT> FrameColour {};
    bool ZoneShow = false;
    int32_t ZoneColour = 0, StrokeLowerColour = 0, StrokeUpperColour = 0;
    bool WaveShow = false;
    std::array<QString, REFERENCE_WAVE_MAX> WaveCell;
    int32_t SimulationColour = 0;
};
TPjDisplayControls DisplayControls(const STPOSTJUDGEDISPLAY &display);
void StoreDisplay(const TPjDisplayControls &controls, STPOSTJUDGEDISPLAY &display);

// ---- registration list window ----

// The list the window edits: rows 1..255, the enabling of its buttons and what each does. Every
// write goes to PostJudgeRegistration.ddt through the engine; a write that fails leaves the list
// (and its file) as it was.
class TPostJudgeRegistList {
public:
    enum class Outcome { Nothing, Opened, Registered, Released, Deleted, WriteFailed, PathTooLong, DeleteFailed };
    struct Buttons {
        bool Open = false, Regist = false, Release = false, Delete = false;
    };

    explicit TPostJudgeRegistList(const QString &currentPath);
    // The list from its file (a missing or damaged one: 255 free numbers).
    void Read();
    // The file name of number n without folder and extension, empty for a free one.
    QString RowName(int number) const;
    QString RegisteredPath(int number) const { return TPostJudge::RegisteredPath(*list_, number); }
    QString CurrentName() const;
    // Number selected (0: none).
    Buttons ButtonsFor(int number) const;

    // Open: the file exists -> its number and path.
    Outcome Open(int number, int *chosen, QString *path) const;
    // Regist: the current file exists -> entry n := its path, list written.
    Outcome Regist(int number, int *chosen);
    Outcome Release(int number);
    // After the question: the file removed from the disk, then the number released.
    Outcome Delete(int number);

    const STPOSTJUDGEREGIST &List() const { return *list_; }

private:
    Outcome WriteOrRestore(const STPOSTJUDGEREGIST &before);
    QString current_;
    std::unique_ptr<STPOSTJUDGEREGIST> list_;
    TPostJudge engine_;
};

// The limit a registered path must keep (bytes of UTF-8).
constexpr int PJ_PATH_BYTES_MAX = PJ_ENTRY_SIZE - 1;

// ---- pj-show ----

// The lines varomek-judgectl pj-show prints for a record.
QStringList PostJudgeSummary(const STPOSTJUDGEFILE &record);

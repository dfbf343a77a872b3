#pragma once
// The post-judge editor's chart editing without a screen: the editing modes, what entering and
// leaving each one does, and what a mouse press, move and release do in each, over axis values
// and a linear pixel <-> value mapping. The window feeds it the chart's mouse events and draws
// the state it holds (frame rectangles and their pens, the zone lines and the selected one, the
// hint, the cursor shape, the "Scale" button); the dialogs read the events it reports.
#include "PostJudgeEdit.h"

#include <QString>

#include <array>

// Modes of the chart (0: no editing, zoom and pan allowed).
namespace PjMode {
constexpr int None = 0, NewFrame = 2, Frame = 3, UpperMargin = 4, LowerMargin = 5, StrokeLower = 6,
              StrokeUpper = 7, DotUpper = 8, DotLower = 9, Peak = 10, BottomRange = 11, BottomUpper = 12,
              BottomLower = 13, AnalysisPoint = 14, Monitor = 15, OnlyBasic = 17, AllWaves = 18, Reset = 22;
}

enum class TPjCursor { Default, Cross, HandPoint, SizeLeftRight, SizeUpDown };
// The part of the current frame under the mouse.
enum TPjFramePart { PJ_PART_NONE = 0, PJ_PART_INSIDE = 2, PJ_PART_LEFT = 3, PJ_PART_RIGHT = 4, PJ_PART_BOTTOM = 5,
                    PJ_PART_TOP = 6 };
constexpr int PJ_EDGE_TOLERANCE = 2;     // pixels
constexpr int PJ_TRACK_MAX = 600;         // the monitor track bar's range 0..600

// The chart's plot area: axis limits and the pixels they span (y grows downwards on screen).
struct TPjAxisMap {
    double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
    double Left = 0, Top = 0, Width = 1, Height = 1;
    double XPixel(double x) const { return Left + (x - XMin) / (XMax - XMin) * Width; }
    double YPixel(double y) const { return Top + (YMax - y) / (YMax - YMin) * Height; }
};

// The hint label: its text, the values a click takes, where it stands (centred on the mouse,
// its bottom 8 pixels above it).
struct TPjHint {
    bool Visible = false;
    QString Text;
    float Load = PJ_NO_VALUE;
    float Stroke = PJ_NO_VALUE;
    double CentreX = 0, Bottom = 0;
};

// What a call asks of the window and the dialogs besides the state below.
struct TPjEditEvents {
    int ChooseFrame = -1;          // the frame dialog shows frame k and presses "Frame"
    bool ReleaseNewFrame = false;  // the frame dialog's "New frame" goes up (mode 0, choices refreshed)
    bool FrameRecordChanged = false;  // the frame dialog shows the current frame's record
    bool ZoneChanged = false;      // zone fields or lines changed: the zone dialog and the chart redraw
    bool BlockingChanged = false;  // the blocking-point dialog shows the record, markers redrawn
    bool CancelModes = false;      // CancelEditModes: every dialog's pressed mode button goes up
    int TrackBar = -1;             // the blocking-point dialog's track bar takes this position
    bool ReferenceVisibility = false;  // the reference lines' visibility changed (17, 18)
    bool JudgedWaveEmptied = false;    // mode 22: the judged line emptied, display applied
};

class TPjChartEdit {
public:
    explicit TPjChartEdit(STPOSTJUDGEFILE &record);

    // Takes the frames and zone lines of the record (after Open, Clear, Wave data).
    void Reset();
    // Takes the frames' edges from the record (a dialog typed them), keeping the current frame.
    void TakeFrames();

    TPjEditEvents SetEditMode(int mode, int n);
    // button: 1 left, 2 right, 3 middle. Positions in axis values; map for pixel tests.
    TPjEditEvents MouseDown(int button, double x, double y, const TPjAxisMap &map);
    TPjEditEvents MouseMove(bool leftHeld, double x, double y, const TPjAxisMap &map);
    TPjEditEvents MouseUp(int button, double x, double y);

    // The hint for a load and/or a stroke (neither: "ERROR", both values 99999.0), at the
    // mouse pixel.
    void ShowHint(const float *load, const float *stroke, double px, double py);

    // Monitor cursor: the stroke of track position p on the axis, held at the basic wave's
    // largest stroke; the track position it is pulled back to (or p).
    static double TrackStroke(int position, double axisMin, double axisMax);
    static int TrackPosition(double stroke, double axisMin, double axisMax);
    // The cursor's stroke for position p and the position the track bar must show.
    void MoveMonitorCursor(bool visible, int position, double axisMin, double axisMax);

    // Part of frame k under the mouse pixel (2-pixel tolerance; left, right, bottom, top, inside).
    int FramePartAt(int k, double px, double py, const TPjAxisMap &map) const;

    // State the window draws.
    int Mode = 0;
    int PreviousMode = 0;
    std::array<TPjShape, PJ_FRAME_COUNT> Rect {};   // the chart's rectangles (X0 left, Y0 bottom)
    std::array<bool, PJ_FRAME_COUNT> Dotted {};
    int CurrentFrame = -1;
    int Part = PJ_PART_NONE;
    bool FrameDragging = false;
    int CurrentMarker = -1;                          // 1 Br, 2 Bu, 3 Bl, 4 A
    TPjZoneLines Zone;                               // the zone series
    int SelectedLine = -1;                           // 0 lower, 1 upper
    int DragPoint = -1;
    bool PointDragging = false;
    int MarkSize() const { return 4; }
    int SelectedMarkSize() const { return 6; }
    double LastX = 0, LastY = 0;
    TPjHint Hint;
    TPjCursor Cursor = TPjCursor::Default;
    bool ScaleDown = true;
    bool TrackBarEnabled = false;
    bool MonitorVisible = false;      // remembered visibility of the monitor cursor
    bool MonitorShown = false;
    double MonitorStroke = 0;
    int MonitorTrack = 0;             // where the track bar must stand after a move
    std::array<bool, REFERENCE_WAVE_MAX> ReferenceVisible {};

    // What the window tells it.
    bool FrameDialogOpen = false;
    bool BlockingDialogOpen = false;
    bool SimulationOpen = false;
    int BasicWaveIndex = 0;

private:
    void StoreCurrentFrame(TPjEditEvents &e);
    void MarginClick(TPjEditEvents &e);
    void ZoneLinesShown();
    STPOSTJUDGEFILE &record_;
};

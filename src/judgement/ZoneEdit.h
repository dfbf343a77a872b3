#pragma once
// The zone editor's decisions over chart values, without a screen: the chart modes, the margin
// and stroke candidates under the mouse, the stroke range rule, dragging a point, the lines
// taken back from the chart, the Manual and Auto scale, and the span of the stroke markers.
// The window (TCZone) shows what this decides.
#include "ZoneData.h"

#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>

// Chart modes, chosen with the toggles of the Operation dialog.
enum TZoneMode {
    kZoneModeNone = 0,
    kZoneModeScale = 1,
    kZoneModeUpperMargin = 2,
    kZoneModeLowerMargin = 3,
    kZoneModeDotUpper = 4,
    kZoneModeDotLower = 5,
    kZoneModeStrokeStart = 6,
    kZoneModeStrokeEnd = 7,
};

// The vertical span of the two stroke markers.
struct TZoneMarkerSpan {
    bool Shown = false;
    double Low = 0, High = 0;
};

class TZoneEdit {
public:
    TZoneEdit();
    ~TZoneEdit();

    STZONEDATA &Record() { return *record_; }
    const STZONEDATA &Record() const { return *record_; }
    STZONEOPERATION &Op() { return record_->ZoneOp; }

    // ---- modes ----
    void SetMode(int mode);
    int Mode() const { return mode_; }
    // Modes 2..7 own the left button (a right press ends them): no zoom or scroll meanwhile.
    bool GesturesOff() const { return mode_ >= kZoneModeUpperMargin; }
    // The line modes 4 and 5 work on (nullptr in other modes).
    STZONELINE *EditedLine();
    bool Dragging() const { return dragIndex_ >= 0; }
    int DragIndex() const { return dragIndex_; }

    // ---- the mouse (chart values) ----
    // A move: the hint text ("ERROR" when there is no candidate; empty: no hint). In modes 4 and
    // 5 with the left button held the picked point moves by the cursor's movement since the
    // last event; *moved tells so.
    QString Move(double x, double y, bool leftHeld, bool *moved = nullptr);
    // The candidate of the last move, kZoneNoLoad when there is none.
    float Candidate() const { return candidate_; }
    // A press. Any other button than the left one in modes 2..7 ends the mode (true in *cancel).
    // Left in modes 2, 3, 6, 7 with a candidate: the record takes it, true (regenerate). Left in
    // modes 4, 5: hitIndex (the point of the edited line under the mouse, -1 none) starts a drag.
    bool Press(bool left, double x, double y, int hitIndex, bool *cancel = nullptr);
    // A release: the end of a drag (true when one ended).
    bool Release();

    // ---- the stroke range as the dialog and clicks set it ----
    // The start; when it passes the end the end becomes start + 1.
    static void SetStrokeStart(STZONEOPERATION &op, float start);
    // The end; when the start passes it the start becomes end - 1.
    static void SetStrokeEnd(STZONEOPERATION &op, float end);

    // ---- lines, scale ----
    // Both lines from the points the chart holds (x = stroke, y = load), at most 64 each.
    void StoreZoneLines(const QVector<QPointF> &lower, const QVector<QPointF> &upper);
    void ClearLines();
    void ClearWaves();
    // Whether a clear would take away the user's work: a line with a point, or with waves too.
    bool ClearLinesLosesWork() const;
    bool ClearAllLosesWork() const;
    // A zoom: Manual at these axis ends. Undone: Auto.
    void Zoomed(double loadMin, double loadMax, double strokeMin, double strokeMax);
    void UndoneZoom();
    // A Manual axis takes its new ends in an order that never passes the old ones: true when the
    // minimum must be set first (the new maximum lies below the current minimum).
    static bool MinimumFirst(double newMaximum, double currentMinimum) { return newMaximum < currentMinimum; }

    // ---- drawing ----
    // The lowest and highest load of the drawn reference waves (99999 and -99999 with none).
    void WaveLoadRange(float *lowest, float *highest) const;
    // From the load axis' current ends, the lines' extremes and the waves' extremes.
    TZoneMarkerSpan MarkerSpan(double axisMin, double axisMax) const;
    // The same with the waves' extremes as drawn (99999 / -99999 with none).
    TZoneMarkerSpan MarkerSpan(double axisMin, double axisMax, float waveLow, float waveHigh) const;
    // The swatch label of reference wave k: "Upper", "Lower" (zone lines turned into waves),
    // "%2.2d-%2.2d_%d", or empty for a wave without SP No.
    QString WaveLabel(int k) const;

    int WaveCount() const { return ClampedReferenceCount(record_->RefWaves); }

private:
    std::unique_ptr<STZONEDATA> record_;
    int mode_ = kZoneModeNone;
    float candidate_ = kZoneNoLoad;
    int dragIndex_ = -1;
    double lastX_ = 0, lastY_ = 0;
};

/*
 * Turns chart mouse events into edits of a post-judge record. SetEditMode chooses what the mouse
 * does and undoes what the previous mode left on the chart. In the value modes, moves compute a
 * value into the hint and a press writes that hint into the record, so a move has to come before
 * the press. Frames and zone points are dragged in working copies, Rect and Zone, and copied back
 * to the record: frames during moves, points on release. Dialogs and redraws are left to the
 * caller, which learns of them from the returned events.
 */
#include "PostJudgeChartEdit.h"

#include <algorithm>
#include <cmath>

// Keeps a reference to the record, not a copy, so the record must outlive this object. The
// visibility flags are filled here because Reset leaves them alone.
TPjChartEdit::TPjChartEdit(STPOSTJUDGEFILE &record) : record_(record)
{
    ReferenceVisible.fill(true);
    Reset();
}

// Drops unsaved working shapes in favour of the record's. Mode, hint and drag flags stay as they
// were.
void TPjChartEdit::Reset()
{
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        Rect[size_t(k)] = FrameShape(record_, k);
        Dotted[size_t(k)] = false;
    }
    CurrentFrame = -1;
    Zone = ZoneLinesOf(record_.Zone);
}

// Unlike Reset, this leaves the dotted pens, the current frame and the zone lines untouched, so
// typing an edge does not end the selection.
void TPjChartEdit::TakeFrames()
{
    for (int k = 0; k < PJ_FRAME_COUNT; ++k)
        Rect[size_t(k)] = FrameShape(record_, k);
}

// n is a frame index for the two frame modes and a wave index for Peak and OnlyBasic; the other
// modes ignore it. Peak, OnlyBasic, AllWaves and Reset act once and fall back to None before
// returning.
TPjEditEvents TPjChartEdit::SetEditMode(int mode, int n)
{
    TPjEditEvents e;
    Mode = mode;
    const int prev = PreviousMode;
    auto leaveDotEdit = [this] {
        SelectedLine = -1;
        PointDragging = false;
    };
    switch (mode) {
    case PjMode::None:
        // Tidying up depends on the mode being left, since each group leaves different things on
        // the chart: a dotted frame, a hint, a selected line or an enabled track bar.
        if ((prev == PjMode::NewFrame || prev == PjMode::Frame) && CurrentFrame >= 0) {
            Dotted[size_t(CurrentFrame)] = false;
            CurrentFrame = -1;
        }
        // The range tests here rely on the numbering in PjMode: 4 to 7 are the margin and stroke
        // modes, 11 to 15 the blocking-point and monitor modes. A new mode number must not break
        // these runs.
        if (prev >= PjMode::UpperMargin && prev <= PjMode::StrokeUpper)
            Hint.Visible = false;
        if (prev == PjMode::DotUpper || prev == PjMode::DotLower)
            leaveDotEdit();
        if (prev >= PjMode::BottomRange && prev <= PjMode::Monitor) {
            Hint.Visible = false;
            TrackBarEnabled = false;
        }
        Cursor = TPjCursor::Default;
        break;
    case PjMode::NewFrame:
    case PjMode::Frame:
        if (mode == PjMode::NewFrame)
            Cursor = TPjCursor::HandPoint;
        // The old frame's pen is reset before the index changes, so switching frames does not
        // leave two of them dotted.
        if (CurrentFrame >= 0)
            Dotted[size_t(CurrentFrame)] = false;
        // Clamping keeps the index valid for Rect, Dotted and the record: n = -1 selects frame 0.
        CurrentFrame = std::clamp(n, 0, PJ_FRAME_COUNT - 1);
        Dotted[size_t(CurrentFrame)] = true;
        break;
    case PjMode::UpperMargin:
    case PjMode::LowerMargin:
    case PjMode::StrokeLower:
    case PjMode::StrokeUpper:
        if (prev == PjMode::DotUpper || prev == PjMode::DotLower)
            leaveDotEdit();
        // The value being set changes the zone, so the zone lines must be visible while it is
        // chosen.
        ZoneLinesShown();
        Cursor = TPjCursor::Cross;
        break;
    case PjMode::DotUpper:
    case PjMode::DotLower:
        if (prev >= PjMode::UpperMargin && prev <= PjMode::StrokeUpper)
            Hint.Visible = false;
        ZoneLinesShown();
        SelectedLine = mode == PjMode::DotUpper ? 1 : 0;
        break;
    case PjMode::Peak:
        TakePeakOfWave(record_, n);
        // The chosen wave becomes the basic one, whose largest stroke later limits the monitor
        // cursor.
        BasicWaveIndex = n;
        e.BlockingChanged = true;
        Mode = PjMode::None;
        break;
    case PjMode::BottomRange:
    case PjMode::BottomUpper:
    case PjMode::BottomLower:
    case PjMode::AnalysisPoint:
        // Maps modes 11 to 14 onto markers 1 to 4; BottomLower, for instance, gives 13 - 11 + 1 =
        // 3.
        CurrentMarker = mode - PjMode::BottomRange + 1;
        Cursor = TPjCursor::Cross;
        break;
    case PjMode::Monitor:
        if (prev != PjMode::None)
            Hint.Visible = false;
        // Restores the visibility last set through MoveMonitorCursor instead of forcing the cursor
        // on.
        MonitorShown = MonitorVisible;
        TrackBarEnabled = true;
        Cursor = TPjCursor::Cross;
        break;
    case PjMode::OnlyBasic:
        // An n that matches no reference wave hides them all.
        for (int k = 0; k < REFERENCE_WAVE_MAX; ++k)
            ReferenceVisible[size_t(k)] = k == n;
        e.ReferenceVisibility = true;
        Mode = PjMode::None;
        break;
    case PjMode::AllWaves:
        // While the simulation is open the visibility stays as it is and no event is raised, but
        // the mode still ends.
        if (!SimulationOpen) {
            ReferenceVisible.fill(true);
            e.ReferenceVisibility = true;
        }
        Mode = PjMode::None;
        break;
    case PjMode::Reset:
        // Only reports the request; the judged wave is not held here, so the caller has to empty
        // it.
        e.JudgedWaveEmptied = true;
        Mode = PjMode::None;
        break;
    default:
        break;
    }
    // Uses the member Mode, not the argument, so a mode that acted once counts as None both for
    // the button and for the next call's clean-up.
    ScaleDown = Mode == PjMode::None;
    PreviousMode = Mode;
    return e;
}

void TPjChartEdit::ZoneLinesShown()
{
    // Lines already shown are left alone, so the record's copy is not rewritten each time a zone
    // mode is entered.
    if (record_.Display.Pair[PJD_ZONE].Show != 0)
        return;
    // UpdateZone(false): the lines as they stand, shown and stored.
    record_.Display.Pair[PJD_ZONE].Show = 1;
    StoreZoneLines(Zone, record_.Zone);
}

// Edges are tested before the inside, and left and right before bottom and top, so a corner counts
// as a side edge. With the left edge at pixel 100, a mouse at 102 inside the frame's height grabs
// the edge, while 103 in a wide frame is inside.
int TPjChartEdit::FramePartAt(int k, double px, double py, const TPjAxisMap &map) const
{
    if (k < 0 || k >= PJ_FRAME_COUNT)
        return PJ_PART_NONE;
    const TPjShape &r = Rect[size_t(k)];
    const double l = map.XPixel(r.X0), rt = map.XPixel(r.X1);
    // Y1 is the upper value but gives the smaller pixel, because screen y grows downwards; hence t
    // <= b for an ordinary frame.
    const double t = map.YPixel(r.Y1), b = map.YPixel(r.Y0);
    const double tol = PJ_EDGE_TOLERANCE;
    const bool betweenTopBottom = py >= t && py <= b;
    const bool betweenLeftRight = px >= l && px <= rt;
    if (std::fabs(px - l) <= tol && betweenTopBottom)
        return PJ_PART_LEFT;
    if (std::fabs(px - rt) <= tol && betweenTopBottom)
        return PJ_PART_RIGHT;
    if (std::fabs(py - b) <= tol && betweenLeftRight)
        return PJ_PART_BOTTOM;
    if (std::fabs(py - t) <= tol && betweenLeftRight)
        return PJ_PART_TOP;
    if (px > l && px < rt && py > t && py < b)
        return PJ_PART_INSIDE;
    return PJ_PART_NONE;
}

namespace {
// The first frame whose rectangle holds the point (on the screen: the pixels of its edges too).
int FrameAt(const std::array<TPjShape, PJ_FRAME_COUNT> &rects, double px, double py, const TPjAxisMap &map)
{
    // Where frames overlap, the lowest index wins. Hidden frames cannot be picked.
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        const TPjShape &r = rects[size_t(k)];
        if (!r.Visible)
            continue;
        const double l = map.XPixel(r.X0), rt = map.XPixel(r.X1), t = map.YPixel(r.Y1), b = map.YPixel(r.Y0);
        if (px >= l && px <= rt && py >= t && py <= b)
            return k;
    }
    return -1;
}
} // namespace

void TPjChartEdit::StoreCurrentFrame(TPjEditEvents &e)
{
    // With the frame dialog closed, a drag changes only the chart's rectangle and the record keeps
    // its values.
    if (!FrameDialogOpen || CurrentFrame < 0)
        return;
    const TPjShape &r = Rect[size_t(CurrentFrame)];
    STJUDGEFRAME &f = record_.Frame[CurrentFrame];
    f.LoadLower = float(r.Y0);
    f.LoadUpper = float(r.Y1);
    f.StrokeLower = float(r.X0);
    f.StrokeUpper = float(r.X1);
    e.FrameRecordChanged = true;
}

// The caller must write the new margin or stroke limit into the record first, because the lines
// are generated from it. The whole Zone is replaced, not just the line whose margin changed.
void TPjChartEdit::MarginClick(TPjEditEvents &e)
{
    TPjZoneLines lines;
    GenerateZone(record_.Zone, record_.Reference, lines);
    Zone = lines;
    StoreZoneLines(Zone, record_.Zone);
    e.ZoneChanged = true;
}

TPjEditEvents TPjChartEdit::MouseDown(int button, double x, double y, const TPjAxisMap &map)
{
    TPjEditEvents e;
    const bool frameMode = Mode == PjMode::NewFrame || Mode == PjMode::Frame;
    const bool otherMode = Mode >= PjMode::UpperMargin && Mode <= PjMode::Monitor;
    // In the frame modes only the right button cancels and the middle one is ignored; in the other
    // modes both cancel. Nothing changes here: the caller ends the mode on CancelModes.
    if ((frameMode && button == 2) || (otherMode && button != 1)) {
        e.CancelModes = true;
        return e;
    }
    if (button != 1)
        return e;
    const double px = map.XPixel(x), py = map.YPixel(y);
    STPOSTJUDGEZONE &z = record_.Zone;
    STBLOCKINGPOINT &b = record_.BlockingPoint;
    switch (Mode) {
    case PjMode::NewFrame: {
        TPjShape &r = Rect[size_t(CurrentFrame)];
        // Collapses the rectangle to the pressed point, which becomes the fixed top-left corner
        // while MouseMove pulls out X1 and Y0.
        r.X0 = r.X1 = x;
        r.Y0 = r.Y1 = y;
        break;
    }
    case PjMode::Frame: {
        const int k = FrameAt(Rect, px, py, map);
        if (k < 0)
            break;
        // A press on the current frame starts a drag, using the Part found by the last move
        // without a button. A press on another frame only selects it; dragging takes a further
        // press.
        if (k == CurrentFrame) {
            LastX = x;
            LastY = y;
            FrameDragging = true;
        } else {
            // This assignment replaces the whole event set, so ChooseFrame has to be set after it.
            e = SetEditMode(PjMode::Frame, k);
            e.ChooseFrame = k;
        }
        break;
    }
    case PjMode::UpperMargin:
    case PjMode::LowerMargin:
        // A hint without a value, as after a move over a spot that gives no margin, makes the
        // click do nothing.
        if (Hint.Load == PJ_NO_VALUE)
            break;
        (Mode == PjMode::UpperMargin ? z.UpperMargin : z.LowerMargin) = Hint.Load;
        MarginClick(e);
        break;
    case PjMode::StrokeLower:
        if (Hint.Stroke == PJ_NO_VALUE)
            break;
        z.StrokeLower = Hint.Stroke;
        // Keeps the limits in order by pushing the other one: with an upper limit of 3.0, a click
        // at 4.5 moves it to 5.5. Equal limits are accepted.
        if (z.StrokeUpper < z.StrokeLower)
            z.StrokeUpper = z.StrokeLower + 1;
        MarginClick(e);
        break;
    case PjMode::StrokeUpper:
        if (Hint.Stroke == PJ_NO_VALUE)
            break;
        z.StrokeUpper = Hint.Stroke;
        // The mirror case: with a lower limit of 2.0, a click at 1.5 moves it to 0.5.
        if (z.StrokeUpper < z.StrokeLower)
            z.StrokeLower = z.StrokeUpper - 1;
        MarginClick(e);
        break;
    case PjMode::DotUpper:
    case PjMode::DotLower: {
        const QVector<QPointF> &points = SelectedLine == 1 ? Zone.Upper : Zone.Lower;
        // Starting from the mark size makes it the reach in pixels. Points 5 and 3 pixels away end
        // with the second chosen, one 7 away is not taken, and a tie goes to the later point.
        double best = SelectedMarkSize();
        DragPoint = -1;
        for (int i = 0; i < points.size(); ++i) {
            const double d = std::hypot(map.XPixel(points[i].x()) - px, map.YPixel(points[i].y()) - py);
            if (d <= best) {
                best = d;
                DragPoint = i;
            }
        }
        if (DragPoint >= 0) {
            LastX = x;
            LastY = y;
            PointDragging = true;
        }
        break;
    }
    case PjMode::BottomRange:
    case PjMode::AnalysisPoint:
        // The hint holds the distance back from the peak stroke, not the axis position, and that
        // distance is what gets stored.
        if (Hint.Stroke == PJ_NO_VALUE)
            break;
        (Mode == PjMode::BottomRange ? b.BottomRange : b.AnalysisPoint) = Hint.Stroke;
        e.BlockingChanged = true;
        break;
    case PjMode::BottomUpper:
    case PjMode::BottomLower:
        if (Hint.Load == PJ_NO_VALUE)
            break;
        (Mode == PjMode::BottomUpper ? b.BottomUpper : b.BottomLower) = Hint.Load;
        e.BlockingChanged = true;
        break;
    case PjMode::Monitor:
        // An axis of zero width has no positions, so the track bar is then left where it is.
        if (BlockingDialogOpen && map.XMax != map.XMin)
            e.TrackBar = TrackPosition(x, map.XMin, map.XMax);
        break;
    default:
        // Outside any editing mode, a press on a frame while its dialog is open enters Frame mode
        // with that frame current.
        if (FrameDialogOpen) {
            const int k = FrameAt(Rect, px, py, map);
            if (k >= 0) {
                e = SetEditMode(PjMode::Frame, k);
                e.ChooseFrame = k;
            }
        }
        break;
    }
    return e;
}

TPjEditEvents TPjChartEdit::MouseMove(bool leftHeld, double x, double y, const TPjAxisMap &map)
{
    TPjEditEvents e;
    const double px = map.XPixel(x), py = map.YPixel(y);
    switch (Mode) {
    case PjMode::NewFrame:
        if (leftHeld && CurrentFrame >= 0) {
            TPjShape &r = Rect[size_t(CurrentFrame)];
            // Drawn from its top-left corner towards the lower right only.
            if (r.X0 < x && r.Y1 > y) {
                // The frame becomes visible and defined only at the first move right of and below
                // the start, so a plain click defines nothing. Moves to the other sides keep the
                // last rectangle.
                r.X1 = x;
                r.Y0 = y;
                r.Visible = true;
                record_.Display.Pair[PJD_FRAME1 + CurrentFrame].Show = 1;
                record_.Frame[CurrentFrame].Defined = 1;
            }
            StoreCurrentFrame(e);
        }
        break;
    case PjMode::Frame:
        if (CurrentFrame < 0)
            break;
        if (!leftHeld) {
            // Part is updated only while no button is held, so during a drag the grabbed edge
            // stays grabbed even when the mouse gets ahead of it.
            Part = FramePartAt(CurrentFrame, px, py, map);
            switch (Part) {
            case PJ_PART_LEFT:
            case PJ_PART_RIGHT: Cursor = TPjCursor::SizeLeftRight; break;
            case PJ_PART_BOTTOM:
            case PJ_PART_TOP: Cursor = TPjCursor::SizeUpDown; break;
            case PJ_PART_INSIDE: Cursor = TPjCursor::HandPoint; break;
            default: Cursor = TPjCursor::Default; break;
            }
        } else if (FrameDragging) {
            TPjShape &r = Rect[size_t(CurrentFrame)];
            switch (Part) {
            case PJ_PART_INSIDE: {
                // Moves by the step since the last event and shifts both edges alike, which keeps
                // the frame's size.
                const double dx = x - LastX, dy = y - LastY;
                r.X0 += dx;
                r.X1 += dx;
                r.Y0 += dy;
                r.Y1 += dy;
                LastX = x;
                LastY = y;
                break;
            }
            case PJ_PART_LEFT:
                // A move past the opposite edge is ignored, not clamped: with X1 at 5.0, a mouse
                // at 6.0 leaves X0 at its last accepted value. The other three edges work the same
                // way.
                if (x < r.X1)
                    r.X0 = x;
                break;
            case PJ_PART_RIGHT:
                if (x > r.X0)
                    r.X1 = x;
                break;
            case PJ_PART_BOTTOM:
                if (y < r.Y1)
                    r.Y0 = y;
                break;
            case PJ_PART_TOP:
                if (y > r.Y0)
                    r.Y1 = y;
                break;
            default:
                break;
            }
        }
        StoreCurrentFrame(e);
        break;
    case PjMode::UpperMargin:
    case PjMode::LowerMargin: {
        const TPjLoadAt at = LoadRangeAt(record_.Reference, float(x));
        // A margin is the distance outside the reference waves' load range at this stroke: with
        // High at 10.0, a mouse at 12.0 gives an upper margin of 2.0. Inside the range, or where
        // no wave counts, the hint carries no value.
        const float v = Mode == PjMode::UpperMargin ? float(y) - at.High : at.Low - float(y);
        if (at.Count > 0 && v > 0)
            ShowHint(&v, nullptr, px, py);
        else
            ShowHint(nullptr, nullptr, px, py);
        break;
    }
    case PjMode::StrokeLower:
    case PjMode::StrokeUpper: {
        const float s = float(x);
        ShowHint(nullptr, &s, px, py);
        break;
    }
    case PjMode::DotUpper:
    case PjMode::DotLower:
        if (leftHeld && PointDragging && DragPoint >= 0) {
            QVector<QPointF> &points = SelectedLine == 1 ? Zone.Upper : Zone.Lower;
            if (DragPoint < points.size())
                points[DragPoint] += QPointF(x - LastX, y - LastY);
            // Advancing the last position keeps each step relative; otherwise earlier movement
            // would be added again.
            LastX = x;
            LastY = y;
        }
        break;
    case PjMode::BottomRange:
    case PjMode::AnalysisPoint: {
        // Measured back from the peak: with the peak at 5.0, a mouse at 3.5 gives 1.5. Beyond the
        // peak the distance is negative and the hint carries no value.
        const float d = record_.BlockingPoint.PeakStroke - float(x);
        if (d >= 0)
            ShowHint(nullptr, &d, px, py);
        else
            ShowHint(nullptr, nullptr, px, py);
        break;
    }
    case PjMode::BottomUpper:
    case PjMode::BottomLower: {
        const float l = float(y);
        ShowHint(&l, nullptr, px, py);
        break;
    }
    default:
        break;
    }
    return e;
}

// The button and position are not used, so the release of any button ends the action.
TPjEditEvents TPjChartEdit::MouseUp(int, double, double)
{
    TPjEditEvents e;
    if (Mode == PjMode::NewFrame) {
        e.ReleaseNewFrame = true;
        // Entering None raises no events of its own, so dropping the result loses nothing.
        const TPjEditEvents m = SetEditMode(PjMode::None, 0);
        (void)m;
    } else if (Mode == PjMode::Frame) {
        // No store is needed here, because moves have already copied the frame to the record.
        FrameDragging = false;
    } else if (Mode == PjMode::DotUpper || Mode == PjMode::DotLower) {
        if (PointDragging) {
            PointDragging = false;
            // Point moves change only Zone until this release, which writes both lines to the
            // record once per drag.
            StoreZoneLines(Zone, record_.Zone);
            e.ZoneChanged = true;
        }
    }
    return e;
}

// A null pointer means that value is absent. With both given, the text has the load on the first
// line and the stroke on the second, each to two decimals.
void TPjChartEdit::ShowHint(const float *load, const float *stroke, double px, double py)
{
    QStringList lines;
    if (load)
        lines << QString::asprintf("%1.2f", double(*load));
    if (stroke)
        lines << QString::asprintf("%1.2f", double(*stroke));
    Hint.Load = load ? *load : PJ_NO_VALUE;
    Hint.Stroke = stroke ? *stroke : PJ_NO_VALUE;
    if (lines.isEmpty()) {
        Hint.Load = Hint.Stroke = PJ_NO_VALUE;
        Hint.Text = QStringLiteral("ERROR");
    } else {
        Hint.Text = lines.join(QLatin1Char('\n'));
    }
    Hint.CentreX = px;
    Hint.Bottom = py - 8;
    Hint.Visible = true;
}

// Linear over the track: on an axis from 0 to 12, position 150 gives 12 * 150 / 600 = 3.0.
// Positions outside 0 to 600 are clamped first.
double TPjChartEdit::TrackStroke(int position, double axisMin, double axisMax)
{
    position = std::clamp(position, 0, PJ_TRACK_MAX);
    return axisMin + (axisMax - axisMin) * position / PJ_TRACK_MAX;
}

// The inverse of TrackStroke, rounded to the nearest position: 3.0 on an axis from 0 to 12 gives
// 150. Strokes off the axis stop at the track's ends.
int TPjChartEdit::TrackPosition(double stroke, double axisMin, double axisMax)
{
    // Avoids dividing by zero on an axis without width.
    if (axisMax == axisMin)
        return 0;
    return std::clamp(int(std::lround((stroke - axisMin) / (axisMax - axisMin) * PJ_TRACK_MAX)), 0, PJ_TRACK_MAX);
}

void TPjChartEdit::MoveMonitorCursor(bool visible, int position, double axisMin, double axisMax)
{
    MonitorVisible = visible;
    MonitorShown = visible;
    double x = TrackStroke(position, axisMin, axisMax);
    const float largest = TPostJudge().MaxStroke(BasicWave(record_, BasicWaveIndex));
    MonitorTrack = std::clamp(position, 0, PJ_TRACK_MAX);
    // On an axis from 0 to 12 with a largest stroke of 9.0, position 600 is pulled back to stroke
    // 9.0 and track position 450. MonitorStroke keeps the exact stroke, not the one the rounded
    // position stands for.
    if (x > largest) {
        x = largest;
        MonitorTrack = TrackPosition(x, axisMin, axisMax);
    }
    MonitorStroke = x;
}

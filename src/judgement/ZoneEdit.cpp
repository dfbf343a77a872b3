/*
 * Turns mouse events, given in chart values, into changes of the one zone record this class owns.
 * SetMode picks what the mouse does. In the margin and stroke modes Move works out a candidate and
 * Press stores it, so a press takes the value of the move before it and not its own position. In
 * the dot modes Press picks a point, Move shifts it and Release lets it go. Press and Move report
 * a change through their results, and regenerating the lines is left to the caller.
 */
#include "ZoneEdit.h"

#include <algorithm>
#include <cstring>

TZoneEdit::TZoneEdit() : record_(std::make_unique<STZONEDATA>())
{
    ZoneData::SetDefaults(*record_);
}

TZoneEdit::~TZoneEdit() = default;

void TZoneEdit::SetMode(int mode)
{
    // A number outside the enum, such as 9, becomes kZoneModeNone. The candidate is dropped with
    // the old mode, otherwise a margin found in one mode could be stored as a stroke by a press in
    // the next.
    mode_ = mode >= kZoneModeNone && mode <= kZoneModeStrokeEnd ? mode : kZoneModeNone;
    candidate_ = kZoneNoLoad;
    dragIndex_ = -1;
}

STZONELINE *TZoneEdit::EditedLine()
{
    if (mode_ == kZoneModeDotUpper)
        return &record_->UpperLine;
    if (mode_ == kZoneModeDotLower)
        return &record_->LowerLine;
    return nullptr;
}

QString TZoneEdit::Move(double x, double y, bool leftHeld, bool *moved)
{
    if (moved)
        *moved = false;
    const QString error = QStringLiteral("ERROR");
    switch (mode_) {
    case kZoneModeUpperMargin:
    case kZoneModeLowerMargin: {
        float low = 0, high = 0;
        candidate_ = kZoneNoLoad;
        // With no wave at this stroke low and high are still 0 and mean nothing. The candidate was
        // cleared beforehand, so a press here stores nothing.
        if (ZoneData::LoadRangeAt(record_->RefWaves, float(x), &low, &high) == 0)
            return error;
        // The margin is the distance from the waves' extreme outwards. With loads 2.0 to 5.0 at
        // this stroke, a cursor at 5.5 gives an upper margin of 0.5, and one at 1.5 a lower margin
        // of 0.5.
        const float c = mode_ == kZoneModeUpperMargin ? float(y) - high : low - float(y);
        // A margin that would put the line inside the waves is no margin.
        if (!(c > 0.0f))
            return error;
        candidate_ = c;
        return QString::asprintf("%1.2f", double(c));
    }
    case kZoneModeDotUpper:
    case kZoneModeDotLower: {
        STZONELINE *line = EditedLine();
        // The index is checked again on every move because Record() lets a caller change the line
        // during a drag.
        if (!leftHeld || dragIndex_ < 0 || dragIndex_ >= ClampedPointCount(*line))
            return QString();
        // By the difference since the last event: the point keeps its offset from the cursor
        // and its place in the line, even past a neighbour.
        STZONEPOINT &p = line->Point[dragIndex_];
        p.Stroke = float(p.Stroke + (x - lastX_));
        p.Load = float(p.Load + (y - lastY_));
        // The position must advance with the point, or the next event would add the same movement
        // again.
        lastX_ = x;
        lastY_ = y;
        if (moved)
            *moved = true;
        return QString::asprintf("LOAD : %1.2f\nSTRK : %1.2f", double(p.Load), double(p.Stroke));
    }
    case kZoneModeStrokeStart:
    case kZoneModeStrokeEnd:
        // GenerateZone refuses to work without reference waves, so no stroke is offered then.
        if (WaveCount() == 0) {
            candidate_ = kZoneNoLoad;
            return error;
        }
        candidate_ = float(x);
        return QString::asprintf("%1.2f", double(candidate_));
    default:
        return QString();
    }
}

bool TZoneEdit::Press(bool left, double x, double y, int hitIndex, bool *cancel)
{
    if (cancel)
        *cancel = false;
    if (mode_ < kZoneModeUpperMargin)
        return false;
    if (!left) {
        // This drops the candidate and the drag too. A point already dragged keeps its new place.
        SetMode(kZoneModeNone);
        if (cancel)
            *cancel = true;
        return false;
    }
    STZONEOPERATION &op = record_->ZoneOp;
    switch (mode_) {
    case kZoneModeUpperMargin:
    case kZoneModeLowerMargin:
        // An exact comparison works because the constant itself was assigned, not calculated.
        if (candidate_ == kZoneNoLoad)
            return false;
        (mode_ == kZoneModeUpperMargin ? op.UpperMargin : op.LowerMargin) = candidate_;
        return true;
    case kZoneModeDotUpper:
    case kZoneModeDotLower:
        if (hitIndex < 0 || hitIndex >= ClampedPointCount(*EditedLine()))
            return false;
        dragIndex_ = hitIndex;
        lastX_ = x;
        lastY_ = y;
        // True would ask for a regeneration, which rebuilds both lines and would discard points
        // moved by hand.
        return false;
    case kZoneModeStrokeStart:
    case kZoneModeStrokeEnd:
        if (candidate_ == kZoneNoLoad)
            return false;
        if (mode_ == kZoneModeStrokeStart)
            SetStrokeStart(op, candidate_);
        else
            SetStrokeEnd(op, candidate_);
        return true;
    default:
        return false;
    }
}

bool TZoneEdit::Release()
{
    const bool was = dragIndex_ >= 0;
    dragIndex_ = -1;
    return was;
}

void TZoneEdit::SetStrokeStart(STZONEOPERATION &op, float start)
{
    op.StrokeStart = start;
    // Keeps the start from passing the end: with 10 to 20 set, a start of 25 gives 25 to 26.
    if (op.StrokeStart > op.StrokeEnd)
        op.StrokeEnd = start + 1.0f;
}

void TZoneEdit::SetStrokeEnd(STZONEOPERATION &op, float end)
{
    op.StrokeEnd = end;
    // The mirror case: with 10 to 20 set, an end of 8 gives 7 to 8.
    if (op.StrokeStart > op.StrokeEnd)
        op.StrokeStart = end - 1.0f;
}

void TZoneEdit::StoreZoneLines(const QVector<QPointF> &lower, const QVector<QPointF> &upper)
{
    // Clearing first leaves zeros behind the new points, whose bytes also go into the zone file,
    // and ends a drag whose index belonged to the old line.
    ClearLines();
    const QVector<QPointF> *from[2] = {&lower, &upper};
    STZONELINE *to[2] = {&record_->LowerLine, &record_->UpperLine};
    for (int k = 0; k < 2; ++k) {
        const int n = std::min<int>(int(from[k]->size()), ZONE_POINT_MAX);
        to[k]->Count = n;
        // The chart has stroke on x and load on y, while a zone point starts with the load, hence
        // the swap.
        for (int i = 0; i < n; ++i)
            to[k]->Point[i] = {float((*from[k])[i].y()), float((*from[k])[i].x())};
    }
}

void TZoneEdit::ClearLines()
{
    std::memset(static_cast<void *>(&record_->LowerLine), 0, sizeof(STZONELINE));
    std::memset(static_cast<void *>(&record_->UpperLine), 0, sizeof(STZONELINE));
    dragIndex_ = -1;
}

void TZoneEdit::ClearWaves()
{
    std::memset(static_cast<void *>(&record_->RefWaves), 0, sizeof(STREFERENCEWAVELIST));
}

bool TZoneEdit::ClearLinesLosesWork() const
{
    return record_->UpperLine.Count != 0 || record_->LowerLine.Count != 0;
}

bool TZoneEdit::ClearAllLosesWork() const
{
    return ClearLinesLosesWork() || record_->RefWaves.Count != 0;
}

void TZoneEdit::Zoomed(double loadMin, double loadMax, double strokeMin, double strokeMax)
{
    STZONEOPERATION &op = record_->ZoneOp;
    op.ScaleMode = 1;
    op.LoadMin = float(loadMin);
    op.LoadMax = float(loadMax);
    op.StrokeMin = float(strokeMin);
    op.StrokeMax = float(strokeMax);
}

void TZoneEdit::UndoneZoom()
{
    // The Manual axis ends stay in the record; only the mode changes.
    record_->ZoneOp.ScaleMode = 0;
}

void TZoneEdit::WaveLoadRange(float *lowest, float *highest) const
{
    // The start values are inverted so that the first sample replaces both. With no samples they
    // stay, and MarkerSpan's minimum and maximum then ignore them for ordinary loads.
    float low = 99999.0f, high = -99999.0f;
    const int count = WaveCount();
    for (int k = 0; k < count; ++k) {
        const VMKWAVE &w = record_->RefWaves.Wave[k].Wave;
        const int n = ClampedSampleCount(w);
        for (int i = 0; i < n; ++i) {
            low = std::min(low, w.Load[i]);
            high = std::max(high, w.Load[i]);
        }
    }
    *lowest = low;
    *highest = high;
}

TZoneMarkerSpan TZoneEdit::MarkerSpan(double axisMin, double axisMax) const
{
    float wl = 0, wh = 0;
    WaveLoadRange(&wl, &wh);
    return MarkerSpan(axisMin, axisMax, wl, wh);
}

TZoneMarkerSpan TZoneEdit::MarkerSpan(double axisMin, double axisMax, float wl, float wh) const
{
    TZoneMarkerSpan span;
    const STZONELINE &lower = record_->LowerLine, &upper = record_->UpperLine;
    const int nl = ClampedPointCount(lower), nu = ClampedPointCount(upper);
    // An axis end stands in for a line without points. With no upper line, an axis maximum of 8
    // and waves up to 6, High is 8.
    double low = axisMin, high = axisMax;
    if (nl > 0) {
        low = lower.Point[0].Load;
        for (int i = 1; i < nl; ++i)
            low = std::min<double>(low, lower.Point[i].Load);
    }
    if (nu > 0) {
        high = upper.Point[0].Load;
        for (int i = 1; i < nu; ++i)
            high = std::max<double>(high, upper.Point[i].Load);
    }
    span.Low = std::min<double>(low, wl);
    span.High = std::max<double>(high, wh);
    const STZONEOPERATION &op = record_->ZoneOp;
    // One line with points is enough, but a start or end of exactly 0 hides both markers.
    span.Shown = (nl > 0 || nu > 0) && op.StrokeStart != 0.0f && op.StrokeEnd != 0.0f;
    return span;
}

QString TZoneEdit::WaveLabel(int k) const
{
    if (k < 0 || k >= REFERENCE_WAVE_MAX)
        return QString();
    // k is checked against the array's capacity, not the wave count, so an unused zeroed slot is
    // reached and gives an empty label through its spindle of 0.
    const VMKNUME &n = record_->RefWaves.Wave[k].Wave.Nume;
    if (n.Spindle == 0)
        return QString();
    if (n.Spindle == 251)
        return QStringLiteral("Upper");
    if (n.Spindle == 252)
        return QStringLiteral("Lower");
    // Spindle 3, program 7 and index 12 give "03-07_12".
    return QString::asprintf("%2.2d-%2.2d_%d", int(n.Spindle), int(n.Program), int(n.Index));
}

/*
 * Turns a post-judge record into what the editor draws and what its dialogs show, and writes the
 * edited controls back. Reference waves are trimmed first; ranges, generated zone lines and
 * markers are then worked out from them. Dialog values travel as text: a record field is
 * formatted, a keypad entry may push its partner edit to keep the order, and the store functions
 * parse the texts again. The registration list keeps one in-memory copy of the number table,
 * writes it through the engine after a change, and puts the previous copy back if the write fails.
 * A text summary of a record closes the set.
 */
#include "PostJudgeEdit.h"

#include "DisplayFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>

// Zone points and the trimmed waves follow the float32 arithmetic of the engine.
#if defined(__FAST_MATH__)
#error "the post-judge rules need exact float32 arithmetic"
#endif

namespace {

// The count word comes from the record and may be out of range; the clamped count keeps the loops
// inside the wave array.
int WavesInUse(const STREFERENCEWAVELIST &list)
{
    return ClampedReferenceCount(list);
}

bool Number(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

// For fields that are rebuilt from nothing, where a missing number must still give a defined
// value; SetIfNumber is the counterpart that keeps the old one.
float NumberOrZero(const QString &text)
{
    double v = 0;
    return Number(text, &v) ? float(v) : 0.0f;
}

void SetIfNumber(const QString &text, float &field)
{
    double v = 0;
    if (Number(text, &v))
        field = float(v);
}

// The struct starts zeroed and each strncpy stops one byte short of its array, so title and unit
// stay terminated even when the text is cut.
STKEYRANGE MakeRange(const char *title, double minimum, double maximum, int decimals, const QString &unit)
{
    STKEYRANGE r {};
    r.Min = minimum;
    r.Max = maximum;
    r.decimals = decimals;
    std::strncpy(r.title, title, sizeof r.title - 1);
    const QByteArray u = unit.toUtf8();
    std::strncpy(r.unit, u.constData(), sizeof r.unit - 1);
    return r;
}

} // namespace

// ---- reference waves ----

void TrimReferenceWave(VMKWAVE &wave)
{
    // Compacts in place: kept never runs ahead of i, so a sample is read before its slot can be
    // overwritten. Strokes 0, 1, 1, 2, 1.5 first become 0, 1, 2, 1.5; the largest is at index 2,
    // so three samples remain and slots 3 and 4 are cleared.
    const int n = ClampedSampleCount(wave);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        // Compared with the last kept sample, not with the previous raw one. Equal strokes that
        // are not neighbours, as on the way down and back, both survive this step.
        if (kept > 0 && wave.Stroke[i] == wave.Stroke[kept - 1])
            continue;
        wave.Load[kept] = wave.Load[i];
        wave.Stroke[kept] = wave.Stroke[i];
        wave.Exp1[kept] = wave.Exp1[i];
        wave.Exp2[kept] = wave.Exp2[i];
        ++kept;
    }
    // Stored before MaxStroke is called on the same wave, so that the search is given the
    // compacted count and not the old one with its leftover samples.
    wave.SampleCount = int16_t(kept);
    if (kept == 0)
        return;
    int peak = 0;
    // The object is needed for the index: the returned stroke is dropped and only the position of
    // the peak is used for the cut.
    TPostJudge().MaxStroke(wave, &peak);
    const int count = peak + 1;
    // Samples after the cut are cleared: the record stays equal byte for byte to one built so.
    for (int i = count; i < n; ++i)
        wave.Load[i] = wave.Stroke[i] = wave.Exp1[i] = wave.Exp2[i] = 0.0f;
    wave.SampleCount = int16_t(count);
}

void TrimReferenceWaves(STREFERENCEWAVELIST &list)
{
    for (int k = 0; k < WavesInUse(list); ++k)
        TrimReferenceWave(list.Wave[k].Wave);
}

// An empty wave returns the starting values, with minimum above maximum, which is what Empty()
// tests for.
TPjRange WaveRange(const VMKWAVE &wave)
{
    TPjRange r;
    const int n = ClampedSampleCount(wave);
    for (int i = 0; i < n; ++i) {
        r.LoadMin = std::min(r.LoadMin, wave.Load[i]);
        r.LoadMax = std::max(r.LoadMax, wave.Load[i]);
        r.StrokeMin = std::min(r.StrokeMin, wave.Stroke[i]);
        r.StrokeMax = std::max(r.StrokeMax, wave.Stroke[i]);
    }
    return r;
}

// Merging needs no check for empty waves: their minimum of 99999.0 and maximum of -99999.0 do not
// narrow or widen a range built from real values.
TPjRange ReferenceRange(const STREFERENCEWAVELIST &list)
{
    TPjRange r;
    for (int k = 0; k < WavesInUse(list); ++k) {
        const TPjRange w = WaveRange(list.Wave[k].Wave);
        r.LoadMin = std::min(r.LoadMin, w.LoadMin);
        r.LoadMax = std::max(r.LoadMax, w.LoadMax);
        r.StrokeMin = std::min(r.StrokeMin, w.StrokeMin);
        r.StrokeMax = std::max(r.StrokeMax, w.StrokeMax);
    }
    return r;
}

// The outputs are written only when the result is true, so a caller must not read them after
// false. A reference whose loads are all 5.0 gives 4.0 to 6.0.
bool DataScaleLimits(const TPjRange &range, double *minimum, double *maximum)
{
    if (range.Empty())
        return false;
    *minimum = range.LoadMin;
    *maximum = range.LoadMax;
    if (*minimum == *maximum) {
        // One load only: a span the axis can show.
        *minimum -= 1;
        *maximum += 1;
    }
    return true;
}

QString ReferenceCellText(const STREFERENCEWAVE &wave)
{
    const VMKNUME &n = wave.Wave.Nume;
    if (n.Spindle == 0)
        return QString();
    // The precision pads spindle and program to two digits, while the index keeps its natural
    // width: spindle 3, program 7, index 12 reads "03-07_12".
    return QString::asprintf("%2.2d-%2.2d_%d", int(n.Spindle), int(n.Program), int(n.Index));
}

// ---- zone ----

TPjLoadAt LoadRangeAt(const STREFERENCEWAVELIST &list, float stroke)
{
    // PJ_NO_VALUE from the engine marks a wave that has no load at this stroke; such a wave is
    // left out of both the limits and the count. Callers test Count, since Low and High hold the
    // same marker value when nothing was found.
    TPjLoadAt r;
    const TPostJudge engine;
    for (int k = 0; k < WavesInUse(list); ++k) {
        const float v = engine.LoadAtStroke(list.Wave[k].Wave, stroke);
        if (v == PJ_NO_VALUE)
            continue;
        // The first load must set both limits. High starts at 99999.0, so taking the maximum
        // against it would keep that marker instead of the load.
        if (r.Count == 0) {
            r.Low = r.High = v;
        } else {
            r.Low = std::min(r.Low, v);
            r.High = std::max(r.High, v);
        }
        ++r.Count;
    }
    return r;
}

// Places Dots strokes evenly from lower to upper, both ends included, and sets the margins outside
// the lowest and highest reference load there. With 6 dots over 10 to 20 mm the step is 2 mm; if
// the waves lie between 4 and 6 kN at 12 mm and both margins are 1, the points are 3 and 7 kN.
bool GenerateZone(const STPOSTJUDGEZONE &zone, const STREFERENCEWAVELIST &list, TPjZoneLines &lines)
{
    // Cleared before the checks, so a refused generation hands back empty lines and not the
    // caller's old ones.
    lines.Lower.clear();
    lines.Upper.clear();
    const int n = zone.Dots;
    // At least two dots are needed because the step divides by n - 1. The negated comparison also
    // refuses a stroke limit that is not a number.
    if (n < 2 || n > ZONE_POINT_MAX || !(zone.StrokeUpper > zone.StrokeLower) || WavesInUse(list) == 0)
        return false;
    const float step = (zone.StrokeUpper - zone.StrokeLower) / float(n - 1);
    for (int i = 0; i < n; ++i) {
        // Each stroke is computed from the index and not by adding the step repeatedly, so
        // rounding does not pile up along the line.
        const float stroke = zone.StrokeLower + float(i) * step;
        const TPjLoadAt at = LoadRangeAt(list, stroke);
        // The first uncovered stroke ends both lines together, which keeps them equally long. If
        // that is already the lower stroke, the result is true with two empty lines.
        if (at.Count == 0)
            break;
        lines.Lower.append(QPointF(stroke, at.Low - zone.LowerMargin));
        lines.Upper.append(QPointF(stroke, at.High + zone.UpperMargin));
    }
    return true;
}

// The axes swap here: a chart point has the stroke as x and the load as y, while the record's
// point holds the load first and the stroke second. ZoneLinesOf swaps them back, so both must
// change together.
void StoreZoneLines(const TPjZoneLines &lines, STPOSTJUDGEZONE &zone)
{
    auto store = [](const QVector<QPointF> &points, STZONELINE &line) {
        // The whole line is zeroed first, so a shorter new line leaves no points of the old one
        // behind its count.
        std::memset(static_cast<void *>(&line), 0, sizeof line);
        const int n = std::min(int(points.size()), ZONE_POINT_MAX);
        for (int j = 0; j < n; ++j)
            line.Point[j] = {float(points[j].y()), float(points[j].x())};
        line.Count = n;
    };
    store(lines.Lower, zone.Lower);
    store(lines.Upper, zone.Upper);
}

// Returns copies, which lets UpdateZone store them into the same zone although StoreZoneLines
// clears its target before filling it.
TPjZoneLines ZoneLinesOf(const STPOSTJUDGEZONE &zone)
{
    TPjZoneLines lines;
    auto take = [](const STZONELINE &line, QVector<QPointF> &points) {
        const int n = ClampedPointCount(line);
        points.reserve(n);
        for (int j = 0; j < n; ++j)
            points.append(QPointF(line.Point[j].Stroke, line.Point[j].Load));
    };
    take(zone.Lower, lines.Lower);
    take(zone.Upper, lines.Upper);
    return lines;
}

// Without regenerate the lines make a round trip, which also zeroes whatever lay beyond their
// point counts. With regenerate the result of GenerateZone is not tested: a refusal leaves the
// lines empty, and the record then holds a zone without points.
void UpdateZone(STPOSTJUDGEFILE &record, bool regenerate)
{
    record.Display.Pair[PJD_ZONE].Show = 1;
    TPjZoneLines lines = ZoneLinesOf(record.Zone);
    if (regenerate)
        GenerateZone(record.Zone, record.Reference, lines);
    StoreZoneLines(lines, record.Zone);
}

// Strokes and colours are filled in even when the lines are hidden, so Visible decides and not the
// coordinates.
TPjStrokeRange StrokeRangeLines(const STPOSTJUDGEFILE &record, bool zoneLinesVisible)
{
    TPjStrokeRange r;
    const STPOSTJUDGEZONE &z = record.Zone;
    r.StrokeLower = z.StrokeLower;
    r.StrokeUpper = z.StrokeUpper;
    r.ColourLower = record.Display.Pair[PJD_ZONE_STROKE_LOWER].Colour;
    r.ColourUpper = record.Display.Pair[PJD_ZONE_STROKE_UPPER].Colour;
    const TPjRange range = ReferenceRange(record.Reference);
    // Both strokes at 0.0 count as not set; one of them being 0.0 is a normal limit.
    r.Visible = zoneLinesVisible && WavesInUse(record.Reference) > 0 && !range.Empty()
                && (z.StrokeLower != 0.0f || z.StrokeUpper != 0.0f);
    if (!range.Empty()) {
        // The lines reach as far as a zone could: reference loads from 2 to 12 kN with margins of
        // 1 give lines from 1 to 13 kN.
        r.LoadFrom = range.LoadMin - z.LowerMargin;
        r.LoadTo = range.LoadMax + z.UpperMargin;
    }
    return r;
}

// ---- frames and markers ----

const char *const kPjMarkerTexts[PJ_EDIT_MARKERS] = {"P", "Br", "Bu", "Bl", "A"};

// An index out of range gives a hidden shape. The display entries of the frames must stay
// consecutive from PJD_FRAME1, because k is added to it.
TPjShape FrameShape(const STPOSTJUDGEFILE &record, int k)
{
    TPjShape s;
    if (k < 0 || k >= PJ_FRAME_COUNT)
        return s;
    const STJUDGEFRAME &f = record.Frame[k];
    const STSHOWCOLOUR &d = record.Display.Pair[PJD_FRAME1 + k];
    s.Visible = f.Defined != 0 && d.Show != 0;
    s.X0 = f.StrokeLower;
    s.Y0 = f.LoadLower;
    s.X1 = f.StrokeUpper;
    s.Y1 = f.LoadUpper;
    s.Colour = d.Colour;
    return s;
}

// The two local arrays, the result and kPjMarkerTexts share one order; a marker added or moved has
// to change in all of them, and in the index tests below.
std::array<TPjShape, PJ_EDIT_MARKERS> MarkerShapes(const STBLOCKINGPOINT &point, const VMKWAVE &basicWave)
{
    std::array<TPjShape, PJ_EDIT_MARKERS> m;
    const TPjRange r = WaveRange(basicWave);
    const bool points = ClampedSampleCount(basicWave) > 0;
    const STSHOWCOLOUR *show[PJ_EDIT_MARKERS] = {&point.MarkerP, &point.MarkerBr, &point.MarkerBu, &point.MarkerBl,
                                                 &point.MarkerA};
    const float value[PJ_EDIT_MARKERS] = {point.PeakStroke, point.BottomRange, point.BottomUpper, point.BottomLower,
                                          point.AnalysisPoint};
    for (int i = 0; i < PJ_EDIT_MARKERS; ++i) {
        TPjShape &s = m[size_t(i)];
        s.Colour = show[i]->Colour;
        s.Visible = points && show[i]->Show != 0 && value[i] != 0.0f;
        if (!points)
            continue;
        // Bu and Bl are loads and so lie across the stroke extent; the other three stand at a
        // stroke.
        if (i == 2 || i == 3) {
            s.X0 = r.StrokeMin;
            s.X1 = r.StrokeMax;
            s.Y0 = s.Y1 = value[i];
        } else {
            // Br and A are stored as distances back from the peak. With a peak of 45.67 mm, a
            // bottom range of 1.0 stands at 44.67 and an analysis point of 10.0 at 35.67.
            const float x = i == 0 ? point.PeakStroke : point.PeakStroke - value[i];
            s.X0 = s.X1 = x;
            s.Y0 = r.LoadMin;
            s.Y1 = r.LoadMax;
        }
    }
    return m;
}

// Returns a reference into the record, valid only while the record lives and its waves are
// unchanged. The static empty wave gives an index outside the list something that outlives the
// call.
const VMKWAVE &BasicWave(const STPOSTJUDGEFILE &record, int n)
{
    static const VMKWAVE kEmpty {};
    if (n < 0 || n >= WavesInUse(record.Reference))
        return kEmpty;
    return record.Reference.Wave[n].Wave;
}

void TakePeakOfWave(STPOSTJUDGEFILE &record, int n)
{
    record.BlockingPoint.PeakStroke = TPostJudge().MaxStroke(BasicWave(record, n));
}

// Shifting by k relies on the frame bits being consecutive: frames 1 and 3 in use give
// PJ_NG_FRAME1 together with PJ_NG_FRAME1 shifted by 2. The bits match those of the judgement, so
// the two can be compared.
int16_t PostJudgeUseMask(const STPOSTJUDGEUSE &use)
{
    int mask = 0;
    for (int k = 0; k < PJ_FRAME_COUNT; ++k)
        if (use.FrameUse[k] != 0)
            mask |= PJ_NG_FRAME1 << k;
    if (use.BottomRange != 0)
        mask |= PJ_NG_BOTTOM;
    if (use.LoadRatio != 0)
        mask |= PJ_NG_LOAD_RATE;
    if (use.Zone != 0)
        mask |= PJ_NG_ZONE;
    return int16_t(mask);
}

// The mask says which items are switched on, taken from the settings alone; the return value is
// the engine's judgement. All three output pointers may be left null.
int16_t JudgeWave(const STPOSTJUDGEFILE &record, const VMKWAVE &wave, int16_t *useMask, float *bottom, float *rate)
{
    if (useMask)
        *useMask = PostJudgeUseMask(record.Use);
    return TPostJudge().Judge(record, wave, bottom, rate);
}

// Zeroing the zone also drops its dots, margins and strokes, so GenerateZone refuses until those
// are entered again. The frames lose their Defined word and are hidden by FrameShape.
void ClearPostJudgeRecord(STPOSTJUDGEFILE &record)
{
    std::memset(record.Reserved, 0, sizeof record.Reserved);
    std::memset(static_cast<void *>(record.Frame), 0, sizeof record.Frame);
    std::memset(static_cast<void *>(&record.Zone), 0, sizeof record.Zone);
    std::memset(static_cast<void *>(&record.Reference), 0, sizeof record.Reference);
}

// ---- dialogs ----

STKEYRANGE FrameKeyRange(int tag, const QString &loadUnit)
{
    // Tags 0 and 1 are the load edits; every other tag gets the stroke range.
    if (tag <= 1)
        return MakeRange("Load", -32000, 32000, 2, loadUnit);
    return MakeRange("Stroke", -155, 600, 2, QStringLiteral("mm"));
}

// The braces must follow the tag order, upper load before lower load but lower stroke before upper
// stroke. KeepOrder and StoreFrame index the texts by that order.
TPjEditTexts FrameTexts(const STJUDGEFRAME &frame, const TPjFormats &formats)
{
    return {FormatDisplayValue(formats.Load, frame.LoadUpper), FormatDisplayValue(formats.Load, frame.LoadLower),
            FormatDisplayValue(formats.Stroke, frame.StrokeLower),
            FormatDisplayValue(formats.Stroke, frame.StrokeUpper)};
}

namespace {

// The order rule both dialogs share: tags 0/1 an upper/lower pair, 2/3 a lower/upper pair.
void KeepOrder(TPjEditTexts &texts, int tag, double value, const QString &loadFormat, const QString &strokeFormat)
{
    // Only the partner edit is changed, never the one just entered. A partner that holds no number
    // is left alone, and equal values are accepted. With an upper load of 14 and a lower of 11,
    // entering 10 as the upper moves the lower to 9.
    double other = 0;
    switch (tag) {
    case 0:   // a new upper below the lower moves the lower
        if (Number(texts[1], &other) && value < other)
            texts[1] = FormatDisplayValue(loadFormat, value - 1);
        break;
    case 1:
        if (Number(texts[0], &other) && value > other)
            texts[0] = FormatDisplayValue(loadFormat, value + 1);
        break;
    case 2:
        if (Number(texts[3], &other) && value > other)
            texts[3] = FormatDisplayValue(strokeFormat, value + 1);
        break;
    case 3:
        if (Number(texts[2], &other) && value < other)
            texts[2] = FormatDisplayValue(strokeFormat, value - 1);
        break;
    default:
        break;
    }
}

} // namespace

// The tag is used as an index into four texts, so it is checked first. The order test uses the
// entered value itself, not its formatted text.
void FrameEntered(TPjEditTexts &texts, int tag, double value, const TPjFormats &formats)
{
    if (tag < 0 || tag > 3)
        return;
    texts[size_t(tag)] = FormatDisplayValue(tag <= 1 ? formats.Load : formats.Stroke, value);
    KeepOrder(texts, tag, value, formats.Load, formats.Stroke);
}

// The frame is rebuilt completely, so a text without a number ends up as 0 here, unlike in
// StoreZoneFields, where the old value stays.
void StoreFrame(const TPjEditTexts &texts, STJUDGEFRAME &frame)
{
    std::memset(static_cast<void *>(&frame), 0, sizeof frame);
    frame.Defined = 1;
    frame.LoadUpper = NumberOrZero(texts[0]);
    frame.LoadLower = NumberOrZero(texts[1]);
    frame.StrokeLower = NumberOrZero(texts[2]);
    frame.StrokeUpper = NumberOrZero(texts[3]);
}

// The following frames do not move up: frame numbers also index the use and display settings,
// which are left untouched.
void DeleteFrame(STPOSTJUDGEFILE &record, int k)
{
    if (k >= 0 && k < PJ_FRAME_COUNT)
        std::memset(static_cast<void *>(&record.Frame[k]), 0, sizeof(STJUDGEFRAME));
}

STKEYRANGE ZoneKeyRange(int tag, const QString &loadUnit)
{
    return FrameKeyRange(tag, loadUnit);
}

TPjEditTexts ZoneTexts(const STPOSTJUDGEZONE &zone, const TPjFormats &formats)
{
    return {FormatDisplayValue(formats.Load, zone.UpperMargin), FormatDisplayValue(formats.Load, zone.LowerMargin),
            FormatDisplayValue(formats.Stroke, zone.StrokeLower), FormatDisplayValue(formats.Stroke, zone.StrokeUpper)};
}

// With strokes 20 to 30, entering 35 as the lower stroke moves the upper to 36. Entering an upper
// margin below the lower one changes nothing else.
void ZoneEntered(TPjEditTexts &texts, int tag, double value, const TPjFormats &formats)
{
    if (tag < 0 || tag > 3)
        return;
    texts[size_t(tag)] = FormatDisplayValue(tag <= 1 ? formats.Load : formats.Stroke, value);
    // Only the stroke pair keeps an order: the margins are distances, not a band.
    if (tag >= 2)
        KeepOrder(texts, tag, value, formats.Load, formats.Stroke);
}

// The list position is the dot count less 6: 6 gives 0, 20 gives 14 and 64 gives 58. A count
// outside the list selects the first entry.
int DotsIndex(int dots)
{
    return dots >= PJ_DOTS_MIN && dots <= ZONE_POINT_MAX ? dots - PJ_DOTS_MIN : 0;
}

// The stored zone lines are not touched; they follow the new fields only after UpdateZone with
// regenerate. The dot count is taken as given, and GenerateZone checks its range.
void StoreZoneFields(const TPjEditTexts &texts, int dots, STPOSTJUDGEZONE &zone)
{
    SetIfNumber(texts[0], zone.UpperMargin);
    SetIfNumber(texts[1], zone.LowerMargin);
    SetIfNumber(texts[2], zone.StrokeLower);
    SetIfNumber(texts[3], zone.StrokeUpper);
    zone.Dots = dots;
}

STKEYRANGE BlockingKeyRange(int tag, const QString &loadUnit)
{
    switch (tag) {
    case 0:
        return MakeRange("Stroke range", 0, 600, 2, QStringLiteral("mm"));
    case 1:
        return MakeRange("Load upper", -32000, 32000, 2, loadUnit);
    case 2:
        return MakeRange("Load lower", -32000, 32000, 2, loadUnit);
    case 3:
        return MakeRange("Analysis point", 0, 600, 2, QStringLiteral("mm"));
    case 4:
        // The rate unit is built from the load unit, so kN gives "kN/mm".
        return MakeRange("Load change rate upper", -100, 100, 2, loadUnit + QStringLiteral("/mm"));
    case 5:
        return MakeRange("Load change rate lower", -100, 100, 2, loadUnit + QStringLiteral("/mm"));
    default:
        // Tag 6, the sample count, comes here: whole numbers from 2 to 32 without a unit. Any
        // unknown tag gets the same range.
        return MakeRange("Calculation data", 2, 32, 0, QString());
    }
}

TPjBpControls BlockingControls(const STBLOCKINGPOINT &p, const TPjFormats &formats)
{
    TPjBpControls c;
    // Clamped so that the dialog can select it: a stored -1 shows as wave 0. Storing the controls
    // later writes the clamped number into the record.
    c.BasicWave = std::clamp(int(p.BasicWave), 0, REFERENCE_WAVE_MAX - 1);
    c.Peak = FormatDisplayValue(formats.Stroke, p.PeakStroke);
    c.Texts = {FormatDisplayValue(formats.Stroke, p.BottomRange),   FormatDisplayValue(formats.Stroke, p.BottomUpper),
               FormatDisplayValue(formats.Stroke, p.BottomLower),   FormatDisplayValue(formats.Stroke, p.AnalysisPoint),
               FormatDisplayValue(formats.LoadRate, p.LoadRateUpper), FormatDisplayValue(formats.LoadRate, p.LoadRateLower),
               QString::number(p.SampleCount)};
    // Same order as in MarkerShapes; StoreBlockingPoint takes the entries apart by these
    // positions.
    c.Markers = {p.MarkerP, p.MarkerBr, p.MarkerBu, p.MarkerBl, p.MarkerA};
    c.CursorColour = p.CursorColour;
    return c;
}

// Numbers come back from their texts, so a value returns with the decimals its format showed, even
// if nobody edited it.
void StoreBlockingPoint(const TPjBpControls &c, STBLOCKINGPOINT &p)
{
    p.BasicWave = c.BasicWave;
    p.MarkerP = c.Markers[0];
    p.MarkerBr = c.Markers[1];
    p.MarkerBu = c.Markers[2];
    p.MarkerBl = c.Markers[3];
    p.MarkerA = c.Markers[4];
    SetIfNumber(c.Peak, p.PeakStroke);
    SetIfNumber(c.Texts[0], p.BottomRange);
    SetIfNumber(c.Texts[1], p.BottomUpper);
    SetIfNumber(c.Texts[2], p.BottomLower);
    SetIfNumber(c.Texts[3], p.AnalysisPoint);
    SetIfNumber(c.Texts[4], p.LoadRateUpper);
    SetIfNumber(c.Texts[5], p.LoadRateLower);
    bool ok = false;
    const int n = c.Texts[6].trimmed().toInt(&ok);
    p.SampleCount = ok ? n : 1;
    p.CursorColour = c.CursorColour;
}

TPjUseControls UseControls(const STPOSTJUDGEUSE &use)
{
    TPjUseControls c;
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        c.Frame[size_t(k)] = use.FrameUse[k] != 0;
        const int m = use.FrameMode[k];
        // An unlisted mode becomes Peak in the dialog. The demo record's frame 4 has mode 3, so
        // showing and storing it replaces the 3 with PJ_FRAME_PEAK.
        c.Mode[size_t(k)] = m == PJ_FRAME_PASS || m == PJ_FRAME_NON_PASS ? m : PJ_FRAME_PEAK;
    }
    c.Zone = use.Zone != 0;
    c.StrokeOffset = use.StrokeOffset != 0;
    c.BottomRange = use.BottomRange != 0;
    c.LoadRatio = use.LoadRatio != 0;
    return c;
}

void StoreUse(const TPjUseControls &c, STPOSTJUDGEUSE &use)
{
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        use.FrameUse[k] = c.Frame[size_t(k)] ? 1 : 0;
        // Keeps the combo index within the three modes: a combo without a selection, at -1, is
        // stored as 0.
        use.FrameMode[k] = std::clamp(c.Mode[size_t(k)], 0, 2);
    }
    use.Zone = c.Zone ? 1 : 0;
    use.StrokeOffset = c.StrokeOffset ? 1 : 0;
    use.BottomRange = c.BottomRange ? 1 : 0;
    use.LoadRatio = c.LoadRatio ? 1 : 0;
}

// The wave colours become decimal text because their grid cells are edited as text; the other
// colours are copied as numbers.
TPjDisplayControls DisplayControls(const STPOSTJUDGEDISPLAY &d)
{
    TPjDisplayControls c;
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        c.FrameShow[size_t(k)] = d.Pair[PJD_FRAME1 + k].Show != 0;
        c.FrameColour[size_t(k)] = d.Pair[PJD_FRAME1 + k].Colour;
    }
    c.ZoneShow = d.Pair[PJD_ZONE].Show != 0;
    c.ZoneColour = d.Pair[PJD_ZONE].Colour;
    c.StrokeLowerColour = d.Pair[PJD_ZONE_STROKE_LOWER].Colour;
    c.StrokeUpperColour = d.Pair[PJD_ZONE_STROKE_UPPER].Colour;
    c.WaveShow = d.Pair[PJD_REFERENCE].Show != 0;
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k)
        c.WaveCell[size_t(k)] = QString::number(d.Pair[PJD_REFERENCE_COLOUR1 + k].Colour);
    c.SimulationColour = d.Pair[PJD_JUDGED_WAVE].Colour;
    return c;
}

// Show words that have no control, such as those of the two stroke lines, the single wave colours
// and the judged wave, keep their value in the record.
void StoreDisplay(const TPjDisplayControls &c, STPOSTJUDGEDISPLAY &d)
{
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        d.Pair[PJD_FRAME1 + k].Show = c.FrameShow[size_t(k)] ? 1 : 0;
        d.Pair[PJD_FRAME1 + k].Colour = c.FrameColour[size_t(k)];
    }
    d.Pair[PJD_ZONE].Show = c.ZoneShow ? 1 : 0;
    d.Pair[PJD_ZONE].Colour = c.ZoneColour;
    d.Pair[PJD_ZONE_STROKE_LOWER].Colour = c.StrokeLowerColour;
    d.Pair[PJD_ZONE_STROKE_UPPER].Colour = c.StrokeUpperColour;
    d.Pair[PJD_REFERENCE].Show = c.WaveShow ? 1 : 0;
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        bool ok = false;
        const int v = c.WaveCell[size_t(k)].trimmed().toInt(&ok);
        // "255" is stored as 255, while an empty cell or a word gives 0.
        d.Pair[PJD_REFERENCE_COLOUR1 + k].Colour = ok ? v : 0;
    }
    d.Pair[PJD_JUDGED_WAVE].Colour = c.SimulationColour;
}

// ---- registration list ----

namespace {
// Only the last extension is removed, so "a.b.ddt" gives "a.b".
QString BaseName(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
}
} // namespace

// The table is held on the heap, and make_unique value-initialises it, so its contents are not
// indeterminate before Read is called.
TPostJudgeRegistList::TPostJudgeRegistList(const QString &currentPath)
    : current_(currentPath), list_(std::make_unique<STPOSTJUDGEREGIST>())
{
}

void TPostJudgeRegistList::Read()
{
    // The second argument selects the direction: 0 loads the table, 1 in WriteOrRestore saves it.
    engine_.LoadSaveRegistration(*list_, 0);
}

QString TPostJudgeRegistList::RowName(int number) const
{
    return BaseName(RegisteredPath(number));
}

QString TPostJudgeRegistList::CurrentName() const
{
    return BaseName(current_);
}

// Regist depends only on there being a current file, so it is also offered for an occupied number,
// whose entry is then replaced. The other three need a registered name.
TPostJudgeRegistList::Buttons TPostJudgeRegistList::ButtonsFor(int number) const
{
    Buttons b;
    if (number < PJ_NUMBER_MIN || number > PJ_NUMBER_MAX)
        return b;
    const bool named = !RowName(number).isEmpty();
    b.Open = b.Release = b.Delete = named;
    b.Regist = !current_.isEmpty();
    return b;
}

// Only finds the file; loading it is left to the caller. Both outputs are written only with
// Opened, so after Nothing they still hold the caller's values.
TPostJudgeRegistList::Outcome TPostJudgeRegistList::Open(int number, int *chosen, QString *path) const
{
    const QString registered = RegisteredPath(number);
    if (registered.isEmpty())
        return Outcome::Nothing;
    const QString used = TPostJudge::ResolveRegisteredPath(registered);
    if (!QFileInfo(used).isFile())
        return Outcome::Nothing;
    *chosen = number;
    *path = used;
    return Outcome::Opened;
}

// Nothing means here that the write succeeded, and callers go on to their own outcome. The copy
// passed in must have been taken before the entry was changed.
TPostJudgeRegistList::Outcome TPostJudgeRegistList::WriteOrRestore(const STPOSTJUDGEREGIST &before)
{
    if (engine_.LoadSaveRegistration(*list_, 1))
        return Outcome::Nothing;
    *list_ = before;
    return Outcome::WriteFailed;
}

TPostJudgeRegistList::Outcome TPostJudgeRegistList::Regist(int number, int *chosen)
{
    // Registering needs a current file that exists on the disk at this moment, not just a path.
    if (number < PJ_NUMBER_MIN || number > PJ_NUMBER_MAX || current_.isEmpty() || !QFileInfo(current_).isFile())
        return Outcome::Nothing;
    auto before = std::make_unique<STPOSTJUDGEREGIST>(*list_);
    // A path the entry cannot hold is refused whole: a cut path would name another file.
    if (!TPostJudge::SetRegisteredPath(*list_, number, current_))
        return Outcome::PathTooLong;
    // The chosen number is set only after the list has been written, so a failed write does not
    // leave the caller with a number that was rolled back.
    const Outcome w = WriteOrRestore(*before);
    if (w != Outcome::Nothing)
        return w;
    *chosen = number;
    return Outcome::Registered;
}

TPostJudgeRegistList::Outcome TPostJudgeRegistList::Release(int number)
{
    if (number < PJ_NUMBER_MIN || number > PJ_NUMBER_MAX)
        return Outcome::Nothing;
    auto before = std::make_unique<STPOSTJUDGEREGIST>(*list_);
    // Numbers start at 1 and entries at 0, so number 1 clears Entry[0]; the range check above
    // keeps the index inside the table. The file itself stays on the disk.
    std::memset(list_->Entry[number - 1], 0, PJ_ENTRY_SIZE);
    const Outcome w = WriteOrRestore(*before);
    return w != Outcome::Nothing ? w : Outcome::Released;
}

// The file goes before the number, so a failed removal leaves the entry pointing at a file that
// still exists. If the list cannot be written afterwards, the entry is restored although the file
// is gone; a repeated Delete then skips the removal and only releases the number.
TPostJudgeRegistList::Outcome TPostJudgeRegistList::Delete(int number)
{
    const QString registered = RegisteredPath(number);
    if (registered.isEmpty())
        return Outcome::Nothing;
    const QString used = TPostJudge::ResolveRegisteredPath(registered);
    // A file already gone needs no removal; one that stays keeps its number.
    if (QFileInfo::exists(used) && !QFile::remove(used))
        return Outcome::DeleteFailed;
    const Outcome r = Release(number);
    return r == Outcome::Released ? Outcome::Deleted : r;
}

// ---- pj-show ----

QStringList PostJudgeSummary(const STPOSTJUDGEFILE &record)
{
    QStringList out;
    auto f2 = [](double v) { return QString::asprintf("%.2f", v); };
    // Undefined frames get no line, but the others keep their own number, so the output may start
    // with frame 3.
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        const STJUDGEFRAME &f = record.Frame[k];
        if (f.Defined == 0)
            continue;
        out << QStringLiteral("frame %1  mode %2  load %3..%4  stroke %5..%6")
                   .arg(k + 1)
                   .arg(record.Use.FrameMode[k])
                   .arg(f2(f.LoadLower), f2(f.LoadUpper), f2(f.StrokeLower), f2(f.StrokeUpper));
    }
    const STBLOCKINGPOINT &b = record.BlockingPoint;
    // The wave number as the editor shows it: a value out of range in the file is taken as the editor takes it.
    const int basicWave = std::clamp(int(b.BasicWave), 0, REFERENCE_WAVE_MAX - 1);
    out << QStringLiteral("blocking point  basic wave %1  peak %2  bottom range %3  bottom %4..%5  analysis point %6"
                          "  load rate %7..%8  samples %9")
               .arg(basicWave + 1)
               .arg(f2(b.PeakStroke), f2(b.BottomRange), f2(b.BottomLower), f2(b.BottomUpper), f2(b.AnalysisPoint),
                    f2(b.LoadRateLower), f2(b.LoadRateUpper))
               .arg(b.SampleCount);
    const STPOSTJUDGEZONE &z = record.Zone;
    // The point counts are printed beside the dots because they can be smaller: generation stops
    // at the first stroke that no wave covers.
    out << QStringLiteral("zone  dots %1  margin lower %2 upper %3  stroke %4..%5  points lower %6 upper %7")
               .arg(z.Dots)
               .arg(f2(z.LowerMargin), f2(z.UpperMargin), f2(z.StrokeLower), f2(z.StrokeUpper))
               .arg(ClampedPointCount(z.Lower))
               .arg(ClampedPointCount(z.Upper));
    const STPOSTJUDGEUSE &u = record.Use;
    static const char *const kModes[3] = {"Pass", "Non-Pass", "Peak"};
    QStringList frames;
    for (int k = 0; k < PJ_FRAME_COUNT; ++k) {
        // Here the mode is printed by name, with unlisted values as Peak, while the frame lines
        // above print the raw number. Mode 3 on frame 4 appears as "mode 3" there and as "4:on
        // Peak" here.
        const int m = u.FrameMode[k];
        frames << QStringLiteral("%1:%2%3")
                      .arg(k + 1)
                      .arg(u.FrameUse[k] ? QStringLiteral("on ") : QStringLiteral("off "))
                      .arg(QLatin1String(kModes[m == 0 || m == 1 ? m : 2]));
    }
    out << QStringLiteral("use  frames %1  zone %2  bottom %3  load rate %4  stroke offset %5")
               .arg(frames.join(QLatin1Char(' ')))
               .arg(u.Zone ? 1 : 0)
               .arg(u.BottomRange ? 1 : 0)
               .arg(u.LoadRatio ? 1 : 0)
               .arg(u.StrokeOffset ? 1 : 0);
    const int n = ClampedReferenceCount(record.Reference);
    out << QStringLiteral("reference waves %1").arg(n);
    for (int k = 0; k < n; ++k) {
        const STREFERENCEWAVE &w = record.Reference.Wave[k];
        const VMKNUME &h = w.Wave.Nume;
        // strnlen stops at the end of the field, so a path that fills it without a terminating
        // zero is not read past its end.
        const QByteArray path(w.Path, int(strnlen(w.Path, sizeof w.Path)));
        // Peak stroke and path go in with one arg call, which replaces both places in a single
        // pass; a path containing "%1" is therefore printed as it is. The peak stroke comes from
        // the wave's header and is not searched in the samples.
        out << QStringLiteral("wave %1  SP %2  program %3  index %4  samples %5  peak stroke %6  %7")
                   .arg(k + 1)
                   .arg(h.Spindle)
                   .arg(h.Program)
                   .arg(h.Index)
                   .arg(ClampedSampleCount(w.Wave))
                   .arg(f2(h.P_Stroke), QString::fromUtf8(path));
    }
    return out;
}

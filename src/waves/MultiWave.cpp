/*
 * Decides which results the slots of both layouts show and turns a slot's wave and settings into
 * plain plans, texts and rectangles, without touching a control. Results enter through
 * FillSlotsFromHistory or UpdateSlots, which both ask Binds and copy wave and zone into the slot.
 * BuildMultiSlotPlan then works out the curve, frames, zone lines and markers from such a copy,
 * and the grid functions produce its texts. Settings are kept as one raw record, so the struct's
 * layout is the file format. The remaining functions hold the rules for names, boxes and zone
 * cells.
 */
#include "MultiWave.h"

#include "ProgramFolder.h"
#include "ResultHistory.h"
#include "SafeOpen.h"
#include "SystemData.h"

#include <algorithm>
#include <cstring>

void DefaultMultiSettings(STWAVEMULTISETTING &s)
{
    std::memset(static_cast<void *>(&s), 0, sizeof s);
    // Colours are 0x00BBGGRR, so these are yellow, green, cyan and magenta, not what an RGB
    // reading would give.
    s.DataLineColor = 0x00FFFF;
    s.JudgeRangeColor = 0x00FF00;
    s.ZoneLineColor = 0xFFFF00;
    s.BlockingPointColor = 0xFF00FF;
}

QString MultiSettingsPath()
{
    return ProgramFolder::File(QStringLiteral("WaveMultiSetting.ddt"));
}

bool LoadSaveMultiSettings(const QString &path, STWAVEMULTISETTING &s, bool save)
{
    if (save)
        return TSystemData::WriteWholeFile(path, &s, int(sizeof s));
    // A longer file is read by its head; anything else there is kept as .bad, not replaced at exit.
    if (ReadSettingsImage(TSystemData::SlashPath(path), &s, qint64(sizeof s), true) == TImageRead::Read)
        return true;
    // Whatever the reason for the failure, s holds usable values on return; false only tells that
    // they are the defaults.
    DefaultMultiSettings(s);
    return false;
}

QString FieldText(const char *field, int size)
{
    // strnlen stops at the field's end, so a name that fills all its bytes without a terminating
    // zero is still read correctly.
    return QString::fromUtf8(field, int(strnlen(field, size_t(size))));
}

QStringList WorkPositionItems(const char names[MULTI_UNITS][16])
{
    QStringList items;
    for (int i = 0; i < MULTI_UNITS; ++i) {
        const QString name = FieldText(names[i], 16);
        // Leaving out empty names moves the later ones up: with names 1 and 3 set and 2 empty,
        // name 3 gets index 1. A binding's WorkPosition is such a list index, not a unit number.
        if (!name.isEmpty())
            items << name;
    }
    return items;
}

TMultiWaveSlots::TMultiWaveSlots() : data_(std::make_unique<STWAVEDATA>())
{
    DefaultMultiSettings(Setting);
    ClearAll();
}

// A zeroed wave has spindle 0, which is what IsEmpty tests. The remembered serial number is not
// touched.
void TMultiWaveSlots::ClearAll()
{
    std::memset(static_cast<void *>(data_.get()), 0, sizeof(STWAVEDATA));
}

void TMultiWaveSlots::ClearSlot(int layout, int slot)
{
    if (layout >= 0 && layout < MULTI_LAYOUTS && slot >= 0 && slot < MULTI_SLOTS)
        std::memset(static_cast<void *>(&data_->Slot[layout][slot]), 0, sizeof(STWAVESLOT));
}

// In spindle display the unit must match and program 0 accepts every program: unit 3 with program
// 0 takes all results of spindle 3, with program 5 only those of program 5. An empty wave has
// spindle 0 and so never matches there. In work-position display only the name counts, whichever
// unit sent it.
bool TMultiWaveSlots::Binds(int layout, int slot, const VMKWAVE &wave) const
{
    if (layout < 0 || layout >= MULTI_LAYOUTS || slot < 0 || slot >= MULTI_SLOTS)
        return false;
    const STWAVEMULTIBINDING &b = Setting.Binding[layout][slot];
    if (DisplayType == MULTI_DISPLAY_WORK_POSITION) {
        if (b.WorkPosition < 0 || b.WorkPosition >= WorkPositions.size())
            return false;
        // Units fill their text fields with blanks; a name typed here ends without them.
        const auto bare = [](QString t) {
            while (t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            return t;
        };
        const QString name = bare(FieldText(wave.Nume.Work_Pos, sizeof wave.Nume.Work_Pos));
        // Two blank names would compare equal, so an empty one is refused first.
        return !name.isEmpty() && name == bare(WorkPositions[b.WorkPosition]);
    }
    if (b.Unit < 1 || b.Unit > MULTI_UNITS || b.Program < 0 || b.Program > MULTI_PROGRAMS)
        return false;
    return wave.Nume.Spindle == b.Unit && (b.Program == 0 || b.Program == wave.Nume.Program);
}

// A slot for which the history has no match keeps what it held; call ClearAll first if old waves
// must go.
void TMultiWaveSlots::FillSlotsFromHistory(const TResultHistory &h)
{
    for (int L = 0; L < MULTI_LAYOUTS; ++L) {
        for (int s = 0; s < MULTI_SLOTS; ++s) {
            const STWAVEMULTIBINDING &b = Setting.Binding[L][s];
            int first = 1, last = MULTI_UNITS;
            if (DisplayType == MULTI_DISPLAY_SPINDLE) {
                // The unit becomes an array index below, so a value outside 1..32 must be skipped
                // before the search; Binds would come too late.
                if (b.Unit < 1 || b.Unit > MULTI_UNITS)
                    continue;
                first = last = b.Unit;
            }
            bool found = false;
            for (int u = first; u <= last && !found; ++u) {
                for (int e = 0; e < WAVE_HISTORY_SLOTS && !found; ++e) {
                    const VMKWAVE &w = h.WaveHistory[u - 1][e];
                    if (Binds(L, s, w)) {
                        data_->Slot[L][s].Wave = w;
                        data_->Slot[L][s].Zone = h.ZoneHistory[u - 1][e];
                        // Ends both loops at the first match, which gives entry 0 and the lowest
                        // unit their precedence.
                        found = true;
                    }
                }
            }
        }
    }
}

TMultiUpdate TMultiWaveSlots::UpdateSlots(const TResultHistory &h, int unit)
{
    TMultiUpdate out;
    if (unit < 1 || unit > MULTI_UNITS)
        return out;
    const VMKWAVE &w = h.WaveHistory[unit - 1][0];
    const STZONEPAIR &zone = h.ZoneHistory[unit - 1][0];
    if (ClampedSampleCount(w) < 2)
        return out;
    const QString serial = FieldText(w.Nume.Serial_No, sizeof w.Nume.Serial_No);
    // The comparison must come before the new serial is stored below. With "A1" remembered,
    // another "A1" adds to the slots and "A2" empties them first. While no serial is remembered,
    // nothing is cleared.
    if (Setting.DisplayRefreshing != 0 && !LastSerial().isEmpty() && LastSerial() != serial) {
        ClearAll();
        out.Cleared = true;
    }
    for (int L = 0; L < MULTI_LAYOUTS; ++L) {
        for (int s = 0; s < MULTI_SLOTS; ++s) {
            if (!Binds(L, s, w))
                continue;
            data_->Slot[L][s].Wave = w;
            data_->Slot[L][s].Zone = zone;
            out.Slots.push_back({L, s});
        }
    }
    // Remembered even when no slot took the wave, so the next result is compared with the last one
    // received, not the last one shown. Zeroing first removes the rest of a longer earlier serial.
    std::memset(lastSerial_, 0, sizeof lastSerial_);
    std::memcpy(lastSerial_, w.Nume.Serial_No, std::min(sizeof lastSerial_, sizeof w.Nume.Serial_No));
    return out;
}

void SlotDataRange(const VMKWAVE &wave, int kind, float *minimum, float *maximum)
{
    const TGraphKind &g = GraphKind(kind);
    float hi = -99999.0f, lo = 99999.0f;
    const int n = ClampedSampleCount(wave);
    for (int i = 0; i < n; ++i) {
        const float y = WaveChannelValue(wave, g.YChannel, i);
        // With y as the second argument, std::max and std::min keep the old value when y is NaN,
        // so such a sample does not spoil the range.
        hi = std::max(hi, y);
        lo = std::min(lo, y);
    }
    // The start values are still crossed when there was no sample to narrow them.
    if (lo > hi)
        lo = hi = 0.0f;
    *minimum = lo;
    *maximum = hi;
}

namespace {
void SetLine(TPlanZoneLine &out, const STZONELINE &line, int count, int32_t colour, float offset)
{
    out.Drawn = true;
    out.Colour = colour;
    // The count is held to the array size here, so callers may pass a figure taken from a file.
    out.Count = std::clamp(count, 0, ZONE_POINT_MAX);
    for (int i = 0; i < out.Count; ++i) {
        // The offset moves the line along the stroke axis only; loads stay as they are.
        out.X[i] = line.Point[i].Stroke + offset;
        out.Y[i] = line.Point[i].Load;
    }
}

void Vertical(TPlanShape &m, int32_t colour, float x, float maxY, float minY)
{
    m.Active = true;
    m.Colour = colour;
    m.X0 = m.X1 = x;
    m.Y0 = maxY;
    m.Y1 = minY;
}

void Horizontal(TPlanShape &m, int32_t colour, float y, float minX, float maxX)
{
    m.Active = true;
    m.Colour = colour;
    m.Y0 = m.Y1 = y;
    m.X0 = minX;
    m.X1 = maxX;
}
}

// Builds up in stages and returns as soon as the rest cannot apply: without a wave only kind and
// channels are set, and other kinds than load over stroke get the curve alone. An unknown kind
// falls back to 0. The post-judge part comes last because it may replace the zone lines set before
// it.
TMultiSlotPlan BuildMultiSlotPlan(const VMKWAVE *wave, const STZONEPAIR *zone, const STWAVEMULTISETTING &s, int kind,
                                  IPostJudgeOverlay *overlay)
{
    TMultiSlotPlan p;
    p.Kind = kind >= 0 && kind < WAVE_KIND_COUNT ? kind : 0;
    const TGraphKind &g = GraphKind(p.Kind);
    p.XChannel = g.XChannel;
    p.YChannel = g.YChannel;
    if (!wave)
        return p;
    p.HasWave = true;
    p.CurveColour = s.DataLineColor;
    p.Count = ClampedSampleCount(*wave);
    if (p.Kind != WAVE_KIND_LOAD_STROKE)
        return p;

    if (s.JudgeRangeDisp != 0) {
        p.JudgeBox = true;
        p.JudgeColour = s.JudgeRangeColor;
        const float sl = wave->BoxStrokeLower, su = wave->BoxStrokeUpper;
        const float ll = wave->BoxLoadLower, lu = wave->BoxLoadUpper;
        // The first corner is repeated as the fifth point to close the rectangle.
        const float xs[5] = {sl, sl, su, su, sl};
        const float ys[5] = {ll, lu, lu, ll, ll};
        std::copy(xs, xs + 5, p.BoxX);
        std::copy(ys, ys + 5, p.BoxY);
    }
    if (s.ZoneLineDisp != 0 && zone) {
        SetLine(p.Zone[0], zone->Lower, ClampedPointCount(zone->Lower), s.ZoneLineColor, 0);
        SetLine(p.Zone[1], zone->Upper, ClampedPointCount(zone->Upper), s.ZoneLineColor, 0);
    }
    // Going through uint16_t keeps large numbers positive: the bits 0x9C40 give 40000, not -25536.
    const int pj = int(uint16_t(wave->Nume.PJ_No));
    // Nothing of the file is shown: it is not read.
    const bool shown = s.PJ_JudgeFrameDisp != 0 || s.PJ_BlockingPointDisp != 0 || s.PJ_ZoneLineDisp != 0;
    // LoadRegistered stands last so that the cheaper tests can spare its file access; Figures and
    // StrokeOffset are used only after it has succeeded.
    if (pj == 0 || !shown || !overlay || !overlay->LoadRegistered(pj))
        return p;
    p.PostJudgeLoaded = true;
    const TPostJudgeFigures &f = overlay->Figures();
    const float off = overlay->StrokeOffset(*wave);
    p.StrokeOffset = off;
    for (int k = 0; k < 4; ++k) {
        const TPostJudgeFigures::Frame &fr = f.Frames[k];
        if (!fr.Used)
            continue;
        TPlanShape &sh = p.Frame[k];
        // Position and colour are filled in for every used frame, and Active alone tells whether
        // it is drawn.
        sh.Active = s.PJ_JudgeFrameDisp != 0;
        sh.Colour = s.JudgeRangeColor;
        sh.X0 = fr.StrokeLower + off;
        sh.X1 = fr.StrokeUpper + off;
        sh.Y0 = fr.LoadLower;
        sh.Y1 = fr.LoadUpper;
    }
    if (s.PJ_BlockingPointDisp != 0) {
        // The extent of the curve as drawn.
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 0; i < p.Count; ++i) {
            const float x = WaveChannelValue(*wave, g.XChannel, i);
            const float y = WaveChannelValue(*wave, g.YChannel, i);
            // The first sample sets all four limits; starting from the zeros would pull the origin
            // into the extent of a curve that never reaches it.
            minX = i == 0 ? x : std::min(minX, x);
            maxX = i == 0 ? x : std::max(maxX, x);
            minY = i == 0 ? y : std::min(minY, y);
            maxY = i == 0 ? y : std::max(maxY, y);
        }
        const int32_t c = s.BlockingPointColor;
        // PeakStroke only enables this line; its place is the curve's own largest stroke. The
        // range line below is measured from there too: a largest stroke of 120 and a range of 5
        // put it at 115.
        if ((f.BottomUsed || f.LoadRateUsed) && f.PeakStroke != 0)
            Vertical(p.Marker[PJ_MARKER_P], c, maxX, maxY, minY);
        if (f.BottomUsed && f.PeakStroke != 0 && f.BottomRange != 0)
            Vertical(p.Marker[PJ_MARKER_BR], c, maxX - f.BottomRange, maxY, minY);
        if (f.BottomUsed && f.BottomUpper != 0)
            Horizontal(p.Marker[PJ_MARKER_BU], c, f.BottomUpper, minX, maxX);
        if (f.BottomUsed && f.BottomLower != 0)
            Horizontal(p.Marker[PJ_MARKER_BL], c, f.BottomLower, minX, maxX);
        if (f.LoadRateUsed && f.PeakStroke != 0 && f.AnalysisPoint != 0)
            Vertical(p.Marker[PJ_MARKER_A], c, f.PeakStroke - f.AnalysisPoint, maxY, minY);
    }
    // Overwrites the pair taken from the wave's own zone, so the post-judge lines win when both
    // are switched on. One point count serves both lines.
    if (s.PJ_ZoneLineDisp != 0) {
        const int dots = std::clamp(f.ZoneDots, 0, ZONE_POINT_MAX);
        SetLine(p.Zone[0], f.ZoneLower, dots, s.ZoneLineColor, off);
        SetLine(p.Zone[1], f.ZoneUpper, dots, s.ZoneLineColor, off);
    }
    return p;
}

namespace {
struct TGridCell {
    const char *Name0;      // layout 0
    const char *Name1;      // layout 1, null: not in layout 1
    int Bit;
};
// The order here is the order of both names and values. The rows with a second name, Program,
// Index, P.Load and P.Stroke, make up the four columns of layout 1.
const TGridCell kGrid[12] = {
    {"Program", "Prg", 2},   {"Index", "Index", 3},  {"Time", nullptr, 27},    {"P.Load", "P.Load", 5},
    {"P.Stroke", "P.Stroke", 6}, {"P.Loadrate", nullptr, 7}, {"F.Load", nullptr, 8}, {"F.Stroke", nullptr, 9},
    {"F.Loadrate", nullptr, 10}, {"Cycle_time", nullptr, 12}, {"Judge", nullptr, 13}, {"JudgeCode", nullptr, 14},
};

struct TWaveOnRow {
    const char *Name;
    int Bit;
};
// WAVEON_JUDGECODE_ROW is the position of "JudgeCode" in this table, counted from 0; inserting or
// moving a row above it means changing that constant.
const TWaveOnRow kWaveOnRows[WAVEON_ROWS] = {
    {"Model_Type", 31}, {"Serial_No", 32},  {"Utility1", 33},    {"Work_Pos", 34},   {"Spindle", 1},
    {"Program", 2},     {"Index", 3},       {"Date", 4},         {"P.Load", 5},      {"P.Stroke", 6},
    {"P.Loadrate", 7},  {"F.Load", 8},      {"F.Stroke", 9},     {"F.Loadrate", 10}, {"B.Load", 11},
    {"Cycle_time", 12}, {"Judge", 13},      {"JudgeCode", 14},   {"R1.Speed", 15},   {"R1.Stroke", 16},
    {"R1.Load", 17},    {"R1.Loadrate", 18}, {"R1.PIO", 19},     {"LastStep", 20},   {"UserHome", 21},
    {"SysHome", 22},    {"Z.NGLoad", 23},   {"Z.NGStroke", 24},  {"R2.Stroke", 25},  {"R2.Load", 26},
    {"R1.Timer", 29},   {"ZeroValue", 30},  {"PJ_No", 37},       {"PJ_Result", 38},
};
}

QStringList MultiGridNames(int layout)
{
    QStringList names;
    for (const TGridCell &c : kGrid) {
        const char *n = layout == 1 ? c.Name1 : c.Name0;
        if (n)
            names << QLatin1String(n);
    }
    return names;
}

QStringList MultiGridValues(const TSystemData &sd, int layout, const VMKNUME &nume)
{
    QStringList values;
    for (const TGridCell &c : kGrid) {
        // Skips the same cells as MultiGridNames, so a value and its name have the same index.
        if (layout == 1 && !c.Name1)
            continue;
        values << (nume.Spindle == 0 ? QString() : sd.FormatResultText(nume, uint64_t(1) << c.Bit));
    }
    return values;
}

QStringList WaveOnNames()
{
    QStringList names;
    for (const TWaveOnRow &r : kWaveOnRows)
        names << QLatin1String(r.Name);
    return names;
}

QStringList WaveOnValues(const TSystemData &sd, const VMKNUME &nume)
{
    QStringList values;
    // The shift has to be made in 64 bits, as the bit numbers go up to 38.
    for (const TWaveOnRow &r : kWaveOnRows)
        values << (nume.Spindle == 0 ? QString() : sd.FormatResultText(nume, uint64_t(1) << r.Bit));
    return values;
}

void MultiPostJudgeDisplay(const STWAVEMULTISETTING &s, int32_t out[23])
{
    out[0] = 1;
    // Of the 11 elements, 0 and 1 are zone lines, 2 to 5 frames and 6 to 10 markers. Colours fill
    // out[1] to out[11] and flags out[12] to out[22]; the first frame, k = 2, thus uses out[3] and
    // out[14].
    for (int k = 0; k < 11; ++k) {
        const int32_t colour = k < 2 ? s.ZoneLineColor : (k < 6 ? s.JudgeRangeColor : s.BlockingPointColor);
        const int32_t shown = k < 2 ? s.PJ_ZoneLineDisp : (k < 6 ? s.PJ_JudgeFrameDisp : s.PJ_BlockingPointDisp);
        out[1 + k] = colour;
        out[12 + k] = shown;
    }
}

TMultiGeometry MultiWaveGeometry(int layout, int width, int height, const TMultiLabels &labels)
{
    TMultiGeometry g;
    const QPoint first(8, 28);
    if (layout == 0) {
        // Two by two boxes: a size of 800 x 600 gives boxes of 389 x 278, with left edges at 8 and
        // 403 and tops at 28 and 316.
        const int w = width / 2 - 11, h = height / 2 - 22;
        for (int p = 0; p < 4; ++p) {
            const int left = p % 2 == 1 ? first.x() + w + 6 : first.x();
            const int top = p >= 2 ? first.y() + h + 10 : first.y();
            g.Box[p] = QRect(left, top, w, h);
        }
        for (int p = 0; p < 4; ++p) {
            const QRect &b = g.Box[p];
            g.Unit[p] = QPoint(b.left() + labels.SpLeft + labels.SpWidth - 8, b.top() - 4);
            g.Program[p] = QPoint(b.left() + labels.PrLeft + labels.PrWidth - 8, b.top() - 4);
            g.Panel[p] = QPoint(b.left() + 120, b.top() - 4);
        }
        return g;
    }
    // Two rows of four: a size of 828 x 647 gives boxes of 200 x 300, with left edges at 8, 214,
    // 420 and 626 and tops at 28 and 338.
    const int w = (width - 28) / 4, h = (height - 47) / 2;
    for (int p = 0; p < 8; ++p) {
        const int left = first.x() + (p % 4) * (w + 6);
        const int top = p >= 4 ? first.y() + h + 10 : first.y();
        g.Box[p] = QRect(left, top, w, h);
        // 20 pixels after the label's left, or past the label when its text is wider.
        g.Unit[p] = QPoint(left + labels.SpLeft + std::max(20, labels.SpWidth), top - 4);
        g.Program[p] = QPoint(left + labels.PrLeft + std::max(20, labels.PrWidth), top - 4);
        g.Panel[p] = QPoint(left + 68, top - 4);
    }
    return g;
}

QString CutWorkPositionName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= 8)
        return name;
    int n = 8;
    // Back to the first byte of the character the cut would split.
    while (n > 0 && (uint8_t(bytes[n]) & 0xC0) == 0x80)
        --n;
    bytes.truncate(n);
    return QString::fromUtf8(bytes);
}

void StoreWorkPositionNames(const QStringList &texts, char names[MULTI_UNITS][16], QStringList *cut)
{
    // Zeroing the whole table ends every name with a zero, since at most 8 of its 16 bytes are
    // written. Missing texts leave their names empty, and texts past the 32nd are ignored.
    std::memset(names, 0, MULTI_UNITS * 16);
    if (cut)
        cut->clear();
    for (int i = 0; i < MULTI_UNITS; ++i) {
        const QString text = i < texts.size() ? CutWorkPositionName(texts[i]) : QString();
        const QByteArray bytes = text.toUtf8();
        std::memcpy(names[i], bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), 8)));
        if (cut)
            *cut << text;
    }
}

// Only the opposite group is changed; the clicked box and its neighbours keep their state. The
// range test relies on the post-judge boxes standing last in the enum.
void ApplyDisplayBoxRule(int clicked, bool ticked[MULTI_BOX_COUNT])
{
    if (clicked == MULTI_BOX_JUDGE_RANGE || clicked == MULTI_BOX_ZONE_LINE) {
        ticked[MULTI_BOX_PJ_FRAME] = ticked[MULTI_BOX_PJ_ZONE] = ticked[MULTI_BOX_PJ_BLOCKING] = false;
    } else if (clicked >= MULTI_BOX_PJ_FRAME && clicked < MULTI_BOX_COUNT) {
        ticked[MULTI_BOX_JUDGE_RANGE] = ticked[MULTI_BOX_ZONE_LINE] = false;
    }
}

// Value is the number to keep, not the row: "R1_LOAD" is row 4 but has value 8, so
// JudgeChoiceIndex must translate back.
const TJudgeItemChoice kJudgeLoadChoices[6] = {
    {"None", 0}, {"P_LOAD", 1}, {"F_LOAD", 2}, {"B_LOAD", 3}, {"R1_LOAD", 8}, {"R2_LOAD", 12},
};
const TJudgeItemChoice kJudgeStrokeChoices[5] = {
    {"None", 0}, {"P_STRK", 4}, {"F_STRK", 5}, {"R1_STRK", 9}, {"R2_STRK", 13},
};

int JudgeChoiceIndex(const TJudgeItemChoice *choices, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (choices[i].Value == value)
            return i;
    return -1;
}

QString ZoneCellText(int table)
{
    return table == 0 ? QStringLiteral("--") : QString::number(table);
}

// "--" is not a number and therefore gives 0, which makes this the inverse of ZoneCellText.
int ZoneCellValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString ZoneCellFromKeypad(const QString &typed)
{
    if (typed.isEmpty())
        return QString();
    // "0" and text that is no number both become "--"; any other number is returned exactly as
    // typed, so "07" stays "07". The upper limit is not checked here.
    return ZoneCellValue(typed) != 0 ? typed : QStringLiteral("--");
}

// The multi-wave monitor's logic: its settings file, how results bind to and fill its slots, what
// a slot chart and grid show, the geometry of its tabs, and the rules of its dialogs.
#include "MultiWave.h"

#include "ProgramFolder.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "WaveTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Zero-fills the field and copies what fits. A text as long as the field leaves no closing zero,
// as a 24-character serial does in Serial_No, so readers of these fields must go by the size.
void SetText(char *field, size_t size, const char *text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}

// A pressing of unit / program with work position and serial, pushed into the history.
void Press(TResultHistory &h, int unit, int program, const char *wp = "", const char *serial = "", int n = 10,
           float peakLoad = 12.0f)
{
    auto w = NewWave(unit, n, peakLoad);
    w->Nume.Program = program;
    SetText(w->Nume.Work_Pos, sizeof w->Nume.Work_Pos, wp);
    SetText(w->Nume.Serial_No, sizeof w->Nume.Serial_No, serial);
    STZONEPAIR zone{};
    // Three zone points travel with the wave, so a Count of 3 in a slot shows that its zone lines
    // came along.
    zone.Lower = MakeZoneLine(3, float(unit));
    h.PushWaveHistory(*w, zone);
}

void Bind(TMultiWaveSlots &m, int layout, int slot, int unit, int program, int wp = -1)
{
    m.Setting.Binding[layout][slot] = {unit, program, wp, 0};
}

QByteArray Bytes(const STWAVEMULTISETTING &s)
{
    return QByteArray(reinterpret_cast<const char *>(&s), int(sizeof s));
}
}

// The third argument of LoadSaveMultiSettings is false to load and true to save. A load needs the
// full 1,848 bytes: with fewer it gives the defaults and returns false, with more it ignores the
// rest.
TEST(MultiSettingsFile, ShortFileGivesDefaultsLongerFileItsFirstBytesAndRoundTrips)
{
    TempProgramFolder folder;
    const QString path = MultiSettingsPath();
    EXPECT_EQ(path, folder.File("WaveMultiSetting.ddt"));

    STWAVEMULTISETTING s;
    // The 0x5A filling makes untouched bytes show: if the failed load left some of them, the
    // comparison with the defaults would fail.
    std::memset(static_cast<void *>(&s), 0x5A, sizeof s);
    EXPECT_FALSE(LoadSaveMultiSettings(path, s, false));    // missing
    STWAVEMULTISETTING defaults;
    DefaultMultiSettings(defaults);
    EXPECT_EQ(Bytes(s), Bytes(defaults));
    EXPECT_EQ(s.DataLineColor, 0x00FFFF);
    EXPECT_EQ(s.BlockingPointColor, 0xFF00FF);

    // 1,847 bytes: defaults, not a partial read.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1847, '\x01'));
    }
    std::memset(static_cast<void *>(&s), 0x5A, sizeof s);
    EXPECT_FALSE(LoadSaveMultiSettings(path, s, false));
    EXPECT_EQ(Bytes(s), Bytes(defaults));

    // 2,000 bytes: the first 1,848.
    QByteArray image(2000, '\0');
    for (int i = 0; i < 2000; ++i)
        image[i] = char(i * 7);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(image);
    }
    EXPECT_TRUE(LoadSaveMultiSettings(path, s, false));
    EXPECT_EQ(Bytes(s), image.left(kMultiSettingSize));

    // Round trip of a record with fields at their offsets.
    STWAVEMULTISETTING out;
    DefaultMultiSettings(out);
    out.Binding[1][31] = {32, 31, 5, 0};
    out.DisplayRefreshing = 1;
    out.ZoneTable[31].Table = 17;
    ASSERT_TRUE(LoadSaveMultiSettings(path, out, true));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The file had 2,000 bytes before, so saving has to cut it to the record's size.
    ASSERT_EQ(written.size(), kMultiSettingSize);
    int32_t v = 0;
    // 32 bindings of 16 bytes fill the first layout's 512 bytes. Slot 31 of the second layout
    // starts 496 further, at 1,008, and begins with the unit.
    std::memcpy(&v, written.constData() + 512 + 16 * 31, 4);
    EXPECT_EQ(v, 32);
    std::memcpy(&v, written.constData() + 1056, 4);
    EXPECT_EQ(v, 1);
    // Entry 31 of the 24-byte zone entries starts at 1,080 + 744 = 1,824 and ends at 1,848, the
    // very end of the record. Table is its first member.
    std::memcpy(&v, written.constData() + 1080 + 24 * 31, 4);
    EXPECT_EQ(v, 17);
    STWAVEMULTISETTING back;
    EXPECT_TRUE(LoadSaveMultiSettings(path, back, false));
    EXPECT_EQ(Bytes(back), Bytes(out));
}

// Binds tells whether a slot takes a result. By unit it compares unit and program; by work
// position it compares the name found at the binding's item and ignores the unit. An item outside
// the list must take nothing rather than read past its end.
TEST(MultiBinding, UnitProgramAndWorkPositionTable)
{
    TMultiWaveSlots m;
    auto w = NewWave(3, 10);
    w->Nume.Program = 4;
    SetText(w->Nume.Work_Pos, 16, "POS3");
    struct Case {
        int unit, program, wp, display;
        bool takes;
        const char *what;
    };
    const Case cases[] = {
        {3, 0, -1, MULTI_DISPLAY_SPINDLE, true, "unit 3 ALL"},
        {3, 4, -1, MULTI_DISPLAY_SPINDLE, true, "unit 3 program 04"},
        {3, 5, -1, MULTI_DISPLAY_SPINDLE, false, "program 05 ignores 04"},
        {0, 0, -1, MULTI_DISPLAY_SPINDLE, false, "--"},
        {4, 0, -1, MULTI_DISPLAY_SPINDLE, false, "other unit"},
        {40, 0, -1, MULTI_DISPLAY_SPINDLE, false, "unit item 40"},
        {-3, 0, -1, MULTI_DISPLAY_SPINDLE, false, "negative unit item"},
        {3, 32, -1, MULTI_DISPLAY_SPINDLE, false, "program 32"},
        {3, 0, 1, MULTI_DISPLAY_WORK_POSITION, true, "second item = position 3's name"},
        {3, 0, 0, MULTI_DISPLAY_WORK_POSITION, false, "first item = POS1"},
        {3, 0, -1, MULTI_DISPLAY_WORK_POSITION, false, "no work-position item"},
        {3, 0, 2, MULTI_DISPLAY_WORK_POSITION, false, "index beyond the list"},
        {0, 0, 1, MULTI_DISPLAY_WORK_POSITION, true, "work position ignores the unit item"},
    };
    // Names at positions 1 and 3 with 2 empty: two items, the second is position 3's.
    char names[32][16] = {};
    SetText(names[0], 16, "POS1");
    SetText(names[2], 16, "POS3");
    m.WorkPositions = WorkPositionItems(names);
    ASSERT_EQ(m.WorkPositions, (QStringList{"POS1", "POS3"}));
    for (const Case &c : cases) {
        m.DisplayType = c.display;
        Bind(m, 0, 0, c.unit, c.program, c.wp);
        EXPECT_EQ(m.Binds(0, 0, *w), c.takes) << c.what;
    }
    // A unit sends its text fields filled with blanks: the name still matches, whole names only.
    m.DisplayType = MULTI_DISPLAY_WORK_POSITION;
    Bind(m, 0, 0, 0, 0, 1);
    SetText(w->Nume.Work_Pos, 16, "POS3    ");
    EXPECT_TRUE(m.Binds(0, 0, *w));
    // POS33 begins with POS3, so a comparison by the start of the name would wrongly take it. In
    // the next case the blank stands in front and belongs to the name.
    SetText(w->Nume.Work_Pos, 16, "POS33   ");
    EXPECT_FALSE(m.Binds(0, 0, *w));
    SetText(w->Nume.Work_Pos, 16, " POS3");
    EXPECT_FALSE(m.Binds(0, 0, *w));
}

// The peak loads 1, 2 and 3 serve as marks: the last of the ten samples, Load[9], tells which
// pressing a slot received.
TEST(MultiFill, FromHistoryNewestMatchAndLowerUnitWinsInWorkPositionMode)
{
    auto h = std::make_unique<TResultHistory>();
    Press(*h, 2, 4, "A", "", 10, 1.0f);
    Press(*h, 2, 5, "A", "", 10, 2.0f);   // newest of unit 2
    Press(*h, 5, 4, "A", "", 10, 3.0f);   // newer, but unit 5
    TMultiWaveSlots m;
    // The newest result of unit 2 is program 5, so this slot must pass over it to the older
    // program 4, while the slot below takes whatever is newest.
    Bind(m, 0, 0, 2, 4);
    Bind(m, 0, 1, 2, 0);
    Bind(m, 1, 7, 9, 0);                 // nothing of unit 9
    m.FillSlotsFromHistory(*h);
    EXPECT_FLOAT_EQ(m.Slot(0, 0).Wave.Nume.Program, 4);         // searched past the newest
    EXPECT_EQ(m.Slot(0, 0).Zone.Lower.Count, 3);
    EXPECT_FLOAT_EQ(m.Slot(0, 1).Wave.Load[9], 2.0f);
    EXPECT_TRUE(TMultiWaveSlots::IsEmpty(m.Slot(1, 7)));

    TMultiWaveSlots wp;
    wp.DisplayType = MULTI_DISPLAY_WORK_POSITION;
    wp.WorkPositions = {"A"};
    // Work position A occurs in all three pressings. Unit 5's is the newest, yet the slot goes to
    // the lower unit 2, and within it to the newer pressing with peak 2.
    Bind(wp, 1, 3, 0, 0, 0);
    wp.FillSlotsFromHistory(*h);
    EXPECT_EQ(wp.Slot(1, 3).Wave.Nume.Spindle, 2);
    EXPECT_FLOAT_EQ(wp.Slot(1, 3).Wave.Load[9], 2.0f);
}

// UpdateSlots takes the newest result of one unit, puts it into the slots of both layouts that
// bind it, and returns those slots. It also remembers the serial, against which the next result is
// compared when display refreshing is on.
TEST(MultiUpdate, SamplesBindingsBothLayoutsAndSerialRefresh)
{
    auto h = std::make_unique<TResultHistory>();
    TMultiWaveSlots m;
    Bind(m, 0, 0, 1, 0);
    Bind(m, 0, 9, 1, 0);     // same binding, same layout, another tab
    Bind(m, 1, 0, 1, 0);     // and in the other layout
    Bind(m, 1, 1, 2, 0);

    // 0 or 1 sample never arrives, 2 do.
    for (int n : {0, 1}) {
        Press(*h, 1, 1, "", "", n);
        EXPECT_TRUE(m.UpdateSlots(*h, 1).Slots.empty()) << n;
        EXPECT_TRUE(TMultiWaveSlots::IsEmpty(m.Slot(0, 0))) << n;
    }
    Press(*h, 1, 1, "", "S1", 2);
    TMultiUpdate u = m.UpdateSlots(*h, 1);
    ASSERT_EQ(u.Slots.size(), 3u);
    EXPECT_EQ(u.Slots[2].Layout, 1);
    for (auto [L, s] : {std::pair{0, 0}, {0, 9}, {1, 0}})
        EXPECT_EQ(m.Slot(L, s).Wave.SampleCount, 2) << L << "/" << s;
    EXPECT_EQ(m.LastSerial(), "S1");

    // Display refreshing: the first result never clears; another serial from any unit clears all
    // 64; the same serial nothing.
    TMultiWaveSlots r;
    r.Setting.DisplayRefreshing = 1;
    Bind(r, 0, 0, 1, 0);
    Bind(r, 1, 1, 2, 0);
    Press(*h, 1, 1, "", "W1");
    EXPECT_FALSE(r.UpdateSlots(*h, 1).Cleared);
    Press(*h, 2, 1, "", "W1");
    EXPECT_FALSE(r.UpdateSlots(*h, 2).Cleared);
    EXPECT_FALSE(TMultiWaveSlots::IsEmpty(r.Slot(0, 0)));
    EXPECT_FALSE(TMultiWaveSlots::IsEmpty(r.Slot(1, 1)));
    Press(*h, 2, 1, "", "W2");
    u = r.UpdateSlots(*h, 2);
    // Clearing comes before filling within the one call: unit 1's slot is left empty, while unit
    // 2's slot shows the result that caused the clearing.
    EXPECT_TRUE(u.Cleared);
    EXPECT_TRUE(TMultiWaveSlots::IsEmpty(r.Slot(0, 0)));         // unit 1's slot cleared too
    EXPECT_FALSE(TMultiWaveSlots::IsEmpty(r.Slot(1, 1)));        // then refilled
    EXPECT_EQ(r.LastSerial(), "W2");

    // A serial filling its whole field is remembered within it.
    char full[25] = "ABCDEFGHIJKLMNOPQRSTUVWX";
    Press(*h, 2, 1, "", full);
    EXPECT_TRUE(r.UpdateSlots(*h, 2).Cleared);
    EXPECT_EQ(r.LastSerial(), QString::fromLatin1(full, 24));
    // The same serial must compare equal. If reading ran past the field or the serial were stored
    // short, a repeat would look new and clear the display.
    Press(*h, 2, 1, "", full);
    EXPECT_FALSE(r.UpdateSlots(*h, 2).Cleared);
    // Off: no clearing.
    r.Setting.DisplayRefreshing = 0;
    Press(*h, 2, 1, "", "W3");
    EXPECT_FALSE(r.UpdateSlots(*h, 2).Cleared);
    EXPECT_EQ(r.LastSerial(), "W3");
}

TEST(MultiSlot, PositionAndDataScale)
{
    // The arguments are layout, slot and tab, and 0 means that the slot is not on that tab. Layout
    // 0 has 4 slots on a tab: slot 5 on tab 1 is 5 - 4 + 1 = 2. Layout 1 has 8: slot 31 on tab 3
    // is 31 - 24 + 1 = 8.
    EXPECT_EQ(SlotPosition(0, 5, 1), 2);
    EXPECT_EQ(SlotPosition(0, 5, 0), 0);
    EXPECT_EQ(SlotPosition(1, 31, 3), 8);
    EXPECT_EQ(SlotPosition(1, 8, 1), 1);
    float lo = 1, hi = 1;
    VMKWAVE empty{};
    SlotDataRange(empty, WAVE_KIND_LOAD_STROKE, &lo, &hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    auto w = NewWave(1, 5, 12.0f, 40.0f);
    SlotDataRange(*w, WAVE_KIND_STROKE_TIME, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 40.0f);
    SlotDataRange(*w, WAVE_KIND_EXP2_TIME, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, -1.0f);
    EXPECT_FLOAT_EQ(hi, 0.0f);
}

// The plan is worked out without drawing, so its figures can be checked here. FakeOverlay stands
// in for the post-judge file: it hands out the figures and the offset set below and counts its
// loads.
TEST(MultiSlotPlan, OverlaysOnlyOnLoadStrokeWithOffsetAndMarkers)
{
    auto w = NewWave(1, 11, 12.0f, 40.0f, 7);
    w->BoxLoadLower = 1;
    w->BoxLoadUpper = 9;
    w->BoxStrokeLower = 20;
    w->BoxStrokeUpper = 38;
    STZONEPAIR zone{};
    zone.Lower = MakeZoneLine(4, 0);
    zone.Upper = MakeZoneLine(90, 5);      // damaged count: clamped
    STWAVEMULTISETTING s;
    DefaultMultiSettings(s);
    s.JudgeRangeDisp = s.ZoneLineDisp = 1;
    s.PJ_JudgeFrameDisp = s.PJ_BlockingPointDisp = 1;
    FakeOverlay ov;
    ov.offset = 2.5f;
    // A frame is a used mark, two loads and two strokes. The offset of 2.5 moves the strokes
    // alone: 10 and 20 become 12.5 and 22.5, while the loads 3 and 6 stay.
    ov.figures.Frames[0] = {true, 3, 6, 10, 20};
    ov.figures.Frames[2] = {true, 1, 2, 3, 4};
    ov.figures.BottomUsed = true;
    ov.figures.LoadRateUsed = true;
    ov.figures.PeakStroke = 30;
    ov.figures.BottomRange = 4;
    ov.figures.BottomUpper = 11;
    ov.figures.BottomLower = 0;
    ov.figures.AnalysisPoint = 5;

    // Other kinds: the curve only, and the post-judge file is not even read.
    for (int kind : {WAVE_KIND_LOAD_TIME, WAVE_KIND_EXP1_STROKE}) {
        const TMultiSlotPlan p = BuildMultiSlotPlan(w.get(), &zone, s, kind, &ov);
        EXPECT_EQ(p.Count, 11);
        EXPECT_FALSE(p.JudgeBox);
        EXPECT_FALSE(p.Zone[0].Drawn);
        EXPECT_FALSE(p.Frame[0].Active);
        EXPECT_FALSE(p.Marker[PJ_MARKER_P].Active);
    }
    EXPECT_EQ(ov.loadCount, 0);

    TMultiSlotPlan p = BuildMultiSlotPlan(w.get(), &zone, s, WAVE_KIND_LOAD_STROKE, &ov);
    EXPECT_EQ(ov.lastNumber, 7);
    EXPECT_EQ(p.CurveColour, 0x00FFFF);
    ASSERT_TRUE(p.JudgeBox);
    // Five points draw a closed box: from stroke 20 and load 1 up to load 9, across to stroke 38,
    // down, and back to the start.
    const float bx[5] = {20, 20, 38, 38, 20}, by[5] = {1, 9, 9, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.BoxX[i], bx[i]) << i;
        EXPECT_EQ(p.BoxY[i], by[i]) << i;
    }
    EXPECT_EQ(p.Zone[0].Count, 4);
    // A zone line has room for 64 points; the count of 90 would otherwise lead past its end.
    EXPECT_EQ(p.Zone[1].Count, 64);
    EXPECT_EQ(p.Zone[0].Colour, 0xFFFF00);
    // Frames 1 and 3 are used: moved by the offset, in the judge range colour.
    EXPECT_TRUE(p.Frame[0].Active);
    EXPECT_FALSE(p.Frame[1].Active);
    EXPECT_TRUE(p.Frame[2].Active);
    EXPECT_FLOAT_EQ(p.Frame[0].X0, 12.5f);
    EXPECT_FLOAT_EQ(p.Frame[0].X1, 22.5f);
    EXPECT_FLOAT_EQ(p.Frame[0].Y0, 3);
    EXPECT_FLOAT_EQ(p.Frame[0].Y1, 6);
    EXPECT_EQ(p.Frame[0].Colour, 0x00FF00);
    // Markers: P at the largest stroke, Br a bottom range before it, Bu at its load, no Bl
    // (value 0), A at peak stroke less the analysis point (file values, no offset).
    EXPECT_TRUE(p.Marker[PJ_MARKER_P].Active);
    // The wave ends at stroke 40 with load 12. Br lies at 40 - 4 = 36, Bu at load 11, and A at 30
    // - 5 = 25; with the offset A would be at 27.5.
    EXPECT_FLOAT_EQ(p.Marker[PJ_MARKER_P].X0, 40);
    EXPECT_FLOAT_EQ(p.Marker[PJ_MARKER_P].Y0, 12);
    EXPECT_FLOAT_EQ(p.Marker[PJ_MARKER_P].Y1, 0);
    EXPECT_FLOAT_EQ(p.Marker[PJ_MARKER_BR].X0, 36);
    EXPECT_FLOAT_EQ(p.Marker[PJ_MARKER_BU].Y0, 11);
    EXPECT_FLOAT_EQ(p.Marker[PJ_MARKER_BU].X1, 40);
    EXPECT_FALSE(p.Marker[PJ_MARKER_BL].Active);
    EXPECT_FLOAT_EQ(p.Marker[PJ_MARKER_A].X0, 25);
    EXPECT_EQ(p.Marker[PJ_MARKER_A].Colour, 0xFF00FF);

    // Frame display off keeps used frames inactive; post-judge zone replaces the lines, moved.
    s.PJ_JudgeFrameDisp = 0;
    s.PJ_ZoneLineDisp = 1;
    // ZoneDots sets how many points count: 2 of the line's 5 are used. Point 1 then lies at stroke
    // 1 + 2.5 = 3.5.
    ov.figures.ZoneDots = 2;
    ov.figures.ZoneLower = MakeZoneLine(5, 100);
    p = BuildMultiSlotPlan(w.get(), &zone, s, WAVE_KIND_LOAD_STROKE, &ov);
    EXPECT_FALSE(p.Frame[0].Active);
    EXPECT_EQ(p.Zone[0].Count, 2);
    EXPECT_FLOAT_EQ(p.Zone[0].X[1], 3.5f);
    EXPECT_FLOAT_EQ(p.Zone[0].Y[1], 101);
    ov.figures.ZoneDots = 500;
    EXPECT_EQ(BuildMultiSlotPlan(w.get(), &zone, s, WAVE_KIND_LOAD_STROKE, &ov).Zone[1].Count, 64);

    // A file that cannot be loaded, or no number: no post-judge figure.
    ov.loads = false;
    p = BuildMultiSlotPlan(w.get(), &zone, s, WAVE_KIND_LOAD_STROKE, &ov);
    EXPECT_FALSE(p.PostJudgeLoaded);
    EXPECT_FALSE(p.Marker[PJ_MARKER_P].Active);
    EXPECT_EQ(p.Zone[1].Count, 64);      // the result's own lines stay
    EXPECT_FALSE(BuildMultiSlotPlan(nullptr, nullptr, s, WAVE_KIND_LOAD_STROKE, &ov).HasWave);
    // All three post-judge displays off: the file is not read at all.
    ov.loads = true;
    s.PJ_JudgeFrameDisp = s.PJ_ZoneLineDisp = s.PJ_BlockingPointDisp = 0;
    const int loads = ov.loadCount;
    EXPECT_FALSE(BuildMultiSlotPlan(w.get(), &zone, s, WAVE_KIND_LOAD_STROKE, &ov).PostJudgeLoaded);
    EXPECT_EQ(ov.loadCount, loads);
}

TEST(MultiViewerValues, TwentyThreePostJudgeDisplayValues)
{
    STWAVEMULTISETTING s;
    DefaultMultiSettings(s);
    s.PJ_ZoneLineDisp = 1;
    s.PJ_BlockingPointDisp = 1;
    int32_t v[23];
    MultiPostJudgeDisplay(s, v);
    // The first value is followed by eleven colours, for 2 zone lines, 4 frames and 5 markers, and
    // then by eleven switches in the same order. The four frame switches are 0 because the frame
    // display was not turned on.
    const int32_t expect[23] = {1,
                                0xFFFF00, 0xFFFF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00,
                                0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF, 0xFF00FF,
                                1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(v[i], expect[i]) << i;
}

TEST(MultiGrids, NamesAndSingleColumnValues)
{
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TSystemData sd;
    EXPECT_EQ(MultiGridNames(0).size(), 12);
    EXPECT_EQ(MultiGridNames(1), (QStringList{"Prg", "Index", "P.Load", "P.Stroke"}));
    EXPECT_EQ(MultiGridNames(0)[11], "JudgeCode");
    EXPECT_EQ(WaveOnNames().size(), WAVEON_ROWS);
    EXPECT_EQ(WaveOnNames()[WAVEON_JUDGECODE_ROW], "JudgeCode");

    VMKNUME n{};
    for (const QString &v : MultiGridValues(sd, 0, n))
        EXPECT_TRUE(v.isEmpty());
    for (const QString &v : WaveOnValues(sd, n))
        EXPECT_TRUE(v.isEmpty());
    n.Spindle = 4;
    n.Program = 7;
    n.Index = 123;
    SetText(n.Serial_No, sizeof n.Serial_No, "SN42");
    SetText(n.Work_Pos, sizeof n.Work_Pos, "POS4");
    const QStringList g1 = MultiGridValues(sd, 1, n);
    ASSERT_EQ(g1.size(), 4);
    EXPECT_EQ(g1[0], sd.FormatResultText(n, uint64_t(1) << 2));
    EXPECT_EQ(g1[1], "123");
    const QStringList on = WaveOnValues(sd, n);
    ASSERT_EQ(on.size(), WAVEON_ROWS);
    EXPECT_EQ(on[1], "SN42");       // bit 32: the high word
    EXPECT_EQ(on[3], "POS4");
    EXPECT_EQ(on[6], "123");
    ProgramFolder::SetProgramBaseName(QString());
}

TEST(MultiGeometry, BothLayoutsAtTwoSizes)
{
    // Left and width of the unit label, then of the program label.
    const TMultiLabels labels{8, 40, 100, 44};
    struct Case {
        int layout, w, h;
        QRect box0, boxLast;
    };
    // In layout 0 a width of 1,000 is 8 + 489 + 6 + 489 + 8. At 1,401 the boxes grow to 689 and
    // one pixel is left over, since sizes are whole numbers.
    const Case cases[] = {
        {0, 1000, 560, QRect(8, 28, 489, 258), QRect(503, 296, 489, 258)},
        {0, 1401, 801, QRect(8, 28, 689, 378), QRect(703, 416, 689, 378)},
        {1, 1000, 560, QRect(8, 28, 243, 256), QRect(8 + 3 * 249, 294, 243, 256)},
        {1, 1401, 801, QRect(8, 28, 343, 377), QRect(8 + 3 * 349, 415, 343, 377)},
    };
    for (const Case &c : cases) {
        const TMultiGeometry g = MultiWaveGeometry(c.layout, c.w, c.h, labels);
        const int last = MultiSlotsPerTab(c.layout) - 1;
        EXPECT_EQ(g.Box[0], c.box0) << c.layout << " " << c.w;
        EXPECT_EQ(g.Box[last], c.boxLast) << c.layout << " " << c.w;
        // QRect::right() is the last pixel inside the box, left plus width less 1, so a gap of 6
        // gives a difference of 7.
        EXPECT_EQ(g.Box[last].left() - g.Box[last - 1].right(), 7);     // 6 pixels between
        EXPECT_EQ(g.Unit[last].y(), c.boxLast.top() - 4);
        EXPECT_EQ(g.Panel[last].x(), c.boxLast.left() + (c.layout == 0 ? 120 : 68));
        EXPECT_EQ(g.Program[0].x(), c.layout == 0 ? 8 + 100 + 44 - 8 : 8 + 100 + 44);
        EXPECT_EQ(g.Unit[0].x(), c.layout == 0 ? 8 + 8 + 40 - 8 : 8 + 8 + 40);
    }
    // Layout 1: 20 pixels after a narrow label's left, past a wider one, so no text is covered.
    const TMultiGeometry narrow = MultiWaveGeometry(1, 1000, 560, TMultiLabels{42, 18, 112, 26});
    // The unit label is 18 wide, under the minimum of 20, so the value starts at 8 + 42 + 20 = 70.
    // The program label's 26 is over it: 8 + 112 + 26 = 146.
    EXPECT_EQ(narrow.Unit[0].x(), 8 + 42 + 20);
    EXPECT_EQ(narrow.Program[0].x(), 8 + 112 + 26);
}

TEST(WorkPositionNames, CutToEightBytesAtWholeCharacters)
{
    struct Case {
        QString in, out;
    };
    // The limit counts UTF-8 bytes, and a character that would cross it is dropped whole. ABCDEFG
    // and a two-byte letter make 9 bytes, so only the 7 before the letter stay.
    const Case cases[] = {
        {"ABCDEFGHIJ", "ABCDEFGH"},
        {"ABCDEFGH", "ABCDEFGH"},
        {"", ""},
        {QString::fromUtf8("\xE5\xB7\xA5\xE7\xA8\x8B\xE4\xB8\x80"), QString::fromUtf8("\xE5\xB7\xA5\xE7\xA8\x8B")},   // 9 bytes -> 6
        {QString::fromUtf8("ABCDEF\xC3\xA9X"), QString::fromUtf8("ABCDEF\xC3\xA9")},                               // 9 -> 8
        {QString::fromUtf8("ABCDEFG\xC3\xA9"), "ABCDEFG"},                                                         // would split
    };
    for (const Case &c : cases)
        EXPECT_EQ(CutWorkPositionName(c.in), c.out) << c.in.toStdString();

    char names[32][16];
    // Filled with x so that missing zeros show: entry 31, which the list does not reach, must
    // still come out empty.
    std::memset(names, 'x', sizeof names);
    QStringList cut;
    StoreWorkPositionNames({"POS1", "", "LONGNAME10"}, names, &cut);
    EXPECT_STREQ(names[0], "POS1");
    EXPECT_STREQ(names[1], "");
    EXPECT_STREQ(names[2], "LONGNAME");
    EXPECT_EQ(cut[2], "LONGNAME");
    EXPECT_STREQ(names[31], "");
    EXPECT_EQ(WorkPositionItems(names), (QStringList{"POS1", "LONGNAME"}));
}

TEST(MultiSettingDialogRules, BoxGroupsJudgeChoicesAndZoneCells)
{
    bool t[MULTI_BOX_COUNT] = {true, true, false, false, false};
    t[MULTI_BOX_PJ_FRAME] = true;
    // The rule runs after the box has changed. The result's own overlays and the post-judge ones
    // exclude each other: turning one on clears the other group and keeps the box just set.
    ApplyDisplayBoxRule(MULTI_BOX_PJ_FRAME, t);
    EXPECT_FALSE(t[MULTI_BOX_JUDGE_RANGE]);
    EXPECT_FALSE(t[MULTI_BOX_ZONE_LINE]);
    EXPECT_TRUE(t[MULTI_BOX_PJ_FRAME]);
    t[MULTI_BOX_PJ_ZONE] = t[MULTI_BOX_PJ_BLOCKING] = true;
    t[MULTI_BOX_ZONE_LINE] = true;
    ApplyDisplayBoxRule(MULTI_BOX_ZONE_LINE, t);
    EXPECT_TRUE(t[MULTI_BOX_ZONE_LINE]);
    EXPECT_FALSE(t[MULTI_BOX_PJ_FRAME] || t[MULTI_BOX_PJ_ZONE] || t[MULTI_BOX_PJ_BLOCKING]);

    // JudgeChoiceIndex looks a value up in a table of the given length and returns its row, or -1
    // when the value is not among the choices, as with 7 below.
    EXPECT_EQ(JudgeChoiceIndex(kJudgeLoadChoices, 6, 2), 2);
    EXPECT_STREQ(kJudgeLoadChoices[2].Text, "F_LOAD");
    EXPECT_STREQ(kJudgeStrokeChoices[JudgeChoiceIndex(kJudgeStrokeChoices, 5, 9)].Text, "R1_STRK");
    EXPECT_EQ(JudgeChoiceIndex(kJudgeLoadChoices, 6, 7), -1);

    EXPECT_EQ(ZoneCellText(0), "--");
    EXPECT_EQ(ZoneCellText(12), "12");
    EXPECT_EQ(ZoneCellValue("--"), 0);
    EXPECT_EQ(ZoneCellValue("31"), 31);
    EXPECT_EQ(ZoneCellFromKeypad("0"), "--");
    EXPECT_EQ(ZoneCellFromKeypad("7"), "7");
    // An empty keypad answer gives a null text, which differs from "--", so a cancelled keypad can
    // be told from an entered 0.
    EXPECT_TRUE(ZoneCellFromKeypad("").isNull());
    int col = 0, row = 0;
    // Numbers run down in blocks of 8 rows, and a block takes two columns. For 32, (32 - 1) / 8 is
    // 3, so the column is 6, and the remainder 7 is the row. For 9 the same sum gives column 2,
    // row 0.
    ZoneCellOf(32, &col, &row);
    EXPECT_EQ(col, 6);
    EXPECT_EQ(row, 7);
    ZoneCellOf(9, &col, &row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 0);
}

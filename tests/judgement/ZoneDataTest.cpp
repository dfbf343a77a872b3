// The zone editor's record without a screen: .dzd files, ZoneSetting.ddt, generation from the
// reference waves, the unit table image, and the editor's decisions over chart values.
#include "ZoneData.h"
#include "ZoneEdit.h"
#include "ZoneWaves.h"

#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <cstring>

namespace {

bool SameBytes(const STZONEDATA &a, const STZONEDATA &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(ZoneFiles, DefaultsAndFilesOfTheWrongSize)
{
    auto d = DefaultZone();
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k)
        EXPECT_EQ(d->WaveColor[k], 0xFFFFFF);
    EXPECT_EQ(d->UpperColor, 0x00FF00);
    EXPECT_EQ(d->LowerColor, 0xFFFF00);
    EXPECT_EQ(d->ZoneOp.LowerMargin, 0.5f);
    EXPECT_EQ(d->ZoneOp.UpperMargin, 0.5f);
    EXPECT_EQ(d->ZoneOp.DotCount, 6);
    EXPECT_EQ(d->ZoneOp.ScaleMode, 0);
    EXPECT_EQ(d->ZoneOp.StrokeEnd, 0.0f);

    TempProgramFolder dir;
    // A record full of other values, so that the defaults show.
    auto full = DefaultZone();
    PutWave(*full, 0, 0, 10, 1, 5);
    full->ZoneOp.DotCount = 20;
    full->UpperColor = 0x123456;
    const QByteArray image(reinterpret_cast<const char *>(full.get()), int(sizeof(STZONEDATA)));
    struct Case {
        const char *name;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {"short.dzd", image.left(168099), false},
        {"long.dzd", image + QByteArray(1, '\0'), false},
        {"empty.dzd", QByteArray(), false},
        {"exact.dzd", image, true},
    };
    for (const Case &c : cases) {
        const QString path = dir.File(QString::fromLatin1(c.name));
        WriteBytes(path, c.bytes);
        auto r = DefaultZone();
        r->ZoneOp.DotCount = 33;
        EXPECT_EQ(ZoneData::ReadFile(path, *r), c.ok) << c.name;
        EXPECT_TRUE(SameBytes(*r, c.ok ? *full : *d)) << c.name;
    }
    auto r = DefaultZone();
    r->ZoneOp.DotCount = 33;
    EXPECT_FALSE(ZoneData::ReadFile(dir.File(QStringLiteral("missing.dzd")), *r));
    EXPECT_TRUE(SameBytes(*r, *d));
}

// A count out of its range makes the file no zone file: refused with its reason, never clamped
// (a clamped count sent a random file as "0 points", 0x7FFFFFFF as 64), and never sent.
TEST(ZoneFiles, CountsOutOfRangeAreRefusedNotClamped)
{
    TempProgramFolder dir;
    struct Case {
        const char *name;
        std::function<void(STZONEDATA &)> spoil;
        const char *problem;
    };
    const Case cases[] = {
        {"upper65", [](STZONEDATA &z) { z.UpperLine.Count = 65; }, "the upper line's point count 65 is outside 0..64"},
        {"lowerMax", [](STZONEDATA &z) { z.LowerLine.Count = 0x7FFFFFFF; },
         "the lower line's point count 2147483647 is outside 0..64"},
        {"lowerNegative", [](STZONEDATA &z) { z.LowerLine.Count = -1; }, "the lower line's point count -1 is outside 0..64"},
        {"waves11", [](STZONEDATA &z) { z.RefWaves.Count = 11; }, "the reference wave count 11 is outside 0..10"},
        {"nanPoint", [](STZONEDATA &z) {
             z.UpperLine.Count = 3;
             z.UpperLine.Point[2].Load = std::nanf("");
         }, "point 3 of the upper line is no number"},
    };
    for (const Case &c : cases) {
        auto z = DefaultZone();
        c.spoil(*z);
        EXPECT_EQ(ZoneData::RecordProblem(*z), QLatin1String(c.problem)) << c.name;
        const QString path = dir.File(QString::fromLatin1(c.name) + QStringLiteral(".dzd"));
        ASSERT_TRUE(ZoneData::WriteFile(path, *z));
        auto r = DefaultZone();
        QString problem;
        EXPECT_FALSE(ZoneData::ReadFile(path, *r, &problem)) << c.name;
        EXPECT_EQ(problem, QLatin1String(c.problem)) << c.name;
        EXPECT_TRUE(SameBytes(*r, *DefaultZone())) << c.name << ": the defaults, not a part";
    }
    auto full = DefaultZone();
    full->UpperLine.Count = 64;
    full->RefWaves.Count = 10;
    EXPECT_EQ(ZoneData::RecordProblem(*full), QString()) << "the ends of the ranges are fine";
}

TEST(ZoneFiles, WrittenAndReadBackByteForByte)
{
    TempProgramFolder dir;
    auto r = DefaultZone();
    PutWave(*r, 0, 0, 10, 0.5f, 5, 1);
    PutWave(*r, 1, 0, 12, 0.5f, 7, 1);
    r->ZoneOp.StrokeStart = 1;
    r->ZoneOp.StrokeEnd = 9;
    ASSERT_TRUE(ZoneData::GenerateZone(*r));
    const QString path = dir.File(QStringLiteral("z.dzd"));
    ASSERT_TRUE(ZoneData::WriteFile(path, *r));
    EXPECT_EQ(QFile(path).size(), 168100);
    auto back = DefaultZone();
    ASSERT_TRUE(ZoneData::ReadFile(path, *back));
    EXPECT_TRUE(SameBytes(*r, *back));
    EXPECT_FALSE(ZoneData::WriteFile(dir.File(QStringLiteral("no/such/folder/z.dzd")), *r));
}

TEST(ZoneFiles, TheSettingFileCarriesOnlyTheOperationAndColours)
{
    TempProgramFolder dir;
    auto r = DefaultZone();
    PutWave(*r, 0, 0, 10, 1, 5);
    r->ZoneOp = {0, 1, 12, 0, -1.5f, 2.5f, 1, 9, 0, 50, -3, 12};
    ASSERT_TRUE(ZoneData::GenerateZone(*r));
    r->WaveColor[4] = 0x0000FF;
    r->LowerColor = 0x808080;
    const QString path = dir.File(QStringLiteral("ZoneSetting.ddt"));
    ASSERT_TRUE(ZoneData::WriteFile(path, *r));

    auto shown = DefaultZone();
    PutWave(*shown, 3, 0, 5, 1, 1);
    ZoneData::ReadSetting(path, *shown);
    EXPECT_EQ(std::memcmp(&shown->ZoneOp, &r->ZoneOp, sizeof r->ZoneOp), 0);
    EXPECT_EQ(shown->WaveColor[4], 0x0000FF);
    EXPECT_EQ(shown->LowerColor, 0x808080);
    EXPECT_EQ(shown->LowerLine.Count, 0);
    EXPECT_EQ(shown->UpperLine.Count, 0);
    EXPECT_EQ(shown->RefWaves.Count, 0);
    const auto *bytes = reinterpret_cast<const unsigned char *>(shown.get());
    for (size_t i = 0; i < kZoneDataKeptFrom; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    // A missing setting file: the defaults.
    ZoneData::ReadSetting(dir.File(QStringLiteral("none.ddt")), *shown);
    EXPECT_TRUE(SameBytes(*shown, *DefaultZone()));
}

TEST(ZoneGeneration, RefusalsLeaveBothLinesEmpty)
{
    struct Case {
        const char *name;
        int dots;
        float start, end;
        bool waves;
    } cases[] = {
        {"5 dots", 5, 0, 10, true},
        {"65 dots", 65, 0, 10, true},
        {"start = end", 6, 4, 4, true},
        {"start above end", 6, 5, 4, true},
        {"no waves", 6, 0, 10, false},
    };
    for (const Case &c : cases) {
        auto r = DefaultZone();
        if (c.waves)
            PutWave(*r, 0, 0, 10, 1, 5);
        r->LowerLine.Count = 3;          // a zone from before
        r->UpperLine.Count = 3;
        r->UpperLine.Point[1] = {4, 2};
        r->ZoneOp.DotCount = c.dots;
        r->ZoneOp.StrokeStart = c.start;
        r->ZoneOp.StrokeEnd = c.end;
        EXPECT_FALSE(ZoneData::GenerateZone(*r)) << c.name;
        const STZONEPAIR *pair = reinterpret_cast<const STZONEPAIR *>(r.get());
        STZONEPAIR zero;
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(std::memcmp(pair, &zero, sizeof zero), 0) << c.name;
    }
}

TEST(ZoneGeneration, PointsAndLoadsAroundTheWaves)
{
    // Six dots over 0..10: 0, 2, 4, 6, 8, 10 on both lines.
    auto r = DefaultZone();
    PutWave(*r, 0, 0, 10, 0.5f, 20);          // flat 20 everywhere
    r->ZoneOp.StrokeEnd = 10;
    ASSERT_TRUE(ZoneData::GenerateZone(*r));
    ASSERT_EQ(r->LowerLine.Count, 6);
    ASSERT_EQ(r->UpperLine.Count, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(r->LowerLine.Point[i].Stroke, 2.0f * float(i));
        EXPECT_FLOAT_EQ(r->UpperLine.Point[i].Stroke, 2.0f * float(i));
        // One covering wave: its load +- the margins.
        EXPECT_FLOAT_EQ(r->LowerLine.Point[i].Load, 19.5f);
        EXPECT_FLOAT_EQ(r->UpperLine.Point[i].Load, 20.5f);
    }
    EXPECT_EQ(r->LowerLine.Point[6].Stroke, 0.0f);     // nothing past the count

    // Two waves: the lowest and highest load; a stroke only one reaches takes that one; a stroke
    // none reaches has load 0 between real neighbours.
    auto two = DefaultZone();
    PutWave(*two, 0, 0, 4, 0.5f, 10, 1);        // 0..4 mm, load 10 + s
    PutWave(*two, 1, 0, 8, 0.5f, 30, 0);        // 0..8 mm, load 30
    PutWave(*two, 2, 12, 20, 0.5f, 50, 0);      // 12..20 mm
    two->ZoneOp.DotCount = 11;
    two->ZoneOp.StrokeStart = 0;
    two->ZoneOp.StrokeEnd = 20;                 // points every 2 mm
    two->ZoneOp.LowerMargin = 1;
    two->ZoneOp.UpperMargin = 2;
    ASSERT_TRUE(ZoneData::GenerateZone(*two));
    const STZONELINE &lo = two->LowerLine, &up = two->UpperLine;
    EXPECT_FLOAT_EQ(lo.Point[1].Load, 12.0f - 1);     // 2 mm: waves 0 (12) and 1 (30)
    EXPECT_FLOAT_EQ(up.Point[1].Load, 30.0f + 2);
    EXPECT_FLOAT_EQ(lo.Point[3].Load, 30.0f - 1);     // 6 mm: wave 1 only
    EXPECT_FLOAT_EQ(up.Point[3].Load, 30.0f + 2);
    EXPECT_EQ(lo.Point[5].Load, 0.0f);                // 10 mm: none
    EXPECT_EQ(up.Point[5].Load, 0.0f);
    EXPECT_FLOAT_EQ(up.Point[4].Load, 32.0f);         // 8 mm: wave 1's last sample
    EXPECT_FLOAT_EQ(lo.Point[6].Load, 49.0f);         // 12 mm: wave 2

    // A negative lower margin puts the lower line above the lowest wave.
    two->ZoneOp.LowerMargin = -3;
    ASSERT_TRUE(ZoneData::GenerateZone(*two));
    EXPECT_FLOAT_EQ(lo.Point[1].Load, 15.0f);
    EXPECT_GT(lo.Point[1].Load, 12.0f);

    // A damaged count of 12 uses ten waves; a wave without samples covers nothing.
    float low = 0, high = 0;
    two->RefWaves.Count = 12;
    EXPECT_EQ(ZoneData::LoadRangeAt(two->RefWaves, 2, &low, &high), 2);
    two->RefWaves.Wave[1].Wave.SampleCount = 0;
    EXPECT_EQ(ZoneData::LoadRangeAt(two->RefWaves, 6, &low, &high), 0);
}

TEST(ZoneTable, ImageOfTheZoneAndBack)
{
    auto r = DefaultZone();
    r->UpperLine.Count = 10;
    r->LowerLine.Count = 8;
    for (int i = 0; i < 10; ++i)
        r->UpperLine.Point[i] = {100.0f + float(i), float(i)};      // {load, stroke}
    for (int i = 0; i < 8; ++i)
        r->LowerLine.Point[i] = {50.0f + float(i), float(i) + 0.5f};
    r->ZoneOp.StrokeStart = 1.25f;
    r->ZoneOp.StrokeEnd = 9.75f;
    STZONETABLEPC t;
    ZoneData::ToTable(*r, t);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&t);
    int16_t upperCount = 0, lowerCount = 0;
    std::memcpy(&upperCount, bytes + 1024, 2);
    std::memcpy(&lowerCount, bytes + 1026, 2);
    EXPECT_EQ(upperCount, 10);
    EXPECT_EQ(lowerCount, 8);
    float f[2];
    std::memcpy(f, bytes + 8 * 3, 8);                 // upper point 3: stroke first
    EXPECT_EQ(f[0], 3.0f);
    EXPECT_EQ(f[1], 103.0f);
    std::memcpy(f, bytes + 512 + 8 * 7, 8);           // lower point 7
    EXPECT_EQ(f[0], 7.5f);
    EXPECT_EQ(f[1], 57.0f);
    std::memcpy(f, bytes + 1028, 8);
    EXPECT_EQ(f[0], 1.25f);
    EXPECT_EQ(f[1], 9.75f);
    for (int i = 10; i < 64; ++i)
        EXPECT_EQ(t.Half[0][i].Stroke, 0.0f);
    for (int i = 8; i < 64; ++i)
        EXPECT_EQ(t.Half[1][i].Load, 0.0f);

    // Back: the same lines, DotCount the lower count, range taken, waves untouched.
    auto back = DefaultZone();
    PutWave(*back, 0, 0, 5, 1, 1);
    ASSERT_EQ(ZoneData::FromTable(t, *back), 0);
    EXPECT_EQ(std::memcmp(&back->LowerLine, &r->LowerLine, sizeof(STZONELINE)), 0);
    EXPECT_EQ(std::memcmp(&back->UpperLine, &r->UpperLine, sizeof(STZONELINE)), 0);
    EXPECT_EQ(back->ZoneOp.DotCount, 8);
    EXPECT_EQ(back->ZoneOp.StrokeStart, 1.25f);
    EXPECT_EQ(back->ZoneOp.StrokeEnd, 9.75f);
    EXPECT_EQ(back->RefWaves.Count, 1);

    // Counts beyond 64 go out clamped; one count 0 is an empty table that clears the lines.
    r->UpperLine.Count = 90;
    ZoneData::ToTable(*r, t);
    EXPECT_EQ(t.Count[0], 64);
    t.Count[1] = 0;
    back->ZoneOp.DotCount = 17;
    EXPECT_EQ(ZoneData::FromTable(t, *back), 1);
    EXPECT_EQ(back->LowerLine.Count, 0);
    EXPECT_EQ(back->UpperLine.Count, 0);
    EXPECT_EQ(back->ZoneOp.DotCount, 17);
}

TEST(ZoneEdit, MarginAndStrokeCandidates)
{
    TZoneEdit e;
    PutWave(e.Record(), 0, 0, 10, 0.5f, 20);
    PutWave(e.Record(), 1, 0, 10, 0.5f, 30);
    e.Op().StrokeStart = 2;
    e.Op().StrokeEnd = 8;

    struct Case {
        int mode;
        double x, y;
        const char *hint;
    } cases[] = {
        {kZoneModeUpperMargin, 5, 33.5, "3.50"},
        {kZoneModeUpperMargin, 5, 29, "ERROR"},       // below the highest wave
        {kZoneModeUpperMargin, 5, 30, "ERROR"},       // on it: not above 0
        {kZoneModeUpperMargin, 15, 40, "ERROR"},      // beyond the waves
        {kZoneModeLowerMargin, 5, 18, "2.00"},
        {kZoneModeLowerMargin, 5, 25, "ERROR"},
        {kZoneModeStrokeStart, 3.456, 0, "3.46"},
        {kZoneModeStrokeEnd, 40, 0, "40.00"},
    };
    for (const Case &c : cases) {
        e.SetMode(c.mode);
        EXPECT_EQ(e.Move(c.x, c.y, false), QString::fromLatin1(c.hint)) << c.mode << " " << c.x << "," << c.y;
        const STZONEOPERATION before = e.Op();
        const bool changed = e.Press(true, c.x, c.y, -1);
        EXPECT_EQ(changed, QString::fromLatin1(c.hint) != QStringLiteral("ERROR"));
        if (!changed) {
            EXPECT_EQ(std::memcmp(&before, &e.Op(), sizeof before), 0) << "an ERROR click changes nothing";
        }
    }
    EXPECT_FLOAT_EQ(e.Op().UpperMargin, 3.5f);
    EXPECT_FLOAT_EQ(e.Op().LowerMargin, 2.0f);
    EXPECT_FLOAT_EQ(e.Op().StrokeStart, 3.456f);
    EXPECT_FLOAT_EQ(e.Op().StrokeEnd, 40.0f);

    // Start past the end moves the end to start + 1, and the reverse.
    e.SetMode(kZoneModeStrokeStart);
    e.Op().StrokeEnd = 40;
    e.Move(50, 0, false);
    ASSERT_TRUE(e.Press(true, 50, 0, -1));
    EXPECT_FLOAT_EQ(e.Op().StrokeStart, 50);
    EXPECT_FLOAT_EQ(e.Op().StrokeEnd, 51);
    e.SetMode(kZoneModeStrokeEnd);
    e.Move(30, 0, false);
    ASSERT_TRUE(e.Press(true, 30, 0, -1));
    EXPECT_FLOAT_EQ(e.Op().StrokeEnd, 30);
    EXPECT_FLOAT_EQ(e.Op().StrokeStart, 29);

    // Another button than the left one ends the mode; modes 0 and 1 ignore presses.
    bool cancel = false;
    EXPECT_FALSE(e.Press(false, 1, 1, -1, &cancel));
    EXPECT_TRUE(cancel);
    EXPECT_EQ(e.Mode(), kZoneModeNone);

    // Without waves: stroke moves give ERROR as well.
    e.ClearWaves();
    e.SetMode(kZoneModeStrokeStart);
    EXPECT_EQ(e.Move(3, 0, false), QStringLiteral("ERROR"));
    EXPECT_FALSE(e.Press(true, 3, 0, -1));
}

TEST(ZoneEdit, ADraggedPointKeepsItsPlaceInTheLine)
{
    TZoneEdit e;
    STZONELINE &up = e.Record().UpperLine;
    up.Count = 3;
    up.Point[0] = {10, 0};
    up.Point[1] = {12, 5};
    up.Point[2] = {14, 10};
    e.SetMode(kZoneModeDotUpper);
    EXPECT_TRUE(e.GesturesOff());
    // Picked 0.2 mm beside the point; moved by differences, past the next point's stroke.
    e.Press(true, 5.2, 12.1, 1);
    ASSERT_TRUE(e.Dragging());
    bool moved = false;
    e.Move(8.2, 13.1, true, &moved);
    EXPECT_TRUE(moved);
    const QString hint = e.Move(11.2, 12.6, true, &moved);
    EXPECT_EQ(hint, QStringLiteral("LOAD : 12.50\nSTRK : 11.00"));
    EXPECT_FLOAT_EQ(up.Point[1].Stroke, 11.0f);
    EXPECT_FLOAT_EQ(up.Point[1].Load, 12.5f);
    EXPECT_FLOAT_EQ(up.Point[2].Stroke, 10.0f);        // not re-sorted
    EXPECT_TRUE(e.Release());
    // Without the button held nothing moves; a press beside every point picks none.
    e.Move(20, 20, false, &moved);
    EXPECT_FALSE(moved);
    e.Press(true, 20, 20, -1);
    EXPECT_FALSE(e.Dragging());
    EXPECT_FLOAT_EQ(up.Point[1].Stroke, 11.0f);

    // The lines taken back from the chart: at most 64, {load, stroke}, the rest cleared.
    QVector<QPointF> lower, upper;
    for (int i = 0; i < 70; ++i)
        lower.append(QPointF(i, 100 + i));
    upper = {QPointF(5, 1), QPointF(3, 2)};
    e.StoreZoneLines(lower, upper);
    EXPECT_EQ(e.Record().LowerLine.Count, 64);
    EXPECT_EQ(e.Record().LowerLine.Point[63].Load, 163.0f);
    EXPECT_EQ(e.Record().UpperLine.Count, 2);
    EXPECT_EQ(e.Record().UpperLine.Point[0].Stroke, 5.0f);
    EXPECT_EQ(e.Record().UpperLine.Point[1].Stroke, 3.0f);
    EXPECT_EQ(e.Record().UpperLine.Point[2].Stroke, 0.0f);
}

TEST(ZoneEdit, ScaleMarkersAndLabels)
{
    TZoneEdit e;
    e.Zoomed(-5, 50, 1, 9);
    EXPECT_EQ(e.Op().ScaleMode, 1);
    EXPECT_EQ(e.Op().LoadMin, -5.0f);
    EXPECT_EQ(e.Op().LoadMax, 50.0f);
    EXPECT_EQ(e.Op().StrokeMin, 1.0f);
    EXPECT_EQ(e.Op().StrokeMax, 9.0f);
    e.UndoneZoom();
    EXPECT_EQ(e.Op().ScaleMode, 0);
    EXPECT_EQ(e.Op().LoadMax, 50.0f);       // the Manual ends stay for the next time

    // Markers: hidden without a line or without both strokes; span from lines and waves.
    EXPECT_FALSE(e.MarkerSpan(0, 100).Shown);
    PutWave(e.Record(), 0, 0, 10, 1, 20, 1);      // loads 20..30
    e.Op().StrokeStart = 2;
    e.Op().StrokeEnd = 8;
    e.Op().DotCount = 6;
    ASSERT_TRUE(ZoneData::GenerateZone(e.Record()));
    TZoneMarkerSpan span = e.MarkerSpan(-100, 100);
    EXPECT_TRUE(span.Shown);
    EXPECT_FLOAT_EQ(float(span.Low), 20.0f);      // the wave is lower than the lower line
    EXPECT_FLOAT_EQ(float(span.High), 30.0f);
    e.Record().LowerLine.Count = 0;
    span = e.MarkerSpan(-100, 100);
    EXPECT_DOUBLE_EQ(span.Low, -100);            // the axis end where a line is missing
    e.Op().StrokeStart = 0;
    EXPECT_FALSE(e.MarkerSpan(-100, 100).Shown);

    PutWave(e.Record(), 1, 0, 5, 1, 1, 0, 251);
    PutWave(e.Record(), 2, 0, 5, 1, 1, 0, 252);
    PutWave(e.Record(), 3, 0, 5, 1, 1, 0, 0);
    EXPECT_EQ(e.WaveLabel(0), QStringLiteral("03-02_7"));
    EXPECT_EQ(e.WaveLabel(1), QStringLiteral("Upper"));
    EXPECT_EQ(e.WaveLabel(2), QStringLiteral("Lower"));
    EXPECT_EQ(e.WaveLabel(3), QString());
    EXPECT_TRUE(TZoneEdit::MinimumFirst(-10, 0));
    EXPECT_FALSE(TZoneEdit::MinimumFirst(10, 0));
}

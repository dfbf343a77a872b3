// The workpiece curve without a window: the .dsi record and its damaged counts, the .dsd text
// both ways, the reference waves as drawn, the curve through their average and "Make Wave" over
// a day file's rows.
#include "SimulationFiles.h"

#include "AtomicFile.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "ProgramCode.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The record is about 175 KB, so it lives on the heap rather than on a test's stack. DataCount is
// the only field that is not zero.
std::unique_ptr<STSIMULATE> NewRecord()
{
    auto r = std::make_unique<STSIMULATE>();
    // Zeroing the raw bytes, padding included, gives two records with equal fields equal bytes,
    // which the comparisons through Bytes() need.
    std::memset(static_cast<void *>(r.get()), 0, sizeof *r);
    r->DataCount = 1000;
    return r;
}

// Wave i of the record: m samples, stroke from start by step, load = slope * stroke.
void SetWave(STSIMULATE &r, int i, int m, float start, float step, float slope)
{
    // SampleCount takes m as given, while the loop below writes no more than WAVE_SAMPLE_MAX
    // samples.
    VMKWAVE &w = r.Waves.Wave[i].Wave;
    w.SampleCount = int16_t(m);
    for (int k = 0; k < m && k < WAVE_SAMPLE_MAX; ++k) {
        w.Stroke[k] = start + step * float(k);
        w.Load[k] = slope * w.Stroke[k];
    }
    // Count only grows. Filling wave 3 of an empty record gives a count of 4, with waves 0 to 2
    // present but without samples.
    r.Waves.Count = std::max(r.Waves.Count, int32_t(i + 1));
}

// The result is a deep copy, so a snapshot taken before a call keeps its bytes when the call
// changes the record.
QByteArray Bytes(const STSIMULATE &r)
{
    return QByteArray(reinterpret_cast<const char *>(&r), int(sizeof r));
}

// A short write counts as a failure. The file is closed when f goes out of scope, so the caller
// can read it back at once.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}

// The .dsi file is the record's memory image, so its size is the one test of validity and every
// byte has to survive the round trip.
TEST(SimulationWaveFile, OnlyTheExactSizeIsReadAndSavedWhole)
{
    TempProgramFolder dir;
    auto saved = NewRecord();
    SetWave(*saved, 0, 20, 1.0f, 0.5f, 2.0f);
    saved->PointCount = 2;
    saved->Stroke[1] = 3.25f;
    saved->Load[1] = -7.5f;
    std::strcpy(saved->Waves.Wave[0].Path, "/data/2026-12-17.db");
    const QString good = dir.File("good.dsi");
    ASSERT_TRUE(SaveWaveFile(good, *saved));
    // The three counts end at byte 166972, as the offsets in the next test show. The remaining
    // 8000 bytes are the size of 1000 stroke and load pairs of floats.
    EXPECT_EQ(QFileInfo(good).size(), 174972);

    auto read = NewRecord();
    ASSERT_TRUE(LoadWaveFile(good, *read));
    EXPECT_EQ(Bytes(*read), Bytes(*saved));

    // One byte short or one too many, a missing file: refused, the record as it was.
    QByteArray bytes = Bytes(*saved);
    const QString shortFile = dir.File("short.dsi"), longFile = dir.File("long.dsi");
    ASSERT_TRUE(WriteBytes(shortFile, bytes.left(174971)));
    ASSERT_TRUE(WriteBytes(longFile, bytes + QByteArray(1, '\0')));
    // The record starts with data in wave 3, so a loader that cleared or half filled it before
    // refusing the file would change the bytes compared below.
    auto kept = NewRecord();
    SetWave(*kept, 3, 7, 0.0f, 1.0f, 1.0f);
    const QByteArray before = Bytes(*kept);
    for (const QString &bad : {shortFile, longFile, dir.File("missing.dsi")}) {
        EXPECT_FALSE(LoadWaveFile(bad, *kept)) << bad.toStdString();
        EXPECT_EQ(Bytes(*kept), before) << bad.toStdString();
    }
}

TEST(SimulationWaveFile, ClearedRecordSavesZeroCounts)
{
    TempProgramFolder dir;
    auto r = NewRecord();
    SetWave(*r, 0, 10, 0.0f, 1.0f, 1.0f);
    r->PointCount = 5;
    // "Clear": the whole record, then the data count from the edit.
    std::memset(static_cast<void *>(r.get()), 0, sizeof *r);
    // The count passes through the same conversion as the edit's text. 250 lies within its range
    // of 10 to 1000 and is taken unchanged.
    r->DataCount = SimulationDataCount(QStringLiteral("250"));
    ASSERT_TRUE(SaveWaveFile(dir.File("clear.dsi"), *r));
    // The file is read raw and not with LoadWaveFile, which clamps the counts and could hide a
    // wrong value on disk.
    QByteArray file;
    ASSERT_TRUE(ReadFileBytes(dir.File("clear.dsi"), &file));
    ASSERT_EQ(file.size(), 174972);
    int32_t waveCount = -1, dataCount = -1, pointCount = -1;
    // The counts are copied out with memcpy because a byte buffer promises no alignment for an
    // int32_t.
    std::memcpy(&waveCount, file.constData() + 166960, 4);
    std::memcpy(&dataCount, file.constData() + 166964, 4);
    std::memcpy(&pointCount, file.constData() + 166968, 4);
    EXPECT_EQ(waveCount, 0);
    EXPECT_EQ(dataCount, 250);
    EXPECT_EQ(pointCount, 0);
}

// A file's counts index fixed arrays: out-of-range ones are brought into range as they are read,
// so drawing such a record reads nothing beyond the record (ASan checks the reads).
TEST(SimulationWaveFile, DamagedCountsAreClampedWhenRead)
{
    struct Case {
        int32_t waves, dataCount, points;
        int16_t samples;
        int32_t wantWaves, wantDataCount, wantPoints;
        int16_t wantSamples;
    };
    // The ranges are 0 to 10 waves, 10 to 1000 for the data count, and 0 to 1000 for curve points
    // and samples. The second row shows the odd one out: a data count of 0 rises to 10, while the
    // negative counts become 0. The last row is in range and must come back unchanged.
    const Case cases[] = {
        {50, 5000, 30000, 30000, 10, 1000, 1000, 1000},
        {-3, 0, -1, -5, 0, 10, 0, 0},
        {10, 9, 1001, 1001, 10, 10, 1000, 1000},
        {4, 500, 12, 700, 4, 500, 12, 700},
    };
    for (const Case &c : cases) {
        auto r = NewRecord();
        r->Waves.Count = c.waves;
        r->DataCount = c.dataCount;
        r->PointCount = c.points;
        // The sample count goes into each wave slot, also those beyond Waves.Count. In the last
        // row only 4 waves are in use, yet all slots are checked after the read.
        for (STREFERENCEWAVE &e : r->Waves.Wave)
            e.Wave.SampleCount = c.samples;
        auto read = NewRecord();
        // Bad counts do not make the read fail: the record has the right size, so it is accepted
        // and corrected.
        ASSERT_TRUE(SimulateRecordFromBytes(Bytes(*r), *read));
        EXPECT_EQ(read->Waves.Count, c.wantWaves) << c.waves;
        EXPECT_EQ(read->DataCount, c.wantDataCount) << c.dataCount;
        EXPECT_EQ(read->PointCount, c.wantPoints) << c.points;
        for (const STREFERENCEWAVE &e : read->Waves.Wave)
            EXPECT_EQ(e.Wave.SampleCount, c.wantSamples) << c.samples;
        const TSimSeries drawn = DrawWaves(*read, read->DataCount, TSimDrawMode::Stored);
        EXPECT_EQ(int(drawn[kSimCurveSeries].size()), c.wantPoints);
        for (int i = 0; i < kSimWaveSeries; ++i)
            EXPECT_LE(drawn[size_t(i)].size(), size_t(c.wantSamples));
    }
}

TEST(SimulationWaveDrawing, ShorterWaveSetsTheCountForTheOthersAndTheCurve)
{
    auto r = NewRecord();
    SetWave(*r, 0, 500, 0.0f, 0.1f, 2.0f);
    SetWave(*r, 1, 800, 0.0f, 0.1f, 4.0f);
    // The 1000 points asked for fall to 500, the sample count of the shorter wave. Wave 1 then
    // spreads its 800 samples over those 500 points instead of being cut off.
    const TSimSeries s = DrawWaves(*r, 1000, TSimDrawMode::Generated);
    ASSERT_EQ(s[0].size(), 500u);
    ASSERT_EQ(s[1].size(), 500u);
    EXPECT_EQ(s[0].back().x(), double(r->Waves.Wave[0].Wave.Stroke[499]));
    // 800 samples in 500 points: r = 800 / 499, sample 1 is index 1, the last index 799.
    EXPECT_EQ(s[1][1].x(), double(r->Waves.Wave[1].Wave.Stroke[1]));
    // 250 * 800 / 499 is 400.8, which truncates to sample 400.
    EXPECT_EQ(s[1][250].x(), double(r->Waves.Wave[1].Wave.Stroke[int(250 * (800.0 / 499.0))]));
    // For the last point, 499 * 800 / 499 comes to 800, one past the samples, so the index has to
    // be held at 799.
    EXPECT_EQ(s[1].back().x(), double(r->Waves.Wave[1].Wave.Stroke[799]));
    const std::vector<QPointF> &curve = s[kSimCurveSeries];
    ASSERT_EQ(curve.size(), 500u);
    // The curve runs from the smallest to the largest stroke of the waves together, here 0 to
    // 79.9, though wave 0 ends at 49.9.
    EXPECT_DOUBLE_EQ(curve.front().x(), 0.0);
    EXPECT_DOUBLE_EQ(curve.back().x(), double(r->Waves.Wave[1].Wave.Stroke[799]));
    // Stroke 10 lies on both waves (loads 20 and 40); beyond 49.9 only the second covers it.
    EXPECT_NEAR(AverageLoadAt(s, 10.0), 30.0, 1e-3);
    // 4 * 60 is 240. Wave 0 has ended and is left out of the mean. Counting it as 0 would give
    // 120.
    EXPECT_NEAR(AverageLoadAt(s, 60.0), 240.0, 1e-3);
}

TEST(SimulationWaveDrawing, FewPointsPickEvenlySpreadSamplesAndTheLast)
{
    auto r = NewRecord();
    SetWave(*r, 0, 1000, 5.0f, 0.01f, 1.0f);
    const TSimSeries s = DrawWaves(*r, 10, TSimDrawMode::Generated);
    // The step is 1000 / 9 = 111.1, truncated for each point: 111.1 gives 111 and 888.8 gives 888.
    // The last would be 1000 and is held at 999.
    const int want[] = {0, 111, 222, 333, 444, 555, 666, 777, 888, 999};
    ASSERT_EQ(s[0].size(), 10u);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(s[0][size_t(j)].x(), double(r->Waves.Wave[0].Wave.Stroke[want[j]])) << j;
    const std::vector<QPointF> &curve = s[kSimCurveSeries];
    ASSERT_EQ(curve.size(), 10u);
    EXPECT_DOUBLE_EQ(curve.front().x(), s[0].front().x());
    EXPECT_DOUBLE_EQ(curve.back().x(), s[0].back().x());
    // The wave has slope 1, so each interpolated load must equal its stroke. The tolerance covers
    // float rounding.
    for (const QPointF &p : curve)
        EXPECT_NEAR(p.y(), p.x(), 1e-4);
}

TEST(SimulationWaveDrawing, NoCurveWithoutTwoPointsOrAStrokeRange)
{
    struct Case {
        const char *name;
        std::function<void(STSIMULATE &)> make;
    };
    const Case cases[] = {
        {"no wave", [](STSIMULATE &) {}},
        {"waves without samples", [](STSIMULATE &r) { r.Waves.Count = 3; }},
        // One sample drops n to 1: (smax - smin) / (n - 1) would give NaN points.
        {"one-sample wave", [](STSIMULATE &r) {
             SetWave(r, 0, 1, 2.0f, 0.0f, 1.0f);
             SetWave(r, 1, 50, 0.0f, 1.0f, 1.0f);
         }},
        {"no stroke range", [](STSIMULATE &r) { SetWave(r, 0, 40, 3.0f, 0.0f, 1.0f); }},
    };
    for (const Case &c : cases) {
        auto r = NewRecord();
        c.make(*r);
        const TSimSeries s = DrawWaves(*r, 1000, TSimDrawMode::Generated);
        // In the last case all 40 samples stand at stroke 3, so smin equals smax. There are points
        // enough, but no range to spread them over, and the curve stays empty.
        EXPECT_TRUE(s[kSimCurveSeries].empty()) << c.name;
        for (const std::vector<QPointF> &series : s)
            for (const QPointF &p : series)
                EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << c.name;
        EXPECT_FALSE(SimulationDataText(s[kSimCurveSeries]).contains("nan")) << c.name;
    }
}

// Two waves that leave a gap: the curve runs over the whole stroke range, and its points in the
// gap carry the no-value 99999.
TEST(SimulationWaveDrawing, CurvePointsInAGapCarryTheNoValue)
{
    auto r = NewRecord();
    SetWave(*r, 0, 11, 0.0f, 1.0f, 1.0f);      // 0..10 mm
    SetWave(*r, 1, 11, 20.0f, 1.0f, 2.0f);     // 20..30 mm
    const TSimSeries s = DrawWaves(*r, 31, TSimDrawMode::Generated);
    const std::vector<QPointF> &curve = s[kSimCurveSeries];
    ASSERT_EQ(curve.size(), 11u);                // n fell to the waves' 11 samples
    // The 11 points stand 30 / 10 = 3 mm apart. Those at 12, 15 and 18 fall into the gap, and none
    // lands on its edges at 10 and 20.
    for (const QPointF &p : curve) {
        if (p.x() > 10.0 && p.x() < 20.0) {
            EXPECT_EQ(p.y(), SIM_NO_LOAD) << p.x();
        } else {
            EXPECT_NEAR(p.y(), p.x() <= 10.0 ? p.x() : 2.0 * p.x(), 1e-3) << p.x();
        }
    }
    EXPECT_TRUE(SimulationDataText(curve).contains("99999.0000"));
}

TEST(SimulationWaveDrawing, StoredModeDrawsTheStoredCurve)
{
    auto r = NewRecord();
    SetWave(*r, 0, 30, 0.0f, 1.0f, 1.0f);
    r->PointCount = 3;
    // The stored points lie off the wave, whose load equals its stroke, so a curve computed from
    // the wave could not pass for them. The 99999 has to come through as an ordinary load.
    const float x[] = {1.0f, 2.0f, 2.5f}, y[] = {10.0f, -4.0f, 99999.0f};
    std::memcpy(r->Stroke, x, sizeof x);
    std::memcpy(r->Load, y, sizeof y);
    const TSimSeries s = DrawWaves(*r, 1000, TSimDrawMode::Stored);
    EXPECT_EQ(s[0].size(), 30u);
    ASSERT_EQ(s[kSimCurveSeries].size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s[kSimCurveSeries][size_t(i)], QPointF(x[i], y[i]));
}

TEST(SimulationWaveDrawing, AverageLoadOverTheWavesThatCoverTheStroke)
{
    TSimSeries s;
    s[0] = {{0, 0}, {10, 100}};                         // rising
    s[1] = {{20, 50}, {30, 80}};                        // starts beyond 10
    s[2] = {{8, 0}, {6, 40}, {4, 80}};                  // runs backwards
    s[3] = {{0, 7}, {5, 7}, {5, 9}, {12, 9}};           // a vertical step: the upper end
    struct Case {
        double x, want;
    };
    // At stroke 5, wave 0 gives 50, wave 2 gives 40 + 40 * (6 - 5) / 2 = 60 and wave 3 gives 7, a
    // mean of 39. Wave 1 does not reach 5 and is not counted.
    const Case cases[] = {
        {5.0, (50.0 + 60.0 + 7.0) / 3.0},   // wave 3's first stretch holds 5
        {25.0, 65.0},                       // only wave 1
        {-1.0, SIM_NO_LOAD},                // no wave covers it
        {31.0, SIM_NO_LOAD},
        {11.0, 9.0},                        // wave 0 ends at 10, wave 2 at 8
    };
    for (const Case &c : cases)
        EXPECT_NEAR(AverageLoadAt(s, c.x), c.want, 1e-9) << c.x;
    // A series whose points stand at one stroke: the later point's load.
    TSimSeries flat;
    // The stretch has no width, so interpolating would divide by 0.
    flat[4] = {{3, 1}, {3, 2}};
    EXPECT_EQ(AverageLoadAt(flat, 3.0), 2.0);
    // With no wave to average, the result is the no-value and not a division by a count of 0.
    EXPECT_EQ(AverageLoadAt(TSimSeries(), 3.0), SIM_NO_LOAD);
}

TEST(SimulationDataFile, WritesOneFixedWidthLinePerPoint)
{
    TempProgramFolder dir;
    const std::vector<QPointF> points = {{0.5, 12.25}, {-1.0, 99999.0}, {123.45678, -0.00004}};
    const QString path = dir.File("curve.dsd");
    ASSERT_TRUE(SaveDataFile(path, points));
    QByteArray file;
    ASSERT_TRUE(ReadFileBytes(path, &file));
    // Nine characters are the minimum width, not a limit: 99999.0000 takes ten and makes its line
    // longer. The reader splits at the comma, so columns need not line up. A tiny negative load
    // keeps its sign as -0.0000.
    EXPECT_EQ(file, QByteArray("   0.5000,  12.2500\r\n"
                               "  -1.0000,99999.0000\r\n"
                               " 123.4568,  -0.0000\r\n"));
    // The simulation window reads back what the editor wrote.
    auto back = std::make_unique<STSIMCURVE>();
    ReadSimulationCurveText(file, *back);
    ASSERT_EQ(back->Count, 3);
    EXPECT_FLOAT_EQ(back->Points[0].Load, 12.25f);
    EXPECT_FLOAT_EQ(back->Points[1].Load, 99999.0f);
    // The text holds four decimals, so 123.45678 comes back as 123.4568. Saving and reading a
    // curve is not exact.
    EXPECT_FLOAT_EQ(back->Points[2].Stroke, 123.4568f);
    // Missing folders are not created; the save fails instead.
    EXPECT_FALSE(SaveDataFile(dir.File("no/such/folder/curve.dsd"), points));
}

TEST(SimulationDataFile, DataCountFromTheEdit)
{
    struct Case {
        const char *text;
        int want;
    };
    // A number out of range goes to the nearer limit, so -5 gives 10. Text that is no number gives
    // 1000 and not the minimum. Blanks around the number are ignored.
    const Case cases[] = {{"1000", 1000}, {"10", 10}, {"9", 10}, {"0", 10}, {"-5", 10}, {"1001", 1000},
                          {"", 1000}, {"abc", 1000}, {" 250 ", 250}};
    for (const Case &c : cases)
        EXPECT_EQ(SimulationDataCount(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(SimulationCurveFromRows, AveragesTheStoredWavesOfADayFile)
{
    TempProgramFolder dir;
    const QString day = dir.File("2026-12-17.db");
    {
        TDBModule db;
        for (int i = 0; i < 3; ++i) {
            auto w = std::make_unique<VMKWAVE>();
            STZONEPAIR zone {};
            MakeDemoResult(i, DateText::Encode(QDate(2026, 12, 17), QTime(6, 0)), 10, w.get(), &zone);
            // The demo curve is replaced by straight lines through 0 with slopes 1, 2 and 3. The
            // waves have 100, 150 and 200 samples, so their strokes end at 9.9, 14.9 and 19.9.
            w->SampleCount = int16_t(100 + 50 * i);
            for (int k = 0; k < w->SampleCount; ++k) {
                w->Stroke[k] = 0.1f * float(k);
                w->Load[k] = float(i + 1) * w->Stroke[k];
            }
            ASSERT_TRUE(db.StoreResult(day, *w)) << db.LastError().toStdString();
        }
        db.ReleaseKeptConnection();
    }
    auto made = NewRecord();
    QString error;
    // Rows are numbered from 1, so these are the three results stored above, in that order.
    ASSERT_TRUE(MakeCurveFromRows(day, {1, 2, 3}, 50, *made, &error)) << error.toStdString();
    EXPECT_EQ(made->Waves.Count, 3);
    EXPECT_EQ(made->DataCount, 50);
    EXPECT_EQ(QString::fromUtf8(made->Waves.Wave[2].Path), day);
    ASSERT_EQ(made->PointCount, 50);
    // Each wave is drawn with 50 points over its whole stroke (the longest reaches 19.9): up to
    // 9.9 all three count, the mean slope 2; beyond 14.9 only the third (slope 3).
    EXPECT_FLOAT_EQ(made->Stroke[0], 0.0f);
    EXPECT_NEAR(made->Stroke[49], 19.9, 1e-4);
    // Points between 9.8 and 14.9 are left unchecked. Past 9.9 the first wave drops out and the
    // mean slope of the other two is 2.5.
    for (int i = 0; i < 50; ++i) {
        const double x = made->Stroke[i];
        if (x <= 9.8) {
            EXPECT_NEAR(made->Load[i], 2.0 * x, 0.01) << i;
        } else if (x > 14.9) {
            EXPECT_NEAR(made->Load[i], 3.0 * x, 0.01) << i;
        }
    }

    // One row that does not exist fails the whole call, although row 1 is there, and the error
    // names the row.
    EXPECT_FALSE(MakeCurveFromRows(day, {1, 9}, 50, *made, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("row 9"))) << error.toStdString();
}

namespace {
// Messages of the translator, recorded instead of shown.
struct TRecordedPrompts : IProgramPrompter {
    QStringList texts;
    bool ShowMessage(const QString &, const QString &text, bool) override
    {
        texts << text;
        return false;
    }
};

// The file keeps its relative path unless another is given. An ASSERT needs a void function, and
// its failure leaves only this helper, not the calling test.
void CopyShipped(const TempProgramFolder &folder, const char *name, const QString &to = QString())
{
    const QString target = folder.File(to.isEmpty() ? QLatin1String(name) : to);
    // QFile does not create folders, so those of names such as ToolTable/TOOL-A.tlst are made
    // first.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile src(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly)) << name;
    ASSERT_TRUE(WriteBytes(target, src.readAll()));
}
}

TEST(SimulationProgramFiles, ProgramIsTranslatedForItsToolType)
{
    TempProgramFolder folder;
    for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "ProgramErrorMessage.din",
                             "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot", "Program/TOOL-A/Demo.dpg"})
        CopyShipped(folder, name);
    TRecordedPrompts prompts;
    IProgramPrompter *old = ProgramPrompterSeam();
    // The seam hands out a reference to the program-wide prompter. The old one is put back at the
    // end because prompts lives only as long as this test.
    ProgramPrompterSeam() = &prompts;

    auto program = std::make_unique<STPROGRAM>();
    // With 0x11 in every byte, the tool type name below can match only if the reader writes both
    // the name and its terminating zero.
    std::memset(static_cast<void *>(program.get()), 0x11, sizeof *program);
    const QString demo = folder.File("Program/TOOL-A/Demo.dpg");
    ASSERT_EQ(ReadSimulationProgram(demo, *program), 0) << prompts.texts.join('\n').toStdString();
    EXPECT_STREQ(program->ToolTypeName, "TOOL-A");
    EXPECT_NE(program->Steps[0].Opcode, 0);
    EXPECT_TRUE(prompts.texts.isEmpty());

    // A tool type without a tool table: error 33, its message, the program cleared.
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBytes(demo, &bytes));
    QByteArray other = bytes;
    other.replace("TOOL-A", "TOOL-Z");
    ASSERT_TRUE(WriteBytes(folder.File("other.dpg"), other));
    // The program still holds the steps of the good translation, so the zero opcodes below show
    // that a failed translation clears it.
    EXPECT_EQ(ReadSimulationProgram(folder.File("other.dpg"), *program), 33);
    EXPECT_EQ(prompts.texts.size(), 1);
    EXPECT_EQ(program->Steps[0].Opcode, 0);
    EXPECT_EQ(program->Steps[1].Opcode, 0);

    // A wrong first line, a missing file: -1 and no translation.
    QByteArray wrong = bytes;
    wrong.replace("<SP_Program_Header>", "<SP_Program_Headers>");
    ASSERT_TRUE(WriteBytes(folder.File("wrong.dpg"), wrong));
    EXPECT_EQ(ReadSimulationProgram(folder.File("wrong.dpg"), *program), -1);
    EXPECT_EQ(ReadSimulationProgram(folder.File("none.dpg"), *program), -1);
    // The count is still 1: neither -1 case showed a message.
    EXPECT_EQ(prompts.texts.size(), 1);
    ProgramPrompterSeam() = old;
}

TEST(SimulationProgramFiles, TableTakesTheFirst512Bytes)
{
    TempProgramFolder folder;
    // Multiples of 7 repeat only after 256 bytes, so data read from a wrong offset would not
    // match.
    QByteArray bytes(600, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    ASSERT_TRUE(WriteBytes(folder.File("long.dpt"), bytes));
    ASSERT_TRUE(WriteBytes(folder.File("short.dpt"), bytes.left(511)));
    STPROGTABLE table;
    std::memset(&table, 0xEE, sizeof table);
    ASSERT_TRUE(ReadSimulationTable(folder.File("long.dpt"), table));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&table), 512), bytes.left(512));
    std::memset(&table, 0xEE, sizeof table);
    // A short file is refused, but its 511 bytes are already in the table and only the last byte
    // keeps the fill. Unlike LoadWaveFile, a failed read does not leave the target as it was.
    EXPECT_FALSE(ReadSimulationTable(folder.File("short.dpt"), table));
    const QByteArray got(reinterpret_cast<const char *>(&table), 512);
    EXPECT_EQ(got.left(511), bytes.left(511));
    EXPECT_EQ(uint8_t(got[511]), 0xEE);
    EXPECT_FALSE(ReadSimulationTable(folder.File("none.dpt"), table));
}

TEST(SimulationViews, EveryKthSampleInFourViews)
{
    auto result = std::make_unique<STSIMRESULT>();
    std::memset(static_cast<void *>(result.get()), 0, sizeof *result);
    result->Count = 10;
    for (int i = 0; i < 10; ++i)
        result->Samples[i] = STSIMSAMPLE {float(100 + i), float(0.5 * i), float(20 * i)};
    struct Case {
        int view, interval;
        std::vector<int> samples;
    };
    // An interval of 0 or less draws every sample, and one beyond the count still draws sample 0.
    const Case cases[] = {
        {0, 3, {0, 3, 6, 9}}, {0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {1, -4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2, 4, {0, 4, 8}},    {3, 10, {0}},                           {3, 1000, {0}},
    };
    for (const Case &c : cases) {
        const std::vector<QPointF> p = SimulationViewPoints(*result, c.view, c.interval);
        ASSERT_EQ(p.size(), c.samples.size()) << c.view << " " << c.interval;
        for (size_t j = 0; j < p.size(); ++j) {
            const STSIMSAMPLE &s = result->Samples[c.samples[j]];
            // Views 0 and 2 run over the stroke, 1 and 3 over the sample's index. The first two
            // show the load, the last two the speed.
            const double x = c.view == 0 || c.view == 2 ? s.Stroke : c.samples[j];
            const double y = c.view <= 1 ? s.Load : s.Speed;
            EXPECT_EQ(p[j], QPointF(x, y)) << c.view << " " << j;
        }
    }
    EXPECT_TRUE(SimulationViewPoints(*result, 4, 1).empty());
    result->Count = 20000;      // a damaged count draws no more than the record holds
    EXPECT_EQ(SimulationViewPoints(*result, 0, 1).size(), size_t(SIM_MAX_SAMPLES));
    // A negative count has to give no points, not wrap to a huge unsigned size.
    result->Count = -1;
    EXPECT_TRUE(SimulationViewPoints(*result, 0, 1).empty());
}

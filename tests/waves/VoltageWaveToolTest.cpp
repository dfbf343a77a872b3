// The voltage wave tool's logic without a screen: scale, discharge, capacity, files, the plot's
// geometry and the print-out's positions.
#include "VoltageWaveTool.h"

#include "DateText.h"
#include "FakePrintSurface.h"
#include "PrintLayout.h"
#include "TempFolder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {
std::unique_ptr<STVOLTAGEWAVE> Wave(int step, std::vector<float> samples)
{
    auto w = std::make_unique<STVOLTAGEWAVE>();
    std::memset(w.get(), 0, sizeof *w);
    w->Head[0] = uint16_t(step);
    w->Head[1] = uint16_t(samples.size());
    std::copy(samples.begin(), samples.end(), w->Samples);
    return w;
}

// n samples rising linearly from lo to hi.
std::vector<float> Ramp(int n, float lo, float hi)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = lo + (hi - lo) * float(i) / float(std::max(n - 1, 1));
    if (n > 0)
        v[size_t(n - 1)] = hi;      // exactly: the scale tables meet their ends
    return v;
}

// hold samples at v0, then v0·e^(−t/tau) at step ms.
std::vector<float> Discharge(int n, int hold, float v0, double tauMs, int step)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = i <= hold ? v0 : float(v0 * std::exp(-(i - hold) * step / tauMs));
    return v;
}

struct Recorder : IVoltagePrintPage {
    struct L {
        uint32_t colour;
        bool dotted;
        int x1, y1, x2, y2;
    };
    struct T {
        int x, y;
        QString text;
    };
    std::vector<L> lines;
    std::vector<std::vector<TPlotPoint>> polylines;
    std::vector<uint32_t> polylineColours;
    std::vector<T> texts;
    void Line(uint32_t c, bool d, int x1, int y1, int x2, int y2) override { lines.push_back({c, d, x1, y1, x2, y2}); }
    void Polyline(uint32_t c, const std::vector<TPlotPoint> &p) override
    {
        polylines.push_back(p);
        polylineColours.push_back(c);
    }
    int dpi = 600;
    int PageWidth() override { return 4800; }
    int Dpi() override { return dpi; }
    int TextWidth(const QString &t) override { return 10 * int(t.size()); }
    int TextHeight() override { return 50; }
    void Text(int x, int y, const QString &t) override { texts.push_back({x, y, t}); }
};

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}
}

TEST(VoltageScale, AutoDataAndManual)
{
    using namespace VoltageWaveTool;
    FVWAVESETTING manual = DefaultSetting();
    TVoltageScale s;

    // −3.1..18 V: span 24 with one quarter below zero; 400 samples at 2 ms: 0..800.
    auto w = Wave(2, Ramp(400, -3.1f, 18.0f));
    ASSERT_TRUE(ComputeScale(*w, VWAVE_SCALE_AUTO, manual, s));
    EXPECT_FLOAT_EQ(s.VoltMin, -6.0f);
    EXPECT_FLOAT_EQ(s.VoltMax, 18.0f);
    EXPECT_FLOAT_EQ(s.TimeMin, 0.0f);
    EXPECT_FLOAT_EQ(s.TimeMax, 800.0f);
    const char *volts[5] = {"-6.00", "0.00", "6.00", "12.00", "18.00"};
    const char *times[5] = {"0.00", "200.00", "400.00", "600.00", "800.00"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(LabelText(s.VoltLabel[i]), QLatin1String(volts[i])) << i;
        EXPECT_EQ(LabelText(s.TimeLabel[i]), QLatin1String(times[i])) << i;
    }

    // "Data" keeps the samples' own range.
    ASSERT_TRUE(ComputeScale(*w, VWAVE_SCALE_DATA, manual, s));
    EXPECT_FLOAT_EQ(s.VoltMin, -3.1f);
    EXPECT_FLOAT_EQ(s.VoltMax, 18.0f);

    // Equal samples under "Data", an all-zero manual scale, no samples, a time step of 0: nothing drawn.
    auto flat = Wave(1, std::vector<float>(50, 5.0f));
    EXPECT_FALSE(ComputeScale(*flat, VWAVE_SCALE_DATA, manual, s));
    EXPECT_FALSE(ComputeScale(*w, VWAVE_SCALE_MANUAL, manual, s));
    EXPECT_FALSE(ComputeScale(*Wave(2, {}), VWAVE_SCALE_AUTO, manual, s));
    EXPECT_FALSE(ComputeScale(*Wave(0, Ramp(10, 0, 1)), VWAVE_SCALE_DATA, manual, s));
    // A sample no finite range can hold draws nothing either.
    EXPECT_FALSE(ComputeScale(*Wave(1, {1.0f, INFINITY}), VWAVE_SCALE_DATA, manual, s));

    // Manual values are used as they are, whatever the wave.
    manual.VoltMin = -50;
    manual.VoltMax = 150;
    manual.TimeMin = 100;
    manual.TimeMax = 500;
    ASSERT_TRUE(ComputeScale(*flat, VWAVE_SCALE_MANUAL, manual, s));
    EXPECT_FLOAT_EQ(s.VoltLabel[1], 0.0f);
    EXPECT_FLOAT_EQ(s.VoltLabel[4], 150.0f);
    EXPECT_FLOAT_EQ(s.TimeLabel[0], 100.0f);
    EXPECT_FLOAT_EQ(s.TimeLabel[2], 300.0f);
}

TEST(VoltageScale, RoundScaleKeepsZeroOnAGridLine)
{
    struct Case {
        float lo, hi, wantLo, wantHi;
    };
    const Case cases[] = {
        {0.0f, 800.0f, 0.0f, 800.0f},       // an exact span
        {-3.1f, 18.0f, -6.0f, 18.0f},
        {-10.0f, -2.0f, -12.0f, 0.0f},      // all below zero: zero on the top line
        {-0.05f, 0.3f, -0.1f, 0.3f},        // the smallest span, 0.4
        {47.0f, 49.5f, 0.0f, 60.0f},        // a narrow band far from zero still starts at zero
        {0.0f, 500000.0f, 0.0f, 500000.0f}, // beyond the table: as it was
    };
    for (const Case &c : cases) {
        float lo = c.lo, hi = c.hi;
        VoltageWaveTool::RoundScale(lo, hi);
        EXPECT_FLOAT_EQ(lo, c.wantLo) << c.lo << ".." << c.hi;
        EXPECT_FLOAT_EQ(hi, c.wantHi) << c.lo << ".." << c.hi;
    }
}

TEST(VoltageDischarge, StartEndAndWhatIsNoDischarge)
{
    using VoltageWaveTool::FindDischarge;
    STDISCHARGE d;
    // Ten samples cannot hold a start with ten successors; a rising wave has no start.
    EXPECT_FALSE(FindDischarge(*Wave(1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}), d));
    EXPECT_FALSE(FindDischarge(*Wave(1, Ramp(200, 0, 50)), d));
    // A start but nothing falls below its threshold.
    EXPECT_FALSE(FindDischarge(*Wave(1, {10, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}), d));

    // A plateau moves the start to its last sample; 10.9 V × 0.37 = 4.03 truncates to 4.
    auto w = Wave(2, {10.9f, 10.9f, 10.9f, 9, 8, 7, 6, 5, 4.5f, 4.2f, 4.0f, 4.0f, 3.99f, 3});
    ASSERT_TRUE(FindDischarge(*w, d));
    EXPECT_EQ(d.StartIndex, 2);
    EXPECT_FLOAT_EQ(d.StartValue, 10.9f);
    EXPECT_EQ(d.EndIndex, 12);
    EXPECT_FLOAT_EQ(d.EndValue, 3.99f);
    EXPECT_EQ(d.TimeStep, 2);

    // 100 V: the end is the first sample below 37 V, not 36 V.
    auto rc = Wave(1, Discharge(4000, 100, 100.0f, 1000.0, 1));
    ASSERT_TRUE(FindDischarge(*rc, d));
    EXPECT_EQ(d.StartIndex, 100);
    EXPECT_LT(d.EndValue, 37.0f);
    EXPECT_GE(rc->Samples[d.EndIndex - 1], 37.0f);

    // A count beyond the record's 4,000 samples is searched only up to them.
    rc->Head[1] = 60000;
    EXPECT_TRUE(FindDischarge(*rc, d));
}

TEST(VoltageDischarge, CapacityText)
{
    STDISCHARGE d {};
    d.StartIndex = 100;
    d.EndIndex = 600;
    d.TimeStep = 2;
    struct Case {
        const char *ohms;
        const char *want;
    };
    const Case cases[] = {
        {"1000", "1000.00"}, {" 2000 ", "500.00"}, {"3", "333333.33"},
        {"0", ""}, {"abc", ""}, {"", ""}, {"1e400", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VoltageWaveTool::CapacityText(d, QLatin1String(c.ohms)), QLatin1String(c.want)) << c.ohms;
}

TEST(VoltageFiles, WaveFilesAreTakenWholeOrNotAtAll)
{
    TempProgramFolder folder;
    auto image = Wave(3, Ramp(100, 1, 2));
    const QByteArray whole(reinterpret_cast<const char *>(image.get()), VoltageWaveTool::kFileBytes);
    QByteArray over4000 = whole;
    const uint16_t count = 4001;
    std::memcpy(over4000.data() + 2, &count, 2);
    struct Case {
        const char *name;
        QByteArray bytes;
        bool read;
    };
    const Case cases[] = {
        {"short.dvd", whole.left(16015), false},
        {"exact.dvd", whole, true},
        {"longer.dvd", whole + QByteArray(84, '\x7f'), true},
        {"count4001.dvd", over4000, false},
    };
    for (const Case &c : cases) {
        const QString path = folder.File(QLatin1String(c.name));
        WriteBytes(path, c.bytes);
        auto held = Wave(7, {5, 6, 7});
        EXPECT_EQ(VoltageWaveTool::ReadWaveFile(path, *held), c.read) << c.name;
        if (c.read)
            EXPECT_EQ(std::memcmp(held.get(), image.get(), sizeof *held), 0) << c.name;
        else
            EXPECT_EQ(held->Head[0], 7) << c.name << ": the held wave must stay";
    }
    EXPECT_FALSE(VoltageWaveTool::ReadWaveFile(folder.File(QStringLiteral("missing.dvd")), *image));

    // Save writes the whole record, replacing a longer file.
    const QString saved = folder.File(QStringLiteral("longer.dvd"));
    ASSERT_TRUE(VoltageWaveTool::WriteWaveFile(saved, *image));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), whole);
    EXPECT_FALSE(VoltageWaveTool::WriteWaveFile(folder.File(QStringLiteral("no/such/dir/x.dvd")), *image));
}

TEST(VoltageFiles, SettingFileShortGivesARedLine)
{
    TempProgramFolder folder;
    const QString path = VoltageWaveTool::SettingPath();
    FVWAVESETTING s {};
    EXPECT_FALSE(VoltageWaveTool::LoadSetting(path, s));
    EXPECT_EQ(s.LineColour, 255);

    FVWAVESETTING mine {0x00123456, -1, 2, 3, 4};
    ASSERT_TRUE(VoltageWaveTool::SaveSetting(path, mine));
    EXPECT_EQ(QFileInfo(path).size(), 20);
    ASSERT_TRUE(VoltageWaveTool::LoadSetting(path, s));
    EXPECT_EQ(std::memcmp(&s, &mine, sizeof s), 0);

    WriteBytes(path, QByteArray(19, '\x11'));
    EXPECT_FALSE(VoltageWaveTool::LoadSetting(path, s));
    EXPECT_EQ(s.LineColour, 255);
    EXPECT_EQ(s.VoltMin, 0.0f);
    EXPECT_EQ(s.TimeMax, 0.0f);
}

TEST(VoltagePlot, GridAndWavePointsInTheImage)
{
    using namespace VoltageWaveTool;
    const TPlotRect r {0, 0, kImageWidth, kImageHeight};
    Recorder grid;
    DrawGrid(grid, kGridColour, r);
    ASSERT_EQ(grid.lines.size(), 8u);
    // Horizontal at 0, 80, 160, 240; vertical at 601, 450 (451.5 − 1), 300, 149 (150.5 − 1).
    const int ys[4] = {0, 80, 160, 240}, xs[4] = {601, 450, 300, 149};
    for (int i = 0; i < 4; ++i) {
        const auto &h = grid.lines[size_t(2 * i)], &v = grid.lines[size_t(2 * i + 1)];
        EXPECT_TRUE(h.dotted && v.dotted);
        EXPECT_EQ(h.colour, kGridColour);
        EXPECT_EQ((std::array<int, 4> {h.x1, h.y1, h.x2, h.y2}), (std::array<int, 4> {0, ys[i], 602, ys[i]})) << i;
        EXPECT_EQ((std::array<int, 4> {v.x1, v.y1, v.x2, v.y2}), (std::array<int, 4> {xs[i], 0, xs[i], 320})) << i;
    }

    // 400 samples at 2 ms falling from 18 V to −6 V under "Auto" (0..800 ms, −6..18 V).
    auto w = Wave(2, Ramp(400, 18.0f, -6.0f));
    TVoltageScale s;
    ASSERT_TRUE(ComputeScale(*w, VWAVE_SCALE_AUTO, DefaultSetting(), s));
    Recorder plot;
    STDISCHARGE d;
    DrawWave(plot, *w, s, r, 0x000000FF, kCrossColour, d);
    ASSERT_EQ(plot.polylines.size(), 1u);
    const auto &p = plot.polylines[0];
    ASSERT_EQ(p.size(), 400u);
    EXPECT_EQ(p.front(), (TPlotPoint {0, 0}));
    // x = 798 × 602 / 800 = 600.5, y = 24 × 320 / 24 = 320.
    EXPECT_EQ(p.back(), (TPlotPoint {600, 320}));
    EXPECT_EQ(plot.polylineColours[0], 0x000000FFu);

    // A discharge draws the cross at its end: 100 V falling with τ = 100 ms, 1 ms steps.
    auto rc = Wave(1, Discharge(1000, 100, 100.0f, 100.0, 1));
    ASSERT_TRUE(ComputeScale(*rc, VWAVE_SCALE_AUTO, DefaultSetting(), s));
    Recorder cross;
    ASSERT_TRUE(DrawWave(cross, *rc, s, r, 255, kCrossColour, d));
    ASSERT_EQ(cross.lines.size(), 2u);
    const int x = int(double(d.EndIndex) * 602 / s.TimeRange);
    const int y = int((double(s.VoltMax) - d.EndValue) * 320 / s.VoltRange);
    EXPECT_EQ((std::array<int, 4> {cross.lines[0].x1, cross.lines[0].y1, cross.lines[0].x2, cross.lines[0].y2}),
              (std::array<int, 4> {x, 0, x, 320}));
    EXPECT_EQ((std::array<int, 4> {cross.lines[1].x1, cross.lines[1].y1, cross.lines[1].x2, cross.lines[1].y2}),
              (std::array<int, 4> {0, y, 602, y}));
    EXPECT_EQ(cross.lines[0].colour, kCrossColour);
    EXPECT_FALSE(cross.lines[0].dotted);
}

TEST(VoltagePlot, ATinyManualScaleStaysInsideThePainterRange)
{
    using namespace VoltageWaveTool;
    FVWAVESETTING m = DefaultSetting();
    m.VoltMin = 0;
    m.VoltMax = 1e-30f;
    m.TimeMin = 0;
    m.TimeMax = 1e-30f;
    auto w = Wave(1, {-400.0f, 400.0f, NAN, 5.0f});
    TVoltageScale s;
    ASSERT_TRUE(ComputeScale(*w, VWAVE_SCALE_MANUAL, m, s));
    for (const TPlotPoint &p : WavePoints(*w, s, TPlotRect {0, 0, 602, 320})) {
        EXPECT_LE(std::abs(p.X), 1000000);
        EXPECT_LE(std::abs(p.Y), 1000000);
    }
}

TEST(VoltagePrint, FrameLabelsAndWaveInPlace)
{
    using namespace VoltageWaveTool;
    TempProgramFolder folder;
    FakePrintSurface surface;
    TPrintLayout layout(surface);
    Recorder page;
    auto w = Wave(2, Ramp(400, -3.1f, 18.0f));
    FVWAVESETTING setting = DefaultSetting();
    setting.LineColour = 0x00FF0000;
    TVoltagePrintTexts texts;
    const char *ys[5] = {"-6.00", "0.00", "6.00", "12.00", "18.00"};
    for (int i = 0; i < 5; ++i) {
        texts.Ys[i] = QLatin1String(ys[i]);
        texts.Xs[i] = QString::number(200 * i);
    }
    texts.Unit = QStringLiteral("03");
    texts.Date = QStringLiteral("2026/12/17 10:30");
    texts.PrintDate = QStringLiteral("2026/12/17");
    ASSERT_TRUE(PrintWave(layout, page, *w, VWAVE_SCALE_AUTO, setting, texts));

    EXPECT_EQ(surface.title, QStringLiteral("Voltage wave"));
    EXPECT_EQ(surface.orientation, 0);
    EXPECT_TRUE(surface.ended);
    EXPECT_EQ(surface.page, 1);
    // Frame: 360, 450 to page width − 200, 3450, in black; then the dotted grid inside.
    ASSERT_GE(page.lines.size(), 12u);
    EXPECT_EQ((std::array<int, 4> {page.lines[0].x1, page.lines[0].y1, page.lines[0].x2, page.lines[0].y2}),
              (std::array<int, 4> {360, 450, 4600, 450}));
    EXPECT_EQ(page.lines[2].y1, 3450);
    EXPECT_FALSE(page.lines[0].dotted);
    EXPECT_TRUE(page.lines[4].dotted);
    EXPECT_EQ(page.lines[4].colour, kBlack);
    // Voltage labels right of x = 340, top label at the frame's top, middle ones centred on their
    // lines (rows of 750), the bottom one above the bottom edge. Time labels centred under the frame.
    ASSERT_EQ(page.texts.size(), 10u);
    struct Want {
        const char *text;
        int x, y;
    };
    const Want want[10] = {
        {"18.00", 290, 450}, {"12.00", 290, 1175}, {"6.00", 300, 1925}, {"0.00", 300, 2675}, {"-6.00", 290, 3400},
        {"0", 355, 3470},    {"200", 1405, 3470},  {"400", 2465, 3470}, {"600", 3525, 3470}, {"800", 4585, 3470},
    };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(page.texts[size_t(i)].text, QLatin1String(want[i].text)) << i;
        EXPECT_EQ(page.texts[size_t(i)].x, want[i].x) << want[i].text;
        EXPECT_EQ(page.texts[size_t(i)].y, want[i].y) << want[i].text;
    }
    // The wave in the frame in the settings' line colour.
    ASSERT_EQ(page.polylines.size(), 1u);
    EXPECT_EQ(page.polylineColours[0], 0x00FF0000u);
    EXPECT_EQ(page.polylines[0].front().X, 360);
    EXPECT_EQ(page.polylines[0].front().Y, 450 + 2637);     // 21.1 V below the top × 125
    // SP No. and the date below it, as columns of the line printer.
    QStringList printed;
    for (const auto &t : surface.texts)
        printed << t.text;
    EXPECT_TRUE(printed.contains(QStringLiteral("The printing date : 2026/12/17")));
    const int sp = int(printed.indexOf(QStringLiteral("SP No.:")));
    ASSERT_GE(sp, 0);
    EXPECT_EQ(printed.value(sp + 1), QStringLiteral("03"));
    EXPECT_EQ(printed.value(sp + 2), QStringLiteral("Data creation date:"));
    EXPECT_EQ(printed.value(sp + 3), QStringLiteral("2026/12/17 10:30"));
    EXPECT_GT(surface.texts[sp + 2].y, surface.texts[sp].y);
    EXPECT_EQ(surface.texts[sp + 3].x - surface.texts[sp + 2].x, layout.ColumnWidth());
    EXPECT_EQ(layout.Columns(), 5);

    // A 1,200 dpi printer (a PDF) gets the same page: the positions are those of 600 dpi.
    const TPlotRect fine = PrintFrame(9600, 1200);
    EXPECT_EQ((std::array<int, 4> {fine.Left, fine.Top, fine.Right, fine.Bottom}),
              (std::array<int, 4> {720, 900, 9200, 6900}));

    // A scale that fails prints nothing, not even the document.
    FakePrintSurface none;
    TPrintLayout noneLayout(none);
    Recorder nonePage;
    EXPECT_FALSE(PrintWave(noneLayout, nonePage, *Wave(2, {}), VWAVE_SCALE_AUTO, setting, texts));
    EXPECT_FALSE(none.begun);
    EXPECT_TRUE(nonePage.lines.empty());
}

TEST(VoltageDate, RecordingDateFromTheHeader)
{
    auto w = Wave(1, {1, 2});
    // 2026-12-17 13:45:30: yy·mm, dd·hour code (13 h -> 0x21), mi·ss.
    w->Head[2] = 0x2612;
    w->Head[3] = 0x1721;
    w->Head[4] = 0x4530;
    DateTextFormat f;
    EXPECT_EQ(VoltageWaveTool::DateText(*w, f), QStringLiteral("2026/12/17 13:45"));
}

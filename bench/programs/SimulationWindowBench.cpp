// The simulation windows' own work: "Make Wave"'s curve of 1,000 points through 10 reference waves
// of 1,000 samples (target < 100 ms), beside a plain pass that only reads every sample once; and
// 10,000 samples of a run drawn in the simulation window offscreen, beside a bare QCustomPlot of the
// same size drawing the same points with circle marks (target: ratio at most 1.2). Medians of
// rounds taken in turns (the machine is shared).
#include "Chart.h"
#include "ProgramFolder.h"
#include "SimulationFiles.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCSimulate.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "qcustomplot.h"

namespace {
constexpr int kRounds = 30;

// Sorts its own copy. With the 30 rounds used here it returns index 15, the upper of the two
// middle values, not their mean.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void MakeRecord(STSIMULATE &r)
{
    // Clears the whole record, so every field not set below is zero.
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    r.DataCount = 1000;
    r.Waves.Count = REFERENCE_WAVE_MAX;
    for (int i = 0; i < REFERENCE_WAVE_MAX; ++i) {
        VMKWAVE &w = r.Waves.Wave[i].Wave;
        w.SampleCount = WAVE_SAMPLE_MAX;
        for (int k = 0; k < WAVE_SAMPLE_MAX; ++k) {
            // Each wave spans 30 units of stroke and starts 0.1 further on than the one before, so
            // wave 0 covers 0..30 and wave 9 covers 0.9..30.9. The waves overlap without sharing
            // the same sample positions.
            const float x = 30.0f * float(k) / float(WAVE_SAMPLE_MAX - 1) + 0.1f * float(i);
            w.Stroke[k] = x;
            // No load up to a stroke of 10, then 12 per unit with a ripple of at most 0.3: a
            // stroke of 20 gives about 120. The ripple is shifted by the wave index, so the waves
            // differ in load too.
            w.Load[k] = x < 10 ? 0.0f : 12.0f * (x - 10) + 0.3f * std::sin(float(k + i));
        }
    }
}

void FillResult(STSIMRESULT &result)
{
    result.Count = SIM_MAX_SAMPLES;
    for (int i = 0; i < SIM_MAX_SAMPLES; ++i) {
        const float t = float(i) / float(SIM_MAX_SAMPLES - 1);
        // Fields go in the order speed, stroke, load, with t running from 0 to 1. Halfway through,
        // the sample is 5, 20 and 80; the last one is 0, 40 and 280.
        result.Samples[i] = STSIMSAMPLE {10.0f * (1 - t), 40.0f * t, t < 0.3f ? 0.0f : 400.0f * (t - 0.3f)};
    }
}
}

int main(int argc, char **argv)
{
    // Must run before QApplication, which loads the platform plugin in its constructor. A platform
    // already set in the environment is kept, so the drawing can also be timed on a real screen.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    SystemData = new TSystemData;

    // ---- the curve through the reference waves ----
    auto record = std::make_unique<STSIMULATE>();
    MakeRecord(*record);
    std::vector<double> curveMs, plainMs;
    QElapsedTimer t;
    // Takes in a value from both loops and is printed at the end, so the compiler can't drop the
    // plain pass as unused work.
    double sink = 0;
    size_t points = 0;
    for (int r = 0; r < kRounds; ++r) {
        // The curve and the plain pass alternate within a round, so a slow spell of the machine
        // falls on both medians and not on one.
        t.start();
        const TSimSeries s = DrawWaves(*record, 1000, TSimDrawMode::Generated);
        curveMs.push_back(t.nsecsElapsed() / 1e6);
        points = s[kSimCurveSeries].size();
        sink += s[kSimCurveSeries].back().y();
        t.start();
        for (int i = 0; i < REFERENCE_WAVE_MAX; ++i)
            for (int k = 0; k < WAVE_SAMPLE_MAX; ++k)
                sink += record->Waves.Wave[i].Wave.Load[k] * record->Waves.Wave[i].Wave.Stroke[k];
        plainMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double curve = Median(curveMs), plain = Median(plainMs);
    std::printf("Make Wave: curve of %zu points through 10 waves of 1,000 samples: %.2f ms (target < 100);"
                " one pass over the samples %.3f ms, ratio %.0f\n",
                points, curve, plain, plain > 0 ? curve / plain : 0.0);

    // ---- 10,000 samples in the simulation window ----
    auto *w = new TCSimulate(nullptr);
    // Showing the window and handling its events lets the layout settle before the chart's size is
    // copied to the bare plot.
    w->show();
    QApplication::processEvents();
    auto result = std::make_unique<STSIMRESULT>();
    FillResult(*result);
    QCustomPlot bare;
    bare.resize(w->Chart_->size());
    bare.setBackground(QBrush(Qt::black));
    bare.setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    for (QCPAxis *a : {bare.xAxis, bare.yAxis}) {
        // Picks the matching axis of the window's chart. With the same labels and number formats,
        // both plots do similar text work and the ratio is about the drawing.
        const QCPAxis *o = a == bare.xAxis ? w->Chart_->xAxis : w->Chart_->yAxis;
        a->setLabel(o->label());
        a->setNumberFormat(o->numberFormat());
        a->setNumberPrecision(o->numberPrecision());
    }
    // The plot behind the axes takes ownership of the curve, so it isn't deleted here.
    auto *curveLine = new QCPCurve(bare.xAxis, bare.yAxis);
    curveLine->setAntialiased(false);
    curveLine->setPen(QPen(Qt::green, 0));
    // The mark size is read from the window's own series, because the size of 10,000 circles
    // weighs heavily on the drawing time.
    curveLine->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(Qt::green), QColor(Qt::green),
                                               w->Series_WaveLine_->MarkSize()));
    bare.legend->setVisible(true);
    bare.show();
    const auto oursRound = [&] {
        w->DrawResult(*result);
        // An immediate refresh repaints within the call. A queued one would leave the painting to
        // the event loop, outside the timed stretch.
        w->Chart_->replot(QCustomPlot::rpImmediateRefresh);
    };
    const auto bareRound = [&] {
        // Turning the samples into points is part of the timed round, so the bare plot also starts
        // from the raw result.
        const std::vector<QPointF> p = SimulationViewPoints(*result, 0, 1);
        QVector<QCPCurveData> data(int(p.size()));
        for (int i = 0; i < data.size(); ++i)
            data[i] = QCPCurveData(i, p[size_t(i)].x(), p[size_t(i)].y());
        // The true says the data is already sorted, which holds because the loop uses the rising
        // index as the curve parameter. Other parameters would need sorting first.
        curveLine->data()->set(data, true);
        bare.rescaleAxes();
        bare.replot(QCustomPlot::rpImmediateRefresh);
    };
    // Three untimed rounds of each let caches and first-time allocations settle before measuring.
    for (int r = 0; r < 3; ++r) {
        oursRound();
        bareRound();
    }
    std::vector<double> oursMs, bareMs;
    for (int r = 0; r < kRounds; ++r) {
        t.start();
        oursRound();
        oursMs.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        bareRound();
        bareMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double ours = Median(oursMs), plainDraw = Median(bareMs);
    std::printf("Simulation: 10,000 samples drawn (%dx%d): ours %.2f ms, bare QCustomPlot %.2f ms, ratio %.2f"
                " (target <= 1.2)\n",
                w->Chart_->width(), w->Chart_->height(), ours, plainDraw, ours / plainDraw);
    std::printf("(checksum %.1f)\n", sink);
    // The window goes before SystemData, so the global still exists while the window is torn down.
    delete w;
    delete SystemData;
    SystemData = nullptr;
    return 0;
}

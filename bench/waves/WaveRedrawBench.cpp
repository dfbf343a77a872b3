// A redraw of the waveform window's pages with 32 waves of 1,000 samples on every chart, offscreen,
// beside bare QCustomPlot charts of the same size and look (axis titles, label format, grid pen,
// back colour) drawing the same curves (set the data, fit the axes, paint). Prints the median
// milliseconds per chart for both and their ratio, per page (target: under 10 ms a chart, ratio at
// most 1.2).
#include "Chart.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCWave.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "qcustomplot.h"

namespace {
constexpr int kRounds = 60;

void MakeWave(VMKWAVE &w, int slot)
{
    std::memset(static_cast<void *>(&w), 0, sizeof w);
    w.Nume.Spindle = slot % 30 + 1;
    w.SampleCount = WAVE_SAMPLE_MAX;
    w.SamplingInterval = 1;
    const float peak = 10.0f + float(slot) * 0.3f;
    for (int i = 0; i < WAVE_SAMPLE_MAX; ++i) {
        const float t = float(i) / float(WAVE_SAMPLE_MAX - 1);
        w.Stroke[i] = 45.0f * t;
        w.Load[i] = peak * t * t + 0.05f * std::sin(float(i) * 0.7f);
        w.Exp1[i] = 5.0f * std::sin(6.283f * t);
        w.Exp2[i] = 2.5f * t;
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The same curves on a bare QCustomPlot: what drawing them costs without our layer.
struct BarePlot {
    QCustomPlot plot;
    std::vector<QCPCurve *> curves;
    explicit BarePlot(TChart &look)
    {
        plot.resize(look.size());
        for (QCPAxis *a : {plot.xAxis, plot.yAxis}) {
            const QCPAxis *o = a == plot.xAxis ? look.xAxis : look.yAxis;
            a->setLabel(o->label());
            a->setNumberFormat(o->numberFormat());
            a->setNumberPrecision(o->numberPrecision());
            a->grid()->setPen(o->grid()->pen());
        }
        plot.setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
        plot.setBackground(QBrush(Qt::black));
        for (int s = 0; s < WAVE_SLOT_COUNT; ++s) {
            auto *c = new QCPCurve(plot.xAxis, plot.yAxis);
            c->setAntialiased(false);
            c->setPen(QPen(QColor::fromHsv(s * 11, 200, 255), 0));
            curves.push_back(c);
        }
        plot.show();
    }
    void Draw(const VMKWAVE *waves, int xChannel, int yChannel)
    {
        QVector<QCPCurveData> data;
        for (int s = 0; s < WAVE_SLOT_COUNT; ++s) {
            const VMKWAVE &w = waves[s];
            data.resize(w.SampleCount);
            for (int i = 0; i < w.SampleCount; ++i)
                data[i] = QCPCurveData(i, WaveChannelValue(w, xChannel, i), WaveChannelValue(w, yChannel, i));
            curves[s]->data()->set(data, true);
        }
        plot.rescaleAxes();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
};
}

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    SystemData = new TSystemData;

    TCWave *w = TCWave::CreateWithMode(nullptr, 1);
    w->resize(1400, 1000);
    w->show();
    QApplication::processEvents();
    auto waves = std::make_unique<VMKWAVE[]>(WAVE_SLOT_COUNT);
    for (int s = 0; s < WAVE_SLOT_COUNT; ++s)
        MakeWave(waves[s], s);
    w->LoadWaves(waves.get(), WAVE_LOAD_REPLACE, nullptr);
    w->LoadWaves(waves.get() + WAVE_SLOT_REF1, WAVE_LOAD_REFERENCE, nullptr);
    for (int c = 1; c <= WAVE_CHART_COUNT; ++c)
        w->KindBox(c)->setCurrentIndex(c == 1 ? 1 : (c + 1) % WAVE_KIND_COUNT);

    std::printf("waveform window redraw, 32 curves of 1,000 samples per chart, median of %d rounds\n", kRounds);
    double worst = 0, worstRatio = 0;
    for (int page = 0; page < 3; ++page) {
        w->PageControl1_->setCurrentIndex(page);
        QApplication::processEvents();
        const int first = PageFirstChart(page), n = PageChartCount(page);
        std::vector<std::unique_ptr<BarePlot>> bare;
        for (int c = first; c < first + n; ++c)
            bare.push_back(std::make_unique<BarePlot>(*w->Chart(c)));
        // A round of ours: the window's redraw (plan, series, axes) and the paint it asks for.
        const auto oursRound = [&] {
            w->DrawCharts(0);
            for (int c = first; c < first + n; ++c)
                w->Chart(c)->replot(QCustomPlot::rpImmediateRefresh);
        };
        const auto bareRound = [&] {
            for (int i = 0; i < n; ++i) {
                const TGraphKind &g = GraphKind(w->KindBox(first + i)->currentIndex());
                bare[size_t(i)]->Draw(w->Slots().Slot, g.XChannel, g.YChannel);
            }
        };
        for (int r = 0; r < 3; ++r) {
            oursRound();
            bareRound();
        }
        // Rounds taken in turns, each timed alone; the medians are compared (the machine is shared).
        std::vector<double> oursMs, bareMs;
        QElapsedTimer t;
        for (int r = 0; r < kRounds; ++r) {
            t.start();
            oursRound();
            oursMs.push_back(t.nsecsElapsed() / 1e6 / n);
            t.start();
            bareRound();
            bareMs.push_back(t.nsecsElapsed() / 1e6 / n);
        }
        QApplication::processEvents();
        const double ours = Median(oursMs), plain = Median(bareMs);
        const QSize size = w->Chart(first)->size();
        std::printf("  page %d (%d chart%s of %dx%d): ours %6.2f ms/chart, bare QCustomPlot %6.2f ms/chart, ratio %.2f\n",
                    page, n, n > 1 ? "s" : "", size.width(), size.height(), ours, plain, ours / plain);
        worst = std::max(worst, ours);
        worstRatio = std::max(worstRatio, ours / plain);
    }
    std::printf("  worst: %.2f ms/chart (target < 10), ratio %.2f (target <= 1.2)\n", worst, worstRatio);
    delete w;
    delete SystemData;
    SystemData = nullptr;
    return 0;
}

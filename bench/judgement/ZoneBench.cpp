// The zone editor's costs. Prints:
//   - GenerateZone with 64 points over 10 reference waves of 1,000 samples (median; target < 5 ms);
//   - a redraw of the editor (10 waves of 1,000 samples, the zone, markers; draw and paint)
//     beside a bare QCustomPlot of the same size drawing the same 14 curves, markers included
//     (medians; target < 20 ms, ratio at most 1.2);
//   - ReadZoneDirectory of one unit while the line's receive thread collects units 1..8
//     pressing every 300 ms (median and worst; target < 50 ms).
#include "Chart.h"
#include "DataManager.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ReceiveThread.h"
#include "SendPolicy.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCZone.h"
#include "WinComms.h"
#include "ZoneData.h"

#include <QApplication>
#include <QPushButton>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "qcustomplot.h"

namespace {

// Sorts its own copy and takes the upper middle value of an even count: index 100 of 200
// generations, index 30 of 60 redraws. An empty list gives 0.0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Fills only the reference waves and their count; the callers set the point count and stroke range
// themselves before they generate a zone.
void FillWaves(STZONEDATA &r)
{
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        VMKWAVE &w = r.RefWaves.Wave[k].Wave;
        w.SampleCount = WAVE_SAMPLE_MAX;
        w.Nume.Spindle = k + 1;
        // Nominal end loads run from 30.0 for the first wave to 43.5 for the tenth, so the waves
        // spread out and the zone has a band to enclose.
        const float peak = 30.0f + 1.5f * float(k);
        for (int i = 0; i < WAVE_SAMPLE_MAX; ++i) {
            // Runs from 0 to exactly 1, so each wave covers strokes 0 to 50 and the ripple of 0.1
            // is the only departure from a parabola.
            const float t = float(i) / float(WAVE_SAMPLE_MAX - 1);
            w.Stroke[i] = 50.0f * t;
            w.Load[i] = peak * t * t + 0.1f * std::sin(float(i) * 0.3f);
        }
    }
    r.RefWaves.Count = REFERENCE_WAVE_MAX;
}

// Generates the zone 200 times from the same record, which lives on the heap because ten full
// waves are large for a stack. The defaults go in first, since they would otherwise overwrite the
// waves and settings.
void GenerationFigures()
{
    auto r = std::make_unique<STZONEDATA>();
    ZoneData::SetDefaults(*r);
    FillWaves(*r);
    r->ZoneOp.DotCount = 64;
    // The range 0.5 to 49.5 keeps half a unit away from both ends of the waves, so the zone stays
    // within sampled strokes.
    r->ZoneOp.StrokeStart = 0.5f;
    r->ZoneOp.StrokeEnd = 49.5f;
    std::vector<double> ms;
    QElapsedTimer t;
    for (int round = 0; round < 200; ++round) {
        t.start();
        // A refusal is reported on the error stream, but its time still enters the list; a median
        // printed after such messages does not describe full generations.
        if (!ZoneData::GenerateZone(*r))
            std::fprintf(stderr, "generation refused\n");
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("GenerateZone, 64 points over 10 waves of 1,000 samples  %8.3f ms  (target < 5)\n", Median(ms));
}

// The same twelve curves on a bare QCustomPlot of the editor chart's size and look.
struct BarePlot {
    QCustomPlot plot;
    std::vector<QCPCurve *> curves;
    // Takes size and axis labels from the editor's chart, so the margins and text to be laid out
    // are alike. The chart must therefore have its final size before this runs.
    explicit BarePlot(TChart &look)
    {
        plot.resize(look.size());
        plot.xAxis->setLabel(look.xAxis->label());
        plot.yAxis->setLabel(look.yAxis->label());
        for (QCPAxis *a : {plot.xAxis, plot.yAxis}) {
            a->setNumberFormat(QStringLiteral("f"));
            a->setNumberPrecision(2);
        }
        plot.setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
        plot.setBackground(QBrush(Qt::black));
        // Waves, the two zone lines (with their marks), the two stroke markers.
        for (int s = 0; s < REFERENCE_WAVE_MAX + 4; ++s) {
            // Belongs to the plot once constructed, so the struct needs no destructor for its list
            // of pointers.
            auto *c = new QCPCurve(plot.xAxis, plot.yAxis);
            c->setAntialiased(false);
            c->setPen(QPen(Qt::white, 0));
            // Only indexes 10 and 11, the zone lines, get circles; marks on the 1,000-sample waves
            // would add painting work that has nothing to do with the comparison.
            if (s >= REFERENCE_WAVE_MAX && s < REFERENCE_WAVE_MAX + 2)
                c->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 4));
            curves.push_back(c);
        }
        plot.show();
    }
    // Replaces the data of all 14 curves, fits the axes and paints before returning, so a caller
    // can time the whole redraw around one call. It reads the first point of both zone lines, so a
    // zone must have been generated before.
    void Draw(const STZONEDATA &d)
    {
        // One vector serves all curves. Qt containers share their data until written to, so
        // refilling it for the next curve leaves the points already handed over untouched.
        QVector<QCPCurveData> data;
        for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
            const VMKWAVE &w = d.RefWaves.Wave[k].Wave;
            data.resize(w.SampleCount);
            for (int i = 0; i < w.SampleCount; ++i)
                data[i] = QCPCurveData(i, w.Stroke[i], w.Load[i]);
            // The parameter i rises from point to point, so the data may be declared sorted and no
            // sort is run.
            curves[size_t(k)]->data()->set(data, true);
        }
        const STZONELINE *lines[2] = {&d.LowerLine, &d.UpperLine};
        for (int l = 0; l < 2; ++l) {
            data.resize(lines[l]->Count);
            for (int i = 0; i < lines[l]->Count; ++i)
                data[i] = QCPCurveData(i, lines[l]->Point[i].Stroke, lines[l]->Point[i].Load);
            curves[size_t(REFERENCE_WAVE_MAX + l)]->data()->set(data, true);
        }
        const float strokes[2] = {d.ZoneOp.StrokeStart, d.ZoneOp.StrokeEnd};
        for (int m = 0; m < 2; ++m) {
            // Each marker is a vertical line of two points with the same stroke, 0.5 for the first
            // and 49.5 for the second, drawn between the loads of the two zone lines.
            data.resize(2);
            data[0] = QCPCurveData(0, strokes[m], d.UpperLine.Point[0].Load);
            data[1] = QCPCurveData(1, strokes[m], d.LowerLine.Point[0].Load);
            curves[size_t(REFERENCE_WAVE_MAX + 2 + m)]->data()->set(data, true);
        }
        // Must follow the last change of data, as the ranges are fitted to what the curves hold at
        // that moment.
        plot.rescaleAxes();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
};

// Shows the window and processes its events first, then fills the record and generates the zone,
// and only then builds the bare plot from the laid-out chart. Both sides draw from that one
// record.
void RedrawFigures()
{
    auto *w = new TCZone(nullptr);
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    FillWaves(w->Record());
    w->Record().ZoneOp.DotCount = 64;
    w->Record().ZoneOp.StrokeStart = 0.5f;
    w->Record().ZoneOp.StrokeEnd = 49.5f;
    ZoneData::GenerateZone(w->Record());
    w->WaveLine_->setChecked(true);
    BarePlot bare(*w->Chart_);
    const auto ours = [w] {
        w->DrawWaves();
        w->DrawZoneLines();
        // Forces the painting into the measured time, as the immediate replot does on the bare
        // side; without it the ratio would compare drawing alone with drawing and painting.
        w->Chart_->RefreshNow();
    };
    const auto plain = [&] { bare.Draw(w->Record()); };
    // Three untimed rounds let both plots fill their label caches and allocate their buffers
    // before measuring begins.
    for (int r = 0; r < 3; ++r) {
        ours();
        plain();
    }
    std::vector<double> oursMs, bareMs;
    QElapsedTimer t;
    // The two sides take turns within each round, so a change in the machine's load affects both
    // medians alike.
    for (int r = 0; r < 60; ++r) {
        t.start();
        ours();
        oursMs.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        plain();
        bareMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double o = Median(oursMs), b = Median(bareMs);
    std::printf("editor redraw, 10 waves of 1,000 samples and the zone   %8.2f ms  (target < 20)\n", o);
    std::printf("bare QCustomPlot, the same 14 curves                    %8.2f ms\n", b);
    std::printf("ratio editor/bare                                       %8.3f  (target <= 1.2)\n", o / b);
    delete w;
}

// Measures directory reads of unit 9 while units 1 to 8 press and a receive thread collects their
// results through the same TWinComms. If the emulator cannot start, it reports the error and
// returns without figures.
void DirectoryFigures()
{
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    // Nine units, one more than are collected: unit 9 is not pressed and serves only to answer the
    // directory reads.
    for (int u = 1; u <= 9; ++u)
        cfg.units.push_back(u);
    unitemu::UnitEmulator emu;
    std::string error;
    if (!emu.Start(cfg, &error)) {
        std::fprintf(stderr, "emulator: %s\n", error.c_str());
        return;
    }
    TLinkSettings s;
    s.RetryCount = 3;
    s.Timeout = 50;
    s.LanAddress = net.LanAddress();
    s.LocalAddress = net.LocalAddress();
    auto comms = std::make_unique<TWinComms>(s);
    comms->OpenSockets();
    TReceiveSettingTable receive;
    // Receiving is switched on for units 1 to 8 only, in records 0 to 7, and each of these units
    // is put in standby before pressing begins.
    for (int u = 1; u <= 8; ++u) {
        STRECEIVESETTING &r = receive.Records[u - 1];
        r.NumeReceive = 1;
        r.WaveReceive = 2;
        r.ReceiveSum = 3;
        r.Version = RESULT_LAYOUT_80;
        emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    }
    TDataManager ring(receive, std::vector<TWaveChannelScale> {});
    // Holds plain pointers to the communication object, the ring and the settings, so all three
    // have to outlive the running thread; that is why the thread is stopped before comms is
    // released.
    TCollectionSetup setup;
    setup.Comms = comms.get();
    setup.Ring = &ring;
    setup.Receive = &receive;
    TReceiveThreadGroup group(*comms);
    TReceiveThread thread(setup, 0, &group, true);
    thread.Start(true);
    // Atomic because this thread clears it while the presser reads it.
    std::atomic<bool> pressing {true};
    // Presses all eight units and then sleeps 300 ms. Over the half second of lead time and the 4
    // s of reads this makes about 15 rounds, or some 120 results.
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                emu.Unit(u).Press({});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // Lets the collection get under way, so the first timed read already meets traffic.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> ms;
    int failed = 0;
    QElapsedTimer t, span;
    span.start();
    // Reads back to back for 4 s, so the number of reads depends on their speed and is printed
    // with the figures. A failed read is counted and its time kept, which lets it show up as the
    // worst value.
    while (span.elapsed() < 4000) {
        STZONEDIRECTORY d;
        t.start();
        if (!comms->ReadZoneDirectory(9, &d))
            ++failed;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    // The order matters: the flag ends the presser, the join waits out its last sleep, and only
    // then is collection stopped. A thread object destroyed without the join would end the
    // program.
    pressing.store(false);
    presser.join();
    thread.Stop();
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    int taken = 0;
    // Nothing takes results during the reads, so they wait in the ring until now. The count shows
    // whether collection really ran beside the reads.
    while (ring.Take(*wave, pair))
        ++taken;
    std::printf("ReadZoneDirectory while units 1..8 are collected, %zu reads: median %.2f ms, worst %.2f ms"
                "  (target < 50), failed %d, results collected %d\n",
                ms.size(), Median(ms), *std::max_element(ms.begin(), ms.end()), failed, taken);
    comms.reset();
    emu.Stop();
}

} // namespace

int main(int argc, char **argv)
{
    // Set before anything opens a socket, so the mode already holds for the emulator and the line
    // sockets.
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    // Unlike a fixed setting, this keeps a platform given in the environment, so the redraw can
    // also be measured on a real display.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    // Created after the temporary folder and the base name are in place, and before the editor
    // window is built.
    SystemData = new TSystemData;
    GenerationFigures();
    RedrawFigures();
    DirectoryFigures();
    return 0;
}

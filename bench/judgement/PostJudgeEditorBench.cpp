// The post-judge editor offscreen with ten reference waves of 1,000 samples, a 64-point zone and
// four frames: ApplyFile (the drawing after Open) painted at once, beside a bare QCustomPlot of
// the same size drawing the same twelve curves (set the data, fit the axes, paint); and
// UpdateZone(true) with 64 points over the ten waves. Prints the medians in ms and the ratio
// (targets: ApplyFile < 30 ms, ratio <= 1.3; UpdateZone < 5 ms); one mouse move dragging a frame
// with the replot (< 16 ms); the simulation's select-to-judgement (< 50 ms).
#include "Chart.h"
#include "PostJudgeEdit.h"
#include "PostJudgeFiles.h"
#include "TempFolder.h"
#include "VMKMasterCPostJudge.h"
#include "VMKMasterCPostJudgeSl.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"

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
// An even number of rounds, so Median returns the upper of the two middle times: index 20 of 0 to
// 39.
constexpr int kRounds = 40;

// Takes the vector by value, so the sort leaves the caller's list in measuring order. An empty
// list gives 0.0, which is what the select figure shows when no row was listed.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Builds the record in place. The waves, their count and the zone settings are written before
// UpdateZone, because the zone lines are worked out from them; moving that call up would give
// lines for a half-filled record.
void Fill(STPOSTJUDGEFILE &r)
{
    TPostJudgeFiles::SetDefaults(r);
    for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
        VMKWAVE &w = r.Reference.Wave[k].Wave;
        w.Nume.Spindle = 1;
        w.Nume.Index = k;
        w.SampleCount = WAVE_SAMPLE_MAX;
        const float peak = 10.0f + 0.2f * float(k);
        for (int i = 0; i < WAVE_SAMPLE_MAX; ++i) {
            // Dividing by the maximum less one makes t reach exactly 1 at the last sample, so each
            // wave ends at stroke 45, the same value as PeakStroke below.
            const float t = float(i) / float(WAVE_SAMPLE_MAX - 1);
            w.Stroke[i] = 45.0f * t;
            // A parabola with a ripple of 0.05, so neighbouring samples do not lie on a smooth
            // line. The nominal end loads rise from 10.0 for k = 0 to 11.8 for k = 9, which keeps
            // the ten curves apart.
            w.Load[i] = peak * t * t + 0.05f * std::sin(float(i) * 0.7f);
        }
    }
    r.Reference.Count = REFERENCE_WAVE_MAX;
    // The values shift with k, so no two frames coincide: frame 2 gets 3, 7, 20 and 25, and the
    // last pairs run 0 to 5, 10 to 15, 20 to 25 and 30 to 35.
    for (int k = 0; k < PJ_FRAME_COUNT; ++k)
        r.Frame[k] = {0, 1, 0, 0, 1.0f + k, 5.0f + k, 10.0f * k, 10.0f * k + 5};
    r.Zone.Dots = 64;
    r.Zone.LowerMargin = 0.5f;
    r.Zone.UpperMargin = 0.5f;
    // Both limits lie inside the strokes 0 to 45 that the waves cover, so the zone does not reach
    // past the sampled data.
    r.Zone.StrokeLower = 1;
    r.Zone.StrokeUpper = 44;
    UpdateZone(r, true);
    r.BlockingPoint.PeakStroke = 45;
    r.BlockingPoint.BottomRange = 2;
    r.BlockingPoint.AnalysisPoint = 5;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after the QApplication, since its constructor may set the C locale from the
    // environment; the figures are then printed with a decimal point everywhere.
    std::setlocale(LC_NUMERIC, "C");
    TempProgramFolder folder;
    TCPostJudge *w = TCPostJudge::Create(nullptr);
    w->resize(833, 471);
    w->show();
    QApplication::processEvents();
    Fill(w->Record());

    std::vector<double> ours, bare, zone, apply;
    QCustomPlot plot;
    // Read after the window has been shown and its events processed, so both plots paint the same
    // number of pixels.
    plot.resize(w->Chart_->size());
    plot.setBackground(QBrush(Qt::black));
    plot.setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    std::vector<QCPCurve *> curves;
    for (int c = 0; c < REFERENCE_WAVE_MAX + 2; ++c) {
        // The plot owns each curve from its construction on, so the vector only keeps pointers and
        // nothing here deletes them. Indexes 0 to 9 are the waves, 10 and 11 the zone lines.
        curves.push_back(new QCPCurve(plot.xAxis, plot.yAxis));
        curves.back()->setAntialiased(false);
        curves.back()->setPen(QPen(QColor::fromHsv(c * 20, 200, 255), 0));
    }
    plot.show();
    // A reference to the live record, not a copy: the bare plot draws the same waves, and the zone
    // lines as the last UpdateZone left them.
    const STPOSTJUDGEFILE &r = w->Record();

    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        w->ApplyFile();
        // Reads the timer without restarting it, so this share is also contained in the painted
        // time taken below.
        apply.push_back(double(t.nsecsElapsed()) / 1e6);
        // The chart painted at once (the queued repaint of ApplyFile then finds nothing to do).
        w->Chart_->RefreshNow();
        ours.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        for (int k = 0; k < REFERENCE_WAVE_MAX; ++k) {
            const VMKWAVE &wave = r.Reference.Wave[k].Wave;
            QVector<QCPCurveData> data(wave.SampleCount);
            for (int i = 0; i < wave.SampleCount; ++i)
                data[i] = QCPCurveData(i, wave.Stroke[i], wave.Load[i]);
            // The true says that the points are already sorted by their parameter, which holds
            // because i counts upwards; the container then skips its sort.
            curves[size_t(k)]->data()->set(data, true);
        }
        const STZONELINE *lines[2] = {&r.Zone.Lower, &r.Zone.Upper};
        for (int z = 0; z < 2; ++z) {
            QVector<QCPCurveData> data(lines[z]->Count);
            for (int i = 0; i < lines[z]->Count; ++i)
                data[i] = QCPCurveData(i, lines[z]->Point[i].Stroke, lines[z]->Point[i].Load);
            curves[size_t(REFERENCE_WAVE_MAX + z)]->data()->set(data, true);
        }
        plot.rescaleAxes();
        // An immediate refresh repaints inside the call. A queued one would leave the painting
        // outside the measured time.
        plot.replot(QCustomPlot::rpImmediateRefresh);
        bare.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        // The time is taken before the events are processed, so a repaint that the call merely
        // queues is not part of this figure.
        w->UpdateZone(true);
        zone.push_back(double(t.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
        // Each measured pass starts from the same state.
        QApplication::processEvents();
    }
    const double o = Median(ours), b = Median(bare), z = Median(zone);
    std::printf("ApplyFile (10 x 1,000 samples, zone, frames), painted: %.2f ms (target < 30)\n", o);
    std::printf("  of which ApplyFile before painting:                %.2f ms\n", Median(apply));
    std::printf("bare QCustomPlot, same curves:                       %.2f ms\n", b);
    std::printf("ratio: %.2f (target <= 1.3)\n", b > 0 ? o / b : 0.0);
    std::printf("UpdateZone(true), 64 points over 10 waves:           %.3f ms (target < 5)\n", z);

    // One mouse move dragging a frame (mode 3, inside), with the replot of the ten curves.
    w->ApplyFile();
    // Fixed ranges that hold the waves whole, with strokes up to 45 and loads up to about 11.8, so
    // the drag is measured with all curves in view.
    w->Chart_->BottomAxis().SetMinMax(0, 50);
    w->Chart_->LeftAxis().SetMinMax(0, 15);
    w->Chart_->RefreshNow();
    w->SetEditMode(PjMode::Frame, 0);
    std::vector<double> drag;
    // Copied before the drag starts, so the centre used by the moves and the release stays put
    // while the frame itself moves.
    const TPjShape f0 = w->Edit().Rect[0];
    const double cx = (f0.X0 + f0.X1) / 2, cy = (f0.Y0 + f0.Y1) / 2;
    // A move without a button comes first, as with a real mouse, and the press follows at the same
    // point in the middle of the frame.
    w->ChartMouseMove(false, cx, cy);
    w->ChartMouseDown(1, cx, cy);
    for (int round = 0; round < kRounds; ++round) {
        // Alternating signs keep the pointer moving without drifting: the first move goes 0.1 from
        // the centre, and the later ones jump 0.2 from side to side.
        const double d = (round % 2 ? -0.1 : 0.1);
        QElapsedTimer t;
        t.start();
        w->ChartMouseMove(true, cx + d, cy + d);
        w->Chart_->RefreshNow();
        drag.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    w->ChartMouseUp(1, cx, cy);
    w->SetEditMode(PjMode::None, 0);
    std::printf("one frame-dragging mouse move with the replot:       %.2f ms (target < 16)\n", Median(drag));

    // Select-to-judgement in the simulation: ReadRecord, JudgeWave, the grids, the editor's redraw.
    {
        const QString day = folder.File(QStringLiteral("2026-01-05-SP.db"));
        TDBModule db;
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR zone;
        const double dayStart = DateText::Encode(QDate(2026, 1, 5), QTime(6, 0));
        for (int i = 0; i < 200; ++i) {
            MakeDemoResult(i, dayStart, WAVE_SAMPLE_MAX, wave.get(), &zone);
            db.StoreResult(day, *wave);
        }
        // Stands in for the file dialog and must be set before the click that opens the
        // simulation. The path is captured by copy, so the function stays valid after this block
        // ends.
        PostJudgeSimFileDialogSeam() = [day](QWidget *, const QString &) { return day; };
        w->BitBtnClick(7);
        TCPostJudgeSl *sl = CPostJudgeSl;
        QElapsedTimer limit;
        limit.start();
        // The listing goes on while events are processed, so the loop waits both for a path to be
        // set and for the listing to end. The 60 s limit keeps a listing that does not finish from
        // hanging the bench.
        while ((sl->FilePath().isEmpty() || sl->IsListing()) && limit.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::vector<double> select;
        const int rows = sl->ListView_->topLevelItemCount();
        for (int round = 0; round < kRounds && rows > 0; ++round) {
            QElapsedTimer t;
            t.start();
            // The remainder wraps round when fewer than 40 rows are listed; with 200 rows the
            // rounds select rows 0 to 39, a different one each time.
            sl->SelectRow(round % rows);
            w->Chart_->RefreshNow();
            select.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("select-to-judgement (%d rows listed):               %.2f ms (target < 50)\n", rows,
                    Median(select));
        sl->close();
    }
    delete w;
    return 0;
}

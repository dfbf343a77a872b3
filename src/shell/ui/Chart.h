#pragma once
// The chart of every chart window (waveforms, zones, post-judge, statistics, simulation): a plot
// area with a left and a bottom axis over QCustomPlot, the series of ChartSeries.h, the mouse
// gestures the users know, and drawing into a painter or a PNG.
//
// How a window uses it:
//   auto *chart = new TChart(parent);
//   TFastLineSeriesEx *s = chart->AddFastLine();
//   s->SetPoints(x, y, n);
//   chart->LeftAxis().SetTitle("Load(kN)");
//   chart->BottomAxis().SetValueFormat("0.00");
//   chart->Refresh();                    // after any change: automatic limits, then a repaint
//
// Axes: each is automatic (its limits follow the active series at every Refresh, an empty span
// widened by 1 each side) or fixed (SetMinMax / SetMinimum / SetMaximum, which switch automatic
// off). A minimum above the maximum is refused, as the limits must always form a range.
//
// Mouse: a left drag towards the lower right zooms to the dragged rectangle (both axes fixed,
// Zoomed()); a left drag towards the upper left undoes the zoom (both axes automatic,
// UndoneZoom()); a right drag scrolls (both axes fixed, Scrolled() while it moves). Each gesture
// can be switched off, and all of them while an edit mode is on (a window that moves points with
// the mouse). Every press, move and release gives ChartMouseDown, ChartMouseMove and ChartMouseUp
// with the position in axis values; HitPoint finds the point under the mouse.
#include "ChartSeries.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>

class QPainter;
class QRubberBand;

class TChartAxis {
public:
    explicit TChartAxis(QCPAxis *axis) : axis_(axis) {}

    void SetAutomatic(bool on);
    bool Automatic() const { return automatic_; }
    // Fixed limits in one step (automatic off).
    void SetMinMax(double minimum, double maximum);
    // One limit (automatic off); false, with nothing changed, when it would pass the other one.
    bool SetMinimum(double value);
    bool SetMaximum(double value);
    double Minimum() const { return axis_->range().lower; }
    double Maximum() const { return axis_->range().upper; }

    // The labels' format as the windows write it: "0" (whole numbers), "0.00" (two decimals).
    void SetValueFormat(const QString &format);
    QString ValueFormat() const { return format_; }
    void SetTitle(const QString &title) { axis_->setLabel(title); }
    QString Title() const { return axis_->label(); }
    void SetTitleFont(const QFont &font) { axis_->setLabelFont(font); }
    QFont TitleFont() const { return axis_->labelFont(); }
    // Title and labels.
    void SetTextColour(const QColor &c);
    QColor TextColour() const { return axis_->labelColor(); }
    // The axis line and its ticks.
    void SetLineColour(const QColor &c);
    QColor LineColour() const { return axis_->basePen().color(); }
    void SetGridColour(const QColor &c);
    QColor GridColour() const;
    void SetGridVisible(bool on);
    void SetMinorTicks(bool on) { axis_->setSubTicks(on); }

    // Axis value at a pixel of the chart widget, and back.
    double ValueAt(int pixel) const { return axis_->pixelToCoord(pixel); }
    double PixelOf(double value) const { return axis_->coordToPixel(value); }

    QCPAxis *Axis() const { return axis_; }

private:
    QCPAxis *axis_;
    bool automatic_ = true;
    QString format_ = QStringLiteral("0.00");
    bool applied_ = false;
};

// A point of a series found under the mouse; Series is null when none was near enough.
struct TChartHit {
    TFastLineSeriesEx *Series = nullptr;
    int Index = -1;
};

class TChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit TChart(QWidget *parent = nullptr);
    ~TChart() override;

    // Series and shapes, owned by the chart, drawn in the order they were added.
    TFastLineSeriesEx *AddFastLine();
    TPointLineSeries *AddPointLine();
    TChartShapeEx *AddShape(TChartShapeEx::Style style);

    TChartAxis &LeftAxis() { return left_; }
    TChartAxis &BottomAxis() { return bottom_; }

    // Outer colour and the colour behind the plot area ("back wall").
    void SetBackColour(const QColor &c);
    QColor BackColour() const { return back_; }
    void SetBackWallColour(const QColor &c);
    QColor BackWallColour() const { return wall_; }

    void SetZoomEnabled(bool on) { zoomEnabled_ = on; }
    bool ZoomEnabled() const { return zoomEnabled_; }
    void SetScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool ScrollEnabled() const { return scrollEnabled_; }
    // While on, no drag zooms, undoes a zoom or scrolls, whatever the two switches above say;
    // they apply again when it goes off. The mouse events are given as always.
    void SetEditMode(bool on);
    bool EditMode() const { return editMode_; }

    // The point nearest to (x, y), in axis values, within radius pixels on the screen: among the
    // given series, or every visible line series of the chart when none is given. Of two points
    // at the same distance the series added first wins, then the lower index.
    TChartHit HitPoint(double x, double y, int radius,
                       const QList<TFastLineSeriesEx *> &among = {}) const;

    // Limits of the automatic axes from the active series, then a repaint at the next chance.
    void Refresh();
    // The same, painted at once (benchmarks, pictures).
    void RefreshNow();
    // Limits of the automatic axes only.
    void ApplyAutomaticLimits();

    // The whole chart scaled into rect of a painter (a printer page, an image).
    void Draw(QPainter &painter, const QRect &rect);
    bool SavePng(const QString &path, int width, int height);

    // The gestures as the mouse would make them (tests, and the handlers below), in pixels of
    // the chart widget.
    void ZoomRect(const QPoint &from, const QPoint &to);
    void UndoZoom();
    void ScrollBy(const QPoint &pixels);

signals:
    void Zoomed();
    void UndoneZoom();
    void Scrolled();
    void ChartMouseDown(Qt::MouseButton button, double x, double y);
    // buttons: those held while moving (none while only hovering).
    void ChartMouseMove(Qt::MouseButtons buttons, double x, double y);
    void ChartMouseUp(Qt::MouseButton button, double x, double y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A chart not on screen (a page behind another) is painted when it is shown.
    bool Paintable() const { return isVisible() && width() > 0 && height() > 0; }
    bool pending_ = false;
    TChartAxis bottom_;
    TChartAxis left_;
    QColor back_;
    QColor wall_;
    bool zoomEnabled_ = true;
    bool scrollEnabled_ = true;
    bool editMode_ = false;
    enum class Drag { None, Zoom, Scroll } drag_ = Drag::None;
    QPoint dragStart_;
    QPoint dragLast_;
    QRubberBand *band_ = nullptr;
};

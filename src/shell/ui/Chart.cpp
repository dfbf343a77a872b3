#include "Chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QImage>
#include <QRubberBand>

#include <algorithm>
#include <cmath>

namespace {
// A drag shorter than this (pixels, in both directions) is a click.
constexpr int kDragMin = 4;

int DecimalsOf(const QString &format)
{
    const int dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(format.size() - dot - 1);
}
}

// ---- axis ----

void TChartAxis::SetAutomatic(bool on)
{
    automatic_ = on;
}

void TChartAxis::SetMinMax(double minimum, double maximum)
{
    automatic_ = false;
    if (minimum > maximum)
        std::swap(minimum, maximum);
    axis_->setRange(minimum, maximum);
}

bool TChartAxis::SetMinimum(double value)
{
    automatic_ = false;
    if (value > axis_->range().upper)
        return false;
    axis_->setRangeLower(value);
    return true;
}

bool TChartAxis::SetMaximum(double value)
{
    automatic_ = false;
    if (value < axis_->range().lower)
        return false;
    axis_->setRangeUpper(value);
    return true;
}

void TChartAxis::SetValueFormat(const QString &format)
{
    // Every change makes the chart measure its margins again: only a new format is applied.
    if (format == format_ && applied_)
        return;
    applied_ = true;
    format_ = format;
    axis_->setNumberFormat(QStringLiteral("f"));
    axis_->setNumberPrecision(DecimalsOf(format));
}

void TChartAxis::SetTextColour(const QColor &c)
{
    axis_->setLabelColor(c);
    axis_->setTickLabelColor(c);
}

void TChartAxis::SetLineColour(const QColor &c)
{
    QPen base = axis_->basePen();
    base.setColor(c);
    axis_->setBasePen(base);
    QPen tick = axis_->tickPen();
    tick.setColor(c);
    axis_->setTickPen(tick);
    QPen sub = axis_->subTickPen();
    sub.setColor(c);
    axis_->setSubTickPen(sub);
}

void TChartAxis::SetGridColour(const QColor &c)
{
    QPen p = axis_->grid()->pen();
    p.setColor(c);
    axis_->grid()->setPen(p);
}

QColor TChartAxis::GridColour() const
{
    return axis_->grid()->pen().color();
}

void TChartAxis::SetGridVisible(bool on)
{
    axis_->grid()->setVisible(on);
}

// ---- chart ----

TChart::TChart(QWidget *parent) : QCustomPlot(parent), bottom_(xAxis), left_(yAxis)
{
    // The windows' design: black, white axes and texts, no legend, title or frame, only the
    // left and bottom axes, no minor ticks on the left axis.
    setNoAntialiasingOnDrag(true);
    setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    legend->setVisible(false);
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);
    left_.SetMinorTicks(false);
    bottom_.SetMinorTicks(false);
    for (TChartAxis *a : {&bottom_, &left_}) {
        a->SetValueFormat(QStringLiteral("0.00"));
        a->SetTextColour(Qt::white);
        a->SetLineColour(Qt::white);
        QPen grid(QColor(80, 80, 80), 0, Qt::SolidLine);
        a->Axis()->grid()->setPen(grid);
        a->Axis()->grid()->setZeroLinePen(Qt::NoPen);
    }
    SetBackColour(Qt::black);
    SetBackWallColour(Qt::black);
    xAxis->setRange(0, 1);
    yAxis->setRange(0, 1);
    // The gestures are ours (below), not QCustomPlot's built-in drag and wheel.
    setInteractions(QCP::Interactions());
}

TChart::~TChart() = default;

TFastLineSeriesEx *TChart::AddFastLine()
{
    return new TFastLineSeriesEx(xAxis, yAxis);
}

TPointLineSeries *TChart::AddPointLine()
{
    return new TPointLineSeries(xAxis, yAxis);
}

TChartShapeEx *TChart::AddShape(TChartShapeEx::Style style)
{
    auto *s = new TChartShapeEx(xAxis, yAxis, style);
    s->SetActive(false);
    return s;
}

void TChart::SetBackColour(const QColor &c)
{
    back_ = c;
    setBackground(QBrush(c));
    if (wall_.isValid())
        SetBackWallColour(wall_);
}

void TChart::SetBackWallColour(const QColor &c)
{
    wall_ = c;
    // A wall in the back colour is the back already: one fill less per paint.
    axisRect()->setBackground(c == back_ ? QBrush(Qt::NoBrush) : QBrush(c));
}

void TChart::ApplyAutomaticLimits()
{
    for (TChartAxis *a : {&bottom_, &left_}) {
        if (!a->Automatic())
            continue;
        QCPAxis *axis = a->Axis();
        bool found = false;
        QCPRange range;
        for (QCPAbstractPlottable *p : axis->plottables()) {
            if (!p->realVisibility())
                continue;
            bool has = false;
            const QCPRange r = p->keyAxis() == axis ? p->getKeyRange(has) : p->getValueRange(has);
            if (!has)
                continue;
            if (!found)
                range = r;
            else
                range.expand(r);
            found = true;
        }
        if (!found)
            continue;       // nothing to follow: the limits stay as they were
        if (!(range.upper > range.lower)) {
            range.lower -= 1.0;
            range.upper += 1.0;
        }
        axis->setRange(range);
    }
}

void TChart::Refresh()
{
    ApplyAutomaticLimits();
    if (Paintable())
        replot(QCustomPlot::rpQueuedReplot);
    else
        pending_ = true;
}

void TChart::RefreshNow()
{
    ApplyAutomaticLimits();
    if (Paintable())
        replot(QCustomPlot::rpImmediateRefresh);
    else
        pending_ = true;
}

void TChart::resizeEvent(QResizeEvent *event)
{
    // A chart laid out before its page has a size has nothing to paint into yet.
    if (width() <= 0 || height() <= 0)
        return;
    QCustomPlot::resizeEvent(event);
}

void TChart::showEvent(QShowEvent *event)
{
    QCustomPlot::showEvent(event);
    if (pending_) {
        pending_ = false;
        replot(QCustomPlot::rpQueuedReplot);
    }
}

void TChart::Draw(QPainter &painter, const QRect &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    ApplyAutomaticLimits();
    // Laid out as on a screen of the rectangle's size in inches (fonts and pens as shown), drawn
    // at twice that resolution and scaled into the rectangle. A recorded drawing would be replayed
    // scaled by the device's resolution, far beyond the rectangle on a printer page.
    const QPaintDevice *device = painter.device();
    const double dpi = device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 96.0;
    const double toScreen = std::min(1.0, 96.0 / dpi);
    const int width = std::max(1, int(std::lround(rect.width() * toScreen)));
    const int height = std::max(1, int(std::lround(rect.height() * toScreen)));
    constexpr int kOversample = 2;
    QImage image(width * kOversample, height * kOversample, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QCPPainter p(&image);
        p.scale(kOversample, kOversample);
        toPainter(&p, width, height);
    }
    painter.drawImage(QRectF(rect), image);
    // The widget's own layout was measured for the drawn size: measure it again for the screen.
    Refresh();
}

bool TChart::SavePng(const QString &path, int width, int height)
{
    ApplyAutomaticLimits();
    return savePng(path, width, height);
}

void TChart::ZoomRect(const QPoint &from, const QPoint &to)
{
    const double x0 = xAxis->pixelToCoord(std::min(from.x(), to.x()));
    const double x1 = xAxis->pixelToCoord(std::max(from.x(), to.x()));
    // Pixel rows grow downwards, values upwards.
    const double y0 = yAxis->pixelToCoord(std::max(from.y(), to.y()));
    const double y1 = yAxis->pixelToCoord(std::min(from.y(), to.y()));
    bottom_.SetMinMax(x0, x1);
    left_.SetMinMax(y0, y1);
    Refresh();
    emit Zoomed();
}

void TChart::UndoZoom()
{
    bottom_.SetAutomatic(true);
    left_.SetAutomatic(true);
    Refresh();
    emit UndoneZoom();
}

void TChart::ScrollBy(const QPoint &pixels)
{
    const double dx = xAxis->pixelToCoord(0) - xAxis->pixelToCoord(pixels.x());
    const double dy = yAxis->pixelToCoord(0) - yAxis->pixelToCoord(pixels.y());
    bottom_.SetMinMax(bottom_.Minimum() + dx, bottom_.Maximum() + dx);
    left_.SetMinMax(left_.Minimum() + dy, left_.Maximum() + dy);
    Refresh();
    emit Scrolled();
}

void TChart::SetEditMode(bool on)
{
    editMode_ = on;
    // A drag begun before the switch ends without its gesture.
    if (on) {
        drag_ = Drag::None;
        if (band_)
            band_->hide();
    }
}

TChartHit TChart::HitPoint(double x, double y, int radius,
                           const QList<TFastLineSeriesEx *> &among) const
{
    QList<TFastLineSeriesEx *> series = among;
    if (series.isEmpty()) {
        for (QCPAbstractPlottable *p : xAxis->plottables()) {
            auto *s = dynamic_cast<TFastLineSeriesEx *>(p);
            if (s && s->realVisibility())
                series.append(s);
        }
    }
    const double px = xAxis->coordToPixel(x), py = yAxis->coordToPixel(y);
    const double limit = double(std::max(0, radius)) * std::max(0, radius);
    TChartHit hit;
    double best = limit;
    for (TFastLineSeriesEx *s : series) {
        if (!s)
            continue;
        int i = 0;
        for (auto it = s->data()->constBegin(); it != s->data()->constEnd(); ++it, ++i) {
            const double dx = xAxis->coordToPixel(it->key) - px;
            const double dy = yAxis->coordToPixel(it->value) - py;
            const double d = dx * dx + dy * dy;
            // Within the radius (its edge included); afterwards strictly nearer only, so the
            // first found keeps a tie.
            if (hit.Series ? d < best : d <= limit) {
                best = d;
                hit.Series = s;
                hit.Index = i;
            }
        }
    }
    return hit;
}

void TChart::mousePressEvent(QMouseEvent *event)
{
    QCustomPlot::mousePressEvent(event);
    dragStart_ = dragLast_ = event->pos();
    drag_ = Drag::None;
    if (editMode_)
        ;       // the window's edit owns the mouse
    else if (event->button() == Qt::LeftButton && zoomEnabled_)
        drag_ = Drag::Zoom;
    else if (event->button() == Qt::RightButton && scrollEnabled_)
        drag_ = Drag::Scroll;
    emit ChartMouseDown(event->button(), xAxis->pixelToCoord(event->pos().x()),
                        yAxis->pixelToCoord(event->pos().y()));
}

void TChart::mouseMoveEvent(QMouseEvent *event)
{
    QCustomPlot::mouseMoveEvent(event);
    const QPoint at = event->pos();
    if (drag_ == Drag::Zoom) {
        if (!band_)
            band_ = new QRubberBand(QRubberBand::Rectangle, this);
        band_->setGeometry(QRect(dragStart_, at).normalized());
        band_->show();
    } else if (drag_ == Drag::Scroll) {
        const QPoint step = at - dragLast_;
        if (!step.isNull())
            ScrollBy(step);
    }
    dragLast_ = at;
    emit ChartMouseMove(event->buttons(), xAxis->pixelToCoord(at.x()), yAxis->pixelToCoord(at.y()));
}

void TChart::mouseReleaseEvent(QMouseEvent *event)
{
    QCustomPlot::mouseReleaseEvent(event);
    const QPoint at = event->pos();
    // The values under the mouse as the user saw them, before a zoom changes the axes.
    const double x = xAxis->pixelToCoord(at.x()), y = yAxis->pixelToCoord(at.y());
    if (band_)
        band_->hide();
    if (drag_ == Drag::Zoom) {
        const int dx = at.x() - dragStart_.x(), dy = at.y() - dragStart_.y();
        if (dx >= kDragMin && dy >= kDragMin)
            ZoomRect(dragStart_, at);
        else if (dx <= -kDragMin && dy <= -kDragMin)
            UndoZoom();
    }
    drag_ = Drag::None;
    emit ChartMouseUp(event->button(), x, y);
}

/*
 * Turns stored points and bounds in axis values into lines, round marks and simple shapes on a
 * QCustomPlot. The line series keeps its points in the curve's own container, ordered by a running
 * parameter rather than by x, so a line may run back over itself. The point series draws that line
 * first and then stamps a cached circle image on each point. Shapes hold two corners and report
 * them as their range, so automatic axis limits take them in as well. Setters only change state;
 * the chart has to be refreshed to show it.
 */
#include "ChartSeries.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TFastLineSeriesEx::TFastLineSeriesEx(QCPAxis *bottom, QCPAxis *left) : QCPCurve(bottom, left)
{
    setLineStyle(QCPCurve::lsLine);
    setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    // Fast lines are drawn plain: thousands of points per curve, many curves per chart.
    setAntialiased(false);
    setAntialiasedFill(false);
    setAntialiasedScatters(false);
    setSelectable(QCP::stNone);
    SetPenWidth(0);
}

void TFastLineSeriesEx::SetPoints(const float *x, const float *y, int n)
{
    SetPointsBy(n, [x, y](int i) { return QPointF(x[i], y[i]); });
}

void TFastLineSeriesEx::AddXY(double x, double y)
{
    // The curve sorts by its first argument, so the current size serves as the next index: the
    // fourth point gets 3 and stays behind the third even when its x is smaller.
    addData(data()->size(), x, y);
}

void TFastLineSeriesEx::Clear()
{
    data()->clear();
}

double TFastLineSeriesEx::XValue(int i) const
{
    // An index out of range gives 0.0, which a caller can't tell from a real zero; check the index
    // where that matters.
    return i >= 0 && i < data()->size() ? data()->at(i)->key : 0.0;
}

double TFastLineSeriesEx::YValue(int i) const
{
    return i >= 0 && i < data()->size() ? data()->at(i)->value : 0.0;
}

bool TFastLineSeriesEx::Extent(double *minX, double *maxX, double *minY, double *maxY) const
{
    // Without points the four outputs are left untouched, so the caller must look at the result
    // before using them.
    if (data()->isEmpty())
        return false;
    double x0 = data()->constBegin()->key, x1 = x0;
    double y0 = data()->constBegin()->value, y1 = y0;
    for (auto it = data()->constBegin(); it != data()->constEnd(); ++it) {
        x0 = std::min(x0, it->key);
        x1 = std::max(x1, it->key);
        y0 = std::min(y0, it->value);
        y1 = std::max(y1, it->value);
    }
    *minX = x0;
    *maxX = x1;
    *minY = y0;
    *maxY = y1;
    return true;
}

void TFastLineSeriesEx::SetColour(const QColor &colour)
{
    QPen p = pen();
    p.setColor(colour);
    setPen(p);
}

void TFastLineSeriesEx::SetPenWidth(int width)
{
    QPen p = pen();
    p.setWidth(width < 0 ? 0 : width);
    // A cosmetic pen keeps its width in device pixels whatever the painter's scale; width 0, also
    // the result of a negative width, still draws one pixel.
    p.setCosmetic(true);
    setPen(p);
}

TPointLineSeries::TPointLineSeries(QCPAxis *bottom, QCPAxis *left) : TFastLineSeriesEx(bottom, left) {}

void TPointLineSeries::SetPointColour(int i, const QColor &colour)
{
    if (i < 0)
        return;
    // The list grows only as far as needed. Setting point 5 on an empty list makes six entries,
    // and 0 to 4 hold invalid colours, which PointColour replaces with the line's colour.
    if (pointColours_.size() <= i)
        pointColours_.resize(i + 1);
    pointColours_[i] = colour;
}

QColor TPointLineSeries::PointColour(int i) const
{
    if (i >= 0 && i < pointColours_.size() && pointColours_[i].isValid())
        return pointColours_[i];
    return Colour();
}

const QImage &TPointLineSeries::Mark(const QColor &fill, qreal dpr)
{
    const QColor outline = markPen_.isValid() ? markPen_ : Colour();
    // The cache is keyed by fill colour alone, so a change of size, outline or resolution must
    // empty it, or old marks would be reused. The outline follows the line's colour while no mark
    // pen colour is set.
    if (marksSize_ != markSize_ || marksPen_ != outline || marksDpr_ != dpr) {
        marks_.clear();
        marksSize_ = markSize_;
        marksPen_ = outline;
        marksDpr_ = dpr;
    }
    auto it = marks_.find(fill.rgba());
    if (it != marks_.end())
        return *it;
    // The circle as the painter draws it, with a pixel to spare around for the outline.
    const int side = markSize_ + 2;
    // With mark size 6 and dpr 2 the side is 8, the image has 16 x 16 pixels, and the device pixel
    // ratio lets the painter below still work in 8 x 8 units: centre (4, 4), radius 3.
    QImage image(int(std::ceil(side * dpr)), int(std::ceil(side * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QPen pen(outline, 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(fill);
        const double r = markSize_ / 2.0;
        p.drawEllipse(QPointF(side / 2.0, side / 2.0), r, r);
    }
    return *marks_.insert(fill.rgba(), image);
}

void TPointLineSeries::draw(QCPPainter *painter)
{
    TFastLineSeriesEx::draw(painter);
    if (markSize_ <= 0 || data()->isEmpty())
        return;
    QCPAxis *key = keyAxis();
    QCPAxis *value = valueAxis();
    if (!key || !value)
        return;
    // Marks drawn at the device's own resolution (a print is drawn oversampled).
    const QTransform &t = painter->worldTransform();
    // The painter's scale sets the resolution, at least 1: TChart::Draw scales by 2, so its marks
    // are made at twice the pixels and stay sharp.
    const qreal dpr = std::max<qreal>(1.0, std::max(std::abs(t.m11()), std::abs(t.m22())));
    // Half the image side, spare pixel included, so that the circle's centre falls on the point: 4
    // for mark size 6.
    const double half = (markSize_ + 2) / 2.0;
    int i = 0;
    for (auto it = data()->constBegin(); it != data()->constEnd(); ++it, ++i) {
        const QPointF p(key->coordToPixel(it->key), value->coordToPixel(it->value));
        painter->drawImage(QPointF(p.x() - half, p.y() - half), Mark(PointColour(i), dpr));
    }
}

TChartShapeEx::TChartShapeEx(QCPAxis *bottom, QCPAxis *left, Style style)
    : QCPAbstractPlottable(bottom, left), style_(style)
{
    setAntialiased(false);
    setSelectable(QCP::stNone);
    QPen p(Qt::white);
    p.setCosmetic(true);
    setPen(p);
    setBrush(Qt::NoBrush);
}

void TChartShapeEx::SetBounds(double x0, double y0, double x1, double y1)
{
    x0_ = x0;
    y0_ = y0;
    x1_ = x1;
    y1_ = y1;
}

void TChartShapeEx::SetPenColour(const QColor &c)
{
    QPen p = pen();
    p.setColor(c);
    setPen(p);
}

void TChartShapeEx::SetPenStyle(Qt::PenStyle s)
{
    QPen p = pen();
    p.setStyle(s);
    setPen(p);
}

double TChartShapeEx::selectTest(const QPointF &, bool, QVariant *) const
{
    // A negative distance tells QCustomPlot that the shape was not hit.
    return -1;
}

QCPRange TChartShapeEx::getKeyRange(bool &foundRange, QCP::SignDomain) const
{
    foundRange = true;
    // A vertical line is drawn at x0 alone, so x1 must not widen the axis. A lone line at 3 gives
    // 3..3, which ApplyAutomaticLimits opens to 2..4.
    if (style_ == VerticalLine)
        return QCPRange(x0_, x0_);
    return QCPRange(std::min(x0_, x1_), std::max(x0_, x1_));
}

QCPRange TChartShapeEx::getValueRange(bool &foundRange, QCP::SignDomain, const QCPRange &) const
{
    foundRange = true;
    // Likewise y1 plays no part in a horizontal line.
    if (style_ == HorizontalLine)
        return QCPRange(y0_, y0_);
    return QCPRange(std::min(y0_, y1_), std::max(y0_, y1_));
}

void TChartShapeEx::draw(QCPPainter *painter)
{
    QCPAxis *key = keyAxis();
    QCPAxis *value = valueAxis();
    if (!key || !value)
        return;
    const double px0 = key->coordToPixel(x0_), px1 = key->coordToPixel(x1_);
    const double py0 = value->coordToPixel(y0_), py1 = value->coordToPixel(y1_);
    applyDefaultAntialiasingHint(painter);
    painter->setPen(pen());
    QRectF textBox;
    switch (style_) {
    case Rectangle: {
        // The corners may come in any order and pixel rows grow downwards, so the rectangle is
        // normalised before it is drawn and used as the text box.
        const QRectF r = QRectF(QPointF(px0, py0), QPointF(px1, py1)).normalized();
        painter->setBrush(transparent_ ? QBrush(Qt::NoBrush) : QBrush(fill_));
        painter->drawRect(r);
        textBox = r;
        break;
    }
    case VerticalLine: {
        painter->drawLine(QPointF(px0, py0), QPointF(px0, py1));
        // The text stands at the upper end, clear of the line.
        const double top = std::min(py0, py1);
        textBox = QRectF(px0 + 2, top, 40, 18);
        break;
    }
    case HorizontalLine: {
        painter->drawLine(QPointF(px0, py0), QPointF(px1, py0));
        // Below the line at its right end: a line at the top of the plot keeps its text inside.
        const double right = std::max(px0, px1);
        textBox = QRectF(right - 40, py0 + 1, 40, 18);
        break;
    }
    }
    if (text_.isEmpty())
        return;
    painter->setFont(font_);
    painter->setPen(TextColour());
    // For the two lines the 40 x 18 box is only an anchor. As clipping is off, longer text runs on
    // to the right of a vertical line, or leftwards from the right end of a horizontal one.
    const int flags = style_ == Rectangle ? Qt::AlignCenter : (style_ == VerticalLine ? Qt::AlignLeft | Qt::AlignTop
                                                                                      : Qt::AlignRight | Qt::AlignTop);
    painter->drawText(textBox, flags | Qt::TextDontClip, text_);
}

void TChartShapeEx::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    painter->setPen(pen());
    painter->drawRect(rect);
}

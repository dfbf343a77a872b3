#pragma once
// The series of the system's charts (TChart, Chart.h): a fast line that keeps its points in the
// order they were added, a line with circular point marks, and a shape (rectangle, vertical or
// horizontal line) placed in axis units. Every series belongs to the chart that made it and draws
// against the chart's bottom and left axes.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QString>
#include <QVector>

#include "qcustomplot.h"

// A curve drawn as recorded: points are never sorted, so a stroke that runs back is drawn back.
// Unit and PostJudgeNo tell the windows which pressing the curve shows (0 when none).
class TFastLineSeriesEx : public QCPCurve {
public:
    explicit TFastLineSeriesEx(QCPAxis *bottom, QCPAxis *left);

    int Unit = 0;           // unit number of the wave drawn
    int PostJudgeNo = 0;    // post-judge number of that wave

    // Replaces the points: (x[i], y[i]) for i = 0..n-1, in that order.
    void SetPoints(const float *x, const float *y, int n);
    // The same through a point function, for values that are computed (time = i x interval).
    // A series refilled with as many points as it holds is written in place: redrawing a chart
    // allocates nothing.
    template <class F> void SetPointsBy(int n, F point)
    {
        n = n < 0 ? 0 : n;
        QCPCurveDataContainer &c = *data();
        if (c.size() == n) {
            int i = 0;
            for (auto it = c.begin(); it != c.end(); ++it, ++i) {
                const QPointF p = point(i);
                *it = QCPCurveData(i, p.x(), p.y());
            }
            return;
        }
        QVector<QCPCurveData> points(n);
        for (int i = 0; i < n; ++i) {
            const QPointF p = point(i);
            points[i] = QCPCurveData(i, p.x(), p.y());
        }
        // The index is the sort key, so the container keeps the points as they came.
        c.set(points, true);
    }
    void AddXY(double x, double y);
    void Clear();

    int Count() const { return data()->size(); }
    double XValue(int i) const;
    double YValue(int i) const;
    // Extent of the points; false (and nothing set) while there are none.
    bool Extent(double *minX, double *maxX, double *minY, double *maxY) const;

    void SetColour(const QColor &colour);
    QColor Colour() const { return pen().color(); }
    void SetPenWidth(int width);     // 0 draws the thinnest line
    int PenWidth() const { return pen().width(); }
};

// A line through its points with a circular mark on each, in the series colour or a colour of
// its own per point (statistics charts mark the points outside their limits).
class TPointLineSeries : public TFastLineSeriesEx {
public:
    explicit TPointLineSeries(QCPAxis *bottom, QCPAxis *left);

    void SetMarkSize(int pixels) { markSize_ = pixels; }
    int MarkSize() const { return markSize_; }
    // Pen of the marks' outline; the fill is the point's colour.
    void SetMarkPenColour(const QColor &colour) { markPen_ = colour; }
    QColor MarkPenColour() const { return markPen_; }
    // Colour of point i; an invalid colour (the default) draws it in the series colour.
    void SetPointColour(int i, const QColor &colour);
    QColor PointColour(int i) const;

protected:
    void draw(QCPPainter *painter) override;

private:
    // One drawn mark per fill colour, blitted at every point (drawing each circle costs the
    // painter far more); dropped when the size or the outline changes.
    const QImage &Mark(const QColor &fill, qreal dpr);

    int markSize_ = 3;
    QColor markPen_;
    QVector<QColor> pointColours_;
    QHash<QRgb, QImage> marks_;
    int marksSize_ = -1;
    QColor marksPen_;
    qreal marksDpr_ = 0;
};

// A rectangle, a vertical or a horizontal line between (X0, Y0) and (X1, Y1) in axis units, with
// a text. Inactive shapes are not drawn and take no part in automatic axis limits. ItemNumber and
// State are the windows' own (which frame or marker it stands for; what a drag is doing).
class TChartShapeEx : public QCPAbstractPlottable {
public:
    enum Style { Rectangle, VerticalLine, HorizontalLine };
    TChartShapeEx(QCPAxis *bottom, QCPAxis *left, Style style);

    int ItemNumber = 0;
    int State = 0;

    void SetStyle(Style s) { style_ = s; }
    Style ShapeStyle() const { return style_; }
    void SetActive(bool on) { setVisible(on); }
    bool Active() const { return visible(); }
    // A vertical line is drawn at X0 from Y0 to Y1, a horizontal line at Y0 from X0 to X1.
    void SetBounds(double x0, double y0, double x1, double y1);
    double X0() const { return x0_; }
    double Y0() const { return y0_; }
    double X1() const { return x1_; }
    double Y1() const { return y1_; }

    void SetPenColour(const QColor &c);
    QColor PenColour() const { return pen().color(); }
    void SetPenStyle(Qt::PenStyle s);
    void SetTransparent(bool on) { transparent_ = on; }   // no fill (the default)
    void SetFillColour(const QColor &c) { fill_ = c; transparent_ = false; }

    void SetText(const QString &text) { text_ = text; }
    QString Text() const { return text_; }
    void SetTextFont(const QFont &font) { font_ = font; }
    QFont TextFont() const { return font_; }
    // An invalid colour (the default) draws the text in the pen colour.
    void SetTextColour(const QColor &c) { textColour_ = c; }
    QColor TextColour() const { return textColour_.isValid() ? textColour_ : PenColour(); }

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    Style style_;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    bool transparent_ = true;
    QColor fill_;
    QString text_;
    QFont font_;
    QColor textColour_;
};

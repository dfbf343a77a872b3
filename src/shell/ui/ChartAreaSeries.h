#pragma once
// Two additions to the chart (Chart.h) for the statistics charts: an area series drawn as stairs
// (a histogram: each point's value holds until the next point) and a title above the plot.
#include "Chart.h"

class QCPTextElement;

class TAreaSeries : public QCPGraph {
public:
    TAreaSeries(QCPAxis *bottom, QCPAxis *left);

    // Replaces the points, which come in rising x.
    void SetPoints(const QVector<double> &x, const QVector<double> &y);
    void Clear();
    int Count() const { return data()->size(); }
    double XValue(int i) const;
    double YValue(int i) const;
    // Stairs (the default) or straight lines between the points.
    void SetStairs(bool on);
    // Outline and fill (the fill a little darker, so the outline shows).
    void SetColour(const QColor &colour);
    QColor Colour() const { return pen().color(); }
};

// The chart's title row above the plot area, made at the first call.
QCPTextElement *SetChartTitle(TChart &chart, const QString &text, const QColor &colour);
QString ChartTitle(TChart &chart);

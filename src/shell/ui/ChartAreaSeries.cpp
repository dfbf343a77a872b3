/*
 * Fills the area under a QCPGraph whose own point store serves every read, replacement and clear,
 * and leaves repainting to the chart. The two title functions share one lookup, TitleOf, which
 * finds the title by its place in the layout, so no pointer to it is kept.
 */
#include "ChartAreaSeries.h"

TAreaSeries::TAreaSeries(QCPAxis *bottom, QCPAxis *left) : QCPGraph(bottom, left)
{
    setLineStyle(QCPGraph::lsStepLeft);
    setScatterStyle(QCPScatterStyle::ssNone);
    SetColour(Qt::cyan);
}

void TAreaSeries::SetPoints(const QVector<double> &x, const QVector<double> &y)
{
    // True tells QCPGraph that x is already sorted, so it skips the sort; its range searches rely
    // on that order.
    setData(x, y, true);
}

void TAreaSeries::Clear()
{
    data()->clear();
}

double TAreaSeries::XValue(int i) const
{
    return i >= 0 && i < Count() ? (data()->constBegin() + i)->key : 0.0;
}

double TAreaSeries::YValue(int i) const
{
    return i >= 0 && i < Count() ? (data()->constBegin() + i)->value : 0.0;
}

void TAreaSeries::SetStairs(bool on)
{
    setLineStyle(on ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
}

void TAreaSeries::SetColour(const QColor &colour)
{
    setPen(QPen(colour, 1));
    setBrush(QBrush(colour.darker(160)));
}

namespace {
QCPTextElement *TitleOf(TChart &chart)
{
    if (chart.plotLayout()->rowCount() > 1)
        return qobject_cast<QCPTextElement *>(chart.plotLayout()->element(0, 0));
    return nullptr;
}
}

QCPTextElement *SetChartTitle(TChart &chart, const QString &text, const QColor &colour)
{
    QCPTextElement *title = TitleOf(chart);
    if (!title) {
        // The new row pushes the plot area from row 0 to row 1 and leaves the top cell free for
        // the title.
        chart.plotLayout()->insertRow(0);
        title = new QCPTextElement(&chart, text);
        chart.plotLayout()->addElement(0, 0, title);
    }
    title->setText(text);
    title->setTextColor(colour);
    return title;
}

QString ChartTitle(TChart &chart)
{
    QCPTextElement *title = TitleOf(chart);
    return title ? title->text() : QString();
}

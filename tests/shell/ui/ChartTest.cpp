// The chart of the chart windows offscreen: series in insertion order, automatic and fixed axis
// limits, the mouse gestures with their signals, and drawing into an image.
#include "Chart.h"
#include "TempFolder.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {
// Gives each test a shown chart of 400 by 300 pixels, with helpers that send real mouse events.
// The helpers work in pixels, so a test has to bring the axes up to date before it turns axis
// values into positions.
struct ChartTest : ::testing::Test {
    TChart chart;
    void SetUp() override
    {
        chart.resize(400, 300);
        chart.show();
        QApplication::processEvents();
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at)
    {
        // Qt reports the buttons still held after the event, so a press includes its own button
        // and a release no longer does.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, at, chart.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&chart, &e);
    }
    void Drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        Mouse(QEvent::MouseButtonPress, button, from);
        // The moves report no held button, so a gesture cannot be recognised from them alone; the
        // press before them has to count.
        Mouse(QEvent::MouseMove, Qt::NoButton, (from + to) / 2);
        Mouse(QEvent::MouseMove, Qt::NoButton, to);
        Mouse(QEvent::MouseButtonRelease, button, to);
    }
    // The plot area's pixel of an axis point.
    QPoint Pixel(double x, double y)
    {
        // The conversion cuts off the fraction of a pixel. With 100 units on fewer than 400
        // pixels, one pixel is more than a quarter of a unit, which is why values read back are
        // compared with a tolerance of 0.5.
        return QPoint(int(chart.BottomAxis().PixelOf(x)), int(chart.LeftAxis().PixelOf(y)));
    }
};
}

// A curve may run backwards in x, so the points must not be sorted: 0, 5, 10, 8, 3 would otherwise
// be drawn as 0, 3, 5, 8, 10.
TEST_F(ChartTest, PointsStayInTheOrderTheyCame)
{
    TFastLineSeriesEx *s = chart.AddFastLine();
    const float x[] = {0, 5, 10, 8, 3};     // a stroke that runs back
    const float y[] = {0, 1, 2, 3, 4};
    s->SetPoints(x, y, 5);
    ASSERT_EQ(s->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(s->XValue(i), x[i]);
        EXPECT_DOUBLE_EQ(s->YValue(i), y[i]);
    }
    s->AddXY(-1, 9);
    // The added point has the smallest x of all and still gets the last index.
    EXPECT_DOUBLE_EQ(s->XValue(5), -1);
    double x0, x1, y0, y1;
    // The extent covers all six points, whatever their order: x from -1 to 10, y up to the 9 just
    // added.
    ASSERT_TRUE(s->Extent(&x0, &x1, &y0, &y1));
    EXPECT_DOUBLE_EQ(x0, -1);
    EXPECT_DOUBLE_EQ(x1, 10);
    EXPECT_DOUBLE_EQ(y1, 9);
    s->Clear();
    EXPECT_EQ(s->Count(), 0);
    // An empty series has no extent; the false result tells the caller not to use the four values.
    EXPECT_FALSE(s->Extent(&x0, &x1, &y0, &y1));
    s->Unit = 7;
    s->PostJudgeNo = 3;
    EXPECT_EQ(s->Unit + s->PostJudgeNo, 10);
}

TEST_F(ChartTest, AutomaticLimitsFollowTheActiveSeries)
{
    TFastLineSeriesEx *s = chart.AddFastLine();
    const float x[] = {2, 6}, y[] = {-3, 9};
    s->SetPoints(x, y, 2);
    TChartShapeEx *box = chart.AddShape(TChartShapeEx::Rectangle);
    // The box reaches well beyond the curve's 2..6 and -3..9, so it would show in the limits at
    // once if it were counted while inactive.
    box->SetBounds(0, 0, 20, 30);
    chart.Refresh();
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), 2);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 6);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Minimum(), -3);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 9);
    // An active shape counts, an inactive one does not (shapes start inactive).
    box->SetActive(true);
    chart.Refresh();
    // The limits are now the union of both: the box gives the upper ends 20 and 30, while the
    // curve's -3 stays the lower end because the box starts at 0.
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 20);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Minimum(), -3);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 30);
    box->SetActive(false);
    // One point: its empty span is widened.
    const float px[] = {4}, py[] = {7};
    // The point 4,7 has no width or height, so each axis gets one unit on either side: 3..5 and
    // 6..8.
    s->SetPoints(px, py, 1);
    chart.Refresh();
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), 3);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 5);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Minimum(), 6);
    // Nothing to follow: the limits stay.
    s->Clear();
    chart.Refresh();
    // The 8 is what the single point left behind, 7 + 1.
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 8);
    // A fixed axis keeps its limits.
    s->SetPoints(x, y, 2);
    // Setting limits ends the automatic mode of this axis alone; the bottom axis goes on following
    // the series.
    chart.LeftAxis().SetMinMax(100, 200);
    chart.Refresh();
    EXPECT_FALSE(chart.LeftAxis().Automatic());
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Minimum(), 100);
    EXPECT_TRUE(chart.BottomAxis().Automatic());
}

TEST_F(ChartTest, ALimitNeverPassesTheOther)
{
    TChartAxis &a = chart.LeftAxis();
    a.SetMinMax(20, 30);
    EXPECT_FALSE(a.SetMaximum(10));     // below the minimum: refused
    EXPECT_DOUBLE_EQ(a.Maximum(), 30);
    // The order matters when a range moves down: with 20..30 in force a maximum of 10 is refused,
    // but once the minimum is 5 it is accepted.
    EXPECT_TRUE(a.SetMinimum(5));
    EXPECT_TRUE(a.SetMaximum(10));
    EXPECT_DOUBLE_EQ(a.Minimum(), 5);
    EXPECT_DOUBLE_EQ(a.Maximum(), 10);
    // 11 lies above the maximum of 10, so the call is refused and the old minimum stays in force.
    EXPECT_FALSE(a.SetMinimum(11));
    EXPECT_DOUBLE_EQ(a.Minimum(), 5);
    a.SetMinMax(9, 1);                  // given the wrong way round: taken as 1..9
    EXPECT_DOUBLE_EQ(a.Minimum(), 1);
    EXPECT_DOUBLE_EQ(a.Maximum(), 9);
}

TEST_F(ChartTest, DragsZoomUndoAndScroll)
{
    TFastLineSeriesEx *s = chart.AddFastLine();
    const float x[] = {0, 100}, y[] = {0, 50};
    s->SetPoints(x, y, 2);
    // Pixel() needs axes that already run over 0..100 and 0..50; before the refresh it would
    // convert with the old limits.
    chart.RefreshNow();
    int zoomed = 0, undone = 0, scrolled = 0;
    struct Up {
        Qt::MouseButton button;
        double x, y;
    };
    QList<Up> up;
    QObject::connect(&chart, &TChart::Zoomed, [&zoomed] { ++zoomed; });
    QObject::connect(&chart, &TChart::UndoneZoom, [&undone] { ++undone; });
    QObject::connect(&chart, &TChart::Scrolled, [&scrolled] { ++scrolled; });
    QObject::connect(&chart, &TChart::ChartMouseUp,
                     [&up](Qt::MouseButton b, double x, double y) { up.append(Up{b, x, y}); });

    // Left drag towards the lower right: zoomed to the dragged values.
    Drag(Qt::LeftButton, Pixel(20, 40), Pixel(60, 10));
    ASSERT_EQ(zoomed, 1);
    EXPECT_FALSE(chart.BottomAxis().Automatic());
    EXPECT_NEAR(chart.BottomAxis().Minimum(), 20, 0.5);
    EXPECT_NEAR(chart.BottomAxis().Maximum(), 60, 0.5);
    EXPECT_NEAR(chart.LeftAxis().Minimum(), 10, 0.5);
    EXPECT_NEAR(chart.LeftAxis().Maximum(), 40, 0.5);
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(up[0].button, Qt::LeftButton);
    // The release is reported in the values that applied before the zoom. Read with the new limits
    // 20..60, the same pixel, about six tenths across, would give about 44.
    EXPECT_NEAR(up[0].x, 60, 0.5);
    EXPECT_NEAR(up[0].y, 10, 0.5);

    // Right drag: scrolled by the dragged values, still fixed.
    chart.RefreshNow();
    const double before = chart.BottomAxis().Minimum();
    const QPoint a = Pixel(40, 20);
    Drag(Qt::RightButton, a, a + QPoint(-50, 0));
    // A drag sends more than one move and may scroll on each, so the number of signals is left
    // open.
    EXPECT_GE(scrolled, 1);
    EXPECT_GT(chart.BottomAxis().Minimum(), before);    // dragged left: later values come in
    EXPECT_FALSE(chart.BottomAxis().Automatic());

    // Left drag towards the upper left: back to automatic.
    chart.RefreshNow();
    const QPoint b = Pixel(40, 20);
    Drag(Qt::LeftButton, b, b + QPoint(-40, -40));
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    // No refresh comes in between: undoing the zoom has to work out the automatic limits itself.
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 100);

    // A click, a drag to the upper right, and gestures switched off do nothing to the axes.
    const int zooms = zoomed;
    // Two pixels towards the lower right have the direction of a zoom but are too short for one,
    // so they count as a click.
    Drag(Qt::LeftButton, b, b + QPoint(2, 2));
    Drag(Qt::LeftButton, b, b + QPoint(40, -40));
    chart.SetZoomEnabled(false);
    chart.SetScrollEnabled(false);
    Drag(Qt::LeftButton, Pixel(20, 40), Pixel(60, 10));
    Drag(Qt::RightButton, b, b + QPoint(-50, 0));
    EXPECT_EQ(zoomed, zooms);
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    // The seven are the zoom, the scroll, the undo, the click, the drag to the upper right and the
    // two drags made with the gestures off.
    EXPECT_EQ(up.size(), 7);          // every release is reported
}

TEST_F(ChartTest, DrawsIntoAPainterAndAPng)
{
    chart.SetBackColour(Qt::white);
    chart.SetBackWallColour(Qt::white);
    TFastLineSeriesEx *s = chart.AddFastLine();
    s->SetColour(QColor(255, 0, 0));
    s->SetPenWidth(3);
    const float x[] = {0, 10}, y[] = {5, 5};
    s->SetPoints(x, y, 2);
    // With 0..10 at the left, the flat curve at 5 runs through the middle of the plot, away from
    // its borders.
    chart.LeftAxis().SetMinMax(0, 10);
    chart.BottomAxis().SetValueFormat(QStringLiteral("0"));
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::blue);
    {
        // The block ends the painter before the pixels are read, since painting on an image is
        // complete only when its painter has ended.
        QPainter p(&image);
        chart.Draw(p, QRect(50, 20, 200, 150));
    }
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue));      // outside the rectangle
    EXPECT_EQ(image.pixelColor(55, 25), QColor(Qt::white));     // the chart's back
    int red = 0;
    // Column 150 is the middle of the rectangle. Its rows 20 to 169 are all searched because the
    // curve's exact row depends on the room the axes take.
    for (int yy = 20; yy < 170; ++yy)
        red += image.pixelColor(150, yy) == QColor(255, 0, 0);
    // The pen is 3 pixels wide, but smoothing may blend an edge row with the background, so two
    // pure red pixels are enough.
    EXPECT_GE(red, 2);      // the curve crosses the middle column

    // A page of a printer's resolution: the chart stays inside its rectangle and fills it.
    QImage page(1200, 800, QImage::Format_RGB32);
    page.setDotsPerMeterX(23622);       // 600 dots per inch
    page.setDotsPerMeterY(23622);
    page.fill(Qt::blue);
    {
        QPainter p(&page);
        chart.Draw(p, QRect(200, 100, 600, 400));
    }
    // The rectangle covers columns 200..799 and rows 100..499. Columns 199 and 801 and row 501
    // therefore lie just outside, while 205,105 and 795,495 lie a few pixels inside opposite
    // corners.
    EXPECT_EQ(page.pixelColor(199, 300), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(801, 300), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(500, 501), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(205, 105), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(795, 495), QColor(Qt::white));

    TempProgramFolder folder;
    const QString png = folder.File(QStringLiteral("chart.png"));
    // The picture gets the size asked for here, not the 400 by 300 of the window.
    ASSERT_TRUE(chart.SavePng(png, 320, 240));
    const QImage saved(png);
    EXPECT_EQ(saved.size(), QSize(320, 240));
}

TEST_F(ChartTest, PointMarksInTheirOwnColours)
{
    chart.SetBackColour(Qt::black);
    chart.SetBackWallColour(Qt::black);
    TPointLineSeries *s = chart.AddPointLine();
    s->SetColour(Qt::white);
    s->SetMarkSize(7);
    const float x[] = {1, 2, 3}, y[] = {1, 2, 1};
    s->SetPoints(x, y, 3);
    // Only the point with index 1 gets a colour of its own; the others fall back to the colour of
    // the series.
    s->SetPointColour(1, QColor(0, 255, 0));
    EXPECT_EQ(s->PointColour(0), QColor(Qt::white));
    EXPECT_EQ(s->PointColour(1), QColor(0, 255, 0));
    chart.RefreshNow();
    const QImage image = chart.grab().toImage();
    // The middle of a 7 pixel mark is tested, so the fraction lost in the conversion still leaves
    // the position inside the mark.
    const QPoint mark(int(chart.BottomAxis().PixelOf(2)), int(chart.LeftAxis().PixelOf(2)));
    EXPECT_EQ(image.pixelColor(mark), QColor(0, 255, 0));
}

TEST_F(ChartTest, ShapesInAxisUnits)
{
    TChartShapeEx *v = chart.AddShape(TChartShapeEx::VerticalLine);
    EXPECT_FALSE(v->Active());
    // The ends may come in either order: here y runs from 10 to -2, and the range below still has
    // -2 as its lower end.
    v->SetBounds(3, 10, 3, -2);
    v->SetActive(true);
    v->SetText(QStringLiteral("P"));
    v->SetPenColour(Qt::yellow);
    // Until a text colour is set, the text takes the colour of the pen; after that it keeps its
    // own.
    EXPECT_EQ(v->TextColour(), QColor(Qt::yellow));
    v->SetTextColour(Qt::red);
    EXPECT_EQ(v->TextColour(), QColor(Qt::red));
    bool found = false;
    // A vertical line has no width, yet its range 3..3 counts as found.
    const QCPRange keys = v->getKeyRange(found);
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(keys.lower, 3);
    EXPECT_DOUBLE_EQ(keys.upper, 3);
    const QCPRange values = v->getValueRange(found);
    EXPECT_DOUBLE_EQ(values.lower, -2);
    EXPECT_DOUBLE_EQ(values.upper, 10);
    TChartShapeEx *h = chart.AddShape(TChartShapeEx::HorizontalLine);
    h->SetBounds(1, 4, 9, 4);
    // This shape is never made active and still gives its ranges; being active matters for the
    // automatic limits.
    EXPECT_DOUBLE_EQ(h->getValueRange(found).upper, 4);
    EXPECT_DOUBLE_EQ(h->getKeyRange(found).upper, 9);
}

// Editing windows follow the mouse in axis values and must not zoom or scroll while they do.
TEST_F(ChartTest, EditModeGivesTheMouseInAxisValuesWithoutGestures)
{
    TFastLineSeriesEx *s = chart.AddFastLine();
    const float x[] = {0, 100}, y[] = {0, 50};
    s->SetPoints(x, y, 2);
    chart.RefreshNow();
    struct Event {
        char kind;
        // An int, because a press or release brings a single button while a move brings the set of
        // held ones.
        int buttons;
        double x, y;
    };
    QList<Event> events;
    QObject::connect(&chart, &TChart::ChartMouseDown, [&](Qt::MouseButton b, double x, double y) {
        events.append(Event{'d', int(b), x, y});
    });
    QObject::connect(&chart, &TChart::ChartMouseMove, [&](Qt::MouseButtons b, double x, double y) {
        events.append(Event{'m', int(b), x, y});
    });
    QObject::connect(&chart, &TChart::ChartMouseUp, [&](Qt::MouseButton b, double x, double y) {
        events.append(Event{'u', int(b), x, y});
    });
    int gestures = 0;
    // The three signals can share one list because their member pointers have the same type.
    for (auto sig : {&TChart::Zoomed, &TChart::UndoneZoom, &TChart::Scrolled})
        QObject::connect(&chart, sig, [&gestures] { ++gestures; });

    chart.SetEditMode(true);
    const QPoint from = Pixel(20, 40), to = Pixel(60, 10);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, from);
    // Built by hand because Mouse() sends either a move with no button held or one that names a
    // button as its cause; a real drag has the left button held and no causing button.
    QMouseEvent move(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, to);
    Drag(Qt::RightButton, from, to + QPoint(-80, 0));
    Drag(Qt::LeftButton, to, from);          // would undo a zoom
    EXPECT_EQ(gestures, 0);
    EXPECT_TRUE(chart.BottomAxis().Automatic());
    EXPECT_TRUE(chart.LeftAxis().Automatic());
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 100);

    // Only the first three events are compared, those of the single left stroke; the two drags
    // after it add more.
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events[0].kind, 'd');
    EXPECT_EQ(events[0].buttons, int(Qt::LeftButton));
    EXPECT_NEAR(events[0].x, 20, 0.5);
    EXPECT_NEAR(events[0].y, 40, 0.5);
    EXPECT_EQ(events[1].kind, 'm');
    EXPECT_EQ(events[1].buttons, int(Qt::LeftButton));
    EXPECT_NEAR(events[1].x, 60, 0.5);
    EXPECT_NEAR(events[1].y, 10, 0.5);
    EXPECT_EQ(events[2].kind, 'u');

    // Off again: the switches it overrode apply as before.
    chart.SetEditMode(false);
    // The limits have not changed since the two pixels were computed, so they still stand for
    // 20,40 and 60,10.
    Drag(Qt::LeftButton, from, to);
    EXPECT_EQ(gestures, 1);
    EXPECT_FALSE(chart.BottomAxis().Automatic());
}

TEST_F(ChartTest, HitPointFindsTheNearestPointWithinTheRadius)
{
    // Fixed limits on both axes keep the scale from depending on the series that are added next.
    chart.BottomAxis().SetMinMax(0, 100);
    chart.LeftAxis().SetMinMax(0, 100);
    TPointLineSeries *upper = chart.AddPointLine();
    TPointLineSeries *lower = chart.AddPointLine();
    TFastLineSeriesEx *hidden = chart.AddFastLine();
    const float ux[] = {10, 50, 90}, uy[] = {80, 80, 80};
    const float lx[] = {10, 50, 90}, ly[] = {20, 20, 78};
    upper->SetPoints(ux, uy, 3);
    lower->SetPoints(lx, ly, 3);
    // The hidden series lies exactly on the upper one, so only the series in the result can tell
    // which of them was hit.
    hidden->SetPoints(ux, uy, 3);
    hidden->setVisible(false);
    chart.RefreshNow();
    // Axis units for one pixel across, so that the cases can state their distance from a point in
    // pixels.
    const double perPixel = 100.0 / (chart.BottomAxis().PixelOf(100) - chart.BottomAxis().PixelOf(0));

    // The radius is in pixels while the position is in axis values. At x = 90 the two lines have
    // points at 80 and 78: from 79.5 they are 0.5 and 1.5 away, so the upper wins; from 78.2 they
    // are 1.8 and 0.2 away, so the lower wins. A miss gives a null series and index -1.
    struct Case {
        double x, y;
        int radius;
        TFastLineSeriesEx *series;
        int index;
    } cases[] = {
        {50, 20, 4, lower, 1},                          // on a point
        {50 + 3 * perPixel, 80, 4, upper, 1},           // 3 pixels off, radius 4
        {50 + 6 * perPixel, 80, 4, nullptr, -1},        // 6 pixels off
        {90, 79.5, 40, upper, 2},                       // both near: the nearer one (upper 80)
        {90, 78.2, 40, lower, 2},                       // ... and the other way round
        {30, 50, 4, nullptr, -1},                       // between the lines
    };
    for (const Case &c : cases) {
        const TChartHit hit = chart.HitPoint(c.x, c.y, c.radius);
        EXPECT_EQ(hit.Series, c.series) << c.x << "," << c.y;
        EXPECT_EQ(hit.Index, c.index) << c.x << "," << c.y;
    }
    // A tie goes to the series added first; a given list limits the search (a hidden series too).
    EXPECT_EQ(chart.HitPoint(10, 50, 1000).Series, upper);
    // At 10,50 the points at 80 and 20 are both 30 units away; with only the lower series in the
    // list there is no tie left.
    EXPECT_EQ(chart.HitPoint(10, 50, 1000, {lower}).Series, lower);
    const TChartHit onHidden = chart.HitPoint(10, 80, 4, {hidden});
    EXPECT_EQ(onHidden.Series, hidden);
    EXPECT_EQ(onHidden.Index, 0);
}

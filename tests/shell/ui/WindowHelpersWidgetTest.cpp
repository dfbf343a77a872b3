// The window helpers on images and widgets: the raised frame pixel by pixel, a text's place
// measured with a painter, the folder dialog through its seam, and joined cells in a grid.
#include "JointGrid.h"
#include "Utils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableWidget>

#include <gtest/gtest.h>

// Runs drawing, measuring and dialog helpers without a user and compares what they leave behind:
// single pixels, computed places, passed arguments and widget properties. The first tests need
// only an image or a replaced dialog function. The grid tests share a fixture whose table has a
// header row with two joined columns. One of them calls the joining steps by hand in their drawing
// order, prepare, join, then edge, and follows the cell rectangle and two properties of the grid
// through them. The other lets the delegate paint the same block and reads the picture.
TEST(WindowHelpers, DrawFrame3DPixels)
{
    QImage image(40, 30, QImage::Format_RGB32);
    // None of the frame's colours is magenta, so a pixel still in this colour shows that nothing
    // was drawn there.
    const QRgb back = qRgb(255, 0, 255);
    image.fill(back);
    {
        QPainter p(&image);
        // Both corners are inclusive: the dark lines lie on x = 25 and y = 20, the grey ones just
        // inside on 24 and 19, and yellow fills 6,6 to 23,18. Where edges meet, the table fixes
        // which one wins: 25,5 is black and 5,20 grey.
        TUtils::DrawFrame3D(p, QColor(Qt::yellow), 5, 5, 25, 20);
    }
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), grey = qRgb(128, 128, 128),
               yellow = qRgb(255, 255, 0);
    struct Pixel {
        int x, y;
        QRgb colour;
        const char *what;
    };
    const Pixel kPixels[] = {
        {5, 5, white, "top left"},         {5, 12, white, "left edge"},     {5, 19, white, "left edge low"},
        {15, 5, white, "top edge"},        {25, 5, black, "top right"},     {25, 12, black, "right edge"},
        {25, 20, black, "bottom right"},   {15, 20, black, "bottom edge"},  {5, 20, grey, "bottom left"},
        {15, 19, grey, "inner bottom"},    {24, 12, grey, "inner right"},   {24, 5, grey, "inner right top"},
        {6, 6, yellow, "inside"},          {23, 18, yellow, "inside last"}, {15, 12, yellow, "middle"},
        {26, 12, back, "outside right"},   {5, 21, back, "outside below"}, {4, 12, back, "outside left"},
        {15, 4, back, "outside above"},
    };
    for (const Pixel &px : kPixels)
        EXPECT_EQ(image.pixel(px.x, px.y), px.colour) << px.what << " (" << px.x << "," << px.y << ")";
}

TEST(WindowHelpers, TextOriginMeasuresWithThePaintersFont)
{
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter p(&image);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(14);
    p.setFont(f);
    const QString text = QStringLiteral("Joined");
    const QFontMetrics fm(p.fontMetrics());
    // Both overloads get the same flags and area, so a difference can only come from the measured
    // text size. 12 and 68 combine 4 with 8 and with 64.
    for (uint8_t flags : {0, 4, 8, 12, 32, 64, 68, 128})
        EXPECT_EQ(TUtils::TextOrigin(p, text, flags, 0, 0, 200, 40),
                  TUtils::TextOrigin(fm.horizontalAdvance(text), fm.height(), flags, 0, 0, 200, 40))
            << int(flags);
}

TEST(WindowHelpers, BrowseFolderThroughItsSeam)
{
    QWidget owner;
    QWidget *seenOwner = nullptr;
    QString seenTitle, seenStart, answer = QStringLiteral("/data/press");
    // Stands in for the real dialog and records its arguments. The start folder arrives without
    // its closing slash, and the answer gets one added on the way back.
    FolderDialogSeam() = [&](QWidget *o, const QString &title, const QString &start) {
        seenOwner = o;
        seenTitle = title;
        seenStart = start;
        return answer;
    };
    EXPECT_EQ(TUtils::BrowseFolder(&owner, QStringLiteral("Select folder"), QStringLiteral("/data/old/")),
              QStringLiteral("/data/press/"));
    EXPECT_EQ(seenOwner, &owner);
    EXPECT_EQ(seenTitle, QStringLiteral("Select folder"));
    EXPECT_EQ(seenStart, QStringLiteral("/data/old"));
    answer.clear();                                 // cancelled
    EXPECT_EQ(TUtils::BrowseFolder(&owner, QStringLiteral("Select folder"), QStringLiteral("/data/old/")), QString());
    // The stored function refers to locals of this test, so it has to be taken out before they
    // end.
    FolderDialogSeam() = nullptr;
}

namespace {
// Six columns (64, 64, 64, 80, 90, 64 plus their grid line), three rows of 24, one header row;
// the header's columns 3 and 4 joined.
struct JointGridFixture : ::testing::Test {
    QTableWidget grid {3, 6};
    TJointGridDelegate *delegate = nullptr;
    void SetUp() override
    {
        grid.horizontalHeader()->hide();
        grid.verticalHeader()->hide();
        grid.setFrameShape(QFrame::NoFrame);
        const int widths[] = {64, 64, 64, 80, 90, 64};
        for (int c = 0; c < 6; ++c)
            grid.setColumnWidth(c, widths[c] + 1);
        for (int r = 0; r < 3; ++r)
            grid.setRowHeight(r, 25);
        grid.setProperty("FixedRows", 1);
        grid.setItem(0, 3, new QTableWidgetItem(QStringLiteral("Joined")));
        grid.setItem(1, 3, new QTableWidgetItem(QStringLiteral("a")));
        grid.setItem(1, 4, new QTableWidgetItem(QStringLiteral("b")));
        delegate = new TJointGridDelegate(&grid);
        delegate->SetBlocks({TJoinBlock {TJoinBlock::Cols, 0, 0, 3, 4}});
        grid.setItemDelegate(delegate);
        grid.resize(500, 120);
        grid.show();
        // Lets the show and the layout finish, so that the cell rectangles read by the tests are
        // final.
        QApplication::processEvents();
    }
    // right and bottom lie one past the cell's last pixel, so column 3 gives right - left = 80 and
    // its grid line is at x = right.
    TCellRect Rect(int row, int col) { return TJointGrid::CellRect(grid.visualRect(grid.model()->index(row, col))); }
};
}

TEST_F(JointGridFixture, JoinColsWidensTheHeaderCellsAndSetsTheMark)
{
    TJointGrid joint;
    const TCellRect c3 = Rect(0, 3), c4 = Rect(0, 4);
    EXPECT_EQ(c3.right - c3.left, 80);
    TCellRect r = c3;
    // Puts the drawing properties back to their start before each cell; the check for row 1 below
    // relies on DefaultDrawing being true again.
    joint.PrepareDraw(&grid);
    joint.JoinCols(&grid, r, 0, 4, 3, 0, 3);
    // Only the 90 of column 4 is added, not the grid line between the two: with c3.right at 275
    // the result is 365.
    EXPECT_EQ(r.right, c3.right + 90);
    EXPECT_FALSE(grid.property("DefaultDrawing").toBool());
    EXPECT_EQ(grid.property("JoinEdge").toInt(), 1);
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    {
        QPainter p(&image);
        joint.DrawJoinEdge(&grid, p, r);
    }
    EXPECT_EQ(grid.property("JoinEdge").toInt(), 0);         // cleared by the edge
    r = c4;
    joint.JoinCols(&grid, r, 0, 4, 3, 0, 4);
    EXPECT_EQ(r, (TCellRect {c3.left, c4.top, c4.right, c4.bottom}));
    r = Rect(1, 4);
    joint.PrepareDraw(&grid);
    joint.JoinCols(&grid, r, 0, 4, 3, 1, 4);                 // row 1 is left alone
    EXPECT_EQ(r, Rect(1, 4));
    EXPECT_TRUE(grid.property("DefaultDrawing").toBool());
}

TEST_F(JointGridFixture, TheDelegateDrawsTheBlockWholeWithARaisedEdge)
{
    const QImage image = grid.viewport()->grab().toImage();
    const TCellRect c3 = Rect(0, 3), c4 = Rect(0, 4), b3 = Rect(1, 3);
    const QRgb line = grid.palette().color(QPalette::Mid).rgb();
    // The grid line between columns 3 and 4 is gone in the joined header, kept in row 1.
    EXPECT_NE(image.pixel(c3.right, 12), line);
    EXPECT_EQ(image.pixel(b3.right, b3.top + 12), line);
    // The raised edge around the whole block: light top left, shadow bottom right.
    EXPECT_EQ(image.pixel(c3.left, c3.top), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(c4.right - 1, c4.bottom - 1), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(c3.right, c3.top), qRgb(255, 255, 255));  // the top edge runs across the line
    EXPECT_EQ(grid.property("JoinEdge").toInt(), 0);
    // The block's text is centred over both columns: something is drawn left and right of the line.
    const QRgb fill = grid.palette().color(QPalette::Button).rgb();
    // Leaves out two pixel rows at the top and bottom, where the raised edge would count as ink.
    // x1 is exclusive, so neither call looks at the grid line's own column.
    auto inked = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = c3.top + 2; y < c3.bottom - 2; ++y)
                if (image.pixel(x, y) != fill)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(c3.right - 20, c3.right));
    EXPECT_TRUE(inked(c3.right + 1, c3.right + 20));
}

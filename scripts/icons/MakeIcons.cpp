// Draws the program's menu and tool-bar icons (32 x 32 PNG) into a folder, and the program's own
// icon in four sizes into a second folder. Run by scripts/make-icons.sh; the pictures are
// committed under data/Icons/ and src/app/icons/.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {
// The stroke colour Ink() falls back to when none is given, so a change here recolours the
// outlines, axes and grid lines of the menu icons. The program icon passes its own colours and
// keeps them.
const QColor kInk(40, 48, 60);

// Paints the rounded tile under a menu icon. The outline is one unit wide and centred on 1.5 and
// 30.5, so it fills whole pixels and leaves a transparent margin of one pixel. It has to come
// first in an icon because it covers what lies below, and it leaves its pen and brush set, so the
// caller chooses its own before drawing closed shapes.
void Back(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
}

// Builds a pen with round caps and joins. Arrows and ticks here are made of separate lines that
// share an end point, and the round caps close the notch that flat ends would show there.
QPen Ink(double width = 2.0, const QColor &c = kInk)
{
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Draws one sine period that fades to half its height, as a path of 41 points. The sine is
// subtracted because y grows downwards, so the first half-wave points up. With y0 = 8 and h = 16
// the middle is 16; the crest at i = 10 is scaled by 0.875 and lands on y = 9, the trough at i =
// 30 by 0.625 and lands on y = 21.
void Wave(QPainter &p, double x0, double y0, double w, double h, const QColor &c)
{
    QPainterPath path;
    // The end is inclusive so that the last point falls exactly on x0 + w.
    for (int i = 0; i <= 40; ++i) {
        const double x = x0 + w * i / 40.0;
        const double y = y0 + h / 2 - h / 2 * std::sin(i / 40.0 * 2 * M_PI) * (1 - i / 80.0);
        // The first point has to move, not draw: a path starts at (0, 0), and a line from there
        // would cross the icon.
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setPen(Ink(2, c));
    // With the brush left by Back() the open path would be filled between the curve and the line
    // joining its ends.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Draws an L: x, y is the top of the vertical axis, and the origin lies at the bottom left, at y +
// h. Curves and bars placed on the axes have to measure up from there.
void Axes(QPainter &p, double x, double y, double w, double h)
{
    p.setPen(Ink(1.5));
    p.drawLine(QPointF(x, y), QPointF(x, y + h));
    p.drawLine(QPointF(x, y + h), QPointF(x + w, y + h));
}

// Draws a table whose first row is tinted as its heading. The order matters: the white box first,
// the heading over it, the dividing lines last so that the fill doesn't hide them. Both rows and
// cols have to be at least 1, as they divide the size.
void Grid(QPainter &p, QRectF r, int rows, int cols, const QColor &head)
{
    p.setPen(Ink(1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // The half-unit inset keeps the fill off the inner half of the outline. With a top of 6, a
    // height of 20 and 4 rows it runs from 6.5 to 11, just where the first dividing line is drawn.
    p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, r.height() / rows - 0.5), head);
    for (int i = 1; i < rows; ++i)
        p.drawLine(QPointF(r.left(), r.top() + r.height() * i / rows), QPointF(r.right(), r.top() + r.height() * i / rows));
    for (int i = 1; i < cols; ++i)
        p.drawLine(QPointF(r.left() + r.width() * i / cols, r.top()), QPointF(r.left() + r.width() * i / cols, r.bottom()));
}

// The six corners run clockwise from the top left, with the tab between x = 5 and 13 and a slope
// down to the body's top at y = 12. drawPolygon() joins the last corner to the first.
void Folder(QPainter &p, const QColor &c)
{
    p.setPen(Ink(1.5));
    p.setBrush(c);
    QPolygonF shape;
    shape << QPointF(5, 9) << QPointF(13, 9) << QPointF(15, 12) << QPointF(27, 12) << QPointF(27, 25) << QPointF(5, 25);
    p.drawPolygon(shape);
}

// Ties an output file name to the code that paints it. main() hands each function a new painter on
// a cleared 32 x 32 image, so pen, brush and font settings don't carry over from one icon to the
// next.
struct Icon {
    const char *file;
    std::function<void(QPainter &)> draw;
};

// Adding an entry is enough to get another file, since main() walks the whole table. Two entries
// with the same name would overwrite each other. Within an entry later shapes cover earlier ones,
// so the order of the calls is part of the picture.
const Icon kIcons[] = {
    {"collect.png", [](QPainter &p) {
         Back(p, QColor(150, 210, 150));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(240, 240, 230));
         p.drawRect(QRectF(8, 14, 16, 12));
         // Drawn after the box so that the ellipse, from y = 10 to 17, hides the box's straight
         // top edge at 14 and turns it into a cylinder.
         p.drawEllipse(QRectF(8, 10, 16, 7));
         p.setPen(Ink(2.5, QColor(30, 110, 40)));
         p.drawLine(QPointF(16, 3), QPointF(16, 12));
         p.drawLine(QPointF(12, 8), QPointF(16, 12));
         p.drawLine(QPointF(20, 8), QPointF(16, 12));
     }},
    {"numerical.png", [](QPainter &p) {
         Back(p, QColor(170, 200, 240));
         Grid(p, QRectF(5, 6, 22, 20), 4, 3, QColor(120, 160, 220));
     }},
    {"wave.png", [](QPainter &p) {
         Back(p, QColor(250, 240, 190));
         Axes(p, 6, 6, 21, 20);
         Wave(p, 7, 8, 19, 16, QColor(200, 40, 40));
     }},
    {"multiwave.png", [](QPainter &p) {
         Back(p, QColor(250, 240, 190));
         for (int i = 0; i < 4; ++i) {
             // The remainder gives the column and the whole-number quotient the row: i = 3 lands
             // at (16, 16). A step of 11 with boxes of 10 leaves a gap of one unit.
             const double x = 5 + (i % 2) * 11, y = 5 + (i / 2) * 11;
             p.setPen(Ink(1));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(x, y, 10, 10));
             Wave(p, x + 1, y + 2, 8, 6, QColor(200, 40, 40));
         }
     }},
    {"sensor.png", [](QPainter &p) {
         Back(p, QColor(220, 220, 220));
         p.setPen(Ink(2));
         p.setBrush(Qt::white);
         // Qt counts pie and arc angles in sixteenths of a degree, anticlockwise from three
         // o'clock, so 180 * 16 is the upper half. The pie's centre is (16, 19), where the needle
         // below starts.
         p.drawPie(QRectF(5, 8, 22, 22), 0, 180 * 16);
         p.setPen(Ink(2.5, QColor(200, 40, 40)));
         p.drawLine(QPointF(16, 19), QPointF(23, 12));
     }},
    {"io.png", [](QPainter &p) {
         Back(p, QColor(220, 200, 240));
         p.setPen(Ink(2.5, QColor(30, 110, 40)));
         p.drawLine(QPointF(5, 11), QPointF(18, 11));
         p.drawLine(QPointF(14, 7), QPointF(18, 11));
         p.drawLine(QPointF(14, 15), QPointF(18, 11));
         p.setPen(Ink(2.5, QColor(180, 60, 30)));
         p.drawLine(QPointF(27, 21), QPointF(14, 21));
         p.drawLine(QPointF(18, 17), QPointF(14, 21));
         p.drawLine(QPointF(18, 25), QPointF(14, 21));
     }},
    {"editor.png", [](QPainter &p) {
         Back(p, QColor(200, 230, 240));
         p.setPen(Ink(1.5));
         p.setBrush(Qt::white);
         p.drawRect(QRectF(6, 5, 16, 22));
         for (int y = 10; y <= 22; y += 4)
             p.drawLine(QPointF(9, y), QPointF(19, y));
         p.setPen(Ink(3, QColor(210, 150, 30)));
         p.drawLine(QPointF(26, 9), QPointF(16, 23));
     }},
    {"execute.png", [](QPainter &p) {
         Back(p, QColor(150, 210, 150));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(30, 130, 50));
         QPolygonF play;
         play << QPointF(10, 7) << QPointF(25, 16) << QPointF(10, 25);
         p.drawPolygon(play);
     }},
    {"tool.png", [](QPainter &p) {
         Back(p, QColor(230, 210, 180));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(150, 150, 160));
         p.drawRect(QRectF(11, 4, 10, 8));
         p.drawRect(QRectF(14, 12, 4, 10));
         p.drawRect(QRectF(7, 24, 18, 4));
         p.setPen(Ink(2, QColor(200, 40, 40)));
         p.drawLine(QPointF(16, 22), QPointF(16, 24));
     }},
    {"allclose.png", [](QPainter &p) {
         Back(p, QColor(235, 200, 200));
         p.setPen(Ink(1.5));
         p.setBrush(Qt::white);
         p.drawRect(QRectF(5, 5, 15, 12));
         // The second window is painted over the first, which puts it in front where they overlap.
         p.drawRect(QRectF(9, 10, 15, 12));
         p.setPen(Ink(3, QColor(190, 30, 30)));
         p.drawLine(QPointF(17, 17), QPointF(27, 27));
         p.drawLine(QPointF(27, 17), QPointF(17, 27));
     }},
    {"work.png", [](QPainter &p) {
         Back(p, QColor(220, 220, 220));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(200, 60, 60));
         p.drawEllipse(QRectF(5, 5, 22, 22));
         p.setBrush(Qt::white);
         // The three discs share the centre (16, 16) and have to be drawn from the largest to the
         // smallest, or the large one would hide the others.
         p.drawEllipse(QRectF(10, 10, 12, 12));
         p.setBrush(QColor(60, 160, 60));
         p.drawEllipse(QRectF(13, 13, 6, 6));
     }},
    {"status.png", [](QPainter &p) {
         Back(p, QColor(220, 220, 220));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(70, 70, 70));
         p.drawRoundedRect(QRectF(10, 3, 12, 26), 3, 3);
         const QColor lights[] = {QColor(220, 50, 50), QColor(240, 200, 40), QColor(60, 190, 70)};
         for (int i = 0; i < 3; ++i) {
             // The lamps start at y = 5, 13 and 21 and are 7 high, so the last ends at 28, inside
             // the housing that ends at 29.
             p.setBrush(lights[i]);
             p.drawEllipse(QRectF(12.5, 5 + i * 8, 7, 7));
         }
     }},
    {"postjudge.png", [](QPainter &p) {
         Back(p, QColor(250, 240, 190));
         Wave(p, 4, 6, 16, 12, QColor(200, 40, 40));
         p.setPen(Ink(3.5, QColor(30, 130, 50)));
         p.drawLine(QPointF(13, 21), QPointF(18, 26));
         p.drawLine(QPointF(18, 26), QPointF(28, 13));
     }},
    {"judge.png", [](QPainter &p) {
         Back(p, QColor(200, 230, 200));
         Grid(p, QRectF(4, 5, 18, 22), 4, 2, QColor(140, 200, 140));
         p.setPen(Ink(3.5, QColor(30, 130, 50)));
         p.drawLine(QPointF(17, 20), QPointF(21, 25));
         p.drawLine(QPointF(21, 25), QPointF(28, 14));
     }},
    {"zone.png", [](QPainter &p) {
         Back(p, QColor(250, 240, 190));
         Axes(p, 5, 5, 22, 22);
         QPainterPath band;
         band.moveTo(7, 24);
         // The band's upper edge runs left to right and its lower edge comes back right to left,
         // so that closing the path gives one strip and not a crossed shape.
         band.cubicTo(14, 22, 18, 12, 26, 7);
         band.lineTo(26, 13);
         band.cubicTo(19, 17, 15, 25, 7, 26);
         band.closeSubpath();
         p.setPen(Ink(1, QColor(40, 90, 200)));
         // The fourth value is the opacity: at 160 of 255 the tile behind still shows through the
         // band.
         p.setBrush(QColor(120, 160, 240, 160));
         p.drawPath(band);
     }},
    {"table.png", [](QPainter &p) {
         Back(p, QColor(200, 230, 240));
         Grid(p, QRectF(4, 6, 24, 20), 5, 4, QColor(140, 190, 220));
     }},
    {"motor.png", [](QPainter &p) {
         Back(p, QColor(220, 220, 220));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(150, 150, 160));
         for (int i = 0; i < 8; ++i) {
             p.save();
             // Moving the origin to the centre makes the rotation turn about it. Each tooth is the
             // same rectangle, reaching from 6 to 12 units out and turned by 45 degrees more; save
             // and restore keep the turns from adding up.
             p.translate(16, 16);
             p.rotate(i * 45);
             p.drawRect(QRectF(-2.5, -12, 5, 6));
             p.restore();
         }
         // Has to follow the teeth: the disc of radius 9 hides their inner ends and leaves 3 units
         // sticking out.
         p.drawEllipse(QRectF(7, 7, 18, 18));
         p.setBrush(Qt::white);
         p.drawEllipse(QRectF(13, 13, 6, 6));
     }},
    {"backup.png", [](QPainter &p) {
         Back(p, QColor(200, 220, 240));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(60, 90, 150));
         p.drawRect(QRectF(6, 6, 20, 20));
         p.setBrush(Qt::white);
         p.drawRect(QRectF(10, 6, 12, 7));
         p.drawRect(QRectF(9, 17, 14, 9));
     }},
    {"alarm.png", [](QPainter &p) {
         Back(p, QColor(245, 220, 170));
         QPainterPath bell;
         bell.moveTo(8, 23);
         bell.cubicTo(10, 20, 9, 8, 16, 7);
         // This curve mirrors the first about x = 16, so a change to one side of the bell needs
         // the same change on the other. Closing the path draws the bottom edge.
         bell.cubicTo(23, 8, 22, 20, 24, 23);
         bell.closeSubpath();
         p.setPen(Ink(1.5));
         p.setBrush(QColor(240, 190, 40));
         p.drawPath(bell);
         p.drawEllipse(QRectF(14, 23, 4, 4));
     }},
    {"statistics.png", [](QPainter &p) {
         Back(p, QColor(230, 230, 250));
         Axes(p, 5, 5, 22, 22);
         const double heights[] = {5, 11, 17, 12, 6};
         p.setPen(Ink(1));
         p.setBrush(QColor(90, 120, 210));
         // Each bar's top is 27 less its height, which stands it on the axis at y = 27. Bars are
         // 3.5 wide at a step of 4, so the fifth ends at 26.5, within the axis.
         for (int i = 0; i < 5; ++i)
             p.drawRect(QRectF(7 + i * 4, 27 - heights[i], 3.5, heights[i]));
     }},
    {"help.png", [](QPainter &p) {
         Back(p, QColor(170, 200, 240));
         // If this font isn't installed Qt takes another in its place, and the picture then
         // differs from one machine to the next.
         QFont f(QStringLiteral("DejaVu Sans"));
         // A size in pixels keeps the glyph independent of the screen's resolution, which a size
         // in points would not.
         f.setPixelSize(24);
         f.setBold(true);
         p.setFont(f);
         p.setPen(QColor(20, 60, 150));
         p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
     }},
    {"exit.png", [](QPainter &p) {
         Back(p, QColor(235, 200, 200));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(160, 110, 70));
         p.drawRect(QRectF(6, 5, 12, 22));
         p.setPen(Ink(2.5, QColor(190, 30, 30)));
         p.drawLine(QPointF(14, 16), QPointF(27, 16));
         p.drawLine(QPointF(23, 12), QPointF(27, 16));
         p.drawLine(QPointF(23, 20), QPointF(27, 16));
     }},
    {"filemanager.png", [](QPainter &p) {
         Back(p, QColor(230, 230, 230));
         Folder(p, QColor(240, 200, 90));
         p.setPen(Ink(1.5));
         for (int y = 16; y <= 22; y += 3)
             p.drawLine(QPointF(9, y), QPointF(23, y));
     }},
    {"folder.png", [](QPainter &p) {
         Back(p, QColor(230, 230, 230));
         Folder(p, QColor(240, 200, 90));
     }},
    {"communication.png", [](QPainter &p) {
         Back(p, QColor(200, 230, 240));
         p.setPen(Ink(1.5));
         p.drawLine(QPointF(16, 9), QPointF(8, 23));
         p.drawLine(QPointF(16, 9), QPointF(24, 23));
         p.drawLine(QPointF(8, 23), QPointF(24, 23));
         // The discs come after the links so that they cover the line ends meeting at their
         // centres.
         p.setBrush(QColor(60, 120, 200));
         for (const QPointF &c : {QPointF(16, 9), QPointF(8, 23), QPointF(24, 23)})
             p.drawEllipse(c, 4, 4);
     }},
    {"userlevel.png", [](QPainter &p) {
         Back(p, QColor(245, 230, 180));
         p.setPen(Ink(2.5));
         p.setBrush(Qt::NoBrush);
         // The half circle ends at y = 12, the middle of its rectangle; the two lines below carry
         // it down to the lock's body at 15.
         p.drawArc(QRectF(10, 5, 12, 14), 0, 180 * 16);
         p.drawLine(QPointF(10, 12), QPointF(10, 15));
         p.drawLine(QPointF(22, 12), QPointF(22, 15));
         p.setPen(Ink(1.5));
         p.setBrush(QColor(210, 160, 40));
         p.drawRect(QRectF(7, 15, 18, 13));
         p.setBrush(kInk);
         p.drawEllipse(QRectF(14.5, 19, 3, 3));
     }},
    {"customise.png", [](QPainter &p) {
         Back(p, QColor(220, 220, 220));
         p.setPen(Ink(1.5));
         p.setBrush(Qt::white);
         p.drawRect(QRectF(4, 8, 24, 10));
         const QColor cells[] = {QColor(150, 210, 150), QColor(170, 200, 240), QColor(250, 240, 190)};
         // The cells start at x = 6, 13.5 and 21, so the last ends at 27, just inside the bar.
         for (int i = 0; i < 3; ++i)
             p.fillRect(QRectF(6 + i * 7.5, 10, 6, 6), cells[i]);
         p.setPen(Ink(3, QColor(210, 150, 30)));
         p.drawLine(QPointF(26, 20), QPointF(16, 28));
     }},
};
}

// The program's icon on a 32 x 32 grid: a servo press (frame, motor, ram) pressing a part on its
// table, and the rising load curve of the pressing beside it.
void ProgramIcon(QPainter &p)
{
    // Unlike the menu icons' tile this one fills the whole grid: the outline's outer edge lies on
    // 0 and 32.
    p.setPen(QPen(QColor(20, 50, 90), 1));
    p.setBrush(QColor(40, 90, 160));
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
    // Frame: base, column and head.
    p.setPen(Ink(1, QColor(20, 30, 40)));
    p.setBrush(QColor(225, 230, 235));
    p.drawRect(QRectF(3, 26, 18, 3));
    p.drawRect(QRectF(3, 4, 3, 22));
    p.drawRect(QRectF(3, 4, 18, 4));
    // Motor on the head, ram down to the part.
    p.setBrush(QColor(250, 180, 40));
    // Motor, ram, punch and part are all centred on x = 15, and each begins where the one above
    // ends: the ram at 8 under the head, the punch at 19, the part at 21 down to the table at 26.
    // Moving one means moving its neighbours.
    p.drawRect(QRectF(11, 1.5, 8, 3));
    p.setBrush(QColor(190, 195, 200));
    p.drawRect(QRectF(13.5, 8, 3, 11));
    p.setBrush(QColor(90, 95, 100));
    p.drawRect(QRectF(11, 19, 8, 2));
    p.setBrush(QColor(120, 200, 120));
    p.drawRect(QRectF(10, 21, 10, 5));
    // Load curve: flat, then rising steeply to its peak.
    QPainterPath curve;
    curve.moveTo(22, 28);
    curve.cubicTo(26, 28, 27, 24, 28, 18);
    curve.lineTo(29.5, 6);
    p.setPen(Ink(2, QColor(255, 90, 70)));
    // Without this the open curve would be filled with the green of the part.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

// Writes the menu icons into the folder given first, or the current one, and the program icon only
// when a second folder is given. Folders aren't created here. A picture that can't be written is
// reported and counted while the rest are still made, and the exit code is then 1, so a calling
// script can tell.
int main(int argc, char **argv)
{
    // Has to exist before any drawing, as Qt needs it for fonts and the help icon draws text.
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    int failed = 0;
    if (argc > 2) {
        const QString programFolder = QString::fromLocal8Bit(argv[2]);
        for (int size : {16, 32, 64, 256}) {
            QImage image(size, size, QImage::Format_ARGB32);
            // A new QImage holds undefined pixels, so it is cleared before the painter blends onto
            // it.
            image.fill(Qt::transparent);
            {
                // The inner block ends the painter before the image is saved.
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                // Scales the 32-unit drawing to the picture's size. The divisor is a
                // floating-point number on purpose: for 16 it gives 0.5, where whole numbers would
                // give 0.
                p.scale(size / 32.0, size / 32.0);
                ProgramIcon(p);
            }
            const QString path = programFolder + QStringLiteral("/varomek-%1.png").arg(size);
            if (!image.save(path, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                ++failed;
            }
        }
    }
    for (const Icon &icon : kIcons) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            icon.draw(p);
        }
        const QString path = folder + QLatin1Char('/') + QLatin1String(icon.file);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

// The window helpers of TUtils: they draw or open a dialog, so they live with the windows.
#include "Utils.h"

#include <QColor>
#include <QFileDialog>
#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace {
// A line from one point to another without its last point, as the system's line drawing has
// always ended, so frames meet pixel for pixel.
void LineTo(QPainter &p, QPoint &from, QPoint to)
{
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    while (x != to.x() || y != to.y()) {
        p.drawPoint(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    from = to;
}
}

QPoint TUtils::TextOrigin(QPainter &canvas, const QString &text, uint8_t flags, int left, int top, int right,
                          int bottom)
{
    const QFontMetrics fm = canvas.fontMetrics();
    return TextOrigin(fm.horizontalAdvance(text), fm.height(), flags, left, top, right, bottom);
}

void TUtils::DrawFrame3D(QPainter &canvas, const QColor &colour, int left, int top, int right, int bottom)
{
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    QPoint at(left, bottom);
    canvas.setPen(QPen(Qt::white, 0));
    LineTo(canvas, at, QPoint(left, top));
    LineTo(canvas, at, QPoint(right, top));
    canvas.setPen(QPen(Qt::black, 0));
    LineTo(canvas, at, QPoint(right, bottom));
    LineTo(canvas, at, QPoint(left, bottom));
    canvas.setPen(QPen(QColor(128, 128, 128), 0));
    LineTo(canvas, at, QPoint(left + 1, bottom - 1));
    LineTo(canvas, at, QPoint(right - 1, bottom - 1));
    LineTo(canvas, at, QPoint(right - 1, top - 1));
    // The inside, right and bottom edges excluded.
    if (right - 1 > left + 1 && bottom - 1 > top + 1)
        canvas.fillRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2)), colour);
    canvas.restore();
}

QString TUtils::BrowseFolder(QWidget *owner, const QString &title, const QString &startFolder)
{
    const QString start = BrowseFolderStart(startFolder);
    QString chosen;
    if (FolderDialogSeam())
        chosen = FolderDialogSeam()(owner, title, start);
    else
        chosen = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    return BrowseFolderAnswer(chosen);
}

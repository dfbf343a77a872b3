/*
 * Prints through one QPrinter and one QPainter, in device pixels. TPrint hands the surface to
 * TPrintLayout, and drawing has an effect only between BeginDocument and EndDocument. The last
 * font set is used for measuring as well as drawing, so measured widths match the paper.
 */
#include "Print.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPen>
#include <QPrintDialog>

TPrintDialog &PrintDialogSeam()
{
    static TPrintDialog dialog;
    return dialog;
}

TPrinterSurface::TPrinterSurface(QWidget *owner) : owner_(owner), printer_(QPrinter::HighResolution) {}

bool TPrinterSurface::ChoosePrinter()
{
    if (PrintDialogSeam())
        return PrintDialogSeam()(printer_, owner_);
    QPrintDialog dialog(&printer_, owner_);
    return dialog.exec() == QDialog::Accepted;
}

bool TPrinterSurface::BeginDocument(const QString &title, int orientation)
{
    // Title and orientation go in before the painter begins, because the print job starts there;
    // begin returns false when the printer cannot be opened.
    printer_.setDocName(title);
    printer_.setPageOrientation(orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return painter_.begin(&printer_);
}

void TPrinterSurface::EndDocument()
{
    if (painter_.isActive())
        painter_.end();
}

void TPrinterSurface::NewPage()
{
    printer_.newPage();
}

int TPrinterSurface::PageWidth()
{
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).width();
}

int TPrinterSurface::PageHeight()
{
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
}

void TPrinterSurface::SetFont(const QString &name, int points, uint8_t style)
{
    // The font's em height in device pixels, as the printer's line height has always been taken.
    pixelHeight_ = qMax(1, (points * printer_.logicalDpiY() + 36) / 72);
    // Adding 36, half of 72, rounds to the nearest pixel: 8 points at 600 dpi give (4800 + 36) /
    // 72 = 67. The minimum of 1 keeps the size valid for setPixelSize.
    font_ = QFont(name);
    font_.setPixelSize(pixelHeight_);
    font_.setBold(style & kFontBold);
    font_.setItalic(style & kFontItalic);
    font_.setUnderline(style & kFontUnderline);
    font_.setStrikeOut(style & kFontStrikeOut);
    if (painter_.isActive())
        painter_.setFont(font_);
}

int TPrinterSurface::TextWidth(const QString &text)
{
    return QFontMetrics(font_, &printer_).horizontalAdvance(text);
}

void TPrinterSurface::DrawText(int x, int y, const QString &text)
{
    if (!painter_.isActive())
        return;
    painter_.setPen(Qt::black);
    // The caller's y is the top of the line, while Qt draws from the baseline, hence the added
    // ascent.
    painter_.drawText(QPoint(x, y + QFontMetrics(font_, &printer_).ascent()), text);
}

void TPrinterSurface::DrawTextClipped(int x, int y, const QString &text, int clipLeft, int clipRight)
{
    if (!painter_.isActive() || clipRight <= clipLeft)
        return;
    const QFontMetrics metrics(font_, &printer_);
    painter_.save();
    // Only the sides are meant to cut. One line height is left free above and below: with height
    // 50 and y 200 the clip starts at 150 and is 150 high.
    painter_.setClipRect(QRect(clipLeft, y - metrics.height(), clipRight - clipLeft, 3 * metrics.height()));
    DrawText(x, y, text);
    painter_.restore();
}

void TPrinterSurface::DrawLine(uint32_t colour, int width, int x1, int y1, int x2, int y2)
{
    if (!painter_.isActive())
        return;
    // The colour is read as 0xRRGGBB, so 0xFF8000 gives red 255, green 128, blue 0.
    painter_.setPen(QPen(QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF), width, Qt::SolidLine));
    painter_.drawLine(x1, y1, x2, y2);
}

// TSurfaceHolder must stay the first base: it builds surface before TPrintLayout receives it.
TPrint::TPrint(QWidget *owner) : TSurfaceHolder(owner), TPrintLayout(surface) {}

TPrint::~TPrint() = default;

QPainter *TPrint::Painter()
{
    return DocumentOpen() ? &surface.Painter() : nullptr;
}

QRect TPrint::PageRect()
{
    return QRect(0, 0, surface.PageWidth(), surface.PageHeight());
}

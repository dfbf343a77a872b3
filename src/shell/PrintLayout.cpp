#include "PrintLayout.h"

#include <cmath>
#include <cstdlib>

namespace {
TPrintLayout *openDocument = nullptr;
constexpr double kInchPerMm = 0.0393700787;
}

TPrintLayout *TPrintLayout::Open()
{
    return openDocument;
}

TPrintLayout::TPrintLayout(IPrintSurface &surface) : surface_(surface)
{
    ReadWritePrinter(stored_, 0);
    working_ = stored_;
}

TPrintLayout::~TPrintLayout()
{
    // Ending an open document here also clears openDocument, which would otherwise point at a
    // destroyed layout.
    if (open_)
        EndDoc();
    ReadWritePrinter(stored_, 1);
}

bool TPrintLayout::Fits(int line, int height)
{
    return top_ + (line + 1) * height <= surface_.PageHeight();
}

void TPrintLayout::UseWorkingFont()
{
    surface_.SetFont(working_.FontName, working_.FontSize, working_.FontStyle);
}

bool TPrintLayout::BeginDoc(const QString &title, int orientation)
{
    if (open_ || !surface_.ChoosePrinter())
        return false;
    // The resolution is asked for only after a printer was chosen, since it depends on the
    // printer. At 600 dpi a margin of 20 mm gives 472.44, cut to 472 pixels.
    left_ = int(std::trunc(surface_.DpiX() * working_.LeftMargin * kInchPerMm));
    top_ = int(std::trunc(surface_.DpiY() * working_.TopMargin * kInchPerMm));
    line_ = 0;
    if (!surface_.BeginDocument(title, orientation))
        return false;
    UseWorkingFont();
    // FontHeight reports the current font, so the working font has to be set before this.
    lineHeight_ = std::abs(surface_.FontHeight());
    open_ = true;
    pages_ = 1;
    openDocument = this;
    return true;
}

void TPrintLayout::EndDoc()
{
    if (!open_)
        return;
    surface_.EndDocument();
    open_ = false;
    // Another layout may have begun its document since; its pointer is then left alone.
    if (openDocument == this)
        openDocument = nullptr;
}

void TPrintLayout::NewPage()
{
    if (!open_)
        return;
    surface_.NewPage();
    ++pages_;
    line_ = 0;
}

void TPrintLayout::PrintHeading(const QString &text, int points, uint8_t style, bool centred)
{
    if (!open_)
        return;
    surface_.SetFont(working_.FontName, points, style);
    // The fit test and the step to the next line use the working font's height, whatever the
    // heading's own size.
    if (!Fits(line_, lineHeight_))
        NewPage();
    // The centred place takes both margins off and does not add the left one back: the system's
    // headings have always stood there.
    const int x = centred ? (surface_.PageWidth() - 2 * left_ - surface_.TextWidth(text)) / 2 : left_;
    surface_.DrawText(x, top_ + line_ * lineHeight_, text);
    ++line_;
    UseWorkingFont();
}

bool TPrintLayout::PrintLine(const QString &text)
{
    if (!open_)
        return false;
    UseWorkingFont();
    surface_.DrawText(left_, top_ + line_ * lineHeight_, text);
    ++line_;
    // The page turns after the line is drawn, so a following PrintColumn, which does not test
    // before it draws, finds a row that fits.
    if (!Fits(line_, lineHeight_)) {
        NewPage();
        return true;
    }
    return false;
}

void TPrintLayout::AdvanceLines(int n)
{
    line_ += n;
}

void TPrintLayout::SetColumns(int n)
{
    if (n <= 0 || !open_)
        return;
    columns_ = n;
    // Only the left margin is taken off. A page 4700 wide with left_ 200 and 4 columns gives 1125
    // pixels each.
    columnWidth_ = (surface_.PageWidth() - left_) / n;
}

void TPrintLayout::SetColumnWidth(int pixels)
{
    columnWidth_ = pixels;
}

void IPrintSurface::DrawTextClipped(int x, int y, const QString &text, int clipLeft, int clipRight)
{
    // Whole characters are dropped from the left, then from the right. At 10 pixels each,
    // "ABCDEFG" at x 0 with clip 15 to 50 loses two on the left, starts at 20, and keeps "CDE",
    // which ends at 50.
    int first = 0;
    while (first < text.size() && x + TextWidth(text.left(first)) < clipLeft)
        ++first;
    const int start = x + TextWidth(text.left(first));
    int n = int(text.size()) - first;
    while (n > 0 && start + TextWidth(text.mid(first, n)) > clipRight)
        --n;
    if (n > 0)
        DrawText(start, y, text.mid(first, n));
}

bool TPrintLayout::PrintColumn(int column, const QString &text, int mode)
{
    if (!open_)
        return false;
    // The row height is the font's as the call begins, before the working size is set.
    const int h = std::abs(surface_.FontHeight());
    UseWorkingFont();
    const int w = surface_.TextWidth(text);
    const int cell = column * columnWidth_ + left_;
    int x = cell;
    // A text wider than its cell starts at the cell's left edge and is cut at its right edge,
    // so it never runs into its neighbour.
    const bool wide = w > columnWidth_;
    if (mode == 1 && !wide)
        x += (columnWidth_ - w) / 2;
    else if (mode == 2 && !wide)
        x += columnWidth_ - w;
    // Nothing is drawn in this mode and the text is ignored: a row is its cells first, then one
    // call with mode 3.
    if (mode == 3) {
        ++line_;
        if (!Fits(line_, h)) {
            NewPage();
            return true;
        }
        return false;
    }
    if (wide)
        surface_.DrawTextClipped(x, top_ + h * line_, text, cell, cell + columnWidth_);
    else
        surface_.DrawText(x, top_ + h * line_, text);
    return false;
}

void TPrintLayout::PrintColumns(int first, int last, const QString &text)
{
    if (!open_)
        return;
    const int h = std::abs(surface_.FontHeight());
    UseWorkingFont();
    const int left = first * columnWidth_ + left_;
    const int right = (last + 1) * columnWidth_ + left_;
    if (surface_.TextWidth(text) > right - left)
        surface_.DrawTextClipped(left, top_ + h * line_, text, left, right);
    else
        surface_.DrawText(left, top_ + h * line_, text);
}

void TPrintLayout::DrawRule(int first, int last, bool advance)
{
    if (!open_)
        return;
    const int h = std::abs(surface_.FontHeight());
    const int y = top_ + h * line_ + h / 2;
    surface_.DrawLine(0x000000, 3, first * columnWidth_ + left_, y, (last + 1) * columnWidth_ + left_, y);
    if (advance)
        ++line_;
}

TPrintRect TPrintLayout::GetCellRect(int column) const
{
    TPrintRect r;
    r.left = left_ + column * columnWidth_;
    // Uses the height measured in BeginDoc, while PrintColumn asks for the font's current height;
    // a SetFontSize in between can make the two differ.
    r.top = top_ + line_ * lineHeight_;
    r.right = left_ + (column + 1) * columnWidth_;
    r.bottom = r.top + lineHeight_;
    return r;
}

void TPrintLayout::DrawLine(uint32_t colour, int width, int x1, int y1, int x2, int y2)
{
    if (open_)
        surface_.DrawLine(colour, width, x1, y1, x2, y2);
}

void PrintLine(uint32_t colour, int width, int x1, int y1, int x2, int y2)
{
    if (TPrintLayout *doc = TPrintLayout::Open())
        doc->DrawLine(colour, width, x1, y1, x2, y2);
}

#pragma once
// The line printer every print-out uses: TPrintLayout's lines, headings, columns and rules on the
// system printer, chosen in the print dialog. Print-outs that draw charts take its painter and
// printable rectangle.
#include "PrintLayout.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QRect>

#include <functional>

class QWidget;

// The print dialog behind TPrint::BeginDoc: sets up the printer and says whether to print.
// Tests set PDF output here; null = the system's print dialog.
using TPrintDialog = std::function<bool(QPrinter &printer, QWidget *owner)>;
TPrintDialog &PrintDialogSeam();

// The printer as a print surface: device pixels of the printable area, origin at its top left.
class TPrinterSurface : public IPrintSurface {
public:
    explicit TPrinterSurface(QWidget *owner);
    bool ChoosePrinter() override;
    int DpiX() override { return printer_.logicalDpiX(); }
    int DpiY() override { return printer_.logicalDpiY(); }
    bool BeginDocument(const QString &title, int orientation) override;
    void EndDocument() override;
    void NewPage() override;
    int PageWidth() override;
    int PageHeight() override;
    void SetFont(const QString &name, int points, uint8_t style) override;
    int FontHeight() override { return pixelHeight_; }
    int TextWidth(const QString &text) override;
    void DrawText(int x, int y, const QString &text) override;
    void DrawTextClipped(int x, int y, const QString &text, int clipLeft, int clipRight) override;
    void DrawLine(uint32_t colour, int width, int x1, int y1, int x2, int y2) override;

    QPrinter &Printer() { return printer_; }
    QPainter &Painter() { return painter_; }

private:
    QWidget *owner_;
    QPrinter printer_;
    QPainter painter_;
    QFont font_;
    int pixelHeight_ = 0;
};

namespace print_detail {
struct TSurfaceHolder {
    explicit TSurfaceHolder(QWidget *owner) : surface(owner) {}
    TPrinterSurface surface;
};
}

class TPrint : private print_detail::TSurfaceHolder, public TPrintLayout {
public:
    explicit TPrint(QWidget *owner = nullptr);
    ~TPrint();

    // For print-outs that draw charts: the open document's painter (device pixels, origin at the
    // printable area's top left) and the printable rectangle.
    QPainter *Painter();
    QRect PageRect();
    QPrinter &Printer() { return surface.Printer(); }
};

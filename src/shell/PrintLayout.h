#pragma once
// The line printer's layout: margins from millimetres, the current line and its page-fit test,
// headings, equal columns and rules, over a small surface that measures and draws. The printer
// window side (TPrint, a QPrinter surface and the print dialog) lives in the shell's UI library;
// tests lay out on a fake surface.
#include "SettingsRecords.h"

#include <QString>

#include <cstdint>

// Where a print-out is measured and drawn, in device pixels of the printable area.
class IPrintSurface {
public:
    virtual ~IPrintSurface() = default;
    // The print dialog; false when the user cancelled it.
    virtual bool ChoosePrinter() = 0;
    virtual int DpiX() = 0;
    virtual int DpiY() = 0;
    // Begins the document; false when the printer cannot be opened.
    virtual bool BeginDocument(const QString &title, int orientation) = 0;
    virtual void EndDocument() = 0;
    virtual void NewPage() = 0;
    // The printable area of the open document (after its orientation was set).
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    virtual void SetFont(const QString &name, int points, uint8_t style) = 0;
    // The absolute height of the current font in pixels (its em height).
    virtual int FontHeight() = 0;
    virtual int TextWidth(const QString &text) = 0;
    // The text's cell starts at (x, y): y is the top of the line, not the baseline.
    virtual void DrawText(int x, int y, const QString &text) = 0;
    // As DrawText, with nothing drawn left of clipLeft or right of clipRight. A surface that
    // cannot clip draws the characters that fit whole.
    virtual void DrawTextClipped(int x, int y, const QString &text, int clipLeft, int clipRight);
    // A solid line; colour 0xRRGGBB.
    virtual void DrawLine(uint32_t colour, int width, int x1, int y1, int x2, int y2) = 0;
};

struct TPrintRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TPrintRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

class TPrintLayout {
public:
    // Reads section "Printer" of the main settings file into the stored and working settings.
    explicit TPrintLayout(IPrintSurface &surface);
    // Writes the stored settings back (all eight keys), so they appear after the first print.
    ~TPrintLayout();
    TPrintLayout(const TPrintLayout &) = delete;
    TPrintLayout &operator=(const TPrintLayout &) = delete;

    // orientation: 0 portrait, 1 landscape. False (nothing begun) when the dialog is cancelled.
    bool BeginDoc(const QString &title, int orientation);
    void PrintHeading(const QString &text, int points, uint8_t style, bool centred);
    // True when a new page was started after the line.
    bool PrintLine(const QString &text);
    void AdvanceLines(int n);
    void SetColumns(int n);
    void SetColumnWidth(int pixels);
    // Modes 0 left, 1 centred, 2 right; 3 ends the row (true when that started a new page).
    bool PrintColumn(int column, const QString &text, int mode);
    // A text left-aligned from column first on, cut only at the right edge of column last: a
    // cell that spans the empty columns after it.
    void PrintColumns(int first, int last, const QString &text);
    void DrawRule(int first, int last, bool advance);
    int GetLine() const { return line_; }
    void SetLine(int n) { line_ = n; }
    void SetFontSize(int points) { working_.FontSize = points; }
    void EndDoc();

    // A new page, the current line back at the top.
    void NewPage();
    // The printer y just below the current line.
    int GetLineBottom() const { return top_ + (line_ + 1) * lineHeight_; }
    TPrintRect GetCellRect(int column) const;
    void GetOrigin(int &left, int &top) const { left = left_, top = top_; }
    // A line on the open document (PrintLine of the print-outs that draw their own frames).
    void DrawLine(uint32_t colour, int width, int x1, int y1, int x2, int y2);

    bool DocumentOpen() const { return open_; }
    int PageCount() const { return pages_; }
    int LineHeight() const { return lineHeight_; }
    int Columns() const { return columns_; }
    int ColumnWidth() const { return columnWidth_; }
    const FPRNT &Stored() const { return stored_; }
    const FPRNT &Working() const { return working_; }

    // The document open now (the free PrintLine draws on it); null between documents.
    static TPrintLayout *Open();

protected:
    IPrintSurface &Surface() { return surface_; }

private:
    bool Fits(int line, int height);
    void UseWorkingFont();

    IPrintSurface &surface_;
    int lineHeight_ = 0;
    int line_ = 0;
    int left_ = 0;
    int top_ = 0;
    int columns_ = 0;
    int columnWidth_ = 0;
    FPRNT stored_;
    FPRNT working_;
    bool open_ = false;
    int pages_ = 0;
};

// A solid line of the given colour (0xRRGGBB) and width on the open document; nothing without one.
void PrintLine(uint32_t colour, int width, int x1, int y1, int x2, int y2);

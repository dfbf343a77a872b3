#pragma once
// A print surface that measures simply and records what was drawn: 600 dpi, a page of 4,800 by
// 6,000 pixels, fonts as high as their points at that resolution, texts 10 pixels a character.
#include "PrintLayout.h"

#include <QList>
#include <QString>

struct FakePrintSurface : IPrintSurface {
    struct Text {
        int x, y;
        QString text;
        int fontHeight;
    };
    struct Line {
        uint32_t colour;
        int width, x1, y1, x2, y2;
        int page;
    };
    bool answer = true;                 // the print dialog's answer
    int dpi = 600;
    int pageWidth = 4800, pageHeight = 6000;
    int fixedFontHeight = 0;            // > 0: every font this high
    bool begun = false, ended = false;
    QString title;
    int orientation = -1;
    int page = 0;
    int fontHeight = 0;
    QList<Text> texts;
    QList<Line> lines;

    bool ChoosePrinter() override { return answer; }
    int DpiX() override { return dpi; }
    int DpiY() override { return dpi; }
    bool BeginDocument(const QString &t, int o) override
    {
        begun = true;
        title = t;
        orientation = o;
        page = 1;
        return true;
    }
    void EndDocument() override { ended = true; }
    void NewPage() override { ++page; }
    int PageWidth() override { return pageWidth; }
    int PageHeight() override { return pageHeight; }
    void SetFont(const QString &, int points, uint8_t) override
    {
        fontHeight = fixedFontHeight > 0 ? fixedFontHeight : (points * dpi + 36) / 72;
    }
    int FontHeight() override { return -fontHeight; }      // as printers give it: negative
    int TextWidth(const QString &text) override { return 10 * int(text.size()); }
    void DrawText(int x, int y, const QString &text) override { texts << Text {x, y, text, fontHeight}; }
    void DrawLine(uint32_t colour, int width, int x1, int y1, int x2, int y2) override
    {
        lines << Line {colour, width, x1, y1, x2, y2, page};
    }
};

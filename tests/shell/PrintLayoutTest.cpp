// The line printer's layout on a fake surface: margins, page breaks, columns, headings, rules,
// and the settings section it keeps.
#include "FakePrintSurface.h"
#include "IniFile.h"
#include "PrintLayout.h"
#include "ProgramFolder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {
// Each test gets its own temporary program folder and a new surface. The base name set here makes
// the settings file Varomek.din in that folder, so the tests begin without saved margins or fonts
// from each other.
struct PrintLayoutTest : ::testing::Test {
    TempProgramFolder folder;
    FakePrintSurface surface;
    void SetUp() override { ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek")); }
    // The base name is set through a static call and outlives the fixture, so it is cleared for
    // the tests that follow.
    void TearDown() override { ProgramFolder::SetProgramBaseName(QString()); }
};
}

TEST_F(PrintLayoutTest, MarginsFromMillimetresAtTheDefaults)
{
    // At 600 dots per inch, 15 mm is 15 x 600 / 25.4 = 354.3 and 5 mm is 118.1, both cut to whole
    // pixels. Ten points are 10 x 600 / 72 = 83.3.
    TPrintLayout print(surface);
    ASSERT_TRUE(print.BeginDoc(QStringLiteral("Tool parameters"), 1));
    int left = 0, top = 0;
    print.GetOrigin(left, top);
    EXPECT_EQ(left, 354);           // 15 mm at 600 dpi
    EXPECT_EQ(top, 118);            // 5 mm
    EXPECT_EQ(print.LineHeight(), 83);      // 10 points, the height's absolute value
    EXPECT_EQ(print.GetLine(), 0);
    EXPECT_EQ(surface.title, QStringLiteral("Tool parameters"));
    EXPECT_EQ(surface.orientation, 1);
    // The open document is known to the whole program from BeginDoc until EndDoc.
    EXPECT_EQ(TPrintLayout::Open(), &print);
    print.EndDoc();
    EXPECT_TRUE(surface.ended);
    EXPECT_EQ(TPrintLayout::Open(), nullptr);
}

TEST_F(PrintLayoutTest, PrintLineBreaksThePageAfterTheLastLineThatFits)
{
    // A fixed height of 50 replaces the one worked out from the points, which keeps the expected
    // positions easy to follow.
    surface.fixedFontHeight = 50;
    TPrintLayout print(surface);
    ASSERT_TRUE(print.BeginDoc(QStringLiteral("t"), 0));
    for (int i = 0; i <= 116; ++i) {
        // The line is drawn first and the page broken afterwards, so true means that this text was
        // the last on its page.
        const bool broke = print.PrintLine(QStringLiteral("line %1").arg(i));
        // Line 116 ends at 118 + 117 x 50 = 5,968; line 117 would end at 6,018.
        ASSERT_EQ(broke, i == 116) << i;
    }
    EXPECT_EQ(print.GetLine(), 0);
    EXPECT_EQ(print.PageCount(), 2);
    EXPECT_EQ(surface.page, 2);
    EXPECT_EQ(surface.texts.last().y, 118 + 116 * 50);
    EXPECT_EQ(surface.texts.last().x, 354);
}

TEST_F(PrintLayoutTest, ColumnsHeadingsRulesAndCells)
{
    surface.fixedFontHeight = 50;
    TPrintLayout print(surface);
    ASSERT_TRUE(print.BeginDoc(QStringLiteral("t"), 0));
    print.SetColumns(4);
    // The columns share the width from the left margin to the page's right edge, with no right
    // margin taken off. The half pixel of 1,111.5 is dropped.
    EXPECT_EQ(print.ColumnWidth(), 1111);           // (4,800 - 354) / 4

    print.SetLine(3);
    // Mode 2 sets the text right. The fake surface counts 10 pixels a character, so "12.50" is 50
    // wide and starts at 3,687 - 50 = 3,637.
    EXPECT_FALSE(print.PrintColumn(2, QStringLiteral("12.50"), 2));
    const auto &right = surface.texts.last();
    EXPECT_EQ(right.x + 50, 3 * 1111 + 354);         // right end at the column's end
    EXPECT_EQ(right.y, 118 + 50 * 3);
    // Mode 1 centres within the column: "OK" is 20 wide and starts 545 pixels in, at 2,010.
    print.PrintColumn(1, QStringLiteral("OK"), 1);
    EXPECT_EQ(surface.texts.last().x, 1111 + 354 + (1111 - 20) / 2);
    print.PrintColumn(0, QStringLiteral("No."), 0);
    EXPECT_EQ(surface.texts.last().x, 354);
    EXPECT_EQ(print.GetLine(), 3);                   // modes 0 to 2 stay on the line
    // Mode 3 is the one that ends the row. A row of several cells uses modes 0 to 2 and gives 3
    // just once, or the cells would step down the page.
    EXPECT_FALSE(print.PrintColumn(0, QString(), 3));
    EXPECT_EQ(print.GetLine(), 4);

    print.SetLine(0);
    print.PrintHeading(QStringLiteral("Program list"), 14, kFontBold, true);
    EXPECT_EQ(surface.texts.last().x, (4800 - 2 * 354 - 120) / 2);     // both margins off, not added back
    EXPECT_EQ(surface.texts.last().y, 118);
    print.PrintHeading(QStringLiteral("Left"), 14, 0, false);
    EXPECT_EQ(surface.texts.last().x, 354);
    EXPECT_EQ(print.GetLine(), 2);

    print.SetLine(5);
    EXPECT_EQ(print.GetLineBottom(), 118 + 6 * 50);
    EXPECT_EQ(print.GetCellRect(2), (TPrintRect {354 + 2 * 1111, 118 + 5 * 50, 354 + 3 * 1111, 118 + 6 * 50}));
    // Both column numbers are included, so 1 to 2 runs from 1,465 to 3,687. The rule lies at half
    // the line's height, 118 + 250 + 25 = 393, and then moves on one line.
    print.DrawRule(1, 2, true);
    const auto &rule = surface.lines.last();
    EXPECT_EQ(rule.width, 3);
    EXPECT_EQ(rule.x1, 354 + 1111);
    EXPECT_EQ(rule.x2, 354 + 3 * 1111);
    EXPECT_EQ(rule.y1, 118 + 50 * 5 + 25);
    EXPECT_EQ(rule.y2, rule.y1);
    EXPECT_EQ(print.GetLine(), 6);

    print.SetColumnWidth(500);
    EXPECT_EQ(print.ColumnWidth(), 500);
    print.SetColumns(0);                             // refused: no division by zero
    EXPECT_EQ(print.ColumnWidth(), 500);

    // The free line draws on the open document only.
    PrintLine(0xFF0000, 2, 1, 2, 3, 4);
    EXPECT_EQ(surface.lines.last().colour, 0xFF0000u);
    EXPECT_EQ(surface.lines.last().x2, 3);
    print.NewPage();
    EXPECT_EQ(print.GetLine(), 0);
    EXPECT_EQ(print.PageCount(), 2);
    print.EndDoc();
    const int drawn = int(surface.lines.size());
    PrintLine(0, 1, 0, 0, 1, 1);
    EXPECT_EQ(surface.lines.size(), drawn);
}

// A text given several columns is cut only at the last one's edge, and centred or set right in
// all of them; one column is the default.
TEST_F(PrintLayoutTest, ATextSpanningColumnsIsCutAtTheSpansEdge)
{
    surface.fixedFontHeight = 50;
    TPrintLayout print(surface);
    ASSERT_TRUE(print.BeginDoc(QStringLiteral("t"), 0));
    print.SetColumns(16);
    // 4,446 / 16 is cut to 277. The 28th character would end at 280, past the edge, so 27 remain.
    const int cw = print.ColumnWidth();   // 277 pixels: 27 characters of the fake surface
    const QString label = QString(40, QLatin1Char('a'));
    print.PrintColumn(2, label, 0);
    EXPECT_EQ(surface.texts.last().text, QString(27, QLatin1Char('a'))) << "one column: cut at its edge";
    print.PrintColumn(2, label, 0, 2);
    EXPECT_EQ(surface.texts.last().text, label);
    EXPECT_EQ(surface.texts.last().x, 354 + 2 * cw);
    // Two columns are 554 pixels wide, room for 55 characters of the 60.
    print.PrintColumn(4, QString(60, QLatin1Char('b')), 0, 2);
    EXPECT_EQ(surface.texts.last().text, QString(55, QLatin1Char('b')));
    // The four columns are 1,108 wide, so the 40 pixels of "Item" start 534 after the left edge of
    // column 3.
    print.PrintColumn(3, QStringLiteral("Item"), 1, 4);
    EXPECT_EQ(surface.texts.last().x, 354 + 3 * cw + (4 * cw - 40) / 2);
    print.PrintColumn(3, QStringLiteral("12.50"), 2, 4);
    EXPECT_EQ(surface.texts.last().x + 50, 354 + 7 * cw);
    print.PrintColumn(1, QStringLiteral("x"), 0, 0);   // no span below one column
    EXPECT_EQ(surface.texts.last().x, 354 + cw);
    print.EndDoc();
}

// A font change reaches the surface only during the next call, after that call has worked out its
// row. The first cell therefore sits at 118 + 166 = 284 in the old height but is drawn 167 high,
// and the second, though on the same line, sits at 118 + 334 = 452.
TEST_F(PrintLayoutTest, AColumnRowMeasuresTheFontAsTheCallBegins)
{
    TPrintLayout print(surface);                    // 10 points: 83 pixels
    ASSERT_TRUE(print.BeginDoc(QStringLiteral("t"), 0));
    print.SetColumns(2);
    print.SetLine(2);
    print.SetFontSize(20);                          // 167 pixels from the next call on
    print.PrintColumn(0, QStringLiteral("a"), 0);
    EXPECT_EQ(surface.texts.last().y, 118 + 83 * 2);
    EXPECT_EQ(surface.texts.last().fontHeight, 167);
    print.PrintColumn(1, QStringLiteral("b"), 0);
    EXPECT_EQ(surface.texts.last().y, 118 + 167 * 2);
    // A heading keeps to the document's line height and gives the working font back.
    print.PrintHeading(QStringLiteral("H"), 30, 0, false);
    // The heading is placed with the 83 pixels of the document, not the 167 of the working font:
    // 118 + 166 = 284. Its own 30 points are 250 pixels, and 167 is back on the surface
    // afterwards.
    EXPECT_EQ(surface.texts.last().y, 118 + 83 * 2);
    EXPECT_EQ(surface.texts.last().fontHeight, 250);
    EXPECT_EQ(surface.fontHeight, 167);
}

TEST_F(PrintLayoutTest, ACancelledDialogBeginsNothing)
{
    // The surface answers the print dialog with a refusal. The drawing calls after it must do
    // nothing quietly, so a caller that ignores BeginDoc's result prints nothing.
    surface.answer = false;
    TPrintLayout print(surface);
    EXPECT_FALSE(print.BeginDoc(QStringLiteral("t"), 0));
    EXPECT_FALSE(surface.begun);
    EXPECT_FALSE(print.DocumentOpen());
    EXPECT_EQ(TPrintLayout::Open(), nullptr);
    EXPECT_FALSE(print.PrintLine(QStringLiteral("x")));
    print.PrintColumn(0, QStringLiteral("x"), 0);
    print.DrawRule(0, 1, true);
    EXPECT_TRUE(surface.texts.isEmpty());
    EXPECT_TRUE(surface.lines.isEmpty());
}

TEST_F(PrintLayoutTest, SectionPrinterHoldsAllEightKeysAfterAPrint)
{
    {
        // The inner block destroys the layout before the file is read, so the check does not
        // depend on which step writes the section.
        TPrintLayout print(surface);
        ASSERT_TRUE(print.BeginDoc(QStringLiteral("t"), 0));
        print.SetFontSize(20);                      // working settings only
        print.PrintLine(QStringLiteral("x"));
        print.EndDoc();
    }
    TIniFile ini(folder.File(QStringLiteral("Varomek.din")));
    // Lists are compared in order, so the sequence of the keys counts as well as their names.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Printer")),
              QStringList({"LeftMargin", "TopMargin", "FontName", "FontSize", "FontStyle_Bold", "FontStyle_Italic",
                           "FontStyle_Underline", "FontStyle_StrikeOut"}));
    // The fallback is 0, so a missing key cannot pass for the expected value. The 20 points set
    // during the print must not reach the file.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Printer"), QStringLiteral("FontSize"), 0), 10);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Printer"), QStringLiteral("LeftMargin"), 0), 15);
}

// The print-out of a tool record on a measuring surface: heading, date, head block, the left half
// (tool, basic, gain) and the motor half beside it from the remembered line; captions from the
// language keys; on a short page the left half goes on and the motor half starts on the page then
// current.
#include "FakePrintSurface.h"
#include "ToolPrint.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

namespace {
struct PagedSurface : FakePrintSurface {
    QList<int> pages;   // the page of every text
    void DrawText(int x, int y, const QString &text) override
    {
        FakePrintSurface::DrawText(x, y, text);
        pages << page;
    }
    int Find(const QString &text) const
    {
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].text == text)
                return i;
        return -1;
    }
};

TToolPrintTexts Texts()
{
    TToolPrintTexts t;
    t.dateText = QStringLiteral("2024/05/31");
    t.unitCaption = QStringLiteral("SP No.");
    t.unitText = QStringLiteral("03");
    t.toolCaption = QStringLiteral("Tool type");
    t.toolText = QStringLiteral("TOOL-A");
    t.motorCaption = QStringLiteral("Motor type");
    t.motorText = QStringLiteral("MOTOR-9");
    t.caption = [](const QString &key, const QString &def) {
        return key == QLatin1String("Print_Cal") ? QStringLiteral("CAL allowance (own)") : def;
    };
    return t;
}
}

TEST(ToolPrint, BothHalvesWithTheirCaptionsAndValues)
{
    PagedSurface s;
    {
        TPrintLayout print(s);
        ASSERT_TRUE(PrintToolRecord(print, SampleToolRecord(), Texts()));
    }
    EXPECT_EQ(s.title, QStringLiteral("Tool"));
    EXPECT_TRUE(s.ended);
    ASSERT_GE(s.Find(QStringLiteral("The printing date : 2024/05/31")), 0);
    EXPECT_EQ(s.texts[0].text, QStringLiteral("Tool"));
    EXPECT_EQ(s.lines.size(), 2) << "the two rules of the head block";
    EXPECT_GE(s.Find(QStringLiteral("TOOL-A")), 0);

    const int maxLoad = s.Find(QStringLiteral("Tool MAX load"));
    ASSERT_GE(maxLoad, 0);
    EXPECT_EQ(s.texts[maxLoad + 1].text, QStringLiteral("200.50")) << "Full_scale";
    const int limit = s.Find(QStringLiteral("Torque input limit"));
    ASSERT_GE(limit, 0);
    EXPECT_EQ(s.texts[limit + 1].text, QStringLiteral("180.00"));
    EXPECT_GE(s.Find(QStringLiteral("CAL allowance (own)")), 0);
    EXPECT_LT(s.Find(QStringLiteral("Encoder option(BS)")), 0) << "not printed";
    EXPECT_LT(s.Find(QStringLiteral("Quadratic function")), 0);
    const int ove = s.Find(QStringLiteral("Override rate"));
    EXPECT_EQ(s.texts[ove + 1].text, QStringLiteral("100.0"));

    // The motor half: columns 4 and 7, its first row on the left half's first row.
    const int colWidth = (s.pageWidth - s.texts[maxLoad].x) / 8;
    int encoderType = -1;
    for (int i = 0; i < s.texts.size(); ++i)
        if (s.texts[i].text == QLatin1String("Motor type") && s.texts[i].x > s.texts[maxLoad].x)
            encoderType = i;
    ASSERT_GE(encoderType, 0);
    EXPECT_EQ(s.texts[encoderType].y, s.texts[maxLoad].y);
    EXPECT_EQ(s.texts[encoderType].x - s.texts[maxLoad].x, 4 * colWidth);
    EXPECT_EQ(s.texts[encoderType + 1].x - s.texts[maxLoad].x, 7 * colWidth);
    EXPECT_EQ(s.texts[s.Find(QStringLiteral("Self inductance")) + 1].text, QStringLiteral("0.1250"));

    // A blank row after acc_time_pls and after target.
    const int accPls = s.Find(QStringLiteral("+Acceleration time"));
    const int direction = s.Find(QStringLiteral("Starting point return direction"));
    const int row = s.texts[maxLoad + 2].y - s.texts[maxLoad].y;
    EXPECT_EQ(s.texts[direction].y - s.texts[accPls].y, 2 * row);
}

TEST(ToolPrint, OnAShortPageTheLeftHalfGoesOnAndTheMotorHalfStartsOnThePageThenCurrent)
{
    PagedSurface s;
    s.pageHeight = 2400;    // about 30 rows at this resolution
    {
        TPrintLayout print(s);
        ASSERT_TRUE(PrintToolRecord(print, SampleToolRecord(), Texts()));
    }
    const int maxLoad = s.Find(QStringLiteral("Tool MAX load"));
    const int last = s.Find(QStringLiteral("Soft servo off time"));
    ASSERT_GE(last, 0);
    EXPECT_EQ(s.pages[maxLoad], 1);
    EXPECT_GT(s.pages[last], 1) << "the left half went on";
    int encoderType = -1;
    for (int i = 0; i < s.texts.size(); ++i)
        if (s.texts[i].text == QLatin1String("Motor type") && s.texts[i].x > s.texts[maxLoad].x)
            encoderType = i;
    ASSERT_GE(encoderType, 0);
    EXPECT_EQ(s.pages[encoderType], s.pages[last]);
    EXPECT_EQ(s.texts[encoderType].y, s.texts[maxLoad].y) << "the remembered line, on that page";

    PagedSurface cancelled;
    cancelled.answer = false;
    TPrintLayout print(cancelled);
    EXPECT_FALSE(PrintToolRecord(print, SampleToolRecord(), Texts()));
    EXPECT_TRUE(cancelled.texts.isEmpty());
}

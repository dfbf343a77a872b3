// The line printer on a real printer (PDF output): a sample print-out of a heading, a date line and
// an 8-column table of 150 rows with rules has as many pages as the layout reported. Set
// VAROMEK_PRINT_SAMPLE to a file name to keep the PDF for looking at it.
#include "IniFile.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "TempFolder.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
int PdfPageCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(f.readAll());
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

struct PrintPdfTest : ::testing::Test {
    TempProgramFolder folder;
    QString pdf;
    bool asked = false;
    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek"));
        pdf = folder.File(QStringLiteral("sample.pdf"));
        PrintDialogSeam() = [this](QPrinter &printer, QWidget *) {
            asked = true;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            return true;
        };
    }
    void TearDown() override
    {
        PrintDialogSeam() = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
};

// A rule takes a line of its own: it runs through the middle of the current line.
void PrintTableHead(TPrint &print)
{
    for (int c = 0; c < 8; ++c)
        print.PrintColumn(c, c == 0 ? QStringLiteral("No.") : QStringLiteral("Item %1").arg(c), 1);
    print.PrintColumn(0, QString(), 3);
    print.DrawRule(0, 7, true);
}
}

TEST_F(PrintPdfTest, ASampleHasThePagesTheLayoutReported)
{
    int pages = 0;
    {
        TPrint print;
        ASSERT_TRUE(print.BeginDoc(QStringLiteral("Numerical data"), 0));
        EXPECT_TRUE(asked);
        ASSERT_NE(print.Painter(), nullptr);
        EXPECT_GT(print.PageRect().width(), 0);
        print.PrintHeading(QStringLiteral("Numerical data"), 14, kFontBold, true);
        print.AdvanceLines(1);
        print.PrintLine(QStringLiteral("The printing date : 2024/05/06"));
        print.AdvanceLines(1);
        print.SetFontSize(9);
        print.SetColumns(8);
        PrintTableHead(print);
        for (int row = 1; row <= 150; ++row) {
            print.PrintColumn(0, QString::number(row), 2);
            for (int c = 1; c < 8; ++c)
                print.PrintColumn(c, QString::number(row * 10.0 + c / 8.0, 'f', 2), 2);
            // A new page repeats the table head.
            if (print.PrintColumn(0, QString(), 3))
                PrintTableHead(print);
            else if (row % 10 == 0)
                print.DrawRule(0, 7, true);
        }
        // A frame of the print-out's own, on the open document.
        int left = 0, top = 0;
        print.GetOrigin(left, top);
        PrintLine(0x0000FF, 5, left, top, print.PageRect().width() - left, top);
        print.EndDoc();
        pages = print.PageCount();
    }
    EXPECT_GE(pages, 2);
    EXPECT_EQ(PdfPageCount(pdf), pages);
    TIniFile ini(folder.File(QStringLiteral("Varomek.din")));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Printer")).size(), 8);
    const QByteArray keep = qgetenv("VAROMEK_PRINT_SAMPLE");
    if (!keep.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(keep));
        QFile::copy(pdf, QString::fromLocal8Bit(keep));
    }
}

TEST_F(PrintPdfTest, ACancelledDialogPrintsNothing)
{
    PrintDialogSeam() = [this](QPrinter &printer, QWidget *) {
        asked = true;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return false;
    };
    {
        TPrint print;
        EXPECT_FALSE(print.BeginDoc(QStringLiteral("t"), 0));
        EXPECT_EQ(print.Painter(), nullptr);
        print.PrintLine(QStringLiteral("x"));
        print.EndDoc();
    }
    EXPECT_TRUE(asked);
    EXPECT_FALSE(QFile::exists(pdf));
}

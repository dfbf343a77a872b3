// The load-correction fit: the worked example, the rows that take part, the inversion's
// errors, the coefficient texts, the coefficient file both ways, and the coefficients written
// into an emulated tool with the unit's correction switched on.
#include "CollectionRig.h"
#include "LoadCorrectionFit.h"
#include "TempFolder.h"
#include "ToolMcuCom.h"
#include "ToolRecords.h"
#include "TransferRig.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

namespace {
// Measure 10..40 against L/C 10..40 on a 2047-count tool of 100 at 100 % and 100 %.
TFitSheet Example()
{
    TFitSheet s;
    s.Adm = QStringLiteral("2047");
    s.Trq = QStringLiteral("100");
    s.Ove = QStringLiteral("100");
    s.Coe = QStringLiteral("100");
    for (int i = 0; i < 4; ++i)
        s.Cell[i][0] = s.Cell[i][1] = QString::number(10 * (i + 1));
    return s;
}

// The coefficient the emulated tool holds (committed) as text.
QString McuCoefficient(unitemu::EmulatedUnit &u, char item)
{
    QString text;
    return TToolMCUCom::CoefficientText(QByteArray::fromStdString(u.McuItem(item)), &text) ? text : QStringLiteral("?");
}

QStringList Column(const TFitSheet &s, int column, int rows)
{
    QStringList out;
    for (int i = 0; i < rows; ++i)
        out << s.Cell[i][column];
    return out;
}
}

TEST(LoadCorrectionFit, TheWorkedExampleGivesItsCountsFitAndCoefficients)
{
    TFitSheet s = Example();
    ASSERT_EQ(CalculateFit(s, false), FIT_DONE);
    EXPECT_EQ(Column(s, 2, 4), (QStringList{"205", "409", "614", "819"}));
    EXPECT_EQ(Column(s, 3, 4), (QStringList{"10.02", "19.99", "30.00", "40.00"}));
    EXPECT_EQ(Column(s, 4, 4), (QStringList{"0.00", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(Column(s, 5, 4), (QStringList{"0.02", "-0.01", "-0.00", "0.00"}));
    EXPECT_EQ(s.CoeA, "-0.00000005635");
    EXPECT_EQ(s.CoeB, "0.04889");
    EXPECT_EQ(s.CoeC, "0.00");
    // The texts fit the tool's items as they are.
    for (const QString &t : {s.CoeA, s.CoeB, s.CoeC})
        EXPECT_TRUE(TToolMCUCom::CoefficientFits(t)) << t.toStdString();

    // Override and transfer constant 0 (or less) count as 100.
    TFitSheet z = Example();
    z.Ove = QStringLiteral("0");
    z.Coe = QStringLiteral("-5");
    ASSERT_EQ(CalculateFit(z, false), FIT_DONE);
    EXPECT_EQ(Column(z, 2, 4), Column(s, 2, 4));
    EXPECT_EQ(z.CoeA, s.CoeA);

    // With c the straight line through the points is found: a and c vanish to rounding.
    TFitSheet c = Example();
    ASSERT_EQ(CalculateFit(c, true), FIT_DONE);
    EXPECT_NE(c.CoeC, QString());
    EXPECT_NEAR(c.Cell[3][3].toDouble(), 40.0, 0.03);
}

TEST(LoadCorrectionFit, TheLastUsableRowDecidesWhichRowsAreFitted)
{
    // Last usable row 3: columns 2..5 emptied everywhere, the coefficients kept.
    TFitSheet s = Example();
    s.Cell[3][1] = QStringLiteral("abc");           // no number counts as 0
    s.Cell[7][2] = QStringLiteral("old");
    s.CoeA = QStringLiteral("1.5");
    EXPECT_EQ(CalculateFit(s, false), FIT_TOO_FEW_ROWS);
    EXPECT_EQ(s.Cell[7][2], QString());
    EXPECT_EQ(s.Cell[0][0], "10");
    EXPECT_EQ(s.CoeA, "1.5");

    // Row 5 usable with row 4 empty: five rows, row 4 at x = 0.
    TFitSheet f = Example();
    f.Cell[4][0] = QStringLiteral("50");
    f.Cell[4][1] = QStringLiteral("50");
    f.Cell[3][0].clear();
    f.Cell[3][1].clear();
    f.Cell[9][3] = QStringLiteral("kept");           // below the last usable row
    ASSERT_EQ(CalculateFit(f, false), FIT_DONE);
    EXPECT_EQ(Column(f, 2, 5), (QStringList{"205", "409", "614", "0", "1024"}));
    EXPECT_EQ(f.Cell[3][3], "0.00");
    EXPECT_EQ(f.Cell[9][3], "kept");
}

TEST(LoadCorrectionFit, AToolWithoutMaxLoadOrAFitWithoutPivotComputesNothing)
{
    TFitSheet s = Example();
    s.Trq = QStringLiteral("0");
    s.CoeA = QStringLiteral("7");
    EXPECT_EQ(CalculateFit(s, false), FIT_NO_MAX_LOAD);
    EXPECT_EQ(s.Cell[0][2], QString());
    EXPECT_EQ(s.CoeA, "7");

    // Loads so small that every count is 0: no pivot, the coefficients emptied, the grid alone.
    TFitSheet t = Example();
    for (int i = 0; i < 4; ++i)
        t.Cell[i][0] = QStringLiteral("0.001");
    t.CoeA = QStringLiteral("7");
    int error = 0;
    EXPECT_EQ(CalculateFit(t, false, &error), FIT_FAILED);
    EXPECT_EQ(error, -2);
    EXPECT_EQ(t.CoeA, QString());
    EXPECT_EQ(t.Cell[0][2], QString());

    // A/D max 0 is the fit's own error, not a division.
    TFitSheet a = Example();
    a.Adm = QStringLiteral("0");
    EXPECT_EQ(CalculateFit(a, false, &error), FIT_FAILED);
    EXPECT_EQ(error, -2);
}

TEST(LoadCorrectionFit, InversionAndItsErrors)
{
    double m[kFitMatrixStride * kFitMatrixStride] = {};
    EXPECT_EQ(InvertMatrix(m, 0, 1e-7), -1);
    EXPECT_EQ(InvertMatrix(m, 1, 1e-7), -3);
    m[0] = 4.0;
    ASSERT_EQ(InvertMatrix(m, 1, 1e-7), 0);
    EXPECT_EQ(m[0], 0.25);

    // Largest pivot candidate 5e-8: below the tolerance.
    double small[kFitMatrixStride * kFitMatrixStride] = {};
    small[0] = 5e-8;
    small[1] = 1.0;
    small[kFitMatrixStride] = -5e-8;
    small[kFitMatrixStride + 1] = 2.0;
    EXPECT_EQ(InvertMatrix(small, 2, 1e-7), -2);

    // A row swap is needed (0 on the diagonal); rows 15 doubles apart.
    double w[kFitMatrixStride * kFitMatrixStride] = {};
    const double in[3][3] = {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            w[r * kFitMatrixStride + c] = in[r][c];
    w[3] = 99.0;                                     // outside the matrix: untouched
    ASSERT_EQ(InvertMatrix(w, 3, 1e-7), 0);
    EXPECT_EQ(w[3], 99.0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += in[r][k] * w[k * kFitMatrixStride + c];
            EXPECT_NEAR(v, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }
    EXPECT_EQ(FitQuadratic(2, 100, 100, 100, 2047, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           false),
              -1);
}

TEST(LoadCorrectionFit, CoefficientTexts)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.00012345678, "0.0001234"}, {12.3456, "12.3"},        {-0.5, "-0.5000"},       {0.0, "0.00"},
        {-5.635e-8, "-0.00000005635"}, {1e-17, "0.00"},          {9999.5, "9999"},        {12345.678, "12345"},
        {-20000.25, "-20000"},        {0.04889, "0.04889"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatCoefficient(c.value), QLatin1String(c.text)) << c.value;
    // Whole digits kept: Transmit then refuses what the tool cannot take.
    EXPECT_FALSE(TToolMCUCom::CoefficientFits(FormatCoefficient(40000.5)));
}

TEST(LoadCorrectionFit, TheCoefficientFileReadsBackWhatWasWritten)
{
    TempProgramFolder dir;
    TFitSheet s = Example();
    s.Cell[14][0] = QStringLiteral("150");
    s.Cell[14][1] = QStringLiteral("149.5");
    const QString path = dir.File("coef.csv");
    ASSERT_TRUE(WriteCoefficientFile(path, s));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("CorrectionCoefficientFile\r\n\"A/D MAX\",2047\r\n\"Tool MAX load\",100\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 20);
    EXPECT_TRUE(bytes.endsWith("150,149.5\r\n"));

    TFitSheet back;
    ASSERT_EQ(ReadCoefficientFile(path, back), FIT_FILE_READ);
    EXPECT_EQ(back.Adm, "2047");
    EXPECT_EQ(back.Trq, "100");
    EXPECT_EQ(back.Ove, "100");
    EXPECT_EQ(back.Coe, "100");
    for (int i = 0; i < kFitRows; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(back.Cell[i][c], s.Cell[i][c]) << i << "," << c;

    // 19 lines: what was read until the missing line stays.
    QFile shortFile(dir.File("short.csv"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(bytes.left(bytes.lastIndexOf("150,149.5")));
    shortFile.close();
    TFitSheet part;
    int missing = 0;
    EXPECT_EQ(ReadCoefficientFile(dir.File("short.csv"), part, &missing), FIT_FILE_SHORT);
    EXPECT_EQ(missing, 20);
    EXPECT_EQ(part.Cell[3][1], "40");
    EXPECT_EQ(part.Adm, "2047");

    // Another file or none: nothing changes.
    QFile other(dir.File("other.csv"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("Something else\r\n\"A/D MAX\",1\r\n");
    other.close();
    TFitSheet kept = Example();
    EXPECT_EQ(ReadCoefficientFile(dir.File("other.csv"), kept), FIT_FILE_NOT_OURS);
    EXPECT_EQ(ReadCoefficientFile(dir.File("missing.csv"), kept), FIT_FILE_NOT_OURS);
    EXPECT_EQ(kept.Adm, "2047");
}

TEST(LoadCorrectionFit, ReceivedToolValues)
{
    STTOOLDATA t{};
    t.Full_scale = 50.0f;
    t.Override_rate = 955;
    t.OverrideUuseFlag = 0;
    t.TrqCoef = 9850;
    QString trq, ove, coe;
    ReceivedFitValues(t, QStringLiteral("%1.1f"), &trq, &ove, &coe);
    EXPECT_EQ(trq, "50.0");
    EXPECT_EQ(ove, "100.0");            // the override is not in use
    EXPECT_EQ(coe, "98.50");
    t.OverrideUuseFlag = 1;
    ReceivedFitValues(t, QStringLiteral("%1.1f"), nullptr, &ove, nullptr);
    EXPECT_EQ(ove, "95.5");
    t.Override_rate = 0;
    ReceivedFitValues(t, QStringLiteral("%1.1f"), nullptr, &ove, nullptr);
    EXPECT_EQ(ove, "100.0");
}

TEST(LoadCorrectionFit, CoefficientsReachTheToolAndSwitchTheCorrectionOn)
{
    CollectionRig rig(TRigOptions().Units({3}).Patient());
    ASSERT_TRUE(rig.started);
    unitemu::EmulatedUnit &u = rig.emu.Unit(3);
    ASSERT_EQ(SendCoefficients(*rig.comms, 3, "-0.00000005635", "0.04889", "0.00"), COEF_SENT);
    EXPECT_EQ(McuCoefficient(u, 'N'), "-0.00000005635");
    EXPECT_EQ(McuCoefficient(u, 'O'), "0.04889");
    EXPECT_EQ(McuCoefficient(u, 'P'), "0.00");
    STTOOLDATA tool{};
    ASSERT_EQ(rig.comms->TransferToolParameters(3, 1, 0, &tool), 0);
    EXPECT_EQ(tool.LoadCorrectionFlg, 1);

    // The tool refuses item O: 6 in the window, the flag left as it was, nothing committed.
    tool.LoadCorrectionFlg = 0;
    ASSERT_EQ(rig.comms->TransferToolParameters(3, 1, 1, &tool), 0);
    u.EditFaults([](unitemu::UnitFaults &f) { f.mcuRefuse = 'O'; });
    EXPECT_EQ(SendCoefficients(*rig.comms, 3, "0.5", "0.25", "1"), COEF_MCU_FAILED);
    u.SetFaults({});
    ASSERT_EQ(rig.comms->TransferToolParameters(3, 1, 0, &tool), 0);
    EXPECT_EQ(tool.LoadCorrectionFlg, 0);
    EXPECT_EQ(McuCoefficient(u, 'N'), "-0.00000005635");

    // A coefficient outside the tool's limits: refused before anything is sent.
    rig.emu.ClearFrameLog();
    char bad = 0;
    EXPECT_EQ(SendCoefficients(*rig.comms, 3, "0.5", "40000", "0", &bad), COEF_REFUSED);
    EXPECT_EQ(bad, 'b');
    EXPECT_TRUE(SentFrames(rig.emu).empty());
}

/*
 * Fits a load correction curve to a sheet of text cells, stores the sheet's inputs in a text file
 * and sends coefficient texts to a tool. CalculateFit parses the cells, FitQuadratic sets up the
 * least-squares equations and InvertMatrix solves them; the results return to the same sheet as
 * text. The file functions carry the four tool values and the measured pairs but neither
 * coefficients nor computed columns. SendCoefficients checks all three texts first, then writes
 * them before it switches the unit's correction flag on.
 */
#include "LoadCorrectionFit.h"

#include "AtomicFile.h"
#include "DisplayFormat.h"
#include "ToolMcuCom.h"
#include "ToolRecords.h"
#include "Utils.h"
#include "WinComms.h"


#include <cmath>
#include <vector>

namespace {
// An absolute limit, not one scaled to the matrix: FitQuadratic sums up to the fourth power of x,
// and x = 1000 alone adds 1e12.
constexpr double kPivotTolerance = 1e-7;
constexpr char kFileMark[] = "CorrectionCoefficientFile";
// The mark, four tool values and one line for each of the 15 rows: 5 + 15 = 20.
constexpr int kFileLines = 5 + kFitRows;

// Empty text, text that is no number, nan and inf all give 0, which CalculateFit treats as a cell
// not filled in.
double Number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}
}

// The row operations that reduce m to the identity turn inv from the identity into the inverse,
// which is copied back at the end. Rows lie kFitMatrixStride doubles apart whatever n is, so a 2 x
// 2 matrix needs that spacing too. After -2 m is left partly reduced.
int InvertMatrix(double *m, int n, double tolerance)
{
    if (n <= 0 || !m)
        return -1;
    // With more columns than the stride one row would run into the next.
    if (n > kFitMatrixStride)
        return -1;
    if (n == 1) {
        if (m[0] == 0.0)
            return -3;
        m[0] = 1.0 / m[0];
        return 0;
    }
    auto at = [](double *a, int r, int c) -> double & { return a[r * kFitMatrixStride + c]; };
    std::vector<double> inv(size_t(n) * kFitMatrixStride, 0.0);
    for (int i = 0; i < n; ++i)
        at(inv.data(), i, i) = 1.0;
    for (int k = 0; k < n; ++k) {
        int pivotRow = -1;
        double largest = 0.0;
        // Rows above k have already served as pivot rows, so the search starts at k.
        for (int r = k; r < n; ++r)
            if (std::fabs(at(m, r, k)) > largest) {     // strictly larger: the first row on ties
                largest = std::fabs(at(m, r, k));
                pivotRow = r;
            }
        if (pivotRow < 0 || largest < tolerance)
            return -2;
        if (pivotRow != k)
            for (int c = 0; c < n; ++c) {
                std::swap(at(m, k, c), at(m, pivotRow, c));
                std::swap(at(inv.data(), k, c), at(inv.data(), pivotRow, c));
            }
        const double pivot = at(m, k, k);
        for (int c = 0; c < n; ++c) {
            at(m, k, c) /= pivot;
            at(inv.data(), k, c) /= pivot;
        }
        for (int r = 0; r < n; ++r) {
            if (r == k)
                continue;
            // Copied first, because the loop below overwrites this very element when c reaches k.
            const double f = at(m, r, k);
            if (f == 0.0)
                continue;
            for (int c = 0; c < n; ++c) {
                at(m, r, c) -= f * at(m, k, c);
                at(inv.data(), r, c) -= f * at(inv.data(), k, c);
            }
        }
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            at(m, r, c) = at(inv.data(), r, c);
    return 0;
}

// Solves the normal equations (DᵀD)·coef = Dᵀ·lc, where a row of D is x², x, 1. Without useC the
// last column is left out, which forces the curve through the origin and gives *c = 0. x and
// fitted must hold n values; on an error fitted, a, b and c are not written.
int FitQuadratic(int n, double transfer, double override, double toolMaxLoad, double adMax, const double *measure,
                 const double *lc, double *x, double *fitted, double *a, double *b, double *c, bool useC)
{
    if (n < 3)
        return -1;
    const int m = useC ? 3 : 2;
    if (adMax == 0.0)
        return -2;
    if (override <= 0.0)
        override = 100.0;
    if (transfer <= 0.0)
        transfer = 100.0;
    // Rounds to whole counts: measure 50, A/D max 2000, both percentages 100 and tool max load 100
    // give 50·2000·100 / (100·100) = 1000.
    for (int i = 0; i < n; ++i)
        x[i] = std::trunc(measure[i] * adMax * transfer / (override * toolMaxLoad) + 0.5);
    auto row = [&](int i, double out[3]) {
        out[0] = x[i] * x[i];
        out[1] = x[i];
        out[2] = 1.0;
    };
    double A[kFitMatrixStride * kFitMatrixStride] = {};
    double xty[3] = {};
    for (int i = 0; i < n; ++i) {
        double d[3];
        row(i, d);
        for (int r = 0; r < m; ++r) {
            xty[r] += d[r] * lc[i];
            for (int k = 0; k < m; ++k)
                A[r * kFitMatrixStride + k] += d[r] * d[k];
        }
    }
    // If every x is 0, no pivot reaches the tolerance and the fit ends here with -2.
    const int error = InvertMatrix(A, m, kPivotTolerance);
    if (error != 0)
        return error;
    double coef[3] = {};
    for (int r = 0; r < m; ++r)
        for (int k = 0; k < m; ++k)
            coef[r] += A[r * kFitMatrixStride + k] * xty[k];
    *a = coef[0];
    *b = coef[1];
    *c = useC ? coef[2] : 0.0;
    // Uses the coefficients at full precision, not the shortened texts that FormatCoefficient
    // makes for the sheet.
    for (int i = 0; i < n; ++i)
        fitted[i] = *a * x[i] * x[i] + *b * x[i] + *c;
    return 0;
}

QString FormatCoefficient(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    const QString t = QString::number(value, 'f', 15);
    // Three characters after the first significant digit would cut whole digits off.
    if (std::fabs(value) >= 10000.0)
        return t.left(t.indexOf(QLatin1Char('.')));
    // The decimal point counts as one of the three characters: 0.00012345 gives "0.0001234",
    // 12.345 gives "12.3". A minus sign is skipped by the search but kept in the result. A value
    // that is all zeros at fifteen decimals falls through to "0.00".
    for (int i = 0; i < t.size(); ++i)
        if (t[i] >= QLatin1Char('1') && t[i] <= QLatin1Char('9'))
            return t.left(i + 4);
    return QStringLiteral("0.00");
}

TFitOutcome CalculateFit(TFitSheet &s, bool useC, int *fitError)
{
    if (fitError)
        *fitError = 0;
    int r = 0;
    // Searches upward for the last row with both cells nonzero. Gaps above it still count: with
    // rows 1, 2, 4 and 5 filled, r is 5 and row 3 enters the fit as 0, 0.
    for (int i = kFitRows; i >= 1 && r == 0; --i)
        if (Number(s.Cell[i - 1][0]) != 0.0 && Number(s.Cell[i - 1][1]) != 0.0)
            r = i;
    if (r <= 3) {
        for (auto &row : s.Cell)
            for (int c = 2; c < kFitColumns; ++c)
                row[c].clear();
        return FIT_TOO_FEW_ROWS;
    }
    double measure[kFitRows], lc[kFitRows], x[kFitRows], fitted[kFitRows];
    for (int i = 0; i < r; ++i) {
        measure[i] = Number(s.Cell[i][0]);
        lc[i] = Number(s.Cell[i][1]);
    }
    // An A/D max of 0 passes the check below, since FitQuadratic returns -2 for it before
    // dividing.
    const double adMax = Number(s.Adm), maxLoad = Number(s.Trq), override = Number(s.Ove), transfer = Number(s.Coe);
    // The A/D counts divide by the tool max load; without one there is nothing to fit.
    if (adMax != 0.0 && maxLoad == 0.0)
        return FIT_NO_MAX_LOAD;
    double a = 0, b = 0, c = 0;
    const int error = FitQuadratic(r, transfer, override, maxLoad, adMax, measure, lc, x, fitted, &a, &b, &c, useC);
    if (error != 0) {
        if (fitError)
            *fitError = error;
        s.CoeA.clear();
        s.CoeB.clear();
        s.CoeC.clear();
        return FIT_FAILED;
    }
    for (int i = 0; i < r; ++i) {
        s.Cell[i][2] = QString::number(x[i], 'f', 0);
        s.Cell[i][3] = QString::number(fitted[i], 'f', 2);
        s.Cell[i][4] = QString::number(measure[i] - lc[i], 'f', 2);
        s.Cell[i][5] = QString::number(fitted[i] - lc[i], 'f', 2);
    }
    s.CoeA = FormatCoefficient(a);
    s.CoeB = FormatCoefficient(b);
    s.CoeC = FormatCoefficient(c);
    return FIT_DONE;
}

// The order here is the file format: ReadCoefficientText finds values by line position and ignores
// the quoted captions.
QStringList CoefficientFileLines(const TFitSheet &s)
{
    QStringList lines;
    lines << QLatin1String(kFileMark) << QStringLiteral("\"A/D MAX\",%1").arg(s.Adm)
          << QStringLiteral("\"Tool MAX load\",%1").arg(s.Trq) << QStringLiteral("\"Override\",%1").arg(s.Ove)
          << QStringLiteral("\"Transfer constant\",%1").arg(s.Coe);
    for (const auto &row : s.Cell)
        lines << row[0] + QLatin1Char(',') + row[1];
    return lines;
}

bool WriteCoefficientFile(const QString &path, const TFitSheet &sheet)
{
    QByteArray bytes;
    for (const QString &line : CoefficientFileLines(sheet))
        bytes += line.toUtf8() + "\r\n";
    return WriteFileAtomically(path, bytes);
}

TFitFileOutcome ReadCoefficientFile(const QString &path, TFitSheet &s, int *missingLine, QString *why)
{
    if (missingLine)
        *missingLine = 0;
    if (why)
        why->clear();
    QByteArray bytes;
    TFileFault fault = TFileFault::None;
    if (!ReadFileBytes(path, &bytes, kTextFileLimit, &fault)) {
        if (why)
            *why = FileFaultText(fault, path);
        return FIT_FILE_NOT_OURS;
    }
    // Caught here so that *why can name the empty file; ReadCoefficientText would give the same
    // outcome without a reason.
    if (bytes.isEmpty()) {
        if (why)
            *why = FileFaultText(TFileFault::Empty, path);
        return FIT_FILE_NOT_OURS;
    }
    return ReadCoefficientText(bytes, s, missingLine);
}

TFitFileOutcome ReadCoefficientText(const QByteArray &bytes, TFitSheet &s, int *missingLine)
{
    if (missingLine)
        *missingLine = 0;
    QStringList lines;
    if (!bytes.isEmpty()) {
        QString text = QString::fromUtf8(bytes);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();     // the last line's own line end
    }
    if (lines.isEmpty() || lines.first() != QLatin1String(kFileMark))
        return FIT_FILE_NOT_OURS;
    // The writer puts the value in the second field and the pair in the first two.
    QString *values[4] = {&s.Adm, &s.Trq, &s.Ove, &s.Coe};
    for (int i = 1; i < kFileLines; ++i) {
        if (i >= lines.size()) {
            if (missingLine)
                *missingLine = i + 1;
            return FIT_FILE_SHORT;
        }
        if (i <= 4) {
            *values[i - 1] = TUtils::GetField(lines[i], 1);
        } else {
            s.Cell[i - 5][0] = TUtils::GetField(lines[i], 0);
            s.Cell[i - 5][1] = TUtils::GetField(lines[i], 1);
        }
    }
    return FIT_FILE_READ;
}

void ReceivedFitValues(const STTOOLDATA &tool, const QString &loadFormat, QString *trq, QString *ove, QString *coe)
{
    if (trq)
        *trq = FormatDisplayValue(loadFormat, double(tool.Full_scale));
    // The rate counts in tenths, so 985 gives "98.5"; a rate of 0 or a cleared use flag gives
    // "100.0".
    if (ove)
        *ove = tool.Override_rate != 0 && tool.OverrideUuseFlag != 0
                   ? QString::number(tool.Override_rate * 0.1, 'f', 1)
                   : QStringLiteral("100.0");
    if (coe)
        *coe = QString::number(tool.TrqCoef * 0.01, 'f', 2);
}

TCoefSendOutcome SendCoefficients(TWinComms &comms, int unit, const QString &a, const QString &b, const QString &c,
                                  char *bad)
{
    if (bad)
        *bad = 0;
    // The texts as the edits hand them over: at most 15 characters each.
    const QByteArray ta = a.left(15).toLatin1(), tb = b.left(15).toLatin1(), tc = c.left(15).toLatin1();
    // All three are checked before the line is opened, so a bad c cannot leave a new a and b in
    // the tool.
    const std::pair<char, const QByteArray *> kTexts[] = {{'a', &ta}, {'b', &tb}, {'c', &tc}};
    for (const auto &[name, text] : kTexts)
        if (!TToolMCUCom::CoefficientFits(QString::fromLatin1(*text))) {
            if (bad)
                *bad = name;
            return COEF_REFUSED;
        }
    TToolMcuCommsLine line(comms);
    TToolMCUCom mcu(line);
    mcu.SetUnitNo(unit);
    if (!mcu.WriteCoefficients(ta.constData(), tb.constData(), 1, tc.constData())) {
        // WriteCoefficients can refuse a text as well; without a named coefficient the failure
        // counts as the tool's.
        if (mcu.BadCoefficient()) {
            if (bad)
                *bad = mcu.BadCoefficient();
            return COEF_REFUSED;
        }
        return COEF_MCU_FAILED;
    }
    // The whole record is read first so that the write below changes the flag alone. If either
    // transfer fails, the coefficients are already in the tool.
    STTOOLDATA tool{};
    if (comms.TransferToolParameters(unit, 1, 0, &tool) != 0)
        return COEF_TOOL_READ_FAILED;
    tool.LoadCorrectionFlg = 1;
    if (comms.TransferToolParameters(unit, 1, 1, &tool) != 0)
        return COEF_TOOL_WRITE_FAILED;
    return COEF_SENT;
}

#pragma once
// The tool's load correction: L/C = a·x² + b·x (+ c) fitted by least squares over measured
// loads turned back into A/D counts, the coefficient texts the tool takes, the correction
// coefficient file, and the steps that write the coefficients to the tool and switch the
// unit's correction on.
#include <QString>
#include <QStringList>

struct STTOOLDATA;
class TWinComms;

constexpr int kFitRows = 15;            // measurements
constexpr int kFitColumns = 6;
constexpr int kFitMatrixStride = 15;    // doubles between the rows of a matrix

// Gauss-Jordan with partial pivoting, in place: 0 done, -1 n <= 0, -2 no pivot reaches the
// tolerance, -3 a 1 x 1 matrix holding 0.
int InvertMatrix(double *matrix, int n, double tolerance);

// 0 done, -1 n < 3, -2 A/D max 0, else InvertMatrix's error. An override or transfer constant
// <= 0 counts as 100. The caller has made sure that the tool max load is not 0.
int FitQuadratic(int n, double transfer, double override, double toolMaxLoad, double adMax, const double *measure,
                 const double *lc, double *x, double *fitted, double *a, double *b, double *c, bool useC);

// The text up to the first significant digit and three characters after it, from fifteen
// decimals; "0.00" for 0. A value of 10,000 or more in magnitude keeps all its whole digits.
QString FormatCoefficient(double value);

// What the window holds: the four tool values, the grid's data rows and the coefficients.
struct TFitSheet {
    QString Adm, Trq, Ove, Coe;
    QString Cell[kFitRows][kFitColumns];     // row 0 = grid row 1
    QString CoeA, CoeB, CoeC;
};

enum TFitOutcome {
    FIT_DONE = 0,
    FIT_TOO_FEW_ROWS = 1,   // fewer than four usable rows: columns 2..5 emptied, no message
    FIT_FAILED = 2,         // the fit gave an error: coefficients emptied, grid unchanged
    FIT_NO_MAX_LOAD = 3,    // tool max load 0: nothing computed, the window shows an error
};
// The calculation of the window's "Calculation " button.
TFitOutcome CalculateFit(TFitSheet &sheet, bool useC, int *fitError = nullptr);

// The correction coefficient file: 20 lines, CR LF.
QStringList CoefficientFileLines(const TFitSheet &sheet);
bool WriteCoefficientFile(const QString &path, const TFitSheet &sheet);
enum TFitFileOutcome {
    FIT_FILE_READ = 0,
    FIT_FILE_NOT_OURS = 1,  // line 1 is not the file's mark (or no file): nothing changed
    FIT_FILE_SHORT = 2,     // lines missing: what was read until then stays, *missingLine says where
};
// *why (when given) names a file that could not be read at all ("<path>: too large", ...); it
// stays empty for a file that was read but is not a coefficient file.
TFitFileOutcome ReadCoefficientFile(const QString &path, TFitSheet &sheet, int *missingLine = nullptr,
                                    QString *why = nullptr);
// The same from the file's bytes.
TFitFileOutcome ReadCoefficientText(const QByteArray &bytes, TFitSheet &sheet, int *missingLine = nullptr);

// The tool values of a received tool record: Trq with the load format, Ove, Coe.
void ReceivedFitValues(const STTOOLDATA &tool, const QString &loadFormat, QString *trq, QString *ove, QString *coe);

enum TCoefSendOutcome {
    COEF_SENT = 0,
    COEF_REFUSED = 1,       // a coefficient outside the tool's limits: nothing sent
    COEF_MCU_FAILED = 2,    // the tool did not take them
    COEF_TOOL_READ_FAILED = 3,
    COEF_TOOL_WRITE_FAILED = 4,
};
// Coefficients into the tool (commit), then the unit's tool record read, LoadCorrectionFlg := 1
// and written. Stops at the first failure. *bad names a refused coefficient ('a', 'b', 'c').
TCoefSendOutcome SendCoefficients(TWinComms &comms, int unit, const QString &a, const QString &b, const QString &c,
                                  char *bad = nullptr);

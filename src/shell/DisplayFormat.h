#pragma once
// The display formats of section "Forms" (SpeedFormat ... LoadrateFormat) come from a file that
// anyone can edit, so they never reach printf as they stand.
#include <QByteArray>
#include <QString>

// The format used whenever a display format is not acceptable.
inline const char *kDefaultDisplayFormat = "%1.2f";

// True when the format holds exactly one floating-point conversion: "%", flags from "-+ #0",
// an optional width and precision of at most two digits each, an optional "l", and one of
// f, F, e, E, g, G. Text around it is allowed; "%%" stands for a percent sign.
bool IsSafeDisplayFormat(const QString &format);

// The value formatted by the display format, or by "%1.2f" when the format is not acceptable.
// The decimal point of the number is shown as decimalSeparator.
QString FormatDisplayValue(const QString &format, double value, QChar decimalSeparator = QLatin1Char('.'));

// A display format checked once, for many values (the rows of a wave file): the same texts as
// FormatDisplayValue, appended as UTF-8.
class TDisplayFormat {
public:
    explicit TDisplayFormat(const QString &format, QChar decimalSeparator = QLatin1Char('.'));
    QString Format(double value) const;
    void AppendUtf8(QByteArray &out, double value) const;

private:
    QByteArray prefix_;
    QByteArray pattern_;         // the one conversion, e.g. "%-8.3f"
    QByteArray suffix_;
    QByteArray decimal_;         // the decimal separator as UTF-8; empty: "."
    int fixedPrecision_ = -1;    // "%.Nf" or "%1.Nf": N, written without printf; else -1
};

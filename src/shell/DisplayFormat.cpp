/*
 * Turns an editable printf-style format and a double into display text. Parse takes the format
 * apart into a literal prefix, one checked conversion and a literal suffix, and only that
 * conversion reaches snprintf, with the one double it asks for. FormatDisplayValue parses on each
 * call, while TDisplayFormat parses once in its constructor and keeps the parts as UTF-8 for many
 * values. Both fall back to the default format when Parse fails, and both change the decimal point
 * in the number alone, so dots in the literal text stay.
 */
#include "DisplayFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct ParsedFormat {
    QString prefix;       // literal text before the conversion, "%%" already made "%"
    std::string pattern;     // the checked conversion, e.g. "%-8.3f"
    QString suffix;
};

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Splits the format into literal text and its one conversion; false when it is anything else.
bool Parse(const QString &format, ParsedFormat *out)
{
    bool haveConversion = false;
    QString literal;
    const int n = format.size();
    int i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            literal += c;
            ++i;
            continue;
        }
        // Tested before the single-conversion rule, so a percent sign may also follow the number:
        // "%.1f%%" gives the suffix "%".
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            literal += QLatin1Char('%');
            i += 2;
            continue;
        }
        // Only one value is passed to snprintf, so a second conversion would read an argument that
        // is not there.
        if (haveConversion)
            return false;
        std::string pattern = "%";
        ++i;
        // A "*" is in none of the accepted sets and ends at the letter test below, since it would
        // take its width from a further argument.
        while (i < n && QStringLiteral("-+ #0").contains(format[i]))
            pattern += static_cast<char>(format[i++].unicode());
        int digits = 0;
        while (i < n && IsDigit(format[i])) {
            pattern += static_cast<char>(format[i++].unicode());
            if (++digits > 2)
                return false;
        }
        if (i < n && format[i] == QLatin1Char('.')) {
            pattern += '.';
            ++i;
            digits = 0;
            while (i < n && IsDigit(format[i])) {
                pattern += static_cast<char>(format[i++].unicode());
                if (++digits > 2)
                    return false;
            }
        }
        if (i < n && format[i] == QLatin1Char('l'))
            ++i;            // "%lf" means the same as "%f"
        if (i >= n || !QStringLiteral("fFeEgG").contains(format[i]))
            return false;
        pattern += static_cast<char>(format[i++].unicode());
        // The text gathered so far becomes the prefix and gathering restarts for the suffix. A
        // later failure leaves these two fields set, but a successful parse assigns all three, so
        // the fallback parse can reuse the same record.
        out->prefix = literal;
        out->pattern = pattern;
        literal.clear();
        haveConversion = true;
    }
    if (!haveConversion)
        return false;
    out->suffix = literal;
    return true;
}

QString Apply(const ParsedFormat &f, double value, QChar decimalSeparator)
{
    // Widths and precisions are at most 99, so 512 bytes hold any finite double and infinities.
    char buffer[512];
    const int len = std::snprintf(buffer, sizeof buffer, f.pattern.c_str(), value);
    // snprintf returns the length the full text needs, even when it had to cut it, so the count is
    // held to what the buffer contains.
    QString number = len < 0 ? QString() : QString::fromLatin1(buffer, std::min<int>(len, sizeof buffer - 1));
    if (decimalSeparator != QLatin1Char('.'))
        number.replace(QLatin1Char('.'), decimalSeparator);
    return f.prefix + number + f.suffix;
}

} // namespace

bool IsSafeDisplayFormat(const QString &format)
{
    ParsedFormat f;
    return Parse(format, &f);
}

QString FormatDisplayValue(const QString &format, double value, QChar decimalSeparator)
{
    ParsedFormat f;
    if (!Parse(format, &f))
        Parse(QLatin1String(kDefaultDisplayFormat), &f);
    return Apply(f, value, decimalSeparator);
}

TDisplayFormat::TDisplayFormat(const QString &format, QChar decimalSeparator)
{
    ParsedFormat f;
    if (!Parse(format, &f))
        Parse(QLatin1String(kDefaultDisplayFormat), &f);
    prefix_ = f.prefix.toUtf8();
    pattern_ = QByteArray::fromStdString(f.pattern);
    suffix_ = f.suffix.toUtf8();
    if (decimalSeparator != QLatin1Char('.'))
        decimal_ = QString(decimalSeparator).toUtf8();
    // The plain fixed conversions (all the default formats) are written by to_chars, which gives
    // the same digits as printf in a fraction of its time; the CSV files write thousands a result.
    const std::string &p = f.pattern;
    const size_t dot = p.find('.');
    // Width 1 never pads, so "%1.2f" and "%.2f" give the same text. Flags or a larger width need
    // padding or signs that to_chars does not write, and those formats stay with snprintf, as does
    // "%.f" with no digits.
    if ((p.rfind("%.", 0) == 0 || p.rfind("%1.", 0) == 0) && p.back() == 'f' && dot != std::string::npos
        && dot + 1 < p.size() - 1) {
        int precision = 0;
        bool digits = true;
        for (size_t i = dot + 1; i + 1 < p.size(); ++i) {
            digits = digits && p[i] >= '0' && p[i] <= '9';
            // For "%.12f" the precision goes 1, then 12; the loop stops before the closing "f".
            precision = precision * 10 + (p[i] - '0');
        }
        if (digits)
            fixedPrecision_ = precision;
    }
}

QString TDisplayFormat::Format(double value) const
{
    QByteArray out;
    AppendUtf8(out, value);
    return QString::fromUtf8(out);
}

void TDisplayFormat::AppendUtf8(QByteArray &out, double value) const
{
    char buffer[512];
    int n = -1;
    if (fixedPrecision_ >= 0 && std::isfinite(value)) {
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value,
                                                     std::chars_format::fixed, fixedPrecision_);
        if (r.ec == std::errc())
            n = int(r.ptr - buffer);
    }
    // Still negative when the format is not a plain fixed one, the value is infinite or NaN, or
    // to_chars failed.
    if (n < 0) {
        const int len = std::snprintf(buffer, sizeof buffer, pattern_.constData(), value);
        n = len < 0 ? 0 : std::min<int>(len, sizeof buffer - 1);
    }
    out += prefix_;
    if (decimal_.isEmpty()) {
        out.append(buffer, n);
    } else {
        // The separator may take several bytes in UTF-8, so it is inserted while copying instead
        // of being overwritten in the buffer.
        for (int i = 0; i < n; ++i) {
            if (buffer[i] == '.')
                out += decimal_;
            else
                out += buffer[i];
        }
    }
    out += suffix_;
}

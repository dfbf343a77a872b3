#include "DateText.h"

#include <QLocale>

#include <cmath>

namespace {
constexpr qint64 kMsPerDay = 86400000;
// 0001-01-01 and 9999-12-31 as day numbers of the value.
constexpr double kMinDay = -693593.0;
constexpr double kMaxDay = 2958465.0;

QChar Lower(QChar c) { return c.toLower(); }

int RunLength(const QString &s, int i, QChar letter)
{
    int n = 0;
    while (i + n < s.size() && Lower(s[i + n]) == letter)
        ++n;
    return n;
}

QString Num(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

void AppendPattern(QString &out, const QString &pattern, const QDate &date, const QTime &time,
                   const DateTextFormat &format, int depth)
{
    const QLocale c = QLocale::c();   // day and month names do not follow the desktop language
    QChar lastLetter;
    int i = 0;
    while (i < pattern.size()) {
        const QChar ch = pattern[i];
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            int end = pattern.indexOf(ch, i + 1);
            if (end < 0)
                end = pattern.size();
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (ch == QLatin1Char('/')) {
            out += format.DateSeparator;
            ++i;
            continue;
        }
        if (ch == QLatin1Char(':')) {
            out += format.TimeSeparator;
            ++i;
            continue;
        }
        const QChar l = Lower(ch);
        if (!ch.isLetter()) {
            out += ch;
            ++i;
            continue;
        }
        const int n = RunLength(pattern, i, l);
        const bool afterHour = lastLetter == QLatin1Char('h');
        lastLetter = l;
        if (l == QLatin1Char('y')) {
            out += n <= 2 ? Num(date.year() % 100, 2) : Num(date.year(), 4);
        } else if (l == QLatin1Char('m') && afterHour && n <= 2) {
            out += Num(time.minute(), n == 1 ? 1 : 2);
            lastLetter = QLatin1Char('n');
        } else if (l == QLatin1Char('m')) {
            if (n <= 2)
                out += Num(date.month(), n);
            else
                out += c.monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (l == QLatin1Char('d')) {
            if (n <= 2)
                out += Num(date.day(), n);
            else if (n <= 4)
                out += c.dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else if (depth == 0)
                AppendPattern(out, format.ShortDateFormat, date, time, format, depth + 1);
        } else if (l == QLatin1Char('h')) {
            out += Num(time.hour(), n == 1 ? 1 : 2);
        } else if (l == QLatin1Char('n')) {
            out += Num(time.minute(), n == 1 ? 1 : 2);
        } else if (l == QLatin1Char('s')) {
            out += Num(time.second(), n == 1 ? 1 : 2);
        } else if (l == QLatin1Char('z')) {
            out += Num(time.msec(), n >= 3 ? 3 : 1);
        } else {
            out += pattern.mid(i, n);
        }
        i += n;
    }
}

// Reader of one text: numbers, separators and blanks.
struct Scanner {
    const QString &s;
    int i = 0;
    void SkipBlanks()
    {
        while (i < s.size() && s[i] == QLatin1Char(' '))
            ++i;
    }
    bool Number(int *value, int *digits)
    {
        SkipBlanks();
        int v = 0, n = 0;
        while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
            if (n == 9)
                return false;
            v = v * 10 + (s[i].unicode() - '0');
            ++n;
            ++i;
        }
        *value = v;
        if (digits)
            *digits = n;
        return n > 0;
    }
    bool Char(QChar c)
    {
        SkipBlanks();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return i >= s.size();
    }
};
}  // namespace

namespace DateText {

QDate Epoch() { return QDate(1899, 12, 30); }

double Encode(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return 0;
    const double days = static_cast<double>(Epoch().daysTo(date));
    const double fraction =
        time.isValid() ? static_cast<double>(time.msecsSinceStartOfDay()) / kMsPerDay : 0.0;
    // Before the epoch the fraction still counts forward within the day: -1.25 is 29 Dec 06:00.
    return days < 0 ? days - fraction : days + fraction;
}

double Encode(const QDateTime &dateTime)
{
    return Encode(dateTime.date(), dateTime.time());
}

bool Decode(double value, QDate *date, QTime *time)
{
    QDate d;
    QTime t;
    bool ok = std::isfinite(value) && value > kMinDay - 1 && value < kMaxDay + 1;
    if (ok) {
        double day = std::trunc(value);
        qint64 ms = std::llround(std::fabs(value - day) * kMsPerDay);
        if (ms >= kMsPerDay) {
            ms = 0;
            day += value < 0 ? -1 : 1;
        }
        ok = day >= kMinDay && day <= kMaxDay;
        if (ok) {
            d = Epoch().addDays(static_cast<qint64>(day));
            t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
        }
    }
    if (date)
        *date = d;
    if (time)
        *time = t;
    return ok;
}

QDateTime ToDateTime(double value)
{
    QDate d;
    QTime t;
    if (!Decode(value, &d, &t))
        return QDateTime();
    return QDateTime(d, t);
}

QString Format(const QString &pattern, double value, const DateTextFormat &format)
{
    QDate d;
    QTime t;
    if (!Decode(value, &d, &t)) {
        d = Epoch();
        t = QTime(0, 0);
    }
    QString out;
    AppendPattern(out, pattern, d, t, format, 0);
    return out;
}

QString Format(const QString &pattern, const QDateTime &dateTime, const DateTextFormat &format)
{
    QString out;
    const QTime t = dateTime.time().isValid() ? dateTime.time() : QTime(0, 0);
    AppendPattern(out, pattern, dateTime.date().isValid() ? dateTime.date() : Epoch(), t, format, 0);
    return out;
}

bool ParseDateTime(const QString &text, double *value, const DateTextFormat &format)
{
    // The order of day, month and year follows the first of those letters in the format.
    QChar order = QLatin1Char('m');
    for (QChar c : format.ShortDateFormat) {
        const QChar l = Lower(c);
        if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) {
            order = l;
            break;
        }
    }
    Scanner sc{text};
    int a, b, c, yearDigits[3];
    if (!sc.Number(&a, &yearDigits[0]) || !sc.Char(format.DateSeparator)
        || !sc.Number(&b, &yearDigits[1]) || !sc.Char(format.DateSeparator)
        || !sc.Number(&c, &yearDigits[2]))
        return false;
    int y, m, d, digits;
    if (order == QLatin1Char('d')) {
        d = a; m = b; y = c; digits = yearDigits[2];
    } else if (order == QLatin1Char('y')) {
        y = a; m = b; d = c; digits = yearDigits[0];
    } else {
        m = a; d = b; y = c; digits = yearDigits[2];
    }
    if (digits <= 2)
        y += 2000;
    int h = 0, n = 0, s = 0, ms = 0;
    if (!sc.AtEnd()) {
        if (!sc.Number(&h, nullptr))
            return false;
        if (sc.Char(format.TimeSeparator)) {
            if (!sc.Number(&n, nullptr))
                return false;
            if (sc.Char(format.TimeSeparator)) {
                if (!sc.Number(&s, nullptr))
                    return false;
                if (sc.Char(QLatin1Char('.')) && !sc.Number(&ms, nullptr))
                    return false;
            }
        }
        if (!sc.AtEnd())
            return false;
    }
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d) || !QTime::isValid(h, n, s, ms))
        return false;
    *value = Encode(QDate(y, m, d), QTime(h, n, s, ms));
    return true;
}

QString DateFormatOf(const QString &shortDateFormat)
{
    return shortDateFormat.toLower();
}

QString FileDateFormatOf(const QString &shortDateFormat)
{
    return DateFormatOf(shortDateFormat).replace(QLatin1Char('/'), QLatin1Char('-'));
}

}  // namespace DateText

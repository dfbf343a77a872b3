#pragma once
// Date-time values and their texts. A date-time value is a double: days since 1899-12-30 with
// the time of day as fraction (the form result records and files keep). Texts follow patterns:
//   yyyy  four-digit year          yy   two-digit year
//   mm    month 01..12             m    month 1..12      mmm/mmmm  "Jan"/"January"
//   dd    day 01..31               d    day 1..31        ddd/dddd  "Mon"/"Monday"
//   ddddd the short date format passed in (dddddd too)
//   hh    hour 00..23              h    hour 0..23
//   nn    minute 00..59            n    minute 0..59     (m/mm right after h/hh: minutes)
//   ss    second 00..59            s    second 0..59     zzz/z  milliseconds
//   /     the date separator       :    the time separator
//   'text' and "text" are copied without their quotes; every other character is copied.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

struct DateTextFormat {
    QString ShortDateFormat = QStringLiteral("yyyy/mm/dd");  // what "ddddd" stands for
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
};

namespace DateText {

// 1899-12-30, day 0 of the date-time value.
QDate Epoch();

// Value of a date and a time of day (an invalid time counts as 0:00).
double Encode(const QDate &date, const QTime &time = QTime(0, 0));
double Encode(const QDateTime &dateTime);
// False for a value outside the years 1..9999 (date and time then invalid). A negative value's
// fraction counts forward from the start of its day, as with the value itself.
bool Decode(double value, QDate *date, QTime *time);
// Invalid outside the years 1..9999. The result carries no time zone (local wall-clock time).
QDateTime ToDateTime(double value);

// The value as text by pattern; an undecodable value is shown as day 0.
QString Format(const QString &pattern, double value, const DateTextFormat &format = DateTextFormat());
QString Format(const QString &pattern, const QDateTime &dateTime,
               const DateTextFormat &format = DateTextFormat());

// Reads a date, optionally followed by a time ("2023/04/08 07:06:05"), with the day, month
// and year in the order of the short date format's first letter (d: day month year,
// m: month day year, y: year month day) and separated by the date separator; the time is
// h[:n[:s[.zzz]]] with the time separator. Blanks around the parts are allowed; a year of
// one or two digits means 2000 + year. False, with *value untouched, for any other text or a
// date or time that does not exist.
bool ParseDateTime(const QString &text, double *value, const DateTextFormat &format = DateTextFormat());

// The short date format as the system keeps it (lower case), and the form used in file
// names ("/" replaced by "-").
QString DateFormatOf(const QString &shortDateFormat);
QString FileDateFormatOf(const QString &shortDateFormat);

}  // namespace DateText

/*
 * Checks the conversions between calendar dates, day-count doubles and text. Encode supplies the
 * reference values, which Decode, Format and ParseDateTime must then reproduce exactly. A format
 * object passed to Format and ParseDateTime settles the date order and separators, so a text reads
 * back only under the order it was written with. The last test derives pattern strings from a
 * short date format.
 */
#include "DateText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// 8 April 2023, 07:06:05.123 (a Saturday).
const double kSample = DateText::Encode(QDate(2023, 4, 8), QTime(7, 6, 5, 123));

// Sets just the date order and date separator; the other fields keep their defaults, and the
// tables below rely on a colon as the time separator.
DateTextFormat Pinned(const char *shortDate, QChar dateSep = QLatin1Char('/'))
{
    DateTextFormat f;
    f.ShortDateFormat = QString::fromLatin1(shortDate);
    f.DateSeparator = dateSep;
    return f;
}
}

TEST(DateText, ValueCountsDaysFromTheEpoch)
{
    EXPECT_EQ(DateText::Encode(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DateText::Encode(QDate(2023, 4, 8), QTime(12, 0)), 45024.5);
    // Before the epoch the time fraction still counts away from zero: day -1 with a quarter day
    // gives -1.25, not -0.75.
    EXPECT_EQ(DateText::Encode(QDate(1899, 12, 29), QTime(6, 0)), -1.25);

    QDate d;
    QTime t;
    ASSERT_TRUE(DateText::Decode(-1.25, &d, &t));
    EXPECT_EQ(d, QDate(1899, 12, 29));
    EXPECT_EQ(t, QTime(6, 0));
    ASSERT_TRUE(DateText::Decode(kSample, &d, &t));
    EXPECT_EQ(d, QDate(2023, 4, 8));
    EXPECT_EQ(t, QTime(7, 6, 5, 123));
    // A value a hair below midnight rounds to the next day, never to a time of 24:00.
    ASSERT_TRUE(DateText::Decode(45024.9999999999, &d, &t));
    EXPECT_EQ(d, QDate(2023, 4, 9));
    EXPECT_EQ(t, QTime(0, 0));
    // Not-a-number, infinity and day counts far out of range make Decode fail. The date still
    // holds 9 April 2023 on the first pass, so the check shows that failure clears it. Format
    // writes the text of value 0 instead.
    for (double bad : {std::nan(""), HUGE_VAL, 1e9, -1e9}) {
        EXPECT_FALSE(DateText::Decode(bad, &d, &t)) << bad;
        EXPECT_FALSE(d.isValid());
        EXPECT_EQ(DateText::Format("yyyy/mm/dd hh:nn", bad), "1899/12/30 00:00");
    }
}

TEST(DateText, FormatsEveryPattern)
{
    struct Case { const char *shortDate; const char *pattern; const char *expect; };
    // The pattern ddddd expands to the short date format, so dd/mm/yyyy gives 08/04/2023. Quoted
    // text is copied as it stands, and an unclosed quote runs to the end. In the last row the m
    // and d of mdb become 4 and 8 while b is copied, giving 48b.
    const Case cases[] = {
        {"yyyy/mm/dd", "yyyy/mm/dd hh:nn:ss", "2023/04/08 07:06:05"},
        {"yyyy/mm/dd", "ddddd hh:nn:ss", "2023/04/08 07:06:05"},
        {"dd/mm/yyyy", "ddddd hh:nn", "08/04/2023 07:06"},
        {"d/m/yyyy", "ddddd", "8/4/2023"},
        {"mm/dd/yy", "ddddd", "04/08/23"},
        {"yyyy/mm/dd", "mm/dd hh:nn", "04/08 07:06"},
        {"yyyy/mm/dd", "yyyy-mm-dd", "2023-04-08"},
        {"yyyy/mm/dd", "'VMK_05_config_'yyyy_mm_dd", "VMK_05_config_2023_04_08"},
        {"yyyy/mm/dd", "'yyyy' \"mm\" yyyy", "yyyy mm 2023"},
        {"yyyy/mm/dd", "'unterminated yyyy", "unterminated yyyy"},
        {"yyyy/mm/dd", "h:n:s.zzz", "7:6:5.123"},
        {"yyyy/mm/dd", "hh:mm", "07:06"},                 // m right after h is the minute
        {"yyyy/mm/dd", "YYYY/MM/DD HH:NN", "2023/04/08 07:06"},
        {"yyyy/mm/dd", "ddd d mmm", "Sat 8 Apr"},
        {"yyyy/mm/dd", "dddd mmmm", "Saturday April"},
        {"yyyy/mm/dd", "yyyymmdd'.mdb'", "20230408.mdb"},
        {"yyyy/mm/dd", "yyyymmdd.mdb", "20230408.48b"},   // unquoted letters are patterns
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateText::Format(c.pattern, kSample, Pinned(c.shortDate)), c.expect) << c.pattern;

    // "/" and ":" stand for the separators, whatever they are.
    DateTextFormat dots = Pinned("dd/mm/yyyy", QLatin1Char('.'));
    dots.TimeSeparator = QLatin1Char('.');
    EXPECT_EQ(DateText::Format("ddddd hh:nn", kSample, dots), "08.04.2023 07.06");
    // A short date format that refers to itself does not recurse.
    EXPECT_EQ(DateText::Format("ddddd", kSample, Pinned("ddddd/yyyy")), "/2023");
    // Hour 23 stays 23; midnight is 00.
    EXPECT_EQ(DateText::Format("hh:nn", DateText::Encode(QDate(2023, 1, 1), QTime(23, 59))), "23:59");
    EXPECT_EQ(DateText::Format("hh", DateText::Encode(QDate(2023, 1, 1))), "00");
    EXPECT_EQ(DateText::Format("yyyy/mm/dd hh:nn:ss", QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3))),
              "2024/02/29 01:02:03");
}

TEST(DateText, ParsesInTheOrderOfTheShortDateFormat)
{
    struct Case { const char *shortDate; const char *text; bool ok; QDate date; QTime time; };
    // Missing time parts count as zero, so a lone 7 means 07:00, and the two-digit year 23 reads
    // as 2023. Parsing must use up the whole text: a trailing x or a dangling colon fails it, as
    // do a wrong separator, a five-digit year and an impossible date such as 29 February 2023.
    const Case cases[] = {
        {"yyyy/mm/dd", "2023/04/08 07:06:05", true, {2023, 4, 8}, {7, 6, 5}},
        {"yyyy/mm/dd", " 2023 / 4 / 8 ", true, {2023, 4, 8}, {0, 0}},
        {"dd/mm/yyyy", "08/04/2023 7:06", true, {2023, 4, 8}, {7, 6}},
        {"mm/dd/yyyy", "04/08/2023 7", true, {2023, 4, 8}, {7, 0}},
        {"d/M/yyyy", "8/4/2023", true, {2023, 4, 8}, {0, 0}},
        {"yy/mm/dd", "23/04/08 00:00:00.250", true, {2023, 4, 8}, {0, 0, 0, 250}},
        {"Yyyy/mm/dd", "2024/02/29", true, {2024, 2, 29}, {0, 0}},
        {"yyyy/mm/dd", "2023/02/29", false, {}, {}},
        {"yyyy/mm/dd", "2023/13/08", false, {}, {}},
        {"yyyy/mm/dd", "2023/1A/08", false, {}, {}},
        {"yyyy/mm/dd", "2023/04/08 24:00:00", false, {}, {}},
        {"yyyy/mm/dd", "2023/04/08 07:60", false, {}, {}},
        {"yyyy/mm/dd", "2023/04/08 07:", false, {}, {}},
        {"yyyy/mm/dd", "2023/04/08x", false, {}, {}},
        {"yyyy/mm/dd", "2023/04", false, {}, {}},
        {"yyyy/mm/dd", "2023-04-08", false, {}, {}},
        {"yyyy/mm/dd", "20123/04/08", false, {}, {}},
        {"yyyy/mm/dd", "99999999999/04/08", false, {}, {}},
        {"yyyy/mm/dd", "", false, {}, {}},
    };
    for (const auto &c : cases) {
        // No accepted row encodes to -7, so finding it afterwards proves that a failed parse
        // leaves the output untouched.
        double v = -7;
        EXPECT_EQ(DateText::ParseDateTime(c.text, &v, Pinned(c.shortDate)), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, DateText::Encode(c.date, c.time)) << c.text;
        else
            EXPECT_EQ(v, -7) << c.text;
    }
    // What Format writes, ParseDateTime reads back.
    double back = 0;
    const DateTextFormat f = Pinned("dd/mm/yyyy");
    // The pattern includes milliseconds because the comparison is exact; without zzz the .123 of
    // the sample would be lost.
    ASSERT_TRUE(DateText::ParseDateTime(DateText::Format("ddddd hh:nn:ss.zzz", kSample, f), &back, f));
    EXPECT_EQ(back, kSample);
}

TEST(DateText, SystemDateFormatsFromTheShortDateFormat)
{
    // The capital M of the system style becomes the lower-case m used in patterns. The file
    // variant also turns slashes into dashes, since a slash in a file name would act as a path
    // separator.
    EXPECT_EQ(DateText::DateFormatOf("d/M/yyyy"), "d/m/yyyy");
    EXPECT_EQ(DateText::FileDateFormatOf("d/M/yyyy"), "d-m-yyyy");
    EXPECT_EQ(DateText::FileDateFormatOf("yyyy/mm/dd"), "yyyy-mm-dd");
}

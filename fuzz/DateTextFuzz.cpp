// Date patterns: any pattern formats any value without harm, any text parses or is refused,
// and a date written by the system's own patterns reads back as the same second.
#include "DateText.h"
#include "FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const char *const kShortFormats[] = {"yyyy/mm/dd", "dd/mm/yyyy", "mm/dd/yyyy",
                                                "yyyy/m/d", "d/m/yy", "yy/mm/dd"};
    static const char kSeparators[] = {'/', '-', '.'};
    DateTextFormat format;
    format.ShortDateFormat = QLatin1String(kShortFormats[in.ConsumeIntegralInRange<int>(0, 5)]);
    format.DateSeparator = QLatin1Char(kSeparators[in.ConsumeIntegralInRange<int>(0, 2)]);
    format.TimeSeparator = in.ConsumeBool() ? QLatin1Char(':') : QLatin1Char('.');
    const double anyValue = in.ConsumeFloatingPoint<double>();
    const std::string pattern = in.ConsumeRandomLengthString(64);
    const std::string text = in.ConsumeRandomLengthString(64);

    // Any pattern and any value, NaN and infinities included.
    DateText::Format(QString::fromUtf8(pattern.data(), qsizetype(pattern.size())), anyValue, format);
    double parsed = -12345.0;
    if (!DateText::ParseDateTime(QString::fromUtf8(text.data(), qsizetype(text.size())), &parsed, format))
        FUZZ_CHECK(parsed == -12345.0);      // a refused text leaves the value alone
    else
        FUZZ_CHECK(std::isfinite(parsed));

    // A whole second between the years 2000 and 2099: the formats of file names and CSV rows
    // read back exactly (two-digit years mean 20yy).
    const int day = in.ConsumeIntegralInRange<int>(36526, 73050);
    const int second = in.ConsumeIntegralInRange<int>(0, 86399);
    const double value = day + second / 86400.0;
    const QString written = DateText::Format(QStringLiteral("ddddd hh:nn:ss"), value, format);
    double back = 0;
    FUZZ_CHECK(DateText::ParseDateTime(written, &back, format));
    FUZZ_CHECK(std::llround(back * 86400.0) == std::llround(value * 86400.0));
    QDate date;
    QTime time;
    FUZZ_CHECK(DateText::Decode(value, &date, &time));
    FUZZ_CHECK(std::llround(DateText::Encode(date, time) * 86400.0) == std::llround(value * 86400.0));
    return 0;
}

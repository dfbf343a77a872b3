#include "ProductionDate.h"

#include "DateText.h"

#include <cmath>
#include <cstring>

QString DayFilePath(const QString &dataFolder, const QString &fileDateFormat, double date)
{
    return dataFolder + DateText::Format(fileDateFormat, date) + QStringLiteral("-SP.")
        + DayFileExtension();
}

namespace {

// Hour and minute of a date-time value; the fraction counts from the start of its day.
void HourMinute(double value, int *hour, int *minute)
{
    double fraction = std::fabs(value - std::trunc(value));
    if (!std::isfinite(fraction))
        fraction = 0;
    long long ms = std::llround(fraction * 86400000.0);
    if (ms >= 86400000LL)
        ms = 86400000LL - 1;
    *hour = int(ms / 3600000LL);
    *minute = int(ms / 60000LL % 60);
}

// The serial number as compared: up to its NUL, at most 23 characters.
size_t SerialLength(const char *text, size_t width)
{
    size_t n = 0;
    while (n < width && n < 23 && text[n])
        ++n;
    return n;
}

} // namespace

double TProductionDate::GetProductionDate(double dateTime, const VMKNUME &result,
                                          bool fileUpdateCheck, int fileUpdateTime)
{
    double production = dateTime;
    const size_t serialLength = SerialLength(result.Serial_No, sizeof result.Serial_No);
    if (fileUpdateCheck) {
        int hour = 0;
        int minute = 0;
        HourMinute(dateTime, &hour, &minute);
        if (hour < fileUpdateTime) {
            production = dateTime - 1;
            switched_ = false;
        } else if (hour == fileUpdateTime && minute <= 5) {
            // In the first minutes of the new day, results of the serial number that was
            // running stay on the old day; the first new serial number starts the new one.
            if (!switched_) {
                const size_t previousLength = std::strlen(previousSerial_);
                const bool same = previousLength == serialLength
                    && std::memcmp(previousSerial_, result.Serial_No, serialLength) == 0;
                if (same)
                    production = dateTime - 1;
                else
                    switched_ = true;
            }
        } else {
            switched_ = false;
        }
    }
    std::memset(previousSerial_, 0, sizeof previousSerial_);
    std::memcpy(previousSerial_, result.Serial_No, serialLength);
    return production;
}

void TProductionDate::Reset()
{
    switched_ = false;
    std::memset(previousSerial_, 0, sizeof previousSerial_);
}

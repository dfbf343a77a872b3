// The day-change rule: which day's files a result goes into.
#include "DateText.h"
#include "ProductionDate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

VMKNUME WithSerial(const char *serial)
{
    VMKNUME n {};
    std::strncpy(n.Serial_No, serial, sizeof n.Serial_No - 1);
    return n;
}

struct Step {
    int hour;
    int minute;
    const char *serial;
    int dayOffset;      // 0 today, -1 the previous day
};

void RunSteps(const char *name, int changeHour, bool check, std::initializer_list<Step> steps)
{
    TProductionDate rule;
    const QDate today(2024, 5, 2);
    int row = 0;
    for (const Step &s : steps) {
        const double when = DateText::Encode(today, QTime(s.hour, s.minute, 30));
        const double got = rule.GetProductionDate(when, WithSerial(s.serial), check, changeHour);
        EXPECT_DOUBLE_EQ(got, when + s.dayOffset) << name << " row " << row << " "
                                                   << s.hour << ":" << s.minute << " " << s.serial;
        ++row;
    }
}

TEST(ProductionDate, DayChangeTable)
{
    // FileUpdateTime 6.
    RunSteps("hour 6", 6, true, {
        {5, 59, "A1", -1},
        {6, 3, "A1", -1},        // the running serial number stays on the previous day
        {6, 3, "B7", 0},         // the first new one starts the new day ...
        {6, 4, "A1", 0},         // ... for the rest of the window
        {6, 5, "C2", 0},
        {6, 6, "C2", 0},
        {7, 0, "C2", 0},
    });
    RunSteps("hour 6, window ends with the serial unchanged", 6, true, {
        {5, 50, "A1", -1}, {6, 0, "A1", -1}, {6, 5, "A1", -1}, {6, 6, "A1", 0},
    });
    // FileUpdateTime 0: no hour is below it, the window still holds.
    RunSteps("hour 0", 0, true, {
        {23, 59, "X", 0}, {0, 2, "X", -1}, {0, 3, "Y", 0}, {0, 10, "Y", 0},
    });
    // Results without serial numbers all compare equal.
    RunSteps("empty serials", 6, true, {
        {5, 0, "", -1}, {6, 1, "", -1}, {6, 5, "", -1}, {6, 6, "", 0},
    });
    // Rule off: the time given, whatever the serial number.
    RunSteps("off", 6, false, {{5, 59, "A", 0}, {6, 3, "B", 0}, {1, 0, "B", 0}});
}

TEST(ProductionDate, AHourBeforeTheChangeSwitchesBack)
{
    TProductionDate rule;
    const QDate day(2024, 5, 2);
    rule.GetProductionDate(DateText::Encode(day, QTime(5, 0)), WithSerial("A"), true, 6);
    rule.GetProductionDate(DateText::Encode(day, QTime(6, 1)), WithSerial("B"), true, 6);
    EXPECT_TRUE(rule.Switched());
    // A later hour clears the flag, so the next day's window starts afresh.
    rule.GetProductionDate(DateText::Encode(day, QTime(9, 0)), WithSerial("B"), true, 6);
    EXPECT_FALSE(rule.Switched());
    const double next = DateText::Encode(day.addDays(1), QTime(6, 2));
    EXPECT_DOUBLE_EQ(rule.GetProductionDate(next, WithSerial("B"), true, 6), next - 1);
}

TEST(ProductionDate, DayFileNames)
{
    const double date = DateText::Encode(QDate(2017, 5, 1), QTime(23, 59, 59));
    EXPECT_EQ(DayFilePath(QStringLiteral("/data/"), QStringLiteral("yyyy-mm-dd"), date),
              QStringLiteral("/data/2017-05-01-SP.db"));
    EXPECT_EQ(DayFilePath(QStringLiteral("/data/"), QStringLiteral("dd-mm-yyyy"), date),
              QStringLiteral("/data/01-05-2017-SP.db"));
}

} // namespace

/*
 * Drives the status panels and the clock tick without a window or real waiting. A test fills a
 * fake source with enabled units and records, calls Tick and reads the panel strings back. A
 * TStatusTick remembers its place in the rotation, its panel texts and the last record of a unit
 * from tick to tick, so the order of calls matters and the tests start with fresh objects.
 */
#include "StatusTick.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {
// Enabled units and valid records are kept apart, so a unit can be enabled and still have no
// record. UnitStatus then returns false and leaves the caller's entry untouched.
struct FakeSource : IStatusSource {
    QMap<int, TStatusEntry> status;     // valid records
    QSet<int> enabled;
    bool UnitStatus(int unit, TStatusEntry *e) override
    {
        if (!status.contains(unit))
            return false;
        *e = status[unit];
        return true;
    }
    bool UnitEnabled(int unit) override { return enabled.contains(unit); }
    QString ErrorText(const QString &category, int code) override
    {
        // Echoes its arguments, so a panel text reveals which category and code were looked up, as
        // in "Driver text 9".
        return QStringLiteral("%1 text %2").arg(category).arg(code);
    }
};
}

TEST(StatusTick, RoundRobinOverEnabledUnits)
{
    FakeSource src;
    src.enabled = {3, 7, 32};
    TStatusTick tick;
    QList<int> shown;
    // Five ticks over three units: after 32 the search wraps to 3, and the last tick shows 7,
    // hence "07" in panel 2.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(tick.Tick(true, src));
        shown << tick.UnitShown();
    }
    EXPECT_EQ(shown, (QList<int>{3, 7, 32, 3, 7}));
    EXPECT_EQ(tick.Panel(2), QStringLiteral("07"));

    FakeSource one;
    one.enabled = {5};
    TStatusTick single;
    // With a single unit the search has to come full circle and accept the unit it started from.
    for (int i = 0; i < 3; ++i) {
        single.Tick(true, one);
        EXPECT_EQ(single.UnitShown(), 5);
    }
}

TEST(StatusTick, NoEnabledUnitOrCollectOffKeepsThePanels)
{
    FakeSource src;
    TStatusTick tick;
    tick.SetPanel(3, QStringLiteral("Standby"));
    // Tick returns false when it shows no unit, and a text set from outside survives;
    // ClearUnitPanels is what empties it.
    EXPECT_FALSE(tick.Tick(true, src));
    EXPECT_FALSE(tick.Tick(false, src));
    EXPECT_EQ(tick.Panel(3), QStringLiteral("Standby"));
    tick.ClearUnitPanels();
    EXPECT_TRUE(tick.Panel(3).isEmpty());
}

TEST(StatusTick, PanelTexts)
{
    // An entry lists state, error code, a second code for panel 5, program number and step number.
    // In state 3, error 6 appends the program number and 14 the step in two digits. With error 38
    // the second code is shown in hexadecimal but looked up as a plain number: 0x1F reads "AL.1F"
    // and asks for text 31.
    struct Case { TStatusEntry e; const char *p3; const char *p4; const char *p5; };
    const Case cases[] = {
        {{7, 0, 0, 1, 1}, "Standby", "", ""},
        {{1, 12, 4, 1, 1}, "Error", "", ""},                                       // state 1 blanks both
        {{1, 38, 0x1F, 1, 1}, "Error", "", ""},
        {{3, 38, 0x1F, 1, 1}, "Alarm", "(38): Application text 38", " (AL.1F): MR-J3Alarm text 31"},
        {{3, 38, 0x123, 1, 1}, "Alarm", "(38): Application text 38", " (AL.123): MR-J3Alarm text 291"},
        {{3, 6, 0, 12, 4}, "Alarm", "(6): Application text 6(PrgNo:12)", ""},
        {{3, 14, 9, 12, 4}, "Alarm", "(14): Application text 14(Step:04)", "(9): Driver text 9"},
        {{8, 0, 0, 0, 0}, "Version difference", "", ""},
        {{0, 0, 0, 0, 0}, "", "", ""},
    };
    for (const Case &c : cases) {
        FakeSource src;
        src.enabled = {2};
        src.status[2] = c.e;
        TStatusTick tick;
        // Seeds a text so that an expected empty panel 5 proves it was cleared, not merely never
        // written.
        tick.SetPanel(5, QStringLiteral("stale"));
        tick.Tick(true, src);
        EXPECT_EQ(tick.Panel(2), QStringLiteral("02"));
        EXPECT_EQ(tick.Panel(3), QLatin1String(c.p3)) << c.e.state << "/" << c.e.error;
        EXPECT_EQ(tick.Panel(4), QLatin1String(c.p4)) << c.e.state << "/" << c.e.error;
        EXPECT_EQ(tick.Panel(5), QLatin1String(c.p5)) << c.e.state << "/" << c.e.error;
    }
}

// Two units with the same error code but different step numbers: each shows its own.
TEST(StatusTick, TextsFollowTheUnitShown)
{
    FakeSource src;
    src.enabled = {1, 2};
    src.status[1] = {3, 14, 5, 1, 3};
    src.status[2] = {3, 14, 5, 1, 9};
    TStatusTick tick;
    tick.Tick(true, src);
    EXPECT_TRUE(tick.Panel(4).endsWith(QStringLiteral("(Step:03)")));
    tick.Tick(true, src);
    EXPECT_EQ(tick.Panel(2), QStringLiteral("02"));
    EXPECT_TRUE(tick.Panel(4).endsWith(QStringLiteral("(Step:09)")));
    // A unit with no valid record keeps its cached entry.
    src.status.remove(1);
    // The rotation is back at unit 1. A single cache shared by both units would give step 09 here,
    // so the entries must be kept per unit.
    tick.Tick(true, src);
    EXPECT_TRUE(tick.Panel(4).endsWith(QStringLiteral("(Step:03)")));
}

TEST(ClockTick, MidnightHousekeepingRunsOncePerNight)
{
    TClockTick clock;
    const QDate day(2026, 12, 17);
    // Tick's bool adds 0 or 1, so the sum counts the housekeeping runs.
    int runs = 0;
    runs += clock.Tick(QDateTime(day, QTime(23, 59, 55)), true);
    for (int s = 0; s < 60; s += 10)          // six ticks in minute 00:00
        runs += clock.Tick(QDateTime(day.addDays(1), QTime(0, 0, s)), true);
    EXPECT_EQ(runs, 1);
    // A tick outside minute 00:00 and one in the next midnight add exactly one run between them.
    runs += clock.Tick(QDateTime(day.addDays(1), QTime(0, 1, 0)), true);
    runs += clock.Tick(QDateTime(day.addDays(2), QTime(0, 0, 5)), true);
    EXPECT_EQ(runs, 2);
    TClockTick off;
    // The second argument switches housekeeping off, even at midnight.
    EXPECT_FALSE(off.Tick(QDateTime(day, QTime(0, 0, 0)), false));
    EXPECT_EQ(TClockTick::ClockText(QDateTime(day, QTime(7, 5, 9)), QStringLiteral("yyyy/MM/dd")),
              QStringLiteral("2026/12/17 07:05"));
}

TEST(StatusTick, LanAddressText)
{
    // 999 cannot be an address byte and is shown as "*"; 7 is printed as it is.
    EXPECT_EQ(LanAddressText(127, 0, 55, 999), QStringLiteral("127.0.55.*"));
    EXPECT_EQ(LanAddressText(127, 0, 55, 7), QStringLiteral("127.0.55.7"));
}

// varomek-linkcli's maintenance and amplifier verbs against emulated units 1..4 (unit 4 an older
// controller without maintenance information), the way a service engineer runs them.
#include "LinkCliRig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Unit 4 speaks the older 60-word layout.
struct MaintenanceCliRig : CliRig {
    MaintenanceCliRig() : CliRig([](unitemu::EmulatorConfig &c) { c.unitProfiles[4] = unitemu::Profile::V101; }) {}
};
}

TEST(LinkCliMaintenance, ServiceVerbsAgainstTheUnits)
{
    MaintenanceCliRig rig;
    ASSERT_TRUE(rig.started) << rig.error;

    ASSERT_EQ(rig.Run({"maint", "2"}), 0) << qPrintable(rig.err);
    for (const char *line : {"software version   102", "hardware version   3.1", "serial number      SN00000002",
                             "production date    2024-03-15", "total operations   4321", "moved distance     1.500 m",
                             "battery exchanged  2024-05-01", "backup time        205 h"})
        EXPECT_TRUE(rig.out.contains(QLatin1String(line))) << line << "\n" << qPrintable(rig.out);

    // The older controller: refused with message 137 before anything is written.
    const auto before = rig.emu.Unit(4).ReadWords('R', 132, 4);
    EXPECT_EQ(rig.Run({"maint", "4", "backup-hours=3"}), 1);
    EXPECT_TRUE(rig.err.contains(QLatin1String("message 137"))) << qPrintable(rig.err);
    EXPECT_EQ(rig.emu.Unit(4).ReadWords('R', 132, 4), before);
    // The supported one takes it.
    ASSERT_EQ(rig.Run({"maint", "2", "backup-hours=3"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.emu.Unit(2).ReadLong('R', 132), 180);

    ASSERT_EQ(rig.Run({"alarms", "2"}), 0) << qPrintable(rig.err);
    const QStringList alarms = rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(alarms.size(), 3) << qPrintable(rig.out);
    EXPECT_TRUE(alarms[0].contains(QLatin1String("code    14")));   // newest first
    EXPECT_TRUE(alarms[2].contains(QLatin1String("code    16")));
    EXPECT_TRUE(alarms[0].contains(QRegularExpression(QStringLiteral("20\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"))));

    ASSERT_EQ(rig.Run({"amp-alarms", "2"}), 0) << qPrintable(rig.err);
    for (const char *line : {"1  alarm 161", "2  alarm 50", "3  alarm 22"})
        EXPECT_TRUE(rig.out.contains(QLatin1String(line))) << line << "\n" << qPrintable(rig.out);
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('C', 772), 0);

    ASSERT_EQ(rig.Run({"serial-monitor", "2", "1", "--seconds", "2"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(rig.out.contains(QRegularExpression(QStringLiteral("^A:( [0-9A-F]{2})+$"),
                                                    QRegularExpression::MultilineOption)))
        << qPrintable(rig.out);
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('C', 1000), 0);       // stopped again

    ASSERT_EQ(rig.Run({"identity", "4"}), 0);
    EXPECT_TRUE(rig.out.contains(QLatin1String("type word          10105")));
    EXPECT_TRUE(rig.out.contains(QLatin1String("not supported")));

    // Refused before anything is sent: a memo character beyond one byte, an amplifier text of
    // 18 characters.
    EXPECT_EQ(rig.Run({"memo", "2", QStringLiteral("price \u20AC")}), 2);
    EXPECT_TRUE(rig.err.contains(QLatin1String("position 7"))) << qPrintable(rig.err);
    EXPECT_EQ(rig.Run({"amp-msg", "2", "0x33", "0x10", "ABCDEFGHIJKLMNOPQR"}), 2);
}

// varomek-linkcli's unit verbs against emulated units 1..4: a remote start seen as "started" and
// the unit running then done, the motion monitor following the motor, a setting read, changed
// and read back, the fieldbus module's settings, resets and the starts and stops of many units.
#include "FakeClock.h"
#include "LinkCliRig.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {
// Units that stand by, ready to start; with a clock, the units' runs and timers go by it.
struct UnitCliRig : CliRig {
    explicit UnitCliRig(IClock *clock = nullptr) : CliRig([clock](unitemu::EmulatorConfig &c) { c.clock = clock; })
    {
        for (int u : cfg.units)
            emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    }
};

}

TEST(LinkCliUnit, StartIsSeenAndTheRunEnds)
{
    // The units' clock stands still until the test moves it: the run lasts however long the
    // tool takes to see it.
    FakeClock clock;
    UnitCliRig rig(&clock);
    ASSERT_TRUE(rig.started) << rig.error;
    ASSERT_EQ(rig.Run({"start", "2", "3"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.out, QStringLiteral("unit 2: program 3 started\n"));
    ASSERT_EQ(rig.Run({"state", "2"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(rig.out.startsWith(QLatin1String("unit 2: running, program "))) << qPrintable(rig.out);
    // The run ends in a pressing.
    EXPECT_EQ(rig.emu.Unit(2).Stats().pressings, 0u);
    clock.Advance(rig.emu.Unit(2).Behaviour().runMs);
    rig.emu.Tick();
    EXPECT_EQ(rig.emu.Unit(2).Stats().pressings, 1u);
    ASSERT_EQ(rig.Run({"state", "2"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(rig.out.startsWith(QLatin1String("unit 2: standby"))) << qPrintable(rig.out);

    EXPECT_EQ(rig.Run({"start", "2", "33"}), 2);
    rig.emu.Unit(3).SetAlarm(5);
    EXPECT_EQ(rig.Run({"start", "3", "1"}), 1);
    EXPECT_TRUE(rig.out.contains(QLatin1String("cannot start now"))) << qPrintable(rig.out);
    ASSERT_EQ(rig.Run({"reset", "255", "error"}), 0) << qPrintable(rig.err);
    // The write to all units has no answer: the tool may end before the units have taken it.
    QElapsedTimer t;
    t.start();
    while (rig.emu.Unit(3).Error() != 0 && t.elapsed() < 20000)
        QThread::msleep(5);
    EXPECT_EQ(rig.emu.Unit(3).Error(), 0);

    // Runs that last until the stop below, however slowly the tool runs.
    for (int u : {1, 4}) {
        auto longRun = rig.emu.Unit(u).Behaviour();
        longRun.runMs = 60000;
        rig.emu.Unit(u).SetBehaviour(longRun);
    }
    ASSERT_EQ(rig.Run({"start-multi", "1=2,4=5", "--check"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.emu.Unit(4).Stats().remoteStarts, 1u);
    ASSERT_EQ(rig.Run({"stop-multi", "1,4"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.emu.Unit(4).Stats().remoteStops, 1u);
}

TEST(LinkCliUnit, MotionMonitorFollowsTheMotor)
{
    UnitCliRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    ASSERT_EQ(rig.Run({"motor", "2", "jog", "60"}), 0) << qPrintable(rig.err);
    ASSERT_EQ(rig.Run({"monitor", "2", "motion", "--every", "200", "--count", "3"}), 0) << qPrintable(rig.err);
    const QStringList lines = Lines(rig.out);
    ASSERT_EQ(lines.size(), 3) << qPrintable(rig.out);
    QList<long long> positions;
    const QRegularExpression position(QStringLiteral("position (-?\\d+)"));
    for (const QString &line : lines)
        positions << position.match(line).captured(1).toLongLong();
    EXPECT_LT(positions[0], positions[1]) << qPrintable(rig.out);
    EXPECT_LT(positions[1], positions[2]) << qPrintable(rig.out);
    ASSERT_EQ(rig.Run({"motor", "2", "stop"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.emu.Unit(2).MotorMode(), 0);
}

TEST(LinkCliUnit, SettingsAreReadChangedAndReadBack)
{
    UnitCliRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    ASSERT_EQ(rig.Run({"settings", "2", "others", "waiting=5"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(Lines(rig.out).contains(QStringLiteral("waiting=5"))) << qPrintable(rig.out);
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 691), 5000);
    EXPECT_EQ(rig.Run({"settings", "2", "others", "waiting=70"}), 2);
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 691), 5000);

    ASSERT_EQ(rig.Run({"fieldbus", "2", "ip=192.0.2.20", "name=line-a"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(Lines(rig.out).contains(QStringLiteral("ip=192.0.2.20"))) << qPrintable(rig.out);
    EXPECT_TRUE(Lines(rig.out).contains(QStringLiteral("name=line-a"))) << qPrintable(rig.out);
    EXPECT_EQ(rig.emu.Unit(2).AppliedFieldbus()[4], 0x0214);

    ASSERT_EQ(rig.Run({"settings", "2", "interval", "ms=16"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.out, QStringLiteral("ms=16\n"));
    ASSERT_EQ(rig.Run({"forget", "1,2", "1", "--area", "1"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.out, QStringLiteral("unit 1: 1\nunit 2: 1\n"));
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 191), 1);
}

// varomek-maintctl against emulated units on a loopback network of the test's own: the scan's
// lines with a version difference and units that do not answer, a unit's status texts, and the
// serial monitor's framed lines.
#include "LoopbackNet.h"
#include "UnitEmulator.h"
#include "UnitEmulatorConsole.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct MaintCtlRig {
    MaintCtlRig()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4};
        cfg.unitProfiles[4] = unitemu::Profile::V101;
        started = emu.Start(cfg, &error);
        QFile f(folder.filePath("varomek.din"));
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                        .arg(net.LanAddress(), net.LocalAddress())
                        .toLatin1());
        f.close();
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/ErrorCode.dls"), folder.filePath("ErrorCode.dls"));
    }
    ~MaintCtlRig() { emu.Stop(); }
    int Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_MAINTCTL), QStringList{"--folder", folder.path()} + args);
        if (!p.waitForFinished(120000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    std::string error;
    bool started = false;
    QTemporaryDir folder;
    QString out, err;
};
}

TEST(MaintCtl, ScanStatusAndSerial)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    ASSERT_EQ(rig.Run({"scan", "--units", "1-6"}), 0) << rig.err.toStdString();
    const QStringList lines = rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << rig.out.toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("%1 ").arg(i + 1, 2, 10, QLatin1Char('0')))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" 1.02.60 OK"))) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" 1.01.05 OK *"))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("05 ERROR"));
    EXPECT_EQ(lines[5], QStringLiteral("06 ERROR"));
    EXPECT_EQ(rig.Run({"scan", "--units", "0-3"}), 2);

    rig.emu.Unit(2).SetAlarm(14, 0, 3);
    ASSERT_EQ(rig.Run({"status", "2"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("Alarm(014)\tStep error (Step:3)\n"));
    ASSERT_EQ(rig.Run({"status", "7"}), 1);
    EXPECT_EQ(rig.out, QStringLiteral("Error\t\n"));

    rig.emu.Unit(2).SetSerialTraffic(unitemu::EmulatedUnit::SerialTraffic::Frames);
    ASSERT_EQ(rig.Run({"serial", "2", "1", "--seconds", "2", "--hex", "--in"}), 0) << rig.err.toStdString();
    const QStringList frames = rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(frames.isEmpty());
    for (const QString &f : frames)
        EXPECT_TRUE(f.startsWith(QStringLiteral("IN:02 53 50 3")) && f.endsWith(QStringLiteral(" 0A "))) << f.toStdString();
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('C', 1000), 0);      // stopped at the end
}

// ---- backup verbs ----

TEST(MaintCtl, BackupReceiveCheckTransmitAndShow)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    for (const char *name : {"BackupCheck.dls", "BackupException.dls"})
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name), rig.folder.filePath(name));
    bool quit = false;
    ASSERT_EQ(unitemu::ExecuteConsoleLine(rig.emu, "seed all pattern", quit), "seeded\n");
    const QString file = rig.folder.filePath("a.dbk");

    ASSERT_EQ(rig.Run({"backup", "receive", "3", file}), 0) << rig.err.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), 129180);
    ASSERT_EQ(rig.Run({"backup", "check", file, "3"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("All items agree.\n"));

    unitemu::ExecuteConsoleLine(rig.emu, "write 3 R000300 1", quit);
    ASSERT_EQ(rig.Run({"backup", "check", file, "3"}), 3) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("Tool record\t1\n"));
    QFile address(rig.folder.filePath("BackupErrorAddress.txt"));
    ASSERT_TRUE(address.open(QIODevice::ReadOnly));
    EXPECT_EQ(address.readAll(), QStringLiteral("ADDRESS,FILE,FROM\r\nR000300,%1,0001\r\n")
                                     .arg(uint16_t(300 * 7 + 3 * 257 + 1), 4, 16, QLatin1Char('0'))
                                     .toUpper()
                                     .toLatin1());

    // Into unit 4: afterwards only ranges holding its own exception words differ.
    ASSERT_EQ(rig.Run({"backup", "transmit", file, "4"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.Run({"backup", "check", file, "4"}), 3);
    // The unit's own: versions (2), module addresses (6), station name (8), backup time (4); the
    // counters are kept too but ignored.
    EXPECT_EQ(rig.out, QStringLiteral("General settings\t20\n"));
    QFile history(rig.folder.filePath("OperationHistory.txt"));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_TRUE(history.readAll().contains("\"Backup\",\"04\""));

    ASSERT_EQ(rig.Run({"backup", "info", file}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("version 120"))) << rig.out.toStdString();
    ASSERT_EQ(rig.Run({"backup", "show", file, "others"}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("\nJudging method: Program\n"))) << rig.out.toStdString();
    EXPECT_EQ(rig.Run({"backup", "show", file, "judge", "33"}), 2);
    EXPECT_EQ(rig.Run({"backup", "check", rig.folder.filePath("missing.dbk"), "3"}), 1);
    EXPECT_EQ(rig.Run({"backup", "receive", "9", file}), 1) << "a unit that does not answer";
}

// A sequence of two programs for two cycles: each status change printed, four starts through
// the remote inputs, each run's result stored; then two program sets by broadcast.
TEST(MaintCtl, ExecuteRunsTheSequenceAndTheSets)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const uint16_t pointer = rig.emu.Unit(2).ReadWord('R', 47210);
    ASSERT_EQ(rig.Run({"execute", "2", "1:1,2:0", "--cycles", "2"}), 0) << rig.err.toStdString();
    QStringList statuses;
    for (const QString &line : rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString status = line.mid(10).section(QLatin1Char('\t'), 0, 0);
        if (statuses.isEmpty() || statuses.last() != status)
            statuses << status;
    }
    EXPECT_EQ(statuses.mid(0, 3), (QStringList {"Start", "Execution", "Execution waiting"})) << rig.out.toStdString();
    EXPECT_EQ(statuses.last(), QString()) << rig.out.toStdString();     // ends empty
    EXPECT_EQ(statuses.count(QStringLiteral("Start")), 4);
    EXPECT_EQ(rig.emu.Unit(2).Stats().remoteStarts, 4u);
    EXPECT_EQ(uint16_t(rig.emu.Unit(2).ReadWord('R', 47210) - pointer), 4);

    ASSERT_EQ(rig.Run({"execute-multi", "1=1/2,3=2/0", "--times", "2", "--intervals", "1,1"}), 0)
        << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("set 1 start: 1=P1 3=P2"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("set 2 start: 1=P2\n"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("ErCnt 1"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("ErCnt 2"))) << rig.out.toStdString();
    EXPECT_EQ(rig.Run({"execute", "2", "0:1"}), 2);
    EXPECT_EQ(rig.Run({"execute-multi", "1=1/2", "--times", "2"}), 2);
}

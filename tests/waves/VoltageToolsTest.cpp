// The voltage wave through the command-line tools: varomek-linkcli records and saves a unit's RC
// discharge as a .dvd file, varomek-wavectl reads it back with its scale, discharge and capacity,
// and refuses what the window would refuse.
#include "LinkCliRig.h"
#include "UnitEmulatorConsole.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {
// The -1 stands for a run that gave no usable exit code, so it can't be mistaken for the 0, 1 or 2
// the tests expect.
struct CtlRun {
    int code = -1;
    QString out, err;
};
CtlRun RunWaveCtl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VAROMEK_WAVECTL), args);
    CtlRun r;
    // False on a failed start as well as after two minutes, so both give -1 and empty texts.
    if (!p.waitForFinished(120000))
        return r;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // After a crash exitCode() means nothing, so it is not passed on.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Gives the rest of the first line with this prefix. A missing line and one with nothing after the
// prefix both come back empty.
QString LineStarting(const QString &text, const QString &start)
{
    for (const QString &l : Lines(text))
        if (l.startsWith(start))
            return l.mid(start.size());
    return QString();
}
}

TEST(VoltageTools, RecordSaveAndReadBackADischarge)
{
    CliRig rig([](unitemu::EmulatorConfig &c) {
        c.behaviour.voltageWaveSamples = 4000;
        c.behaviour.voltageWaveDelayMs = 200;
    });
    ASSERT_TRUE(rig.started) << rig.error;
    bool quit = false;
    // rfind with position 0 matches only at the very start, so this is a starts-with test on the
    // console's reply.
    ASSERT_EQ(unitemu::ExecuteConsoleLine(rig.emu, "voltage 3 shape=discharge v0=100 tau=1000ms", quit).rfind("voltage", 0), 0u);
    const QString dvd = rig.folder.filePath(QStringLiteral("d.dvd"));
    ASSERT_EQ(rig.Run({"voltage", "3", "--request", "--save", dvd}), 0) << qPrintable(rig.err);
    // 4000 samples of 4 bytes make 16000; the other 16 bytes are not samples.
    EXPECT_EQ(QFileInfo(dvd).size(), 16016);

    const CtlRun r = RunWaveCtl({"voltage", dvd, "--r", "1000"});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(LineStarting(r.out, "samples: "), QStringLiteral("4000"));
    EXPECT_EQ(LineStarting(r.out, "step: "), QStringLiteral("1 ms"));
    EXPECT_EQ(LineStarting(r.out, "voltage labels: "), QStringLiteral("0.00 25.00 50.00 75.00 100.00"));
    EXPECT_EQ(LineStarting(r.out, "time labels: "), QStringLiteral("0.00 1000.00 2000.00 3000.00 4000.00"));
    EXPECT_TRUE(LineStarting(r.out, "discharge start: ").startsWith(QStringLiteral("100 100.0000 V")));
    const QString capacity = LineStarting(r.out, "capacity: ");
    ASSERT_TRUE(capacity.endsWith(QStringLiteral(" uF"))) << qPrintable(r.out);
    // The end is the first sample below 37 V, about 1000 × ln(100/37) = 994 ms after the start.
    // Over 1000 ohms that gives roughly 995 uF, hence the tolerance of 10.
    EXPECT_NEAR(capacity.chopped(3).toDouble(), 1000.0, 10.0) << qPrintable(capacity);

    // "Data" keeps the samples' own range.
    const CtlRun data = RunWaveCtl({"voltage", dvd, "--scale", "data"});
    EXPECT_TRUE(LineStarting(data.out, "voltage labels: ").endsWith(QStringLiteral(" 100.00"))) << qPrintable(data.out);
    EXPECT_TRUE(LineStarting(data.out, "capacity: ").isEmpty());

    // A file the window refuses: exit 1; usage errors: exit 2.
    QFile cut(rig.folder.filePath(QStringLiteral("cut.dvd")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // One byte short of a whole record.
    cut.write(QByteArray(16015, '\0'));
    cut.close();
    EXPECT_EQ(RunWaveCtl({"voltage", cut.fileName()}).code, 1);
    EXPECT_EQ(RunWaveCtl({"voltage", dvd, "--scale", "manual"}).code, 2);
    EXPECT_EQ(RunWaveCtl({"voltage", dvd, "--r"}).code, 2);
    // linkcli: --save wants a file name.
    EXPECT_EQ(rig.Run({"voltage", "3", "--save"}), 2);
}

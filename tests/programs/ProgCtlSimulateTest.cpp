// varomek-progctl simulate: the demo program on the shipped table, tool and curve, from files and
// from an emulated unit holding the same program, on a loopback network of the test's own.
#include "LoopbackNet.h"
#include "ProgramTestSupport.h"
#include "Simulation.h"
#include "UnitEmulator.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct SimulateRig {
    SimulateRig()
    {
        cfg.net = net.Net();
        cfg.units = {3};
        WriteTextFile(folder.filePath("varomek.din"), QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                                                          .arg(net.LanAddress(), net.LocalAddress())
                                                          .toLatin1());
        for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "ProgramErrorMessage.din",
                                 "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot", "Program/TOOL-A/Demo.dpg",
                                 "ProgramTable/Demo.dpt", "Simulation/Demo.dsd", "JudgeTable/JT1.djt"})
            WriteTextFile(File(name), ReadTextFile(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name)));
    }
    ~SimulateRig() { emu.Stop(); }
    int Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_PROGCTL), QStringList{"--folder", folder.path()} + args);
        if (!p.waitForFinished(60000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    QString File(const char *name) const { return folder.filePath(QLatin1String(name)); }
    QStringList Demo() const
    {
        return {"simulate", File("Program/TOOL-A/Demo.dpg"), File("ProgramTable/Demo.dpt"), "TOOL-A",
                File("Simulation/Demo.dsd")};
    }
    // The number after a line's label.
    double Figure(const QString &label) const
    {
        const QRegularExpression re(QStringLiteral("^%1 ([-0-9.]+)").arg(label), QRegularExpression::MultilineOption);
        const auto m = re.match(out);
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    std::string error;
    QTemporaryDir folder;
    QString out, err;
};

TEST(ProgCtlSimulate, DemoProgramRunsToItsEndOnTheDemoCurve)
{
    SimulateRig rig;
    // The demo curve: no load before contact, then a rising load, and a stretch where the stroke falls.
    STSIMCURVE curve {};
    ReadSimulationCurveText(ReadTextFile(rig.File("Simulation/Demo.dsd")), curve);
    ASSERT_GE(curve.Count, 4);
    EXPECT_EQ(curve.Points[0].Load, 0.0F);
    bool falls = false;
    for (int i = 1; i < curve.Count; ++i)
        falls = falls || curve.Points[i].Stroke < curve.Points[i - 1].Stroke;
    EXPECT_TRUE(falls);
    ASSERT_EQ(rig.Run(rig.Demo() + QStringList{"--csv", rig.File("demo.csv")}), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("end at step 12\n"))) << rig.out.toStdString();
    // The dwell alone is 500 ticks of 1 ms; contact and approach take a few dozen.
    const int samples = int(rig.Figure("samples"));
    EXPECT_GT(samples, 500);
    EXPECT_LT(samples, 600);
    EXPECT_GE(rig.Figure("peak load"), 100.0);                  // the approach stopped on contact
    // Judged with the demo judge table the program names (table 1: peak load and peak stroke).
    EXPECT_TRUE(rig.out.contains(QStringLiteral("judgement OK, masks upper 0x0000 lower 0x0000 judged 0x0012")))
        << rig.out.toStdString();
    const QList<QByteArray> lines = ReadTextFile(rig.File("demo.csv")).split('\n');
    ASSERT_EQ(lines.size(), samples + 2);                        // header, samples, nothing after the last CR LF
    EXPECT_EQ(lines[0], QByteArray("Tick,Speed,Stroke,Load\r"));
    EXPECT_TRUE(lines[samples].startsWith(QByteArray::number(samples) + ',')) << lines[samples].constData();

    // Without the table's file the run is not judged, rather than NG; a tool type's own folder
    // comes before the shared one.
    const QByteArray shared = ReadTextFile(rig.File("JudgeTable/JT1.djt"));
    ASSERT_TRUE(QFile::remove(rig.File("JudgeTable/JT1.djt")));
    ASSERT_EQ(rig.Run(rig.Demo()), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("judgement not judged, masks upper 0x0000 lower 0x0000 judged 0x0000")))
        << rig.out.toStdString();
    STJUDGETABLE tight {};
    tight.Item[1].Use = 1;
    tight.Item[1].Upper = 50.0F;                                 // peak load 0..50: NG above
    WriteTextFile(rig.File("JudgeTable/TOOL-A/JT1.djt"), QByteArray(reinterpret_cast<const char *>(&tight), sizeof tight));
    ASSERT_EQ(rig.Run(rig.Demo()), 0) << rig.err.toStdString();
    WriteTextFile(rig.File("JudgeTable/JT1.djt"), shared);
    ASSERT_EQ(rig.Run(rig.Demo()), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("judgement NG, masks upper 0x0002 lower 0x0000 judged 0x0002")))
        << rig.out.toStdString();
}

TEST(ProgCtlSimulate, HowOtherRunsEndAndBadUse)
{
    SimulateRig rig;
    QStringList args = rig.Demo();

    // No contact on an empty curve: the program waits for load until the sample limit.
    WriteTextFile(rig.File("empty.dsd"), "");
    args[4] = rig.File("empty.dsd");
    EXPECT_EQ(rig.Run(args), 3);
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("sample limit\nsamples 10000\n"))) << rig.out.toStdString();

    // A tool without lead (a zeroed tool) fails the first motion step.
    WriteTextFile(rig.File("ToolTable/NOLEAD.tlst"), "Motor_type_file , M3000.mot\r\nTool_type_name , NOLEAD\r\n");
    args = rig.Demo();
    args[3] = rig.File("ToolTable/NOLEAD.tlst");
    EXPECT_EQ(rig.Run(args), 3);
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("error at step 1\nsamples 0\n"))) << rig.out.toStdString();

    args = rig.Demo();
    args[3] = "TOOL-Z";
    EXPECT_EQ(rig.Run(args), 1);
    args = rig.Demo();
    args[4] = rig.File("none.dsd");
    EXPECT_EQ(rig.Run(args), 1);
    // A missing table file is named as missing; a short one as no program table, with its size.
    args = rig.Demo();
    args[2] = rig.File("ProgramTable/none.dpt");
    EXPECT_EQ(rig.Run(args), 1);
    EXPECT_EQ(rig.err, args[2] + QStringLiteral(": no such file\n"));
    WriteTextFile(rig.File("ProgramTable/short.dpt"), QByteArray(100, '\0'));
    args[2] = rig.File("ProgramTable/short.dpt");
    EXPECT_EQ(rig.Run(args), 1);
    EXPECT_EQ(rig.err, args[2] + QStringLiteral(": not a program table: 100 bytes; a program table is 512\n"));
    EXPECT_EQ(rig.Run(rig.Demo().mid(0, 4)), 2);
    EXPECT_EQ(rig.Run(rig.Demo() + QStringList{"--csv"}), 2);
    EXPECT_EQ(rig.Run({"simulate", "--unit", "3", "--program", "32", rig.File("Simulation/Demo.dsd")}), 2);
}

TEST(ProgCtlSimulate, AUnitsProgramTableAndToolRunAsTheFilesDo)
{
    SimulateRig rig;
    ASSERT_TRUE(rig.emu.Start(rig.cfg, &rig.error)) << rig.error;
    // The demo with a stroke limit, which the tool's maximum stroke bounds.
    QByteArray program = ReadTextFile(rig.File("Program/TOOL-A/Demo.dpg"));
    ASSERT_TRUE(program.contains("\r\n11,,home,#50.00,,,"));
    program.replace("\r\n11,,home,#50.00,,,", "\r\n11,,strk_lmt1,#150.00,,,");
    WriteTextFile(rig.File("Program/TOOL-A/Limit.dpg"), program);
    QStringList files = rig.Demo();
    files[1] = rig.File("Program/TOOL-A/Limit.dpg");
    ASSERT_EQ(rig.Run(files), 0) << rig.err.toStdString() << rig.out.toStdString();
    const QString fromFiles = rig.out;
    EXPECT_TRUE(fromFiles.startsWith(QStringLiteral("end at step 12\n"))) << fromFiles.toStdString();

    ASSERT_EQ(rig.Run({"put", "3", "5", files[1]}), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Run({"simulate", "--unit", "3", "--program", "5", rig.File("Simulation/Demo.dsd")}), 0)
        << rig.err.toStdString() << rig.out.toStdString();
    EXPECT_EQ(rig.out, fromFiles);

    EXPECT_EQ(rig.Run({"simulate", "--unit", "3", "--program", "9", rig.File("Simulation/Demo.dsd")}), 1);
    EXPECT_TRUE(rig.err.contains(QStringLiteral("program 9 of unit 3 is not used"))) << rig.err.toStdString();

    rig.emu.Unit(3).WriteWords('R', 680, {0});                  // the tool record no longer valid
    EXPECT_EQ(rig.Run({"simulate", "--unit", "3", "--program", "5", rig.File("Simulation/Demo.dsd")}), 1);
    EXPECT_TRUE(rig.err.contains(QStringLiteral("unit 3 has no tool set"))) << rig.err.toStdString();
}
} // namespace

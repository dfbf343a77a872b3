// varomek-toolctl against emulated units 1..4 on a loopback network of the test's own: get then
// check agrees, a changed full scale is named with exit 3, a table is found and printed, and a
// table sent to a unit holding another type gives result 4.
#include "LoopbackNet.h"
#include "ToolTestSupport.h"
#include "UnitEmulator.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct ToolCtlRig {
    ToolCtlRig()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4};
        started = emu.Start(cfg, &error);
        WriteBytes(folder.filePath("varomek.din"), QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                                                       .arg(net.LanAddress(), net.LocalAddress())
                                                       .toLatin1());
    }
    ~ToolCtlRig() { emu.Stop(); }
    int Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_TOOLCTL), QStringList{"--folder", folder.path()} + args);
        if (!p.waitForFinished(60000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    QString File(const char *name) const { return folder.filePath(QLatin1String(name)); }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    std::string error;
    bool started = false;
    QTemporaryDir folder;
    QString out, err;
};
}

TEST(ToolCtl, GetCheckTableAndSend)
{
    ToolCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const QString dtl = rig.File("t.dtl");
    ASSERT_EQ(rig.Run({"get", "3", dtl}), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Run({"check", "3", dtl}), 0) << rig.out.toStdString();
    EXPECT_EQ(rig.out.toStdString(), "All items agree.\n");

    ASSERT_TRUE(rig.emu.Unit(3).WriteWords('R', 200, {0, 60000}));   // full scale 600.00
    ASSERT_EQ(rig.Run({"check", "3", dtl}), 3);
    EXPECT_EQ(rig.out.toStdString(), "Full_scale: file 500.00, unit 600.00\n");

    ASSERT_EQ(rig.Run({"dtl-show", dtl}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("Tool_type_name       TOOL-A\n")));
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("[Tool parametor]\n")));

    // A demo tree: the table found in its sub-folder and printed.
    ASSERT_TRUE(WriteBytes(rig.File("ToolTable/M1.mot"), "enc_base_reso      , 2048\r\nenc_magnify        , 4\r\n"));
    ASSERT_TRUE(WriteBytes(rig.File("ToolTable/Press/TYPE-A.tlst"),
                           "Motor_type_file    , M1.mot\r\nTool_type_name     , TYPE-A\r\n"
                           "Motor_type_name    , M1\r\nFull_scale         , 250\r\nMaxmum_stroke      , 120.5\r\n"));
    ASSERT_EQ(rig.Run({"table", "TYPE-A"}), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("Tool table: Press/TYPE-A.tlst\n")));
    EXPECT_TRUE(rig.out.contains(QStringLiteral("Encoder_Pulse        8192\n")));
    EXPECT_EQ(rig.Run({"table", "TYPE-X"}), 1);

    // The unit holds TOOL-A: result 4, and the unit has the sent fields.
    ASSERT_EQ(rig.Run({"send", "3", "--table", "TYPE-A"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out.toStdString(), "Tool table: Press/TYPE-A.tlst\n"
                                     "SP No.03: result 4 (sent; the unit held another tool type), "
                                     "stroke or ACC changed: no\n");
    EXPECT_EQ(rig.emu.Unit(3).ReadLong('R', 200), 25000);
    EXPECT_EQ(rig.emu.Unit(3).ReadLong('R', 208), 12050);

    // Bad use.
    EXPECT_EQ(rig.Run({"send", "0-40", dtl}), 2);
    EXPECT_EQ(rig.Run({"get", "33", dtl}), 2);
    EXPECT_EQ(rig.Run({"check", "3", rig.File("none.dtl")}), 1);
}

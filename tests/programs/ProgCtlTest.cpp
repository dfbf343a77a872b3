// varomek-progctl on a folder with the shipped vocabulary, demo tool table and demo program,
// against emulated units on a loopback network of the test's own.
#include "LoopbackNet.h"
#include "ProgramTestSupport.h"
#include "UnitEmulator.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct ProgCtlRig {
    ProgCtlRig()
    {
        cfg.net = net.Net();
        cfg.units = {3};
        started = emu.Start(cfg, &error);
        WriteTextFile(folder.filePath("varomek.din"), QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                                                          .arg(net.LanAddress(), net.LocalAddress())
                                                          .toLatin1());
        for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "ProgramErrorMessage.din",
                                 "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot", "Program/TOOL-A/Demo.dpg"})
            WriteTextFile(File(name), ReadTextFile(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name)));
    }
    ~ProgCtlRig() { emu.Stop(); }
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
    // The demo program with one line's text replaced.
    QString Variant(const char *name, const QByteArray &from, const QByteArray &to)
    {
        QByteArray bytes = ReadTextFile(File("Program/TOOL-A/Demo.dpg"));
        EXPECT_TRUE(bytes.contains(from)) << from.constData();
        bytes.replace(from, to);
        WriteTextFile(File(name), bytes);
        return File(name);
    }
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    std::string error;
    bool started = false;
    QTemporaryDir folder;
    QString out, err;
};

TEST(ProgCtl, CheckNamesTheErrorOrWarning)
{
    ProgCtlRig rig;
    const QString demo = rig.File("Program/TOOL-A/Demo.dpg");
    ASSERT_EQ(rig.Run({"check", demo}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("The program is correct: no error and no warning.\n"));

    EXPECT_EQ(rig.Run({"check", rig.Variant("misspelt.dpg", "1,,home,", "1,,hom,")}), 3);
    EXPECT_TRUE(rig.err.startsWith(QStringLiteral("row 1, column 2: 5 The opcode is not known."))) << rig.err.toStdString();

    EXPECT_EQ(rig.Run({"check", rig.Variant("other.dpg", "-1,4,TOOL-A", "-1,4,TOOL-Z")}), 3);
    EXPECT_TRUE(rig.err.startsWith(QStringLiteral("33 No tool table"))) << rig.err.toStdString();

    // Without its judging step the program only warns.
    ASSERT_EQ(rig.Run({"check", rig.Variant("nojudge.dpg", ",judge,judge1,", ",nop,,")}), 0);
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("warning 101: The program has no judging step"))) << rig.out.toStdString();

    EXPECT_EQ(rig.Run({"check", rig.File("none.dpg")}), 1);
    EXPECT_EQ(rig.Run({"check"}), 2);
}

TEST(ProgCtl, EncodeDecodeRoundTrip)
{
    ProgCtlRig rig;
    const QString demo = rig.File("Program/TOOL-A/Demo.dpg");
    ASSERT_EQ(rig.Run({"encode", demo, "--out", rig.File("demo.img")}), 0) << rig.err.toStdString();
    const QByteArray image = ReadTextFile(rig.File("demo.img"));
    ASSERT_EQ(image.size(), 2112);
    EXPECT_EQ(image.mid(2048, 7), QByteArray("TOOL-A\0", 7));
    ASSERT_EQ(rig.Run({"decode", rig.File("demo.img"), "--out", rig.File("back.dpg")}), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Run({"encode", rig.File("back.dpg")}), 0) << rig.err.toStdString();
    EXPECT_EQ(ReadTextFile(rig.File("back.img")), image);
    WriteTextFile(rig.File("short.img"), image.left(2000));
    EXPECT_EQ(rig.Run({"decode", rig.File("short.img")}), 1);
    EXPECT_EQ(rig.Run({"encode", rig.Variant("bad.dpg", "1,,home,", "1,,hom,")}), 3);
}

TEST(ProgCtl, PutAndGetThroughAUnit)
{
    ProgCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const QString demo = rig.File("Program/TOOL-A/Demo.dpg");
    ASSERT_EQ(rig.Run({"put", "3", "5", demo}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.emu.Unit(3).ReadWords('R', 47068 + 4, 1).at(0), 1);
    // Stamped with today's date (a run across midnight may see yesterday's).
    const auto stamp = rig.emu.Unit(3).ReadWords('R', 47000 + 2 * 4, 2);
    const uint32_t packed = uint32_t(stamp.at(0)) | uint32_t(stamp.at(1)) << 16;
    const QDate stamped(int(packed & 63) + 2000, int(packed >> 6 & 15), int(packed >> 10 & 31));
    EXPECT_GE(stamped, QDate::currentDate().addDays(-1));
    EXPECT_LE(stamped, QDate::currentDate());
    ASSERT_EQ(rig.Run({"get", "3", "5", rig.File("back.dpg")}), 0) << rig.err.toStdString();
    EXPECT_TRUE(ReadTextFile(rig.File("back.dpg")).contains("\r\n3,4,TOOL-A\r\n"));
    ASSERT_EQ(rig.Run({"encode", demo, "--out", rig.File("demo.img")}), 0);
    ASSERT_EQ(rig.Run({"encode", rig.File("back.dpg"), "--out", rig.File("back.img")}), 0) << rig.err.toStdString();
    EXPECT_EQ(ReadTextFile(rig.File("back.img")), ReadTextFile(rig.File("demo.img")));

    // A warning holds the program back unless the user says yes; an error always does.
    const QString warned = rig.Variant("nojudge.dpg", ",judge,judge1,", ",nop,,");
    EXPECT_EQ(rig.Run({"put", "3", "6", warned}), 3);
    EXPECT_EQ(rig.emu.Unit(3).ReadWords('R', 47068 + 5, 1).at(0), 0);
    EXPECT_EQ(rig.Run({"put", "3", "6", warned, "--yes"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.emu.Unit(3).ReadWords('R', 47068 + 5, 1).at(0), 1);
    EXPECT_EQ(rig.Run({"put", "3", "7", rig.Variant("bad.dpg", "1,,home,", "1,,hom,")}), 3);

    EXPECT_EQ(rig.Run({"get", "3", "9", rig.File("none.dpg")}), 1);
    EXPECT_TRUE(rig.err.contains(QStringLiteral("not used")));
    EXPECT_EQ(rig.Run({"put", "3", "32", demo}), 2);
    EXPECT_EQ(rig.Run({"get", "33", "1", demo}), 2);
}
}

// varomek-toolctl against emulated units 1..4 on a loopback network of the test's own: get then
// check agrees, a changed full scale is named with exit 3, a table is found and printed, and a
// table sent to a unit holding another type gives result 4.
#include "LoopbackNet.h"
#include "ToolProofread.h"
#include "ToolTestSupport.h"
#include "UnitEmulator.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Runs the command-line program as a separate process against an emulator inside the test, then
// checks its exit code, its printed text and what the unit or file holds afterwards. The rig
// writes the loopback addresses into varomek.din in a temporary folder, and Run hands that folder
// over with --folder, so process and emulator meet on the same network. Units keep their changes
// from one Run to the next, so steps within a test build on each other. Run replaces out and err,
// so they must be checked before the next call.
struct ToolCtlRig {
    // A constructor cannot use gtest's ASSERT macros, so the start result is kept in started and
    // error for the test to assert first.
    ToolCtlRig()
    {
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4};
        started = emu.Start(cfg, &error);
        WriteBytes(folder.filePath("varomek.din"), QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                                                       .arg(net.LanAddress(), net.LocalAddress())
                                                       .toLatin1());
    }
    // Stops the emulator while net and folder still exist, as members are destroyed after this
    // body has run.
    ~ToolCtlRig() { emu.Stop(); }
    // Returns the program's exit code, or -1 when it could not be started or is not done within 60
    // seconds. On -1, out and err still hold the text of the previous call.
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
    // Declared before emu, so it is built earlier and destroyed later than the emulator that uses
    // its addresses.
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

    // Two words, high word first, in hundredths: 0 * 65536 + 60000 = 60000, shown as 600.00. The
    // file read earlier still says 500.00.
    ASSERT_TRUE(rig.emu.Unit(3).WriteWords('R', 200, {0, 60000}));   // full scale 600.00
    // Exit 3 means the comparison worked and found a difference, which keeps it apart from 1
    // (failure) and 2 (bad use).
    ASSERT_EQ(rig.Run({"check", "3", dtl}), 3);
    EXPECT_EQ(rig.out.toStdString(), "Full_scale: file 500.00, unit 600.00\n");

    ASSERT_EQ(rig.Run({"dtl-show", dtl}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("Tool_type_name       TOOL-A\n")));
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("[Tool parametor]\n")));

    // A demo tree: the table found in its sub-folder and printed.
    ASSERT_TRUE(WriteBytes(rig.File("ToolTable/M1.mot"), "enc_base_reso      , 2048\r\nenc_magnify        , 4\r\n"));
    // The table names its motor file, M1.mot, which lies one folder up in ToolTable. Printing the
    // table therefore needs both files.
    ASSERT_TRUE(WriteBytes(rig.File("ToolTable/Press/TYPE-A.tlst"),
                           "Motor_type_file    , M1.mot\r\nTool_type_name     , TYPE-A\r\n"
                           "Motor_type_name    , M1\r\nFull_scale         , 250\r\nMaxmum_stroke      , 120.5\r\n"));
    ASSERT_EQ(rig.Run({"table", "TYPE-A"}), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("Tool table: Press/TYPE-A.tlst\n")));
    // Taken from the motor file: 2048 * 4 = 8192.
    EXPECT_TRUE(rig.out.contains(QStringLiteral("Encoder_Pulse        8192\n")));
    EXPECT_EQ(rig.Run({"table", "TYPE-X"}), 1);

    // The unit holds TOOL-A: result 4, and the unit has the sent fields.
    ASSERT_EQ(rig.Run({"send", "3", "--table", "TYPE-A"}), 0) << rig.err.toStdString();
    // Another tool type in the unit is reported as result 4 but is no failure: the fields are sent
    // and the exit code stays 0.
    EXPECT_EQ(rig.out.toStdString(), "Tool table: Press/TYPE-A.tlst\n"
                                     "SP No.03: result 4 (sent; the unit held another tool type), "
                                     "stroke or ACC changed: no\n");
    // The table's 250 arrives as 25000 hundredths and replaces the 60000 set above; likewise 120.5
    // becomes 12050.
    EXPECT_EQ(rig.emu.Unit(3).ReadLong('R', 200), 25000);
    EXPECT_EQ(rig.emu.Unit(3).ReadLong('R', 208), 12050);

    // Bad use.
    EXPECT_EQ(rig.Run({"send", "0-40", dtl}), 2);
    EXPECT_EQ(rig.Run({"get", "33", dtl}), 2);
    EXPECT_EQ(rig.Run({"check", "3", rig.File("none.dtl")}), 1);
}

TEST(ToolCtl, ToolMicrocontrollerReadWriteAndRefusal)
{
    ToolCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const QString dtm = rig.File("t.dtm");
    ASSERT_EQ(rig.Run({"mcu", "3", "read", dtm}), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("ToolID      T00001\n"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("WriteCnt:16 WriteErr:0 ReceiveErr:0 SyncErr:0 SyncRev:0 MCUErr:0\n")));
    EXPECT_EQ(ReadBytes(dtm).size(), 140);
    // The read must leave this word at 0 when it ends.
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('C', 425), 0) << "the relay is off again";

    STTOOLMCUDATA r{};
    ASSERT_TRUE(ReadToolMcuFile(dtm, &r));
    // Only these two texts change; the rest of the record goes back as it was read.
    std::strcpy(r.ToolID, "T00321");
    std::strcpy(r.CoefficientA, "-0.25");
    const QString dtm2 = rig.File("t2.dtm");
    ASSERT_TRUE(WriteToolMcuFile(dtm2, r));
    ASSERT_EQ(rig.Run({"mcu", "3", "write", dtm2}), 0) << rig.err.toStdString();
    // Without --commit the write succeeds with exit 0, yet the emulated tool still gives its old
    // ID.
    EXPECT_EQ(rig.emu.Unit(3).McuItem('A'), "T00001") << "not committed";
    ASSERT_EQ(rig.Run({"mcu", "3", "write", dtm2, "--commit"}), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Run({"mcu", "3", "read"}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("ToolID      T00321\n")));
    EXPECT_TRUE(rig.out.contains(QStringLiteral("Coefficient a -0.25\n")));

    // The fault stays set for the two runs below: the read exits 1 but still prints its counters
    // and an empty date, and the committed write fails too.
    rig.emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.mcuRefuse = 'F'; });
    EXPECT_EQ(rig.Run({"mcu", "3", "read"}), 1);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("WriteCnt:18 WriteErr:0 ReceiveErr:0 SyncErr:9 ")));
    EXPECT_TRUE(rig.out.contains(QStringLiteral("Date        \n")));
    EXPECT_EQ(rig.Run({"mcu", "3", "write", dtm2, "--commit"}), 1);

    // A coefficient that does not fit its item: refused before anything is sent.
    std::strcpy(r.CoefficientB, "0.123456");
    ASSERT_TRUE(WriteToolMcuFile(dtm2, r));
    EXPECT_EQ(rig.Run({"mcu", "2", "write", dtm2, "--commit"}), 1);
    EXPECT_TRUE(rig.err.contains(QStringLiteral("coefficient b")));
    // Unit 2 has had no microcontroller command in this test, so a count of 0 proves the refusal
    // came before sending. Unit 3 could not show that.
    EXPECT_EQ(rig.emu.Unit(2).McuStats().commands, 0u);
    EXPECT_EQ(rig.Run({"mcu", "2", "dance"}), 2);
}

TEST(ToolCtl, ProofreadValuesOfAToolWithoutMicrocontroller)
{
    ToolCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const QString dti = rig.File("t.dti");
    ASSERT_EQ(rig.Run({"proof", "2", "read", dti}), 0) << rig.err.toStdString();
    STTOOLPROOFREAD p{};
    ASSERT_TRUE(ReadToolProofFile(dti, &p));
    // Kept from before the first write, to compare with after it.
    const uint16_t fullScaleOutput = rig.emu.Unit(2).ReadWord('R', 211);
    p.FullScale = 123.45f;
    p.FullScaleOutput = 321;
    p.ZeroAllowance = 9;
    p.OverrideRate = 1050;
    ASSERT_TRUE(WriteToolProofFile(dti, p));
    // With --keep-calibration, word 211 keeps its old value although the file says 321, while the
    // allowance and override rate are written.
    ASSERT_EQ(rig.Run({"proof", "2", "write", dti, "--keep-calibration"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 211), fullScaleOutput);
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 206), 9);
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 210), 1050);
    // The same file without the option now writes word 211 as well. The full scale is stored in
    // hundredths, 123.45 as 12345, but 321 goes in unscaled.
    ASSERT_EQ(rig.Run({"proof", "2", "write", dti}), 0);
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 211), 321);
    EXPECT_EQ(rig.emu.Unit(2).ReadLong('R', 200), 12345);
    ASSERT_TRUE(WriteBytes(dti, QByteArray(23, '\0')));
    EXPECT_EQ(rig.Run({"proof", "2", "write", dti}), 1);
}

TEST(ToolCtl, FitOfACoefficientFileAndCoefficientsSentToTheTool)
{
    ToolCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const QString example = QStringLiteral(VAROMEK_SOURCE_DIR "/tests/tools/data/example-coef.csv");
    ASSERT_EQ(rig.Run({"fit", example}), 0) << rig.err.toStdString();
    // Row 1 traced: load 10 gives 205 counts, and 0.04889 * 205 - 0.00000005635 * 205 * 205 is
    // about 10.02, which is 0.02 above the 10 measured.
    EXPECT_TRUE(rig.out.contains(QStringLiteral("   1         10         10    205      10.02         0.00         0.02\n")))
        << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("   4         40         40    819      40.00")));
    EXPECT_TRUE(rig.out.endsWith(QStringLiteral("a -0.00000005635\nb 0.04889\nc 0.00\n")));
    EXPECT_EQ(rig.Run({"fit", rig.File("none.csv")}), 1);
    EXPECT_EQ(rig.Run({"fit", example, "--d"}), 2);

    ASSERT_EQ(rig.Run({"coef-send", "3", "-0.00000005635", "0.04889", "0.00"}), 0) << rig.err.toStdString();
    // Reads the coefficients back in a separate process, so the texts must really have reached the
    // tool, digit for digit.
    ASSERT_EQ(rig.Run({"mcu", "3", "read"}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("Coefficient a -0.00000005635\n"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("Coefficient b 0.04889\n")));
    // 40000 is too large for the tool's item; the error text must name which of the three was
    // refused.
    EXPECT_EQ(rig.Run({"coef-send", "3", "1", "40000", "0"}), 1);
    EXPECT_TRUE(rig.err.contains(QStringLiteral("coefficient b")));
}

// varomek-progctl's table verbs against emulated units on a loopback network of the test's own.
#include "LoopbackNet.h"
#include "ProgramFiles.h"
#include "ProgramTables.h"
#include "ProgramTestSupport.h"
#include "UnitEmulator.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Runs the varomek-progctl executable as a child process and judges it by exit code, printed text,
// files written and the memory of emulated units. The rig ties one loopback network, an emulator
// with units 3 and 5 and a temporary folder together; the settings file in that folder carries the
// network's addresses, which is how the child finds the units. The table test sends a table to the
// units, alters one entry behind the tool's back and reads it back. The generate test needs no
// unit, only a folder with copies of the shipped data.
struct TableCtlRig {
    TableCtlRig()
    {
        cfg.net = net.Net();
        cfg.units = {3, 5};
        // The result is kept, not asserted, because a fatal gtest assertion cannot be used in a
        // constructor. A test that needs the units asserts on started first.
        started = emu.Start(cfg, &error);
        WriteTextFile(folder.filePath("varomek.din"), QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                                                          .arg(net.LanAddress(), net.LocalAddress())
                                                          .toLatin1());
    }
    ~TableCtlRig() { emu.Stop(); }
    // Blocks until the child ends and returns its exit code, or -1 after 60 seconds. On -1, out
    // and err still hold the text of the run before.
    int Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_PROGCTL), QStringList {"--folder", folder.path()} + args);
        if (!p.waitForFinished(60000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    QString File(const char *name) const { return folder.filePath(QLatin1String(name)); }
    // Members are destroyed in reverse order, so the emulator goes before the network it runs on.
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    unitemu::UnitEmulator emu;
    std::string error;
    bool started = false;
    QTemporaryDir folder;
    QString out, err;
};
// Word address in the R area where the speeds begin. A speed is a long of two words, so Speed[2]
// lies at 46560 + 2 * 2 = 46564.
constexpr uint32_t kSpeedBlock = 46560;
} // namespace

TEST(ProgCtlTable, PutGetCheckAndShowTheDemoTable)
{
    TableCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const QString demo = QStringLiteral(VAROMEK_SOURCE_DIR "/data/ProgramTable/Demo.dpt");
    STPROGTABLE shipped;
    ASSERT_TRUE(ReadProgramTableFile(demo, shipped));

    ASSERT_EQ(rig.Run({"table", "put", "3,5", demo}), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("unit 5 written"))) << rig.out.toStdString();
    // The unit's memory is read directly, so a fault shared by put and check could not hide here.
    for (int unit : {3, 5})
        EXPECT_EQ(rig.emu.Unit(unit).ReadLong('R', kSpeedBlock + 2 * 2), int32_t(ProgramTableUnitValue(shipped.Speed[2])))
            << unit;
    EXPECT_EQ(rig.Run({"table", "check", "3", demo}), 0) << rig.out.toStdString() << rig.err.toStdString();

    // Speed 3 changes in the unit: 3 and the entry named, nothing else.
    rig.emu.Unit(3).WithMemory([](unitemu::UnitMemory &m) { m.SetLong('R', kSpeedBlock + 2 * 2, 7777); });
    // Exit code 3 means the comparison ran and found a difference. The unit holds hundredths, so
    // 7777 is printed as 77.77, and Speed[2] is named Speed 3 because the printed names count from
    // one.
    EXPECT_EQ(rig.Run({"table", "check", "3", demo}), 3);
    // Splitting an empty string also gives one part, so the size alone would pass on no output;
    // the check on the line's start closes that gap.
    EXPECT_EQ(rig.out.trimmed().split(QLatin1Char('\n')).size(), 1) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("Speed 3:"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("77.77"))) << rig.out.toStdString();

    const QString got = rig.File("got.dpt");
    ASSERT_EQ(rig.Run({"table", "get", "3", got}), 0) << rig.err.toStdString();
    STPROGTABLE back;
    ASSERT_TRUE(ReadProgramTableFile(got, back));
    // The changed entry must come from the unit, while an entry left alone must survive the trip
    // through the unit unchanged.
    EXPECT_FLOAT_EQ(back.Speed[2], 77.77f);
    EXPECT_FLOAT_EQ(back.Position[1], shipped.Position[1]);

    ASSERT_EQ(rig.Run({"table", "show", got}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("77.77"))) << rig.out.toStdString();
    EXPECT_EQ(rig.out.count(QLatin1Char('\n')), 33) << "a header and 32 entries";

    // Refusals: a short file, a unit out of range, a missing argument.
    WriteTextFile(rig.File("short.dpt"), QByteArray(511, '\0'));
    // A file that cannot be used gives 1; a wrong or missing argument gives 2, as the last two
    // calls show.
    EXPECT_EQ(rig.Run({"table", "show", rig.File("short.dpt")}), 1);
    EXPECT_EQ(rig.Run({"table", "put", "3", rig.File("short.dpt")}), 1);
    EXPECT_EQ(rig.Run({"table", "get", "33", got}), 2);
    EXPECT_EQ(rig.Run({"table", "check", "3"}), 2);
}

TEST(ProgCtlGenerate, FillsThePagesTemplateOrStopsAtACheck)
{
    QTemporaryDir dir;
    const QString data = QStringLiteral(VAROMEK_SOURCE_DIR "/data/");
    for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "input.din", "ProgramErrorMessage.din",
                             "Message.dls", "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot", "Template/General_LoadTarget.dpg",
                             "Template/General_LoadTarget_table.dpg"})
        ASSERT_TRUE(WriteTextFile(dir.filePath(QLatin1String(name)), ReadTextFile(data + QLatin1String(name)))) << name;
    // Runs the tool on this test's folder. When text is asked for, standard output comes first and
    // standard error after it, so a check on the start of the text sees an error only if nothing
    // went to standard output.
    auto run = [&](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_PROGCTL), QStringList {"--folder", dir.path()} + args);
        if (!p.waitForFinished(60000))
            return -1;
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    // Shared by the runs below. A run may append a pair with a name already listed here, and the
    // later one counts.
    const QStringList values = {"Initial_ToolType=TOOL-A", "Initial_ProgramNo=05", "GeneralLoad_ApproachSpeed=10.00",
                                "GeneralLoad_InitialLoadSpeed=5.00", "GeneralLoad_FinalPressSpeed=1.00",
                                "GeneralLoad_ContactPosition=12.30", "GeneralLoad_StrokeLimit=20.00",
                                "GeneralLoad_TargetLoad=20", "GeneralLoad_WorkConf=1"};
    const QString out = dir.filePath(QStringLiteral("gen.dpg"));
    QString text;
    ASSERT_EQ(run(QStringList {"generate", "7"} + values + QStringList {"--out", out}, &text), 0) << text.toStdString();
    TProgramRows rows;
    TProgramFileHeader header;
    ASSERT_TRUE(LoadProgramFile(out, rows, &header));
    EXPECT_EQ(header.toolTypeName, QStringLiteral("TOOL-A"));
    // Program number 05 is stored counting from zero, hence 4.
    EXPECT_EQ(header.programIndex, 4);
    QStringList cells;
    // The cells are gathered without regard to place, so the test does not depend on the row where
    // the template puts a value.
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 4; ++c)
            cells << rows.Cell(r, c);
    EXPECT_TRUE(cells.contains(QStringLiteral("#22"))) << "TargetLoad*1.1 on \"20\"";
    EXPECT_TRUE(cells.contains(QStringLiteral("#12.30")));
    // Joining the cells lets one search cover all 120 of them.
    EXPECT_FALSE(cells.join(QString()).contains(QLatin1Char('@')));
    EXPECT_EQ(run({"check", out}, &text), 0) << text.toStdString();

    // The table variant names the entries chosen.
    ASSERT_EQ(run(QStringList {"generate", "7"} + values
                      + QStringList {"GeneralLoad_PositionTable1=PosTbl4", "GeneralLoad_PositionTable2=PosTbl5",
                                     "GeneralLoad_PositionTable3=PosTbl6", "GeneralLoad_LoadTable1=LoadTbl1",
                                     "GeneralLoad_LoadTable2=LoadTbl2", "GeneralLoad_LoadTable3=LoadTbl3", "--out", out},
                  &text),
              0)
        << text.toStdString();
    // The choice PosTbl5 must arrive in the program as the operand ptbl_pos5. The file is the one
    // written above, now overwritten.
    EXPECT_TRUE(ReadTextFile(out).contains("ptbl_pos5")) << ReadTextFile(out).left(600).constData();
    EXPECT_EQ(run({"check", out}, &text), 0) << text.toStdString();

    // A stroke limit below the contact position: 161, no file.
    const QString refused = dir.filePath(QStringLiteral("refused.dpg"));
    // The appended 10.00 replaces the 20.00 in values and falls below the contact position of
    // 12.30.
    EXPECT_EQ(run(QStringList {"generate", "7"} + values + QStringList {"GeneralLoad_StrokeLimit=10.00", "--out", refused},
                  &text),
              3);
    EXPECT_TRUE(text.startsWith(QStringLiteral("161 "))) << text.toStdString();
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_EQ(run({"generate", "3", "--out", refused}), 2) << "a menu page has no template";
    EXPECT_EQ(run({"generate", "7", "NoSuchControl=1", "--out", refused}), 2);
}

// varomek-progctl on a folder with the shipped vocabulary, demo tool table and demo program,
// against emulated units on a loopback network of the test's own.
#include "LoopbackNet.h"
#include "ProgramTestSupport.h"
#include "UnitEmulator.h"

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Drives the varomek-progctl executable through its program verbs and compares exit codes, printed
// text, written files and the memory of one emulated unit, number 3. The rig starts the emulator
// on a loopback network, writes that network's addresses into the folder's settings file and
// copies the shipped data beside it, so a child process started on the folder reaches the unit.
// Most tests run the tool to its end and then look at the results. The monitor test instead keeps
// the child running and feeds the unit new positions meanwhile. Exit code 0 stands for success, 1
// for a failed operation, 2 for wrong arguments and 3 for a finding in the program.
struct ProgCtlRig {
    ProgCtlRig()
    {
        cfg.net = net.Net();
        cfg.units = {3};
        started = emu.Start(cfg, &error);
        WriteTextFile(folder.filePath("varomek.din"), QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                                                          .arg(net.LanAddress(), net.LocalAddress())
                                                          .toLatin1());
        // The tests work on these copies, so they can write variants beside them and leave the
        // source tree alone.
        for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "ProgramErrorMessage.din",
                                 "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot", "Program/TOOL-A/Demo.dpg"})
            WriteTextFile(File(name), ReadTextFile(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name)));
    }
    ~ProgCtlRig() { emu.Stop(); }
    // Returns -1 if the child has not ended after 60 seconds; out and err then keep the text of
    // the run before.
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
        // The search text must occur in the demo, otherwise the variant would be a plain copy and
        // the test would prove nothing. The replacement covers every occurrence, so the text has
        // to be specific enough to hit one line. The path is returned for direct use in Run.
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

    // The misspelt word is the second field of step 1, hence row 1, column 2. Errors go to
    // standard error with exit code 3.
    EXPECT_EQ(rig.Run({"check", rig.Variant("misspelt.dpg", "1,,home,", "1,,hom,")}), 3);
    EXPECT_TRUE(rig.err.startsWith(QStringLiteral("row 1, column 2: 5 The opcode is not known."))) << rig.err.toStdString();

    // The fault lies in the head line and not in a step, so the message starts with its number and
    // names no row.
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
    // 2112 bytes are the 1056 words one program takes in the unit's memory.
    ASSERT_EQ(image.size(), 2112);
    // The length is given explicitly so that the zero ending the name is compared too.
    EXPECT_EQ(image.mid(2048, 7), QByteArray("TOOL-A\0", 7));
    ASSERT_EQ(rig.Run({"decode", rig.File("demo.img"), "--out", rig.File("back.dpg")}), 0) << rig.err.toStdString();
    // Without --out the image lands beside the source under the same base name, here back.img.
    ASSERT_EQ(rig.Run({"encode", rig.File("back.dpg")}), 0) << rig.err.toStdString();
    // The images are compared, not the program texts, because decoding may lay out the text
    // differently and still mean the same program.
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
    // The words from 47068 on mark which programs are in use, counted from zero: program 5 is at
    // 47068 + 4.
    EXPECT_EQ(rig.emu.Unit(3).ReadWords('R', 47068 + 4, 1).at(0), 1);
    // Stamped with today's date (a run across midnight may see yesterday's).
    const auto stamp = rig.emu.Unit(3).ReadWords('R', 47000 + 2 * 4, 2);
    // The date takes two words per program, low word first. Bits 0 to 5 hold the year after 2000,
    // bits 6 to 9 the month and bits 10 to 14 the day: year 24, month 3, day 15 pack to 24 + 192 +
    // 15360 = 15576.
    const uint32_t packed = uint32_t(stamp.at(0)) | uint32_t(stamp.at(1)) << 16;
    const QDate stamped(int(packed & 63) + 2000, int(packed >> 6 & 15), int(packed >> 10 & 31));
    EXPECT_GE(stamped, QDate::currentDate().addDays(-1));
    EXPECT_LE(stamped, QDate::currentDate());
    ASSERT_EQ(rig.Run({"get", "3", "5", rig.File("back.dpg")}), 0) << rig.err.toStdString();
    // The demo's own head line begins with -1; a program read from a unit carries that unit's
    // number instead. The 4 is program 5 counted from zero.
    EXPECT_TRUE(ReadTextFile(rig.File("back.dpg")).contains("\r\n3,4,TOOL-A\r\n"));
    ASSERT_EQ(rig.Run({"encode", demo, "--out", rig.File("demo.img")}), 0);
    ASSERT_EQ(rig.Run({"encode", rig.File("back.dpg"), "--out", rig.File("back.img")}), 0) << rig.err.toStdString();
    // The head lines differ, so equality is tested on the encoded images.
    EXPECT_EQ(ReadTextFile(rig.File("back.img")), ReadTextFile(rig.File("demo.img")));

    // A warning holds the program back unless the user says yes; an error always does.
    const QString warned = rig.Variant("nojudge.dpg", ",judge,judge1,", ",nop,,");
    EXPECT_EQ(rig.Run({"put", "3", "6", warned}), 3);
    // The mark is still 0, which shows that the refused program was not entered; with --yes the
    // same call sets it.
    EXPECT_EQ(rig.emu.Unit(3).ReadWords('R', 47068 + 5, 1).at(0), 0);
    EXPECT_EQ(rig.Run({"put", "3", "6", warned, "--yes"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.emu.Unit(3).ReadWords('R', 47068 + 5, 1).at(0), 1);
    EXPECT_EQ(rig.Run({"put", "3", "7", rig.Variant("bad.dpg", "1,,home,", "1,,hom,")}), 3);

    // Nothing was put into program 9, so the request is valid but cannot be met: 1, not 2.
    EXPECT_EQ(rig.Run({"get", "3", "9", rig.File("none.dpg")}), 1);
    EXPECT_TRUE(rig.err.contains(QStringLiteral("not used")));
    // Program 32 and unit 33 are outside the accepted numbers and count as wrong arguments.
    EXPECT_EQ(rig.Run({"put", "3", "32", demo}), 2);
    EXPECT_EQ(rig.Run({"get", "33", "1", demo}), 2);
}
}

// ---- transmit, collate, monitor, tagtrace ----

namespace {
// Adds the two message files used by the verbs tested below. The tests above run without them.
void AddUnitFiles(ProgCtlRig &rig)
{
    for (const char *name : {"Message.dls", "ProgramCheck.dls"})
        WriteTextFile(rig.File(name), ReadTextFile(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name)));
}
}

TEST(ProgCtl, TransmitAndCollateAsTheEditorDoes)
{
    ProgCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    AddUnitFiles(rig);
    const QString demo = rig.File("Program/TOOL-A/Demo.dpg");
    ASSERT_EQ(rig.Run({"transmit", "3", "5", demo, "--yes"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('R', 47068 + 4), 1);
    // The step comments are saved on the PC in a file named by unit and program, two digits each.
    const QByteArray comments = ReadTextFile(rig.File("Program/03-05.dpc"));
    EXPECT_TRUE(comments.contains("Approach the work at 20 mm/s"));
    const QByteArray history = ReadTextFile(rig.File("OperationHistory.txt"));
    // One newline means one history entry for one unit written.
    EXPECT_EQ(history.count('\n'), 1) << history.constData();
    EXPECT_TRUE(history.contains("\"Program\",\"03\",\"WOH_TRANSMIT\"")) << history.constData();

    ASSERT_EQ(rig.Run({"collate", "3", "5", demo}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("All items agree.\n"));
    // Step 3's first operand changed in the unit.
    const uint32_t at = 700 + 4 * 1056 + 2 * 8 + 2;
    const auto words = rig.emu.Unit(3).ReadWords('R', at, 2);
    // Flipping the lowest bit changes the operand whatever its value was; the second word goes
    // back as read.
    rig.emu.Unit(3).WriteWords('R', at, {uint16_t(words.at(0) ^ 1), words.at(1)});
    EXPECT_EQ(rig.Run({"collate", "3", "5", demo}), 3);
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("\"Step 3 Operand 1\","))) << rig.out.toStdString();
    EXPECT_EQ(rig.out.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(rig.Run({"collate", "3", "9", demo}), 1) << "an empty slot";
    EXPECT_TRUE(rig.err.startsWith(QStringLiteral("message 7:")));

    // Another tool type in the unit: 38 with its text, nothing written.
    rig.emu.Unit(3).WithMemory([](unitemu::UnitMemory &m) { m.SetText('R', 218, "TOOL-B", 8); });
    // The --yes option answers questions but does not override a tool type that differs from the
    // program's.
    EXPECT_EQ(rig.Run({"transmit", "3", "6", demo, "--yes"}), 1);
    EXPECT_TRUE(rig.err.contains(QStringLiteral("message 38:"))) << rig.err.toStdString();
    EXPECT_TRUE(rig.err.contains(QStringLiteral("SP No.3"))) << rig.err.toStdString();
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('R', 47068 + 5), 0);
    EXPECT_EQ(ReadTextFile(rig.File("OperationHistory.txt")), history) << "a refused unit gets no history line";
    // One unit number out of range refuses the whole list, although unit 3 is valid.
    EXPECT_EQ(rig.Run({"transmit", "3,40", "6", demo}), 2);
}

TEST(ProgCtl, MonitorPrintsTheStepsAndSavesTheRecording)
{
    ProgCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    AddUnitFiles(rig);
    // Plays the running unit: program in the high byte and step in the low byte of the first word,
    // cycle in the second. Program 5 at step 2 gives 5 * 256 + 2 = 1282.
    auto position = [&rig](int program, int cycle, int step) {
        rig.emu.Unit(3).WriteWords('D', 8598, {uint16_t(program << 8 | step), uint16_t(cycle)});
    };
    // Run would wait for the child to end, but the monitor ends only after the positions written
    // below, so the process is handled here.
    QProcess p;
    p.start(QStringLiteral(VAROMEK_PROGCTL),
            {"--folder", rig.folder.path(), "monitor", "3", "5", "--every", "5", "--save", rig.File("run.dtc")});
    ASSERT_TRUE(p.waitForStarted(60000));
    // Collects all output so far, since a line may arrive in pieces.
    QByteArray out;
    // The position is cleared first: each step is written once the monitor's clear has passed.
    auto waitFor = [&](const QByteArray &text) {
        QElapsedTimer t;
        t.start();
        while (!out.contains(text) && t.elapsed() < 60000) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        return out.contains(text);
    };
    for (int step : {2, 3, 4}) {
        // The newline belongs to the text, so that step 2 is not taken for the start of a longer
        // number.
        const QByteArray line = "step " + QByteArray::number(step) + "\n";
        QElapsedTimer t;
        t.start();
        // The position is written again on each pass. A single early write could be wiped by the
        // monitor's clear, and the step would then never be printed.
        while (!out.contains(line) && t.elapsed() < 60000) {
            position(5, 1, step);
            p.waitForReadyRead(50);
            out += p.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains(line)) << out.constData();
    }
    // Cycle 0 ends the recording. One write is enough, as the steps already printed prove that the
    // clear is over.
    position(5, 0, 6);
    ASSERT_TRUE(waitFor("recording")) << out.constData();
    ASSERT_TRUE(p.waitForFinished(60000));
    // Fetches what arrived after the last read, before the closing step is looked for.
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_TRUE(out.contains("step 6\n"));
    const QByteArray dtc = ReadTextFile(rig.File("run.dtc"));
    EXPECT_TRUE(dtc.startsWith("<Program_Trace_Data>\r\nSpindle,3\r\nProgram,5\r\n")) << dtc.constData();
    EXPECT_TRUE(dtc.endsWith("\r\n6\r\n")) << "the closing step last";

    // The unit's tag trace, saved as a .dtg.
    rig.emu.Unit(3).WriteWords('D', 9000, {uint16_t(3 << 8 | 8), 0});
    // Tags are packed two to a word, high byte first: 3 * 256 + 8 holds tags 3 and 8. The zero
    // word after them adds nothing, so the count is 2.
    rig.emu.Unit(3).WriteWords('D', 10, {5});
    ASSERT_EQ(rig.Run({"tagtrace", "3", "5", "--save", rig.File("tags.dtg")}), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains("(2): 3 8")) << rig.out.toStdString();
    EXPECT_EQ(ReadTextFile(rig.File("tags.dtg")),
              QByteArray("<Program_Tag_Data>\r\nSpindle,3\r\nProgram,5\r\nCount,2\r\n3\r\n8\r\n"));
}

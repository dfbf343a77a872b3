// varomek-maintctl against emulated units on a loopback network of the test's own: the scan's
// lines with a version difference and units that do not answer, a unit's status texts, and the
// serial monitor's framed lines.
#include "LoopbackNet.h"
#include "UnitEmulator.h"
#include "UnitEmulatorConsole.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Everything one test needs: the network, the emulated units and a folder of settings for the
// tool. Members are built in the order declared, so net exists before the constructor body asks it
// for addresses. They are destroyed in reverse, with net last.
struct MaintCtlRig {
    MaintCtlRig()
    {
        // The units get their addresses from the same loopback network that is written to
        // varomek.din below, so the tool and the emulator must both take them from net.
        cfg.net = net.Net();
        cfg.units = {1, 2, 3, 4};
        // Unit 4 alone gets another profile. That gives the scan its version difference, the
        // Anybus verb a controller without static items, and the backup a target whose own words
        // differ from the file.
        cfg.unitProfiles[4] = unitemu::Profile::V101;
        // A constructor cannot use gtest's fatal assertions, so the result and its text are kept
        // here. Each test asserts started before it relies on a unit.
        started = emu.Start(cfg, &error);
        QFile f(folder.filePath("varomek.din"));
        // This file must be in place before the first Run, because the tool is started with this
        // folder and is told the loopback addresses here.
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("[Communication]\nLAN_IPAddress=%1\nLocalAddress=%2\n")
                        .arg(net.LanAddress(), net.LocalAddress())
                        .toLatin1());
        f.close();
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/ErrorCode.dls"), folder.filePath("ErrorCode.dls"));
    }
    // The emulator is stopped before any member is destroyed, while net and cfg still exist.
    ~MaintCtlRig() { emu.Stop(); }
    // Runs the tool to its end and returns its exit code. The tests expect 0 for success, 1 for a
    // failed operation, 2 for bad use and 3 for a backup check that finds differences. Each
    // finished run replaces out and err, so a test that needs an earlier text must copy it first,
    // as sent does in the Anybus test.
    int Run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VAROMEK_MAINTCTL), QStringList{"--folder", folder.path()} + args);
        // This is false after 120 seconds and also when the program could not be started. The -1
        // matches none of the expected codes, and out and err then still hold the texts of the run
        // before.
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
    // Units 5 and 6 are not among the emulated ones, yet the scan ends with 0: a unit that does
    // not answer gets its own line and does not make the scan fail.
    ASSERT_EQ(rig.Run({"scan", "--units", "1-6"}), 0) << rig.err.toStdString();
    const QStringList lines = rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << rig.out.toStdString();
    for (int i = 0; i < 3; ++i) {
        // The number is padded to two digits, so i = 0 expects a line beginning "01 ".
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("%1 ").arg(i + 1, 2, 10, QLatin1Char('0')))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" 1.02.60 OK"))) << lines[i].toStdString();
    }
    // Unit 4 reports 1.01.05 where the others report 1.02.60, and the star at the end marks that
    // difference. Its state is still OK.
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" 1.01.05 OK *"))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("05 ERROR"));
    EXPECT_EQ(lines[5], QStringLiteral("06 ERROR"));
    // A range that starts at 0 is bad use, although 1 to 3 would answer.
    EXPECT_EQ(rig.Run({"scan", "--units", "0-3"}), 2);

    // The 14 comes back as the three-digit code 014, and the 3 as the step number in the text.
    rig.emu.Unit(2).SetAlarm(14, 0, 3);
    ASSERT_EQ(rig.Run({"status", "2"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("Alarm(014)\tStep error (Step:3)\n"));
    // No unit 7 is emulated. Standard output still gets one line, with the text after the tab left
    // empty, so code that splits it finds both columns.
    ASSERT_EQ(rig.Run({"status", "7"}), 1);
    EXPECT_EQ(rig.out, QStringLiteral("Error\t\n"));

    rig.emu.Unit(2).SetSerialTraffic(unitemu::EmulatedUnit::SerialTraffic::Frames);
    ASSERT_EQ(rig.Run({"serial", "2", "1", "--seconds", "2", "--hex", "--in"}), 0) << rig.err.toStdString();
    const QStringList frames = rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(frames.isEmpty());
    // The start is compared only up to the first digit of the fourth byte, so that byte may be 30
    // to 3F. The blank after 0A belongs to the line, as a blank follows every byte.
    for (const QString &f : frames)
        EXPECT_TRUE(f.startsWith(QStringLiteral("IN:02 53 50 3")) && f.endsWith(QStringLiteral(" 0A "))) << f.toStdString();
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('C', 1000), 0);      // stopped at the end
}

// ---- fieldbus verbs ----
TEST(MaintCtl, FieldbusLogPrintsALoggedChange)
{
    // Run would block until the tool ends, but here a word has to change while the tool is
    // polling. The process is therefore started by hand, with the same folder option.
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    QProcess p;
    // A count of 1 makes the tool end by itself after one logged change, so the wait below needs
    // no signal to stop it.
    p.start(QStringLiteral(VAROMEK_MAINTCTL),
            {"--folder", rig.folder.path(), "fieldbus-log", "2", "--type", "ascii", "--every", "50", "--count", "1"});
    ASSERT_TRUE(p.waitForStarted(30000));
    // Before or after the tool's first poll, the change is a change against an empty log.
    rig.emu.Unit(2).SetFieldbusWord(0, 4, 0x4142);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Mode 0 exchanges the pair (4, 5): the unit's word 4 is the PC's word 5.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("in mode 0: 2=0 3=0 4=\x2e\x2e 5=AB\n"));
    EXPECT_EQ(rig.Run({"fieldbus-log", "2", "--type", "octal"}), 2);
}

TEST(MaintCtl, AnybusItemsTransmitThenReceiveThroughFiles)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    for (const char *name : {"AnybusMonitorList_Inp.din", "AnybusMonitorList_Out.din"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name),
                                rig.folder.filePath(QLatin1String(name))));
    const QString demo = rig.folder.filePath("demo.dai");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/tests/maintenance/data/demo.dai"), demo));
    // The unit speaks Profibus DP in Static normal, as the demo file says.
    rig.emu.Unit(2).WriteWords('R', 13, {3});
    rig.emu.Unit(2).WriteWords('R', 22, {2});
    ASSERT_EQ(rig.Run({"anybus-items", demo, "--transmit", "2"}), 0) << rig.err.toStdString();
    const QString sent = rig.out;
    // Address 400 + 16 * 2 = 432 holds the same 0592 that the listing prints in row 2. The hidden
    // slot below lies at 400 + 16 * 7 + 15 = 527.
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 400 + 16 * 2), 0x0592);
    EXPECT_EQ(rig.emu.Unit(2).ReadWord('R', 400 + 16 * 7 + 15), 0x1234) << "a hidden slot travels too";
    EXPECT_TRUE(sent.startsWith(QStringLiteral("Device type: Profibus DP\tExtension: Static normal\nInput\n")));
    EXPECT_TRUE(sent.contains(QStringLiteral("2\tData 0\t0592\t[05] Peak load upper (kN)\n"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("4\tData 2\t\t\n"))) << "an empty slot";

    const QString back = rig.folder.filePath("back.dai");
    // The way back: the items just sent to unit 2 are read into a new file, and the listing must
    // equal the one printed when sending. The run after it names no unit, so it shows that the
    // saved file alone gives the same text.
    ASSERT_EQ(rig.Run({"anybus-items", back, "--receive", "2"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, sent);
    ASSERT_EQ(rig.Run({"anybus-items", back}), 0);
    EXPECT_EQ(rig.out, sent) << "the received file prints the same";

    // A controller without static items refuses; a missing file fails; both options are bad use.
    EXPECT_EQ(rig.Run({"anybus-items", demo, "--transmit", "4"}), 1);
    EXPECT_TRUE(rig.err.contains(QLatin1String("no static items")));
    EXPECT_EQ(rig.Run({"anybus-items", rig.folder.filePath("none.dai")}), 1);
    EXPECT_EQ(rig.Run({"anybus-items", demo, "--transmit", "2", "--receive", "2"}), 2);
}

// ---- backup verbs ----

TEST(MaintCtl, BackupReceiveCheckTransmitAndShow)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    for (const char *name : {"BackupCheck.dls", "BackupException.dls"})
        QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + QLatin1String(name), rig.folder.filePath(name));
    bool quit = false;
    // The pattern gives each word a value derived from its unit and address. Because of this the
    // expected content of the error address file can be calculated further down.
    ASSERT_EQ(unitemu::ExecuteConsoleLine(rig.emu, "seed all pattern", quit), "seeded\n");
    const QString file = rig.folder.filePath("a.dbk");

    ASSERT_EQ(rig.Run({"backup", "receive", "3", file}), 0) << rig.err.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), 129180);
    ASSERT_EQ(rig.Run({"backup", "check", file, "3"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("All items agree.\n"));

    // One word of unit 3 is changed after the backup was taken, so exactly one difference is
    // expected. The check then ends with 3, which keeps "compared and different" apart from 1,
    // "could not be compared".
    unitemu::ExecuteConsoleLine(rig.emu, "write 3 R000300 1", quit);
    ASSERT_EQ(rig.Run({"backup", "check", file, "3"}), 3) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("Tool record\t1\n"));
    QFile address(rig.folder.filePath("BackupErrorAddress.txt"));
    ASSERT_TRUE(address.open(QIODevice::ReadOnly));
    // FILE is the word in the backup and FROM the one now in the unit. For R000300 of unit 3 the
    // pattern gives 300 * 7 + 3 * 257 + 1 = 2872, which is 0B38 in hexadecimal. FROM is the 1
    // written above.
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
    // Only the neighbouring window and unit fields are looked for, so the date before them and the
    // operation after them may be anything.
    EXPECT_TRUE(history.readAll().contains("\"Backup\",\"04\""));

    // From here on info and show work from the file and name no unit.
    ASSERT_EQ(rig.Run({"backup", "info", file}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("version 120"))) << rig.out.toStdString();
    ASSERT_EQ(rig.Run({"backup", "show", file, "others"}), 0);
    EXPECT_TRUE(rig.out.contains(QStringLiteral("\nJudging method: Program\n"))) << rig.out.toStdString();
    // The number 33 is refused as bad use (2), while the missing file in the next line is a
    // failure (1).
    EXPECT_EQ(rig.Run({"backup", "show", file, "judge", "33"}), 2);
    EXPECT_EQ(rig.Run({"backup", "check", rig.folder.filePath("missing.dbk"), "3"}), 1);
    EXPECT_EQ(rig.Run({"backup", "receive", "9", file}), 1) << "a unit that does not answer";
}

// Service records: the alarm history as the window explains it with its CSV file, and the
// operation history newest first.
TEST(MaintCtl, AlarmsAndOperationHistory)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    // The two codes are shown differently: 38 as three decimal digits, 038, and 31 in hexadecimal,
    // 1F.
    rig.emu.Unit(2).SetAlarm(38, 31, 0);
    const QString csv = rig.folder.filePath("a.csv");
    ASSERT_EQ(rig.Run({"alarms", "2", "--csv", csv}), 0) << rig.err.toStdString();
    const QStringList rows = rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(rows.isEmpty());
    // Empty parts are kept on purpose. An empty message must still hold its column, or the fixed
    // indexes below would point at the wrong field.
    const QStringList newest = rows[0].split(QLatin1Char('\t'));
    ASSERT_EQ(newest.size(), 5) << rows[0].toStdString();
    EXPECT_EQ(newest[1], "038");
    EXPECT_EQ(newest[3], "1F");
    EXPECT_FALSE(newest[4].isEmpty()) << "the amplifier alarm's text";
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("\"Date\",\"Code\",\"Application alarm message\",\"Code\",\"Driver alarm message\"\r\n"));
    // The CSV row is rebuilt from the printed one: the same five fields, each in quotes, with
    // commas between and CR LF at the end. Screen and file must therefore agree field by field.
    const QByteArray quotedRow = ("\"" + newest.join(QStringLiteral("\",\"")) + "\"\r\n").toUtf8();
    EXPECT_TRUE(text.contains(quotedRow)) << text.toStdString();

    // Unit 0 is not a valid number and is bad use. Unit 9 is accepted as a number, and the command
    // fails only because nothing answers.
    EXPECT_EQ(rig.Run({"alarms", "0"}), 2);
    EXPECT_EQ(rig.Run({"alarms", "9"}), 1) << "a unit that does not answer";

    QFile history(rig.folder.filePath("OperationHistory.txt"));
    ASSERT_TRUE(history.open(QIODevice::WriteOnly));
    // Seven rows are written oldest first. The comma inside "Window, 1" checks that the reader
    // respects the quotes and does not split there.
    for (int i = 1; i <= 7; ++i)
        history.write(QStringLiteral("\"2024/01/0%1 10:00:00\",\"Window, %1\",\"0%1\",\"Transmit\"\r\n").arg(i).toUtf8());
    history.close();
    // Five of the seven rows are asked for, so rows 7 down to 3 are expected and the two oldest
    // are left out.
    ASSERT_EQ(rig.Run({"oplog", "5"}), 0) << rig.err.toStdString();
    const QStringList lines = rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "2024/01/07 10:00:00\tWindow, 7\t07\tTransmit");
    EXPECT_EQ(lines[4], "2024/01/03 10:00:00\tWindow, 3\t03\tTransmit");
}

// A sequence of two programs for two cycles: each status change printed, four starts through
// the remote inputs, each run's result stored; then two program sets by broadcast.
TEST(MaintCtl, ExecuteRunsTheSequenceAndTheSets)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    // The pointer is read before the run because only its advance counts, whatever value the unit
    // starts with.
    const uint16_t pointer = rig.emu.Unit(2).ReadWord('R', 47210);
    ASSERT_EQ(rig.Run({"execute", "2", "1:1,2:0", "--cycles", "2"}), 0) << rig.err.toStdString();
    QStringList statuses;
    for (const QString &line : rig.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The status is what stands between the tenth character and the first tab. Repeats that
        // follow each other are merged, so a status printed several times while it lasts counts
        // once and the number of "Start" entries equals the number of runs.
        const QString status = line.mid(10).section(QLatin1Char('\t'), 0, 0);
        if (statuses.isEmpty() || statuses.last() != status)
            statuses << status;
    }
    EXPECT_EQ(statuses.mid(0, 3), (QStringList {"Start", "Execution", "Execution waiting"})) << rig.out.toStdString();
    EXPECT_EQ(statuses.last(), QString()) << rig.out.toStdString();     // ends empty
    EXPECT_EQ(statuses.count(QStringLiteral("Start")), 4);
    EXPECT_EQ(rig.emu.Unit(2).Stats().remoteStarts, 4u);
    // The subtraction is done in int, and the cast brings it back to 16 bits. A pointer that wraps
    // still gives the right advance: from 65534 to 2 is 4.
    EXPECT_EQ(uint16_t(rig.emu.Unit(2).ReadWord('R', 47210) - pointer), 4);

    // Each unit lists its program for set 1 and set 2. Unit 3 has 2/0, and the 0 leaves it out of
    // the second set, which is why "1=P2" is followed directly by the line end.
    ASSERT_EQ(rig.Run({"execute-multi", "1=1/2,3=2/0", "--times", "2", "--intervals", "1,1"}), 0)
        << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("set 1 start: 1=P1 3=P2"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("set 2 start: 1=P2\n"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("ErCnt 1"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("ErCnt 2"))) << rig.out.toStdString();
    EXPECT_EQ(rig.Run({"execute", "2", "0:1"}), 2);
    EXPECT_EQ(rig.Run({"execute-multi", "1=1/2", "--times", "2"}), 2);
}

TEST(MaintCtl, EepromPagesClearAndRate)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    ASSERT_EQ(rig.Run({"eeprom", "2", "0"}), 0) << rig.err.toStdString();
    // Trimming removes the last line end, which would otherwise add an empty seventeenth entry.
    const QStringList bytes = rig.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(bytes.size(), 16);
    EXPECT_TRUE(bytes.first().startsWith(QStringLiteral("00\t")));
    EXPECT_TRUE(bytes.last().startsWith(QStringLiteral("15\t")));
    // Page 32 is accepted further down, so 33 is the first number past the end.
    EXPECT_EQ(rig.Run({"eeprom", "2", "33"}), 2);
    EXPECT_EQ(rig.Run({"eeprom", "0", "1"}), 2);

    // Page 32 is the emulated unit's too: the words travel as written, shown with bytes exchanged.
    rig.emu.Unit(2).WriteWords('C', 214, {2, 32, 0x3412, 0x7856, 0, 0, 0, 0, 0, 0}, true);
    // The write to C214 is only a request; the emulator carries it out while it ticks. The loop
    // stops as soon as the word arrives and gives up after 2000 ticks, so a lost request fails the
    // test and does not hang it.
    ASSERT_TRUE([&] {
        for (int i = 0; i < 2000 && rig.emu.Unit(2).MailboxItem(32)[0] != 0x3412; ++i)
            rig.emu.Tick();
        return rig.emu.Unit(2).MailboxItem(32)[0] == 0x3412;
    }());
    ASSERT_EQ(rig.Run({"eeprom", "2", "32", "--word", "--hex"}), 0) << rig.err.toStdString();
    // A page holds 16 bytes, so page 32 starts at byte 32 * 16 = 512 and the second word is at
    // 514. With the bytes exchanged, 0x3412 shows as 1234 and 0x7856 as 5678.
    EXPECT_TRUE(rig.out.startsWith(QStringLiteral("512\t1234\n514\t5678\n"))) << rig.out.toStdString();

    ASSERT_EQ(rig.Run({"eeprom-clear", "2"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.emu.Unit(2).MailboxItem(32)[0], 0);

    ASSERT_EQ(rig.Run({"rate", "2", "R000000", "100", "100", "read"}), 0) << rig.err.toStdString();
    // The times vary from run to run, so only their form is checked. The NG count must be exactly
    // 0.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^total [0-9.]+ ms  mean [0-9.]+ ms  NG 0\n$")).match(rig.out).hasMatch())
        << rig.out.toStdString();
    EXPECT_EQ(rig.Run({"rate", "2", "R000000", "100", "1", "erase"}), 2);
    EXPECT_EQ(rig.Run({"rate", "9", "R000000", "100", "2", "read"}), 1);
    // Both accesses to the silent unit fail and are counted. The summary line is printed even
    // though the tool ends with 1.
    EXPECT_TRUE(rig.out.endsWith(QStringLiteral("NG 2\n"))) << rig.out.toStdString();
}

TEST(MaintCtl, SgAmpCommands)
{
    MaintCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    ASSERT_EQ(rig.Run({"sgamp", "2", "24"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("V1.02\nOK\n"));
    ASSERT_EQ(rig.Run({"sgamp", "2", "2", "12.34"}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("OK\n"));
    // Command 14 reads back the value that command 2 has just written, so these two runs depend on
    // their order.
    ASSERT_EQ(rig.Run({"sgamp", "2", "14"}), 0);
    EXPECT_EQ(rig.out, QStringLiteral("12.34\nOK\n"));
    // A value that is not a number is a failed command (1) with ERROR on standard output and a
    // reason on the error output. Leaving the value out, below, is bad use (2).
    EXPECT_EQ(rig.Run({"sgamp", "2", "2", "abc"}), 1);
    EXPECT_EQ(rig.out, QStringLiteral("ERROR\n"));
    EXPECT_FALSE(rig.err.isEmpty());
    EXPECT_EQ(rig.Run({"sgamp", "2", "2"}), 2);      // a write needs its value
    EXPECT_EQ(rig.Run({"sgamp", "2", "27"}), 2);
}

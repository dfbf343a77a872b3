// varomek-linkcli's setup verbs against emulated units 1..4, the way an engineer checks a unit's
// programs, tables and tool from the command line.
#include "LinkCliRig.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// Follows one program through copy, listing, display and deletion on unit 3, then empties unit 4.
// The steps build on each other: the copy in place 5 must exist before it can be shown or deleted.
// rig.out and rig.err hold only the last finished run, so they are checked before the next one.
TEST(LinkCliSetup, ProgramsAreListedCopiedAndDeleted)
{
    CliRig rig;
    ASSERT_TRUE(rig.started) << rig.error;

    ASSERT_EQ(rig.Run({"programs", "3"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(Lines(rig.out), (QStringList{"program  1  TOOL-A            2024/03/15 12:45:59",
                                           "program  2  TOOL-A            2024/03/15 12:45:59"}))
        << qPrintable(rig.out);

    // The copy is stamped with the current date, not with the 2024/03/15 of its source. The date
    // is taken before the copy and again after the listing, and either is accepted, so a run
    // across midnight still passes.
    const QString before = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    ASSERT_EQ(rig.Run({"program-copy", "3", "1", "5"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.out, QStringLiteral("program 1 copied to 5\n"));
    ASSERT_EQ(rig.Run({"programs", "3"}), 0) << qPrintable(rig.err);
    const QStringList listed = Lines(rig.out);
    ASSERT_EQ(listed.size(), 3) << qPrintable(rig.out);
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    EXPECT_TRUE(listed[2].startsWith(QLatin1String("program  5  TOOL-A            ")) &&
                (listed[2].contains(before) || listed[2].contains(after)))
        << qPrintable(listed[2]);

    ASSERT_EQ(rig.Run({"program", "3", "5"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(rig.out.startsWith(QLatin1String("program 5  tool type \"TOOL-A\"  stamped "))) << qPrintable(rig.out);
    EXPECT_TRUE(rig.out.contains(QLatin1String("step   2  tag    2  opcode 0x0000  operand 1 code 2000  "
                                               "operand 2 code 1000  jump 0")))
        << qPrintable(rig.out);

    ASSERT_EQ(rig.Run({"program-delete", "3", "5"}), 0) << qPrintable(rig.err);
    // An unused program is a failure found at the unit, code 1; the number 32 below is refused as
    // an argument, code 2.
    EXPECT_EQ(rig.Run({"program", "3", "5"}), 1);
    EXPECT_TRUE(rig.err.contains(QLatin1String("program 5 is not used")));
    EXPECT_EQ(rig.Run({"program", "3", "32"}), 2);
    ASSERT_EQ(rig.Run({"program-clear", "4"}), 0) << qPrintable(rig.err);
    ASSERT_EQ(rig.Run({"programs", "4"}), 0);
    // An empty list is still a success and prints a line of its own.
    EXPECT_EQ(rig.out, QStringLiteral("no programs\n"));
}

// Writes table entries, reads a judge setting and copies a zone table, checking table values in
// the unit's memory as well as in the printed text.
TEST(LinkCliSetup, TablesJudgeAndZones)
{
    CliRig rig;
    ASSERT_TRUE(rig.started) << rig.error;

    ASSERT_EQ(rig.Run({"tables", "3", "Speed.3=10.5", "home.32=-1.25"}), 0) << qPrintable(rig.err);
    // Each entry takes two words and holds hundredths: entry 3 lies at offset 2 x (3 - 1) = 4 and
    // 10.5 becomes 1050. Likewise entry 32 lies at offset 62 and -1.25 becomes -125.
    EXPECT_EQ(rig.emu.Unit(3).ReadLong('R', 46560 + 4), 1050);
    EXPECT_EQ(rig.emu.Unit(3).ReadLong('R', 46630 + 62), -125);
    // The multiline option lets ^ match at the start of any printed row, not just at the start of
    // the whole output.
    EXPECT_TRUE(rig.out.contains(QRegularExpression(QStringLiteral("^Speed     1\\.\\. 8 +0\\.00 +0\\.00 +10\\.50 "),
                                                    QRegularExpression::MultilineOption)))
        << qPrintable(rig.out);
    // An unknown table name is refused with code 2.
    EXPECT_EQ(rig.Run({"tables", "3", "Spd.3=1"}), 2);

    ASSERT_EQ(rig.Run({"judge", "3", "1"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(rig.out.contains(QLatin1String("P_LOAD     use 1  lower      10.00  upper      20.00  NG bits lower 1 upper 1")))
        << qPrintable(rig.out);

    ASSERT_EQ(rig.Run({"zone-copy", "3", "1", "7"}), 0) << qPrintable(rig.err);
    ASSERT_EQ(rig.Run({"zones", "3"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(Lines(rig.out), (QStringList{"zone  1  upper 4 points  lower 4 points", "zone  7  upper 4 points  lower 4 points"}));
    ASSERT_EQ(rig.Run({"zone", "3", "7"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(rig.out.startsWith(QLatin1String("zone table 7  upper line 4 points  lower line 4 points  "
                                                 "stroke range 10.00..40.00\n")))
        << qPrintable(rig.out);
    EXPECT_TRUE(rig.out.contains(QLatin1String("lower  4  stroke     40.00  load      6.00")));
    // Clearing the source after the copy shows that zone 7 stands on its own: it must remain in
    // the list when zone 1 is gone.
    ASSERT_EQ(rig.Run({"zone-clear", "3", "1"}), 0) << qPrintable(rig.err);
    ASSERT_EQ(rig.Run({"zones", "3"}), 0);
    EXPECT_EQ(Lines(rig.out), (QStringList{"zone  7  upper 4 points  lower 4 points"}));
}

// Reads the tool record, changes the tool name, then uses the sensor monitor and the relay, all on
// unit 3. The name steps depend on the record still holding TOOL-A at the start.
TEST(LinkCliSetup, ToolRecordNameMonitorAndRelay)
{
    CliRig rig;
    ASSERT_TRUE(rig.started) << rig.error;

    ASSERT_EQ(rig.Run({"tool", "3"}), 0) << qPrintable(rig.err);
    const QStringList lines = Lines(rig.out);
    // value(0) gives an empty string when nothing was printed, so the check fails without an index
    // out of range.
    EXPECT_EQ(lines.value(0), QStringLiteral("[Tool parametor]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Full_scale         500")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  Tool_type_name     \"TOOL-A\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[Motor parameter]")));

    ASSERT_EQ(rig.Run({"tool-name", "3", "TOOL-B"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.out, QStringLiteral("tool type \"TOOL-B\" sent: result 4 (sent, the tool type changed)\n"));
    EXPECT_EQ(rig.emu.Unit(3).Stats().toolTypeChanges, 1u);
    // The same name sent twice takes the other path: the first send changed TOOL-A to TOOL-B and
    // gave result 4, this one finds no change of type and gives result 0.
    ASSERT_EQ(rig.Run({"tool-name", "3", "TOOL-B"}), 0) << qPrintable(rig.err);
    EXPECT_TRUE(rig.out.contains(QLatin1String("result 0 (done)")));
    EXPECT_EQ(rig.emu.Unit(3).Stats().toolTakeOvers, 1u);
    EXPECT_EQ(rig.Run({"tool-name", "3", "A-NAME-OF-17-CHRS"}), 2);

    // Set before the monitor runs, so that its reading is fixed: a count of 1024 must show as
    // 7.500 V and a load of 250.00.
    rig.emu.Unit(3).SetSensorCount(1024);
    ASSERT_EQ(rig.Run({"tool-mcu", "3", "monitor"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.out, QStringLiteral("sensor voltage     7.500 V\nload               250.00\n"));

    // Sends the four bytes 31 41 0A 00 once. The expected reply starts with the same 31 41 and is
    // printed as twelve bytes, zeros included.
    ASSERT_EQ(rig.Run({"relay", "3", "31410A00", "1"}), 0) << qPrintable(rig.err);
    EXPECT_EQ(rig.out, QStringLiteral("reply: 31 41 4F 4B 00 00 00 00 00 00 00 00\n"
                                      "requests 1, write failures 0, read failures 0, mismatches 0, "
                                      "replies after a mismatch 0, busy replies 0\n"));
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('C', 425), 0) << "the relay is switched off again";
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('D', 8616), 0);
    // Thirteen bytes are too many for one request and are refused with code 2.
    EXPECT_EQ(rig.Run({"relay", "3", "31410A00313233343536373839", "1"}), 2);
}

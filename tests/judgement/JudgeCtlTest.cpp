// varomek-judgectl run as a program against units 1..4 emulated on a loopback network of the
// test's own: a table read into a file, shown, sent to four units, checked, a difference found
// after a unit's word changed, a failing unit, bad uses, and the post-judge verbs under both names.
#include "LinkCliRig.h"
#include "ZoneData.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

// Runs the command-line tools as child processes and checks their exit codes, printed text, files
// and the memory of the emulated units. Judge passes the rig's folder to the tool, waits for it to
// end and leaves its text in out and err, which a later call overwrites, so text needed afterwards
// is copied first. The steps within a test depend on each other: a file fetched or made by one
// verb is the input of the next. TableWord computes where a judge table lies in a unit, so the
// emulator's memory can be checked without trusting the tool's own report.
constexpr uint32_t kTableBase = 34492;
// Tables count from 1 but items and words from 0. A table is 16 items of 6 words, 96 in all; words
// 2 and 4 of an item start its lower and upper limit.
uint32_t TableWord(int n, int item, int word) { return kTableBase + 96 * uint32_t(n - 1) + 6 * uint32_t(item) + uint32_t(word); }

struct JudgeCtlRig : CliRig {
    int Judge(const QStringList &args, const char *program = VAROMEK_JUDGECTL)
    {
        QProcess p;
        p.start(QString::fromLocal8Bit(program), QStringList {"--folder", folder.path()} + args);
        // On a timeout or a failed start, out and err keep the text of the call before.
        if (!p.waitForFinished(60000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    // Only builds the path; the file need not exist, which the "no such file" case relies on.
    QString File(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST(JudgeCtl, GetShowSendAndCheckAgainstFourUnits)
{
    JudgeCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    // table-check needs this definition in the folder; without it the verb ends with "no collation
    // definition", as the next test shows.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/JudgeTableCheck.dls"),
                            rig.File("JudgeTableCheck.dls")));
    const QString t = rig.File("t.djt");
    ASSERT_EQ(rig.Judge({"table-get", "3", "1", t}), 0) << rig.err.toStdString();
    // 16 items of 12 bytes each make 192.
    EXPECT_EQ(QFileInfo(t).size(), 192);

    ASSERT_EQ(rig.Judge({"table-show", t}), 0) << rig.err.toStdString();
    const QStringList shown = Lines(rig.out);
    // One line comes before the 16 items, so item 1, P_LOAD, is at index 2.
    ASSERT_EQ(shown.size(), 17);
    // Skipping empty parts makes the comparison independent of the padding between columns.
    const QStringList pload = shown[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(pload, (QStringList {"P_LOAD", "Yes", "10.00", "USER0", "20.00", "USER0"})) << rig.out.toStdString();

    ASSERT_EQ(rig.Judge({"table-send", "1-4", "5", t}), 0) << rig.err.toStdString();
    EXPECT_EQ(Lines(rig.out), (QStringList {"01 OK", "02 OK", "03 OK", "04 OK"}));
    for (int unit = 1; unit <= 4; ++unit) {
        // The unit holds limits as whole hundredths in a two-word long: 10.00 in the file becomes
        // 1000 and 20.00 becomes 2000.
        EXPECT_EQ(rig.emu.Unit(unit).ReadLong('R', TableWord(5, 1, 2)), 1000) << unit;
        EXPECT_EQ(rig.emu.Unit(unit).ReadLong('R', TableWord(5, 1, 4)), 2000) << unit;
    }

    ASSERT_EQ(rig.Judge({"table-check", "3", "5", t}), 0) << rig.err.toStdString();
    EXPECT_EQ(rig.out, QStringLiteral("All items agree.\n"));
    // P_LOAD's upper limit of unit 3 changes behind the file.
    ASSERT_EQ(rig.Run({"write", "3", "R034886", "0", "2100"}), 0) << rig.err.toStdString();
    // The address written above is TableWord(5, 1, 4): 34492 + 96 * 4 + 6 * 1 + 4 = 34886. Exit
    // code 3 sets a found difference apart from a failure (1) and bad arguments (2).
    EXPECT_EQ(rig.Judge({"table-check", "3", "5", t}), 3);
    EXPECT_EQ(Lines(rig.out), (QStringList {"P_LOAD Upper: file 20.00, unit 21.00"}));
}

TEST(JudgeCtl, AFailingUnitAndBadUses)
{
    JudgeCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    const QString t = rig.File("t.djt");
    ASSERT_EQ(rig.Judge({"table-get", "1", "1", t}), 0) << rig.err.toStdString();
    rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.nakAllWrites = true; });
    // One refused unit makes the whole call exit with 1, yet the units after it are still served.
    // The report goes by unit number, not by the order typed.
    EXPECT_EQ(rig.Judge({"table-send", "4,2,1", "7", t}), 1);
    // The failing unit's line says why it failed.
    EXPECT_EQ(Lines(rig.out), (QStringList {"01 OK", "02 failed: no answer, or the unit refused the write", "04 OK"}));
    EXPECT_EQ(rig.emu.Unit(4).ReadLong('R', TableWord(7, 1, 4)), 2000);
    EXPECT_EQ(rig.emu.Unit(3).ReadLong('R', TableWord(7, 1, 4)), 0) << "not ticked";

    QFile shortFile(rig.File("short.djt"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(191, '\0'));
    shortFile.close();
    // Code 2 means the arguments themselves were refused, code 1 that a well-formed call failed on
    // a file. The last case has good arguments, but this test did not copy JudgeTableCheck.dls
    // into its folder.
    struct Case { QStringList args; int code; const char *err; };
    const Case cases[] = {
        {{"table-show", rig.File("short.djt")}, 1, "not a judge table file (191 bytes, 192 needed)"},
        {{"table-send", "1-4", "5", rig.File("short.djt")}, 1, "not a judge table file"},
        {{"table-show", rig.File("none.djt")}, 1, "no such file"},
        {{"table-send", "0-3", "5", t}, 2, "units must be"},
        {{"table-send", "4-1", "5", t}, 2, "units must be"},
        {{"table-get", "3", "33", t}, 2, "table must be 1..32"},
        {{"table-check", "33", "1", t}, 2, "unit must be 1..32"},
        {{"table-get", "3"}, 2, "usage"},
        {{"no-such-verb"}, 2, "usage"},
        {{"table-check", "3", "1", t}, 1, "no collation definition"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rig.Judge(c.args), c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(rig.err.contains(QLatin1String(c.err))) << c.args.join(' ').toStdString() << ": "
                                                            << rig.err.toStdString();
    }
}

TEST(JudgeCtl, PostJudgeVerbsAnswerAlikeUnderBothNames)
{
    JudgeCtlRig rig;
    const QString dpj = rig.File("demo.dpj");
    ASSERT_EQ(rig.Judge({"make-demo", dpj}), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Judge({"register", "12", dpj}, VAROMEK_POSTJUDGE), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Judge({"list"}), 0);
    // Copied because the next call overwrites rig.out.
    const QString judgectl = rig.out;
    ASSERT_EQ(rig.Judge({"list"}, VAROMEK_POSTJUDGE), 0);
    EXPECT_EQ(rig.out, judgectl);
    // Two equal lists could both be empty, so the registered file must also appear.
    EXPECT_TRUE(judgectl.contains(QStringLiteral("demo.dpj"))) << judgectl.toStdString();
    EXPECT_EQ(rig.Judge({}, VAROMEK_POSTJUDGE), 2);
    EXPECT_TRUE(rig.err.startsWith(QStringLiteral("usage: varomek-postjudge"))) << rig.err.toStdString();
}

// Zone verbs over a demo day file and unit 3: made, shown, sent, listed by the link tool, read
// back to 0.01; and what they refuse.
TEST(JudgeCtl, ZoneMadeFromStoredWavesGoesToAUnitAndBack)
{
    JudgeCtlRig rig;
    ASSERT_TRUE(rig.started) << rig.error;
    QProcess demo;
    demo.start(QStringLiteral(VAROMEK_RESULTSCTL), {"store-demo", "--rows", "30", "--dir", rig.folder.path()});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0);
    // The first line printed is the path of the day file; trimming removes a line end left on it.
    const QString day = QString::fromLocal8Bit(demo.readAllStandardOutput().split('\n').first()).trimmed();
    ASSERT_TRUE(QFileInfo(day).isFile()) << day.toStdString();

    const QString z = rig.File("z.dzd"), back = rig.File("back.dzd");
    // The margins are given lower first, then upper: 0.5 goes below the lowest wave and 1 above
    // the highest.
    ASSERT_EQ(rig.Judge({"zone-make", z, day, "1,2,3", "--dots", "20", "--stroke", "1,9", "--margins", "0.5,1"}), 0)
        << rig.err.toStdString();
    EXPECT_EQ(QFileInfo(z).size(), 168100);
    auto made = std::make_unique<STZONEDATA>();
    ASSERT_TRUE(ZoneData::ReadFile(z, *made));
    EXPECT_EQ(made->RefWaves.Count, 3);
    EXPECT_EQ(made->UpperLine.Count, 20);
    EXPECT_FLOAT_EQ(made->UpperLine.Point[19].Stroke, 9.0f);
    EXPECT_FLOAT_EQ(made->ZoneOp.UpperMargin, 1.0f);
    // Above the highest and below the lowest wave wherever a wave reaches.
    for (int i = 0; i < 20; ++i) {
        float lo = 0, hi = 0;
        // A result of 0 or less means no wave reaches this stroke, so lo and hi say nothing and
        // the point is skipped. With loads from 11.0 to 12.0 at a stroke, the lines must pass
        // through 10.5 and 13.0.
        if (ZoneData::LoadRangeAt(made->RefWaves, made->UpperLine.Point[i].Stroke, &lo, &hi) > 0) {
            EXPECT_FLOAT_EQ(made->UpperLine.Point[i].Load, hi + 1.0f) << i;
            EXPECT_FLOAT_EQ(made->LowerLine.Point[i].Load, lo - 0.5f) << i;
        }
    }

    ASSERT_EQ(rig.Judge({"zone-show", z}), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("reference waves: 3"))) << rig.out.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("upper line: 20 points")));

    ASSERT_EQ(rig.Judge({"zone-send", "3", "5", z}), 0) << rig.err.toStdString();
    ASSERT_EQ(rig.Run({"zones", "3"}), 0) << rig.err.toStdString();
    EXPECT_TRUE(rig.out.contains(QStringLiteral("zone  5  upper 20 points  lower 20 points"))) << rig.out.toStdString();
    // Read back into a second file and record, so that made stays intact for the comparison.
    ASSERT_EQ(rig.Judge({"zone-get", "3", "5", back}), 0) << rig.err.toStdString();
    auto got = std::make_unique<STZONEDATA>();
    ASSERT_TRUE(ZoneData::ReadFile(back, *got));
    ASSERT_EQ(got->UpperLine.Count, 20);
    ASSERT_EQ(got->LowerLine.Count, 20);
    for (int i = 0; i < 20; ++i) {
        // Rounding to hundredths moves a value by at most 0.005, for example 9.874 to 9.87; the
        // extra 0.0001 leaves room for float error.
        EXPECT_NEAR(got->UpperLine.Point[i].Load, made->UpperLine.Point[i].Load, 0.0051) << i;
        EXPECT_NEAR(got->LowerLine.Point[i].Load, made->LowerLine.Point[i].Load, 0.0051) << i;
        EXPECT_NEAR(got->LowerLine.Point[i].Stroke, made->LowerLine.Point[i].Stroke, 0.0051) << i;
    }

    // Several cases sit just past a limit: 5 dots, 11 waves, unit 33, zone table 32. Zone table 9
    // was not sent to unit 3 in this test, so reading it finds it empty.
    struct Case {
        QStringList args;
        int code;
        const char *err;
    } cases[] = {
        {{"zone-make", z, day, "1", "--dots", "5"}, 2, "--dots must be 6..64"},
        {{"zone-make", z, day, "1", "--stroke", "9,1"}, 2, "START below END"},
        {{"zone-make", z, day, "1,2,3,4,5,6,7,8,9,10,11"}, 2, "at most 10"},
        {{"zone-make", z, day, "9999"}, 1, "cannot be read"},
        {{"zone-send", "33", "5", z}, 2, "unit must be 1..32"},
        {{"zone-get", "3", "32", back}, 2, "zone table must be 1..31"},
        {{"zone-get", "3", "9", back}, 1, "is empty"},
        {{"zone-show", day}, 1, "is not a zone file"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rig.Judge(c.args), c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(rig.err.contains(QString::fromLatin1(c.err))) << rig.err.toStdString();
    }
}

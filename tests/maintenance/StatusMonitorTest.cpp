// The status monitor's texts (state names, error text with step, program or driver alarm, the
// code shown last), its reads against an emulated unit, and one unit of the connected-unit scan.
#include "TransferRig.h"
#include "StatusMonitor.h"

#include <gtest/gtest.h>

using namespace StatusMonitor;
using unitemu::EmulatedUnit;

namespace {
// Returns the category and the number, so the expected texts show whether "Application" or
// "Driver" was asked for and with which code.
QString FakeText(const QString &category, int code)
{
    return QStringLiteral("%1 %2").arg(category).arg(code);
}

// Builds a poll as ReadStatus would deliver it: fetchText is set only when the code differs from
// the one shown last. The step and driver details are left at their defaults, so a test that needs
// them sets both the value and its ok flag.
TStatusPoll Alarm(int error, int lastShown, int program = 0)
{
    TStatusPoll p;
    p.state = 2;
    p.error = error;
    p.program = program;
    p.fetchText = error != lastShown;
    // Code 17 is paired with state 0 instead of 2, which is why its panel reads "Standby(017)" and
    // not "Alarm(017)".
    if (error == 17)
        p.state = 0;
    return p;
}

struct Shown {
    QString panel1, panel2;
};

// Plays the part of the window for one poll. The second panel takes a new text only if changed was
// set, otherwise it keeps the one from before, so a caller passes each result into the next call.
Shown Apply(TStatusTexts &texts, const TStatusPoll &p, Shown before = {})
{
    bool changed = false;
    QString p2 = before.panel2;
    QString p1;
    texts.Apply(p, FakeText, &p1, &p2, &changed);
    // Puts the old text back even if Apply touched p2, because without changed its content must
    // not reach the panel.
    if (!changed)
        p2 = before.panel2;
    return {p1, p2};
}
}

TEST(StatusTexts, NamesAndTextsOfEachKindOfCode)
{
    EXPECT_EQ(StateName(0), QStringLiteral("Standby"));
    EXPECT_EQ(StateName(3), QStringLiteral("Error"));
    // State 5 shares its name with state 0, and 7, which has no name, gives an empty text.
    EXPECT_EQ(StateName(5), QStringLiteral("Standby"));
    EXPECT_EQ(StateName(6), QStringLiteral("Origin"));
    EXPECT_TRUE(StateName(7).isEmpty());

    struct Case {
        TStatusPoll poll;
        const char *panel1, *panel2;
    };
    // Step 0 with stepOk set is a real step and is shown as "(Step:1)", since the stored step
    // counts from 0. The next poll has the same 0 without stepOk and must show no step at all.
    TStatusPoll step0 = Alarm(14, 0);
    step0.stepOk = true;
    step0.step = 0;
    TStatusPoll stepFailed = Alarm(14, 0);
    TStatusPoll driver = Alarm(16, 0);
    driver.driverOk = true;
    driver.driverAlarm = 37;
    // The driver word was read but holds 0, so there is no driver alarm to name and the text falls
    // back to the application's.
    TStatusPoll driverZero = Alarm(16, 0);
    driverZero.driverOk = true;
    TStatusPoll noAnswer;
    const Case cases[] = {
        {Alarm(17, 0), "Standby(017)", "Application 17"},
        {step0, "Alarm(014)", "Application 14 (Step:1)"},
        {stepFailed, "Alarm(014)", "Application 14"},
        {Alarm(6, 0, 12), "Alarm(006)", "Application 6 (Prg:12)"},
        {driver, "Alarm(016)", "Driver 37"},
        {driverZero, "Alarm(016)", "Application 16"},
        {noAnswer, "Error", ""},
    };
    for (const Case &c : cases) {
        // Fresh texts for each row, so no code counts as already shown. The "old" in the second
        // panel has to disappear in each case, also for the poll without an answer, which leaves
        // the panel empty.
        TStatusTexts texts;
        const Shown s = Apply(texts, c.poll, {QString(), QStringLiteral("old")});
        EXPECT_EQ(s.panel1, QLatin1String(c.panel1));
        EXPECT_EQ(s.panel2, QLatin1String(c.panel2));
    }
}

TEST(StatusTexts, TheSameCodeKeepsItsTextButAnotherUnitFetchesAnew)
{
    TStatusTexts texts;
    TStatusPoll first = Alarm(16, texts.LastShown());
    first.driverOk = true;
    first.driverAlarm = 5;
    Shown s = Apply(texts, first);
    EXPECT_EQ(s.panel2, QStringLiteral("Driver 5"));
    // The same code with another driver alarm: the text stays.
    TStatusPoll again = Alarm(16, texts.LastShown());
    // LastShown is 16 after the first Apply, so the flag is false. A real poll would not have read
    // the driver alarm then, and the 9 set below must not reach the panel.
    EXPECT_FALSE(again.fetchText);
    again.driverOk = true;
    again.driverAlarm = 9;
    s = Apply(texts, again, s);
    EXPECT_EQ(s.panel2, QStringLiteral("Driver 5"));
    // Back to 0 and the code again: renewed.
    s = Apply(texts, TStatusPoll{0, 0}, s);
    EXPECT_TRUE(s.panel2.isEmpty());
    // The poll is reused with fetchText still false, yet the text is renewed: Apply compares the
    // code with the one it showed last, which the poll with 0 has reset.
    s = Apply(texts, again, s);
    EXPECT_EQ(s.panel2, QStringLiteral("Driver 9"));
    // Another unit with the same code gets its own text.
    texts.UnitChanged();
    TStatusPoll other = Alarm(16, texts.LastShown());
    EXPECT_TRUE(other.fetchText);
    s = Apply(texts, other, s);
    EXPECT_EQ(s.panel2, QStringLiteral("Application 16"));
}

TEST(StatusRead, ReadsTheDetailWordsOnlyForACodeNewToTheWindow)
{
    CollectionRig rig(TRigOptions().Units({1, 2}));
    ASSERT_TRUE(rig.started);
    EmulatedUnit &u = rig.emu.Unit(1);
    // The alarm is set with step 3 and the poll delivers 2: the step is counted from 0 here, and
    // the text adds the 1 again.
    u.SetAlarm(14, 0, 3);
    TStatusPoll p = ReadStatus(*rig.comms, 1, 0);
    EXPECT_EQ(p.state, 2);
    EXPECT_EQ(p.error, 14);
    EXPECT_TRUE(p.fetchText);
    EXPECT_TRUE(p.stepOk);
    EXPECT_EQ(p.step, 2);
    EXPECT_TRUE(p.driverOk);

    rig.emu.ClearFrameLog();
    // The last argument is the code the window already shows; passing 14 while the unit still
    // reports 14 is what saves the detail reads.
    p = ReadStatus(*rig.comms, 1, 14);
    EXPECT_FALSE(p.fetchText);
    // A known code: the state block only, no detail word.
    for (const TSentFrame &f : SentFrames(rig.emu, 1)) {
        EXPECT_NE(f.text, "R D008550 1");
        EXPECT_NE(f.text, "R C000339 1");
    }
    // The loop above would also pass with no frames at all, so this makes sure that the status
    // itself was read.
    EXPECT_FALSE(SentFrames(rig.emu, 1).empty());

    u.SetAlarm(0);
    u.SetAlarm(16, 42);
    p = ReadStatus(*rig.comms, 1, 14);
    EXPECT_EQ(p.error, 16);
    EXPECT_TRUE(p.driverOk);
    EXPECT_EQ(p.driverAlarm, 42);

    // Error 6 on an 80-word unit: the program comes from the execution position, not from the
    // version the status block holds in its place.
    u.SetAlarm(0);
    u.SetAlarm(6);
    // The high byte of 0x0703 is the program, 7; the low byte 3 must not get into it.
    ASSERT_TRUE(u.WriteWords('D', 8598, {0x0703}));
    p = ReadStatus(*rig.comms, 1, 0);
    EXPECT_EQ(p.error, 6);
    EXPECT_EQ(p.program, 7);

    p = ReadStatus(*rig.comms, 9, 0);      // nobody there
    // A failed read is reported as state 3, which StateName calls "Error", together with code 0,
    // so no alarm text belongs to it.
    EXPECT_EQ(p.state, 3);
    EXPECT_EQ(p.error, 0);
}

TEST(Scan, VersionTextResultAndAUnitThatDoesNotAnswer)
{
    struct Case {
        int version;
        const char *text;
        int result;
    };
    // The version is split decimally, 10260 into 1, 02 and 60, and the later parts keep two
    // digits, so 201 becomes "0.02.01". Result is 1 or 2 depending on the version, provided ok is
    // set; without an answer it is 0, as the last check shows.
    const Case cases[] = {{10260, "1.02.60", 1}, {10105, "1.01.05", 2}, {10305, "1.03.05", 2}, {201, "0.02.01", 1}};
    for (const Case &c : cases) {
        TScanLine line;
        line.ok = true;
        line.version = c.version;
        EXPECT_EQ(line.VersionText(), QLatin1String(c.text));
        EXPECT_EQ(line.Result(), c.result);
    }

    CollectionRig rig(TRigOptions().Units({1}));
    ASSERT_TRUE(rig.started);
    const TScanLine one = ScanUnit(*rig.comms, 1);
    EXPECT_TRUE(one.ok);
    EXPECT_EQ(one.VersionText(), QStringLiteral("1.02.60"));
    EXPECT_FALSE(one.toolType.isEmpty());
    EXPECT_EQ(one.Result(), 1);
    // The rig holds unit 1 only, so this scan gets no answer and the line must stay at its empty
    // values.
    const TScanLine none = ScanUnit(*rig.comms, 2);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.toolType.isEmpty());
    EXPECT_EQ(none.Result(), 0);
}

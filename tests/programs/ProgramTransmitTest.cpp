// The transmit order and Check against emulated units: what is refused before any frame, which
// units are written, the messages, comment files and history lines, and the collation items.
#include "ProgramFolder.h"
#include "ProgramLanguage.h"
#include "ProgramTrace.h"
#include "ProgramTransmit.h"
#include "Progress.h"
#include "TransferHost.h"
#include "TransferRig.h"
#include "TransferScope.h"
#include "UnitAddresses.h"
#include "UnitStateRecords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

// Failures print the texts.
void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }
// gtest finds PrintTo by argument-dependent lookup, so these overloads must stay in the global
// namespace, where Qt's types live. Inside the unnamed namespace below they would not be picked
// up.
void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QLatin1Char('|')).toStdString(); }

namespace {
// Answers the order's questions and notes every message as "m<n>" or "m<n>:<unit>".
struct FakePrompter : ITransmitPrompter {
    // The preset answers let an order run through to the end. A test changes just the answer it
    // wants to fail.
    bool confirm = true;
    int assembleError = 0;
    bool warningsYes = true;
    bool saveOk = true;
    QStringList events;
    QStringList saved;

    bool Confirm(const QString &unitText, const QString &programText, bool preTick) override
    {
        // The bool goes through arg as a number, so a ticked pre-selection for unit 3, program 7
        // is noted as "confirm 03 07 1".
        events << QStringLiteral("confirm %1 %2 %3").arg(unitText, programText).arg(preTick);
        return confirm;
    }
    int Assemble(STPROGRAM &image) override
    {
        events << QStringLiteral("assemble");
        // The translator clears the image: the order must put the name back itself.
        std::memset(&image, 0, sizeof image);
        // A minimal program: step 1 carries the immediate 12.5 of type 0x30, and step 2 is the end
        // step 0x0101. The tests read these values back from the unit to prove that this image was
        // sent.
        image.Steps[0].Opcode = 0x0201;
        image.Steps[0].Operand1.Value = 12.5f;
        image.Steps[0].Operand1Type = 0x30;
        image.Steps[1].Opcode = 0x0101;
        return assembleError;
    }
    bool ConfirmWarnings(const STPROGRAM &) override
    {
        events << QStringLiteral("warnings");
        return warningsYes;
    }
    void Message(int n, int unit) override
    {
        // A unit number of 0 or less is left out of the note, so "m7" and "m105:3" also tell
        // whether the order named the unit.
        events << (unit > 0 ? QStringLiteral("m%1:%2").arg(n).arg(unit) : QStringLiteral("m%1").arg(n));
    }
    bool SaveComments(const QString &path) override
    {
        saved << path;
        return saveOk;
    }
    // Works because the other notes begin with "confirm", "assemble" or "warnings", none of which
    // starts with an m. A new kind of note must keep clear of that letter.
    QStringList Messages() const { return events.filter(QRegularExpression(QStringLiteral("^m"))); }
};

// Progress that cancels once a number of units has been stepped past.
struct CancelAfter : IProgress {
    // With the default cancelAt of 1000 the runs here never reach the limit, so the struct then
    // serves as a plain step counter.
    int steps = 0;
    int cancelAt = 1000;
    void StartProgress(int) override {}
    void StepProgress() override { ++steps; }
    void StartSubProgress(int) override {}
    void StepSubProgress() override {}
    void SetMessage(const QString &) override {}
    bool Cancelled() override { return steps >= cancelAt; }
};

// Unit index 0 stands for "Select", where the ticked units come from unitFlags. Those flags are
// left for the caller to set. Other numbers are padded to two digits, so 3 becomes "03", the form
// the comment file name uses too.
TTransmitOrder Order(int unitIndex, int program, const char *tool = "TOOL-A")
{
    TTransmitOrder o;
    o.toolTypeName = QString::fromLatin1(tool);
    o.unitIndex = unitIndex;
    o.programNumber = program;
    o.unitText = unitIndex == 0 ? QStringLiteral("Select") : QStringLiteral("%1").arg(unitIndex, 2, 10, QLatin1Char('0'));
    o.programText = QStringLiteral("%1").arg(program, 2, 10, QLatin1Char('0'));
    o.preTick = true;
    o.caption = QStringLiteral("Editor1");
    return o;
}

uint16_t SlotUsed(CollectionRig &rig, int unit, int n)
{
    // The used flags are consecutive words, one for each program, and n counts from 1. Program 7
    // is therefore read at kProgramUsed + 6.
    return rig.emu.Unit(unit).ReadWord('R', unitemu::addr::kProgramUsed.number + uint32_t(n - 1));
}

void SetUnitTool(CollectionRig &rig, int unit, const char *name)
{
    rig.emu.Unit(unit).WithMemory(
        [&](unitemu::UnitMemory &m) { m.SetText('R', unitemu::addr::kToolTypeName.number, name, 8); });
}

struct Rig {
    explicit Rig(std::vector<int> units) : rig(TRigOptions().Units(std::move(units)).Patient())
    {
        // The program folder is process-wide state. It has to point at the temporary folder before
        // an order builds a comment file path or a vocabulary file is looked up.
        ProgramFolder::SetPath(folder.Path());
        // The host collects the history lines in memory, and the tests read them back through
        // Logged().
        rig.comms->SetTransferHost(&host);
    }
    // Clears the shared path so that the next test does not inherit this test's folder.
    ~Rig() { ProgramFolder::SetPath(QString()); }
    TempProgramFolder folder;
    CollectionRig rig;
    TTransferHostValues host;
};
}

// Everything refused before the first frame, in the order the editor checks.
TEST(ProgramTransmit, RefusalsBeforeAnyFrame)
{
    Rig r({3});
    ASSERT_TRUE(r.rig.started);
    struct Case {
        const char *name;
        TTransmitOrder order;
        bool confirm, warningsYes;
        int assembleError;
        QStringList expect;
    };
    // Each row spoils one thing, and its event list shows how far Prepare got. The first three
    // stop before the confirmation, and an assembly error stops before the warnings are asked
    // about.
    const Case cases[] = {
        {"no tool type", Order(3, 7, ""), true, true, 0, {"m26"}},
        {"no program", Order(3, 0), true, true, 0, {"m25"}},
        {"no unit", Order(-1, 7), true, true, 0, {"m25"}},
        {"confirmation cancelled", Order(3, 7), false, true, 0, {"confirm 03 07 1"}},
        {"assembly error", Order(3, 7), true, true, 11, {"confirm 03 07 1", "assemble"}},
        {"warning answered No", Order(3, 7), true, false, 0, {"confirm 03 07 1", "assemble", "warnings"}},
    };
    for (const Case &c : cases) {
        // Starting the rig and the earlier rows may have left frames in the log. Clearing it here
        // makes the empty check below speak for this row alone.
        r.rig.emu.ClearFrameLog();
        FakePrompter p;
        p.confirm = c.confirm;
        p.warningsYes = c.warningsYes;
        p.assembleError = c.assembleError;
        TProgramTransmit t(c.order, p);
        EXPECT_FALSE(t.Prepare()) << c.name;
        EXPECT_EQ(p.events, c.expect) << c.name;
        EXPECT_TRUE(SentFrames(r.rig.emu).empty()) << c.name;
    }
    // One check after the loop covers all rows, since the host keeps its lines for the life of the
    // rig.
    EXPECT_TRUE(r.host.Logged().empty());
}

TEST(ProgramTransmit, OneUnitWritesTheSlotTheCommentFileAndOneHistoryLine)
{
    Rig r({3});
    ASSERT_TRUE(r.rig.started);
    FakePrompter p;
    TProgramTransmit t(Order(3, 7), p);
    ASSERT_TRUE(t.Prepare());
    EXPECT_EQ(ProgramToolName(t.Image()), QStringLiteral("TOOL-A")) << "the name comes back after assembly";
    TNoProgress none;
    // Prepare has only built the image. The unit's tool check, the slot write, the comment file
    // and the history line belong to this call.
    RunTransmit(t, *r.rig.comms, none);
    // The file name joins unit and program in two digits each, so unit 3 and program 7 give
    // 03-07.dpc below Program.
    EXPECT_EQ(p.saved, QStringList {r.folder.File(QStringLiteral("Program/03-07.dpc"))});
    EXPECT_EQ(p.saved, QStringList {r.folder.File(QStringLiteral("Program/03-07.dpc"))});
    EXPECT_EQ(SlotUsed(r.rig, 3, 7), 1);
    STPROGRAM back {};
    // The third argument chooses the direction: 0 reads the slot into the image, while the run
    // test passes 1 to write it. A return of 0 means success.
    ASSERT_EQ(r.rig.comms->TransferProgram(3, 7, 0, &back), 0);
    EXPECT_EQ(back.Steps[0].Opcode, 0x0201);
    EXPECT_FLOAT_EQ(back.Steps[0].Operand1.Value, 12.5f);
    EXPECT_EQ(ProgramToolName(back), QStringLiteral("TOOL-A"));
    const auto logged = r.host.Logged();
    ASSERT_EQ(logged.size(), 1u);
    // The history line takes its caption from the order, not from the prompter.
    EXPECT_EQ(logged[0].Caption, QStringLiteral("Editor1"));
    EXPECT_EQ(logged[0].Unit, 3);
    EXPECT_EQ(logged[0].Keyword, QStringLiteral("WOH_TRANSMIT"));
}

// One unit: what each failure of the unit shows, whether a history line and a comment file follow.
TEST(ProgramTransmit, OneUnitRefusalsAndFailures)
{
    struct Case {
        const char *name;
        std::function<void(CollectionRig &)> arrange;
        QStringList messages;
        // Counts attempts, not successes. A unit turned down at the tool check leaves no line,
        // while a refused slot write leaves one.
        size_t historyLines;
    };
    const Case cases[] = {
        {"no tool in the unit",
         [](CollectionRig &rig) { rig.emu.Unit(3).WriteWords('R', unitemu::addr::kToolValid.number, {0}); },
         {"m7"}, 0},
        {"tool record unreadable",
         [](CollectionRig &rig) {
             // A muted range gets no reply at all, so the read can only end by the line time-out.
             // Setting that to 50 keeps the case from waiting the normal time.
             rig.emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.muteRanges.push_back({'R', 680, 680}); });
             rig.SetLineTimeout(0, 50);
         },
         {"m105:3"}, 0},
        {"another tool type", [](CollectionRig &rig) { SetUnitTool(rig, 3, "TOOL-B"); }, {"m38:3"}, 0},
        {"slot write refused",
         [](CollectionRig &rig) {
             // Slots are 1056 words long from R700, so program 7 covers 700 + 6 * 1056 = 7036 up
             // to 8091. Refusing just this range lets the tool check pass and makes the slot write
             // itself fail.
             rig.emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.nakRanges.push_back({'R', 700 + 6 * 1056, 700 + 7 * 1056 - 1}); });
         },
         {"m6"}, 1},
    };
    for (const Case &c : cases) {
        // A new rig for each row, because faults, memory changes and history lines would otherwise
        // carry over into the next one.
        Rig r({3});
        ASSERT_TRUE(r.rig.started);
        c.arrange(r.rig);
        FakePrompter p;
        TProgramTransmit t(Order(3, 7), p);
        // Prepare succeeds in every row although the unit is already spoiled: the state of the
        // unit is first looked at in RunTransmit.
        ASSERT_TRUE(t.Prepare()) << c.name;
        TNoProgress none;
        RunTransmit(t, *r.rig.comms, none);
        EXPECT_EQ(p.Messages(), c.messages) << c.name;
        EXPECT_TRUE(p.saved.isEmpty()) << c.name << ": no comment file without a written slot";
        EXPECT_EQ(r.host.Logged().size(), c.historyLines) << c.name;
        // The used flag must stay 0 after a refused write too, or the unit would show a program in
        // a slot that was never filled.
        EXPECT_EQ(SlotUsed(r.rig, 3, 7), 0) << c.name;
    }
}

TEST(ProgramTransmit, SelectSkipsAUnitOfAnotherToolWithout83)
{
    Rig r({2, 5});
    ASSERT_TRUE(r.rig.started);
    SetUnitTool(r.rig, 5, "TOOL-B");
    TTransmitOrder o = Order(0, 4);
    // unitFlags counts from 0 while units count from 1, so these are units 2 and 5.
    o.unitFlags[1] = o.unitFlags[4] = 1;
    FakePrompter p;
    TProgramTransmit t(o, p);
    ASSERT_TRUE(t.Prepare());
    CancelAfter progress;
    RunTransmit(t, *r.rig.comms, progress);
    // A unit with another tool type is reported by its own message 38 and is not counted as a
    // failure, so the closing message 83 does not follow.
    EXPECT_EQ(p.Messages(), QStringList {QStringLiteral("m38:5")});
    EXPECT_TRUE(p.saved.isEmpty()) << "Select writes no comment files";
    EXPECT_EQ(SlotUsed(r.rig, 2, 4), 1);
    EXPECT_EQ(SlotUsed(r.rig, 5, 4), 0);
    const auto logged = r.host.Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].Unit, 2);
    // Only two units are ticked, so most of the 31 steps come from units that were passed over
    // without being ticked.
    EXPECT_EQ(progress.steps, 31) << "the refused unit does not advance the bar";
}

TEST(ProgramTransmit, SelectCountsFailedWritesInto83AndStopsAtCancel)
{
    Rig r({1, 2, 3});
    ASSERT_TRUE(r.rig.started);
    // Reads still work under this fault. Unit 2 therefore passes the tool check and fails at the
    // write, which is what counts as a failure.
    r.rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.nakAllWrites = true; });
    TTransmitOrder o = Order(0, 10);
    o.unitFlags[0] = o.unitFlags[1] = o.unitFlags[2] = 1;
    {
        // The block gives the first run its own prompter and transmit object, so the second run
        // starts with no messages and no failures.
        FakePrompter p;
        TProgramTransmit t(o, p);
        ASSERT_TRUE(t.Prepare());
        CancelAfter progress;
        RunTransmit(t, *r.rig.comms, progress);
        // Under Select a failed write does not show message 6 at once, as a single unit does. It
        // is counted, and one message 83 without a unit number closes the run.
        EXPECT_EQ(p.Messages(), QStringList {QStringLiteral("m83")});
        EXPECT_EQ(t.Failures(), 1);
        EXPECT_EQ(r.host.Logged().size(), 3u) << "a history line for every unit tried";
        EXPECT_EQ(SlotUsed(r.rig, 1, 10), 1);
        EXPECT_EQ(SlotUsed(r.rig, 3, 10), 1);
        EXPECT_EQ(SlotUsed(r.rig, 2, 10), 0);
    }
    // Cancel seen after unit 1: units 2 and up are not tried.
    r.rig.emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.nakAllWrites = false; });
    // A different program number is needed here: the flags of program 10 are already set in units
    // 1 and 3 and would prove nothing about this run.
    o.programNumber = 11;
    FakePrompter p;
    TProgramTransmit t(o, p);
    ASSERT_TRUE(t.Prepare());
    CancelAfter progress;
    // The first step of the bar turns Cancelled() true, so unit 1 is completed and the run ends
    // before unit 2.
    progress.cancelAt = 1;
    r.rig.emu.ClearFrameLog();
    RunTransmit(t, *r.rig.comms, progress);
    EXPECT_EQ(SlotUsed(r.rig, 1, 11), 1);
    EXPECT_EQ(SlotUsed(r.rig, 2, 11), 0);
    EXPECT_EQ(SlotUsed(r.rig, 3, 11), 0);
    // Unit 2 receives not even a read of its tool record, and the cancelled run shows no message.
    EXPECT_TRUE(SentFrames(r.rig.emu, 2).empty());
    EXPECT_TRUE(p.Messages().isEmpty());
}

// A cancel raised once the slot's words are going out does not cut the write short: frames,
// stamp and used flag all arrive.
TEST(ProgramTransmit, ACancelDuringTheWriteStillCompletesTheSlot)
{
    Rig r({3});
    ASSERT_TRUE(r.rig.started);
    FakePrompter p;
    TProgramTransmit t(Order(3, 9), p);
    ASSERT_TRUE(t.Prepare());
    // The predicate below searches the whole log, so an older write frame to unit 3 would raise
    // the cancel before this transfer had begun.
    r.rig.emu.ClearFrameLog();
    // Turns true with the first frame to unit 3 that starts with 'W' and stays true from then on,
    // because the log only grows during the transfer.
    auto writing = [&r] {
        for (const TSentFrame &f : SentFrames(r.rig.emu, 3))
            if (f.text[0] == 'W')
                return true;
        return false;
    };
    // The scope must be alive during the call below, since it is what brings the cancel predicate
    // into the transfer.
    TTransferScope scope(writing);
    // Calls the step for one unit directly, without RunTransmit. The result therefore shows both
    // the message number, 0 for none, and whether a write was tried.
    const TUnitTransmit u =
        TransmitToUnit(*r.rig.comms, 3, 9, t.Image(), QStringLiteral("TOOL-A"), QStringLiteral("Editor1"));
    EXPECT_EQ(u.message, 0);
    EXPECT_TRUE(u.tried);
    EXPECT_EQ(SlotUsed(r.rig, 3, 9), 1);
    // Each stamp takes two words from R47000, so program 9 has its stamp at 47000 + 2 * 8 = 47016.
    EXPECT_NE(r.rig.emu.Unit(3).ReadLong('R', 47000 + 2 * 8), 0) << "the date stamp was written";
    // Slot 9 begins at 700 + 8 * 1056 = 9148, and the opcode is the second word of a step, hence
    // 9149.
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('R', 700 + 8 * 1056 + 1), 0x0201) << "the first step's opcode";
    EXPECT_EQ(r.host.Logged().size(), 1u);
}

TEST(ProgramCheck, CollationNamesTheChangedOperandAndTheToolType)
{
    TempProgramFolder folder;
    ProgramFolder::SetPath(folder.Path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/ProgramCheck.dls"), folder.File(QStringLiteral("ProgramCheck.dls"))));
    STPROGRAM pc {};
    pc.Steps[2].Tag = 0x8005;
    pc.Steps[2].Opcode = 0x0201;
    pc.Steps[2].Operand1.Value = 12.5f;
    pc.Steps[2].Operand1Type = 0x30;
    SetProgramToolName(pc, QStringLiteral("TOOL-A"));
    STPROGRAM unit = pc;
    // Makes the two images differ in the reserved words alone, which the collation must pass over
    // without an item.
    std::memset(unit.Reserved, 0x5A, sizeof unit.Reserved);
    QStringList lines;
    EXPECT_TRUE(CollateProgram(pc, unit, lines)) << lines.join(QLatin1Char('\n')).toStdString() << " (reserved words are skipped)";

    unit.Steps[2].Operand1.Value = 12.75f;
    SetProgramToolName(unit, QStringLiteral("TOOL-B"));
    EXPECT_FALSE(CollateProgram(pc, unit, lines));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    // Items count steps from 1, so Steps[2] is named Step 3. Type 0x30 gives the immediate two
    // decimals.
    EXPECT_EQ(lines[0], QStringLiteral("\"Step 3 Operand 1\",#12.50,#12.75")) << "as the editor shows them";
    EXPECT_EQ(lines[1], QStringLiteral("\"Tool type name\",TOOL-A,TOOL-B"));

    // A symbolic operand by its name; one the vocabulary does not know keeps its code.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/code.din"), folder.File(QStringLiteral("code.din"))));
    // Starts again from the PC image, which removes the value and tool name changes made above.
    unit = pc;
    unit.Steps[2].Operand1Type = 0;
    unit.Steps[2].Operand1.Code = 0x1020;
    // This changes the PC side, and pc keeps the value from here on. The later copy of pc carries
    // it as well, so it is no difference in the tag check.
    pc.Steps[2].Operand2.Code = 0x7777;
    EXPECT_FALSE(CollateProgram(pc, unit, lines));
    EXPECT_TRUE(lines.contains(QStringLiteral("\"Step 3 Operand 1\",#12.50,load"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("\"Step 3 Operand 2\",00007777,")).size() == 1) << lines.join(QLatin1Char('\n')).toStdString();

    // A symbolic operand keeps its code in the same bits: any change shows, and tags are signed.
    unit = pc;
    unit.Steps[2].Tag = 0x0005;
    EXPECT_FALSE(CollateProgram(pc, unit, lines));
    // Exactly one line after calls that found at least two shows that CollateProgram replaces the
    // list and does not append to it.
    ASSERT_EQ(lines.size(), 1);
    // The tag 0x8005 is 32773 unsigned and is shown as a signed word: 32773 - 65536 = -32763.
    EXPECT_EQ(lines[0], QStringLiteral("\"Step 3 Tag\",-32763,5"));
    ProgramFolder::SetPath(QString());

    // Read results map to the message numbers that a transmit shows: 1 gives 7, as for a unit
    // without a tool, and 2 gives 6, as for a refused slot.
    EXPECT_EQ(CheckReadMessage(0), 0);
    EXPECT_EQ(CheckReadMessage(1), 7);
    EXPECT_EQ(CheckReadMessage(2), 6);
}

// The emulated unit runs the program in the started slot: remarks skipped, a jump taken twice,
// the tag trace gaining each step whose tag differs from the last traced one, the cycle byte set
// while running and 0 after, and the pressing at the end step.
TEST(ProgramRun, TheUnitWalksTheStartedProgram)
{
    Rig r({1});
    ASSERT_TRUE(r.rig.started);
    STPROGRAM p {};
    // Takes the step number counted from 1, which is also how the unit reports its position, so
    // the lists below can be compared directly.
    auto step = [&p](int k, uint16_t tag, uint16_t opcode, int16_t jump = 0) {
        p.Steps[k - 1].Tag = tag;
        p.Steps[k - 1].Opcode = opcode;
        p.Steps[k - 1].JumpTag = jump;
    };
    step(1, 0, 0x0201);
    step(2, 0x8000, 0x0100);        // remark
    step(3, 5, 0x0100);
    // JumpTag names a tag and not a step. Tag 5 sits on step 3, so each jump taken goes back
    // there.
    step(4, 6, 0x0400, 5);          // jump to tag 5
    step(5, 0, 0x0101);             // end
    SetProgramToolName(p, QStringLiteral("TOOL-A"));
    ASSERT_EQ(r.rig.comms->TransferProgram(1, 9, 1, &p), 0);
    unitemu::EmulatedUnit &u = r.rig.emu.Unit(1);
    u.SetState(unitemu::EmulatedUnit::State::Standby);
    // The counters add up over the life of the unit, so the run is judged by the difference from
    // this value.
    const uint64_t pressings = u.Stats().pressings;
    int detail = 0;
    ASSERT_EQ(r.rig.comms->StartProgram(1, 9, &detail), START_STARTED);
    std::vector<int> seen;
    int cycle = -1;
    // Ends at the pressing. The limit of 40 rounds turns a program that never finishes into a
    // failed expectation instead of an endless loop.
    for (int i = 0; i < 40 && u.Stats().pressings == pressings; ++i) {
        // The position packs three values: the step in the low byte, the cycle byte above it and
        // the program number from bit 16 up.
        const int pos = r.rig.comms->ReadExecutionPosition(1, false);
        ASSERT_GE(pos, 0);
        // A step is noted once however many polls see it, and only while the cycle byte is set, so
        // a step number left standing outside the run is not taken for one.
        if ((pos & 0xFF) != 0 && (seen.empty() || seen.back() != (pos & 0xFF)) && (pos >> 8 & 0xFF) != 0)
            seen.push_back(pos & 0xFF);
        if ((pos >> 8 & 0xFF) != 0)
            cycle = pos >> 8 & 0xFF;
        EXPECT_EQ(pos >> 16, 9);
        // Time in the emulator moves only by these calls. The advance has to stay short enough for
        // each step to be seen by a poll.
        r.rig.clock.Advance(20);
        r.rig.emu.Tick();
    }
    // Step 2 is missing because it is a remark. The pair 3, 4 appears three times: the jump is
    // taken twice and the third pass goes on to step 5.
    EXPECT_EQ(seen, (std::vector<int> {1, 3, 4, 3, 4, 3, 4, 5}));
    EXPECT_GT(cycle, 0);
    EXPECT_EQ(u.Stats().pressings, pressings + 1);
    EXPECT_EQ(r.rig.comms->ReadExecutionPosition(1, false) >> 8 & 0xFF, 0) << "the cycle byte is 0 after the run";
    char text[128] = {};
    const int t = r.rig.comms->ReadTraceText(1, text);
    ASSERT_GE(t, 0);
    // Steps 1 and 5 carry tag 0 and leave no entry. Steps 3 and 4 have the different tags 5 and 6,
    // so each pass adds both.
    EXPECT_EQ(TagTraceSteps(text, t & 0xFFFF), (std::vector<uint8_t> {3, 4, 3, 4, 3, 4}));
    EXPECT_EQ(u.Stats().programRuns, 1u);
    // The same eight steps as in the list above; the skipped remark is not counted as run.
    EXPECT_EQ(u.Stats().programSteps, 8u);

    // An empty step after the last executable one: no pressing, "Step error" at that step.
    step(5, 0, 0x0100);
    ASSERT_EQ(r.rig.comms->TransferProgram(1, 10, 1, &p), 0);
    // Gives the unit time to finish the first run before the next start is asked for.
    r.rig.clock.Advance(1000);
    r.rig.emu.Tick();
    ASSERT_EQ(r.rig.comms->StartProgram(1, 10, &detail), START_STARTED);
    // One long advance is enough here, as only the end state matters and not the steps on the way.
    r.rig.clock.Advance(2000);
    r.rig.emu.Tick();
    // The count still stands at the one pressing of the first run.
    EXPECT_EQ(u.Stats().pressings, pressings + 1);
    EXPECT_EQ(u.Error(), unitemu::addr::kEmptyStepError);
    EXPECT_EQ(u.ReadWord('D', 8598) & 0xFF, 5) << "the last step run";
}

// A unit's state, its clock, remote start and stop one unit at a time and all at once, the reset
// and ZERO requests, the executing step and trace, manual motor operation and the monitors,
// against the emulated unit: the words each transfer sends, what the unit then does, and every
// way a start, stop or reset can fail to reach the unit.
#include "Progress.h"
#include "TransferHost.h"
#include "TransferRig.h"
#include "Udp.h"
#include "UnitAddressMap.h"
#include "UnitStateRecords.h"
#include "VmkRecords.h"

#include <gtest/gtest.h>

#include <cstring>

using unitemu::EmulatedUnit;
using unitemu::UnitFaults;

namespace {
std::vector<std::string> Texts(const std::vector<TSentFrame> &frames)
{
    std::vector<std::string> out;
    for (const auto &f : frames)
        out.push_back(f.text);
    return out;
}

int Count(const std::vector<std::string> &texts, const std::string &text)
{
    return int(std::count(texts.begin(), texts.end(), text));
}

// The frames the all-units socket took (unit 0 in the emulator's log). Those get no answer: a
// read of a unit, which the emulator serves after them, makes sure all of them are in the log.
std::vector<TSentFrame> ToAll(CollectionRig &rig)
{
    uint16_t word = 0;
    EXPECT_TRUE(rig.comms->ReadWords(rig.cfg.units.front(), 1, 1, kRemoteEnable, &word));
    std::vector<TSentFrame> out;
    for (const auto &e : rig.emu.FrameLog()) {
        unitemu::Request r;
        if (e.outgoing || e.unit != 0 || unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) != unitemu::FrameStatus::Ok)
            continue;
        TSentFrame f;
        f.text = CollectionRig::Text(r.write ? 'W' : 'R', r.device, r.address, r.count);
        for (uint16_t i = 0; r.write && i < r.count; ++i)
            f.words.push_back(r.Word(i));
        out.push_back(f);
    }
    return out;
}

// A link whose transfers see the rig's receive records (the enabled units).
struct StateRig : CollectionRig {
    explicit StateRig(const TRigOptions &o) : CollectionRig(o)
    {
        host.Receive = receive;
        comms->SetTransferHost(&host);
    }
    TTransferHostValues host;
};

void MuteReads(EmulatedUnit &u, char device, uint32_t first, uint32_t last)
{
    u.EditFaults([=](UnitFaults &f) { f.muteRanges.push_back({device, first, last}); });
}

void NakWrites(EmulatedUnit &u, char device, uint32_t first, uint32_t last)
{
    u.EditFaults([=](UnitFaults &f) { f.nakRanges.push_back({device, first, last}); });
}
}

TEST(UnitState, StateAndRunCodesFollowTheStatusWordsInTheirOrder)
{
    CollectionRig rig(TRigOptions().Units({1, 2}));
    EmulatedUnit &u = rig.emu.Unit(1);
    struct Case {
        const char *name;
        std::function<void()> set;
        int state, run;
    };
    const Case cases[] = {
        {"running and standby", [&] { u.SetState(EmulatedUnit::State::Standby); u.SetRunning(true); }, 1, 1},
        {"alarm 5 before running", [&] { u.SetAlarm(5); }, 327682, 327682},
        {"origin return before the battery", [&] { u.SetAlarm(0); u.SetState(EmulatedUnit::State::Origin); u.SetBattery(true); }, 6, 0},
        {"battery", [&] { u.SetState(EmulatedUnit::State::Initial); u.SetBattery(true); }, 5, 0},
        {"standby", [&] { u.SetState(EmulatedUnit::State::Standby); }, 0, 0},
        {"neither", [&] { u.SetState(EmulatedUnit::State::Initial); }, 4, 0},
    };
    for (const Case &c : cases) {
        c.set();
        int program = -1;
        int32_t runWord = -1;
        EXPECT_EQ(rig.comms->ReadUnitState(1, &program), c.state) << c.name;
        EXPECT_EQ(rig.comms->ReadRunState(1, &runWord), c.run) << c.name;
        const std::vector<uint16_t> w = u.ReadWords('D', 8, 2);
        EXPECT_EQ(runWord, int32_t((uint32_t(w[1]) << 16) | w[0])) << c.name;
        EXPECT_EQ(program, u.ReadWord('D', 8598) >> 8) << c.name;   // 80-word: the run's program
    }
    u.SetState(EmulatedUnit::State::Standby);
    u.SetRunning(true);
    EXPECT_EQ(u.ReadWord('D', 1), 0xC000);   // the first case's word, as the unit showed it
    EXPECT_EQ(rig.comms->IsUnitBusy(1), 1);

    MuteReads(rig.emu.Unit(2), 'D', 1, 1);
    rig.SetLineTimeout(0, 20);      // only unit 2's muted words are asked from here on
    EXPECT_EQ(rig.comms->ReadUnitState(2, nullptr), UNIT_CODE_NO_ANSWER);
    EXPECT_EQ(rig.comms->IsUnitBusy(2), 2);
    MuteReads(rig.emu.Unit(2), 'D', 0, 0);
    EXPECT_EQ(rig.comms->ReadRunState(2, nullptr), UNIT_CODE_NO_ANSWER);
}

TEST(UnitState, StartWritesTheProgramAndWaitsForStarted)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    u.SetState(EmulatedUnit::State::Standby);
    u.EditFaults([](UnitFaults &f) { f.startedHiddenReads = 2; });
    rig.emu.ClearFrameLog();
    int detail = -1;
    EXPECT_EQ(rig.comms->StartProgram(1, 5, &detail), START_STARTED);
    EXPECT_EQ(detail, 0);
    const std::vector<TSentFrame> sent = SentFrames(rig.emu);
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0].text, "R C000118 2");
    EXPECT_EQ(sent[1].text, "W D000000 1");
    EXPECT_EQ(sent[1].words, std::vector<uint16_t>({1}));
    EXPECT_EQ(sent[2].text, "W C000118 2");
    EXPECT_EQ(sent[2].words, std::vector<uint16_t>({0, 0x0508}));
    EXPECT_EQ(sent[3].text, "W D000000 1");
    EXPECT_EQ(sent[3].words, std::vector<uint16_t>({0}));
    for (size_t i = 4; i < 7; ++i)
        EXPECT_EQ(sent[i].text, "R C000166 2");   // started on the third read
    EXPECT_EQ(rig.comms->ReadUnitState(1, nullptr), UNIT_CODE_RUNNING);
    EXPECT_EQ(u.ReadWord('D', 8598) >> 8, 5);

    // The remote inputs and outputs as they stand: both, or one of them in values[0].
    int32_t io[2] = {};
    ASSERT_TRUE(rig.comms->TransferRemoteIo(1, io, 0, 0));
    EXPECT_TRUE(io[0] & 0x80);
    EXPECT_TRUE(io[1] & 0x10);
    int32_t one[2] = {0, -1};
    ASSERT_TRUE(rig.comms->TransferRemoteIo(1, one, 0, 2));
    EXPECT_EQ(one[0], io[1]);
    EXPECT_EQ(one[1], -1);
    int32_t enable = -1;
    ASSERT_TRUE(rig.comms->TransferRemoteEnable(1, &enable, 0));
    EXPECT_EQ(enable, 0);

    // Running: the unit cannot take a start (bit 7), nothing is written.
    rig.emu.ClearFrameLog();
    EXPECT_EQ(rig.comms->StartProgram(1, 2, &detail), START_REFUSED);
    EXPECT_EQ(detail, 2);
    EXPECT_EQ(Texts(SentFrames(rig.emu)), std::vector<std::string>({"R C000118 2"}));
}

TEST(UnitState, StartNeverSeenGivesUpAfterAHundredReads)
{
    CollectionRig rig(TRigOptions().Units({1}));
    rig.emu.Unit(1).SetState(EmulatedUnit::State::Standby);
    rig.emu.Unit(1).EditFaults([](UnitFaults &f) { f.startedHiddenReads = 1000000; });
    rig.emu.ClearFrameLog();
    int detail = -1;
    EXPECT_EQ(rig.comms->StartProgram(1, 3, &detail), START_NOT_SEEN);
    EXPECT_EQ(detail, 0);
    EXPECT_EQ(Count(Texts(SentFrames(rig.emu)), "R C000166 2"), 100);
}

// Each step that can fail names itself, and once the enable was set it goes back to 0.
TEST(UnitState, StartFailuresNameTheirStepAndReleaseTheEnable)
{
    struct Case {
        const char *name;
        std::function<void(EmulatedUnit &)> fault;
        int detail;
        bool enableSet;
    };
    const Case cases[] = {
        {"inputs not read", [](EmulatedUnit &u) { MuteReads(u, 'C', 118, 119); }, 1, false},
        {"enable refused", [](EmulatedUnit &u) { NakWrites(u, 'D', 0, 0); }, 3, false},
        {"inputs refused", [](EmulatedUnit &u) { NakWrites(u, 'C', 118, 119); }, 4, true},
        {"release refused", [](EmulatedUnit &u) { u.EditFaults([](UnitFaults &f) { f.nakWritesFrom = 3; }); }, 5, true},
    };
    for (const Case &c : cases) {
        CollectionRig rig(TRigOptions().Units({1}));
        rig.emu.Unit(1).SetState(EmulatedUnit::State::Standby);
        c.fault(rig.emu.Unit(1));
        if (c.detail == 1)
            rig.SetLineTimeout(0, 20);  // the muted read is the first access, and the last

        rig.emu.ClearFrameLog();
        int detail = -1;
        EXPECT_EQ(rig.comms->StartProgram(1, 5, &detail), START_FAILED) << c.name;
        EXPECT_EQ(detail, c.detail) << c.name;
        const std::vector<TSentFrame> sent = SentFrames(rig.emu);
        ASSERT_FALSE(sent.empty()) << c.name;
        if (c.enableSet) {
            EXPECT_EQ(sent.back().text, "W D000000 1") << c.name;
            EXPECT_EQ(sent.back().words, std::vector<uint16_t>({0})) << c.name;
        }
        EXPECT_EQ(Count(Texts(sent), "R C000166 2"), 0) << c.name;
    }
}

// A program the inputs cannot carry is refused before anything is sent (it would start another).
TEST(UnitState, ProgramOutsideOneToThirtyOneIsRefusedBeforeSending)
{
    StateRig rig(TRigOptions().Units({1, 3}));
    rig.emu.ClearFrameLog();
    for (int program : {0, 32, 33, -1, 256 + 5}) {
        int detail = -1;
        EXPECT_EQ(rig.comms->StartProgram(1, program, &detail), START_FAILED) << program;
        EXPECT_EQ(detail, 0) << program;
    }
    int32_t programs[kUnitCount] = {};
    programs[0] = 2;
    programs[2] = 33;
    EXPECT_FALSE(rig.comms->StartProgramsMulti(programs, false));
    EXPECT_TRUE(rig.emu.FrameLog().empty());
}

TEST(UnitState, MultiStartReachesEveryChosenUnitThroughTheWriteToAll)
{
    StateRig rig(TRigOptions().Units({1, 2, 3}));
    for (int u : {1, 2, 3})
        rig.emu.Unit(u).SetState(EmulatedUnit::State::Standby);
    rig.emu.ClearFrameLog();
    int32_t programs[kUnitCount] = {};
    programs[0] = 2;
    programs[2] = 5;
    EXPECT_TRUE(rig.comms->StartProgramsMulti(programs, true));
    const std::vector<TSentFrame> all = ToAll(rig);
    const std::vector<std::string> texts = Texts(all);
    EXPECT_EQ(Count(texts, "W D000000 1"), 6);   // enable on three times, off three times
    EXPECT_EQ(Count(texts, "W D000018 34"), 3);
    for (const TSentFrame &f : all) {
        if (f.text != "W D000018 34")
            continue;
        EXPECT_EQ(f.words[0], 0x0208);
        EXPECT_EQ(f.words[1], 0);
        EXPECT_EQ(f.words[2], 0x0508);
        EXPECT_EQ(f.words[32], 0);
        EXPECT_EQ(f.words[33], 1);
    }
    EXPECT_EQ(all.back().words, std::vector<uint16_t>({0}));
    EXPECT_EQ(rig.comms->ReadUnitState(1, nullptr), UNIT_CODE_RUNNING);
    EXPECT_EQ(rig.comms->ReadUnitState(3, nullptr), UNIT_CODE_RUNNING);
    EXPECT_EQ(rig.comms->ReadUnitState(2, nullptr), UNIT_CODE_STANDBY);
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('D', 8598) >> 8, 5);

    // The multi-stop stops them.
    int32_t chosen[kUnitCount] = {};
    chosen[0] = chosen[2] = 1;
    rig.emu.ClearFrameLog();
    EXPECT_TRUE(rig.comms->StopProgramsMulti(chosen));
    EXPECT_EQ(Count(Texts(ToAll(rig)), "W D000018 34"), 3);
    EXPECT_NE(rig.comms->ReadUnitState(1, nullptr), UNIT_CODE_RUNNING);
    EXPECT_NE(rig.comms->ReadUnitState(3, nullptr), UNIT_CODE_RUNNING);

    // With the check, a start no unit took is a failure.
    for (int u : {1, 3})
        rig.emu.Unit(u).EditFaults([](UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);      // only the silent units are asked from here on
    EXPECT_FALSE(rig.comms->StartProgramsMulti(programs, true));
}

// The socket may send to all units for that one datagram only.
TEST(UnitState, WriteToAllGetsTheBroadcastPermissionForItsSendOnly)
{
    LoopbackNet net;
    TUdp udp;
    udp.SetBindAddress(net.Pc());
    ASSERT_TRUE(udp.Open(5001));
    const uint8_t bytes[4] = {1, 2, 3, 4};
    const std::string all = net.Net().substr(0, net.Net().rfind('.')) + ".255.255";   // 127.<t>.255.255
    EXPECT_FALSE(udp.BroadcastAllowed());
    EXPECT_TRUE(udp.Send(all.c_str(), bytes, 4, true));
    EXPECT_FALSE(udp.BroadcastAllowed());
    EXPECT_TRUE(udp.Send(net.Unit(1).c_str(), bytes, 4));
    EXPECT_FALSE(udp.BroadcastAllowed());
}

TEST(UnitState, StopReportsWhetherItReachedTheUnit)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Lines({0, 1}).LineTimeoutMs(1, 20));
    EmulatedUnit &u = rig.emu.Unit(1);
    u.SetState(EmulatedUnit::State::Standby);
    ASSERT_EQ(rig.comms->StartProgram(1, 2, nullptr), START_STARTED);
    EXPECT_TRUE(rig.comms->SendStopRequest(1));
    EXPECT_NE(rig.comms->ReadUnitState(1, nullptr), UNIT_CODE_RUNNING);
    EXPECT_EQ(u.ReadWord('D', 0), 0);

    rig.emu.Unit(2).EditFaults([](UnitFaults &f) { f.offline = true; });
    EXPECT_FALSE(rig.comms->SendStopRequest(2));

    // A refused stop input still releases the enable.
    NakWrites(u, 'C', 118, 119);
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->SendStopRequest(1));
    const std::vector<TSentFrame> sent = SentFrames(rig.emu);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().text, "W D000000 1");
    EXPECT_EQ(sent.back().words, std::vector<uint16_t>({0}));
}

TEST(UnitState, ResetToEveryEnabledUnitFailsWhenOneWasNotReached)
{
    // Unit 2, the one that goes silent, on a line of its own with a short answer window.
    StateRig rig(TRigOptions().Units({1, 2, 3}).Lines({0, 1, 0}).LineTimeoutMs(1, 20));
    for (int u : {1, 2, 3})
        rig.emu.Unit(u).SetAlarm(5);
    rig.emu.Unit(2).EditFaults([](UnitFaults &f) { f.offline = true; });
    EXPECT_FALSE(rig.comms->SendResetRequest(255, 2));
    EXPECT_EQ(rig.emu.Unit(1).Error(), 0);
    EXPECT_EQ(rig.emu.Unit(3).Error(), 0);
    rig.emu.Unit(2).EditFaults([](UnitFaults &f) { f.offline = false; });
    rig.SetLineTimeout(1, kAnswerWindowMs);
    EXPECT_TRUE(rig.comms->SendResetRequest(255, 2));
    EXPECT_EQ(rig.emu.Unit(2).Error(), 0);

    // The broadcast reset: three writes to all units.
    rig.emu.Unit(1).SetAlarm(7);
    rig.emu.ClearFrameLog();
    EXPECT_TRUE(rig.comms->BroadcastResetRequest(2));
    EXPECT_EQ(Count(Texts(ToAll(rig)), "W C000017 1"), 3);
    EXPECT_EQ(rig.emu.Unit(1).Error(), 0);

    // The pulse reset clears an amplifier alarm.
    rig.emu.Unit(3).SetAlarm(38, 0x32);
    EXPECT_TRUE(rig.comms->SendPulseReset(3));
    EXPECT_EQ(rig.emu.Unit(3).Error(), 0);
}

TEST(UnitState, ZeroCommandsAndSettingsWriteTheirCodes)
{
    CollectionRig rig(TRigOptions().Units({1}));
    struct Case {
        int value, zeroSwitch;
        bool ok;
        const char *word;
        uint16_t written;
    };
    const Case cases[] = {
        {1, 1, true, "W C000467 1", 1}, {0, 1, true, "W C000467 1", 2}, {2, 1, true, "W C000467 1", 0},
        {3, 1, true, "W C000467 1", 0}, {4, 1, false, "", 0},           {-1, 1, false, "", 0},
        {250, 0, true, "W C000466 1", 250}, {1, 2, false, "", 0},
    };
    for (const Case &c : cases) {
        rig.emu.ClearFrameLog();
        EXPECT_EQ(rig.comms->WriteZeroSetting(1, c.value, c.zeroSwitch), c.ok) << c.value << "," << c.zeroSwitch;
        const std::vector<TSentFrame> sent = SentFrames(rig.emu);
        if (!c.ok) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].text, c.word);
        EXPECT_EQ(sent[0].words[0], c.written);
    }
    rig.emu.ClearFrameLog();
    EXPECT_TRUE(rig.comms->SendZeroCommand(1, 0));
    std::vector<TSentFrame> sent = SentFrames(rig.emu);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].words[0], 1);
    EXPECT_EQ(sent[1].words[0], 2);
    EXPECT_FALSE(rig.comms->SendZeroCommand(1, 4));

    // ZERO on with its switch code makes the pressings carry the setting value; off ends it.
    EmulatedUnit &u = rig.emu.Unit(1);
    auto newestZero = [&] {
        VMKNUME records[1] {};
        TNoProgress progress;
        EXPECT_EQ(rig.comms->UploadNumericHistory(progress, 1, records, 1, 1), 1);
        return records[0].ZeroValue;
    };
    u.Press({});
    EXPECT_FLOAT_EQ(newestZero(), 0.0f);
    ASSERT_TRUE(rig.comms->WriteZeroSetting(1, 250, 0));
    ASSERT_TRUE(rig.comms->WriteZeroSetting(1, 1, 1));
    ASSERT_TRUE(rig.comms->SendZeroCommand(1, 1));
    EXPECT_TRUE(u.ZeroOn());
    u.Press({});
    EXPECT_FLOAT_EQ(newestZero(), 2.5f);
    u.Press({});
    EXPECT_FLOAT_EQ(newestZero(), 2.5f);
    ASSERT_TRUE(rig.comms->SendZeroCommand(1, 3));
    ASSERT_TRUE(rig.comms->WriteZeroSetting(1, 0, 1));
    EXPECT_FALSE(u.ZeroOn());
    u.Press({});
    EXPECT_FLOAT_EQ(newestZero(), 0.0f);
}

TEST(UnitState, ClockRoundTripsAtEveryHour)
{
    CollectionRig rig(TRigOptions().Units({1}));
    for (const char *text : {"2026-03-04T00:17:09", "2026-03-04T12:05:59", "2026-12-31T13:45:00"}) {
        QDateTime set = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
        ASSERT_TRUE(rig.comms->TransferClock(1, &set, 1)) << text;
        QDateTime read;
        ASSERT_TRUE(rig.comms->TransferClock(1, &read, 0)) << text;
        EXPECT_EQ(read.toString(Qt::ISODate).toStdString(), text);
    }
    QDateTime outside = QDateTime::fromString(QStringLiteral("2101-01-01T00:00:00"), Qt::ISODate);
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->TransferClock(1, &outside, 1));
    EXPECT_TRUE(rig.emu.FrameLog().empty());
}

TEST(UnitState, ExecutionPositionAndTraceText)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    ASSERT_TRUE(u.WriteWords('D', 8598, {0x0312, 0x0001}));
    EXPECT_EQ(rig.comms->ReadExecutionPosition(1, false), 196882);
    EXPECT_EQ(rig.comms->ReadExecutionPosition(1, true), 0);
    EXPECT_EQ(u.ReadWords('D', 8598, 2), std::vector<uint16_t>({0, 0}));

    // 128 characters without a zero: all of them, no terminator added.
    std::vector<uint16_t> words(64);
    for (size_t i = 0; i < 64; ++i)
        words[i] = uint16_t(('A' + i % 26) << 8 | ('a' + i % 26));
    ASSERT_TRUE(u.WriteWords('D', 9000, words));
    // The program traced: on an 80-word unit the high byte of D008598 (D000010 is its version),
    // on a 60-word unit D000010.
    ASSERT_TRUE(u.WriteWords('D', 10, {7}));
    ASSERT_TRUE(u.WriteWords('D', 8598, {0x0904}));
    // ReadUnitState reports the same program as the trace, so the status monitor's " (Prg:n)"
    // never shows an 80-word unit's version as a program.
    char text[129];
    std::memset(text, 'x', sizeof text);
    int program = -1;
    EXPECT_EQ(rig.comms->ReadTraceText(1, text), (9 << 16) | 128);
    EXPECT_NE(rig.comms->ReadUnitState(1, &program), UNIT_CODE_NO_ANSWER);
    EXPECT_EQ(program, 9);
    TTransferHostValues sixty;
    sixty.Receive.Records[0].Version = RESULT_LAYOUT_60;
    rig.comms->SetTransferHost(&sixty);
    EXPECT_EQ(rig.comms->ReadTraceText(1, text), (7 << 16) | 128);
    EXPECT_NE(rig.comms->ReadUnitState(1, &program), UNIT_CODE_NO_ANSWER);
    EXPECT_EQ(program, 7);
    rig.comms->SetTransferHost(nullptr);
    // An 80-word unit that leaves the position unanswered reports no answer, not a stale program.
    MuteReads(u, 'D', 8598, 8598);
    rig.SetLineTimeout(0, 20);
    program = -1;
    EXPECT_EQ(rig.comms->ReadUnitState(1, &program), UNIT_CODE_NO_ANSWER);
    EXPECT_NE(rig.comms->ReadUnitState(1, nullptr), UNIT_CODE_NO_ANSWER);
    u.EditFaults([](UnitFaults &f) { f.muteRanges.clear(); });
    rig.SetLineTimeout(0, kAnswerWindowMs);
    EXPECT_EQ(text[0], 'A');
    EXPECT_EQ(text[1], 'a');
    EXPECT_EQ(text[127], 'l');
    EXPECT_EQ(text[128], 'x');
    words[5] = uint16_t('Q' << 8);   // a zero byte after 11 characters
    ASSERT_TRUE(u.WriteWords('D', 9000, words));
    EXPECT_EQ(rig.comms->ReadTraceText(1, text) & 0xFFFF, 11);

    // During a run the unit walks through the steps with the trace on and writes the text.
    u.SetState(EmulatedUnit::State::Standby);
    ASSERT_EQ(rig.comms->StartProgram(1, 2, nullptr), START_STARTED);
    const int position = rig.comms->ReadExecutionPosition(1, false);
    EXPECT_EQ(position >> 16, 2);
    EXPECT_EQ((position >> 8) & 0xFF, 1);   // tracing
    EXPECT_GE(position & 0xFF, 1);
    EXPECT_GT(rig.comms->ReadTraceText(1, text) & 0xFFFF, 0);
    EXPECT_EQ(std::string(text, 3), "P02");
}

TEST(UnitState, MotorPositioningEndsAtItsTargetInTheAdMonitor)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    u.SetMotorPosition(1000);
    STMOTOROPERATION op {};
    op.SpeedInstruction = 600.0f;   // rpm: 100,000 pulses a second at 10,000 a turn
    op.TargetPosition = 51000;
    op.SpeedLimit = 1000.0f;
    op.TorqueLimit = 50.0f;
    op.Acceleration = 3;
    op.OperationMode = 3;
    op.Command = 1;
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->WriteMotorOperation(1, op));
    const std::vector<TSentFrame> sent = SentFrames(rig.emu);
    ASSERT_EQ(Texts(sent), std::vector<std::string>({"W D008557 1", "W D008561 2", "W C000310 15"}));
    EXPECT_EQ(sent[1].words, std::vector<uint16_t>({3, 3}));
    EXPECT_EQ(sent[2].words, std::vector<uint16_t>({600, 0, 0, 51000, 0, 0, 1000, 0, 50, 0, 0, 0, 3, 3, 1}));

    STADMONITOR ad {};
    rig.clock.Advance(100);   // half way
    ASSERT_TRUE(rig.comms->ReadAdMonitor(1, &ad));
    EXPECT_GT(ad.Position, 1000);
    EXPECT_LT(ad.Position, 51000);
    EXPECT_FLOAT_EQ(ad.MotorSpeed, 600.0f);
    rig.clock.Advance(1000);
    ASSERT_TRUE(rig.comms->ReadAdMonitor(1, &ad));
    EXPECT_EQ(ad.Position, 51000);
    EXPECT_FLOAT_EQ(ad.MotorSpeed, 0.0f);

    // Relative positioning starts where the motor stands.
    op.Relative = 1;
    op.TargetPosition = -2000;
    ASSERT_TRUE(rig.comms->WriteMotorOperation(1, op));
    rig.clock.Advance(1000);
    ASSERT_TRUE(rig.comms->ReadAdMonitor(1, &ad));
    EXPECT_EQ(ad.Position, 49000);

    // Speed and JOG runs until mode 0.
    op.OperationMode = 4;
    op.SpeedInstruction = -60.0f;
    op.Command = 4;
    ASSERT_TRUE(rig.comms->WriteMotorOperation(1, op));
    rig.clock.Advance(1000);
    ASSERT_TRUE(rig.comms->ReadAdMonitor(1, &ad));
    EXPECT_EQ(ad.Position, 39000);
    op.OperationMode = 0;
    op.Command = 5;
    ASSERT_TRUE(rig.comms->WriteMotorOperation(1, op));
    rig.clock.Advance(1000);
    ASSERT_TRUE(rig.comms->ReadAdMonitor(1, &ad));
    EXPECT_EQ(ad.Position, 39000);
    EXPECT_EQ(u.MotorMode(), 0);

    // A speed the unit's 16.16 word cannot hold is refused before anything is sent.
    op.SpeedInstruction = 40000.0f;
    rig.emu.ClearFrameLog();
    EXPECT_FALSE(rig.comms->WriteMotorOperation(1, op));
    EXPECT_TRUE(rig.emu.FrameLog().empty());
}

TEST(UnitState, MotionMonitorWorksOutSpeedAndStrokeFromTheToolWords)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    // Gear 2.000, lead 5.00 mm, 10,000 pulses a turn; the motor at 40,000 pulses turning 1,200 rpm.
    ASSERT_TRUE(u.WriteWords('R', 202, {0, 2000}));
    ASSERT_TRUE(u.WriteWords('R', 207, {500}));
    ASSERT_TRUE(u.WriteWords('R', 246, {0, 10000}));
    u.SetState(EmulatedUnit::State::Standby);
    u.SetMotorPosition(40000);
    u.EditMonitor([](EmulatedUnit::MonitorValues &m) { m.thermal = 12; });
    STMOTIONMONITOR m {};
    ASSERT_TRUE(rig.comms->ReadMotionMonitor(1, &m, false));
    EXPECT_EQ(m.Monitor.Position, 40000);
    EXPECT_FLOAT_EQ(m.Stroke, 40000.0f / 2.0f / 10000.0f * 5.0f);
    EXPECT_FLOAT_EQ(m.Speed, 0.0f);
    EXPECT_FLOAT_EQ(m.ThermalCounter, 12.0f);
    EXPECT_EQ(m.State, UNIT_CODE_STANDBY);

    // Without a pulse count the stroke cannot be worked out: 0, the rest still read.
    ASSERT_TRUE(u.WriteWords('R', 246, {0, 0}));
    ASSERT_TRUE(rig.comms->ReadMotionMonitor(1, &m, false));
    EXPECT_EQ(m.Stroke, 0.0f);
    EXPECT_EQ(m.Monitor.Position, 40000);

    // An alarm goes into state and error.
    u.SetAlarm(16, 3);
    ASSERT_TRUE(rig.comms->ReadMotionMonitor(1, &m, false));
    EXPECT_EQ(m.State, UNIT_CODE_ALARM);
    EXPECT_EQ(m.Error, 16);

    // Tool mode: the tool record's values.
    STMOTIONMONITOR t {};
    ASSERT_TRUE(rig.comms->ReadMotionMonitor(1, &t, true));
    EXPECT_EQ(std::string(t.ToolTypeName, 6), "TOOL-A");
    EXPECT_FLOAT_EQ(t.MotorValue1, 3000.0f);
    EXPECT_FLOAT_EQ(t.MaximumSpeed, 5.0f * 3000.0f / (2.0f * 60.0f));

    // No answer: false.
    u.EditFaults([](UnitFaults &f) { f.offline = true; });
    rig.SetLineTimeout(0, 20);      // only the silent unit is asked from here on
    EXPECT_FALSE(rig.comms->ReadMotionMonitor(1, &m, false));
}

TEST(UnitState, OriginSensorStrokeMonitorSwitchesAndJog)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    u.SetMotorPosition(12500);   // 1.25 turns: 90 degrees past a turn
    u.EditMonitor([](EmulatedUnit::MonitorValues &m) { m.originDistance = 2500; m.sensorState = 1; });
    int32_t values[3] = {};
    ASSERT_TRUE(rig.comms->TransferOriginSensor(1, values, 0));
    EXPECT_EQ(values[0], 90);
    EXPECT_EQ(values[1], 900);
    EXPECT_EQ(values[2], 1);
    values[0] = 5;
    ASSERT_TRUE(rig.comms->TransferOriginSensor(1, values, 2));
    EXPECT_EQ(u.ReadWord('D', 8578), 5);
    ASSERT_TRUE(u.WriteWords('R', 246, {0, 0}));
    values[0] = values[1] = 77;
    EXPECT_FALSE(rig.comms->TransferOriginSensor(1, values, 0));
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);

    float stroke[5] = {};
    ASSERT_TRUE(u.WriteWords('R', 47100, {0, 12345}));
    ASSERT_TRUE(rig.comms->ReadStrokeMonitor(1, stroke, 0));
    EXPECT_FLOAT_EQ(stroke[0], 123.45f);
    ASSERT_TRUE(rig.comms->ReadStrokeMonitor(1, stroke, 1));
    int32_t position = 0;
    std::memcpy(&position, &stroke[2], sizeof position);
    EXPECT_EQ(position, 12500);

    u.SetSwitch(-3);
    int32_t switches[3] = {};
    ASSERT_TRUE(rig.comms->ReadRotarySwitches(1, switches));
    EXPECT_EQ(switches[0], 0);
    EXPECT_EQ(switches[1], 1);
    EXPECT_EQ(switches[2], -3);

    STJOGSETTING jog {};
    ASSERT_TRUE(rig.comms->TransferJogSpeeds(1, &jog, 0));
    EXPECT_EQ(jog.Speeds[3], 5000);
    EXPECT_EQ(std::string(jog.ToolTypeName), "TOOL-A");
    EXPECT_FLOAT_EQ(jog.SpeedLimit, 100.0f);
    jog.Speeds[0] = 15;
    jog.Thrust = 70;
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->TransferJogSpeeds(1, &jog, 1));
    EXPECT_EQ(Texts(SentFrames(rig.emu)), std::vector<std::string>({"W R047128 4", "W R000690 1"}));
    EXPECT_EQ(u.ReadWord('R', 47128), 15);

    int32_t brake = 2;
    ASSERT_TRUE(rig.comms->TransferBrakeMode(1, &brake, 1));
    brake = 0;
    ASSERT_TRUE(rig.comms->TransferBrakeMode(1, &brake, 0));
    EXPECT_EQ(brake, 2);
}

TEST(UnitState, OriginReturnOnAndOff)
{
    CollectionRig rig(TRigOptions().Units({1}));
    EmulatedUnit &u = rig.emu.Unit(1);
    u.SetState(EmulatedUnit::State::Standby);
    ASSERT_TRUE(rig.comms->SwitchOriginReturn(1, true));
    EXPECT_EQ(rig.comms->ReadUnitState(1, nullptr), UNIT_CODE_ORIGIN);
    EXPECT_EQ(u.ReadWord('D', 0), 0);
    rig.emu.ClearFrameLog();
    ASSERT_TRUE(rig.comms->SwitchOriginReturn(1, true));   // already returning: nothing written
    EXPECT_EQ(Texts(SentFrames(rig.emu)), std::vector<std::string>({"R D000001 12"}));
    ASSERT_TRUE(rig.comms->SwitchOriginReturn(1, false));
    EXPECT_NE(rig.comms->ReadUnitState(1, nullptr), UNIT_CODE_ORIGIN);
    EXPECT_EQ(u.Stats().originStops, 1u);
}

// The manual run engines on a simulated unit and clock: a sequence of programs repeated on one
// unit (its timeline, stops, pause, NG, unanswered polls, refused starts), and program sets on
// many units (the set timeline, NG policies, intervals, emergency).
#include "ProgramRuns.h"
#include "UnitStateRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {
// A unit that runs each started program for runMs and then stands idle, with its D000008/9 bits.
struct TSimUnit {
    int runMs = 1000;
    // Before the first start, -1 makes the unit idle from time 0 on.
    int64_t runUntil = -1;
    int32_t word = 0;           // D000009 << 16 | D000008 (bit 6: NG of the last run)
    bool answers = true;
    int startResult = START_STARTED, startDetail = 0;
    // Accepted starts as time and program. A start refused by range or by startResult is not
    // entered, so the tests can compare this list with what really ran.
    std::vector<std::pair<int64_t, int>> starts;
    int State(int64_t now) const
    {
        if (!answers)
            return UNIT_CODE_NO_ANSWER;
        // The end is exclusive: a 1000 ms run started at 0 reads running at 900 and idle at the
        // poll of 1000.
        return now < runUntil ? UNIT_CODE_RUNNING : UNIT_CODE_STANDBY;
    }
    int Start(int program, int64_t now, int *detail)
    {
        *detail = startDetail;
        // Checked ahead of startResult, so program 0 from an empty step fails even on a unit set
        // to accept starts. The detail is then 0, whatever startDetail says.
        if (program < 1 || program > 31) {         // as the link refuses it, before sending
            *detail = 0;
            return START_FAILED;
        }
        if (startResult != START_STARTED)
            return startResult;
        starts.emplace_back(now, program);
        runUntil = now + runMs;
        return START_STARTED;
    }
};

// Polls every 100 ms as Timer1 does, until the sequence stops or `until`.
struct TSeqRun {
    TSequenceEngine e;
    TSimUnit unit;
    int64_t now = 0;
    std::vector<int> statuses;      // each change
    TSequenceStep last;
    // One poll per 100 ms, the poll at `until` included: Run(300) polls at 0, 100, 200 and 300 and
    // leaves now at 400. When the engine ends the polling itself, now stays at the time of that
    // last poll, which the tests read as the moment of the stop.
    void Run(int64_t until)
    {
        while (e.Polling() && now <= until) {
            TSequenceStep s = e.OnRunState(unit.State(now), unit.word, now);
            // Negative means that nothing is to be started; 0 still counts as a request. The
            // answer to the start replaces the poll's step, so keepPolling and `last` then reflect
            // how the start went.
            if (s.startProgram >= 0) {
                int detail = 0;
                const int r = unit.Start(s.startProgram, now, &detail);
                s = e.OnStartResult(r, detail);
            }
            // Taken after a start has been answered, and only when it differs from the previous
            // entry. Two starts in a row without another status between them leave a single
            // SEQ_START.
            if (statuses.empty() || statuses.back() != e.Status())
                statuses.push_back(e.Status());
            last = s;
            if (!s.keepPolling)
                break;
            now += 100;
        }
    }
    bool Start(const QStringList &programs, const QStringList &intervals, const QString &cycles)
    {
        return e.Start(programs, intervals, cycles);
    }
};
}

// Start takes programs, intervals in seconds and the cycle count as the texts of the grid. An
// interval belongs to the step it follows, and the one after the last step separates two cycles.
TEST(SequenceEngine, RunsTheStepsWithTheirIntervalsForTheCycles)
{
    TSeqRun r;
    ASSERT_TRUE(r.Start({"5", "7"}, {"2", "0"}, "3"));
    r.Run(60000);
    // Program 5 runs 0 to 1000 and its 2 s lead to 3000. Program 7 is seen idle at 4000, and its
    // zero interval still costs one poll, so the next cycle begins at 4100 and not at 4000.
    const std::vector<std::pair<int64_t, int>> expect = {{0, 5},    {3000, 7}, {4100, 5},
                                                         {7100, 7}, {8200, 5}, {11200, 7}};
    EXPECT_EQ(r.unit.starts, expect);
    EXPECT_FALSE(r.e.Polling());
    EXPECT_EQ(r.e.Status(), SEQ_NONE);
    // The last run starts at 11200 and is seen idle at 12200; its zero interval puts the stop one
    // poll later, at 12300.
    EXPECT_EQ(r.now, 12300);                     // stopped at the first idle poll after the last run
    // The texts keep the last position after the stop instead of being cleared.
    EXPECT_EQ(r.e.CycleText(), QStringLiteral("3"));
    EXPECT_EQ(r.e.StepText(), QStringLiteral("2"));
    EXPECT_EQ(r.e.ProgramText(), QStringLiteral("07"));
    // The second SEQ_WAITING follows program 7, so a zero interval shows the waiting status too,
    // for one poll. Later cycles repeat the pattern and are not compared.
    const std::vector<int> seen = {SEQ_START, SEQ_EXECUTION, SEQ_WAITING, SEQ_START, SEQ_EXECUTION, SEQ_WAITING};
    EXPECT_EQ(std::vector<int>(r.statuses.begin(), r.statuses.begin() + 6), seen);
}

TEST(SequenceEngine, StepsAndCyclesFromTheGrid)
{
    struct Case {
        QStringList programs;
        QString cycles;
        std::vector<int> started;
    };
    const Case cases[] = {
        {{"5", "7", "", "9"}, "1", {5, 7}},     // the first empty cell ends the list
        {{"5", "7"}, "", {5}},                  // no cycle count: the first step once
        {{"", "7"}, "2", {}},                   // no step: program 0 is asked for, and refused
    };
    for (const Case &c : cases) {
        TSeqRun r;
        // The result of Start is left unchecked because the list without a first step is run here
        // as well.
        r.Start(c.programs, {"0", "0", "0", "0"}, c.cycles);
        r.Run(60000);
        std::vector<int> started;
        for (const auto &s : r.unit.starts)
            started.push_back(s.second);
        EXPECT_EQ(started, c.started) << c.programs.join(',').toStdString();
        EXPECT_FALSE(r.e.Polling());
        // -1 stands for no start error. The empty first step gives 0, the detail with which the
        // simulated unit refuses program 0, so 0 is a reported error and must not be read as none.
        EXPECT_EQ(r.last.startErrorDetail, c.started.empty() ? 0 : -1);
    }
}

// The interval hangs on having seen the unit running. A 50 ms run falls between the polls at 0 and
// 100, so the poll at 100 finds an idle unit and starts program 7 at once, despite the 3 s
// interval.
TEST(SequenceEngine, ARunNoPollSeesGoesStraightOn)
{
    TSeqRun r;
    r.unit.runMs = 50;
    r.Start({"5", "7"}, {"3", "3"}, "1");
    r.Run(60000);
    const std::vector<std::pair<int64_t, int>> expect = {{0, 5}, {100, 7}};
    EXPECT_EQ(r.unit.starts, expect);            // no interval, no NG test
    EXPECT_EQ(std::count(r.statuses.begin(), r.statuses.end(), SEQ_WAITING), 0);
}

TEST(SequenceEngine, StopFinishesTheCyclePauseStopsAtOnce)
{
    TSeqRun r;
    r.Start({"5", "7"}, {"0", "0"}, "10");
    r.Run(0);                                    // 5 started
    // False means that the sequence is still going: the running cycle is to be completed, here
    // with program 7, and the other nine are dropped.
    EXPECT_FALSE(r.e.Stop());
    r.now += 100;
    r.Run(60000);
    ASSERT_EQ(r.unit.starts.size(), 2u);         // the cycle's 7 still ran
    EXPECT_FALSE(r.e.Polling());

    TSeqRun p;
    p.Start({"5", "7"}, {"0", "0"}, "10");
    p.Run(0);
    // Set while program 5 is still running. Stop then returns true, ends the polling without
    // waiting for the cycle and clears the pause as well.
    p.e.SetPause(true);
    EXPECT_TRUE(p.e.Stop());
    EXPECT_FALSE(p.e.Polling());
    EXPECT_FALSE(p.e.Paused());
}

// A pause set during a run lets that run finish. The interval is counted from the release, not
// from the run's end, so time spent in the pause does not shorten it.
TEST(SequenceEngine, PauseReleaseRestartsTheEndedRunsInterval)
{
    TSeqRun r;
    r.Start({"5", "7"}, {"2", "0"}, "1");
    r.Run(500);
    r.e.SetPause(true);
    r.now += 100;
    r.Run(60000);                                 // the run's end: paused, no interval yet
    EXPECT_EQ(r.e.Status(), SEQ_PAUSE);
    EXPECT_FALSE(r.e.Polling());
    // Polling ended at 1000, where the run was seen idle. The release comes 5 s later, at 6000,
    // well past the 2 s interval; counted from the run's end, program 7 would start at once
    // instead of at 8000.
    const int64_t released = r.now + 5000;
    r.now = released;
    ASSERT_TRUE(r.e.SetPause(false));
    r.Run(60000);
    ASSERT_EQ(r.unit.starts.size(), 2u);
    EXPECT_EQ(r.unit.starts[1].first, released + 2000);
}

TEST(SequenceEngine, NgUnderEachSetting)
{
    struct Case {
        int ng;
        QString sound;
        bool stops, sounds;
    };
    const Case cases[] = {
        {0, "a.wav", false, false}, {1, "a.wav", true, false}, {2, "a.wav", true, true}, {2, "", true, false},
    };
    for (const Case &c : cases) {
        TSeqRun r;
        r.e.NGProcessing = c.ng;
        r.e.SoundFile = c.sound;
        // Bit 6 is set before the first start too, and program 5 is still started in all four
        // cases: the bit is judged after a run, not ahead of one.
        r.unit.word = 0x40;                       // every run ends NG
        r.Start({"5"}, {"0"}, "2");
        r.Run(60000);
        // With setting 0 both cycles run and the status ends at SEQ_NONE. Settings 1 and 2 stop
        // after the first run; 2 asks for the sound as well, unless no file is named.
        EXPECT_EQ(r.unit.starts.size(), c.stops ? 1u : 2u) << c.ng;
        EXPECT_EQ(r.e.Status(), c.stops ? SEQ_NG_STOP : SEQ_NONE) << c.ng;
        EXPECT_EQ(r.last.sound, c.sounds) << c.ng << c.sound.toStdString();
    }
}

TEST(SequenceEngine, FailuresStopPolling)
{
    {
        TSeqRun r;                                // 3 unanswered polls tolerated, the 4th is an error
        r.Start({"5"}, {"0"}, "5");
        r.Run(300);
        r.unit.answers = false;
        const int64_t from = r.now;
        r.Run(60000);
        EXPECT_EQ(r.e.Status(), SEQ_ERROR);
        // Run(300) leaves the clock at 400. The polls at 400, 500 and 600 go unanswered without
        // effect and the one at 700 ends it, 300 ms after the first silent poll.
        EXPECT_EQ(r.now - from, 300);
    }
    {
        TSeqRun r;                                // the unit's stop request
        r.Start({"5"}, {"0"}, "5");
        r.Run(300);
        // Bit 0 of D000009, which sits in the upper half of the word. It is set while program 5
        // runs, and no further cycle is started.
        r.unit.word = 1 << 16;
        r.Run(60000);
        EXPECT_FALSE(r.e.Polling());
        EXPECT_EQ(r.unit.starts.size(), 1u);
    }
    {
        TSeqRun r;                                // an alarm: its code and the sound
        r.Start({"5"}, {"0"}, "5");
        // Fed by hand because the simulated unit has no alarm state. The alarm code travels in the
        // upper 16 bits of the state, above UNIT_CODE_ALARM, and the fifth status text is its
        // format: 0x1A2 becomes 01A2.
        TSequenceStep s = r.e.OnRunState((0x1A2 << 16) | UNIT_CODE_ALARM, 0, 0);
        EXPECT_TRUE(s.sound);
        EXPECT_EQ(r.e.StatusText({"", "", "", "", "Alarm (%4.4X)"}), QStringLiteral("Alarm (01A2)"));
    }
    struct Case {
        int result, detail;
        bool message;
        int status, boxDetail;
    };
    // A start that fails ends the polling in all three cases. A failed start passes its detail 4
    // on; a start not seen has a status of its own and no detail; with StartErrorMessage off, a
    // refusal gives -1 although the unit returned 2.
    const Case starts[] = {
        {START_NOT_SEEN, 0, true, SEQ_NOT_STARTED, -1},
        {START_FAILED, 4, true, SEQ_START, 4},
        {START_REFUSED, 2, false, SEQ_START, -1},
    };
    for (const Case &c : starts) {
        TSeqRun r;
        r.e.StartErrorMessage = c.message;
        r.unit.startResult = c.result;
        r.unit.startDetail = c.detail;
        r.Start({"5"}, {"0"}, "5");
        r.Run(60000);
        EXPECT_FALSE(r.e.Polling());
        EXPECT_EQ(r.e.Status(), c.status) << c.result;
        EXPECT_EQ(r.last.startErrorDetail, c.boxDetail) << c.result;
    }
}

// ---------------------------------------------------------------- program sets

namespace {
struct TSetRun {
    TSetEngine e;
    std::map<int, int64_t> runUntil;
    std::map<int, int32_t> words;        // D000008 of a unit after its run
    int runMs = 1000;
    int64_t now = 0;
    // Time and programs of each sent start; index 0 is unit 1, and 0 means that the unit is not
    // started.
    std::vector<std::pair<int64_t, std::array<int32_t, 32>>> broadcasts;
    // StartedCycles after each SetStart, whether or not anything was broadcast.
    std::vector<int> erCnt;
    QString pi = QStringLiteral("2"), si = QStringLiteral("5");
    // Plays one set per turn of the outer loop: ask for the programs, start those units, then poll
    // every 200 ms until the engine reports none running. `until` is tested between sets only, so
    // a set once begun is played to its end.
    void Run(int64_t until = 600000)
    {
        int64_t nextStart = now;
        int intervalMs = 0;
        while (e.Running() && now <= until) {
            const TSetStart s = e.SetStart(pi, si);
            intervalMs = s.nextIntervalMs;
            if (s.broadcast) {
                broadcasts.emplace_back(now, s.programs);
                for (int u = 1; u <= 32; ++u)
                    if (s.programs[u - 1])
                        runUntil[u] = now + runMs;
            }
            erCnt.push_back(e.StartedCycles());
            TSetCheck c;
            do {
                now += 200;
                const std::vector<int> units = e.UnitsToPoll();
                std::vector<int> states;
                std::vector<int32_t> w;
                for (int u : units) {
                    // A unit that has not been started has no entry in either map and reads as 0:
                    // idle, with no NG bit.
                    states.push_back(now < runUntil[u] ? UNIT_CODE_RUNNING : UNIT_CODE_STANDBY);
                    w.push_back(words[u]);
                }
                c = e.OnRunStates(units, states, w);
            } while (c.running);
            // Leaves now at the check that ended the sets, without adding the interval.
            if (!c.startNext)
                break;
            // The interval runs from the check that saw the set end, not from the broadcast.
            nextStart = now + intervalMs;
            now = nextStart;
        }
    }
};
// Rows are keyed by unit number from 1, with the programs of set 1 and set 2; the engine's arrays
// count from 0.
void Table(TSetRun &r, std::map<int, std::pair<int, int>> rows, const QString &frequency, bool expectOk = true)
{
    int32_t ticked[kSetUnits] = {}, s1[kSetUnits] = {}, s2[kSetUnits] = {};
    for (const auto &row : rows) {
        ticked[row.first - 1] = 1;
        s1[row.first - 1] = row.second.first;
        s2[row.first - 1] = row.second.second;
    }
    EXPECT_EQ(r.e.Start(ticked, s1, s2, frequency), expectOk);
}
}

TEST(SetEngine, TwoSetsWithTheirIntervalsForTheFrequency)
{
    TSetRun r;
    Table(r, {{1, {3, 4}}, {17, {5, 0}}}, "2");
    r.Run();
    ASSERT_EQ(r.broadcasts.size(), 4u);
    // Set 1 at 0 ends at 1000 and waits 2 s; set 2 at 3000 ends at 4000 and waits 5 s, which gives
    // 9000 for the second round.
    const int64_t times[] = {0, 3000, 9000, 12000};    // end seen at +1000, then 2 s / 5 s
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.broadcasts[i].first, times[i]) << i;
    EXPECT_EQ(r.broadcasts[0].second[0], 3);
    EXPECT_EQ(r.broadcasts[0].second[16], 5);
    EXPECT_EQ(r.broadcasts[1].second[0], 4);
    EXPECT_EQ(r.broadcasts[1].second[16], 0);           // unit 17 has no set-2 program
    // A cycle counts as started when its set 2 starts, so the count stays at 1 through set 1 of
    // the second round.
    EXPECT_EQ(r.erCnt, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_FALSE(r.e.Running());
    EXPECT_EQ(r.now, 13000);
}

TEST(SetEngine, TableValidityAndIntervals)
{
    TSetRun only2;
    Table(only2, {{3, {0, 6}}}, "1", false);             // a set-2 program alone is no table
    TSetEngine e;
    int32_t ticked[kSetUnits] = {}, s1[kSetUnits] = {}, s2[kSetUnits] = {};
    ticked[2] = 1;
    s1[2] = 2;
    s2[2] = 6;
    ticked[4] = 1;
    s2[4] = 7;                                            // takes part in set 2 only
    ASSERT_TRUE(e.Start(ticked, s1, s2, "1"));
    // The first text is the wait after set 1, the second the wait after set 2, so this call reads
    // "0" and the next one "x".
    EXPECT_EQ(e.SetStart("0", "x").nextIntervalMs, 100);  // "0" waits about 100 ms
    // Unit 5 has no program in set 1 and is not polled until set 2.
    EXPECT_EQ(e.UnitsToPoll(), std::vector<int>{3});
    e.OnRunStates({3}, {UNIT_CODE_STANDBY}, {0});
    EXPECT_EQ(e.SetStart("0", "x").nextIntervalMs, 1000); // not a number: 1 s
    EXPECT_EQ(e.UnitsToPoll(), (std::vector<int>{3, 5}));
}

TEST(SetEngine, NgPolicies)
{
    {
        TSetRun r;                                        // spindle stop: the NG unit drops out
        r.e.NGAlarmFlg = SET_NG_SPINDLE_STOP;
        Table(r, {{1, {3, 4}}, {2, {5, 6}}}, "3");
        // Bit 3 of D000008 is the NG mark here, unlike bit 6 in the sequence tests.
        r.words[2] = 0x08;
        r.Run();
        EXPECT_EQ(r.broadcasts[1].second[1], 0);
        EXPECT_EQ(r.broadcasts[1].second[0], 4);
        // Three rounds of two sets: unit 1 goes on alone to the full frequency.
        EXPECT_EQ(r.broadcasts.size(), 6u);
    }
    {
        TSetRun r;                                        // all stop: at once, nothing sent
        r.e.NGAlarmFlg = SET_NG_ALL_STOP;
        Table(r, {{1, {3, 4}}, {2, {5, 6}}}, "3");
        r.words[1] = 0x08;
        r.Run();
        EXPECT_EQ(r.broadcasts.size(), 1u);
        EXPECT_FALSE(r.e.Running());
    }
    {
        TSetRun r;                                        // continue
        Table(r, {{1, {3, 4}}}, "2");
        r.words[1] = 0x08;
        r.Run();
        EXPECT_EQ(r.broadcasts.size(), 4u);
    }
}

TEST(SetEngine, StopEndsAfterSetTwoAndEmergencyNamesEveryUnit)
{
    TSetEngine e;
    int32_t ticked[kSetUnits] = {}, s1[kSetUnits] = {}, s2[kSetUnits] = {};
    // Unit 1 takes part in set 1 only and unit 31 in set 2 only, so the units polled change
    // between the sets.
    ticked[0] = ticked[30] = 1;
    s1[0] = 3;
    s2[30] = 9;
    ASSERT_TRUE(e.Start(ticked, s1, s2, "10"));
    e.SetStart("1", "1");
    e.Stop();                                             // during set 1
    TSetCheck c = e.OnRunStates({1}, {UNIT_CODE_STANDBY}, {0});
    // Stop does not cut the round short: set 2 still follows, and the end comes after it although
    // nine rounds remain.
    EXPECT_TRUE(c.startNext);
    e.SetStart("1", "1");
    c = e.OnRunStates({31}, {UNIT_CODE_STANDBY}, {0});
    EXPECT_TRUE(c.stopped);
    // The choice follows the ticks, not the current set, and is still available after the stop:
    // unit 1 is named although set 2 did not use it.
    const auto chosen = e.Emergency();
    EXPECT_EQ(chosen[0], 1);
    EXPECT_EQ(chosen[30], 1);
    EXPECT_EQ(chosen[31], 0);
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), 1), 2);
}

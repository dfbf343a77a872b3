// The step monitor's recording rule over a sequence of polls, and the trace files.
#include "ProgramTrace.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Packs a poll as the unit reports it: step in the low byte, cycle in the next, program above, so
// Position(5, 1, 2) is 0x050102. Cycle and step must stay within 0..255 or they spill into the
// field above.
int Position(int program, int cycle, int step) { return program << 16 | cycle << 8 | step; }

// The iterator constructor converts each int to a byte; values above 255 would lose their high
// bits.
std::vector<uint8_t> Steps(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }
}

TEST(StepMonitor, RecordsOneEntryPerTickOfACycleAndClosesIt)
{
    TTraceBuffers b;
    StartMonitor(b);
    // Step 2 held three ticks, step 5 once, then the cycle byte falls to 0 on step 7.
    const int ticks[] = {Position(5, 0, 1), Position(5, 1, 2), Position(5, 1, 2), Position(5, 1, 2),
                         Position(5, 1, 5), Position(5, 0, 7), Position(5, 0, 7)};
    // The first poll is at cycle 0 with no cycle running, so step 1 is not recorded. The first
    // poll back at cycle 0 records 7 as the close; the second finds the previous cycle already 0
    // and adds nothing. The executing step is reported outside a cycle too.
    int last = -1;
    for (int r : ticks)
        last = MonitorTick(b, r, 5).executingStep;
    EXPECT_EQ(last, 7);
    EXPECT_EQ(b.recording, Steps({2, 2, 2, 5, 7})) << "the closing step once, nothing before the cycle";
    EXPECT_EQ(b.shown, b.recording);

    // A new cycle empties the last one before recording.
    MonitorTick(b, Position(5, 2, 3), 5);
    // The cycle byte went from 0 to 2: leaving 0 is what starts a cycle, the value need not be 1.
    EXPECT_EQ(b.recording, Steps({3}));

    // A failed read marks nothing and counts as a running cycle; a step of 0 marks nothing either.
    TMonitorTick t = MonitorTick(b, -1, 5);
    EXPECT_EQ(t.executingStep, 0);
    EXPECT_FALSE(t.otherProgram);
    // The cycle byte of -1 is 0xFF. Kept as the previous cycle, it makes the next poll at cycle 0
    // look like the end of a cycle, which is why step 4 is recorded.
    EXPECT_EQ(b.previousCycle, 255);
    EXPECT_EQ(MonitorTick(b, Position(5, 0, 4), 5).executingStep, 4);
    EXPECT_EQ(b.recording, Steps({3, 4})) << "the cycle ended behind the failed read still closes";
    EXPECT_EQ(MonitorTick(b, Position(5, 3, 0), 5).executingStep, 0);
    // The cycle byte rose from 0 to 3, yet the old recording stays: a poll with step 0 does not
    // empty it.
    EXPECT_EQ(b.recording, Steps({3, 4}));
}

TEST(StepMonitor, AnotherProgramStopsItAndProgramZeroDoesNot)
{
    TTraceBuffers b;
    // Set by hand to stand in the middle of a cycle, where a poll accepted as the unit's own would
    // add its step.
    b.previousCycle = 1;
    b.recording = Steps({9});
    TMonitorTick t = MonitorTick(b, Position(6, 1, 3), 5);
    EXPECT_TRUE(t.otherProgram);
    EXPECT_EQ(t.executingStep, 0);
    EXPECT_EQ(b.recording, Steps({9})) << "nothing recorded from another program";
    EXPECT_EQ(b.previousCycle, 1);
    t = MonitorTick(b, Position(0, 1, 3), 5);
    EXPECT_FALSE(t.otherProgram) << "a unit that reports no program is followed";
    EXPECT_EQ(t.executingStep, 3);
}

TEST(StepMonitor, RecordingStopsAt2047AndTheClosingEntryMakes2048)
{
    TTraceBuffers b;
    // The steps run from 1 to 100 and skip 0, which would record nothing. Each of the 3000 polls
    // is therefore a candidate, and the 953 beyond the limit are dropped.
    for (int i = 0; i < 3000; ++i)
        MonitorTick(b, Position(1, 1, 1 + i % 100), 1);
    EXPECT_EQ(b.recording.size(), 2047u);
    // Polling stops one entry early so that the step that ends a long cycle still has a place:
    // 2047 + 1 = 2048. The next poll at cycle 0 finds the cycle closed.
    MonitorTick(b, Position(1, 0, 42), 1);
    ASSERT_EQ(b.recording.size(), 2048u);
    EXPECT_EQ(b.recording.back(), 42);
    MonitorTick(b, Position(1, 0, 43), 1);
    EXPECT_EQ(b.recording.size(), 2048u);
}

// Each editor keeps its own previous cycle: two units followed at once, ticks interleaved, each
// recording holds only its own cycle.
TEST(StepMonitor, TwoEditorsKeepTheirOwnCycles)
{
    // With one shared previous cycle, unit 2's poll at cycle 0 would make unit 1's next poll look
    // like a new cycle and empty its recording, losing step 1.
    TTraceBuffers unit1, unit2;
    const struct {
        int which, r;
    } ticks[] = {
        {1, Position(1, 1, 1)}, {2, Position(2, 0, 8)}, {1, Position(1, 1, 2)}, {2, Position(2, 4, 9)},
        {1, Position(1, 0, 3)}, {2, Position(2, 4, 10)}, {1, Position(1, 0, 3)}, {2, Position(2, 0, 11)},
    };
    for (const auto &t : ticks)
        MonitorTick(t.which == 1 ? unit1 : unit2, t.r, t.which);
    EXPECT_EQ(unit1.recording, Steps({1, 2, 3}));
    EXPECT_EQ(unit2.recording, Steps({9, 10, 11}));
}

TEST(TraceFile, SavedFileLoadsBackAndBadFilesAreRefused)
{
    TempProgramFolder folder;
    const QString dtc = folder.File(QStringLiteral("run.dtc"));
    ASSERT_TRUE(WriteTraceFile(dtc, 0, TraceSpindle(0), 5, Steps({1, 2, 255})));
    // The writer ends its lines with CRLF; the reader accepts plain LF as well, as odd.dtc shows
    // below.
    EXPECT_EQ(ReadTextFile(dtc), QByteArray("<Program_Trace_Data>\r\nSpindle,0\r\nProgram,5\r\nCount,3\r\n1\r\n2\r\n255\r\n"));
    std::vector<uint8_t> steps;
    EXPECT_EQ(ReadTraceFile(dtc, 0, 5, steps), 0);
    EXPECT_EQ(steps, Steps({1, 2, 255}));

    const QString dtg = folder.File(QStringLiteral("tags.dtg"));
    ASSERT_TRUE(WriteTraceFile(dtg, 1, TraceSpindle(3), 5, Steps({4, 9})));
    EXPECT_TRUE(ReadTextFile(dtg).startsWith("<Program_Tag_Data>\r\nSpindle,3\r\n"));

    // mode and program are what the caller asks for, not what the file holds. A file of the wrong
    // kind gives 151 when a trace was wanted and 152 when tags were; damaged contents give 9.
    struct Case {
        const char *name;
        QByteArray text;
        int mode, program, expect;
    };
    const Case cases[] = {
        {"another program", "<Program_Trace_Data>\r\nSpindle,1\r\nProgram,5\r\nCount,1\r\n3\r\n", 0, 6, 154},
        {"tag file as trace", "<Program_Tag_Data>\r\nSpindle,1\r\nProgram,5\r\nCount,1\r\n3\r\n", 0, 5, 151},
        {"trace file as tags", "<Program_Trace_Data>\r\nSpindle,1\r\nProgram,5\r\nCount,1\r\n3\r\n", 1, 5, 152},
        {"short", "<Program_Trace_Data>\r\nSpindle,1\r\nProgram,5\r\nCount,3\r\n3\r\n4\r\n", 0, 5, 9},
        {"count above the buffer", "<Program_Trace_Data>\r\nSpindle,1\r\nProgram,5\r\nCount,3000\r\n", 0, 5, 9},
        {"tag count above 128", "<Program_Tag_Data>\r\nSpindle,1\r\nProgram,5\r\nCount,129\r\n", 1, 5, 9},
        {"negative count", "<Program_Trace_Data>\r\nSpindle,1\r\nProgram,5\r\nCount,-1\r\n", 0, 5, 9},
        {"three lines", "<Program_Trace_Data>\r\nSpindle,1\r\nProgram,5\r\n", 0, 5, 9},
    };
    for (const Case &c : cases) {
        const QString path = folder.File(QStringLiteral("case.dtc"));
        ASSERT_TRUE(WriteTextFile(path, c.text));
        // The marker reveals a reader that clears or fills the vector before it has accepted the
        // file. The short case has two good entries ahead of the missing third.
        std::vector<uint8_t> kept = Steps({7});
        EXPECT_EQ(ReadTraceFile(path, c.mode, c.program, kept), c.expect) << c.name;
        EXPECT_EQ(kept, Steps({7})) << c.name << ": nothing loaded";
    }
    // Entries that are no number count 0; only the low 8 bits are kept; LF-only files read alike.
    const QString odd = folder.File(QStringLiteral("odd.dtc"));
    ASSERT_TRUE(WriteTextFile(odd, "<Program_Trace_Data>\nSpindle,1\nProgram,5\nCount,3\nx\n258\n7\n"));
    EXPECT_EQ(ReadTraceFile(odd, 0, 5, steps), 0);
    // 258 is 0x102, which leaves 2.
    EXPECT_EQ(steps, Steps({0, 2, 7}));
    EXPECT_EQ(ReadTraceFile(folder.File(QStringLiteral("missing.dtc")), 0, 5, steps), 9);
}

TEST(TraceFile, SourcesByModeAndFileBox)
{
    TTraceBuffers b;
    // Each source holds a different step, so a mix-up of two of them shows.
    b.recording = Steps({1});
    b.fileTrace = Steps({2});
    b.unitTags = Steps({3});
    b.fileTags = Steps({4});
    EXPECT_EQ(TraceSource(b, 0, false), Steps({1}));
    EXPECT_EQ(TraceSource(b, 0, true), Steps({2}));
    EXPECT_EQ(TraceSource(b, 1, false), Steps({3}));
    EXPECT_EQ(TraceSource(b, 1, true), Steps({4}));
    const char text[] = {5, 6, 0, 9};
    EXPECT_EQ(TagTraceSteps(text, 2), Steps({5, 6}));
}

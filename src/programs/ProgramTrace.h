#pragma once
// Following a running program: the step monitor's recording rule over its polls, the trace
// buffers of one editor, and the trace files (.dtc recorded steps, .dtg the unit's tag trace).
#include <QString>

#include <cstdint>
#include <vector>

constexpr int kTraceCapacity = 2048;
constexpr int kTagTraceCapacity = 128;

// One editor's trace buffers (step numbers 0..255).
struct TTraceBuffers {
    std::vector<uint8_t> recording;     // the step monitor's, up to 2,048
    std::vector<uint8_t> unitTags;      // "TAG Trace" from the unit, up to 128
    std::vector<uint8_t> fileTrace;     // loaded .dtc
    std::vector<uint8_t> fileTags;      // loaded .dtg
    std::vector<uint8_t> shown;         // what the trace window steps through
    // The cycle byte of the last poll. Each editor keeps its own: two editors following two
    // units must not end or empty each other's recordings.
    int previousCycle = 0;
};

// What one poll of the step monitor decided.
struct TMonitorTick {
    int executingStep = 0;      // row to mark, 0 none
    bool otherProgram = false;  // the unit runs another program: 140, monitoring stops
};

// One poll: position is ReadExecutionPosition's result (program << 16 | cycle << 8 | step, or -1),
// program the editor's Prg No. number.
TMonitorTick MonitorTick(TTraceBuffers &buffers, int position, int program);
// "Step" pressed down: the recording and the shown trace emptied.
void StartMonitor(TTraceBuffers &buffers);

// The trace file source of the trace window: mode 0 trace, 1 tag trace.
const std::vector<uint8_t> &TraceSource(const TTraceBuffers &buffers, int mode, bool file);

// Reads a trace file into steps: 0, 154 (another program), 151/152 (not a trace / tag trace
// file), 9 (unreadable, short, or a count outside 0..capacity). steps is untouched unless 0.
int ReadTraceFile(const QString &path, int mode, int program, std::vector<uint8_t> &steps);
// The file's bytes: header, "Spindle,%d", "Program,%d", "Count,%d", a step per line, CR LF.
QByteArray TraceFileBytes(int mode, int spindle, int program, const std::vector<uint8_t> &steps);
bool WriteTraceFile(const QString &path, int mode, int spindle, int program, const std::vector<uint8_t> &steps);
// The unit's tag trace text (ReadTraceText's bytes up to its length).
std::vector<uint8_t> TagTraceSteps(const char *text, int length);
// The trace file's spindle: a unit's number, 0 for "Select" or none.
int TraceSpindle(int unitIndex);

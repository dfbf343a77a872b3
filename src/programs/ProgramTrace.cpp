/*
 * Turns polls of a unit's execution position into a list of step numbers, and carries such lists
 * to and from text files. StartMonitor empties the buffers; MonitorTick then runs once per poll
 * and appends to recording and shown together, with previousCycle as the only memory between
 * polls. ReadTraceFile and TraceFileBytes share one layout of four heading lines and a step per
 * line, so a change to either must be matched in the other.
 */
#include "ProgramTrace.h"

#include "AtomicFile.h"
#include "CommaText.h"

#include <QStringList>

namespace {
const char *Header(int mode) { return mode == 1 ? "<Program_Tag_Data>" : "<Program_Trace_Data>"; }

void Append(TTraceBuffers &b, uint8_t step)
{
    b.recording.push_back(step);
    b.shown.push_back(step);
}

// Field 1 of a comma-text line as a number, 0 when it is none.
int FieldNumber(const QString &line)
{
    bool ok = false;
    const int v = CommaTextSplit(line).value(1).trimmed().toInt(&ok);
    return ok ? v : 0;
}
}

void StartMonitor(TTraceBuffers &buffers)
{
    buffers.recording.clear();
    buffers.shown.clear();
}

// A step seen in several polls is recorded each time. For example, position 0x030105 splits into
// program 3, cycle 1, step 5.
TMonitorTick MonitorTick(TTraceBuffers &b, int position, int program)
{
    TMonitorTick tick;
    const int step = position < 0 ? 0 : position & 0xFF;
    // A failed read counts as a running cycle, so a cycle that ends behind it still closes.
    const int cycle = position < 0 ? 255 : (position >> 8) & 0xFF;
    const int running = position < 0 ? 0 : position >> 16;
    if (step != 0) {
        // A running number of 0 names no program and is accepted. The early return leaves
        // previousCycle and both buffers as they were.
        if (running != 0 && running != program) {
            tick.otherProgram = true;
            return tick;
        }
        tick.executingStep = step;
        if (cycle != 0) {
            // Going from cycle 0 to a running cycle starts a new recording, so the finished one
            // stays readable until then.
            if (b.previousCycle == 0) {
                b.recording.clear();
                b.shown.clear();
            }
            // Running steps stop at 2,047 entries, which keeps the last place free for the step
            // that closes the cycle.
            if (int(b.shown.size()) < kTraceCapacity - 1)
                Append(b, uint8_t(step));
        } else if (b.previousCycle != 0 && int(b.recording.size()) < kTraceCapacity) {
            Append(b, uint8_t(step));
        }
    }
    b.previousCycle = cycle;
    return tick;
}

const std::vector<uint8_t> &TraceSource(const TTraceBuffers &b, int mode, bool file)
{
    if (mode == 1)
        return file ? b.fileTags : b.unitTags;
    return file ? b.fileTrace : b.recording;
}

int ReadTraceFile(const QString &path, int mode, int program, std::vector<uint8_t> &steps)
{
    QByteArray bytes;
    if (!ReadFileBytes(path, &bytes, kTextFileLimit))
        return 9;
    QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 4)
        return 9;
    // The program is compared before the heading, so a file of the wrong kind for another program
    // gives 154.
    if (FieldNumber(lines[2]) != program)
        return 154;
    if (lines[0] != QLatin1String(Header(mode)))
        return mode == 1 ? 152 : 151;
    const int n = FieldNumber(lines[3]);
    const int capacity = mode == 1 ? kTagTraceCapacity : kTraceCapacity;
    // A count the buffer cannot hold is no trace of this program: nothing of it is loaded.
    if (n < 0 || n > capacity || lines.size() < n + 4)
        return 9;
    std::vector<uint8_t> read;
    read.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        const int v = lines[4 + i].trimmed().toInt(&ok);
        // Text that is no number becomes step 0, and larger numbers keep their low byte: 300 is
        // read as 44.
        read.push_back(uint8_t(ok ? v & 0xFF : 0));
    }
    steps.swap(read);
    return 0;
}

QByteArray TraceFileBytes(int mode, int spindle, int program, const std::vector<uint8_t> &steps)
{
    QByteArray out = QByteArray(Header(mode)) + "\r\n";
    out += "Spindle," + QByteArray::number(spindle) + "\r\n";
    out += "Program," + QByteArray::number(program) + "\r\n";
    out += "Count," + QByteArray::number(qulonglong(steps.size())) + "\r\n";
    for (uint8_t s : steps)
        out += QByteArray::number(s) + "\r\n";
    return out;
}

bool WriteTraceFile(const QString &path, int mode, int spindle, int program, const std::vector<uint8_t> &steps)
{
    return WriteFileAtomically(path, TraceFileBytes(mode, spindle, program, steps));
}

// The bytes themselves are the step numbers, so a zero byte is kept as a step and does not end the
// trace.
std::vector<uint8_t> TagTraceSteps(const char *text, int length)
{
    if (!text || length <= 0)
        return {};
    if (length > kTagTraceCapacity)
        length = kTagTraceCapacity;
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(text), reinterpret_cast<const uint8_t *>(text) + length);
}

int TraceSpindle(int unitIndex) { return unitIndex >= 1 && unitIndex <= 32 ? unitIndex : 0; }

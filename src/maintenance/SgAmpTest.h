#pragma once
// The strain-gauge amplifier test's commands: single items of a tool's microcontroller written or
// read through the unit's relay, its version and CAL switch, with the conversions of each item.
#include <QString>
#include <QStringList>

#include <cstdint>

class TWinComms;
class IToolMcuLine;

namespace SgAmp {

constexpr int kCommandCount = 27;
constexpr int kLastWriteCommand = 11;
constexpr int kVersionCommand = 24;
constexpr int kCalOnCommand = 25;
constexpr int kCalOffCommand = 26;

QStringList CommandNames();
inline bool IsWrite(int command) { return command >= 0 && command <= kLastWriteCommand; }

// Hundredths of a value, cut toward zero after a nudge away from it (12.34 -> 1234, -0.5 -> -50).
int64_t Hundredths(double value);
// Volts to the 12-bit count (2.5 V = 4095) and back as "%1.3f".
int VoltageCount(double volts);
QString VoltageText(int count);

struct TAnswer {
    bool ok = false;
    QString text;     // the answer, or "ERROR"
    QString reason;   // why a value was refused before anything went to the tool (else empty)
};

// Relay on, the command, the commit after a write that succeeded, relay off (also after a
// failure or a refused value). A write value that is not a number (commands 2, 3, 4, 6, 8) or
// that its item cannot hold is refused before the command: only the relay is switched.
TAnswer Run(IToolMcuLine &line, int unit, int command, const QString &value);
TAnswer Run(TWinComms &comms, int unit, int command, const QString &value);

} // namespace SgAmp

#pragma once
// The status monitor's two texts and the connected-unit scan: the unit state names (shared with
// the A/D monitor), the state and error text of one unit, and one unit's identity line.
#include <QString>

#include <cstdint>
#include <functional>

class TWinComms;

namespace StatusMonitor {
// The name of a ReadUnitState code 0..6 (low 16 bits); empty outside.
QString StateName(int state);

// What one status poll read from the unit. The detail words are read only when the error code
// is new to the window (lastShown), so a lasting alarm keeps its first text.
struct TStatusPoll {
    int state = 3;               // low 16 bits of ReadUnitState
    int error = 0;               // high 16 bits
    int program = 0;
    bool fetchText = false;      // the error code differs from the last shown one
    bool stepOk = false;
    int step = 0;                // D008550, counted from 0
    bool driverOk = false;
    int driverAlarm = 0;         // C000339
};
TStatusPoll ReadStatus(TWinComms &comms, int unit, int lastShown);

// Error texts by category ("Application", "Driver") and code.
using ErrorTextFn = std::function<QString(const QString &category, int code)>;

// The monitor's state between polls: the code shown last. A change of unit forgets it, so a
// new unit with the same code gets its own text.
class TStatusTexts {
public:
    int LastShown() const { return lastShown_; }
    void UnitChanged() { lastShown_ = 0; }
    // Applies a poll: panel1 always, panel2 only when changed (false: leave it as it is).
    void Apply(const TStatusPoll &poll, const ErrorTextFn &errorText, QString *panel1, QString *panel2,
               bool *panel2Changed);

private:
    int lastShown_ = 0;
};

// One unit of the scan.
struct TScanLine {
    bool ok = false;
    QString toolType;
    int version = 0;             // the type word R000010, signed
    QString VersionText() const;
    // 1 answered, 2 answered with a version difference (middle pair not 02), 0 no answer.
    int Result() const;
};
TScanLine ScanUnit(TWinComms &comms, int unit);
constexpr int ScanUnits = 31;
// The grid of the connected-unit list: units 1..16 in columns 0..3, 17..31 in columns 4..7, unit n
// in row (n - 1) mod 16 + 1 below the header; the first column of a block is the unit number.
inline int ScanRow(int unit) { return (unit - 1) % 16 + 1; }
inline int ScanFirstColumn(int unit) { return unit <= 16 ? 0 : 4; }
// The unit of a data cell (0 for the header and for the empty cell below unit 31).
inline int ScanUnitAt(int row, int column)
{
    const int unit = row + (column >= 4 ? 16 : 0);
    return row >= 1 && unit <= ScanUnits ? unit : 0;
}
}

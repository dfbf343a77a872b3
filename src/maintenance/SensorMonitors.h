#pragma once
// The sensor monitors' texts: the A/D monitor's seven values and state, the origin sensor's two
// angles and its state, and the index grid of all 32 units. No widgets.
#include "UnitStateRecords.h"

#include <QString>

#include <cstdint>

class TWinComms;

namespace SensorMonitors {
// ---- A/D monitor ----
struct TAdFormats {
    QString load, speed, stroke;    // the display formats of the main settings
};
struct TAdTexts {
    QString load, speed, stroke, current, voltage, temperature, thermal;
    QString state;
};
// ok false (no answer): every value empty and the state "Error". The stroke is counted from
// the standard position: offset mm are taken off.
TAdTexts FormatAd(bool ok, const STMOTIONMONITOR &m, float offset, const TAdFormats &formats);

// The A/D monitor counts the stroke from the system home position: the unit's selection is set
// to it. False when the read or the write failed (offset and selection then stay as they were).
// Without write (a user below "All operations" changes nothing in a unit) the selection is only
// read: the offset is the system home position when the unit counts from it already, else 0,
// the unit's own zero, as after a failed write.
bool ChooseSystemHome(TWinComms &comms, int unit, float *offset, int32_t *selection, bool write = true);

// ---- origin sensor ----
struct TOriginTexts {
    QString distance, position, sensor;
};
// values: distance (whole degrees), position (tenths), sensor word; ok false empties all three.
TOriginTexts FormatOrigin(bool ok, const int32_t values[3]);

// ---- index ----
constexpr int IndexRows = 16;
// The value cell of a unit: column 1 for units 1..16, 3 for 17..32, row (unit - 1) mod 16.
inline int IndexColumn(int unit) { return unit <= 16 ? 1 : 3; }
inline int IndexRow(int unit) { return (unit - 1) % IndexRows; }
inline int IndexUnitAt(int row, int column) { return (column / 2) * IndexRows + row + 1; }
// The cell of one unit after a read (ok false: "Error").
QString IndexText(bool ok, int32_t value);
// Only a cell holding a whole number >= 0 opens the keypad ("" and "Error" do not).
bool IndexEditable(const QString &text);
}

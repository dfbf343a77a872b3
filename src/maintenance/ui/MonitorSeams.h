#pragma once
// Seams of the monitor windows' dialogs: tests answer them without a screen.
#include "Keypad.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace MonitorSeams {
// The keypad: the typed text, or empty when cancelled.
using Keypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &text)>;
Keypad &KeypadDialog();
// The number picker over 32 selection flags (true: OK, the flags written).
using UnitPicker = std::function<bool(QWidget *owner, int32_t (&flags)[32])>;
UnitPicker &PickUnits();
// The standard-position dialog for a unit, updating the caller's offset and selection on its OK
// (the A/D monitor and the motor window open it).
using StandardPosition = std::function<void(QWidget *owner, int unit, float *offset, int32_t *selection)>;
StandardPosition &StandardPositionDialog();
}

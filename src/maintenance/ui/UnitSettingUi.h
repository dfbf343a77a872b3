#pragma once
// The pattern every unit setting window shares: the unit list, Transmit (marked as changing a
// unit, question 2 where the window asks it, information 8 or warning 6, one WOH_TRANSMIT
// history line whatever the outcome) and Receive, both as transfer jobs.
#include "Keypad.h"
#include "TransferJob.h"

#include <functional>

class IVmkForm;
class QComboBox;
class QLineEdit;
class QWidget;

namespace UnitSettingUi {

// Done / failed of a transfer body as the windows read it back.
constexpr int kDone = 1;
constexpr int kFailed = 0;
// Warning: a Transmit refused because a list has no choice; its detail line names the list.
constexpr int kNoChoiceMessage = 185;
// Warning: a Transmit refused because a value does not fit the unit's word; the detail names it.
constexpr int kValueRefusedMessage = 186;

// The numeric keypad: the typed text, empty after Cancel. Tests answer it.
using TSettingKeypad = std::function<QString(QWidget *owner, const STKEYRANGE &range, const QString &initial)>;
TSettingKeypad &SettingKeypadSeam();
// A read-only number field: a click or Enter opens the keypad with the range range() gives at
// that moment and the field's text; a non-empty answer replaces the text.
void AttachSettingKeypad(QLineEdit *edit, std::function<STKEYRANGE()> range);
// What a click on the field does, for tests.
void OpenSettingKeypad(QLineEdit *edit);

// "01" .. "32", each item carrying its unit.
void FillUnitList(QComboBox *box);

struct TTransmitOptions {
    bool ask = true;          // question 2 (default Yes) first
    int doneMessage = 8;      // information message on success
    int thenMessage = 0;      // a second information message after it, 0 none
    bool log = true;          // one WOH_TRANSMIT line
};
// Starts a transmission of window form (caption, unit) running body on the transfer worker.
// done runs on the GUI thread after the messages with the outcome (true: written). Null when the
// question was not answered Yes, the level is "Monitor only" or the job could not start.
TTransferJob *StartTransmit(IVmkForm *form, QWidget *window, int unit, TTransferJob::TransferBody body,
                            const TTransmitOptions &options = {}, std::function<void(bool)> done = {});
// A read: done(true) on the GUI thread after a successful body, then information 8 when
// report; on failure done(false) then warning 6 when report. A cancel runs nothing.
TTransferJob *StartReceive(IVmkForm *form, QWidget *window, TTransferJob::TransferBody body,
                           std::function<void(bool)> done, bool report = true);

} // namespace UnitSettingUi

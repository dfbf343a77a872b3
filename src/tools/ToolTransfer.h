#pragma once
// The tool record towards the units: what the tool window and varomek-toolctl send, receive and
// compare. Runs on the caller's thread (a transfer job's worker in the window).
#include "ToolRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TWinComms;
class IProgress;

// One unit's transmission: TransferToolParameters' result 0..4, or kToolSendRefused (nothing
// sent), and whether the unit held the same tool type with another maximum stroke or
// acceleration time before.
constexpr int kToolSendRefused = 5;
struct TToolSendResult {
    int unit = 0;
    int result = 2;
    bool changed = false;
};

// True when the unit's record could be read, names the same tool type (16 characters, exactly)
// and differs in Maxmum_stroke, acc_time or acc_time_pls.
bool CompareToolWithUnit(TWinComms &comms, int unit, const STTOOLDATA &tool);
// Why a record is not one to send: empty when it is. A record without a tool type name is what
// an empty or foreign file reads as; a unit given it would lose its tool.
QString ToolRecordProblem(const STTOOLDATA &tool);
// kToolSendRefused, with nothing sent, for a record ToolRecordProblem refuses.
TToolSendResult SendToolToUnit(TWinComms &comms, int unit, const STTOOLDATA &tool);
// Units 1..32 whose flag is set, in order, until progress says cancelled; the progress steps
// once per unit number, selected or not (32 steps).
std::vector<TToolSendResult> SendToolToUnits(TWinComms &comms, const int32_t (&flags)[32], const STTOOLDATA &tool,
                                             IProgress &progress);

// What the tool window's Transmit needs, in the order the window asks for it: tool type, motor
// type, offset gear, ACC-, ACC+. The texts as the window shows them; offsetGear -1 when none is
// chosen. The first one missing (0..4), or -1 when every item is set.
int MissingTransmitItem(const QString &toolType, const QString &motorType, int offsetGear, const QString &accMinus,
                        const QString &accPlus);

// Units from "3,7", "1-4" or "1-3,8"; false for anything outside 1..32 or not of that form.
bool ParseUnitList(const QString &text, std::vector<int> &units);

// One line per named field whose file text differs: "name: first, second". Empty when all agree.
QStringList ToolDifferences(const STTOOLDATA &a, const STTOOLDATA &b, const QString &firstName,
                            const QString &secondName);
// The field's value as the tool file writes it.
QString ToolFieldFileText(const STTOOLDATA &t, const char *fieldName);

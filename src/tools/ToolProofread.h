#pragma once
// What the proofreading windows decide, without a screen: their fields <-> records, the monitor
// texts, the proofread files (.dtm, .dti), the checks before a transmit, and the steps of a
// Receive or Transmit towards one unit (run on a transfer job's worker).
#include "ToolMcuCom.h"
#include "ToolRecords.h"

#include <QDate>
#include <QString>

class TWinComms;

// ---- values as the fields show them
// 12-bit counts of the tool's voltages: count = trunc(V x 0.4 x 4095 + 0.5), V = count x 2.5 / 4095.
int16_t VoltsToCount(double volts);
double CountToVolts(int count);
// trunc((v +- 0.0001) x k), the nudge in the direction of v's sign.
int32_t ScaledValue(double v, int k);
// "yymmdd" <-> date: year + 2000 (0 when no number), month and day 1 when no number.
QDate ProofreadDateOf(const char *text);
QString ProofreadDateText(const QDate &date);
// A field's decimal number; false for an empty text or no number.
bool DecimalField(const QString &text, double *value);
// An integer field: 0 when it is no number.
int IntegerField(const QString &text);

// ---- the tool MCU window's fields
struct TToolMcuFields {
    QString Tid, Tty, Fsc, Adf, Cal, Tco, Ton, Tmd, Lca, Lcb, Lcc, Gain, Offset, Zea, Caa;
    QDate Dat;
};
// Record -> fields. loadFormat: the printf form of the offset ("%1.2f").
void McuRecordToFields(const STTOOLMCUDATA &r, TToolMcuFields &f, const QString &loadFormat);
// Fields -> a cleared record. False with the field's name when a decimal field is no number or
// (checkCoefficients) a coefficient does not fit its item: nothing may be sent then.
bool McuFieldsToRecord(const TToolMcuFields &f, STTOOLMCUDATA &r, bool checkCoefficients, QString *badField);

// The monitor of a tool with its own microcontroller: A/D count n, the voltage and the torque.
struct TMcuMonitorInput {
    QString Adf, Fsc, Tco, Gain, Offset;
    bool gainOn = false, offsetOn = false;
};
struct TMcuMonitorTexts {
    QString Mo1, Mo2, Mo3;
};
TMcuMonitorTexts McuMonitorTexts(int count, const TMcuMonitorInput &in);
// The gain factor of the torque shown: field / 100 while on (1 when it is no number), else 1.
double GainFactor(bool on, const QString &field);

// ---- the proofread window of a tool without microcontroller
struct TToolProofFields {
    QString Fsc, Fso, Cvo, Zer, Cal, Ove;
    bool overrideOn = false;
};
void ProofRecordToFields(const STTOOLPROOFREAD &r, TToolProofFields &f);
bool ProofFieldsToRecord(const TToolProofFields &f, STTOOLPROOFREAD &r, QString *badField);
// With "Permission writing": full scale, output and CAL voltage given; without: both allowances > 0.
bool CanTransmitProof(const TToolProofFields &f, bool permission);

// ---- files: exactly one record
// *why (when given) gets the reason of a refusal: "<path>: not a regular file", "... too large", ...
bool ReadToolMcuFile(const QString &path, STTOOLMCUDATA *r, QString *why = nullptr);   // 140 bytes, a shorter file is refused
bool WriteToolMcuFile(const QString &path, const STTOOLMCUDATA &r);
bool ReadToolProofFile(const QString &path, STTOOLPROOFREAD *r, QString *why = nullptr);  // exactly 24 bytes
// The same rules over a file's bytes.
bool ToolMcuRecordFromBytes(const QByteArray &bytes, STTOOLMCUDATA *r);
bool ToolProofRecordFromBytes(const QByteArray &bytes, STTOOLPROOFREAD *r);
bool WriteToolProofFile(const QString &path, const STTOOLPROOFREAD &r);

// ---- towards a unit
// The relay and the link flag: off for the unit held (when > 0), then on for the new one.
void MoveToolLink(TWinComms &comms, int heldUnit, int newUnit);
void ReleaseToolLink(TWinComms &comms, int unit);

// Receive of the tool MCU window: the twelve items, the A/D count, the unit's calibration words
// and the torque input limit (R000250).
struct TMcuReceive {
    STTOOLMCUDATA record{};
    int itemsResult = MCU_RECORD_FAILED;   // TransferRecord's
    bool gainOn = false, offsetOn = false;
    double torqueInputMax = 0;
    int16_t adCount = 0;
};
// 0 done, 2 the A/D count or the unit's words could not be read.
int ReceiveToolMcu(TWinComms &comms, TToolMCUCom &mcu, int unit, TMcuReceive &out);

// Transmit of the tool MCU window: with permission the items first (written and committed), then
// the unit's six calibration words. MCU_RECORD_* of the items, or 3 when the calibration write
// failed; 0 done.
constexpr int kMcuTransmitCalibrationFailed = 3;
int TransmitToolMcu(TWinComms &comms, TToolMCUCom &mcu, int unit, const STTOOLMCUDATA &record, bool permission,
                    bool gainOn, bool offsetOn);

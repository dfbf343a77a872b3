/*
 * Turns the texts of the two proofreading windows into packed records and back, keeps these
 * records as files and moves the tool MCU's record to and from a unit. A receive fills a record,
 * which then becomes field texts; a transmit goes the other way and starts only from texts that
 * could be converted. Decimal fields that are no number stop a conversion, while integer fields
 * count as 0. Nothing is remembered between calls: the unit number is set on the MCU object at the
 * start of each transfer, and the link's state is the caller's to track.
 */
#include "ToolProofread.h"

#include "AtomicFile.h"

#include "UnitAddressMap.h"
#include "WinComms.h"


#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kTorqueInputMaxWord = 50;   // R000250: the tool record's TrqInpMax, x 100

QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The printf form of a value format ("%1.2f"), applied to one double.
QString Formatted(const QString &format, double v)
{
    // The format must hold exactly one floating-point conversion, since one double is all that is
    // passed. Results beyond 63 characters are cut.
    char buffer[64];
    const QByteArray f = format.isEmpty() ? QByteArray("%1.2f") : format.toLatin1();
    std::snprintf(buffer, sizeof buffer, f.constData(), v);
    return QString::fromLatin1(buffer);
}

// Clearing first zeroes the unused bytes, and copying at most size - 1 keeps the text terminated:
// a 24-byte field takes 23 characters.
void SetText(char *field, size_t size, const QString &text)
{
    std::memset(field, 0, size);
    const QByteArray bytes = text.toLatin1();
    std::memcpy(field, bytes.constData(), std::min(size - 1, size_t(bytes.size())));
}

// strnlen stops at the field's end, so a field filled to its last byte without a terminator is
// still read within bounds.
QString TextOf(const char *field, size_t size) { return QString::fromLatin1(field, int(strnlen(field, size))); }

// A proofread file longer than its record is taken (its head is the record), up to the bound of
// a small file; what names the wrong size is the caller's message.
constexpr qint64 kProofreadFileLimit = 64 * 1024;

// The record is written only on success. For a 140-byte record with longerAccepted, 139 bytes are
// refused and of 200 bytes the first 140 are taken; without it the size must match. A file that
// was read but is too short leaves *why empty unless it has no bytes at all, and the caller then
// words the message.
bool ReadExact(const QString &path, void *record, qint64 size, bool longerAccepted, QString *why)
{
    QByteArray bytes;
    TFileFault fault = TFileFault::None;
    if (!ReadFileBytes(path, &bytes, longerAccepted ? kProofreadFileLimit : size, &fault)) {
        if (why)
            *why = FileFaultText(fault, path);
        return false;
    }
    if (bytes.size() < size || (!longerAccepted && bytes.size() != size)) {
        if (why)
            *why = bytes.isEmpty() ? FileFaultText(TFileFault::Empty, path) : QString();
        return false;
    }
    std::memcpy(record, bytes.constData(), size_t(size));
    return true;
}

bool WriteWhole(const QString &path, const void *record, qint64 size)
{
    // A failed write leaves the old file as it was.
    return WriteFileAtomically(path, QByteArray(static_cast<const char *>(record), qsizetype(size)));
}
}

// The added half makes the truncation round to the nearest count: 1 V gives 1638, and 2.5 V gives
// 4095, the top of the 12-bit range.
int16_t VoltsToCount(double volts) { return int16_t(std::trunc(volts * 0.4 * 4095.0 + 0.5)); }

// Inverse of VoltsToCount, as 2.5 is 1 / 0.4: count 1638 gives 1 V again.
double CountToVolts(int count) { return count * 2.5 / 4095.0; }

int32_t ScaledValue(double v, int k)
{
    // Without the nudge, binary fractions would lose a step: 0.29 x 100 comes out just below 29
    // and would truncate to 28, while 0.2901 x 100 gives 29. Further decimals are still cut, so
    // 1.239 x 100 gives 123.
    const double nudge = v < 0 ? -0.0001 : 0.0001;
    return int32_t(std::trunc((v + nudge) * k));
}

QDate ProofreadDateOf(const char *text)
{
    const QString t = TextOf(text, 12);
    // mid() past the end yields an empty text, which is no number, so a short date takes the
    // fallbacks. "240531" gives 2024-05-31 and an empty field 2000-01-01, the same date as an
    // impossible day or month gives.
    auto part = [&](int from, int fallback) {
        bool ok = false;
        const int v = t.mid(from, 2).toInt(&ok);
        return ok ? v : fallback;
    };
    const QDate d(part(0, 0) + 2000, part(2, 1), part(4, 1));
    return d.isValid() ? d : QDate(2000, 1, 1);
}

// Only two digits of the year are stored, so dates from 2000 to 2099 survive the way back through
// ProofreadDateOf.
QString ProofreadDateText(const QDate &date) { return date.toString(QStringLiteral("yyMMdd")); }

bool DecimalField(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Unlike DecimalField it reports no failure: "12.5" or an empty text gives 0, the same as a typed
// 0.
int IntegerField(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// "105.0" gives 1.05. A typed 0 is a valid number and gives factor 0, not 1.
double GainFactor(bool on, const QString &field)
{
    double g = 0;
    return on && DecimalField(field, &g) ? g / 100.0 : 1.0;
}

// Undoes the integer scaling of the record: FullScale 12345 shows as "123.45", OverrideRate 1025
// as "102.5". Trailing spaces are dropped from the type only; the ID and the coefficients are
// shown as stored.
void McuRecordToFields(const STTOOLMCUDATA &r, TToolMcuFields &f, const QString &loadFormat)
{
    f.Tid = TextOf(r.ToolID, sizeof r.ToolID);
    QString type = TextOf(r.ToolType, sizeof r.ToolType);
    while (type.endsWith(QLatin1Char(' ')))
        type.chop(1);
    f.Tty = type;
    f.Fsc = Fixed(r.FullScale * 0.01, 2);
    f.Adf = Fixed(CountToVolts(r.FullScaleVoltage), 3);
    f.Cal = Fixed(CountToVolts(r.CalVoltage), 3);
    f.Dat = ProofreadDateOf(r.ProofreadDate);
    f.Tco = Fixed(r.Efficiency * 0.01, 2);
    f.Ton = QString::number(r.OperationCount);
    f.Tmd = Fixed(r.RunningDistance, 3);
    f.Lca = TextOf(r.CoefficientA, sizeof r.CoefficientA);
    f.Lcb = TextOf(r.CoefficientB, sizeof r.CoefficientB);
    f.Lcc = TextOf(r.CoefficientC, sizeof r.CoefficientC);
    f.Gain = Fixed(r.OverrideRate * 0.1, 1);
    f.Offset = Formatted(loadFormat, r.LoadOffset * 0.01);
    f.Zea = QString::number(r.ZeroAllowance);
    f.Caa = QString::number(r.CalAllowance);
}

bool McuFieldsToRecord(const TToolMcuFields &f, STTOOLMCUDATA &r, bool checkCoefficients, QString *badField)
{
    // Zeroes the reserved bytes too. As this comes before the checks, a refused conversion leaves
    // the caller with an empty record and not its former content.
    std::memset(&r, 0, sizeof r);
    // The values are picked by position further down (0 is Fsc, 6 is Offset), so a new entry
    // belongs at the end or the indexes must follow. The order also decides which of several bad
    // fields is named.
    struct Decimal {
        const char *name;
        const QString *text;
        double value;
    } decimals[] = {{"Fsc", &f.Fsc, 0}, {"Adf", &f.Adf, 0},  {"Cal", &f.Cal, 0},      {"Tco", &f.Tco, 0},
                    {"Tmd", &f.Tmd, 0}, {"Gain", &f.Gain, 0}, {"Offset", &f.Offset, 0}};
    for (Decimal &d : decimals)
        if (!DecimalField(*d.text, &d.value)) {
            if (badField)
                *badField = QLatin1String(d.name);
            return false;
        }
    // The coefficients are kept as text in the record; this only makes sure that each one can be
    // formed into its item before a write begins.
    if (checkCoefficients) {
        const std::pair<const char *, const QString *> coefficients[] = {{"Lca", &f.Lca}, {"Lcb", &f.Lcb}, {"Lcc", &f.Lcc}};
        for (const auto &c : coefficients)
            if (!TToolMCUCom::CoefficientFits(*c.second)) {
                if (badField)
                    *badField = QLatin1String(c.first);
                return false;
            }
    }
    SetText(r.ToolID, sizeof r.ToolID, f.Tid);
    SetText(r.ToolType, sizeof r.ToolType, f.Tty);
    r.FullScale = ScaledValue(decimals[0].value, 100);
    r.FullScaleVoltage = VoltsToCount(decimals[1].value);
    r.CalVoltage = VoltsToCount(decimals[2].value);
    SetText(r.ProofreadDate, sizeof r.ProofreadDate, ProofreadDateText(f.Dat));
    r.Efficiency = uint16_t(ScaledValue(decimals[3].value, 100));
    r.OperationCount = IntegerField(f.Ton);
    r.RunningDistance = float(decimals[4].value);
    SetText(r.CoefficientA, sizeof r.CoefficientA, f.Lca);
    SetText(r.CoefficientB, sizeof r.CoefficientB, f.Lcb);
    SetText(r.CoefficientC, sizeof r.CoefficientC, f.Lcc);
    r.OverrideRate = int16_t(ScaledValue(decimals[5].value, 10));
    r.LoadOffset = int16_t(ScaledValue(decimals[6].value, 100));
    r.ZeroAllowance = int16_t(IntegerField(f.Zea));
    r.CalAllowance = int16_t(IntegerField(f.Caa));
    return true;
}

TMcuMonitorTexts McuMonitorTexts(int n, const TMcuMonitorInput &in)
{
    TMcuMonitorTexts t;
    double vfs = 0, fsc = 0, tco = 0, offset = 0;
    if (!DecimalField(in.Adf, &vfs))
        vfs = 0;
    if (!DecimalField(in.Fsc, &fsc))
        fsc = 0;
    if (!DecimalField(in.Tco, &tco))
        tco = 0;
    t.Mo1 = QString::number(n);
    t.Mo2 = Fixed(vfs / 2.0 + n / 2047.0 * vfs / 2.0, 3);
    t.Mo3 = Fixed(n / 2047.0 * fsc * GainFactor(in.gainOn, in.Gain), 2);
    // Guards the division. Without a coefficient the plain load stays in Mo3, and the offset is
    // not applied to it.
    if (tco != 0) {
        // Taken again from the text shown, as the operator reads it.
        double torque = t.Mo3.toDouble() * 100.0 / tco;
        if (in.offsetOn && DecimalField(in.Offset, &offset))
            torque += offset;
        t.Mo3 = Fixed(torque, 2);
    }
    return t;
}

// FullScale is a float in its own unit, while the two voltages are stored x 100 and the override
// rate x 10: 500 shows as "5.00", 1000 as "100.0".
void ProofRecordToFields(const STTOOLPROOFREAD &r, TToolProofFields &f)
{
    f.Fsc = Fixed(r.FullScale, 2);
    f.Fso = Fixed(r.FullScaleOutput * 0.01, 2);
    f.Cvo = Fixed(r.CalVoltage * 0.01, 2);
    f.Zer = QString::number(r.ZeroAllowance);
    f.Cal = QString::number(r.CalAllowance);
    f.Ove = Fixed(r.OverrideRate * 0.1, 1);
    f.overrideOn = r.OverrideOn != 0;
}

// Each text is paired with its target, so the order matters only for which bad field is named
// first. As with the MCU record, a refusal leaves r cleared.
bool ProofFieldsToRecord(const TToolProofFields &f, STTOOLPROOFREAD &r, QString *badField)
{
    std::memset(&r, 0, sizeof r);
    double fsc = 0, fso = 0, cvo = 0, ove = 0;
    const std::pair<const char *, std::pair<const QString *, double *>> decimals[] = {
        {"Fsc", {&f.Fsc, &fsc}}, {"Fso", {&f.Fso, &fso}}, {"Cvo", {&f.Cvo, &cvo}}, {"Ove", {&f.Ove, &ove}}};
    for (const auto &d : decimals)
        if (!DecimalField(*d.second.first, d.second.second)) {
            if (badField)
                *badField = QLatin1String(d.first);
            return false;
        }
    r.FullScale = float(fsc);
    r.FullScaleOutput = int16_t(ScaledValue(fso, 100));
    r.CalVoltage = int16_t(ScaledValue(cvo, 100));
    r.ZeroAllowance = int16_t(IntegerField(f.Zer));
    r.CalAllowance = int16_t(IntegerField(f.Cal));
    r.OverrideRate = int16_t(ScaledValue(ove, 10));
    r.OverrideOn = f.overrideOn ? 1 : 0;
    return true;
}

// With permission only blank fields are caught here; a text that is no number passes and is
// refused by ProofFieldsToRecord. Without it, allowances that are no number read as 0 and so are
// refused.
bool CanTransmitProof(const TToolProofFields &f, bool permission)
{
    if (permission)
        return !f.Fsc.trimmed().isEmpty() && !f.Fso.trimmed().isEmpty() && !f.Cvo.trimmed().isEmpty();
    return IntegerField(f.Zer) > 0 && IntegerField(f.Cal) > 0;
}

bool ReadToolMcuFile(const QString &path, STTOOLMCUDATA *r, QString *why)
{
    // Read into a local record first, so that a refused file leaves the caller's record untouched.
    STTOOLMCUDATA read{};
    if (!r || !ReadExact(path, &read, sizeof read, true, why))
        return false;
    *r = read;
    return true;
}

bool ToolMcuRecordFromBytes(const QByteArray &bytes, STTOOLMCUDATA *r)
{
    if (!r || bytes.size() < qsizetype(sizeof(STTOOLMCUDATA)))
        return false;
    // The packed layout is the file format: bytes are taken as they lie, without conversion, and
    // those behind the record are ignored.
    std::memcpy(static_cast<void *>(r), bytes.constData(), sizeof(STTOOLMCUDATA));
    return true;
}

bool ToolProofRecordFromBytes(const QByteArray &bytes, STTOOLPROOFREAD *r)
{
    // Here the size must match exactly, where the MCU record accepts a longer input.
    if (!r || bytes.size() != qsizetype(sizeof(STTOOLPROOFREAD)))
        return false;
    std::memcpy(static_cast<void *>(r), bytes.constData(), sizeof(STTOOLPROOFREAD));
    return true;
}

bool WriteToolMcuFile(const QString &path, const STTOOLMCUDATA &r) { return WriteWhole(path, &r, sizeof r); }

bool ReadToolProofFile(const QString &path, STTOOLPROOFREAD *r, QString *why)
{
    STTOOLPROOFREAD read{};
    if (!r || !ReadExact(path, &read, sizeof read, false, why))
        return false;
    *r = read;
    return true;
}

bool WriteToolProofFile(const QString &path, const STTOOLPROOFREAD &r) { return WriteWhole(path, &r, sizeof r); }

void MoveToolLink(TWinComms &comms, int heldUnit, int newUnit)
{
    // The old unit is let go before the new one is switched on, so the two are not asked to relay
    // together. 0 or less means that none is held.
    if (heldUnit > 0)
        ReleaseToolLink(comms, heldUnit);
    comms.WriteToolLinkMode(newUnit, 2);
    comms.WriteToolLinkFlag(newUnit, 1);
}

void ReleaseToolLink(TWinComms &comms, int unit)
{
    // Whatever went before: the relay and the flag must not stay on.
    TCancelShield shield;
    // The shield lives until the function returns and so covers both writes.
    comms.WriteToolLinkMode(unit, 0);
    comms.WriteToolLinkFlag(unit, 0);
}

int ReceiveToolMcu(TWinComms &comms, TToolMCUCom &mcu, int unit, TMcuReceive &out)
{
    mcu.SetUnitNo(unit);
    out.record = STTOOLMCUDATA{};
    // A failed item does not end the receive: its bytes stay zero and itemsResult tells the
    // caller. A failure of the count or the calibration words does end it, with out only partly
    // filled.
    out.itemsResult = mcu.TransferRecord(&out.record, 0, false);
    int16_t zero = 0;
    if (!mcu.ReadMonitor(&out.adCount, &zero))
        return 2;
    int16_t block[6] = {};
    if (!comms.TransferToolCalibration(unit, block, 0))
        return 2;
    // The order of the six words must match the block built in TransmitToolMcu. They fill the
    // unit's part of the record, which the item transfer does not move.
    out.gainOn = block[0] != 0;
    out.record.OverrideRate = block[1];
    out.record.ZeroAllowance = block[2];
    out.record.CalAllowance = block[3];
    out.record.LoadOffset = block[4];
    out.offsetOn = block[5] != 0;
    uint16_t words[2] = {};
    // Optional: when this read fails, torqueInputMax keeps its earlier value and the receive still
    // counts as done.
    if (comms.ReadWords(unit, 1, 2, kToolBlock.Plus(kTorqueInputMaxWord), words)) {
        float v = 0;
        TWinComms::ConvertScaled(&v, words, 0, 100);
        out.torqueInputMax = v;
    }
    return 0;
}

int TransmitToolMcu(TWinComms &comms, TToolMCUCom &mcu, int unit, const STTOOLMCUDATA &record, bool permission,
                    bool gainOn, bool offsetOn)
{
    mcu.SetUnitNo(unit);
    if (permission) {
        // TransferRecord takes a pointer it may write through, so it gets a copy of the caller's
        // const record.
        STTOOLMCUDATA copy = record;
        const int r = mcu.TransferRecord(&copy, 1, true);
        // Any item failure ends the transmit here, before the unit's calibration words are
        // touched.
        if (r != MCU_RECORD_DONE)
            return r;
    }
    // Sent with or without permission, so gain, offset and allowances can be changed while the
    // tool's own items stay as they are.
    int16_t block[6] = {int16_t(gainOn ? 1 : 0), record.OverrideRate, record.ZeroAllowance,
                        record.CalAllowance,     record.LoadOffset,   int16_t(offsetOn ? 1 : 0)};
    return comms.TransferToolCalibration(unit, block, 1) ? 0 : kMcuTransmitCalibrationFailed;
}

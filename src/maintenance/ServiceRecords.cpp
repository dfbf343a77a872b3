/*
 * Translates between the raw records a unit holds and the texts and dates the service windows
 * show: both ways for maintenance data and memo, one way for the alarm and operation lists.
 * FieldsFromRecord and RecordFromFields are the two halves of the maintenance exchange and share
 * the BCD date helpers, so a change to a field's format in one half needs its mirror in the other.
 * The alarm rows take their texts from functions passed in by the caller, which ErrorTextOfFile
 * and DateTimeText can supply. WriteToolMcuCounters sends two counters to a tool through a relay
 * link that it opens first and closes last.
 */
#include "ServiceRecords.h"

#include "SystemData.h"
#include "ToolMcuCom.h"
#include "Utils.h"
#include "WinComms.h"

#include <cstring>

namespace ServiceRecords {

namespace {
// Text that is no number, or is too large for an int, counts as 0; blanks around the number are
// accepted.
int IntOf(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Clears *ok on a nibble above 9 but never sets it, so one flag can collect several calls: 0x25
// gives 25, 0x2A clears the flag.
int FromBcd(uint8_t b, bool *ok)
{
    if ((b >> 4) > 9 || (b & 0x0F) > 9)
        *ok = false;
    return (b >> 4) * 10 + (b & 0x0F);
}

// The number as "0x%2.2d" read back as a hexadecimal number: 17 -> 0x17.
uint8_t ToBcd(int v)
{
    // Two digits fill the byte exactly, so v must lie in 0..99; PutBcdDate checks the year's range
    // before it calls this.
    return static_cast<uint8_t>(QString::asprintf("%2.2d", v).toUInt(nullptr, 16));
}

QString Quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}
} // namespace

QString SoftwareVersionText(int v)
{
    // 20315 splits into 2, 315 / 100 = 3 and 15, giving "2.03.15".
    return QString::asprintf("%d.%2.2d.%2.2d", v / 10000, (v % 10000) / 100, v % 100);
}

QString FpgaVersionText(int v)
{
    // The cast drops the sign bits of a negative value: -26107 becomes 0x9A05 and shows as
    // "9A.05".
    const unsigned u = static_cast<uint16_t>(v);
    return QString::asprintf("%1.1X.%2.2X", u >> 8, u & 0xFF);
}

QDate BcdDate(const uint8_t bytes[4])
{
    bool ok = true;
    const int y = FromBcd(bytes[0], &ok), m = FromBcd(bytes[1], &ok), d = FromBcd(bytes[2], &ok);
    if (!ok)
        return {};
    // Decimal nibbles alone do not make a date: 24 02 30 passes FromBcd but is 30 February, so it
    // ends as a null date. The fourth byte is not looked at.
    const QDate date(2000 + y, m, d);
    return date.isValid() ? date : QDate();
}

void PutBcdDate(const QDate &date, uint8_t bytes[4])
{
    // Cleared before the check, so a refused date leaves zeros, which BcdDate reads back as a null
    // date. 15 March 2024 becomes 24 03 15 00.
    std::memset(bytes, 0, 4);
    if (!date.isValid() || date.year() < 2000 || date.year() > 2099)
        return;
    bytes[0] = ToBcd(date.year() - 2000);
    bytes[1] = ToBcd(date.month());
    bytes[2] = ToBcd(date.day());
}

TMaintenanceFields FieldsFromRecord(const STMAINTENANCEINFO &info)
{
    TMaintenanceFields f;
    f.SVer = SoftwareVersionText(info.ControllerType);
    f.FVer = FpgaVersionText(info.SoftwareVersion);
    f.HVer1 = QString::number(info.HardwareVersion1);
    f.HVer2 = QString::number(info.HardwareVersion2);
    f.SDat = BcdDate(info.ProductionDate);
    // A serial number that fills its array has no terminating zero, so the length is bounded by
    // the array size.
    f.Seri1 = QString::fromLatin1(info.SerialNumber, int(strnlen(info.SerialNumber, sizeof info.SerialNumber)));
    f.KDat = BcdDate(info.CorrectionDate);
    f.Tuub1 = QString::number(info.AcOnHours);
    f.Ruub1 = QString::number(info.OperationCount);
    f.Rfan1 = QString::number(info.FanHours);
    f.BDat = BcdDate(info.BatteryDate);
    f.Clok1 = QString::number(info.BackupHours);
    // A format outside 0..2 falls back to 0, so the window gets one of three known values.
    f.DFmt = info.DateFormat >= 0 && info.DateFormat <= 2 ? info.DateFormat : 0;
    f.Mstr = QString::asprintf("%1.3f", double(info.MovedDistance));
    return f;
}

// SVer and FVer are not converted back: ControllerType and SoftwareVersion keep the zeros of the
// memset.
STMAINTENANCEINFO RecordFromFields(const TMaintenanceFields &f)
{
    STMAINTENANCEINFO info;
    std::memset(&info, 0, sizeof info);
    // Only the low byte is kept: 300 is stored as 44.
    info.HardwareVersion1 = static_cast<uint8_t>(IntOf(f.HVer1) & 0xFF);
    info.HardwareVersion2 = static_cast<uint8_t>(IntOf(f.HVer2) & 0xFF);
    PutBcdDate(f.SDat, info.ProductionDate);
    PutBcdDate(f.KDat, info.CorrectionDate);
    PutBcdDate(f.BDat, info.BatteryDate);
    const QByteArray serial = f.Seri1.toLatin1().left(int(sizeof info.SerialNumber));
    std::memcpy(info.SerialNumber, serial.constData(), size_t(serial.size()));
    info.AcOnHours = IntOf(f.Tuub1);
    info.OperationCount = IntOf(f.Ruub1);
    info.FanHours = IntOf(f.Rfan1);
    info.BackupHours = IntOf(f.Clok1);
    info.DateFormat = static_cast<int16_t>(f.DFmt);
    bool ok = false;
    const float distance = f.Mstr.trimmed().toFloat(&ok);
    info.MovedDistance = ok ? distance : 0.0f;
    return info;
}

QString MissingRequiredField(const TMaintenanceFields &f)
{
    // The order of this table decides which field is reported when several are empty. Only
    // emptiness is tested; a number field holding other text passes here and becomes 0 in
    // RecordFromFields.
    const std::pair<const char *, const QString *> required[] = {
        {"HVer1", &f.HVer1}, {"HVer2", &f.HVer2}, {"Seri1", &f.Seri1}, {"Clok1", &f.Clok1},
        {"Tuub1", &f.Tuub1}, {"Ruub1", &f.Ruub1}, {"Rfan1", &f.Rfan1},
    };
    for (const auto &r : required)
        if (r.second->isEmpty())
            return QLatin1String(r.first);
    return {};
}

QStringList MemoLinesFromUnit(const QString &text)
{
    // The text ends at its first zero character, so the unit's zero filling never reaches the
    // window. An empty memo gives one empty line, not an empty list.
    QString t = text.left(TWinComms::MemoCharacters);
    const int zero = t.indexOf(QChar(0));
    if (zero >= 0)
        t.truncate(zero);
    return t.split(QStringLiteral("\r\n"));
}

QString MemoTextForUnit(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // The line ends count toward the limit: ten lines spend 20 of the characters on CR LF.
    return text.left(TWinComms::MemoCharacters);
}

namespace {
class TToolMcuCounters : public IToolMcuCounters {
public:
    explicit TToolMcuCounters(TWinComms &comms) : line_(comms), mcu_(line_) {}
    void SetUnitNo(int unit) override { mcu_.SetUnitNo(unit); }
    bool TransferOperationCount(int32_t *value, int direction) override
    {
        return mcu_.TransferOperationCount(value, direction);
    }
    bool TransferRunningDistance(float *metres, int direction) override
    {
        return mcu_.TransferRunningDistance(metres, direction);
    }
    bool Commit() override { return mcu_.Commit(); }

private:
    // Must stay declared before mcu_: members are built in declaration order, and mcu_ is
    // constructed from line_.
    TToolMcuCommsLine line_;
    TToolMCUCom mcu_;
};
} // namespace

std::unique_ptr<IToolMcuCounters> MakeToolMcuCounters(TWinComms &comms)
{
    return std::make_unique<TToolMcuCounters>(comms);
}

bool WriteToolMcuCounters(TWinComms &comms, IToolMcuCounters &mcu, int unit, int32_t operations, float distance)
{
    uint16_t kind = 1;
    // The kind is set again after a failed read, so the decision does not depend on what that read
    // left in it; kind 1 ends the routine without a write.
    if (!comms.ReadWords(unit, 1, 1, "R000249", &kind))
        kind = 1;
    if (kind != 0 && kind != 3)
        return false;
    // The link must be on before the counters are relayed. Direction 1 in the transfers below
    // means write.
    comms.WriteToolLinkMode(unit, 2);
    comms.WriteToolLinkFlag(unit, 1);
    mcu.SetUnitNo(unit);
    mcu.TransferOperationCount(&operations, 1);
    mcu.TransferRunningDistance(&distance, 1);
    mcu.Commit();
    // Reached whatever the transfers returned, so a failed one does not leave out the switch back
    // to mode 0 and flag 0.
    comms.WriteToolLinkMode(unit, 0);
    comms.WriteToolLinkFlag(unit, 0);
    return true;
}

QVector<TAlarmRow> AlarmRows(const STALARMHISTORY *history, int count,
                             const std::function<QString(double)> &dateText, const TErrorText &errorText)
{
    QVector<TAlarmRow> rows;
    for (int i = 0; i < count; ++i) {
        const STALARMHISTORY &e = history[i];
        // State 0 marks an unfilled entry, which is skipped. An entry in another state than
        // kAlarmDateValid keeps its row but has a blank date, and the rows keep the order of the
        // history array.
        if (e.DateState == 0)
            continue;
        TAlarmRow r;
        r.Date = e.DateState == kAlarmDateValid ? dateText(e.DateTime) : QString();
        r.Code = QString::asprintf("%3.3d", e.AlarmCode);
        r.Message = errorText(QStringLiteral("Application"), e.AlarmCode);
        if (e.Detail != 0) {
            // The alarm code decides how the detail is read: an amplifier alarm in hexadecimal for
            // 38, a program number for 6, a step number for 14, otherwise a driver code. A zero
            // detail leaves both detail columns empty.
            if (e.AlarmCode == 38) {
                r.DetailCode = QString::asprintf("%2.2X", unsigned(e.Detail));
                r.DetailText = errorText(QStringLiteral("MR-J3Alarm"), e.Detail);
            } else {
                r.DetailCode = QString::number(e.Detail);
                if (e.AlarmCode == 6)
                    r.DetailText = QString::asprintf("Error Prg No.:%2.2d", e.Detail);
                else if (e.AlarmCode == 14)
                    r.DetailText = QString::asprintf("Error Step No.:%2.2d", e.Detail);
                else
                    r.DetailText = errorText(QStringLiteral("Driver"), e.Detail);
            }
        }
        rows.append(r);
    }
    return rows;
}

// The captions must stay in the order of TAlarmRow::Columns(); the second "Code" belongs to the
// detail code.
QStringList AlarmColumnCaptions()
{
    return {QStringLiteral("Date"), QStringLiteral("Code"), QStringLiteral("Application alarm message"),
            QStringLiteral("Code"), QStringLiteral("Driver alarm message")};
}

QVector<TAmpAlarmRow> AmpAlarmRows(const STM3JAALARM &alarms, const TErrorText &errorText)
{
    QVector<TAmpAlarmRow> rows;
    for (const STM3JAALARMENTRY &e : alarms.Entry) {
        if (e.AlarmNumber == 0xFF)
            continue;
        rows.append({QString::asprintf("%02X", unsigned(e.AlarmNumber)), QString::number(e.Time),
                     errorText(QStringLiteral("MR-J3Alarm"), e.AlarmNumber)});
    }
    return rows;
}

QStringList AmpAlarmColumnCaptions()
{
    return {QStringLiteral("Code"), QStringLiteral("Time"), QStringLiteral("Message")};
}

QByteArray ListCsv(const QStringList &captions, const QVector<QStringList> &rows)
{
    // Captions and rows share this one formatter, so a list without rows still gives its caption
    // line. A field holding 5" is written as "5""".
    auto line = [](const QStringList &fields) {
        QStringList quoted;
        for (const QString &f : fields)
            quoted << Quoted(f);
        return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QString text = line(captions);
    for (const QStringList &r : rows)
        text += line(r);
    return text.toUtf8();
}

TErrorText ErrorTextOfFile()
{
    return [](const QString &section, int code) { return TSystemData::ErrorText(section, code); };
}

std::function<QString(double)> DateTimeText(const TSystemData &sd)
{
    // The function keeps a reference to sd, so sd must outlive each copy of it.
    return [&sd](double value) { return sd.FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), value); };
}

QVector<QStringList> OperationHistoryRows(const QStringList &lines)
{
    QVector<QStringList> rows;
    // Walks backwards because the newest line is the last one.
    for (int i = lines.size() - 1; i >= 0; --i) {
        QStringList r;
        for (int n = 0; n < 4; ++n)
            r << TUtils::GetField(lines[i], n);
        rows.append(r);
    }
    return rows;
}

} // namespace ServiceRecords

#pragma once
// What the service windows decide without a screen: the maintenance information record <->
// the window's fields, the memo text, the relay writes to a tool's own microcontroller, the
// rows of the alarm histories with their CSV file, and the rows of the operation history.
#include "AmplifierRecords.h"
#include "MaintenanceRecords.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class TSystemData;
class TWinComms;

namespace ServiceRecords {

// ---- maintenance information ----

// The window's fields as texts; a null date is a picker showing no date.
struct TMaintenanceFields {
    QString SVer, FVer;
    QString HVer1, HVer2, Seri1;
    QString Tuub1, Rfan1, Ruub1, Clok1, Mstr;
    QDate SDat, KDat, BDat;
    int DFmt = 0;
};

// "%d.%2.2d.%2.2d": 10254 -> "1.02.54".
QString SoftwareVersionText(int version);
// "%1.1X.%2.2X" of the high and the low byte: 0x1A05 -> "1A.05".
QString FpgaVersionText(int version);
// Three BCD bytes (year of the century, month, day); a null date when they form no date (a new
// unit's zero bytes, a nibble above 9).
QDate BcdDate(const uint8_t bytes[4]);
// The date as its three BCD bytes and a zero byte; a null date or one outside 2000..2099 gives
// four zero bytes.
void PutBcdDate(const QDate &date, uint8_t bytes[4]);

// Every field from a received record. A date that forms no date leaves its picker blank and
// the other fields are filled all the same.
TMaintenanceFields FieldsFromRecord(const STMAINTENANCEINFO &info);
// The record a Transmit writes: zeroed, then every field (a number field that is no number gives
// 0; hardware versions keep their low byte; the serial number its first ten characters).
STMAINTENANCEINFO RecordFromFields(const TMaintenanceFields &fields);
// The first required field (HVer1, HVer2, Seri1, Clok1, Tuub1, Ruub1, Rfan1) that is empty, by
// its component name; empty when all hold text.
QString MissingRequiredField(const TMaintenanceFields &fields);

// The memo as the unit keeps it (304 characters, zero-filled) -> the window's lines.
QStringList MemoLinesFromUnit(const QString &text);
// The window's lines, each followed by CR LF, cut to the unit's 304 characters.
QString MemoTextForUnit(const QStringList &lines);
constexpr int kMemoTypedCharacters = 288;

// The writes into a tool's own microcontroller that a Transmit adds. The tool link object is
// reached through this so the steps can be tested with a fake.
class IToolMcuCounters {
public:
    virtual ~IToolMcuCounters() = default;
    virtual void SetUnitNo(int unit) = 0;
    virtual bool TransferOperationCount(int32_t *value, int direction) = 0;
    virtual bool TransferRunningDistance(float *metres, int direction) = 0;
    virtual bool Commit() = 0;
};
// The tool link itself: relay messages through the unit's line.
std::unique_ptr<IToolMcuCounters> MakeToolMcuCounters(TWinComms &comms);

// Reads the unit's tool kind (R000249; a failed read counts as kind 1). For kind 0 or 3 the
// tool has its own microcontroller: link on (mode 2, flag 1), the operation count and the moved
// distance, a commit, link off (mode 0, flag 0). The outcomes are not checked: true when the
// relay writes were made.
bool WriteToolMcuCounters(TWinComms &comms, IToolMcuCounters &mcu, int unit, int32_t operations,
                          float distance);

// ---- alarm histories ----

struct TAlarmRow {
    QString Date, Code, Message, DetailCode, DetailText;
    QStringList Columns() const { return {Date, Code, Message, DetailCode, DetailText}; }
};
// Rows of the filled entries, newest first. dateText turns a date-time value into the list's
// date text ("ddddd hh:nn:ss"); errorText(section, code) gives the code's text.
using TErrorText = std::function<QString(const QString &section, int code)>;
QVector<TAlarmRow> AlarmRows(const STALARMHISTORY *history, int count,
                             const std::function<QString(double)> &dateText, const TErrorText &errorText);
QStringList AlarmColumnCaptions();

struct TAmpAlarmRow {
    QString Code, Time, Message;
    QStringList Columns() const { return {Code, Time, Message}; }
};
// The six entries in order, without those whose alarm number is 0xFF.
QVector<TAmpAlarmRow> AmpAlarmRows(const STM3JAALARM &alarms, const TErrorText &errorText);
QStringList AmpAlarmColumnCaptions();

// The CSV file of a list: the captions, then one line per row; every field in double quotes
// (a quote inside doubled), "," between fields, CR LF, UTF-8.
QByteArray ListCsv(const QStringList &captions, const QVector<QStringList> &rows);

// The application's texts: ErrorCode.dls and "ddddd hh:nn:ss" of the short date format.
TErrorText ErrorTextOfFile();
std::function<QString(double)> DateTimeText(const TSystemData &sd);

// ---- operation history ----

// Rows of four columns (Date, Display, No., Operation), the newest (last) line first; a line
// with fewer fields gets empty columns.
QVector<QStringList> OperationHistoryRows(const QStringList &lines);

} // namespace ServiceRecords

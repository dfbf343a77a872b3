/*
 * Prints a unit's alarm history, read over the link, or the operation history, read without
 * opening it, as tab separated lines on standard output; transfer and file errors go to standard
 * error. RunServiceVerb checks the arguments first and opens the link only for a valid alarms
 * call. A verb it does not know gives -1, so the caller can tell it from bad use.
 */
#include "MaintCtlService.h"

#include "AtomicFile.h"
#include "DateText.h"
#include "IniFile.h"
#include "OperationHistory.h"
#include "ServiceRecords.h"
#include "SettingsRecords.h"


#include <cstdio>
#include <vector>

namespace {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUse = 2;

void PrintRow(const QStringList &columns)
{
    std::printf("%s\n", columns.join(QLatin1Char('\t')).toUtf8().constData());
}

int Alarms(TWinComms &comms, int unit, const QString &csv)
{
    // The transfer gets a bare pointer, so the buffer must hold all kAlarmHistoryEntries before
    // the call.
    std::vector<STALARMHISTORY> history(kAlarmHistoryEntries);
    if (!comms.TransferAlarmHistory(unit, history.data(), 0)) {
        std::fprintf(stderr, "unit %d: the alarm history could not be read\n", unit);
        return kFailed;
    }
    // The short date format of the settings, read only: a settings object would write its files
    // back when it goes.
    DateTextFormat format;
    const QString shortDate =
        TIniFile(MainSettingsFile()).ReadString(QStringLiteral("System"), QStringLiteral("ShortDateFormat"), QString());
    // A blank setting keeps the format's default.
    if (!shortDate.trimmed().isEmpty())
        format.ShortDateFormat = DateText::DateFormatOf(shortDate);
    const auto dateText = [format](double v) { return DateText::Format(QStringLiteral("ddddd hh:nn:ss"), v, format); };
    QVector<QStringList> rows;
    for (const auto &r : ServiceRecords::AlarmRows(history.data(), kAlarmHistoryEntries, dateText,
                                                   ServiceRecords::ErrorTextOfFile())) {
        rows << r.Columns();
        PrintRow(r.Columns());
    }
    // The rows are already printed here: a failed CSV write returns 1 but leaves the full listing
    // on standard output.
    if (!csv.isEmpty()) {
        if (!WriteFileAtomically(csv, ServiceRecords::ListCsv(ServiceRecords::AlarmColumnCaptions(), rows))) {
            std::fprintf(stderr, "%s: cannot be written\n", qPrintable(csv));
            return kFailed;
        }
    }
    return kDone;
}

int OperationLog(int count)
{
    const QVector<QStringList> rows = ServiceRecords::OperationHistoryRows(OperationHistory::ReadLines());
    // 0 means no limit; with 10 rows, a count of 3 prints rows 0 to 2.
    for (int i = 0; i < rows.size() && (count <= 0 || i < count); ++i)
        PrintRow(rows[i]);
    return kDone;
}
} // namespace

const char *ServiceVerbsUsage()
{
    return "  alarms UNIT [--csv FILE]       the unit's alarm history, newest first, as the Alarm history\n"
           "                                 window lists it (tab separated); --csv writes the window's CSV\n"
           "  oplog [N]                      the operation history, newest first (the newest N lines)\n";
}

int RunServiceVerb(TWinComms &comms, const std::function<bool()> &openLink, const QString &command,
                   const QStringList &argsIn)
{
    QStringList args = argsIn;
    if (command == QLatin1String("alarms")) {
        QString csv;
        const int at = args.indexOf(QStringLiteral("--csv"));
        if (at >= 0) {
            if (at + 1 >= args.size())
                return kBadUse;
            csv = args[at + 1];
            // Option and value go together, so "alarms --csv a.csv 5" leaves just 5 for the unit
            // check.
            args.remove(at, 2);
        }
        // Starts false so that a missing or extra argument fails the check below.
        bool ok = false;
        const int unit = args.size() == 1 ? args[0].toInt(&ok) : 0;
        if (!ok || unit < 1 || unit > 32)
            return kBadUse;
        if (!openLink())
            return kFailed;
        return Alarms(comms, unit, csv);
    }
    if (command == QLatin1String("oplog")) {
        // Starts true, since no argument is valid here and lists everything.
        bool ok = true;
        const int count = args.size() == 1 ? args[0].toInt(&ok) : 0;
        if (args.size() > 1 || !ok || count < 0)
            return kBadUse;
        return OperationLog(count);
    }
    return -1;
}

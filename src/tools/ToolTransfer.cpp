/*
 * Sends tool records to units through TWinComms and compares records with each other or with what
 * a unit holds. A send first refuses a record without a tool type name, then reads the unit's
 * present record, and transmits last, because the old values can no longer be compared after the
 * write. The functions for unit lists, differences and missing items need no link.
 */
#include "ToolTransfer.h"

#include "Progress.h"
#include "ToolFields.h"
#include "ToolFile.h"
#include "WinComms.h"

#include <algorithm>
#include <cstring>

bool CompareToolWithUnit(TWinComms &comms, int unit, const STTOOLDATA &tool)
{
    STTOOLDATA held{};
    // False also covers a unit that could not be read, so it does not prove that the values agree.
    if (comms.TransferToolParameters(unit, 1, 0, &held) != 0)
        return false;
    if (std::strncmp(held.Tool_type_name, tool.Tool_type_name, TOOL_NAME_SIZE) != 0)
        return false;
    return held.Maxmum_stroke != tool.Maxmum_stroke || held.acc_time != tool.acc_time
           || held.acc_time_pls != tool.acc_time_pls;
}

QString ToolRecordProblem(const STTOOLDATA &tool)
{
    if (ToolName(tool.Tool_type_name).trimmed().isEmpty())
        return QStringLiteral("the record names no tool type");
    return QString();
}

TToolSendResult SendToolToUnit(TWinComms &comms, int unit, const STTOOLDATA &tool)
{
    TToolSendResult r;
    r.unit = unit;
    if (!ToolRecordProblem(tool).isEmpty()) {
        r.result = kToolSendRefused;
        return r;
    }
    r.changed = CompareToolWithUnit(comms, unit, tool);
    // The transfer takes a non-const pointer, so it works on a copy and the caller's record stays
    // the same for the next unit.
    STTOOLDATA copy = tool;
    r.result = comms.TransferToolParameters(unit, 1, 1, &copy);
    return r;
}

std::vector<TToolSendResult> SendToolToUnits(TWinComms &comms, const int32_t (&flags)[32], const STTOOLDATA &tool,
                                             IProgress &progress)
{
    std::vector<TToolSendResult> out;
    progress.StartProgress(32);
    // Cancelling is checked before each unit; the units already handled stay in the result.
    for (int unit = 1; unit <= 32 && !progress.Cancelled(); ++unit) {
        if (flags[unit - 1] != 0) {
            progress.SetMessage(QStringLiteral("SP No.%1").arg(unit, 2, 10, QLatin1Char('0')));
            out.push_back(SendToolToUnit(comms, unit, tool));
        }
        progress.StepProgress();
    }
    return out;
}

bool ParseUnitList(const QString &text, std::vector<int> &units)
{
    units.clear();
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        if (ends.size() > 2)
            return false;
        bool ok1 = false, ok2 = true;
        const int first = ends[0].trimmed().toInt(&ok1);
        const int last = ends.size() == 2 ? ends[1].trimmed().toInt(&ok2) : first;
        // "1-3,8" gives 1, 2, 3, 8, while "5-2" and "-3" fail. On false, units may still hold
        // numbers from earlier parts.
        if (!ok1 || !ok2 || first < 1 || last > 32 || first > last)
            return false;
        for (int u = first; u <= last; ++u)
            if (std::find(units.begin(), units.end(), u) == units.end())
                units.push_back(u);
    }
    return !units.empty();
}

QString ToolFieldFileText(const STTOOLDATA &t, const char *fieldName)
{
    const TToolField *f = FindToolField(QLatin1String(fieldName));
    return f ? ToolFileText(t, *f) : QString();
}

QStringList ToolDifferences(const STTOOLDATA &a, const STTOOLDATA &b, const QString &firstName,
                            const QString &secondName)
{
    QStringList lines;
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f) {
        // Compared as file text, so values that are written alike count as equal.
        const QString x = ToolFieldFileText(a, f->name), y = ToolFieldFileText(b, f->name);
        if (x != y)
            lines << QStringLiteral("%1: %2 %3, %4 %5").arg(QLatin1String(f->name), firstName, x, secondName, y);
    }
    return lines;
}

int MissingTransmitItem(const QString &toolType, const QString &motorType, int offsetGear, const QString &accMinus,
                        const QString &accPlus)
{
    const bool set[5] = {!toolType.trimmed().isEmpty(), !motorType.trimmed().isEmpty(), offsetGear >= 0,
                         !accMinus.trimmed().isEmpty(), !accPlus.trimmed().isEmpty()};
    // The index is the return value, so the order of the array above must stay the order of the
    // window's items.
    for (int i = 0; i < 5; ++i)
        if (!set[i])
            return i;
    return -1;
}

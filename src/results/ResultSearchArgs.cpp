/*
 * Reads command-line options as pairs of name and value into search criteria. Each known name
 * switches its criterion on and stores the value; the first problem is reported on stderr and ends
 * the parsing. What was read before that stays in the criteria, so they are meant for use only
 * after a true result.
 */
#include "ResultSearchArgs.h"

#include <cstdio>

namespace {

// The text goes through "%s", so a % typed by the user is printed as it is.
void Err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// A failed conversion still overwrites value, with 0.
bool Number(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// Checks the form, not the range: "8:5" gives 8 and 5, while "8:30:15" is refused for its third
// part.
bool TimeOfDay(const QString &text, int &hour, int &minute)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    return parts.size() == 2 && Number(parts[0], hour) && Number(parts[1], minute);
}

} // namespace

bool ParseSearchCriteriaArgs(const QStringList &args, int first, TSearchCriteria &c, QString *out,
                             const QString &outOption)
{
    for (int i = first; i < args.size(); ++i) {
        const QString &name = args[i];
        // Tested before the name is looked at, so an unknown option in last place is reported as
        // lacking a value.
        if (i + 1 >= args.size()) {
            Err(QStringLiteral("%1 needs a value").arg(name));
            return false;
        }
        // Steps over the value, so one that begins with "--" is not read as an option.
        const QString value = args[++i];
        bool ok = true;
        if (out && name == outOption) {
            *out = value;
        } else if (name == QLatin1String("--unit")) {
            c.unit = true;
            ok = Number(value, c.unitNumber) && c.unitNumber >= 1 && c.unitNumber <= 32;
        } else if (name == QLatin1String("--units")) {
            c.unit = true;
            // Zero makes BuildSearchCondition use the ticks even if --unit came earlier. Ticks of
            // repeated --units add up.
            c.unitNumber = 0;
            for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                int n = 0;
                // Once a part is bad, ok stays false and no later part is ticked; this also keeps
                // n - 1 inside the array.
                ok = ok && Number(part, n) && n >= 1 && n <= 32;
                if (ok)
                    c.unitFlags[n - 1] = 1;
            }
        } else if (name == QLatin1String("--program")) {
            c.program = true;
            ok = Number(value, c.programNumber) && c.programNumber >= 1 && c.programNumber <= 31;
        } else if (name == QLatin1String("--judge")) {
            // The names stand in the order of kSearchJudgeValues, since the index is shared: "ng"
            // is found at 1 and selects 8.
            const QStringList names = {QStringLiteral("OK"), QStringLiteral("NG"), QStringLiteral("ALARM"),
                                       QStringLiteral("STOP")};
            const int k = int(names.indexOf(value.toUpper()));
            c.judge = true;
            ok = k >= 0;
            if (ok)
                c.judgeValue = kSearchJudgeValues[k];
        } else if (name == QLatin1String("--model")) {
            c.modelType = true;
            c.modelTypeText = value;
        } else if (name == QLatin1String("--serial")) {
            c.serialNo = true;
            c.serialNoText = value;
        } else if (name == QLatin1String("--station")) {
            c.station = true;
            c.stationText = value;
        } else if (name == QLatin1String("--workpos")) {
            c.workPos = true;
            c.workPosText = value;
        } else if (name == QLatin1String("--from")) {
            c.startTime = true;
            ok = TimeOfDay(value, c.startHour, c.startMinute);
        } else if (name == QLatin1String("--to")) {
            c.endTime = true;
            ok = TimeOfDay(value, c.endHour, c.endMinute);
        } else {
            Err(QStringLiteral("unknown option %1").arg(name));
            return false;
        }
        if (!ok) {
            Err(QStringLiteral("bad value for %1: %2").arg(name, value));
            return false;
        }
    }
    return true;
}


// Kept by hand, so a new option in the parser needs its entry here too.
const char *SearchCriteriaArgsUsage()
{
    return "  criteria: [--unit U | --units U,U,...] [--program P] [--judge OK|NG|ALARM|STOP]\n"
           "            [--model PAT] [--serial PAT] [--station PAT] [--workpos PAT]   (PAT: * and ?)\n"
           "            [--from hh:nn] [--to hh:nn]\n";
}


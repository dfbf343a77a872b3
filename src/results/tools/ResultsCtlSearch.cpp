#include "ResultsCtlSearch.h"

#include "ProgramFolder.h"
#include "ResultListLoad.h"
#include "ResultListOutputs.h"
#include "ResultSearch.h"
#include "SystemData.h"

#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

void Err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool Number(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

bool TimeOfDay(const QString &text, int &hour, int &minute)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    return parts.size() == 2 && Number(parts[0], hour) && Number(parts[1], minute);
}

// The criteria after FILE; false (with the reason on stderr) for an unknown or bad option.
// Options that only write (--out) are skipped here.
bool ParseCriteria(const QStringList &args, TSearchCriteria &c, QString *out)
{
    for (int i = 2; i < args.size(); ++i) {
        const QString &name = args[i];
        if (i + 1 >= args.size()) {
            Err(QStringLiteral("%1 needs a value").arg(name));
            return false;
        }
        const QString value = args[++i];
        bool ok = true;
        if (name == QLatin1String("--out") && out) {
            *out = value;
        } else if (name == QLatin1String("--unit")) {
            c.unit = true;
            ok = Number(value, c.unitNumber) && c.unitNumber >= 1 && c.unitNumber <= 32;
        } else if (name == QLatin1String("--units")) {
            c.unit = true;
            c.unitNumber = 0;
            for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                int n = 0;
                ok = ok && Number(part, n) && n >= 1 && n <= 32;
                if (ok)
                    c.unitFlags[n - 1] = 1;
            }
        } else if (name == QLatin1String("--program")) {
            c.program = true;
            ok = Number(value, c.programNumber) && c.programNumber >= 1 && c.programNumber <= 31;
        } else if (name == QLatin1String("--judge")) {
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

} // namespace

const char *CtlCriteriaUsage()
{
    return "  criteria: [--unit U | --units U,U,...] [--program P] [--judge OK|NG|ALARM|STOP]\n"
           "            [--model PAT] [--serial PAT] [--station PAT] [--workpos PAT]   (PAT: * and ?)\n"
           "            [--from hh:nn] [--to hh:nn]\n";
}

int CtlCountSearch(const QStringList &args)
{
    TSearchCriteria criteria;
    if (args.size() < 2 || !ParseCriteria(args, criteria, nullptr))
        return 2;
    TDBModule db;
    const int n = db.CountRecords(args[1], BuildSearchCondition(criteria).WhereClause());
    if (n < 0) {
        Err(db.LastError());
        return 1;
    }
    std::printf("%d\n", n);
    return 0;
}

int CtlCsvExport(const QStringList &args)
{
    TSearchCriteria criteria;
    QString out;
    if (args.size() < 2 || !ParseCriteria(args, criteria, &out) || out.isEmpty())
        return 2;
    TResultListReader reader;
    const int count = reader.Open(args[1], BuildSearchCondition(criteria));
    if (count < 0) {
        Err(reader.LastError());
        return 1;
    }
    // The program's default display settings, from a folder of its own: nothing is written beside
    // this tool.
    QTemporaryDir settings;
    ProgramFolder::SetPath(settings.path());
    int written = 0, skipped = 0;
    bool ok = false;
    {
        auto data = std::make_unique<TSystemData>();
        QByteArray bytes = ResultCsvTitleLine(*data);
        VMKNUME result;
        for (TResultListReader::TStep s; (s = reader.Next(result)) != TResultListReader::End;) {
            if (s == TResultListReader::Failed) {
                Err(reader.LastError());
                break;
            }
            if (s == TResultListReader::Skipped) {
                ++skipped;
                continue;
            }
            bytes += ResultCsvLine(*data, result);
            ++written;
        }
        ok = reader.Position() == count && WriteResultCsvFile(out, bytes);
    }
    ProgramFolder::SetPath(QString());
    if (!ok) {
        Err(QStringLiteral("%1 not written").arg(out));
        return 1;
    }
    std::printf("%d results written to %s", written, out.toLocal8Bit().constData());
    if (skipped)
        std::printf(" (%d rows unreadable)", skipped);
    std::printf("\n");
    // The file holds what could be read; rows left out make the run fail, as dump does.
    if (skipped) {
        Err(QStringLiteral("%1: %2 rows could not be read").arg(args[1]).arg(skipped));
        return 1;
    }
    return 0;
}

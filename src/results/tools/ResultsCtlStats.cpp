/*
 * Turns command-line options into a filter condition and a set of calculation inputs, runs the
 * statistics over one data file and prints them as tab-separated lines. Every option except --save
 * is checked before the database module is made, so a usage error ends with 2 without opening the
 * file. The calculation then goes Open, Run, Finish in that order, and its record is read after
 * the failure check. Figures go to stdout and problems to stderr, so a script can read the output
 * while the exit code tells whether it is complete.
 */
#include "ResultsCtlStats.h"

#include "DBModule.h"
#include "NumeFilter.h"
#include "Statistics.h"

#include <cstdio>

// Usage prints the word "usage:" itself, hence the indented first line. The extern declaration in
// the header gives this constant external linkage; without it a const at namespace scope would be
// visible in this file alone.
const char *const kResultsCtlStatsUsage =
    "       varomek-resultsctl stats FILE --item NAME|INDEX --min A --max B [--width W] [--interval I]\n"
    "                 [--cases C] [--target N] [--sigma 3|6] [--unit U] [--program P]\n"
    "                 [--judge OK|NG|ALARM|STOP] [--model PAT] [--serial PAT] [--station PAT]\n"
    "                 [--workpos PAT] [--from HH:NN] [--to HH:NN] [--save F.dss]\n";

namespace {

void Out(const QString &text, FILE *to = stdout)
{
    // The text is an argument and not the format, so a "%" in a file name or pattern prints as it
    // is.
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// Returns the usage exit code, so a caller can report and leave in one return statement.
int Usage(const QString &why)
{
    Out(why, stderr);
    std::fprintf(stderr, "usage:\n%s", kResultsCtlStatsUsage);
    return 2;
}

// The options of a stats run; the texts of the options as given.
struct TOptions {
    QStringList args;
    bool Has(const char *name) const { return args.contains(QLatin1String(name)); }
    // Takes the argument after the first occurrence of the name. A missing option and one at the
    // very end both give a null string, so callers that must tell them apart ask Has as well.
    QString Text(const char *name) const
    {
        const int i = int(args.indexOf(QLatin1String(name)));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    }
    // An absent option counts as success and leaves *value alone, so the caller's default stays in
    // force. False means the option is there but its text is no number; *value has been
    // overwritten by then and must not be used.
    bool Number(const char *name, double *value) const
    {
        if (!Has(name))
            return true;
        bool ok = false;
        *value = Text(name).toDouble(&ok);
        return ok;
    }
    // Same contract as Number for whole numbers: "--cases 2.5" fails, a missing --cases keeps the
    // preset.
    bool Integer(const char *name, int *value) const
    {
        if (!Has(name))
            return true;
        bool ok = false;
        *value = Text(name).toInt(&ok);
        return ok;
    }
};

// "hh:nn" into the filter's hour and minute; false for another form.
bool TimeOption(const QString &text, int32_t *hour, int32_t *minute)
{
    // "08:30" gives two parts and so 8 and 30. "8" gives one part and "8:30:00" three, and both
    // are refused before the outputs are touched.
    const QStringList parts = text.split(QLatin1Char(':'));
    bool okH = false, okM = false;
    if (parts.size() != 2)
        return false;
    *hour = parts[0].toInt(&okH);
    *minute = parts[1].toInt(&okM);
    return okH && okM;
}

} // namespace

int ResultsCtlStats(const QStringList &args)
{
    if (args.size() < 2)
        return Usage(QStringLiteral("stats: no file"));
    // Leaves out the verb and the file name, so a file named like an option is not found as one.
    const TOptions o {args.mid(2)};
    TStatisticsInputs in;
    in.item = StatisticsItemOf(o.Text("--item"));
    if (in.item < 0)
        return Usage(QStringLiteral("stats: --item names none of the fourteen items"));
    double refMin = 0, refMax = 0, width = STATISTICS_WIDTH_DEFAULT;
    int sigma = 3;
    // Has is asked besides Number because Number accepts a missing option, and the reference
    // limits have no default to fall back on.
    if (!o.Has("--min") || !o.Has("--max") || !o.Number("--min", &refMin) || !o.Number("--max", &refMax))
        return Usage(QStringLiteral("stats: --min and --max must be numbers"));
    // Interval and cases keep the values TStatisticsInputs starts with when their options are
    // absent.
    if (!o.Number("--width", &width) || !o.Integer("--interval", &in.interval) || !o.Integer("--cases", &in.cases)
        || !o.Integer("--sigma", &sigma) || (sigma != 3 && sigma != 6))
        return Usage(QStringLiteral("stats: a bad --width, --interval, --cases or --sigma"));
    in.refMin = float(refMin);
    in.refMax = float(refMax);
    // The adjusted width is kept in the inputs, so the "classes" and "class" lines further down
    // print the width in use and not the typed one.
    in.width = ClampClassWidth(float(width));
    in.target = StatisticsTarget(o.Text("--target"));
    // Cases may equal the interval but not exceed it: interval 5 with cases 5 passes, interval 5
    // with cases 6 is refused.
    if (in.interval < STATISTICS_SUBGROUP_RULE_MIN || in.interval > STATISTICS_SUBGROUP_RULE_MAX
        || in.cases < STATISTICS_SUBGROUP_RULE_MIN || in.cases > STATISTICS_SUBGROUP_RULE_MAX || in.cases > in.interval)
        return Usage(QStringLiteral("stats: --interval and --cases lie in 2..99999, cases never above interval"));

    // The criteria, as the statistics filter holds them.
    FNUMEFILTER f = DefaultNumeFilter();
    // Each criterion needs its Check flag as well as its value. The flag is set before the value
    // is parsed, which does no harm as a bad value leaves the function and the half-filled filter
    // with it.
    if (o.Has("--unit")) {
        f.Check[NfUnit] = 1;
        if (!o.Integer("--unit", &f.Unit))
            return Usage(QStringLiteral("stats: --unit must be a number"));
    }
    if (o.Has("--program")) {
        f.Check[NfProgram] = 1;
        if (!o.Integer("--program", &f.Program))
            return Usage(QStringLiteral("stats: --program must be a number"));
    }
    if (o.Has("--judge")) {
        const QString j = o.Text("--judge").toUpper();
        f.Check[NfJudge] = 1;
        // 0 stands for an unknown word here, so none of the four constants may be 0. The text was
        // upper-cased before, so "ng" works like "NG".
        f.Judge = j == QLatin1String("OK") ? NUMEFILTER_JUDGE_OK
                  : j == QLatin1String("NG") ? NUMEFILTER_JUDGE_NG
                  : j == QLatin1String("ALARM") ? NUMEFILTER_JUDGE_ALARM
                  : j == QLatin1String("STOP") ? NUMEFILTER_JUDGE_STOP : 0;
        if (f.Judge == 0)
            return Usage(QStringLiteral("stats: --judge is OK, NG, ALARM or STOP"));
    }
    // The rows point to whole arrays, so *p.field still has its size when it reaches
    // SetNumeFilterText, and a field of another length would not compile.
    const struct {
        const char *option;
        TNumeFilterPart part;
        char (*field)[NUMEFILTER_TEXT_SIZE];
    } patterns[] = {
        {"--model", NfModelType, &f.ModelType},
        {"--serial", NfSerialNo, &f.SerialNo},
        {"--station", NfStation, &f.Station},
        {"--workpos", NfWorkPos, &f.WorkPos},
    };
    for (const auto &p : patterns)
        if (o.Has(p.option)) {
            f.Check[p.part] = 1;
            SetNumeFilterText(*p.field, o.Text(p.option));
        }
    if (o.Has("--from")) {
        f.Check[NfStart] = 1;
        if (!TimeOption(o.Text("--from"), &f.StartHour, &f.StartMinute))
            return Usage(QStringLiteral("stats: --from is HH:NN"));
    }
    if (o.Has("--to")) {
        f.Check[NfEnd] = 1;
        if (!TimeOption(o.Text("--to"), &f.EndHour, &f.EndMinute))
            return Usage(QStringLiteral("stats: --to is HH:NN"));
    }
    // One condition object serves both the query and the "condition" line of the output, so the
    // two cannot drift apart.
    const SearchCondition condition = NumeFilterCondition(f);

    // Declared before the calculation that is built on it, so it is destroyed after it.
    TDBModule db;
    TStatisticsCalculation calc(db);
    if (!calc.Open(args[1], condition.WhereClause(), in)) {
        // The calculation's own message comes first; when it has none, the database's last error
        // is shown.
        Out(QStringLiteral("%1: %2").arg(args[1], calc.Error().isEmpty() ? db.LastError() : calc.Error()), stderr);
        if (calc.Failed())
            Out(calc.ReadProblem(args[1]), stderr);
        return 1;
    }
    calc.Run();
    calc.Finish();
    // A failed read prints no figures at all, unlike rows that were read but could not be decoded,
    // which are handled next.
    if (calc.Failed()) {
        Out(QStringLiteral("%1: the rows could not all be read: %2").arg(args[1], calc.Error()), stderr);
        Out(calc.ReadProblem(args[1]), stderr);
        return 1;
    }
    // Figures without the rows that could not be decoded are shown, but the run fails.
    const int exitCode = calc.RowsUnreadable() > 0 ? 1 : 0;
    if (exitCode)
        Out(calc.ReadProblem(args[1]), stderr);
    const STSTATISTICS &r = calc.Record();
    if (!condition.IsEmpty())
        Out(QStringLiteral("condition\t%1").arg(condition.Text()));
    Out(QStringLiteral("item\t%1 (%2)").arg(StatisticsItemName(r.Item)).arg(r.Item));
    // In asprintf "%1.2f" is a printf format, two decimals with a minimum width of 1, so 0.5
    // becomes "0.50". The "%1" in the surrounding literal is a placeholder of QString::arg.
    Out(QStringLiteral("reference\t%1\t%2").arg(QString::asprintf("%1.2f", double(r.RefMin)),
                                               QString::asprintf("%1.2f", double(r.RefMax))));
    // The header text names 3 sigma, so a 6 sigma run has to rename that column; the value row
    // gets the same factor through its argument.
    QString header = StatisticsGridHeader();
    if (sigma == 6)
        header.replace(QStringLiteral("3Sigma/Avr"), QStringLiteral("6Sigma/Avr"));
    Out(header.split(QLatin1Char(',')).join(QLatin1Char('\t')));
    Out(StatisticsResultTexts(r, sigma).join(QLatin1Char('\t')));
    Out(QStringLiteral("classes\t%1 (width %2, largest count %3)")
            .arg(r.Classes).arg(QString::asprintf("%1.2f", double(in.width))).arg(r.LargestClassCount));
    // Prints the lower bound of each class: with a minimum of 1.00 and a width of 0.25, class 3
    // starts at 1.75. The second bound keeps the index below STATISTICS_CLASS_MAX whatever Classes
    // says.
    for (int i = 0; i < r.Classes && i < STATISTICS_CLASS_MAX; ++i)
        Out(QStringLiteral("class\t%1\t%2\t%3")
                .arg(i)
                .arg(QString::asprintf("%1.2f", double(r.RefMin) + i * double(in.width)))
                .arg(r.Histogram[i]));
    Out(QStringLiteral("subgroups\t%1 (interval %2, cases %3)").arg(r.Subgroups).arg(in.interval).arg(in.cases));
    for (int j = 0; j < r.Subgroups; ++j)
        Out(QStringLiteral("subgroup\t%1\t%2\t%3")
                .arg(j)
                .arg(QString::asprintf("%1.3f", double(r.SubgroupMean[j])))
                .arg(QString::asprintf("%1.3f", double(r.SubgroupRange[j]))));
    // Saving comes after printing, so a file that cannot be written still leaves the figures on
    // stdout. A result with undecodable rows is saved too, and the run then ends with 1.
    const QString save = o.Text("--save");
    if (!save.isEmpty() && !SaveStatisticsFile(save, r)) {
        Out(QStringLiteral("%1: cannot be written").arg(save), stderr);
        return 1;
    }
    return exitCode;
}

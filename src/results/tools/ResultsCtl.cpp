// varomek-resultsctl: the day database at work without the program.
//   store-demo --rows N --dir D     stores N synthetic results with waves and zones
//   count FILE [criteria]           rows of table Data (matching the search criteria)
//   csv FILE --out OUT [criteria]   the numerical file window's CSV export of those rows
//   dump FILE [--limit N]           the rows, one line each
//   stats FILE --item I --min A --max B ...   statistics of one item (ResultsCtlStats.cpp)
//   check FILE                      integrity, that it is one of our day files, and that every
//                                   row's values decode (the unreadable rows are named)
// and the data-file tools (ResultsCtlDataTools.cpp).
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "ResultsCtlDataTools.h"
#include "ResultSearchArgs.h"
#include "ResultsCtlSearch.h"
#include "ResultsCtlStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: varomek-resultsctl store-demo --rows N --dir D\n"
                 "       varomek-resultsctl count FILE [criteria]\n"
                 "       varomek-resultsctl csv FILE --out OUT.csv [criteria]\n"
                 "       varomek-resultsctl dump FILE [--limit N]\n"
                 "       varomek-resultsctl check FILE\n%s%s%s",
                 SearchCriteriaArgsUsage(), DataToolUsage(), kResultsCtlStatsUsage);
    return 2;
}

// The value after an option, or def; *ok false for a missing or non-numeric value.
QString Option(const QStringList &args, const QString &name, const QString &def = QString())
{
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
}

// -1 (no file the PC could load) and -2 (the PC did not answer in time) are errors; else NG bits.
QString PostJudgeResultText(int16_t result)
{
    if (result == -1 || result == -2)
        return QStringLiteral("ERROR");
    return QString::asprintf("%2.2X", unsigned(uint16_t(result)));
}

void Print(const QString &text, FILE *to = stdout)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

int StoreDemo(const QStringList &args)
{
    bool ok = false;
    const int rows = Option(args, QStringLiteral("--rows")).toInt(&ok);
    const QString dir = Option(args, QStringLiteral("--dir"));
    if (!ok || rows < 0 || dir.isEmpty())
        return Usage();
    TDBModule db;
    db.SetDayFiles(QDir(dir).absolutePath() + QLatin1Char('/'), QStringLiteral("yyyy-mm-dd"));
    const double dayStart = DateText::Encode(QDate::currentDate(), QTime(6, 0));
    auto *wave = new VMKWAVE;
    STZONEPAIR zone;
    MakeDemoResult(0, dayStart, WAVE_SAMPLE_MAX, wave, &zone);
    const QString path = db.DayFileName(wave->Nume);
    QElapsedTimer timer;
    timer.start();
    int stored = 0;
    for (int i = 0; i < rows; ++i) {
        MakeDemoResult(i, dayStart, WAVE_SAMPLE_MAX, wave, &zone);
        if (db.StoreResult(path, *wave) && db.StoreZoneData(path, *wave, zone))
            ++stored;
        else
            Print(QStringLiteral("result %1 not stored: %2").arg(i).arg(db.LastError()), stderr);
    }
    delete wave;
    const double seconds = timer.nsecsElapsed() / 1e9;
    Print(path);
    Print(QStringLiteral("%1 results stored in %2 s (%3 per second)")
              .arg(stored).arg(seconds, 0, 'f', 2).arg(seconds > 0 ? stored / seconds : 0.0, 0, 'f', 0));
    return stored == rows ? 0 : 1;
}

int Count(const QStringList &args)
{
    const int code = CtlCountSearch(args);
    return code == 2 ? Usage() : code;
}

int Csv(const QStringList &args)
{
    const int code = CtlCsvExport(args);
    return code == 2 ? Usage() : code;
}

int Dump(const QStringList &args)
{
    if (args.size() < 2)
        return Usage();
    bool ok = true;
    const int limit = Option(args, QStringLiteral("--limit"), QStringLiteral("-1")).toInt(&ok);
    if (!ok)
        return Usage();
    TDBModule db;
    auto *wave = new VMKWAVE;
    int shown = 0;
    bool more = db.OpenQuery(args[1], TSqlStatement(QStringLiteral("order by RecNo")));
    if (!more && db.CursorFailed()) {
        Print(db.LastError(), stderr);
        db.CloseQuery();
        delete wave;
        return 1;
    }
    Print(QStringLiteral("RecNo\tSpNo\tPrNo\tIndx\tTJud\tDttm\tWaveCnt\tP.Load\tP.Stroke\tSerialNo"
                         "\tPJ_No\tPJ_Result"));
    while (more && (limit < 0 || shown < limit)) {
        if (db.ReadNumericalAndWave(*wave)) {
            const VMKNUME &n = wave->Nume;
            Print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t%10\t%11\t%12")
                      .arg(n.RecNo).arg(n.Spindle).arg(n.Program).arg(n.Index)
                      .arg(uint16_t(n.Judge)).arg(TDBModule::TimestampText(n.Date))
                      .arg(n.WaveCnt).arg(double(n.P_Load), 0, 'f', 2)
                      .arg(double(n.P_Stroke), 0, 'f', 2)
                      .arg(QString::fromLatin1(n.Serial_No))
                      .arg(n.PJ_No != 0 ? QString::number(n.PJ_No) : QStringLiteral("--"))
                      .arg(PostJudgeResultText(n.PJ_Result)));
        } else {
            Print(QStringLiteral("row unreadable"));
        }
        ++shown;
        more = db.NextRecord();
    }
    // A walk that broke off at a damaged page has not shown every row.
    const bool failed = db.CursorFailed();
    if (failed)
        Print(QStringLiteral("rows after the %1 shown cannot be read: %2").arg(shown).arg(db.LastError()),
              stderr);
    db.CloseQuery();
    delete wave;
    return failed ? 1 : 0;
}

int Check(const QStringList &args)
{
    if (args.size() < 2)
        return Usage();
    TDBModule db;
    QStringList report;
    if (!db.CheckFile(args[1], &report)) {
        for (const QString &line : report)
            Print(line, stderr);
        return 1;
    }
    // A sound file may still hold rows whose values do not decode.
    const int rows = db.CountRecords(args[1], TSqlStatement());
    if (!db.CheckRows(args[1], &report)) {
        for (const QString &line : report)
            Print(line, stderr);
        const auto unreadable = std::count_if(report.begin(), report.end(), [](const QString &line) {
            return line.startsWith(QLatin1String("RecNo "));
        });
        Print(QStringLiteral("%1 of %2 rows unreadable").arg(unreadable).arg(rows), stderr);
        return 1;
    }
    Print(QStringLiteral("ok: %1 rows").arg(rows));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString command = args[0];
    if (command == QLatin1String("store-demo"))
        return StoreDemo(args);
    if (command == QLatin1String("count"))
        return Count(args);
    if (command == QLatin1String("csv"))
        return Csv(args);
    if (command == QLatin1String("dump"))
        return Dump(args);
    if (command == QLatin1String("check"))
        return Check(args);
    if (command == QLatin1String("stats"))
        return ResultsCtlStats(args);
    const int tool = RunDataToolCommand(args);
    if (tool >= 0)
        return tool == 2 ? Usage() : tool;
    return Usage();
}

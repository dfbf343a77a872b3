#include "ResultsCtlSearch.h"

#include "ProgramFolder.h"
#include "ResultListLoad.h"
#include "ResultListOutputs.h"
#include "ResultSearch.h"
#include "ResultSearchArgs.h"
#include "SystemData.h"

#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

void Err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int CtlCountSearch(const QStringList &args)
{
    TSearchCriteria criteria;
    if (args.size() < 2 || !ParseSearchCriteriaArgs(args, 2, criteria, nullptr))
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
    if (args.size() < 2 || !ParseSearchCriteriaArgs(args, 2, criteria, &out) || out.isEmpty())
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
    // A walk that broke off at a damaged page ends the loop like the last row: the reader tells.
    const int unread = skipped + reader.Unreached();
    std::printf("%d results written to %s", written, out.toLocal8Bit().constData());
    if (unread)
        std::printf(" (%d rows unreadable)", unread);
    std::printf("\n");
    // The file holds what could be read; rows left out make the run fail, as dump does.
    if (unread) {
        Err(QStringLiteral("%1: %2 rows could not be read, %3 read").arg(args[1]).arg(unread).arg(written));
        return 1;
    }
    return 0;
}

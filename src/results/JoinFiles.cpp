#include "JoinFiles.h"

#include "CollectionDayFiles.h"
#include "DataFiles.h"
#include "Progress.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <sqlite3.h>

TJoinItem TJoinFiles::ListFile(const QString &path)
{
    TJoinItem item;
    item.Path = path;
    item.Name = QFileInfo(path).completeBaseName();
    TFileSearchRecord info;
    if (GetFileInfo(path, &info)) {
        item.Size = info.Size;
        item.Time = info.Time;
    }
    item.Rows = CountRecords(path, TSqlStatement(), QStringLiteral("Data"));
    item.Waves = CountRecords(path, TSqlStatement(QStringLiteral("where WaveCnt>0")), QStringLiteral("Data"));
    return item;
}

bool TJoinFiles::Begin(MDBFIND &target)
{
    return ExecuteOn(target, TSqlStatement(QStringLiteral("begin immediate")));
}

bool TJoinFiles::Commit(MDBFIND &target)
{
    if (!target.connection || sqlite3_get_autocommit(target.connection))
        return true;            // nothing open (begin failed: every row was committed alone)
    if (ExecuteOn(target, TSqlStatement(QStringLiteral("commit"))))
        return true;
    ExecuteOn(target, TSqlStatement(QStringLiteral("rollback")));
    return false;
}

TJoinSummary TJoinFiles::Join(const QString &target, const std::vector<TJoinSource> &sources, IProgress &progress,
                              const std::function<void()> &pump)
{
    TJoinSummary summary;
    progress.StartProgress(int(sources.size()));
    MDBFIND out;
    if (CreateDatabase(target) != 2 && EnsureDataTable(target))
        summary.TargetOpened = OpenTable(target, out);
    // The table is made; the connection that made it is not needed while the rows go in.
    ReleaseKeptConnection();
    if (!summary.TargetOpened)
        return summary;
    // The target's index pages are written again at every batch commit; a cache that holds them
    // (this connection's only, for the join's length) keeps them from being read back as well.
    ExecuteOn(out, TSqlStatement(QStringLiteral("pragma cache_size = -16384")));

    int pending = 0;            // copied in the open batch, not yet committed
    QElapsedTimer batch;
    // Ends the open batch: its rows count as copied only once committed.
    auto endBatch = [&] {
        if (Commit(out))
            summary.RowsCopied += pending;
        else
            summary.RowsFailed += pending;
        pending = 0;
    };
    auto beginBatch = [&] {
        Begin(out);
        batch.start();
    };

    // The sources are read through system calls into a small page cache: a map of a whole file
    // would count every page of it as this process's memory.
    CursorMapBytes = 0;
    const TSqlStatement all(QStringLiteral("select * from Data"));
    for (const TJoinSource &source : sources) {
        if (progress.Cancelled()) {
            summary.Cancelled = true;
            break;
        }
        progress.StartSubProgress(source.Rows > 0 ? source.Rows : 0);
        // The target emptied by the overwrite: reading it while writing it would copy the rows of
        // the files before it a second time.
        if (CollectionDayFiles::SameFile(source.Path, target)) {
            ++summary.FilesSkipped;
            progress.StepProgress();
            continue;
        }
        MDBFIND in;
        ClearError();
        bool more = OpenQuery(source.Path, all, in);
        if (!more && LastErrorCode() != TMdbError::None) {
            ++summary.FilesNotOpened;
            CloseQuery(in);
            progress.StepProgress();
            continue;
        }
        beginBatch();
        while (more) {
            // A failed copy leaves the batch open unless the database rolled it back.
            if (CopyRow(in, out)) {
                ++pending;
            } else {
                ++summary.RowsFailed;
                if (sqlite3_get_autocommit(out.connection)) {
                    summary.RowsFailed += pending;
                    pending = 0;
                    Begin(out);
                }
            }
            progress.StepSubProgress();
            // Cancel ends the join after the row copied last.
            if (progress.Cancelled()) {
                summary.Cancelled = true;
                break;
            }
            ClearError();
            more = MoveNext(in);
            if (!more && LastErrorCode() != TMdbError::None)
                ++summary.FilesCutShort;
            if (more && (pending >= BatchRows || batch.elapsed() >= BatchMs)) {
                endBatch();
                if (pump)
                    pump();
                if (progress.Cancelled()) {
                    summary.Cancelled = true;
                    break;
                }
                beginBatch();
            }
        }
        endBatch();
        CloseQuery(in);
        if (summary.Cancelled)
            break;
        if (pump)
            pump();
        progress.StepProgress();
    }
    CloseTable(out);
    return summary;
}

#pragma once
// Joining day databases: every row of every listed file appended to one new file's table Data,
// in the files' row order and the list's file order, each row given a new RecNo and no
// duplicate test. Copies are committed in batches; the caller's pump (which lets window messages
// run) is called only between batches, so no write transaction stays open across it.
#include "Mdb.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class IProgress;

// One file as the join list shows it.
struct TJoinItem {
    QString Name;           // file name without folder and extension
    int Rows = -1;          // rows of table Data; -1 when the count failed
    int Waves = -1;         // rows with a wave (WaveCnt > 0); -1 when the count failed
    qint64 Size = 0;        // bytes
    QDateTime Time;         // last write
    QString Path;
};

struct TJoinSource {
    QString Path;
    int Rows = 0;           // the listed row count: the second bar's length (0 when unknown)
};

struct TJoinSummary {
    bool TargetOpened = false;  // false: nothing could be written
    int RowsCopied = 0;         // committed into the target
    int RowsFailed = 0;         // read but not stored
    int FilesNotOpened = 0;     // sources that could not be opened (missing, not a day database)
    int FilesCutShort = 0;      // sources whose rows could not be read to their end
    int FilesSkipped = 0;       // listed files that are the target itself (emptied by the overwrite)
    bool Cancelled = false;
    bool AllDone() const { return TargetOpened && RowsFailed == 0 && FilesNotOpened == 0 && FilesCutShort == 0; }
};

// One thread per object, as every database object.
class TJoinFiles : public TMdb {
public:
    // The list item of a file: its name, row and wave counts, size and last-write time.
    TJoinItem ListFile(const QString &path);

    // Creates the target with table Data when it is missing and appends the sources' rows.
    // progress: the main bar counts the sources, the second bar the rows of the current one; its
    // Cancel is seen after every row and ends the join with the rows copied so far committed.
    TJoinSummary Join(const QString &target, const std::vector<TJoinSource> &sources, IProgress &progress,
                      const std::function<void()> &pump = {});

    // A batch ends after this many rows or this much time, whichever comes first. The window
    // joins on a worker into a file nobody else writes, so its batches only bound the journal.
    int BatchRows = 50000;
    int BatchMs = 1000;

private:
    bool Begin(MDBFIND &target);
    bool Commit(MDBFIND &target);
};

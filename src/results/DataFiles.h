#pragma once
// Housekeeping of the data folder (day files deleted by age and total size), the file manager's
// memo lists, the table of file types with their folders and extensions, and small file
// services: one file's information and the free space of a folder's file system.
#include <QDateTime>
#include <QString>

#include <cstdint>

// File types of the file manager, one flag each.
enum FILETYPE : int {
    FILETYPE_DATA = 1,          // day databases, in the data folder
    FILETYPE_PROGRAM = 2,
    FILETYPE_BACKUP = 4,
    FILETYPE_ZONE = 8,
    FILETYPE_JUDGETABLE = 16,
    FILETYPE_PROGRAMTABLE = 32,
    FILETYPE_TOOL = 64,
    FILETYPE_TOOLPROOF1 = 128,
    FILETYPE_TOOLPROOF2 = 256,
};
constexpr int FILETYPE_COUNT = 9;

// Folders and extensions per file type, built once from the data folder and the program's
// folder of that moment.
class TFileTypes {
public:
    // Mode 0 (re)builds the tables and gives the empty text; mode 1 the flag's folder (ending
    // in "/"), mode 2 its extension; anything that is not one single flag gives "".
    QString GetFileTypeInfo(int mode, int flag, const QString &dataFolder = QString(),
                            const QString &programFolder = QString());
    QString Folder(int flag) const;
    QString Extension(int flag) const;

private:
    QString folders_[FILETYPE_COUNT];
};

// The housekeeping rules of section Maintenance.
struct THousekeeping {
    bool Flg1 = false;          // delete day files older than SpecifiedDays
    bool Flg2 = false;          // delete the oldest while all together exceed TotalFileSize
    int SpecifiedDays = 100;
    int TotalFileSize = 10000;  // MB of 10^6 bytes
};

// Deletes day files of the data folder by the age and size rules (at most one by size per
// run), with their "-wal"/"-shm" sidecars, whose sizes count; never activeDayFile (the file
// the collection writes) and never a file that is not a day database of ours. When anything
// was deleted, the day files' memo list in memoFolder is cleaned. Returns how many went.
int DeleteOldDataFiles(const QString &dataFolder, const THousekeeping &rules,
                       const QDateTime &now, const QString &activeDayFile,
                       const QString &memoFolder);

// Drops the lines of a memo list (memoFolder + extension + ".dls") whose file is missing or
// whose memo is empty; the list is rewritten only when lines went. False when the list could
// not be read or written.
bool OptimizeMemoList(const QString &memoFolder, const QString &extension);

// The memo lists' folder: "FileManage" in the program's folder, ending in "/".
QString MemoListFolder(const QString &programFolder);

struct TFileSearchRecord {
    qint64 Size = 0;
    QDateTime Time;             // last write
    bool Directory = false;
    bool ReadOnly = false;
    bool Hidden = false;
    QString Name;
};

// The first file or folder matching the path (the name part may hold * and ?).
bool GetFileInfo(const QString &path, TFileSearchRecord *out);

// Total size and space free for this user of the file system holding the path (or its nearest
// existing parent), in units of 1,048,576 bytes. Outputs may be null; untouched on failure.
bool GetDiskSpaceMB(const QString &path, int64_t *totalMB, int64_t *freeMB);

// True for an empty file, an SQLite file carrying our application id, or one whose main file
// holds nothing yet (no marks, no schema).
bool IsOurDayFile(const QString &path);

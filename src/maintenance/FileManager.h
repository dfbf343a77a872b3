#pragma once
// The file manager's logic: the nine file kinds, the listing of one kind, the memo lists, and
// rename, show, hide and delete with a file's companions (a program's comment file, a day
// database's -wal/-shm). Names typed by the user never lead out of the file's folder, and the day
// database the collection writes is never renamed, hidden or deleted under it.
#include "DataFiles.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

namespace FileManager {

struct TKind {
    QString Caption;
    int Flag;
};
// The nine kinds in the order of the window's list.
const QVector<TKind> &Kinds();
int KindIndex(int flag);     // -1 for a flag that is none of them

// The name ends with "_".
bool IsHiddenName(const QString &path);
// A program file's comment file (".dpc", with "_" when the program file is hidden); empty for
// another file.
QString CompanionName(const QString &path);
bool IsProgramFile(const QString &path);
bool IsDayFile(const QString &path);
// Why a typed name cannot be a file's new name (empty: it can): nothing but blanks, ".", "..",
// a path separator or a control character.
QString RefusedNameReason(const QString &text);

// One memo list: lines of path and memo; a path matches whatever its letter case.
class TMemoList {
public:
    bool Load(const QString &file);
    // The list from a file's bytes (what Load reads).
    void LoadBytes(const QByteArray &bytes);
    bool Save(const QString &file) const;
    QString Get(const QString &path) const;
    void Set(const QString &path, const QString &memo);
    // The line of oldPath takes newPath (nothing without such a line or with an empty newPath).
    void Rename(const QString &oldPath, const QString &newPath);
    void Remove(const QString &path);
    int Count() const { return int(lines_.size()); }
    void Clear();

private:
    int Find(const QString &path) const;
    QVector<std::pair<QString, QString>> lines_;
    mutable QHash<QString, int> index_;
    mutable bool indexed_ = false;
};

// The status of an operation on a file.
enum TFileOpResult {
    FM_DONE = 0,
    FM_FAILED = 1,       // the file system refused (a target exists, the file is gone ...)
    FM_IN_USE = 2,       // the day database the collection writes
    FM_NOTHING = 3,      // nothing to do (same name, already hidden or shown)
};

struct TManagedFile {
    QString Name, Path, Memo;
    qint64 Size = 0;
    QDateTime Time;
    bool Hidden = false;
};

// The sort directions of the four columns (Name, Size, Date, Memo), kept for the program run.
std::array<bool, 4> &SortDirections();
// Sorts by the column and flips its direction. dateText: the Date column's texts.
void SortFiles(QVector<TManagedFile> &files, int column, const std::function<QString(const QDateTime &)> &dateText);

class TFileManager {
public:
    // programFolder: where "Program", "Backup", ... and "FileManage" lie; dataFolder: the day
    // databases.
    TFileManager(const QString &programFolder, const QString &dataFolder);

    QString Folder(int flag) const { return types_.Folder(flag); }
    QString Extension(int flag) const { return types_.Extension(flag); }
    QString MemoListFile(int kindIndex) const;
    // The tool-type subfolders of "Program".
    QStringList ToolTypes() const;

    // Operations 0 load all, 1 save all, 2 get (into *result), 3 set (memo = second), 4 rename
    // (new path = second), 5 delete, on the list of kindIndex.
    void MemoListOp(int op, int kindIndex, const QString &path = QString(), QString *result = nullptr,
                    const QString &second = QString());
    TMemoList &MemoList(int kindIndex) { return memo_[size_t(kindIndex)]; }

    // The files of a kind (and a tool type for programs), with their hidden ones; no dot files.
    QVector<TManagedFile> List(int flag, const QString &sub = QString()) const;

    // The new path for a typed name: the old folder, the name and the old extension (with its
    // "_"). Empty with *reason when the name is refused.
    QString RenamedPath(const QString &oldPath, const QString &text, QString *reason) const;
    // Gives the file (and its companions and memo line) the new path; never replaces a file.
    TFileOpResult RenameManagedFile(int kindIndex, const QString &oldPath, const QString &newPath);
    // mode 1 show, 2 hide. *newPath: the path afterwards.
    TFileOpResult ShowHideFile(int kindIndex, const QString &path, int mode, QString *newPath);
    TFileOpResult DeleteManagedFile(int kindIndex, const QString &path);

private:
    QString programFolder_;
    TFileTypes types_;
    std::array<TMemoList, FILETYPE_COUNT> memo_;
};

} // namespace FileManager

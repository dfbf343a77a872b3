/*
 * Keeps the data folder within its age and size limits, prunes the memo list that goes with the
 * day files, maps file-type flags to folders and extensions, and answers file and disk queries.
 * Housekeeping lists the folder's day files through the ownership check, deletes by age, lists
 * again to delete by size, then has the memo list drop entries whose file is gone. Both rules pass
 * over the active day file. The one lasting state is the folder table of TFileTypes, which must be
 * built with mode 0 before a folder can be asked for.
 */
#include "DataFiles.h"

#include "AtomicFile.h"
#include "CommaText.h"
#include "Mdb.h"
#include "ProductionDate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace {

struct FileTypeEntry {
    const char *subFolder;      // in the program's folder; null = the data folder
    const char *extension;      // null = the day files' extension
};

// Entry i belongs to flag 1 << i, so the order must follow FILETYPE: flag 8 is 1 << 3 and finds
// entry 3, "ZoneTable" with "dzd". A new type needs its flag, its entry here and a larger
// FILETYPE_COUNT.
const FileTypeEntry kFileTypes[FILETYPE_COUNT] = {
    {nullptr, nullptr},
    {"Program", "dpg"},
    {"Backup", "dbk"},
    {"ZoneTable", "dzd"},
    {"JudgeTable", "djt"},
    {"ProgramTable", "dpt"},
    {"Tool", "dtl"},
    {"Tool", "dtm"},
    {"Tool", "dti"},
};

// Index of a single flag, -1 for 0, a combination or anything beyond the table.
int FlagIndex(int flag)
{
    // Compares whole values rather than testing bits, so a combination such as 6 (2 and 4) matches
    // nothing.
    for (int i = 0; i < FILETYPE_COUNT; ++i) {
        if (flag == (1 << i))
            return i;
    }
    return -1;
}

// An empty folder stays empty; a slash added to it would turn it into the root of the file system.
QString WithSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder
                                                                 : folder + QLatin1Char('/');
}

qint64 SizeWithSidecars(const QFileInfo &info)
{
    qint64 size = info.size();
    // A write-ahead log can hold much of a day's data, so the main file's size alone would
    // understate what the day takes on disk.
    for (const QString &side : TMdb::SidecarPaths(info.filePath())) {
        const QFileInfo s(side);
        if (s.isFile())
            size += s.size();
    }
    return size;
}

} // namespace

QString TFileTypes::GetFileTypeInfo(int mode, int flag, const QString &dataFolder,
                                    const QString &programFolder)
{
    if (mode == 0) {
        for (int i = 0; i < FILETYPE_COUNT; ++i) {
            folders_[i] = kFileTypes[i].subFolder
                ? WithSlash(programFolder) + QLatin1String(kFileTypes[i].subFolder) + QLatin1Char('/')
                : WithSlash(dataFolder);
        }
        return QString();
    }
    if (mode == 1)
        return Folder(flag);
    if (mode == 2)
        return Extension(flag);
    return QString();
}

QString TFileTypes::Folder(int flag) const
{
    // Before mode 0 has run, a valid flag also gives the empty text, because the table still holds
    // empty strings.
    const int i = FlagIndex(flag);
    return i < 0 ? QString() : folders_[i];
}

QString TFileTypes::Extension(int flag) const
{
    const int i = FlagIndex(flag);
    if (i < 0)
        return QString();
    // The day files' extension is asked for at each call, so extensions, unlike folders, need no
    // mode 0 first.
    return kFileTypes[i].extension ? QString::fromLatin1(kFileTypes[i].extension)
                                   : DayFileExtension();
}

QString MemoListFolder(const QString &programFolder)
{
    return WithSlash(programFolder) + QStringLiteral("FileManage/");
}

bool IsOurDayFile(const QString &path)
{
    // Marked as ours, in the main file or in the WAL's committed first page; or holding nothing
    // yet (a crash right after creation). A file whose tables are only in its WAL is ours only
    // when that WAL carries our marks.
    const TMdbFileOwner owner = MdbFileOwner(path);
    return owner == TMdbFileOwner::Ours || owner == TMdbFileOwner::Empty;
}

int DeleteOldDataFiles(const QString &dataFolder, const THousekeeping &rules,
                       const QDateTime &now, const QString &activeDayFile,
                       const QString &memoFolder)
{
    const QDir folder(WithSlash(dataFolder));
    // The empty name is tested by itself because QDir takes it as the current directory, which
    // exists, and the rules would then delete there.
    if (dataFolder.isEmpty() || !folder.exists())
        return 0;
    // Made absolute because it is compared as text with the absolute paths of the listed files.
    const QString active = activeDayFile.isEmpty() ? QString()
                                                   : QFileInfo(activeDayFile).absoluteFilePath();
    const QStringList pattern{QStringLiteral("*.") + DayFileExtension()};
    auto dayFiles = [&]() {
        QList<QFileInfo> files;
        const auto entries = folder.entryInfoList(pattern, QDir::Files | QDir::Hidden | QDir::System,
                                                  QDir::Name);
        for (const QFileInfo &info : entries) {
            // Only our own day files count: the extension alone is too common to trust.
            if (IsOurDayFile(info.filePath()))
                files << info;
        }
        return files;
    };
    int deleted = 0;
    bool noted = false;
    if (rules.Flg1) {
        for (const QFileInfo &info : dayFiles()) {
            if (info.absoluteFilePath() == active)
                continue;
            // Days of the calendar in local time: a file written at noon 100 days ago is due at
            // noon today, also when a clock change lies between.
            if (info.lastModified().toLocalTime().addDays(rules.SpecifiedDays) < now) {
                if (TMdb::DeleteDatabaseFile(info.filePath()))
                    ++deleted;
                noted = true;   // a file that could not go still counts for the memo list
            }
        }
    }
    if (rules.Flg2) {
        // Listed afresh, so files the age rule has just deleted neither add to the total nor get
        // picked as the oldest.
        const QList<QFileInfo> files = dayFiles();
        qint64 bytes = 0;
        int oldest = -1;
        for (int i = 0; i < files.size(); ++i) {
            // The active file's bytes count towards the total although it can't be the one
            // deleted.
            bytes += SizeWithSidecars(files[i]);
            if (files[i].absoluteFilePath() == active)
                continue;
            if (oldest < 0 || files[i].lastModified() < files[oldest].lastModified())
                oldest = i;
        }
        // Whole megabytes, rounded down: with a limit of 10000, a total of 10,000,999,999 bytes
        // still passes and 10,001,000,000 is the first to exceed it. A folder's only day file is
        // kept whatever its size.
        const qint64 totalMB = bytes / 1000000;
        if (totalMB > rules.TotalFileSize && oldest >= 0 && files.size() > 1) {
            if (TMdb::DeleteDatabaseFile(files[oldest].filePath()))
                ++deleted;
            noted = true;
        }
    }
    if (noted)
        OptimizeMemoList(memoFolder, DayFileExtension());
    return deleted;
}

bool OptimizeMemoList(const QString &memoFolder, const QString &extension)
{
    const QString path = WithSlash(memoFolder) + extension + QStringLiteral(".dls");
    QByteArray bytes;
    if (!ReadFileBytes(path, &bytes, kTextFileLimit))
        return false;
    // One CRLF anywhere makes the whole list CRLF when it is rewritten.
    const bool crlf = bytes.contains("\r\n");
    QList<QByteArray> lines = bytes.split('\n');
    // The newline ending the last line leaves an empty piece after the split. Left in, it would be
    // removed below as a line without a file, and an unchanged list would be rewritten.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const int before = int(lines.size());
    // Runs from the end so that a removal doesn't shift the lines still to be looked at.
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const QStringList fields = CommaTextSplit(QString::fromUtf8(line));
        // value() gives an empty text for a missing field, so a line without a memo field is
        // dropped like one whose memo is empty.
        const QString file = fields.value(0);
        const QString memo = fields.value(1);
        if (file.isEmpty() || !QFileInfo::exists(file) || memo.isEmpty())
            lines.removeAt(i);
    }
    if (lines.size() == before)
        return true;
    QByteArray out;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        out += line + (crlf ? "\r\n" : "\n");
    }
    return WriteFileAtomically(path, out);
}

bool GetFileInfo(const QString &path, TFileSearchRecord *out)
{
    const QFileInfo target(path);
    const QDir dir = target.dir();
    const QString name = target.fileName();
    if (name.isEmpty() || !dir.exists())
        return false;
    QFileInfo found;
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        const auto entries = dir.entryInfoList(QStringList{name},
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        if (entries.isEmpty())
            return false;
        found = entries.first();
    } else {
        found = target;
        if (!found.exists())
            return false;
    }
    // With a null out the call serves as a plain existence test.
    if (out) {
        out->Size = found.isDir() ? 0 : found.size();
        out->Time = found.lastModified();
        out->Directory = found.isDir();
        out->ReadOnly = !found.isWritable();
        out->Hidden = found.isHidden();
        out->Name = found.fileName();
    }
    return true;
}

bool GetDiskSpaceMB(const QString &path, int64_t *totalMB, int64_t *freeMB)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        // The root is its own parent; without this test the climb would never end.
        if (parent == existing)
            return false;
        existing = parent;
    }
    struct statvfs fs {};
    if (existing.isEmpty() || statvfs(QFile::encodeName(existing).constData(), &fs) != 0)
        return false;
    // statvfs counts blocks in units of f_frsize; f_bsize stands in where that is 0. For example,
    // 2,621,440 blocks of 4096 bytes give 10240.
    const unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (totalMB)
        *totalMB = int64_t(unit * fs.f_blocks / 1048576ULL);
    // f_bavail leaves out the blocks reserved for the superuser, which f_bfree would include.
    if (freeMB)
        *freeMB = int64_t(unit * fs.f_bavail / 1048576ULL);
    return true;
}

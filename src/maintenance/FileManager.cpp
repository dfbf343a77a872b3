/*
 * Lists, renames, shows, hides and deletes the managed files, and keeps a memo text for each path.
 * TFileManager holds one TMemoList per file kind; the lists stay in memory between MemoListOp 0,
 * which loads them, and 1, which saves and empties them, so List shows stored memos only after a
 * load. RenameManagedFile is the central step: ShowHideFile is a rename that adds or drops the
 * trailing underscore. Rename and delete both refuse a file the collection has in use and then
 * pass the change on to the memo list.
 */
#include "FileManager.h"

#include "AtomicFile.h"
#include "CollectionDayFiles.h"
#include "Mdb.h"
#include "ProductionDate.h"
#include "Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace FileManager {

namespace {
QString Suffix(const QString &path) { return QFileInfo(path).suffix(); }

// The path with its last extension replaced.
QString WithSuffix(const QString &path, const QString &suffix)
{
    const QString old = Suffix(path);
    // The suffix comes without its dot, so the dot stays in the part that is kept: "a.dpg" with
    // "dpc" gives "a.dpc".
    return path.left(path.size() - old.size()) + suffix;
}

QString Quoted(const QString &text)
{
    QString t = text;
    // Inner quotes are doubled so that a memo holding quotes or commas stays one field of its
    // line.
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

bool Exists(const QString &path)
{
    // A dangling link is a name taken too.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}
} // namespace

const QVector<TKind> &Kinds()
{
    // A position in this list is the kindIndex that picks a memo list, while Flag picks the folder
    // and extension. MemoListOp walks the positions up to FILETYPE_COUNT, so there must be at
    // least that many entries.
    static const QVector<TKind> kinds = {
        {QStringLiteral("Numerical/Wave data"), FILETYPE_DATA},
        {QStringLiteral("Program"), FILETYPE_PROGRAM},
        {QStringLiteral("Backup"), FILETYPE_BACKUP},
        {QStringLiteral("Zone"), FILETYPE_ZONE},
        {QStringLiteral("Judge Table"), FILETYPE_JUDGETABLE},
        {QStringLiteral("Program Table"), FILETYPE_PROGRAMTABLE},
        {QStringLiteral("Tool"), FILETYPE_TOOL},
        {QStringLiteral("Tool Proofreading(SG Amp.)"), FILETYPE_TOOLPROOF1},
        {QStringLiteral("Tool Proofreading(Kelvo)"), FILETYPE_TOOLPROOF2},
    };
    return kinds;
}

int KindIndex(int flag)
{
    for (int i = 0; i < Kinds().size(); ++i)
        if (Kinds()[i].Flag == flag)
            return i;
    return -1;
}

bool IsHiddenName(const QString &path) { return path.endsWith(QLatin1Char('_')); }

bool IsProgramFile(const QString &path)
{
    const QString s = Suffix(path);
    return s.compare(QLatin1String("dpg"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("dpg_"), Qt::CaseInsensitive) == 0;
}

QString CompanionName(const QString &path)
{
    if (!IsProgramFile(path))
        return {};
    // The comment file is hidden and shown together with its program: "a.dpg_" belongs to
    // "a.dpc_", "a.dpg" to "a.dpc".
    return WithSuffix(path, IsHiddenName(path) ? QStringLiteral("dpc_") : QStringLiteral("dpc"));
}

bool IsDayFile(const QString &path)
{
    const QString s = Suffix(path);
    return s == DayFileExtension() || s == DayFileExtension() + QLatin1Char('_');
}

QString RefusedNameReason(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("The name is empty.");
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be a file name.").arg(text);
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')))
        return QStringLiteral("A file name cannot hold \"/\" or \"\\\": the file would leave its folder.");
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A file name cannot hold a control character.");
    return {};
}

// ---- memo lists ----

bool TMemoList::Load(const QString &file)
{
    Clear();
    QByteArray bytes;
    TFileFault fault = TFileFault::None;
    if (!ReadFileBytes(file, &bytes, kTextFileLimit, &fault)) {
        // A missing list file is reported by the return value alone; other faults are logged too.
        // Either way the list is already empty.
        if (fault != TFileFault::Missing)
            qWarning("%s", qUtf8Printable(FileFaultText(fault, file)));
        return false;
    }
    LoadBytes(bytes);
    return true;
}

void TMemoList::LoadBytes(const QByteArray &bytes)
{
    Clear();
    // UTF-8, a byte order mark dropped; lines end at LF or CR LF.
    const QByteArrayView text = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // This also drops the empty piece that split leaves after the last line feed.
        if (line.isEmpty())
            continue;
        lines_.append({TUtils::GetField(line, 0), TUtils::GetField(line, 1)});
    }
}

bool TMemoList::Save(const QString &file) const
{
    QString text;
    text.reserve(int(lines_.size()) * 64);
    for (const auto &l : lines_)
        text += Quoted(l.first) + QLatin1Char(',') + Quoted(l.second) + QLatin1Char('\n');
    return WriteFileAtomically(file, text.toUtf8());
}

void TMemoList::Clear()
{
    lines_.clear();
    index_.clear();
    indexed_ = false;
}

int TMemoList::Find(const QString &path) const
{
    // The index from lower-case path to line position is built at the first lookup after the lines
    // have changed, so a run of lookups, as in List, scans the lines only once. A method that
    // moves lines or changes their paths must reset indexed_, or lookups would return wrong
    // positions.
    if (!indexed_) {
        index_.clear();
        // Backwards, so that the first of two lines of one path is the one found.
        for (int i = int(lines_.size()) - 1; i >= 0; --i)
            index_.insert(lines_[i].first.toLower(), i);
        indexed_ = true;
    }
    return index_.value(path.toLower(), -1);
}

QString TMemoList::Get(const QString &path) const
{
    const int i = Find(path);
    return i < 0 ? QString() : lines_[i].second;
}

void TMemoList::Set(const QString &path, const QString &memo)
{
    const int i = Find(path);
    if (i >= 0) {
        // The path is stored again as well, so the line takes on the letter case of the latest
        // call.
        lines_[i] = {path, memo};
        return;
    }
    lines_.append({path, memo});
    // Find has just made the index valid, so adding the new last line keeps it complete without a
    // rebuild.
    index_.insert(path.toLower(), int(lines_.size()) - 1);
}

void TMemoList::Rename(const QString &oldPath, const QString &newPath)
{
    const int i = Find(oldPath);
    if (i < 0 || newPath.isEmpty())
        return;
    lines_[i].first = newPath;
    // The new path may already have a line of its own. A rebuild applies the rule that the first
    // line wins.
    indexed_ = false;
}

void TMemoList::Remove(const QString &path)
{
    const int i = Find(path);
    if (i < 0)
        return;
    lines_.remove(i);
    // Every line after the removed one has moved down by one position.
    indexed_ = false;
}

// ---- sorting ----

std::array<bool, 4> &SortDirections()
{
    static std::array<bool, 4> directions {};
    return directions;
}

void SortFiles(QVector<TManagedFile> &files, int column, const std::function<QString(const QDateTime &)> &dateText)
{
    if (column < 0 || column > 3)
        return;
    // A reference into the shared array, so the flip at the end is remembered for the next sort by
    // this column, whichever file list it gets. The range check above must come first, as the
    // column is used as an index.
    bool &flipped = SortDirections()[size_t(column)];
    // Sizes: the largest first on the first click; texts rising.
    const bool rising = column == 1 ? flipped : !flipped;
    auto text = [&](const TManagedFile &f) {
        switch (column) {
        case 0: return f.Name;
        // Dates are compared as their displayed texts, so the order follows the format dateText
        // produces and not the time itself.
        case 2: return dateText(f.Time);
        default: return f.Memo;
        }
    };
    // Stable, so equal entries keep their earlier order: sorting by name and then by size leaves
    // files of one size in name order. Both directions use a strict comparison, which
    // std::stable_sort requires, and so ties keep their order when falling too.
    std::stable_sort(files.begin(), files.end(), [&](const TManagedFile &a, const TManagedFile &b) {
        if (column == 1)
            return rising ? a.Size < b.Size : a.Size > b.Size;
        const int c = QString::localeAwareCompare(text(a), text(b));
        return rising ? c < 0 : c > 0;
    });
    flipped = !flipped;
}

// ---- the manager ----

TFileManager::TFileManager(const QString &programFolder, const QString &dataFolder)
    : programFolder_(programFolder)
{
    types_.GetFileTypeInfo(0, 0, dataFolder, programFolder);
}

QString TFileManager::MemoListFile(int kindIndex) const
{
    return MemoListFolder(programFolder_) + Extension(Kinds()[kindIndex].Flag) + QStringLiteral(".dls");
}

QStringList TFileManager::ToolTypes() const
{
    return QDir(Folder(FILETYPE_PROGRAM)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

void TFileManager::MemoListOp(int op, int kindIndex, const QString &path, QString *result, const QString &second)
{
    // Loading and saving cover every kind and ignore kindIndex, which is why its range is checked
    // only after this block.
    if (op == 0 || op == 1) {
        QDir().mkpath(MemoListFolder(programFolder_));
        for (int k = 0; k < FILETYPE_COUNT; ++k) {
            if (op == 0)
                memo_[size_t(k)].Load(MemoListFile(k));
            else {
                memo_[size_t(k)].Save(MemoListFile(k));
                memo_[size_t(k)].Clear();
            }
        }
        return;
    }
    if (kindIndex < 0 || kindIndex >= FILETYPE_COUNT)
        return;
    TMemoList &list = memo_[size_t(kindIndex)];
    switch (op) {
    case 2:
        if (result)
            *result = list.Get(path);
        break;
    case 3: list.Set(path, second); break;
    case 4: list.Rename(path, second); break;
    case 5: list.Remove(path); break;
    default: break;
    }
}

QVector<TManagedFile> TFileManager::List(int flag, const QString &sub) const
{
    QVector<TManagedFile> files;
    QString folder = Folder(flag);
    if (folder.isEmpty())
        return files;
    if (!sub.isEmpty()) {
        // The subfolder must pass the same rule as a typed file name, so ".." or a separator
        // cannot lead the listing out of the kind's folder.
        if (!RefusedNameReason(sub).isEmpty())
            return files;
        folder += sub + QLatin1Char('/');
    }
    const QString ext = Extension(flag);
    const int kind = KindIndex(flag);
    QDir dir(folder);
    // Without QDir::Hidden: dot files (and the system's hidden files) are not listed.
    const QFileInfoList entries = dir.entryInfoList(
        {QStringLiteral("*.") + ext, QStringLiteral("*.") + ext + QLatin1Char('_')}, QDir::Files, QDir::Name);
    files.reserve(int(entries.size()));
    for (const QFileInfo &info : entries) {
        TManagedFile f;
        f.Name = info.fileName();
        // Memos are matched by this text, letter case aside, so the path has to be put together
        // the same way each time. Another spelling of the same file would find no memo.
        f.Path = folder + f.Name;
        f.Size = info.size();
        f.Time = info.lastModified();
        f.Hidden = IsHiddenName(f.Name);
        f.Memo = memo_[size_t(kind)].Get(f.Path);
        files.append(f);
    }
    return files;
}

QString TFileManager::RenamedPath(const QString &oldPath, const QString &text, QString *reason) const
{
    const QString why = RefusedNameReason(text);
    if (!why.isEmpty()) {
        if (reason)
            *reason = why;
        return {};
    }
    const QFileInfo info(oldPath);
    // Cutting the file name off the text keeps the folder part exactly as it was written, which
    // the memo lookup depends on. "C:/x/a.dpg_" with the typed name "b" becomes "C:/x/b.dpg_", so
    // the kind and the hidden state stay.
    const QString folder = oldPath.left(oldPath.size() - info.fileName().size());
    return folder + text + QLatin1Char('.') + info.suffix();
}

TFileOpResult TFileManager::RenameManagedFile(int kindIndex, const QString &oldPath, const QString &newPath)
{
    // Paths that differ only in letter case count as the same name, so such a rename does nothing.
    if (oldPath.compare(newPath, Qt::CaseInsensitive) == 0)
        return FM_NOTHING;
    // The collection would go on writing into the renamed file.
    if (CollectionDayFiles::Contains(oldPath) || CollectionDayFiles::Contains(newPath))
        return FM_IN_USE;
    if (Exists(newPath))
        return FM_FAILED;
    const bool dayFile = IsDayFile(oldPath);
    // The old and new companion paths are paired by position in the loop further down, so both
    // lists must come from the same function. For other files they stay empty and the loops do
    // nothing.
    const QStringList oldSides = dayFile ? TMdb::SidecarPaths(oldPath) : QStringList();
    const QStringList newSides = dayFile ? TMdb::SidecarPaths(newPath) : QStringList();
    // A log left under the new name would be taken up by the renamed database.
    for (const QString &side : newSides)
        if (Exists(side))
            return FM_FAILED;
    // All refusals come before this first change on disk, so until here a failed call has altered
    // nothing.
    if (!QFile::rename(oldPath, newPath))
        return FM_FAILED;
    // The memo line follows as soon as the main file has moved, whatever happens to its
    // companions. FM_FAILED after this point means that a companion did not follow, while the file
    // itself already has its new name.
    MemoListOp(4, kindIndex, oldPath, nullptr, newPath);
    bool ok = true;
    for (int i = 0; i < oldSides.size(); ++i)
        if (Exists(oldSides[i]) && !QFile::rename(oldSides[i], newSides[i]))
            ok = false;
    if (IsProgramFile(oldPath)) {
        const QString comment = CompanionName(oldPath);
        // A missing comment file counts as a failure here, whereas DeleteManagedFile accepts one.
        // CompanionName(newPath) chooses the hidden or shown form from the new name, so showing or
        // hiding a program carries its comment file along.
        ok = Exists(comment) && QFile::rename(comment, CompanionName(newPath)) && ok;
    }
    return ok ? FM_DONE : FM_FAILED;
}

TFileOpResult TFileManager::ShowHideFile(int kindIndex, const QString &path, int mode, QString *newPath)
{
    const QString ext = Suffix(path);
    QString next;
    // Showing turns "dpg_" into "dpg", and hiding does the reverse. A file already in the wanted
    // state, or an unknown mode, falls through to FM_NOTHING with its path unchanged.
    if (mode == 1 && IsHiddenName(path))
        next = ext.chopped(1);
    else if (mode == 2 && !IsHiddenName(path))
        next = ext + QLatin1Char('_');
    else {
        if (newPath)
            *newPath = path;
        return FM_NOTHING;
    }
    const QString target = WithSuffix(path, next);
    const TFileOpResult r = RenameManagedFile(kindIndex, path, target);
    // Callers get a path only when the whole rename succeeded; after FM_FAILED or FM_IN_USE it is
    // empty.
    if (newPath)
        *newPath = r == FM_DONE ? target : QString();
    return r;
}

TFileOpResult TFileManager::DeleteManagedFile(int kindIndex, const QString &path)
{
    if (CollectionDayFiles::Contains(path))
        return FM_IN_USE;
    bool ok;
    if (IsDayFile(path)) {
        ok = TMdb::DeleteDatabaseFile(path);
    } else {
        ok = QFile::remove(path);
        const QString comment = CompanionName(path);
        if (!comment.isEmpty() && Exists(comment))
            ok = QFile::remove(comment) && ok;
    }
    MemoListOp(5, kindIndex, path);
    return ok ? FM_DONE : FM_FAILED;
}

} // namespace FileManager

/*
 * Opens files for reading only if they are regular files, remembers the last fault as text, and
 * moves unusable settings files out of the way. OpenRegularFileForReading is the core on which the
 * other readers build. ReadSettingsImage loads a fixed-size binary image and passes files of the
 * wrong kind or size to SetFileAside, which notes each move in a mutex-guarded list and then runs
 * the callback held by SetAsideNotice. TakeSetAsideFiles collects and empties that list.
 */
#include "SafeOpen.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Gives a descriptor that the caller must close, or -1 with the reason in fault. size is written
// only on success, and a negative maxBytes means no limit.
int OpenRegularFileForReading(const QString &path, qint64 *size, qint64 maxBytes, TFileFault *fault)
{
    // Stands in when the caller passes no fault, so the code below can set why without a null
    // test.
    TFileFault ignored = TFileFault::None;
    TFileFault &why = fault ? *fault : ignored;
    why = TFileFault::None;
    if (path.isEmpty()) {
        why = TFileFault::Missing;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO without a writer would wait here; it is refused below instead.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // open gives ENXIO for a socket file, so it counts as the wrong kind of file and not as a
        // failed read.
        why = errno == ENOENT || errno == ENOTDIR ? TFileFault::Missing
            : errno == ENXIO || errno == ENODEV    ? TFileFault::NotRegular
                                                   : TFileFault::Unreadable;
        NoteFileFault(why, path);
        return -1;
    }
    struct stat st {};
    // fstat asks about the file actually opened, so the answer holds even if the path is changed
    // meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = TFileFault::NotRegular;
        NoteFileFault(why, path);
        ::close(fd);
        return -1;
    }
    if (maxBytes >= 0 && qint64(st.st_size) > maxBytes) {
        why = TFileFault::TooLarge;
        NoteFileFault(why, path);
        ::close(fd);
        return -1;
    }
    // A regular file reads the same either way; the flag is dropped so reads behave as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size)
        *size = qint64(st.st_size);
    return fd;
}

// Closes whatever file had open, even if the new open then fails. After success the QFile owns the
// descriptor and closes it; until then this function must.
bool OpenForReading(QFile &file, const QString &path, qint64 maxBytes, TFileFault *fault)
{
    if (file.isOpen())
        file.close();
    const int fd = OpenRegularFileForReading(path, nullptr, maxBytes, fault);
    if (fd < 0)
        return false;
    // The name must be set while the file is closed. The open below uses the descriptor and does
    // not look the path up again.
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (fault)
            *fault = TFileFault::Unreadable;
        return false;
    }
    return true;
}

// An empty result means that the file can be read.
QString ReadableFileProblem(const QString &path, qint64 maxBytes)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("no such file");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if (st.st_size == 0)
        return QStringLiteral("empty");
    if (qint64(st.st_size) > maxBytes)
        return QStringLiteral("too large (%1 bytes, at most %2)").arg(qint64(st.st_size)).arg(maxBytes);
    // Missing permission shows only on a real open, so one is tried and closed at once.
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0)
        return QStringLiteral("cannot be read");
    ::close(fd);
    return QString();
}

namespace {
// Kept per thread, so a failure in one thread does not overwrite the text another is about to
// report.
thread_local QString lastFault;
}

QString LastFileFaultText() { return lastFault; }

void ClearLastFileFault() { lastFault.clear(); }

void NoteFileFault(TFileFault fault, const QString &path)
{
    // A missing file is a normal answer for most readers; what they report is their own.
    if (fault != TFileFault::None && fault != TFileFault::Missing)
        lastFault = FileFaultText(fault, path);
}

QString FileFaultText(TFileFault fault, const QString &path)
{
    switch (fault) {
    case TFileFault::None:
        break;
    case TFileFault::Missing:
        return QStringLiteral("%1: no such file").arg(path);
    case TFileFault::Unreadable:
        return QStringLiteral("%1: cannot be read").arg(path);
    case TFileFault::Unwritable:
        return QStringLiteral("%1: cannot be written").arg(path);
    case TFileFault::NotRegular:
        return QStringLiteral("%1: not a regular file").arg(path);
    case TFileFault::TooLarge:
        return QStringLiteral("%1: too large").arg(path);
    case TFileFault::Empty:
        return QStringLiteral("%1: empty").arg(path);
    }
    // Reached for None, which gives the bare path.
    return path;
}

namespace {
std::mutex asideMutex;
// Hold asideMutex for as long as the returned list is in use.
QStringList &AsideList()
{
    static QStringList list;
    return list;
}
}

// Gives the new name, or an empty text when nothing was moved. For "a.dat" it tries "a.dat.bad",
// then "a.dat.bad2" and so on up to "a.dat.bad999", so copies kept earlier are not overwritten.
QString SetFileAside(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return QString();
    QString target = path + QStringLiteral(".bad");
    for (int n = 2; QFile::exists(target) && n < 1000; ++n)
        target = path + QStringLiteral(".bad%1").arg(n);
    if (QFile::exists(target) || !QFile::rename(path, target))
        return QString();
    {
        std::lock_guard<std::mutex> lock(asideMutex);
        AsideList() << QStringLiteral("%1 (kept as %2)").arg(path, target);
    }
    // Runs after the lock is released, so the notice may call TakeSetAsideFiles without a
    // deadlock.
    if (SetAsideNotice())
        SetAsideNotice()();
    return target;
}

TImageRead ReadSettingsImage(const QString &path, void *buffer, qint64 size, bool longerTaken)
{
    if (path.isEmpty() || size < 0 || (!buffer && size > 0))
        return TImageRead::Missing;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at a link itself and not at its target, so a symbolic link does not pass as an
    // image.
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TImageRead::Missing : TImageRead::Unreadable;
    // A folder is never replaced by the writer; anything else that is not a regular file would be.
    if (S_ISDIR(st.st_mode))
        return TImageRead::Unreadable;
    // With size 100, a file of 100 bytes passes, one of 99 does not, and one of 101 passes only
    // with longerTaken; then just its first 100 bytes are used.
    const bool image = S_ISREG(st.st_mode) && (st.st_size == size || (longerTaken && st.st_size > size));
    if (!image) {
        SetFileAside(path);
        return TImageRead::SetAside;
    }
    qint64 found = 0;
    const int fd = OpenRegularFileForReading(path, &found);
    if (fd < 0)
        return TImageRead::Unreadable;
    // Bytes are gathered here first, so buffer keeps its old content unless the whole image was
    // read.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 got = 0;
    // read may deliver less than asked for, so it is repeated until size is reached, the file ends
    // or an error occurs.
    while (got < size) {
        const ssize_t r = ::read(fd, bytes.data() + got, size_t(size - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    ::close(fd);
    if (got != size) {
        // Shorter than it looked (swapped between the look and the read): not an image either.
        if (found < size) {
            SetFileAside(path);
            return TImageRead::SetAside;
        }
        // The file was long enough when opened, so the shortfall arose during the read; it stays
        // in place.
        return TImageRead::Unreadable;
    }
    // buffer may be null when size is 0, and memcpy must not be given a null pointer.
    if (size > 0)
        std::memcpy(buffer, bytes.constData(), size_t(size));
    return TImageRead::Read;
}

// Takes the entries and empties the list under one lock, so each entry is handed out once.
QStringList TakeSetAsideFiles()
{
    std::lock_guard<std::mutex> lock(asideMutex);
    QStringList out;
    out.swap(AsideList());
    return out;
}

// Gives a reference so that the same function serves to set the callback and to run it. It starts
// empty, which SetFileAside tests before calling.
std::function<void()> &SetAsideNotice()
{
    static std::function<void()> notice;
    return notice;
}

#include "AtomicFile.h"

#include "SafeOpen.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every byte or false: a short write (a full disk, a file size limit) is a failure.
bool WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

namespace {
std::mutex privateMutex;
QSet<QString> &PrivateFiles()
{
    static QSet<QString> files;
    return files;
}
}

void MarkFilePrivate(const QString &path)
{
    if (path.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(privateMutex);
    PrivateFiles().insert(QFileInfo(path).absoluteFilePath());
}

bool IsFilePrivate(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::lock_guard<std::mutex> lock(privateMutex);
    return PrivateFiles().contains(absolute);
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, bool sync, TFileFault *fault)
{
    TFileFault ignored = TFileFault::None;
    TFileFault &why = fault ? *fault : ignored;
    why = TFileFault::Unwritable;
    if (path.isEmpty())
        return false;
    const QByteArray target = QFile::encodeName(path);
    // lstat: the path itself. A link's target is neither written nor asked for its mode.
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        why = TFileFault::NotRegular;
        NoteFileFault(why, path);
        return false;
    }
    const bool replacing = exists && S_ISREG(old.st_mode);
    // A name of its own beside the target: the rename stays on one file system, and a folder
    // without the right to write refuses it, as it refuses the target.
    static std::atomic<unsigned> counter {0};
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp" + QByteArray::number(qint64(::getpid())) + '_' + QByteArray::number(counter++);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    if (IsFilePrivate(path))
        (void)::fchmod(fd, 0600);                     // a secret: its owner only
    else if (replacing)
        (void)::fchmod(fd, old.st_mode & 07777);      // keeps who may read it
    bool ok = WriteAll(fd, bytes.constData(), size_t(bytes.size()));
    if (ok && sync)
        ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    else
        why = TFileFault::None;
    return ok;
}

int OpenRegularFileForWriting(const QString &path, bool append, TFileFault *fault)
{
    TFileFault ignored = TFileFault::None;
    TFileFault &why = fault ? *fault : ignored;
    why = TFileFault::None;
    if (path.isEmpty()) {
        why = TFileFault::Missing;
        return -1;
    }
    // O_NOFOLLOW: a link at the path fails (ELOOP) instead of leading the write elsewhere;
    // O_NONBLOCK: a FIFO without a reader fails (ENXIO), one with a reader is refused below.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (append ? O_APPEND : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0) {
        why = errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == ENODEV ? TFileFault::NotRegular
            : errno == ENOENT || errno == ENOTDIR                                  ? TFileFault::Missing
                                                                                   : TFileFault::Unwritable;
        NoteFileFault(why, path);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = TFileFault::NotRegular;
        NoteFileFault(why, path);
        ::close(fd);
        return -1;
    }
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0)
        (void)::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return fd;
}

namespace {

// A regular file opened for reading without waiting; -1 for anything else.
int OpenRegularFile(const QString &path, struct stat *st, qint64 maxBytes = kUnboundedRead,
                    TFileFault *fault = nullptr)
{
    qint64 size = 0;
    const int fd = OpenRegularFileForReading(path, &size, maxBytes, fault);
    if (fd >= 0)
        st->st_size = off_t(size);
    return fd;
}

// Reads up to n bytes (all of the file when n < 0) and appends them; false on a read error.
bool ReadUpTo(int fd, qint64 n, QByteArray *out, char *direct = nullptr, qint64 *got = nullptr)
{
    char chunk[65536];
    qint64 total = 0;
    for (;;) {
        const qint64 want = n < 0 ? qint64(sizeof chunk) : std::min<qint64>(sizeof chunk, n - total);
        if (want <= 0)
            break;
        char *to = direct ? direct + total : chunk;
        const ssize_t r = ::read(fd, to, size_t(want));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        if (!direct)
            out->append(chunk, qsizetype(r));
        total += r;
    }
    if (got)
        *got = total;
    return true;
}

} // namespace

bool ReadFileBytes(const QString &path, QByteArray *bytes, qint64 maxBytes, TFileFault *fault)
{
    struct stat st {};
    const int fd = OpenRegularFile(path, &st, maxBytes, fault);
    if (fd < 0)
        return false;
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    // One byte past the bound tells a file that grew after it was opened.
    const bool ok = ReadUpTo(fd, maxBytes < 0 ? -1 : maxBytes + 1, &data);
    ::close(fd);
    if (!ok) {
        if (fault)
            *fault = TFileFault::Unreadable;
        return false;
    }
    if (maxBytes >= 0 && data.size() > maxBytes) {
        if (fault)
            *fault = TFileFault::TooLarge;
        NoteFileFault(TFileFault::TooLarge, path);
        return false;
    }
    *bytes = data;
    return true;
}

qint64 ReadFileHead(const QString &path, char *buffer, qint64 n)
{
    struct stat st {};
    const int fd = OpenRegularFile(path, &st);
    if (fd < 0)
        return -1;
    qint64 got = 0;
    const bool ok = ReadUpTo(fd, n < 0 ? 0 : n, nullptr, buffer, &got);
    ::close(fd);
    return ok ? got : -1;
}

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

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, bool sync)
{
    if (path.isEmpty())
        return false;
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return false;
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
    return ok;
}

namespace {

// A regular file opened for reading without waiting; -1 for anything else.
int OpenRegularFile(const QString &path, struct stat *st)
{
    qint64 size = 0;
    const int fd = OpenRegularFileForReading(path, &size);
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

bool ReadFileBytes(const QString &path, QByteArray *bytes)
{
    struct stat st {};
    const int fd = OpenRegularFile(path, &st);
    if (fd < 0)
        return false;
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    const bool ok = ReadUpTo(fd, -1, &data);
    ::close(fd);
    if (ok)
        *bytes = data;
    return ok;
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

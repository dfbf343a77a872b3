#include "AtomicFile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // QSaveFile refuses to replace through a read-only folder, which is what we want.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {

// A regular file opened for reading without waiting; -1 for anything else.
int OpenRegularFile(const QString &path, struct stat *st)
{
    if (path.isEmpty())
        return -1;             // no file named: nothing to read (and no warning from the file layer)
    // A FIFO or device in the file's place would block the reader forever (or never end), so it
    // is opened without waiting and refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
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

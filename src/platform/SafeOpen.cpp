#include "SafeOpen.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFileForReading(const QString &path, qint64 *size)
{
    if (path.isEmpty())
        return -1;
    // O_NONBLOCK: opening a FIFO without a writer would wait here; it is refused below instead.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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

bool OpenForReading(QFile &file, const QString &path)
{
    if (file.isOpen())
        file.close();
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0)
        return false;
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

namespace {
std::mutex asideMutex;
QStringList &AsideList()
{
    static QStringList list;
    return list;
}
}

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
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TImageRead::Missing : TImageRead::Unreadable;
    // A folder is never replaced by the writer; anything else that is not a regular file would be.
    if (S_ISDIR(st.st_mode))
        return TImageRead::Unreadable;
    const bool image = S_ISREG(st.st_mode) && (st.st_size == size || (longerTaken && st.st_size > size));
    if (!image) {
        SetFileAside(path);
        return TImageRead::SetAside;
    }
    qint64 found = 0;
    const int fd = OpenRegularFileForReading(path, &found);
    if (fd < 0)
        return TImageRead::Unreadable;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 got = 0;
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
        return TImageRead::Unreadable;
    }
    if (size > 0)
        std::memcpy(buffer, bytes.constData(), size_t(size));
    return TImageRead::Read;
}

QStringList TakeSetAsideFiles()
{
    std::lock_guard<std::mutex> lock(asideMutex);
    QStringList out;
    out.swap(AsideList());
    return out;
}

std::function<void()> &SetAsideNotice()
{
    static std::function<void()> notice;
    return notice;
}

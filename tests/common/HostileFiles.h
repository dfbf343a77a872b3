#pragma once
// The files a hostile or careless user puts where a reader expects its file: each made in the
// test's own temporary folder under the name the reader is given.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

enum class THostile { Fifo, Directory, LinkToZero, Empty, Sparse1G, Random };

struct THostileCase {
    THostile kind;
    const char *name;
    const char *reason;     // the words the refusal names ("" where the reader's own words say it)
};

inline const THostileCase kHostileCases[] = {
    {THostile::Fifo, "FIFO", "not a regular file"},
    {THostile::Directory, "directory", "not a regular file"},
    {THostile::LinkToZero, "link to /dev/zero", "not a regular file"},
    {THostile::Empty, "empty", "empty"},
    {THostile::Sparse1G, "1 GB sparse", "too large"},
    {THostile::Random, "random", ""},
};

// Makes the hostile file at path (its folder must be there); false when it could not be made.
inline bool MakeHostileFile(THostile kind, const QString &path, qint64 randomBytes = 3001)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case THostile::Fifo: return ::mkfifo(name.constData(), 0600) == 0;
    case THostile::Directory: return QDir().mkdir(path);
    case THostile::LinkToZero: return ::symlink("/dev/zero", name.constData()) == 0;
    case THostile::Empty: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    }
    case THostile::Sparse1G: {
        // A hole: no disk is used, yet its size says a gigabyte.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return false;
        const bool ok = ::ftruncate(fd, off_t(1) << 30) == 0;
        ::close(fd);
        return ok;
    }
    case THostile::Random: {
        QByteArray bytes(randomBytes, '\0');
        QRandomGenerator gen(4711);
        for (char &c : bytes)
            c = char(gen.bounded(256));
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    }
    return false;
}

// What the path is now, to show a refusal left it as it was: its type, size and (for a regular
// file of modest size) its bytes.
inline QByteArray HostileFileState(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    QByteArray state = QByteArray::number(uint(st.st_mode)) + ' ' + QByteArray::number(qint64(st.st_size));
    if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            state += ' ' + f.readAll().toHex();
    }
    return state;
}

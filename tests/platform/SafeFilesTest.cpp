// The safe opener and the one writer against hostile files: every refusal comes at once with its
// reason and leaves the file as it was; a link at a written path is replaced, never followed.
#include "AtomicFile.h"
#include "HostileFiles.h"
#include "SafeOpen.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool IsRegularNotLink(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Every way in (whole bytes, a QFile, a descriptor) refuses what is not a regular file within the
// bound and says why; a FIFO without a writer would block any of them forever.
TEST(SafeOpen, RefusesHostileFilesWithTheirReason)
{
    for (const THostileCase &c : kHostileCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.dls"));
        ASSERT_TRUE(MakeHostileFile(c.kind, path));
        const QByteArray before = HostileFileState(path);

        QByteArray bytes("untouched");
        TFileFault fault = TFileFault::None;
        ClearLastFileFault();
        const bool read = ReadFileBytes(path, &bytes, kTextFileLimit, &fault);
        QFile file;
        TFileFault qfileFault = TFileFault::None;
        const bool opened = OpenForReading(file, path, kTextFileLimit, &qfileFault);
        qint64 size = -1;
        TFileFault fdFault = TFileFault::None;
        const int fd = OpenRegularFileForReading(path, &size, kTextFileLimit, &fdFault);
        if (fd >= 0)
            ::close(fd);

        switch (c.kind) {
        case THostile::Empty:
        case THostile::Random:
            // Regular and small: taken; an empty file is the reader's to refuse ("empty").
            EXPECT_TRUE(read);
            EXPECT_TRUE(opened);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(bytes.size(), c.kind == THostile::Empty ? 0 : 3001);
            EXPECT_EQ(fault, TFileFault::None);
            break;
        default: {
            const TFileFault want = c.kind == THostile::Sparse1G ? TFileFault::TooLarge : TFileFault::NotRegular;
            EXPECT_FALSE(read);
            EXPECT_FALSE(opened);
            EXPECT_FALSE(file.isOpen());
            EXPECT_LT(fd, 0);
            EXPECT_EQ(fault, want);
            EXPECT_EQ(qfileFault, want);
            EXPECT_EQ(fdFault, want);
            EXPECT_EQ(bytes, QByteArray("untouched"));
            EXPECT_EQ(FileFaultText(fault, path), path + QStringLiteral(": ") + QLatin1String(c.reason));
            EXPECT_EQ(LastFileFaultText(), path + QStringLiteral(": ") + QLatin1String(c.reason));
        }
        }
        EXPECT_EQ(HostileFileState(path), before);
    }
}

TEST(SafeOpen, BoundIsTheKindsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.ddt"));
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray(20, 'x')));
    QByteArray bytes;
    TFileFault fault = TFileFault::None;
    EXPECT_TRUE(ReadFileBytes(path, &bytes, 20, &fault));
    EXPECT_FALSE(ReadFileBytes(path, &bytes, 19, &fault));
    EXPECT_EQ(fault, TFileFault::TooLarge);
    EXPECT_TRUE(ReadFileBytes(path, &bytes, kUnboundedRead, &fault));
    EXPECT_EQ(bytes.size(), 20);
    EXPECT_FALSE(ReadFileBytes(dir.filePath(QStringLiteral("none")), &bytes, 20, &fault));
    EXPECT_EQ(fault, TFileFault::Missing);
}

// A link at the path: the write replaces the link by a regular file with the new bytes; the file
// it pointed to (a settings file elsewhere, a device) keeps its bytes and its mode.
TEST(AtomicFile, ReplacesALinkNeverItsTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
    ASSERT_TRUE(WriteFileAtomically(target, QByteArray("precious")));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0604), 0);
    const QString path = dir.filePath(QStringLiteral("dpg.dls"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);

    ASSERT_TRUE(WriteFileAtomically(path, QByteArray("\"\",\"\"\n")));
    EXPECT_EQ(Bytes(target), QByteArray("precious"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_TRUE(IsRegularNotLink(path));
    EXPECT_EQ(Bytes(path), QByteArray("\"\",\"\"\n"));

    // A dangling link and a FIFO at the path: replaced the same way, and the FIFO never opened.
    const QString dangling = dir.filePath(QStringLiteral("dangling.dls"));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("no/such"))).constData(),
                        QFile::encodeName(dangling).constData()),
              0);
    const QString fifo = dir.filePath(QStringLiteral("fifo.dls"));
    ASSERT_TRUE(MakeHostileFile(THostile::Fifo, fifo));
    for (const QString &p : {dangling, fifo}) {
        EXPECT_TRUE(WriteFileAtomically(p, QByteArray("new"))) << qPrintable(p);
        EXPECT_TRUE(IsRegularNotLink(p)) << qPrintable(p);
        EXPECT_EQ(Bytes(p), QByteArray("new"));
    }
    // A folder at the path stays a folder.
    TFileFault fault = TFileFault::None;
    EXPECT_FALSE(WriteFileAtomically(dir.path(), QByteArray("x"), true, &fault));
    EXPECT_EQ(fault, TFileFault::NotRegular);
}

// Writing in place (appending CSV lines, a block of a fixed file): only into a regular file.
// A FIFO (with or without a reader) and a link are refused at once and named; nothing reaches a
// link's target; a missing file is made, an existing one appended to.
TEST(AtomicFile, InPlaceWritesRefuseWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.csv"));
    ASSERT_TRUE(WriteFileAtomically(target, QByteArray("keep\n")));
    const QString link = dir.filePath(QStringLiteral("NUM_link.csv"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const QString zero = dir.filePath(QStringLiteral("NUM_zero.csv"));
    ASSERT_TRUE(MakeHostileFile(THostile::LinkToZero, zero));
    const QString fifo = dir.filePath(QStringLiteral("NUM_fifo.csv"));
    ASSERT_TRUE(MakeHostileFile(THostile::Fifo, fifo));
    // A FIFO with a reader opens without O_NONBLOCK's ENXIO: the type check must refuse it.
    const QString readFifo = dir.filePath(QStringLiteral("NUM_read.csv"));
    ASSERT_TRUE(MakeHostileFile(THostile::Fifo, readFifo));
    const int reader = ::open(QFile::encodeName(readFifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const QString folder = dir.filePath(QStringLiteral("NUM_dir.csv"));
    ASSERT_TRUE(MakeHostileFile(THostile::Directory, folder));

    for (bool append : {true, false}) {
        for (const QString &p : {link, zero, fifo, readFifo, folder}) {
            SCOPED_TRACE(qPrintable(p));
            TFileFault fault = TFileFault::None;
            ClearLastFileFault();
            const int fd = OpenRegularFileForWriting(p, append, &fault);
            if (fd >= 0)
                ::close(fd);
            EXPECT_LT(fd, 0);
            EXPECT_EQ(fault, TFileFault::NotRegular);
            EXPECT_EQ(LastFileFaultText(), p + QStringLiteral(": not a regular file"));
        }
    }
    ::close(reader);
    EXPECT_EQ(Bytes(target), QByteArray("keep\n"));

    const QString fresh = dir.filePath(QStringLiteral("NUM_new.csv"));
    for (int i = 0; i < 2; ++i) {
        const int fd = OpenRegularFileForWriting(fresh, true);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "line\n", 5), 5);
        ::close(fd);
    }
    EXPECT_EQ(Bytes(fresh), QByteArray("line\nline\n"));
}

// Whole-file writes: the old file stays whole when a write fails part way, and no temporary
// file is left behind.
#include "AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
QByteArray Read(const QString &path)
{
    QByteArray b;
    return ReadFileBytes(path, &b) ? b : QByteArray("<unreadable>");
}

QStringList Files(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}
}

TEST(AtomicFile, ReplacesWholeOrKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.din"));
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray("first")));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    for (bool sync : {true, false}) {
        ASSERT_TRUE(WriteFileAtomically(path, QByteArray(sync ? "second" : "third"), sync));
        EXPECT_EQ(Read(path), QByteArray(sync ? "second" : "third"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);                 // the replaced file's permissions
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray()));
    EXPECT_EQ(Read(path), QByteArray());
    ASSERT_TRUE(WriteFileAtomically(path, QByteArray("kept")));

    // A disk that fills up part way (a file size limit stands in for it): false, old file whole.
    {
        void (*old)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit l = saved;
        l.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &l);
        const bool ok = WriteFileAtomically(path, QByteArray(20000, 'x'));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(Read(path), QByteArray("kept"));
    EXPECT_EQ(Files(dir.path()), QStringList{"settings.din"});

    EXPECT_FALSE(WriteFileAtomically(dir.filePath(QStringLiteral("missing/x.din")), QByteArray("x")));
    EXPECT_FALSE(WriteFileAtomically(dir.path(), QByteArray("x")));          // a folder
    EXPECT_FALSE(WriteFileAtomically(QString(), QByteArray("x")));
    EXPECT_EQ(Files(dir.path()), QStringList{"settings.din"});
}

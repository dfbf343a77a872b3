/*
 * Answers whether a path is one of the files being collected, by asking the registered source anew
 * on each call and comparing resolved paths.
 */
#include "CollectionDayFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {
ICollectionDayFiles *gSource = nullptr;

// The file's path with links and "." / ".." resolved where it exists, else the cleaned path.
QString Resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
}

namespace CollectionDayFiles {
// The pointer is borrowed and not deleted here, so a source must be replaced or set to null before
// it is destroyed.
void Set(ICollectionDayFiles *source) { gSource = source; }

ICollectionDayFiles *Source() { return gSource; }

bool SameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return Resolved(a) == Resolved(b);
}

bool Contains(const QString &path)
{
    if (!gSource || path.isEmpty())
        return false;
    const QStringList files = gSource->CollectionDayFiles();
    for (const QString &file : files)
        if (SameFile(file, path))
            return true;
    return false;
}
}

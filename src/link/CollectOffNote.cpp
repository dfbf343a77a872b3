/*
 * Keeps a small text file in the data folder with one "unit,index" line for each unit whose index
 * is known. Writing leaves out units without a usable index, and reading turns such gaps back into
 * -1. Writing, reading and removing all get the path from one helper, which yields an empty path
 * for an empty folder.
 */
#include "CollectOffNote.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QList>

// 32 lines of "unit,index" fit many times over; anything larger is not a note.
static const qint64 kNoteBytesMax = 4096;

QString CollectOffNotePath(const QString &dataFolder)
{
    return dataFolder.isEmpty() ? QString() : QDir(dataFolder).filePath(QStringLiteral("CollectOff.dls"));
}

bool WriteCollectOffNote(const QString &dataFolder, const int *indexes)
{
    const QString path = CollectOffNotePath(dataFolder);
    if (path.isEmpty())
        return false;
    QByteArray text;
    // Entry 0 is not used, so the caller's array needs 33 entries.
    for (int u = 1; u <= 32; ++u)
        if (indexes[u] >= 0 && indexes[u] <= 65535)
            text += QByteArray::number(u) + ',' + QByteArray::number(indexes[u]) + '\n';
    return WriteFileAtomically(path, text);
}

bool ReadCollectOffNote(const QString &dataFolder, int *indexes)
{
    // Done before the first return, so a caller that gets false also finds -1 everywhere.
    for (int u = 0; u <= 32; ++u)
        indexes[u] = -1;
    const QString path = CollectOffNotePath(dataFolder);
    if (path.isEmpty())
        return false;
    char buffer[kNoteBytesMax];
    const qint64 n = ReadFileHead(path, buffer, kNoteBytesMax);
    // A completely filled buffer may hold only the start of a longer file, so it is refused as
    // well.
    if (n < 0 || n >= kNoteBytesMax)
        return false;
    const QList<QByteArray> lines = QByteArray(buffer, int(n)).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() != 2)
            continue;
        bool okUnit = false, okIndex = false;
        const int unit = fields[0].trimmed().toInt(&okUnit);
        const int index = fields[1].trimmed().toInt(&okIndex);
        // If a unit appears twice, its last valid line counts.
        if (okUnit && okIndex && unit >= 1 && unit <= 32 && index >= 0 && index <= 65535)
            indexes[unit] = index;
    }
    return true;
}

bool RemoveCollectOffNote(const QString &dataFolder)
{
    const QString path = CollectOffNotePath(dataFolder);
    return path.isEmpty() || !QFile::exists(path) || QFile::remove(path);
}

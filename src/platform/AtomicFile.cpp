#include "AtomicFile.h"

#include <QFile>
#include <QSaveFile>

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

bool ReadFileBytes(const QString &path, QByteArray *bytes)
{
    if (path.isEmpty())
        return false;          // no file named: nothing to read (and no warning from the file layer)
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

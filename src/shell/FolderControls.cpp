#include "FolderControls.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace FolderControls {

namespace {
int IntegerOf(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}
}

TFolderControls Of(const FFOLDER &folder)
{
    TFolderControls c;
    c.dataSave = folder.DataSave;
    c.wsCheck = folder.WriteStepCheck != 0;
    c.wsSize = QString::number(folder.WriteStopRemainderSize);
    c.fuCheck = folder.FileUpdateCheck != 0;
    c.fuTime = QString::number(folder.FileUpdateTime);
    c.area = folder.AreaNumber >= 0 && folder.AreaNumber <= 3 ? folder.AreaNumber : 0;
    return c;
}

bool PrepareDataFolder(const QString &folder)
{
    const QString path = NormaliseDataFolder(folder);
    // A relative folder would follow whatever the working folder happens to be.
    if (QDir::isRelativePath(path))
        return false;
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        return false;
    if (!QFileInfo(path).isDir())
        return false;
    // The rights alone do not tell (a read-only mount, a root user): a file must really go there.
    QTemporaryFile probe(path + QStringLiteral(".varomek-XXXXXX"));
    return probe.open();
}

bool Apply(const TFolderControls &c, FFOLDER &folder)
{
    if (!PrepareDataFolder(c.dataSave))
        return false;
    folder.DataSave = NormaliseDataFolder(c.dataSave);
    folder.WriteStepCheck = c.wsCheck ? 1 : 0;
    folder.WriteStopRemainderSize = IntegerOf(c.wsSize);
    folder.FileUpdateCheck = c.fuCheck ? 1 : 0;
    folder.FileUpdateTime = IntegerOf(c.fuTime);
    folder.AreaNumber = c.area >= 0 && c.area <= 3 ? c.area : 0;
    return true;
}

}

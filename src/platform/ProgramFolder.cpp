#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex gMutex;
QString gPath;
QString gBaseName;
}

QString ProgramFolder::Path()
{
    QMutexLocker lock(&gMutex);
    if (!gPath.isEmpty())
        return gPath;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QStringLiteral(".");
}

void ProgramFolder::SetPath(const QString &folder)
{
    QMutexLocker lock(&gMutex);
    gPath = folder;
    while (gPath.size() > 1 && gPath.endsWith(QLatin1Char('/')))
        gPath.chop(1);
}

QString ProgramFolder::File(const QString &name)
{
    return Path() + QLatin1Char('/') + name;
}

QString ProgramFolder::ProgramBaseName()
{
    QMutexLocker lock(&gMutex);
    if (!gBaseName.isEmpty())
        return gBaseName;
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("Varomek");
}

void ProgramFolder::SetProgramBaseName(const QString &name)
{
    QMutexLocker lock(&gMutex);
    gBaseName = name;
}

#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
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
    // Resolved once against the working folder: a relative folder joined again to a path that
    // already holds it (a collation list's "DIR/DIR/ToolCheck.dls") can then never arise.
    const QString absolute = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QMutexLocker lock(&gMutex);
    gPath = absolute;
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

/*
 * Looks up receive records by unit and logs operations on the application's thread.
 */
#include "ProgramTransferHost.h"

#include "SystemData.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

STRECEIVESETTING TProgramTransferHost::ReceiveRecord(int unit)
{
    const STRECEIVESETTING *r = receive_.OfUnit(unit);
    // A null lookup gives a value-initialized record.
    return r ? *r : STRECEIVESETTING {};
}

void TProgramTransferHost::LogOperation(const QString &caption, int unit, const QString &keyword)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Captured by copy: a queued call runs after this method returns, so SystemData is tested
    // then.
    auto log = [caption, unit, keyword] {
        if (SystemData)
            SystemData->LogOperation(caption, unit, keyword);
    };
    if (!app || QThread::currentThread() == app->thread())
        log();
    else
        QMetaObject::invokeMethod(app, log, Qt::QueuedConnection);
}

#pragma once
// Waiting until no poll that began before a change is left: every active receive thread of the
// program host has begun and ended `passes` further passes.
#include "ProgramHost.h"
#include "ReceiveThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdint>

inline bool WaitForPasses(TProgramHost &host, int passes, int limitMs = 20000)
{
    uint16_t start[4] = {};
    for (int line = 0; line < 4; ++line)
        if (TReceiveThread *t = host.Thread(line))
            start[line] = t->Figures().Loops;
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < limitMs) {
        bool all = true;
        for (int line = 0; line < 4; ++line) {
            TReceiveThread *t = host.Thread(line);
            if (t && t->IsActive() && uint16_t(t->Figures().Loops - start[line]) < passes + 1)
                all = false;
        }
        if (all)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return false;
}

// Waiting until every enabled unit's collection start (done by its thread at its first visit
// after Collect on) is behind: from then on every pressing is collected.
inline bool WaitForUnitStarts(TProgramHost &host, int limitMs = 20000)
{
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < limitMs) {
        bool all = true;
        for (int u = 1; u <= 32; ++u)
            if (host.UnitEnabled(u) && host.UnitStartPending(u))
                all = false;
        if (all)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return false;
}

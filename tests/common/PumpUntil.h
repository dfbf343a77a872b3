#pragma once
#include "Sanitizers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Lets events (and what workers hand back) arrive until done() holds, or until a limit far above
// the normal time that only a fault reaches; a sanitizer's slower code gets proportionally longer.
inline bool PumpUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > qint64(limitMs) * kSanitizerSlowdown)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

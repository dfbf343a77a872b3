#include "CloseSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {
extern "C" void Ignore(int) {}
}

// Each of the three kinds reaches the close on the event loop; the handlers that were there
// before come back afterwards.
TEST(CloseSignals, EachSignalClosesOnTheEventLoopAndTheOldHandlersReturn)
{
    struct sigaction mine {};
    mine.sa_handler = Ignore;
    sigemptyset(&mine.sa_mask);
    struct sigaction saved[3];
    const int kinds[] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(::sigaction(kinds[i], &mine, &saved[i]), 0);
    {
        QList<int> closed;
        TCloseSignals close([&closed](int s) { closed << s; });
        ASSERT_TRUE(close.Installed());
        // A second object leaves the first in charge.
        TCloseSignals second([](int) {});
        EXPECT_FALSE(second.Installed());
        for (int s : kinds) {
            closed.clear();
            ASSERT_EQ(::raise(s), 0);
            EXPECT_TRUE(closed.isEmpty());      // nothing runs inside the handler
            QElapsedTimer t;
            t.start();
            while (closed.isEmpty() && t.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(closed, QList<int>{s});
        }
    }
    for (int i = 0; i < 3; ++i) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(kinds[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, &Ignore);
        ::sigaction(kinds[i], &saved[i], nullptr);
    }
}

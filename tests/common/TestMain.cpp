/*
 * Entry point for the tests: restricts sending before anything else, then creates the Qt
 * application and runs GoogleTest.
 */
#include "SendPolicy.h"

#include <gtest/gtest.h>

#include <clocale>
#ifdef VAROMEK_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char **argv)
{
    // Tests may only ever send to 127.0.0.0/8.
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
#ifdef VAROMEK_TEST_GUI
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // Must follow the application object, whose constructor on Unix adopts the environment's
    // locale, decimal comma included.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

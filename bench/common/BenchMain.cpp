/*
 * Runs the registered Google Benchmark cases with sending limited to loopback beforehand, and
 * returns 1 without running them when an argument is not recognised.
 */
#include "SendPolicy.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <clocale>

int main(int argc, char **argv)
{
    // Benchmarks only ever talk to 127.0.0.0/8.
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    // Comes after the application object, which on Unix takes the locale from the environment; the
    // figures then keep a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

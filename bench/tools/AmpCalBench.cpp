// The amplifier calibration's unit traffic on a line whose receive thread collects 8 units
// pressing every 300 ms, the amplifier of a ninth unit adjusted. Prints:
//   - one write-through step (the 25-word write with its channel) as a transfer job, from start
//     to Finished on the GUI thread: median, p99, worst (target p99 < 20 ms), beside the same
//     write as a plain call, and their ratio;
//   - 30 steps a second for 10 s through the window's rule (a step asked while one runs joins
//     the next): sends made, steps joined, the most waiting at once, and the lag from the last
//     step to the amplifier holding its value (no backlog: the lag stays one step);
//   - a monitor tick (mode 0): the time beyond its fixed 10 ms wait (target < 10 ms);
//   - pressings and results lost meanwhile (0).
#include "AmpCalibration.h"
#include "CollectingLine.h"
#include "SendPolicy.h"
#include "TransferJob.h"
#include "UnitEmulator.h"
#include "WinComms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
struct Figures {
    std::vector<double> ms;
    int failed = 0;
    double At(double q)
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
};

constexpr int kUnit = 9;

// One live send of channel k as a job; the time until Finished reaches this thread.
bool JobStep(TWinComms &comms, const STAMPCALDATA &d, int k, double *ms)
{
    QElapsedTimer t;
    t.start();
    TTransferJob job(comms);
    QEventLoop loop;
    int code = -1;
    QObject::connect(&job, &TWorkerJob::Finished, &loop, [&](int c) {
        code = c;
        loop.quit();
    });
    if (!job.Start([d, k](TTransferContext &cx) {
            STAMPCALDATA copy = d;
            return cx.Comms().TransferAmpCalibration(kUnit, &copy, 2, k) ? 0 : 1;
        }))
        return false;
    loop.exec();
    *ms = t.nsecsElapsed() / 1e6;
    return code == 0;
}
}

int main(int argc, char **argv)
{
    SendPolicy::SetMode(SendPolicy::Mode::LoopbackOnly);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    TBenchLine bench({1, 2, 3, 4, 5, 6, 7, 8, kUnit});
    if (!bench.Started())
        return 1;
    unitemu::UnitEmulator &emu = bench.emu;
    TWinComms *comms = bench.comms.get();
    TCollectingLine collecting(emu, *comms);

    TAmpPositions p = AmpDesignPositions();
    Figures job, plain, tick;
    for (int i = 0; i < 600; ++i) {
        p.p[AMP_DC_CURRENT][AMP_GAIN] = 100 + i % 100;
        const STAMPCALDATA d = AmpDataOfPositions(p);
        double ms = 0;
        if (!JobStep(*comms, d, 3, &ms))
            ++job.failed;
        job.ms.push_back(ms);
        QElapsedTimer t;
        t.start();
        STAMPCALDATA copy = d;
        if (!comms->TransferAmpCalibration(kUnit, &copy, 2, 3))
            ++plain.failed;
        plain.ms.push_back(t.nsecsElapsed() / 1e6);
    }

    // 30 steps a second for 10 s, as a held arrow key: a step asked while a send runs joins the
    // one waiting; a send takes the newest position when it starts.
    int sends = 0, joined = 0, mostWaiting = 0, steps = 0, newest = 0;
    bool waiting = false;
    TTransferJob *running = nullptr;
    std::function<void()> startSend = [&] {
        waiting = false;
        p.p[AMP_DC_CURRENT][AMP_GAIN] = newest;
        const STAMPCALDATA d = AmpDataOfPositions(p);
        running = new TTransferJob(*comms);
        QObject::connect(running, &TWorkerJob::Finished, [&](int) {
            running->deleteLater();
            running = nullptr;
            if (waiting)
                startSend();
        });
        running->Start([d](TTransferContext &cx) {
            STAMPCALDATA copy = d;
            return cx.Comms().TransferAmpCalibration(kUnit, &copy, 2, 3) ? 0 : 1;
        });
        ++sends;
    };
    QEventLoop loop;
    QTimer stepper;
    stepper.setInterval(33);
    QElapsedTimer lastStep;
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        newest = 10 + steps % 200;
        ++steps;
        lastStep.start();
        if (running) {
            joined += waiting ? 1 : 0;
            waiting = true;
            mostWaiting = std::max(mostWaiting, 1);
        } else {
            startSend();
        }
        if (steps >= 300) {
            stepper.stop();
            loop.quit();
        }
    });
    stepper.start();
    loop.exec();
    while (running || waiting)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double lag = lastStep.nsecsElapsed() / 1e6;
    const bool holds = (emu.Unit(kUnit).AppliedCalibration(AMP_DC_CURRENT)[3] >> 8) == newest;

    for (int i = 0; i < 300; ++i) {
        STAMPCALDATA m{};
        QElapsedTimer t;
        t.start();
        if (!comms->TransferAmpCalibration(kUnit, &m, 0, 0))
            ++tick.failed;
        tick.ms.push_back(t.nsecsElapsed() / 1e6 - 10.0);
    }

    collecting.Stop();

    std::printf("I/V amplifier calibration on a line collecting 8 units (pressing every 300 ms):\n");
    std::printf("  write-through step as a job (%zu) median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  failed %d  (target p99 < 20)\n",
                job.ms.size(), job.At(0.5), job.At(0.99), job.At(1.0), job.failed);
    std::printf("  the same write as a plain call   median %6.2f ms  p99 %6.2f ms  failed %d  ratio job / plain (median) %.2f\n",
                plain.At(0.5), plain.At(0.99), plain.failed, plain.At(0.5) > 0 ? job.At(0.5) / plain.At(0.5) : 0.0);
    std::printf("  30 steps/s for 10 s: %d steps, %d sends, %d joined into a waiting send, at most %d waiting, "
                "lag after the last step %.2f ms, amplifier holds the last value: %s\n",
                steps, sends, joined, mostWaiting, lag, holds ? "yes" : "NO");
    std::printf("  monitor tick beyond its 10 ms wait (%zu) median %6.2f ms  p99 %6.2f ms  worst %6.2f ms  failed %d  (target < 10)\n",
                tick.ms.size(), tick.At(0.5), tick.At(0.99), tick.At(1.0), tick.failed);
    collecting.PrintTally();
    return 0;
}

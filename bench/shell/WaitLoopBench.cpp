// One step of a GUI-thread loop under the wait dialog (the bar's step and one event pass) beside
// the same loop without a dialog. Prints its figures: microseconds per step with and without the
// dialog, and what a 3,600-step upload spends in the dialog (target: under 1 ms a step, under 4 s
// for the upload). Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "VMKMasterAWait.h"
#include "WaitLoop.h"

#include <QApplication>
#include <QElapsedTimer>

#include <clocale>
#include <cstdio>

namespace {
constexpr int kSteps = 3600;
volatile double sink = 0;

// The step itself: a little arithmetic, the same in every run.
bool Step(int i)
{
    double s = 0;
    for (int k = 0; k < 200; ++k)
        s += (i + k) * 0.5;
    sink = sink + s;
    return true;
}

double UsPerStep(qint64 ns)
{
    return ns / 1000.0 / kSteps;
}
}

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kSteps; ++i)
        Step(i);
    const qint64 plain = t.nsecsElapsed();

    t.restart();
    for (int i = 0; i < kSteps; ++i) {
        Step(i);
        QCoreApplication::processEvents();
    }
    const qint64 passes = t.nsecsElapsed();

    t.restart();
    const TWaitLoopResult r = RunWaitLoop(nullptr, WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel, kSteps,
                                          [](int i, IProgress &) { return Step(i); });
    const qint64 dialog = t.nsecsElapsed();

    std::printf("wait loop, %d steps (%d done)\n", kSteps, r.done);
    std::printf("  plain loop:                 %8.2f us/step\n", UsPerStep(plain));
    std::printf("  loop with an event pass:    %8.2f us/step\n", UsPerStep(passes));
    std::printf("  loop under the wait dialog: %8.2f us/step  (target < 1000)\n", UsPerStep(dialog));
    std::printf("  dialog's share per step:    %8.2f us\n", UsPerStep(dialog - plain));
    std::printf("  a %d-step upload in the dialog: %.3f s (target < 4 s)\n", kSteps, dialog / 1e9);
    return r.done == kSteps ? 0 : 1;
}

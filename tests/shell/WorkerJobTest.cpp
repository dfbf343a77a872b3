// Work on a worker thread watched from the GUI thread: progress, cancel, one notification.
#include "PumpUntil.h"
#include "WorkerJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
// Records what the job hands to its view. The fields carry no lock, because the calls are expected
// on the GUI thread that also reads them.
struct View : IProgressView {
    void ShowProgress(const TProgressState &s) override
    {
        last = s;
        // The && makes the flag stick: after one call from another thread it stays false, whatever
        // the later calls do.
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void CloseProgress() override { ++closes; }
    void SetCancelHandler(std::function<void()> c) override { cancel = std::move(c); }
    QObject *ViewObject() override { return &object; }
    QObject object;
    TProgressState last;
    bool onGuiThread = true;
    int closes = 0;
    std::function<void()> cancel;
};
}

TEST(WorkerJob, ProgressReachesTheViewAndFinishedComesOnceOnTheGuiThread)
{
    TWorkerJob job;
    View view;
    job.Watch(&view);
    int finished = 0;
    bool finishedOnGui = false;
    // Without a context object the lambda runs directly in the thread that emits the signal, so
    // comparing threads here tells where Finished was emitted.
    QObject::connect(&job, &TWorkerJob::Finished, [&](int code) {
        ++finished;
        finishedOnGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        EXPECT_EQ(code, 42);
    });
    ASSERT_TRUE(job.Start([](IProgress &p) {
        p.SetMessage(QStringLiteral("Reading"));
        p.StartProgress(5);
        for (int i = 0; i < 5; ++i) {
            p.StartSubProgress(3);          // the second bar starts again at every main step
            p.StepSubProgress();
            p.StepProgress();
        }
        p.StepProgress();                   // beyond the maximum: stays at it
        return 42;
    }));
    EXPECT_FALSE(job.Start([](IProgress &) { return 0; }));     // one body per job
    ASSERT_TRUE(PumpUntil([&] { return finished > 0; }));
    // One more round of events, so that a second Finished still waiting in the queue would be
    // counted before the check for exactly one.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(finishedOnGui);
    EXPECT_TRUE(view.onGuiThread);
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(job.Code(), 42);
    const TProgressState s = job.State();
    EXPECT_TRUE(s.started);
    EXPECT_EQ(s.mainMaximum, 5);
    // Six main steps were made against a maximum of 5, so the position is held at 5.
    EXPECT_EQ(s.mainPosition, 5);
    EXPECT_EQ(s.subMaximum, 3);
    // Each StartSubProgress(3) puts the second bar back to 0 and one step follows, so it ends at 1
    // and not at 5.
    EXPECT_EQ(s.subPosition, 1);
    EXPECT_EQ(s.message, QStringLiteral("Reading"));
}

TEST(WorkerJob, CancelFromTheViewEndsTheBodyWithTheCancelCode)
{
    TWorkerJob job;
    View view;
    job.Watch(&view);
    // Atomic because the worker thread writes it while the test's thread reads it.
    std::atomic<bool> running{false};
    ASSERT_TRUE(job.Start([&](IProgress &p) {
        running = true;
        int steps = 0;
        while (!p.Cancelled()) {
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return steps;
    }));
    // The cancel must meet a body that is already in its loop; sent earlier, it could hit a job
    // whose body had not begun.
    ASSERT_TRUE(PumpUntil([&] { return running.load(); }));
    ASSERT_TRUE(view.cancel);
    view.cancel();
    ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
    // The body returns its step count, but a cancelled job reports the cancel code instead; the
    // count remains readable through BodyResult.
    EXPECT_EQ(job.Code(), TWorkerJob::CancelledCode);
    EXPECT_GE(job.BodyResult(), 0);
    EXPECT_EQ(view.closes, 1);
}

TEST(WorkerJob, AFailureOrAnEscapedExceptionIsTheJobsResult)
{
    TWorkerJob failing;
    ASSERT_TRUE(failing.Start([&failing](IProgress &) {
        failing.SetText(QStringLiteral("unit 3 did not answer"));
        return 6;
    }));
    ASSERT_TRUE(failing.WaitForEnd(10000));
    EXPECT_EQ(failing.Code(), 6);
    EXPECT_EQ(failing.Text(), QStringLiteral("unit 3 did not answer"));

    TWorkerJob throwing;
    // The return type has to be written out: a body that only throws would otherwise be deduced as
    // returning void.
    ASSERT_TRUE(throwing.Start([](IProgress &) -> int { throw std::runtime_error("boom"); }));
    ASSERT_TRUE(throwing.WaitForEnd(10000));
    EXPECT_EQ(throwing.Code(), -1);
    EXPECT_FALSE(throwing.Text().isEmpty());
}

TEST(WorkerJob, DestroyingARunningJobCancelsAndWaitsForTheBody)
{
    // The flags stand outside the inner block, so they outlive the job and the body can still
    // write them while the destructor waits.
    std::atomic<bool> ended{false};
    std::atomic<bool> sawCancel{false};
    {
        TWorkerJob job;
        ASSERT_TRUE(job.Start([&](IProgress &p) {
            // The cancel is the loop's only way out, so a destructor that waited without
            // cancelling would hang here.
            while (!p.Cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawCancel = true;
            ended = true;
            return 0;
        }));
    }
    EXPECT_TRUE(ended.load());
    EXPECT_TRUE(sawCancel.load());
    QCoreApplication::processEvents();      // the queued notice of the gone job goes nowhere
}

// A quiet job takes no progress for a display; one watched only after it started (a view, or a
// listener of ProgressChanged) gets the body's progress from then on.
TEST(WorkerJob, ProgressWatchedAfterTheStartStillArrives)
{
    for (const bool byView : {true, false}) {
        TWorkerJob job;
        std::atomic<bool> release{false};
        ASSERT_TRUE(job.Start([&](IProgress &p) {
            p.StartProgress(1000000);
            // The cap ends the body after about ten minutes if the release never comes. It lies
            // below the maximum of 1000000, so the position can rise on every step.
            for (int i = 0; !release.load() && i < 600000; ++i) {
                p.StepProgress();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 0;
        }));
        View view;
        int changes = 0;
        int shownAtWatch = 0;
        if (byView) {
            job.Watch(&view);       // shows the state at once; later steps come by the display's poll
            // Watch itself shows the current state, so this position is the baseline; only a later
            // rise proves that progress keeps arriving.
            shownAtWatch = view.last.mainPosition;
        } else {
            QObject::connect(&job, &TWorkerJob::ProgressChanged, [&] { ++changes; });
        }
        EXPECT_TRUE(PumpUntil([&] { return byView ? view.last.mainPosition > shownAtWatch : changes > 0; }))
            << byView;
        release = true;
        ASSERT_TRUE(PumpUntil([&] { return job.Done(); }));
        EXPECT_EQ(job.Code(), 0);
    }
}

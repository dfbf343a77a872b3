// The wait dialog offscreen: its parts by mask, the loop of GUI-thread work with Cancel, a close
// of the calling window or of the main window during the loop, and a worker job it watches.
#include "FakeClock.h"
#include "FakeMainHost.h"
#include "IniFile.h"
#include "MainMenuModel.h"
#include "PumpUntil.h"
#include "ShellWindows.h"
#include "TempFolder.h"
#include "VMKMasterAWait.h"
#include "VMKMasterMain.h"
#include "WaitLoop.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {
// Runs the loop from an event handler, as a window's click would, and waits for its end.
TWaitLoopResult RunFromHandler(QWidget *window, uint8_t mask, int steps, const TWaitStep &step)
{
    TWaitLoopResult result;
    bool ended = false;
    // A zero-delay timer only queues the call, so the loop starts inside PumpUntil's event
    // processing while this waiting frame keeps the captured locals alive.
    QTimer::singleShot(0, [&] {
        result = RunWaitLoop(window, mask, steps, step);
        ended = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return ended; }));
    return result;
}

// A window that loads a file of 32 records under the wait dialog.
class TCLoad : public TVmkForm {
public:
    explicit TCLoad(QWidget *owner) : TVmkForm(owner, QStringLiteral("CLoad"))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        resize(200, 100);
        FormCreated();
    }
    // at: the step (from 0) during which act runs once.
    TWaitLoopResult Load(int at, const std::function<void()> &act)
    {
        return RunWaitLoop(this, WaitMask::Message | WaitMask::MainBar | WaitMask::Cancel, 32,
                           [this, at, act](int i, IProgress &) {
            ++records;
            // One step with the window hidden turns the flag false for good, so its value after
            // the loop speaks for each step.
            aliveDuringSteps = aliveDuringSteps && isVisible();
            // The action is queued and not called here, so this step still returns true and is
            // counted: with at = 4 the loop ends with done = 5.
            if (i == at)
                QTimer::singleShot(0, act);
            return true;
        });
    }
    int records = 0;
    bool aliveDuringSteps = true;
};

// Members are destroyed in reverse order, so main, declared last, goes before the host and the
// clock it was built with.
struct WaitWindowFixture : ::testing::Test {
    TempProgramFolder folder;
    FakeMainHost host;
    FakeClock clock;
    std::unique_ptr<TMain> main;

    void SetUp() override
    {
        WindowRegistry().Clear();
        RegisterShellWindows(WindowRegistry());
        // The number 2010 ties this factory to the menu click in Open and to the lookup that
        // follows it.
        WindowRegistry().Register(2010, [](QWidget *owner) { return new TCLoad(owner); });
        host.dataFolder = folder.Path() + QStringLiteral("/Data/");
        main = std::make_unique<TMain>(host, clock);
        main->show();
        main->FormIdle();
    }
    void TearDown() override
    {
        // The main window goes while the registry still has its entries. After a test that has
        // reset main itself this does nothing.
        main.reset();
        WindowRegistry().Clear();
    }
    TCLoad *Open()
    {
        EXPECT_TRUE(main->ClickMenuItem(2010));
        auto *w = dynamic_cast<TCLoad *>(WindowRegistry().Window(2010));
        // Moves the MDI frame around the window. 7 and 9 differ so that the stored FormLeft and
        // FormTop can be told apart later.
        if (w)
            w->parentWidget()->move(7, 9);
        return w;
    }
    // Starts the load from a handler; returns once the handler has returned.
    TWaitLoopResult LoadFromHandler(TCLoad *w, int at, const std::function<void()> &act)
    {
        TWaitLoopResult result;
        bool ended = false;
        QTimer::singleShot(0, w, [&, w] {
            result = w->Load(at, act);
            ended = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return ended; }));
        return result;
    }
    TIniFile Forms() { return TIniFile(folder.File("Forms.din")); }
};
}

// The rows add up bit by bit: 1 is the message, 2 the main bar, 4 the second bar and 8 Cancel. The
// height follows them, 44 for the message, 30 for a bar and 44 for Cancel, so mask 15 gives 44 +
// 30 + 30 + 44 = 148.
TEST(WaitDialog, PartsFollowTheMask)
{
    struct Case {
        uint8_t mask;
        bool message, bar, sub, cancel;
        int height;
    };
    const Case kCases[] = {
        {1, true, false, false, false, 44},
        {3, true, true, false, false, 74},
        {11, true, true, false, true, 118},
        {15, true, true, true, true, 148},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(int(c.mask));
        QPointer<TAWait> wait = new TAWait(c.mask, nullptr);
        // Has to come before the checks of the parts: a child widget counts as visible only while
        // its window is shown.
        wait->StartProgress(10);
        EXPECT_TRUE(wait->isVisible());
        EXPECT_EQ(wait->windowTitle(), QStringLiteral("During processing..."));
        EXPECT_TRUE(wait->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(wait->isModal());
        EXPECT_EQ(wait->P1_->isVisible(), c.message);
        EXPECT_EQ(wait->Pb1_->isVisible(), c.bar);
        EXPECT_EQ(wait->Pb2_->isVisible(), c.sub);
        EXPECT_EQ(wait->BitBtn1_->isVisible(), c.cancel);
        EXPECT_EQ(wait->height(), c.height);
        EXPECT_EQ(wait->Label1_->text(), QStringLiteral("Please wait for a while."));
        EXPECT_EQ(wait->Label2_->y(), wait->Label1_->y() - 1);     // the red one a pixel higher
        // Without its Cancel part nothing stops the work.
        wait->BitBtnClick();
        EXPECT_EQ(wait->Cancelled(), c.cancel);
        wait->CloseWait();
        // Deferred deletions wait for the event loop, and this test body runs outside one, so they
        // are delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wait.isNull());
    }
}

// Index 4 is the fifth step. The click it queues is handled between two steps, so steps and done
// both stop at 5 and index 5 is never started.
TEST(WaitDialog, CancelDuringStepFiveStopsBeforeStepSixAndCloses)
{
    QPointer<TAWait> seen;
    int steps = 0;
    const TWaitLoopResult r = RunFromHandler(nullptr, 11, 32, [&](int i, IProgress &) {
        seen = AWait;
        ++steps;
        if (i == 4)                                  // step 5: Cancel arrives with the next event pass
            QTimer::singleShot(0, [] { AWait->BitBtn1_->click(); });
        return true;
    });
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(r.done, 5);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.windowGone);
    EXPECT_TRUE(PumpUntil([&] { return seen.isNull(); }));   // closed and freed
}

TEST(WaitDialog, BarsCountStepsAndTheSecondBarRestartsAtZero)
{
    QList<int> mainAt, subAtStart;
    const TWaitLoopResult r = RunFromHandler(nullptr, 15, 6, [&](int, IProgress &p) {
        // Read at the start of a step, the bar shows the steps already finished: 0 in the first
        // step and 5 in the last.
        mainAt << AWait->Pb1_->value();
        p.StartSubProgress(4);
        subAtStart << AWait->Pb2_->value();
        for (int k = 0; k < 4; ++k)
            p.StepSubProgress();
        EXPECT_EQ(AWait->Pb2_->value(), 4);
        EXPECT_EQ(AWait->Pb2_->maximum(), 4);
        return true;
    });
    EXPECT_EQ(r.done, 6);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(mainAt, QList<int>({0, 1, 2, 3, 4, 5}));
    // Six zeros, one for each step: this constructor takes a count and a value.
    EXPECT_EQ(subAtStart, QList<int>(6, 0));
}

TEST(WaitDialog, AFailedOrThrowingStepEndsTheLoopAndClosesTheDialog)
{
    QPointer<TAWait> seen;
    TWaitLoopResult r = RunFromHandler(nullptr, 3, 10, [&](int i, IProgress &) {
        seen = AWait;
        // Indexes 0 and 1 succeed and index 2 returns false. The failing step is not counted,
        // hence done = 2 together with failed.
        return i < 2;
    });
    EXPECT_EQ(r.done, 2);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(PumpUntil([&] { return seen.isNull(); }));

    bool thrown = false;
    // RunFromHandler has no catch, and an exception must not leave a Qt event handler, so this
    // half queues its own handler and catches inside it.
    QTimer::singleShot(0, [&] {
        try {
            RunWaitLoop(nullptr, 3, 10, [&](int i, IProgress &) {
                seen = AWait;
                if (i == 3)
                    throw std::runtime_error("file broken");
                return true;
            });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return thrown; }));
    // thrown shows that the loop reached index 3, where seen was set again, so null here means the
    // second dialog was freed despite the exception.
    EXPECT_TRUE(PumpUntil([&] { return seen.isNull(); }));
}

TEST(WaitDialog, ADialogsCloseClearsAWaitOnlyWhileItNamesIt)
{
    auto *first = new TAWait(11, nullptr);
    AWait = first;
    first->StartProgress(3);
    auto *second = new TAWait(11, nullptr);
    AWait = second;                                 // an operation from another window meanwhile
    second->StartProgress(3);
    first->CloseWait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // AWait already names the second dialog when the first one closes. Clearing it without
    // comparing would take the live dialog away from code that reads AWait.
    EXPECT_EQ(AWait.data(), second);
    second->CloseWait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(AWait.isNull());
}

TEST(WaitDialog, TheUsersCloseOfTheDialogOnlyCancels)
{
    QPointer<TAWait> wait = new TAWait(11, nullptr);
    wait->StartProgress(3);
    ASSERT_NE(wait->windowHandle(), nullptr);
    QCloseEvent e;                                  // as the window system's close box sends it
    QCoreApplication::sendEvent(wait->windowHandle(), &e);
    // Delivers pending deletions now, so that a dialog which had scheduled its own end would be
    // null in the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(wait.isNull());
    EXPECT_TRUE(wait->isVisible());
    EXPECT_TRUE(wait->Cancelled());
    wait->CloseWait();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wait.isNull());
}

TEST(WaitDialog, WatchesAWorkerJobAndItsCancelCancelsTheJob)
{
    TVmkForm window(nullptr, QStringLiteral("CJob"));
    window.show();
    auto *wait = new TAWait(11, &window);
    QPointer<TAWait> alive(wait);
    auto *job = new TWorkerJob(&window);
    window.GuardJob(job, wait);
    std::atomic<int> steps {0};
    int code = 0;
    QObject::connect(job, &TWorkerJob::Finished, [&code](int c) { code = c; });
    job->Start([&steps](IProgress &p) {
        // The job takes only 5 of these 1000 steps and then polls, so it is the cancel request
        // that ends it.
        p.StartProgress(1000);
        while (!p.Cancelled()) {
            if (steps < 5) {
                p.StepProgress();
                ++steps;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return wait->isVisible() && wait->Pb1_->value() == 5; }));
    EXPECT_EQ(wait->Pb1_->maximum(), 1000);
    EXPECT_TRUE(window.WorkRunning());
    wait->BitBtn1_->click();
    // The job's function returns 0, which is also the starting value of code, so waiting for
    // another value shows that the cancel replaced the result.
    ASSERT_TRUE(PumpUntil([&] { return code != 0; }));
    EXPECT_EQ(code, TWorkerJob::CancelledCode);
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    EXPECT_FALSE(window.WorkRunning());
}

TEST_F(WaitWindowFixture, ClosingTheCallingWindowDuringTheLoopEndsItCleanly)
{
    TCLoad *w = Open();
    ASSERT_NE(w, nullptr);
    QPointer<TCLoad> alive(w);
    const TWaitLoopResult r = LoadFromHandler(w, 4, [w] { w->close(); });
    // The close stopped the loop before step 6; the window was still there for the handler.
    ASSERT_FALSE(r.windowGone);
    EXPECT_EQ(r.done, 5);
    EXPECT_TRUE(r.cancelled);
    // w may be read here only because windowGone was just asserted false: the deletion waits until
    // the event loop runs again.
    EXPECT_TRUE(w->aliveDuringSteps);
    // Carried out once the handler is back in the event loop.
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    // 7 is the place Open gave the frame; -1 would mean that the close stored nothing.
    EXPECT_EQ(Forms().ReadInteger("CLoad", "FormLeft", -1), 7);
    EXPECT_TRUE(AWait.isNull());
}

TEST_F(WaitWindowFixture, ClosingTheMainWindowDuringTheLoopEndsItCleanly)
{
    TCLoad *w = Open();
    ASSERT_NE(w, nullptr);
    QPointer<TCLoad> alive(w);
    TMain *m = main.get();
    const TWaitLoopResult r = LoadFromHandler(w, 4, [m] { m->ClickMenuItem(MainMenuModel::TAG_EXIT); });
    ASSERT_FALSE(r.windowGone);
    EXPECT_EQ(r.done, 5);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(w->aliveDuringSteps);
    // The main window is only hidden at this point. The reset below destroys it, and the calling
    // window must be gone after that too.
    ASSERT_TRUE(PumpUntil([&] { return !main->isVisible(); }));
    main.reset();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Forms().ReadInteger("CLoad", "FormTop", -1), 9);
    EXPECT_TRUE(Forms().SectionExists("Main"));
}

TEST_F(WaitWindowFixture, AllCloseDuringTheLoopWaitsForIt)
{
    TCLoad *w = Open();
    ASSERT_NE(w, nullptr);
    QPointer<TCLoad> alive(w);
    TMain *m = main.get();
    const TWaitLoopResult r = LoadFromHandler(w, 4, [m] { m->ClickMenuItem(MainMenuModel::TAG_ALL_CLOSE); });
    ASSERT_FALSE(r.windowGone);
    EXPECT_EQ(r.done, 5);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(w->aliveDuringSteps);
    // The MDI frame goes after its window, when its deferred deletion is delivered.
    EXPECT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull() && main->MdiArea()->subWindowList().isEmpty();
    }));
}

TEST_F(WaitWindowFixture, AWindowDestroyedDuringTheLoopStopsIt)
{
    TCLoad *w = Open();
    ASSERT_NE(w, nullptr);
    // The frame is the Qt parent of w, so deleting it destroys w directly, without a close.
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    TWaitLoopResult r;
    bool ended = false;
    // The main window is the context and Load is bypassed, because w dies while this handler runs
    // and Load's step writes to members of w.
    QTimer::singleShot(0, main.get(), [&] {
        r = RunWaitLoop(w, 11, 32, [sub](int i, IProgress &) {
            if (i == 2)
                QTimer::singleShot(0, [sub] { delete sub; });
            return true;
        });
        ended = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_TRUE(r.windowGone);
    // The deletion is queued during index 2, so indexes 0, 1 and 2 are counted before the loop
    // notices.
    EXPECT_EQ(r.done, 3);
    EXPECT_TRUE(AWait.isNull());
}

// The form base: named controls, first show, Forms.din position, language, and the close that
// waits for the window's own work — also when the main window closes or the program ends.
#include "FakeClock.h"
#include "FakeMainHost.h"
#include "IniFile.h"
#include "PumpUntil.h"
#include "ShellWindows.h"
#include "TempFolder.h"
#include "VMKMasterCStartDisp.h"
#include "VMKMasterMain.h"
#include "VmkForm.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// A window with a job that runs until it is cancelled.
class TCBusy : public TVmkForm {
public:
    explicit TCBusy(QWidget *owner) : TVmkForm(owner, QStringLiteral("CBusy"))
    {
        // The close tests watch a QPointer go null, so the form has to delete itself once its
        // close is done.
        setAttribute(Qt::WA_DeleteOnClose);
        Button_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Start"));
        resize(200, 100);
        FormCreated();
    }
    // Pumps events until the job's function has been entered, so a caller can close the window
    // while work is under way. The loop ends on a cancel alone: an end of the window that did not
    // cancel the job would wait for it forever.
    void StartWork()
    {
        job_ = new TWorkerJob(this);
        // Guarded before the start, so that the job never runs without the form knowing of it.
        GuardJob(job_);
        job_->Start([this](IProgress &p) {
            running_ = true;
            while (!p.Cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        });
        PumpUntil([this] { return running_.load(); });
    }
    QPushButton *Button_ = nullptr;
    TWorkerJob *job_ = nullptr;
    // Set inside the job and polled from the test's thread, hence atomic.
    std::atomic<bool> running_{false};
    int shows = 0, closes = 0;

protected:
    void FormShow() override { ++shows; }
    void FormClose() override { ++closes; }
};

// main is declared last, so that even without TearDown it would be destroyed before the host and
// the clock it was given.
struct FormFixture : ::testing::Test {
    TempProgramFolder folder;
    FakeMainHost host;
    FakeClock clock;
    std::unique_ptr<TMain> main;

    void SetUp() override
    {
        // The registry is shared by all tests of the program, so entries left by another test go
        // first.
        WindowRegistry().Clear();
        RegisterShellWindows(WindowRegistry());
        WindowRegistry().Register(2010, [](QWidget *owner) { return new TCBusy(owner); });
        host.dataFolder = folder.Path() + QStringLiteral("/Data/");
        main = std::make_unique<TMain>(host, clock);
        main->show();
        main->FormIdle();
    }
    void TearDown() override
    {
        main.reset();
        WindowRegistry().Clear();
        // The hook is static and can hold a reference to a test's local variable, so it must not
        // reach the next test.
        TVmkForm::ShownHook() = nullptr;
    }
    TIniFile Forms() { return TIniFile(folder.File("Forms.din")); }
    // Opens the window through its menu item, then fetches it from the registry. The result is
    // null when no window is open for the tag or when it is of another type, so callers check it
    // before use.
    template <class W> W *Open(int tag)
    {
        EXPECT_TRUE(main->ClickMenuItem(tag));
        return dynamic_cast<W *>(WindowRegistry().Window(tag));
    }
};
}

TEST_F(FormFixture, ControlsCarryTheirComponentNames)
{
    auto *w = Open<TCBusy>(2010);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("CBusy"));
    EXPECT_EQ(w->property("vclClass").toString(), QStringLiteral("TForm"));
    EXPECT_EQ(w->Button_->objectName(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(w->Button_->property("vclClass").toString(), QStringLiteral("TBitBtn"));
    EXPECT_EQ(w->shows, 1);
    main->ClickMenuItem(2010);              // shown again: the first show ran once
    EXPECT_EQ(w->shows, 1);
}

TEST_F(FormFixture, AWindowLeftOpenKeepsItsPositionWhenTheProgramEnds)
{
    // Through File > Exit, and with the main window destroyed without a close.
    for (bool viaClose : {true, false}) {
        SCOPED_TRACE(viaClose ? "close" : "destroy");
        // Each round starts without the file; otherwise the second could pass on the 37 and 41
        // written by the first.
        QFile::remove(folder.File("Forms.din"));
        // The first round uses the window from SetUp and ends by destroying it, so the second has
        // to make its own.
        if (!main) {
            main = std::make_unique<TMain>(host, clock);
            main->show();
            main->FormIdle();
        }
        ASSERT_TRUE(main->ClickMenuItem(7060));
        ASSERT_FALSE(CStartDisp.isNull());
        // The position belongs to the MDI frame around the form, not to the form inside it, so the
        // frame is what gets moved.
        QWidget *frame = CStartDisp->parentWidget();
        ASSERT_NE(qobject_cast<QMdiSubWindow *>(frame), nullptr);
        frame->move(37, 41);
        if (viaClose) {
            main->close();
            ASSERT_TRUE(PumpUntil([&] { return !main->isVisible(); }));
        }
        // In the "destroy" round this is the only thing that ends the window, so the position has
        // to be written on this path too.
        main.reset();
        // The default of -1 tells a missing key from a stored position.
        EXPECT_EQ(Forms().ReadInteger("CStartDisp", "FormLeft", -1), 37);
        EXPECT_EQ(Forms().ReadInteger("CStartDisp", "FormTop", -1), 41);
        // Start display's own flags were not written: only its Cancel-free close ran.
        EXPECT_FALSE(Forms().SectionExists("StartDisplay"));
    }
}

TEST_F(FormFixture, StartDisplayShowsItsCaptionEditWhole)
{
    ASSERT_TRUE(main->ClickMenuItem(7060));
    ASSERT_FALSE(CStartDisp.isNull());
    QApplication::processEvents();
    // A height below the size hint would cut the text of the edit.
    EXPECT_GE(CStartDisp->Edit_Caption_->height(), CStartDisp->Edit_Caption_->sizeHint().height());
}

TEST_F(FormFixture, ClosingAWindowWhileItsJobRunsCancelsAndClosesAfterTheEnd)
{
    auto *w = Open<TCBusy>(2010);
    ASSERT_NE(w, nullptr);
    // After the deferred close w dangles; only this pointer may be asked whether the form still
    // exists.
    QPointer<TCBusy> alive(w);
    w->StartWork();
    // The job is a child of the window and goes with it, so its state is read before events are
    // pumped again.
    TWorkerJob *job = w->job_;
    EXPECT_TRUE(w->WorkRunning());
    w->close();
    EXPECT_FALSE(alive.isNull());           // nothing destroyed under running work
    EXPECT_TRUE(job->CancelRequested());
    // The end of the job is noticed through the event loop; without pumping, the window would
    // stay.
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    EXPECT_TRUE(Forms().SectionExists("CBusy"));
}

TEST_F(FormFixture, ClosingTheMainWindowWhileAJobRunsCancelsItAndEndsCleanly)
{
    auto *w = Open<TCBusy>(2010);
    ASSERT_NE(w, nullptr);
    w->parentWidget()->move(5, 6);
    w->StartWork();
    QPointer<TWorkerJob> job(w->job_);
    int jobCode = 1;
    // Connected before the close, as the job can finish as soon as events are pumped.
    QObject::connect(job, &TWorkerJob::Finished, [&jobCode](int code) { jobCode = code; });
    main->close();
    EXPECT_TRUE(main->isVisible());         // waits for the job
    EXPECT_TRUE(job->CancelRequested());
    ASSERT_TRUE(PumpUntil([&] { return !main->isVisible(); }));
    // The job's function returns 0 after a cancel too, yet Finished reports the cancelled code.
    EXPECT_EQ(jobCode, TWorkerJob::CancelledCode);
    main.reset();
    EXPECT_EQ(Forms().ReadInteger("CBusy", "FormLeft", -1), 5);
    EXPECT_EQ(Forms().ReadInteger("CBusy", "FormTop", -1), 6);
    EXPECT_TRUE(Forms().SectionExists("Main"));
}

TEST_F(FormFixture, ProgramEndWithARunningJobWaitsForIt)
{
    auto *w = Open<TCBusy>(2010);
    ASSERT_NE(w, nullptr);
    // This job never ends by itself, so the destructor of the main window has to cancel it or the
    // test would hang.
    w->StartWork();
    main.reset();                           // no close: the window's work ends, then it goes
    EXPECT_TRUE(Forms().SectionExists("CBusy"));
}

TEST_F(FormFixture, TheShownHookSeesEveryShow)
{
    QStringList seen;
    TVmkForm::ShownHook() = [&seen](QWidget *form) { seen << form->objectName(); };
    auto *w = Open<TCBusy>(2010);
    ASSERT_NE(w, nullptr);
    w->hide();
    w->show();
    // One show from the menu item and one after the hide make 2; unlike FormShow, the hook is not
    // limited to the first show.
    EXPECT_EQ(seen.count(QStringLiteral("CBusy")), 2);
}

namespace {
// A dialog that keeps its place in Forms.din, as the shared dialogs and editors' dialogs do.
class TAPlaced : public TVmkDialog {
public:
    explicit TAPlaced(QWidget *owner) : TVmkDialog(owner, QStringLiteral("APlaced"))
    {
        resize(300, 200);
        FormCreated();
    }
};
}

// A dialog without a stored place opens centred over the main window; a stored place that lies
// off the screen (written on a larger one) is moved back onto it; one on the screen is kept.
TEST_F(FormFixture, ADialogOpensOverTheMainWindowAndNeverOffTheScreen)
{
    const QRect area = main->screen()->availableGeometry();
    // Leaves room for a centred dialog: the main window's middle lies near left + 340, top + 230,
    // so a dialog of 300 x 200 starts near left + 190, top + 130, well inside the area.
    main->setGeometry(area.left() + 40, area.top() + 30, 600, 400);
    // left and top count only when stored is true; the first case leaves the keys out of the file
    // altogether.
    struct Case { const char *name; bool stored; int left, top; };
    const Case cases[] = {
        {"none stored", false, 0, 0},
        {"right of the screen", true, area.right() + 500, area.top() + 10},
        {"left of and above the screen", true, area.left() - 5000, area.top() - 5000},
        {"on the screen", true, area.left() + 20, area.top() + 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog keeps its place in this file, so a place from the round before would spoil
        // the "none stored" case and hide a missing write.
        QFile::remove(folder.File("Forms.din"));
        if (c.stored) {
            Forms().WriteInteger("APlaced", "FormLeft", c.left);
            Forms().WriteInteger("APlaced", "FormTop", c.top);
        }
        // Made anew in each round, since the stored place is applied when a dialog opens.
        TAPlaced dialog(main.get());
        dialog.show();
        QApplication::processEvents();
        const QRect frame = dialog.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
        if (!c.stored) {
            // Halving odd sizes can shift the centre by a pixel each way; the sum of both shifts
            // may therefore reach 2.
            EXPECT_LE((frame.center() - main->frameGeometry().center()).manhattanLength(), 2);
        } else if (area.contains(QRect(c.left, c.top, frame.width(), frame.height()))) {
            // The exact place is expected only if the whole frame fits there; on a very small
            // screen even the last case may have to be moved.
            EXPECT_EQ(frame.topLeft(), QPoint(c.left, c.top));
        }
        dialog.close();
    }
}

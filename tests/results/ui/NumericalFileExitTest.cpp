// File > Exit of the main window while "Numerical file" loads a day file: the load is cancelled,
// unwinds, and only then do the window and the main window close.
#include "FakeClock.h"
#include "FakeMainHost.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "ResultsTestSupport.h"
#include "ResultsWindows.h"
#include "ShellWindows.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCNumeF.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {
// Opens the numerical file window from the real main window's menu and asks for the exit from
// inside the load's own Pump callback. The load's calls are then still on the stack, so it must
// first return with the window intact, and only later turns of the event loop may remove the
// windows. Msge and SystemData point to objects local to the test and are cleared by hand at its
// end.
struct TSilentBox : IMessageBox {
    int Show(const QString &, const QString &, int flags) override { return MessageBoxSeam::DefaultAnswer(flags); }
};

bool PumpUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        // Outside a running event loop processEvents leaves deleteLater requests pending, so they
        // are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
}

TEST(NumericalFileExit, FileExitDuringALoadCancelsItAndClosesAfterIt)
{
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TSilentBox box;
    TMsge msge(&box);
    Msge = &msge;
    auto sd = std::make_unique<TSystemData>();
    SystemData = sd.get();
    const QString day = folder.File("day.db");
    TDBModule db;
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(db.StoreResult(day, *TestWave(1 + i % 4, i, 0, i)));
    NumericalFileDialogSeam() = [day](QWidget *, bool, const QString &, const QString &, const QString &) { return day; };

    FakeMainHost host;
    FakeClock clock;
    host.dataFolder = folder.File("Data/");
    WindowRegistry().Clear();
    RegisterShellWindows(WindowRegistry());
    RegisterResultsWindows(WindowRegistry());
    auto main = std::make_unique<TMain>(host, clock);
    main->show();
    main->FormIdle();
    ASSERT_TRUE(main->ClickMenuItem(10010));
    QPointer<TCNumeF> w = CNumeF.data();
    ASSERT_FALSE(w.isNull());
    int pumps = 0;
    int rowsAtExit = 0;
    w->Pump = [&] {
        // At the fourth call some rows are listed but far from all 600. The counter passes 4 just
        // once, so the exit is asked for a single time.
        if (++pumps == 4) {
            rowsAtExit = w->List().Size();
            main->ClickMenuItem(1060);      // File > Exit
        }
        QApplication::processEvents();
    };
    w->BitBtnClick(0);
    // The load ended early, with the window still there under it.
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(w->Loading());
    EXPECT_GT(rowsAtExit, 0);
    EXPECT_LT(w->List().Size(), 600);
    ASSERT_TRUE(PumpUntil([&] { return w.isNull() && !main->isVisible(); }));
    // The main window goes first, while the registry and the globals it was built with still
    // exist.
    main.reset();
    WindowRegistry().Clear();
    NumericalFileDialogSeam() = nullptr;
    SystemData = nullptr;
    sd.reset();
    Msge = nullptr;
    ProgramFolder::SetProgramBaseName(QString());
}

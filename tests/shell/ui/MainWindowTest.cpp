/*
 * Runs a real main window against a fake host and clock in a temporary program folder. A test
 * first prepares the host, the registered windows and the files to be read at start, then calls
 * Start, which builds the window, shows it and runs its first idle step. After that it acts
 * through menu tags, tool-bar buttons or direct calls of the timer handlers, and reads the outcome
 * from the host's recorded calls and messages, the status panels and the files written. Results
 * pass from the host's ring through a store working in the background, so those tests flush or
 * wait before they look. The window registry and the seams are global, which makes the order of
 * set-up and tear-down matter.
 */
#include "FakeClock.h"
#include "FakeMainHost.h"
#include "IniFile.h"
#include "MainMenuModel.h"
#include "TempFolder.h"
#include "VMKMasterCStartDisp.h"
#include "VMKMasterMain.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "SafeOpen.h"
#include "SystemData.h"
#include "ShellWindows.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QThread>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

// A child window that counts its close handlers.
class TTestWindow : public QWidget {
public:
    // closes may be null for no counting; otherwise the counter belongs to the test and must
    // outlive the window.
    explicit TTestWindow(const QString &name, int *closes = nullptr) : closes_(closes) { setObjectName(name); }
protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (closes_)
            ++*closes_;
        e->accept();
    }
private:
    int *closes_;
};

// Q_OBJECT gives it its own meta-object, unlike TTestWindow, which reports itself as a plain
// QWidget. As the class lives in a .cpp file, the generated MainWindowTest.moc has to be included
// after it.
class TCProg : public QWidget {
    Q_OBJECT
public:
    explicit TCProg(int number) { setObjectName(QStringLiteral("CProg%1").arg(number)); setWindowTitle(objectName()); }
};

namespace {
struct MainFixture : ::testing::Test {
    TempProgramFolder folder;
    FakeMainHost host;
    FakeClock clock;
    std::unique_ptr<TMain> main;
    // Collects what TMain::ShowException would show, so that no dialog blocks a test and the texts
    // can be compared.
    QStringList exceptions;

    void SetUp() override
    {
        WindowRegistry().Clear();
        RegisterShellWindows(WindowRegistry());
        // A folder that does not exist yet; the start-up has to create it.
        host.dataFolder = folder.Path() + QStringLiteral("/MyData/");
        TMain::ShowException = [this](const QString &t) { exceptions << t; };
    }
    void TearDown() override
    {
        // The main window ends while the registry still knows the open windows, and before the
        // host, which it calls up to its last step.
        main.reset();
        WindowRegistry().Clear();
    }
    // Not part of SetUp, because the host's fields, the start display settings and ToolBar.dls
    // only count if they are in place before the window is made.
    void Start(bool idle = true)
    {
        main = std::make_unique<TMain>(host, clock);
        main->show();
        if (idle)
            main->FormIdle();
    }
    // Registers a test window for a tag, kept through the registry's own pointer.
    void RegisterTest(int tag, const QString &name, int *closes = nullptr, int *creates = nullptr)
    {
        // creates counts the calls of the factory, not the clicks: a second click that only brings
        // the open window back leaves it unchanged. Both counters are held as pointers to the
        // test's variables.
        WindowRegistry().Register(tag, [name, closes, creates](QWidget *) {
            if (creates)
                ++*creates;
            return new TTestWindow(name, closes);
        });
    }
    int SubWindowCount() const { return main->MdiArea()->subWindowList().size(); }
};
}

TEST_F(MainFixture, FirstStartWithoutFormsFile)
{
    Start();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // outW and outH are what task bars take from the screen. With a bar 40 high on a 1920 x 1080
    // screen, outH is 40, the height 768 - 40 = 728 and the top (1080 - 728 - 40) / 2 = 156.
    const int outW = screen->geometry().width() - screen->availableGeometry().width();
    const int outH = screen->geometry().height() - screen->availableGeometry().height();
    // The stored size is the outer one, frame included: the default fits the work area.
    const QRect outer = main->frameGeometry();
    EXPECT_EQ(outer.width(), 1024 - outW);
    EXPECT_EQ(outer.height(), 768 - outH);
    EXPECT_EQ(outer.x(), (screen->geometry().width() - outer.width() - outW) / 2);
    EXPECT_EQ(outer.y(), (screen->geometry().height() - outer.height() - outH) / 2);
    EXPECT_FALSE(main->DebugMenuVisible());
    EXPECT_EQ(main->Timer(2)->interval(), 400);
    // The second timer serves the collection and rests while Collect is off; the other two run
    // from the start.
    EXPECT_FALSE(main->Timer(2)->isActive());
    EXPECT_TRUE(main->Timer(1)->isActive());
    EXPECT_TRUE(main->Timer(3)->isActive());
    EXPECT_TRUE(main->ToolBar()->isVisible());
    // Empty caption text: one blank after the base caption.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Varomek  Ver1.02.87 "));
    // The order counts: the objects are created before anything is opened on them.
    EXPECT_EQ(host.calls.mid(0, 4), (QStringList{"create", "language", "ring", "open"}));
    // With Collect off the host is only prepared; "start" comes when collection is switched on.
    EXPECT_TRUE(host.calls.contains("prepare"));
    EXPECT_FALSE(host.calls.contains("start"));
    EXPECT_EQ(main->PanelText(1), QStringLiteral("127.9.55.*"));
    EXPECT_EQ(main->PanelText(0), QStringLiteral("2026/12/17 09:30"));
    EXPECT_TRUE(QDir(folder.File("MyData")).exists());
    EXPECT_TRUE(QDir(folder.File("Program")).exists());
    EXPECT_TRUE(QDir(folder.File("Tool")).exists());
    EXPECT_EQ(host.messages, QList<int>{102});
    for (int tag : {2110, 5070, 5080, 8120, 8130, 3090, 8160})
        EXPECT_FALSE(main->MenuAction(tag)->isVisible()) << tag;
    EXPECT_FALSE(main->MenuAction(5020)->isVisible());
    // Destroyed within the test, so that the last call can still be read from the host.
    main.reset();
    EXPECT_EQ(host.calls.last(), QStringLiteral("destroy"));
}

TEST_F(MainFixture, FailedSocketsAndUnusableDataFolder)
{
    host.socketsOpen = false;
    host.unopenedPorts = QStringLiteral("5004, 5006");
    // No folder can be created under /proc, so the data folder fails for any user.
    host.dataFolder = QStringLiteral("/proc/no-such/dir/");
    Start();
    // A normal start gives 102 alone; 11 comes before it for the ports.
    EXPECT_EQ(host.messages, (QList<int>{11, 102}));
    ASSERT_FALSE(host.details.isEmpty());
    EXPECT_EQ(host.details.first(), QStringLiteral("Ports not opened: 5004, 5006"));    // names them
    // The fallback is for this run; the configured folder is never replaced by it.
    EXPECT_EQ(host.runDataFolder, folder.File("Data") + QStringLiteral("/"));
    EXPECT_EQ(host.dataFolder, QStringLiteral("/proc/no-such/dir/"));
    EXPECT_TRUE(QDir(folder.File("Data")).exists());
}

TEST_F(MainFixture, StartUpFailureEscapesTheConstructor)
{
    host.throwOnCreate = true;
    // A constructor that throws leaves no object, so main stays null and TearDown has nothing to
    // end.
    EXPECT_THROW(TMain(host, clock), std::runtime_error);
}

TEST_F(MainFixture, CloseWhileMaximisedOrMinimisedStoresState1)
{
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        Start();
        main->resize(700, 500);
        main->move(11, 22);
        // The file holds the outer width, so the frame is added to the 700 asked for.
        const int outerWidth = main->frameGeometry().width();
        main->close();          // normal: geometry written
        // A closed main window still exists and can be shown again, which gives two closes in one
        // run.
        main->show();
        main->setWindowState(state);
        main->close();
        TIniFile ini(folder.File("Forms.din"));
        // Minimised is stored as 1 just like maximised, so the program does not come back as a
        // mere icon.
        EXPECT_EQ(ini.ReadInteger("Main", "WindowState", -1), 1) << state;
        // The second close must leave the width of the first in place; the size of a maximised or
        // minimised window would be useless for restoring.
        EXPECT_EQ(ini.ReadInteger("Main", "FormWidth", -1), outerWidth) << state;
        main.reset();
        Start();
        EXPECT_TRUE(main->windowState() & Qt::WindowMaximized) << state;
        main.reset();
        // The next state starts without the file, so it cannot pass on the values of this one.
        QFile::remove(folder.File("Forms.din"));
    }
}

TEST_F(MainFixture, StartDisplaySwitchesCollectionOnAndOpensWindows)
{
    // Written before Start, since the window reads these settings while it comes up.
    TStartDisplaySettings s;
    s.Collect = s.Numerical = s.Wave = s.MultiWave = s.WorkMonitor = true;
    s.CaptionString = QStringLiteral("Line 3");
    s.Write();
    QStringList opened;
    // Each factory notes its tag, which shows both that every chosen window opens and in which
    // order.
    for (int tag : {2010, 2020, 2090, 2100})
        WindowRegistry().Register(tag, [tag, &opened](QWidget *) {
            opened << QString::number(tag);
            return new TTestWindow(QStringLiteral("W%1").arg(tag));
        });
    Start();
    EXPECT_TRUE(main->IsChecked(MainMenuModel::TAG_COLLECT));
    EXPECT_TRUE(main->Timer(2)->isActive());
    // With Collect set in the settings, "start" takes the place of "prepare"; the two do not both
    // occur.
    EXPECT_TRUE(host.calls.contains("start"));
    EXPECT_FALSE(host.calls.contains("prepare"));
    QToolButton *button = main->CollectButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(opened, (QStringList{"2010", "2020", "2090", "2100"}));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Varomek  Ver1.02.87 Line 3"));
    // The tool-bar button switches it off through the same action.
    button->click();
    EXPECT_FALSE(main->IsChecked(MainMenuModel::TAG_COLLECT));
    EXPECT_FALSE(main->Timer(2)->isActive());
    EXPECT_EQ(host.calls.last(), QStringLiteral("stop"));
}

TEST_F(MainFixture, PostJudgeIsOneCheckableAction)
{
    host.postjudge = true;
    QFile bar(folder.File("ToolBar.dls"));
    ASSERT_TRUE(bar.open(QIODevice::WriteOnly));
    // The third field is the menu tag: it ties the button to the menu item's own action instead of
    // a copy.
    bar.write("1,-1,6017,\"Post judge\"\r\n");
    bar.close();
    Start();
    QAction *action = main->MenuAction(MainMenuModel::TAG_POSTJUDGE);
    EXPECT_TRUE(action->isChecked());
    auto *button = main->ToolBar()->findChild<QToolButton *>(QStringLiteral("ToolButton1"));
    ASSERT_NE(button, nullptr);
    // One shared action keeps the check mark alike in both places: a click on the button unchecks
    // the menu item, and the menu item checks the button again.
    EXPECT_EQ(button->defaultAction(), action);
    EXPECT_TRUE(button->isChecked());
    button->click();
    EXPECT_FALSE(action->isChecked());
    EXPECT_FALSE(host.postjudge);
    main->ClickMenuItem(MainMenuModel::TAG_POSTJUDGE);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(host.postjudge);
}

// Tool-bar buttons of items whose menu item is hidden for good open their windows; the items
// stay hidden, and a button without a registered window is disabled like its item.
TEST_F(MainFixture, HiddenItemsOpenFromTheToolBar)
{
    int creates = 0;
    RegisterTest(3090, "CSimulate", nullptr, &creates);
    RegisterTest(2110, "CServoIo", nullptr, &creates);
    QFile bar(folder.File("ToolBar.dls"));
    ASSERT_TRUE(bar.open(QIODevice::WriteOnly));
    // The buttons are numbered by line, from ToolButton1 to ToolButton3. The first two tags have a
    // registered window, 8130 has none.
    bar.write("0,-1,3090,\"Simulation\"\r\n0,-1,2110,\"MR-J3A I/O\"\r\n0,-1,8130,\"MR-J3A Pulse reset\"\r\n");
    bar.close();
    Start();
    for (int i : {1, 2}) {
        auto *button = main->ToolBar()->findChild<QToolButton *>(QStringLiteral("ToolButton%1").arg(i));
        ASSERT_NE(button, nullptr) << i;
        EXPECT_TRUE(button->isEnabled()) << i;
        button->click();
        // One window per click: after button i exactly i have been made.
        EXPECT_EQ(creates, i);
    }
    EXPECT_EQ(SubWindowCount(), 2);
    auto *unregistered = main->ToolBar()->findChild<QToolButton *>(QStringLiteral("ToolButton3"));
    ASSERT_NE(unregistered, nullptr);
    EXPECT_FALSE(unregistered->isEnabled());
    for (int tag : {3090, 2110, 8130})
        EXPECT_FALSE(main->MenuAction(tag)->isVisible()) << tag;
}

TEST_F(MainFixture, DispatchRules)
{
    int creates = 0, ioCreates = 0;
    RegisterTest(2040, "CIOmo", nullptr, &ioCreates);
    // Same counter as 2040 but another object name, which later tells the mode the window was
    // created in.
    WindowRegistry().Register(4010, [&ioCreates](QWidget *) {
        ++ioCreates;
        return new TTestWindow(QStringLiteral("CIOmoManual"));
    });
    // Registered although its menu is hidden, so that a count of 0 below proves the hidden menu
    // and not a missing window.
    RegisterTest(8010, "AMemory", nullptr, &creates);
    RegisterTest(4020, "CMoto");
    RegisterTest(3020, "CMope");
    Start();
    EXPECT_FALSE(main->MenuAction(1010)->isEnabled());      // no window registered for it
    EXPECT_TRUE(main->MenuAction(2040)->isEnabled());

    // One shared I/O pointer: the window keeps the mode it was created in.
    main->ClickMenuItem(4010);
    main->ClickMenuItem(2040);
    // The second click finds the window made for 4010 and makes none, so the manual name stays.
    EXPECT_EQ(ioCreates, 1);
    EXPECT_EQ(SubWindowCount(), 1);
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("CIOmoManual"));

    // Hidden Debug menu: its tags do nothing, also when dispatched directly.
    main->MenuItemClick(8010);
    // Both ways in are tried: a click refused because the item cannot be reached, and the handler
    // called past the menu.
    EXPECT_FALSE(main->ClickMenuItem(8010));
    EXPECT_EQ(creates, 0);
    main->MenuItemClick(2000);          // a menu header does nothing
    main->MenuItemClick(1050);
    EXPECT_EQ(SubWindowCount(), 1);

    // Motor rule.
    main->ClickMenuItem(4020);
    EXPECT_TRUE(main->IsOtherMotorFormOpen(nullptr));
    main->ClickMenuItem(3020);
    // With a motor window open, another one is refused with message 147. The count stays at 2, the
    // I/O window and the first motor window.
    EXPECT_EQ(host.messages.last(), 147);
    EXPECT_EQ(SubWindowCount(), 2);
    // Cleared so that the next check sees only what the following click reports.
    host.messages.clear();
    main->ClickMenuItem(4020);          // the open one comes back
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(SubWindowCount(), 2);
}

TEST_F(MainFixture, BackupViewIsReplacedByANormalWindow)
{
    int normalCreates = 0;
    QPointer<QWidget> backupView;
    // The last argument tells the registry which window is open for the tag. It follows
    // backupView, so the view counts as the open window until it is destroyed.
    WindowRegistry().Register(3030, [&normalCreates](QWidget *) {
        ++normalCreates;
        return new TTestWindow(QStringLiteral("CTabl"));
    }, [&backupView]() -> QWidget * { return backupView.data(); });
    Start();
    // The backup window opened a view of its image (Tag 1000).
    auto *view = new TTestWindow(QStringLiteral("CTabl"));
    // The tag 1000 marks the view as one of a backup; without it the click would simply bring this
    // window back.
    view->setProperty("Tag", 1000);
    backupView = view;
    main->ShowChild(view);
    main->ClickMenuItem(3030);
    // The view is gone as soon as the click returns, without events being run in between, so the
    // two never exist side by side.
    EXPECT_TRUE(backupView.isNull());
    EXPECT_EQ(normalCreates, 1);
}

TEST_F(MainFixture, AllCloseAsksOnlyTheNamedWindows)
{
    int waveCloses = 0, progCloses = 0;
    RegisterTest(2020, "CWave", &waveCloses);
    Start();
    main->ClickMenuItem(2020);
    auto *editor = new TTestWindow(QStringLiteral("CProg1"), &progCloses);
    main->ShowChild(editor);
    EXPECT_EQ(SubWindowCount(), 2);
    main->ClickMenuItem(MainMenuModel::TAG_ALL_CLOSE);
    // Closed windows are deleted by a posted event; without a running event loop it has to be
    // delivered by hand before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(waveCloses, 1);
    // The editor disappears as well, but its close handler is not run: only the named windows are
    // asked.
    EXPECT_EQ(progCloses, 0);
    EXPECT_EQ(SubWindowCount(), 0);
    // The registry must not keep a pointer to the destroyed window, or the next click would use
    // it.
    EXPECT_EQ(WindowRegistry().Window(2020), nullptr);
}

TEST_F(MainFixture, EditorsGetTheSmallestFreeNumber)
{
    WindowRegistry().RegisterEditor([](QWidget *, int number) { return new TCProg(number); });
    Start();
    // Goes through the pop-up each time, because it is filled when the menu item is clicked; "New"
    // is always its first entry.
    auto clickNew = [this] {
        main->ClickMenuItem(MainMenuModel::TAG_EDITOR);
        QAction *item = main->EditorPopup()->actions().first();
        EXPECT_EQ(item->text(), QStringLiteral("New"));
        item->trigger();
    };
    clickNew();
    clickNew();
    clickNew();
    QStringList names;
    for (QMdiSubWindow *sub : main->MdiArea()->subWindowList())
        names << sub->widget()->objectName();
    EXPECT_EQ(names, (QStringList{"CProg1", "CProg2", "CProg3"}));
    // Editor 1 closes; the next "New" takes number 1 again, not 3.
    main->MdiArea()->subWindowList().first()->widget()->close();
    // Editor 1 must really be destroyed before the next "New" looks for a free number.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clickNew();
    EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("CProg1"));
    // The pop-up lists the open editors by caption; their item brings one back.
    main->ClickMenuItem(MainMenuModel::TAG_EDITOR);
    // Two fixed entries, "New" being one of them, and one for each of the three open editors make
    // 5.
    EXPECT_EQ(main->EditorPopup()->actions().size(), 2 + 3);
}

TEST_F(MainFixture, StatusBarShowsCollectingUnits)
{
    host.enabled = {4};
    // The third value is the alarm code: 0x1F is shown in hex as AL.1F and again in decimal as 31.
    host.status[4] = TStatusEntry{3, 38, 0x1F, 2, 0};
    Start();
    main->Timer1Timer();
    EXPECT_TRUE(main->PanelText(2).isEmpty());      // Collect off: nothing shown
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);
    // The handler is called by hand, so the test need not wait for the timer.
    main->Timer1Timer();
    EXPECT_EQ(main->PanelText(2), QStringLiteral("04"));
    EXPECT_EQ(main->PanelText(3), QStringLiteral("Alarm"));
    EXPECT_EQ(main->PanelText(5), QStringLiteral(" (AL.1F): MR-J3Alarm 31"));
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);
    // Checked without another tick: switching Collect off must clear the panels itself.
    EXPECT_TRUE(main->PanelText(3).isEmpty());
}

// Waits (with a deadline far above normal) until the condition holds.
template <class F> bool WaitFor(F condition, int ms = 20000)
{
    // Sleeps instead of pumping events, so it suits only conditions met by another thread. The
    // condition is tested before the deadline, so one that has just come true still counts after a
    // long pause.
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

void ClickPanel(TMain &main, int i)
{
    QLabel *panel = main.statusBar()->findChild<QLabel *>(QStringLiteral("StatusBar1_Panel%1").arg(i));
    ASSERT_NE(panel, nullptr);
    // The press alone counts as the click; no release is sent.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &press);
}

// A full disk under the CSV files: the results are stored and collection goes on; panel 6 shows
// "CSV NG" (its tooltip names the file) until the user has seen it (a click on the panel, Collect off and on), also when a
// later write succeeds.
TEST_F(MainFixture, CsvNgNamesTheFileAndStaysUntilSeen)
{
    Start();
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);
    host.collection.numCsv = true;
    host.collection.failCsv = true;
    host.collection.Push({TResultKey{1, 1, 46000.1}, 100});
    // The store works in the background; the flush waits until it has dealt with the result, or
    // fails after 20 seconds.
    ASSERT_TRUE(main->Store().Flush(20000));
    // Brings the state of the store into the panel, as the 400 ms timer would.
    main->Timer2Timer();
    // The result counts as stored although its CSV file could not be written.
    EXPECT_EQ(host.collection.Stored().size(), 1);
    // "CSV NG" reads whole in its panel; the file is named in the tooltip.
    QLabel *panel = main->statusBar()->findChild<QLabel *>(QStringLiteral("StatusBar1_Panel6"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(main->PanelText(6), QStringLiteral("CSV NG"));
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
    EXPECT_EQ(panel->toolTip(), QStringLiteral("CSV NG: NUM_1.csv"));
    EXPECT_TRUE(main->Timer(2)->isActive());
    host.collection.failCsv = false;
    // A write that succeeds must not wipe out a warning nobody has seen yet.
    host.collection.Push({TResultKey{1, 2, 46000.2}, 100});
    ASSERT_TRUE(main->Store().Flush(20000));
    main->Timer2Timer();
    EXPECT_EQ(host.collection.Stored().size(), 2);
    EXPECT_EQ(main->PanelText(6), QStringLiteral("CSV NG"));   // not seen yet
    ClickPanel(*main, 6);
    EXPECT_EQ(main->PanelText(6), QString());
    EXPECT_EQ(panel->toolTip(), QString());
    // Another round after the click shows that the old failure, once seen, does not come back.
    ASSERT_TRUE(main->Store().Flush(20000));
    main->Timer2Timer();
    EXPECT_EQ(main->PanelText(6), QString());

    host.collection.failCsv = true;
    host.collection.Push({TResultKey{1, 3, 46000.3}, 100});
    ASSERT_TRUE(main->Store().Flush(20000));
    main->Timer2Timer();
    EXPECT_EQ(main->PanelText(6), QStringLiteral("CSV NG"));
    // The tooltip names the new file: the second value of the key is 3, giving NUM_3.csv, and
    // nothing remains of NUM_1.csv.
    EXPECT_EQ(panel->toolTip(), QStringLiteral("CSV NG: NUM_3.csv"));
    host.collection.failCsv = false;
    // Switching Collect off and on counts as having seen the warning, just like the click.
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);    // off
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);    // on
    main->Timer2Timer();
    EXPECT_EQ(main->PanelText(6), QString());
}

// A failing store holds its result and tells the receive threads to leave results in the units;
// nothing is lost from the ring meanwhile, and everything is stored once the store works again.
TEST_F(MainFixture, FailingStoreHoldsTheRingAndStoresEverythingAfter)
{
    Start();
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);
    host.collection.dropped = 2;
    // Three tries fail and the fourth works, which leaves time to see the failing state in
    // between.
    host.collection.failStores = 3;
    for (int i = 1; i <= 5; ++i)
        host.collection.Push({TResultKey{i, i, 46000.0 + i}, 100});
    // The failure arises in the background, so the test waits for it instead of assuming it
    // follows the pushes at once.
    ASSERT_TRUE(WaitFor([&] { return main->Store().StoreFailing(); }));
    EXPECT_TRUE(host.collection.storeFailing);
    main->Timer2Timer();
    // Both states share the panel: the failing store first, then the 2 results reported as
    // dropped.
    EXPECT_EQ(main->PanelText(6), QStringLiteral("Store NG Lost 2"));
    EXPECT_TRUE(main->Timer(2)->isActive());
    EXPECT_TRUE(host.collection.Stored().isEmpty());
    // The store retries after its pause until it works.
    ASSERT_TRUE(main->Store().Flush(20000));
    EXPECT_FALSE(host.collection.storeFailing);
    const QList<TResultKey> stored = host.collection.Stored();
    // ASSERT, because the loop below reads five entries.
    ASSERT_EQ(stored.size(), 5);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(stored[i - 1].index, i);              // in the order they arrived
    main->Timer2Timer();
    // The store's warning goes once it works again, but lost results stay lost and remain on show.
    EXPECT_EQ(main->PanelText(6), QStringLiteral("Lost 2"));
    EXPECT_GE(host.collection.shown, 1);
}

TEST_F(MainFixture, LowDiskSpaceSwitchesCollectOff)
{
    Start();
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);
    host.collection.diskCheck = true;
    host.collection.freeMB = 100;               // equal to the stop size: goes on
    main->Timer2Timer();
    EXPECT_TRUE(main->IsChecked(MainMenuModel::TAG_COLLECT));
    // One below the stop size of 100: the limit itself still passes, anything less ends the
    // collection.
    host.collection.freeMB = 99;
    main->Timer2Timer();
    EXPECT_FALSE(main->IsChecked(MainMenuModel::TAG_COLLECT));
    EXPECT_FALSE(main->Timer(2)->isActive());
    // The background store has to stop too, or it would go on writing to the disk that is running
    // full.
    EXPECT_FALSE(main->Store().Running());
}

TEST_F(MainFixture, ResultsStillInTheRingAreStoredAtExit)
{
    Start();
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);
    host.collection.failStores = 1;         // the first try fails, the retry at exit succeeds
    for (int i = 1; i <= 3; ++i)
        host.collection.Push({TResultKey{i, i, 46000.0 + i}, 100});
    // Emptied so that the first and last entries below are calls made by the destructor.
    host.calls.clear();
    // Collect is still on and nothing was closed, so the destructor alone has to stop the threads,
    // empty the ring and repeat the failed try.
    main.reset();
    EXPECT_EQ(host.collection.Stored().size(), 3);
    EXPECT_TRUE(host.collection.RingEmpty());
    // The threads stop before the last results are taken, and the objects go after them.
    ASSERT_GE(host.calls.size(), 2);
    EXPECT_EQ(host.calls.first(), QStringLiteral("stop"));
    EXPECT_EQ(host.calls.last(), QStringLiteral("destroy"));
}

TEST_F(MainFixture, ExceptionInTheStoreSwitchesCollectOff)
{
    Start();
    main->ClickMenuItem(MainMenuModel::TAG_COLLECT);
    // The exception arises while the store takes a result, away from the main window, and must
    // neither end the program nor get lost.
    host.collection.throwOnTake = true;
    host.collection.Push({TResultKey{1, 1, 1.0}, 0});
    ASSERT_TRUE(WaitFor([&] { return !main->Store().Running(); }));
    // The tick is where the main window learns of the failure: it shows the text, switches Collect
    // off and marks the panel.
    main->Timer2Timer();
    EXPECT_FALSE(main->IsChecked(MainMenuModel::TAG_COLLECT));
    // Exactly one entry, so the same exception is not shown twice.
    EXPECT_EQ(exceptions, QStringList{"ring broken"});
    EXPECT_EQ(main->PanelText(6), QStringLiteral("Store NG"));
}

TEST_F(MainFixture, HelpLoadUnitAndBars)
{
    host.loadUnit = QStringLiteral("kN");
    Start();
    EXPECT_TRUE(main->IsChecked(MainMenuModel::TAG_KN));
    // kN and N exclude each other: choosing one unchecks the other and passes the unit to the
    // host.
    main->ClickMenuItem(MainMenuModel::TAG_N);
    EXPECT_EQ(host.loadUnit, QStringLiteral("N"));
    EXPECT_FALSE(main->IsChecked(MainMenuModel::TAG_KN));
    // Removes the message of the start, so that an empty list means the help page opened without a
    // warning.
    host.messages.clear();
    main->ClickMenuItem(9010);
    EXPECT_EQ(host.calls.last(), QStringLiteral("open ") + folder.File("Help/help.html"));
    EXPECT_TRUE(host.messages.isEmpty());
    // Nothing could show the page: a warning names its path.
    host.documentOpens = false;
    main->ClickMenuItem(9010);
    EXPECT_EQ(host.messages, QList<int>{9});
    ASSERT_EQ(host.details.size(), 1);
    EXPECT_TRUE(host.details.first().endsWith(folder.File("Help/help.html"))) << qPrintable(host.details.first());
    main->ClickMenuItem(MainMenuModel::TAG_TOOLBAR);
    EXPECT_FALSE(main->ToolBar()->isVisible());
    main->close();
    // The default "x" tells a key that was never written from a stored 0.
    EXPECT_EQ(TIniFile(folder.File("Forms.din")).ReadString("Main", "Toolbar", "x"), QStringLiteral("0"));
    // The caption is looked up within the given menu only; a text that fits no item gives null.
    EXPECT_EQ(main->FindMenuItem(QStringLiteral("collect"), main->MenuOf(6000)),
              main->MenuAction(MainMenuModel::TAG_COLLECT));
    EXPECT_EQ(main->FindMenuItem(QStringLiteral("Data collect"), main->MenuOf(6000)), nullptr);
}

TEST_F(MainFixture, MidnightHousekeeping)
{
    host.maintenance.regularTime = true;
    Start();
    // The clock moves from 09:30 on the 17th to one second past midnight, so the day has changed
    // since the start.
    host.now = QDateTime(QDate(2026, 12, 18), QTime(0, 0, 1));
    // Several ticks fall on the new day, yet the work of the day must be done just once.
    for (int i = 0; i < 6; ++i)
        main->Timer3Timer();
    EXPECT_EQ(host.calls.count("housekeeping"), 1);
}

TEST_F(MainFixture, StartDisplayWindow)
{
    Start();
    main->ClickMenuItem(MainMenuModel::TAG_START_DISPLAY);
    ASSERT_FALSE(CStartDisp.isNull());
    CStartDisp->CheckBox_Collect_->setChecked(true);
    CStartDisp->Edit_Caption_->setText(QStringLiteral("Press line"));
    // 2 stands for Cancel and 1 for the button that saves. Even on a cancel the window keeps its
    // position, in its own section CStartDisp.
    CStartDisp->BitBtnClick(2);            // Cancel: nothing written
    // The window is deleted by a posted event, which has to be delivered before the pointer can be
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CStartDisp.isNull());
    EXPECT_FALSE(TIniFile(folder.File("Forms.din")).SectionExists("StartDisplay"));
    EXPECT_TRUE(TIniFile(folder.File("Forms.din")).SectionExists("CStartDisp"));

    main->ClickMenuItem(MainMenuModel::TAG_START_DISPLAY);
    ASSERT_FALSE(CStartDisp.isNull());
    // A new window reads the settings from the file, so the tick cancelled before must be gone.
    EXPECT_FALSE(CStartDisp->CheckBox_Collect_->isChecked());
    CStartDisp->CheckBox_Collect_->setChecked(true);
    CStartDisp->CheckBox_WorkMonitor_->setChecked(true);
    CStartDisp->BitBtnClick(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The caption typed before the cancel was dropped too, so the title still ends with its single
    // blank.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Varomek  Ver1.02.87 "));
    // Read back through the settings type that the start-up uses, which checks that both sides
    // agree on the keys.
    TStartDisplaySettings s;
    s.Read();
    EXPECT_TRUE(s.Collect);
    EXPECT_TRUE(s.WorkMonitor);
    EXPECT_FALSE(s.Numerical);
}

#include "MainWindowTest.moc"

TEST_F(MainFixture, MenuSeparatorsAreDrawnAsSeparators)
{
    Start();
    for (int menuTag : {1000, 7000}) {
        QMenu *menu = main->MenuOf(menuTag);
        ASSERT_NE(menu, nullptr) << menuTag;
        int separators = 0;
        for (QAction *a : menu->actions()) {
            // A separator must not remain an ordinary item that shows a dash and can be clicked.
            EXPECT_NE(a->text(), QStringLiteral("-")) << menuTag;
            if (a->isSeparator()) {
                ++separators;
                EXPECT_EQ(a->menu(), nullptr) << menuTag;
            }
        }
        EXPECT_GE(separators, 1) << menuTag;
    }
}

TEST_F(MainFixture, ErrorResetWaitsForTheLinkToOfferIt)
{
    // Error reset writes to every unit: offered in "All operations" only.
    TSystemData sd;
    sd.UserLevel_ = LEVEL_ALL_OPERATIONS;
    // A global pointer to a local object: it has to be cleared before sd goes out of scope, and
    // after the main window that may read it.
    SystemData = &sd;
    Start();
    // Full authority is not enough; as long as the host cannot reset, the item stays disabled and
    // a click is refused.
    EXPECT_FALSE(main->MenuAction(4030)->isEnabled());
    EXPECT_FALSE(main->ClickMenuItem(4030));
    EXPECT_FALSE(host.calls.contains("reset"));
    // The second part uses a new window, built with the reset available from the start.
    main.reset();
    host.canReset = true;
    Start();
    EXPECT_TRUE(main->MenuAction(4030)->isEnabled());
    EXPECT_TRUE(main->ClickMenuItem(4030));
    EXPECT_TRUE(host.messages.contains(61));
    EXPECT_TRUE(host.calls.contains("reset"));
    main.reset();
    SystemData = nullptr;
}

// Files set aside as unreadable are named in one warning when the program is up, and again as
// soon as another one is set aside later.
TEST_F(MainFixture, SetAsideFilesAreNamedOnce)
{
    struct TTexts : IMessageBox {
        QStringList texts;
        int Show(const QString &, const QString &text, int flags) override
        {
            texts << text;
            // Answers with the default button, so that a warning never stops the test.
            return MessageBoxSeam::DefaultAnswer(flags);
        }
    } box;
    MessageBoxSeam::Set(&box);
    // Empties the list of files set aside, which may hold names from tests run before.
    TakeSetAsideFiles();
    const QString first = folder.Path() + QStringLiteral("/WaveSetting.ddt");
    // Creates an empty file, as only an existing one can be set aside.
    QFile(first).open(QIODevice::WriteOnly);
    ASSERT_FALSE(SetFileAside(first).isEmpty());
    Start();
    // The file was set aside before the window existed, so its name had to be kept until the start
    // could show it.
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_TRUE(box.texts[0].contains(first + QStringLiteral(".bad"))) << box.texts[0].toStdString();
    const QString second = folder.Path() + QStringLiteral("/ReceiveSetting.ddt");
    QFile(second).open(QIODevice::WriteOnly);
    ASSERT_FALSE(SetFileAside(second).isEmpty());
    // The second warning comes through the event loop and not from within SetFileAside, so events
    // have to run first.
    QCoreApplication::processEvents();
    ASSERT_EQ(box.texts.size(), 2);
    EXPECT_TRUE(box.texts[1].contains(second)) << box.texts[1].toStdString();
    // A name already shown is taken off the list and must not appear in a later warning.
    EXPECT_FALSE(box.texts[1].contains(first));
    // The box is a local object: the main window goes first, as it could still show a message,
    // then the seam lets go of the box.
    main.reset();
    MessageBoxSeam::Set(nullptr);
}

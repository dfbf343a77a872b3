// The communication window, its two dialogs and the thread debug window offscreen: what the user
// picks in the grid and what OK and Cancel store, the link restart they cause, the PC address
// and a unit's address and ports against emulated units, and the figures the debug window shows.
#include "CollectionRig.h"
#include "CommWindowRig.h"
#include "LinkRestart.h"
#include "LinkWindows.h"
#include "Routes.h"
#include "UnitNetItem.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterCComm.h"
#include "VMKMasterCDebugThread.h"
#include "VMKMasterCIPAddr.h"
#include "VMKMasterCPortSet.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include "../shell/FakeMainHost.h"

#include <QAction>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// Drives the windows through their own widgets against units emulated on loopback sockets, then
// reads the outcome from the settings file, the shared TWinComms, the emulator's mailbox and frame
// log, the recorded route calls and the message boxes. The fixtures publish their rig through
// globals such as WinComms and LinkHost before a window is opened, and TearDown deletes a window
// that is still open before it withdraws them. A dialog or keypad that blocks its caller is worked
// from a zero timer queued beforehand, which fires inside the blocking call. Where a unit's answer
// is awaited, the test pumps the event loop until the window shows the result.
const QString kCommunication = QStringLiteral("Communication");

// The host of the program as the windows see it: the rig's threads, Collect as the test sets it.
struct TTestLinkHost : ILinkHost {
    bool collecting = false;
    TReceiveThread *threads[4] = {};
    bool Collecting() override { return collecting; }
    TReceiveThread *ReceiveThread(int line) override { return threads[line]; }
    // Slots without a thread are skipped, because a fixture may fill only some of the four; with
    // none filled the answer is false.
    bool AnyActive() const
    {
        for (TReceiveThread *t : threads)
            if (t && t->IsActive())
                return true;
        return false;
    }
};

// Route calls, each with whether a thread was polling at that moment.
struct TWatchedRoutes : TRecordingRouteBackend {
    // Stays null until SetUp has the host ready; until then route calls are recorded but cannot
    // count as made during polling.
    const TTestLinkHost *host = nullptr;
    int duringPolling = 0;
    bool CreateRoute(const THostRoute &r) override
    {
        // The condition is a bool added to an int, so a call made while some thread is active adds
        // 1 and other calls add 0. The base class still does the recording and gives the result.
        duringPolling += host && host->AnyActive();
        return TRecordingRouteBackend::CreateRoute(r);
    }
    bool DeleteRoute(const THostRoute &r) override
    {
        duringPolling += host && host->AnyActive();
        return TRecordingRouteBackend::DeleteRoute(r);
    }
};

// Occupies a UDP port so that a later bind to the same address and port fails. The port stays
// taken until the caller closes the returned descriptor. A failed bind is reported with EXPECT,
// since gtest's ASSERT macros cannot be used in a function that returns a value.
int HoldPort(const std::string &address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    return fd;
}

// The communication window on units 1 and 3 of line 0, with the rig's four threads.
struct CommWindowTest : ::testing::Test {
    // Members are destroyed in reverse order, so the threads declared further down go before the
    // rig whose setup they were built from. Keep them below it.
    TCommWindowRig w;
    CollectionRig rig {TRigOptions().Units({1, 3}).Lines({0, 0})};
    TFixedAdapterSource adapters;
    TWatchedRoutes routes;
    TTestLinkHost host;
    std::unique_ptr<TReceiveThread> threads[4];
    QString pc;

    void SetUp() override
    {
        ASSERT_TRUE(rig.started);
        pc = rig.loopback.LocalAddress();
        // The second argument is the interface index that shows up in the route log: a route
        // through "plantlo" is logged with "if 3".
        adapters.Add(QStringLiteral("lo"), 1, QStringLiteral("127.0.0.1"), 8);
        adapters.Add(QStringLiteral("plantlo"), 3, pc, 8);            // loopback: not offered
        adapters.Add(QStringLiteral("plant0"), 4, QStringLiteral("192.0.2.5"), 24);
        RouteSetup::SetAdapters(&adapters);
        RouteSetup::SetBackend(&routes);
        routes.host = &host;
        TIniFile ini(w.SettingsFile());
        ini.WriteString(kCommunication, QStringLiteral("LAN_IPAddress"), rig.loopback.LanAddress());
        ini.WriteString(kCommunication, QStringLiteral("03"),
                        QStringLiteral("0,\"%1.3\",\"plantlo\"").arg(QString::fromStdString(rig.net)));
        w.CreateSystemData();
        WinComms = rig.comms.get();
        for (int line = 0; line < 4; ++line) {
            // The threads are only built here, not started, so AnyActive stays false until a test
            // or the window starts one.
            threads[line] = std::make_unique<TReceiveThread>(rig.Setup(), line, nullptr, false);
            host.threads[line] = threads[line].get();
        }
        LinkHost = &host;
        // Drops whatever was recorded during the set-up, so that a test's log holds only the calls
        // its own actions cause.
        routes.calls.clear();
    }
    void TearDown() override
    {
        // The window goes first, while the host and the route objects it may use are still in
        // place. The pointers are then reset because those objects are members of this fixture and
        // end with it.
        if (CComm)
            delete CComm.data();
        LinkHost = nullptr;
        RouteSetup::SetBackend(nullptr);
        RouteSetup::SetAdapters(nullptr);
    }
    // The window has no parent and the caller does not delete it: it either goes when it is closed
    // or TearDown deletes it through CComm. Events are processed once so that it is laid out
    // before a test computes click positions.
    TCComm *Open()
    {
        auto *c = new TCComm(nullptr);
        c->show();
        QApplication::processEvents();
        return c;
    }
    // Units count from 1 and rows from 0, so unit 3 is read from row 2. The text is the stored
    // one, which for the port column is a line index and not the port drawn on screen.
    static QString Cell(TCComm *c, int unit, int col) { return c->StringGrid_->item(unit - 1, col)->text(); }
    // trigger() runs the action but does not close the popup, so the menu is hidden by hand;
    // otherwise a later visibility check would see the old one. A caption that is not in the menu
    // fails the test instead of passing unnoticed.
    static void Choose(QMenu *menu, const QString &caption)
    {
        for (QAction *a : menu->actions())
            if (a->text() == caption) {
                a->trigger();
                menu->hide();
                return;
            }
        ADD_FAILURE() << "no item " << caption.toStdString();
    }
    // A left click on a unit's cell, as the mouse gives it.
    static void Click(TCComm *c, int unit, int col)
    {
        QTableWidget *g = c->StringGrid_;
        // visualRect gives viewport coordinates, which is why the event goes to the viewport and
        // not to the table itself. Only the release is sent, so the menus have to open on release,
        // without a press before it.
        const QPoint p = g->visualRect(g->model()->index(unit - 1, col)).center();
        QMouseEvent release(QEvent::MouseButtonRelease, p, g->viewport()->mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &release);
    }
};
}

TEST_F(CommWindowTest, GridMenusAndBatchPort)
{
    TCComm *c = Open();
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Communication"));
    QTableWidget *g = c->StringGrid_;
    EXPECT_EQ(g->rowCount(), 32);
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), QStringLiteral("SP No."));
    EXPECT_EQ(g->horizontalHeaderItem(1)->text(), QStringLiteral("Port No."));
    EXPECT_EQ(g->horizontalHeaderItem(2)->text(), QStringLiteral("Interface Name"));
    EXPECT_EQ(g->columnWidth(0), 38);
    EXPECT_EQ(g->columnWidth(1), 60);
    EXPECT_EQ(g->columnWidth(2), 519);
    EXPECT_EQ(g->rowHeight(5), 18);
    EXPECT_EQ(Cell(c, 3, 0), QStringLiteral("03"));
    EXPECT_EQ(Cell(c, 3, 1), QStringLiteral("0"));
    EXPECT_EQ(Cell(c, 3, 2), QStringLiteral("plantlo"));
    EXPECT_EQ(c->DrawnText(2, 1), QStringLiteral("5004"));
    EXPECT_EQ(c->ComboBox_GroupNo_->count(), 16);
    EXPECT_EQ(c->ComboBox_GroupNo_->itemText(15), QStringLiteral("16"));
    QStringList interfaces;
    for (QAction *a : c->PopupMenu_Interface_->actions())
        interfaces << a->text();
    // Of the three adapters only "plant0" is offered. Unit 03 still shows "plantlo" from its
    // stored settings, so a stored name need not be in the menu.
    EXPECT_EQ(interfaces, (QStringList {"None", "plant0"}));

    // Port 5006 for unit 03: line 2, drawn 5006; then 5012 once the ports are 5010..5013.
    Click(c, 3, 1);
    EXPECT_TRUE(c->PopupMenu_PortNo_->isVisible());
    EXPECT_FALSE(c->PopupMenu_Interface_->isVisible());
    Choose(c->PopupMenu_PortNo_, QStringLiteral("5006"));
    EXPECT_EQ(Cell(c, 3, 1), QStringLiteral("2"));
    EXPECT_EQ(c->DrawnText(2, 1), QStringLiteral("5006"));
    EXPECT_EQ(c->GridTable().Store().Unit[2].Line, 2);
    int moved[4] = {5010, 5011, 5012, 5013};
    rig.comms->TransferPortArray(moved, 1);
    c->ShowPorts();
    EXPECT_EQ(c->DrawnText(2, 1), QStringLiteral("5012"));
    EXPECT_EQ(c->PopupMenu_PortNo_->actions()[2]->text(), QStringLiteral("5012"));
    EXPECT_EQ(c->ComboBox_BatchPort_->itemText(3), QStringLiteral("5013"));

    // The interface of unit 05, and "None" clearing it.
    Click(c, 5, 2);
    EXPECT_TRUE(c->PopupMenu_Interface_->isVisible());
    Choose(c->PopupMenu_Interface_, QStringLiteral("plant0"));
    EXPECT_EQ(Cell(c, 5, 2), QStringLiteral("plant0"));
    Click(c, 5, 2);
    Choose(c->PopupMenu_Interface_, QStringLiteral("None"));
    EXPECT_EQ(Cell(c, 5, 2), QString());
    // The unit number column opens nothing.
    Click(c, 6, 0);
    EXPECT_FALSE(c->PopupMenu_PortNo_->isVisible() || c->PopupMenu_Interface_->isVisible());

    // "Batch Port", third item: every unit on line 2.
    emit c->ComboBox_BatchPort_->activated(2);
    for (int u = 1; u <= 32; ++u)
        EXPECT_EQ(Cell(c, u, 1), QStringLiteral("2")) << u;
}

TEST_F(CommWindowTest, OkStoresTheTableWithTheThreadsStoppedAndRestartsThem)
{
    host.collecting = true;
    // Polling has to be running before OK is pressed; otherwise the check that no route changed
    // during polling would prove nothing.
    ASSERT_TRUE(threads[0]->Start(true));
    TCComm *c = Open();
    // Becomes null when the window is destroyed, which shows that OK deletes the window and does
    // not merely hide it.
    QPointer<TCComm> alive(c);
    c->StringGrid_->item(2, 1)->setText(QStringLiteral("2"));             // unit 03 on line 2
    // Set straight into the cell, since the menu does not offer this loopback adapter. The name
    // must match an adapter in the list for the route to get its interface index 3.
    c->StringGrid_->item(4, 2)->setText(QStringLiteral("plantlo"));       // unit 05 gets a route
    c->ComboBox_GroupNo_->setCurrentIndex(2);
    c->BitBtn3_->click();
    QApplication::processEvents();
    // Outside a running event loop processEvents does not carry out deleteLater, so the deferred
    // deletes are delivered explicitly before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    const QString net = QString::fromStdString(rig.net);
    EXPECT_EQ(w.Setting(kCommunication, "03"), QStringLiteral("2,\"%1.3\",\"plantlo\"").arg(net));
    // Unit 05 had no address of its own; with an interface chosen, it is stored as the rig's
    // network plus its unit number. Unit 01 has no interface, so its address and interface are
    // stored empty and no route is made for it.
    EXPECT_EQ(w.Setting(kCommunication, "05"), QStringLiteral("0,\"%1.5\",\"plantlo\"").arg(net));
    EXPECT_EQ(w.Setting(kCommunication, "01"), QStringLiteral("0,\"\",\"\""));
    EXPECT_EQ(w.Setting(kCommunication, "GroupIndex"), QStringLiteral("2"));
    // The old route goes before the new ones come, and nothing polls meanwhile.
    EXPECT_EQ(routes.Log(), (QStringList {QStringLiteral("delete %1.3 via %2 if 3").arg(net, pc),
                                          QStringLiteral("add %1.3 metric 1 via %2 if 3").arg(net, pc),
                                          QStringLiteral("add %1.5 metric 1 via %2 if 3").arg(net, pc)}));
    EXPECT_EQ(routes.duringPolling, 0);
    EXPECT_EQ(SystemData->Communication_.GroupIndex, 2);
    EXPECT_EQ(rig.comms->LineOfUnit(3), 2);
    EXPECT_TRUE(rig.comms->IsLineOpen(2));
    // Polling again on the lines that have units.
    EXPECT_TRUE(threads[0]->IsActive());
    EXPECT_FALSE(threads[1]->IsActive());
    EXPECT_TRUE(threads[2]->IsActive());
    EXPECT_TRUE(w.boxes.numbers.empty());
}

TEST_F(CommWindowTest, CancelStoresNothingAndOkWithoutCollectStartsNothing)
{
    QFile before(w.SettingsFile());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The whole file is compared byte for byte, read before the window opens, so a value written
    // on opening or on Cancel would show up as well as a changed table.
    const QByteArray text = before.readAll();
    before.close();
    TCComm *c = Open();
    c->StringGrid_->item(2, 1)->setText(QStringLiteral("3"));
    c->ComboBox_GroupNo_->setCurrentIndex(5);
    c->BitBtn4_->click();
    QApplication::processEvents();
    QFile after(w.SettingsFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), text);
    EXPECT_TRUE(routes.calls.empty());
    EXPECT_EQ(rig.comms->LineOfUnit(3), 0);

    c = Open();
    EXPECT_EQ(Cell(c, 3, 1), QStringLiteral("0"));                   // the stored table again
    c->StringGrid_->item(2, 1)->setText(QStringLiteral("1"));
    c->BitBtn3_->click();
    // With collecting left false, OK still stores the table and opens the socket of the newly used
    // line. Only the polling threads stay stopped.
    EXPECT_EQ(rig.comms->LineOfUnit(3), 1);
    EXPECT_TRUE(rig.comms->IsLineOpen(1));
    EXPECT_FALSE(host.AnyActive());
}

TEST_F(CommWindowTest, PortHeldElsewhereGivesMessage11)
{
    const int held = HoldPort(rig.loopback.Pc(), 5005);
    TCComm *c = Open();
    c->StringGrid_->item(2, 1)->setText(QStringLiteral("1"));             // unit 03 on line 1
    c->BitBtn3_->click();
    EXPECT_EQ(w.boxes.numbers, std::vector<int> {11});
    EXPECT_FALSE(rig.comms->IsLineOpen(1));
    // A line that cannot bind is left closed on its own; it does not keep the other lines from
    // opening.
    EXPECT_TRUE(rig.comms->IsLineOpen(0));
    ::close(held);
}

TEST_F(CommWindowTest, PortDialogReadsAndWritesTheUnitsPortsAndTheLinesRebind)
{
    const auto before = rig.emu.Unit(3).MailboxItem(3);
    // The unit keeps its four ports in words 3 to 6 with the two bytes exchanged: 5004 is 0x138C
    // and is stored as 0x8C13, and 5007 is 0x138F and is stored as 0x8F13.
    EXPECT_EQ(std::vector<uint16_t>(before.begin() + 3, before.begin() + 7),
              (std::vector<uint16_t> {0x8C13, 0x8D13, 0x8E13, 0x8F13}));
    TCComm *c = Open();
    bool acted = false;
    // Queued before the click, because the button's click does not return until the dialog is
    // closed. The captures by reference stay valid for the same reason.
    QTimer::singleShot(0, c, [&] {
        acted = true;
        TCPortSet *d = CPortSet;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Port Setting"));
        QStringList pcPorts;
        for (QLineEdit *e : d->Edit_Pc_No_)
            pcPorts << e->text();
        EXPECT_EQ(pcPorts, (QStringList {"5004", "5005", "5006", "5007"}));
        d->Sp_->setCurrentIndex(2);                                     // "03"
        d->Button(12)->click();                                         // Receive
        // The click only asks for the ports. The unit's answer arrives later, so events are pumped
        // until the fourth edit is filled.
        ASSERT_TRUE(PumpUntil([d] { return !d->Edit_Co_No_[3]->text().isEmpty(); }));
        QStringList unitPorts;
        for (QLineEdit *e : d->Edit_Co_No_)
            unitPorts << e->text();
        EXPECT_EQ(unitPorts, (QStringList {"5004", "5005", "5006", "5007"}));
        // Enter in an edit is no click on "Send".
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d->Edit_Co_No_[0], &enter);
        QApplication::processEvents();
        EXPECT_TRUE(MailboxItemsWritten(rig.emu).empty());
        EXPECT_TRUE(w.boxes.numbers.empty());

        // Send 5010..5013: words 3..6 with their bytes exchanged, the address words kept.
        const QStringList send = {"5010", "5011", "5012", "5013"};
        for (int i = 0; i < 4; ++i)
            d->Edit_Co_No_[i]->setText(send[i]);
        d->Button(11)->click();
        ASSERT_TRUE(PumpUntil([this] { return !w.boxes.numbers.empty(); }));
        EXPECT_EQ(w.boxes.numbers, std::vector<int> {138});
        EXPECT_EQ(w.boxes.texts138, QStringList {"text 138 3"});
        const auto after = rig.emu.Unit(3).MailboxItem(3);
        // The same byte exchange applies on writing: 5010 is 0x1392 and arrives as 0x9213, and
        // 5013 is 0x1395 and arrives as 0x9513.
        EXPECT_EQ(std::vector<uint16_t>(after.begin() + 3, after.begin() + 7),
                  (std::vector<uint16_t> {0x9213, 0x9313, 0x9413, 0x9513}));
        EXPECT_EQ(std::vector<uint16_t>(after.begin(), after.begin() + 3),
                  std::vector<uint16_t>(before.begin(), before.begin() + 3));
        // The ports end at word 6, so word 7 must come back unchanged, just as the address words
        // before them do.
        EXPECT_EQ(after[7], before[7]);

        // A port edit left empty: nothing is sent.
        const auto writes = MailboxItemsWritten(rig.emu).size();
        d->Edit_Co_No_[1]->clear();
        d->Button(11)->click();
        EXPECT_EQ(w.boxes.refusals.size(), 1);
        EXPECT_TRUE(w.boxes.refusals.value(0).contains(QLatin1String("No.2")));
        QApplication::processEvents();
        EXPECT_EQ(MailboxItemsWritten(rig.emu).size(), writes);

        // The PC's ports: "abc" in No.2 is that line's default.
        const QStringList pc = {"5010", "abc", "5012", "5013"};
        for (int i = 0; i < 4; ++i)
            d->Edit_Pc_No_[i]->setText(pc[i]);
        d->Button(21)->click();
        EXPECT_TRUE(d->Changed());
        EXPECT_EQ(rig.comms->Port(1), 5005);
        EXPECT_EQ(d->Edit_Pc_No_[1]->text(), QStringLiteral("5005"));
        d->Button(31)->click();                                         // Close: ends with OK
    });
    c->BitBtn2_->click();
    // No events are processed between the click and this check, so it proves that the timer fired
    // inside the dialog. Without it, a dialog that never opened would skip the checks above
    // unnoticed.
    ASSERT_TRUE(acted);
    EXPECT_EQ(c->Ports()[0], 5010);
    EXPECT_EQ(c->Ports()[1], 5005);
    EXPECT_EQ(c->PopupMenu_PortNo_->actions()[2]->text(), QStringLiteral("5012"));
    EXPECT_EQ(c->ComboBox_BatchPort_->itemText(0), QStringLiteral("5010"));
    EXPECT_EQ(c->ComboBox_BatchPort_->currentIndex(), 0);
    // Line 0 is bound to its new port, and a unit moved there as well answers on it.
    EXPECT_EQ(rig.comms->Line(0)->Port(), 5010);
    // The ports sent to the mailbox earlier did not move the emulator's sockets, so it is started
    // again on the new ones. Without this the read below would find nobody at 5010.
    rig.emu.Stop();
    rig.cfg.ports = {5010, 5011, 5012, 5013};
    ASSERT_TRUE(rig.emu.Start(rig.cfg));
    uint16_t word = 0;
    EXPECT_TRUE(rig.comms->ReadWords(3, 1, 1, "R000010", &word));
    const auto log = rig.emu.FrameLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().localPort, 5010);
}

TEST_F(CommWindowTest, PortDialogClosedWithoutUpdateRestartsNothing)
{
    TCComm *c = Open();
    rig.comms->CloseSockets();                  // a restart would open them again
    QTimer::singleShot(0, c, [] {
        if (CPortSet)
            CPortSet->Button(31)->click();
    });
    c->BitBtn2_->click();
    EXPECT_FALSE(rig.comms->IsLineOpen(0));
}

// ---- IP address: the units answer on 127.<t>.57, the PC starts on 127.<t>.55.* ----

namespace {
// The emulated unit 5 and the PC's lines deliberately start on different third octets, so unit 5
// can be read only after the dialog has moved the lines. That makes a successful read the proof of
// the move.
struct IpAddressTest : ::testing::Test {
    TCommWindowRig w;
    LoopbackNet net;
    FakeClock clock;
    unitemu::UnitEmulator emu;
    std::unique_ptr<TWinComms> comms;
    std::string units57;

    void SetUp() override
    {
        units57 = net.Prefix() + "57";
        unitemu::EmulatorConfig cfg;
        cfg.net = units57;
        cfg.units = {5};
        cfg.clock = &clock;
        std::string error;
        ASSERT_TRUE(emu.Start(cfg, &error)) << error;
        TLinkSettings s;
        s.Timeout = kAnswerWindowMs;     // a short window only where nobody answers (Silent)
        s.RetryCount = 0;
        s.LanAddress = net.LanAddress();
        s.LocalAddress = net.LocalAddress();
        comms = std::make_unique<TWinComms>(s, clock);
        ASSERT_TRUE(comms->OpenSockets());
        WinComms = comms.get();
        w.CreateSystemData();
    }
    void TearDown() override
    {
        // The dialog is deleted while the communication object it works with still exists. The
        // global pointer is cleared before that object is destroyed, and the emulator stops last.
        if (CIPAddr)
            delete CIPAddr.data();
        WinComms = nullptr;
        comms.reset();
        emu.Stop();
    }
    // The group number is added to the third octet typed in the dialog: base 55 with group 2 gives
    // network 57, where the emulated unit answers.
    TCIPAddr *Open(int group)
    {
        TCIPAddr *d = TCIPAddr::CreateWithGroup(55, nullptr, group);
        d->show();
        QApplication::processEvents();
        return d;
    }
    static QStringList Texts(QLineEdit *const edits[3])
    {
        return {edits[0]->text(), edits[1]->text(), edits[2]->text()};
    }
    bool ReadUnit5()
    {
        uint16_t word = 0;
        return comms->ReadWords(5, 1, 1, "R000010", &word);
    }
    // From here on only a silent unit is asked: a short answer window will do.
    void Silent() { comms->Line(0)->SetRetry(1, 50); }
    // Must be called again before a unit that does answer is asked; with the 50 of Silent still
    // set, a slow machine could miss a good answer.
    void Answering() { comms->Line(0)->SetRetry(1, kAnswerWindowMs); }
    QString T() const { return QString::number(net.T()); }
};
}

TEST_F(IpAddressTest, UpdateMovesTheLinesToTheGroupsNetwork)
{
    TCIPAddr *d = Open(2);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("IP Address"));
    EXPECT_EQ(Texts(d->Edit_Pc_Addr_), (QStringList {"127", T(), "55"}));
    EXPECT_FALSE(d->BitBtn_[2]->isEnabled());
    Silent();
    EXPECT_FALSE(ReadUnit5());                          // nobody at 127.<t>.55.5
    Answering();

    d->Edit_Pc_Addr_[2]->setText(QStringLiteral("56"));
    // Setting the text an edit already has raises no change signal in Qt, so the octet goes to 56
    // and back to 55. The base ends as it began, but Update is now enabled.
    d->Edit_Pc_Addr_[2]->setText(QStringLiteral("55"));
    EXPECT_TRUE(d->BitBtn_[2]->isEnabled());
    d->BitBtn_[2]->click();                             // Update
    EXPECT_FALSE(d->BitBtn_[2]->isEnabled());
    // The stored network holds the sum, 55 + 2 = 57, while the default entry keeps the typed base
    // 55. Both are needed: the lines use the first and the edits show the second.
    EXPECT_EQ(w.Setting(kCommunication, "LAN_IPAddress"), QStringLiteral("127.%1.57.*").arg(T()));
    EXPECT_EQ(w.Setting(kCommunication, "LAN_DefaultAddr3"), QStringLiteral("55"));
    emu.ClearFrameLog();
    EXPECT_TRUE(ReadUnit5());                           // answered from 127.<t>.57.5
    ASSERT_FALSE(emu.FrameLog().empty());
    EXPECT_EQ(emu.FrameLog().front().unit, 5);

    // "Present" shows the base again: "Update" then keeps 57.
    d->BitBtn_[1]->click();
    EXPECT_EQ(Texts(d->Edit_Pc_Addr_), (QStringList {"127", T(), "55"}));
    // Were the edits to show the sum 57 instead of the base, this call would add the group again
    // and move the lines to 59.
    d->UpdateLanAddress();
    EXPECT_EQ(w.Setting(kCommunication, "LAN_IPAddress"), QStringLiteral("127.%1.57.*").arg(T()));
    EXPECT_TRUE(ReadUnit5());
    EXPECT_TRUE(w.boxes.refusals.isEmpty());
    d->BitBtn_[5]->click();                             // Close
}

TEST_F(IpAddressTest, BaseAndGroupBeyondAnOctetAreRefused)
{
    TCIPAddr *d = Open(15);
    // 250 is a valid octet by itself, but with group 15 the sum is 265, beyond 255. The check
    // therefore has to be made on the sum, which is also the number the refusal names.
    d->Edit_Pc_Addr_[2]->setText(QStringLiteral("250"));
    d->BitBtn_[2]->click();
    ASSERT_EQ(w.boxes.refusals.size(), 1);
    EXPECT_TRUE(w.boxes.refusals[0].contains(QLatin1String("265")));
    EXPECT_EQ(w.Setting(kCommunication, "LAN_IPAddress"), QStringLiteral("<none>"));
    // A refusal leaves all of it as it was: no address is stored, the lines keep octet 55, and the
    // button stays enabled because the edit is still unsaved.
    EXPECT_EQ(comms->Line(0)->OctetC(), 55);
    EXPECT_TRUE(d->BitBtn_[2]->isEnabled());            // still to be stored
}

TEST_F(IpAddressTest, KeypadTakesOctetsFrom1To254)
{
    TCIPAddr *d = Open(0);
    QString range, title;
    bool refusedZero = false, refused255 = false;
    // The keypad holds up the mouse event that opens it, so its keys are pressed from this timer.
    // The entry has to end with an accepted value, or sendEvent below would not return.
    QTimer::singleShot(0, [&] {
        ASSERT_FALSE(AKeyN.isNull());
        title = AKeyN->windowTitle();
        range = AKeyN->Ran_->text();
        for (const char *typed : {"0", "255"}) {
            AKeyN->FormKeyPress(KeypadKey::Clear);
            for (const char *ch = typed; *ch; ++ch)
                AKeyN->FormKeyPress(*ch);
            // After Enter a refused value leaves the keypad open and an accepted one closes it.
            // The pointer is tested before it is used, because closing may also delete the keypad.
            AKeyN->FormKeyPress(KeypadKey::Enter);
            (typed[0] == '0' ? refusedZero : refused255) = AKeyN && AKeyN->isVisible();
        }
        AKeyN->FormKeyPress(KeypadKey::Clear);
        AKeyN->FormKeyPress('5');
        AKeyN->FormKeyPress('8');
        AKeyN->FormKeyPress(KeypadKey::Enter);
    });
    QLineEdit *edit = d->Edit_Cont_Addr_[2];
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &release);
    EXPECT_EQ(title, QStringLiteral("Address"));
    EXPECT_TRUE(range.startsWith(QLatin1String("1 to 254")));
    EXPECT_TRUE(refusedZero);
    EXPECT_TRUE(refused255);
    EXPECT_EQ(edit->text(), QStringLiteral("58"));
    // The edit takes no typing of its own, so an octet can only be entered through the keypad and
    // its range check.
    EXPECT_TRUE(edit->isReadOnly());
}

TEST_F(IpAddressTest, UnitAddressIsReadAndWrittenOnlyWhole)
{
    TCIPAddr *d = Open(2);
    // "75" addresses unit 5.
    d->Sp_->setCurrentIndex(d->Sp_->findText(QStringLiteral("75")));
    d->BitBtn_[2]->setEnabled(false);
    // The lines must be on network 57 before Receive, or the request would go to 55, where no unit
    // listens.
    d->UpdateLanAddress();                              // the lines on 127.<t>.57
    d->BitBtn_[3]->click();                             // Receive
    ASSERT_TRUE(PumpUntil([d] { return !d->Edit_Cont_Addr_[2]->text().isEmpty(); }));
    EXPECT_EQ(Texts(d->Edit_Cont_Addr_), (QStringList {"127", T(), "57"}));
    EXPECT_TRUE(w.boxes.numbers.empty());

    // Transmit 127.<t>.58: item 3 words 0..2 change, nothing else; the unit stays where it was.
    const auto before = emu.Unit(5).MailboxItem(3);
    // Kept to show that the emulator does not rebind when its stored address changes. The unit
    // therefore still answers on 57 after the transmit, and the last read succeeds because
    // Transmit does not move the PC's lines either.
    const auto bound = emu.BoundSockets();
    d->Edit_Cont_Addr_[2]->setText(QStringLiteral("58"));
    d->BitBtn_[4]->click();
    ASSERT_TRUE(PumpUntil([this] { return !w.boxes.numbers.empty(); }));
    EXPECT_EQ(w.boxes.numbers, std::vector<int> {138});
    EXPECT_EQ(w.boxes.texts138, QStringList {"text 138 5"});
    const auto after = emu.Unit(5).MailboxItem(3);
    // The address octets are stored as plain numbers, one per word; the byte exchange used for the
    // ports does not apply to them.
    EXPECT_EQ(after[0], 127);
    EXPECT_EQ(after[1], net.T());
    EXPECT_EQ(after[2], 58);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << i;
    EXPECT_EQ(emu.BoundSockets(), bound);
    EXPECT_TRUE(ReadUnit5());
}

TEST_F(IpAddressTest, NothingIsSentWithoutAWholeAddressOrAnAnswer)
{
    TCIPAddr *d = Open(2);
    d->UpdateLanAddress();
    d->Sp_->setCurrentIndex(4);                         // "05"
    // The controller edits are empty until "Receive": Transmit sends nothing.
    emu.ClearFrameLog();
    d->BitBtn_[4]->click();
    QApplication::processEvents();
    // All three edits are empty, but a single refusal appears, and it names the first one.
    ASSERT_EQ(w.boxes.refusals.size(), 1);
    EXPECT_TRUE(w.boxes.refusals[0].contains(QLatin1String("Address1")));
    EXPECT_TRUE(emu.FrameLog().empty());
    EXPECT_TRUE(w.boxes.numbers.empty());

    // A unit that does not answer: message 6 and no write.
    emu.Unit(5).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    Silent();
    for (int i = 0; i < 3; ++i)
        d->Edit_Cont_Addr_[i]->setText(QStringList {"127", T(), "58"}[i]);
    d->BitBtn_[4]->click();
    ASSERT_TRUE(PumpUntil([this] { return !w.boxes.numbers.empty(); }));
    EXPECT_EQ(w.boxes.numbers, std::vector<int> {6});
    EXPECT_TRUE(MailboxItemsWritten(emu).empty());
    EXPECT_EQ(emu.Unit(5).MailboxItem(3)[2], 57);
}

// ---- thread debug ----

namespace {
struct DebugThreadTest : ::testing::Test {
    TCommWindowRig w;
    // The small timeout keeps each poll of the offline unit short.
    CollectionRig rig {TRigOptions().Units({1}).TimeoutMs(10)};
    TTestLinkHost host;
    std::unique_ptr<TReceiveThread> t0;

    void SetUp() override
    {
        ASSERT_TRUE(rig.started);
        t0 = std::make_unique<TReceiveThread>(rig.Setup(), 0, nullptr, false);
        host.threads[0] = t0.get();
        LinkHost = &host;
        WinComms = rig.comms.get();
        DataManager = rig.ring.get();
    }
    void TearDown() override
    {
        if (CDebugThread)
            delete CDebugThread.data();
        LinkHost = nullptr;
        DataManager = nullptr;
    }
    static QString Cell(QTableWidget *g, int row, int col) { return g->item(row, col)->text(); }
};
}

TEST_F(DebugThreadTest, CellsShowTheFiguresOfEachLine)
{
    auto *d = new TCDebugThread(nullptr);
    d->show();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Thread Debug"));
    EXPECT_EQ(d->Timer_->interval(), 1000);
    EXPECT_TRUE(d->Timer_->isActive());
    EXPECT_FALSE(d->StringGrid1_->isEnabled());
    const QStringList header = {"Area", "1", "2", "3", "4"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(Cell(d->StringGrid1_, 0, c), header[c]);
        EXPECT_EQ(Cell(d->StringGrid2_, 0, c), header[c]);
        EXPECT_EQ(Cell(d->StringGrid3_, 0, c), header[c]);
    }
    const QStringList actions = {"Loop", "Receive", "Numerical", "Revival", "Error"};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(Cell(d->StringGrid1_, r + 1, 0), actions[r]);
    const QStringList codes = {"Write", "Timeout", "Checksum", "Frame", "Spindle", "NAK", "Other"};
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(Cell(d->StringGrid2_, r + 1, 0), codes[r]);
        EXPECT_EQ(Cell(d->StringGrid3_, r + 1, 0), codes[r]);
    }
    EXPECT_EQ(d->StringGrid1_->columnWidth(0), 71);
    EXPECT_EQ(d->StringGrid1_->columnWidth(4), 40);
    EXPECT_EQ(d->StringGrid1_->rowHeight(3), 14);

    // Every figure in its own cell: line k in column k + 1.
    TThreadDebugFigures f;
    for (int line = 0; line < 4; ++line) {
        for (int r = 0; r < 5; ++r)
            f.Action[r][line] = 100 * r + line;
        for (int r = 0; r < 7; ++r) {
            f.Reads[r][line] = 1000 + 10 * r + line;
            f.Writes[r][line] = 2000 + 10 * r + line;
        }
    }
    // The highest unsigned 16-bit value, which would appear as -1 if it passed through a signed
    // 16-bit number on its way to the cell.
    f.Action[0][3] = 65535;
    f.Lost = 7;
    d->ShowFigures(f);
    for (int line = 0; line < 4; ++line) {
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(Cell(d->StringGrid1_, r + 1, line + 1), QString::number(f.Action[r][line]));
        for (int r = 0; r < 7; ++r) {
            EXPECT_EQ(Cell(d->StringGrid2_, r + 1, line + 1), QString::number(1000 + 10 * r + line));
            EXPECT_EQ(Cell(d->StringGrid3_, r + 1, line + 1), QString::number(2000 + 10 * r + line));
        }
    }
    EXPECT_EQ(d->Label_Note_->text(), f.Note());
}

TEST_F(DebugThreadTest, OfflineUnitTimeoutsGrowAndResetStartsAgain)
{
    rig.emu.Unit(1).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    ASSERT_TRUE(t0->Start(true));
    auto *d = new TCDebugThread(nullptr);
    d->show();
    for (int poll = 1; poll <= 2; ++poll) {
        // One pass of polling and one refresh are called by hand, so the figures grow by exactly
        // one each round and the test need not wait for the window's one-second timer.
        t0->Pass();
        d->TimerTimer();
        // Row 0 is the header and row 1 is Write, so Timeout is row 2; in the first grid Error is
        // row 5. One unanswered poll raises Receive, Timeout and Error by one each.
        EXPECT_EQ(Cell(d->StringGrid2_, 2, 1), QString::number(poll));      // Read Status, Timeout
        EXPECT_EQ(Cell(d->StringGrid1_, 5, 1), QString::number(poll));      // Error
        EXPECT_EQ(Cell(d->StringGrid1_, 2, 1), QString::number(poll));      // Receive
        EXPECT_EQ(Cell(d->StringGrid2_, 2, 2), QStringLiteral("0"));
    }
    EXPECT_TRUE(d->Timer_->isActive());
    d->BitBtn1_->click();                                                   // Reset
    for (QTableWidget *g : {d->StringGrid1_, d->StringGrid2_, d->StringGrid3_})
        for (int r = 1; r < g->rowCount(); ++r)
            for (int c = 1; c < 5; ++c)
                EXPECT_EQ(Cell(g, r, c), QStringLiteral("0")) << r << "," << c;
    // Reset has to clear the thread's own counters as well as the cells, otherwise the next
    // refresh would bring the old figures back.
    EXPECT_EQ(t0->Figures().Errors, 0);
}

TEST_F(DebugThreadTest, PositionIsKeptInItsSection)
{
    auto *d = new TCDebugThread(nullptr);
    d->show();
    d->move(37, 41);
    d->close();
    // Closing only schedules the deletion, so it is carried out here; the second window must be a
    // new object that takes its position from the file.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CDebugThread.isNull());
    const TIniFile forms(w.folder.File(QStringLiteral("Forms.din")));
    // The default of -1 differs from the expected positions, so a missing entry fails instead of
    // passing.
    EXPECT_EQ(forms.ReadInteger(QStringLiteral("CDebugThread"), QStringLiteral("FormLeft"), -1), 37);
    EXPECT_EQ(forms.ReadInteger(QStringLiteral("CDebugThread"), QStringLiteral("FormTop"), -1), 41);
    d = new TCDebugThread(nullptr);
    d->show();
    EXPECT_EQ(d->pos(), QPoint(37, 41));
}

// ---- both windows from their menu items ----

TEST(LinkWindowsMenu, EachOpensOnceFromItsMenuItem)
{
    TempProgramFolder folder;
    // Written before the main window is built, so that the debug menu setting is in the file when
    // that window reads it.
    TIniFile(folder.File(QStringLiteral("Forms.din"))).WriteBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), true);
    FakeMainHost host;
    host.dataFolder = folder.Path() + QStringLiteral("/Data/");
    // The registry is shared by the whole program, so it is emptied before and after; entries from
    // or for another test must not mix with these. The main window's inner scope ends before the
    // final clearing.
    WindowRegistry().Clear();
    RegisterLinkWindows(WindowRegistry());
    {
        FakeClock clock;
        TMain main(host, clock);
        main.show();
        main.FormIdle();
        for (int tag : {6012, 8110}) {
            EXPECT_TRUE(main.MenuAction(tag)->isEnabled()) << tag;
            EXPECT_TRUE(main.ClickMenuItem(tag)) << tag;
            // The second click finds the window already open and must still succeed without adding
            // another; the list below holds each name once.
            EXPECT_TRUE(main.ClickMenuItem(tag)) << tag;
        }
        QStringList open;
        for (QMdiSubWindow *sub : main.MdiArea()->subWindowList())
            open << sub->widget()->objectName();
        // The order of the subwindows is not part of the test, so the names are sorted before they
        // are compared.
        open.sort();
        EXPECT_EQ(open, (QStringList {"CComm", "CDebugThread"}));
        EXPECT_FALSE(CComm.isNull());
        EXPECT_FALSE(CDebugThread.isNull());
    }
    WindowRegistry().Clear();
}

// Every window and dialog that can change a unit, under both user levels: its writing controls
// are hidden (or greyed) in "Monitor only" and usable in "All operations", and a change of level
// reaches the windows already open.
#include "DemoFolder.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "MainMenuModel.h"
#include "OperationAuthorityUi.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCComm.h"
#include "VMKMasterCIPAddr.h"
#include "VMKMasterCPass.h"
#include "VMKMasterCPortSet.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {
enum class How { Hide, Disable };
struct Control {
    const char *name;
    How how;
};
// What each window marks; a registered window missing here changes no unit.
struct Window {
    const char *what;
    int tag;                                         // menu tag, or 0 for a dialog built below
    std::function<QWidget *(TMain &)> open;          // for dialogs
    std::vector<Control> controls;
};

bool Usable(QObject *o, How how)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        return how == How::Hide ? !w->isHidden() : w->isEnabled();
    auto *a = qobject_cast<QAction *>(o);
    return how == How::Hide ? a->isVisible() : a->isEnabled();
}

QObject *Find(QWidget *window, const char *name)
{
    QObject *o = window->findChild<QObject *>(QString::fromLatin1(name));
    return o;
}

// The controls of a window that follow the level (of the main window: its menu items only,
// the MDI children are windows of their own).
std::set<std::string> Marked(QWidget *window, bool actionsOnly = false)
{
    std::set<std::string> names;
    for (QObject *o : window->findChildren<QObject *>())
        if (o->property("UnitChanging").toInt() != 0 && (!actionsOnly || qobject_cast<QAction *>(o)))
            names.insert(o->objectName().toStdString());
    return names;
}
}

struct UnitChangingWindows : ::testing::Test {
    LoopbackNet net;
    TempProgramFolder folder;
    std::unique_ptr<TProgramHost> host;
    std::unique_ptr<TMain> main;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        TDemoFolderOptions o;
        o.net = QString::fromStdString(net.Net());
        o.units = {1};
        o.debugMenu = true;
        ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
        WindowRegistry().Clear();
        RegisterWindows(WindowRegistry());
        host = std::make_unique<TProgramHost>();
        main = std::make_unique<TMain>(*host);
        main->show();
        main->FormIdle();
    }
    void TearDown() override
    {
        main.reset();
        host.reset();
        WindowRegistry().Clear();
        ProgramFolder::SetProgramBaseName(QString());
    }
    QWidget *Open(const Window &w)
    {
        if (w.tag == 0)
            return w.open(*main);
        if (!main->ClickMenuItem(w.tag))
            return nullptr;
        return WindowRegistry().Window(w.tag);
    }
    static void Close(QWidget *w)
    {
        w->close();
        QApplication::processEvents();
        // Gone for good: the next tag of a shared window (I/O monitor and operation) makes its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(UnitChangingWindows, WritingControlsFollowTheLevelInEveryWindow)
{
    const std::vector<Window> windows = {
        {"main window", -1, nullptr, {{"MainMenu4_3", How::Disable}, {"MainMenu1_5_1", How::Disable}}},
        {"Communication", 6012, nullptr, {{"BitBtn3", How::Hide}}},
        {"IP Address", 0,
         [](TMain &m) -> QWidget * { auto *d = TCIPAddr::CreateWithGroup(55, &m, 0); d->show(); return d; },
         {{"BitBtn3", How::Disable}, {"BitBtn5", How::Hide}}},
        {"Port setting", 0, [](TMain &m) -> QWidget * { auto *d = new TCPortSet(&m); d->show(); return d; },
         {{"BitBtn11", How::Hide}, {"BitBtn21", How::Hide}}},
        {"Filter", 6013, nullptr, {{"BitBtn1", How::Hide}}},
        {"Folder", 6014, nullptr, {{"AreaNumber", How::Disable}}},
        {"Judge table", 3040, nullptr, {{"BitBtn3", How::Hide}}},
        // Zone: its Transmit (Receive/Del's Delete is marked in that dialog).
        {"Zone", 3050, nullptr, {{"BitBtn6", How::Hide}}},
        {"Table setting", 3030, nullptr, {{"BitBtn3", How::Hide}}},
        {"Tool", 6050, nullptr, {{"BitBtn3", How::Hide}, {"BitBtn8", How::Hide}}},
        // Unit setting windows: their Transmit.
        {"Collection forgetting", 6015, nullptr, {{"BitBtn1", How::Hide}}},
        {"Date setting", 6021, nullptr, {{"BitBtn2", How::Hide}}},
        {"Format(VMK)", 6022, nullptr, {{"BitBtn1", How::Hide}}},
        {"Port setting (unit)", 6030, nullptr, {{"BitBtn1", How::Hide}}},
        {"JOG speed", 6060, nullptr, {{"BitBtn1", How::Hide}}},
        {"Anybus", 6070, nullptr, {{"BitBtn1", How::Hide}}},
        {"Home", 6080, nullptr, {{"BitBtn1", How::Hide}}},
        {"Area signal", 6090, nullptr, {{"BitBtn1", How::Hide}}},
        {"Others setting", 6100, nullptr, {{"BitBtn1", How::Hide}}},
        // Fieldbus static items and monitor interval: their Transmit.
        {"Anybus static settings", 6110, nullptr, {{"BitBtn_Transmit", How::Hide}}},
        {"Anybus Monitor Interval", 8170, nullptr, {{"BitBtn1", How::Hide}}},
        // Unit monitors: the forcing mode and the serial monitor's start.
        {"I/O operation", 4010, nullptr, {{"Cm", How::Hide}, {"Label2", How::Hide}}},
        {"Serial monitor", 2060, nullptr, {{"SpeedButton1", How::Hide}}},
        // Manual runs: every button that moves the motor or writes to the unit.
        {"Motor operation", 4020, nullptr,
         {{"SpeedButton1", How::Hide}, {"SpeedButton2", How::Hide}, {"SpeedButton3", How::Hide},
          {"SpeedButton4", How::Hide}, {"SpeedButton5", How::Hide}, {"SpeedButton6", How::Hide},
          {"SpeedButton7", How::Hide}, {"BitBtn1", How::Hide}, {"BitBtn4", How::Hide}}},
        {"A/D monitor", 2030, nullptr, {{"BitBtn1", How::Hide}}},
        {"Execute", 3020, nullptr, {{"BitBtn1", How::Hide}, {"SpeedButton1", How::Hide}, {"BitBtn3", How::Hide}}},
        {"Program execute - multi", 3070, nullptr, {{"SpeedButton1", How::Hide}, {"BitBtn5", How::Hide}}},
        {"Battery reset", 4040, nullptr, {{"BitBtn1", How::Hide}}},
        {"Brake", 4050, nullptr, {{"SpeedButton1", How::Hide}, {"SpeedButton2", How::Hide}}},
        {"Simple execute", 8030, nullptr,
         {{"Button1", How::Hide}, {"Button2", How::Hide}, {"Button3", How::Hide}, {"Button4", How::Hide},
          {"Button5", How::Hide}, {"Button6", How::Hide}}},
        // Voltage wave: Start makes the unit record (offered at all only with its Debug key).
        {"Voltage wave", 8090, nullptr, {{"BitBtn3", How::Hide}}},
        // Backup: its Transmit.
        {"Backup", 5030, nullptr, {{"BitBtn3", How::Hide}}},
        // Service records: the maintenance record's Transmit, the alarm histories' Clear.
        {"Maintenance information", 5010, nullptr, {{"BitBtn1", How::Hide}}},
        {"Alarm history", 5040, nullptr, {{"BitBtn3", How::Hide}}},
        // Its menu item is hidden: opened through the registry.
        {"MR-J3A alarm history", 0,
         [](TMain &m) -> QWidget * {
             QWidget *w = WindowRegistry().Obtain(5070, &m);
             if (w)
                 w->show();
             return w;
         },
         {{"BitBtn3", How::Hide}}},
        // Amplifier calibration: Write, Preset, and every value (each writes through at once);
        // the fit window's Transmit.
        {"Proofreading of I/V amp.", 5020, nullptr,
         {{"BitBtn1", How::Hide}, {"BitBtn4", How::Hide},
          {"Ran1s", How::Disable}, {"Dac1s", How::Disable}, {"Gai1s", How::Disable}, {"Das1s", How::Disable},
          {"Ran2s", How::Disable}, {"Dac2s", How::Disable}, {"Gai2s", How::Disable}, {"Das2s", How::Disable},
          {"Ran3s", How::Disable}, {"Dac3s", How::Disable}, {"Gai3s", How::Disable}, {"Das3s", How::Disable},
          {"Ran4s", How::Disable}, {"Dac4s", How::Disable}, {"Gai4s", How::Disable}, {"Das4s", How::Disable}}},
        {"Quadratic function", 8100, nullptr, {{"BitBtn2", How::Hide}}},
        // Debug windows: memory Fill, EEPROM Write and Clear, the serial loop test, the LED
        // choices, a transmission-rate run (it may write), program clear, stop control and the
        // SG amp test (its menu item is hidden: opened through the registry).
        {"Memory control", 8010, nullptr, {{"FillMemory", How::Hide}}},
        {"EEPROM map", 8020, nullptr, {{"BitBtn1", How::Hide}, {"BitBtn3", How::Hide}}},
        {"Communication test", 8040, nullptr,
         {{"SpeedButton1", How::Hide}, {"SpeedButton2", How::Hide}, {"Button1", How::Hide}}},
        {"Angle/LED", 8060, nullptr,
         {{"RadioGroup1", How::Hide}, {"RadioGroup2", How::Hide}, {"RadioGroup3", How::Hide},
          {"RadioGroup4", How::Hide}}},
        {"Transmission rate", 8080, nullptr, {{"SpeedButton1", How::Hide}}},
        {"Program clear", 8140, nullptr, {{"BitBtn1", How::Hide}}},
        {"Stop control", 8150, nullptr, {{"BitBtn1", How::Hide}}},
        {"SG amp test", 0,
         [](TMain &m) -> QWidget * {
             QWidget *w = WindowRegistry().Obtain(8160, &m);
             if (w)
                 w->show();
             return w;
         },
         {{"BitBtn1", How::Hide}}},
    };
    TIniFile(FormsIni::Path()).WriteBool(QStringLiteral("CWaveV"), QStringLiteral("Debug"), true);
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        SystemData->UserLevel_ = level;
        ApplyOperationAuthorityEverywhere();   // what a change of level does
        for (const Window &w : windows) {
            QWidget *window = w.tag < 0 ? main.get() : Open(w);
            ASSERT_NE(window, nullptr) << w.what;
            std::set<std::string> want;
            for (const Control &c : w.controls) {
                want.insert(c.name);
                QObject *o = Find(window, c.name);
                ASSERT_NE(o, nullptr) << w.what << " " << c.name;
                // IP Address's Update is greyed until an address is edited.
                if (w.tag == 0 && QByteArray(c.name) == "BitBtn3")
                    if (auto *edit = window->findChild<QLineEdit *>(QStringLiteral("Edit_Pc_Addr1")))
                        edit->setText(QStringLiteral("7"));
                EXPECT_EQ(Usable(o, c.how), level == LEVEL_ALL_OPERATIONS) << w.what << " " << c.name << " level " << level;
            }
            EXPECT_EQ(Marked(window, w.tag < 0), want) << w.what;
            if (w.tag >= 0)
                Close(window);
        }
    }

    // No other registered window marks anything: what writes to a unit is in the table above.
    std::set<int> listed;
    for (const Window &w : windows)
        listed.insert(w.tag);
    for (const TMenuEntry &e : MainMenuModel::Entries()) {
        if (!e.tag || listed.count(e.tag) || !WindowRegistry().Has(e.tag) || e.tag == 6040)
            continue;
        if (!main->ClickMenuItem(e.tag))
            continue;
        if (QWidget *window = WindowRegistry().Window(e.tag)) {
            EXPECT_TRUE(Marked(window).empty()) << e.tag;
            Close(window);
        }
    }
}

TEST_F(UnitChangingWindows, ALevelChangeReachesTheOpenWindows)
{
    SystemData->UserLevel_ = LEVEL_MONITOR_ONLY;
    ASSERT_TRUE(main->ClickMenuItem(6012));
    ASSERT_FALSE(CComm.isNull());
    QPushButton *ok = CComm->BitBtn3_;
    EXPECT_TRUE(ok->isHidden());
    ApplyOperationAuthorityEverywhere();
    QAction *reset = main->MenuAction(4030);
    EXPECT_FALSE(reset->isEnabled());

    // Raised through the authority window with the initial password: the open window shows OK.
    ASSERT_TRUE(main->ClickMenuItem(6040));
    ASSERT_FALSE(CPass.isNull());
    CPass->Usr1_->click();
    CPass->Pas_->setText(QStringLiteral("0"));
    CPass->BitBtnClick(1);
    ASSERT_TRUE(IsAllOperationsMode());
    EXPECT_FALSE(ok->isHidden());
    EXPECT_TRUE(reset->isEnabled());

    // And back: hidden again at once.
    CPass->Usr0_->click();
    CPass->BitBtnClick(1);
    EXPECT_FALSE(IsAllOperationsMode());
    EXPECT_TRUE(ok->isHidden());
    EXPECT_FALSE(reset->isEnabled());
}

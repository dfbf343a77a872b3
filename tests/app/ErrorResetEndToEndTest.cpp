// The main window's Error reset on emulated units: after Yes to message 61 the error reset
// request goes to every unit at once, three times, and an alarmed unit is clear.
#include "DemoFolder.h"
#include "IniFile.h"
#include "LoopbackNet.h"
#include "Msge.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "PumpUntil.h"
#include "ReceivePasses.h"
#include "SettingsRecords.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "UnitFrame.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {
// Answers Yes to every question and counts them.
struct TYesBox : IMessageBox {
    int questions = 0;
    int Show(const QString &, const QString &, int flags) override
    {
        const int buttons = flags & MessageBoxFlags::ButtonMask;
        if (buttons == MessageBoxFlags::YesNo || buttons == MessageBoxFlags::YesNoCancel) {
            ++questions;
            return MessageBoxResult::Yes;
        }
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

// The error reset requests (C000017 = 2) the all-units socket took.
int ResetWritesToAll(const unitemu::UnitEmulator &emu)
{
    int n = 0;
    for (const auto &e : emu.FrameLog()) {
        unitemu::Request r;
        if (e.outgoing || e.unit != 0
            || unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) != unitemu::FrameStatus::Ok)
            continue;
        if (r.write && r.device == 'C' && r.address == 17 && r.count == 1 && r.Word(0) == 2)
            ++n;
    }
    return n;
}
}

TEST(ErrorResetEndToEnd, YesSendsTheResetToAllUnitsThreeTimesAndTheAlarmClears)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1, 2};
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    emu.Unit(2).SetAlarm(5);
    ASSERT_EQ(emu.Unit(2).Error(), 5);

    // Error reset writes to every unit: offered in "All operations".
    ASSERT_TRUE(TIniFile(MainSettingsFile()).WriteInteger(QStringLiteral("System"), QStringLiteral("UserLevel"), 1));
    WindowRegistry().Clear();
    RegisterWindows(WindowRegistry());
    TYesBox box;
    {
        TProgramHost host;
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        MessageBoxSeam::Set(&box);
        emu.ClearFrameLog();
        ASSERT_TRUE(main.MenuAction(4030)->isEnabled());
        EXPECT_TRUE(main.ClickMenuItem(4030));
        EXPECT_EQ(box.questions, 1);
        EXPECT_TRUE(PumpUntil([&] { return ResetWritesToAll(emu) >= 3; }));
        EXPECT_EQ(ResetWritesToAll(emu), 3);
        EXPECT_EQ(emu.Unit(2).Error(), 0);
        MessageBoxSeam::Set(nullptr);
    }
    WindowRegistry().Clear();
    ProgramFolder::SetProgramBaseName(QString());
}

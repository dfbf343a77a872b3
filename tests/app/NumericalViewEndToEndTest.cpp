// The live numerical view and the receive settings window in the whole program, against the
// in-process emulator: the start display opens "Numerical" and the collection fills it; "Filter"
// OK while collecting stops the threads before any record changes, skips what the units stored
// meanwhile, and the next results follow the new settings.
#include "DemoFolder.h"
#include "LoopbackNet.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "PumpUntil.h"
#include "ReceivePasses.h"
#include "ReceiveThread.h"
#include "ResultHistory.h"
#include "ResultTableView.h"
#include "ResultsHost.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCNume.h"
#include "VMKMasterCRese.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Restore {
    ~Restore()
    {
        WindowRegistry().Clear();
        ProgramFolder::SetProgramBaseName(QString());
    }
};

unitemu::PressSpec Press(bool ng)
{
    unitemu::PressSpec p;
    p.samples = 20;
    if (ng) {
        p.judgeFlags = unitemu::kJudgeNg;
        p.judgeCode = 0x00000002;
    }
    return p;
}

// The indices the history holds for a unit, newest first.
QList<int> Collected(const TProgramHost &host, int unit)
{
    QList<int> indices;
    for (const VMKNUME &n : host.History()->ResultHistory)
        if (n.Spindle == unit)
            indices << n.Index;
    return indices;
}
}

TEST(NumericalViewEndToEnd, StartDisplayOpensItAndCollectionFillsIt)
{
    Restore restore;
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1, 2, 3};
    o.spindleWaitingInterval = 1;
    o.numericalAtStart = true;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    WindowRegistry().Clear();
    RegisterWindows(WindowRegistry());
    TProgramHost host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_FALSE(CNume.isNull());
        EXPECT_TRUE(CNume->isVisible());
        TResultTableModel *model = CNume->StringGrid_->Model();
        EXPECT_EQ(model->rowCount(), 1);                 // nothing collected yet

        unitemu::PressSpec p = Press(false);
        p.workPos = "POS2";
        emu.Unit(2).Press(p);
        p = Press(true);
        p.workPos = "POS3";
        emu.Unit(3).Press(p);
        ASSERT_TRUE(PumpUntil([&] { return model->rowCount() == 2 && model->Result(1); }));
        // Newest first; the NG result shows its failed load.
        const int ngRow = model->Result(0)->Spindle == 3 ? 0 : 1;
        EXPECT_TRUE(model->IsNgCell(ngRow, 8));
        EXPECT_TRUE(model->IsNgCell(ngRow, 16));
        EXPECT_FALSE(model->IsNgCell(1 - ngRow, 8));

        // The names the demo gave the work positions place each unit's results.
        CNume->DisplayType_->setCurrentIndex(DISPLAY_WORK_POSITION);
        CNume->ComboBoxChange();
        EXPECT_EQ(model->CellText(1, 3), QStringLiteral("POS2"));
        ASSERT_NE(model->Result(1), nullptr);
        EXPECT_EQ(model->Result(1)->Spindle, 2);
        ASSERT_NE(model->Result(2), nullptr);
        EXPECT_EQ(model->Result(2)->Spindle, 3);
        EXPECT_EQ(model->Result(0), nullptr);

        // Closed, the view is left alone by the collection.
        CNume->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(CNume.isNull());
        emu.Unit(1).Press(Press(false));
        ASSERT_TRUE(PumpUntil([&] { return Collected(host, 1).size() == 1; }));
        main.close();
    }
    emu.Stop();
}

namespace {
// The program's steps, watched: what the threads and records were at each step, and pressings
// made while the threads stood still.
struct WatchedSteps : IResultsHost, IReceiveSettingSteps {
    IResultsHost &real;
    TProgramHost &host;
    std::function<void()> whileStopped;
    QStringList log;
    TReceiveSettingTable before;

    WatchedSteps(IResultsHost &r, TProgramHost &h) : real(r), host(h) {}
    const TResultHistory &ResultHistory() override { return real.ResultHistory(); }
    TReceiveSettingTable ReceiveSettings() override { return real.ReceiveSettings(); }
    IReceiveSettingSteps &ReceiveSettingSteps() override { return *this; }

    bool AnyThreadActive() const
    {
        for (int line = 0; line < 4; ++line)
            if (host.Thread(line)->IsActive())
                return true;
        return false;
    }
    bool RecordsUnchanged() const { return std::memcmp(&host.Receive(), &before, sizeof before) == 0; }

    bool Collecting() override { return real.ReceiveSettingSteps().Collecting(); }
    void StopThreads() override
    {
        before = host.Receive();
        real.ReceiveSettingSteps().StopThreads();
        log << QStringLiteral("stop active=%1 unchanged=%2").arg(AnyThreadActive()).arg(RecordsUnchanged());
        if (whileStopped)
            whileStopped();
    }
    bool ReplaceRecords(const TReceiveSettingTable &r) override
    {
        const bool ok = real.ReceiveSettingSteps().ReplaceRecords(r);
        log << QStringLiteral("replace active=%1 ok=%2").arg(AnyThreadActive()).arg(ok);
        return ok;
    }
    bool SaveRecords() override { return (log << "save", real.ReceiveSettingSteps().SaveRecords()); }
    bool SkipPendingResults() override { return (log << "skip", real.ReceiveSettingSteps().SkipPendingResults()); }
    void StartThreads() override
    {
        real.ReceiveSettingSteps().StartThreads();
        log << QStringLiteral("start active=%1").arg(AnyThreadActive());
    }
};
}

TEST(ReceiveSettingEndToEnd, OkWhileCollectingStopsSkipsAndResumes)
{
    Restore restore;
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1, 2};
    o.spindleWaitingInterval = 1;
    o.collectAtStart = false;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;

    TProgramHost host;
    host.CreateGlobalObjects();
    ASSERT_TRUE(host.OpenSockets());
    host.StartCollection();
    ASSERT_TRUE(WaitForUnitStarts(host));
    TCollectionTick tick(SystemClock());
    auto collectUntil = [&](const std::function<bool()> &done) {
        return PumpUntil([&] {
            tick.Tick(host, true);
            host.ShowStored();
            return done();
        });
    };
    const int first = emu.Unit(1).Press(Press(false));
    ASSERT_TRUE(collectUntil([&] { return Collected(host, 1).size() == 1; }));

    // Unit 3 presses three times before it is enabled; unit 1 three times while the threads stand.
    QList<int> unit3, unit1;
    for (int i = 0; i < 3; ++i)
        unit3 << emu.Unit(3).Press(Press(false));
    ASSERT_NE(ResultsHost(), nullptr);
    WatchedSteps watched(*ResultsHost(), host);
    watched.whileStopped = [&] {
        for (int i = 0; i < 3; ++i)
            unit1 << emu.Unit(1).Press(Press(true));
    };
    SetResultsHost(&watched);

    // In the window: unit 1 numerical NG only, no wave; unit 2 off; unit 3 numerical and wave.
    auto *w = new TCRese(nullptr);
    w->show();
    QApplication::processEvents();
    for (int click = 0; click < 2; ++click) {
        w->StringGridMouseUp(Qt::LeftButton, 2, 1);     // judge ALL -> OK -> NG
        w->StringGridMouseUp(Qt::LeftButton, 3, 1);     // wave 2 -> 4 -> No
        w->StringGridMouseUp(Qt::LeftButton, 3, 2);     // unit 2's wave off the same way
    }
    w->StringGridMouseUp(Qt::LeftButton, 1, 2);         // unit 2's numerical off
    w->StringGridMouseUp(Qt::LeftButton, 1, 3);         // unit 3 numerical on
    w->StringGridMouseUp(Qt::LeftButton, 3, 3);         // and its wave with two channels
    w->BitBtn1_->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetResultsHost(&watched.real);
    EXPECT_TRUE(CRese.isNull());

    EXPECT_EQ(watched.log, (QStringList {"stop active=0 unchanged=1", "replace active=0 ok=1", "save", "skip",
                                         "start active=1"}));
    EXPECT_TRUE(host.UnitEnabled(1));
    EXPECT_FALSE(host.UnitEnabled(2));
    EXPECT_TRUE(host.UnitEnabled(3));
    EXPECT_EQ(host.Receive().Records[0].NumeJudge, 2);
    TReceiveSettingTable saved;
    ASSERT_TRUE(saved.Load(TReceiveSettingTable::FileName()));
    EXPECT_EQ(std::memcmp(&saved, &host.Receive(), sizeof saved), 0);

    // After the OK (the threads skip unit 3's older results at their first visit of it): unit 1
    // collects NG results only, unit 2 nothing, unit 3 with its wave.
    ASSERT_TRUE(WaitForUnitStarts(host));
    const int okAfter = emu.Unit(1).Press(Press(false));
    const int ngAfter = emu.Unit(1).Press(Press(true));
    emu.Unit(2).Press(Press(false));
    const int unit3After = emu.Unit(3).Press(Press(false));
    ASSERT_TRUE(collectUntil([&] { return Collected(host, 1).contains(ngAfter) && Collected(host, 3).contains(unit3After); }));
    Pump(500);
    tick.Tick(host, true);
    host.ShowStored();
    // Of what was stored while the threads stood, only each unit's newest was collected.
    EXPECT_EQ(Collected(host, 1), (QList<int> {ngAfter, unit1.last(), first}));
    EXPECT_EQ(Collected(host, 3), (QList<int> {unit3After, unit3.last()}));
    EXPECT_TRUE(Collected(host, 2).isEmpty());
    EXPECT_FALSE(Collected(host, 1).contains(okAfter));
    EXPECT_EQ(host.DroppedCount(), 0);
    EXPECT_GT(host.History()->WaveHistory[2][0].SampleCount, 1);     // unit 3's wave
    host.StopCollection();
    host.DestroyGlobalObjects();
    emu.Stop();
}

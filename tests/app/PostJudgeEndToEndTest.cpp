// A unit's post-judge requests answered by the program: the receive threads' adapter on its own,
// then the whole program with an emulated unit on a loopback network of its own.
#include "DBModule.h"
#include "DemoFolder.h"
#include "FakeClock.h"
#include "LoopbackNet.h"
#include "PostJudge.h"
#include "PostJudgeAdapter.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiles.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ReceivePasses.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Register(int number, const QString &path)
{
    const TPostJudge engine;
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    engine.LoadSaveRegistration(*list, 0);
    ASSERT_TRUE(TPostJudge::SetRegisteredPath(*list, number, path));
    ASSERT_TRUE(engine.LoadSaveRegistration(*list, 1));
}

TEST(PostJudgeAdapter, JudgesWithTheFileRegisteredNowAndAnswersMinusOneWithoutOne)
{
    TempProgramFolder folder;
    ASSERT_TRUE(TPostJudgeFiles::CreateFolder());
    auto record = std::make_unique<STPOSTJUDGEFILE>();
    MakeDemoPostJudgeFile(*record);
    const QString demo = TPostJudgeFiles::Folder() + QStringLiteral("/demo.dpj");
    ASSERT_TRUE(TPostJudgeFiles::WriteFile(demo, *record));
    Register(7, demo);

    auto ok = std::make_unique<VMKWAVE>();
    auto heavy = std::make_unique<VMKWAVE>();
    MakeDemoPressing(*ok);
    MakeDemoPressing(*heavy, 20.0);
    TPostJudgeAdapter adapter;
    IPostJudgeEngine &engine = adapter;
    EXPECT_EQ(engine.Judge(7, *ok), 0);
    EXPECT_EQ(engine.Judge(7, *heavy), PJ_NG_FRAME1);
    EXPECT_EQ(engine.Judge(8, *ok), -1) << "nothing registered";
    EXPECT_EQ(engine.Judge(0, *ok), -1);
    EXPECT_EQ(engine.Judge(256, *ok), -1);
    // Registered elsewhere since: the next request reads the list again; gone: -1, not the last file.
    Register(7, TPostJudgeFiles::Folder() + QStringLiteral("/gone.dpj"));
    EXPECT_EQ(engine.Judge(7, *heavy), -1);
    Register(7, demo);
    EXPECT_EQ(engine.Judge(7, *heavy), PJ_NG_FRAME1);
}

// The stored rows of the demo folder's day files, in RecNo order.
std::vector<VMKNUME> StoredRows(const QString &dataFolder)
{
    std::vector<VMKNUME> rows;
    TDBModule db;
    for (const QString &f : QDir(dataFolder).entryList({QStringLiteral("*-SP.db")}, QDir::Files)) {
        bool more = db.OpenQuery(dataFolder + f, TSqlStatement(QStringLiteral("order by RecNo")));
        while (more) {
            VMKNUME n {};
            if (db.ReadNumerical(n))
                rows.push_back(n);
            more = db.NextRecord();
        }
        db.CloseQuery();
    }
    return rows;
}

std::vector<VMKNUME> WaitForRows(const QString &dataFolder, size_t count)
{
    QElapsedTimer limit;
    limit.start();
    std::vector<VMKNUME> rows = StoredRows(dataFolder);
    while (rows.size() < count && limit.elapsed() < 20000) {
        Pump(100);
        rows = StoredRows(dataFolder);
    }
    return rows;
}

TEST(PostJudgeEndToEnd, UnitRequestsAreJudgedWithTheRegisteredFileAndStored)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {1};
    o.spindleWaitingInterval = 1;
    o.postJudge = 7;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    ASSERT_TRUE(QFileInfo::exists(DemoPostJudgeFile()));

    // The unit's clock is the test's: its wait for an answer ends only when the test says so.
    FakeClock unitClock;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1};
    cfg.clock = &unitClock;
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    unitemu::EmulatedUnit &unit = emu.Unit(1);
    const QString data = folder.File(QStringLiteral("Data/"));

    WindowRegistry().Clear();
    TProgramHost host;
    {
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(main.IsChecked(6011));
        ASSERT_TRUE(host.PostjudgeUse()) << "switched on by the demo folder";

        struct Step { const char *name; int pj; double load; int16_t result; };
        const Step steps[] = {
            {"pj=7", 7, DEMO_PEAK_LOAD, 0},
            {"pj=7 load=20", 7, 20.0, PJ_NG_FRAME1},
            {"pj=8, not registered", 8, DEMO_PEAK_LOAD, -1},
        };
        size_t expected = 0;
        for (const Step &s : steps) {
            unitemu::PressSpec press;
            press.postJudge = s.pj;
            press.peakLoad = s.load;
            unit.Press(press);
            const std::vector<VMKNUME> rows = WaitForRows(data, ++expected);
            ASSERT_EQ(rows.size(), expected) << s.name;
            EXPECT_EQ(rows.back().PJ_No, s.pj) << s.name;
            EXPECT_EQ(rows.back().PJ_Result, s.result) << s.name;
        }

        // Post-judgement off: the request stays unanswered until the unit gives up and stores -2.
        host.SetPostjudgeUse(false);
        // A poll that began before the switch still answers; the press waits for two passes of
        // every running thread, so none began before it.
        ASSERT_TRUE(WaitForPasses(host, 2));
        unitemu::PressSpec press;
        press.postJudge = 7;
        unit.Press(press);
        Pump(500);
        EXPECT_TRUE(unit.PostJudgePending());
        EXPECT_EQ(StoredRows(data).size(), expected);
        unitClock.Advance(3000);
        emu.Tick();
        EXPECT_FALSE(unit.PostJudgePending());
        const std::vector<VMKNUME> rows = WaitForRows(data, ++expected);
        ASSERT_EQ(rows.size(), expected);
        EXPECT_EQ(rows.back().PJ_No, 7);
        EXPECT_EQ(rows.back().PJ_Result, -2);
        EXPECT_EQ(unit.Stats().postJudgeAnswers, 3u);
        EXPECT_EQ(unit.Stats().postJudgeTimeouts, 1u);
        main.close();
    }
    emu.Stop();
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

} // namespace

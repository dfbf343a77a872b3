// The program host on a test folder, without units: what it keeps and what it writes back.
#include "DemoFolder.h"
#include "FolderSetting.h"
#include "LoopbackNet.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "SystemData.h"
#include "TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {
struct HostFixture : ::testing::Test {
    LoopbackNet net;
    TempProgramFolder folder;
    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        TDemoFolderOptions o;
        o.net = QString::fromStdString(net.Net());
        ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));
    }
    void TearDown() override { ProgramFolder::SetProgramBaseName(QString()); }
};
}

TEST_F(HostFixture, FallbackDataFolderIsNotWrittenBack)
{
    {
        TProgramHost host;
        host.CreateGlobalObjects();
        const QString configured = host.DataFolder();
        EXPECT_EQ(configured, folder.File("Data/"));
        host.UseDataFolderForThisRun(folder.File("Elsewhere/"));
        EXPECT_EQ(host.DataFolder(), folder.File("Elsewhere/"));
        host.DestroyGlobalObjects();
    }
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    EXPECT_EQ(f.DataSave, folder.File("Data/"));
}

// The user chose a new data folder during a run that started on the fallback: that choice stays.
TEST_F(HostFixture, DataFolderChosenAfterTheFallbackIsKept)
{
    {
        TProgramHost host;
        host.CreateGlobalObjects();
        host.UseDataFolderForThisRun(folder.File("Elsewhere/"));
        SystemData->Folder_.DataSave = folder.File("Chosen/");      // as the folder window does
        host.DestroyGlobalObjects();
    }
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    EXPECT_EQ(f.DataSave, folder.File("Chosen/"));
}

TEST_F(HostFixture, ProductionDateChoosesTheDayFile)
{
    // Day change at 06:00: a result collected at 05:59 belongs to the day before.
    FFOLDER f;
    ReadWriteFolderFile(f, 0);
    f.FileUpdateCheck = 1;
    f.FileUpdateTime = 6;
    ReadWriteFolderFile(f, 1);
    TProgramHost host;
    host.CreateGlobalObjects();
    VMKNUME nume {};
    nume.Spindle = 1;
    EXPECT_EQ(host.DayDatabaseName(QDateTime(QDate(2026, 12, 18), QTime(5, 59)), nume),
              folder.File("Data/2026-12-17-SP.db"));
    EXPECT_EQ(host.DayDatabaseName(QDateTime(QDate(2026, 12, 18), QTime(7, 0)), nume),
              folder.File("Data/2026-12-18-SP.db"));
    EXPECT_TRUE(host.UnitEnabled(3));
    EXPECT_FALSE(host.UnitEnabled(9));
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(host.ReadLanAddress(&a, &b, &c, &d));
    EXPECT_EQ(QString("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d), QString::fromStdString(net.Unit(999)));
}

#include "../shell/FakeMainHost.h"
#include "Program.h"
#include "VMKMasterMain.h"

TEST(ProgramEntry, FailedStartUpGivesExitCode1)
{
    TempProgramFolder folder;
    FakeMainHost host;
    host.throwOnCreate = true;
    QStringList shown;
    auto old = TMain::ShowException;
    TMain::ShowException = [&shown](const QString &t) { shown << t; };
    std::unique_ptr<TMain> main;
    EXPECT_EQ(CreateMainWindow(host, main), 1);
    EXPECT_EQ(main, nullptr);
    EXPECT_EQ(shown, QStringList{"settings file unreadable"});
    EXPECT_EQ(host.calls.last(), QStringLiteral("destroy"));   // what was made is freed

    FakeMainHost good;
    EXPECT_EQ(CreateMainWindow(good, main), 0);
    EXPECT_NE(main, nullptr);
    main.reset();
    TMain::ShowException = old;
}

TEST(ProgramEntry, AnExceptionFromAHandlerIsShownAndTheLoopGoesOn)
{
    QStringList shown;
    auto old = TMain::ShowException;
    TMain::ShowException = [&shown](const QString &t) { shown << t; };
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw std::runtime_error("grid index out of range"); }));
    EXPECT_FALSE(DeliverGuarded([]() -> bool { throw 42; }));
    EXPECT_TRUE(DeliverGuarded([] { return true; }));
    EXPECT_EQ(shown, (QStringList{"grid index out of range", "Unknown error."}));
    TMain::ShowException = old;
}

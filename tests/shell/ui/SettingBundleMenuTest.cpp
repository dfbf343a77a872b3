// File > Setting files > Setting read and Setting write from the main window, with the dialogs
// answered through the host, and the dialogs themselves.
#include "FakeClock.h"
#include "FakeMainHost.h"
#include "SettingBundle.h"
#include "SettingFileDialog.h"
#include "OperationAuthority.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

struct NoData : ISettingBundleData {
    char names[kUnitCount][16] {};
    // Shows whether an import got as far as the receive records: 1 after a good read, 0 after a
    // failed one.
    int replaced = 0;
    void ReadWorkPositionNames(char out[kUnitCount][16]) override { std::memcpy(out, names, sizeof names); }
    void WriteWorkPositionNames(const char in[kUnitCount][16]) override { std::memcpy(names, in, sizeof names); }
    void ReadReceiveRecords(STRECEIVESETTING out[kReceiveUnitCount]) override
    {
        // The array parameter is really a pointer, so sizeof out would clear only a few bytes; the
        // size is built from the record count instead.
        std::memset(static_cast<void *>(out), 0, sizeof(STRECEIVESETTING) * kReceiveUnitCount);
    }
    bool ReplaceReceiveRecords(const STRECEIVESETTING *) override { return ++replaced > 0; }
};

// The program host's bundle calls over the test's program folder; the dialog answers with chosen.
struct BundleHost : FakeMainHost {
    QString folder;
    // Empty until a test sets it, which the menu takes as a cancelled dialog.
    QString chosen;
    NoData data;
    bool CanReadWriteSettingBundle() override { return true; }
    QString ChooseSettingFile(QWidget *, bool save) override
    {
        calls << (save ? QStringLiteral("save dialog") : QStringLiteral("open dialog"));
        return chosen;
    }
    // Logs the call first and then runs the real TSettingBundle on the test's folder, so the tests
    // see both the order of the calls and the files themselves. Mode 1 writes a bundle, mode 0
    // reads one in.
    bool ReadWriteSettingBundle(const QString &path, int mode) override
    {
        calls << QStringLiteral("bundle %1").arg(mode);
        return TSettingBundle::ReadWrite(path, mode, folder, data);
    }
};

struct MenuFixture : ::testing::Test {
    TempProgramFolder folder;
    BundleHost host;
    FakeClock clock;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<TMain> main;
    QString bundle;

    void SetUp() override
    {
        WindowRegistry().Clear();
        host.folder = folder.Path();
        host.dataFolder = folder.Path() + QStringLiteral("/Data/");
        bundle = folder.File("carried.dss");
        // Reading a bundle in is offered in "All operations" only.
        sd = std::make_unique<TSystemData>();
        sd->UserLevel_ = LEVEL_ALL_OPERATIONS;
        SystemData = sd.get();
        main = std::make_unique<TMain>(host, clock);
        main->show();
        main->FormIdle();
        // Building and showing the window may already have logged something. From here on the
        // tests compare whole lists, so both start empty.
        host.messages.clear();
        host.calls.clear();
        // Gives the bundle a wave file of full size to carry; the write and read test removes it
        // and expects it back.
        const QByteArray wave(kWaveSettingSize, '\x21');
        ASSERT_TRUE(TSystemData::WriteWholeFile(folder.File("WaveSetting.ddt"), wave.constData(), wave.size()));
    }
    void TearDown() override
    {
        // The main window goes first, while the settings it reaches through SystemData still
        // exist. The global is cleared before sd frees the object, so it never points at freed
        // memory.
        main.reset();
        SystemData = nullptr;
        sd.reset();
        WindowRegistry().Clear();
    }
    QMdiSubWindow *OpenChild()
    {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("CSomething"));
        QMdiSubWindow *sub = main->MdiArea()->addSubWindow(w);
        sub->show();
        return sub;
    }
    // Looks for the two kinds of entry instead of an empty list, because other host calls may be
    // logged as well.
    bool DialogOrBundleCalled() const
    {
        for (const QString &c : host.calls)
            if (c.contains(QStringLiteral("dialog")) || c.startsWith(QStringLiteral("bundle")))
                return true;
        return false;
    }
};

} // namespace

TEST_F(MenuFixture, EnabledThroughTheHost)
{
    EXPECT_TRUE(main->MenuAction(1051)->isEnabled());
    EXPECT_TRUE(main->MenuAction(1052)->isEnabled());
}

TEST_F(MenuFixture, NoToTheQuestionChangesNothing)
{
    host.answerYes = false;
    // With a name ready, a menu that ignored the answer No would really write the file and fail
    // the last check.
    host.chosen = bundle;
    OpenChild();
    for (int tag : {1051, 1052})
        ASSERT_TRUE(main->ClickMenuItem(tag));
    EXPECT_EQ(host.messages, (QList<int>{157, 157}));
    EXPECT_FALSE(DialogOrBundleCalled()) << qPrintable(host.calls.join(','));
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);      // no window was closed
    EXPECT_FALSE(QFile::exists(bundle));
}

TEST_F(MenuFixture, ACancelledDialogChangesNothing)
{
    OpenChild();
    ASSERT_TRUE(main->ClickMenuItem(1052));
    EXPECT_EQ(host.messages, QList<int>{157});
    EXPECT_EQ(host.calls, QStringList{"save dialog"});
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());    // All close ran before the dialog
    EXPECT_FALSE(QFile::exists(bundle));
}

TEST_F(MenuFixture, WriteThenReadThroughTheMenu)
{
    host.chosen = bundle;
    SetFieldText(host.data.names[4], QStringLiteral("Station 5"));
    ASSERT_TRUE(main->ClickMenuItem(1052));
    EXPECT_EQ(host.calls, (QStringList{"save dialog", "bundle 1"}));
    EXPECT_EQ(QFileInfo(bundle).size(), 181484);

    // Both the names and the wave file are wiped, so what the checks below find can only have come
    // out of the bundle.
    std::memset(host.data.names, 0, sizeof host.data.names);
    ASSERT_TRUE(QFile::remove(folder.File("WaveSetting.ddt")));
    ASSERT_TRUE(main->ClickMenuItem(1051));
    // The first two entries belong to the write above.
    EXPECT_EQ(host.calls.mid(2), (QStringList{"open dialog", "bundle 0"}));
    EXPECT_EQ(host.messages, (QList<int>{157, 157}));
    EXPECT_EQ(FieldText(host.data.names[4]), QStringLiteral("Station 5"));
    EXPECT_EQ(QFileInfo(folder.File("WaveSetting.ddt")).size(), kWaveSettingSize);
    EXPECT_EQ(host.data.replaced, 1);
}

TEST_F(MenuFixture, AFailedImportShowsWarning9)
{
    host.chosen = bundle;
    ASSERT_TRUE(main->ClickMenuItem(1052));
    // A folder now has the name of a file the import has to write, so that write fails. The bundle
    // must be made before this, while the name is still free.
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("ZoneSetting.ddt")));
    ASSERT_TRUE(main->ClickMenuItem(1051));
    EXPECT_EQ(host.messages, (QList<int>{157, 157, 9}));
    // The failure comes before the receive records are replaced, so they keep their old contents.
    EXPECT_EQ(host.data.replaced, 0);
}

TEST(SettingFileDialog, OpenAndSaveAsTheBundleAsksThem)
{
    QTemporaryDir dir;
    for (bool save : {false, true}) {
        // The dialog has no parent, so the test has to free it.
        std::unique_ptr<QFileDialog> d(MakeSettingFileDialog(nullptr, save, dir.path()));
        EXPECT_EQ(d->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_EQ(d->fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(d->defaultSuffix(), QStringLiteral("dss"));
        EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("Form configuration file(*.dss)")});
        // Compared as QDir, so two spellings of the same folder count as equal.
        EXPECT_EQ(QDir(d->directory()), QDir(dir.path()));
    }
}

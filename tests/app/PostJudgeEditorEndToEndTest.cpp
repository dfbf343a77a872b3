// A post-judge file built in the editor from stored pressings and registered through its list,
// then asked for by an emulated unit while the program runs on a loopback network of its own.
#include "DemoFolder.h"
#include "LoopbackNet.h"
#include "PostJudge.h"
#include "PostJudgeEdit.h"
#include "PostJudgeFiles.h"
#include "ProgramFolder.h"
#include "ProgramHost.h"
#include "ReceivePasses.h"
#include "StoredWaves.h"
#include "TempFolder.h"
#include "UnitEmulator.h"
#include "VMKMasterCPostJudge.h"
#include "VMKMasterCPostJudgeJf.h"
#include "VMKMasterCPostJudgeRl.h"
#include "VMKMasterCPostJudgeUs.h"
#include "VMKMasterCPostJudgeZe.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Keeps the Qt event loop turning for at least the given milliseconds. It stands in for a sleep
// because the windows live on this thread and get their events only while it processes them.
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Gives the first matching day file by name, or an empty string when none exists yet. The folder
// and file name are joined without a separator, so the folder must end in a slash, as "Data/"
// does.
QString DayFile(const QString &dataFolder)
{
    const QStringList files = QDir(dataFolder).entryList({QStringLiteral("*-SP.db")}, QDir::Files);
    return files.isEmpty() ? QString() : dataFolder + files.first();
}

// The stored results with their waves, in RecNo order.
std::vector<std::shared_ptr<VMKWAVE>> StoredWaves(const QString &dataFolder)
{
    std::vector<std::shared_ptr<VMKWAVE>> waves;
    const QString day = DayFile(dataFolder);
    // Before the first result is stored there is no day file; the list then stays empty, which
    // lets WaitForWaves poll from the start.
    if (!day.isEmpty())
        ForEachStoredWave(day, 0, [&](const VMKWAVE &w) { waves.push_back(std::make_shared<VMKWAVE>(w)); });
    return waves;
}

// Reads the whole day file again about every 100 ms until it holds the wanted number of waves or
// 30 s have passed. On a timeout it returns what is there, so callers must check the size
// themselves.
std::vector<std::shared_ptr<VMKWAVE>> WaitForWaves(const QString &dataFolder, size_t count)
{
    QElapsedTimer limit;
    limit.start();
    auto waves = StoredWaves(dataFolder);
    while (waves.size() < count && limit.elapsed() < 30000) {
        Pump(100);
        waves = StoredWaves(dataFolder);
    }
    return waves;
}

// The registration list driven as a user would: select the number, press the button.
int UseRegistList(int select, int tag, int *number, QString *path)
{
    TCPostJudgeRl *rl = TCPostJudgeRl::CreateForFile(number, nullptr, path);
    rl->show();
    QApplication::processEvents();
    rl->SelectNumber(select);
    rl->BitBtnClick(tag);
    // A list still visible after the button was not closed by it and counts as 0. The result is
    // read before button 5 closes the list, so that closing cannot pass for the outcome.
    const int result = rl->isVisible() ? 0 : rl->result();
    if (rl->isVisible())
        rl->BitBtnClick(5);
    QApplication::processEvents();
    return result;
}

} // namespace

TEST(PostJudgeEditorEndToEnd, AFileBuiltFromStoredPressingsAnswersTheUnit)
{
    LoopbackNet net;
    TempProgramFolder folder;
    ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
    TDemoFolderOptions o;
    o.net = QString::fromStdString(net.Net());
    o.units = {3};
    o.spindleWaitingInterval = 1;
    ASSERT_TRUE(WriteDemoFolder(folder.Path(), o));

    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {3};
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    unitemu::EmulatedUnit &unit = emu.Unit(3);
    const QString data = folder.File(QStringLiteral("Data/"));

    WindowRegistry().Clear();
    TProgramHost host;
    {
        // The inner block destroys the main window while the host, declared outside it, and the
        // emulated unit still exist.
        TMain main(host);
        main.show();
        main.FormIdle();
        ASSERT_TRUE(WaitForUnitStarts(host));
        ASSERT_TRUE(host.PostjudgeUse());

        // Three trusted pressings stored without post-judgement.
        size_t stored = 0;
        // Each pressing must be in the day file before the next is sent: the count is raised
        // first, so the waits are for 1, 2 and 3 waves.
        for (double load : {12.0, 12.34, 12.6}) {
            unitemu::PressSpec press;
            press.peakLoad = load;
            unit.Press(press);
            ASSERT_EQ(WaitForWaves(data, ++stored).size(), stored);
        }

        // The editor: the three as reference waves, frame 1 around the peak, a zone, both used.
        TCPostJudge *w = TCPostJudge::Create(nullptr);
        w->show();
        QApplication::processEvents();
        const QString day = DayFile(data);
        // Takes the place of the wave picker and fills the list straight from the day file. The
        // path is captured by value, and the pick counts as accepted only with exactly three
        // waves.
        PostJudgeWavePickerSeam() = [day](QWidget *, STREFERENCEWAVELIST &list) {
            // Count has to be zero before the loop, which uses it both as the limit check and as
            // the next free index.
            std::memset(static_cast<void *>(&list), 0, sizeof list);
            ForEachStoredWave(day, 3, [&](const VMKWAVE &wave) {
                if (list.Count < REFERENCE_WAVE_MAX)
                    list.Wave[list.Count++].Wave = wave;
            });
            return list.Count == 3;
        };
        w->BitBtnClick(11);
        ASSERT_EQ(w->Record().Reference.Count, 3);

        w->BitBtnClick(1);
        ASSERT_TRUE(CPostJudgeJf);
        // One entry is consumed per edit click, in tag order: tag 0 gets 14 and tag 3 gets 47.
        // There must be as many entries as keypad requests, since takeFirst needs a list that is
        // not empty.
        QStringList typed {QStringLiteral("14"), QStringLiteral("11"), QStringLiteral("44"), QStringLiteral("47")};
        PostJudgeKeypadSeam() = [&](QWidget *, const STKEYRANGE &, const QString &) { return typed.takeFirst(); };
        for (int tag = 0; tag < 4; ++tag)
            CPostJudgeJf->EditClick(tag);
        ASSERT_EQ(w->Record().Frame[0].Defined, 1);

        w->BitBtnClick(3);
        QApplication::processEvents();
        ASSERT_TRUE(CPostJudgeZe);
        CPostJudgeZe->Poi_->setCurrentIndex(CPostJudgeZe->Poi_->findText(QStringLiteral("20")));
        CPostJudgeZe->ComboBoxChange();
        // The keypad seam holds this list by reference, so refilling it is enough to feed the zone
        // window's four edits.
        typed = {QStringLiteral("0.5"), QStringLiteral("0.5"), QStringLiteral("40"), QStringLiteral("5")};
        for (int tag = 0; tag < 4; ++tag)
            CPostJudgeZe->EditClick(tag);
        ASSERT_EQ(w->Record().Zone.Lower.Count, 20);

        auto *us = TCPostJudgeUs::CreateForUse(w->Record().Use, w);
        us->CheckBox_Frame_[0]->setChecked(true);
        us->ComboBox_Mode_[0]->setCurrentIndex(PJ_FRAME_PEAK);
        us->CheckBox_Zone_->setChecked(true);
        us->BitBtnClick(1);

        // Saved, then registered under 7 and 9 through the list.
        const QString file = TPostJudgeFiles::Folder() + QStringLiteral("/line3.dpj");
        PostJudgeFileDialogSeam() = [file](QWidget *, bool, const QString &) { return file; };
        w->BitBtnClick(9);
        ASSERT_EQ(w->FilePath(), file);
        int select = 7;
        // The number is captured by reference: changing select to 9 later makes the same seam
        // register the file a second time, under the other number.
        PostJudgeRegistSeam() = [&select](QWidget *, int *number, QString *path) {
            return UseRegistList(select, 2, number, path);
        };
        w->BitBtnClick(10);
        EXPECT_EQ(w->Panel_PostJudgeNumber_->text(), QStringLiteral("7"));
        select = 9;
        w->BitBtnClick(10);
        EXPECT_EQ(w->Panel_PostJudgeNumber_->text(), QStringLiteral("9"));
        // A copy taken now, so the expected judgements below do not depend on the editor window.
        auto record = std::make_unique<STPOSTJUDGEFILE>(w->Record());

        // The unit asks: the stored answer is what the editor's judgement gives for that wave.
        struct Step { int pj; double load; bool answered; };
        // A load of 20 lies far above the reference loads of 12 to 12.6, while 12.34 repeats one
        // of them. The last step shows that 9 judges with the same file as 7.
        const Step steps[] = {{7, 20.0, true}, {7, 12.34, true}, {9, 20.0, true}};
        // The three reference pressings are already in the day file, so the first request is
        // complete at four waves.
        size_t expected = 3;
        for (const Step &s : steps) {
            unitemu::PressSpec press;
            press.postJudge = s.pj;
            press.peakLoad = s.load;
            unit.Press(press);
            const auto waves = WaitForWaves(data, ++expected);
            ASSERT_EQ(waves.size(), expected);
            const VMKWAVE &stored = *waves.back();
            // The expected result is worked out from the wave as it was stored, not from the load
            // asked of the unit.
            const int16_t judged = JudgeWave(*record, stored);
            EXPECT_EQ(stored.Nume.PJ_No, s.pj);
            EXPECT_EQ(stored.Nume.PJ_Result, judged) << s.pj << " " << s.load;
            // Comparing for equality works because the load is the same literal, passed on
            // unchanged. Only the frame 1 bit is tested for the heavy pressing, as other bits may
            // be set with it.
            if (s.load == 20.0)
                EXPECT_NE(judged & PJ_NG_FRAME1, 0) << "the heavy pressing leaves frame 1";
            else
                EXPECT_EQ(judged, 0);
        }

        // Release of 7: the unit gets -1 for 7, 9 still answers.
        int number = 0;
        QString path = file;
        UseRegistList(7, 3, &number, &path);
        // Both numbers are pressed with the default load, which has to pass the file for 9 to give
        // 0; 7 gives -1 whatever the load.
        for (int pj : {7, 9}) {
            unitemu::PressSpec press;
            press.postJudge = pj;
            unit.Press(press);
            const auto waves = WaitForWaves(data, ++expected);
            ASSERT_EQ(waves.size(), expected);
            EXPECT_EQ(waves.back()->Nume.PJ_Result, pj == 7 ? -1 : 0) << pj;
        }
        w->close();
        QApplication::processEvents();
        main.close();
    }
    // The seams outlive the test, and two of their lambdas refer to typed and select, which ended
    // with the block above. They are cleared so that no later caller reaches them.
    PostJudgeWavePickerSeam() = nullptr;
    PostJudgeKeypadSeam() = nullptr;
    PostJudgeFileDialogSeam() = nullptr;
    PostJudgeRegistSeam() = nullptr;
    emu.Stop();
    // The base name and the window registry are shared by the whole process, so both are put back
    // for the tests that follow.
    ProgramFolder::SetProgramBaseName(QString());
    WindowRegistry().Clear();
}

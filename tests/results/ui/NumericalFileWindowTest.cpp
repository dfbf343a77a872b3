// "Numerical file" offscreen: the load with its progress rows, first screen, Cancel and refusals,
// the title sort, marks and Delete, the pop-up, the hand-over to a recording viewer, Save's
// messages, the print, the search window, and the live view's Receive replacing a loading window.
#include "DBModule.h"
#include "Msge.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "ResultList.h"
#include "ResultTableView.h"
#include "ResultsTestSupport.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCNumeF.h"
#include "VMKMasterCNumeFs.h"
#include "VMKMasterCNumeFw.h"
#include "WaveViewerService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct TRecordingBox : IMessageBox {
    QStringList texts;
    int Show(const QString &, const QString &text, int flags) override
    {
        texts << text;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
};

// The viewer as the waveform subsystem would serve it, recording what it was handed.
struct TFakeViewer : IWaveViewerService {
    struct TCall {
        QString kind;
        std::vector<VMKWAVE> waves;
        STZONEPAIR zone {};
        int mode = -1;
        QString file;
        int recNo = 0;
    };
    std::vector<TCall> calls;
    bool refuse = false;
    QWidget *ShowWaves(QWidget *, const VMKWAVE *waves30, const STZONEPAIR *zone, const QString &file, int recNo) override
    {
        if (refuse)
            return nullptr;
        calls.push_back({QStringLiteral("show"), std::vector<VMKWAVE>(waves30, waves30 + 30), *zone, 0, file, recNo});
        return &viewer;
    }
    QWidget *ShowSingleWave(QWidget *, const VMKWAVE &, const STZONEPAIR &, const int32_t *) override { return nullptr; }
    QWidget *LoadWaves(QWidget *, const VMKWAVE *waves30, int mode, const STZONEPAIR *zone) override
    {
        calls.push_back({QStringLiteral("load"), std::vector<VMKWAVE>(waves30, waves30 + 30), *zone, mode, QString(), 0});
        return &viewer;
    }
    QWidget viewer;
};

void Pump()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// A close that waited for work comes from the event loop, and the window goes after it.
void Settle()
{
    for (int i = 0; i < 4; ++i)
        Pump();
}

struct NumericalFileWindowTest : ::testing::Test {
    TempProgramFolder folder;
    TRecordingBox box;
    std::unique_ptr<TMsge> msge;
    QString day;
    TDBModule db;
    QString chosen;         // what the file dialog answers

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/Message.dls"), folder.File("Message.dls")));
        msge = std::make_unique<TMsge>(&box);
        Msge = msge.get();
        SystemData = new TSystemData;
        day = folder.File("day.mdb");
        NumericalFileDialogSeam() = [this](QWidget *, bool, const QString &, const QString &, const QString &) {
            return chosen;
        };
        ResultListSortDescending() = true;
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
        delete CNumeF.data();
        Pump();
        WaveViewerService::Set(nullptr);
        NumericalFileDialogSeam() = nullptr;
        PrintDialogSeam() = nullptr;
        delete SystemData;
        SystemData = nullptr;
        Msge = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    // Rows of units 1..4, one second apart, every fifth without a wave.
    void Store(int rows, int from = 0)
    {
        for (int i = from; i < from + rows; ++i) {
            auto w = TestWave(1 + i % 4, i, i % 5 == 4 ? 0 : 40, i);
            ASSERT_TRUE(db.StoreResult(day, *w));
            if (w->Nume.WaveCnt != 0) {
                ASSERT_TRUE(db.StoreZoneData(day, *w, TestZone(float(i))));
            }
        }
    }
    TCNumeF *Open()
    {
        TCNumeF *w = TCNumeF::CreateForUnit(nullptr, 0, 0);
        w->show();
        w->resize(775, 306);
        Pump();
        return w;
    }
    void Load(TCNumeF *w)
    {
        chosen = day;
        w->BitBtnClick(0);
    }
};

TEST_F(NumericalFileWindowTest, LoadRefreshesAtItsStepsAndShowsTheFirstScreenEarly)
{
    Store(1000);
    TCNumeF *w = Open();
    std::vector<int> refreshRows;
    bool firstScreenWhileLoading = false;
    w->Pump = [&] {
        refreshRows.push_back(w->List().Size());
        if (w->Loading() && w->List().Size() > 100 && w->List().Size() < 900)
            firstScreenWhileLoading |= w->StringGrid_->Model()->Result(0) != nullptr && w->GridRows() == 1000;
    };
    Load(w);
    ASSERT_EQ(w->List().Size(), 1000);
    // The first pump comes before the count; then rows 1, 21, 41, ... 981 and 1000.
    ASSERT_EQ(refreshRows.size(), size_t(52));
    EXPECT_EQ(refreshRows[1], 1);
    EXPECT_EQ(refreshRows[2], 21);
    EXPECT_EQ(refreshRows[50], 981);
    EXPECT_EQ(refreshRows[51], 1000);
    EXPECT_TRUE(firstScreenWhileLoading);
    EXPECT_EQ(w->PanelText(0), QStringLiteral("day.mdb"));
    EXPECT_EQ(w->PanelText(1), QStringLiteral("1000"));
    EXPECT_EQ(w->PanelText(2), QStringLiteral("1000"));
    for (int i = 1; i < w->List().Size(); ++i)
        ASSERT_LE(double(w->List().Result(i - 1).Date), double(w->List().Result(i).Date));

    // Ten rows refresh at every row.
    QFile::remove(day);
    Store(10);
    refreshRows.clear();
    Load(w);
    EXPECT_EQ(refreshRows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(NumericalFileWindowTest, DuringALoadOnlyCancelAnswersAndItKeepsWhatWasRead)
{
    Store(400);
    TCNumeF *w = Open();
    bool checked = false;
    int storedMeanwhile = 0;
    w->Pump = [&] {
        if (w->List().Size() == 41 && !checked) {
            checked = true;
            // A second load, a search, a sort and a close are refused; the buttons but Open are off.
            w->LoadFile(SearchCondition());
            EXPECT_TRUE(w->Loading());
            EXPECT_EQ(w->List().Size(), 41);
            EXPECT_EQ(w->BitBtn_[0]->text(), QStringLiteral("Cancel"));
            EXPECT_TRUE(w->BitBtn_[0]->isEnabled());
            for (int tag = 1; tag < 9; ++tag)
                EXPECT_FALSE(w->BitBtn_[tag]->isEnabled()) << tag;
            EXPECT_FALSE(w->close());
            EXPECT_TRUE(w->isVisible());
            // The collection stores into the file meanwhile.
            auto added = TestWave(7, 5000, 10, 3000);
            EXPECT_TRUE(db.StoreResult(day, *added));
            ++storedMeanwhile;
        }
        if (w->List().Size() == 201)
            w->BitBtnClick(0);      // Cancel
    };
    Load(w);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(w->Loading());
    EXPECT_EQ(w->List().Size(), 201);
    EXPECT_EQ(w->BitBtn_[0]->text(), QStringLiteral("Open"));
    EXPECT_TRUE(w->BitBtn_[1]->isEnabled());
    EXPECT_EQ(storedMeanwhile, 1);
    // The next load lists the stored row too.
    w->Pump = [] {};
    Load(w);
    EXPECT_EQ(w->List().Size(), 401);
    // The load's work ends from the event loop; the close waits for it.
    w->close();
    Settle();
    EXPECT_TRUE(CNumeF.isNull());
}

TEST_F(NumericalFileWindowTest, ProgramEndDuringALoadCancelsItAndClosesAfterIt)
{
    Store(300);
    QPointer<TCNumeF> w = Open();
    int pumps = 0;
    w->Pump = [&] {
        if (++pumps == 3) {
            // What the main window's close query does: cancel every window's work, and close
            // once it has ended.
            IVmkForm *form = IVmkForm::Of(w.data());
            ASSERT_TRUE(form->WorkRunning());
            form->CancelWork();
            w->close();
        }
        Pump();
    };
    Load(w);
    // The load unwound first; the window goes only from the event loop.
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(w->Loading());
    for (int i = 0; i < 5 && w; ++i)
        Pump();
    if (w)
        w->close();
    Pump();
    EXPECT_TRUE(w.isNull());
}

TEST_F(NumericalFileWindowTest, TitleSortMarksAndDelete)
{
    Store(6);
    TCNumeF *w = Open();
    Load(w);
    ASSERT_EQ(w->List().Size(), 6);
    // Column 8 has no sort: the direction flips, the order stays.
    const int firstIndex = w->List().Result(0).Index;
    w->TitlePress(8);
    EXPECT_EQ(w->PressedTitle(), 9);
    w->TitleRelease(8);
    EXPECT_FALSE(ResultListSortDescending());
    EXPECT_EQ(w->List().Result(0).Index, firstIndex);
    ResultListSortDescending() = true;
    // The first press on Index sorts descending.
    w->RowPress(1, 0, Qt::NoModifier);
    w->RowPress(3, 0, Qt::ControlModifier);
    const int marked1 = w->List().Result(1).Index, marked3 = w->List().Result(3).Index;
    w->TitlePress(6);
    w->TitleRelease(6);
    EXPECT_EQ(w->List().Result(0).Index, 5);
    EXPECT_EQ(w->List().Result(5).Index, 0);
    EXPECT_FALSE(ResultListSortDescending());
    // Marks followed their results, into the grid as well.
    for (int r = 0; r < 6; ++r) {
        const int index = w->List().Result(r).Index;
        const bool marked = index == marked1 || index == marked3;
        EXPECT_EQ(w->List().Marked(r), marked) << r;
        EXPECT_EQ(w->StringGrid_->Model()->Marked(r), marked) << r;
    }
    w->BitBtnClick(4);      // Delete
    EXPECT_EQ(w->List().Size(), 4);
    EXPECT_EQ(w->GridRows(), 4);
    EXPECT_EQ(w->PanelText(2), QStringLiteral("4"));

    // Delete of the only row leaves one empty row.
    QFile::remove(day);
    Store(1);
    Load(w);
    w->RowPress(0, 0, Qt::NoModifier);
    w->BitBtnClick(4);
    EXPECT_TRUE(w->List().IsEmpty());
    EXPECT_EQ(w->GridRows(), 1);
    EXPECT_EQ(w->StringGrid_->Model()->Result(0), nullptr);
}

TEST_F(NumericalFileWindowTest, PopupWaveAndShowWaveThroughTheViewerService)
{
    Store(40);
    TCNumeF *w = Open();
    Load(w);
    // Without a viewer, Wave and "Show wave" are off.
    w->RowPress(0, 0, Qt::NoModifier);
    w->MenuPopup();
    EXPECT_FALSE(w->MenuItem1_->isEnabled());
    EXPECT_TRUE(w->MenuItem2_->isEnabled());
    EXPECT_FALSE(w->BitBtn_[7]->isEnabled());

    TFakeViewer viewer;
    WaveViewerService::Set(&viewer);
    w->ClearMarks();
    w->MenuPopup();
    EXPECT_TRUE(w->MenuItem1_->isEnabled());
    w->RowPress(4, 0, Qt::NoModifier);      // a result without a wave
    w->MenuPopup();
    EXPECT_FALSE(w->MenuItem1_->isEnabled());
    w->RowPress(20, 0, Qt::NoModifier);     // beyond nothing: an ordinary row
    w->RowPress(99, 0, Qt::NoModifier);     // a row beyond the list has no result
    w->MenuPopup();
    EXPECT_FALSE(w->MenuItem2_->isEnabled());

    // "Show wave" hands the row with its zone lines and its source.
    w->RowPress(2, 0, Qt::NoModifier);
    w->MenuItemClick(1);
    ASSERT_EQ(viewer.calls.size(), size_t(1));
    EXPECT_EQ(viewer.calls[0].kind, QStringLiteral("show"));
    EXPECT_EQ(viewer.calls[0].waves[0].Nume.RecNo, w->List().Result(2).RecNo);
    EXPECT_EQ(viewer.calls[0].waves[1].Nume.Spindle, 0);
    EXPECT_FLOAT_EQ(viewer.calls[0].zone.Lower.Point[0].Load, 1.0f + float(w->List().Result(2).Index));
    EXPECT_EQ(viewer.calls[0].file, day);
    EXPECT_EQ(viewer.calls[0].recNo, w->List().Result(2).RecNo);

    // A row that went from the file, or a viewer that cannot be replaced: warning 101.
    ASSERT_TRUE(RawSql(day, "delete from Data where RecNo = 2"));
    w->RowPress(1, 0, Qt::NoModifier);
    w->MenuItemClick(1);
    viewer.refuse = true;
    w->RowPress(3, 0, Qt::NoModifier);
    w->MenuItemClick(1);
    EXPECT_EQ(viewer.calls.size(), size_t(1));
    ASSERT_EQ(box.texts.size(), 2);
    EXPECT_EQ(box.texts[0], Msge->Text(101));
    EXPECT_EQ(box.texts[1], Msge->Text(101));

    // Wave: 35 marks fill the 30 slots in list order, with the option chosen.
    w->ClearMarks();
    for (int r = 2; r < 37; ++r)
        w->RowPress(r, 0, Qt::ControlModifier);
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CNumeFw);
        CNumeFw->Item_[1]->setChecked(true);
        CNumeFw->BitBtn1_->click();
    });
    w->BitBtnClick(7);
    ASSERT_EQ(viewer.calls.size(), size_t(2));
    const TFakeViewer::TCall &load = viewer.calls[1];
    EXPECT_EQ(load.kind, QStringLiteral("load"));
    EXPECT_EQ(load.mode, WAVE_VIEW_ADDITIONAL);
    for (int s = 0; s < 30; ++s)
        EXPECT_EQ(load.waves[size_t(s)].Nume.RecNo, w->List().Result(s + 2).RecNo) << s;
    // The zone block of the last slot that had a wave.
    int last = 31;
    while (w->List().Result(last).WaveCnt == 0)
        --last;
    EXPECT_FLOAT_EQ(load.zone.Lower.Point[0].Load, 1.0f + float(w->List().Result(last).Index));
    // Cancel in "Option" hands nothing.
    QTimer::singleShot(0, [] { CNumeFw->BitBtn2_->click(); });
    w->BitBtnClick(7);
    EXPECT_EQ(viewer.calls.size(), size_t(2));
}

TEST_F(NumericalFileWindowTest, SaveReportsSkippedRowsAndFailuresAndPrintWritesAPdf)
{
    Store(100);
    TCNumeF *w = Open();
    Load(w);
    ASSERT_TRUE(RawSetBlob(day, "Numerical", 10, QByteArray("broken")));
    const QString target = folder.File("saved/target.mdb");
    ASSERT_TRUE(QDir().mkpath(folder.File("saved")));
    EXPECT_TRUE(w->SaveToFile(target));
    EXPECT_EQ(db.CountRecords(target, TSqlStatement()), 99);
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_EQ(box.texts[0], TMsge::FormatText(Msge->Text(MSG_SAVE_UNREADABLE), 1));
    EXPECT_EQ(w->SaveFolder(), folder.File("saved/"));
    // Again: every row exists, nothing inserted, only the unreadable row reported.
    EXPECT_TRUE(w->SaveToFile(target));
    EXPECT_EQ(db.CountRecords(target, TSqlStatement()), 99);
    // A target whose inserts fail: warning 87.
    const QString refusing = folder.File("refusing.mdb");
    db.OpenOrCreate(refusing);
    ASSERT_TRUE(RawSql(refusing, "create trigger refuse before insert on Data begin select raise(abort, 'no'); end"));
    box.texts.clear();
    EXPECT_FALSE(w->SaveToFile(refusing));
    ASSERT_GE(box.texts.size(), 1);
    EXPECT_EQ(box.texts[0], Msge->Text(87));

    // The print goes to a PDF; without a shown column nothing is printed.
    const QString pdf = folder.File("list.pdf");
    int asked = 0;
    PrintDialogSeam() = [&](QPrinter &printer, QWidget *) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    w->PrintList();
    EXPECT_EQ(asked, 1);
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    FCOLUMNCHOICE none = w->ColumnChoice();
    std::fill(std::begin(none.Shown), std::end(none.Shown), 0);
    w->ApplyColumnChoice(none);
    w->PrintList();
    EXPECT_EQ(asked, 1);
}

TEST_F(NumericalFileWindowTest, SearchWindowLoadsWithItsCondition)
{
    Store(40);
    TCNumeF *w = Open();
    Load(w);
    w->BitBtnClick(2);
    Pump();
    ASSERT_TRUE(CNumeFs);
    CNumeFs->ChkSno_->setChecked(true);
    CNumeFs->SNo_->setCurrentIndex(CNumeFs->SNo_->findText(QStringLiteral("03")));
    ASSERT_GE(CNumeFs->SNo_->currentIndex(), 0);
    CNumeFs->BitBtn1_->click();
    EXPECT_EQ(w->List().Size(), 10);
    for (int i = 0; i < w->List().Size(); ++i)
        EXPECT_EQ(w->List().Result(i).Spindle, 3);
    // The search window goes with the list.
    QPointer<TCNumeFs> search = CNumeFs.data();
    w->close();
    Settle();
    EXPECT_TRUE(search.isNull());
}

TEST_F(NumericalFileWindowTest, ReceiveReplacesALoadingWindowOnlyAfterItsLoadEnded)
{
    Store(300);
    QPointer<TCNumeF> first = Open();
    QPointer<TCNumeF> second;
    bool asked = false;
    first->Pump = [&] {
        if (!asked && first->List().Size() > 50) {
            asked = true;
            // The live view's Receive for unit 3 while the file loads.
            TCNumeF::ReplaceForUnit(nullptr, 3, 50);
            EXPECT_EQ(CNumeF.data(), first.data());     // nothing new beside the loading one
        }
        Pump();
    };
    Load(first);
    EXPECT_LT(first ? first->List().Size() : 0, 300);
    for (int i = 0; i < 10 && (first || !CNumeF); ++i)
        Pump();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(CNumeF.isNull());
    second = CNumeF.data();
    EXPECT_TRUE(second->UnitMode());
    EXPECT_EQ(second->Unit(), 3);
    EXPECT_EQ(second->ReceiveCount(), 50);
    // Without a link the unit's results cannot be read: warning 6 and "-1".
    EXPECT_EQ(second->PanelText(1), QStringLiteral("-1"));
    ASSERT_FALSE(box.texts.isEmpty());
    EXPECT_EQ(box.texts.last(), Msge->Text(6));
    EXPECT_EQ(second->PanelText(0), QStringLiteral("SP No.:03"));
    // Unit mode offers Save and Close only.
    for (int tag = 0; tag < 9; ++tag)
        EXPECT_EQ(second->BitBtn_[tag]->isVisibleTo(second), tag == 1 || tag == 8) << tag;
}

} // namespace

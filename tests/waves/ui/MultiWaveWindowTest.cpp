// The multi-wave monitor offscreen: live results into bound slots with one draw per tick, a
// binding change, the serial refresh, the viewer and the numerical view opened from a slot, the
// settings kept over a close; the work-position names dialog and the numerical data view.
#include "Chart.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "LiveViewHooks.h"
#include "ProgramFolder.h"
#include "ResultHistory.h"
#include "ResultWindowHooks.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCNumeJ.h"
#include "VMKMasterCWPSetting.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveO.h"
#include "VMKMasterCWaveOn.h"
#include "WaveSources.h"
#include "WaveTestSupport.h"
#include "WaveViewerService.h"
#include "WavesWindows.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Sets up the globals the wave windows use and holds the result history. The history belongs to
// the fixture and not to a window, so results outlive a closed window within one test.
struct MultiWaveWindowTest : ::testing::Test {
    TempProgramFolder folder;
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();
    // Copied whenever a window asks for an overlay. A test therefore fills it before opening the
    // window, since later changes do not reach a copy already made.
    FakeOverlay overlayTemplate;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        SystemData = new TSystemData;
        WaveSources::Set(TWaveSources{history.get(), [](int, QString *) { return false; }});
        WindowRegistry().Clear();
        RegisterWavesWindows(WindowRegistry());
        // Every overlay the windows make has the figures the test set.
        PostJudgeOverlays::SetFactory([this] { return std::make_unique<FakeOverlay>(overlayTemplate); });
    }
    // The windows are deleted first, while the history and system data they use still exist, and
    // the deferred deletes are delivered before the sources are cleared. Deleting a window that is
    // already closed is harmless, as its guarded pointer is null.
    void TearDown() override
    {
        delete CWaveO.data();
        delete CWaveOn.data();
        for (auto &w : CWave)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PostJudgeOverlays::SetFactory(nullptr);
        LiveViewHooks().MultiWave = nullptr;
        ResultWindowHooks().workPositionSetting = nullptr;
        WindowRegistry().Clear();
        WaveSources::Clear();
        delete SystemData;
        SystemData = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    // A pressing of unit pushed into the history and reported as the collection does.
    void Press(int unit, int program, int n, float peakLoad, const char *serial = "", const char *wp = "", int pj = 0)
    {
        auto w = NewWave(unit, n, peakLoad, 40.0f, pj);
        w->Nume.Program = program;
        // Makes the index tell unit and sample count apart: unit 3 with 24 samples gives 324,
        // which the grid check can compare.
        w->Nume.Index = unit * 100 + n;
        std::strncpy(w->Nume.Serial_No, serial, sizeof w->Nume.Serial_No);
        std::strncpy(w->Nume.Work_Pos, wp, sizeof w->Nume.Work_Pos);
        STZONEPAIR zone {};
        zone.Lower = MakeZoneLine(3, 1.0f);
        zone.Upper = MakeZoneLine(3, 5.0f);
        // The push must come before the report. The hook passes on only the unit number, so the
        // window fetches the wave itself from the history.
        history->PushWaveHistory(*w, zone);
        LiveViewHooks().UpdateMultiWave(unit);
    }

    static TCWaveO *Open()
    {
        auto *w = static_cast<TCWaveO *>(WindowRegistry().CreateNew(2090, nullptr));
        w->show();
        QApplication::processEvents();
        return w;
    }
    // A result only marks its slot for drawing; the draw pass runs from the event queue. Calling
    // this once after several results gives one pass for all of them.
    static void Settle() { QApplication::processEvents(); }
};

// Layout 0 lists names in column 0 and values in column 1, one item per row. Layout 1 lies on its
// side, with names in row 0 and values in row 1. The position p counts within the shown tab.
QString GridValue(TCWaveO *w, int layout, int p, int i)
{
    QTableWidget *g = w->Grid(layout, p);
    return (layout == 0 ? g->item(i, 1) : g->item(1, i))->text();
}
}

TEST_F(MultiWaveWindowTest, ControlsAndSlotChartsAsBuilt)
{
    TCWaveO *w = Open();
    EXPECT_EQ(w->windowTitle(), "Wave");
    EXPECT_GE(w->minimumWidth(), 1020);
    EXPECT_GE(w->minimumHeight(), 608);
    for (const char *name : {"PageControl", "TabSheet1", "TabSheet2", "TabControl1", "TabControl2", "Scale",
                             "GraphSelect", "DisplayType", "GroupBox1_4", "Chart2_8", "StringGrid2_5", "ComboBox_Sp1_1",
                             "ComboBox_Pr2_8", "Panel1_3", "ComboBox_Wp2_1", "Label_Sp2_2", "Label_Pr1_4"})
        EXPECT_TRUE(w->findChild<QObject *>(QLatin1String(name))) << name;
    // Both layouts hold 32 slots: 8 tabs of 4 in layout 0, and 4 tabs of 8 in layout 1.
    EXPECT_EQ(w->TabControl_[0]->count(), 8);
    EXPECT_EQ(w->TabControl_[1]->tabText(3), "4/4");
    // One entry stands before the 32 units, so a list index equals the unit number. The program
    // list works likewise, with "ALL" at 0 and programs 1 to 31 after it.
    EXPECT_EQ(w->UnitBox(1, 7)->count(), 33);
    EXPECT_EQ(w->ProgramBox(0, 0)->itemText(0), "ALL");
    EXPECT_EQ(w->ProgramBox(0, 0)->count(), 32);
    EXPECT_EQ(w->Chart(0, 0)->plottableCount(), 4 + 4 + 5);
    EXPECT_EQ(w->MarkerShape(1, 2, PJ_MARKER_BU)->ShapeStyle(), TChartShapeEx::HorizontalLine);
    EXPECT_EQ(w->Grid(0, 0)->item(11, 0)->text(), "JudgeCode");
    EXPECT_EQ(w->Grid(1, 0)->item(0, 0)->text(), "Prg");
    // Tab 3 of layout 0 shows slots 12..15.
    w->SetCurrentTab(0, 3);
    // The slot is tab times 4 plus position, 3 * 4 + 1 = 13, and the title counts from 1.
    EXPECT_EQ(w->Box(0, 1)->title(), "No.14");
}

TEST_F(MultiWaveWindowTest, LiveResultsFillBoundSlotsAndTheTabIsDrawnOncePerTick)
{
    TCWaveO *w = Open();
    w->PageControl_->setCurrentIndex(1);
    Settle();
    // Layout 1 bound to units 1..8 (through its lists, as a user would), layout 0 slot 2 to unit 3 program 5.
    for (int p = 0; p < 8; ++p) {
        w->UnitBox(1, p)->setCurrentIndex(p + 1);
        // Setting the index from code is not the user's choice of an entry, so the handler is
        // called by hand to make the binding follow the list.
        w->ComboBoxChange(w->UnitBox(1, p));
    }
    // The values are unit, program, work position and a last one left at 0. Program 0 would take
    // every program, and -1 means that no work position is chosen.
    w->Slots().Setting.Binding[0][2] = {3, 5, -1, 0};
    // The counters run from the opening of the window, and opening may draw already. The test
    // therefore works with differences from here on.
    const long long drawsBefore = w->SlotDraws();
    const long long flushesBefore = w->Flushes();

    // In every tick the eight results come before the single Settle(), so they must share one draw
    // pass. Only in tick 2 does unit 3 report program 5, the one result that fits slot 2 of layout
    // 0.
    for (int tick = 1; tick <= 3; ++tick) {
        for (int u = 1; u <= 8; ++u)
            Press(u, tick == 2 && u == 3 ? 5 : 1, 20 + u + tick, float(u + tick));
        Settle();
        EXPECT_EQ(w->Flushes() - flushesBefore, tick) << "one draw pass per tick";
        for (int u = 1; u <= 8; ++u) {
            const VMKWAVE &newest = history->WaveHistory[u - 1][0];
            const STWAVESLOT &slot = w->Slots().Slot(1, u - 1);
            EXPECT_EQ(std::memcmp(&slot.Wave, &newest, sizeof newest), 0) << "tick " << tick << " unit " << u;
            TFastLineSeriesEx *curve = w->Curve(1, u - 1);
            // Stops here if the counts differ; an empty curve would make the next line ask for
            // point -1.
            ASSERT_EQ(curve->Count(), newest.SampleCount) << u;
            EXPECT_FLOAT_EQ(curve->YValue(curve->Count() - 1), newest.Load[newest.SampleCount - 1]);
            EXPECT_EQ(GridValue(w, 1, u - 1, 1), QString::number(newest.Nume.Index));
        }
    }
    // Gives 24 draws, eight for each of three ticks. The layout 0 slot filled in tick 2 adds none,
    // because its page is not shown.
    EXPECT_EQ(w->SlotDraws() - drawsBefore, 3 * 8);
    // Layout 0 slot 2 took only the program 5 result of tick 2, and is drawn when shown.
    EXPECT_EQ(w->Slots().Slot(0, 2).Wave.SampleCount, 20 + 3 + 2);
    w->PageControl_->setCurrentIndex(0);
    Settle();
    // Showing the page is enough to draw the slot from its stored wave, 20 + 3 + 2 = 25 samples,
    // without a new result.
    EXPECT_EQ(w->Curve(0, 2)->Count(), 25);
    EXPECT_EQ(GridValue(w, 0, 2, 0), "05");
}

TEST_F(MultiWaveWindowTest, ChangedBindingEmptiesChartAndGridAtOnce)
{
    TCWaveO *w = Open();
    w->Slots().Setting.Binding[0][0] = {4, 0, -1, 0};
    Press(4, 1, 10, 3.0f);
    Settle();
    ASSERT_EQ(w->Curve(0, 0)->Count(), 10);
    ASSERT_FALSE(GridValue(w, 0, 0, 1).isEmpty());
    w->ProgramBox(0, 0)->setCurrentIndex(2);
    // There is no Settle() between this call and the checks, so the handler has to clear the slot,
    // curve and grid itself and cannot leave it to the next draw pass.
    w->ComboBoxChange(w->ProgramBox(0, 0));
    EXPECT_EQ(w->Slots().Setting.Binding[0][0].Program, 2);
    // The old wave had program 1 and no longer fits program 2. Clearing it keeps the chart from
    // showing a result under the wrong selection.
    EXPECT_TRUE(TMultiWaveSlots::IsEmpty(w->Slots().Slot(0, 0)));
    EXPECT_EQ(w->Curve(0, 0)->Count(), 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(GridValue(w, 0, 0, i).isEmpty()) << i;
}

TEST_F(MultiWaveWindowTest, NewSerialClearsEverySlotBeforeTheNextResultsFillThem)
{
    TCWaveO *w = Open();
    w->Slots().Setting.DisplayRefreshing = 1;
    w->Slots().Setting.Binding[0][0] = {1, 0, -1, 0};
    w->Slots().Setting.Binding[0][1] = {2, 0, -1, 0};
    Press(1, 1, 10, 1.0f, "W0001");
    Press(2, 1, 10, 1.0f, "W0001");
    Settle();
    EXPECT_EQ(w->Curve(0, 1)->Count(), 10);
    // The changed serial clears both slots first, and then unit 1's wave goes into its own slot.
    // In the opposite order the new curve would be wiped as well.
    Press(1, 1, 12, 1.0f, "W0002");
    Settle();
    EXPECT_EQ(w->Curve(0, 0)->Count(), 12);
    EXPECT_EQ(w->Curve(0, 1)->Count(), 0);       // unit 2's slot waits for its new workpiece
    EXPECT_TRUE(GridValue(w, 0, 1, 1).isEmpty());
}

TEST_F(MultiWaveWindowTest, OverlaysOnTheSlotChartAndTheViewerOpenedByDoubleClick)
{
    // The offset is added to the frame's stroke values: frame 1 starts at 10, so its left edge is
    // drawn at 11.5. Frame 0 is left unset and must stay inactive.
    overlayTemplate.offset = 1.5f;
    overlayTemplate.figures.Frames[1] = {true, 2, 4, 10, 20};
    overlayTemplate.figures.BottomUsed = true;
    overlayTemplate.figures.PeakStroke = 40;
    TCWaveO *w = Open();
    STWAVEMULTISETTING &s = w->Slots().Setting;
    s.Binding[0][0] = {5, 0, -1, 0};
    s.PJ_JudgeFrameDisp = s.PJ_BlockingPointDisp = s.PJ_ZoneLineDisp = 1;
    w->GraphSelect_->setCurrentIndex(WAVE_KIND_LOAD_STROKE);
    w->ComboBoxChange(w->GraphSelect_);
    // The last argument, 12, is the post-judge number carried by the wave. The viewer must end up
    // with the same number loaded.
    Press(5, 1, 30, 9.0f, "", "", 12);
    Settle();
    EXPECT_TRUE(w->FrameShape(0, 0, 1)->Active());
    EXPECT_DOUBLE_EQ(w->FrameShape(0, 0, 1)->X0(), 11.5);
    EXPECT_TRUE(w->MarkerShape(0, 0, PJ_MARKER_P)->Active());
    EXPECT_FALSE(w->FrameShape(0, 0, 0)->Active());

    // Data scale on the slot: the viewer takes kind, scale "Manual" and the slot's axes, and the
    // 23 post-judge display values.
    w->Scale_->setCurrentIndex(1);
    w->ComboBoxChange(w->Scale_);
    TChart *slotChart = w->Chart(0, 0);
    EXPECT_FALSE(slotChart->LeftAxis().Automatic());
    // The data scale fixes the load axis to the wave's own peak of 9.0, which is then easy to
    // recognise in the viewer.
    EXPECT_DOUBLE_EQ(slotChart->LeftAxis().Maximum(), 9.0);
    // The double-click handler returns the window it opened; the checked cast gives null if it is
    // some other kind, and the ASSERT then ends the test.
    auto *viewer = qobject_cast<TCWave *>(w->ChartDblClick(0, 0));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(CWave[1].data(), viewer);
    EXPECT_EQ(viewer->KindBox(1)->currentIndex(), WAVE_KIND_LOAD_STROKE);
    EXPECT_EQ(viewer->ScaleBox(1)->currentIndex(), WAVE_SCALE_MANUAL);
    EXPECT_DOUBLE_EQ(viewer->Chart(1)->LeftAxis().Maximum(), 9.0);
    EXPECT_DOUBLE_EQ(viewer->Chart(1)->LeftAxis().Minimum(), 0.0);
    const STWAVESETTING &vs = viewer->Slots().Setting;
    EXPECT_EQ(vs.PostJudgeDisplay, 1);
    EXPECT_EQ(vs.PostJudgeColour[PJI_FRAME2], s.JudgeRangeColor);
    EXPECT_EQ(vs.PostJudgeShown[PJI_ANALYSIS_POINT], 1);
    EXPECT_EQ(viewer->Slots().Slot[0].SampleCount, 30);
    EXPECT_EQ(viewer->Slots().LoadedPostJudge, 12);

    // With the slot's zone lines on, the viewer gets no post-judge display values.
    s.ZoneLineDisp = 1;
    viewer = qobject_cast<TCWave *>(w->ChartDblClick(0, 0));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->Slots().Setting.PostJudgeDisplay, 0);
    // An empty slot opens the viewer with an all-zero wave.
    viewer = qobject_cast<TCWave *>(w->ChartDblClick(0, 3));
    ASSERT_TRUE(viewer);
    // A spindle of 0 marks a wave that holds no result, since units count from 1.
    EXPECT_EQ(viewer->Slots().Slot[0].Nume.Spindle, 0);
}

TEST_F(MultiWaveWindowTest, NumericalViewFollowsTheLastSlotOfTheShownLayout)
{
    TCWaveO *w = Open();
    w->Slots().Setting.Binding[0][0] = {1, 0, -1, 0};
    // Slot 20 lies on tab 5 of layout 0. It is followed although another tab is in front, because
    // what counts is the shown layout, not the shown tab.
    w->Slots().Setting.Binding[0][20] = {2, 0, -1, 0};    // another tab
    w->Slots().Setting.Binding[1][0] = {3, 0, -1, 0};     // layout not shown
    // An empty slot's grid gives an empty table.
    w->StringGridDblClick(0, 1);
    ASSERT_TRUE(CWaveOn);
    // The view is a child of the monitor window, so Qt destroys it together with that window.
    EXPECT_EQ(CWaveOn->parentWidget(), w);
    EXPECT_TRUE(CWaveOn->StringGrid_->item(5, 1)->text().isEmpty());
    EXPECT_EQ(CWaveOn->StringGrid_->item(5, 0)->text(), "Program");

    Press(1, 1, 10, 1.0f);
    Press(2, 7, 10, 1.0f);
    Press(3, 9, 10, 1.0f);
    Settle();
    // Unit 3 reported last, but its slot belongs to layout 1, which is not shown. The latest
    // result in layout 0 is unit 2's, with program 7.
    EXPECT_EQ(CWaveOn->Record().Spindle, 2);
    EXPECT_EQ(CWaveOn->StringGrid_->item(5, 1)->text(), "07");
    // A double-click on a slot's grid shows that slot.
    w->StringGridDblClick(0, 0);
    EXPECT_EQ(CWaveOn->Record().Spindle, 1);
}

TEST_F(MultiWaveWindowTest, SettingsAndSelectionsSurviveCloseAndWorkPositionDisplay)
{
    // Names 0 and 2 are set and name 1 is left blank, so that the place in the list and the place
    // in the name table differ.
    std::strcpy(SystemData->WorkPositionName_[0], "POS1");
    std::strcpy(SystemData->WorkPositionName_[2], "POS3");
    TCWaveO *w = Open();
    w->PageControl_->setCurrentIndex(1);
    // With tab 2 of layout 1 in front, positions 0 and 1 are slots 16 and 17 (2 * 8 + position),
    // the ones checked in the saved file.
    w->SetCurrentTab(1, 2);
    w->UnitBox(1, 1)->setCurrentIndex(6);
    w->ComboBoxChange(w->UnitBox(1, 1));
    EXPECT_FALSE(w->UnitBox(0, 3)->isHidden());
    w->DisplayType_->setCurrentIndex(1);
    w->ComboBoxChange(w->DisplayType_);
    EXPECT_FALSE(w->Panel(0, 3)->isHidden());
    EXPECT_FALSE(w->Panel(1, 7)->isHidden());
    EXPECT_TRUE(w->UnitBox(0, 3)->isHidden());       // the panel takes the lists' place
    EXPECT_TRUE(w->ProgramBox(1, 7)->isHidden());
    // Blank names are left out, so the list has two entries, POS1 and POS3.
    ASSERT_EQ(w->WorkPositionBox(1, 0)->count(), 2);
    w->WorkPositionBox(1, 0)->setCurrentIndex(1);
    w->ComboBoxChange(w->WorkPositionBox(1, 0));
    // The binding keeps the place in the shortened list, 1 for POS3, and not its place 2 in the
    // name table.
    EXPECT_EQ(w->Slots().Setting.Binding[1][16].WorkPosition, 1);
    // In this display the work position decides, not the unit. Slot 16 takes POS3 from unit 9, and
    // the later POS1 result from unit 8 must not replace it.
    Press(9, 1, 10, 1.0f, "", "POS3");
    Press(8, 1, 10, 1.0f, "", "POS1");
    Settle();
    EXPECT_EQ(w->Slots().Slot(1, 16).Wave.Nume.Spindle, 9);
    EXPECT_EQ(w->Curve(1, 0)->Count(), 10);
    w->close();
    Settle();
    ASSERT_FALSE(CWaveO);

    STWAVEMULTISETTING back;
    // The last argument false reads the file. The record is filled from disk alone, so the checks
    // prove that closing the window saved the bindings.
    ASSERT_TRUE(LoadSaveMultiSettings(MultiSettingsPath(), back, false));
    EXPECT_EQ(back.Binding[1][17].Unit, 6);
    EXPECT_EQ(back.Binding[1][16].WorkPosition, 1);
    // The default of -1 is no valid index, so a key that was not written fails the comparison.
    const TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadInteger("CWaveO", "PageControlIndex", -1), 1);
    EXPECT_EQ(ini.ReadInteger("CWaveO", "TabControl2TabIndex", -1), 2);
    EXPECT_EQ(ini.ReadInteger("CWaveO", "DisplayType", -1), 1);

    // Reopened: the same page, tab and display, and the slots refilled from the history.
    w = Open();
    EXPECT_EQ(w->ShownLayout(), 1);
    EXPECT_EQ(w->CurrentTab(1), 2);
    EXPECT_EQ(w->WorkPositionBox(1, 0)->currentText(), "POS3");
    // No result was reported after the reopening, so this wave can only have come from the history
    // kept by the fixture.
    EXPECT_EQ(w->Slots().Slot(1, 16).Wave.Nume.Spindle, 9);
    EXPECT_EQ(w->Curve(1, 0)->Count(), 10);
}

TEST_F(MultiWaveWindowTest, WorkPositionNamesDialog)
{
    std::strcpy(SystemData->WorkPositionName_[1], "OLD");
    // Cancel after editing changes nothing.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWPSetting);
        // Row 0 holds the headings, so row 2 shows name 1 of the array.
        EXPECT_EQ(CWPSetting->StringGrid_->item(2, 1)->text(), "OLD");
        EXPECT_EQ(CWPSetting->StringGrid_->item(0, 1)->text(), "Name");
        EXPECT_EQ(CWPSetting->StringGrid_->item(32, 0)->text(), "32");
        EXPECT_FALSE(CWPSetting->StringGrid_->item(3, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(CWPSetting->StringGrid_->item(3, 1)->flags() & Qt::ItemIsEditable);
        CWPSetting->StringGrid_->item(2, 1)->setText("NEW");
        CWPSetting->BitBtn2_->click();
    });
    // The live numerical view opens it through its hook.
    ASSERT_TRUE(ResultWindowHooks().workPositionSetting);
    // The hook returns false after Cancel and true after OK, which tells the caller whether the
    // names may have changed.
    EXPECT_FALSE(ResultWindowHooks().workPositionSetting(nullptr));
    EXPECT_STREQ(SystemData->WorkPositionName_[1], "OLD");

    // OK: names cut to 8 bytes at whole characters, written back into the grid.
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        ASSERT_TRUE(CWPSetting);
        CWPSetting->StringGrid_->item(1, 1)->setText("ABCDEFGHIJ");
        CWPSetting->StringGrid_->item(2, 1)->setText("");
        // Three characters of three bytes make 9 bytes. Cutting at byte 8 would split the third,
        // so two characters, 6 bytes, are kept.
        CWPSetting->StringGrid_->item(3, 1)->setText(QString::fromUtf8("\xE5\xB7\xA5\xE7\xA8\x8B\xE4\xB8\x80"));
        QPointer<TCWPSetting> d = CWPSetting.data();
        // With true the grid is written into the names and the shortened names go back into the
        // grid. It is called directly because the cells must be read before OK closes the dialog.
        d->SyncNames(SystemData->WorkPositionName_, true);
        shown << d->StringGrid_->item(1, 1)->text() << d->StringGrid_->item(3, 1)->text();
        d->BitBtn1_->click();
    });
    EXPECT_TRUE(ResultWindowHooks().workPositionSetting(nullptr));
    EXPECT_EQ(shown, (QStringList{"ABCDEFGH", QString::fromUtf8("\xE5\xB7\xA5\xE7\xA8\x8B")}));
    EXPECT_STREQ(SystemData->WorkPositionName_[0], "ABCDEFGH");
    EXPECT_STREQ(SystemData->WorkPositionName_[1], "");
    EXPECT_STREQ(SystemData->WorkPositionName_[2], "\xE5\xB7\xA5\xE7\xA8\x8B");
    // Name 1 is now empty and is left out, which leaves names 0 and 2.
    EXPECT_EQ(WorkPositionItems(SystemData->WorkPositionName_).size(), 2);
}

TEST_F(MultiWaveWindowTest, NumericalDataViewEmptyRecordJudgeTableEscAndPosition)
{
    auto owner = std::make_unique<QWidget>();
    VMKNUME empty {};
    TCWaveOn *v = TCWaveOn::ShowFor(owner.get(), empty);
    Settle();
    EXPECT_EQ(v->windowTitle(), "Numerical data");
    EXPECT_TRUE(v->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(v->StringGrid_->rowCount(), 34);
    EXPECT_EQ(v->StringGrid_->item(17, 0)->text(), "JudgeCode");
    for (int r = 0; r < 34; ++r)
        EXPECT_TRUE(v->StringGrid_->item(r, 1)->text().isEmpty()) << r;
    // A left click on JudgeCode of an empty record opens nothing; the menu item opens it anyway.
    v->StringGridMouseUp(Qt::LeftButton, 17, 1, QPoint());
    // CNumeJ is set only while the judge table is open, so a null pointer here means that the
    // click opened nothing.
    EXPECT_FALSE(CNumeJ);
    bool opened = false;
    // The judge table blocks MenuItemClick() until it is closed. The queued function notes that it
    // is open and closes it, or the test would hang.
    QTimer::singleShot(0, [&opened] {
        opened = bool(CNumeJ);
        if (CNumeJ)
            CNumeJ->reject();
    });
    v->MenuItemClick();
    EXPECT_TRUE(opened);
    VMKNUME r {};
    r.Spindle = 2;
    // The judge code carries one bit per item. The table has a heading row, so item n is asked for
    // at row n + 1.
    r.JudgeCode = 1u << JUDGE_ITEM_P_LOAD;
    v->ShowResult(r);
    EXPECT_EQ(v->StringGrid_->item(4, 1)->text(), "02");
    QString state;
    QTimer::singleShot(0, [&state] {
        // Without a table the function returns and leaves the text empty, so the check below fails
        // instead of a null pointer being used.
        if (!CNumeJ)
            return;
        state = CNumeJ->StateText(JUDGE_ITEM_P_LOAD + 1);
        CNumeJ->reject();
    });
    v->StringGridMouseUp(Qt::LeftButton, 17, 1, QPoint());
    EXPECT_FALSE(state.isEmpty());

    // Esc closes and the position is kept; the next one opens there.
    v->move(140, 90);
    // The position is read back and not taken as 140, 90, because the window system may place the
    // window differently from what was asked.
    const QPoint at = v->pos();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the grid and not to the window, because the grid is where a key arrives when it has
    // the focus; Esc has to close the view from there too.
    QApplication::sendEvent(v->StringGrid_, &esc);
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CWaveOn);
    const TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadInteger("CWaveOn", "FormLeft", -1), at.x());
    v = TCWaveOn::ShowFor(owner.get(), empty);
    Settle();
    EXPECT_EQ(v->pos(), at);
}

TEST_F(MultiWaveWindowTest, JudgeTableFromGridRowElevenAndWorkPositionButton)
{
    TCWaveO *w = Open();
    w->Slots().Setting.Binding[0][1] = {6, 0, -1, 0};
    Press(6, 1, 10, 1.0f);
    // The slot is changed directly to get a judge code with one item set and items enabled, so the
    // slot shows a state that an empty record does not.
    w->Slots().Slot(0, 1).Wave.Nume.JudgeCode = 1u << JUDGE_ITEM_P_LOAD;
    w->Slots().Slot(0, 1).Wave.Nume.ItemEnable = 0xFFFF;
    // A right click elsewhere than on JudgeCode's value offers nothing.
    w->StringGridMouseUp(1, Qt::RightButton, 10, 1, QPoint());
    EXPECT_FALSE(w->PopupMenu_->isVisible());
    w->StringGridMouseUp(1, Qt::RightButton, 11, 0, QPoint());
    EXPECT_FALSE(w->PopupMenu_->isVisible());
    // Row 11 is JudgeCode in this layout and column 1 its value; only that cell brings up the
    // menu. The click also fixes which slot MenuItemClick() uses afterwards.
    w->StringGridMouseUp(1, Qt::RightButton, 11, 1, QPoint());
    EXPECT_TRUE(w->PopupMenu_->isVisible());
    w->PopupMenu_->hide();
    QStringList states;
    // A single-shot timer serves one table only, so this is called again before each
    // MenuItemClick().
    const auto capture = [&states] {
        QTimer::singleShot(0, [&states] {
            if (!CNumeJ)
                return;
            states << CNumeJ->StateText(JUDGE_ITEM_P_LOAD + 1);
            CNumeJ->reject();
        });
    };
    capture();
    w->MenuItemClick();
    // The same for an empty slot, to tell the two tables apart.
    w->StringGridMouseUp(2, Qt::RightButton, 11, 1, QPoint());
    w->PopupMenu_->hide();
    capture();
    w->MenuItemClick();
    // Stops the test if a table did not open, since the next line reads both entries.
    ASSERT_EQ(states.size(), 2);
    // Different texts prove that the second menu call used slot 2 and not the slot of the earlier
    // click.
    EXPECT_NE(states[0], states[1]);

    // WP.Setting: OK renames, the lists of the work-position display take the new names and the
    // slots are cleared.
    w->DisplayType_->setCurrentIndex(1);
    w->ComboBoxChange(w->DisplayType_);
    EXPECT_EQ(w->WorkPositionBox(0, 0)->count(), 0);
    // Gives the slot a unit number right before the button is pressed, so that the IsEmpty() check
    // at the end can be met only by clearing it.
    w->Slots().Slot(0, 1).Wave.Nume.Spindle = 6;
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWPSetting);
        // Row 4 is name 3 of the array. It is the only name set, so the lists end up with a single
        // entry.
        CWPSetting->StringGrid_->item(4, 1)->setText("PRESS4");
        CWPSetting->BitBtn1_->click();
    });
    w->Button_[0]->click();
    // Checks the last list of the layout that is not in front, to show that the refill is not
    // limited to the visible page.
    EXPECT_EQ(w->WorkPositionBox(1, 7)->count(), 1);
    EXPECT_EQ(w->WorkPositionBox(1, 7)->itemText(0), "PRESS4");
    EXPECT_TRUE(TMultiWaveSlots::IsEmpty(w->Slots().Slot(0, 1)));
}

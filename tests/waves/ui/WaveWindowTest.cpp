// The waveform window offscreen: what each mode shows, the charts' gestures and their
// synchronisation, the cursor, printing a chart, the result table of the slots, and the viewer
// as other windows open it.
#include "Chart.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "ResultHistory.h"
#include "ResultRecordViews.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveN.h"
#include "WaveSources.h"
#include "WaveTestSupport.h"
#include "WaveViewerService.h"
#include "WavesWindows.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Drives the waveform window offscreen in its two modes, the monitor (0) and the viewer (1), by
// calling its handlers directly and reading back widgets, axes and settings. The windows register
// themselves in the globals CWave and CWaveN, and they take their data from SystemData, the wave
// sources and the files in the temporary program folder, so SetUp must run before a window opens.
// The viewer gets its slots through LoadWaves, while the monitor refills from the result history
// when LoadCollectedWaves reports a unit. Both feed the same result table, which follows the
// window that opened it last.
struct WaveWindowTest : ::testing::Test {
    TempProgramFolder folder;
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        SystemData = new TSystemData;
        // WaveSources gets a bare pointer to the history the fixture owns, which is why TearDown
        // clears the sources before the member is destroyed. The name callback knows only codes 0
        // and 3. For any other code it returns false and leaves the name untouched, which the
        // channel name test uses with code 9.
        WaveSources::Set(TWaveSources{history.get(), [](int code, QString *name) {
                                          if (code == 0)
                                              *name = QStringLiteral("Load rate");
                                          else if (code == 3)
                                              *name = QStringLiteral("Current");
                                          else
                                              return false;
                                          return true;
                                      }});
    }
    void TearDown() override
    {
        // The windows go first, while SystemData and the wave sources still exist. A window a test
        // has already closed and destroyed leaves a null pointer here, and deleting null does
        // nothing.
        for (auto &w : CWave)
            delete w.data();
        delete CWaveN.data();
        // The callbacks are global and some tests install lambdas that capture their own locals by
        // reference. Resetting them here keeps a later test from calling into a stack frame that
        // has ended.
        ResultRecordViews() = TResultRecordViews();
        PostJudgeOverlays::SetFactory(nullptr);
        WaveSources::Clear();
        delete SystemData;
        SystemData = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    static TCWave *Open(int mode)
    {
        TCWave *w = TCWave::CreateWithMode(nullptr, mode);
        w->show();
        // Lets the pending show and layout events run, so a test that reads sizes or axis
        // positions right away does not see the state before the first layout.
        QApplication::processEvents();
        return w;
    }
    // A viewer holding waves of units 1..n in slots 0..n-1.
    static TCWave *Viewer(int n, int samples = 100)
    {
        TCWave *w = Open(1);
        auto waves = std::make_unique<VMKWAVE[]>(30);
        // All 30 slots are filled in, and unit 0 marks an empty one. The last two arguments grow
        // with the slot so that waves can be told apart: slot 0 gets 10 and 30, slot 1 gets 11 and
        // 31.
        for (int i = 0; i < 30; ++i)
            MakeWave(waves[i], i < n ? i + 1 : 0, samples, 10.0f + float(i), 30.0f + float(i));
        // The array is freed when this function returns, while the tests go on reading the
        // window's slots, so the window must not keep pointers into it.
        w->LoadWaves(waves.get(), WAVE_LOAD_REPLACE, nullptr);
        return w;
    }
    static QStringList Titles(TCWave *w)
    {
        QStringList t;
        // Reads the legend row. Each column needs an item there, because QTableWidget returns null
        // for a cell that was never set.
        for (int c = 0; c < w->StringGrid_->columnCount(); ++c)
            t << w->StringGrid_->item(0, c)->text();
        return t;
    }
};
}

TEST_F(WaveWindowTest, WhatEachModeShows)
{
    TCWave *m = Open(0);
    EXPECT_EQ(CWave[0].data(), m);
    const QStringList monitor = Titles(m);
    // 30 unit columns plus the two zone lines make 32. The viewer puts its two reference columns
    // between them, which gives 34 and moves the zone lines to 32 and 33.
    ASSERT_EQ(monitor.size(), 32);
    EXPECT_EQ(monitor[0], QStringLiteral("01"));
    EXPECT_EQ(monitor[29], QStringLiteral("30"));
    EXPECT_EQ(monitor[30], QStringLiteral("Z.Lower"));
    EXPECT_EQ(monitor[31], QStringLiteral("Z.Upper"));
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Wave"));
    EXPECT_EQ(m->FormSection(), QStringLiteral("Wave_Monitor"));
    EXPECT_FALSE(m->SNo_->isHidden());
    EXPECT_EQ(m->SNo_->count(), 33);
    EXPECT_EQ(m->WNo_->itemText(0), QStringLiteral("--"));
    EXPECT_EQ(m->Label7_->text(), QStringLiteral("kN"));

    TCWave *v = Open(1);
    EXPECT_EQ(CWave[1].data(), v);
    const QStringList viewer = Titles(v);
    ASSERT_EQ(viewer.size(), 34);
    EXPECT_EQ(viewer[30], QStringLiteral("Ref1"));
    EXPECT_EQ(viewer[31], QStringLiteral("Ref2"));
    EXPECT_EQ(viewer[33], QStringLiteral("Z.Upper"));
    EXPECT_TRUE(v->SNo_->isHidden());
    EXPECT_TRUE(v->Label9_->isHidden());
    EXPECT_EQ(v->Button(4)->text(), QStringLiteral("Skip"));
    EXPECT_EQ(m->Button(4)->text(), QStringLiteral("Receive"));

    // Buttons: tag, seen in the monitor, seen in the viewer. The monitor's Receive needs a unit in
    // the box; everything else works in both.
    const struct { int tag; bool monitor, viewer; } buttons[] = {
        {0, true, false}, {1, true, true}, {2, false, true}, {9, false, true}, {3, true, true},
        {4, true, true},  {5, true, true}, {6, true, true},  {7, true, true},  {8, true, true},
    };
    for (const auto &b : buttons) {
        // isHidden looks at the button's own hide state, unlike isVisible, which is also false
        // while a parent is not shown.
        EXPECT_EQ(!m->Button(b.tag)->isHidden(), b.monitor) << b.tag;
        EXPECT_EQ(!v->Button(b.tag)->isHidden(), b.viewer) << b.tag;
        EXPECT_EQ(m->Button(b.tag)->isEnabled(), b.tag != 4) << b.tag;
        EXPECT_TRUE(v->Button(b.tag)->isEnabled()) << b.tag;
        EXPECT_EQ(m->Button(b.tag)->property("Tag").toInt(), b.tag);
    }
    // Every chart: 32 curves; chart 1 carries the overlays, all inactive at first.
    for (int c = 1; c <= 7; ++c)
        for (int s = 0; s < 32; ++s)
            ASSERT_NE(m->Series(c, s), nullptr);
    EXPECT_FALSE(m->JudgeShape()->Active());
    EXPECT_FALSE(m->CursorShape()->Active());
    EXPECT_EQ(m->MarkerShape(PJ_MARKER_BR)->Text(), QStringLiteral("Br"));
    // Frames are counted from 0 in the code but labelled from 1, so index 3 reads "4".
    EXPECT_EQ(m->FrameShape(3)->Text(), QStringLiteral("4"));
}

TEST_F(WaveWindowTest, ExtraChannelNamesOfTheChosenColumn)
{
    TCWave *v = Viewer(2);
    // The high byte is the code of Exp1 and the low byte that of Exp2. The 0x0309 below therefore
    // gives Exp1 code 3, "Current", and Exp2 code 9, which has no name and leaves its label empty.
    v->Slots().Slot[0].ExpChannel = 0x0003;     // Exp1 code 0, Exp2 code 3
    v->Slots().Slot[1].ExpChannel = 0x0309;     // Exp2 code 9: not in the list
    // The column comes first here, then the row. QTableWidget's setCurrentCell, used further down,
    // takes the row first, so (1, 1) there means column 1, the second slot.
    v->StringGridSelectCell(0, 1);
    // The source only supplies "Load rate"; the window adds the unit for this channel. "Current"
    // is shown as it comes.
    EXPECT_EQ(v->ONEx1_->text(), QStringLiteral("Load rate(kN/mm)"));
    EXPECT_EQ(v->ONEx2_->text(), QStringLiteral("Current"));
    // A click on the legend selects its column.
    v->StringGrid_->setCurrentCell(1, 1);
    EXPECT_EQ(v->ONEx1_->text(), QStringLiteral("Current"));
    EXPECT_EQ(v->ONEx2_->text(), QString());
    v->StringGrid_->setCurrentCell(0, 32);       // Z.Lower
    EXPECT_TRUE(v->ONEx1_->text().isEmpty());
    v->StringGrid_->setCurrentCell(0, 5);        // an empty slot
    EXPECT_TRUE(v->ONEx2_->text().isEmpty());
    // The Exp kinds take the panel's name as the left axis title.
    v->StringGrid_->setCurrentCell(0, 0);
    v->KindBox(1)->setCurrentIndex(WAVE_KIND_EXP2_TIME);
    v->SetAxisTitles();
    EXPECT_EQ(v->Chart(1)->LeftAxis().Title(), QStringLiteral("Current"));
    v->KindBox(1)->setCurrentIndex(WAVE_KIND_LOAD_STROKE);
    v->SetAxisTitles();
    EXPECT_EQ(v->Chart(1)->LeftAxis().Title(), QStringLiteral("Load(kN)"));
    EXPECT_EQ(v->Chart(1)->BottomAxis().Title(), QStringLiteral("Stroke(mm)"));
}

TEST_F(WaveWindowTest, ZoomScrollUndoAndTheSynchronisedChart)
{
    TCWave *v = Viewer(3);
    v->PageControl1_->setCurrentIndex(1);        // "2 CH": charts 2 and 3
    v->KindBox(2)->setCurrentIndex(WAVE_KIND_LOAD_TIME);
    v->KindBox(3)->setCurrentIndex(WAVE_KIND_STROKE_TIME);
    v->DrawCharts(0);
    TChart *c2 = v->Chart(2), *c3 = v->Chart(3);
    // Both charts are brought up to date before their limits are read and turned into pixels;
    // otherwise the values kept for chart 3 and the corners for chart 2 could belong to an earlier
    // scale.
    c2->RefreshNow();
    c3->RefreshNow();
    const double yMin3 = c3->LeftAxis().Minimum(), yMax3 = c3->LeftAxis().Maximum();

    // Chart 2 zoomed alone: chart 3 keeps everything.
    c2->ZoomRect(QPoint(int(c2->BottomAxis().PixelOf(20)), int(c2->LeftAxis().PixelOf(10))),
                 QPoint(int(c2->BottomAxis().PixelOf(80)), int(c2->LeftAxis().PixelOf(2))));
    EXPECT_EQ(v->ScaleBox(2)->currentIndex(), WAVE_SCALE_MANUAL);
    EXPECT_EQ(v->ScaleBox(3)->currentIndex(), WAVE_SCALE_AUTO);
    // Scale is indexed from 0 while charts count from 1, so chart 2 is Scale[1] and chart 3 is
    // Scale[2].
    const FCHARTSCALE &r2 = v->Slots().Setting.Scale[1];
    EXPECT_NEAR(r2.XMin, 20, 1);
    EXPECT_NEAR(r2.XMax, 80, 1);
    EXPECT_NEAR(r2.YMax, 10, 0.5);
    EXPECT_EQ(r2.XScaleMode, WAVE_XSCALE_MANUAL);

    // With CH2_Synchronize chart 3 takes chart 2's X range and keeps its own Y range.
    v->CH2_Synchronize_->setChecked(true);
    c2->ZoomRect(QPoint(int(c2->BottomAxis().PixelOf(30)), int(c2->LeftAxis().PixelOf(9))),
                 QPoint(int(c2->BottomAxis().PixelOf(60)), int(c2->LeftAxis().PixelOf(3))));
    EXPECT_EQ(v->ScaleBox(3)->currentIndex(), WAVE_SCALE_MANUAL);
    // Compared with chart 2's own limits and not with 30 and 60, because pixel rounding moves
    // those a little and the two charts have to agree with each other.
    EXPECT_NEAR(c3->BottomAxis().Minimum(), c2->BottomAxis().Minimum(), 1e-4);
    EXPECT_NEAR(c3->BottomAxis().Maximum(), c2->BottomAxis().Maximum(), 1e-4);
    EXPECT_NEAR(c3->LeftAxis().Minimum(), yMin3, 1e-4);
    EXPECT_NEAR(c3->LeftAxis().Maximum(), yMax3, 1e-4);

    // Undo on chart 2: both back to "Auto".
    c2->UndoZoom();
    EXPECT_EQ(v->ScaleBox(2)->currentIndex(), WAVE_SCALE_AUTO);
    EXPECT_EQ(v->ScaleBox(3)->currentIndex(), WAVE_SCALE_AUTO);
    EXPECT_TRUE(c3->BottomAxis().Automatic());
    EXPECT_TRUE(c3->LeftAxis().Automatic());

    // Scroll: "Manual" with the limits as they are, nothing redrawn.
    const int draws = v->DrawCount();
    c3->ScrollBy(QPoint(-30, 0));
    EXPECT_EQ(v->ScaleBox(3)->currentIndex(), WAVE_SCALE_MANUAL);
    EXPECT_NEAR(v->Slots().Setting.Scale[2].XMin, c3->BottomAxis().Minimum(), 1e-3);
    EXPECT_EQ(v->DrawCount(), draws);

    // Mouse-up on chart 2 with the box ticked: chart 3 takes chart 2's bottom limits only.
    c2->BottomAxis().SetMinMax(11, 22);
    // A copy, not a reference, so that it still holds the old values after the mouse-up. The axis
    // of chart 3 moves while its stored scale stays as it was.
    const FCHARTSCALE before3 = v->Slots().Setting.Scale[2];
    v->ChartMouseUp(2, Qt::LeftButton, 0, 0);
    EXPECT_DOUBLE_EQ(c3->BottomAxis().Minimum(), 11);
    EXPECT_DOUBLE_EQ(c3->BottomAxis().Maximum(), 22);
    EXPECT_EQ(v->Slots().Setting.Scale[2].XMin, before3.XMin);

    // Chart 1 zooms alone, whatever is ticked.
    v->PageControl1_->setCurrentIndex(0);
    TChart *c1 = v->Chart(1);
    c1->RefreshNow();
    const int box3 = v->ScaleBox(3)->currentIndex();
    c1->ZoomRect(QPoint(60, 40), QPoint(200, 150));
    EXPECT_EQ(v->ScaleBox(1)->currentIndex(), WAVE_SCALE_MANUAL);
    EXPECT_EQ(v->ScaleBox(3)->currentIndex(), box3);
}

TEST_F(WaveWindowTest, SetAxisRangeNeverLeavesAMinimumAboveTheMaximum)
{
    TCWave *v = Viewer(1);
    TChartAxis &axis = v->Chart(4)->LeftAxis();
    axis.SetMinMax(20, 30);
    // The larger value is passed first and the axis must still end up in order. The two target
    // ranges lie wholly below and wholly above the range in force, where setting one limit at a
    // time can cross the other: going from 5..10 to 40..50, a minimum of 40 passes the old maximum
    // of 10.
    v->SetAxisRange(axis, 10, 5);
    EXPECT_DOUBLE_EQ(axis.Minimum(), 5);
    EXPECT_DOUBLE_EQ(axis.Maximum(), 10);
    v->SetAxisRange(axis, 50, 40);
    EXPECT_DOUBLE_EQ(axis.Minimum(), 40);
    EXPECT_DOUBLE_EQ(axis.Maximum(), 50);
    EXPECT_FALSE(axis.Automatic());
}

TEST_F(WaveWindowTest, TheCursorReadsOneWave)
{
    TCWave *v = Viewer(2);
    v->KindBox(1)->setCurrentIndex(WAVE_KIND_LOAD_STROKE);
    v->DrawCharts(0);
    // "--": no cursor.
    v->WNo_->setCurrentIndex(0);
    v->ComboBoxChange(v->WNo_, true);
    EXPECT_FALSE(v->TrackBar_->isEnabled());
    EXPECT_TRUE(v->Loa_->text().isEmpty());
    EXPECT_FALSE(v->CursorShape()->Active());
    // Wave 2: its samples read out.
    v->WNo_->setCurrentIndex(2);
    v->ComboBoxChange(v->WNo_, true);
    ASSERT_TRUE(v->TrackBar_->isEnabled());
    EXPECT_TRUE(v->CursorShape()->Active());
    // The track bar holds a sample index, so 100 samples give 0 to 99.
    EXPECT_EQ(v->TrackBar_->maximum(), 99);
    v->TrackBar_->setValue(50);
    const VMKWAVE &w = v->Slots().Slot[1];
    EXPECT_EQ(v->Loa_->text(), QString::asprintf("%1.2f", double(w.Load[50])));
    EXPECT_EQ(v->Sto_->text(), QString::asprintf("%1.2f", double(w.Stroke[50])));
    EXPECT_EQ(v->Tim_->text(), QStringLiteral("100"));      // 50 x 2 ms
    EXPECT_EQ(v->Ex1_->text(), QString::asprintf("%1.3f", double(w.Exp1[50])));
    EXPECT_EQ(v->Ex2_->text(), QString::asprintf("%1.3f", double(w.Exp2[50])));
    // The cursor sits at the X value of the chart's kind. Chart 1 shows load over stroke here, so
    // that is the stroke of sample 50 and not its time.
    EXPECT_DOUBLE_EQ(v->CursorShape()->X0(), double(w.Stroke[50]));
    // A release on chart 1 moves it to the first sample at or beyond the stroke there.
    v->ChartMouseUp(1, Qt::LeftButton, double(w.Stroke[20]) - 0.01, 0);
    EXPECT_EQ(v->TrackBar_->value(), 20);
    v->ChartMouseUp(1, Qt::LeftButton, 1e6, 0);
    EXPECT_EQ(v->TrackBar_->value(), 99);
    v->ChartMouseUp(1, Qt::RightButton, 0, 0);
    EXPECT_EQ(v->TrackBar_->value(), 99);
    // A wave box on an empty slot switches the cursor off again.
    v->WNo_->setCurrentIndex(5);
    v->ComboBoxChange(v->WNo_, true);
    EXPECT_FALSE(v->TrackBar_->isEnabled());
    EXPECT_EQ(v->TrackBar_->value(), 0);
    EXPECT_TRUE(v->Tim_->text().isEmpty());
}

// The sampling interval is an unsigned word: 40,000 ms stays positive on the cursor and the time axis.
TEST_F(WaveWindowTest, ALongSamplingIntervalReadsUnsigned)
{
    TCWave *v = Open(1);
    auto waves = std::make_unique<VMKWAVE[]>(30);
    for (int i = 0; i < 30; ++i)
        MakeWave(waves[i], i == 0 ? 1 : 0, 10);
    const uint16_t word = 40000;
    // Copies the bits without a conversion. Read as a signed 16-bit value they would be -25536,
    // and sample 3 would stand at -76608 ms instead of 3 x 40000 = 120000 ms.
    std::memcpy(&waves[0].SamplingInterval, &word, sizeof word);
    v->LoadWaves(waves.get(), WAVE_LOAD_REPLACE, nullptr);
    v->KindBox(1)->setCurrentIndex(WAVE_KIND_LOAD_TIME);
    v->DrawCharts(0);
    ASSERT_EQ(v->Series(1, 0)->Count(), 10);
    EXPECT_DOUBLE_EQ(v->Series(1, 0)->XValue(3), 120000.0);
    v->WNo_->setCurrentIndex(1);
    v->ComboBoxChange(v->WNo_, true);
    v->TrackBar_->setValue(3);
    EXPECT_EQ(v->Tim_->text(), QStringLiteral("120000"));
}

TEST_F(WaveWindowTest, ChartsShareThePageOnResize)
{
    TCWave *v = Viewer(1);
    v->resize(1000, 700);
    v->PageControl1_->setCurrentIndex(1);
    QApplication::processEvents();
    // The page must be current and laid out before this call, since the charts' heights come from
    // the height of their parent. The division drops the remainder: 601 pixels give two charts of
    // 300, the lower one starting one pixel below the end of the upper.
    v->FormResize();
    const int h = v->Chart(2)->parentWidget()->height();
    EXPECT_EQ(v->Chart(2)->height(), h / 2);
    EXPECT_EQ(v->Chart(3)->y(), v->Chart(2)->y() + v->Chart(2)->height() + 1);
    EXPECT_EQ(v->Chart(3)->height(), h / 2);
    v->PageControl1_->setCurrentIndex(2);
    QApplication::processEvents();
    v->FormResize();
    const int h4 = v->Chart(4)->parentWidget()->height();
    for (int c = 4; c <= 7; ++c)
        EXPECT_EQ(v->Chart(c)->height(), h4 / 4) << c;
    EXPECT_EQ(v->Chart(7)->y(), v->Chart(6)->y() + v->Chart(6)->height() + 1);
}

TEST_F(WaveWindowTest, PrintedChartIsWhiteAndTheScreenKeepsItsColours)
{
    TCWave *v = Viewer(2);
    TChart *c = v->Chart(1);
    const QColor back = c->BackColour(), line = c->LeftAxis().LineColour(), text = c->LeftAxis().TextColour();
    ASSERT_EQ(back, QColor(Qt::black));
    QImage page(400, 300, QImage::Format_RGB32);
    // Grey is neither the paper white nor the ink black looked for below, so both colours must
    // come from the drawing itself.
    page.fill(Qt::gray);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&page);
        v->DrawChartForPrint(1, p, QRect(0, 0, 400, 300));
    }
    EXPECT_EQ(page.pixelColor(2, 2), QColor(Qt::white));
    int dark = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 300; ++y)
            dark += page.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_GT(dark, 10);      // axis, labels and title in black on the paper
    // Printing goes through the same chart object the screen uses, so any colour changed for the
    // paper must be put back afterwards.
    EXPECT_EQ(c->BackColour(), back);
    EXPECT_EQ(c->BackWallColour(), back);
    EXPECT_EQ(c->LeftAxis().LineColour(), line);
    EXPECT_EQ(c->LeftAxis().TextColour(), text);
}

TEST_F(WaveWindowTest, MonitorFollowsTheHistoryWithItsOverlays)
{
    // The post-judge figures through a fake engine with one frame.
    PostJudgeOverlays::SetFactory([] {
        // Only frame 0 is filled in, so its shape must become active while that of frame 1 stays
        // off.
        auto o = std::make_unique<FakeOverlay>();
        o->figures.Frames[0] = TPostJudgeFigures::Frame{true, 1, 5, 2, 8};
        return o;
    });
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    for (int i = 0; i < 30; ++i)
        s.Line[i].Shown = 1;
    s.JudgeRange = 1;
    s.PostJudgeDisplay = 1;
    // The monitor takes its settings from this file and from the Forms file when it is created, so
    // both must be written before Open.
    ASSERT_TRUE(TWaveSettingFile::Write(TWaveSettingFile::Path(0), s));
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("CH1_Gra"), 1);
        ini.WriteInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("SpindleIndex"), 4);
    }
    auto w = NewWave(4, 80, 10, 40, 12);
    w->BoxLoadLower = 1;
    w->BoxLoadUpper = 11;
    w->BoxStrokeLower = 2;
    w->BoxStrokeUpper = 42;
    // Three equal results fill the first three curves: series 2 has 80 points and series 3 none.
    for (int k = 0; k < 3; ++k)
        history->PushWaveHistory(*w, STZONEPAIR{});
    TCWave *m = Open(0);
    EXPECT_EQ(TSystemData::SelectedUnit(m->SNo_), 4);
    m->LoadCollectedWaves(4);
    EXPECT_EQ(m->Series(1, 2)->Count(), 80);
    EXPECT_EQ(m->Series(1, 2)->Unit, 4);
    EXPECT_EQ(m->Series(1, 2)->PostJudgeNo, 12);
    EXPECT_EQ(m->Series(1, 3)->Count(), 0);
    EXPECT_TRUE(m->JudgeShape()->Active());
    // The right edge of the judge box is BoxStrokeUpper, 42.
    EXPECT_DOUBLE_EQ(m->JudgeShape()->X1(), 42);
    EXPECT_TRUE(m->FrameShape(0)->Active());
    EXPECT_FALSE(m->FrameShape(1)->Active());
    // Another unit's result: current unit changes, no overlays for it on unit 4's curves.
    auto other = NewWave(9, 80);
    history->PushWaveHistory(*other, STZONEPAIR{});
    // The unit box still selects unit 4, so the curves stay with unit 4 although unit 9 becomes
    // the current unit.
    m->LoadCollectedWaves(9);
    EXPECT_EQ(m->Slots().CurrentUnit, 9);
    EXPECT_EQ(m->Series(1, 0)->Unit, 4);
    EXPECT_FALSE(m->JudgeShape()->Active());
    EXPECT_FALSE(m->FrameShape(0)->Active());
    // The viewer does nothing with collected waves.
    TCWave *v = Open(1);
    const int draws = v->DrawCount();
    v->LoadCollectedWaves(4);
    EXPECT_EQ(v->DrawCount(), draws);
    // Closing writes the settings back.
    m->close();
    TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("SpindleIndex"), -1), 4);
}

TEST_F(WaveWindowTest, TheViewerServiceReplacesTheOpenViewer)
{
    RegisterWavesWindows(WindowRegistry());
    IWaveViewerService *service = WaveViewerService::Get();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(WindowRegistry().Has(2020));
    EXPECT_TRUE(WindowRegistry().Has(10020));
    auto waves = std::make_unique<VMKWAVE[]>(30);
    // Two waves of the same unit 3 in slots 0 and 1. Both must arrive in their own slots and not
    // be merged by unit.
    for (int i = 0; i < 30; ++i)
        MakeWave(waves[i], i < 2 ? 3 : 0, 20);
    STZONEPAIR zone{};
    zone.Lower.Count = 4;
    // A QPointer turns null when its widget is destroyed, so the later check on it proves that the
    // old viewer was deleted and not merely hidden.
    QPointer<QWidget> first = service->ShowWaves(nullptr, waves.get(), &zone, QStringLiteral("/d/a-SP.db"), 17);
    ASSERT_TRUE(first);
    EXPECT_EQ(CWave[1].data(), first.data());
    EXPECT_EQ(CWave[1]->SourceRecNo(), 17);
    EXPECT_EQ(CWave[1]->SourceFile(), QStringLiteral("/d/a-SP.db"));
    EXPECT_EQ(CWave[1]->Slots().Slot[1].Nume.Spindle, 3);
    EXPECT_EQ(CWave[1]->Slots().Received.Lower.Count, 4);
    EXPECT_EQ(CWave[1]->Series(1, 1)->Count(), 20);

    auto single = NewWave(8, 10);
    QPointer<QWidget> second = service->ShowSingleWave(nullptr, *single, zone, nullptr);
    EXPECT_FALSE(first);            // the old viewer is gone
    ASSERT_TRUE(second);
    EXPECT_EQ(CWave[1].data(), second.data());
    EXPECT_EQ(CWave[1]->Slots().Slot[0].Nume.Spindle, 8);
    // Slot 1 held unit 3 in the previous viewer; a single wave must leave every slot but the first
    // empty.
    EXPECT_EQ(CWave[1]->Slots().Slot[1].Nume.Spindle, 0);
    WindowRegistry().Clear();
}

namespace {
// Slot results for the table: unit, index, and whether P.Load failed.
void TableWave(VMKWAVE &w, int unit, int index, bool loadNg)
{
    MakeWave(w, unit, 10);
    w.Nume.Index = index;
    w.Nume.P_Load = 12.5f;
    w.Nume.ItemEnable = 0x3;
    if (loadNg) {
        w.Nume.Judge = JUDGE_FLAG_NG;
        w.Nume.JudgeCode = 0x2;         // item 1 (P_LOAD), plus side
    }
}
}

TEST_F(WaveWindowTest, ResultTableOfTheSlots)
{
    TCWave *v = Open(1);
    auto waves = std::make_unique<VMKWAVE[]>(30);
    // Zeroed slots have unit 0 and count as empty. Filling only slots 0 and 2 leaves a gap, which
    // shows that a result keeps the row of its slot instead of moving up.
    for (int i = 0; i < 30; ++i)
        std::memset(static_cast<void *>(&waves[i]), 0, sizeof(VMKWAVE));
    TableWave(waves[0], 5, 101, false);
    TableWave(waves[2], 6, 303, true);
    v->LoadWaves(waves.get(), WAVE_LOAD_REPLACE, nullptr);
    v->Button(5)->click();
    ASSERT_TRUE(CWaveN);
    EXPECT_EQ(CWaveN->windowTitle(), QStringLiteral("Numerical data"));
    EXPECT_EQ(CWaveN->SourceWindow(), v);
    // Rows 1 and 3 hold the results, row 2 stays empty.
    EXPECT_EQ(CWaveN->CellText(1, 4), QStringLiteral("05"));
    EXPECT_EQ(CWaveN->CellText(1, 6), QStringLiteral("101"));
    EXPECT_TRUE(CWaveN->CellText(2, 4).isEmpty());
    EXPECT_EQ(CWaveN->CellText(3, 6), QStringLiteral("303"));
    EXPECT_EQ(CWaveN->Record(1).Spindle, 0);
    // The failed load: its cell and the Judge cell red and bold, nothing else.
    EXPECT_TRUE(CWaveN->CellIsNg(3, 8));
    EXPECT_TRUE(CWaveN->CellIsNg(3, 16));
    EXPECT_FALSE(CWaveN->CellIsNg(3, 9));
    EXPECT_FALSE(CWaveN->CellIsNg(1, 8));
    // JudgeCode: on an empty row nothing, on a result its judge items.
    int opened = 0;
    ResultRecordViews().JudgeItems = [&opened](QWidget *, const VMKNUME &r) { opened = r.Index; };
    // Column first, then row, with rows counted from 1 as in CellText.
    CWaveN->StringGridMouseUp(Qt::LeftButton, 17, 2, QPoint());
    EXPECT_EQ(opened, 0);
    CWaveN->StringGridMouseUp(Qt::LeftButton, 17, 3, QPoint());
    EXPECT_EQ(opened, 303);
    // The grid widget counts its rows from 0, so this selects the row CellText calls 1, and the
    // menu item must open result 101 from it.
    CWaveN->StringGrid_->setCurrentCell(0, 3);
    CWaveN->MenuItemClick(1);
    EXPECT_EQ(opened, 101);
    // PJ_Result does nothing while no post-judge result view is registered.
    opened = 0;
    CWaveN->StringGridMouseUp(Qt::LeftButton, 33, 3, QPoint());
    EXPECT_EQ(opened, 0);
    // The negative index tells this view apart from the judge items callback, which would store
    // +303.
    ResultRecordViews().PostJudgeResult = [&opened](QWidget *, const VMKNUME &r) { opened = -r.Index; };
    CWaveN->StringGridMouseUp(Qt::LeftButton, 33, 3, QPoint());
    EXPECT_EQ(opened, -303);
    // Esc closes it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the grid and not to the window, because the grid can hold the focus and would
    // receive the key first.
    QApplication::sendEvent(CWaveN->StringGrid_, &esc);
    EXPECT_FALSE(CWaveN->isVisible());
}

TEST_F(WaveWindowTest, AHiddenColumnStaysHiddenAfterReopening)
{
    TCWave *v = Viewer(1);
    v->Button(5)->click();
    ASSERT_TRUE(CWaveN);
    // Stands in for the column dialog: it clears the flag of column 9 and returns true for an
    // accepted choice.
    ResultRecordViews().ColumnChoice = [](QWidget *, int32_t shown[kResultColumnCount]) {
        shown[9] = 0;
        return true;
    };
    CWaveN->BitBtn1_->click();
    EXPECT_TRUE(CWaveN->StringGrid_->isColumnHidden(9));
    CWaveN->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Makes sure the first table object is really gone, so the next click builds a new one and the
    // hidden column can only come from what was saved.
    delete CWaveN.data();
    v->Button(5)->click();
    ASSERT_TRUE(CWaveN);
    EXPECT_TRUE(CWaveN->StringGrid_->isColumnHidden(9));
    EXPECT_FALSE(CWaveN->StringGrid_->isColumnHidden(8));
}

TEST_F(WaveWindowTest, TheTableFollowsTheWindowThatOpenedIt)
{
    auto w = NewWave(2, 30);
    w->Nume.Index = 222;
    history->PushWaveHistory(*w, STZONEPAIR{});
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("Wave_Monitor"), QStringLiteral("SpindleIndex"), 2);
    }
    TCWave *m = Open(0);
    TCWave *v = Viewer(1);
    m->Button(5)->click();
    ASSERT_TRUE(CWaveN);
    EXPECT_EQ(CWaveN->CellText(1, 6), QStringLiteral("222"));
    // The viewer redraws: the monitor's table is not touched.
    v->DrawCharts(0);
    EXPECT_EQ(CWaveN->CellText(1, 6), QStringLiteral("222"));
    // The viewer's Data takes the table over; now the monitor leaves it alone.
    v->Button(5)->click();
    EXPECT_EQ(CWaveN->SourceWindow(), v);
    EXPECT_EQ(CWaveN->Record(0).Spindle, 1);
    // Unit 2 is the monitor's unit; if its refill reached the table, record 0 would change from
    // the viewer's unit 1 to 2.
    m->LoadCollectedWaves(2);
    EXPECT_EQ(CWaveN->Record(0).Spindle, 1);
    m->ClearResultTable();
    EXPECT_EQ(CWaveN->Record(0).Spindle, 1);
    v->ClearResultTable();
    EXPECT_EQ(CWaveN->Record(0).Spindle, 0);
    // Closing its window closes it.
    QPointer<TCWaveN> table = CWaveN.data();
    // The monitor opened the table first but no longer owns its contents, so closing it must leave
    // the table open.
    m->close();
    EXPECT_TRUE(table && table->isVisible());
    v->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!table || !table->isVisible());
}

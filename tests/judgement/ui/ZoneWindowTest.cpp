// The zone editor and its dialogs offscreen: ZoneSetting.ddt over openings and the backup view,
// files (a failed Open changes nothing), the Operation dialog's modes and edits, the mouse on the
// chart, transmit / receive / delete against units emulated in-process, and the print.
#include "Chart.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Keypad.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "SettingFileDialog.h"
#include "VMKMasterCZone.h"
#include "VMKMasterCZoneO.h"
#include "VMKMasterCZoneOm.h"
#include "VMKMasterCZoneP.h"
#include "VMKMasterCZoneR.h"
#include "ZoneWaves.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Each zone table on the unit takes 518 words and the tables follow one another, numbered from 1.
// ZoneWord(5) is 503000 + 518 * 4 = 505072. Within a table the checks below find the upper line at
// +0, the lower line at +256 and the two point counts at +512 and +513.
constexpr uint32_t kZoneBase = 503000;
uint32_t ZoneWord(int n) { return kZoneBase + 518 * uint32_t(n - 1); }

// Sets up the globals the zone windows read (program name, SystemData, WinComms, the dialog seams)
// and takes them down again. One rig at a time, because these are process-wide. Without units no
// communication is built and WinComms is not set; with units, WinComms borrows the object that rig
// owns.
struct ZoneRig {
    TNumberedMessages messages;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;
    // The seam takes from the front, so a test lists the answers in the order of its EditClick
    // calls. Once the list is used up the seam returns a null string.
    std::vector<QString> keypad;        // answers of the keypad, in order

    explicit ZoneRig(std::vector<int> units = {}, int level = LEVEL_ALL_OPERATIONS)
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        if (!units.empty()) {
            rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)));
            WinComms = rig->comms.get();
        }
        // The lambda holds the rig itself, so answers a test assigns to keypad later on are seen
        // at the next call.
        ZoneKeypadSeam() = [this](QWidget *, const STKEYRANGE &, const QString &) {
            if (keypad.empty())
                return QString();
            const QString t = keypad.front();
            keypad.erase(keypad.begin());
            return t;
        };
        // These three seams are static state that outlives a test, so each rig begins by clearing
        // what the previous test may have installed.
        ZoneWavePickerSeam() = nullptr;
        ZoneFileDialogSeam() = nullptr;
        ZoneManualDialogSeam() = nullptr;
    }
    ~ZoneRig()
    {
        // Both raw pointers are taken before the first delete. The receive dialog therefore goes
        // first: if the zone window took it along as a child, the second pointer would dangle and
        // be deleted again.
        for (QWidget *w : {static_cast<QWidget *>(CZoneR.data()), static_cast<QWidget *>(CZone.data())})
            delete w;
        // Deletions still queued run here, while WinComms and SystemData are still set; the
        // globals are cleared before the objects behind them are destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        PrintDialogSeam() = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    // The caller does not own the window in the usual sense: it goes away either through close()
    // plus a flush of the deferred deletions, or in the rig's destructor.
    static TCZone *Open()
    {
        auto *w = new TCZone(nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Two reference waves over 0..10 mm: loads 20 + s and 30 + s.
    static void GiveWaves(TCZone *w)
    {
        // Replaces the picker by a fixed list. With a step of 0.1 over 0..10 each wave has 101
        // points; at 5 mm the loads are 25 and 35, so the upper limit is measured from 35 there.
        // Button 7 then makes the editor ask this seam for its waves.
        ZoneWavePickerSeam() = [](QWidget *, STREFERENCEWAVELIST &list) {
            auto r = DefaultZone();
            PutWave(*r, 0, 0, 10, 0.1f, 20, 1);
            PutWave(*r, 1, 0, 10, 0.1f, 30, 1);
            list = r->RefWaves;
            return true;
        };
        w->BitBtnClick(7);
    }
    // Waits for a transfer by watching its QPointer, which turns null when the job object is
    // destroyed. The job must therefore delete itself at its end. The ASSERTs leave this function
    // but not the calling test, which goes on with its own checks.
    static void Run(TTransferJob *started)
    {
        QPointer<TTransferJob> job = started;
        ASSERT_TRUE(job) << "no transfer started";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
        QApplication::processEvents();
    }
};

// button is the one that caused the event, held the ones down after it: a drag move passes
// NoButton with LeftButton held, a release passes its button with none held. sendEvent delivers at
// once, so the effect can be checked on the next line.
void Mouse(TChart *chart, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    QMouseEvent e(type, at, chart->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(chart, &e);
}

// Turns axis values into a whole pixel of the chart. The rounding loses up to half a pixel, which
// is why positions reached with the mouse are compared with a tolerance. The axes must be up to
// date before the call.
QPoint Pixel(TChart *chart, double x, double y)
{
    return QPoint(int(std::lround(chart->BottomAxis().PixelOf(x))), int(std::lround(chart->LeftAxis().PixelOf(y))));
}

// A missing or unreadable file gives an empty string, so a check for contents fails rather than
// crashes.
QString ReadHistory()
{
    QFile history(ProgramFolder::File(QStringLiteral("OperationHistory.txt")));
    return history.open(QIODevice::ReadOnly) ? QString::fromUtf8(history.readAll()) : QString();
}

} // namespace

// Closing the window writes the setting file and opening it reads it back, so the test changes the
// record, closes, reopens and compares. The second half opens a backup view and shows that it
// writes neither the file nor the ini entry.
TEST(ZoneWindow, TheSettingFileCarriesTheOperationButNeverLinesOrWaves)
{
    ZoneRig r;
    TCZone *w = ZoneRig::Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zone"));
    EXPECT_EQ(w->Tag(), 0);
    EXPECT_TRUE(QDir(ZoneData::Folder()).exists());
    ZoneRig::GiveWaves(w);
    EXPECT_TRUE(w->WaveLine_->isChecked());
    EXPECT_TRUE(w->WaveSeries(1)->visible());
    EXPECT_EQ(w->WaveSeries(1)->Count(), 101);
    w->Record().ZoneOp.DotCount = 12;
    w->Record().ZoneOp.StrokeStart = 1;
    w->Record().ZoneOp.StrokeEnd = 9;
    // Colours in the record keep red in the low byte, so 0x0000FF is red and not blue.
    w->Record().UpperColor = 0x0000FF;
    w->ApplyOperation(true);
    ASSERT_EQ(w->ZoneSeries(1)->Count(), 12);
    EXPECT_EQ(w->ZoneSeries(1)->Colour(), QColor(Qt::red));
    EXPECT_TRUE(w->Marker(0)->Active());
    w->Zo_->setCurrentIndex(6);
    w->close();
    // close() leaves the deletion as a posted event, and no event loop is running here to deliver
    // it. Without this flush CZone would still point to the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(CZone);
    EXPECT_EQ(QFile(ZoneData::SettingPath()).size(), 168100);

    w = ZoneRig::Open();
    EXPECT_EQ(w->Record().ZoneOp.DotCount, 12);
    EXPECT_EQ(w->Record().ZoneOp.StrokeEnd, 9.0f);
    EXPECT_EQ(w->Record().UpperColor, 0x0000FF);
    // The operation came back with 12 dots, yet the lines made from it did not: they need the
    // waves, which are not restored either.
    EXPECT_EQ(w->Record().UpperLine.Count, 0);
    EXPECT_EQ(w->WaveCount(), 0);
    EXPECT_EQ(w->Zo_->currentIndex(), 6);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The backup view shows a table of the image and leaves the file and ProgramIndex alone.
    QFile::remove(ZoneData::SettingPath());
    std::vector<STZONETABLEPC> tables(ZONE_TABLE_COUNT);
    // All counts start at zero, so the table at index 3, which is not filled below, stands for an
    // empty one.
    std::memset(static_cast<void *>(tables.data()), 0, sizeof(STZONETABLEPC) * tables.size());
    tables[2].Count[0] = 2;
    tables[2].Count[1] = 3;
    // The first index picks the upper line, the second its point. The order here is stroke, then
    // load: 40 is read back as Load below. STZONEPOINT has its members the other way round.
    tables[2].Half[0][1] = {5.0f, 40.0f};
    tables[2].RangeStart = 1;
    tables[2].RangeEnd = 8;
    TCZone *b = TCZone::CreateBackupView(tables.data(), nullptr);
    b->show();
    QApplication::processEvents();
    EXPECT_EQ(b->Tag(), 1000);
    EXPECT_EQ(b->windowTitle(), QStringLiteral("Zone (Backup view)"));
    b->Zo_->setCurrentIndex(2);
    // A change of index by code does not make QComboBox emit activated, so the handler is called
    // directly.
    b->ComboBoxChange();
    EXPECT_EQ(b->Record().UpperLine.Count, 2);
    EXPECT_EQ(b->Record().LowerLine.Count, 3);
    EXPECT_EQ(b->Record().UpperLine.Point[1].Load, 40.0f);
    EXPECT_EQ(b->Record().ZoneOp.StrokeEnd, 8.0f);
    // Series 0 is the lower line and series 1 the upper one, hence 3 points here against 2 in
    // UpperLine.
    EXPECT_EQ(b->ZoneSeries(0)->Count(), 3);
    b->Zo_->setCurrentIndex(3);          // an empty table: no lines
    b->ComboBoxChange();
    EXPECT_EQ(b->ZoneSeries(1)->Count(), 0);
    b->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFile::exists(ZoneData::SettingPath()));
    const TIniFile ini(FormsIni::Path());
    // The first window closed at index 6 and the view at index 3, so a view that saved its choice
    // would give 3. The default of -1 makes a missing entry fail as well.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CZone"), QStringLiteral("ProgramIndex"), -1), 6);
}

// Saves a good zone, clears the editor and loads it back, then offers a file that cannot be read.
// The record is compared byte for byte before and after, and once more through a fresh save.
TEST(ZoneWindow, AFailedOpenChangesNothingAndSaveKeepsTheZone)
{
    ZoneRig r;
    TCZone *w = ZoneRig::Open();
    ZoneRig::GiveWaves(w);
    w->Record().ZoneOp.StrokeStart = 2;
    w->Record().ZoneOp.StrokeEnd = 8;
    w->ApplyOperation(true);
    const QString good = ProgramFolder::File(QStringLiteral("good.dzd"));
    QString answer = good;
    // answer is captured by reference: assigning a new path to it steers the next Open or Save
    // without installing the seam again.
    ZoneFileDialogSeam() = [&answer](QWidget *, bool, const QString &) { return answer; };
    w->BitBtnClick(4);
    ASSERT_EQ(QFile(good).size(), 168100);
    w->BitBtnClick(9);          // ALL clear
    EXPECT_EQ(w->WaveCount(), 0);
    EXPECT_FALSE(w->ZoneSeries(0)->visible());

    w->BitBtnClick(3);
    // Unlike the setting file, a file saved by the user carries the waves and the lines too.
    EXPECT_EQ(w->WaveCount(), 2);
    ASSERT_EQ(w->ZoneSeries(1)->Count(), 6);
    const auto before = std::make_unique<STZONEDATA>(w->Record());

    // A file of the wrong size: warning 9 and the editor keeps its zone, chart and record alike.
    const QString bad = ProgramFolder::File(QStringLiteral("bad.dzd"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte short of the 168100 a zone file has. The bytes are 1 and not 0, so anything
        // copied from the file into the record would show in the comparison.
        f.write(QByteArray(168099, '\1'));
    }
    r.messages.Clear();
    answer = bad;
    w->BitBtnClick(3);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {9}));
    EXPECT_EQ(std::memcmp(before.get(), &w->Record(), sizeof(STZONEDATA)), 0);
    EXPECT_EQ(w->ZoneSeries(1)->Count(), 6);

    // Save after it writes the zone the screen shows.
    const QString again = ProgramFolder::File(QStringLiteral("again.dzd"));
    answer = again;
    w->BitBtnClick(4);
    auto back = DefaultZone();
    ASSERT_TRUE(ZoneData::ReadFile(again, *back));
    EXPECT_EQ(std::memcmp(back.get(), before.get(), sizeof(STZONEDATA)), 0);

    // A save into a folder that is not there: warning 9.
    r.messages.Clear();
    // The folder "none" is not created, so the file cannot be opened for writing.
    answer = ProgramFolder::File(QStringLiteral("none/z.dzd"));
    w->BitBtnClick(4);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {9}));
}

// Walks through the Operation dialog while the editor stays open beside it. Both sides work on the
// same operation: an edit in the dialog regenerates the zone, and a click on the chart comes back
// as text in the dialog.
TEST(ZoneWindow, OperationDialogEditsModesAndScale)
{
    ZoneRig r;
    TCZone *w = ZoneRig::Open();
    w->BitBtnClick(0);
    ASSERT_TRUE(CZoneO);
    TCZoneO *o = CZoneO;
    EXPECT_TRUE(o->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(o->isModal());

    // Without waves the edits are off, but the toggles still set the modes (and moves say ERROR).
    EXPECT_FALSE(o->UppMgn_->isEnabled());
    EXPECT_FALSE(o->EndStrk_->isEnabled());
    o->Toggle(6)->click();
    EXPECT_EQ(w->Edit().Mode(), 6);
    // Zooming may stay enabled as long as the chart is in edit mode; what must not happen is a
    // zoom that is enabled without it.
    EXPECT_FALSE(w->Chart_->ZoomEnabled() && !w->Chart_->EditMode());
    w->ChartMouseMove(Qt::NoButton, 3, 3);
    EXPECT_EQ(w->Hint_->text(), QStringLiteral("ERROR"));
    o->Toggle(2)->click();
    EXPECT_EQ(w->Edit().Mode(), 2);
    EXPECT_FALSE(o->Toggle(6)->isChecked()) << "one toggle at a time";
    // A second click on the same toggle releases it, and with no toggle down the mode is 0.
    o->Toggle(2)->click();
    EXPECT_EQ(w->Edit().Mode(), 0);
    EXPECT_FALSE(w->Chart_->EditMode());

    // With waves: a start of 120 while the end shows 100 gives 121 and a new zone at once.
    ZoneRig::GiveWaves(w);
    EXPECT_TRUE(o->StaStrk_->isEnabled());
    // Used up in order by the three clicks: start 0, end 100, then start 120. The last one passes
    // the end, so the end is moved to start + 1 = 121 to keep the range from being empty or
    // reversed.
    r.keypad = {QStringLiteral("0.00"), QStringLiteral("100.00"), QStringLiteral("120")};
    o->EditClick(o->StaStrk_);
    o->EditClick(o->EndStrk_);
    EXPECT_EQ(w->Record().ZoneOp.StrokeEnd, 100.0f);
    o->EditClick(o->StaStrk_);
    EXPECT_EQ(o->EndStrk_->text(), QStringLiteral("121.00"));
    EXPECT_EQ(w->Record().ZoneOp.StrokeStart, 120.0f);
    EXPECT_EQ(w->Record().ZoneOp.StrokeEnd, 121.0f);
    EXPECT_EQ(w->Record().UpperLine.Count, 6) << "regenerated at once";
    EXPECT_EQ(w->Record().UpperLine.Point[0].Stroke, 120.0f);
    EXPECT_EQ(w->Record().UpperLine.Point[0].Load, 0.0f) << "beyond the waves";

    // An upper-margin click beyond the waves: ERROR and nothing changes; within them: the margin.
    r.keypad = {QStringLiteral("2"), QStringLiteral("8")};
    o->EditClick(o->StaStrk_);
    o->EditClick(o->EndStrk_);
    o->Toggle(2)->click();
    const float margin = w->Record().ZoneOp.UpperMargin;
    // The waves end at 10 mm, so at 20 mm there is no load to measure a margin from.
    w->ChartMouseMove(Qt::NoButton, 20, 60);
    EXPECT_EQ(w->Hint_->text(), QStringLiteral("ERROR"));
    w->ChartMouseDown(Qt::LeftButton, 20, 60);
    EXPECT_EQ(w->Record().ZoneOp.UpperMargin, margin);
    // The margin is the clicked load less the highest wave at that stroke: 37.5 - 35 = 2.5.
    w->ChartMouseMove(Qt::NoButton, 5, 37.5);   // highest wave 35 at 5 mm
    EXPECT_EQ(w->Hint_->text(), QStringLiteral("2.50"));
    w->ChartMouseDown(Qt::LeftButton, 5, 37.5);
    EXPECT_FLOAT_EQ(w->Record().ZoneOp.UpperMargin, 2.5f);
    EXPECT_EQ(o->UppMgn_->text(), QStringLiteral("2.50")) << "the dialog shows the record again";
    // The first dot lies at the start stroke of 2 mm, where the higher wave has 30 + 2 = 32; the
    // new margin of 2.5 lifts it to 34.5.
    EXPECT_NEAR(w->Record().UpperLine.Point[0].Load, 32 + 2.5, 1e-3);
    // A right press ends the mode and releases the toggle.
    w->ChartMouseDown(Qt::RightButton, 5, 37.5);
    EXPECT_EQ(w->Edit().Mode(), 0);
    EXPECT_FALSE(o->Toggle(2)->isChecked());

    // Manual cancelled leaves the record's scale; OK takes it.
    float offered[4] = {};
    // Returning false is Cancel. The four values are load minimum, load maximum, stroke minimum
    // and stroke maximum, as the axis checks after OK show, so offered[1] must be the 77 put into
    // the record.
    ZoneManualDialogSeam() = [&offered](QWidget *, float scale[4]) {
        std::copy(scale, scale + 4, offered);
        return false;
    };
    w->Record().ZoneOp.LoadMax = 77;
    // The record was changed directly, so the dialog is given the operation again before it offers
    // the scale.
    o->SyncOperation(&w->Record().ZoneOp, 0);
    o->Sca_->setCurrentIndex(1);
    o->ComboBoxChange(o->Sca_);
    EXPECT_EQ(offered[1], 77.0f);
    EXPECT_EQ(w->Record().ZoneOp.ScaleMode, 0);
    EXPECT_EQ(w->Record().ZoneOp.LoadMax, 77.0f);
    ZoneManualDialogSeam() = [](QWidget *, float scale[4]) {
        scale[0] = -10, scale[1] = 90, scale[2] = 1, scale[3] = 11;
        return true;
    };
    o->ComboBoxChange(o->Sca_);
    EXPECT_EQ(w->Record().ZoneOp.ScaleMode, 1);
    EXPECT_FALSE(w->Chart_->LeftAxis().Automatic());
    EXPECT_DOUBLE_EQ(w->Chart_->LeftAxis().Maximum(), 90);
    EXPECT_DOUBLE_EQ(w->Chart_->BottomAxis().Minimum(), 1);

    // Closing the dialog with "Dot edit Upper" down takes the editor back to mode 0.
    o->Toggle(4)->click();
    EXPECT_EQ(w->Edit().Mode(), 4);
    EXPECT_TRUE(w->Chart_->EditMode());
    // Marks grow from 4 to 6 while the dots of a line can be edited; closing the dialog has to
    // bring them back to 4.
    EXPECT_EQ(w->ZoneSeries(1)->MarkSize(), 6);
    o->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CZoneO);
    EXPECT_EQ(w->Edit().Mode(), 0);
    EXPECT_FALSE(w->Chart_->EditMode());
    EXPECT_EQ(w->ZoneSeries(1)->MarkSize(), 4);
}

// Goes through real mouse events on the chart instead of calling the handlers, so the conversion
// from pixels to axis values is tested too. Six dots over 0..10 mm lie 2 mm apart, which puts
// point 2 at 4 mm and point 3 at 6 mm.
TEST(ZoneWindow, TheMouseDragsPointsAndARightReleaseIsAZoom)
{
    ZoneRig r;
    TCZone *w = ZoneRig::Open();
    ZoneRig::GiveWaves(w);
    w->Record().ZoneOp.StrokeStart = 0;
    w->Record().ZoneOp.StrokeEnd = 10;
    w->ApplyOperation(true);
    // Fixed axes so that pixels stay put while the point moves.
    w->Chart_->BottomAxis().SetMinMax(-1, 11);
    w->Chart_->LeftAxis().SetMinMax(0, 50);
    // Redraws at once, so that the pixels computed from the axes match the new limits.
    w->Chart_->RefreshNow();
    TChart *c = w->Chart_;

    // Right release in mode 0: Manual at the axis ends.
    Mouse(c, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Pixel(c, 5, 25));
    Mouse(c, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Pixel(c, 5, 25));
    EXPECT_EQ(w->Record().ZoneOp.ScaleMode, 1);
    EXPECT_FLOAT_EQ(w->Record().ZoneOp.StrokeMin, -1);
    EXPECT_FLOAT_EQ(w->Record().ZoneOp.LoadMax, 50);
    // Undoing the zoom returns to scale mode 0 and gives up the fixed limits, so they are set
    // again before the drag.
    c->UndoZoom();
    EXPECT_EQ(w->Record().ZoneOp.ScaleMode, 0);
    w->Chart_->BottomAxis().SetMinMax(-1, 11);
    w->Chart_->LeftAxis().SetMinMax(0, 50);
    c->RefreshNow();

    // Upper point 2 (4 mm, 34.5) dragged past point 3 (6 mm): it keeps its place in the line.
    w->SetEditMode(kZoneModeDotUpper);
    // A copy, not a reference: the drag changes the record, and the expected load is the old one
    // plus 5.
    const STZONEPOINT p2 = w->Record().UpperLine.Point[2];
    ASSERT_FLOAT_EQ(p2.Stroke, 4.0f);
    Mouse(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Pixel(c, p2.Stroke, p2.Load));
    ASSERT_TRUE(w->Edit().Dragging());
    Mouse(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Pixel(c, 7, p2.Load + 5));
    EXPECT_TRUE(w->Hint_->isVisible());
    EXPECT_TRUE(w->Hint_->text().startsWith(QStringLiteral("LOAD : ")));
    Mouse(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Pixel(c, 7, p2.Load + 5));
    EXPECT_FALSE(w->Hint_->isVisible());
    EXPECT_EQ(w->Record().ZoneOp.ScaleMode, 0) << "no zoom while editing";
    // The point now lies at 7 mm, behind its neighbour at 6 mm. The line is not sorted by stroke,
    // so index 2 still means the same point and the count stays at 6.
    const STZONELINE &up = w->Record().UpperLine;
    EXPECT_NEAR(up.Point[2].Stroke, 7.0, 0.1);
    EXPECT_NEAR(up.Point[2].Load, p2.Load + 5, 0.3);
    EXPECT_FLOAT_EQ(up.Point[3].Stroke, 6.0f);
    EXPECT_EQ(up.Count, 6);
    EXPECT_NEAR(w->ZoneSeries(1)->XValue(2), 7.0, 0.1);
}

// Uses one emulated unit for the whole round: transmit table 5, receive it back, delete it, and
// repeat the write and the delete with refusals. Each step relies on the memory the step before
// has left in the unit.
TEST(ZoneWindow, TransmitReceiveAndDeleteAgainstAUnit)
{
    ZoneRig r({3});
    ASSERT_TRUE(r.rig->started);
    TCZone *w = ZoneRig::Open();
    EXPECT_TRUE(w->Button(5)->isVisible());
    // Both lists count from 0, so index 2 is unit 3 and index 4 is table 5.
    w->Sp_->setCurrentIndex(2);
    w->Zo_->setCurrentIndex(4);
    STZONEDATA &d = w->Record();
    d.UpperLine.Count = 10;
    d.LowerLine.Count = 8;
    // The first value is the load and the second the stroke, as the receive below confirms:
    // Point[3].Load comes back near 12.345 and Point[7].Stroke as 7.
    for (int i = 0; i < 10; ++i)
        d.UpperLine.Point[i] = {12.345f, float(i)};
    for (int i = 0; i < 8; ++i)
        d.LowerLine.Point[i] = {-12.345f, float(i)};
    d.ZoneOp.StrokeStart = 0;
    d.ZoneOp.StrokeEnd = 9;
    ZoneRig::Run(w->BitBtnClick(5));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    auto &unit = r.rig->emu.Unit(3);
    // The unit keeps hundredths in 32-bit values, stroke first, so the first load is at +2. 12.345
    // becomes 1234.5 and is rounded to 1235; the lower line gives -1235, so halves go away from
    // zero on both sides.
    EXPECT_EQ(unit.ReadLong('R', ZoneWord(5) + 2), 1235);
    EXPECT_EQ(unit.ReadLong('R', ZoneWord(5) + 256 + 2), -1235);
    EXPECT_EQ(unit.ReadWords('R', ZoneWord(5) + 512, 2), (std::vector<uint16_t> {10, 8}));
    const QString afterFirst = ReadHistory();
    EXPECT_TRUE(afterFirst.contains(QStringLiteral("Zone"))) << "the history names the window";
    const qsizetype linesAfterFirst = afterFirst.count(QLatin1Char('\n'));
    EXPECT_GE(linesAfterFirst, 1);

    // A refused write: warning 6, and the history line all the same.
    unit.EditFaults([](unitemu::UnitFaults &f) { f.nakRanges.push_back({'R', ZoneWord(5), ZoneWord(5) + 517}); });
    r.messages.Clear();
    ZoneRig::Run(w->BitBtnClick(5));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 6}));
    EXPECT_EQ(ReadHistory().count(QLatin1Char('\n')), linesAfterFirst + 1) << "a failed transmit is in the history too";
    // The refusal has to be lifted here, or the deletion of table 5 further down would fail as
    // well.
    unit.EditFaults([](unitemu::UnitFaults &f) { f.nakRanges.clear(); });

    // Receive/Del: table 1 as the unit starts and table 5 with their counts.
    QStringList rows;
    int pickRow = -1;
    bool deleteFirst = false;
    // Stands in for the modal dialog: builds the real one, waits for its list, notes the rows and
    // presses a button. pickRow and deleteFirst are captured by reference, so the test sets them
    // before each BitBtnClick(6). The rows are noted before the button acts, which is why a
    // deletion is seen at the next opening.
    ZoneReceiveDialogSeam() = [&](QWidget *owner, int u, int *number) {
        TCZoneR *dialog = TCZoneR::CreateForUnit(owner, u, number);
        dialog->show();
        EXPECT_TRUE(PumpUntil([&] { return dialog->Listed(); }));
        rows.clear();
        for (int i = 0; i < dialog->ListView_->topLevelItemCount(); ++i)
            rows << dialog->ListView_->topLevelItem(i)->text(0) + QLatin1Char(' ') + dialog->ListView_->topLevelItem(i)->text(1);
        if (pickRow >= 0) {
            dialog->ListView_->setCurrentItem(dialog->ListView_->topLevelItem(pickRow));
            if (deleteFirst)
                ZoneRig::Run(dialog->BitBtnClick(1));
            else
                dialog->BitBtnClick(0);
        }
        // The result has to be read before the dialog is deleted. Pressing delete does not accept
        // the dialog, so the editor then gets false and starts no receive.
        const bool ok = dialog->result() == QDialog::Accepted;
        delete dialog;
        return ok;
    };
    // Clears the lines left from the transmit; otherwise the count of 10 would be there even if
    // nothing had been received.
    std::memset(static_cast<void *>(&d.UpperLine), 0, 1040);
    r.messages.Clear();
    pickRow = 1;
    ZoneRig::Run(w->BitBtnClick(6));
    EXPECT_EQ(rows, (QStringList {QStringLiteral("01 4/4"), QStringLiteral("05 10/8")}));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    ASSERT_EQ(d.UpperLine.Count, 10);
    // 12.345 went out as 1235 hundredths, so 12.35 comes back: the second decimal is all the unit
    // keeps.
    EXPECT_FLOAT_EQ(d.UpperLine.Point[3].Load, 12.35f);
    EXPECT_FLOAT_EQ(d.LowerLine.Point[7].Stroke, 7.0f);
    // The lines have 10 and 8 points; the dot count takes the 8.
    EXPECT_EQ(d.ZoneOp.DotCount, 8);
    EXPECT_EQ(w->Zo_->currentIndex(), 4);
    EXPECT_EQ(w->ZoneSeries(0)->Count(), 8);

    // Delete table 5: question 5, 518 zeros, information 8, the row gone; nothing chosen.
    r.messages.Clear();
    deleteFirst = true;
    EXPECT_EQ(w->BitBtnClick(6), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {5, 8}));
    const auto words = unit.ReadWords('R', ZoneWord(5), 518);
    EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](uint16_t v) { return v == 0; }));
    deleteFirst = false;
    pickRow = -1;
    w->BitBtnClick(6);
    EXPECT_EQ(rows, (QStringList {QStringLiteral("01 4/4")}));

    // A refused delete: warning 6, the row stays. Then a unit with every table empty: no rows,
    // no message.
    unit.EditFaults([](unitemu::UnitFaults &f) { f.nakRanges.push_back({'R', ZoneWord(1), ZoneWord(1) + 517}); });
    r.messages.Clear();
    pickRow = 0;
    deleteFirst = true;
    w->BitBtnClick(6);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {5, 6}));
    EXPECT_EQ(rows, (QStringList {QStringLiteral("01 4/4")}));
    unit.EditFaults([](unitemu::UnitFaults &f) { f.nakRanges.clear(); });
    // Table 5 was deleted above and table 1 is zeroed here, which leaves no table with points to
    // list.
    unit.WithMemory([](unitemu::UnitMemory &m) { m.Fill('R', ZoneWord(1), 0, 518); });
    r.messages.Clear();
    pickRow = -1;
    w->BitBtnClick(6);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(r.messages.Shown().empty());
    // The seam refers to local variables of this test, so it must not stay installed after they
    // are gone.
    ZoneReceiveDialogSeam() = nullptr;
}

// "Zone clear" and "ALL clear" take the user's zone (and waves) only after question 5, as a
// deletion does; with nothing to lose they ask nothing.
TEST(ZoneWindow, ZoneClearAndAllClearAsk5BeforeTheZoneGoes)
{
    ZoneRig r;
    TCZone *w = ZoneRig::Open();
    ZoneRig::GiveWaves(w);
    w->Record().ZoneOp.StrokeStart = 2;
    w->Record().ZoneOp.StrokeEnd = 8;
    w->ApplyOperation(true);
    ASSERT_GT(w->Record().UpperLine.Count, 0);
    ASSERT_EQ(w->WaveCount(), 2);
    // Records the number of each message and gives a chosen answer, No at first. The number is
    // read from the title after its first character; a title with anything else behind that
    // character would be recorded as 0.
    struct TAnswers : IMessageBox {
        int Show(const QString &title, const QString &, int) override
        {
            shown.push_back(title.mid(1).toInt());
            return answer;
        }
        std::vector<int> shown;
        int answer = MessageBoxResult::No;
    } box;
    TMsge table(&box);
    TMsge *const previous = Msge;
    // The message table is swapped for one that answers through box. Both are local, so the
    // previous one is put back at the end; the checks in between are EXPECTs, which carry on after
    // a failure and so reach that line.
    Msge = &table;
    const int upper = w->Record().UpperLine.Count;
    // Answered with No, both buttons must ask once and then leave the lines and the waves as they
    // are.
    for (int tag : {1, 9}) {
        box.shown.clear();
        w->BitBtnClick(tag);
        EXPECT_EQ(box.shown, std::vector<int>{5}) << tag;
        EXPECT_EQ(w->Record().UpperLine.Count, upper) << tag;
        EXPECT_EQ(w->WaveCount(), 2) << tag;
    }
    box.answer = MessageBoxResult::Yes;
    box.shown.clear();
    w->BitBtnClick(1);
    EXPECT_EQ(box.shown, std::vector<int>{5});
    EXPECT_EQ(w->Record().UpperLine.Count, 0);
    EXPECT_EQ(w->WaveCount(), 2);
    box.shown.clear();
    w->BitBtnClick(1);
    EXPECT_TRUE(box.shown.empty()) << "no zone left to lose";
    // The zone is already gone, but ALL clear would take the two waves too, so it still asks. Once
    // they are gone, the same button has nothing to ask about.
    w->BitBtnClick(9);
    EXPECT_EQ(box.shown, std::vector<int>{5}) << "the waves are still there";
    EXPECT_EQ(w->WaveCount(), 0);
    box.shown.clear();
    w->BitBtnClick(9);
    EXPECT_TRUE(box.shown.empty());
    Msge = previous;
}

// The save dialog the zone and post-judge editors show: a name typed without its extension is
// the file with it, and an existing file is asked about before it is replaced.
TEST(ZoneWindow, SaveDialogsTakeANameTypedWithoutItsExtensionAsTheFileWithIt)
{
    // Each round has its own empty folder, so no file left from the first extension can affect the
    // name chosen in the second.
    for (const char *extension : {"dzd", "dpj"}) {
        QTemporaryDir dir;
        std::unique_ptr<QFileDialog> d(MakeKindFileDialog(nullptr, true, dir.path(), QStringLiteral("File(*.%1)").arg(QLatin1String(extension)),
                                                          QLatin1String(extension)));
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
        d->selectFile(QStringLiteral("A"));
        ASSERT_FALSE(d->selectedFiles().isEmpty());
        EXPECT_EQ(QFileInfo(d->selectedFiles().constFirst()).fileName(), QStringLiteral("A.") + QLatin1String(extension));
    }
}

TEST(ZoneWindow, TransmitAndDeleteAreHiddenBelowAllOperations)
{
    // Checks both levels in one loop, with a new rig for each. Sending and deleting change the
    // unit, so their buttons depend on the level, while the Rec/Del button stays visible because
    // it also reads.
    for (int level : {int(LEVEL_ALL_OPERATIONS), int(LEVEL_MONITOR_ONLY)}) {
        ZoneRig r({}, level);
        TCZone *w = ZoneRig::Open();
        EXPECT_EQ(w->Button(5)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        EXPECT_TRUE(w->Button(6)->isVisible()) << "Rec/Del reads";
        int n = 0;
        TCZoneR *d = TCZoneR::CreateForUnit(w, 1, &n);
        d->show();
        QApplication::processEvents();
        EXPECT_EQ(d->Button(1)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        // No unit is connected here, yet the listing still has to come to an end; the dialog is
        // deleted after that and not in the middle of it.
        EXPECT_TRUE(PumpUntil([&] { return d->Listed(); }));
        delete d;
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(ZoneWindow, PrintsTheChartOnWhite)
{
    ZoneRig r;
    TCZone *w = ZoneRig::Open();
    ZoneRig::GiveWaves(w);
    w->Record().ZoneOp.StrokeEnd = 10;
    w->ApplyOperation(true);
    const QString pdf = ProgramFolder::File(QStringLiteral("zone.pdf"));
    // Instead of showing a dialog, directs the printer to a PDF file and returns true to let the
    // print go on.
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    w->BitBtnClick(10);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    // Printing changes the colours of the chart itself for white paper, so the background, axes
    // and curves are checked for having been restored.
    EXPECT_EQ(w->Chart_->BackColour(), QColor(Qt::black)) << "the screen's colours come back";
    EXPECT_EQ(w->Chart_->LeftAxis().LineColour(), QColor(Qt::white));
    EXPECT_EQ(w->WaveSeries(0)->Colour(), QColor(Qt::white)) << "white curves print black, then come back";
    // With the variable set, the PDF is also copied there for viewing. QFile::copy does not
    // replace an existing file, so an earlier copy stays.
    const QByteArray out = qgetenv("VAROMEK_SHOT_DIR");
    if (!out.isEmpty())
        QFile::copy(pdf, QString::fromLocal8Bit(out) + QStringLiteral("/zone-print.pdf"));
}

// Runs the real colour dialog inside the seam. Row 0 of the grid is the heading, so colour i is in
// row i + 1: wave colours come first, then upper in row 11 and lower in row 12. The test changes
// the upper colour and one wave and leaves the lower one as it was.
TEST(ZoneWindow, ColourSettingTakesThePickedColoursInRecordOrder)
{
    ZoneRig r;
    TCZone *w = ZoneRig::Open();
    ZoneRig::GiveWaves(w);
    ZoneColourPickerSeam() = [](QWidget *, const QColor &initial) {
        EXPECT_EQ(initial, QColor(Qt::green)) << "starts at the cell's colour (the upper line's)";
        return QColor(255, 0, 0);
    };
    ZoneColourSettingSeam() = [](QWidget *owner, int32_t colours[12]) {
        TCZoneP dialog(colours, owner);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.StringGrid_->item(0, 1)->text(), QStringLiteral("Color"));
        EXPECT_EQ(dialog.StringGrid_->item(11, 0)->text(), QStringLiteral("Upper"));
        EXPECT_EQ(dialog.StringGrid_->item(12, 1)->text(), QString::number(0xFFFF00));
        dialog.StringGridClick(11);                                   // upper: picked red
        // Row 2 belongs to WaveColor[1]. Text that is not a number falls back to the background
        // colour of the grid.
        dialog.StringGrid_->item(2, 1)->setText(QStringLiteral("x"));  // no number: the grid's back
        dialog.BitBtnClick(0);
        return dialog.result() == QDialog::Accepted;
    };
    w->BitBtnClick(8);
    // Taken from the palette and not fixed, since it depends on the style in use. It is packed
    // with red in the low byte: a white background would give 0xFFFFFF.
    const QColor back = QTableWidget().palette().color(QPalette::Base);
    EXPECT_EQ(w->Record().UpperColor, 0x0000FF);
    EXPECT_EQ(w->Record().WaveColor[1], back.red() | (back.green() << 8) | (back.blue() << 16));
    EXPECT_EQ(w->Record().LowerColor, 0xFFFF00);
    EXPECT_EQ(w->ZoneSeries(1)->Colour(), QColor(Qt::red));
    EXPECT_EQ(w->WaveSeries(1)->Colour(), QColor::fromRgb(ZoneData::Rgb(w->Record().WaveColor[1])));
    // The rig does not clear these two seams, so the test does it itself.
    ZoneColourSettingSeam() = nullptr;
    ZoneColourPickerSeam() = nullptr;
}

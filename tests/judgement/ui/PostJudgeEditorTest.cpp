// The post-judge editor, its registration list and item dialogs offscreen: Open, Save, Regist,
// Wave data, Clear and Close on the record and the panels; the list's buttons, results and
// failures; the dialogs' wiring; operation authority; the print-out.
#include "Chart.h"
#include "DisplayFormat.h"
#include "OperationAuthorityUi.h"
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiles.h"
#include "Print.h"
#include "SystemData.h"
#include "TransferRig.h"
#include "VMKMasterCPostJudge.h"
#include "VMKMasterCPostJudgeBp.h"
#include "VMKMasterCPostJudgeDs.h"
#include "VMKMasterCPostJudgeJf.h"
#include "VMKMasterCPostJudgeRl.h"
#include "VMKMasterCPostJudgeSl.h"
#include "DBModule.h"
#include "DateText.h"
#include "DemoResults.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "VMKMasterCPostJudgeUs.h"
#include "VMKMasterCPostJudgeZe.h"
#include "WindowRegistry.h"
#include "JudgementWindows.h"
#include "PostJudgeWaves.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Boxes of the message box seam (warnings with their own texts) as they are shown.
class TCapturingBox : public IMessageBox {
public:
    // Puts itself into the global seam for as long as it lives, so one local object in a test is
    // enough. Two at a time would not nest, because the first one destroyed clears the slot.
    TCapturingBox() { MessageBoxSeam::Set(this); }
    ~TCapturingBox() override { MessageBoxSeam::Set(nullptr); }
    int Show(const QString &, const QString &text, int flags) override
    {
        // Records the text and answers with the default for the flags, so no real box opens and
        // blocks the test.
        texts.append(text);
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    QStringList texts;
};

QByteArray Image(const STPOSTJUDGEFILE &r)
{
    // Copies the bytes, so the result is a snapshot that later changes to the record do not reach.
    // It can be compared directly with a file, since a post-judge file is the plain image of the
    // record.
    return QByteArray(reinterpret_cast<const char *>(&r), int(sizeof r));
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which never equals the image of a record.
    // A comparison then fails without a separate test for existence.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct EditorRig {
    TNumberedMessages messages;
    std::unique_ptr<TSystemData> sd;
    QString dir;

    // Same idea as a running program with no link: program folder, settings object, operation
    // level and the post-judge folder are in place before a window is created. The level is a
    // parameter because the registration buttons depend on it.
    explicit EditorRig(int level = LEVEL_ALL_OPERATIONS)
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        TPostJudgeFiles::CreateFolder();
        dir = TPostJudgeFiles::Folder();
        // A seam still filled by an earlier test would answer dialogs of this one, so they are
        // emptied before a window exists.
        PostJudgeFileDialogSeam() = nullptr;
        PostJudgeRegistSeam() = nullptr;
        PostJudgeWavePickerSeam() = nullptr;
        PostJudgeKeypadSeam() = nullptr;
        PostJudgeColourSeam() = nullptr;
    }
    // Windows go first, then the objects waiting for deletion, and the settings object last,
    // because SystemData must stay valid while windows are being destroyed.
    ~EditorRig()
    {
        if (CPostJudge)
            delete CPostJudge.data();
        // The registration list is also created without a parent in these tests, so deleting the
        // editor does not take it along.
        if (CPostJudgeRl)
            delete CPostJudgeRl.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SystemData = nullptr;
        sd.reset();
        PrintDialogSeam() = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    TCPostJudge *Open()
    {
        TCPostJudge *w = TCPostJudge::Create(nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Writes a complete record to the post-judge folder and returns its path. The three waves peak
    // at peak - 1, peak and peak + 1, which keeps them distinguishable and puts the demo pressing
    // at index 1.
    QString Demo(const QString &name, double peak = DEMO_PEAK_LOAD)
    {
        auto r = EmptyRecord();
        MakeDemoPostJudgeFile(*r);
        // Three reference waves, the middle one the demo pressing.
        for (int k = 0; k < 3; ++k) {
            MakeDemoPressing(r->Reference.Wave[k].Wave, peak - 1.0 + k);
            // Unit, program and index form the label in the wave grid: the middle wave, 3, 1 and
            // 11, reads "03-01_11".
            r->Reference.Wave[k].Wave.Nume.Spindle = 3;
            r->Reference.Wave[k].Wave.Nume.Program = 1;
            r->Reference.Wave[k].Wave.Nume.Index = 10 + k;
        }
        r->Reference.Count = 3;
        const QString path = dir + QLatin1Char('/') + name;
        EXPECT_TRUE(TPostJudgeFiles::WriteFile(path, *r));
        return path;
    }
};

void Answer(const QString &path)
{
    // Holds the path by value, so the answer stays valid after the caller's string is gone. It
    // serves Open and Save alike until the next call replaces it.
    PostJudgeFileDialogSeam() = [path](QWidget *, bool, const QString &) { return path; };
}

} // namespace

// Walks the record through the editor's buttons and compares whole images at each stop. The number
// panel and the file panel are checked separately, because Save, Regist and Clear treat them
// differently.
TEST(PostJudgeEditor, OpenSaveRegistAndClearOnTheRecordAndPanels)
{
    EditorRig r;
    TCPostJudge *w = r.Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Post judge"));
    EXPECT_TRUE(QFileInfo(TPostJudgeFiles::Folder()).isDir()) << "the folder is made on construction";
    // Row 0 holds the wave numbers, counted from 1, so column 9 reads "10".
    EXPECT_EQ(w->StringGrid_->item(0, 9)->text(), QStringLiteral("10"));
    EXPECT_FALSE(w->StringGrid_->isEnabled());
    EXPECT_TRUE(w->SpeedButton1_->isChecked());
    EXPECT_EQ(w->ComboBox_Scale_->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(w->Chart_->BackColour(), QColor(Qt::black));
    EXPECT_EQ(w->Record().BlockingPoint.SampleCount, 8) << "the built-in defaults";

    // Open of a file one byte short: message 9, nothing changes.
    const QString demo = r.Demo(QStringLiteral("demo.dpj"));
    QFile::copy(demo, r.dir + QStringLiteral("/short.dpj"));
    {
        QFile f(r.dir + QStringLiteral("/short.dpj"));
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file. The cut to
        // 168503 bytes then makes it differ from a good file in length alone.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(168503));
    }
    // The whole record is kept, so a failed Open that had already copied part of the file would be
    // noticed.
    const QByteArray before = Image(w->Record());
    Answer(r.dir + QStringLiteral("/short.dpj"));
    w->BitBtnClick(8);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {9}));
    EXPECT_EQ(Image(w->Record()), before);
    EXPECT_TRUE(w->Panel_FileName_->text().isEmpty());

    // Open: the record, the panels and the drawing.
    r.messages.Clear();
    Answer(demo);
    w->BitBtnClick(8);
    EXPECT_TRUE(r.messages.Shown().empty());
    EXPECT_EQ(Image(w->Record()), ReadBytes(demo));
    EXPECT_EQ(w->Panel_FileName_->text(), QStringLiteral("demo"));
    EXPECT_EQ(w->Panel_FileName_->toolTip(), demo);
    EXPECT_TRUE(w->Frame_[0]->Active());
    EXPECT_DOUBLE_EQ(w->Frame_[0]->X0(), 44.0);
    EXPECT_DOUBLE_EQ(w->Frame_[0]->Y1(), 14.0);
    // The file holds three waves, so series 2 is the last one filled and series 3 must be empty.
    EXPECT_EQ(w->Reference_[2]->Count(), DEMO_SAMPLES);
    EXPECT_EQ(w->Reference_[3]->Count(), 0);
    EXPECT_EQ(w->Zone_[1]->Count(), 64);
    EXPECT_EQ(w->StringGrid_->item(1, 1)->text(), QStringLiteral("03-01_11"));
    EXPECT_TRUE(w->Marker_[0]->Active()) << "P at the demo's peak";

    // Regist (through the list) shows the number; a Save keeps it and names the new file.
    PostJudgeRegistSeam() = [](QWidget *, int *number, QString *) {
        *number = 7;
        // Return value 6 means "registered". The editor then takes the number and leaves the file
        // name alone.
        return 6;
    };
    w->BitBtnClick(10);
    EXPECT_EQ(w->Panel_PostJudgeNumber_->text(), QStringLiteral("7"));
    const QString copy = r.dir + QStringLiteral("/copy.dpj");
    Answer(copy);
    w->BitBtnClick(9);
    EXPECT_EQ(ReadBytes(copy), Image(w->Record()));
    EXPECT_EQ(w->Panel_PostJudgeNumber_->text(), QStringLiteral("7"));
    EXPECT_EQ(w->Panel_FileName_->text(), QStringLiteral("copy"));
    EXPECT_EQ(w->FilePath(), copy);

    // A Save that fails: message 9, the panels still name the file that was written.
    r.messages.Clear();
    // The parent folder does not exist, so the file cannot be created. The panels may change only
    // after a successful write.
    Answer(r.dir + QStringLiteral("/no-such-folder/x.dpj"));
    w->BitBtnClick(9);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {9}));
    EXPECT_EQ(w->Panel_FileName_->text(), QStringLiteral("copy"));
    EXPECT_EQ(w->Panel_FileName_->toolTip(), copy);

    // Regist/Other's Open: the file of the number, its number shown.
    PostJudgeRegistSeam() = [demo](QWidget *, int *number, QString *path) {
        *number = 12;
        *path = demo;
        // Return value 1 means "open this file". Unlike 6, it makes the editor load the path
        // handed back, as if it came from the Open button, and show the number with it.
        return 1;
    };
    w->BitBtnClick(10);
    EXPECT_EQ(w->Panel_PostJudgeNumber_->text(), QStringLiteral("12"));
    EXPECT_EQ(w->Panel_FileName_->text(), QStringLiteral("demo"));

    // Clear: frames, zone and waves go; markers, colours and use stay.
    const STBLOCKINGPOINT point = w->Record().BlockingPoint;
    const STPOSTJUDGEUSE use = w->Record().Use;
    w->BitBtnClick(12);
    EXPECT_TRUE(w->Panel_PostJudgeNumber_->text().isEmpty());
    EXPECT_TRUE(w->Panel_FileName_->text().isEmpty());
    EXPECT_TRUE(w->Panel_FileName_->toolTip().isEmpty());
    EXPECT_EQ(w->Record().Frame[0].Defined, 0);
    EXPECT_EQ(w->Record().Reference.Count, 0);
    EXPECT_EQ(w->Record().Zone.Upper.Count, 0);
    EXPECT_EQ(std::memcmp(&w->Record().BlockingPoint, &point, sizeof point), 0);
    EXPECT_EQ(std::memcmp(&w->Record().Use, &use, sizeof use), 0);
    EXPECT_FALSE(w->Frame_[0]->Active());
    EXPECT_EQ(w->Reference_[0]->Count(), 0);
    EXPECT_EQ(w->Zone_[0]->Count(), 0);
    EXPECT_FALSE(w->Marker_[0]->Active()) << "no basic wave: no markers";

    // Close writes the setting file with the whole record.
    w->Record().BlockingPoint.SampleCount = 13;
    // Taken before the close, since the window is not to be used once its close has been
    // processed.
    const QByteArray closing = Image(w->Record());
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(ReadBytes(TPostJudgeFiles::SettingPath()), closing);
    // A new editor takes the setting blocks of it.
    TCPostJudge *again = r.Open();
    EXPECT_EQ(again->Record().BlockingPoint.SampleCount, 13);
}

// The waves may be replaced while the zone stays as it is. The zone is copied first and compared
// byte by byte after the new waves are in.
TEST(PostJudgeEditor, WaveDataTrimsAndDrawsWithoutRegeneratingTheZone)
{
    EditorRig r;
    TCPostJudge *w = r.Open();
    Answer(r.Demo(QStringLiteral("demo.dpj")));
    w->BitBtnClick(8);
    const STPOSTJUDGEZONE zone = w->Record().Zone;
    TCPostJudgeJf *jf = nullptr;
    // An item dialog is opened on purpose, to see when the editor closes it: not on a cancelled
    // pick, but before new waves are stored.
    w->BitBtnClick(1);
    jf = CPostJudgeJf;
    ASSERT_TRUE(jf);

    // The picker's Cancel: nothing changes.
    PostJudgeWavePickerSeam() = [](QWidget *, STREFERENCEWAVELIST &list) {
        // The list is emptied and false returned, so an editor that ignored the return value would
        // lose its three waves.
        list.Count = 0;
        return false;
    };
    w->BitBtnClick(11);
    EXPECT_EQ(w->Record().Reference.Count, 3);
    EXPECT_TRUE(CPostJudgeJf) << "still open after a Cancel";

    PostJudgeWavePickerSeam() = [](QWidget *, STREFERENCEWAVELIST &list) {
        std::memset(static_cast<void *>(&list), 0, sizeof list);
        // Six samples shrink to three. Strokes 0 and 10 occur twice and count once, and 15 after
        // 20 goes backwards and is dropped, leaving 0, 10 and 20. The second wave loses its
        // repeated stroke 2 and also ends with three.
        list.Wave[0].Wave = *WaveOf({{0, 0}, {0, 1}, {10, 5}, {10, 6}, {20, 9}, {15, 4}});
        list.Wave[0].Wave.Nume.Spindle = 4;
        list.Wave[0].Wave.Nume.Program = 2;
        list.Wave[0].Wave.Nume.Index = 77;
        list.Wave[1].Wave = *WaveOf({{1, 1}, {2, 2}, {2, 2}, {30, 8}});
        list.Count = 2;
        return true;
    };
    w->BitBtnClick(11);
    QApplication::processEvents();
    EXPECT_FALSE(CPostJudgeJf) << "the item dialogs close before the record changes";
    const VMKWAVE &first = w->Record().Reference.Wave[0].Wave;
    EXPECT_EQ(first.SampleCount, 3);
    EXPECT_EQ(w->Reference_[0]->Count(), 3);
    EXPECT_DOUBLE_EQ(w->Reference_[0]->XValue(2), 20.0);
    EXPECT_EQ(w->Reference_[1]->Count(), 3);
    EXPECT_EQ(w->Reference_[2]->Count(), 0);
    EXPECT_EQ(w->StringGrid_->item(1, 0)->text(), QStringLiteral("04-02_77"));
    // The list now holds two waves, so the label of the third one from the demo file has to be
    // gone.
    EXPECT_TRUE(w->StringGrid_->item(1, 2)->text().isEmpty());
    EXPECT_EQ(std::memcmp(&w->Record().Zone, &zone, sizeof zone), 0) << "the zone is not regenerated";

    // "Data" scaling: the load axis on the reference loads.
    w->ComboBox_Scale_->setCurrentIndex(1);
    w->ComboBoxChange();
    EXPECT_FALSE(w->Chart_->LeftAxis().Automatic());
    EXPECT_DOUBLE_EQ(w->Chart_->LeftAxis().Minimum(), 0.0);
    // 9 is the largest load of the two waves; the second one reaches 8.
    EXPECT_DOUBLE_EQ(w->Chart_->LeftAxis().Maximum(), 9.0);
    // Without reference waves the axis stays automatic.
    w->BitBtnClick(12);
    w->ComboBox_Scale_->setCurrentIndex(1);
    w->ComboBoxChange();
    EXPECT_TRUE(w->Chart_->LeftAxis().Automatic());
}

// The dialogs work on the editor's own record, so each edit is read back from the record and from
// the drawing. Use and Display are the exceptions, as they hold their changes until OK.
TEST(PostJudgeEditor, ItemDialogsEditTheRecordInPlace)
{
    EditorRig r;
    TCPostJudge *w = r.Open();
    Answer(r.Demo(QStringLiteral("demo.dpj")));
    w->BitBtnClick(8);

    // Judge frame: upper 10 with lower 20 gives lower 9; a typed value defines the frame.
    w->Record().Frame[1] = {};
    w->BitBtnClick(1);
    TCPostJudgeJf *jf = CPostJudgeJf;
    ASSERT_TRUE(jf);
    EXPECT_TRUE(jf->SpeedButton_Frame_->isEnabled()) << "frame 1 is defined";
    EXPECT_TRUE(jf->SpeedButton_NewFrame_->isEnabled());
    jf->ComboBox_Frame_->setCurrentIndex(1);
    jf->ComboBoxChange();
    EXPECT_FALSE(jf->Button_Del_->isEnabled());
    EXPECT_FALSE(jf->SpeedButton_Frame_->isEnabled()) << "frame 2 is not";
    // The typed value wins and its partner moves to keep a gap of 1. Lower 20 against upper 0
    // lifts the upper to 21; upper 10 against lower 20 then drops the lower to 9.
    QStringList typed {QStringLiteral("20"), QStringLiteral("10")};
    STKEYRANGE asked {};
    PostJudgeKeypadSeam() = [&](QWidget *, const STKEYRANGE &range, const QString &) {
        asked = range;
        return typed.takeFirst();
    };
    jf->EditClick(1);   // lower 20 (upper 0 moves to 21)
    jf->EditClick(0);   // upper 10: lower 9
    EXPECT_STREQ(asked.title, "Load");
    // A reference into the live record, so the checks see what the dialog wrote without another
    // step.
    const STJUDGEFRAME &f2 = w->Record().Frame[1];
    EXPECT_EQ(f2.Defined, 1);
    EXPECT_EQ(f2.LoadUpper, 10.0f);
    EXPECT_EQ(f2.LoadLower, 9.0f);
    EXPECT_TRUE(jf->Button_Del_->isEnabled());
    EXPECT_TRUE(w->Frame_[1]->Active());
    EXPECT_DOUBLE_EQ(w->Frame_[1]->Y0(), 9.0);

    // DEL on frame 3 leaves 1, 2 and 4.
    const STPOSTJUDGEFILE kept = w->Record();
    jf->ComboBox_Frame_->setCurrentIndex(2);
    jf->ComboBoxChange();
    ASSERT_TRUE(jf->Button_Del_->isEnabled());
    jf->Button_Del_->click();
    EXPECT_EQ(w->Record().Frame[2].Defined, 0);
    EXPECT_FALSE(jf->Button_Del_->isEnabled());
    EXPECT_FALSE(w->Frame_[2]->Active());
    for (int k : {0, 1, 3})
        EXPECT_EQ(std::memcmp(&w->Record().Frame[k], &kept.Frame[k], sizeof(STJUDGEFRAME)), 0) << k;

    // Zone edit: stroke lower 30 with upper 20 gives 31 and regenerates; dots alone do not.
    w->BitBtnClick(3);
    QApplication::processEvents();
    EXPECT_FALSE(CPostJudgeJf) << "opening one closes the other";
    TCPostJudgeZe *ze = CPostJudgeZe;
    ASSERT_TRUE(ze);
    // Written past the dialog, so SyncZone has to bring the dialog up to date before its fields
    // are edited.
    w->Record().Zone.StrokeUpper = 20;
    ze->SyncZone(0);
    // Looked up by text, because the position of "10" in the list says nothing about the number of
    // dots.
    ze->Poi_->setCurrentIndex(ze->Poi_->findText(QStringLiteral("10")));
    ze->ComboBoxChange();
    EXPECT_EQ(w->Record().Zone.Dots, 10);
    EXPECT_EQ(w->Record().Zone.Upper.Count, 64) << "a dots change alone does not regenerate";
    PostJudgeKeypadSeam() = [](QWidget *, const STKEYRANGE &, const QString &) { return QStringLiteral("30"); };
    // Field 2 is the stroke's lower limit and field 3 its upper. 30 lies above 20, so the upper
    // moves to 31, and this edit is also what puts the 10 dots chosen before into effect.
    ze->EditClick(2);
    EXPECT_EQ(ze->Edit_[3]->text(), QStringLiteral("31.00"));
    EXPECT_EQ(w->Record().Zone.StrokeLower, 30.0f);
    EXPECT_EQ(w->Record().Zone.StrokeUpper, 31.0f);
    EXPECT_EQ(w->Record().Zone.Upper.Count, 10) << "regenerated with 10 dots";
    EXPECT_EQ(w->Zone_[1]->Count(), 10);

    // Blocking point: a new basic wave moves P to its largest stroke.
    w->Record().Reference.Wave[2].Wave.Stroke[DEMO_SAMPLES - 1] = 50.0f;
    w->BitBtnClick(2);
    QApplication::processEvents();
    TCPostJudgeBp *bp = CPostJudgeBp;
    ASSERT_TRUE(bp);
    EXPECT_TRUE(bp->SpeedButton_[0]->isEnabled());
    EXPECT_FALSE(bp->TrackBar_->isEnabled()) << "only while Monitor is down";
    bp->ComboBox_BasicWave_->setCurrentIndex(2);
    bp->BasicWaveChange();
    EXPECT_EQ(w->Record().BlockingPoint.BasicWave, 2);
    EXPECT_EQ(w->Record().BlockingPoint.PeakStroke, 50.0f);
    EXPECT_DOUBLE_EQ(w->Marker_[0]->X0(), 50.0);
    EXPECT_EQ(w->Mode(), 0);
    // "Only basic wave": that wave alone, then all again.
    bp->CheckBox_OnlyBasic_->click();
    EXPECT_TRUE(w->Reference_[2]->visible());
    EXPECT_FALSE(w->Reference_[0]->visible());
    bp->CheckBox_OnlyBasic_->click();
    EXPECT_TRUE(w->Reference_[0]->visible());
    // A marker unticked is hidden at once.
    bp->CheckBox_Marker_[0]->click();
    EXPECT_EQ(w->Record().BlockingPoint.MarkerP.Show, 0);
    EXPECT_FALSE(w->Marker_[0]->Active());

    // Use: the combos map to 0/1/2 on OK; Cancel changes nothing.
    auto *us = TCPostJudgeUs::CreateForUse(w->Record().Use, w);
    us->CheckBox_Frame_[3]->setChecked(false);
    us->ComboBox_Mode_[0]->setCurrentIndex(1);
    us->BitBtnClick(1);
    EXPECT_EQ(w->Record().Use.FrameMode[0], 1);
    EXPECT_EQ(w->Record().Use.FrameUse[3], 0);
    us = TCPostJudgeUs::CreateForUse(w->Record().Use, w);
    us->ComboBox_Mode_[0]->setCurrentIndex(2);
    us->BitBtnClick(2);
    EXPECT_EQ(w->Record().Use.FrameMode[0], 1);

    // Display setting: Cancel after a colour change leaves the record; OK stores.
    PostJudgeColourSeam() = [](QWidget *, int32_t &c) {
        // Fills in one fixed colour and reports acceptance, for the frame panel and the wave
        // column alike.
        c = 0x123456;
        return true;
    };
    const STPOSTJUDGEDISPLAY display = w->Record().Display;
    auto *ds = TCPostJudgeDs::CreateForDisplay(w->Record().Display, w);
    ds->PanelClick(ds->Panel_Frame_[0]);
    ds->StringGrid_WaveDataClick(1);
    // Both colours were changed in the dialog by now. Comparing the whole block also catches a
    // change to a setting the test did not touch.
    ds->BitBtnClick(2);
    EXPECT_EQ(std::memcmp(&w->Record().Display, &display, sizeof display), 0);
    ds = TCPostJudgeDs::CreateForDisplay(w->Record().Display, w);
    ds->PanelClick(ds->Panel_Frame_[0]);
    ds->StringGrid_WaveDataClick(1);
    ds->BitBtnClick(1);
    EXPECT_EQ(w->Record().Display.Pair[PJD_FRAME1].Colour, 0x123456);
    EXPECT_EQ(w->Record().Display.Pair[PJD_REFERENCE_COLOUR1].Colour, 0x123456);
    // The editor's Display button applies an OK at once.
    QTimer::singleShot(0, [] {
        if (CPostJudgeDs) {
            CPostJudgeDs->CheckBox_Wave_->setChecked(false);
            CPostJudgeDs->BitBtnClick(1);
        }
    });
    w->BitBtnClick(4);
    EXPECT_EQ(w->Record().Display.Pair[PJD_REFERENCE].Show, 0);
    EXPECT_FALSE(w->Reference_[0]->visible());
}

namespace {
// A mouse event on the chart at the pixel of axis values (x, y).
void Mouse(TCPostJudge *w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, double x, double y)
{
    // Axis values are converted with the scale in force at that moment. If the axes moved between
    // two events of one drag, equal values would give different pixels.
    const QPointF at(w->Chart_->xAxis->coordToPixel(x), w->Chart_->yAxis->coordToPixel(y));
    // The first button is the one that caused the event, the second the set still held. A drag
    // therefore moves with no causing button and the left one held, and a release has nothing
    // held.
    QMouseEvent e(type, at, w->Chart_->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w->Chart_, &e);
}
} // namespace

// One long session in which the modes follow each other on the same window. Each step leaves mode
// 0 or a known toggle behind, which the next one relies on.
TEST(PostJudgeEditor, ChartEditingWithTheMouse)
{
    EditorRig r;
    TCPostJudge *w = r.Open();
    // A fixed size gives a repeatable pixel scale, and processing the events lets the layout
    // settle before coordinates are converted.
    w->resize(900, 520);
    QApplication::processEvents();
    Answer(r.Demo(QStringLiteral("demo.dpj")));
    w->BitBtnClick(8);
    w->ComboBox_Scale_->setCurrentIndex(0);
    // Fixed axes, so that the pixels of a drag stay where they were.
    w->Chart_->BottomAxis().SetMinMax(0, 50);
    w->Chart_->LeftAxis().SetMinMax(0, 25);
    w->Chart_->replot();
    QApplication::processEvents();

    // "New frame" on frame 3: a drag right and down draws it into the dialog and the record.
    w->Record().Frame[2] = {};
    w->BitBtnClick(1);
    TCPostJudgeJf *jf = CPostJudgeJf;
    ASSERT_TRUE(jf);
    jf->ComboBox_NewFrame_->setCurrentIndex(2);
    jf->SpeedButton_NewFrame_->click();
    EXPECT_EQ(w->Mode(), PjMode::NewFrame);
    EXPECT_FALSE(w->SpeedButton1_->isChecked());
    EXPECT_FALSE(w->Chart_->ZoomEnabled()) << "no zoom while editing";
    // The drag goes from (10, 20) to (20, 15), that is right and down. The frame has to come out
    // sorted, with stroke 10 to 20 and load 15 to 20, although the load falls along the way.
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 10, 20);
    Mouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 15, 16);
    Mouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 20, 15);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 20, 15);
    EXPECT_EQ(w->Mode(), 0);
    EXPECT_FALSE(jf->SpeedButton_NewFrame_->isChecked()) << "released by the chart";
    const STJUDGEFRAME &f3 = w->Record().Frame[2];
    EXPECT_EQ(f3.Defined, 1);
    // Mouse positions are pixels, so the values come back with a small rounding error and are
    // compared with a tolerance.
    EXPECT_NEAR(f3.StrokeLower, 10.0, 0.1);
    EXPECT_NEAR(f3.StrokeUpper, 20.0, 0.1);
    EXPECT_NEAR(f3.LoadLower, 15.0, 0.1);
    EXPECT_NEAR(f3.LoadUpper, 20.0, 0.1);
    EXPECT_EQ(jf->ComboBox_Frame_->currentIndex(), 2);
    EXPECT_NEAR(jf->Edit_[3]->text().toDouble(), 20.0, 0.1) << "the dialog shows it";
    EXPECT_TRUE(w->Frame_[2]->Active());

    // A click on it chooses it: mode 3, dotted pen; an inside drag moves it.
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 15, 17);
    EXPECT_EQ(w->Mode(), PjMode::Frame);
    EXPECT_TRUE(jf->SpeedButton_Frame_->isChecked());
    EXPECT_EQ(w->Frame_[2]->pen().style(), Qt::DotLine);
    if (!qEnvironmentVariable("VAROMEK_KEEP_SHOTS").isEmpty()) {
        const QString dir = qEnvironmentVariable("VAROMEK_KEEP_SHOTS");
        // The chart's queued repaint first: a grab shows what was painted last.
        w->Chart_->RefreshNow();
        w->grab().save(dir + QStringLiteral("/postjudge-mode3.png"));
        jf->grab().save(dir + QStringLiteral("/postjudge-mode3-frame-dialog.png"));
    }
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 15, 17);
    // A move without a button comes between the two presses, as with a real mouse, so the chart
    // knows what lies under the pointer when the drag begins.
    Mouse(w, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 15, 17);
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 15, 17);
    // A shift by 2 in stroke and 1 in load moves the whole frame: lower stroke 10 to 12, upper
    // load 20 to 21. The tolerance is wider because the rounding of the drawing and of the move
    // add up.
    Mouse(w, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 17, 18);
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 17, 18);
    EXPECT_NEAR(w->Record().Frame[2].StrokeLower, 12.0, 0.2);
    EXPECT_NEAR(w->Record().Frame[2].LoadUpper, 21.0, 0.2);
    // "Scale" down ends every mode; the solid pen is back.
    w->SpeedButton1_->click();
    EXPECT_EQ(w->Mode(), 0);
    EXPECT_FALSE(jf->SpeedButton_Frame_->isChecked());
    EXPECT_EQ(w->Frame_[2]->pen().style(), Qt::SolidLine);
    EXPECT_TRUE(w->Chart_->ZoomEnabled());

    // Zone edit: "Dot edit Upper" down, then the dialog closed: mode 0.
    w->BitBtnClick(3);
    QApplication::processEvents();
    TCPostJudgeZe *ze = CPostJudgeZe;
    ASSERT_TRUE(ze);
    ze->SpeedButton_[4]->click();
    EXPECT_EQ(w->Mode(), PjMode::DotUpper);
    EXPECT_EQ(w->Zone_[1]->MarkSize(), 6) << "the selected line's marks";
    // A right click cancels the mode and releases the toggle.
    Mouse(w, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 5, 5);
    EXPECT_EQ(w->Mode(), 0);
    EXPECT_FALSE(ze->SpeedButton_[4]->isChecked());
    // Pressed again so that the dialog is closed with the mode still active. The close must reset
    // the mode and the size of the marks, or the chart would go on editing without a dialog.
    ze->SpeedButton_[4]->click();
    ze->close();
    QApplication::processEvents();
    EXPECT_EQ(w->Mode(), 0);
    EXPECT_EQ(w->Zone_[1]->MarkSize(), 4);

    // Mode 4 with its hint: "ERROR" below the waves, the margin above them.
    w->BitBtnClick(3);
    QApplication::processEvents();
    ze = CPostJudgeZe;
    ze->SpeedButton_[0]->click();
    EXPECT_EQ(w->Mode(), PjMode::UpperMargin);
    Mouse(w, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 40, 1);
    EXPECT_TRUE(w->Label_Hint_->isVisible());
    EXPECT_EQ(w->Label_Hint_->text(), QStringLiteral("ERROR"));
    Mouse(w, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 40, 20);
    EXPECT_NE(w->Label_Hint_->text(), QStringLiteral("ERROR"));
    const QString keep = qEnvironmentVariable("VAROMEK_KEEP_SHOTS");
    if (!keep.isEmpty()) {
        w->Chart_->RefreshNow();
        w->grab().save(keep + QStringLiteral("/postjudge-mode4.png"));
    }
    // Read before the press, which ends the hint. The same number must then be in the record, and
    // it can be compared exactly because it is stored and not computed again.
    const float hint = w->Edit().Hint.Load;
    // PJ_NO_VALUE marks the absence of a hint. Without this test a missing hint would enter the
    // next comparison as a number.
    ASSERT_NE(hint, PJ_NO_VALUE);
    // The margin is the distance above the highest reference load at that stroke.
    EXPECT_NEAR(hint, 20.0 - LoadRangeAt(w->Record().Reference, 40.0f).High, 0.1);
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 40, 20);
    EXPECT_EQ(w->Record().Zone.UpperMargin, hint);
    EXPECT_EQ(ze->Edit_[0]->text(), FormatDisplayValue(CurrentPjFormats().Load, w->Record().Zone.UpperMargin));
    ze->close();
    QApplication::processEvents();

    // Blocking point: "Monitor" enables the track bar; the panels show stroke and load ratio.
    w->BitBtnClick(2);
    QApplication::processEvents();
    TCPostJudgeBp *bp = CPostJudgeBp;
    ASSERT_TRUE(bp);
    bp->SpeedButton_[4]->click();
    EXPECT_EQ(w->Mode(), PjMode::Monitor);
    EXPECT_TRUE(bp->TrackBar_->isEnabled());
    EXPECT_TRUE(bp->CheckBox_Cursor_->isChecked());
    // The track bar has 600 steps over the width of the stroke axis: 300 / 600 * 50 = 25.
    bp->TrackBar_->setValue(300);   // 25 mm on 0..50
    EXPECT_TRUE(w->Cursor_->Active());
    EXPECT_NEAR(w->Cursor_->X0(), 25.0, 0.01);
    EXPECT_EQ(bp->Label_Stroke_->text(), FormatDisplayValue(CurrentPjFormats().Stroke, 25.0));
    EXPECT_FALSE(bp->Label_LoadRatio_->text().isEmpty());
    // Beyond the basic wave's largest stroke the cursor and the track bar are pulled back.
    bp->TrackBar_->setValue(590);
    EXPECT_NEAR(w->Cursor_->X0(), DEMO_PEAK_STROKE, 0.01);
    EXPECT_EQ(bp->TrackBar_->value(), int(std::lround(DEMO_PEAK_STROKE / 50.0 * 600)));
    bp->SpeedButton_[4]->click();
    EXPECT_FALSE(bp->TrackBar_->isEnabled());
    EXPECT_EQ(w->Mode(), 0);
}

// Uses the database as a second opinion: counts and a stored wave are read directly and compared
// with what the simulation window lists and judges.
TEST(PostJudgeEditor, SimulationListsJudgesAndStepsThroughStoredResults)
{
    EditorRig r;
    // A day file of 400 demo results (units, programs and judgements mixed).
    const QString day = r.dir + QStringLiteral("/2026-01-05-SP.db");
    {
        // The inner scope closes this database object before the editor and its simulation open
        // the same file.
        TDBModule db;
        // On the heap, because a wave record with all its samples is large for a stack frame. The
        // one object is filled anew for each result.
        auto wave = std::make_unique<VMKWAVE>();
        STZONEPAIR zone;
        const double dayStart = DateText::Encode(QDate(2026, 1, 5), QTime(6, 0));
        for (int i = 0; i < 400; ++i) {
            MakeDemoResult(i, dayStart, 200, wave.get(), &zone);
            ASSERT_TRUE(db.StoreResult(day, *wave)) << db.LastError().toStdString();
        }
    }
    TCPostJudge *w = r.Open();
    Answer(r.Demo(QStringLiteral("demo.dpj")));
    w->BitBtnClick(8);
    // Only frame 1 and the bottom judged: the others read "--".
    std::memset(&w->Record().Use, 0, sizeof(STPOSTJUDGEUSE));
    // After the block was zeroed, these three settings leave two judged items; with the rest off,
    // their rows show "--".
    w->Record().Use.FrameUse[0] = 1;
    w->Record().Use.FrameMode[0] = PJ_FRAME_PEAK;
    w->Record().Use.BottomRange = 1;

    PostJudgeSimFileDialogSeam() = [day](QWidget *, const QString &) { return day; };
    w->BitBtnClick(7);
    TCPostJudgeSl *sl = CPostJudgeSl;
    ASSERT_TRUE(sl);
    sl->show();
    QStringList progress;
    // Connected before events are processed, so the first progress text is not missed. With sl as
    // context the connection ends with the window, while the list it fills is a local of this
    // test.
    QObject::connect(&sl->Listing(), &TWaveListing::Progress, sl, [&](const QString &t) { progress << t; });
    // The first idle moment presses "Open".
    ASSERT_TRUE(PumpUntil([&] { return !sl->FilePath().isEmpty() && !sl->IsListing(); }, 60000));
    TDBModule db;
    // Counted in the file with the window's own condition for "all", independently of the listing.
    const int all = db.CountRecords(day, SimulationCondition(0, 0, 0).WhereClause());
    ASSERT_GT(all, 0);
    EXPECT_EQ(sl->Panel_[1]->text(), QString::number(all));
    EXPECT_EQ(sl->ListView_->topLevelItemCount(), all);
    EXPECT_EQ(sl->Panel_[2]->text(), QString::number(all));
    EXPECT_EQ(sl->BitBtn_[0]->text(), QStringLiteral("Open"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral("100 %"));
    EXPECT_GE(progress.size(), all / WaveListStep(all)) << "a refresh every step";

    // "NG" lists only judge code 8, as many as the day file holds.
    sl->Jud_->setCurrentIndex(2);
    sl->ComboBoxChange();
    EXPECT_EQ(sl->BitBtn_[0]->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(sl->SNo_->isEnabled());
    // Closing during a listing does nothing.
    sl->close();
    QApplication::processEvents();
    ASSERT_TRUE(CPostJudgeSl);
    ASSERT_TRUE(PumpUntil([&] { return !sl->IsListing(); }, 60000));
    // The third argument is the judgement index, 2 for "NG" as in the combo box.
    const int ng = db.CountRecords(day, SimulationCondition(0, 0, 2).WhereClause());
    EXPECT_EQ(sl->ListView_->topLevelItemCount(), ng);
    for (const VMKNUME &n : sl->Listing().Rows())
        EXPECT_EQ(n.Judge, 8);

    // A row judged: the grids equal the engine on that stored wave; unused items "--".
    sl->Jud_->setCurrentIndex(0);
    sl->ComboBoxChange();
    ASSERT_TRUE(PumpUntil([&] { return !sl->IsListing(); }, 60000));
    sl->SelectRow(3);
    EXPECT_TRUE(sl->BitBtn_[1]->isEnabled());
    auto stored = std::make_unique<VMKWAVE>();
    // Row 3 is a position in the list; its RecNo leads to the stored wave, which is read here
    // without the window's help.
    ASSERT_TRUE(db.ReadRecord(day, sl->Listing().Rows()[3].RecNo, nullptr, *stored));
    // Runs the judgement directly on the same record, wave and formats. The grid is then compared
    // text by text, one row lower because of its header.
    const TPjSimResult expected = SimulationResult(w->Record(), stored.get(), CurrentPjFormats());
    for (int row = 0; row < PJ_SIM_RESULT_ROWS; ++row)
        EXPECT_EQ(sl->StringGrid_Result_->item(row + 1, 1)->text(), expected[size_t(row)]) << row;
    EXPECT_EQ(sl->StringGrid_Result_->item(2, 1)->text(), QStringLiteral("--"));
    EXPECT_EQ(w->Judged_->Count(), ClampedSampleCount(*stored)) << "the editor shows the wave";
    EXPECT_FALSE(w->Reference_[0]->visible());
    // An editing mode's redraw keeps them hidden; "Only basic wave" unticked does not show them
    // while the simulation is open.
    w->SetEditMode(PjMode::AllWaves, 0);
    w->SetEditMode(PjMode::UpperMargin, 0);
    w->SetEditMode(PjMode::None, 0);
    EXPECT_FALSE(w->Reference_[0]->visible());

    // "Judge": page 2, stepping by position.
    sl->BitBtnClick(2);
    EXPECT_EQ(sl->Page(), 2);
    EXPECT_TRUE(sl->SpeedButton_[0]->isEnabled());
    // Jumps to the last row, all - 1, where "next" is disabled; button 1 then goes back by one.
    sl->SpeedButton_[3]->click();
    EXPECT_EQ(sl->SelectedRow(), all - 1);
    EXPECT_FALSE(sl->SpeedButton_[2]->isEnabled());
    sl->SpeedButton_[1]->click();
    EXPECT_EQ(sl->SelectedRow(), all - 2);
    const QString keep = qEnvironmentVariable("VAROMEK_KEEP_SHOTS");
    if (!keep.isEmpty())
        sl->grab().save(keep + QStringLiteral("/postjudge-simulation.png"));

    // Cancel during a listing keeps the rows listed so far and shows their number.
    sl->ComboBoxChange();
    sl->BitBtnClick(1);
    ASSERT_TRUE(PumpUntil([&] { return !sl->IsListing(); }, 60000));
    EXPECT_EQ(sl->Panel_[2]->text(), QString::number(sl->ListView_->topLevelItemCount()));
    EXPECT_LE(sl->ListView_->topLevelItemCount(), all);

    // Closing: the judged line is emptied, the settings written.
    sl->Jud_->setCurrentIndex(1);
    sl->close();
    QApplication::processEvents();
    EXPECT_FALSE(CPostJudgeSl);
    EXPECT_EQ(w->Judged_->Count(), 0);
    EXPECT_TRUE(w->Reference_[0]->visible()) << "the display applied again";
    TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CPostJudgeSl"), QStringLiteral("JuItemIndex"), -1), 1);
    EXPECT_EQ(ini.ReadString(QStringLiteral("CPostJudgeSl"), QStringLiteral("FileOpenFolder"), QString()),
              QFileInfo(day).absolutePath());
    // The rig's constructor does not empty this seam, so the test does it itself.
    PostJudgeSimFileDialogSeam() = nullptr;
}

// Goes through the life of the entries in one folder: 7 and 9 are registered for the same file, 7
// is released, 9 is deleted with its file, and two registrations fail. Button tags are one higher
// than the index in BitBtn_.
TEST(PostJudgeRegistWindow, EnablingResultsReleaseDeleteAndFailures)
{
    EditorRig r;
    TCapturingBox box;
    const QString a = r.Demo(QStringLiteral("line-a.dpj"));
    int number = 0;
    QString path;

    // No file in the editor: Regist stays disabled.
    TCPostJudgeRl *rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &path);
    rl->show();
    QApplication::processEvents();
    EXPECT_EQ(rl->ListView_->topLevelItemCount(), 255);
    EXPECT_EQ(rl->ListView_->headerItem()->text(0), QStringLiteral("Number"));
    rl->SelectNumber(7);
    // With no file given and number 7 empty, there is nothing to open, register, release or
    // delete.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(rl->BitBtn_[i]->isEnabled()) << i;
    rl->BitBtnClick(5);
    QApplication::processEvents();
    EXPECT_FALSE(CPostJudgeRl);

    // Regist under 7: result 6, the number handed back, the list written.
    path = a;
    rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &path);
    rl->show();
    QApplication::processEvents();
    EXPECT_EQ(rl->Panel0_->text(), QStringLiteral("line-a"));
    rl->SelectNumber(7);
    // A file is given and 7 is still free, so Regist is possible while Open is not.
    EXPECT_TRUE(rl->BitBtn_[1]->isEnabled());
    EXPECT_FALSE(rl->BitBtn_[0]->isEnabled());
    QPointer<TCPostJudgeRl> guard = rl;
    rl->BitBtnClick(2);
    // The window deletes itself once events run, so its result and its list have to be read before
    // that. The guard shows afterwards that it is gone.
    EXPECT_EQ(rl->result(), 6);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(TPostJudge::RegisteredPath(rl->List().List(), 7), a);
    QApplication::processEvents();
    EXPECT_FALSE(guard);
    auto loaded = EmptyRecord();
    // A fresh object has nothing in memory from the window, so loading number 7 proves that the
    // list reached the disk.
    EXPECT_TRUE(TPostJudge().LoadRegistered(7, *loaded));

    // Open of 7: result 1 with its path.
    QString chosen;
    rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &chosen);
    rl->show();
    QApplication::processEvents();
    // Rows count from 0, so row 6 is number 7.
    EXPECT_EQ(rl->ListView_->topLevelItem(6)->text(1), QStringLiteral("line-a"));
    rl->SelectNumber(7);
    EXPECT_TRUE(rl->BitBtn_[0]->isEnabled());
    EXPECT_TRUE(rl->BitBtn_[2]->isEnabled());
    // Still 7 from the registration before; reset so that the value below can come only from this
    // Open.
    number = 0;
    rl->BitBtnClick(1);
    EXPECT_EQ(rl->result(), 1);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(chosen, a);
    QApplication::processEvents();

    // Release: the row empties, the window stays, the list holds 264 zero bytes.
    path = a;
    rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &path);
    rl->show();
    QApplication::processEvents();
    // The same file gets a second number. Releasing 7 can then be told apart from deleting the
    // file, which 9 still needs. Regist closes the window, hence a new one is opened for the
    // release.
    rl->SelectNumber(9);
    rl->BitBtnClick(2);
    QApplication::processEvents();
    rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &path);
    rl->show();
    QApplication::processEvents();
    rl->SelectNumber(7);
    rl->BitBtnClick(3);
    EXPECT_TRUE(rl->isVisible());
    EXPECT_TRUE(rl->ListView_->topLevelItem(6)->text(1).isEmpty());
    EXPECT_FALSE(rl->BitBtn_[2]->isEnabled());
    auto onDisk = std::make_unique<STPOSTJUDGEREGIST>();
    // The second argument 0 reads the list from disk; 1 would write it.
    ASSERT_TRUE(TPostJudge().LoadSaveRegistration(*onDisk, 0));
    // The whole entry is compared, so remains of the old path behind a first zero byte would be
    // found.
    EXPECT_EQ(QByteArray(onDisk->Entry[6], PJ_ENTRY_SIZE), QByteArray(PJ_ENTRY_SIZE, '\0'));
    EXPECT_FALSE(TPostJudge().LoadRegistered(7, *loaded));
    // Release frees the number and leaves the file; the Delete that follows removes both.
    EXPECT_TRUE(QFileInfo::exists(a));

    // Delete 9: question 5 (answered Yes, its default), the file goes, the number is free.
    r.messages.Clear();
    rl->SelectNumber(9);
    rl->BitBtnClick(4);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {5}));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(rl->ListView_->topLevelItem(8)->text(1).isEmpty());
    EXPECT_TRUE(rl->isVisible());
    rl->BitBtnClick(5);
    QApplication::processEvents();

    // A list that cannot be written: message 9, the row as it was, the window stays open.
    const QString b = r.Demo(QStringLiteral("line-b.dpj"));
    ASSERT_TRUE(QFile::remove(TPostJudge::RegistrationPath()));
    // A folder now stands where the list file belongs, and an entry inside keeps it from being
    // removed as an empty one. Every attempt to write the list fails.
    ASSERT_TRUE(QDir().mkpath(TPostJudge::RegistrationPath() + QStringLiteral("/blocked")));
    path = b;
    number = 0;
    rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &path);
    rl->show();
    QApplication::processEvents();
    r.messages.Clear();
    rl->SelectNumber(4);
    rl->BitBtnClick(2);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {9}));
    EXPECT_TRUE(rl->isVisible());
    // The caller relies on the result and the number, so a failed registration may deliver neither
    // 6 nor 4.
    EXPECT_NE(rl->result(), 6);
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(rl->ListView_->topLevelItem(3)->text(1).isEmpty());
    rl->BitBtnClick(5);
    QApplication::processEvents();
    // The blocked path has to be free again, because the next part takes the absence of the list
    // file as proof that nothing was written.
    ASSERT_TRUE(QDir(TPostJudge::RegistrationPath()).removeRecursively());

    // A path longer than an entry holds: refused with the limit named, nothing written.
    QString deep = r.dir;
    // The limit is in UTF-8 bytes, so bytes are counted and not characters. Each round adds a name
    // of 60 letters and a slash, 61 bytes, which keeps the single names short while the whole path
    // passes the limit.
    while (deep.toUtf8().size() <= PJ_PATH_BYTES_MAX)
        deep += QStringLiteral("/") + QString(60, QLatin1Char('p'));
    QDir().mkpath(deep);
    auto rec = EmptyRecord();
    const QString longFile = deep + QStringLiteral("/long.dpj");
    // The file itself can be written under the long path, so the refusal below comes from the
    // registration alone.
    ASSERT_TRUE(TPostJudgeFiles::WriteFile(longFile, *rec));
    path = longFile;
    rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &path);
    rl->show();
    QApplication::processEvents();
    rl->SelectNumber(5);
    rl->BitBtnClick(2);
    ASSERT_EQ(box.texts.size(), 1);
    // An entry has 264 bytes, one of them for the closing zero, which leaves the 263 named in the
    // text.
    EXPECT_TRUE(box.texts[0].contains(QStringLiteral("263"))) << box.texts[0].toStdString();
    EXPECT_TRUE(rl->isVisible());
    EXPECT_FALSE(QFileInfo::exists(TPostJudge::RegistrationPath()));
    rl->BitBtnClick(5);
    QApplication::processEvents();
}

TEST(PostJudgeRegistWindow, RegisteringControlsFollowTheOperationLevel)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        // A rig per round, so each level starts with its own settings object and no window from
        // the round before.
        EditorRig r(level);
        QString path = r.Demo(QStringLiteral("x.dpj"));
        int number = 0;
        TCPostJudgeRl *rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &path);
        rl->show();
        QApplication::processEvents();
        const bool all = level == LEVEL_ALL_OPERATIONS;
        EXPECT_TRUE(rl->BitBtn_[0]->isVisible()) << "Open is for every level";
        for (int i : {1, 2, 3})
            EXPECT_EQ(rl->BitBtn_[i]->isVisible(), all) << level << " button " << i;
        rl->BitBtnClick(5);
        QApplication::processEvents();
    }
}

TEST(PostJudgeEditor, RegisteredForItsTagAndPrintsTheChartAlone)
{
    EditorRig r;
    // A registry of the test's own, so nothing has to be cleaned out of the global one.
    TWindowRegistry registry;
    RegisterJudgementWindows(registry);
    bool created = false;
    QWidget *opened = registry.Obtain(3080, nullptr, &created);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened, CPostJudge.data());
    EXPECT_TRUE(created);
    // The second call must hand back the existing editor and set the flag to false, which tells
    // the caller that no new window was made.
    EXPECT_EQ(registry.Obtain(3080, nullptr, &created), opened) << "at most once";
    EXPECT_FALSE(created);
    TCPostJudge *w = CPostJudge;
    w->resize(900, 520);
    w->show();
    QApplication::processEvents();
    Answer(r.Demo(QStringLiteral("demo.dpj")));
    w->BitBtnClick(8);

    const QString pdf = r.dir + QStringLiteral("/print.pdf");
    PrintDialogSeam() = [pdf](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    w->BitBtnClick(13);
    const QByteArray bytes = ReadBytes(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // The beginning of the file only proves the format. The size tells an empty page from one with
    // the curves drawn on it.
    EXPECT_GT(bytes.size(), 5000) << "the chart's curves are in it";
    // VAROMEK_KEEP_SHOTS=DIR keeps the print-out and pictures of the editor and the list.
    const QString keep = qEnvironmentVariable("VAROMEK_KEEP_SHOTS");
    if (!keep.isEmpty()) {
        QFile::copy(pdf, keep + QStringLiteral("/postjudge-print.pdf"));
        // Two frames, as an engineer would start.
        w->Record().Frame[2] = {};
        w->Record().Frame[3] = {};
        w->Record().BlockingPoint.BottomRange = 3;
        w->Record().BlockingPoint.AnalysisPoint = 6;
        w->Record().BlockingPoint.BottomUpper = 12;
        w->Record().BlockingPoint.BottomLower = 10;
        // The record was changed directly, past the dialogs, so the panels and the drawing have to
        // be brought up to date before the picture is taken.
        w->ApplyFile();
        QApplication::processEvents();
        w->grab().save(keep + QStringLiteral("/postjudge-editor.png"));
        int number = 0;
        QString path = w->FilePath();
        auto list = std::make_unique<STPOSTJUDGEREGIST>();
        TPostJudge::SetRegisteredPath(*list, 7, path);
        TPostJudge::SetRegisteredPath(*list, 9, path);
        // Saved before the list window is created, so that the window finds the two numbers on
        // disk.
        TPostJudge().LoadSaveRegistration(*list, 1);
        TCPostJudgeRl *rl = TCPostJudgeRl::CreateForFile(&number, nullptr, &path);
        rl->show();
        QApplication::processEvents();
        rl->SelectNumber(7);
        QApplication::processEvents();
        rl->grab().save(keep + QStringLiteral("/postjudge-regist.png"));
        rl->BitBtnClick(5);
        QApplication::processEvents();
    }
}

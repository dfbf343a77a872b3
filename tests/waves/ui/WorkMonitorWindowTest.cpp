// The work monitor and its layout editor offscreen: marker pixels, Open, the editor's Save and
// OK as the monitor sees them, Numerical and Wave from a marker's menu, the collection hook, the
// editor's add, drag, style switch and failed save, and the monitor's Forms.din keys.
#include "DBModule.h"
#include "DateText.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "LiveViewHooks.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveOn.h"
#include "VMKMasterCWork.h"
#include "VMKMasterCWorkS.h"
#include "VMKMasterCWorkSSpdl.h"
#include "WaveTestSupport.h"
#include "WavesWindows.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TAnsweringBoxes : IMessageBox {
    std::vector<QString> titles;
    int answer = MessageBoxResult::Yes;
    int Show(const QString &title, const QString &, int flags) override
    {
        titles.push_back(title);
        return (flags & MessageBoxFlags::ButtonMask) == MessageBoxFlags::YesNo ? answer : MessageBoxSeam::DefaultAnswer(flags);
    }
};

VMKNUME Result(int unit, int program, int16_t judge, const char *serial = "")
{
    VMKNUME r {};
    r.Spindle = unit;
    r.Program = program;
    r.Judge = judge;
    r.Index = 7;
    std::strncpy(r.Serial_No, serial, sizeof r.Serial_No - 1);
    return r;
}

QColor PixelOf(const QImage &img, int x, int y)
{
    return QColor::fromRgba(img.pixel(x, y));
}

QImage Render(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

struct WorkMonitorTest : ::testing::Test {
    TempProgramFolder folder;
    TAnsweringBoxes boxes;
    std::unique_ptr<TMsge> msge;
    std::vector<QString> dialogAnswers;     // the file dialogs' answers, first first
    std::vector<int> dialogKinds;

    void SetUp() override
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        QFile f(folder.File(QStringLiteral("Message.dls")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int n = 0; n < 160; ++n)
            f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        msge = std::make_unique<TMsge>(&boxes);
        Msge = msge.get();
        SystemData = new TSystemData;
        WindowRegistry().Clear();
        RegisterWavesWindows(WindowRegistry());
        WorkFileDialogSeam() = [this](QWidget *, int kind, const QString &, const QString &) {
            dialogKinds.push_back(kind);
            if (dialogAnswers.empty())
                return QString();
            const QString a = dialogAnswers.front();
            dialogAnswers.erase(dialogAnswers.begin());
            return a;
        };
    }
    void TearDown() override
    {
        WorkFileDialogSeam() = nullptr;
        TCWorkSSpdl::RunSeam() = nullptr;
        delete CWorkS.data();
        delete CWork.data();
        delete CWaveOn.data();
        for (auto &w : CWave)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LiveViewHooks().WorkMonitor = nullptr;
        LiveViewHooks().WaveMonitor = nullptr;
        LiveViewHooks().MultiWave = nullptr;
        WindowRegistry().Clear();
        delete SystemData;
        SystemData = nullptr;
        Msge = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }

    QString WriteLayout(const QString &name, std::initializer_list<STWORKENTRY> entries, int style = 0,
                        const QString &bitmap = QString())
    {
        STWORKSETTING ws {};
        ws.DisplayType = style;
        SetWorkBitmapPath(ws, bitmap);
        int i = 0;
        for (const STWORKENTRY &e : entries)
            ws.Entry[i++] = e;
        MakeWorkLayoutFolder();
        const QString path = WorkLayoutFolder() + QLatin1Char('/') + name;
        EXPECT_TRUE(SaveWorkSetting(path, ws));
        return path;
    }
    static STWORKENTRY Entry(int sno, int prg, int x, int y, const char *name = "")
    {
        STWORKENTRY e {};
        e.SNo = sno;
        e.PrgNo = prg;
        std::strncpy(e.PosName, name, 15);
        e.X = x;
        e.Y = y;
        e.Used = 1;
        return e;
    }
    TCWork *OpenMonitor(const QString &lastFile)
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteString(QStringLiteral("CWork"), QStringLiteral("LastOpenFileName"), lastFile);
        auto *w = qobject_cast<TCWork *>(WindowRegistry().Obtain(2100, nullptr));
        EXPECT_NE(w, nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Runs the monitor's Setting with the editor worked by the given steps inside its modal loop.
    void RunSetting(TCWork *w, std::function<void(TCWorkS &)> steps)
    {
        QTimer::singleShot(0, w, [steps] {
            ASSERT_TRUE(CWorkS);
            steps(*CWorkS);
        });
        w->BitBtnClick(2);
    }
};

TEST_F(WorkMonitorTest, MarkersPaintTheirFillTextAndTransparentCorners)
{
    QWidget panel;
    panel.resize(200, 100);
    struct Case { int style, state; QPoint fillAt; };
    const Case cases[] = {
        {0, WORK_STATE_NONE, {5, 20}}, {0, WORK_STATE_OK, {5, 20}}, {0, WORK_STATE_NG, {35, 20}},
        {0, WORK_STATE_ALARM, {5, 20}}, {1, WORK_STATE_ALARM, {6, 10}}, {1, WORK_STATE_OK, {78, 10}},
    };
    for (const Case &c : cases) {
        TSpdl m(&panel, false);
        m.SetKey(3, 0, QStringLiteral("POS3"));
        m.SetDisplayType(c.style);
        m.SetState(c.state);
        EXPECT_EQ(m.size(), WorkMarkerSize(c.style));
        const QImage img = Render(&m);
        const uint32_t rgb = WorkStateFill(c.state);
        EXPECT_EQ(PixelOf(img, c.fillAt.x(), c.fillAt.y()), QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF))
            << c.style << "/" << c.state;
        for (QPoint corner : {QPoint(0, 0), QPoint(m.width() - 1, 0), QPoint(0, m.height() - 1)})
            EXPECT_EQ(qAlpha(img.pixel(corner)), 0) << c.style << " corner " << corner.x() << "," << corner.y();
        // Text in (1, 1, 1) inside the fill, away from the outline.
        int ink = 0;
        for (int y = 4; y < m.height() - 4; ++y)
            for (int x = 8; x < m.width() - 8; ++x)
                ink += PixelOf(img, x, y) == QColor(1, 1, 1);
        EXPECT_GT(ink, 10) << c.style;
    }
}

TEST_F(WorkMonitorTest, ShowLoadsTheLastFileAndOpenResetsEveryPlacedMarker)
{
    QImage pic(800, 500, QImage::Format_RGB32);
    pic.fill(Qt::gray);
    const QString bmp = folder.File(QStringLiteral("big.bmp"));
    ASSERT_TRUE(pic.save(bmp, "BMP"));
    const QString a = WriteLayout(QStringLiteral("a.dws"), {Entry(1, 0, 10, 10), Entry(2, 5, -20, 340)}, 0, bmp);
    const QString b = WriteLayout(QStringLiteral("b.dws"), {Entry(1, 0, 100, 50), Entry(3, 0, 200, 50)});

    TCWork *w = OpenMonitor(a);
    EXPECT_EQ(w->Panel_FileName_->text(), QStringLiteral("a"));
    EXPECT_TRUE(w->Marker(0)->isVisible());
    EXPECT_EQ(w->Marker(1)->pos(), QPoint(-20, 340));
    EXPECT_FALSE(w->Marker(2)->isVisible());
    EXPECT_EQ(w->Image_Back_->geometry(), QRect(-63, -69, 800, 500));    // centred, larger than the panel

    // Through the collection's hook, as the program host calls it.
    auto wave = NewWave(1, 10);
    wave->Nume.Program = 2;
    wave->Nume.Judge = JUDGE_FLAG_OK;
    LiveViewHooks().UpdateWorkMonitor(*wave);
    EXPECT_EQ(w->Marker(0)->State(), WORK_STATE_OK);
    EXPECT_EQ(w->Marker(0)->LastResult.Program, 2);
    w->UpdateMarkers(Result(2, 5, 9));
    EXPECT_EQ(w->Marker(1)->State(), WORK_STATE_ALARM);

    // A short file changes nothing.
    const QString shortFile = folder.File(QStringLiteral("short.dws"));
    QFile f(shortFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1543, '\0'));
    f.close();
    dialogAnswers = {shortFile};
    w->BitBtnClick(1);
    EXPECT_EQ(w->CurrentPath(), a);
    EXPECT_EQ(w->Marker(0)->State(), WORK_STATE_OK);

    dialogAnswers = {b};
    w->BitBtnClick(1);
    EXPECT_EQ(dialogKinds.back(), WORK_DIALOG_OPEN);
    EXPECT_EQ(w->Panel_FileName_->text(), QStringLiteral("b"));
    EXPECT_EQ(w->CurrentPath(), b);
    EXPECT_EQ(w->Marker(0)->State(), WORK_STATE_NONE);     // unit 1 pressed a moment ago: white again
    EXPECT_EQ(w->Marker(0)->pos(), QPoint(100, 50));
    EXPECT_TRUE(w->Marker(1)->isVisible());
    EXPECT_EQ(w->Marker(1)->SNo, 3);
    EXPECT_EQ(w->Image_Back_->pixmap().isNull(), true);

    // Closing keeps the file and the refresh box for the next opening.
    w->CheckBox_Refreshing_->setChecked(true);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CWork);
    const TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("CWork"), QStringLiteral("LastOpenFileName"), QString()), b);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("CWork"), QStringLiteral("DisplayRefreshing"), false));
    // No window, no work: the hook does nothing.
    LiveViewHooks().UpdateWorkMonitor(*wave);
}

TEST_F(WorkMonitorTest, SettingReloadsOnlyWhenOkEndsOnTheSameFile)
{
    const QString a = WriteLayout(QStringLiteral("a.dws"), {Entry(1, 0, 10, 10)});
    TCWork *w = OpenMonitor(a);
    w->UpdateMarkers(Result(1, 1, JUDGE_FLAG_OK));

    // Saved under another name, then OK: the monitor keeps its layout and colours.
    const QString other = WorkLayoutFolder() + QStringLiteral("/other.dws");
    dialogAnswers = {other};
    RunSetting(w, [](TCWorkS &e) {
        EXPECT_EQ(e.Marker(0)->pos(), QPoint(10, 10));
        e.Marker(0)->move(300, 200);
        e.ComboBoxChange();
        e.BitBtnClick(6);
        EXPECT_FALSE(e.Modified());
        EXPECT_EQ(e.Panel_FileName_->text(), QStringLiteral("other"));
        e.BitBtnClick(9);
    });
    EXPECT_TRUE(boxes.titles.empty());    // nothing left unsaved: OK asks nothing
    EXPECT_EQ(w->CurrentPath(), a);
    EXPECT_EQ(w->Marker(0)->State(), WORK_STATE_OK);
    EXPECT_EQ(w->Marker(0)->pos(), QPoint(10, 10));
    STWORKSETTING saved {};
    ASSERT_TRUE(LoadWorkSetting(other, saved));
    EXPECT_EQ(saved.Entry[0].X, 300);
    EXPECT_EQ(saved.DisplayType, 0);

    // A change, OK answered No: closes with OK unsaved; the monitor reloads its unchanged file.
    boxes.answer = MessageBoxResult::No;
    RunSetting(w, [](TCWorkS &e) {
        e.Marker(0)->move(400, 100);
        e.CheckBoxClick();
        e.BitBtnClick(9);
    });
    EXPECT_EQ(boxes.titles, std::vector<QString>{QStringLiteral("m156")});
    EXPECT_EQ(w->Marker(0)->State(), WORK_STATE_NONE);    // reloaded: white
    EXPECT_EQ(w->Marker(0)->pos(), QPoint(10, 10));

    // Answered Yes: the Save dialog runs; saved onto the same file, the monitor shows the change.
    boxes.answer = MessageBoxResult::Yes;
    dialogAnswers = {a};
    RunSetting(w, [](TCWorkS &e) {
        e.ImageMouseDown(e.Marker(0), Qt::LeftButton, QPoint(5, 5));
        e.ImageMouseMove(e.Marker(0), Qt::LeftButton, QPoint(-700, 5));    // far past the left edge
        e.BitBtnClick(9);
    });
    EXPECT_EQ(w->Marker(0)->pos(), QPoint(10 - 705, 10));
    // Cancel: no reload.
    w->UpdateMarkers(Result(1, 1, JUDGE_FLAG_NG));
    RunSetting(w, [](TCWorkS &e) { e.BitBtnClick(10); });
    EXPECT_EQ(w->Marker(0)->State(), WORK_STATE_NG);
}

TEST_F(WorkMonitorTest, NumericalAndWaveFromAMarkersMenu)
{
    const QString a = WriteLayout(QStringLiteral("a.dws"), {Entry(1, 0, 10, 10), Entry(2, 0, 60, 10)});
    TCWork *w = OpenMonitor(a);

    // No result yet: an all-zero record, empty values.
    w->MenuItemClick(0, w->Marker(0));
    w->MenuItemClick(1);
    ASSERT_TRUE(CWaveOn);
    VMKNUME zero {};
    EXPECT_EQ(std::memcmp(&CWaveOn->Record(), &zero, sizeof zero), 0);
    for (int r = 0; r < CWaveOn->StringGrid_->rowCount(); ++r)
        EXPECT_TRUE(CWaveOn->StringGrid_->item(r, 1)->text().isEmpty()) << r;

    // A stored result opens in the viewer; a result not stored does nothing.
    QTemporaryDir days;
    TDBModule db;
    db.SetDayFiles(days.path() + QStringLiteral("/"), QStringLiteral("yyyy-mm-dd"));
    DBModule = &db;
    auto stored = NewWave(1, 600);
    stored->Nume.Index = 41;
    stored->Nume.Judge = JUDGE_FLAG_OK;
    stored->Nume.Date = DateText::Encode(QDate(2025, 3, 4), QTime(9, 30));
    ASSERT_TRUE(db.StoreResult(QString(), *stored));
    auto missing = NewWave(2, 600);
    missing->Nume.Index = 42;
    missing->Nume.Date = stored->Nume.Date;
    w->UpdateMarkers(stored->Nume);
    w->UpdateMarkers(missing->Nume);

    w->MenuItemClick(0, w->Marker(1));
    w->MenuItemClick(2);
    EXPECT_FALSE(CWave[1]);
    w->MenuItemClick(0, w->Marker(0));
    w->MenuItemClick(2);
    ASSERT_TRUE(CWave[1]);
    const auto shown = CWave[1]->ShownWaves();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->Nume.Index, 41);
    EXPECT_EQ(shown[0]->SampleCount, 600);
    // Numerical now hands over the stored result to the open view.
    w->MenuItemClick(1);
    EXPECT_EQ(CWaveOn->Record().Index, 41);
    DBModule = nullptr;
}

TEST_F(WorkMonitorTest, EditorAddsDropsTheThirtyThirdSwitchesStyleAndKeepsAFailedSave)
{
    const QString a = WriteLayout(QStringLiteral("a.dws"), {});
    auto *e = TCWorkS::CreateForFile(a, nullptr);
    CWorkS = e;
    e->show();
    QApplication::processEvents();
    EXPECT_FALSE(e->Modified());

    // The marker dialog: OK refused without a unit, then unit 4 with its name left at "---".
    int runs = 0;
    TCWorkSSpdl::RunSeam() = [&runs](TCWorkSSpdl &d) {
        ++runs;
        EXPECT_FALSE(d.BitBtn_Del_->isVisibleTo(&d));
        d.BitBtnClick(2);
        EXPECT_EQ(d.result(), 0);     // still open
        d.ComboBox_SNo_->setCurrentIndex(4);
        d.ComboBox_PNo_->setCurrentIndex(0);
        d.BitBtnClick(2);
        return d.result();
    };
    for (int i = 0; i < WORK_MARKERS; ++i)
        e->BitBtnClick(3);
    EXPECT_TRUE(e->Marker(31)->isVisible());
    EXPECT_EQ(e->Marker(0)->SNo, 4);
    EXPECT_EQ(e->Marker(0)->pos(), QPoint(0, 0));
    EXPECT_EQ(MarkerName(e->Marker(0)->Key()), QStringLiteral("---"));

    // Saved, so the 33rd is the only change: dropped, yet the layout counts as changed.
    dialogAnswers = {a};
    e->BitBtnClick(6);
    ASSERT_FALSE(e->Modified());
    e->BitBtnClick(3);
    EXPECT_EQ(runs, 33);
    EXPECT_TRUE(e->Modified());
    STWORKSETTING ws {};
    e->SyncWorkSetting(ws, true);
    for (const STWORKENTRY &entry : ws.Entry)
        EXPECT_EQ(entry.Used, 1);

    // Work-position style: the spindle markers show their "---" as labels.
    e->ComboBox_DisplayType_->setCurrentIndex(1);
    e->ComboBoxChange();
    EXPECT_EQ(e->Marker(0)->size(), QSize(85, 21));
    EXPECT_EQ(e->Marker(0)->Style, 1);

    // DEL from the right button removes a marker.
    TCWorkSSpdl::RunSeam() = [](TCWorkSSpdl &d) {
        EXPECT_TRUE(d.BitBtn_Del_->isVisibleTo(&d));
        EXPECT_EQ(d.ComboBox_SNo_->currentIndex(), 4);
        d.BitBtnClick(1);
        return d.result();
    };
    e->ImageMouseUp(e->Marker(5), Qt::RightButton, QPoint(2, 2));
    EXPECT_FALSE(e->Marker(5)->isVisible());

    // A write that fails: warning 9, still modified, the old name kept.
    dialogAnswers = {folder.File(QStringLiteral("no-such-folder/x.dws"))};
    e->BitBtnClick(6);
    EXPECT_EQ(boxes.titles.back(), QStringLiteral("m9"));
    EXPECT_TRUE(e->Modified());
    EXPECT_EQ(e->CurrentPath(), a);
    EXPECT_EQ(e->Panel_FileName_->text(), QStringLiteral("a"));

    // A picture smaller than the panel is centred with Stretch cleared; a path too long for the
    // file is refused.
    QImage pic(100, 60, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    const QString bmp = folder.File(QStringLiteral("small.bmp"));
    ASSERT_TRUE(pic.save(bmp, "BMP"));
    dialogAnswers = {bmp};
    e->BitBtnClick(2);
    EXPECT_FALSE(e->CheckBox_Stretch_->isChecked());
    EXPECT_EQ(e->Image_Back_->geometry(), QRect(286, 150, 100, 60));
    EXPECT_EQ(e->Image_Back_->toolTip(), bmp);
    dialogAnswers = {QStringLiteral("/") + QString(300, QLatin1Char('p')) + QStringLiteral(".bmp")};
    e->BitBtnClick(2);
    EXPECT_EQ(boxes.titles.back(), QStringLiteral("m9"));
    EXPECT_EQ(e->Image_Back_->toolTip(), bmp);
}

}  // namespace

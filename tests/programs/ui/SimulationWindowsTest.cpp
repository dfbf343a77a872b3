// The simulation windows offscreen: "Make Wave" (files, data count, reference waves, the curve's
// edit mode with a drag through the chart's mouse events) and the simulation window with its
// option dialog, on files and against an emulated unit.
#include "Chart.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "ProgramsWindows.h"
#include "SimulationSeams.h"
#include "SystemData.h"
#include "TempFolder.h"
#include "TransferRig.h"
#include "VMKMasterCSimulate.h"
#include "VMKMasterCSimulateWave.h"
#include "ProgramCode.h"
#include "SimulationFiles.h"
#include "ToolTable.h"
#include "WinComms.h"
#include "WindowRegistry.h"

#include "AtomicFile.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

namespace {

// Stands in for the message box and keeps the numbers shown. The rig's message file titles message
// N as "mN", so dropping the first character of "m9" leaves 9. A title of another form is recorded
// as 0, because toInt() gives 0 when it cannot parse.
class TNumbered : public IMessageBox {
public:
    int Show(const QString &title, const QString &, int flags) override
    {
        shown.push_back(title.mid(1).toInt());
        // Answering at once from the flags means no test waits for a user to press a button.
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> shown;
};

// Copies one file from the source tree's data folder to the same relative path in the program
// folder. Returns false when the source cannot be copied, which the rig reports by file name.
bool CopyData(const QString &name)
{
    const QString to = ProgramFolder::File(name);
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy refuses to overwrite, so an earlier copy has to go first. It does not create
    // folders either, hence the mkpath above for names such as "ToolTable/M3000.mot".
    QFile::remove(to);
    return QFile::copy(QStringLiteral(VAROMEK_SOURCE_DIR "/data/") + name, to);
}

// Wave i of a list: m samples, stroke from start by step, load = slope * stroke.
void SetWave(STREFERENCEWAVELIST &list, int i, int m, float start, float step, float slope)
{
    VMKWAVE &w = list.Wave[i].Wave;
    w.SampleCount = int16_t(m);
    for (int k = 0; k < m; ++k) {
        w.Stroke[k] = start + step * float(k);
        w.Load[k] = slope * w.Stroke[k];
    }
    // The count only grows, so waves can be set in any order. The caller must zero the list
    // beforehand: with Count 0 and i = 0 this gives 1, but a leftover larger count would stay.
    list.Count = std::max(list.Count, int32_t(i + 1));
}

// One complete program environment for a test: temporary folder, messages, system data, window
// registry, scripted dialogs and, if asked for, an emulated unit. The constructor points the
// program's globals at its own members and the destructor undoes that, so two rigs must not be
// alive at once. The callbacks capture this, so the object must stay where it was built.
struct SimRig {
    TempProgramFolder folder;
    TNumbered box;
    std::unique_ptr<TMsge> messages;
    TMsge *previous = nullptr;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;
    // Scripted replies, used up front to back by Next(). An exhausted queue gives a null string,
    // which the tests use as a cancelled dialog, so a test queues exactly as many answers as it
    // wants accepted.
    std::deque<QString> keypadAnswers;
    std::vector<STKEYRANGE> keypadRanges;
    std::deque<QString> fileAnswers;
    std::vector<TSimFile> fileKinds;
    // While this is empty the wave selection returns false, as if cancelled. A test that wants
    // waves assigns a function that fills the list and returns true.
    std::function<bool(STREFERENCEWAVELIST &)> select;

    struct TPrompts : IProgramPrompter {
        QStringList texts;
        bool ShowMessage(const QString &, const QString &text, bool) override
        {
            // The text is kept so that a test can count the prompts or print them when a load
            // fails. These go through a different channel from the numbered messages in box.
            texts << text;
            return false;
        }
    } prompts;
    IProgramPrompter *oldPrompter = nullptr;

    // An empty unit list builds no communication rig and leaves WinComms as it was, which is
    // enough for tests that work on files alone.
    explicit SimRig(std::vector<int> units = {}, int level = LEVEL_ALL_OPERATIONS)
    {
        for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "ProgramErrorMessage.din",
                                 "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot", "Program/TOOL-A/Demo.dpg",
                                 "ProgramTable/Demo.dpt"})
            EXPECT_TRUE(CopyData(QLatin1String(name))) << name;
        QDir().mkpath(File(QStringLiteral("Simulation")));
        oldPrompter = ProgramPrompterSeam();
        ProgramPrompterSeam() = &prompts;
        QFile f(ProgramFolder::File(QStringLiteral("Message.dls")));
        if (f.open(QIODevice::WriteOnly))
            for (int n = 0; n < 200; ++n)
                f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        messages = std::make_unique<TMsge>(&box);
        previous = Msge;
        Msge = messages.get();
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        // The level is set before the authority is installed and before a window exists, so
        // neither can meet a different level first.
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        if (!units.empty()) {
            rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)));
            WinComms = rig->comms.get();
        }
        // Start from an empty registry, so no window registration from an earlier test remains.
        // OpenSimulation() depends on the registration that follows.
        WindowRegistry().Clear();
        RegisterProgramsWindows(WindowRegistry());
        TSimulationSeams &s = SimulationSeams();
        s.keypad = [this](QWidget *, const STKEYRANGE &range, const QString &) {
            keypadRanges.push_back(range);
            return Next(keypadAnswers);
        };
        s.file = [this](QWidget *, TSimFile kind, const QString &) {
            fileKinds.push_back(kind);
            return Next(fileAnswers);
        };
        s.dataSelect = [this](QWidget *, STREFERENCEWAVELIST &list) { return select && select(list); };
        // Picks TOOL-A without asking and loads its table from the files copied above. The result
        // is 0 when the table was read and 2 when it was not.
        s.selectTool = [](QString *name, STTOOLDATA *tool) {
            *name = QStringLiteral("TOOL-A");
            return LoadToolTable(*name, *tool) ? 0 : 2;
        };
    }
    ~SimRig()
    {
        // allWidgets() is a snapshot, and deleting one window also deletes its children, which may
        // be in the list too. QPointer turns null in that case, so the loop below does not delete
        // a widget twice.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<TCSimulateWave *>(w) || qobject_cast<TCSimulate *>(w))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            if (w)
                delete w.data();
        // Windows closed by a test may still wait for their deferred deletion. It is carried out
        // here, while the callbacks, WinComms, SystemData and Msge still exist for their
        // destructors.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetSimulationSeams();
        ProgramPrompterSeam() = oldPrompter;
        WindowRegistry().Clear();
        // The global is cleared before the rig that owns the object is destroyed, so it never
        // points at a dead object. SystemData and sd follow the same order below.
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        // The messages member is destroyed only after this body has run, so the previous object is
        // back in place before the rig's own one goes.
        Msge = previous;
    }
    static QString Next(std::deque<QString> &answers)
    {
        if (answers.empty())
            return QString();
        const QString a = answers.front();
        answers.pop_front();
        return a;
    }
    QString File(const QString &name) const { return ProgramFolder::File(name); }

    TCSimulate *OpenSimulation()
    {
        // The registry creates or finds the window under number 3090. The cast gives null if
        // something else, or nothing, comes back, so callers assert the result before using it.
        auto *w = qobject_cast<TCSimulate *>(WindowRegistry().Obtain(3090, nullptr));
        if (w) {
            w->show();
            QApplication::processEvents();
        }
        return w;
    }
    // The demo program, table and tool in the window, and a curve of the given lines.
    void LoadDemo(TCSimulate *w, const QByteArray &curve)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The program
        // functions differ in their success values: opening a program gives 0, opening a table or
        // curve gives true.
        ASSERT_EQ(w->OpenProgramFile(File(QStringLiteral("Program/TOOL-A/Demo.dpg"))), 0)
            << prompts.texts.join('\n').toStdString();
        ASSERT_TRUE(w->OpenTableFile(File(QStringLiteral("ProgramTable/Demo.dpt"))));
        w->BitBtnClick(4);
        ASSERT_TRUE(WriteFileAtomically(File(QStringLiteral("Simulation/run.dsd")), curve));
        ASSERT_TRUE(w->OpenCurveFile(File(QStringLiteral("Simulation/run.dsd"))));
    }

    TCSimulateWave *OpenWave()
    {
        // Created directly, without a parent and outside the registry. If the test does not close
        // it, the rig's destructor finds it among the application's widgets and deletes it.
        auto *w = new TCSimulateWave(nullptr);
        w->show();
        QApplication::processEvents();
        return w;
    }
};

// A mouse event on the chart at a point given in axis values.
void Mouse(TChart *chart, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, double x, double y)
{
    // The pixel positions come from the axes, so the chart is redrawn at once first; a pending
    // range change would otherwise put the event at the wrong place.
    chart->replot(QCustomPlot::rpImmediateRefresh);
    const QPointF pos(chart->BottomAxis().PixelOf(x), chart->LeftAxis().PixelOf(y));
    // Qt keeps the button that caused the event apart from those held down. A press passes the
    // left button in both, a move passes no button but left held, and a release passes left with
    // none held.
    QMouseEvent e(type, pos, chart->mapToGlobal(pos), button, held, Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the effect on the next line.
    QCoreApplication::sendEvent(chart, &e);
}

} // namespace

TEST(SimulateWaveWindow, ComponentsSettingsAndFolder)
{
    SimRig r;
    // Both preparations come before the window is opened: the stored count must be there to be
    // read, and the removed folder shows that the window creates it.
    TIniFile(FormsIni::Path()).WriteString(QStringLiteral("CSimulateWave"), QStringLiteral("DataCount"),
                                          QStringLiteral("250"));
    QDir(r.File(QStringLiteral("Simulation"))).removeRecursively();
    TCSimulateWave *w = r.OpenWave();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Make Wave"));
    EXPECT_TRUE(QFileInfo(r.File(QStringLiteral("Simulation"))).isDir());
    EXPECT_EQ(w->Edit_DataCount_->text(), QStringLiteral("250"));
    EXPECT_EQ(w->Record().DataCount, 250);
    EXPECT_EQ(w->Chart_->BottomAxis().Title(), QStringLiteral("Stroke (mm)"));
    EXPECT_EQ(w->Chart_->LeftAxis().Title(), QStringLiteral("Load (kN)"));
    EXPECT_EQ(w->Chart_->plottableCount(), 11);
    EXPECT_EQ(w->CurveSeries_->Colour(), QColor(0, 255, 0));
    EXPECT_EQ(w->Series_[3]->Colour(), QColor(Qt::white));
    const char *captions[6] = {"Open", "Save", "Open Wave", "Make File", "Clear", "Close"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(w->BitBtn_[i]->text(), QLatin1String(captions[i]));
        // The tags count from 1 while the array counts from 0. BitBtnClick() takes the tag, so 6
        // is "Close", the button at index 5.
        EXPECT_EQ(w->BitBtn_[i]->property("Tag").toInt(), i + 1);
    }
    EXPECT_EQ(CSimulateWave.data(), w);

    // The keypad: 10..1000, no decimals, "Data Point"; a new count redraws the curve.
    r.keypadAnswers = {QStringLiteral("40")};
    w->EditClick();
    ASSERT_EQ(r.keypadRanges.size(), 1u);
    EXPECT_EQ(r.keypadRanges[0].Min, 10.0);
    EXPECT_EQ(r.keypadRanges[0].Max, 1000.0);
    EXPECT_EQ(r.keypadRanges[0].decimals, 0);
    EXPECT_STREQ(r.keypadRanges[0].title, "Data Point");
    EXPECT_EQ(w->Edit_DataCount_->text(), QStringLiteral("40"));
    EXPECT_EQ(w->Record().DataCount, 40);
    // Enter in the edit and a click on it open the keypad too; a cancelled keypad changes nothing.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w->Edit_DataCount_, &enter);
    // Only the release is sent, so the release alone must be enough to open the keypad.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), w->Edit_DataCount_->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->Edit_DataCount_, &click);
    // One request from EditClick() and one from each event. The single queued answer was used by
    // the first, so the other two were cancelled and the text stays "40".
    EXPECT_EQ(r.keypadRanges.size(), 3u);
    EXPECT_EQ(w->Edit_DataCount_->text(), QStringLiteral("40"));

    w->BitBtnClick(6);
    // Closing only schedules the deletion. Without delivering the deferred event here,
    // CSimulateWave would still point at the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CSimulateWave.isNull());
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CSimulateWave"), QStringLiteral("DataCount"),
                                                    QString()),
              QStringLiteral("40"));
}

TEST(SimulateWaveWindow, OpenWaveDataCountAndFiles)
{
    SimRig r;
    TCSimulateWave *w = r.OpenWave();
    // "Open Wave": one wave of 1,000 samples; at the edit's 1000 the curve has 1000 points.
    r.select = [](STREFERENCEWAVELIST &list) {
        // Zeroing the whole list also clears its count, so SetWave() ends with exactly one wave.
        // Strokes run from 2.00 to 11.99 and each load is three times its stroke.
        std::memset(static_cast<void *>(&list), 0, sizeof list);
        SetWave(list, 0, 1000, 2.0f, 0.01f, 3.0f);
        return true;
    };
    w->BitBtnClick(3);
    EXPECT_EQ(w->Record().Waves.Count, 1);
    EXPECT_EQ(w->Curve().size(), 1000u);
    EXPECT_EQ(w->Series_[0]->Count(), 1000);
    // Data count 10: samples 0, 111, ... 888, 999 and a curve of 10 points.
    r.keypadAnswers = {QStringLiteral("10")};
    w->EditClick();
    ASSERT_EQ(w->Series_[0]->Count(), 10);
    // Ten points spread over samples 0 to 999 lie 999 / 9 = 111 apart, so point 1 is sample 111
    // and point 9 is the last sample.
    EXPECT_FLOAT_EQ(float(w->Series_[0]->XValue(1)), w->Record().Waves.Wave[0].Wave.Stroke[111]);
    EXPECT_FLOAT_EQ(float(w->Series_[0]->XValue(9)), w->Record().Waves.Wave[0].Wave.Stroke[999]);
    ASSERT_EQ(w->CurveSeries_->Count(), 10);
    // With a single straight wave the averaged curve must lie on the same line, load = 3 * stroke,
    // wherever its points fall.
    EXPECT_NEAR(w->CurveSeries_->YValue(4), 3.0 * w->CurveSeries_->XValue(4), 1e-3);
    EXPECT_EQ(w->AverageLoadAt(100.0), 99999.0);      // beyond every wave

    // Make File: one line per point. A cancelled dialog writes nothing.
    r.fileAnswers = {r.File(QStringLiteral("Simulation/c.dsd"))};
    w->BitBtnClick(4);
    QByteArray dsd;
    ASSERT_TRUE(ReadFileBytes(r.File(QStringLiteral("Simulation/c.dsd")), &dsd));
    EXPECT_EQ(dsd.count("\r\n"), 10);
    EXPECT_TRUE(dsd.startsWith("   2.0000,   6.0000\r\n")) << dsd.left(40).constData();
    // The queue is empty now, so this is the cancelled dialog. The recorded kind shows what sort
    // of file was asked for.
    w->BitBtnClick(4);
    EXPECT_EQ(r.fileKinds.back(), TSimFile::SaveData);

    // Save and Open: the waves and the stored curve come back, the edit shows the file's count.
    r.fileAnswers = {r.File(QStringLiteral("Simulation/w.dsi"))};
    w->BitBtnClick(2);
    // The count is changed after saving, so that Open has something to undo: the curve must go
    // from 500 points back to the 10 in the file.
    r.keypadAnswers = {QStringLiteral("500")};
    w->EditClick();
    ASSERT_EQ(w->Curve().size(), 500u);
    r.fileAnswers = {r.File(QStringLiteral("Simulation/w.dsi"))};
    w->BitBtnClick(1);
    EXPECT_EQ(w->Edit_DataCount_->text(), QStringLiteral("10"));
    EXPECT_EQ(w->Curve().size(), 10u);
    EXPECT_EQ(w->Series_[0]->Count(), 10);
    EXPECT_TRUE(r.box.shown.empty());

    // A file one byte short: warning 9, the record as it was.
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBytes(r.File(QStringLiteral("Simulation/w.dsi")), &bytes));
    ASSERT_TRUE(WriteFileAtomically(r.File(QStringLiteral("Simulation/short.dsi")), bytes.left(174971)));
    // A byte copy of the whole record, so that any field altered by the failed load shows up, not
    // just the counts. It is taken after the good load and before the short one.
    const QByteArray before(reinterpret_cast<const char *>(&w->Record()), int(sizeof(STSIMULATE)));
    r.fileAnswers = {r.File(QStringLiteral("Simulation/short.dsi"))};
    w->BitBtnClick(1);
    EXPECT_EQ(r.box.shown, std::vector<int> {9});
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&w->Record()), int(sizeof(STSIMULATE))), before);

    // Clear, then Save: wave count and point count 0; Make File to a folder that is not there: 9.
    w->BitBtnClick(5);
    EXPECT_EQ(w->Series_[0]->Count(), 0);
    EXPECT_EQ(w->CurveSeries_->Count(), 0);
    r.fileAnswers = {r.File(QStringLiteral("Simulation/clear.dsi"))};
    w->BitBtnClick(2);
    ASSERT_TRUE(ReadFileBytes(r.File(QStringLiteral("Simulation/clear.dsi")), &bytes));
    ASSERT_EQ(bytes.size(), 174972);
    int32_t counts[3] = {-1, -1, -1};
    // Three consecutive 32-bit values are read at a fixed offset of the 174972-byte file, so a
    // change to the record's layout breaks this check. The middle one is still 10: Clear removes
    // the waves and the points but keeps the data count. The array starts at -1 so that a zero
    // must come from the file.
    std::memcpy(counts, bytes.constData() + 166960, sizeof counts);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 10);
    EXPECT_EQ(counts[2], 0);
    r.fileAnswers = {r.File(QStringLiteral("none/x.dsd"))};
    w->BitBtnClick(4);
    EXPECT_EQ(r.box.shown, (std::vector<int> {9, 9}));
}

TEST(SimulateWaveWindow, EditModeDragsAPointWithTheCursor)
{
    SimRig r;
    TCSimulateWave *w = r.OpenWave();
    r.select = [](STREFERENCEWAVELIST &list) {
        std::memset(static_cast<void *>(&list), 0, sizeof list);
        SetWave(list, 0, 100, 0.0f, 0.1f, 10.0f);
        return true;
    };
    r.keypadAnswers = {QStringLiteral("10")};
    w->EditClick();
    w->BitBtnClick(3);
    ASSERT_EQ(w->Curve().size(), 10u);
    // A copy taken before the drag. The expected positions below are worked out from it after the
    // curve itself has changed.
    const QPointF p4 = w->Curve()[4];
    TChart *chart = w->Chart_;

    // Outside the edit mode a press on a point starts no drag.
    Mouse(chart, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, p4.x(), p4.y());
    EXPECT_EQ(w->DraggedPoint(), -1);
    Mouse(chart, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, p4.x(), p4.y());

    w->SpeedButton1_->click();
    ASSERT_TRUE(w->EditMode());
    EXPECT_TRUE(chart->EditMode());
    EXPECT_EQ(w->CurveSeries_->MarkSize(), 6);
    EXPECT_EQ(chart->cursor().shape(), Qt::PointingHandCursor);
    chart->BottomAxis().SetMinMax(-1.0, 11.0);      // fixed axes: the pixels stay where they are
    chart->LeftAxis().SetMinMax(-10.0, 110.0);
    Mouse(chart, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, p4.x(), p4.y());
    EXPECT_EQ(w->DraggedPoint(), 4);
    Mouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p4.x() + 1.0, p4.y() + 20.0);
    // The second move goes on from the first, and both are given relative to the start. The point
    // must end at +1.5 and +30; a window that added the moves up would reach +2.5 and +50.
    Mouse(chart, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p4.x() + 1.5, p4.y() + 30.0);
    Mouse(chart, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, p4.x() + 1.5, p4.y() + 30.0);
    EXPECT_EQ(w->DraggedPoint(), -1);
    // The point followed the cursor (within a pixel's worth of axis values); the axes did not zoom.
    EXPECT_NEAR(w->Curve()[4].x(), p4.x() + 1.5, 0.05);
    EXPECT_NEAR(w->Curve()[4].y(), p4.y() + 30.0, 0.5);
    EXPECT_NEAR(w->CurveSeries_->XValue(4), w->Curve()[4].x(), 1e-9);
    // The neighbouring point must still agree with its drawn copy, which shows that the series and
    // the curve stay in step beyond the dragged index.
    EXPECT_EQ(w->Curve()[3], QPointF(w->CurveSeries_->XValue(3), w->CurveSeries_->YValue(3)));
    EXPECT_DOUBLE_EQ(chart->BottomAxis().Minimum(), -1.0);
    // The moved point is what Make File writes.
    r.fileAnswers = {r.File(QStringLiteral("Simulation/moved.dsd"))};
    w->BitBtnClick(4);
    QByteArray dsd;
    ASSERT_TRUE(ReadFileBytes(r.File(QStringLiteral("Simulation/moved.dsd")), &dsd));
    // Index 4 of the split text is the line of point 4. Trimming both sides removes the padding of
    // the 9-wide columns and the carriage return left by splitting at the line feed.
    EXPECT_EQ(dsd.split('\n').at(4).trimmed(),
              QString::asprintf("%9.4f,%9.4f", w->Curve()[4].x(), w->Curve()[4].y()).trimmed().toLatin1());

    // Any other button ends the edit mode.
    Mouse(chart, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 5.0, 50.0);
    Mouse(chart, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 5.0, 50.0);
    EXPECT_FALSE(w->EditMode());
    EXPECT_FALSE(chart->EditMode());
    EXPECT_FALSE(w->SpeedButton1_->isChecked());
    EXPECT_EQ(w->CurveSeries_->MarkSize(), 0);
    // Edit mode takes over the left button, so leaving it must give zooming and scrolling back to
    // the chart.
    EXPECT_TRUE(chart->ZoomEnabled());
    EXPECT_TRUE(chart->ScrollEnabled());
}

namespace {
// Contact at 10 mm, then a load rising 100 per mm, falling again beyond 30 mm.
QByteArray DemoCurve()
{
    QByteArray text;
    // 401 lines from 0 to 40 mm. The branches meet at their limits, 0 at 10 mm and 2000 at 30 mm,
    // so rounding of 0.1 * i makes no jump there. At 40 mm the load has fallen to 1500.
    for (int i = 0; i <= 400; ++i) {
        const double x = 0.1 * i;
        const double load = x < 10 ? 0 : x < 30 ? 100 * (x - 10) : 2000 - 50 * (x - 30);
        text += QString::asprintf("%9.4f,%9.4f\r\n", x, load).toLatin1();
    }
    return text;
}
}

TEST(SimulationWindow, RegisteredUnderItsHiddenTagWithItsComponentsAndSettings)
{
    SimRig r;
    TIniFile forms(FormsIni::Path());
    // The stored values are row indices from 0 while the captions count from 1: index 2 shows as
    // "03" and index 4 as "05". They must be written before the window is opened.
    forms.WriteInteger(QStringLiteral("CSimulate"), QStringLiteral("SpindleIndex"), 2);
    forms.WriteInteger(QStringLiteral("CSimulate"), QStringLiteral("ProgramIndex"), 4);
    forms.WriteInteger(QStringLiteral("CSimulate"), QStringLiteral("WaveSelectIndex"), 3);
    forms.WriteInteger(QStringLiteral("CSimulate"), QStringLiteral("Option_SampleInterval"), 0);
    TCSimulate *w = r.OpenSimulation();
    ASSERT_TRUE(w);
    EXPECT_EQ(CSimulate.data(), w);
    EXPECT_EQ(WindowRegistry().Obtain(3090, nullptr), w);      // at most one
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Simulation"));
    EXPECT_EQ(w->Sp_->count(), 32);
    EXPECT_EQ(w->Sp_->itemText(0), QStringLiteral("01"));
    EXPECT_EQ(w->Pr_->count(), 31);
    EXPECT_EQ(w->Pr_->itemText(30), QStringLiteral("31"));
    EXPECT_EQ(w->Sp_->currentText(), QStringLiteral("03"));
    EXPECT_EQ(w->Pr_->currentText(), QStringLiteral("05"));
    EXPECT_EQ(w->ComboBox_WaveSelect_->currentText(), QStringLiteral("Speed/Time"));
    EXPECT_EQ(w->SampleInterval(), 0);
    EXPECT_EQ(w->PageControl1_->tabText(0), QStringLiteral("Online"));
    EXPECT_EQ(w->PageControl1_->tabText(1), QStringLiteral("File"));
    const char *captions[8] = {"Receive", "...", "...", "...", "...", "Make Wave", "Option", "Simulation Start"};
    // The object names do not follow the tags: "BitBtn7" has tag 4, "BitBtn4" tag 5 and "BitBtn5"
    // tag 8. BitBtnClick() goes by the tag, so "Simulation Start" is 8.
    const char *names[8] = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn7", "BitBtn4", "BitBtn6", "BitBtn8", "BitBtn5"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(w->Button_[i]->text(), QLatin1String(captions[i]));
        EXPECT_EQ(w->Button_[i]->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(w->Button_[i]->property("Tag").toInt(), i + 1);
    }
    EXPECT_EQ(w->Chart_->BottomAxis().Title(), QStringLiteral("Stroke (mm)"));
    EXPECT_EQ(w->Chart_->LeftAxis().Title(), QStringLiteral("Load (kN)"));
    EXPECT_EQ(w->Series_DataLine_->Colour(), QColor(Qt::red));
    EXPECT_EQ(w->Series_WaveLine_->Colour(), QColor(Qt::green));
    EXPECT_TRUE(w->Chart_->legend->visible());

    // "Make Wave": the curve editor, once.
    w->BitBtnClick(6);
    ASSERT_FALSE(CSimulateWave.isNull());
    TCSimulateWave *editor = CSimulateWave;
    w->BitBtnClick(6);
    EXPECT_EQ(CSimulateWave.data(), editor);

    // These choices differ from the ones loaded at the start, so the values read back can only
    // have been written on closing.
    w->Sp_->setCurrentIndex(7);
    w->Pr_->setCurrentIndex(0);
    w->ComboBox_WaveSelect_->setCurrentIndex(1);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(CSimulate.isNull());
    EXPECT_EQ(forms.ReadInteger(QStringLiteral("CSimulate"), QStringLiteral("SpindleIndex"), -1), 7);
    EXPECT_EQ(forms.ReadInteger(QStringLiteral("CSimulate"), QStringLiteral("ProgramIndex"), -1), 0);
    EXPECT_EQ(forms.ReadInteger(QStringLiteral("CSimulate"), QStringLiteral("WaveSelectIndex"), -1), 1);
}

TEST(SimulationWindow, FilesStartAndTheFourViews)
{
    SimRig r;
    TCSimulate *w = r.OpenSimulation();
    ASSERT_TRUE(w);
    // Nothing loaded: the first step has opcode 0, the run stops at once, nothing is drawn.
    w->BitBtnClick(8);
    EXPECT_EQ(w->Series_WaveLine_->Count(), 0);
    EXPECT_EQ(w->Engine().LastEnd(), TSimEnd::Error);

    // A curve file of 1,200 lines: 1,000 points; an empty line is (0, 0).
    QByteArray many;
    for (int i = 0; i < 1200; ++i)
        many += i == 5 ? QByteArray("\r\n") : QByteArray::number(i) + ",7\r\n";
    ASSERT_TRUE(WriteFileAtomically(r.File(QStringLiteral("Simulation/many.dsd")), many));
    r.fileAnswers = {r.File(QStringLiteral("Simulation/many.dsd"))};
    w->BitBtnClick(5);
    EXPECT_EQ(r.fileKinds.back(), TSimFile::OpenData);
    EXPECT_EQ(w->Curve().Count, 1000);
    EXPECT_EQ(w->Series_DataLine_->Count(), 1000);
    EXPECT_EQ(w->Series_DataLine_->XValue(5), 0.0);
    EXPECT_EQ(w->Series_DataLine_->YValue(5), 0.0);
    EXPECT_EQ(w->Series_DataLine_->XValue(999), 999.0);
    EXPECT_EQ(w->Edit_DataFile_->text(), r.File(QStringLiteral("Simulation/many.dsd")));
    r.fileAnswers = {r.File(QStringLiteral("Simulation/none.dsd"))};
    w->BitBtnClick(5);
    EXPECT_EQ(r.box.shown, std::vector<int> {9});

    // The demo program on its table and tool: a run with samples, drawn in four views.
    r.LoadDemo(w, DemoCurve());
    EXPECT_EQ(w->Edit_Program_->text(), QStringLiteral("Demo.dpg"));
    EXPECT_EQ(w->Edit_ToolType_->text(), QStringLiteral("TOOL-A"));
    w->BitBtnClick(8);
    const STSIMRESULT &result = w->Engine().GetResult();
    const int n = result.Count;
    ASSERT_GT(n, 10);
    for (int view = 0; view < 4; ++view) {
        w->ComboBox_WaveSelect_->setCurrentIndex(view);
        w->ComboBoxClick();
        ASSERT_EQ(w->Series_WaveLine_->Count(), n) << view;
        const int i = n / 2;
        // Views 0 and 2 plot against stroke, views 1 and 3 against the sample index. The first two
        // show load and the last two speed, so view 3 is speed over index.
        const double x = view == 0 || view == 2 ? result.Samples[i].Stroke : i;
        const double y = view <= 1 ? result.Samples[i].Load : result.Samples[i].Speed;
        EXPECT_EQ(w->Series_WaveLine_->XValue(i), x) << view;
        EXPECT_EQ(w->Series_WaveLine_->YValue(i), y) << view;
    }
    // A program whose tool type has no table: error 33, the program cleared, the edit as it was.
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBytes(r.File(QStringLiteral("Program/TOOL-A/Demo.dpg")), &bytes));
    // The replacement has the same length, so everything behind the name in the file stays at its
    // offset and only the tool type differs.
    bytes.replace("TOOL-A", "TOOL-Z");
    ASSERT_TRUE(WriteFileAtomically(r.File(QStringLiteral("Program/other.dpg")), bytes));
    r.fileAnswers = {r.File(QStringLiteral("Program/other.dpg"))};
    w->BitBtnClick(2);
    EXPECT_EQ(r.fileKinds.back(), TSimFile::OpenProgram);
    EXPECT_EQ(w->Program().Steps[0].Opcode, 0);
    EXPECT_EQ(w->Edit_Program_->text(), QStringLiteral("Demo.dpg"));
    // The one text is the error for the missing tool table; had LoadDemo() above raised a prompt,
    // the count would be higher.
    EXPECT_EQ(r.prompts.texts.size(), 1);
}

TEST(SimulationWindow, OptionSetsTheSampleInterval)
{
    SimRig r;
    TCSimulate *w = r.OpenSimulation();
    ASSERT_TRUE(w);
    r.LoadDemo(w, DemoCurve());
    w->BitBtnClick(8);
    const int n = w->Engine().GetResult().Count;
    ASSERT_GT(n, 10);
    EXPECT_EQ(w->Series_WaveLine_->Count(), n);

    // OK with "3": every third sample from the next drawing, and the setting written.
    auto answer = [](const char *item, int button) {
        // The dialog blocks inside BitBtnClick(7) with its own event loop, so the reply has to be
        // queued beforehand and runs once that loop turns. The values are captured by copy because
        // this lambda has returned by then.
        QTimer::singleShot(0, [item, button] {
            ASSERT_FALSE(CSimulateOption.isNull());
            EXPECT_EQ(CSimulateOption->windowTitle(), QStringLiteral("Option"));
            EXPECT_EQ(CSimulateOption->ComboBox_SampleInterval_->count(), 16);
            if (item)
                CSimulateOption->ComboBox_SampleInterval_->setCurrentText(QLatin1String(item));
            CSimulateOption->BitBtnClick(button);
        });
    };
    answer("3", 1);
    w->BitBtnClick(7);
    EXPECT_EQ(w->SampleInterval(), 3);
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadInteger(QStringLiteral("CSimulate"),
                                                     QStringLiteral("Option_SampleInterval"), -1),
              3);
    w->ComboBoxClick();
    // Rounds n / 3 up, because sample 0 is always drawn: with n = 11 the samples 0, 3, 6 and 9
    // give 4 points, and (11 + 2) / 3 is 4.
    EXPECT_EQ(w->Series_WaveLine_->Count(), (n + 2) / 3);
    EXPECT_EQ(w->Series_WaveLine_->XValue(1), double(w->Engine().GetResult().Samples[3].Stroke));
    // The dialog shows the interval; Cancel changes nothing.
    QTimer::singleShot(0, [] {
        ASSERT_FALSE(CSimulateOption.isNull());
        EXPECT_EQ(CSimulateOption->ComboBox_SampleInterval_->currentText(), QStringLiteral("3"));
        // Another item is selected before Cancel, so an interval still at 3 shows that the
        // selection was dropped, not merely that nothing was chosen.
        CSimulateOption->ComboBox_SampleInterval_->setCurrentText(QStringLiteral("50"));
        CSimulateOption->BitBtnClick(2);
    });
    w->BitBtnClick(7);
    EXPECT_EQ(w->SampleInterval(), 3);
}

TEST(SimulationWindow, ReceivesFromAUnitAsOneJob)
{
    SimRig r({3});
    ASSERT_TRUE(r.rig && r.rig->started);
    TCSimulate *w = r.OpenSimulation();
    ASSERT_TRUE(w);
    // The rows count from 0, so these two select "03" and "05", the unit 3 and slot 5 that the
    // program is sent to further down.
    w->Sp_->setCurrentIndex(2);
    w->Pr_->setCurrentIndex(4);

    // An empty program slot: warning 7, and one read of the slot's flag, no table or tool frames.
    const size_t before = SentFrames(r.rig->emu).size();
    TTransferJob *job = w->BitBtnClick(1);
    ASSERT_TRUE(job);
    // The job runs while events are processed, and its closing message is the sign that it has
    // ended. Frames and data are looked at only after that.
    ASSERT_TRUE(PumpUntil([&] { return !r.box.shown.empty(); }));
    EXPECT_EQ(r.box.shown, std::vector<int> {7});
    const std::vector<TSentFrame> sent = SentFrames(r.rig->emu);
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().text.substr(0, 1), "R");
    EXPECT_EQ(w->Tool().Lead, 0.0f);

    // The demo program in slot 5: program, table and tool arrive (information 8), and the run
    // draws as many samples as the same files do.
    auto program = std::make_unique<STPROGRAM>();
    std::memset(static_cast<void *>(program.get()), 0, sizeof *program);
    ASSERT_EQ(ReadSimulationProgram(r.File(QStringLiteral("Program/TOOL-A/Demo.dpg")), *program), 0);
    // The unit is filled directly through WinComms, not through the window, so that the window's
    // job has something to read back. This call reports success as 0, the table transfer as true.
    ASSERT_EQ(WinComms->TransferProgram(3, 5, 1, program.get()), 0);
    STPROGTABLE table;
    ASSERT_TRUE(ReadSimulationTable(r.File(QStringLiteral("ProgramTable/Demo.dpt")), table));
    ASSERT_TRUE(WinComms->TransferProgramTables(3, &table, 1));
    // Without clearing, the 7 from the first job would end the wait below before the new job had
    // finished.
    r.box.shown.clear();
    ASSERT_TRUE(w->BitBtnClick(1));
    ASSERT_TRUE(PumpUntil([&] { return !r.box.shown.empty(); }));
    EXPECT_EQ(r.box.shown, std::vector<int> {8});
    EXPECT_EQ(w->Program().Steps[0].Opcode, program->Steps[0].Opcode);
    EXPECT_GT(w->Tool().Lead, 0.0f);
    ASSERT_TRUE(WriteFileAtomically(r.File(QStringLiteral("Simulation/run.dsd")), DemoCurve()));
    // The job brings program, table and tool but no curve, so the curve comes from a file. It is
    // the same one LoadDemo() uses, which makes the two runs comparable.
    ASSERT_TRUE(w->OpenCurveFile(r.File(QStringLiteral("Simulation/run.dsd"))));
    w->BitBtnClick(8);
    const int online = w->Series_WaveLine_->Count();
    EXPECT_GT(online, 10);

    r.LoadDemo(w, DemoCurve());
    w->BitBtnClick(8);
    EXPECT_EQ(w->Series_WaveLine_->Count(), online);
}

// Nothing in either window writes to a unit: every control shows under both user levels.
TEST(SimulationWindow, EveryControlShowsUnderBothLevels)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        // A new rig for each level: its destructor removes both windows at the end of the round,
        // so the next ones are created under the other level.
        SimRig r({}, level);
        TCSimulate *w = r.OpenSimulation();
        ASSERT_TRUE(w);
        w->PageControl1_->setCurrentIndex(0);
        QApplication::processEvents();
        for (QPushButton *b : w->Button_) {
            // Buttons on the tab page that is not showing are invisible whatever the level, so
            // only those with a visible parent are checked.
            if (b->parentWidget()->isVisible()) {
                EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString() << " level " << level;
            }
        }
        // The loop above would pass if it skipped every button. This makes sure that the first
        // page is really showing, with its "Receive" button.
        EXPECT_TRUE(w->Button_[0]->isVisible()) << level;
        w->BitBtnClick(6);
        ASSERT_FALSE(CSimulateWave.isNull());
        QApplication::processEvents();
        for (QPushButton *b : CSimulateWave->BitBtn_)
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString() << " level " << level;
        EXPECT_TRUE(CSimulateWave->SpeedButton1_->isVisible());
    }
}

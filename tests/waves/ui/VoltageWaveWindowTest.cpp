// The voltage wave window and its dialogs, offscreen. Files: Open, Save, refused files, Clear,
// settings kept. Against units emulated in-process: Start with its finished, time-out and Cancel
// ends, Receive of a discharge and the capacity from it, failed reads that keep the wave, the
// sampling interval sent and read back, and Print to PDF.
#include "DataManager.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "ReceiveThread.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "VMKMasterAWait.h"
#include "VMKMasterCWaveP.h"
#include "VMKMasterCWaveV.h"
#include "VMKMasterCWaveVc.h"
#include "VMKMasterCWaveVs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {
// Boxes as the user would see them: title and text, answered with their default button.
struct TRecordedBoxes : IMessageBox {
    // Show adds one entry per call, in call order, so a test can check both what was shown and
    // that nothing else was.
    struct Box {
        QString title, text;
        int flags;
    };
    std::vector<Box> shown;
    // Nothing here waits for a user: the call is noted and the default answer goes back at once,
    // so a box raised in the middle of a transfer can't hold up the test.
    int Show(const QString &title, const QString &text, int flags) override
    {
        shown.push_back({title, text, flags});
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    // Numbered messages show their table title "m<n>".
    std::vector<QString> Titles() const
    {
        std::vector<QString> t;
        for (const Box &b : shown)
            t.push_back(b.title);
        return t;
    }
};

// The world one test runs in. It owns the objects that the globals Msge, SystemData and WinComms
// point to, so a window must not outlive it. Tests that need no unit pass no numbers; rig then
// stays null and WinComms is not set here.
struct VoltageRig {
    TempProgramFolder folder;
    TRecordedBoxes boxes;
    std::unique_ptr<TMsge> msge;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;

    explicit VoltageRig(std::vector<int> units = {}, int level = LEVEL_ALL_OPERATIONS,
                        std::function<void(unitemu::EmulatorConfig &)> emulator = {})
    {
        // Rows m0 to m19 are written and the file closed before TMsge is built. The title names
        // the message number, so a test expecting warning 9 looks for "m9" and needn't know the
        // real wording.
        QFile f(folder.File(QStringLiteral("Message.dls")));
        if (f.open(QIODevice::WriteOnly))
            for (int n = 0; n < 20; ++n)
                f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        msge = std::make_unique<TMsge>(&boxes);
        Msge = msge.get();
        MessageBoxSeam::Set(&boxes);
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        if (!units.empty()) {
            TRigOptions o = TRigOptions().Patient().Units(std::move(units));
            if (emulator)
                o.Emulator(emulator);
            // WinComms is a plain pointer into the rig, which keeps ownership. The destructor
            // therefore clears it before rig.reset().
            rig = std::make_unique<CollectionRig>(o);
            WinComms = rig->comms.get();
        }
    }
    ~VoltageRig()
    {
        // Windows go first, while the globals they may use still point to live objects. A test
        // that opened none of them is fine too, as deleting a null pointer does nothing.
        delete CWaveVs.data();
        delete CWaveVc.data();
        delete CWaveV.data();
        // No event loop runs at this point, so objects waiting on deleteLater would stay alive.
        // This call carries out those deletions before the objects behind the globals are
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The functions put into these seams can hold references to a test's locals, such as asked
        // or dialogs. They must be removed here or the next test could call into a dead stack
        // frame.
        VoltageFileDialogSeam() = nullptr;
        VoltageKeypadSeam() = nullptr;
        WaveColourDialogSeam() = nullptr;
        PrintDialogSeam() = nullptr;
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        MessageBoxSeam::Set(nullptr);
        Msge = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    // Unit numbers count from 1 and the combo box from 0, so Open(3) selects index 2. The caller
    // needn't delete the window: the destructor does it through CWaveV.
    TCWaveV *Open(int unit = 1)
    {
        auto *w = new TCWaveV(nullptr);
        w->show();
        QApplication::processEvents();
        w->SNo_->setCurrentIndex(unit - 1);
        return w;
    }
    // Runs a button's transfer to its end.
    static void Run(TTransferJob *started)
    {
        // The QPointer turns null when the job object is deleted, and that is what counts as the
        // end of the transfer. A failed ASSERT leaves this function but not the test that called
        // it.
        QPointer<TTransferJob> job = started;
        ASSERT_TRUE(job) << "no transfer started";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 60000));
        // One more pass delivers events still queued when the job went, so boxes and plot are
        // settled before the caller checks them.
        QApplication::processEvents();
    }
    // A discharge recorded by unit u (v0, τ in ms).
    void Record(int u, double v0, int tauMs)
    {
        // The shape has to be set before D8594 becomes 1, since that write starts the recording.
        // Tests that call this set voltageWaveDelayMs to 0, so the wave can be received straight
        // away.
        rig->emu.Unit(u).SetVoltageShape(true, v0, tauMs);
        ASSERT_TRUE(rig->emu.Unit(u).WriteWords('D', 8594, {1}, true));
    }
};

// Builds a record whose samples rise evenly from lo to hi, with the step in ms in Head[0] and the
// count in Head[1]. n must be at least 2, because n - 1 is a divisor, and must fit in Samples.
std::unique_ptr<STVOLTAGEWAVE> RampWave(int step, int n, float lo, float hi)
{
    auto w = std::make_unique<STVOLTAGEWAVE>();
    // The tests compare records byte by byte, so unused samples and any padding need a known value
    // as well.
    std::memset(w.get(), 0, sizeof *w);
    w->Head[0] = uint16_t(step);
    w->Head[1] = uint16_t(n);
    w->Head[2] = 0x2612;   // 2026-12-17 13:45
    w->Head[3] = 0x1721;
    w->Head[4] = 0x4530;
    for (int i = 0; i < n; ++i)
        w->Samples[i] = lo + (hi - lo) * float(i) / float(n - 1);
    // The formula can miss hi by a rounding error. With hi = 18, a last sample a hair above 18
    // could push the automatic scale past its expected top label.
    w->Samples[n - 1] = hi;
    return w;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // The file is flushed and closed when f goes out of scope, so the bytes are on disk when the
    // window opens the path.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Bytes(const STVOLTAGEWAVE &w)
{
    // The whole record is copied, samples beyond the count included. The copy stays valid after
    // the record changes, which lets a test keep it as a "before" picture.
    return QByteArray(reinterpret_cast<const char *>(&w), int(sizeof w));
}

// Takes an axis of five labels and gives their texts in index order, which is from the low end of
// the scale to the high end.
QStringList Labels(QLabel *const *labels)
{
    QStringList out;
    for (int i = 0; i < 5; ++i)
        out << labels[i]->text();
    return out;
}

// Counts exact matches only; a blended shade at the edge of a line is not counted. The tests
// therefore use lower bounds for a drawn line and 0 for a colour that must be gone.
int Pixels(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// The seam's arguments are ignored, so the same path answers both Open and Save. It is captured by
// value and stays valid after this function returns.
void Choose(const QString &file)
{
    VoltageFileDialogSeam() = [file](QWidget *, bool, const QString &) { return file; };
}
}

TEST(VoltageWaveWindow, OpensFilesDrawsAndRefusesWhatItCannotHold)
{
    VoltageRig r;
    TCWaveV *w = r.Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Voltage wave"));
    EXPECT_EQ(w->size(), QSize(672, 433));
    EXPECT_TRUE(QFileInfo(TCWaveV::WaveFolder()).isDir()) << "the dialogs' folder is made at construction";
    EXPECT_FALSE(w->Button(CWAVEV_CAPACITY)->isEnabled());
    EXPECT_TRUE(w->Dt_->text().isEmpty());

    // A .dvd of −3.1..18 V, 400 samples at 2 ms, under "Auto".
    const QString good = r.folder.File(QStringLiteral("good.dvd"));
    // The 84 extra bytes make the file longer than the record. Such a file is accepted and the
    // surplus ignored, as the comparison with the 400-sample record shows.
    auto wave = RampWave(2, 400, -3.1f, 18.0f);
    WriteFile(good, Bytes(*wave) + QByteArray(84, '\0'));
    Choose(good);
    w->Button(CWAVEV_OPEN)->click();
    EXPECT_EQ(Bytes(w->Wave()), Bytes(*wave));
    // Four steps of 6 from -6 take in -3.1 and end exactly at 18. The time axis is 400 samples × 2
    // ms = 800 ms, split into four steps of 200.
    EXPECT_EQ(Labels(w->CH1_Ys_), QStringList({"-6.00", "0.00", "6.00", "12.00", "18.00"}));
    EXPECT_EQ(Labels(w->CH1_Xs_), QStringList({"0.00", "200.00", "400.00", "600.00", "800.00"}));
    EXPECT_EQ(w->Dt_->text(), SystemData->FormatDateTime(QStringLiteral("ddddd hh:nn"),
                                                         DateText::Encode(QDate(2026, 12, 17), QTime(13, 45))));
    // The wave is drawn in red (the default line colour), ending at the top right.
    EXPECT_EQ(w->Image().pixelColor(600, 0), QColor(Qt::red));
    // The line crosses about 600 columns and the ramp puts at least one pixel in each, so a broken
    // or partly drawn line falls short of this.
    EXPECT_GT(Pixels(w->Image(), Qt::red), 600);
    const QImage drawn = w->Image();

    // A short file, a count above 4,000, a missing file: refused silently, wave and plot kept.
    const QString shortFile = r.folder.File(QStringLiteral("short.dvd"));
    WriteFile(shortFile, Bytes(*RampWave(1, 50, 0, 1)).left(16015));
    auto over = RampWave(1, 50, 0, 1);
    // This file has its full length; the count alone, one above the limit, is what gets it
    // refused.
    over->Head[1] = 4001;
    const QString overFile = r.folder.File(QStringLiteral("over.dvd"));
    WriteFile(overFile, Bytes(*over));
    for (const QString &f : {shortFile, overFile, r.folder.File(QStringLiteral("none.dvd"))}) {
        Choose(f);
        w->Button(CWAVEV_OPEN)->click();
        EXPECT_EQ(Bytes(w->Wave()), Bytes(*wave)) << qPrintable(f);
        EXPECT_EQ(w->Image(), drawn) << qPrintable(f);
    }
    EXPECT_TRUE(r.boxes.shown.empty());

    // "Data" and "Manual" (all zero: nothing drawn, the labels empty).
    w->Sca_->setCurrentIndex(VWAVE_SCALE_DATA);
    // The handler is called directly after the index is set, so the check doesn't depend on a
    // change made in code causing a redraw. "Data" starts at the lowest sample itself, -3.10,
    // where "Auto" started at -6.00.
    w->ComboBoxChange();
    EXPECT_EQ(w->CH1_Ys_[0]->text(), QStringLiteral("-3.10"));
    w->Sca_->setCurrentIndex(VWAVE_SCALE_MANUAL);
    w->ComboBoxChange();
    EXPECT_TRUE(w->CH1_Ys_[0]->text().isEmpty());
    EXPECT_EQ(Pixels(w->Image(), Qt::red), 0);

    // Save writes the whole record; a save that fails gives warning 9.
    const QString saved = r.folder.File(QStringLiteral("saved.dvd"));
    // Saving happens while the manual scale draws nothing, so the record written doesn't depend on
    // the plot. The 84 surplus bytes of the opened file are not written back either.
    Choose(saved);
    w->Button(CWAVEV_SAVE)->click();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Bytes(*wave));
    // The folder doesn't exist, so the file can't be created. Finding m9 as the single title also
    // shows that the successful save before it raised no box.
    Choose(r.folder.File(QStringLiteral("no/such/folder/x.dvd")));
    w->Button(CWAVEV_SAVE)->click();
    EXPECT_EQ(r.boxes.Titles(), std::vector<QString> {QStringLiteral("m9")});

    // Clear: the record zeroed, the plot empty, the date kept.
    const QString date = w->Dt_->text();
    w->Button(CWAVEV_CLEAR)->click();
    EXPECT_EQ(w->Wave().Head[1], 0);
    EXPECT_EQ(w->Dt_->text(), date);
    EXPECT_TRUE(w->CH1_Xs_[4]->text().isEmpty());
}

// A long recording of a voltage that swings both ways: "-300.00" and "400000.00" are shown whole,
// inside the panel, the time labels apart from each other.
TEST(VoltageWaveWindow, AxisLabelsShowTheirWholeText)
{
    VoltageRig r;
    TCWaveV *w = r.Open();
    const QString file = r.folder.File(QStringLiteral("long.dvd"));
    // The samples cover 60 ms × 4,000 = 240,000 ms, and the automatic scale goes on to 400,000 in
    // four steps of 100,000. This gives the widest texts the labels are tested with.
    WriteFile(file, Bytes(*RampWave(60, 4000, -250.0f, 300.0f)));
    Choose(file);
    w->Button(CWAVEV_OPEN)->click();
    ASSERT_EQ(Labels(w->CH1_Ys_), QStringList({"-300.00", "-150.00", "0.00", "150.00", "300.00"}));
    ASSERT_EQ(w->CH1_Xs_[4]->text(), QStringLiteral("400000.00"));
    for (QLabel *const *axis : {static_cast<QLabel *const *>(w->CH1_Ys_), static_cast<QLabel *const *>(w->CH1_Xs_)})
        for (int i = 0; i < 5; ++i) {
            QLabel *l = axis[i];
            // The text is measured in the label's own font against the space inside its frame; a
            // wider text would be cut off on screen.
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << qPrintable(l->text());
            EXPECT_TRUE(w->CH1_Panel_->rect().contains(l->geometry())) << qPrintable(l->text());
        }
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(w->CH1_Xs_[i]->geometry().intersects(w->CH1_Xs_[i + 1]->geometry())) << i;
    // The unit of the time axis and the last time label end inside the window.
    auto *ms = w->CH1_Panel_->findChild<QLabel *>(QStringLiteral("Label5"));
    ASSERT_TRUE(ms);
    // Lying inside the panel is not enough if the panel itself reaches past the window, so the
    // right edge is converted to window coordinates before it is compared.
    for (QLabel *l : {ms, w->CH1_Xs_[4]}) {
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << qPrintable(l->text());
        EXPECT_LE(l->mapTo(w, QPoint(l->width(), 0)).x(), w->width()) << qPrintable(l->text());
    }
}

TEST(VoltageWaveWindow, SettingsAreKeptAndStartFollowsDebugAndTheLevel)
{
    for (int level : {LEVEL_ALL_OPERATIONS, LEVEL_MONITOR_ONLY}) {
        // A new rig for each level brings a new folder, so settings saved in the first pass can't
        // reach the second.
        VoltageRig r({}, level);
        {
            // The inner block ends the life of this ini object before the window is built and
            // reads the same settings.
            TIniFile ini(FormsIni::Path());
            ini.WriteInteger(QStringLiteral("CWaveV"), QStringLiteral("SpindleIndex"), 4);
            ini.WriteInteger(QStringLiteral("CWaveV"), QStringLiteral("ScaleIndex"), 2);
            ini.WriteBool(QStringLiteral("CWaveV"), QStringLiteral("Debug"), true);
        }
        // A VWaveSetting.ddt of 19 bytes: a red line and a zero manual scale.
        WriteFile(VoltageWaveTool::SettingPath(), QByteArray(19, '\x40'));
        // The window is built by hand because Open() would select a unit and overwrite the stored
        // index 4 that this test wants to see, shown as "05".
        auto *w = new TCWaveV(nullptr);
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->SNo_->currentText(), QStringLiteral("05"));
        EXPECT_EQ(w->Sca_->currentIndex(), 2);
        EXPECT_EQ(w->Setting().LineColour, 255);
        EXPECT_EQ(w->Setting().VoltMax, 0.0f);
        // Start needs both the Debug entry and the full level. The buttons in the loop after it
        // must show at either level.
        EXPECT_EQ(w->Button(CWAVEV_START)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        for (int tag : {CWAVEV_OPEN, CWAVEV_RECEIVE, CWAVEV_SETTING, CWAVEV_PRINT, CWAVEV_CLOSE})
            EXPECT_TRUE(w->Button(tag)->isVisible()) << tag;

        // Setting() gives the window's own record, so these changes are what Close has to write to
        // the setting file and the ini file.
        w->Setting().VoltMax = 42.0f;
        w->SNo_->setCurrentIndex(7);
        w->Button(CWAVEV_CLOSE)->click();
        // Closing leaves the deletion of the window pending. It is carried out here so that CWaveV
        // can be seen to become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(CWaveV);
        const TIniFile ini(FormsIni::Path());
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("CWaveV"), QStringLiteral("SpindleIndex"), -1), 7);
        EXPECT_TRUE(ini.ReadBool(QStringLiteral("CWaveV"), QStringLiteral("Debug"), false)) << level;
        // The record starts zeroed, so the 42 and the 255 below can only come from the file.
        FVWAVESETTING kept {};
        ASSERT_TRUE(VoltageWaveTool::LoadSetting(VoltageWaveTool::SettingPath(), kept));
        EXPECT_EQ(kept.VoltMax, 42.0f);
        EXPECT_EQ(kept.LineColour, 255);
    }
    // Without Debug Start is not offered at all.
    VoltageRig r;
    TCWaveV *w = r.Open();
    EXPECT_FALSE(w->Button(CWAVEV_START)->isVisible());
}

TEST(VoltageWaveWindow, SettingDialogTakesTheScaleAndColourOnOkOnly)
{
    VoltageRig r;
    TCWaveV *w = r.Open();
    auto wave = RampWave(2, 400, -3.1f, 18.0f);
    const QString file = r.folder.File(QStringLiteral("w.dvd"));
    WriteFile(file, Bytes(*wave));
    Choose(file);
    w->Button(CWAVEV_OPEN)->click();
    w->Sca_->setCurrentIndex(VWAVE_SCALE_MANUAL);

    std::vector<STKEYRANGE> asked;
    // The two kinds of cell are told apart by their upper limit: 400 for voltage gets "-10", 30000
    // for time gets "1000". The ranges are kept so the test can check what each cell asked for.
    VoltageKeypadSeam() = [&asked](QWidget *, const STKEYRANGE &range, const QString &) {
        asked.push_back(range);
        return range.Max > 400 ? QStringLiteral("1000") : QStringLiteral("-10");
    };
    WaveColourDialogSeam() = [](QWidget *, int32_t &c) {
        c = 0x0000FF00;
        return true;
    };
    // Cancel: nothing taken.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveVs);
        CWaveVs->GridClick(1, 1);
        CWaveVs->ColClick();
        CWaveVs->BitBtnClick(3);
    });
    w->Button(CWAVEV_SETTING)->click();
    EXPECT_EQ(w->Setting().VoltMin, 0.0f);
    EXPECT_EQ(w->Setting().LineColour, 255);

    // OK: voltage −10..20 typed, time 0..1000, the colour green; a cell holding no number stores 0.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveVs);
        // The -10 typed before Cancel is gone: the dialog starts again from the window's settings
        // and not from its own last contents.
        EXPECT_EQ(CWaveVs->StringGrid_->item(1, 1)->text(), QStringLiteral("0.00"));
        CWaveVs->GridClick(1, 1);
        // This text goes straight into the cell without the keypad, so it adds no entry to asked.
        CWaveVs->StringGrid_->item(1, 2)->setText(QStringLiteral("20"));
        CWaveVs->GridClick(2, 2);
        CWaveVs->StringGrid_->item(2, 1)->setText(QStringLiteral("--"));
        CWaveVs->GridClick(0, 1);       // header cells open nothing
        CWaveVs->ColClick();
        CWaveVs->BitBtnClick(2);
    });
    w->Button(CWAVEV_SETTING)->click();
    // One keypad opened in the cancelled round and two in this one; the header cell added none.
    // Entry 0 belongs to the cancelled round, so entries 1 and 2 are the voltage and time cells
    // checked here.
    ASSERT_EQ(asked.size(), 3u);
    // The range is a packed record: its doubles are read out, not referred to.
    const double ranges[4] = {asked[1].Min, asked[1].Max, asked[2].Min, asked[2].Max};
    EXPECT_EQ(ranges[0], -400);
    EXPECT_EQ(ranges[1], 400);
    EXPECT_STREQ(asked[1].title, "Voltage");
    EXPECT_STREQ(asked[1].unit, "V");
    EXPECT_EQ(ranges[2], 0);
    EXPECT_EQ(ranges[3], 30000);
    EXPECT_STREQ(asked[2].title, "Time");
    EXPECT_STREQ(asked[2].unit, "ms");
    const FVWAVESETTING &s = w->Setting();
    EXPECT_EQ(s.VoltMin, -10.0f);
    EXPECT_EQ(s.VoltMax, 20.0f);
    EXPECT_EQ(s.TimeMin, 0.0f);
    EXPECT_EQ(s.TimeMax, 1000.0f);
    EXPECT_EQ(s.LineColour, 0x0000FF00);
    // The redraw after OK uses the manual scale in the new colour.
    EXPECT_EQ(Labels(w->CH1_Ys_), QStringList({"-10.00", "-2.50", "5.00", "12.50", "20.00"}));
    EXPECT_EQ(w->CH1_Xs_[4]->text(), QStringLiteral("1000.00"));
    // The wave lasts 800 ms of the 1,000 ms shown, which is about 480 of 602 columns, so 300
    // leaves a good margin.
    EXPECT_GT(Pixels(w->Image(), QColor(0, 255, 0)), 300);
    EXPECT_EQ(Pixels(w->Image(), Qt::red), 0);
}

TEST(VoltageWaveWindow, StartEndsWithTheFinishedTimeOutOrNoBox)
{
    VoltageRig r({3});
    ASSERT_TRUE(r.rig->started);
    TCWaveV *w = r.Open(3);
    const TRecordedBoxes::Box finished {QStringLiteral("Debug"), QStringLiteral("終了しました。"), 0};

    // Recorded after the unit's second on the fake clock.
    VoltageRig::Run(w->BitBtnClick(CWAVEV_START));
    ASSERT_EQ(r.boxes.shown.size(), 1u);
    EXPECT_EQ(r.boxes.shown[0].title, finished.title);
    EXPECT_EQ(r.boxes.shown[0].text, finished.text);
    EXPECT_EQ(r.boxes.shown[0].flags & MessageBoxFlags::IconMask, MessageBoxFlags::IconInformation);
    EXPECT_EQ(w->Wave().Head[1], 0) << "Start only makes the unit record";

    // A unit that never clears D008594: the time-out box after 61 s.
    unitemu::UnitBehaviour slow = r.rig->emu.Unit(3).Behaviour();
    slow.voltageWaveDelayMs = 1000000;
    r.rig->emu.Unit(3).SetBehaviour(slow);
    r.boxes.shown.clear();
    int64_t start = r.rig->clock.NowMs();
    VoltageRig::Run(w->BitBtnClick(CWAVEV_START));
    EXPECT_GE(r.rig->clock.NowMs() - start, 61000);
    ASSERT_EQ(r.boxes.shown.size(), 1u);
    EXPECT_EQ(r.boxes.shown[0].title, QStringLiteral("Debug"));
    EXPECT_EQ(r.boxes.shown[0].text, QStringLiteral("タイムアウトエラー"));

    // Cancel in the wait dialog after 5 s: the wait ends at once, without a box.
    r.boxes.shown.clear();
    start = r.rig->clock.NowMs();
    // These are atomic because the sleep hook runs on the transfer's thread while the test's
    // thread clicks.
    std::atomic<bool> reached {false}, clicked {false};
    // At the first sleep past 5 s the hook stops the transfer, and with it the fake clock, until
    // Cancel has been clicked. Without this the fake time could run to the time-out before the
    // test reached the dialog.
    r.rig->clock.onSleep = [&](int64_t) {
        if (r.rig->clock.NowMs() - start < 5000 || clicked.load())
            return;
        reached.store(true);
        while (!clicked.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    QPointer<TTransferJob> job = w->BitBtnClick(CWAVEV_START);
    ASSERT_TRUE(job);
    ASSERT_TRUE(PumpUntil([&] { return reached.load(); }));
    ASSERT_TRUE(AWait);
    EXPECT_EQ(AWait->Mask(), WaitMask::Message | WaitMask::Cancel);
    AWait->BitBtnClick();
    // Released only after the click, so the transfer finds the cancel already made when it wakes.
    clicked.store(true);
    ASSERT_TRUE(PumpUntil([&] { return !job; }));
    QApplication::processEvents();
    // The hook refers to locals that are destroyed before the rig, so it must not stay installed.
    r.rig->clock.onSleep = nullptr;
    EXPECT_LT(r.rig->clock.NowMs() - start, 10000);
    EXPECT_TRUE(r.boxes.shown.empty());

    // An absent unit: message 6.
    r.rig->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    r.rig->SetLineTimeout(0, 20);
    VoltageRig::Run(w->BitBtnClick(CWAVEV_START));
    EXPECT_EQ(r.boxes.Titles(), std::vector<QString> {QStringLiteral("m6")});
}

TEST(VoltageWaveWindow, ReceivedDischargeGivesTheCapacityAndFailedReadsKeepTheWave)
{
    VoltageRig r({3}, LEVEL_ALL_OPERATIONS, [](unitemu::EmulatorConfig &c) {
        // With no delay the recording is ready at once, and 4,000 samples at 1 ms cover 4 s, four
        // time constants of the 1,000 ms discharge used below.
        c.behaviour.voltageWaveSamples = 4000;
        c.behaviour.voltageWaveDelayMs = 0;
    });
    ASSERT_TRUE(r.rig->started);
    TCWaveV *w = r.Open(3);
    r.Record(3, 100.0, 1000);
    VoltageRig::Run(w->BitBtnClick(CWAVEV_RECEIVE));
    EXPECT_TRUE(r.boxes.shown.empty());
    ASSERT_EQ(w->Wave().Head[1], 4000);
    EXPECT_EQ(w->Wave().Head[0], 1);
    ASSERT_TRUE(w->Button(CWAVEV_CAPACITY)->isEnabled());
    // The cross: cyan at the discharge's end time, over the whole height.
    const STDISCHARGE d = w->Discharge();
    // The end index times the step gives ms, scaled to 602 columns for 4,000 ms and cut to a whole
    // column. An end at sample 2,000 with a 1 ms step would be column 301.
    const int x = int(double(d.EndIndex) * d.TimeStep * 602 / 4000.0);
    EXPECT_EQ(w->Image().pixelColor(x, 2), QColor(0, 255, 255));

    // Capacity: R = 1,000 Ω, τ = 1 s: 1,000 µF within 1 %.
    {
        // The resistance is stored before the dialog opens, which must offer it as its starting
        // value. The result is then τ / R = 1 s / 1,000 Ω = 0.001 F.
        TIniFile ini(FormsIni::Path());
        ini.WriteString(QStringLiteral("CWaveVc"), QStringLiteral("Ans"), QStringLiteral("1000"));
    }
    QString shown;
    QTimer::singleShot(0, [&shown] {
        ASSERT_TRUE(CWaveVc);
        EXPECT_EQ(CWaveVc->Ans_->text(), QStringLiteral("1000"));
        CWaveVc->BitBtn1_->click();
        shown = CWaveVc->Cap_->text();
        // Changed after the result was read, so the 2000 found in the ini file afterwards is the
        // text at closing and not the value stored earlier.
        CWaveVc->Ans_->setText(QStringLiteral("2000"));
        CWaveVc->BitBtn2_->click();
    });
    w->Button(CWAVEV_CAPACITY)->click();
    EXPECT_NEAR(shown.toDouble(), 1000.0, 10.0) << qPrintable(shown);
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CWaveVc"), QStringLiteral("Ans"), QString()),
              QStringLiteral("2000"));

    // Counts 0 and 4,001 give message 7, an absent unit message 6; the wave and plot stay.
    const QByteArray wave = Bytes(w->Wave());
    const QImage plot = w->Image();
    struct Case {
        uint16_t count;
        bool offline;
        const char *title;
    };
    // The absent unit comes last because it stays offline. Its count is a valid 4,000, so the
    // failed read is the single reason for the refusal.
    for (const Case &c : {Case {0, false, "m7"}, Case {4001, false, "m7"}, Case {4000, true, "m6"}}) {
        r.rig->emu.Unit(3).WriteWords('R', 536001, {c.count});
        if (c.offline) {
            r.rig->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
            r.rig->SetLineTimeout(0, 20);
        }
        r.boxes.shown.clear();
        VoltageRig::Run(w->BitBtnClick(CWAVEV_RECEIVE));
        EXPECT_EQ(r.boxes.Titles(), std::vector<QString> {QLatin1String(c.title)}) << c.count;
        EXPECT_EQ(Bytes(w->Wave()), wave) << c.count;
        EXPECT_EQ(w->Image(), plot) << c.count;
        EXPECT_TRUE(w->Button(CWAVEV_CAPACITY)->isEnabled());
    }

    // Clear takes the discharge with the wave: Capacity has nothing left to work on.
    w->Button(CWAVEV_CLEAR)->click();
    EXPECT_FALSE(w->Button(CWAVEV_CAPACITY)->isEnabled());
    EXPECT_EQ(w->Discharge().EndIndex, 0);
}

TEST(VoltageWaveWindow, IntervalRoundTripsAndTheNextWaveFollowsIt)
{
    for (int level : {LEVEL_ALL_OPERATIONS, LEVEL_MONITOR_ONLY}) {
        VoltageRig r({3}, level, [](unitemu::EmulatorConfig &c) {
            c.behaviour.voltageWaveSamples = 4000;
            c.behaviour.voltageWaveDelayMs = 0;
        });
        ASSERT_TRUE(r.rig->started);
        TCWaveV *w = r.Open(3);
        // The dialog is given the address of this copy, so the copy has to live as long as the
        // dialog; changes made there don't touch the window's own settings.
        FVWAVESETTING setting = w->Setting();
        TCWaveVs *d = TCWaveVs::CreateForUnit(3, w, &setting);
        d->show();
        QApplication::processEvents();
        EXPECT_EQ(d->SNo_->currentText(), QStringLiteral("03"));
        EXPECT_EQ(!d->BitBtn_[0]->isHidden(), level == LEVEL_ALL_OPERATIONS) << "Transmit at level " << level;
        // The steps below need Transmit, so the monitor level ends here; the rig's destructor
        // removes the open dialog.
        if (level != LEVEL_ALL_OPERATIONS)
            continue;
        EXPECT_EQ(d->Smp_->count(), 37);
        EXPECT_EQ(d->Smp_->itemText(36), QStringLiteral("60"));
        d->Smp_->setCurrentIndex(d->Smp_->findText(QStringLiteral("5")));
        VoltageRig::Run(d->BitBtnClick(0));
        EXPECT_EQ(r.boxes.Titles(), std::vector<QString> {QStringLiteral("m8")});
        // The interval is read from the emulated unit's memory, so this proves it arrived there
        // and not just that the dialog reported success.
        EXPECT_EQ(r.rig->emu.Unit(3).ReadWord('R', 536005), 5);
        // The selection is emptied first, so the 5 that appears must have been read back from the
        // unit.
        d->Smp_->setCurrentIndex(-1);
        VoltageRig::Run(d->BitBtnClick(1));
        EXPECT_EQ(d->Smp_->currentText(), QStringLiteral("5"));
        // A value not in the list selects nothing; a failed read clears the selection silently.
        r.rig->emu.Unit(3).WriteWords('R', 536005, {31});
        VoltageRig::Run(d->BitBtnClick(1));
        EXPECT_EQ(d->Smp_->currentIndex(), -1);
        // The 31 written above would otherwise set the pace of the next wave.
        r.rig->emu.Unit(3).WriteWords('R', 536005, {5});
        d->BitBtnClick(3);

        // The next wave is 5 ms a sample: 4,000 samples span 20,000 ms.
        r.Record(3, 100.0, 1000);
        r.boxes.shown.clear();
        VoltageRig::Run(w->BitBtnClick(CWAVEV_RECEIVE));
        EXPECT_EQ(w->Wave().Head[0], 5);
        EXPECT_EQ(w->CH1_Xs_[4]->text(), QStringLiteral("20000.00"));

        // Failed transmit: message 6.
        TCWaveVs *again = TCWaveVs::CreateForUnit(3, w, &setting);
        again->show();
        // A valid interval is selected, so the transmit can fail for no other reason than the
        // absent unit.
        again->Smp_->setCurrentIndex(0);
        r.rig->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
        r.rig->SetLineTimeout(0, 20);
        r.boxes.shown.clear();
        VoltageRig::Run(again->BitBtnClick(0));
        EXPECT_EQ(r.boxes.Titles(), std::vector<QString> {QStringLiteral("m6")});
    }
}

TEST(VoltageWaveWindow, PrintsOnePageToPdf)
{
    VoltageRig r;
    TCWaveV *w = r.Open(3);
    auto wave = RampWave(2, 400, -3.1f, 18.0f);
    const QString file = r.folder.File(QStringLiteral("w.dvd"));
    WriteFile(file, Bytes(*wave));
    Choose(file);
    w->Button(CWAVEV_OPEN)->click();
    // Setting the variable to a path outside the rig's folder puts the PDF where it can be looked
    // at after the run.
    const QString pdf = qEnvironmentVariableIsSet("VAROMEK_VOLTAGE_PDF")
                            ? qEnvironmentVariable("VAROMEK_VOLTAGE_PDF")
                            : r.folder.File(QStringLiteral("voltage.pdf"));
    int dialogs = 0;
    PrintDialogSeam() = [pdf, &dialogs](QPrinter &printer, QWidget *) {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    w->Button(CWAVEV_PRINT)->click();
    EXPECT_EQ(dialogs, 1);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after "Page" is part of each pattern because the page tree is written as
    // "/Type /Pages", which would otherwise count as a second page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

    // A scale that fails prints nothing: the print dialog is not even shown.
    w->Button(CWAVEV_CLEAR)->click();
    // The cleared record has no samples to make a scale from, so printing has to stop before the
    // dialog; the count stays at 1.
    w->Button(CWAVEV_PRINT)->click();
    EXPECT_EQ(dialogs, 1);
}

// A 3 s recording of unit 8 started from the window while the line's thread collects units 1..8
// pressing every 300 ms (real time): the window gets its finished box, and every pressing reaches
// the ring once, in order.
TEST(VoltageWaveWindow, StartBesideTheCollectionLosesNoPressing)
{
    // No units are passed because this test builds its own emulator and connection on the system
    // clock: the collection and the recording have to overlap in real time.
    VoltageRig r;
    LoopbackNet net;
    unitemu::EmulatorConfig cfg;
    cfg.net = net.Net();
    cfg.units = {1, 2, 3, 4, 5, 6, 7, 8};
    cfg.profile = unitemu::Profile::V102;
    cfg.behaviour.voltageWaveDelayMs = 3000;
    unitemu::UnitEmulator emu;
    std::string error;
    ASSERT_TRUE(emu.Start(cfg, &error)) << error;
    TLinkSettings link;
    link.RetryCount = 3;
    link.Timeout = 500;
    link.LanAddress = net.LanAddress();
    link.LocalAddress = net.LocalAddress();
    auto comms = std::make_unique<TWinComms>(link, SystemClock());
    ASSERT_TRUE(comms->OpenSockets());
    WinComms = comms.get();
    TReceiveSettingTable receive;
    for (int u = 1; u <= 8; ++u) {
        STRECEIVESETTING &s = receive.Records[u - 1];
        // Numeric results are collected without waves, so no channel scales are needed for the
        // ring below. The receive record of unit u is at index u - 1.
        s.NumeReceive = 1;
        s.WaveReceive = 0;
        s.ReceiveSum = 1;
        s.Version = RESULT_LAYOUT_80;
        emu.Unit(u).SetState(unitemu::EmulatedUnit::State::Standby);
    }
    TDataManager ring(receive, std::vector<TWaveChannelScale> {});
    TCollectionSetup setup;
    setup.Comms = comms.get();
    setup.Ring = &ring;
    setup.Receive = &receive;
    setup.Settings.ReceiveErrorInterval = 0;
    setup.Clock = &SystemClock();
    TReceiveThreadGroup group(*comms);
    TReceiveThread thread(setup, 0, &group, true);
    ASSERT_TRUE(thread.Start(true));

    std::atomic<bool> pressing {true};
    std::atomic<int> pressed {0};
    std::thread presser([&] {
        while (pressing.load()) {
            for (int u = 1; u <= 8; ++u)
                emu.Unit(u).Press({});
            // Raised by 8 after a full round, so the total can lag behind while the thread runs.
            // It is compared with the collection only after the join.
            pressed.fetch_add(8);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::map<int, std::vector<int>> collected;
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR pair;
    // Empties the ring into one list per unit, in order of arrival, and returns the total
    // collected since the start rather than the number just taken. That is why before is
    // subtracted later.
    auto drain = [&] {
        size_t n = 0;
        while (ring.Take(*wave, pair))
            collected[wave->Nume.Spindle].push_back(wave->Nume.Index);
        for (auto &c : collected)
            n += c.second.size();
        return n;
    };

    TCWaveV *w = r.Open(8);
    QPointer<TTransferJob> job = w->BitBtnClick(CWAVEV_START);
    ASSERT_TRUE(job);
    const size_t before = drain();
    // The ring is emptied on each check, so a long wait can't fill it and cause drops that have
    // nothing to do with the recording.
    ASSERT_TRUE(PumpUntil([&] {
        drain();
        return !job;
    }, 60000));
    QApplication::processEvents();
    const size_t during = drain() - before;
    ASSERT_EQ(r.boxes.shown.size(), 1u);
    EXPECT_EQ(r.boxes.shown[0].text, QStringLiteral("終了しました。"));
    EXPECT_GT(during, 0u) << "nothing was collected while the unit recorded";

    // The presser ends first so that its total is final. The receiving thread keeps running until
    // the last pressings have come in, and is stopped after that.
    pressing.store(false);
    presser.join();
    EXPECT_TRUE(PumpUntil([&] { return drain() == size_t(pressed.load()); }, 60000))
        << "collected " << drain() << " of " << pressed.load();
    thread.Stop();
    for (int u = 1; u <= 8; ++u) {
        // A unit that delivered nothing gets an empty list from this lookup, which the next check
        // turns into a failure.
        const auto &got = collected[u];
        ASSERT_FALSE(got.empty()) << u;
        // A set drops repeats, so equal sizes mean no pressing came twice. The loop then asks for
        // steps of exactly 1, which rules out gaps and wrong order.
        EXPECT_EQ(std::set<int>(got.begin(), got.end()).size(), got.size()) << "unit " << u << " collected twice";
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_EQ(got[i], got[i - 1] + 1) << "unit " << u;
    }
    EXPECT_EQ(ring.DroppedCount(), 0u);
    // The connection is declared after r and so is destroyed before it. Leaving the window to the
    // rig's destructor would let it outlive the connection, so the window and the global pointer
    // go here.
    delete w;
    WinComms = nullptr;
}

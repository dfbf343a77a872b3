// The dialogs that reach units, offscreen against units emulated in-process. Parametor: display
// settings taken on OK only and written at once, the viewer without unit pages, the sampling detail
// to all units and back, the judge channels, an absent unit. Wave data select: the unit's codes
// read and sent. Receive: both rings listed, ticked waves shown in ring order and saved, a failed
// read that keeps the window's waves. Transmit under both user levels.
#include "FormsIni.h"
#include "Progress.h"
#include "IniFile.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "VMKMasterCWave.h"
#include "VMKMasterCWaveDb.h"
#include "VMKMasterCWaveP.h"
#include "VMKMasterCWaveR.h"
#include "DataFileDialogs.h"
#include "DBModule.h"
#include "WaveSources.h"
#include "WaveTestSupport.h"

#include <QApplication>
#include <QThread>
#include <QDeadlineTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QImage>
#include <QLabel>
#include <QTreeWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Fixture for the tests below. The constructor points the program's globals (SystemData, WinComms,
// WaveSources, the base name) at objects owned here, and the destructor takes them down again. The
// globals hold a single set, so the tests that try several user levels build a new fixture inside
// the loop, one at a time.
struct ParametorRig {
    TNumberedMessages messages;
    // Collects the numbers of the messages raised. Tests compare the whole list, so an unexpected
    // extra message fails as surely as a missing one. Declared first, it is destroyed after the
    // other members.
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;
    // WaveSources keeps only a raw pointer to this object, which is why the destructor clears
    // WaveSources before the members go.
    std::unique_ptr<TResultHistory> history = std::make_unique<TResultHistory>();

    // With an empty unit list no emulated rig is built and WinComms is not set. That is enough for
    // tests that only look at the dialog or expect no transfer.
    explicit ParametorRig(std::vector<int> units, int level = LEVEL_ALL_OPERATIONS)
    {
        // Set before the system data are built and cleared after they are gone, so that they live
        // wholly under the test's base name.
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        WaveSources::Set(TWaveSources{history.get(), [](int, QString *) { return false; }});
        if (!units.empty()) {
            rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)).Link([](TLinkSettings &s) {
                s.WaveChannelFile = QString::fromUtf8(VAROMEK_SOURCE_DIR "/data/WaveSelect.dls");
            }));
            // WinComms only borrows the rig's object. The destructor sets it to null before it
            // resets the rig, so it never points at freed memory.
            WinComms = rig->comms.get();
        }
    }
    ~ParametorRig()
    {
        // Dialogs and windows go first, while the communication and system data they may use still
        // exist. A test may already have deleted one itself; the pointer is then null and the
        // delete does nothing.
        delete CWaveP.data();
        delete CWaveDb.data();
        delete CWaveR.data();
        DataFileDialogSeam() = nullptr;
        for (auto &w : CWave)
            delete w.data();
        // Objects given to deleteLater() wait for an event loop, and none runs here. Sending their
        // events now destroys them before WinComms and SystemData are withdrawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WaveColourDialogSeam() = nullptr;
        WinComms = nullptr;
        rig.reset();
        WaveSources::Clear();
        SystemData = nullptr;
        sd.reset();
        ProgramFolder::SetProgramBaseName(QString());
    }
    // The tests use mode 0 for the dialog with its unit pages and mode 1 for the viewer without
    // them. The dialog is not owned by the caller: the fixture's destructor deletes it through
    // CWaveP.
    static TCWaveP *Open(int unit, int mode, STWAVESETTING *s)
    {
        TCWaveP *d = TCWaveP::CreateWithSettings(unit, nullptr, mode, s);
        d->show();
        QApplication::processEvents();
        return d;
    }
    // Presses a button that must start a transfer (0 transmits, 1 receives) and waits for its end.
    // A failed ASSERT leaves only this helper, so the calling test runs on to its own checks.
    static void Run(TCWaveP *d, int tag)
    {
        // The job is destroyed when it is done, which clears the QPointer. That is the signal the
        // wait below looks for, at most 30 seconds.
        QPointer<TTransferJob> job = d->BitBtnClick(tag);
        ASSERT_TRUE(job) << "button " << tag << " started no transfer";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
        QApplication::processEvents();
    }
    static QByteArray History()
    {
        // Read afresh from disk at each call. A file that cannot be opened gives an empty array,
        // so a search for a line fails in the test's own check.
        QFile f(ProgramFolder::File(QStringLiteral("OperationHistory.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
}

TEST(WaveParametor, TheWindowTakesTheSettingsOnOkOnlyAndWritesThemAtOnce)
{
    ParametorRig r({});
    TCWave *w = TCWave::CreateWithMode(nullptr, 0);
    w->show();
    // A copy, not a reference: it must keep the old values to compare with after each run of the
    // dialog.
    const STWAVESETTING before = w->Slots().Setting;
    // Stands in for the colour dialog and picks the same colour each time, so the line colour and
    // the background colour both end as (1, 2, 3).
    WaveColourDialogSeam() = [](QWidget *, int32_t &c) {
        c = WaveColour(1, 2, 3);
        return true;
    };
    // Cancel: nothing taken.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveP);
        CWaveP->GridClick(0, 4, 2);
        CWaveP->BitBtnClick(4);
    });
    // The click does not return until the dialog closes, because the dialog runs its own event
    // loop. The timer set just before fires inside that loop and works the dialog from there.
    w->Button(1)->click();
    EXPECT_EQ(std::memcmp(&w->Slots().Setting, &before, sizeof before), 0);
    EXPECT_FALSE(QFile::exists(TWaveSettingFile::Path(0)));

    // OK: line 5 toggled, its colour chosen, width 4, post-judge display on (zone lines off).
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveP);
        EXPECT_TRUE(CWaveP->PageControl_->isTabVisible(WAVEP_PAGE_DETAIL));
        CWaveP->GridClick(0, 4, 2);
        CWaveP->GridClick(0, 4, 1);
        CWaveP->SetLineWidth(0, 4, 4);
        CWaveP->PJ_Use_->click();
        CWaveP->BackColourClick();
        CWaveP->BitBtnClick(3);
    });
    // Taken before the click, so that a higher count afterwards proves the window redrew itself
    // with the new settings.
    const int draws = w->DrawCount();
    w->Button(1)->click();
    const STWAVESETTING &s = w->Slots().Setting;
    EXPECT_EQ(s.Line[4].Shown, before.Line[4].Shown ? 0 : 1);
    EXPECT_EQ(s.Line[4].Colour, WaveColour(1, 2, 3));
    EXPECT_EQ(s.Line[4].Width, 4);
    EXPECT_EQ(s.PostJudgeDisplay, 1);
    // Clicking the post-judge display on also leaves the judge range and the lower zone line at 0;
    // the test sets neither of them directly.
    EXPECT_EQ(s.JudgeRange, 0);
    EXPECT_EQ(s.ZoneLowerShown, 0);
    EXPECT_EQ(s.BackColour, WaveColour(1, 2, 3));
    EXPECT_GT(w->DrawCount(), draws);
    STWAVESETTING onDisk;
    ASSERT_TRUE(TWaveSettingFile::Read(TWaveSettingFile::Path(0), onDisk));
    // The whole structure is compared byte by byte, so a field missing from the file shows up even
    // if no check above names it.
    EXPECT_EQ(std::memcmp(&onDisk, &s, sizeof s), 0);
}

TEST(WaveParametor, LineCellsDrawTheLineOfTheirWidth)
{
    ParametorRig r({});
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    TCWaveP *d = ParametorRig::Open(0, 1, &s);
    d->resize(600, 500);
    // Counts the dark pixels in the width cell of a row. It scrolls first, since a cell outside
    // the viewport has nothing to grab. A lightness below 100 (of 255) counts as line, the rest as
    // background.
    const auto darkPixels = [](QTableWidget *g, int row) {
        g->scrollToItem(g->item(row, 3));
        const QImage image = g->viewport()->grab(g->visualItemRect(g->item(row, 3))).toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += QColor(image.pixel(x, y)).lightness() < 100;
        return dark;
    };
    for (int grid : {0, 1}) {
        QTableWidget *g = grid == 0 ? d->StringGrid1_ : d->StringGrid2_;
        // Each grid's page must be in front before its cells are grabbed: page 0 for the first
        // grid, page 4 for the second.
        d->PageControl_->setCurrentIndex(grid == 0 ? 0 : 4);
        d->SetLineWidth(grid, 0, 1);
        d->SetLineWidth(grid, 1, 5);
        QApplication::processEvents();
        // The cell must carry no text, because digits would add dark pixels to the counts. The
        // width sits in the user role instead.
        EXPECT_TRUE(g->item(0, 3)->text().isEmpty()) << grid;
        EXPECT_EQ(g->item(1, 3)->data(Qt::UserRole).toInt(), 5) << grid;
        const int thin = darkPixels(g, 0);
        const int thick = darkPixels(g, 1);
        EXPECT_GT(thin, 20) << grid;                // a line across the cell
        // Widths 5 and 1 would give a ratio of five; asking for more than four leaves room for
        // edges. With 40 thin pixels, the thick line needs over 160.
        EXPECT_GT(thick, 4 * thin) << grid;         // five times as wide
        d->SetLineWidth(grid, 0, 0);
        QApplication::processEvents();
        EXPECT_EQ(darkPixels(g, 0), thin) << grid;  // 0: the thinnest line
    }
}

TEST(WaveParametor, TheViewerHasNoUnitPagesAndStillWritesOnOk)
{
    ParametorRig r({});
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    TCWaveP *d = ParametorRig::Open(0, 1, &s);
    EXPECT_FALSE(d->PageControl_->isTabVisible(WAVEP_PAGE_DETAIL));
    EXPECT_FALSE(d->PageControl_->isTabVisible(WAVEP_PAGE_JUDGE));
    EXPECT_EQ(d->StringGrid1_->rowCount(), WAVE_SLOT_COUNT);
    EXPECT_EQ(d->StringGrid1_->item(31, 0)->text(), QStringLiteral("Ref2"));
    d->GridClick(0, 31, 2);
    // Read after the click but before OK. If the click wrote straight into the settings, this
    // would already be the toggled value and the last check would fail.
    const int32_t was = s.Line[31].Shown;
    d->BitBtnClick(3);
    EXPECT_EQ(s.Line[31].Shown, was ? 0 : 1);
}

TEST(WaveParametor, SamplingDetailToAllUnitsAndBack)
{
    ParametorRig r({2, 5});
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    TCWaveP *d = ParametorRig::Open(2, 0, &s);
    // The dialog opens on the unit it was created for.
    EXPECT_EQ(d->SNo_->currentText(), QStringLiteral("02"));
    d->PageControl_->setCurrentIndex(WAVEP_PAGE_DETAIL);
    d->SNo_->setCurrentIndex(d->SNo_->findText(QStringLiteral("ALL")));
    d->Sta_->setCurrentIndex(d->Sta_->findText(QStringLiteral("3")));
    d->End_->setCurrentIndex(d->End_->findText(QStringLiteral("9")));
    d->Val_->setCurrentIndex(d->Val_->findText(QStringLiteral("2")));
    d->Cnt_->setCurrentIndex(d->Cnt_->findText(QStringLiteral("500")));
    ParametorRig::Run(d, 0);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    // "ALL" goes out as one broadcast that no unit answers: each takes it in its own time.
    for (int unit : {2, 5})
        EXPECT_TRUE(PumpUntil([&] {
            // Four consecutive words hold start, end, interval and count, in the order of the
            // boxes set above: 3, 9, 2, 500.
            return r.rig->emu.Unit(unit).ReadWords('R', 47200, 4) == std::vector<uint16_t> {3, 9, 2, 500};
        }, 30000)) << unit;
    EXPECT_TRUE(r.History().contains("Wave - Detail")) << r.History().constData();
    EXPECT_EQ(d->BitBtnClick(1), nullptr) << "ALL cannot be read";

    // Read back from unit 5 into cleared boxes; an interval that is no item leaves Val empty.
    r.rig->emu.Unit(5).WriteWords('R', 47200, {4, 6, 7, 300});
    // The list counts from unit 01 at index 0, so index 4 is unit 05.
    d->SNo_->setCurrentIndex(4);
    ParametorRig::Run(d, 1);
    EXPECT_EQ(d->Sta_->currentText(), QStringLiteral("4"));
    EXPECT_EQ(d->End_->currentText(), QStringLiteral("6"));
    EXPECT_EQ(d->Val_->currentIndex(), -1);
    EXPECT_EQ(d->Cnt_->currentText(), QStringLiteral("300"));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8})) << "a read says nothing";

    // A unit that does not answer: message 6, the history line all the same; a read empties.
    r.messages.Clear();
    // Index 9 is unit 10, which the rig does not emulate, so the request runs out unanswered.
    d->SNo_->setCurrentIndex(9);
    ParametorRig::Run(d, 0);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
    // One entry from the transmit to ALL and one from the transmit just failed. The reads in
    // between add none.
    EXPECT_EQ(r.History().count("WOH_TRANSMIT"), 2);
    ParametorRig::Run(d, 1);
    EXPECT_EQ(d->Sta_->currentIndex(), -1);
    EXPECT_EQ(d->Cnt_->currentIndex(), -1);
}

TEST(WaveParametor, OnlyTheLastReceiveFillsTheBoxes)
{
    ParametorRig r({2, 5});
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    TCWaveP *d = ParametorRig::Open(2, 0, &s);
    d->PageControl_->setCurrentIndex(WAVEP_PAGE_DETAIL);
    r.rig->emu.Unit(2).WriteWords('R', 47200, {4, 6, 2, 300});
    r.rig->emu.Unit(5).WriteWords('R', 47200, {3, 9, 2, 500});
    // Records each text the count box takes on. The final text alone would not show a late answer
    // from unit 2 that unit 5's answer then overwrote.
    QStringList counts;
    QObject::connect(d->Cnt_, &QComboBox::currentTextChanged, d, [&counts](const QString &t) { counts << t; });
    // Unit 2 asked, then unit 5 before unit 2's answer was taken (it has come, but its notification
    // waits in the event queue): unit 2's answer fills nothing.
    const auto askTwice = [&](QComboBox *box, int firstIndex, int secondIndex) {
        box->setCurrentIndex(firstIndex);
        QPointer<TTransferJob> first = d->BitBtnClick(1);
        ASSERT_TRUE(first);
        const QDeadlineTimer deadline(30000);
        // Sleeps rather than pumping events. The worker finishes, but its notification stays in
        // the queue, which is the very state to be tested; pumping here would deliver the first
        // answer too early.
        while (!first->BodyEnded() && !deadline.hasExpired())
            QThread::msleep(1);
        ASSERT_TRUE(first->BodyEnded());
        box->setCurrentIndex(secondIndex);
        QPointer<TTransferJob> second = d->BitBtnClick(1);
        ASSERT_TRUE(second);
        // Only now do both notifications arrive, the outdated one included, while the box already
        // names the second unit.
        ASSERT_TRUE(PumpUntil([&] { return !first && !second; }, 30000));
        QApplication::processEvents();
    };
    askTwice(d->SNo_, d->SNo_->findText(QStringLiteral("02")), d->SNo_->findText(QStringLiteral("05")));
    EXPECT_EQ(d->Sta_->currentText(), QStringLiteral("3"));
    EXPECT_EQ(d->Cnt_->currentText(), QStringLiteral("500"));
    EXPECT_FALSE(counts.contains(QStringLiteral("300"))) << counts.join(',').toStdString();

    d->PageControl_->setCurrentIndex(WAVEP_PAGE_JUDGE);
    // One word carries both judge channels, load item in the high byte and stroke item in the low
    // byte. Item 1 with item 4 gives 256 + 4 = 260; item 12 with 4 gives 3076.
    r.rig->emu.Unit(2).WriteWords('R', 47205, {(1 << 8) | 4});
    r.rig->emu.Unit(5).WriteWords('R', 47205, {(12 << 8) | 4});
    QStringList loads;
    QObject::connect(d->JLoa_, &QComboBox::currentTextChanged, d, [&loads](const QString &t) { loads << t; });
    // Indexes 1 and 4 are units 2 and 5, so the answer to be ignored is P_LOAD (item 1) and the
    // one to be shown is R2_LOAD (item 12).
    askTwice(d->JSNo_, 1, 4);
    EXPECT_EQ(d->JLoa_->currentText(), QStringLiteral("R2_LOAD"));
    EXPECT_FALSE(loads.contains(QStringLiteral("P_LOAD"))) << loads.join(',').toStdString();
}

TEST(WaveParametor, JudgeChannelsRoundTrip)
{
    ParametorRig r({3});
    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    TCWaveP *d = ParametorRig::Open(3, 0, &s);
    d->PageControl_->setCurrentIndex(WAVEP_PAGE_JUDGE);
    d->JSNo_->setCurrentIndex(2);
    d->JLoa_->setCurrentIndex(d->JLoa_->findText(QStringLiteral("P_LOAD")));
    d->JStr_->setCurrentIndex(d->JStr_->findText(QStringLiteral("P_STRK")));
    ParametorRig::Run(d, 0);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(r.rig->emu.Unit(3).ReadWords('R', 47205, 1), (std::vector<uint16_t> {(1 << 8) | 4}));
    EXPECT_TRUE(r.History().contains("Wave - Judge"));
    // Moves the load box away from what was sent, so that the text found after the read must come
    // from the unit.
    d->JLoa_->setCurrentIndex(0);
    d->JStr_->setCurrentIndex(-1);
    r.rig->emu.Unit(3).WriteWords('R', 47205, {(12 << 8) | 7});     // 7 is no stroke item
    ParametorRig::Run(d, 1);
    EXPECT_EQ(d->JLoa_->currentText(), QStringLiteral("R2_LOAD"));
    EXPECT_EQ(d->JStr_->currentIndex(), -1);
}

TEST(WaveParametor, TransmitOnlyUnderAllOperations)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        ParametorRig r({}, level);
        STWAVESETTING s;
        TWaveSettingFile::SetDefaults(s);
        TCWaveP *d = ParametorRig::Open(0, 0, &s);
        for (int page : {WAVEP_PAGE_DETAIL, WAVEP_PAGE_JUDGE}) {
            // A widget on a tab page that is not in front reports itself invisible, so the page
            // must be selected before isVisible() says anything about the user level.
            d->PageControl_->setCurrentIndex(page);
            QApplication::processEvents();
            const int k = page == WAVEP_PAGE_DETAIL ? 0 : 1;
            EXPECT_EQ(d->Transmit_[k]->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
            EXPECT_TRUE(d->Receive_[k]->isVisible()) << level;
            if (level == LEVEL_MONITOR_ONLY) {
                // The call goes past the hidden button: the refusal sits in the handler too, not
                // only in the button's visibility.
                EXPECT_EQ(d->BitBtnClick(0), nullptr);
            }
        }
        EXPECT_TRUE(r.messages.Shown().empty());
        // Deleting the dialog here clears CWaveP, so the fixture's destructor does not delete it a
        // second time.
        delete d;
    }
}

TEST(WaveChannelSelect, ReadsTheUnitsCodesAndSendsBothChosen)
{
    ParametorRig r({4});
    // First code in the high byte, second in the low byte: 1 is shown as Speed and 3 as Voltage.
    r.rig->emu.Unit(4).WriteWords('R', 47145, {(1 << 8) | 3});
    // The stored value is a list index, not a unit number: 3 selects unit 04. It must be written
    // before the dialog is created.
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CWaveDb"), QStringLiteral("SpindleNo"), 3);
    auto *d = new TCWaveDb(nullptr);
    d->show();      // reads the unit the dialog chose last time
    ASSERT_GT(d->Cu1_->count(), 3);
    EXPECT_EQ(d->SNo_->currentText(), QStringLiteral("04"));
    // show() starts this read by itself and hands out no job, so the test waits for the first box
    // to get a selection.
    ASSERT_TRUE(PumpUntil([&] { return d->Cu1_->currentIndex() >= 0; }, 30000));
    QPointer<TTransferJob> job;
    EXPECT_EQ(d->Cu1_->currentText(), QStringLiteral("Speed"));
    EXPECT_EQ(d->Cu2_->currentText(), QStringLiteral("Voltage"));
    EXPECT_TRUE(r.messages.Shown().empty()) << "a read says nothing";

    // Chosen by the code stored with the entry, so the test does not depend on the order of the
    // list. Codes 2 and 0 make the word 2 * 256 + 0 = 512.
    d->Cu1_->setCurrentIndex(d->Cu1_->findData(2));
    d->Cu2_->setCurrentIndex(d->Cu2_->findData(0));
    job = d->Transmit();
    ASSERT_TRUE(job);
    ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(r.rig->emu.Unit(4).ReadWords('R', 47145, 1), (std::vector<uint16_t> {2 << 8}));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_TRUE(ParametorRig::History().contains("Wave data select"));

    // Nothing chosen in one box: nothing sent, nothing logged.
    d->Cu2_->setCurrentIndex(-1);
    EXPECT_EQ(d->Transmit(), nullptr);
    EXPECT_EQ(ParametorRig::History().count("WOH_TRANSMIT"), 1);

    // A unit that does not answer: both boxes empty, no message.
    r.messages.Clear();
    // Index 8 is unit 9, which is not emulated.
    d->SNo_->setCurrentIndex(8);
    job = d->UnitChange();
    ASSERT_TRUE(job);
    ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(d->Cu1_->currentIndex(), -1);
    EXPECT_TRUE(r.messages.Shown().empty());
}

TEST(WaveChannelSelect, TransmitOnlyUnderAllOperations)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        ParametorRig r({}, level);
        auto *d = new TCWaveDb(nullptr);
        d->show();
        QApplication::processEvents();
        EXPECT_EQ(d->Transmit_->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        EXPECT_TRUE(d->Close_->isVisible());
        // No unit is there to offer codes, so entries are added by hand. With both boxes chosen, a
        // refused transmit can only come from the user level, not from an empty box.
        d->Cu1_->addItem(QStringLiteral("a"), 1);
        d->Cu2_->addItem(QStringLiteral("b"), 2);
        d->Cu1_->setCurrentIndex(0);
        d->Cu2_->setCurrentIndex(0);
        if (level == LEVEL_MONITOR_ONLY) {
            EXPECT_EQ(d->Transmit(), nullptr);
        }
        delete d;
    }
}

namespace {
void RunJob(TTransferJob *started)
{
    // Wrapped before any event runs: once the job has ended and been destroyed, the raw pointer is
    // no longer valid. A null job, meaning the button started nothing, fails at once.
    QPointer<TTransferJob> job(started);
    ASSERT_TRUE(job);
    ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
    QApplication::processEvents();
}
}

TEST(WaveUnitRings, ListsShowsAndSavesTheTickedWaves)
{
    ParametorRig r({3});
    unitemu::EmulatedUnit &unit = r.rig->emu.Unit(3);
    unitemu::PressSpec ng;
    ng.judgeFlags = unitemu::kJudgeNg;
    unit.PressMany(ng, 17);                     // the NG ring of 15 wraps
    unit.PressMany(unitemu::PressSpec {}, 25);  // the normal ring holds these 25
    // 30 entries, more than the normal ring's 25, so the test can also see that nothing is written
    // past the last wave.
    auto buffer = std::make_unique<VMKWAVE[]>(30);
    TCWaveR *d = TCWaveR::CreateForUnit(3, nullptr, buffer.get());
    d->show();
    QApplication::processEvents();
    EXPECT_EQ(d->SNo_->text(), QStringLiteral("03"));
    RunJob(d->BitBtnClick(3));
    ASSERT_EQ(d->ListView_->topLevelItemCount(), 25);
    EXPECT_EQ(d->ListView_->topLevelItem(0)->text(0), QStringLiteral("03-01"));

    d->Typ_->setCurrentIndex(1);
    RunJob(d->BitBtnClick(3));
    ASSERT_EQ(d->ListView_->topLevelItemCount(), 15);
    EXPECT_TRUE(r.messages.Shown().empty());

    // Save two ticked NG waves into a new day file.
    const QString path = ProgramFolder::File(QStringLiteral("ng.db"));
    // Replaces the file dialog and names the new day file. The path is captured by value because
    // the seam stays set until the fixture's destructor clears it.
    DataFileDialogSeam() = [path](QWidget *, const TDataFileDialog &) { return QStringList {path}; };
    d->SetTicked(4, true);
    d->SetTicked(9, true);
    RunJob(d->BitBtnClick(2));
    EXPECT_TRUE(r.messages.Shown().empty());
    {
        TDBModule db;
        EXPECT_EQ(db.CountRecords(path, TSqlStatement()), 2);
        auto w = std::make_unique<VMKWAVE>();
        ASSERT_TRUE(db.ReadRecord(path, 1, nullptr, *w));
        EXPECT_EQ(w->SampleCount, 200);
    }

    // The normal ring sorted by index downwards is shown in ring order.
    d->Typ_->setCurrentIndex(0);
    RunJob(d->BitBtnClick(3));
    d->HeaderClick(6);
    d->BitBtnClick(0);      // none ticked: all
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(d->ListView_->topLevelItem(i)->checkState(0), Qt::Checked) << i;
    // Show may destroy the dialog and not merely hide it. The QPointer lets the check below accept
    // either without touching a deleted object.
    QPointer<TCWaveR> alive(d);
    RunJob(d->BitBtnClick(1));
    EXPECT_TRUE(!alive || !alive->isVisible()) << "Show closes the dialog";
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(buffer[i].SampleCount, 200) << i;
    // Spindle 0 marks an entry without a wave.
    EXPECT_EQ(buffer[25].Nume.Spindle, 0);
    // The ring wrapped (42 pressings into 25 entries): position order, not the sorted list's,
    // so the indexes rise by one but for one step back where the ring starts over.
    int backSteps = 0;
    // Worked through: with pressings numbered from 1 and the first at position 0, positions 0 to
    // 16 hold 26 to 42 and positions 17 to 24 hold 18 to 25. The single break is 42 to 18; the
    // list sorted downwards would give 24 breaks.
    for (int i = 1; i < 25; ++i) {
        if (buffer[i].Nume.Index != buffer[i - 1].Nume.Index + 1)
            ++backSteps;
    }
    EXPECT_EQ(backSteps, 1);
}

TEST(WaveUnitRings, ShowAfterAFailedReadStaysOpenAndTheWindowKeepsItsWaves)
{
    ParametorRig r({3});
    r.rig->emu.Unit(3).PressMany(unitemu::PressSpec {}, 5);
    auto buffer = std::make_unique<VMKWAVE[]>(30);
    // A marker wave with spindle 7. The emulated unit is number 3, so any overwriting by the
    // failed read would be visible.
    MakeWave(buffer[0], 7, 10);
    TCWaveR *d = TCWaveR::CreateForUnit(3, nullptr, buffer.get());
    d->show();
    RunJob(d->BitBtnClick(3));
    ASSERT_EQ(d->ListView_->topLevelItemCount(), 5);
    d->SetTicked(1, true);
    // Each request is lost from here on, after the list was read, so it is the Show transfer that
    // fails.
    r.rig->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.dropRequest.probability = 1.0; });
    RunJob(d->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(buffer[0].Nume.Spindle, 7);

    // The monitor's Receive: the dialog's Show replaces the window's waves.
    r.rig->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.dropRequest.probability = 0.0; });
    r.messages.Clear();
    // The old dialog must be gone before the window opens its own, which the timer below reaches
    // through CWaveR.
    delete d;
    TCWave *w = TCWave::CreateWithMode(nullptr, 0);
    w->show();
    // In this window index 3 is unit 3, unlike the dialogs' lists, where index 2 would be unit 3.
    w->SNo_->setCurrentIndex(3);
    w->ComboBoxChange(w->SNo_, true);
    ASSERT_TRUE(w->Button(4)->isEnabled());
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(CWaveR);
        RunJob(CWaveR->BitBtnClick(3));
        CWaveR->SetTicked(0, true);
        CWaveR->SetTicked(2, true);
        RunJob(CWaveR->BitBtnClick(1));
    });
    w->Button(4)->click();
    // Rows 0 and 2 were ticked, yet the waves land in slots 0 and 1: they are packed without gaps,
    // and slot 2 stays empty.
    EXPECT_EQ(w->Slots().Slot[0].Nume.Spindle, 3);
    EXPECT_EQ(w->Slots().Slot[1].Nume.Spindle, 3);
    EXPECT_EQ(w->Slots().Slot[2].Nume.Spindle, 0);
}

namespace {
// Cancels the job (as the progress window's Cancel does) once it has read the given entries.
void CancelAfter(TTransferJob *job, int entries)
{
    ASSERT_TRUE(job);
    // The job is also the context object, so the connection ends with it and the handler runs in
    // the thread the job belongs to. Further entries may be read before the cancel takes effect,
    // hence the lower bounds in the test below.
    QObject::connect(job, &TWorkerJob::ProgressChanged, job, [job, entries] {
        if (job->State().mainPosition >= entries)
            job->Cancel();
    });
}
}

TEST(WaveUnitRings, CancelKeepsWhatWasRead)
{
    ParametorRig r({3});
    unitemu::EmulatedUnit &unit = r.rig->emu.Unit(3);
    unit.PressMany(unitemu::PressSpec {}, 25);
    auto buffer = std::make_unique<VMKWAVE[]>(30);
    TCWaveR *d = TCWaveR::CreateForUnit(3, nullptr, buffer.get());
    d->show();
    QApplication::processEvents();
    RunJob(d->BitBtnClick(3));
    ASSERT_EQ(d->ListView_->topLevelItemCount(), 25);
    const QString firstIndex = d->ListView_->topLevelItem(0)->text(6);

    // The unit answers slowly, so the Cancel falls well inside each transfer.
    unit.EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 60; });
    // Receive cancelled after 3 entries: the list holds the entries read, from the ring's start.
    TTransferJob *listing = d->BitBtnClick(3);
    // Connected before RunJob starts to pump events, so no progress notification delivered there
    // is missed.
    CancelAfter(listing, 3);
    RunJob(listing);
    const int listed = d->ListView_->topLevelItemCount();
    EXPECT_GE(listed, 3);
    EXPECT_LT(listed, 25);
    EXPECT_EQ(d->ListView_->topLevelItem(0)->text(6), firstIndex);
    // A cancel is the user's own choice and raises no message, unlike the failed read with its
    // message 6.
    EXPECT_TRUE(r.messages.Shown().empty());

    // Show of every listed wave cancelled after 2: the waves read go to the window.
    d->BitBtnClick(0);
    QPointer<TCWaveR> alive(d);
    TTransferJob *show = d->BitBtnClick(1);
    CancelAfter(show, 2);
    RunJob(show);
    EXPECT_TRUE(!alive || !alive->isVisible()) << "Show closes the dialog with what was read";
    int shown = 0;
    // Counts the waves from the front of the buffer. The loop after the checks then demands empty
    // entries up to the end, so the waves read must lie together without a gap.
    while (shown < 30 && buffer[shown].Nume.Spindle == 3) {
        EXPECT_EQ(buffer[shown].SampleCount, 200) << shown;
        ++shown;
    }
    EXPECT_GE(shown, 2);
    EXPECT_LT(shown, listed);
    for (int i = shown; i < 30; ++i)
        EXPECT_EQ(buffer[i].Nume.Spindle, 0) << i;
    EXPECT_TRUE(r.messages.Shown().empty());
}

namespace {
// The newest wave of the unit's normal ring, read whole, at entry 0.
std::unique_ptr<VMKWAVE[]> FirstRingWave(ParametorRig &r, int unit)
{
    auto records = std::make_unique<VMKWAVE[]>(25);
    // A 1 asks for the entry at that position; all 25 positions of the ring are read.
    std::vector<uint8_t> selection(25, 1);
    TProgressCounter progress;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
    EXPECT_TRUE(r.rig->comms->ReceiveWaves(progress, unit, records.get(), 25, &selection, 0));
    int newest = 0;
    // After a wrap the newest wave can lie anywhere in the ring, so the highest index decides.
    // Entries with spindle 0 are unused and skipped. In an empty ring entry 0 stays as it is, and
    // the caller's checks fail.
    for (int i = 1; i < 25; ++i)
        if (records[i].Nume.Spindle != 0 && records[i].Nume.Index > records[newest].Nume.Index)
            newest = i;
    records[0] = records[newest];
    return records;
}
}

// Once the PC has written them, the emulated unit's pressings follow the sampling detail and take
// their judge box from the judge table's items; before, the pressing's own values hold.
TEST(WaveParametor, EmulatedPressingsFollowTheWrittenDetailAndJudgeItems)
{
    ParametorRig r({2, 6});
    unitemu::EmulatedUnit &unit = r.rig->emu.Unit(6);
    unitemu::PressSpec spec;
    spec.samples = 120;
    spec.samplingMs = 3;
    // Judge table 1, item 1 (P_LOAD) limits 3.00..12.50, item 4 (P_STRK) 1.00..40.00.
    unit.WriteWords('R', 34492 + 6 * 1 + 2, {0, 300, 0, 1250});
    // Each item takes six words, with the limits from the third word on. A limit is two words,
    // high word first, in hundredths: 0, 4000 stands for 40.00.
    unit.WriteWords('R', 34492 + 6 * 4 + 2, {0, 100, 0, 4000});
    unit.WriteWords('R', 47200, {1, 2, 4, 700});        // written by no PC: not followed
    unit.PressMany(spec, 1);
    auto w = FirstRingWave(r, 6);
    EXPECT_EQ(w[0].SampleCount, 120);
    EXPECT_EQ(w[0].SamplingInterval, 3);

    STWAVESETTING s;
    TWaveSettingFile::SetDefaults(s);
    TCWaveP *d = ParametorRig::Open(6, 0, &s);
    d->PageControl_->setCurrentIndex(WAVEP_PAGE_DETAIL);
    d->SNo_->setCurrentIndex(d->SNo_->findText(QStringLiteral("ALL")));
    d->Sta_->setCurrentIndex(d->Sta_->findText(QStringLiteral("2")));
    d->End_->setCurrentIndex(d->End_->findText(QStringLiteral("5")));
    d->Val_->setCurrentIndex(d->Val_->findText(QStringLiteral("2")));
    d->Cnt_->setCurrentIndex(d->Cnt_->findText(QStringLiteral("500")));
    ParametorRig::Run(d, 0);
    // Both units must have taken the broadcast before the next pressing; otherwise unit 6 could
    // still press with its old detail.
    for (int u : {2, 6})
        ASSERT_TRUE(PumpUntil([&] {
            return r.rig->emu.Unit(u).ReadWords('R', 47200, 4) == std::vector<uint16_t> {2, 5, 2, 500};
        }, 30000)) << u;
    d->PageControl_->setCurrentIndex(WAVEP_PAGE_JUDGE);
    d->JSNo_->setCurrentIndex(5);
    d->JLoa_->setCurrentIndex(d->JLoa_->findText(QStringLiteral("P_LOAD")));
    d->JStr_->setCurrentIndex(d->JStr_->findText(QStringLiteral("P_STRK")));
    ParametorRig::Run(d, 0);
    // One message 8 for the detail and one for the judge channels.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8, 8}));

    unit.PressMany(spec, 1);
    w = FirstRingWave(r, 6);
    ASSERT_EQ(w[0].Nume.Spindle, 6);
    // The same specification still asks for 120 samples at 3 ms; the written 500 and 2 now take
    // precedence.
    EXPECT_EQ(w[0].SampleCount, 500);
    EXPECT_EQ(w[0].SamplingInterval, 2);
    // These two header words repeat the start and end of the written detail, 2 and 5.
    EXPECT_EQ(w[0].HeadWord4, 2);
    EXPECT_EQ(w[0].HeadWord5, 5);
    EXPECT_FLOAT_EQ(w[0].BoxLoadLower, 3.0f);
    EXPECT_FLOAT_EQ(w[0].BoxLoadUpper, 12.5f);
    EXPECT_FLOAT_EQ(w[0].BoxStrokeLower, 1.0f);
    EXPECT_FLOAT_EQ(w[0].BoxStrokeUpper, 40.0f);
    // A pressing that names its own samples and box keeps them.
    spec.samplesGiven = true;
    spec.hasBox = true;
    // Only the upper load limit is changed, to a value the judge table does not hold: 99.0 against
    // 12.5. That tells the pressing's own box from the table's.
    spec.box[1] = 99.0;
    unit.PressMany(spec, 1);
    w = FirstRingWave(r, 6);
    EXPECT_EQ(w[0].SampleCount, 120);
    EXPECT_FLOAT_EQ(w[0].BoxLoadUpper, 99.0f);
}

// The proofreading windows offscreen against emulated units (in-process, on a loopback network of
// their own): what opening, the monitor, a unit change and closing send; Regist, Transmit and
// Receive with their messages; the backup views; and the controls under both authority levels.
#include "IniFile.h"
#include "ToolBackupView.h"
#include "ToolTable.h"
#include "ToolWindowRig.h"
#include "ToolsWindows.h"
#include "TransferRig.h"
#include "VMKMasterCToolC.h"
#include "VMKMasterCToolI.h"
#include "VMKMasterCToolN.h"
#include "WinComms.h"
#include "WindowRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstring>

using unitemu::UnitFaults;

namespace {
// Fixture shared by the tests. A test calls Start to build its units and point the global WinComms
// at them, opens a window, and calls its handlers directly instead of waiting for mouse or timer.
// It then compares the emulated unit's words, the frames sent and the message boxes recorded in
// boxes_. Jobs finish asynchronously, so a click that talks to a unit is followed by a Wait until
// RunningJob is null.
class ProofWindows : public ToolWindowRig {
protected:
    // Call this before creating a window, since the windows work through WinComms. The ASSERT
    // leaves this helper alone, not the calling test. With debugMenu false the Regist button is
    // hidden and the full scale field is disabled.
    void Start(const std::vector<int> &units, bool debugMenu = true)
    {
        rig_ = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(units));
        ASSERT_TRUE(rig_->started);
        WinComms = rig_->comms.get();
        TIniFile ini(FormsIni::Path());
        ini.WriteBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), debugMenu);
        ini.WriteBool(QStringLiteral("System"), QStringLiteral("OperationHistory"), true);
    }
    // The order matters: closing a window can still send to its unit, so the rig and WinComms have
    // to outlive the windows. WinComms is a borrowed pointer into rig_ and is cleared before the
    // rig is freed.
    void TearDown() override
    {
        for (QWidget *w : {static_cast<QWidget *>(CToolC.data()), static_cast<QWidget *>(CToolI.data()),
                           static_cast<QWidget *>(CToolN.data())})
            if (w) {
                w->close();
                // The QPointer copy in the lambda turns null if the window deletes itself during
                // the wait, where a plain pointer would dangle. A window that is merely hidden
                // also ends the wait, and the deletes below remove it.
                Wait([w = QPointer<QWidget>(w)] { return w.isNull() || !w->isVisible(); }, 20000);
            }
        // A window already gone gives a null pointer here, and deleting null does nothing.
        delete CToolC.data();
        delete CToolI.data();
        delete CToolN.data();
        // Objects handed to deleteLater are destroyed now, while the units they may refer to still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The tests install lambdas that capture their local file names by reference. Those locals
        // are gone once the test body has ended, so the seams must not keep the lambdas.
        ProofreadSeams::OpenDialog() = nullptr;
        ProofreadSeams::SaveDialog() = nullptr;
        ToolBackupView::SetImage(nullptr);
        ToolWindowRig::TearDown();
        WinComms = nullptr;
        rig_.reset();
    }
    unitemu::EmulatedUnit &Unit(int n) { return rig_->emu.Unit(n); }
    // The tool MCU window opened for a unit, its opening Receive finished.
    TCToolC *OpenMcu(int unit, int kind = 0, int tag = 0)
    {
        // The window is returned even when the wait runs out: the EXPECT records the failure and
        // the test goes on. A refused Receive also counts as finished as long as one of the two
        // fields Settled looks at has text.
        TCToolC *w = TCToolC::CreateForUnit(unit, nullptr, tag, kind);
        w->show();
        EXPECT_TRUE(Wait([&] { return Settled(w); }));
        return w;
    }
    // A null RunningJob alone is not enough, because it is also null before the opening Receive
    // has started. So text in the tool id or the zero field is required as well, except with no
    // unit selected or in a backup view (tag 1000), where no Receive is awaited.
    static bool Settled(TCToolC *w)
    {
        QApplication::processEvents();
        return w->RunningJob() == nullptr && (w->SNo_->currentIndex() < 0 || w->Tag() == 1000 || !w->Tid_->text().isEmpty() ||
                                              !w->Zea_->text().isEmpty());
    }
    // Gives the command letters sent to the tool in order, one for each 15-word write to C000410.
    // The letter is the high byte of the first word, so 0x4431 would add a D. Other frames are
    // skipped, and an empty string means the tool was sent no such command.
    std::string RelayCommands()
    {
        std::string out;
        for (const TSentFrame &f : SentFrames(rig_->emu))
            if (f.text == "W C000410 15")
                out += char(f.words[0] >> 8);
        return out;
    }
    std::unique_ptr<CollectionRig> rig_;
};
}

TEST_F(ProofWindows, McuWindowReceivesWatchesMovesTheRelayAndReleasesItOnClose)
{
    Start({3, 5});
    Unit(3).SetSensorCount(100);
    TCToolC *w = OpenMcu(3);
    // Holding a unit shows in two words: C000425 is 2 and D008616 is 1. Both go back to 0 when the
    // unit is released, which the unit change and the close below check.
    EXPECT_EQ(Unit(3).ReadWord('C', 425), 2);
    EXPECT_EQ(Unit(3).ReadWord('D', 8616), 1);
    EXPECT_EQ(w->Tid_->text(), QStringLiteral("T00001"));
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    EXPECT_EQ(w->Adf_->text(), QStringLiteral("2.000"));
    EXPECT_EQ(w->Dat_->date(), QDate(2025, 1, 1));
    EXPECT_EQ(w->Lcb_->text(), QStringLiteral("-0.5000"));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{8});
    EXPECT_FALSE(w->Regist_->isHidden());

    w->Monitor_.on->click();
    // The tick is called by hand so that the test does not depend on the timer's period.
    w->TimerTimer();
    ASSERT_TRUE(Wait([w] { return !w->Mo1_->text().isEmpty(); }));
    EXPECT_EQ(w->Mo1_->text(), QStringLiteral("100"));
    EXPECT_EQ(w->Mo2_->text(), QStringLiteral("1.049"));   // 2.000 / 2 + 100 / 2047 x 2.000 / 2
    EXPECT_EQ(w->Mo3_->text(), QStringLiteral("9.77"));    // 100 / 2047 x 200.00
    w->Monitor_.off->click();
    // A monitor reading may still be under way after the switch goes off, so it has to end before
    // the next button starts a job of its own.
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));

    // Auto zero takes the count shown as the unit's zero offset; CAL switches the tool.
    w->AutoZero_.on->click();
    ASSERT_TRUE(Wait([&] { return Unit(3).ReadWord('C', 466) == 100; }));
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    w->CalSwitch_.on->click();
    ASSERT_TRUE(Wait([&] { return Unit(3).McuCalOn(); }));
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));

    // The list starts at unit 1, so index 4 is unit 5. The change handler is then called directly.
    w->SNo_->setCurrentIndex(4);
    w->ComboBoxChange();
    ASSERT_TRUE(Wait([&] { return Unit(5).ReadWord('D', 8616) == 1; }));
    // Unit 3 is read without a further wait, so its release has to be complete by the time unit
    // 5's flag is set.
    EXPECT_EQ(Unit(3).ReadWord('C', 425), 0);
    EXPECT_EQ(Unit(3).ReadWord('D', 8616), 0);
    EXPECT_EQ(Unit(5).ReadWord('C', 425), 2);
    EXPECT_EQ(w->HeldUnit(), 5);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));

    // Closing: auto zero and CAL off, then the relay and the flag of the unit held.
    w->AutoZero_.Set(true);
    w->CalSwitch_.Set(true);
    Unit(5).SetMcuItem('A', "T00001");
    // The unit gets a nonzero zero setting first, so that the 0 read from C000466 after closing is
    // the work of the close.
    ASSERT_TRUE(rig_->comms->WriteZeroSetting(5, 33, 0));
    // The window deletes itself after closing, and the pointer turning null is the sign that the
    // release is finished. The unit's words are read after that.
    QPointer<TCToolC> gone(w);
    w->close();
    ASSERT_TRUE(Wait([&] { return gone.isNull(); }));
    EXPECT_EQ(Unit(5).ReadWord('C', 466), 0);
    EXPECT_EQ(Unit(5).ReadWord('C', 425), 0);
    EXPECT_EQ(Unit(5).ReadWord('D', 8616), 0);
    // The default passed is true, so the check holds only if closing really wrote false to the ini
    // file.
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadBool(QStringLiteral("CToolC"), QStringLiteral("Debug"), true), false);
}

TEST_F(ProofWindows, RegistNeedsPermissionRefusesACoefficientThatDoesNotFitAndCommitsOtherwise)
{
    Start({3});
    TCToolC *w = OpenMcu(3);
    // The opening Receive has left its own box and frames behind. Both records are emptied so that
    // what follows counts the Regist clicks alone.
    boxes_.shown.clear();
    rig_->emu.ClearFrameLog();
    w->BitBtnClick(5);   // not permitted: nothing
    EXPECT_EQ(w->RunningJob(), nullptr);
    EXPECT_TRUE(boxes_.shown.empty());

    w->Pw_->setChecked(true);
    // Six decimals do not fit the coefficient, and the click ends in one box, numbered -1, that
    // begins with the field's name. No job is started.
    w->Lca_->setText(QStringLiteral("0.123456"));
    w->BitBtnClick(5);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].number, -1);
    EXPECT_TRUE(boxes_.shown[0].text.startsWith(QStringLiteral("Lca")));
    EXPECT_EQ(w->RunningJob(), nullptr);

    w->Lca_->setText(QStringLiteral("0.25"));
    w->Tid_->setText(QStringLiteral("T00077"));
    boxes_.shown.clear();
    w->BitBtnClick(5);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{8});
    EXPECT_EQ(Unit(3).McuItem('A'), "T00077");
    EXPECT_EQ(Unit(3).McuItem('N'), "200025");
    // The D commands carry the data, and a single E ends the sequence. The E has to come last,
    // because it is the step that makes the tool keep the new items.
    EXPECT_EQ(RelayCommands(), "DDDDDDDDDDDDDDDDE");
    ASSERT_EQ(HistoryLines().size(), 1);

    // The unit refuses the count's copy: an error box, no outcome message, no history line.
    Unit(3).EditFaults([](UnitFaults &f) { f.nakRanges.push_back({'R', 47236, 47237}); });
    boxes_.shown.clear();
    w->BitBtnClick(5);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].number, -1);
    EXPECT_EQ(HistoryLines().size(), 1);

    // A refused item: message 6, nothing committed.
    Unit(3).SetFaults({});
    Unit(3).EditFaults([](UnitFaults &f) { f.mcuRefuse = 'C'; });
    w->Tid_->setText(QStringLiteral("T00099"));
    boxes_.shown.clear();
    w->BitBtnClick(5);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{6});
    // T00099 was on the screen, yet the tool still holds T00077: items sent before the refusal
    // take no effect without the commit.
    EXPECT_EQ(Unit(3).McuItem('A'), "T00077");
}

TEST_F(ProofWindows, TransmitAsksWithNoAsDefaultAndWithoutPermissionWritesOnlyTheUnitValues)
{
    Start({3}, false);
    TCToolC *w = OpenMcu(3);
    EXPECT_TRUE(w->Regist_->isHidden());
    EXPECT_FALSE(w->Fsc_->isEnabled());
    boxes_.shown.clear();
    // The box is answered with No, and the click must end there without a job.
    boxes_.answerYes = false;
    w->BitBtnClick(2);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].number, 2);
    EXPECT_EQ(boxes_.shown[0].flags & MessageBoxFlags::DefaultMask, MessageBoxFlags::DefaultButton2);
    EXPECT_EQ(w->RunningJob(), nullptr);

    boxes_.answerYes = true;
    boxes_.shown.clear();
    w->Gain_->setText(QStringLiteral("105.5"));
    w->GainSwitch_.Set(true);
    w->Offset_->setText(QStringLiteral("-1.25"));
    w->Zea_->setText(QStringLiteral("8"));
    rig_->emu.ClearFrameLog();
    w->BitBtnClick(2);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{2, 8, 138}));
    // Without permission the tool's own memory is left alone, so no relay command may appear. The
    // values go to the unit's R words instead.
    EXPECT_EQ(RelayCommands(), "");
    // The gain is stored in tenths and the offset in hundredths: 105.5 becomes 1055 and -1.25
    // becomes -125. ReadWord returns the word unsigned, so the offset has to be cast to int16_t
    // before its sign can be compared.
    EXPECT_EQ(Unit(3).ReadWord('R', 210), 1055);
    EXPECT_EQ(Unit(3).ReadWord('R', 248), 1);
    EXPECT_EQ(int16_t(Unit(3).ReadWord('R', 264)), -125);
    EXPECT_EQ(Unit(3).ReadWord('R', 206), 8);
    EXPECT_EQ(HistoryLines().size(), 1);

    // A decimal field that is no number stops it before anything is sent.
    w->Tmd_->setText(QString());
    boxes_.shown.clear();
    rig_->emu.ClearFrameLog();
    w->BitBtnClick(2);
    // The question comes first and the field check follows the Yes, which makes two boxes. The
    // second one names the field.
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_TRUE(boxes_.shown[1].text.startsWith(QStringLiteral("Tmd")));
    EXPECT_TRUE(SentFrames(rig_->emu).empty());
}

TEST_F(ProofWindows, ReceiveShowsTheItemsReadAndWarnsOfTheOnesThatWereNot)
{
    Start({3});
    // One refused item does not fail the Receive: the others are shown, the refused date falls
    // back to the empty date, and message 78 takes the place of message 8.
    Unit(3).EditFaults([](UnitFaults &f) { f.mcuRefuse = 'F'; });
    TCToolC *w = OpenMcu(3);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{78});
    EXPECT_EQ(w->Tid_->text(), QStringLiteral("T00001"));
    EXPECT_EQ(w->Dat_->date(), QDate(2000, 1, 1));   // the empty date

    // A tool that answers nothing: the A/D count fails and so does the Receive.
    Unit(3).EditFaults([](UnitFaults &f) { f.mcuRefuse = '*'; });
    boxes_.shown.clear();
    // Button 3 is Receive. When it fails as a whole the fields are not touched, so the id from the
    // first Receive stays.
    w->BitBtnClick(3);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{6});
    EXPECT_EQ(w->Tid_->text(), QStringLiteral("T00001")) << "the screen stays";
}

TEST_F(ProofWindows, McuWindowKeypadRangesFilesAndRelayCounters)
{
    Start({3});
    TCToolC *w = OpenMcu(3);
    // The offset's range follows the tool's torque input limit (R000250) read by Receive.
    const double limit = w->TorqueInputMax();
    EXPECT_GT(limit, 0.0);
    struct Range {
        QLineEdit *edit;
        double min, max;
        int decimals;
    };
    // The offset may be at most 5 percent of the torque input limit either way: a limit of 300
    // would give -15.00 to 15.00. The remaining ranges are fixed.
    for (const Range &r : {Range{w->Fsc_, 0, 9999.99, 2}, Range{w->Adf_, 0, 2.5, 3}, Range{w->Tco_, 0, 300, 2},
                           Range{w->Ton_, 0, 9999999, 0}, Range{w->Tmd_, 0, 999.999, 3}, Range{w->Zea_, 0, 100, 0},
                           Range{w->Gain_, 90, 110, 1}, Range{w->Offset_, -limit * 0.05, limit * 0.05, 2}}) {
        const STKEYRANGE k = w->KeyRange(r.edit);
        EXPECT_DOUBLE_EQ(k.Min, r.min) << qPrintable(r.edit->objectName());
        EXPECT_DOUBLE_EQ(k.Max, r.max) << qPrintable(r.edit->objectName());
        EXPECT_EQ(k.decimals, r.decimals) << qPrintable(r.edit->objectName());
    }
    keypadAnswer_ = QStringLiteral("150.25");
    w->EditClick(w->Fsc_);
    EXPECT_EQ(w->Fsc_->text(), QStringLiteral("150.25"));
    EXPECT_STREQ(ranges_.back().title, "Full scale");

    // Save writes the 140 bytes; a file of 139 gives message 9 and leaves the screen.
    QDir().mkpath(folder_.File(QStringLiteral("Tool")));
    const QString dtm = folder_.File(QStringLiteral("Tool/a.dtm"));
    ProofreadSeams::SaveDialog() = [&](QWidget *, const QString &, const QString &, const QString &) { return dtm; };
    ProofreadSeams::OpenDialog() = [&](QWidget *, const QString &, const QString &, const QString &) { return dtm; };
    w->BitBtnClick(1);
    ASSERT_EQ(ReadBytes(dtm).size(), 140);
    // The full scale is changed after saving, so that the return of 150.25 can only come from the
    // file.
    w->Fsc_->setText(QStringLiteral("1.00"));
    w->BitBtnClick(0);
    EXPECT_EQ(w->Fsc_->text(), QStringLiteral("150.25"));
    ASSERT_TRUE(WriteBytes(dtm, ReadBytes(dtm).left(139)));
    boxes_.shown.clear();
    w->Fsc_->setText(QStringLiteral("1.00"));
    w->BitBtnClick(0);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{9});
    EXPECT_EQ(w->Fsc_->text(), QStringLiteral("1.00"));

    // A tool table's values; a cancelled pick changes nothing.
    ASSERT_TRUE(WriteBytes(folder_.File(QStringLiteral("ToolTable/M1.mot")), "enc_base_reso      , 2048\r\n"));
    ASSERT_TRUE(WriteBytes(folder_.File(QStringLiteral("ToolTable/TYPE-Q.tlst")),
                           "Motor_type_file    , M1.mot\r\nTool_type_name     , TYPE-Q\r\nFull_scale         , 250\r\n"
                           "Full_scale_out     , 2.00\r\nCAL_voltage        , 1.25\r\nTrqCoef            , 95.5\r\n"
                           "TrqInpMax          , 300\r\n"));
    ToolTableDialogSeam() = [&](const QString &) { return QString(); };
    w->BitBtnClick(6);
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    ToolTableDialogSeam() = [&](const QString &) { return folder_.File(QStringLiteral("ToolTable/TYPE-Q.tlst")); };
    w->BitBtnClick(6);
    // TearDown above does not reset this seam, and the lambda refers to the fixture's folder_, so
    // it is dropped here.
    ToolTableDialogSeam() = nullptr;
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TYPE-Q"));
    EXPECT_EQ(w->Fsc_->text(), QStringLiteral("250.00"));
    // The table's value appears with two decimals, whereas Receive shows the same field with
    // three.
    EXPECT_EQ(w->Adf_->text(), QStringLiteral("2.00"));
    EXPECT_EQ(w->Cal_->text(), QStringLiteral("1.25"));
    EXPECT_EQ(w->Tco_->text(), QStringLiteral("95.50"));
    EXPECT_DOUBLE_EQ(w->TorqueInputMax(), 300.0);

    // The relay counters: shown while Watch is down, cleared by Clear.
    w->Watch_->setChecked(true);
    w->ErrTimerTimer();
    EXPECT_TRUE(w->ErrTimer_->isActive());
    // The panel is compared with the live counter, which works because no job is running that
    // could count further between the tick and this read.
    EXPECT_EQ(w->StatusPanels_[0]->text(), QStringLiteral("WriteCnt:%1").arg(WinComms->ToolLinkCounters_[0].load()));
    EXPECT_NE(w->StatusPanels_[0]->text(), QStringLiteral("WriteCnt:0"));
    EXPECT_EQ(w->StatusPanels_[5]->text(), QStringLiteral("MCUErr:0"));
    w->BitBtnClick(8);
    w->ErrTimerTimer();
    EXPECT_EQ(w->StatusPanels_[0]->text(), QStringLiteral("WriteCnt:0"));
    // Releasing Watch stops the timer and empties the panels, so old figures do not stay on the
    // screen.
    w->Watch_->setChecked(false);
    EXPECT_FALSE(w->ErrTimer_->isActive());
    EXPECT_TRUE(w->StatusPanels_[0]->text().isEmpty());
}

TEST_F(ProofWindows, KindThreeHidesTheCountAndVoltageAndWatchesTheUnitsTorque)
{
    Start({3});
    TCToolC *w = OpenMcu(3, 3);
    EXPECT_TRUE(w->Mo1_->isHidden());
    EXPECT_TRUE(w->ZeroGroup_->isHidden());
    EXPECT_TRUE(w->CalGroup_->isHidden());
    Unit(3).SetSensorCount(1024);
    // The same torque is read directly through comms as the reference. The sensor count stays at
    // 1024, so both readings agree, and the check for nonzero keeps the comparison from passing on
    // 0.00.
    STTOOLPROOFREAD load{};
    ASSERT_TRUE(rig_->comms->TransferToolMcuData(3, &load, 3, false));
    ASSERT_NE(load.TorqueMonitor, 0.0f);
    // The gain is not transmitted. The monitor applies what the screen shows, 110 percent, as a
    // factor of 1.1 to the unit's torque.
    w->Gain_->setText(QStringLiteral("110"));
    w->GainSwitch_.Set(true);
    rig_->emu.ClearFrameLog();
    w->Monitor_.on->click();
    w->TimerTimer();
    ASSERT_TRUE(Wait([w] { return !w->Mo3_->text().isEmpty() && w->RunningJob() == nullptr; }));
    EXPECT_EQ(w->Mo3_->text(), QString::number(double(load.TorqueMonitor) * 1.1, 'f', 2));
    EXPECT_TRUE(RelayCommands().empty()) << "a tool without A/D count is not asked for one";
    w->Monitor_.off->click();
}

TEST_F(ProofWindows, BackupViewsShowTheImageAndSendNothing)
{
    Start({3});
    STTOOLDATA tool = SampleToolRecord();
    // The record holds scaled integers: 1080 is shown as 108.0 and the full scale output 115 as
    // 1.15.
    tool.Override_rate = 1080;
    tool.ZERO_alowance = 4;
    tool.CAL_alowance = 6;
    tool.Full_scale_out = 115;
    STTOOLDATA unitForm = tool;
    // The image holds the record in the unit's form, so it is converted in place before being
    // copied. The first 280 bytes fill words 200 to 339.
    ASSERT_TRUE(TWinComms::ConvertToolRecord(&unitForm, &unitForm, TOOL_GROUP_ALL, 1));
    auto image = std::make_shared<STBACKUPIMAGE>();
    std::memcpy(image->Words + 200, &unitForm, 280);
    ToolBackupView::SetImage(image);
    // The log is emptied before the first view opens, so the check at the end covers both windows.
    rig_->emu.ClearFrameLog();

    TCToolC *c = OpenMcu(3, 0, 1000);
    // Settled accepts a backup view at once, so the fields need a wait of their own.
    ASSERT_TRUE(Wait([c] { return !c->Zea_->text().isEmpty(); }));
    EXPECT_TRUE(c->windowTitle().endsWith(QStringLiteral(" (Backup view)")));
    EXPECT_EQ(c->Gain_->text(), QStringLiteral("108.0"));
    EXPECT_EQ(c->Zea_->text(), QStringLiteral("4"));
    EXPECT_TRUE(c->GainSwitch_.IsOn());
    EXPECT_FALSE(c->BitBtnTransmit_->isEnabled());
    c->close();
    ASSERT_TRUE(Wait([] { return CToolC.isNull(); }));

    TCToolI *i = TCToolI::CreateForUnit(3, nullptr, 1000);
    i->show();
    ASSERT_TRUE(Wait([i] { return i->IdleDone(); }));
    EXPECT_EQ(i->Fso_->text(), QStringLiteral("1.15"));
    EXPECT_EQ(i->Ove_->text(), QStringLiteral("108.0"));
    EXPECT_TRUE(i->Override_.IsOn());
    // Pending events get a last chance to run, so a send that was merely queued would still show
    // up in the log.
    QApplication::processEvents();
    EXPECT_TRUE(SentFrames(rig_->emu).empty());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ProofWindows, ProofreadWindowOfAToolWithoutMicrocontroller)
{
    Start({2});
    TCToolI *w = TCToolI::CreateForUnit(2, nullptr, 0);
    w->show();
    ASSERT_TRUE(Wait([w] { return w->IdleDone() && w->RunningJob() == nullptr && !w->Fsc_->text().isEmpty(); }));
    // In C000467 the value 1 switches auto zero on and 2 switches it off.
    EXPECT_EQ(Unit(2).ReadWord('C', 467), 2) << "auto zero off at the start";
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{8});
    const uint16_t fullScaleOutput = Unit(2).ReadWord('R', 211);

    // CanTransmit: with permission the three values, without it both allowances.
    boxes_.shown.clear();
    w->Pw_->setChecked(true);
    // An empty output field is refused with message 12 before the question is asked, so message 2
    // does not appear.
    w->Fso_->clear();
    w->BitBtnClick(2);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{12});
    w->Pw_->setChecked(false);
    w->Cal_->setText(QStringLiteral("0"));
    boxes_.shown.clear();
    w->BitBtnClick(2);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{12});

    // Without permission: the unit keeps its full scale, output and CAL voltage.
    w->Fso_->setText(QStringLiteral("1.15"));
    w->Zer_->setText(QStringLiteral("3"));
    w->Cal_->setText(QStringLiteral("7"));
    w->Ove_->setText(QStringLiteral("99.95"));
    boxes_.shown.clear();
    w->BitBtnClick(2);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{2, 8, 138}));
    // The screen says 1.15, but without permission this word must keep the value read before the
    // edits.
    EXPECT_EQ(Unit(2).ReadWord('R', 211), fullScaleOutput);
    EXPECT_EQ(Unit(2).ReadWord('R', 205), 7);
    // The override is cut to tenths, not rounded: 99.95 gives 999 and not 1000.
    EXPECT_EQ(Unit(2).ReadWord('R', 210), 999);

    // The monitor: override 110 shows a torque of 10.00 as 11.00.
    STTOOLPROOFREAD p{};
    ASSERT_TRUE(rig_->comms->TransferToolMcuData(2, &p, 0, false));
    w->Ove_->setText(QStringLiteral("110"));
    w->Override_.Set(true);
    w->Monitor_.on->click();
    w->TimerTimer();
    ASSERT_TRUE(Wait([w] { return !w->Trq_->text().isEmpty() && w->RunningJob() == nullptr; }));
    EXPECT_EQ(w->Trq_->text(), QString::number(double(p.TorqueMonitor) * 1.1, 'f', 2));
    w->Monitor_.off->click();

    // Files: 23 bytes give message 9 and leave the screen; Save writes 24.
    const QString dti = folder_.File(QStringLiteral("Tool/a.dti"));
    ProofreadSeams::SaveDialog() = [&](QWidget *, const QString &, const QString &, const QString &) { return dti; };
    ProofreadSeams::OpenDialog() = [&](QWidget *, const QString &, const QString &, const QString &) { return dti; };
    QDir().mkpath(folder_.File(QStringLiteral("Tool")));
    w->BitBtnClick(1);
    EXPECT_EQ(ReadBytes(dti).size(), 24);
    ASSERT_TRUE(WriteBytes(dti, ReadBytes(dti).left(23)));
    boxes_.shown.clear();
    // The edited value differs from the one saved, so it would be overwritten if the short file
    // were loaded after all.
    w->Ove_->setText(QStringLiteral("95.0"));
    w->BitBtnClick(0);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{9});
    EXPECT_EQ(w->Ove_->text(), QStringLiteral("95.0"));

    // Auto zero ON writes 1 to C000467, CAL ON runs command 10.
    rig_->emu.ClearFrameLog();
    w->AutoZero_.on->click();
    ASSERT_TRUE(Wait([&] { return Unit(2).ReadWord('C', 467) == 1 && w->RunningJob() == nullptr; }));
    w->CalSwitch_.on->click();
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    const auto sent = SentFrames(rig_->emu);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().text, "W C000324 1");
    EXPECT_EQ(sent.back().words, std::vector<uint16_t>{10});

    // Closing with auto zero and CAL on switches both off.
    rig_->emu.ClearFrameLog();
    w->close();
    ASSERT_TRUE(Wait([] { return CToolI.isNull(); }));
    EXPECT_EQ(Unit(2).ReadWord('C', 467), 2);
    // Closing sends several frames, so the CAL off command, 11, is looked for among all of them
    // without relying on its place.
    bool calOff = false;
    for (const TSentFrame &f : SentFrames(rig_->emu))
        calOff = calOff || (f.text == "W C000324 1" && f.words == std::vector<uint16_t>{11});
    EXPECT_TRUE(calOff);
}

TEST_F(ProofWindows, CurrentToolIsEmptyUntilReceiveAndTransmitsTheOverride)
{
    Start({4});
    // This window sends nothing on opening, and its buttons are numbered differently: 0 is
    // Transmit and 1 is Receive.
    TCToolN *w = TCToolN::CreateForUnit(4, nullptr);
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->Ove_->text().isEmpty());
    EXPECT_EQ(w->RunningJob(), nullptr);
    w->BitBtnClick(1);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{8});
    EXPECT_FALSE(w->Ove_->text().isEmpty());

    boxes_.shown.clear();
    w->Ove_->setText(QStringLiteral("102.5"));
    w->Override_.Set(true);
    w->BitBtnClick(0);
    ASSERT_TRUE(Wait([w] { return w->RunningJob() == nullptr; }));
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{2, 8}));
    EXPECT_EQ(boxes_.shown[0].flags & MessageBoxFlags::DefaultMask, 0) << "Yes is the default";
    EXPECT_EQ(Unit(4).ReadWord('R', 210), 1025);
    EXPECT_EQ(Unit(4).ReadWord('R', 248), 1);

    // The monitor: the unit's torque times the override while it is on.
    Unit(4).SetSensorCount(512);
    STTOOLPROOFREAD load{};
    ASSERT_TRUE(rig_->comms->TransferToolMcuData(4, &load, 3, false));
    w->Monitor_.on->click();
    w->TimerTimer();
    ASSERT_TRUE(Wait([w] { return !w->Trq_->text().isEmpty() && w->RunningJob() == nullptr; }));
    // The override of 102.5 percent is applied as the factor 1.025.
    EXPECT_EQ(w->Trq_->text(), QString::number(double(load.TorqueMonitor) * 1.025, 'f', 2));
    w->Monitor_.off->click();
    EXPECT_FALSE(w->Timer_->isActive());
}

TEST_F(ProofWindows, UnitChangingControlsFollowTheAuthorityLevel)
{
    Start({3});
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        // The level is set before the windows are created, and each window must be gone before the
        // next pass opens it again under the other level.
        SystemData->UserLevel_ = level;
        const bool all = level == LEVEL_ALL_OPERATIONS;
        TCToolC *c = OpenMcu(3);
        EXPECT_EQ(c->BitBtnTransmit_->isHidden(), !all);
        EXPECT_EQ(c->Regist_->isHidden(), !all);
        EXPECT_EQ(c->AutoZero_.on->isHidden(), !all);
        c->close();
        ASSERT_TRUE(Wait([] { return CToolC.isNull(); }));
        // Unit 0 stands for no unit, which leaves the list without a selection.
        TCToolI *i = TCToolI::CreateForUnit(0, nullptr, 0);
        i->show();
        EXPECT_EQ(i->BitBtnTransmit_->isHidden(), !all);
        EXPECT_EQ(i->SNo_->currentIndex(), -1);
        i->close();
        ASSERT_TRUE(Wait([] { return CToolI.isNull(); }));
        TCToolN *n = TCToolN::CreateForUnit(3, nullptr);
        n->show();
        EXPECT_EQ(n->BitBtnTransmit_->isHidden(), !all);
        n->close();
        ASSERT_TRUE(Wait([] { return CToolN.isNull(); }));
    }
}

// Every caption, unit and panel of the three windows shows its whole text (all controls shown:
// "All operations", the debug menu and the relay counters with their figures).
TEST_F(ProofWindows, EveryTextIsShownWhole)
{
    Start({3});
    TIniFile(FormsIni::Path()).WriteBool(QStringLiteral("CToolC"), QStringLiteral("Debug"), true);
    // A large negative count gives the monitor fields long texts with a sign, which makes the
    // width check harder to pass.
    Unit(3).SetSensorCount(-2000);
    TCToolC *c = OpenMcu(3);
    c->Monitor_.on->click();
    c->TimerTimer();
    ASSERT_TRUE(Wait([c] { return !c->Mo1_->text().isEmpty() && c->RunningJob() == nullptr; }));
    c->Monitor_.off->click();
    c->Watch_->setChecked(true);
    c->ErrTimerTimer();
    TCToolI *i = TCToolI::CreateForUnit(3, nullptr, 0);
    i->show();
    TCToolN *n = TCToolN::CreateForUnit(3, nullptr);
    n->show();
    QApplication::processEvents();
    for (QWidget *w : {static_cast<QWidget *>(c), static_cast<QWidget *>(i), static_cast<QWidget *>(n)}) {
        int shown = 0;
        for (QLabel *l : w->findChildren<QLabel *>()) {
            // Visibility is asked relative to the window, so a label hidden by its group is
            // skipped even though it has text.
            if (l->text().isEmpty() || !l->isVisibleTo(w))
                continue;
            ++shown;
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
                << qPrintable(w->objectName()) << "." << qPrintable(l->objectName()) << " \"" << qPrintable(l->text())
                << "\"";
        }
        // Without this minimum the test would pass for a window in which no label was measured.
        EXPECT_GE(shown, 3) << qPrintable(w->objectName());
    }
}

TEST_F(ProofWindows, TheToolWindowOpensTheWindowOfItsToolKind)
{
    struct Case {
        int kind;
        const char *objectName;
    };
    for (const Case &c : {Case{0, "CToolC"}, Case{4, "CToolC"}, Case{1, "CToolI"}, Case{5, "CToolN"}, Case{7, ""}}) {
        QWidget *w = ProofreadWindowFor(c.kind, 0, nullptr, 0);
        // Kind 7 has no window. The null pointer is turned into an empty name for the comparison,
        // and the delete below accepts it.
        EXPECT_EQ(w ? w->objectName() : QString(), QLatin1String(c.objectName)) << c.kind;
        delete w;
    }
}

TEST_F(ProofWindows, TheBackupWindowOpensTheToolViewThroughTheSeam)
{
    TWindowRegistry registry;
    // The opener is removed first, so that its presence afterwards proves that
    // RegisterToolsWindows installed it.
    ToolBackupView::OpenerSeam() = nullptr;
    EXPECT_FALSE(ToolBackupView::Available());
    RegisterToolsWindows(registry);
    ASSERT_TRUE(ToolBackupView::Available());
    STTOOLDATA tool = SampleToolRecord("BACKUP-A");
    tool.TDKind = 0;
    STTOOLDATA unitForm = tool;
    ASSERT_TRUE(TWinComms::ConvertToolRecord(&unitForm, &unitForm, TOOL_GROUP_ALL, 1));
    auto image = std::make_unique<STBACKUPIMAGE>();
    std::memcpy(image->Words + 200, &unitForm, 280);
    // The record lies in two pieces in the image: bytes 0 to 279 from word 200, and the last 40
    // bytes in words 660 to 679.
    std::memcpy(image->Words + 660, reinterpret_cast<const uint8_t *>(&unitForm) + 280, 40);

    QWidget *w = ToolBackupView::Open(nullptr, *image);
    auto *view = qobject_cast<TCTool *>(w);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Tag(), 1000);
    EXPECT_TRUE(view->windowTitle().endsWith(QStringLiteral(" (Backup view)")));
    EXPECT_EQ(ToolName(view->Record().Tool_type_name), QStringLiteral("BACKUP-A"));
    ASSERT_NE(ToolBackupView::Image(), nullptr);
    EXPECT_EQ(ToolBackupView::Image()->Words[200], image->Words[200]);
    // The proofread window of that view is a backup view too.
    QWidget *proof = ToolWindowSeams::ProofreadFactory()(0, 3, view, view->Tag());
    auto *c = qobject_cast<TCToolC *>(proof);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Tag(), 1000);
    delete c;
    // The opener is removed again so that later tests do not find it installed.
    ToolBackupView::OpenerSeam() = nullptr;
}

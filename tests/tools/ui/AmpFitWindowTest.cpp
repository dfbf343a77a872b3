// The amplifier calibration, its presets and the quadratic function window offscreen against
// emulated units (in-process, on a loopback network of their own): what showing, loading, a
// value change, Write, Receive, the monitor and closing send; the messages of dead units; and
// the fit window's calculation, files, Receive and Transmit.
#include "FormsIni.h"
#include "IniFile.h"
#include "ToolMcuCom.h"
#include "ToolProofUi.h"
#include "ToolWindowRig.h"
#include "TransferRig.h"
#include "VMKMasterCMainC.h"
#include "VMKMasterCMainC2.h"
#include "VMKMasterCQuad.h"
#include "WinComms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>

using unitemu::UnitFaults;

namespace {
// Joins the window rig to a network of emulated units. Start has to run before a window opens,
// because it sets the global WinComms and the history setting. The tests drive the windows by
// calling their handlers, wait until they are idle, and then judge by the frames the units
// received, the boxes shown and the stored settings. Window indexes count from 0 and unit numbers
// from 1.
class AmpFitWindows : public ToolWindowRig {
protected:
    void Start(const std::vector<int> &units)
    {
        rig_ = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(units));
        ASSERT_TRUE(rig_->started);
        // A borrowed pointer: the rig owns the object, so TearDown clears the global before it
        // resets the rig.
        WinComms = rig_->comms.get();
        TIniFile ini(FormsIni::Path());
        // Switched on here so that the tests can read operations back through HistoryLines.
        ini.WriteBool(QStringLiteral("System"), QStringLiteral("OperationHistory"), true);
    }
    // The order matters: closing a window may still send a release to its unit, so the windows are
    // closed and deleted while WinComms and the emulated network exist.
    void TearDown() override
    {
        for (QWidget *w : {static_cast<QWidget *>(CMainC2.data()), static_cast<QWidget *>(CMainC.data()),
                           static_cast<QWidget *>(CQuad.data())})
            if (w) {
                w->close();
                // A window may delete itself or only hide on closing, so either one ends the wait.
                Wait([w = QPointer<QWidget>(w)] { return w.isNull() || !w->isVisible(); }, 20000);
            }
        delete CMainC2.data();
        delete CMainC.data();
        delete CQuad.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProofreadSeams::OpenDialog() = nullptr;
        ProofreadSeams::SaveDialog() = nullptr;
        ToolWindowRig::TearDown();
        WinComms = nullptr;
        rig_.reset();
    }
    // A unit that hears nothing, its line giving up soon.
    void Dead(int unit)
    {
        rig_->emu.Unit(unit).EditFaults([](UnitFaults &f) { f.offline = true; });
        rig_->SetLineTimeout(0, 40);
    }
    // Returns after the first load has ended, whether it succeeded or not. EXPECT is used because
    // ASSERT cannot leave a function that returns a value.
    TCMainC *OpenAmp()
    {
        auto *w = new TCMainC(nullptr);
        w->show();
        EXPECT_TRUE(Idle(w));
        return w;
    }
    static bool Idle(TCMainC *w) { return Wait([w] { return !w->Busy(); }); }
    // Lists the items in the order they were asked for. A request is a two-word write to the
    // mailbox: a first word of 1 marks a read and the second word is the item number.
    std::vector<int> MailboxItemsRead(int unit)
    {
        std::vector<int> items;
        for (const TSentFrame &f : SentFrames(rig_->emu, unit))
            if (f.text == "W C000214 2" && f.words[0] == 1)
                items.push_back(f.words[1]);
        return items;
    }
    std::vector<TSentFrame> Frames(int unit, const std::string &prefix)
    {
        std::vector<TSentFrame> out;
        // Matches only at the start of the text, so one address is found whatever word count
        // follows it.
        for (const TSentFrame &f : SentFrames(rig_->emu, unit))
            if (f.text.rfind(prefix, 0) == 0)
                out.push_back(f);
        return out;
    }
    int Count(int number) const { return int(std::count(boxes_.Numbers().begin(), boxes_.Numbers().end(), number)); }
    // Created by Start and not by the constructor, because each test chooses its own units.
    std::unique_ptr<CollectionRig> rig_;
};

// 16.16 words of a value.
std::vector<uint16_t> Q16Words(double v)
{
    // High word first. 12.75 x 65536 = 835584 = 0x000CC000, which gives the words 12 and 49152.
    // The step through int32_t keeps negative values in two's complement.
    const auto q = uint32_t(int32_t(v * 65536.0));
    return {uint16_t(q >> 16), uint16_t(q & 0xFFFF)};
}
}

// One window goes through its whole life here. The frame log is cleared before each step so that
// the counts cover that step only, and each step waits for Idle first so that no late frame falls
// into the next count.
TEST_F(AmpFitWindows, ShowingLoadsTheSetReleasesZeroAndWritesEveryChangeThrough)
{
    Start({1});
    TCMainC *w = OpenAmp();
    EXPECT_EQ(w->LoadedUnit(), 1);
    EXPECT_EQ(w->MinimumRange(), 10.0);
    // Capacity index i uses items 5 + 2i and 6 + 2i, followed by item 4. Index 0 gives 5, 6, 4 and
    // index 2 further down gives 9, 10, 4.
    EXPECT_EQ(MailboxItemsRead(1), (std::vector<int>{5, 6, 4}));
    const auto zero = Frames(1, "W D000006");
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero[0].words, std::vector<uint16_t>{3});
    // The loaded set is in effect at once: all four entries, then 1..4 committed.
    EXPECT_EQ(Frames(1, "W C000404").size(), 4u);
    EXPECT_TRUE(boxes_.shown.empty());

    // Another capacity: the loaded unit released (command 14), items 9, 10 and 4 read.
    rig_->emu.ClearFrameLog();
    w->Cur_->setCurrentIndex(2);
    // The handler is called directly after the index is set, as the test drives the window without
    // a user.
    w->ComboBoxChange(false);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(MailboxItemsRead(1), (std::vector<int>{9, 10, 4}));
    EXPECT_FALSE(Frames(1, "W C000324").empty());
    EXPECT_TRUE(Frames(1, "R R000024").empty()) << "the same unit: its minimum range is known";

    // One gain step on the DC current channel: one 25-word write ending in channel 3.
    rig_->emu.ClearFrameLog();
    QSpinBox *gain = w->UpDown_[AMP_DC_CURRENT][AMP_GAIN];
    gain->setValue(gain->value() + 1);
    ASSERT_TRUE(Idle(w));
    const auto live = Frames(1, "W C000380");
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].text, "W C000380 25");
    EXPECT_EQ(live[0].words.back(), 3);
    // The 25 words are six for each of four channels plus the channel number. The DC current
    // channel is the third, so its words start at 12, and its gain is the high byte of the fourth,
    // word 15.
    EXPECT_EQ(live[0].words[15] >> 8, gain->value());
    EXPECT_EQ(w->Panel_[AMP_DC_CURRENT][AMP_GAIN]->text(), QString::number(gain->value()));

    // A held arrow key: the sends never pile up, and the last position is what the amplifier has.
    rig_->emu.ClearFrameLog();
    // No events run inside this loop, so all 40 changes arrive before any answer from the unit can
    // be handled.
    for (int i = 0; i < 40; ++i)
        gain->setValue(gain->value() + 1);
    ASSERT_TRUE(Idle(w));
    // Two writes are enough: one already under way and one with the newest value. The changes in
    // between are dropped.
    EXPECT_LE(Frames(1, "W C000380").size(), 2u);
    EXPECT_EQ(rig_->emu.Unit(1).AppliedCalibration(AMP_DC_CURRENT)[3] >> 8, gain->value());

    // The keypad's 12.75 on the U range is shown and sent as it is.
    keypadAnswer_ = QStringLiteral("12.75");
    // PanelClick counts channels from 1 while Panel_ counts from 0, so channel 1 here is Panel_[0]
    // below.
    w->PanelClick(1, AMP_RANGE);
    ASSERT_TRUE(Idle(w));
    ASSERT_FALSE(ranges_.empty());
    EXPECT_EQ(ranges_.back().Max, 500.0);
    EXPECT_EQ(ranges_.back().decimals, 2);
    EXPECT_STREQ(ranges_.back().title, "Range");
    EXPECT_EQ(w->Panel_[0][AMP_RANGE]->text(), "12.75");
    // Read from the emulated unit and not from the window, to prove that the value arrived
    // unrounded as 12 and 49152.
    const auto u = rig_->emu.Unit(1).AppliedCalibration(AMP_U_CURRENT);
    EXPECT_EQ((std::vector<uint16_t>{u[0], u[1]}), Q16Words(12.75));
    // Soft offsets of the current channels take no keypad.
    const size_t asked = ranges_.size();
    w->PanelClick(1, AMP_SOFT_OFFSET);
    // An unchanged number of recorded ranges means that the keypad did not open.
    EXPECT_EQ(ranges_.size(), asked);

    // The monitor: combos off, the measured values shown on the next tick.
    w->Monitor_->click();
    EXPECT_FALSE(w->SNo_->isEnabled());
    // The tick is called by hand so the test need not wait for the timer. The values themselves
    // come over the line later, hence the wait that follows.
    w->TimerTimer();
    ASSERT_TRUE(Wait([w] { return !w->Mon_[AMP_DC_VOLTAGE]->text().isEmpty(); }));
    EXPECT_FALSE(w->Panel_[AMP_W_CURRENT][AMP_SOFT_OFFSET]->text().isEmpty());
    w->Monitor_->click();
    EXPECT_TRUE(w->Cur_->isEnabled());
    ASSERT_TRUE(Idle(w));

    // Closing releases the unit.
    rig_->emu.ClearFrameLog();
    w->close();
    ASSERT_TRUE(Wait([] { return CMainC.isNull() || !CMainC->isVisible(); }));
    // Other commands may be written to the same address, so any frame with the single word 14
    // counts as the release.
    bool released = false;
    for (const TSentFrame &f : Frames(1, "W C000324"))
        released = released || f.words == std::vector<uint16_t>{14};
    EXPECT_TRUE(released);
    // The setting holds the list index, 0 for unit 1. The default of -1 shows that closing really
    // wrote it.
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadInteger(QStringLiteral("CMainC"), QStringLiteral("SpindleNo"), -1), 0);
}

TEST_F(AmpFitWindows, WriteStoresTheCapacityAcceptedByTheUnitsCheckBytes)
{
    Start({1});
    unitemu::UnitBehaviour b;
    // Set before the window opens, so the unit checks the bytes of everything this test stores.
    b.verifyCheckBytes = true;
    rig_->emu.Unit(1).SetBehaviour(b);
    TCMainC *w = OpenAmp();
    w->Cur_->setCurrentIndex(1);
    w->ComboBoxChange(false);
    ASSERT_TRUE(Idle(w));
    keypadAnswer_ = QStringLiteral("77");
    // Channel 3 of the capacity with index 1, whose items are 7 and 8.
    w->PanelClick(3, AMP_RANGE);
    ASSERT_TRUE(Idle(w));
    rig_->emu.ClearFrameLog();
    w->ButtonClick(TCMainC::BtnWrite);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(MailboxItemsWritten(rig_->emu), (std::vector<int>{7, 8, 4}));
    // Item 8 starts with the range of the third channel. As a 16.16 number 77 has the high word
    // 77, which is the first word.
    EXPECT_EQ(rig_->emu.Unit(1).MailboxItem(8)[0], 77);
    // Box 2 comes before the write and box 8 reports it done; a failure would bring another number
    // in place of the 8.
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{2, 8}));
    ASSERT_EQ(HistoryLines().size(), 1);
    EXPECT_TRUE(HistoryLines()[0].contains(QStringLiteral("Proofreading of I/V amp.")));

    // Receive loads again and says done.
    boxes_.shown.clear();
    w->ButtonClick(TCMainC::BtnReceive);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{8});
    // Two decimals show that the text was formatted anew from the received value and is not the
    // typed "77".
    EXPECT_EQ(w->Panel_[2][AMP_RANGE]->text(), "77.00");
}

TEST_F(AmpFitWindows, ADeadUnitKeepsTheDesignValuesAndIsNeverCalledDone)
{
    Start({1, 2});
    // Index 1 selects unit 2. It has to be stored before the window opens, because the first load
    // already goes to the stored unit.
    TIniFile(FormsIni::Path()).WriteInteger(QStringLiteral("CMainC"), QStringLiteral("SpindleNo"), 1);
    Dead(2);
    TCMainC *w = OpenAmp();
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{6});
    // With -1 no unit counts as loaded, although the window shows a full set of values.
    EXPECT_EQ(w->LoadedUnit(), -1);
    EXPECT_EQ(w->Panel_[0][AMP_RANGE]->text(), "100.00");
    EXPECT_EQ(w->Panel_[0][AMP_GAIN]->text(), "128");

    boxes_.shown.clear();
    w->ButtonClick(TCMainC::BtnReceive);
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{6});

    // Presets: defaults without keys; Write to the dead unit says 24 four times and not done.
    boxes_.shown.clear();
    auto *p = new TCMainC2(w, 1);
    p->show();
    EXPECT_EQ(p->Ran_[0][0]->text(), "0.00");
    EXPECT_EQ(p->Har_[3][1]->text(), "0");
    EXPECT_EQ(p->Gai51_->text(), "0.00");
    keypadAnswer_ = QStringLiteral("40");
    p->EditClick(p->Ran_[0][0]);
    EXPECT_EQ(p->Ran_[0][0]->text(), "40");
    p->BitBtnClick(0);
    ASSERT_TRUE(Wait([p] { return p->RunningJob() == nullptr; }));
    // No 8 at the end: a write in which all four entries failed must not be reported as done.
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{2, 24, 24, 24, 24}));
    // The failed write leaves the window open, so the entered values are not lost.
    EXPECT_TRUE(p->isVisible());
    p->BitBtnClick(1);
    ASSERT_TRUE(Wait([] { return CMainC2.isNull() || !CMainC2->isVisible(); }));
    // Keys count from 1, so Ran_[0][0] is stored as Ran11. The value is kept on closing even
    // though no unit took it.
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CMainC2"), QStringLiteral("Ran11"), QString()), "40");

    // Closing releases the selected unit only: unit 1 hears nothing.
    rig_->emu.ClearFrameLog();
    w->close();
    ASSERT_TRUE(Wait([] { return CMainC.isNull() || !CMainC->isVisible(); }));
    // Unit 1 is alive and would have recorded a release, so an empty list proves that none was
    // sent to it.
    EXPECT_TRUE(Frames(1, "W C000324").empty());
}

// Runs the same windows at the lowest and the full level. The level is set before each window is
// made, and each window is gone before the next one opens.
TEST_F(AmpFitWindows, UnitChangingControlsFollowTheAuthorityLevel)
{
    Start({1});
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        SystemData->UserLevel_ = level;
        TCMainC *w = OpenAmp();
        EXPECT_EQ(w->Write_->isVisible(), level == LEVEL_ALL_OPERATIONS);
        EXPECT_EQ(w->Preset_->isVisible(), level == LEVEL_ALL_OPERATIONS);
        EXPECT_EQ(w->UpDown_[0][AMP_GAIN]->isEnabled(), level == LEVEL_ALL_OPERATIONS);
        // Hidden at both levels, so the authority has no part in it.
        EXPECT_FALSE(w->Zero_->isVisible());
        w->close();
        ASSERT_TRUE(Wait([] { return CMainC.isNull() || !CMainC->isVisible(); }));
        auto *q = new TCQuad(nullptr);
        q->show();
        EXPECT_EQ(q->Button_[TCQuad::BtnTransmit]->isVisible(), level == LEVEL_ALL_OPERATIONS);
        // Receiving stays available at the monitor level, since only transmitting changes the
        // unit.
        EXPECT_TRUE(q->Button_[TCQuad::BtnReceive]->isVisible());
        q->close();
        // This window has to be deleted by closing, whereas the amplifier window may also just
        // hide.
        ASSERT_TRUE(Wait([] { return CQuad.isNull(); }));
    }
}

namespace {
// Four points on the line load = measured value, from 10 to 40, with the remaining rows empty. The
// expected coefficients in the tests belong to exactly these numbers.
void FillExample(TCQuad *q)
{
    TFitSheet s;
    s.Adm = QStringLiteral("2047");
    s.Trq = QStringLiteral("100");
    s.Ove = QStringLiteral("100");
    s.Coe = QStringLiteral("100");
    for (int i = 0; i < 4; ++i)
        s.Cell[i][0] = s.Cell[i][1] = QString::number(10 * (i + 1));
    q->SetSheet(s);
}
}

TEST_F(AmpFitWindows, QuadraticFunctionCalculatesSavesOpensAndRefusesAToolWithoutMaxLoad)
{
    auto *q = new TCQuad(nullptr);
    q->show();
    // Settings without keys: A/D max 2047, the rest "0.00".
    EXPECT_EQ(q->Adm_->text(), "2047");
    EXPECT_EQ(q->Trq_->text(), "0.00");
    EXPECT_EQ(q->StringGrid_->item(0, 0)->text(), "0.00");
    EXPECT_EQ(q->Sp_->currentIndex(), 1);
    EXPECT_TRUE(q->StringGrid_->horizontalHeaderItem(2)->text().endsWith(QStringLiteral("(A/D)")));
    EXPECT_FALSE(q->StringGrid_->item(0, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(q->StringGrid_->item(0, 1)->flags() & Qt::ItemIsEditable);

    FillExample(q);
    // A maximum load of 0 leaves nothing to scale the A/D values by. The window answers with a
    // text of its own, recorded as -1, and leaves the results empty.
    q->Trq_->setText(QStringLiteral("0"));
    q->BitBtnClick(TCQuad::BtnCalculate);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{-1});
    EXPECT_EQ(q->StringGrid_->item(0, 2)->text(), QString());
    EXPECT_EQ(q->CoeA_->text(), QString());

    q->Trq_->setText(QStringLiteral("100"));
    q->BitBtnClick(TCQuad::BtnCalculate);
    // The fourth row has the load 40: 40 / 100 x 2047 = 818.8, rounded to 819.
    EXPECT_EQ(q->StringGrid_->item(3, 2)->text(), "819");
    // The fitted curve at the first point: 10 / 100 x 2047 rounds to 205, and 0.04889 x 205 -
    // 0.00000005635 x 205 x 205 is about 10.02.
    EXPECT_EQ(q->StringGrid_->item(0, 3)->text(), "10.02");
    EXPECT_EQ(q->CoeA_->text(), "-0.00000005635");
    EXPECT_EQ(q->CoeB_->text(), "0.04889");

    // Save, Clear, Open: the same window again (the calculated columns are not in the file).
    const QString path = folder_.File(QStringLiteral("coef.csv"));
    ProofreadSeams::SaveDialog() = [&](QWidget *, const QString &, const QString &, const QString &) { return path; };
    ProofreadSeams::OpenDialog() = [&](QWidget *, const QString &, const QString &, const QString &) { return path; };
    // Taken before Clear, as the reference for what Open has to bring back.
    const TFitSheet saved = q->Sheet();
    q->BitBtnClick(TCQuad::BtnSave);
    q->BitBtnClick(TCQuad::BtnClear);
    // A wrong value on purpose, so that the check after Open proves the file restored it.
    q->Adm_->setText(QStringLiteral("1"));
    EXPECT_EQ(q->StringGrid_->item(0, 0)->text(), QString());
    EXPECT_EQ(q->CoeA_->text(), QString());
    q->BitBtnClick(TCQuad::BtnOpen);
    const TFitSheet back = q->Sheet();
    EXPECT_EQ(back.Adm, saved.Adm);
    for (int r = 0; r < kFitRows; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(back.Cell[r][c], saved.Cell[r][c]) << r << "," << c;

    // A file of 19 lines: the error after the rows read.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // Cuts the last line end, then everything after the line end before it, which removes exactly
    // the last line and leaves the file ending in a complete line.
    bytes.chop(2);
    bytes = bytes.left(bytes.lastIndexOf("\r\n") + 2);
    // The first row gets a new value, which tells rows read from this file apart from those
    // already in the grid.
    bytes.replace("10,10", "11,10");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    boxes_.shown.clear();
    q->BitBtnClick(TCQuad::BtnOpen);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("line 20")));
    // Reading does not roll back: the rows before the missing line stay in the window, and closing
    // stores them in the settings.
    EXPECT_EQ(q->StringGrid_->item(0, 0)->text(), "11");
    q->close();
    ASSERT_TRUE(Wait([] { return CQuad.isNull(); }));
    EXPECT_EQ(TIniFile(FormsIni::Path()).ReadString(QStringLiteral("CQuad"), QStringLiteral("Measure1"), QString()), "11");
}

TEST_F(AmpFitWindows, QuadraticFunctionReceivesAndTransmitsToTheTool)
{
    Start({3});
    auto *q = new TCQuad(nullptr);
    q->show();
    // Index 2 is unit 3, the only unit on this network.
    q->Sp_->setCurrentIndex(2);
    STTOOLDATA tool{};
    // The third argument is 0 for reading and 1 for writing. Reading first keeps the tool's other
    // values unchanged when the record is sent back.
    ASSERT_EQ(rig_->comms->TransferToolParameters(3, 1, 0, &tool), 0);
    tool.OverrideUuseFlag = 0;
    tool.Override_rate = 900;
    tool.LoadCorrectionFlg = 0;
    ASSERT_EQ(rig_->comms->TransferToolParameters(3, 1, 1, &tool), 0);

    q->BitBtnClick(TCQuad::BtnReceive);
    ASSERT_TRUE(Wait([q] { return q->RunningJob() == nullptr; }));
    EXPECT_TRUE(boxes_.shown.empty());
    // With the override flag at 0 the stored rate of 900 is not used, and the window shows 100.0.
    EXPECT_EQ(q->Ove_->text(), "100.0");
    EXPECT_FALSE(q->Trq_->text().isEmpty());

    FillExample(q);
    q->BitBtnClick(TCQuad::BtnCalculate);
    // The tool refuses item O: 6, the correction left off.
    rig_->emu.Unit(3).EditFaults([](UnitFaults &f) { f.mcuRefuse = 'O'; });
    q->BitBtnClick(TCQuad::BtnTransmit);
    ASSERT_TRUE(Wait([q] { return q->RunningJob() == nullptr; }));
    // Box 6 takes the place of the 8. The flag is then read back from the tool, because the
    // correction must not be on with a coefficient it refused.
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{2, 6}));
    ASSERT_EQ(rig_->comms->TransferToolParameters(3, 1, 0, &tool), 0);
    EXPECT_EQ(tool.LoadCorrectionFlg, 0);

    // An empty set of faults makes the unit accept item O again, and the same Transmit is repeated
    // without calculating anew.
    rig_->emu.Unit(3).SetFaults({});
    boxes_.shown.clear();
    q->BitBtnClick(TCQuad::BtnTransmit);
    ASSERT_TRUE(Wait([q] { return q->RunningJob() == nullptr; }));
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{2, 8}));
    ASSERT_EQ(rig_->comms->TransferToolParameters(3, 1, 0, &tool), 0);
    EXPECT_EQ(tool.LoadCorrectionFlg, 1);
    QString b;
    // The tool's stored item is turned back into text, so the comparison covers the whole way from
    // the window through the line to the tool.
    ASSERT_TRUE(TToolMCUCom::CoefficientText(QByteArray::fromStdString(rig_->emu.Unit(3).McuItem('O')), &b));
    EXPECT_EQ(b, "0.04889");

    // A coefficient the tool cannot hold: refused naming it, nothing sent.
    boxes_.shown.clear();
    q->CoeB_->setText(QStringLiteral("40000"));
    // Cleared right before the press, so the empty log at the end covers the refused attempt
    // alone.
    rig_->emu.ClearFrameLog();
    q->BitBtnClick(TCQuad::BtnTransmit);
    ASSERT_TRUE(Wait([q] { return q->RunningJob() == nullptr; }));
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_TRUE(boxes_.shown[1].text.contains(QStringLiteral("CoeB")));
    EXPECT_TRUE(SentFrames(rig_->emu).empty());

    // The load monitor.
    q->Monitor_->click();
    q->TimerTimer();
    ASSERT_TRUE(Wait([q] { return !q->Loa_->text().isEmpty(); }));
    // "Error" would also end the wait above, so the text has to be checked separately.
    EXPECT_NE(q->Loa_->text(), "Error");
    q->Monitor_->click();
}

// Closed while its first load still waits on the line: the close is carried out (stopping the
// load, releasing the unit) and says nothing of a load the operator stopped himself.
TEST_F(AmpFitWindows, CloseDuringTheFirstLoadClosesReleasesAndWarnsOfNothing)
{
    Start({1});
    // OpenAmp cannot be used here because it waits for the load to finish.
    auto *w = new TCMainC(nullptr);
    w->show();
    // Guards the test itself: if the load were over already, the close below would prove nothing.
    ASSERT_TRUE(w->Busy());
    w->close();
    ASSERT_TRUE(Wait([] { return CMainC.isNull() || !CMainC->isVisible(); }, 30000));
    // The streamed part is evaluated only when the check fails, and then the list has at least one
    // box, so front() has something to return.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Numbers().front();
    bool released = false;
    for (const TSentFrame &f : Frames(1, "W C000324"))
        released = released || f.words == std::vector<uint16_t>{14};
    EXPECT_TRUE(released);
    // The early close also stores the window's settings, as a normal one does.
    EXPECT_TRUE(TIniFile(FormsIni::Path()).SectionExists(QStringLiteral("CMainC")));
}

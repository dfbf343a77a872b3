// The multi-wave monitor's "Setting" dialog offscreen: the display boxes' group rule, the record
// loaded and stored, the zone table cells with the keypad, and the judge items read from and sent
// to a unit emulated in-process, under both user levels.
#include "Keypad.h"
#include "MultiWave.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterCWaveOs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
// Holds what the dialog reaches through globals: the system data, the user level and, if units are
// given, a line with emulated units. The messages member collects the numbers of the messages
// shown. One rig must be gone before the next is made, because both would set the same globals.
struct SettingRig {
    TNumberedMessages messages;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;

    // quick: a short answer window, for the accesses that are meant to fail.
    explicit SettingRig(std::vector<int> units, int level = LEVEL_ALL_OPERATIONS, bool quick = false)
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        if (!units.empty()) {
            // The quick form allows one try of 50 ms without a pause after an error. The patient
            // form is for transfers that must succeed even on a slow machine.
            TRigOptions o = quick ? TRigOptions().RetryCount(0).TimeoutMs(50).ErrorPauseMs(0) : TRigOptions().Patient();
            rig = std::make_unique<CollectionRig>(o.Units(std::move(units)));
            WinComms = rig->comms.get();
        }
    }
    // The order matters: the dialog goes first, while the line and the system data still exist.
    // WinComms is cleared before the rig behind it is destroyed, so the global does not point to a
    // dead object in between.
    ~SettingRig()
    {
        delete CWaveOs.data();
        // Objects handed to deleteLater() are freed here on purpose; processEvents() alone would
        // leave them until control returns to an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        ProgramFolder::SetProgramBaseName(QString());
    }
    // The dialog works on the caller's record: OK stores the controls in s itself, which is how
    // the tests see the outcome.
    static TCWaveOs *Open(STWAVEMULTISETTING &s)
    {
        TCWaveOs *d = TCWaveOs::CreateWithSettings(s, nullptr);
        d->show();
        QApplication::processEvents();
        return d;
    }
    // BitBtnClick() returns the started transfer, or null if the button did nothing. The job is
    // deleted when it has finished, so the guarded pointer turning null is the sign of completion;
    // 30 seconds is the limit. A failed ASSERT leaves only this helper.
    static void Run(TCWaveOs *d, int tag)
    {
        QPointer<TTransferJob> job = d->BitBtnClick(tag);
        ASSERT_TRUE(job) << "button " << tag << " started no transfer";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
        QApplication::processEvents();
    }
};

// Units count from 1. ZoneCellOf() gives the cell with the unit's number, and the value stands one
// column to its right.
QTableWidgetItem *ZoneValueCell(TCWaveOs *d, int unit)
{
    int col = 0, row = 0;
    ZoneCellOf(unit, &col, &row);
    return d->StringGrid_->item(row, col + 1);
}
}

TEST(MultiWaveSetting, DisplayBoxGroupsExcludeEachOtherOnEveryClick)
{
    SettingRig r({});
    STWAVEMULTISETTING s;
    DefaultMultiSettings(s);
    s.JudgeRangeDisp = 1;
    s.PJ_JudgeFrameDisp = 1;        // both groups on, as another program may write it
    s.ZoneLineDisp = 1;
    TCWaveOs *d = SettingRig::Open(s);
    for (int b : {MULTI_BOX_JUDGE_RANGE, MULTI_BOX_ZONE_LINE, MULTI_BOX_PJ_FRAME})
        EXPECT_TRUE(d->Box_[b]->isChecked()) << b;

    // Ticking, then unticking "Judge frame" both untick the controller pair.
    d->Box_[MULTI_BOX_PJ_FRAME]->click();
    // The box was ticked on loading, so this click unticked it, and yet the other group was
    // cleared too. The rule follows the click, not the new state.
    EXPECT_FALSE(d->Box_[MULTI_BOX_PJ_FRAME]->isChecked());
    EXPECT_FALSE(d->Box_[MULTI_BOX_JUDGE_RANGE]->isChecked());
    EXPECT_FALSE(d->Box_[MULTI_BOX_ZONE_LINE]->isChecked());
    // setChecked() emits no clicked signal, so this prepares a state without a user's click; the
    // click on the next line is what has to clear it.
    d->Box_[MULTI_BOX_JUDGE_RANGE]->setChecked(true);
    d->Box_[MULTI_BOX_PJ_FRAME]->click();
    EXPECT_TRUE(d->Box_[MULTI_BOX_PJ_FRAME]->isChecked());
    EXPECT_FALSE(d->Box_[MULTI_BOX_JUDGE_RANGE]->isChecked());
    d->Box_[MULTI_BOX_PJ_BLOCKING]->click();
    d->Box_[MULTI_BOX_PJ_ZONE]->click();
    // "Zone line" of the controller unticks all three.
    d->Box_[MULTI_BOX_ZONE_LINE]->click();
    EXPECT_TRUE(d->Box_[MULTI_BOX_ZONE_LINE]->isChecked());
    for (int b : {MULTI_BOX_PJ_FRAME, MULTI_BOX_PJ_ZONE, MULTI_BOX_PJ_BLOCKING})
        EXPECT_FALSE(d->Box_[b]->isChecked()) << b;
    // Refreshing is outside the rule.
    d->DisplayRefreshing_->click();
    EXPECT_TRUE(d->Box_[MULTI_BOX_ZONE_LINE]->isChecked());
}

TEST(MultiWaveSetting, OkStoresTheControlsCancelNothingAndZoneCellsTakeTheKeypad)
{
    SettingRig r({});
    STWAVEMULTISETTING s;
    DefaultMultiSettings(s);
    // The binding and the reserved byte have no control that this test touches. They get odd
    // values so that the checks at the end can show that OK leaves them alone.
    s.Binding[0][3] = {7, 2, -1, 0};
    s.ZoneTable[4].Table = 12;
    s.ZoneTable[4].Reserved[0] = 0x77;
    const STWAVEMULTISETTING before = s;
    TCWaveOs *d = SettingRig::Open(s);
    EXPECT_FALSE(d->PageControl_->isTabVisible(1));     // the "Zone" page is not reachable
    // ZoneTable is indexed from 0, so entry 4 belongs to unit 5. A table number of 0 is shown as
    // "--".
    EXPECT_EQ(ZoneValueCell(d, 5)->text(), "12");
    EXPECT_EQ(ZoneValueCell(d, 1)->text(), "--");
    EXPECT_EQ(d->PanelColour(0), 0x00FFFF);

    // The keypad: 0 gives "--", a cancel leaves the cell, 9 is taken.
    const auto type = [d](int unit, std::function<void()> keys) {
        int col = 0, row = 0;
        ZoneCellOf(unit, &col, &row);
        d->StringGrid_->setCurrentCell(row, col + 1);
        // The keypad is modal and StringGridClick() returns only after it has closed. The
        // keystrokes must therefore be queued beforehand; the timer fires inside the keypad's own
        // event loop.
        QTimer::singleShot(0, keys);
        d->StringGridClick();
    };
    QString title;
    type(5, [&title] {
        ASSERT_TRUE(AKeyN);
        title = AKeyN->windowTitle();
        AKeyN->FormKeyPress('0');
        AKeyN->FormKeyPress(KeypadKey::Enter);
    });
    EXPECT_EQ(title, "Zone table");
    EXPECT_EQ(ZoneValueCell(d, 5)->text(), "--");
    type(32, [] {
        ASSERT_TRUE(AKeyN);
        AKeyN->FormKeyPress('9');
        AKeyN->FormKeyPress(KeypadKey::Enter);
    });
    type(1, [] {
        ASSERT_TRUE(AKeyN);
        AKeyN->FormKeyPress('3');
        AKeyN->reject();
    });
    EXPECT_EQ(ZoneValueCell(d, 32)->text(), "9");
    EXPECT_EQ(ZoneValueCell(d, 1)->text(), "--");

    // Changes two controls first, as a comparison after Cancel would prove nothing on an unedited
    // dialog.
    d->DisplayRefreshing_->setChecked(true);
    d->SetPanelColour(3, 0x123456);
    // Cancel: the record is untouched.
    QPointer<TCWaveOs> guarded(d);
    // The numbers given to BitBtnClick() are 1 for transmit, 2 for receive, 3 for OK and 4 for
    // Cancel.
    d->BitBtnClick(4);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    // The closed dialog is freed by a deferred delete. Delivering it here makes sure the old
    // dialog is gone before another is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guarded);

    // The edits made through the keypad were dropped with the first dialog, so the same values are
    // put straight into the cells of the new one.
    d = SettingRig::Open(s);
    d->DisplayRefreshing_->setChecked(true);
    d->SetPanelColour(3, 0x123456);
    ZoneValueCell(d, 5)->setText("--");
    ZoneValueCell(d, 32)->setText("9");
    d->BitBtnClick(3);
    EXPECT_EQ(s.DisplayRefreshing, 1);
    EXPECT_EQ(s.BlockingPointColor, 0x123456);
    // "--" is stored as 0, replacing the 12 that the record held before.
    EXPECT_EQ(s.ZoneTable[4].Table, 0);
    EXPECT_EQ(s.ZoneTable[31].Table, 9);
    EXPECT_EQ(s.ZoneTable[4].Reserved[0], 0x77);            // reserved bytes untouched
    EXPECT_EQ(s.Binding[0][3].Unit, 7);                     // and the bindings
}

TEST(MultiWaveSetting, JudgeItemsFromAndToTheUnit)
{
    SettingRig r({3});
    STWAVEMULTISETTING s;
    DefaultMultiSettings(s);
    const STWAVEMULTISETTING before = s;
    TCWaveOs *d = SettingRig::Open(s);
    // No unit chosen: neither button works.
    EXPECT_FALSE(d->Button_[1]->isEnabled() && d->Button_[1]->isVisible());
    EXPECT_FALSE(d->Button_[2]->isEnabled());
    // Called directly, past the disabled button, the handler still refuses without a unit and
    // returns null.
    EXPECT_EQ(d->BitBtnClick(2), nullptr);
    EXPECT_EQ(d->BitBtnClick(1), nullptr);
    EXPECT_EQ(d->JLoa_->currentIndex(), -1);

    // The list has no leading blank entry: index 2 is unit 3, the one unit on the emulated line.
    d->JSNo_->setCurrentIndex(2);
    EXPECT_TRUE(d->Button_[2]->isEnabled());
    EXPECT_TRUE(d->Button_[1]->isEnabled());
    // Received 2 and 9: "F_LOAD" and "R1_STRK".
    r.rig->emu.Unit(3).WriteWords('R', 47205, {(2 << 8) | 9});
    // One word carries both items, the load item in the high byte and the stroke item in the low
    // byte: (2 << 8) | 9 is 0x0209.
    SettingRig::Run(d, 2);
    EXPECT_EQ(d->JLoa_->currentText(), "F_LOAD");
    EXPECT_EQ(d->JStr_->currentText(), "R1_STRK");
    // 7 is no load item: no selection.
    r.rig->emu.Unit(3).WriteWords('R', 47205, {(7 << 8) | 5});
    SettingRig::Run(d, 2);
    // The two halves are judged separately: the unknown load number clears its list, while stroke
    // 5 is still selected.
    EXPECT_EQ(d->JLoa_->currentIndex(), -1);
    EXPECT_EQ(d->JStr_->currentText(), "F_STRK");
    EXPECT_TRUE(r.messages.Shown().empty());

    // Transmit, then Cancel: the unit keeps what was sent, the record nothing.
    d->JLoa_->setCurrentIndex(d->JLoa_->findText("R2_LOAD"));
    d->JStr_->setCurrentIndex(d->JStr_->findText("P_STRK"));
    SettingRig::Run(d, 1);
    // A finished transmit reports message 8. The two receives before it showed none, so the list
    // holds just this one.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    d->BitBtnClick(4);
    // R2_LOAD is 12 and P_STRK is 4, so the unit's word reads 0x0C04. Cancel does not take back
    // what has been sent.
    EXPECT_EQ(r.rig->emu.Unit(3).ReadWords('R', 47205, 1), (std::vector<uint16_t> {(12 << 8) | 4}));
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST(MultiWaveSetting, TransmitFailureAndBothUserLevels)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        // Declared inside the loop so that its destructor resets the globals before the next level
        // is set up; the continue below runs it as well.
        SettingRig r({}, level);
        STWAVEMULTISETTING s;
        DefaultMultiSettings(s);
        TCWaveOs *d = SettingRig::Open(s);
        // A widget on a page that is not current counts as not visible, so the judge page has to
        // be in front before isVisible() says anything about the user level.
        d->PageControl_->setCurrentIndex(2);
        d->JSNo_->setCurrentIndex(0);
        QApplication::processEvents();
        EXPECT_EQ(d->Button_[1]->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        EXPECT_TRUE(d->Button_[2]->isVisible()) << level;
        if (level == LEVEL_MONITOR_ONLY) {
            EXPECT_EQ(d->BitBtnClick(1), nullptr);
            continue;
        }
    }
    // A unit that does not answer: warning 6.
    SettingRig r({4}, LEVEL_ALL_OPERATIONS, true);
    STWAVEMULTISETTING s;
    DefaultMultiSettings(s);
    TCWaveOs *d = SettingRig::Open(s);
    // The emulator knows unit 4 only, so index 4, unit 5, gets no answer, and the quick options
    // let the transfer fail at once.
    d->JSNo_->setCurrentIndex(4);       // unit 5 is not on the line
    SettingRig::Run(d, 1);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
    SettingRig::Run(d, 2);
    EXPECT_EQ(d->JLoa_->currentIndex(), -1);
    // The failed receive adds no message of its own: the single 6 is still the one from the
    // transmit, and the load list is left without a selection.
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
}

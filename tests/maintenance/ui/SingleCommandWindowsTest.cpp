// Brake, Battery reset and Simple execute offscreen against emulated units.
#include "ManualRunRig.h"
#include "VMKMasterCBatRst.h"
#include "VMKMasterCBrak.h"
#include "VMKMasterCDebu3.h"
#include "VMKMasterCSpos.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Its windows are created without a parent, so closeWindows deletes whichever of the three is
// still open through its global pointer. A test that opens another dialog has to delete it itself,
// as the standard position test does.
class SingleCommandWindows : public ManualRunWindows {
protected:
    void SetUp() override
    {
        ManualRunWindows::SetUp();
        closeWindows = [] {
            delete CBrak.data();
            delete CBatRst.data();
            delete CDebu3.data();
        };
    }
};
}

TEST_F(SingleCommandWindows, BrakeFollowsTheUnitAndSwitchesIt)
{
    Start({2}, true);
    rig_->emu.Unit(2).WriteWords('D', 8563, {1});
    // The stored index counts from 0, so 4 opens the window on unit 5, while the rig emulates only
    // unit 2.
    Forms("CBrak", "SpindleIndex", 4);                    // unit 5 does not answer
    auto *w = new TCBrak(nullptr);
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return !w->Busy(); }));
    EXPECT_FALSE(w->SpeedButton_[0]->isEnabled());
    EXPECT_FALSE(w->SpeedButton_[1]->isEnabled());
    w->Sp_->setCurrentIndex(1);
    w->SpChange();
    // The buttons stay disabled until a unit has answered, so an enabled button shows that the
    // read of unit 2 has arrived.
    ASSERT_TRUE(PumpUntil([&] { return !w->Busy() && w->SpeedButton_[1]->isEnabled(); }));
    EXPECT_TRUE(w->SpeedButton_[1]->isChecked());
    // The button's index is the value of the brake word: 1 was shown as button 1 checked, and
    // clicking button 0 must bring D8563 to 0.
    w->SpeedButton_[0]->click();
    ASSERT_TRUE(PumpUntil([&] { return rig_->emu.Unit(2).ReadWord('D', 8563) == 0; }));
    EXPECT_TRUE(boxes_.numbers.empty());
}

TEST_F(SingleCommandWindows, BatteryResetOpensOnUnit02AndResetsIt)
{
    Start({2}, true);
    auto *w = new TCBatRst(nullptr);
    w->show();
    EXPECT_EQ(w->Sp_->currentText(), QStringLiteral("02"));
    rig_->emu.ClearFrameLog();
    w->BitBtn1_->click();
    ASSERT_TRUE(PumpUntil([&] { return !Frames(2, "W C000017 1").empty(); }));
    EXPECT_EQ(Frames(2, "W C000017 1").front().words, std::vector<uint16_t>{1});
    w->Sp_->setCurrentIndex(6);                           // unit 7 does not answer
    w->BitBtn1_->click();
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.numbers.empty(); }));
    // An exact match on a single 6 also proves that the successful reset of unit 2 raised no
    // numbered message.
    EXPECT_EQ(boxes_.numbers, std::vector<int>{6});
}

TEST_F(SingleCommandWindows, SimpleExecuteStartsStopsAndResetsTheError)
{
    Start({2});
    Forms("CDebu3", "SpindleIndex", 1);
    auto *w = new TCDebu3(nullptr);
    w->show();
    w->Edit_[0]->setText(QStringLiteral("0"));
    w->Edit_[1]->setText(QString());
    w->Edit_[2]->setText(QStringLiteral("3"));
    rig_->emu.ClearFrameLog();
    w->Program_[0]->click();                              // 0 and empty send nothing
    w->Program_[1]->click();
    // The condition never holds, so this pumps events for the full 200 ms and gives an unwanted
    // frame time to appear before the log is checked.
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(SentFrames(rig_->emu, 2).empty());
    w->Program_[2]->click();
    ASSERT_TRUE(PumpUntil([&] { return rig_->emu.Unit(2).Stats().remoteStarts == 1; }));
    // The start's job has ended before the reset is pressed, as an operator's second click comes.
    ASSERT_TRUE(PumpUntil([&] { return !w->WorkRunning(); }));
    rig_->emu.Unit(2).SetAlarm(14);
    w->ErrorReset_->click();
    ASSERT_TRUE(PumpUntil([&] { return rig_->emu.Unit(2).Error() == 0; }));
    EXPECT_EQ(Frames(2, "W C000324 1").size(), 1u);
}

// "Standard position": a unit's choice shown, a table entry written and read back into the
// caller's value, and a unit that does not answer keeping the dialog open with 6.
TEST_F(SingleCommandWindows, StandardPositionWritesTheChoiceAndGivesTheValue)
{
    Start({2}, true);
    rig_->emu.Unit(2).WriteWords('D', 8567, {1});
    rig_->emu.Unit(2).WriteWords('R', 47100, {0, 250});          // system home 2.50 mm
    float value = 7.0f;
    int32_t selection = 1;
    TCSpos *d = TCSpos::CreateForUnit(nullptr, 2, &value, &selection);
    // The dialog may be hidden or already destroyed once OK has finished. The guarded pointer
    // becomes null on destruction, which keeps both the wait and the later delete valid.
    QPointer<TCSpos> guard(d);
    d->show();
    EXPECT_TRUE(d->Items_[1]->isChecked());
    EXPECT_FALSE(d->PNo_->isEnabled());
    d->Items_[2]->click();
    EXPECT_TRUE(d->PNo_->isEnabled());
    // The list counts from 0 and the unit's table from 1, so index 2 must arrive in D8566 as entry
    // 3.
    d->PNo_->setCurrentIndex(2);
    d->OkClick();
    ASSERT_TRUE(PumpUntil([&] { return !guard || !guard->isVisible(); }));
    EXPECT_EQ(selection, 2);
    EXPECT_EQ(rig_->emu.Unit(2).ReadWord('D', 8567), 2);
    EXPECT_EQ(rig_->emu.Unit(2).ReadWord('D', 8566), 3);
    // The entry is a signed 32-bit count of hundredths, high word first. The words 0xFFFF and
    // 0xFF6A, for example, join to -150, or -1.50 mm; without the int32_t cast a negative entry
    // would become a huge positive one.
    const float table = float(int32_t((uint32_t(rig_->emu.Unit(2).ReadWord('D', 8564)) << 16)
                                      | rig_->emu.Unit(2).ReadWord('D', 8565))) / 100.0f;
    // The caller receives the system home plus the table entry, not the entry alone.
    EXPECT_FLOAT_EQ(value, 2.5f + table);
    delete guard.data();

    TCSpos *off = TCSpos::CreateForUnit(nullptr, 9, &value, &selection);
    off->show();
    off->OkClick();
    ASSERT_TRUE(PumpUntil([&] { return !off->Busy(); }));
    EXPECT_EQ(boxes_.numbers, std::vector<int>{6});
    EXPECT_TRUE(off->isVisible());
    delete off;
}

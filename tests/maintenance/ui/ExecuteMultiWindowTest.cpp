// "Program execute - multi" offscreen against emulated units: two sets started by broadcast and
// waited for, the table that is no table, and the emergency broadcast.
#include "ManualRunRig.h"
#include "VMKMasterCMopeM.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
class ExecuteMultiWindow : public ManualRunWindows {
protected:
    void SetUp() override
    {
        ManualRunWindows::SetUp();
        closeWindows = [] { delete CMopeM.data(); };
    }
    TCMopeM *Open(const std::vector<int> &units)
    {
        Start(units);
        auto *w = new TCMopeM(nullptr);
        w->show();
        w->PiVal_->setCurrentIndex(0);      // "0": about 100 ms
        w->SiVal_->setCurrentIndex(0);
        return w;
    }
    // The units' time runs on between the window's transfers, and only once the units have
    // handled all that was sent: the three copies of a start must meet the same run.
    bool RunUntil(const std::function<bool()> &done)
    {
        return PumpUntil([&] {
            if (!CMopeM || !CMopeM->Busy())
                rig_->AdvanceWhenSettled(1);
            return done();
        });
    }
};
}

TEST_F(ExecuteMultiWindow, RunsBothSetsForTheFrequency)
{
    TCMopeM *w = Open({1, 3});
    // Table cells as the user clicks them: ticks toggle, programs through the keypad.
    w->CellClick(1, 0);
    w->CellClick(3, 0);
    keypadAnswer_ = QStringLiteral("1");
    w->CellClick(1, 1);
    keypadAnswer_ = QStringLiteral("2");
    w->CellClick(1, 2);
    w->CellClick(3, 1);
    EXPECT_EQ(w->StringGrid_->item(1, 0)->text(), QStringLiteral("01"));
    EXPECT_EQ(w->StringGrid_->item(3, 2)->text(), QString());          // 0 is drawn empty
    w->EfCnt_->setText(QStringLiteral("2"));
    w->SpeedButton1_->click();
    EXPECT_FALSE(w->StringGrid_->isEnabled());
    EXPECT_TRUE(w->BitBtn_[4]->isEnabled());
    ASSERT_TRUE(RunUntil([&] { return !w->Engine().Running() && !w->Busy(); }));
    EXPECT_EQ(w->ErCnt_->text(), QStringLiteral("2"));
    EXPECT_TRUE(w->SpeedButton2_->isChecked());
    EXPECT_TRUE(w->StringGrid_->isEnabled());
    EXPECT_EQ(rig_->emu.Unit(1).Stats().remoteStarts, 4u);              // 1, 2, 1, 2
    EXPECT_EQ(rig_->emu.Unit(3).Stats().remoteStarts, 2u);              // set 1 only
    EXPECT_TRUE(boxes_.numbers.empty());
}

TEST_F(ExecuteMultiWindow, ASetTwoProgramAloneIs136AndEmergencyStopsEveryUnitWithAProgram)
{
    TCMopeM *w = Open({1, 2});
    w->SetCell(2, 0, 1);
    w->SetCell(2, 2, 5);
    w->SpeedButton1_->click();
    EXPECT_EQ(boxes_.numbers, std::vector<int>{136});
    EXPECT_TRUE(w->SpeedButton2_->isChecked());
    EXPECT_EQ(rig_->emu.Unit(2).Stats().multiUnitRequests, 0u);

    // A long run on unit 2 from set 1; the emergency reaches it by broadcast, three times.
    w->SetCell(2, 1, 3);
    rig_->emu.Unit(2).SetRunOutcome(600000, false, 0);
    w->SpeedButton1_->click();
    ASSERT_TRUE(PumpUntil([&] { return rig_->emu.Unit(2).Stats().remoteStarts == 1 && !w->Busy(); }));
    w->BitBtnClick(4);
    EXPECT_TRUE(w->SpeedButton2_->isChecked());
    // The stop's three broadcasts go one after another: the unit may act on the first before the
    // last has come.
    ASSERT_TRUE(PumpUntil([&] {
        return rig_->emu.Unit(2).Stats().remoteStops == 1 && rig_->emu.Unit(2).Stats().multiUnitRequests >= 6;
    }));
    EXPECT_EQ(rig_->emu.Unit(2).Stats().remoteStops, 1u);
    EXPECT_EQ(rig_->emu.Unit(2).Stats().multiUnitRequests, 6u);         // the start's three, the stop's three
    EXPECT_EQ(rig_->emu.Unit(1).Stats().remoteStops, 0u);
}

// "Monitor only" against an emulated unit: the windows that watch a unit's amplifier or motor
// write nothing that changes it on opening, choosing the unit, the monitor toggle or closing,
// while under "All operations" the same steps do (so the check sees a write when there is one).
// And a set shown is only ever sent to the unit it was loaded from.
#include "FormsIni.h"
#include "ManualRunRig.h"
#include "VMKMasterCADmo.h"
#include "VMKMasterCMainC.h"
#include "VMKMasterCMoto.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {
// Writes that change a unit: ZERO, the release (command 14), the amplifier's live set and its
// commits, the standard-position selection, a motor command, the zero setting.
const char *const kChanging[] = {"W D000006", "W C000324", "W C000380", "W C000404",
                                 "W D008567", "W C000310", "W C000466"};
constexpr int kUnit = 2;

class MonitorOnlyWrites : public ManualRunWindows {
public:
    void SetUp() override
    {
        ManualRunWindows::SetUp();
        closeWindows = [] {
            delete CMainC.data();
            delete CMoto.data();
            delete CADmo.data();
        };
        resetClocks = [] { TCMoto::Clock() = &SystemClock(); };
    }
    std::vector<std::string> ChangingWrites(int unit)
    {
        std::vector<std::string> out;
        for (const TSentFrame &f : SentFrames(rig_->emu, unit))
            for (const char *prefix : kChanging)
                if (f.text.rfind(prefix, 0) == 0)
                    out.push_back(f.text);
        return out;
    }
    // Opened on the unit, watched, closed; each window the way an operator uses it.
    void Amplifier()
    {
        Forms("CMainC", "SpindleNo", kUnit - 1);
        auto *w = new TCMainC(nullptr);
        w->show();
        ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
        w->Monitor_->click();
        w->TimerTimer();
        ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
        w->Monitor_->click();
        ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
        w->close();
        ASSERT_TRUE(PumpUntil([] { return CMainC.isNull() || !CMainC->isVisible(); }));
    }
    void Motor()
    {
        TCMoto::Clock() = &rig_->clock;
        auto *w = new TCMoto(nullptr);
        w->show();
        w->SNo_->setCurrentIndex(kUnit - 1);
        w->ComboBoxChange();
        ASSERT_TRUE(PumpUntil([w] { return w->Idle() && !w->Tty_->text().isEmpty(); }));
        w->close();
        ASSERT_TRUE(PumpUntil([w] { return w->Idle(); }));
        delete CMoto.data();
    }
    void AdMonitor()
    {
        auto *w = new TCADmo(nullptr);
        w->show();
        const auto read = [this] {
            for (const TSentFrame &f : SentFrames(rig_->emu, kUnit))
                if (f.text == "R R047100 2")
                    return true;
            return false;
        };
        ASSERT_TRUE(PumpUntil(read));
        ASSERT_TRUE(PumpUntil([w] { return !w->StateText().isEmpty(); }));
        w->close();
        delete CADmo.data();
    }
};
} // namespace

TEST_F(MonitorOnlyWrites, WindowsThatWatchAUnitChangeNothingOnItBelowAllOperations)
{
    Start({kUnit});
    Forms("CADmo", "SpindleIndex", kUnit - 1);
    struct Window {
        const char *what;
        void (MonitorOnlyWrites::*use)();
    };
    const Window windows[] = {
        {"Proofreading of I/V amp.", &MonitorOnlyWrites::Amplifier},
        {"Motor operation", &MonitorOnlyWrites::Motor},
        {"A/D monitor", &MonitorOnlyWrites::AdMonitor},
    };
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        SystemData->UserLevel_ = level;
        for (const Window &w : windows) {
            ASSERT_TRUE(rig_->emu.Unit(kUnit).WriteWords('D', 8567, {2}));
            rig_->emu.ClearFrameLog();
            (this->*w.use)();
            // What the close left in the window's line reaches the unit before it is looked at.
            PumpUntil([] { return false; }, 300);
            const std::vector<std::string> writes = ChangingWrites(kUnit);
            if (level == LEVEL_MONITOR_ONLY) {
                EXPECT_TRUE(writes.empty()) << w.what << ": " << (writes.empty() ? "" : writes.front());
                EXPECT_EQ(rig_->emu.Unit(kUnit).ReadWord('D', 8567), 2) << w.what << ": the standard selection";
            } else {
                EXPECT_FALSE(writes.empty()) << w.what << ": writes under All operations";
            }
            EXPECT_TRUE(boxes_.numbers.empty()) << w.what;
        }
    }
}

// After a failed load of another unit the panels still hold the first unit's set: the monitor
// toggle sends it to neither unit.
TEST_F(MonitorOnlyWrites, ASetIsOnlySentToTheUnitItWasLoadedFrom)
{
    Start({kUnit, 3});
    rig_->emu.Unit(3).EditFaults([](unitemu::UnitFaults &f) { f.refuseItems = {4, 5, 6}; });
    Forms("CMainC", "SpindleNo", kUnit - 1);
    auto *w = new TCMainC(nullptr);
    w->show();
    ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
    ASSERT_EQ(w->LoadedUnit(), kUnit);
    w->SNo_->setCurrentIndex(2);
    w->ComboBoxChange(true);
    ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
    EXPECT_EQ(boxes_.numbers, std::vector<int>{6});
    EXPECT_EQ(w->LoadedUnit(), -1);
    rig_->emu.ClearFrameLog();
    w->Monitor_->click();
    ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
    w->Monitor_->click();
    ASSERT_TRUE(PumpUntil([w] { return !w->Busy(); }));
    for (int unit : {kUnit, 3})
        for (const TSentFrame &f : SentFrames(rig_->emu, unit))
            EXPECT_NE(f.text.rfind("W C000380", 0), 0u) << "unit " << unit << " got a set: " << f.text;
}

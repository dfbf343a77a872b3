// The motor operation window offscreen against emulated units (in-process, on a loopback network
// of their own): choosing a unit, a JOG that stops however it stops being held, a positioning that
// ends by itself, and a running unit that closes the window.
#include "ManualRunRig.h"
#include "VMKMasterCMoto.h"

#include <QStyle>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {
class MotorWindow : public ManualRunWindows {
protected:
    void SetUp() override
    {
        ManualRunWindows::SetUp();
        Forms("CMoto", "Timer1Interval", 30);
        closeWindows = [] { delete CMoto.data(); };
        resetClocks = [] { TCMoto::Clock() = &SystemClock(); };
        // The Fusion style draws this window's large group box frames on Qt's own pool threads,
        // which ThreadSanitizer cannot follow into the uninstrumented Qt; these tests are about
        // what the window sends, so it paints in the plain style here.
        style_ = QApplication::style()->name();
        QApplication::setStyle(QStringLiteral("Windows"));
    }
    void TearDown() override
    {
        ManualRunWindows::TearDown();
        QApplication::setStyle(style_);
    }
    QString style_;
    void StartUnits(const std::vector<int> &units)
    {
        Start(units);
        TCMoto::Clock() = &rig_->clock;
    }
    // The window on the unit, its tool read and the operation controls enabled.
    TCMoto *Open(int unit, int axis = MOTOR_AXIS_MOTOR)
    {
        Forms("CMoto", "Standard", axis);
        auto *w = new TCMoto(nullptr);
        w->show();
        w->SNo_->setCurrentIndex(unit - 1);
        w->ComboBoxChange();
        EXPECT_TRUE(PumpUntil([w] { return w->Idle() && w->Acc_->isEnabled(); }));
        return w;
    }
    void SetSpeed(TCMoto *w, int restriction, int instruction)
    {
        w->Bars_[MOTOR_BAR_RSPD]->setValue(restriction);
        w->Bars_[MOTOR_BAR_SSPD]->setValue(instruction);
    }
    static void Mouse(QWidget *target, QEvent::Type type, QPoint at)
    {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
    // The motor block's frames the unit got: each the 15 words from C000310.
    std::vector<std::vector<uint16_t>> MotorFrames(int unit)
    {
        std::vector<std::vector<uint16_t>> out;
        for (const TSentFrame &f : Frames(unit, "W C000310 15"))
            out.push_back(f.words);
        return out;
    }
    int32_t Position(int unit) { return static_cast<int32_t>(rig_->emu.Unit(unit).MotorPosition()); }
};
}

TEST_F(MotorWindow, ChoosingAUnitHooksItShowsItsToolAndSelectsTheSystemHome)
{
    StartUnits({2});
    rig_->emu.Unit(2).WriteWords('D', 8567, {0});
    TCMoto *w = Open(2);
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    EXPECT_EQ(w->Acc_->currentIndex(), 5);
    EXPECT_EQ(rig_->emu.Unit(2).ReadWord('D', 8567), 1);
    // 3,000 rpm at 5 mm a turn is 250 mm/s: 30 mm/s is 360 rpm.
    EXPECT_EQ(w->Bars_[MOTOR_BAR_SSPD]->maximum(), 360);
    EXPECT_EQ(w->BarMax_[MOTOR_BAR_SSPD]->text(), QStringLiteral("360"));
    EXPECT_TRUE(w->CheckBox1_->isChecked());
    EXPECT_TRUE(boxes_.numbers.empty());
}

// However a held JOG stops being held, the unit gets servo off (mode 0) after the JOG command,
// and the motor stands still.
TEST_F(MotorWindow, AJogEndsWithServoOffHoweverItStopsBeingHeld)
{
    StartUnits({2});
    const char *ends[] = {"release", "release outside", "deactivation", "close"};
    for (const char *end : ends) {
        TCMoto *w = Open(2);
        SetSpeed(w, 300, 120);
        rig_->emu.ClearFrameLog();
        const int32_t before = Position(2);
        QPushButton *cw = w->SpeedButton3_;
        Mouse(cw, QEvent::MouseButtonPress, cw->rect().center());
        EXPECT_EQ(w->HeldJog(), MOTOR_OP_JOG_CW) << end;
        EXPECT_FALSE(w->Acc_->isEnabled()) << end;
        EXPECT_TRUE(w->SpeedButton2_->isEnabled()) << end;
        // Held one second of the unit's time.
        ASSERT_TRUE(PumpUntil([&] { return rig_->emu.Unit(2).MotorMode() == 4; })) << end;
        rig_->clock.Advance(1000);
        EXPECT_GT(Position(2), before + 1000) << end;
        if (!std::strcmp(end, "release")) {
            Mouse(cw, QEvent::MouseButtonRelease, cw->rect().center());
        } else if (!std::strcmp(end, "release outside")) {
            Mouse(cw, QEvent::MouseButtonRelease, QPoint(-300, 500));
        } else if (!std::strcmp(end, "deactivation")) {
            QEvent e(QEvent::WindowDeactivate);       // another window took the activation
            QCoreApplication::sendEvent(w, &e);
        } else {
            w->close();
            delete w;
            w = nullptr;
        }
        ASSERT_TRUE(PumpUntil([&] { return rig_->emu.Unit(2).MotorMode() == 0; })) << end;
        ASSERT_TRUE(PumpUntil([&] { return MotorFrames(2).size() >= 2; })) << end;
        const auto frames = MotorFrames(2);
        EXPECT_EQ(frames.front()[13], 4) << end;      // speed mode
        EXPECT_GT(int16_t(frames.front()[0]), 0) << end;
        EXPECT_EQ(frames.back()[13], 0) << end;       // servo off, not a speed-0 stop
        EXPECT_EQ(frames.back()[14], 1) << end;
        const int32_t stopped = Position(2);
        if (w) {
            EXPECT_EQ(w->HeldJog(), 0) << end;
            EXPECT_TRUE(w->Acc_->isEnabled()) << end;
            rig_->clock.Advance(1000);
            EXPECT_EQ(Position(2), stopped) << end;
            delete w;
        }
    }
}

TEST_F(MotorWindow, JogCcwRunsBackwards)
{
    StartUnits({2});
    TCMoto *w = Open(2);
    SetSpeed(w, 300, 120);
    const int32_t before = Position(2);
    QPushButton *ccw = w->SpeedButton4_;
    Mouse(ccw, QEvent::MouseButtonPress, ccw->rect().center());
    ASSERT_TRUE(PumpUntil([&] { return rig_->emu.Unit(2).MotorMode() == 4; }));
    rig_->clock.Advance(1000);
    EXPECT_LT(Position(2), before - 1000);
    Mouse(ccw, QEvent::MouseButtonRelease, ccw->rect().center());
    ASSERT_TRUE(PumpUntil([&] { return rig_->emu.Unit(2).MotorMode() == 0; }));
    EXPECT_LT(int16_t(MotorFrames(2).front()[0]), 0);
}

TEST_F(MotorWindow, APositioningEndsByItself)
{
    StartUnits({2});
    TCMoto *w = Open(2, MOTOR_AXIS_TOOL);
    SetSpeed(w, 3000, 2000);                          // 20 mm/s
    keypadAnswer_ = QStringLiteral("10.00");
    w->EditClick(MOTOR_EDIT_CAN);
    EXPECT_EQ(w->Can_->text(), QStringLiteral("10.00"));
    w->SpeedButton1_->click();
    EXPECT_TRUE(w->SpeedButton1_->isChecked());
    EXPECT_FALSE(w->SNo_->isEnabled());
    EXPECT_TRUE(w->SpeedButton2_->isEnabled());
    // The unit's time runs on: the window waits its half second, the motor reaches the target.
    ASSERT_TRUE(PumpUntil([&] {
        rig_->clock.Advance(50);
        return !w->SpeedButton1_->isChecked();
    }));
    EXPECT_EQ(Position(2), 20000);                    // 10 mm at 2,000 pulses a mm
    EXPECT_TRUE(w->SNo_->isEnabled());
    EXPECT_EQ(w->Ran_->text().left(4), QStringLiteral("10.0"));
    // The end needed no command of the PC's: the last one is still the positioning.
    EXPECT_EQ(MotorFrames(2).back()[13], 3);
}

TEST_F(MotorWindow, StartWithoutSpeedIsRefused)
{
    StartUnits({2});
    TCMoto *w = Open(2);
    rig_->emu.ClearFrameLog();
    w->SpeedButton1_->click();
    EXPECT_FALSE(w->SpeedButton1_->isChecked());
    EXPECT_EQ(boxes_.numbers, std::vector<int>{40});
    EXPECT_TRUE(MotorFrames(2).empty());
}

TEST_F(MotorWindow, ARunningUnitClosesTheWindowWith146)
{
    StartUnits({2});
    rig_->emu.Unit(2).SetRunning(true);
    auto *w = new TCMoto(nullptr);
    QPointer<TCMoto> guard(w);
    w->show();
    w->SNo_->setCurrentIndex(1);
    w->ComboBoxChange();
    ASSERT_TRUE(PumpUntil([&] { return !guard || !guard->isVisible(); }));
    EXPECT_EQ(boxes_.numbers, std::vector<int>{146});
    EXPECT_TRUE(MotorFrames(2).empty());
}

// The number picker offscreen: single mode closes on a click with that number, multi mode writes
// back the shown buttons on OK only.
#include "VMKMasterASele.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// Shows the picker modally; act works on it and closes it.
int RunPicker(TASele *picker, const std::function<void(TASele &)> &act)
{
    QPointer<TASele> alive(picker);
    QTimer::singleShot(0, picker, [picker, &act] {
        act(*picker);
        if (picker->isVisible()) {
            ADD_FAILURE() << "the picker is still open";
            picker->reject();
        }
    });
    const int rc = picker->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());                // it frees itself
    return rc;
}
}

TEST(NumberPickerWidget, SingleModeShowsTheUnitsAndClosesWithTheClickedOne)
{
    uint16_t unit = 5;
    ASele = TASele::CreateSingle(unit, nullptr, false, 32, 1);
    TASele *picker = ASele;
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Number selection"));
    for (int k = 1; k <= 65; ++k) {
        QPushButton *b = picker->SpeedButton(k);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->isVisibleTo(picker), k <= 32) << k;
        EXPECT_EQ(b->isChecked(), k == 5) << k;
    }
    EXPECT_EQ(picker->SpeedButton(1)->text(), QStringLiteral("01"));
    EXPECT_EQ(picker->SpeedButton(32)->text(), QStringLiteral("32"));
    EXPECT_EQ(picker->SpeedButton(31)->pos(), QPoint(12, 12 + 3 * 32));     // "31" and "32" on row 4
    EXPECT_EQ(picker->SpeedButton(32)->geometry(), QRect(56, 108, 41, 29));
    EXPECT_EQ(picker->Panel1_->height(), 149);
    EXPECT_FALSE(picker->BitBtn1_->isVisibleTo(picker));     // no OK in single mode

    EXPECT_EQ(RunPicker(picker, [](TASele &p) { p.SpeedButton(12)->click(); }), QDialog::Accepted);
    EXPECT_EQ(unit, 12);
    EXPECT_TRUE(ASele.isNull());

    // Cancel leaves the number; with all-up a click on the pressed button gives 0.
    unit = 5;
    EXPECT_EQ(RunPicker(TASele::CreateSingle(unit, nullptr, false, 32, 1), [](TASele &p) { p.BitBtn2_->click(); }),
              QDialog::Rejected);
    EXPECT_EQ(unit, 5);
    EXPECT_EQ(RunPicker(TASele::CreateSingle(unit, nullptr, true, 32, 1), [](TASele &p) { p.SpeedButton(5)->click(); }),
              QDialog::Accepted);
    EXPECT_EQ(unit, 0);
}

TEST(NumberPickerWidget, MultiModeWritesTheShownButtonsOnOkOnly)
{
    std::vector<int32_t> entries(32, 0);
    entries[0] = entries[30] = 1;
    entries[31] = 9;                            // beyond the shown buttons
    TASele *picker = TASele::CreateMulti(entries.data(), nullptr, true, 31, 1, 32);
    EXPECT_TRUE(picker->SpeedButton(1)->isChecked());
    EXPECT_TRUE(picker->SpeedButton(31)->isChecked());
    EXPECT_FALSE(picker->SpeedButton(2)->isChecked());
    EXPECT_FALSE(picker->SpeedButton(32)->isVisibleTo(picker));
    EXPECT_TRUE(picker->BitBtn1_->isVisibleTo(picker));
    EXPECT_EQ(RunPicker(picker, [](TASele &p) {
                  p.SpeedButton(2)->click();    // toggles, does not close
                  EXPECT_TRUE(p.isVisible());
                  p.SpeedButton(3)->click();
                  p.SpeedButton(3)->click();    // and back
                  p.BitBtn1_->click();
              }),
              QDialog::Accepted);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(entries[i], (i == 0 || i == 1 || i == 30) ? 1 : 0) << i;
    EXPECT_EQ(entries[31], 9);

    // Cancel and ESC change nothing.
    const std::vector<int32_t> kept = entries;
    RunPicker(TASele::CreateMulti(entries.data(), nullptr, true, 31, 1, 32), [](TASele &p) {
        p.SpeedButton(1)->click();
        p.SpeedButton(7)->click();
        p.BitBtn2_->click();
    });
    EXPECT_EQ(entries, kept);
    RunPicker(TASele::CreateMulti(entries.data(), nullptr, true, 31, 1, 32), [](TASele &p) {
        p.SpeedButton(7)->click();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&p, &esc);
    });
    EXPECT_EQ(entries, kept);

    // Without all-up a pressed button stays pressed.
    RunPicker(TASele::CreateMulti(entries.data(), nullptr, false, 31, 1, 32), [](TASele &p) {
        p.SpeedButton(1)->click();
        EXPECT_TRUE(p.SpeedButton(1)->isChecked());
        p.BitBtn1_->click();
    });
    EXPECT_EQ(entries, kept);
}

// The "Execute" window offscreen against emulated units: a sequence run to its end through the
// unit's remote inputs, an alarm with its sound dialog, and the refusals. The units run on the
// rig's clock, the window's intervals on real time.
#include "ManualRunRig.h"
#include "VMKMasterCMope.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "Sound.h"

namespace {
class ExecuteWindow : public ManualRunWindows {
protected:
    void SetUp() override
    {
        ManualRunWindows::SetUp();
        closeWindows = [] { delete CMope.data(); };
        ExecuteSeams::SoundDialog() = [this](QWidget *, const QString &file) { sounds_ << file; };
    }
    void TearDown() override
    {
        ExecuteSeams::SoundDialog() = nullptr;
        ManualRunWindows::TearDown();
    }
    TCMope *Open(int unit, const QStringList &programs, const QStringList &intervals, const QString &cycles)
    {
        Start({unit});
        auto *w = new TCMope(nullptr);
        w->show();
        w->SNo_->setCurrentIndex(unit - 1);
        for (int c = 1; c <= 8; ++c) {
            w->StringGrid_->item(1, c)->setText(c <= programs.size() ? programs[c - 1] : QString());
            w->StringGrid_->item(2, c)->setText(c <= intervals.size() ? intervals[c - 1] : QStringLiteral("0"));
        }
        w->Acn_->setText(cycles);
        return w;
    }
    // The units' time runs on between the window's transfers, never under one (a start must see
    // its run begin).
    bool RunUntil(const std::function<bool()> &done)
    {
        return PumpUntil([&] {
            if (!CMope || !CMope->Busy())
                rig_->AdvanceWhenSettled(1);
            return done();
        });
    }
    QStringList sounds_;
};
}

TEST_F(ExecuteWindow, RunsTheSequenceToItsEnd)
{
    TCMope *w = Open(2, {"1", "2"}, {"1", "0"}, "2");
    QStringList seen;
    w->BitBtnClick(0);
    ASSERT_TRUE(RunUntil([&] {
        const QString s = w->StatusText();
        if (seen.isEmpty() || seen.last() != s)
            seen << s;
        return !w->Engine().Polling() && !w->Busy();
    })) << seen.join('|').toStdString() << " starts " << rig_->emu.Unit(2).Stats().remoteStarts;
    EXPECT_EQ(seen.mid(0, 2), (QStringList {QString(), QStringLiteral("Start")})) << seen.join('|').toStdString();
    EXPECT_EQ(w->StatusText(), QString());
    EXPECT_EQ(w->Cnt_->text(), QStringLiteral("2"));
    EXPECT_EQ(w->PNo_->text(), QStringLiteral("02"));
    EXPECT_EQ(rig_->emu.Unit(2).Stats().remoteStarts, 4u);
    EXPECT_TRUE(w->BitBtn_[0]->isEnabled());
    EXPECT_TRUE(boxes_.numbers.empty());
}

TEST_F(ExecuteWindow, AnAlarmSoundsAndShowsItsCode)
{
    TCMope *w = Open(3, {"1"}, {"0"}, "5");
    rig_->emu.Unit(3).SetRunOutcome(0, false, 0x1F);
    w->BitBtnClick(0);
    ASSERT_TRUE(RunUntil([&] { return !w->Engine().Polling() && !w->Busy(); }));
    EXPECT_EQ(w->StatusText(), QStringLiteral("Alarm (001F)"));
    EXPECT_EQ(sounds_.size(), 1);
    EXPECT_EQ(rig_->emu.Unit(3).Stats().remoteStarts, 1u);
}

TEST_F(ExecuteWindow, StartWithoutAUnitIs25AndAFailedStartKeepsStart)
{
    TCMope *w = Open(2, {"", "2"}, {"0"}, "1");
    w->SNo_->setCurrentIndex(-1);
    w->BitBtnClick(0);
    EXPECT_EQ(boxes_.numbers, std::vector<int>{25});
    // No first program: program 0 is refused before anything is sent, with the start-failure box.
    w->SNo_->setCurrentIndex(1);
    w->BitBtnClick(0);
    ASSERT_TRUE(RunUntil([&] { return !w->Engine().Polling() && !w->Busy(); }));
    ASSERT_EQ(boxes_.texts.size(), 2);
    EXPECT_EQ(boxes_.texts[1], QStringLiteral("実行スタートに失敗しました (0)"));
    EXPECT_EQ(w->StatusText(), QStringLiteral("Start"));
    EXPECT_EQ(rig_->emu.Unit(2).Stats().remoteStarts, 0u);
}

// "Setting" stores the NG processing and the chosen wave file; the sound dialog loops the file
// while it is open and stops it when it goes, a missing file included.
TEST_F(ExecuteWindow, SettingAndSoundDialogs)
{
    int ng = 0;
    QString sound;
    ExecuteSeams::WaveFileDialog() = [](QWidget *, const QString &) { return QStringLiteral("/nowhere/alarm.wav"); };
    TCMopeS *s = TCMopeS::CreateWithSettings(&ng, nullptr, &sound);
    s->Items_[2]->setChecked(true);
    s->BrowseClick();
    s->OkClick();
    EXPECT_EQ(ng, 2);
    EXPECT_EQ(sound, QStringLiteral("/nowhere/alarm.wav"));
    ExecuteSeams::WaveFileDialog() = nullptr;

    struct TLoops : ISound {
        void Beep() override {}
        bool PlayLoop(const QString &file) override { played << file; return false; }
        void StopLoop() override { ++stops; }
        QStringList played;
        int stops = 0;
    } loops;
    SoundSeam::Set(&loops);
    TCMopeA *a = TCMopeA::CreateWithSound(sound, nullptr);
    QPointer<TCMopeA> guard(a);
    EXPECT_EQ(loops.played, QStringList{sound});
    EXPECT_EQ(loops.stops, 0);
    QTimer::singleShot(0, a, [a] { a->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click(); });
    EXPECT_EQ(a->exec(), QDialog::Accepted);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(loops.stops, 1);
    SoundSeam::Set(nullptr);
}

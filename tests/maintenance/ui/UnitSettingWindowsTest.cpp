// The unit setting windows offscreen against units emulated in-process: clock, date format and
// serial ports; what each Transmit writes, asks and logs, Receive, the levels and an offline unit.
#include "FormsIni.h"
#include "IniFile.h"
#include "LayoutChecks.h"
#include "MaintenanceWindows.h"
#include "OperationAuthorityUi.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "TransferJob.h"
#include "TransferRig.h"
#include "UnitSettingUi.h"
#include "VMKMasterADate.h"
#include "VMKMasterCAnyb.h"
#include "VMKMasterCCofo.h"
#include "TransferHost.h"
#include "VMKMasterCDFmt.h"
#include "VMKMasterCHome.h"
#include "VMKMasterCJogs.h"
#include "VMKMasterCSRng.h"
#include "Keypad.h"
#include "VMKMasterCOFmt.h"
#include "VMKMasterCOthe.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t kPortWords = 100, kTriggerWordAt = 685, kFormatWordAt = 8;

struct SettingRig {
    TNumberedMessages messages;
    std::unique_ptr<TSystemData> sd;
    std::unique_ptr<CollectionRig> rig;

    explicit SettingRig(std::vector<int> units, int level = LEVEL_ALL_OPERATIONS)
    {
        ProgramFolder::SetProgramBaseName(QStringLiteral("varomek"));
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        UnitSettingUi::SettingKeypadSeam() = nullptr;
        rig = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(std::move(units)));
        WinComms = rig->comms.get();
    }
    ~SettingRig()
    {
        for (QWidget *w : {static_cast<QWidget *>(ADate.data()), static_cast<QWidget *>(CDFmt.data()),
                           static_cast<QWidget *>(COFmt.data()), static_cast<QWidget *>(CJogs.data()),
                           static_cast<QWidget *>(CHome.data()), static_cast<QWidget *>(CSRng.data()),
                           static_cast<QWidget *>(COthe.data()),
                           static_cast<QWidget *>(CCofo.data()),
                           static_cast<QWidget *>(CAnyb.data())})
            delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WinComms = nullptr;
        rig.reset();
        SystemData = nullptr;
        sd.reset();
        DateSettingClockSeam() = [] { return QDateTime::currentDateTime(); };
        UnitSettingUi::SettingKeypadSeam() = nullptr;
        ProgramFolder::SetProgramBaseName(QString());
    }
    int HistoryLines(const QString &caption) const
    {
        QFile history(ProgramFolder::File(QStringLiteral("OperationHistory.txt")));
        if (!history.open(QIODevice::ReadOnly))
            return 0;
        return int(history.readAll().count(caption.toUtf8()));
    }
    template <class W>
    static W *Show(W *w)
    {
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Runs a started transfer to its end.
    static void Run(TTransferJob *started)
    {
        QPointer<TTransferJob> job = started;
        ASSERT_TRUE(job) << "no transfer started";
        ASSERT_TRUE(PumpUntil([&] { return !job; }, 30000));
        QApplication::processEvents();
    }
    // Waits until the window has no transfer running (the one its show started).
    static void Settle(IVmkForm *w)
    {
        ASSERT_TRUE(PumpUntil([&] { return !w->WorkRunning(); }, 30000));
        QApplication::processEvents();
    }
};

QString Texts(QLabel *const panels[6])
{
    QStringList t;
    for (int i = 0; i < 6; ++i)
        t << panels[i]->text();
    return t.join(QLatin1Char(' '));
}

} // namespace

TEST(UnitSettingWindows, RegisteredUnderTheirMenuTags)
{
    TWindowRegistry registry;
    RegisterMaintenanceWindows(registry);
    for (int tag : {6021, 6022, 6030, 6060, 6080, 6090, 6100, 6015, 6070})
        EXPECT_TRUE(registry.Has(tag)) << tag;
}

TEST(UnitSettingWindows, ClockTransmitsThePcSecondAndBroadcastsToAll)
{
    SettingRig r({2, 5});
    ASSERT_TRUE(r.rig->started);
    DateSettingClockSeam() = [] { return QDateTime(QDate(2026, 7, 3), QTime(13, 30, 9, 740)); };
    TADate *w = SettingRig::Show(TADate::Create(nullptr));
    EXPECT_EQ(w->Sp_->currentText(), QStringLiteral("ALL")) << "always opens on ALL";
    EXPECT_EQ(Texts(w->Pc_), QStringLiteral("2026 7 3 13 30 9"));
    EXPECT_EQ(Texts(w->Unit_), QStringLiteral("     ")) << "ALL shows no unit clock";
    EXPECT_TRUE(w->Button(1)->isVisible());

    // One unit: the words of that second, then its clock read back, message 10 and one line.
    w->Sp_->setCurrentIndex(2);
    SettingRig::Run(w->BitBtnClick(1));
    SettingRig::Settle(w);
    EXPECT_EQ(r.rig->emu.Unit(2).ReadWords('C', 10, 3), (std::vector<uint16_t> {0x2607, 0x0321, 0x3009}));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {10}));
    EXPECT_EQ(Texts(w->Unit_).left(9), QStringLiteral("2026 7 3 ")) << "the unit's clock after the set";
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Date setting")), 1);

    // ALL: every unit at once, no answers awaited, the panels stay empty.
    DateSettingClockSeam() = [] { return QDateTime(QDate(2027, 1, 2), QTime(0, 5, 9)); };
    w->Sp_->setCurrentIndex(0);
    w->ComboBoxClick();
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    for (int unit : {2, 5})
        EXPECT_TRUE(PumpUntil([&] {
            return r.rig->emu.Unit(unit).ReadWords('C', 10, 3) == std::vector<uint16_t> {0x2701, 0x0212, 0x0509};
        }, 30000)) << "unit " << unit;
    EXPECT_EQ(Texts(w->Unit_), QStringLiteral("     "));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {10}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Date setting")), 2);

    // An offline unit: warning 6 after the Transmit, the attempt is still logged; its Receive
    // only blanks the panels.
    w->Sp_->setCurrentIndex(9);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Date setting")), 3);
    w->Unit_[0]->setText(QStringLiteral("x"));
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(Texts(w->Unit_), QStringLiteral("     "));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));

    // The PC panels tick on the window's clock.
    DateSettingClockSeam() = [] { return QDateTime(QDate(2030, 12, 31), QTime(23, 59, 58)); };
    w->TimerTimer();
    EXPECT_EQ(Texts(w->Pc_), QStringLiteral("2030 12 31 23 59 58"));
}

TEST(UnitSettingWindows, DateFormatReceiveTransmitAndTheLevels)
{
    SettingRig r({4});
    ASSERT_TRUE(r.rig->started);
    r.rig->emu.Unit(4).WriteWords('R', kFormatWordAt, {1});
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CDFmt"), QStringLiteral("SpindleIndex"), 3);
    }
    TCDFmt *w = SettingRig::Show(TCDFmt::Create(nullptr));
    EXPECT_EQ(w->Sp_->currentText(), QStringLiteral("04"));
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->DateFormat(), 1);
    EXPECT_TRUE(w->findChildren<QRadioButton *>().at(1)->isChecked());
    EXPECT_EQ(w->findChildren<QRadioButton *>().at(1)->text(), QStringLiteral("ddmmyy"));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));

    // Question 2 first, then the word, message 8 and one line.
    w->SetDateFormat(2);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.rig->emu.Unit(4).ReadWord('R', kFormatWordAt), 2);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Format(VMK)")), 1);

    // A word outside the three formats shows no choice, and then nothing is sent.
    r.rig->emu.Unit(4).WriteWords('R', kFormatWordAt, {7});
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->DateFormat(), -1);
    r.messages.Clear();
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {UnitSettingUi::kNoChoiceMessage}));
    EXPECT_EQ(r.rig->emu.Unit(4).ReadWord('R', kFormatWordAt), 7);

    // Offline: warning 6 for both, the Transmit still logged.
    w->SetDateFormat(0);
    w->Sp_->setCurrentIndex(10);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6, 2, 6}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Format(VMK)")), 2);

    w->close();
    QApplication::processEvents();
    TIniFile ini(FormsIni::Path());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("CDFmt"), QStringLiteral("SpindleIndex"), -1), 10);
}

TEST(UnitSettingWindows, MonitorOnlyOffersReceiveAndCloseOnly)
{
    SettingRig r({1}, LEVEL_MONITOR_ONLY);
    ASSERT_TRUE(r.rig->started);
    TCDFmt *f = SettingRig::Show(TCDFmt::Create(nullptr));
    TADate *d = SettingRig::Show(TADate::Create(nullptr));
    TCOFmt *p = SettingRig::Show(TCOFmt::Create(nullptr));
    TCJogs *j = SettingRig::Show(TCJogs::Create(nullptr));
    TCHome *h = SettingRig::Show(TCHome::Create(nullptr));
    TCSRng *a = SettingRig::Show(TCSRng::Create(nullptr));
    TCOthe *o = SettingRig::Show(TCOthe::Create(nullptr));
    TCCofo *c = SettingRig::Show(TCCofo::Create(nullptr));
    TCAnyb *b = SettingRig::Show(TCAnyb::Create(nullptr));
    EXPECT_FALSE(b->Button(0)->isVisible());
    EXPECT_TRUE(b->Button(1)->isVisible());
    EXPECT_EQ(b->BitBtnClick(0), nullptr);
    EXPECT_FALSE(c->Button(0)->isVisible());
    EXPECT_TRUE(c->Button(1)->isVisible());
    EXPECT_EQ(c->BitBtnClick(0), nullptr);
    EXPECT_FALSE(o->Button(0)->isVisible());
    EXPECT_TRUE(o->Button(1)->isVisible());
    EXPECT_EQ(o->BitBtnClick(0), nullptr);
    EXPECT_FALSE(h->Button(0)->isVisible());
    EXPECT_FALSE(a->Button(0)->isVisible());
    EXPECT_TRUE(a->Button(1)->isVisible());
    EXPECT_EQ(h->BitBtnClick(0), nullptr);
    EXPECT_EQ(a->BitBtnClick(0), nullptr);
    SettingRig::Settle(p);
    EXPECT_FALSE(j->Button(0)->isVisible());
    EXPECT_TRUE(j->Button(1)->isVisible());
    EXPECT_EQ(j->BitBtnClick(0), nullptr);
    // The emulated unit's starting ports, read when the window opened.
    EXPECT_EQ(p->Baud_[0]->currentText() + " " + p->Device_[0]->currentText(), QStringLiteral("19200 PC App"));
    EXPECT_EQ(p->Baud_[1]->currentText() + " " + p->Device_[1]->currentText(), QStringLiteral("38400 VMK"));
    EXPECT_EQ(p->Baud_[2]->currentText() + " " + p->Device_[2]->currentText(), QStringLiteral("19200 Printer"));
    EXPECT_EQ(p->Choices().trigger, 0);
    EXPECT_FALSE(f->Button(0)->isVisible());
    EXPECT_TRUE(f->Button(1)->isVisible());
    EXPECT_TRUE(f->Button(2)->isVisible());
    EXPECT_FALSE(d->Button(1)->isVisible());
    EXPECT_TRUE(d->Button(0)->isVisible());
    EXPECT_FALSE(p->Button(0)->isVisible());
    EXPECT_TRUE(p->Button(1)->isVisible());
    // Nor does a Transmit reached another way write anything.
    r.rig->emu.Unit(1).WriteWords('R', kFormatWordAt, {0});
    f->SetDateFormat(2);
    EXPECT_EQ(f->BitBtnClick(0), nullptr);
    d->Sp_->setCurrentIndex(1);
    EXPECT_EQ(d->BitBtnClick(1), nullptr);
    EXPECT_EQ(p->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.rig->emu.Unit(1).ReadWord('R', kFormatWordAt), 0);
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Format(VMK)")), 0);
}

TEST(UnitSettingWindows, PortsShowTheUnitAndTransmitWhatIsShown)
{
    SettingRig r({3});
    ASSERT_TRUE(r.rig->started);
    auto &unit = r.rig->emu.Unit(3);
    // CH1 19200 PC App, RS-485 38400 VMK, CH2 19200 MR-J3A (not offered), trigger 2.
    unit.WriteWords('R', kPortWords, {0, 19200, 0, 0, 0, 38400, 2, 1, 0, 19200, 3, 0});
    unit.WriteWords('R', kTriggerWordAt, {2});
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("COFmt"), QStringLiteral("SpindleNo"), 2);
    }
    TCOFmt *w = SettingRig::Show(TCOFmt::Create(nullptr));
    SettingRig::Settle(w);
    EXPECT_EQ(w->SNo_->currentText(), QStringLiteral("03"));
    EXPECT_EQ(r.messages.Shown(), std::vector<int> {}) << "Receive is silent";
    EXPECT_EQ(w->Baud_[0]->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(w->Device_[0]->currentText(), QStringLiteral("PC App"));
    EXPECT_EQ(w->Baud_[1]->currentText(), QStringLiteral("38400"));
    EXPECT_EQ(w->Device_[1]->currentText(), QStringLiteral("VMK"));
    EXPECT_EQ(w->Device_[2]->currentIndex(), -1) << "MR-J3A shows no device";
    EXPECT_EQ(w->Choices().trigger, 1) << "trigger 2 is Communication";
    EXPECT_EQ(w->Baud_[1]->objectName(), QStringLiteral("CH2B"));

    // LED DISPLAY on CH2 fixes and greys its rate; Printer opens it with 19200 kept.
    w->Baud_[2]->setCurrentIndex(3);
    w->Device_[2]->setCurrentIndex(2);
    w->ComboBoxChange(w->Device_[2]);
    EXPECT_EQ(w->Baud_[2]->currentText(), QStringLiteral("19200"));
    EXPECT_FALSE(w->Baud_[2]->isEnabled());
    w->Device_[2]->setCurrentIndex(1);
    w->ComboBoxChange(w->Device_[2]);
    EXPECT_TRUE(w->Baud_[2]->isEnabled());
    EXPECT_EQ(w->Baud_[2]->currentText(), QStringLiteral("19200"));

    // Transmit: no question, each channel committed, the trigger last, message 8, one line.
    w->Device_[2]->setCurrentIndex(-1);   // a device without a choice writes code 0
    w->Baud_[0]->setCurrentIndex(2);
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(unit.ReadWords('R', kPortWords, 12),
              (std::vector<uint16_t> {0, 57600, 0, 0, 0, 38400, 2, 1, 0, 19200, 0, 0}));
    EXPECT_EQ(unit.ReadWord('R', kTriggerWordAt), 2);
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Port setting")), 1);

    // RS-485 at 115200 (not offered there): no rate shown, and Transmit is refused naming it.
    unit.WriteWords('R', kPortWords + 4, {1, 49664});   // 115200 high word first
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->Baud_[1]->currentIndex(), -1);
    r.messages.Clear();
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {UnitSettingUi::kNoChoiceMessage}));
    EXPECT_EQ(unit.ReadWords('R', kPortWords + 4, 2), (std::vector<uint16_t> {1, 49664})) << "nothing written";
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Port setting")), 1) << "a refusal sends nothing and logs nothing";

    // An offline unit: the lists lose their choice silently; a Transmit is then refused, and one
    // of a shown record gives warning 6 and a line.
    w->SNo_->setCurrentIndex(11);
    w->ComboBoxChange(w->SNo_);
    SettingRig::Settle(w);
    EXPECT_EQ(w->Baud_[0]->currentIndex(), -1);
    EXPECT_EQ(w->Choices().trigger, -1);
    EXPECT_TRUE(w->Baud_[0]->isEnabled());
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    UnitSetting::TPortChoices c;
    c.baud[0] = c.baud[1] = c.baud[2] = 0;
    c.trigger = 0;
    w->ShowChoices(c);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Port setting")), 2);
}

namespace {
// What the keypad makes of keys typed into it for a range: the result text, empty when refused.
QString TypeIntoKeypad(const STKEYRANGE &range, const QString &keys)
{
    TKeypad k;
    k.Show(range, QString(), QLatin1Char('.'));
    for (QChar c : keys)
        k.KeyPress(c.unicode());
    k.KeyPress(KeypadKey::Enter);
    return k.ResultText();
}
} // namespace

TEST(UnitSettingWindows, JogSpeedsThroughTheKeypadToTheUnit)
{
    SettingRig r({6});
    ASSERT_TRUE(r.rig->started);
    auto &unit = r.rig->emu.Unit(6);
    unit.WriteWords('R', 47128, {1234, 29, 500, 0});
    unit.WriteWords('R', 253, {400});
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CJogs"), QStringLiteral("SpindleIndex"), 5);
    }
    TCJogs *w = SettingRig::Show(TCJogs::Create(nullptr));
    EXPECT_FALSE(w->WorkRunning()) << "nothing is received on show";
    EXPECT_DOUBLE_EQ(w->KeyRange(0).Max, 0.0);
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(w->Jogs_[0]->text(), QStringLiteral("12.34"));
    EXPECT_EQ(w->Jogs_[1]->text(), QStringLiteral("0.29"));
    EXPECT_EQ(w->JogT_->text(), QStringLiteral("50"));
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    // A 400 mm/s unit: the keypad stops at what a speed word holds.
    EXPECT_DOUBLE_EQ(w->KeyRange(0).Max, 327.67);
    EXPECT_EQ(TypeIntoKeypad(w->KeyRange(0), QStringLiteral("327.68")), QString());
    EXPECT_EQ(TypeIntoKeypad(w->KeyRange(1), QStringLiteral("100")), QStringLiteral("100"));
    EXPECT_EQ(TypeIntoKeypad(w->KeyRange(1), QStringLiteral("4")), QString());
    EXPECT_EQ(TypeIntoKeypad(w->KeyRange(1), QStringLiteral("101")), QString());

    // The keypad opens with the field's range and text; its answer replaces the text.
    STKEYRANGE asked {};
    QString initial;
    UnitSettingUi::SettingKeypadSeam() = [&](QWidget *, const STKEYRANGE &range, const QString &text) {
        asked = range;
        initial = text;
        return QStringLiteral("45.67");
    };
    UnitSettingUi::OpenSettingKeypad(w->Jogs_[2]);
    EXPECT_EQ(initial, QStringLiteral("5.00"));
    EXPECT_STREQ(asked.title, "Speed");
    EXPECT_EQ(w->Jogs_[2]->text(), QStringLiteral("45.67"));
    EXPECT_TRUE(w->Jogs_[2]->isReadOnly());

    // Transmit: question 2, the four speeds then the thrust, message 8, one line.
    w->JogT_->setText(QStringLiteral("100"));
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    EXPECT_EQ(unit.ReadWords('R', 47128, 4), (std::vector<uint16_t> {1234, 29, 4567, 0}));
    EXPECT_EQ(unit.ReadWord('R', 690), 100);
    EXPECT_EQ(r.HistoryLines(QStringLiteral("JOG speed")), 1);

    // A speed above 327.67 that reached the field another way is refused before anything goes.
    w->Jogs_[3]->setText(QStringLiteral("400.00"));
    r.messages.Clear();
    r.rig->emu.ClearFrameLog();
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {UnitSettingUi::kValueRefusedMessage}));
    EXPECT_TRUE(r.rig->emu.FrameLog().empty());

    // Offline: warning 6 for both, the Transmit logged.
    w->Jogs_[3]->setText(QStringLiteral("1.00"));
    w->Sp_->setCurrentIndex(20);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6, 2, 6}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("JOG speed")), 2);
}

TEST(UnitSettingWindows, HomeOffsetAndUserHomeTable)
{
    SettingRig r({7});
    ASSERT_TRUE(r.rig->started);
    auto &unit = r.rig->emu.Unit(7);
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CHome"), QStringLiteral("SpindleIndex"), 6);
    }
    TCHome *w = SettingRig::Show(TCHome::Create(nullptr));
    // The unit's table number is 0: the offset shows, no table is chosen, no user home.
    unit.WriteWords('R', 47100, {0, 50});
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(w->Sys_->text(), QStringLiteral("0.50"));
    EXPECT_EQ(w->Pn_->currentIndex(), -1);
    EXPECT_EQ(w->Usr_->text(), QString());
    // Transmit without a table number is refused, nothing sent.
    r.messages.Clear();
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {UnitSettingUi::kNoChoiceMessage}));

    // -1.5 through the keypad, table 1: the offset's words, the table number and the copy of
    // entry 1 (10.00 mm in the emulated table) as the active user home.
    UnitSettingUi::SettingKeypadSeam() = [](QWidget *, const STKEYRANGE &range, const QString &) {
        EXPECT_DOUBLE_EQ(range.Min, -2.0);
        EXPECT_DOUBLE_EQ(range.Max, 2.0);
        return QStringLiteral("-1.5");
    };
    UnitSettingUi::OpenSettingKeypad(w->Sys_);
    w->Pn_->setCurrentIndex(0);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    EXPECT_EQ(unit.ReadWords('R', 47100, 2), (std::vector<uint16_t> {0xFFFF, 0xFF6A}));
    EXPECT_EQ(unit.ReadWord('D', 8566), 1);
    EXPECT_EQ(unit.ReadLong('D', 8564), 1000);
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Home")), 1);

    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->Pn_->currentText(), QStringLiteral("01"));
    EXPECT_EQ(w->Usr_->text(), QStringLiteral("10.00"));
    EXPECT_EQ(w->Sys_->text(), QStringLiteral("-1.50"));

    // Offline: the offset empties, warning 6; the Transmit is logged.
    w->Sp_->setCurrentIndex(21);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->Sys_->text(), QString());
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6, 2, 6}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Home")), 2);
}

TEST(UnitSettingWindows, AreaSignalsGridKeypadAndOrder)
{
    SettingRig r({8});
    ASSERT_TRUE(r.rig->started);
    auto &unit = r.rig->emu.Unit(8);
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CSRng"), QStringLiteral("SpindleIndex"), 7);
    }
    TCSRng *w = SettingRig::Show(TCSRng::Create(nullptr));
    EXPECT_EQ(w->Cell(0, 1), QStringLiteral("Upper stroke(mm)"));
    EXPECT_EQ(w->Cell(4, 0), QStringLiteral("Area 4"));
    // The headings are whole, the grid inside its fixed window.
    EXPECT_EQ(LayoutChecks::CutCells(w->StringGrid_), std::vector<std::string> {});
    EXPECT_TRUE(LayoutChecks::InsideWindow(w->StringGrid_));
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(w->Cell(1, 1), QStringLiteral("50.00")) << "the emulated unit's area 1";
    EXPECT_EQ(w->Cell(1, 2), QStringLiteral("10.00"));

    // The keypad on a stroke cell, not on the fixed ones.
    int asked = 0;
    UnitSettingUi::SettingKeypadSeam() = [&](QWidget *, const STKEYRANGE &range, const QString &) {
        ++asked;
        EXPECT_DOUBLE_EQ(range.Max, 999.99);
        return QStringLiteral("10.00");
    };
    w->StringGridEdit(0, 1);
    w->StringGridEdit(2, 0);
    EXPECT_EQ(asked, 0);
    w->StringGridEdit(1, 1);
    w->StringGridEdit(1, 2);
    EXPECT_EQ(asked, 2);

    // Lower = upper is accepted.
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    EXPECT_EQ(unit.ReadWords('R', 47216, 4), (std::vector<uint16_t> {0, 1000, 0, 1000}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Area signal")), 1);

    // Lower 10.01 over upper 10.00: message 100, no question, nothing sent.
    w->StringGrid_->item(1, 2)->setText(QStringLiteral("10.01"));
    r.messages.Clear();
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {100}));
    EXPECT_EQ(unit.ReadWords('R', 47218, 2), (std::vector<uint16_t> {0, 1000}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Area signal")), 1);

    // Offline: the strokes empty, warning 6.
    w->StringGrid_->item(1, 2)->setText(QStringLiteral("1.00"));
    w->Sp_->setCurrentIndex(22);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->Cell(1, 1), QString());
    EXPECT_EQ(w->Cell(4, 2), QString());
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
}

TEST(UnitSettingWindows, OtherOptionsReceiveTransmitAndTheHiddenFilter)
{
    using namespace UnitSetting;
    SettingRig r({9});
    ASSERT_TRUE(r.rig->started);
    auto &unit = r.rig->emu.Unit(9);
    unit.WriteWords('R', 691, {2500});
    unit.WriteWords('R', 47102, {5});
    unit.WriteWords('R', 692, {5});
    unit.WriteWords('R', 698, {7});
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("COthe"), QStringLiteral("SpindleIndex"), 8);
    }
    TCOthe *w = SettingRig::Show(TCOthe::Create(nullptr));
    EXPECT_FALSE(w->List_[OTHER_FILT]->isVisible());
    // Before any Receive: refused, naming the lists without a choice; nothing sent.
    r.rig->emu.ClearFrameLog();
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {UnitSettingUi::kNoChoiceMessage}));
    EXPECT_TRUE(r.rig->emu.FrameLog().empty());

    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(w->List_[OTHER_PJ_WAIT]->currentText(), QStringLiteral("2"));
    EXPECT_EQ(w->List_[OTHER_AUTO_MOVE]->currentText(), QStringLiteral("No"));
    EXPECT_EQ(w->List_[OTHER_F_LDRT]->currentText(), QStringLiteral("B.LDRT"));
    EXPECT_EQ(w->List_[OTHER_P_LDRT]->currentText(), QStringLiteral("Register"));
    EXPECT_EQ(w->List_[OTHER_TRMT]->currentText(), QStringLiteral("4")) << "the emulated unit's mean times";
    EXPECT_EQ(w->AutoSkipValue_->text(), QStringLiteral("10"));

    // The keypad fields take their range.
    UnitSettingUi::SettingKeypadSeam() = [](QWidget *, const STKEYRANGE &range, const QString &) {
        return QString::number(range.Max);
    };
    UnitSettingUi::OpenSettingKeypad(w->Lsi_);
    EXPECT_EQ(w->Lsi_->text(), QStringLiteral("1000"));

    // F.LDRT with P.LDRT writes 0; the wait goes back as 2,000 ms; the filter as the unit had it.
    w->List_[OTHER_F_LDRT]->setCurrentIndex(0);
    w->List_[OTHER_P_LDRT]->setCurrentIndex(0);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    EXPECT_EQ(unit.ReadWord('R', 692), 0);
    EXPECT_EQ(unit.ReadWord('R', 691), 2000);
    EXPECT_EQ(unit.ReadWord('R', 698), 7);
    EXPECT_EQ(unit.ReadWord('R', 47147), 1000);
    EXPECT_EQ(unit.ReadWord('R', 47102), 0);
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Others setting")), 1);

    // Offline: every option control cleared, warning 6; a Transmit of chosen values still logs.
    w->Sp_->setCurrentIndex(23);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->List_[OTHER_TRCI]->currentIndex(), -1);
    EXPECT_EQ(w->List_[OTHER_P_LDRT]->currentIndex(), -1);
    EXPECT_EQ(w->Lsi_->text(), QString());
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6}));
    for (int o = 0; o < OTHER_CONTROLS; ++o)
        if (w->List_[o])
            w->List_[o]->setCurrentIndex(0);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 6}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Others setting")), 2);
}

TEST(UnitSettingWindows, OtherOptionsChosenByHandSendTheFilterAsOne)
{
    using namespace UnitSetting;
    SettingRig r({10});
    ASSERT_TRUE(r.rig->started);
    TCOthe *w = SettingRig::Show(TCOthe::Create(nullptr));
    w->Sp_->setCurrentIndex(9);
    for (int o = 0; o < OTHER_CONTROLS; ++o)
        if (w->List_[o])
            w->List_[o]->setCurrentIndex(0);
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    EXPECT_EQ(r.rig->emu.Unit(10).ReadWord('R', 698), 1);
    EXPECT_EQ(r.rig->emu.Unit(10).ReadWord('R', 691), 1000);
}

TEST(UnitSettingWindows, CollectionForgettingOfTheEnabledUnits)
{
    SettingRig r({3, 4, 5});
    ASSERT_TRUE(r.rig->started);
    // Units 3 and 5 are enabled for collection, 4 answers but is not; area 2 (shown as 3).
    TTransferHostValues host;
    host.Receive = r.rig->receive;
    host.Receive.Records[3].ReceiveSum = 0;
    host.Area = 2;
    r.rig->comms->SetTransferHost(&host);
    r.rig->emu.Unit(5).WriteWords('R', 192, {2});
    r.rig->emu.Unit(4).WriteWords('R', 192, {3});
    TCCofo *w = SettingRig::Show(TCCofo::Create(nullptr));
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(w->ShownCell(5, 1), QStringLiteral("No"));
    EXPECT_EQ(w->ShownCell(5, 2), QStringLiteral("Yes"));
    EXPECT_EQ(w->ShownCell(4, 1), QStringLiteral("--"));
    EXPECT_EQ(w->Cell(4, 1), QStringLiteral("0")) << "a unit not enabled counts as 0";
    EXPECT_EQ(w->Cell(0, 1), QStringLiteral("Numerical"));

    // Clicks toggle; the unit not enabled changes its cell but is not written.
    w->StringGridClick(3, 1);
    w->StringGridClick(4, 2);
    w->StringGridClick(0, 1);
    EXPECT_EQ(w->Cell(3, 1), QStringLiteral("1"));
    EXPECT_EQ(w->Cell(4, 2), QStringLiteral("1"));
    r.messages.Clear();
    r.rig->emu.ClearFrameLog();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8}));
    EXPECT_EQ(r.rig->emu.Unit(3).ReadWord('R', 192), 1);
    EXPECT_EQ(r.rig->emu.Unit(5).ReadWord('R', 192), 2);
    EXPECT_EQ(r.rig->emu.Unit(4).ReadWord('R', 192), 3);
    EXPECT_EQ(r.rig->emu.Unit(3).ReadWord('R', 190), 0) << "only the area's word";
    // Two enabled units: two lines, from the link, and no third from the window.
    const auto logged = host.Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].Unit, 3);
    EXPECT_EQ(logged[1].Unit, 5);
    EXPECT_EQ(logged[0].Caption, QStringLiteral("Collection forgetting"));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Collection forgetting")), 0);

    // No unit enabled: both succeed without a transfer.
    host.Receive.Records[2].ReceiveSum = 0;
    host.Receive.Records[4].ReceiveSum = 0;
    r.rig->emu.ClearFrameLog();
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8, 2, 8}));
    EXPECT_TRUE(r.rig->emu.FrameLog().empty());
    EXPECT_EQ(w->ShownCell(3, 1), QStringLiteral("--"));

    // An enabled unit offline: warning 6, the grid as it was; its Transmit is still logged.
    host.Receive.Records[8].ReceiveSum = 3;   // unit 9, not emulated
    w->StringGridClick(9, 1);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->Cell(9, 1), QStringLiteral("1"));
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {6, 2, 6}));
    EXPECT_EQ(host.Logged().size(), 3u);
    w->close();
    QApplication::processEvents();
    r.rig->comms->SetTransferHost(nullptr);
}

namespace {
QString Octets(TCAnyb *w, int row)
{
    QStringList t;
    for (int k = 0; k < 4; ++k)
        t << w->Octet_[4 * row + k]->text();
    return t.join(QLatin1Char('.'));
}
} // namespace

TEST(UnitSettingWindows, FieldbusReceiveTransmitAndTheVersionGate)
{
    SettingRig r({11});
    ASSERT_TRUE(r.rig->started);
    auto &unit = r.rig->emu.Unit(11);
    {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(QStringLiteral("CAnyb"), QStringLiteral("SpindleIndex"), 10);
    }
    TCAnyb *w = SettingRig::Show(TCAnyb::Create(nullptr));
    // The emulated unit: EtherNet/IP, stored addresses shown.
    unit.WriteWords('R', 14, {2});   // stop signal from both
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {8}));
    EXPECT_EQ(w->Mon_->currentText(), QStringLiteral("EtherNet/IP"));
    EXPECT_EQ(Octets(w, 0), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(Octets(w, 1), QStringLiteral("255.255.255.0"));
    EXPECT_TRUE(w->Extension_->isEnabled()) << "Anybus chosen";
    EXPECT_TRUE(w->StationName_->text().startsWith(QStringLiteral("SP-01")));

    // PROFINET: the module's present addresses, not the stored ones.
    unit.WriteWords('R', 13, {5});
    unit.WriteWords('R', 16, {0x7F2A, 0x0001});
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(Octets(w, 0), QStringLiteral("192.0.2.10"));
    unit.WriteWords('R', 13, {4});
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(Octets(w, 0), QStringLiteral("127.42.0.1"));

    // Transmit: stop source 0, 300 as 44, an empty octet as 0, a 16-character name in 8 words,
    // messages 2, 8, 86 and one line.
    UnitSettingUi::SettingKeypadSeam() = [](QWidget *, const STKEYRANGE &range, const QString &) {
        EXPECT_DOUBLE_EQ(range.Max, 255.0);
        EXPECT_STREQ(range.title, "Address");
        return QStringLiteral("7");
    };
    UnitSettingUi::OpenSettingKeypad(w->Octet_[3]);
    w->Octet_[1]->setText(QStringLiteral("300"));
    w->Octet_[2]->setText(QString());
    w->StationName_->setText(QStringLiteral("ABCDEFGHIJKLMNOP"));
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8, 86}));
    EXPECT_EQ(unit.ReadWord('R', 14), 0);
    EXPECT_EQ(unit.ReadWords('R', 16, 2), (std::vector<uint16_t> {0x7F2C, 0x0007}));
    EXPECT_EQ(unit.ReadWords('R', 30, 8), (std::vector<uint16_t> {0x4142, 0x4344, 0x4546, 0x4748, 0x494A, 0x4B4C,
                                                                   0x4D4E, 0x4F50}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Anybus")), 1);

    // A station name beyond one byte per character is refused before anything goes.
    w->StationName_->setText(QStringLiteral("caf\u00e9"));
    r.messages.Clear();
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {UnitSettingUi::kNoChoiceMessage}));
    w->StationName_->setText(QStringLiteral("press"));

    // Static normal to a controller one below 10254: 164 and nothing written; 10254: the question.
    w->Extension_->setCurrentIndex(2);
    unit.WriteWords('R', 10, {10253});
    unit.WriteWords('R', 22, {1});
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    SettingRig::Settle(w);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {164}));
    EXPECT_EQ(unit.ReadWord('R', 22), 1);
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Anybus")), 1);
    unit.WriteWords('R', 10, {10254});
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    SettingRig::Settle(w);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 8, 86}));
    EXPECT_EQ(unit.ReadWord('R', 22), 2);

    // Offline: Receive empties the fields and says 6; a failed Transmit is still logged.
    w->Extension_->setCurrentIndex(0);
    w->Sp_->setCurrentIndex(24);
    r.messages.Clear();
    SettingRig::Run(w->BitBtnClick(0));
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {2, 6}));
    EXPECT_EQ(r.HistoryLines(QStringLiteral("Anybus")), 3);
    SettingRig::Run(w->BitBtnClick(1));
    EXPECT_EQ(w->Mon_->currentIndex(), -1);
    EXPECT_EQ(w->Octet_[0]->text(), QString());
    EXPECT_FALSE(w->UseIp_->isChecked());
    EXPECT_EQ(w->Extension_->currentIndex(), 0) << "the extension keeps what it shows";
    // Nothing chosen now: a Transmit is refused, naming what lacks a choice.
    r.messages.Clear();
    EXPECT_EQ(w->BitBtnClick(0), nullptr);
    EXPECT_EQ(r.messages.Shown(), (std::vector<int> {UnitSettingUi::kNoChoiceMessage}));
}

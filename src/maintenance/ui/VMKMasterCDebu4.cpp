/*
 * Polls the rotary switches and SW1 of the selected unit and shows them while the window is open.
 * FormShow starts a single-shot timer, TimerTimer starts one background read, and the read's
 * handler shows the result and starts the timer again. poll_ marks a read in progress and closing_
 * ends the cycle, so reads never overlap and none is started once closing has begun.
 */
#include "VMKMasterCDebu4.h"

#include "DebugTests.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "MonitorPoll.h"
#include "SystemData.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

QPointer<TCDebu4> CDebu4;

namespace {
const QString kSection = QStringLiteral("CDebu4");
// Carries one read from the job to the handler; ok stays false and the values stay zero until the
// read fills them.
struct TSwitchRead {
    bool ok = false;
    int32_t values[3] = {};
};
} // namespace

TCDebu4::TCDebu4(QWidget *owner) : TVmkForm(owner, kSection)
{
    setWindowTitle(QStringLiteral("Rotary switch test"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    Sp_ = ManualUnitForms::UnitList(this);
    Sp_->setGeometry(70, 8, 60, 22);
    auto *rotary = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Rotary switch"));
    rotary->setGeometry(8, 38, 300, 80);
    const char *names[2] = {"Sw1", "Sw2"};
    const char *captions[2] = {"ID SWITCH1", "ID SWITCH2"};
    QLabel **panels[2] = {&Sw1_, &Sw2_};
    for (int i = 0; i < 2; ++i) {
        MakeControl<QLabel>(rotary, i ? "Label3" : "Label2", "TLabel", QString::fromLatin1(captions[i]))
            ->setGeometry(10, 20 + i * 28, 100, 20);
        *panels[i] = MakeControl<QLabel>(rotary, names[i], "TPanel");
        (*panels[i])->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        (*panels[i])->setAlignment(Qt::AlignCenter);
        (*panels[i])->setGeometry(120, 18 + i * 28, 80, 22);
    }
    auto *sw1 = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("SW1"));
    sw1->setGeometry(8, 124, 300, 80);
    Grid_ = MakeControl<QTableWidget>(sw1, "StringGrid1", "TStringGrid");
    Grid_->setRowCount(1);
    Grid_->setColumnCount(8);
    Grid_->setHorizontalHeaderLabels(QStringLiteral("00,01,02,03,04,05,06,07").split(QLatin1Char(',')));
    Grid_->verticalHeader()->hide();
    Grid_->horizontalHeader()->setDefaultSectionSize(34);
    Grid_->setGeometry(8, 20, 284, 50);
    Grid_->setEnabled(false);
    // The cells are created here once, because FormShow and the poll handler set their text
    // without testing for a missing item.
    for (int c = 0; c < 8; ++c) {
        auto *item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        Grid_->setItem(0, c, item);
    }
    Close_ = MakeControl<QPushButton>(this, "Button1", "TButton", QStringLiteral("Close"));
    Close_->setGeometry(218, 212, 90, 26);
    connect(Close_, &QPushButton::clicked, this, &QWidget::close);
    Timer_ = new QTimer(this);
    // Single shot, so the 500 ms run from the end of one read to the start of the next; a slow
    // unit stretches the cycle instead of piling up reads.
    Timer_->setSingleShot(true);
    Timer_->setInterval(500);
    connect(Timer_, &QTimer::timeout, this, &TCDebu4::TimerTimer);
    setFixedSize(316, 246);
    ManualUnitForms::FixedFrame(this);
    CDebu4 = this;
    FormCreated();
}

TCDebu4::~TCDebu4()
{
    if (CDebu4 == this)
        CDebu4 = nullptr;
}

// A column without an item, such as 8, gives an empty string.
QString TCDebu4::Sw1Cell(int bit) const { return Grid_->item(0, bit) ? Grid_->item(0, bit)->text() : QString(); }

void TCDebu4::FormShow()
{
    TIniFile ini(FormsIni::Path());
    Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
    Grid_->item(0, 0)->setText(QStringLiteral("OFF"));
    Timer_->start();
}

bool TCDebu4::FormCloseQuery()
{
    // Set before the timer stops, so a read that finishes during closing leaves the timer alone.
    closing_ = true;
    Timer_->stop();
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

void TCDebu4::TimerTimer()
{
    Timer_->stop();
    if (poll_ || closing_)
        return;
    const int unit = TSystemData::SelectedUnit(Sp_);
    QPointer<TCDebu4> self(this);
    poll_ = StartMonitorRead<TSwitchRead>(
        this,
        [unit](TWinComms &c) {
            TSwitchRead r;
            r.ok = c.ReadRotarySwitches(unit, r.values);
            return r;
        },
        [self, unit](const TSwitchRead &r, bool cancelled) {
            if (!self)
                return;
            // Cleared before the early return below, since a leftover pointer would make
            // TimerTimer refuse each later read.
            self->poll_ = nullptr;
            if (cancelled || self->closing_)
                return;
            // The user may have picked another unit meanwhile: a result for unit 3 is dropped if 5
            // is now selected, and the next tick reads 5. A failed read blanks the fields, so old
            // values don't pass for current ones.
            if (unit == TSystemData::SelectedUnit(self->Sp_)) {
                self->Sw1_->setText(r.ok ? QString::number(r.values[0]) : QString());
                self->Sw2_->setText(r.ok ? QString::number(r.values[1]) : QString());
                const QStringList bits = DebugTests::Sw1Texts(r.values[2]);
                for (int c = 0; c < 8; ++c)
                    self->Grid_->item(0, c)->setText(r.ok ? bits[c] : QString());
            }
            self->Timer_->start();
        });
    // With no job started no handler will run, so the timer is restarted here to try again in 500
    // ms.
    if (!poll_)
        Timer_->start();
}

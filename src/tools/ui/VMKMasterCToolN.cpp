/*
 * Runs a modal dialog that sends and fetches the override of one unit's tool and, while Monitor is
 * on, polls its torque. CreateForUnit builds the controls and selects the unit; the timer,
 * Transmit and Receive each read the selection anew through Unit(). All three track their transfer
 * in job_, so a poll waits for a running transfer and the buttons refuse to start a second one.
 * The completion handlers first check that the dialog still exists, then release job_ and show the
 * outcome.
 */
#include "VMKMasterCToolN.h"

#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "WinComms.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

QPointer<TCToolN> CToolN;

namespace {
enum Button { BtnTransmit, BtnReceive, BtnClose };
}

TCToolN *TCToolN::CreateForUnit(int unit, QWidget *owner)
{
    auto *w = new TCToolN(owner);
    // The item index is the unit minus 1, so unit 5 selects index 4. A unit outside 1..32 leaves
    // nothing selected; Unit() then gives 0 and the timer, Transmit and Receive return early.
    w->SNo_->setCurrentIndex(unit >= 1 && unit <= 32 ? unit - 1 : -1);
    return w;
}

TCToolN::TCToolN(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CToolN"))
{
    CToolN = this;
    setModal(true);
    // Closing deletes the object, so a job's handler may not assume it still exists and goes
    // through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    Build();
    FormCreated();
}

TCToolN::~TCToolN()
{
    // A later dialog may have taken over the global pointer, so it is cleared only while it still
    // names this one.
    if (CToolN == this)
        CToolN = nullptr;
}

void TCToolN::Build()
{
    setWindowTitle(QStringLiteral("Current tool"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setFixedSize(330, 230);
    ProofCaption(this, "Label1", QStringLiteral("SP No."), 12, 10, 50);
    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    SNo_->setGeometry(66, 10, 70, 22);
    // The items must stay in unit order without gaps, because Unit() derives the number from the
    // index and not from the item data.
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0')), u);
    auto *monitor = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Monitor"));
    monitor->setGeometry(8, 40, 314, 56);
    Monitor_ = MakeOnOff(monitor, "SpeedButton1", "SpeedButton2", 10, 24);
    Trq_ = ProofPanel(monitor, "Trq", 110, 24, 100);
    ProofCaption(monitor, "TrqUnit", SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN"), 216, 24, 40);
    auto *override = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Override"));
    override->setGeometry(8, 100, 314, 56);
    Override_ = MakeOnOff(override, "SpeedButton3", "SpeedButton4", 10, 24);
    Ove_ = MakeControl<QLineEdit>(override, "Ove", "TEdit");
    Ove_->setAlignment(Qt::AlignRight);
    Ove_->setGeometry(110, 24, 100, 22);
    ProofCaption(override, "OveUnit", QStringLiteral("%"), 216, 24, 30);
    // Part of the form without an action.
    ProofCaption(this, "Label2", QStringLiteral("Auto zero"), 12, 160, 80)->hide();
    AutoZero_ = MakeOnOff(this, "SpeedButton5", "SpeedButton6", 100, 160);
    AutoZero_.on->hide();
    AutoZero_.off->hide();
    BitBtnTransmit_ = ProofButton(this, "BitBtn1", QStringLiteral("Transmit"), 8, 190);
    BitBtnReceive_ = ProofButton(this, "BitBtn2", QStringLiteral("Receive"), 88, 190);
    BitBtnClose_ = ProofButton(this, "BitBtn3", QStringLiteral("Close"), 246, 190);
    const std::pair<QPushButton *, int> kButtons[] = {
        {BitBtnTransmit_, BtnTransmit}, {BitBtnReceive_, BtnReceive}, {BitBtnClose_, BtnClose}};
    // t copies the tag because a C++17 lambda cannot capture a structured binding by name.
    for (const auto &[button, tag] : kButtons)
        connect(button, &QPushButton::clicked, this, [this, t = tag] { BitBtnClick(t); });
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(500);
    // Single shot: TimerTimer's handler arms the next reading after the last one has ended, so
    // slow transfers do not pile up. The 500 ms are a pause between readings, not their period.
    Timer_->setSingleShot(true);
    connect(Timer_, &QTimer::timeout, this, &TCToolN::TimerTimer);
    connect(Monitor_.on, &QPushButton::clicked, Timer_, qOverload<>(&QTimer::start));
    connect(Monitor_.off, &QPushButton::clicked, Timer_, &QTimer::stop);
    MarkUnitChanging(BitBtnTransmit_);
}

int TCToolN::Unit() const { return SNo_->currentIndex() >= 0 ? SNo_->currentIndex() + 1 : 0; }

void TCToolN::ReadWriteSettings(int) {}   // FormTop and FormLeft: kept by the form base

void TCToolN::FormShow() { ReadWriteSettings(0); }

bool TCToolN::FormCloseQuery()
{
    Timer_->stop();
    ReadWriteSettings(1);
    return true;
}

void TCToolN::TimerTimer()
{
    Timer_->stop();
    const int unit = Unit();
    // Leaving here without a restart ends the polling until Monitor is switched on again.
    if (unit <= 0 || !Monitor_.IsOn())
        return;
    // Another transfer is running or there is no link object yet: the timer is armed again, so
    // monitoring resumes by itself.
    if (job_ || !WinComms) {
        Timer_->start();
        return;
    }
    // Both lambdas share ownership of the buffer, so the job can still write into it when the
    // dialog is gone.
    auto d = std::make_shared<STTOOLPROOFREAD>();
    QPointer<TCToolN> self(this);
    job_ = StartQuietJob(this, [unit, d](TTransferContext &cx) {
        return cx.Comms().TransferToolMcuData(unit, d.get(), 3, false) ? 0 : 1;
    }, [self, d](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        // The torque is scaled by the override as it stands on the form now, even if it was not
        // transmitted. A failed reading leaves the last figure in place.
        if (code == 0)
            self->Trq_->setText(QString::number(double(d->TorqueMonitor) *
                                                    GainFactor(self->Override_.IsOn(), self->Ove_->text()),
                                                'f', 2));
        if (self->Monitor_.IsOn())
            self->Timer_->start();
    });
}

void TCToolN::BitBtnClick(int tag)
{
    // A running poll blocks Transmit and Receive as well, since it occupies job_ too; Close is let
    // through.
    if (job_ && tag != BtnClose)
        return;
    switch (tag) {
    case BtnTransmit: Transmit(); break;
    case BtnReceive: Receive(); break;
    default: close(); break;
    }
}

void TCToolN::Transmit()
{
    const int unit = Unit();
    if (unit <= 0 || !Msge || Msge->Question(2, false) != MessageBoxResult::Yes)
        return;
    double ove = 0;
    if (!DecimalField(Ove_->text(), &ove)) {
        FieldErrorBox(windowTitle(), QStringLiteral("Ove"));
        return;
    }
    STTOOLPROOFREAD r{};
    // The rate is held in tenths of a percent; Receive turns it back with the factor 0.1.
    r.OverrideRate = int16_t(ScaledValue(ove, 10));
    r.OverrideOn = Override_.IsOn() ? 1 : 0;
    QPointer<TCToolN> self(this);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, r](TTransferContext &cx) {
        // The captured r is const inside the lambda, so the call gets a modifiable copy.
        STTOOLPROOFREAD copy = r;
        return cx.Comms().TransferToolMcuData(unit, &copy, 4, false) ? 0 : 1;
    });
    if (!job)
        return;
    job_ = job;
    connect(job, &TWorkerJob::Finished, this, [self, unit](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (Msge) {
            if (code == 0)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
        // Reached for a failed transfer too; the log entry does not depend on code.
        if (SystemData)
            SystemData->LogOperation(self->windowTitle(), unit, QStringLiteral("WOH_TRANSMIT"));
    });
}

void TCToolN::Receive()
{
    const int unit = Unit();
    if (unit <= 0)
        return;
    auto d = std::make_shared<STTOOLPROOFREAD>();
    QPointer<TCToolN> self(this);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, d](TTransferContext &cx) {
        return cx.Comms().TransferToolMcuData(unit, d.get(), 1, false) ? 0 : 1;
    });
    if (!job)
        return;
    job_ = job;
    connect(job, &TWorkerJob::Finished, this, [self, d](int code) {
        if (!self)
            return;
        self->job_ = nullptr;
        if (code == 0) {
            // A received rate of 1055 is shown as "105.5". After a failure both override fields
            // keep what the user entered.
            self->Ove_->setText(QString::number(d->OverrideRate * 0.1, 'f', 1));
            self->Override_.Set(d->OverrideOn != 0);
        }
        if (Msge) {
            if (code == 0)
                Msge->Information(8);
            else
                Msge->Warning(6);
        }
    });
}

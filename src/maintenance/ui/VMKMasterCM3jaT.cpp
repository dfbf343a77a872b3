/*
 * Runs a monitoring session on one amplifier: SpeedButton1Click queues a start that reads the
 * values to work with, TimerTimer then reads the voltage again and again, and SpinChange sends DAC
 * values. All of these share the ordered queue writes_, so they reach the unit one after another.
 * Ending the session drops that queue, then restores the DAC if session_ asks for it and closes
 * the pass-through in a detached write. That happens in Release for a normal stop and in the
 * destructor otherwise, where a start not yet finished needs a handshake through TTorqueStart.
 */
#include "VMKMasterCM3jaT.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "UnitSettingUi.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <memory>
#include <mutex>

QPointer<TCM3jaT> CM3jaT;

using namespace AmpScreens;

// What a start's body read, and who closes the pass-through when the window goes before the
// body has ended: the body itself, so the close cannot overtake the open.
struct TTorqueStart {
    // These results are filled by the job body and read by its callback once the body has
    // returned, so they need no lock.
    bool ok = false;
    int32_t pairs = 0, saved = 0, stored = 0;
    std::mutex lock;
    // Both are guarded by lock. Whichever of body and destructor takes it second sees the other's
    // flag and does the close.
    bool ended = false, abandoned = false;
};

namespace {
const QString kSection = QStringLiteral("CM3jaT");
constexpr int kReleaseWaitMs = 5000;


QSpinBox *Spin(QWidget *parent, const char *name, int min, int max, int value, int tag, int y)
{
    auto *s = MakeControl<QSpinBox>(parent, name, "TCSpinEdit");
    // The range goes first: a new QSpinBox ends at 99, so a value of 800 set before it would be
    // cut to 99.
    s->setRange(min, max);
    s->setValue(value);
    s->setProperty("Tag", tag);
    s->setGeometry(170, y, 90, 24);
    s->setEnabled(false);
    return s;
}
} // namespace

// The constructor is private, so windows are made here and the global pointer is set in one place.
// It is assigned after construction and is not yet valid while the constructor runs.
TCM3jaT *TCM3jaT::CreateWithDebug(QWidget *owner, bool debug)
{
    CM3jaT = new TCM3jaT(owner, debug);
    return CM3jaT;
}

TCM3jaT::TCM3jaT(QWidget *owner, bool debug) : TVmkForm(owner, kSection), writes_(this), debug_(debug)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MR-J3A Torque"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 52, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(64, 10, 64, 24);
    SpeedButton1_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Monitor"));
    SpeedButton1_->setCheckable(true);
    SpeedButton1_->setGeometry(170, 8, 90, 28);
    connect(SpeedButton1_, &QPushButton::clicked, this, [this](bool down) { SpeedButton1Click(down); });
    MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Voltage monitor (V):"))->setGeometry(10, 48, 150, 20);
    VolM_ = MakeControl<QLabel>(this, "VolM", "TPanel");
    VolM_->setGeometry(170, 46, 90, 24);
    MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("DAC monitor (V):"))->setGeometry(10, 78, 150, 20);
    DacM_ = MakeControl<QLabel>(this, "DacM", "TPanel");
    DacM_->setGeometry(170, 76, 90, 24);
    for (QLabel *panel : {VolM_, DacM_}) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    MakeControl<QLabel>(this, "Label4", "TLabel", QStringLiteral("Target voltage (V):"))->setGeometry(10, 112, 150, 20);
    CSpinEdit1_ = Spin(this, "CSpinEdit1", 0, 10, 10, 0, 110);
    MakeControl<QLabel>(this, "Label5", "TLabel", QStringLiteral("Gain:"))->setGeometry(10, 142, 150, 20);
    CSpinEdit2_ = Spin(this, "CSpinEdit2", 500, 1024, 800, 1, 140);
    MakeControl<QLabel>(this, "Label6", "TLabel", QStringLiteral("Offset:"))->setGeometry(10, 172, 150, 20);
    CSpinEdit3_ = Spin(this, "CSpinEdit3", -1024, 1024, 500, 2, 170);
    for (QSpinBox *s : {CSpinEdit1_, CSpinEdit2_, CSpinEdit3_}) {
        // Connected after Spin has set the starting values, so building the window computes and
        // sends no DAC value.
        connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SpinChange(); });
        // A spin change sends a DAC value.
        MarkUnitChanging(s, TUnitChanging::Disable);
        SetUnitChangingWanted(s, false);
    }
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Transmit"));
    BitBtn1_->setProperty("Tag", 0);
    BitBtn1_->setGeometry(10, 210, 110, 28);
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    BitBtn2_->setProperty("Tag", 1);
    BitBtn2_->setGeometry(150, 210, 110, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(0); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    // Stores gain and offset in the unit; a debug tool besides.
    MarkUnitChanging(BitBtn1_);
    // Transmit is wanted only in a window created with debug; BitBtnClick tests the same flag
    // again.
    SetUnitChangingWanted(BitBtn1_, debug_);
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setSingleShot(true);
    Timer_->setInterval(1000);
    connect(Timer_, &QTimer::timeout, this, &TCM3jaT::TimerTimer);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(272, 248);
    FormCreated();
}

TCM3jaT::~TCM3jaT()
{
    // Destroyed while monitoring without its close query (All close, program end): the DAC and
    // the pass-through must not stay as the trial left them.
    writes_.Drop(kReleaseWaitMs);
    // The window goes between the click and the start's callback, so monitoring_ is still false
    // and Release has not run for this start.
    if (starting_ && !monitoring_ && start_) {
        // A start still on its way may have opened the pass-through: a body that has not ended
        // closes it itself, one that has is followed by the close here.
        bool ended = false;
        {
            std::lock_guard<std::mutex> hold(start_->lock);
            ended = start_->ended;
            // Set under the same lock as the read of ended. Separate locks would let the body
            // finish in between, and then neither side would close.
            start_->abandoned = true;
        }
        if (ended) {
            const int unit = TSystemData::SelectedUnit(Sp_);
            StartDetachedWrite([unit](TWinComms &comms) {
                int32_t none = 0;
                comms.TransferAmpTorque(unit, &none, 2);
            });
        }
    }
    if (monitoring_) {
        const int unit = unit_;
        const bool restore = session_.RestoreAtEnd();
        const int32_t saved = session_.Saved();
        StartDetachedWrite([unit, restore, saved](TWinComms &comms) {
            int32_t v = saved;
            // The restore comes before mode 2, because that call closes the pass-through.
            if (restore)
                comms.TransferAmpTorque(unit, &v, 8);
            int32_t none = 0;
            comms.TransferAmpTorque(unit, &none, 2);
        });
    }
    if (CM3jaT == this)
        CM3jaT = nullptr;
}

void TCM3jaT::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadInteger(kSection, QStringLiteral("SpindleIndex"), 1);
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 1);
    session_.Shown();
}

bool TCM3jaT::FormCloseQuery()
{
    // Ending the session here clears monitoring_, so the destructor does not restore and close a
    // second time. A start still under way is left to the destructor.
    if (monitoring_)
        SpeedButton1Click(false);
    TIniFile ini(FormsIni::Path());
    ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

// The colour itself is the record of an unsendable value; SpinChange sets it and no separate flag
// exists.
bool TCM3jaT::DacRed() const
{
    return DacM_->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// Gain follows monitoring alone, while target voltage and offset also need a session that is not
// Early. So session_ must have been started before this is called with true.
void TCM3jaT::EnableSpins(bool monitoring)
{
    SetUnitChangingWanted(CSpinEdit2_, monitoring);
    SetUnitChangingWanted(CSpinEdit1_, monitoring && !session_.Early());
    SetUnitChangingWanted(CSpinEdit3_, monitoring && !session_.Early());
    ApplyOperationAuthority(this);
}

void TCM3jaT::SpeedButton1Click(bool down)
{
    if (!down) {
        SpeedButton1_->setChecked(false);
        // During a start there is nothing to release yet. The raised button is enough: the
        // callback sees it and closes the pass-through instead of monitoring.
        if (monitoring_)
            Release();
        return;
    }
    // A click that presses the button again during a start adds no second one; the first finds the
    // button down and goes on to monitor.
    if (monitoring_ || starting_)
        return;
    SpeedButton1_->setChecked(true);
    starting_ = true;
    const int unit = TSystemData::SelectedUnit(Sp_);
    QPointer<TCM3jaT> self(this);
    auto start = std::make_shared<TTorqueStart>();
    start_ = start;
    writes_.Push(
        [unit, start](TTransferContext &cx) {
            TWinComms &c = cx.Comms();
            // The reads run in the order 7, 0, 6 and stop at the first failure, so ok means that
            // pairs, saved and stored are all valid.
            start->ok = c.TransferAmpTorque(unit, &start->pairs, 7) && c.TransferAmpTorque(unit, &start->saved, 0) &&
                        c.TransferAmpTorque(unit, &start->stored, 6);
            bool abandoned = false;
            {
                std::lock_guard<std::mutex> hold(start->lock);
                start->ended = true;
                abandoned = start->abandoned;
            }
            // Acts on a copy taken under the lock, so the lock is not held during a transfer and
            // the destructor does not wait for one.
            if (abandoned) {
                int32_t none = 0;
                c.TransferAmpTorque(unit, &none, 2);
            }
            return start->ok ? 0 : 1;
        },
        [self, start, unit](int code) {
            if (!self)
                return;
            self->starting_ = false;
            self->start_.reset();
            // The button may have been raised while the reads ran. That counts as a stop, so the
            // pass-through is closed but no warning is shown.
            const bool released = !self->SpeedButton1_->isChecked();
            if (code != 0 || !start->ok || released) {
                // Mode 0 may have opened the pass-through before mode 6 failed, before a cancel
                // or before the button was released again: it does not stay open.
                StartDetachedWrite([unit](TWinComms &comms) {
                    int32_t none = 0;
                    comms.TransferAmpTorque(unit, &none, 2);
                });
                if (code != TWorkerJob::CancelledCode && !released && Msge)
                    Msge->Warning(6);
                self->SpeedButton1_->setChecked(false);
                return;
            }
            self->unit_ = unit;
            self->monitoring_ = true;
            self->session_.Start(start->saved, start->pairs);
            int gain = 0, offset = 0;
            UnpackGainOffset(start->stored, &gain, &offset);
            self->CSpinEdit2_->setValue(gain);
            self->CSpinEdit3_->setValue(offset);
            // The list is locked for the session, which keeps the selected unit equal to unit_
            // until Release unlocks it.
            self->Sp_->setEnabled(false);
            self->EnableSpins(true);
            self->TimerTimer();
        });
}

void TCM3jaT::Release()
{
    Timer_->stop();
    // Cleared before the queue is dropped, so the callback of a voltage read still on its way does
    // not start the timer again.
    monitoring_ = false;
    Sp_->setEnabled(true);
    EnableSpins(false);
    const int unit = unit_;
    // Taken from the session now and captured by value, because the detached write may run after
    // the window is gone.
    const bool restore = session_.RestoreAtEnd();
    const int32_t saved = session_.Saved();
    // The window may be going: the restore must reach the unit all the same.
    writes_.Drop(kReleaseWaitMs);
    StartDetachedWrite([unit, restore, saved](TWinComms &comms) {
        int32_t v = saved;
        if (restore)
            comms.TransferAmpTorque(unit, &v, 8);
        int32_t none = 0;
        comms.TransferAmpTorque(unit, &none, 2);
    });
}

// Queues one voltage read. tickQueued_ keeps a second from joining it, and the timer is rearmed in
// the callback, so a slow unit is polled more slowly instead of filling the queue.
void TCM3jaT::TimerTimer()
{
    Timer_->stop();
    if (!monitoring_ || tickQueued_)
        return;
    tickQueued_ = true;
    const int unit = unit_;
    // Shared by body and callback, so the body has somewhere to write even if the window is
    // deleted meanwhile.
    auto volt = std::make_shared<int32_t>(0);
    QPointer<TCM3jaT> self(this);
    writes_.Push([unit, volt](TTransferContext &cx) { return cx.Comms().TransferAmpTorque(unit, volt.get(), 1) ? 0 : 1; },
                 [self, volt](int code) {
                     if (!self)
                         return;
                     self->tickQueued_ = false;
                     if (!self->monitoring_)
                         return;
                     // A failed read empties the panel and polling goes on, so the voltage returns
                     // by itself once the unit answers.
                     self->VolM_->setText(code == 0 ? VoltageText(*volt) : QString());
                     self->Timer_->start();
                 });
}

// Shows the DAC value for every change, sendable or not, but queues it only when it is sendable,
// the session is monitoring and the operating right is held. The session is told of the change in
// each case.
void TCM3jaT::SpinChange()
{
    const int dac = TorqueDac(session_.Early(), CSpinEdit1_->value(), CSpinEdit2_->value(), CSpinEdit3_->value());
    DacM_->setText(QString::number(dac));
    QPalette p = DacM_->palette();
    const bool sendable = DacSendable(dac);
    p.setColor(QPalette::WindowText, sendable ? QColor(Qt::black) : QColor(Qt::red));
    DacM_->setPalette(p);
    session_.SpinChanged();
    if (!sendable || !monitoring_ || !IsAllOperationsMode())
        return;
    const int unit = TSystemData::SelectedUnit(Sp_);
    // dac is copied into the job, so several quick changes queue their own values and the last one
    // is sent last.
    writes_.Push([unit, dac](TTransferContext &cx) {
        int32_t v = dac;
        return cx.Comms().TransferAmpTorque(unit, &v, 3) ? 0 : 1;
    });
}

void TCM3jaT::BitBtnClick(int tag)
{
    if (tag == 1) {
        close();
        return;
    }
    if (tag != 0 || !debug_ || !IsAllOperationsMode())
        return;
    const int unit = TSystemData::SelectedUnit(Sp_);
    // Packed at the click, so turning a spin while the job waits does not change what is stored.
    const int32_t value = PackGainOffset(CSpinEdit2_->value(), CSpinEdit3_->value());
    // Copied because the log entry is written even if the window has been deleted by then.
    const QString caption = windowTitle();
    QPointer<TCM3jaT> self(this);
    writes_.Push(
        [unit, value](TTransferContext &cx) {
            int32_t v = value;
            return cx.Comms().TransferAmpTorque(unit, &v, 4) ? 0 : 1;
        },
        [self, caption, unit](int code) {
            if (code == TWorkerJob::CancelledCode)
                return;
            // Only a successful store is reported to the session, which RestoreAtEnd is later
            // asked about; after a failure it is not told of any transmit.
            if (code == 0 && self)
                self->session_.Transmitted();
            if (Msge)
                code == 0 ? Msge->Information(8) : Msge->Warning(6);
            // Failed transmits are logged like successful ones; a cancelled one has already
            // returned above.
            if (SystemData)
                SystemData->LogOperation(caption, unit, QStringLiteral("WOH_TRANSMIT"));
        });
}

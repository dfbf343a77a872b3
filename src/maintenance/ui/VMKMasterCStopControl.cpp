/*
 * Sends a unit's OFF or ON filter choice as a transfer job and reads it back the same way. Both
 * click handlers take the unit, and for sending the choice, from the controls before the job
 * starts, so the job's own code touches no widget. The outcome returns through the job's Finished
 * signal, which shows a message and, after a read, sets the radio button. The radio button ids
 * double as the transferred values, which ties the constructor, Choice() and both transfers
 * together.
 */
#include "VMKMasterCStopControl.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferJobWatch.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

QPointer<TCStopControl> CStopControl;

namespace {
const QString kSection = QStringLiteral("CStopControl");
constexpr int kNoChoiceMessage = 185;   // "Nothing was sent: a setting below has no choice."
}

TCStopControl::TCStopControl(QWidget *owner) : TVmkForm(owner, kSection)
{
    setWindowTitle(QStringLiteral("Stop control"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(8, 12, 60, 20);
    Sp_ = ManualUnitForms::UnitList(this);
    Sp_->setGeometry(70, 10, 60, 22);
    auto *group = MakeControl<QGroupBox>(this, "RadioGroup", "TRadioGroup", QStringLiteral("Filter"));
    group->setGeometry(8, 40, 200, 50);
    RadioGroup_ = new QButtonGroup(this);
    const char *items[2] = {"OFF", "ON"};
    for (int i = 0; i < 2; ++i) {
        auto *r = new QRadioButton(QString::fromLatin1(items[i]), group);
        r->setGeometry(10 + i * 95, 20, 80, 22);
        // The id is the value transferred: 0 for OFF, 1 for ON. Reordering the items would change
        // what the unit receives.
        RadioGroup_->addButton(r, i);
    }
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Transmit"));
    BitBtn1_->setGeometry(8, 98, 96, 26);
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Receive"));
    BitBtn2_->setGeometry(112, 98, 96, 26);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { TransmitClick(); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { ReceiveClick(); });
    MarkUnitChanging(BitBtn1_);
    setFixedSize(216, 132);
    ManualUnitForms::FixedFrame(this);
    CStopControl = this;
    FormCreated();
}

TCStopControl::~TCStopControl()
{
    // A window created later may have taken over the global pointer, so it is cleared only while
    // it still names this one.
    if (CStopControl == this)
        CStopControl = nullptr;
}

// checkedId() gives -1 while no button is checked. The constructor checks none, so that holds
// until the user picks one or a read succeeds.
int TCStopControl::Choice() const { return RadioGroup_->checkedId(); }

void TCStopControl::FormShow()
{
    Sp_->setCurrentIndex(TIniFile(FormsIni::Path()).ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
}

bool TCStopControl::FormCloseQuery()
{
    TIniFile(FormsIni::Path()).WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

TTransferJob *TCStopControl::TransmitClick()
{
    const int choice = Choice();
    if (choice < 0) {
        // No filter item chosen: there is no value to send.
        if (Msge)
            Msge->Warning(kNoChoiceMessage);
        return nullptr;
    }
    const int unit = TSystemData::SelectedUnit(Sp_);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, choice](TTransferContext &cx) {
        // The transfer takes a pointer, so the captured choice is copied into a local. The last
        // argument gives the direction: 1 sends the value, 0 in ReceiveClick fills it.
        int32_t value = choice;
        return cx.Comms().TransferStopControl(unit, &value, 1) ? 0 : 1;
    });
    if (!job) {
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    connect(job, &TTransferJob::Finished, this, [](int code) {
        if (code == TWorkerJob::CancelledCode || !Msge)
            return;
        code == 0 ? Msge->Information(8) : Msge->Warning(6);
    });
    return job;
}

TTransferJob *TCStopControl::ReceiveClick()
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    // Shared by the job, which fills it, and the Finished handler, which reads it after this
    // function has returned. The initial -1 matches no button.
    auto value = std::make_shared<int32_t>(-1);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, value](TTransferContext &cx) {
        return cx.Comms().TransferStopControl(unit, value.get(), 0) ? 0 : 1;
    });
    if (!job) {
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    QPointer<TCStopControl> self = this;
    connect(job, &TTransferJob::Finished, this, [self, value](int code) {
        if (code == TWorkerJob::CancelledCode)
            return;
        // Only 0 and 1 have a button; button() returns null for another id, so any other value
        // leaves the choice as it was.
        if (code == 0 && self && (*value == 0 || *value == 1))
            self->RadioGroup_->button(*value)->setChecked(true);
        if (!Msge)
            return;
        code == 0 ? Msge->Information(8) : Msge->Warning(6);
    });
    return job;
}

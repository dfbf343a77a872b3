/*
 * Asks for confirmation and then has one unit erase its programs in a background job. ClearClick
 * returns as soon as the job has started, and the outcome is reported later through the job's
 * Finished signal. The chosen unit is restored in the constructor and stored on closing.
 */
#include "VMKMasterCProgClear.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "ManualUnitForms.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferJobWatch.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

QPointer<TCProgClear> CProgClear;

namespace {
const QString kSection = QStringLiteral("CProgClear");
}

TCProgClear::TCProgClear(QWidget *owner) : TVmkForm(owner, kSection)
{
    setWindowTitle(QStringLiteral("Program clear"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 12, 60, 20);
    Sp_ = ManualUnitForms::UnitList(this);
    Sp_->setGeometry(70, 10, 60, 22);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Clear"));
    BitBtn1_->setGeometry(140, 8, 90, 26);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { ClearClick(); });
    MarkUnitChanging(BitBtn1_);
    setFixedSize(238, 44);
    ManualUnitForms::FixedFrame(this);
    // Read when created, as the window has always done.
    Sp_->setCurrentIndex(TIniFile(FormsIni::Path()).ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
    CProgClear = this;
    FormCreated();
}

TCProgClear::~TCProgClear()
{
    if (CProgClear == this)
        CProgClear = nullptr;
}

bool TCProgClear::FormCloseQuery()
{
    TIniFile(FormsIni::Path()).WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    return true;
}

TTransferJob *TCProgClear::ClearClick()
{
    // Without the message window the question cannot be asked, so nothing is cleared. Anything but
    // Yes also stops here.
    if (!Msge || Msge->Question(1, false) != MessageBoxResult::Yes)
        return nullptr;
    const int unit = TSystemData::SelectedUnit(Sp_);
    TTransferJob *job = StartTransferJob(this, nullptr, [unit](TTransferContext &cx) {
        // 0 means success, which the Finished handler below relies on.
        return cx.Comms().ClearPrograms(unit) ? 0 : 1;
    });
    // No job could be started, so Finished will not come and the failure is reported here.
    if (!job) {
        Msge->Warning(6);
        return nullptr;
    }
    // Having this window as context ends the connection when the window is destroyed.
    connect(job, &TTransferJob::Finished, this, [](int code) {
        // A cancelled job gives no message. Msge is tested again because it may have gone while
        // the job ran.
        if (code == TWorkerJob::CancelledCode || !Msge)
            return;
        code == 0 ? Msge->Information(8) : Msge->Warning(6);
    });
    return job;
}

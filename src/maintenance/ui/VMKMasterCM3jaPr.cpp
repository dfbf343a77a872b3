/*
 * Sends one pulse-reset command to the chosen unit as a background job. The click takes the unit
 * from the list, starts the job and returns it; a failure comes back through the job's Finished
 * signal as a warning. The list position is loaded on show and saved on close.
 */
#include "VMKMasterCM3jaPr.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "UnitSettingUi.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

QPointer<TCM3jaPr> CM3jaPr;

namespace {
const QString kSection = QStringLiteral("CM3jaPr");
}

TCM3jaPr::TCM3jaPr(QWidget *owner) : TVmkForm(owner, kSection)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MR-J3A Pulse reset"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"))->setGeometry(10, 12, 52, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    Sp_->setGeometry(64, 10, 64, 24);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Reset"));
    BitBtn1_->setProperty("Tag", 0);
    BitBtn1_->setGeometry(10, 44, 100, 28);
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    BitBtn2_->setProperty("Tag", 1);
    BitBtn2_->setGeometry(120, 44, 100, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(0); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    // A command to the unit.
    MarkUnitChanging(BitBtn1_);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(230, 82);
    CM3jaPr = this;
    FormCreated();
}

TCM3jaPr::~TCM3jaPr()
{
    // Cleared only while it still names this window, so a newer one that has taken the pointer
    // keeps it.
    if (CM3jaPr == this)
        CM3jaPr = nullptr;
}

void TCM3jaPr::FormShow()
{
    const TIniFile ini(FormsIni::Path());
    const int index = ini.ReadString(kSection, QStringLiteral("SpindleIndex"), QStringLiteral("0")).toInt();
    // A stored index outside the present list falls back to the first entry.
    Sp_->setCurrentIndex(index >= 0 && index < Sp_->count() ? index : 0);
}

bool TCM3jaPr::FormCloseQuery()
{
    TIniFile ini(FormsIni::Path());
    ini.WriteString(kSection, QStringLiteral("SpindleIndex"), QString::number(Sp_->currentIndex()));
    return true;
}

TTransferJob *TCM3jaPr::BitBtnClick(int tag)
{
    if (tag == 1) {
        close();
        return nullptr;
    }
    // The right to operate is tested here as well as on the button, since this method is public
    // and can be called without a click.
    if (tag != 0 || !IsAllOperationsMode())
        return nullptr;
    const int unit = TSystemData::SelectedUnit(Sp_);
    // The unit is captured by value, so a later change of the list cannot redirect the command.
    TTransferJob *job = StartTransferJob(this, nullptr, [unit](TTransferContext &cx) {
        return cx.Comms().SendPulseReset(unit) ? 0 : 1;
    });
    if (!job)
        return nullptr;
    // Only code 1, a failed send, warns; other codes pass silently. With this as context, the
    // connection ends with the window.
    connect(job, &TWorkerJob::Finished, this, [](int code) {
        // Success shows nothing.
        if (code == 1 && Msge)
            Msge->Warning(6);
    });
    return job;
}

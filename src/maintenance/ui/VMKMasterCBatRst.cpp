/*
 * Lets the user pick a unit from a list and sends that unit a reset request when Reset is clicked.
 * The request runs as a monitor job, so the click handler returns before the answer is known, and
 * the job's completion shows a warning if it failed. The list index is restored when the window is
 * built and stored when it is asked to close.
 */
#include "VMKMasterCBatRst.h"

#include "ManualUnitForms.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "SystemData.h"
#include "WinComms.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace ManualUnitForms;

QPointer<TCBatRst> CBatRst;

TCBatRst::TCBatRst(QWidget *owner) : TVmkForm(owner, QStringLiteral("CBatRst"))
{
    setWindowTitle(QStringLiteral("Battery reset"));
    MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."))->setGeometry(8, 10, 60, 20);
    Sp_ = UnitList(this);
    Sp_->setGeometry(70, 8, 60, 22);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Reset"));
    BitBtn1_->setGeometry(140, 6, 80, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, &TCBatRst::BitBtn1Click);
    MarkUnitChanging(BitBtn1_);
    setFixedSize(228, 42);
    FixedFrame(this);
    Sp_->setCurrentIndex(ReadIndex(QStringLiteral("CBatRst"), 1));
    CBatRst = this;
    FormCreated();
}

TCBatRst::~TCBatRst()
{
    if (CBatRst == this)
        CBatRst = nullptr;
}

bool TCBatRst::FormCloseQuery()
{
    WriteIndex(QStringLiteral("CBatRst"), Sp_->currentIndex());
    return true;
}

void TCBatRst::BitBtn1Click()
{
    // An entry that is not a number sends the request with unit 0, while "05" sends unit 5.
    bool isNumber = false;
    int unit = Sp_->currentText().toInt(&isNumber);
    if (!isNumber)
        unit = 0;
    // The job can finish after this handler has returned, so the result is shared with the
    // completion, and self turns null if the window is gone by then.
    auto ok = std::make_shared<bool>(false);
    QPointer<TCBatRst> self(this);
    StartMonitorJob(
        this, [unit, ok](TTransferContext &cx) { *ok = cx.Comms().SendResetRequest(unit, 1); return 0; },
        [self, ok](int) {
            if (self && !*ok && Msge)
                Msge->Warning(6);
        });
}


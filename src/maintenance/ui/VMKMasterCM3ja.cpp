/*
 * Lists the alarm history of the selected unit's servo amplifier, and can clear it. Receive has a
 * job fill a shared record, from which the completion callback builds the rows. Clear asks for
 * confirmation, runs its own job and empties the list only after the transfer has succeeded. The
 * list starts empty whenever the window is shown, so nothing appears until the user presses
 * Receive.
 */
#include "VMKMasterCM3ja.h"

#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "ServiceListUi.h"
#include "ServiceRecords.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "UnitSettingUi.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

QPointer<TCM3ja> CM3ja;

namespace {
const QString kSection = QStringLiteral("CM3ja");
}

TCM3ja::TCM3ja(QWidget *owner) : TVmkForm(owner, QStringLiteral("CM3ja"))
{
    CM3ja = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MR-J3A alarm history"));
    SetResizable(true);
    SetDesignSize(380, 260);
    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."));
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    // The widths add up to 44 + 70 + 234 = 348, which fits within the minimum list width of 352
    // set below.
    ListView_ = ServiceListUi::MakeReportList(this, "ListView",
                                              {{"Code", 44, false}, {"Time", 70, false}, {"Message", 234, false}});
    ListView_->setMinimumSize(352, 129);
    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(Sp_);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    static const char *const captions[4] = {"CSV", "Receive", "Clear", "Close"};
    for (int tag = 0; tag < 4; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        bottom->addWidget(b);
        buttons_[tag] = b;
    }
    // Being hidden rather than absent, it keeps its place in buttons_, so index, Tag and the cases
    // of BitBtnClick stay in step, with Clear at 2.
    buttons_[0]->hide();        // the amplifier's list has no CSV
    // Clears the amplifier's history.
    MarkUnitChanging(buttons_[2]);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ListView_, 1);
    layout->addLayout(bottom);
    FormCreated();
}

TCM3ja::~TCM3ja()
{
    if (CM3ja == this)
        CM3ja = nullptr;
}

// Called with 0 when the window is shown and with 1 when it closes, for the selected unit and the
// list's columns.
void TCM3ja::ReadWriteSettings(int mode)
{
    ServiceListUi::SpindleAndColumns(Sp_, ListView_, kSection, mode, isMaximized());
}

void TCM3ja::FormShow()
{
    ReadWriteSettings(0);
    ListView_->clear();
    // Set only when the window is shown, so BitBtnClick tests the mode again before it clears
    // anything.
    buttons_[2]->setVisible(IsAllOperationsMode());
    buttons_[1]->setFocus();
}

bool TCM3ja::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

TTransferJob *TCM3ja::BitBtnClick(int tag)
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    QPointer<TCM3ja> self(this);
    switch (tag) {
    case 1: {
        // Shared by the job, which fills it, and the callback, which reads it after this method
        // has returned.
        auto alarms = std::make_shared<STM3JAALARM>();
        return UnitSettingUi::StartReceive(
            this, this,
            [unit, alarms](TTransferContext &cx) {
                return cx.Comms().TransferAmpAlarmHistory(unit, alarms.get(), false) ? UnitSettingUi::kDone
                                                                                     : UnitSettingUi::kFailed;
            },
            [self, alarms](bool ok) {
                // A failed read leaves the rows already in the list; a closed window has nothing
                // to fill.
                if (!ok || !self)
                    return;
                QVector<QStringList> rows;
                for (const auto &r : ServiceRecords::AmpAlarmRows(*alarms, ServiceRecords::ErrorTextOfFile()))
                    rows << r.Columns();
                ServiceListUi::Fill(self->ListView_, rows);
            });
    }
    case 2: {
        // The order matters: without the operation mode the question is not asked, and without
        // Msge nobody can confirm, so nothing is cleared.
        if (!IsAllOperationsMode() || !Msge || Msge->Question(1, false) != MessageBoxResult::Yes)
            return nullptr;
        TTransferJob *job = StartTransferJob(this, nullptr, [unit](TTransferContext &cx) {
            // The transfer wants a record even for clearing. This zeroed one lives only as long as
            // the job's call.
            STM3JAALARM none {};
            return cx.Comms().TransferAmpAlarmHistory(unit, &none, true) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        });
        if (!job)
            return nullptr;
        connect(job, &TWorkerJob::Finished, this, [self](int code) {
            // A cancelled job gives no message and leaves the list as it is, since the outcome in
            // the amplifier is not known here.
            if (code == TWorkerJob::CancelledCode)
                return;
            if (code == UnitSettingUi::kDone) {
                // Only the list depends on the window; the message that follows is guarded by Msge
                // alone.
                if (self)
                    self->ListView_->clear();
                if (Msge)
                    Msge->Information(8);
            } else if (Msge) {
                Msge->Warning(6);
            }
        });
        return job;
    }
    case 3: close(); return nullptr;
    default: return nullptr;
    }
}

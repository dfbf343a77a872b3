/*
 * Shows one unit's alarm history in a list and lets the user save the list as CSV, fetch the
 * history from the unit or clear it there. The buttons carry tags 0 to 3, which BitBtnClick turns
 * into actions. Receive and Clear run as transfer jobs: the job function talks to the unit with
 * values captured beforehand, and a result handler then updates the list and reports. The form
 * deletes itself on close, so the handlers reach it through a QPointer that they test first.
 */
#include "VMKMasterCAlar.h"

#include "AtomicFile.h"
#include "Msge.h"
#include "OperationAuthority.h"
#include "OperationAuthorityUi.h"
#include "ServiceListUi.h"
#include "ServiceRecords.h"
#include "SystemData.h"
#include "TransferJobWatch.h"
#include "UnitSettingUi.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

QPointer<TCAlar> CAlar;

namespace {
const QString kSection = QStringLiteral("CAlar");
}

TCAlar::TCAlar(QWidget *owner) : TVmkForm(owner, QStringLiteral("CAlar"))
{
    CAlar = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Alarm history"));
    SetResizable(true);
    SetDesignSize(560, 300);
    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."));
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    UnitSettingUi::FillUnitList(Sp_);
    ListView_ = ServiceListUi::MakeReportList(this, "ListView",
                                              {{"Date", 112, false}, {"Code", 44, true},
                                               {"Application alarm message", 166, false}, {"Code", 68, true},
                                               {"Driver alarm message", 234, false}});
    ListView_->setMinimumSize(533, 76);
    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(Sp_);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    static const char *const captions[4] = {"CSV", "Receive", "Clear", "Close"};
    for (int tag = 0; tag < 4; ++tag) {
        // Names run one ahead of the tags: tag 0 is BitBtn1, tag 3 is BitBtn4.
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        bottom->addWidget(b);
        buttons_[tag] = b;
    }
    // Clears the unit's history.
    MarkUnitChanging(buttons_[2]);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ListView_, 1);
    layout->addLayout(bottom);
    FormCreated();
}

TCAlar::~TCAlar()
{
    // A newer form may have taken over the pointer in its constructor, so only the form it still
    // names clears it.
    if (CAlar == this)
        CAlar = nullptr;
}

void TCAlar::ReadWriteSettings(int mode)
{
    // One routine serves both ends of the form's life: FormShow passes mode 0, FormCloseQuery mode
    // 1.
    ServiceListUi::SpindleAndColumns(Sp_, ListView_, kSection, mode, isMaximized());
}

void TCAlar::FormShow()
{
    ServiceListUi::FitDateColumn(ListView_, 0);
    ReadWriteSettings(0);
    // Each showing starts with an empty list; the Receive handler is what fills it.
    ListView_->clear();
    // Hiding the button is not the only barrier: BitBtnClick can be called with the tag directly
    // and tests the mode again.
    buttons_[2]->setVisible(IsAllOperationsMode());
    buttons_[1]->setFocus();
}

bool TCAlar::FormCloseQuery()
{
    ReadWriteSettings(1);
    return true;
}

bool TCAlar::SaveCsv(const QString &path) const
{
    // Exports what the list shows now, without asking the unit, so Receive has to come first.
    return WriteFileAtomically(path, ServiceRecords::ListCsv(ServiceListUi::Captions(ListView_), ServiceListUi::Rows(ListView_)));
}

TTransferJob *TCAlar::BitBtnClick(int tag)
{
    const int unit = TSystemData::SelectedUnit(Sp_);
    QPointer<TCAlar> self(this);
    switch (tag) {
    case 0: {
        // With no dialog function installed the path stays empty, which ends like an empty answer
        // from the dialog: nothing is written.
        const QString path = ServiceListUi::CsvSaveDialogSeam() ? ServiceListUi::CsvSaveDialogSeam()(this) : QString();
        if (!path.isEmpty())
            SaveCsv(path);
        return nullptr;
    }
    case 1: {
        // The job fills this buffer and the handler reads it. Both lambdas share ownership, so it
        // lives until the last of them is gone.
        auto history = std::make_shared<std::vector<STALARMHISTORY>>(kAlarmHistoryEntries);
        return UnitSettingUi::StartReceive(
            this, this,
            [unit, history](TTransferContext &cx) {
                return cx.Comms().TransferAlarmHistory(unit, history->data(), 0) ? UnitSettingUi::kDone
                                                                                 : UnitSettingUi::kFailed;
            },
            [self, history](bool ok) {
                // After a failed read the rows already listed stay as they are.
                if (!ok || !self || !SystemData)
                    return;
                QVector<QStringList> rows;
                for (const auto &r : ServiceRecords::AlarmRows(history->data(), kAlarmHistoryEntries,
                                                               ServiceRecords::DateTimeText(*SystemData),
                                                               ServiceRecords::ErrorTextOfFile()))
                    rows << r.Columns();
                ServiceListUi::Fill(self->ListView_, rows);
            });
    }
    case 2: {
        // The order matters: the null test protects the question, and any answer but Yes leaves
        // the unit untouched.
        if (!IsAllOperationsMode() || !Msge || Msge->Question(1, false) != MessageBoxResult::Yes)
            return nullptr;
        TTransferJob *job = StartTransferJob(this, nullptr, [unit](TTransferContext &cx) {
            return cx.Comms().TransferAlarmHistory(unit, nullptr, 2) ? UnitSettingUi::kDone : UnitSettingUi::kFailed;
        });
        if (!job)
            return nullptr;
        const QString caption = windowTitle();
        connect(job, &TWorkerJob::Finished, this, [self, caption, unit](int code) {
            // The attempt is history whatever its outcome, a cancel included.
            if (SystemData)
                SystemData->LogOperation(caption, unit, QStringLiteral("WOH_CLEAR"));
            // A cancelled clear is logged above but ends without a message, and the list keeps its
            // rows.
            if (code == TWorkerJob::CancelledCode)
                return;
            // The list is emptied only once the unit has confirmed, so after a failure it still
            // shows the entries.
            if (code == UnitSettingUi::kDone) {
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

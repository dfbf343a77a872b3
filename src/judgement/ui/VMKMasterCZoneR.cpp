/*
 * Lists the zone tables a unit holds in a modal dialog, where one can be picked for receiving or
 * cleared on the unit. Each show starts a job that reads the unit's directory into a shared
 * buffer, and the job's Finished handler fills the list from it. Receiving starts no transfer
 * here: it writes the number through the caller's pointer and accepts the dialog. Deleting runs a
 * job of its own and takes the row out only after that job has reported success.
 */
#include "VMKMasterCZoneR.h"

#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "TransferJobWatch.h"
#include "WinComms.h"
#include "WaveUtil.h"
#include "ZoneRecords.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>
#include <memory>

QPointer<TCZoneR> CZoneR;

TCZoneR *TCZoneR::CreateForUnit(QWidget *owner, int unit, int *number)
{
    CZoneR = new TCZoneR(owner, unit, number);
    return CZoneR;
}

TCZoneR::TCZoneR(QWidget *owner, int unit, int *number)
    : TVmkDialog(owner, QStringLiteral("CZoneR")), unit_(unit), number_(number)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Receive/Del"));
    ListView_ = MakeControl<QTreeWidget>(this, "ListView1", "TListView");
    ListView_->setColumnCount(2);
    ListView_->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Upper/Lower")});
    ListView_->setRootIsDecorated(false);
    ListView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_->setGeometry(10, 10, 220, 260);
    connect(ListView_, &QTreeWidget::itemDoubleClicked, this, [this] { Receive(); });
    static const char *const captions[3] = {"Receive", "Delete", "Cancel"};
    for (int tag = 0; tag < 3; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(240, 10 + 36 * tag, 80, 28);
        // The tag is captured by value because the loop variable is gone by the time a button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    // Clears a table on the unit.
    MarkUnitChanging(buttons_[1]);
    setFixedSize(330, 280);
    FormCreated();
}

TCZoneR::~TCZoneR()
{
    // A newer dialog may already have taken over CZoneR, which must then keep pointing at that
    // one.
    if (CZoneR == this)
        CZoneR = nullptr;
}

void TCZoneR::FormShow()
{
    ListView_->clear();
    listed_ = false;
    // The job's function and the Finished handler both hold this buffer, so it stays valid for the
    // transfer even if the dialog goes first.
    auto directory = std::make_shared<STZONEDIRECTORY>();
    std::memset(static_cast<void *>(directory.get()), 0, sizeof(STZONEDIRECTORY));
    const int unit = unit_;
    listJob_ = StartTransferJob(this, nullptr, [directory, unit](TTransferContext &cx) {
        return cx.Comms().ReadZoneDirectory(unit, directory.get()) ? 1 : 0;
    });
    if (!listJob_) {
        if (Msge)
            Msge->Warning(6);
        // listed_ says that the read is over, not that it worked, so a job that could not start
        // sets it too.
        listed_ = true;
        return;
    }
    QPointer<TCZoneR> self(this);
    connect(listJob_, &TWorkerJob::Finished, this, [self, directory](int code) {
        if (!self)
            return;
        self->listed_ = true;
        if (code == TWorkerJob::CancelledCode)
            return;
        if (code != 1) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        // The count was read from the unit, so it is limited before it bounds the walk over Entry.
        const int count = std::clamp<int>(directory->Count, 0, ZONE_TABLE_COUNT);
        for (int i = 0; i < count; ++i) {
            const STZONEDIRECTORYENTRY &e = directory->Entry[i];
            if (e.ZoneNo < 1 || e.ZoneNo > ZONE_TABLE_COUNT)
                continue;
            auto *item = new QTreeWidgetItem(self->ListView_);
            item->setText(0, QString::asprintf("%2.2d", int(e.ZoneNo)));
            // Upper line (half 0) first.
            item->setText(1, QString::asprintf("%d/%d", int(e.Count0), int(e.Count1)));
            // Receive and Delete take the number from here, so the cell's text can be formatted
            // freely.
            item->setData(0, Qt::UserRole, int(e.ZoneNo));
        }
    });
}

TTransferJob *TCZoneR::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: Receive(); return nullptr;
    case 1: return Delete();
    default: reject(); return nullptr;
    }
}

void TCZoneR::Receive()
{
    QTreeWidgetItem *item = ListView_->currentItem();
    // An item can be current without being selected, and then there is nothing to act on.
    if (!item || !item->isSelected())
        return;
    // Written before accept() so the number is in place when the caller sees the dialog end;
    // Cancel leaves it untouched.
    if (number_)
        *number_ = item->data(0, Qt::UserRole).toInt();
    accept();
}

TTransferJob *TCZoneR::Delete()
{
    QTreeWidgetItem *item = ListView_->currentItem();
    if (!item || !item->isSelected())
        return nullptr;
    // Without Msge the question cannot be asked, and an unconfirmed delete does not go ahead.
    if (!Msge || Msge->Question(5, false) != MessageBoxResult::Yes)
        return nullptr;
    const int n = item->data(0, Qt::UserRole).toInt(), unit = unit_;
    TTransferJob *job = StartTransferJob(this, nullptr, [unit, n](TTransferContext &cx) {
        STZONETABLEPC empty;
        std::memset(static_cast<void *>(&empty), 0, sizeof empty);
        return cx.Comms().TransferZoneTable(unit, n, 2, &empty) ? 1 : 0;
    });
    if (!job) {
        if (Msge)
            Msge->Warning(6);
        return nullptr;
    }
    QPointer<TCZoneR> self(this);
    connect(job, &TWorkerJob::Finished, this, [self, n](int code) {
        if (code == TWorkerJob::CancelledCode || !self)
            return;
        if (code != 1) {
            if (Msge)
                Msge->Warning(6);
            return;
        }
        if (Msge)
            Msge->Information(8);
        // The row is searched by number because the item read earlier may have been deleted by a
        // refill of the list while the job ran.
        for (int i = 0; i < self->ListView_->topLevelItemCount(); ++i)
            if (self->ListView_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == n) {
                // Taking the item out hands its ownership to this code, hence the delete.
                delete self->ListView_->takeTopLevelItem(i);
                break;
            }
    });
    return job;
}

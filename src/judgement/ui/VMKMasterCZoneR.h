#pragma once
// VMKMasterCZoneR.h — "Receive/Del": the zone tables a unit holds; one is chosen for the editor
// to receive, or deleted on the unit.
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QTreeWidget;
#include "TransferJob.h"

class TCZoneR : public TVmkDialog {
    Q_OBJECT
public:
    // number: the caller's int for the chosen table, written on OK.
    static TCZoneR *CreateForUnit(QWidget *owner, int unit, int *number);
    ~TCZoneR() override;

    // 0 Receive, 1 Delete, 2 Cancel. Delete returns its job.
    TTransferJob *BitBtnClick(int tag);
    // The directory read of the show (its job, null when none started).
    TTransferJob *ListJob() const { return listJob_; }
    bool Listed() const { return listed_; }

    QTreeWidget *ListView_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

protected:
    void FormShow() override;

private:
    TCZoneR(QWidget *owner, int unit, int *number);
    void Receive();
    TTransferJob *Delete();

    int unit_;
    int *number_;
    bool listed_ = false;
    QPointer<TTransferJob> listJob_;
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCZoneR> CZoneR;

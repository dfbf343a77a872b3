#pragma once
// VMKMasterCM3ja.h — "MR-J3A alarm history": the six newest alarms the unit's servo amplifier
// keeps, read through the unit's pass-through; cleared in the amplifier. Transfer jobs.
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class QTreeWidget;

class TCM3ja : public TVmkForm {
    Q_OBJECT
public:
    explicit TCM3ja(QWidget *owner);
    ~TCM3ja() override;

    // By the button's Tag: 1 Receive, 2 Clear, 3 Close; 0 (the hidden CSV) does nothing.
    TTransferJob *BitBtnClick(int tag);
    QPushButton *Button(int tag) const { return buttons_[tag]; }

    QComboBox *Sp_ = nullptr;
    QTreeWidget *ListView_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void ReadWriteSettings(int mode);
    QPushButton *buttons_[4] = {};
};

extern QPointer<TCM3ja> CM3ja;

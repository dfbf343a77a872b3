#pragma once
// VMKMasterCM3jaPr.h — "MR-J3A Pulse reset": sends a unit's pulse-reset command.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class TTransferJob;

class TCM3jaPr : public TVmkForm {
    Q_OBJECT
public:
    explicit TCM3jaPr(QWidget *owner);
    ~TCM3jaPr() override;
    // Tags 0 Reset, 1 Close.
    TTransferJob *BitBtnClick(int tag);

    QComboBox *Sp_ = nullptr;
    QPushButton *BitBtn1_ = nullptr, *BitBtn2_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
};

extern QPointer<TCM3jaPr> CM3jaPr;

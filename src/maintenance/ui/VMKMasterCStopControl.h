#pragma once
// VMKMasterCStopControl.h — "Stop control": a unit's stop-control filter, OFF or ON.
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QPushButton;
class TTransferJob;

class TCStopControl : public TVmkForm {
    Q_OBJECT
public:
    explicit TCStopControl(QWidget *owner);
    ~TCStopControl() override;
    TTransferJob *TransmitClick();
    TTransferJob *ReceiveClick();
    int Choice() const;   // -1 none, 0 OFF, 1 ON

    QComboBox *Sp_ = nullptr;
    QButtonGroup *RadioGroup_ = nullptr;
    QPushButton *BitBtn1_ = nullptr, *BitBtn2_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
};
extern QPointer<TCStopControl> CStopControl;

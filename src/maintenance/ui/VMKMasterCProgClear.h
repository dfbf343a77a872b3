#pragma once
// VMKMasterCProgClear.h — "Program clear": erases every program of a unit after question 1.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class TTransferJob;

class TCProgClear : public TVmkForm {
    Q_OBJECT
public:
    explicit TCProgClear(QWidget *owner);
    ~TCProgClear() override;
    TTransferJob *ClearClick();

    QComboBox *Sp_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;

protected:
    bool FormCloseQuery() override;
};
extern QPointer<TCProgClear> CProgClear;

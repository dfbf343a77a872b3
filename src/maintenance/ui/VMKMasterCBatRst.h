#pragma once
// VMKMasterCBatRst.h — "Battery reset": sends one unit the battery reset request.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;

class TCBatRst : public TVmkForm {
    Q_OBJECT
public:
    explicit TCBatRst(QWidget *owner);
    ~TCBatRst() override;
    void BitBtn1Click();

    QComboBox *Sp_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;

protected:
    bool FormCloseQuery() override;
};
extern QPointer<TCBatRst> CBatRst;

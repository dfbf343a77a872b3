#pragma once
// VMKMasterCProgO.h — the editor's "Option" dialog: the translator's load input check and the
// pre-ticked boxes of a transmission.
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QPushButton;

class TCProgO : public TVmkDialog {
    Q_OBJECT
public:
    // The flags are read when shown and written by "OK" only.
    static TCProgO *CreateWithOptions(QWidget *owner, bool *loadInputCheck, bool *defaultTransmitCheck);
    void BitBtnClick();

    QCheckBox *LoadInputCheck_ = nullptr;
    QCheckBox *DefaultTransmitCheck_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;

protected:
    void FormShow() override;

private:
    TCProgO(QWidget *owner, bool *loadInputCheck, bool *defaultTransmitCheck);
    bool *load_;
    bool *transmit_;
};

extern QPointer<TCProgO> CProgO;

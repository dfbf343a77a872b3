#pragma once
// VMKMasterSGAmpTest.h — "SG amp test": single commands to a tool amplifier's microcontroller
// through a unit's relay, the answer "OK", the value read, or "ERROR".
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TTransferJob;

class TSGAmpTest : public TVmkForm {
    Q_OBJECT
public:
    explicit TSGAmpTest(QWidget *owner);
    ~TSGAmpTest() override;
    TTransferJob *TransmitClick();
    void CommandChange();

    QComboBox *ComboBox_SNo_ = nullptr, *ComboBox_Cmd_ = nullptr;
    QLabel *Label_Value_ = nullptr, *Label_Reason_ = nullptr;
    QLineEdit *Edit_Value_ = nullptr, *Edit_Anser_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
};
extern QPointer<TSGAmpTest> SGAmpTest;

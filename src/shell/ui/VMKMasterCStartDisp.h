#pragma once
// VMKMasterCStartDisp.h — the start display: what the program does by itself when it starts.
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QLineEdit;

class TCStartDisp : public TVmkForm {
    Q_OBJECT
public:
    explicit TCStartDisp(QWidget *owner = nullptr);
    ~TCStartDisp() override;

    void ReadWriteStartDisplay(int mode);
    void BitBtnClick(int tag);          // 1 OK, 2 Cancel

    QCheckBox *CheckBox_Collect_ = nullptr;
    QCheckBox *CheckBox_Numerical_ = nullptr;
    QCheckBox *CheckBox_Wave_ = nullptr;
    QCheckBox *CheckBox_MultiWave_ = nullptr;
    QCheckBox *CheckBox_WorkMonitor_ = nullptr;
    QLineEdit *Edit_Caption_ = nullptr;

protected:
    void FormShow() override;
};

extern QPointer<TCStartDisp> CStartDisp;

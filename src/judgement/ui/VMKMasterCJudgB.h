#pragma once
// VMKMasterCJudgB.h — "NG bit": picks the user output a judge limit switches (None, USER0 to
// USER6). A click on an entry takes it at once; Esc or Cancel leaves the bit as it was.
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TCJudgB : public TVmkDialog {
    Q_OBJECT
public:
    // bit: read when shown, written on OK (0..7). The caller shows it modally; it frees itself.
    static TCJudgB *CreateForBit(QWidget *owner, int *bit);
    ~TCJudgB() override;

    void RadioGroupClick(int index);

    QGroupBox *RadioGroup_ = nullptr;
    QRadioButton *Entry(int index) const;
    QPushButton *BitBtn1_ = nullptr;    // Cancel

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    TCJudgB(QWidget *owner, int *bit);
    int *bit_;
    QButtonGroup *group_ = nullptr;
};

extern QPointer<TCJudgB> CJudgB;

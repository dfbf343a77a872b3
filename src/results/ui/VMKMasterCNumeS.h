#pragma once
// VMKMasterCNumeS.h — "Setting": which of the 34 result columns a result table shows. Edits the
// shown flags of its caller's column choice, only on OK; the widths are never touched.
#include "NumericalView.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QPushButton;

class TCNumeS : public TVmkDialog {
    Q_OBJECT
public:
    // The caller shows it modally and applies its choice after OK; it frees itself when closed.
    static TCNumeS *CreateForColumns(FCOLUMNCHOICE &choice, QWidget *owner);
    ~TCNumeS() override;

    // Mode 0: check box k+1 ticked when shown flag k is set; mode 1: the flags from the boxes.
    void SyncCheckBoxes(FCOLUMNCHOICE &choice, int mode);
    void BitBtnClick(int tag);          // 1 OK

    QCheckBox *CheckBox(int k) const;   // CheckBox1..CheckBox34; null outside
    QPushButton *BitBtn1_ = nullptr;    // OK
    QPushButton *BitBtn2_ = nullptr;    // Cancel

protected:
    void FormShow() override;

private:
    explicit TCNumeS(QWidget *owner);
    FCOLUMNCHOICE *choice_ = nullptr;
    QCheckBox *boxes_[kResultColumnCount] {};
};

extern QPointer<TCNumeS> CNumeS;

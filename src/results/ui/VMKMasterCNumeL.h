#pragma once
// VMKMasterCNumeL.h — "Display filter": which units, programs and judgements the live numerical
// view shows. Edits its caller's display filter, only on OK.
#include "NumericalView.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TCNumeL : public TVmkDialog {
    Q_OBJECT
public:
    // The caller shows it modally and rebuilds its rows after OK; it frees itself when closed.
    static TCNumeL *CreateForFilter(FDISPLAYFILTER &filter, QWidget *owner);
    ~TCNumeL() override;

    // By the pressed button's tag: 0 ALL ON and 1 ALL OFF (the boxes of the button's own group),
    // 2 OK.
    void BitBtnClick(QPushButton *button);

    QCheckBox *Scb(int n) const;        // Scb1..Scb32
    QCheckBox *Pcb(int k) const;        // Pcb1..Pcb32 (Pcb32 hidden, never read or written)
    int JudItemIndex() const;           // the Jud radio group's item, -1 for none
    void SetJudItemIndex(int index);

    QGroupBox *GroupBox1_ = nullptr;    // Spindle number
    QGroupBox *GroupBox2_ = nullptr;    // Program number
    QGroupBox *Jud_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // ALL ON (units)
    QPushButton *BitBtn2_ = nullptr;    // ALL OFF (units)
    QPushButton *BitBtn3_ = nullptr;    // ALL ON (programs)
    QPushButton *BitBtn4_ = nullptr;    // ALL OFF (programs)
    QPushButton *BitBtn5_ = nullptr;    // OK
    QPushButton *BitBtn6_ = nullptr;    // Cancel

protected:
    void FormShow() override;

private:
    explicit TCNumeL(QWidget *owner);
    FDISPLAYFILTER *filter_ = nullptr;
    QCheckBox *scb_[32] {};
    QCheckBox *pcb_[32] {};
    QRadioButton *jud_[3] {};
};

extern QPointer<TCNumeL> CNumeL;

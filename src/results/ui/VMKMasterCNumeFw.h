#pragma once
// VMKMasterCNumeFw.h — "Option": how the waveform viewer takes the waves the numerical file
// window hands it: over its waves, added into its empty slots, or as its two references.
#include "VmkForm.h"

#include <QPointer>

class QPushButton;
class QRadioButton;
class QGroupBox;

class TCNumeFw : public TVmkDialog {
    Q_OBJECT
public:
    // "Over Write" chosen at first. OK writes the chosen item index (0 Over Write, 1 Additional,
    // 2 Reference) to option. The caller shows it modally; it frees itself when closed.
    static TCNumeFw *CreateForOption(int &option, QWidget *owner);
    ~TCNumeFw() override;

    void BitBtnClick(int tag);          // 1 OK
    int ItemIndex() const;

    QGroupBox *RadioGroup_Option_ = nullptr;
    QRadioButton *Item_[3] {};
    QPushButton *BitBtn1_ = nullptr;    // OK
    QPushButton *BitBtn2_ = nullptr;    // Cancel

protected:
    void FormShow() override;

private:
    explicit TCNumeFw(QWidget *owner);
    int *option_ = nullptr;
};

extern QPointer<TCNumeFw> CNumeFw;

#pragma once
// VMKMasterCDFmt.h — "Format(VMK)": the order in which a unit prints dates.
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class TTransferJob;

class TCDFmt : public TVmkForm {
    Q_OBJECT
public:
    static TCDFmt *Create(QWidget *owner);
    ~TCDFmt() override;

    // Tag 0 Transmit, 1 Receive, 2 Close.
    TTransferJob *BitBtnClick(int tag);
    // The chosen item of DFmt, -1 for none.
    int DateFormat() const;
    void SetDateFormat(int index);

    QComboBox *Sp_ = nullptr;
    QGroupBox *DFmt_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCDFmt(QWidget *owner);
    int SelectedUnit() const;
    QButtonGroup *group_ = nullptr;
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCDFmt> CDFmt;

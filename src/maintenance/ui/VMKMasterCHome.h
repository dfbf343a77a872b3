#pragma once
// VMKMasterCHome.h — "Home": a unit's system home offset and the position-table entry it uses as
// its user home.
#include "Keypad.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TTransferJob;

class TCHome : public TVmkForm {
    Q_OBJECT
public:
    static TCHome *Create(QWidget *owner);
    ~TCHome() override;

    // 0 Transmit, 1 Receive, 2 Close.
    TTransferJob *BitBtnClick(int tag);
    static STKEYRANGE SysRange();

    QComboBox *Sp_ = nullptr;
    QComboBox *Pn_ = nullptr;
    QLabel *Usr_ = nullptr;
    QLineEdit *Sys_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCHome(QWidget *owner);
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCHome> CHome;

#pragma once
// VMKMasterCIPAddr.h — "IP Address": the PC side of the units' network (the first three octets,
// to which the group number is added) and a unit's own address, read from and written to the
// unit. Modal; every octet comes from the keypad (1 to 254).
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

class TCIPAddr : public TVmkDialog {
    Q_OBJECT
public:
    // baseThird: the octet "Default" shows; groupIndex: the communication window's group.
    static TCIPAddr *CreateWithGroup(int baseThird, QWidget *owner, int groupIndex);
    ~TCIPAddr() override;

    // The PC edits from the settings: a, b and the base octet (without the group).
    void ShowPresentAddress();
    // Stores a.b.(base + group).* and the base, and gives the lines the new octets at once.
    void UpdateLanAddress();
    void ReceiveUnitAddress();
    void TransmitUnitAddress();
    void BitBtnClick(int tag);      // 1 Default, 2 Present, 3 Update, 4 Receive, 5 Transmit, 6 Close
    void EditChange();              // a PC octet changed: "Update" can store it

    QLineEdit *Edit_Pc_Addr_[3] = {};       // the PC network's first three octets
    QComboBox *Sp_ = nullptr;               // "01".."32", then "71".."99" for units 1..29
    QLineEdit *Edit_Cont_Addr_[3] = {};
    QPushButton *BitBtn_[6] = {};           // by tag 1..6 at index tag - 1

protected:
    void FormShow() override;

private:
    TCIPAddr(QWidget *owner, int baseThird, int groupIndex);
    QStringList Texts(QLineEdit *const edits[3]) const;

    int baseThird_;
    int groupIndex_;
};

extern QPointer<TCIPAddr> CIPAddr;

#pragma once
// VMKMasterCPortSet.h — "Port Setting": a unit's four ports, read from and written to the unit,
// and the PC's four line ports. Modal; ends with OK when the PC ports were updated, so that the
// communication window binds the lines again on them.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

class TCPortSet : public TVmkDialog {
    Q_OBJECT
public:
    explicit TCPortSet(QWidget *owner = nullptr);
    ~TCPortSet() override;

    void SendUnitPorts();
    void ReceiveUnitPorts();
    // 11 Send, 12 Receive, 13 Default (unit); 21 Update, 22 Now, 23 Default (PC); 31 Close.
    void BitBtnClick(int tag);
    bool Changed() const { return changed_; }
    // Any end is OK once the PC ports were updated, else Cancel.
    void done(int result) override;

    QLineEdit *Edit_Co_No_[4] = {};
    QComboBox *Sp_ = nullptr;
    QLineEdit *Edit_Pc_No_[4] = {};
    QPushButton *Button(int tag) const;

protected:
    void FormShow() override;

private:
    void ShowCurrentPorts();
    QStringList Texts(QLineEdit *const edits[4]) const;

    bool changed_ = false;
};

extern QPointer<TCPortSet> CPortSet;

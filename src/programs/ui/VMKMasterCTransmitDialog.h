#pragma once
// VMKMasterCTransmitDialog.h — the editor's "Confirmation" before a program goes to units: the
// unit and the program number each ticked by the user, "Yes" only while both are.
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;

class TCTransmitDialog : public TVmkDialog {
    Q_OBJECT
public:
    // unitText, programText: the editor's SP No. and Prg No. texts (at most 15 characters kept).
    static TCTransmitDialog *CreateWithNumbers(const QString &unitText, QWidget *owner, bool preTick,
                                               const QString &programText);
    void CheckBoxClick();

    QCheckBox *CheckBox_Spindle_ = nullptr;
    QCheckBox *CheckBox_Program_ = nullptr;
    QLabel *Label_Conf_ = nullptr;
    QLabel *Label_Msg_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;
    QPushButton *BitBtn2_ = nullptr;

protected:
    void FormShow() override;

private:
    TCTransmitDialog(const QString &unitText, QWidget *owner, bool preTick, const QString &programText);
    QString unitText_;
    QString programText_;
    bool preTick_;
};

extern QPointer<TCTransmitDialog> CTransmitDialog;

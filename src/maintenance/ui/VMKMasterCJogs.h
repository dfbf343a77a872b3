#pragma once
// VMKMasterCJogs.h — "JOG speed": the four speeds a unit moves at by hand and its JOG thrust.
#include "Keypad.h"
#include "UnitSettingForms.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TTransferJob;

class TCJogs : public TVmkForm {
    Q_OBJECT
public:
    static TCJogs *Create(QWidget *owner);
    ~TCJogs() override;

    // 0 Transmit, 1 Receive, 2 Close.
    TTransferJob *BitBtnClick(int tag);
    UnitSetting::TJogFields Fields() const;
    void ShowFields(const UnitSetting::TJogFields &fields);
    // The keypad ranges of the speeds (tag 0) and the thrust (tag 1).
    STKEYRANGE KeyRange(int tag) const;
    float MaximumSpeed() const { return maximumSpeed_; }

    QComboBox *Sp_ = nullptr;
    QLineEdit *Jogs_[UnitSetting::kJogSpeeds] = {};
    QLineEdit *JogT_ = nullptr;
    QLabel *Tty_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCJogs(QWidget *owner);
    int SelectedUnit() const;
    float maximumSpeed_ = 0;   // of the last successful Receive
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCJogs> CJogs;

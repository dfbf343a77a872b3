#pragma once
// VMKMasterCOthe.h — "Others setting": twelve single-word options of a unit (load-rate sampling,
// ZERO/CAL, post-judge waiting time, operation history, load-rate sources, judging method ...).
#include "Keypad.h"
#include "UnitSettingForms.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;
class TTransferJob;

class TCOthe : public TVmkForm {
    Q_OBJECT
public:
    static TCOthe *Create(QWidget *owner);
    ~TCOthe() override;

    // 0 Transmit, 1 Receive, 2 Close.
    TTransferJob *BitBtnClick(int tag);
    UnitSetting::TOtherChoices Choices() const;
    void ShowChoices(const UnitSetting::TOtherChoices &choices);
    // Keypad ranges: Lsi (tag 0) and AutoSkipValue (tag 1).
    static STKEYRANGE KeyRange(int tag);

    QComboBox *Sp_ = nullptr;
    // Index TOtherOption; null for the two keypad fields.
    QComboBox *List_[UnitSetting::OTHER_CONTROLS] = {};
    QLineEdit *Lsi_ = nullptr;
    QLineEdit *AutoSkipValue_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCOthe(QWidget *owner);
    int16_t filter_ = 1;   // the hidden multiplier: sent as the unit gave it
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCOthe> COthe;

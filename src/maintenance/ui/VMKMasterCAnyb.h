#pragma once
// VMKMasterCAnyb.h — "Anybus": whether a unit's signals come over wires or its fieldbus module,
// the module's fieldbus, extension mode, addresses, communication check and station name.
#include "Keypad.h"
#include "UnitSettingForms.h"
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TTransferJob;

class TCAnyb : public TVmkForm {
    Q_OBJECT
public:
    static TCAnyb *Create(QWidget *owner);
    ~TCAnyb() override;

    // 0 Transmit, 1 Receive, 2 Close. A Transmit in a static extension mode first reads the
    // unit's type (the returned job); the writing job follows on its own.
    TTransferJob *BitBtnClick(int tag);
    void RadioGroupClick();
    UnitSetting::TAnybusControls Controls() const;
    void ShowControls(const UnitSetting::TAnybusControls &controls);
    static STKEYRANGE OctetRange();

    QComboBox *Sp_ = nullptr;
    QGroupBox *Use_ = nullptr, *Sig_ = nullptr, *ComCheck_ = nullptr;
    QComboBox *Mon_ = nullptr;
    QComboBox *Extension_ = nullptr;
    QCheckBox *UseIp_ = nullptr, *UseSn_ = nullptr, *Anybus4_ = nullptr;
    QLineEdit *Octet_[UnitSetting::kAnybusOctets] = {};
    QLineEdit *StationName_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCAnyb(QWidget *owner);
    TTransferJob *Transmit();
    TTransferJob *Write(const STANYBUSSETTING &record);
    TTransferJob *Receive();
    QButtonGroup *use_ = nullptr, *sig_ = nullptr, *comCheck_ = nullptr;
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCAnyb> CAnyb;

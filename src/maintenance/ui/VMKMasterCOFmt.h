#pragma once
// VMKMasterCOFmt.h — "Port setting": the rate and device of a unit's three serial channels and
// the event that sends data to its printer.
#include "UnitSettingForms.h"
#include "VmkForm.h"

#include <QPointer>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class TTransferJob;

class TCOFmt : public TVmkForm {
    Q_OBJECT
public:
    static TCOFmt *Create(QWidget *owner);
    ~TCOFmt() override;

    // The unit list (Tag 0) receives; a device list (Tag 2) applies the device rule.
    void ComboBoxChange(QComboBox *box);
    // 0 Transmit, 1 Receive, 2 Close.
    TTransferJob *BitBtnClick(int tag);

    UnitSetting::TPortChoices Choices() const;
    void ShowChoices(const UnitSetting::TPortChoices &choices);

    QComboBox *SNo_ = nullptr;
    // Index channel - 1: CH1B/CH1D, CH2B/CH2D (RS-485), CH3B/CH3D.
    QComboBox *Baud_[UnitSetting::kSerialChannels] = {};
    QComboBox *Device_[UnitSetting::kSerialChannels] = {};
    QGroupBox *Prt_ = nullptr;
    QPushButton *Button(int tag) const { return tag >= 0 && tag < 3 ? buttons_[tag] : nullptr; }

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCOFmt(QWidget *owner);
    int SelectedUnit() const;
    TTransferJob *Transmit();
    TTransferJob *Receive();
    QButtonGroup *prtGroup_ = nullptr;
    QPushButton *buttons_[3] = {};
};

extern QPointer<TCOFmt> COFmt;

#pragma once
// VMKMasterCSpos.h — "Standard position": chooses a unit's position reference (sensor, system
// home position or an entry of its position table), written to the unit and read back.
#include "VmkForm.h"

#include <QPointer>

#include <cstdint>

class QComboBox;
class QPushButton;
class QRadioButton;

class TCSpos : public TVmkDialog {
    Q_OBJECT
public:
    // value: the caller's standard position in mm; selection: 0 sensor, 1 system home, 2 table.
    static TCSpos *CreateForUnit(QWidget *owner, int unit, float *value, int32_t *selection);
    void SpChange();
    void RadioClick();
    void OkClick();
    bool Busy() const { return busy_; }

    QComboBox *Sp_ = nullptr, *PNo_ = nullptr;
    QRadioButton *Items_[3] = {};
    QPushButton *BitBtn1_ = nullptr, *BitBtn2_ = nullptr;

protected:
    void FormShow() override;

private:
    TCSpos(QWidget *owner, int unit, float *value, int32_t *selection);
    int Selection() const;

    float *value_;
    int32_t *selection_;
    int choice_ = 0;
    bool busy_ = false;
};

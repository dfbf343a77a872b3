#pragma once
// VMKMasterCWaveDb.h — "Wave data select": which channels a unit records in its extra wave
// channels Exp1 and Exp2, read when a unit is chosen and sent with Transmit.
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class TTransferJob;

class TCWaveDb : public TVmkDialog {
    Q_OBJECT
public:
    explicit TCWaveDb(QWidget *owner);
    ~TCWaveDb() override;

    // The unit's codes into Cu1 and Cu2 (none on a failed read); the started transfer.
    TTransferJob *UnitChange();
    // Both chosen: their codes to the unit, message 8 or 6 and a history line; else nothing.
    TTransferJob *Transmit();
    void ReadWriteSettings(int direction);

    QComboBox *SNo_ = nullptr;
    QComboBox *Cu1_ = nullptr;
    QComboBox *Cu2_ = nullptr;
    QPushButton *Transmit_ = nullptr;
    QPushButton *Close_ = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    int reads_ = 0;
};

extern QPointer<TCWaveDb> CWaveDb;

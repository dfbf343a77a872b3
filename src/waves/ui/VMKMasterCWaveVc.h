#pragma once
// VMKMasterCWaveVc.h — "Capacitor": the capacity of the capacitor discharged through the
// resistance typed in Ans, from the discharge the voltage wave window found.
#include "VoltageWaveTool.h"

#include "VmkForm.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

class TCWaveVc : public TVmkDialog {
    Q_OBJECT
public:
    static TCWaveVc *CreateWithDischarge(const STDISCHARGE &discharge, QWidget *owner);
    ~TCWaveVc() override;

    void CalculationClick();

    QLineEdit *Ans_ = nullptr;
    QLabel *Cap_ = nullptr;
    QPushButton *BitBtn1_ = nullptr;    // Calculation
    QPushButton *BitBtn2_ = nullptr;    // Close

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCWaveVc(const STDISCHARGE &discharge, QWidget *owner);

    STDISCHARGE discharge_;
};

extern QPointer<TCWaveVc> CWaveVc;

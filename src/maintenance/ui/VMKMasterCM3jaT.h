#pragma once
// VMKMasterCM3jaT.h — "MR-J3A Torque": the amplifier's analog torque voltage, the torque-monitor
// DAC set from a target voltage, gain and offset, and gain and offset stored in the unit. Leaving
// monitoring (also when the window goes without its close query) restores the DAC setting unless
// Transmit stored new values, and closes the amplifier pass-through.
#include "AmpScreens.h"
#include "OrderedJobs.h"
#include "VmkForm.h"

#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class TTransferJob;

struct TTorqueStart;

class TCM3jaT : public TVmkForm {
    Q_OBJECT
public:
    static TCM3jaT *CreateWithDebug(QWidget *owner, bool debug);
    ~TCM3jaT() override;

    void SpeedButton1Click(bool down);
    void TimerTimer();
    void SpinChange();
    // Tags 0 Transmit, 1 Close.
    void BitBtnClick(int tag);

    bool Monitoring() const { return monitoring_; }
    bool Busy() const { return writes_.Busy() || starting_; }
    bool DacRed() const;
    const AmpScreens::TTorqueSession &Session() const { return session_; }

    QComboBox *Sp_ = nullptr;
    QPushButton *SpeedButton1_ = nullptr, *BitBtn1_ = nullptr, *BitBtn2_ = nullptr;
    QLabel *VolM_ = nullptr, *DacM_ = nullptr;
    QSpinBox *CSpinEdit1_ = nullptr, *CSpinEdit2_ = nullptr, *CSpinEdit3_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    TCM3jaT(QWidget *owner, bool debug);
    void Release();
    void EnableSpins(bool monitoring);

    AmpScreens::TTorqueSession session_;
    TOrderedJobs writes_;
    int unit_ = 0;              // the unit being monitored
    bool monitoring_ = false;
    bool starting_ = false;
    std::shared_ptr<TTorqueStart> start_;   // the start under way, shared with its job body
    bool settingSpins_ = false;
    bool tickQueued_ = false;
    bool debug_ = false;
};

extern QPointer<TCM3jaT> CM3jaT;

#pragma once
// VMKMasterCToolC.h — "Proofreading of Tool MCU": the calibration a tool keeps in its own
// microcontroller and the unit's user load correction, ZERO and CAL values, watched, zeroed,
// registered into the tool and transmitted to the unit. Every unit access is a transfer job.
#include "Keypad.h"
#include "ToolProofUi.h"
#include "ToolProofread.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TCToolC : public TVmkDialog {
    Q_OBJECT
public:
    // toolKind: TDKind of the tool window's record (0, 3 or 4); tag 1000: a backup view.
    static TCToolC *CreateForUnit(int unit, QWidget *owner, int tag, int toolKind);
    ~TCToolC() override;

    // 0: record to fields; 1: fields to a cleared record (false: a decimal field is no number).
    bool SyncScreen(STTOOLMCUDATA &record, int direction);
    void ReadWriteSettings(int direction);

    void ComboBoxChange();
    void EditClick(QLineEdit *edit);
    void BitBtnClick(int tag);
    void TimerTimer();
    void ErrTimerTimer();

    int Tag() const { return tag_; }
    int ToolKind() const { return toolKind_; }
    int HeldUnit() const { return heldUnit_; }
    double TorqueInputMax() const { return torqueInputMax_; }
    // The unit access running now (null when none): tests wait for it.
    TTransferJob *RunningJob() const { return job_; }
    bool Released() const { return released_; }
    STKEYRANGE KeyRange(QLineEdit *edit) const;

    QComboBox *SNo_ = nullptr;
    QLineEdit *Tid_ = nullptr;
    QLabel *Tty_ = nullptr;
    QPushButton *TtyPick_ = nullptr;        // "..."
    QLineEdit *Fsc_ = nullptr, *Adf_ = nullptr, *Cal_ = nullptr, *Tco_ = nullptr, *Ton_ = nullptr, *Tmd_ = nullptr;
    QDateEdit *Dat_ = nullptr;
    QLineEdit *Lca_ = nullptr, *Lcb_ = nullptr, *Lcc_ = nullptr;
    QCheckBox *Pw_ = nullptr;               // "Permission writing"
    QPushButton *Regist_ = nullptr;
    QGroupBox *MonitorGroup_ = nullptr;
    TOnOff Monitor_;
    QLabel *Mo1_ = nullptr, *Mo2_ = nullptr, *Mo3_ = nullptr;
    QLabel *Mo1Label_ = nullptr, *Mo2Label_ = nullptr;
    QGroupBox *ZeroGroup_ = nullptr;
    QLineEdit *Zea_ = nullptr;
    TOnOff AutoZero_;
    QGroupBox *CalGroup_ = nullptr;
    QLineEdit *Caa_ = nullptr;
    TOnOff CalSwitch_;
    TOnOff GainSwitch_;
    QLineEdit *Gain_ = nullptr;
    TOnOff OffsetSwitch_;
    QLineEdit *Offset_ = nullptr;
    QPushButton *BitBtnOpen_ = nullptr, *BitBtnSave_ = nullptr, *BitBtnTransmit_ = nullptr,
                *BitBtnReceive_ = nullptr, *BitBtnClose_ = nullptr;
    QGroupBox *CounterGroup_ = nullptr;     // the relay counters
    QPushButton *Watch_ = nullptr, *Clear_ = nullptr;
    QLabel *StatusPanels_[7] = {};
    QTimer *Timer_ = nullptr;
    QTimer *ErrTimer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCToolC(QWidget *owner, int tag, int toolKind);
    void Build();
    void FormIdle();
    void SpeedButtonClick(int tag);
    void ShowBackupImage();
    void Receive();
    void Regist();
    void Transmit();
    void PickToolTable();
    void OpenFile();
    void SaveFile();
    void MonitorDone(bool ok, int count, double torque);
    bool FillRecord(STTOOLMCUDATA &record, bool checkCoefficients);
    TToolMcuFields Fields() const;
    TTransferJob *Run(TTransferJob::TransferBody body, std::function<void(int)> done);
    int Unit() const;

    int tag_ = 0;
    int toolKind_ = 0;
    int heldUnit_ = -1;
    double torqueInputMax_ = 0;
    bool idleDone_ = false;
    bool released_ = false;
    bool releasing_ = false;
    QPointer<TTransferJob> job_;
};

extern QPointer<TCToolC> CToolC;

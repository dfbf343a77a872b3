#pragma once
// VMKMasterCToolI.h — "Kelvo tool proofread": the calibration of a tool without its own
// microcontroller, kept in the unit's tool block: full scale, output and CAL voltages, the ZERO
// and CAL allowances and the override, with auto zero, the CAL test voltage and a monitor.
#include "Keypad.h"
#include "ToolProofUi.h"
#include "ToolProofread.h"
#include "VmkForm.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TCToolI : public TVmkDialog {
    Q_OBJECT
public:
    // tag 1000: a backup view (the first idle moment shows the backup image's values).
    static TCToolI *CreateForUnit(int unit, QWidget *owner, int tag);
    ~TCToolI() override;

    // 0: record to fields; 1: fields to a cleared record (false: a decimal field is no number).
    bool SyncScreen(STTOOLPROOFREAD &record, int direction);
    bool CanTransmit() const;
    void ReadWriteSettings(int direction);
    void EditClick(QLineEdit *edit);
    void BitBtnClick(int tag);
    void TimerTimer();
    STKEYRANGE KeyRange(QLineEdit *edit) const;

    int Tag() const { return tag_; }
    TTransferJob *RunningJob() const { return job_; }
    bool IdleDone() const { return idleDone_; }

    QComboBox *SNo_ = nullptr;
    QLineEdit *Fsc_ = nullptr, *Fso_ = nullptr, *Cvo_ = nullptr, *Zer_ = nullptr, *Cal_ = nullptr, *Ove_ = nullptr;
    QCheckBox *Pw_ = nullptr;
    TOnOff AutoZero_, CalSwitch_, Override_, Monitor_;
    QLabel *Vol_ = nullptr, *Trq_ = nullptr;
    QPushButton *BitBtnOpen_ = nullptr, *BitBtnSave_ = nullptr, *BitBtnTransmit_ = nullptr,
                *BitBtnReceive_ = nullptr, *BitBtnClose_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TCToolI(QWidget *owner, int tag);
    void Build();
    void FormIdle();
    void SpeedButtonClick(int tag);
    void Receive();
    void Transmit();
    void OpenFile();
    void SaveFile();
    TToolProofFields Fields() const;
    TTransferJob *Run(TTransferJob::TransferBody body, std::function<void(int)> done);
    int Unit() const;

    int tag_ = 0;
    bool idleDone_ = false;
    bool released_ = false;
    QPointer<TTransferJob> job_;
};

extern QPointer<TCToolI> CToolI;

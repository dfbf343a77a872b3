/*
 * Declares the modal dialog for one unit's tool override and torque; it is created through
 * CreateForUnit, since the constructor is private, and found again through CToolN.
 */
#pragma once
// VMKMasterCToolN.h — "Current tool": the override of the tool in use and its torque.
#include "ToolProofUi.h"
#include "ToolProofread.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TCToolN : public TVmkDialog {
    Q_OBJECT
public:
    static TCToolN *CreateForUnit(int unit, QWidget *owner);
    ~TCToolN() override;

    void ReadWriteSettings(int direction);
    void BitBtnClick(int tag);
    void TimerTimer();
    TTransferJob *RunningJob() const { return job_; }

    QComboBox *SNo_ = nullptr;
    TOnOff Monitor_, Override_, AutoZero_;
    QLabel *Trq_ = nullptr;
    QLineEdit *Ove_ = nullptr;      // typed directly
    QPushButton *BitBtnTransmit_ = nullptr, *BitBtnReceive_ = nullptr, *BitBtnClose_ = nullptr;
    QTimer *Timer_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    explicit TCToolN(QWidget *owner);
    void Build();
    void Transmit();
    void Receive();
    int Unit() const;

    // Shared by polling, Transmit and Receive, and null when none runs; being a QPointer, it also
    // becomes null if the job is deleted.
    QPointer<TTransferJob> job_;
};

extern QPointer<TCToolN> CToolN;

#pragma once
// VMKMasterCMainC2.h — "Preset": preset calibration values of the four motor capacities kept on
// the PC and stored into a unit in one go.
#include "AmpCalibration.h"
#include "TransferJob.h"
#include "VmkForm.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

class TCMainC2 : public TVmkDialog {
    Q_OBJECT
public:
    TCMainC2(QWidget *owner, int unitIndex);
    ~TCMainC2() override;

    void ReadWriteSettings(int direction);
    void EditClick(QLineEdit *edit);
    void BitBtnClick(int tag);
    TTransferJob *RunningJob() const { return job_; }

    // [capacity][n]: n 0 U/W phase current, 1 DC current.
    QLineEdit *Ran_[kAmpCapacities][2] = {}, *Har_[kAmpCapacities][2] = {}, *Gai_[kAmpCapacities][2] = {};
    QLineEdit *Ran51_ = nullptr, *Har51_ = nullptr, *Gai51_ = nullptr;
    QComboBox *Sp_ = nullptr;
    QPushButton *Write_ = nullptr, *Cancel_ = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Build();
    TAmpPresets Presets() const;
    void Write();

    QPointer<TTransferJob> job_;
};

extern QPointer<TCMainC2> CMainC2;
